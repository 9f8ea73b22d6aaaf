#!/usr/bin/env python3
"""A minimal host of the Tarvik-Int library in Python, through the tarvik module: opens the
board, prints the library version, the temperature and the MAC address, and closes it again.

    python3 tarvik_status.py [LIBRARY]

LIBRARY is the library's path, by default libtarvik-int.so.0 (Tarvik-Int.dll on Windows) as the
system finds it.
"""
import sys

import tarvik


def main() -> int:
    try:
        with tarvik.Board(sys.argv[1] if len(sys.argv) > 1 else None) as board:
            print(f"library version 0x{board.version().library_version:08X}")
            reading = board.temp()
            print(f"temperature {reading.temperature_c}, tickle {int(reading.tickle)}")
            print(f"MAC address {board.info().mac}")
    except tarvik.TarvikError as error:
        # Every failure carries the library's status and both of its texts.
        print(f"{error.function} failed with status {error.status} ({error.name}, the {error.culprit}'s fault):",
              error.error_text, error.info_text, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
