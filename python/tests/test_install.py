"""``pip install`` of the package without the internet (Debian's pip and setuptools)."""

from __future__ import annotations

import importlib.util
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1]


def test_pip_installs_the_package_offline(tmp_path) -> None:
    for module in ("pip", "setuptools"):
        if importlib.util.find_spec(module) is None:
            pytest.skip(f"no {module} (apt-get install python3-pip python3-setuptools)")
    # From a copy, so that the build leaves nothing in the source tree.
    source = tmp_path / "source"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    target = tmp_path / "site"
    subprocess.run(
        [sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation", "--no-index",
         "--no-deps", "--target", str(target), str(source)],
        check=True, timeout=120,
    )
    assert (target / "palvex" / "py.typed").is_file()
    env = dict(os.environ, PYTHONPATH=str(target))
    done = subprocess.run(
        [sys.executable, "-c",
         "import palvex; print(palvex.__file__); print(palvex.Printer('sim').get('Printer/Model'))"],
        env=env, cwd=tmp_path, capture_output=True, text=True, timeout=60, check=True,
    )
    assert done.stdout.splitlines() == [str(target / "palvex" / "__init__.py"), "SIM-80"]
