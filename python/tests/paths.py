"""Where the tests find the build they test: $TARVIK_BUILD_DIR, by default build/default."""
import os
from pathlib import Path

BUILD_DIR = Path(os.environ.get("TARVIK_BUILD_DIR", Path(__file__).resolve().parents[2] / "build" / "default"))
LIBRARY = str(BUILD_DIR / "src" / "libtarvik-int.so.0")
SIMULATOR = str(BUILD_DIR / "sim" / "tarvik-boardsim")
