#!/usr/bin/env python3
"""A minimal host of the Tarvik-Int library in Python, through ctypes.

Usage: tarvik_status.py [PATH-TO-LIBRARY]

Without a path it loads libtarvik-int.so.0 (Tarvik-Int.dll on Windows) from the loader's
usual folders. Prints the library version, the temperature and the MAC address.
"""
import ctypes
import sys

WD_OK = 0
WD_ERR_COMM_INIT = 6
WD_MESSAGE_SIZE = 192


def load(path):
    if sys.platform == "win32":
        # The exports are stdcall: WinDLL, not CDLL (it matters on 32-bit Windows).
        return ctypes.WinDLL(path or "Tarvik-Int.dll")
    return ctypes.CDLL(path or "libtarvik-int.so.0")


def declare(lib):
    """Prototypes for the calls used here, so ctypes passes every argument at its real width."""
    i32, handle = ctypes.c_int32, ctypes.c_void_p
    p_i32 = ctypes.POINTER(ctypes.c_int32)
    lib.WD_GetErrorInfoMsg.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.WD_GetDllVersion.argtypes = [ctypes.POINTER(ctypes.c_uint32)]
    lib.WD_Open.argtypes = [ctypes.POINTER(handle)]
    lib.WD_Close.argtypes = [handle]
    lib.WD_GetTempTickle.argtypes = [handle, p_i32, p_i32, p_i32]
    lib.WD_GetMacAddress.argtypes = [handle, ctypes.POINTER(ctypes.c_uint8)]
    for name in ("WD_GetErrorInfoMsg", "WD_GetDllVersion", "WD_Open", "WD_Close", "WD_GetTempTickle",
                 "WD_GetMacAddress"):
        getattr(lib, name).restype = i32


def texts(lib):
    error = ctypes.create_string_buffer(WD_MESSAGE_SIZE)
    info = ctypes.create_string_buffer(WD_MESSAGE_SIZE)
    lib.WD_GetErrorInfoMsg(error, info)
    return error.value.decode(errors="replace").strip(), info.value.decode(errors="replace")


def report_failure(lib, call, status):
    """Every failure leaves two texts in the library; a host shows both."""
    print(f"{call} failed with status {status}: {' '.join(texts(lib))}", file=sys.stderr)
    return 1


def main():
    lib = load(sys.argv[1] if len(sys.argv) > 1 else None)
    declare(lib)

    version = ctypes.c_uint32()
    lib.WD_GetDllVersion(ctypes.byref(version))
    print(f"library version 0x{version.value:08X}")

    board = ctypes.c_void_p()
    status = lib.WD_Open(ctypes.byref(board))
    if status != WD_OK:
        failed = report_failure(lib, "WD_Open", status)
        # After status 6 the bridge is open with the handle handed out: close it.
        if status == WD_ERR_COMM_INIT:
            lib.WD_Close(board)
        return failed
    try:
        temperature, tickle, extra = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32()
        status = lib.WD_GetTempTickle(board, ctypes.byref(temperature), ctypes.byref(tickle), ctypes.byref(extra))
        if status != WD_OK:
            return report_failure(lib, "WD_GetTempTickle", status)
        mac = (ctypes.c_uint8 * 6)()
        status = lib.WD_GetMacAddress(board, mac)
        if status != WD_OK:
            return report_failure(lib, "WD_GetMacAddress", status)
        print(f"temperature {temperature.value}, tickle {tickle.value}")
        print("MAC address " + ":".join(f"{byte:02x}" for byte in mac))
        return 0
    finally:
        lib.WD_Close(board)


if __name__ == "__main__":
    sys.exit(main())
