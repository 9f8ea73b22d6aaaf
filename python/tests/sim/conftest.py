"""A fresh simulated board for each test, on a pseudo-terminal that our Linux provider opens."""
import os
import subprocess
import sys
from pathlib import Path
from typing import Iterator

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import paths  # noqa: E402

import tarvik  # noqa: E402


@pytest.fixture
def board(monkeypatch: pytest.MonkeyPatch) -> Iterator[tarvik.Board]:
    simulator = subprocess.Popen([paths.SIMULATOR], stdout=subprocess.PIPE, text=True)
    try:
        assert simulator.stdout is not None
        # The simulator prints its pseudo-terminal's path once it serves.
        monkeypatch.setenv("TARVIK_D2XX_PORT", simulator.stdout.readline().strip())
        with tarvik.Board(paths.LIBRARY) as opened:
            yield opened
    finally:
        simulator.terminate()
        simulator.wait(timeout=30)


def pytest_configure() -> None:
    if "TARVIK_D2XX_PORT" in os.environ:
        del os.environ["TARVIK_D2XX_PORT"]
