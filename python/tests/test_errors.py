"""Every kind of failure as its exception, with its code, name, words and what was being
done; a silent printer's shortest time-out; the library that is not found."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

import palvex

PACKAGE = Path(__file__).resolve().parents[1]


def test_an_address_of_no_known_form() -> None:
    with pytest.raises(palvex.InvalidArgumentError) as caught:
        palvex.Printer("bogus:x")
    error = caught.value
    assert isinstance(error, ValueError)
    assert (error.code, error.name, error.at) == (-5000, "PALVEX_ERROR_INVALID_ARGUMENT", "address")
    assert error.call == "palvex_port_open" and error.doing == "opening port bogus:x"
    assert 'unknown port address "bogus:x"' in error.detail
    assert str(error).startswith("error -5000: invalid argument")


def test_a_port_where_nothing_listens(closed_port: str) -> None:
    with pytest.raises(palvex.PortError) as caught:
        palvex.Printer(closed_port)
    error = caught.value
    assert (error.code, error.name, error.at) == (-60, "PALVEX_ERROR_PORT_UNAVAILABLE", "port-open")
    assert error.words == "the printer cannot be reached or has gone"
    assert "Connection refused" in error.detail
    assert error.doing == "opening port " + closed_port


def test_failures_of_the_tasks(listen) -> None:
    (refusing,) = listen("--refuse-writes")
    (no_mode,) = listen("--refuse", "mode-in")
    rows = [
        # printer, task, class, code, name, call, doing
        (refusing, lambda p: p.set({"Setting/Density": "1"}), palvex.PrinterRefusedError,
         -5003, "PALVEX_ERROR_WRITE_REFUSED", "SetDeviceInfo", "writing the changes"),
        (refusing, lambda p: p.write_block("A", "B", b"1"), palvex.PrinterRefusedError,
         -5003, "PALVEX_ERROR_WRITE_REFUSED", "SetBlockData", "storing 1 bytes as block A/B"),
        (no_mode, lambda p: p.mode_in(), palvex.PrinterRefusedError,
         -6001, "PALVEX_ERROR_MODE_REFUSED", "ModeIn", ""),
        ("sim", lambda p: p.get("Setting/Nothing"), palvex.NotFoundError,
         -9995, "PALVEX_ERROR_NOT_FOUND", "GetValue", "reading Setting/Nothing"),
        ("sim", lambda p: p.read_block("NO", "NE"), palvex.AnswerError,
         -6000, "PALVEX_ERROR_NO_DATA", "GetBlockData", "reading block NO/NE"),
        ("sim", lambda p: p.write_block("A", "B", b""), palvex.InvalidArgumentError,
         -5000, "PALVEX_ERROR_INVALID_ARGUMENT", "SetBlockData", "storing 0 bytes as block A/B"),
    ]
    for address, task, kind, code, name, call, doing in rows:
        with palvex.Printer(address) as printer:
            with pytest.raises(kind) as caught:
                task(printer)
        error = caught.value
        assert (error.code, error.name, error.call) == (code, name, call), str(error)
        assert error.doing.startswith(doing), error.doing
        assert error.words and error.words in str(error)
        assert error.at == "library"


def test_a_stopped_printer() -> None:
    with palvex.Printer("sim") as printer:
        printer.stop()
        with pytest.raises(palvex.StoppedError) as caught:
            printer.mode_in()
    assert (caught.value.code, caught.value.at) == (-71, "stopped")
    assert caught.value.call == "ModeIn"


def test_a_trace_file_that_cannot_be_written(tmp_path) -> None:
    with pytest.raises(palvex.TraceFileError) as caught:
        palvex.Printer("sim", trace=str(tmp_path / "no-such-folder" / "trace.txt"))
    assert caught.value.at == "local-file"
    assert "cannot write the trace file" in caught.value.detail


def test_a_silent_printer_times_out_after_the_shortest_wait(listen) -> None:
    # A block delete waits 10 s for its answer, the shortest of the library's waits.
    (address,) = listen("--silent", "block-delete")
    with palvex.Printer(address) as printer:
        start = time.monotonic()
        with pytest.raises(palvex.PrinterTimeoutError) as caught:
            printer.delete_block("A", "B")
        took = time.monotonic() - start
    error = caught.value
    assert isinstance(error, TimeoutError)
    assert (error.code, error.name, error.call) == (-64, "PALVEX_ERROR_TIMEOUT", "DeleteBlockData")
    assert error.words == "the printer did not answer in time"
    assert error.doing == "deleting block A/B" and error.target == "A/B"
    assert 9.5 <= took <= 12.5, took


def _run(code: str, env: dict, cwd: Path) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True, timeout=60
    )


def test_the_library_named_by_the_variable_is_not_there(tmp_path) -> None:
    env = dict(os.environ, PALVEX_LIBRARY=str(tmp_path / "libnothing.so"), PYTHONPATH=str(PACKAGE))
    done = _run("import palvex; palvex.Printer('sim')", env, tmp_path)
    assert done.returncode != 0
    assert "LibraryNotFoundError: cannot load the palvex printer library; searched:" in done.stderr
    assert f"{tmp_path / 'libnothing.so'} (PALVEX_LIBRARY): no such file" in done.stderr


def test_the_library_is_searched_in_the_prefix_and_by_the_loader(tmp_path) -> None:
    # A copy of the package installed under a prefix of its own, without the library.
    site = tmp_path / "prefix" / "lib" / "python3" / "dist-packages"
    shutil.copytree(PACKAGE / "palvex", site / "palvex")
    env = {k: v for k, v in os.environ.items() if k not in ("PALVEX_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    done = _run("import palvex; palvex.Printer('sim')", env, tmp_path)
    assert done.returncode != 0
    prefix = tmp_path / "prefix"
    assert f"{prefix}/lib/libpalvex_printer.so.0 (the package's prefix): no such file" in (
        done.stderr
    )
    assert "libpalvex_printer.so.0 (the system's loader)" in done.stderr
    assert "set PALVEX_LIBRARY to the file" in done.stderr
    # Importing alone needs no library.
    assert _run("import palvex", env, tmp_path).returncode == 0
