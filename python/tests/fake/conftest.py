"""A board opened over the fake D2XX provider, which scripts the board's replies and fails driver
calls on demand; the fake is reset around each test."""
import sys
from pathlib import Path
from typing import Iterator

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import paths  # noqa: E402
from fake_provider import Fake  # noqa: E402

import tarvik  # noqa: E402


@pytest.fixture(scope="session")
def fake() -> Fake:
    return Fake()


@pytest.fixture
def board(fake: Fake) -> Iterator[tarvik.Board]:
    fake.reset()
    board = tarvik.Board(paths.LIBRARY).open()
    try:
        yield board
    finally:
        fake.reset()
