"""Calls release the interpreter lock: two slow printers in two threads take about as long
as one (in real time, about a second)."""

from __future__ import annotations

import threading
import time

import palvex


def _switch(printer: palvex.Printer) -> None:
    for _ in range(2):
        printer.mode_in()
        printer.mode_out()


def test_two_slow_printers_in_two_threads_take_as_long_as_one(listen) -> None:
    # Every answer comes 250 ms late: four exchanges take about a second.
    first, second = listen("--delay", "250", printers=2)
    with palvex.Printer(first) as one, palvex.Printer(second) as other:
        start = time.monotonic()
        _switch(one)
        alone = time.monotonic() - start

        threads = [threading.Thread(target=_switch, args=(p,)) for p in (one, other)]
        start = time.monotonic()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        together = time.monotonic() - start
    assert alone >= 1.0
    # Run one after the other, they would take twice as long.
    assert together < 1.4 * alone, (alone, together)
