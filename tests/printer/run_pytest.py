"""Runs the Python package's tests under pytest for CTest: exits 77 (skipped) when
pytest is not installed (apt-get install python3-pytest)."""

import sys

try:
    import pytest
except ImportError:
    print("skipped: no pytest for", sys.executable, "(apt-get install python3-pytest)")
    sys.exit(77)

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]]))
