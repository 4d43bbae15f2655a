"""The printer tasks from Python: settings and blocks round trips, on the built-in
simulated printer and on ``palvex sim --listen``."""

from __future__ import annotations

import threading
import time

import pytest

import palvex

MIB = 1 << 20


@pytest.fixture(params=["built-in", "listen"])
def address(request, listen) -> str:
    return "sim" if request.param == "built-in" else listen()[0]


def test_settings_round_trip(address: str) -> None:
    with palvex.Printer(address) as printer:
        assert printer.get("Printer/Model") == "SIM-80"
        printer.set({"Setting/Density": 5, "Setting/Buzzer": "On", "Setting/Name": ""})
        assert printer.get("Setting/Density", "Setting/Buzzer", "Setting/Name") == (
            "5",
            "On",
            "",
        )
        info = printer.info()
        assert info["Setting"]["Density"] == "5"
        assert info["Printer"]["Model"] == "SIM-80"
        # A value that is not a string comes as JSON makes it.
        assert printer.get("Printer")["SerialNumber"] == "SIM00000001"


def test_block_round_trip_of_a_mebibyte(address: str) -> None:
    data = bytes((i * 7 + i // 251) & 0xFF for i in range(MIB))
    with palvex.Printer(address) as printer:
        printer.write_block("LOGO", "A", data)
        assert printer.read_block("LOGO", "A") == data
        assert printer.read_block("LOGO", "A", raw=True) == data
        assert {"Name1": "LOGO", "Name2": "A", "Size": MIB} in printer.blocks()
        printer.delete_block("LOGO", "A")
        assert all(block["Name1"] != "LOGO" for block in printer.blocks())


def test_a_block_larger_than_the_first_buffer_is_read_whole() -> None:
    data = bytes(range(256)) * (5 * 4096 + 1)  # 5 MiB and 256 bytes
    with palvex.Printer("sim") as printer:
        printer.write_block("BIG", "1", data)
        assert printer.read_block("BIG", "1", raw=True) == data


def test_mode_switched_by_hand() -> None:
    with palvex.Printer("sim", mode_switch=False) as printer:
        printer.mode_in()
        printer.write_block("A", "B", b"xyz")
        printer.mode_out()
        assert printer.read_block("A", "B") == b"xyz"


def test_a_closed_printer_takes_no_task() -> None:
    printer = palvex.Printer("sim")
    assert "open" in repr(printer)
    printer.close()
    printer.close()
    assert printer.closed
    with pytest.raises(ValueError, match="closed"):
        printer.mode_in()


def test_a_trace_holds_the_calls(tmp_path) -> None:
    trace = tmp_path / "trace.txt"
    with palvex.Printer("sim", trace=str(trace)) as printer:
        printer.mode_in()
        printer.mode_out()
    assert "Write 12 bytes" in trace.read_text()


def test_a_failed_mode_out_after_a_success_warns(listen) -> None:
    (address,) = listen("--refuse", "mode-out")
    with palvex.Printer(address) as printer:
        with pytest.warns(palvex.SettingModeWarning, match="PALVEX_ERROR_MODE_REFUSED"):
            printer.write_block("A", "B", b"1")


def test_arguments_of_the_wrong_type() -> None:
    with palvex.Printer("sim") as printer:
        with pytest.raises(TypeError):
            printer.get()
        with pytest.raises(TypeError):
            printer.set({})
        with pytest.raises(TypeError):
            printer.set({"Setting/Density": 5.5})  # type: ignore[dict-item]
        with pytest.raises(TypeError):
            printer.get(b"Printer/Model")  # type: ignore[arg-type]
        with pytest.raises(ValueError, match="zero character"):
            printer.get("Printer\0Model")


def test_one_printer_shared_by_threads_does_one_task_at_a_time(listen, tmp_path) -> None:
    # Slow answers make the tasks of two threads overlap in time; in the trace each task's
    # setting mode must still open and close before the next one opens.
    (address,) = listen("--delay", "40")
    trace = tmp_path / "trace.txt"
    failures = []
    with palvex.Printer(address, trace=str(trace)) as printer:

        def store(name: str) -> None:
            try:
                for i in range(3):
                    printer.write_block(name, str(i), name.encode() * 10)
            except palvex.PalvexError as error:  # pragma: no cover - reported below
                failures.append(error)

        threads = [threading.Thread(target=store, args=(n,)) for n in ("A", "B")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert not failures
        assert len(printer.blocks()) == 6
    lines = trace.read_text().splitlines()
    sequence = []
    for index, line in enumerate(lines):
        if "] Write " in line:
            data = lines[index + 1].split()[1:6]  # the first bytes written, in hex
            if data[:4] == ["10", "14", "06", "01"]:
                sequence.append("in" if data[4] == "03" else "out")
            else:
                sequence.append("work")
    # Six tasks of write_block and the listing: in, work, out each.
    assert sequence == ["in", "work", "out"] * 7


def test_close_waits_for_a_task_in_progress(listen) -> None:
    (address,) = listen("--delay", "300")
    printer = palvex.Printer(address)
    outcome = []
    worker = threading.Thread(target=lambda: outcome.append(printer.mode_in() or "done"))
    worker.start()
    time.sleep(0.1)  # the mode-in is on its way
    printer.close()
    assert outcome == ["done"]
    worker.join()
