"""Fixtures of the package's tests: the palvex tool's simulated printers on loopback.

CTest runs these tests with ``PALVEX_LIBRARY`` naming the built library and ``PALVEX_CLI``
the built tool; ``PYTHONPATH`` holds the package's folder.
"""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path
from typing import Callable, Iterator, List

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))


def _tool() -> str:
    tool = os.environ.get("PALVEX_CLI")
    if not tool:
        pytest.skip("PALVEX_CLI names no palvex tool (run these tests through ctest)")
    return tool


@pytest.fixture
def listen() -> Iterator[Callable[..., List[str]]]:
    """Starts ``palvex sim --listen`` with the given options; returns its printers'
    addresses (``tcp://127.0.0.1:PORT``). Every server started is ended afterwards."""
    servers: List[subprocess.Popen] = []

    def start(*options: str, printers: int = 1) -> List[str]:
        server = subprocess.Popen(
            [_tool(), "sim", "--listen", "127.0.0.1:0", "--printers", str(printers), *options],
            stdout=subprocess.PIPE,
            text=True,
        )
        servers.append(server)
        addresses = []
        assert server.stdout is not None
        for _ in range(printers):
            line = server.stdout.readline()
            assert "listening on " in line, f"palvex sim said {line!r}"
            addresses.append("tcp://" + line.rsplit(" ", 1)[1].strip())
        return addresses

    yield start
    for server in servers:
        server.terminate()
        server.wait(timeout=10)


@pytest.fixture
def closed_port() -> str:
    """A loopback address where nothing listens."""
    import socket

    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return f"tcp://127.0.0.1:{port}"
