"""``pip install`` of the package without the internet (Debian's pip and setuptools): into
a virtual environment on Debian's own packages, as a user would, and into a folder."""

from __future__ import annotations

import importlib.util
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1]
CHECK = "import palvex; print(palvex.__file__); print(palvex.Printer('sim').get('Printer/Model'))"


@pytest.fixture
def source(tmp_path) -> Path:
    for module in ("pip", "setuptools"):
        if importlib.util.find_spec(module) is None:
            pytest.skip(f"no {module} (apt-get install python3-pip python3-setuptools)")
    # A copy, so that the build leaves nothing in the source tree.
    copy = tmp_path / "source"
    shutil.copytree(PACKAGE, copy, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    return copy


def _pip(python: str, *arguments: str) -> None:
    subprocess.run(
        [python, "-m", "pip", "install", "--quiet", "--disable-pip-version-check",
         "--no-build-isolation", "--no-index", *arguments],
        check=True, timeout=120,
    )


def _check(python: str, env: dict, cwd: Path) -> list:
    done = subprocess.run([python, "-c", CHECK], env=env, cwd=cwd, capture_output=True,
                          text=True, timeout=60, check=True)
    return done.stdout.splitlines()


def test_pip_installs_into_a_virtual_environment(source: Path, tmp_path) -> None:
    if importlib.util.find_spec("venv") is None:
        pytest.skip("no venv (apt-get install python3-venv)")
    venv = tmp_path / "venv"
    # Debian's pip and setuptools serve the environment: nothing is fetched.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip",
                    str(venv)], check=True, timeout=60)
    python = str(venv / "bin" / "python")
    _pip(python, str(source))
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    lines = _check(python, env, tmp_path)
    assert lines[1] == "SIM-80"
    installed = Path(lines[0]).parent
    assert installed.is_relative_to(venv) and (installed / "py.typed").is_file()


def test_pip_installs_into_a_folder(source: Path, tmp_path) -> None:
    target = tmp_path / "site"
    _pip(sys.executable, "--no-deps", "--target", str(target), str(source))
    assert (target / "palvex" / "py.typed").is_file()
    env = dict(os.environ, PYTHONPATH=str(target))
    assert _check(sys.executable, env, tmp_path) == [
        str(target / "palvex" / "__init__.py"),
        "SIM-80",
    ]
