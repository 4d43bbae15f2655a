"""palvex for Python: read and write the device information of a receipt printer.

A pure-Python package over ``ctypes`` and the C library ``libpalvex_printer``, which does
what the palvex tool does (the setting mode around writes, the block buffer grown once)::

    import palvex

    with palvex.Printer("tcp://192.0.2.10") as printer:
        print(printer.info()["Printer"]["Model"])
        printer.set({"Setting/Density": "5"})
        printer.write_block("LOGO", "A", b"...")

``palvex.Printer("sim")`` is a simulated printer inside this process, for trying things
out without hardware.
"""

from .errors import (
    AnswerError,
    IdentityMismatchError,
    InvalidArgumentError,
    LibraryNotFoundError,
    NotFoundError,
    PalvexError,
    PortError,
    PrinterRefusedError,
    PrinterTimeoutError,
    SettingModeWarning,
    SettingsRefusedError,
    StoppedError,
    TraceFileError,
)
from .printer import Printer

__version__ = "0.1.0"

__all__ = [
    "AnswerError",
    "IdentityMismatchError",
    "InvalidArgumentError",
    "LibraryNotFoundError",
    "NotFoundError",
    "PalvexError",
    "PortError",
    "Printer",
    "PrinterRefusedError",
    "PrinterTimeoutError",
    "SettingModeWarning",
    "SettingsRefusedError",
    "StoppedError",
    "TraceFileError",
    "__version__",
]
