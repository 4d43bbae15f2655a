"""The exceptions of palvex: one base class, and a class per kind of failure.

Catch :class:`PalvexError` for every failure, or a kind alone::

    try:
        printer.delete_block("LOGO", "A")
    except palvex.PrinterTimeoutError:
        ...  # the printer did not answer: check it is on, then retry
    except palvex.PrinterRefusedError:
        ...  # it understood and said no
"""

from __future__ import annotations

from typing import Any, Dict, List, Optional

# The library's result codes (palvex/palvex.h).
SUCCESS = 1
PORT_STATE = -45
PORT_IO = -50
PORT_UNAVAILABLE = -60
TIMEOUT = -64
PORT_ABORTED = -71
INVALID_ARGUMENT = -5000
BUFFER_TOO_SMALL = -5001
NO_PORT = -5002
WRITE_REFUSED = -5003
NO_DATA = -6000
MODE_REFUSED = -6001
MALFORMED = -9991
NOT_FOUND = -9995
NO_ENGINE = -9998
UNSUPPORTED = -9999

# Where a failure lies (PalvexPrinterFailedAt of palvex/printer.h).
AT_NAMES = {
    0: "none",
    1: "address",
    2: "port-open",
    3: "local-file",
    4: "library",
    5: "stopped",
    6: "identity",
    7: "refused",
}


class PalvexError(Exception):
    """A printer task failed.

    Attributes:
        code: the library's result code, e.g. -64.
        name: the code's name, e.g. ``"PALVEX_ERROR_TIMEOUT"``.
        words: the code in words, e.g. ``"the printer did not answer in time"``.
        call: the step that failed, the library call (``"DeleteBlockData"``), or "".
        doing: what was being done (``"deleting block LOGO/A"``), or "".
        target: what the call was about (a key path, a block ``"NAME1/NAME2"``), or "".
        detail: more words where there are any (why a port did not open), or "".
        at: where the failure lies: ``"address"``, ``"port-open"``, ``"local-file"``,
            ``"library"``, ``"stopped"``, ``"identity"`` or ``"refused"``.
        mode_out: the result code of the closing mode-out when it failed too (the printer
            may still be in its setting mode), else 1.
        mode_out_name: that code's name, or "".
        report: for :meth:`Printer.apply` and :meth:`Printer.restore`, the report of what
            became of each key (and block) when the task got as far as the printer, else
            None.
    """

    report: Optional[Dict[str, Any]] = None

    def __init__(
        self,
        code: int,
        name: str,
        words: str,
        call: str = "",
        doing: str = "",
        target: str = "",
        detail: str = "",
        at: str = "library",
        mode_out: int = SUCCESS,
        mode_out_name: str = "",
    ) -> None:
        self.code = code
        self.name = name
        self.words = words
        self.call = call
        self.doing = doing
        self.target = target
        self.detail = detail
        self.at = at
        self.mode_out = mode_out
        self.mode_out_name = mode_out_name
        super().__init__(self._message())

    def _message(self) -> str:
        text = f"error {self.code}: {self.words} ({self.name})"
        if self.detail:
            text += f": {self.detail}"
        if self.doing:
            text += f", while {self.doing}"
        if self.call:
            text += f" ({self.call})"
        if self.mode_out != SUCCESS:
            text += (
                f"; the printer may still be in its setting mode: error {self.mode_out}"
                f" ({self.mode_out_name})"
            )
        return text

    def __str__(self) -> str:
        # KeyError and the like would otherwise print the message quoted.
        return self._message()

    def __reduce__(self):  # type: ignore[no-untyped-def]
        return (
            type(self),
            (
                self.code,
                self.name,
                self.words,
                self.call,
                self.doing,
                self.target,
                self.detail,
                self.at,
                self.mode_out,
                self.mode_out_name,
            ),
        )


class InvalidArgumentError(PalvexError, ValueError):
    """A bug in the call: a port address of no known form, an empty key, a block too large
    for its names, a value of the wrong type. Retrying gives the same answer."""


class PrinterRefusedError(PalvexError):
    """The printer understood the request and said no: a write, a block store or delete,
    or the setting mode refused. Check what was sent and the printer's state."""


class PortError(PalvexError):
    """The port failed: the printer cannot be reached or has gone, the line failed, or the
    port ended a send. Check the connection, then retry."""


class PrinterTimeoutError(PalvexError, TimeoutError):
    """The printer did not answer in time (it is off, unplugged, busy, or silent). Check
    it, then retry. Also an instance of the built-in :class:`TimeoutError`."""


class NotFoundError(PalvexError, KeyError):
    """A key path names no member of the device information, or nothing was found."""


class AnswerError(PalvexError):
    """The printer's answer was unusable (malformed) or carried no data (a block that does
    not exist)."""


class IdentityMismatchError(PalvexError):
    """The printer is not the unit expected (``expect_identity``): a swapped unit, or an
    address that moved. Nothing was changed; ``detail`` says what was found."""


class SettingsRefusedError(InvalidArgumentError):
    """A profile or backup was refused before anything was written: no JSON object, a
    value that is not a string, a key path given twice or through a value that is not an
    object on the printer, a backup whose blocks do not match their digests. ``detail``
    says which. Also an :class:`InvalidArgumentError` (and a :class:`ValueError`)."""


class StoppedError(PalvexError):
    """:meth:`Printer.stop` kept the task from going on."""


class TraceFileError(PalvexError, OSError):
    """The trace file could not be written."""


class LibraryNotFoundError(ImportError):
    """``libpalvex_printer`` was not found where it was searched for.

    Attributes:
        tried: each place searched, with why it failed.
    """

    def __init__(self, message: str, tried: Optional[List[str]] = None) -> None:
        super().__init__(message)
        self.tried = list(tried or [])


class SettingModeWarning(RuntimeWarning):
    """A task succeeded, but leaving the setting mode afterwards failed: the printer may
    still be in it (a later :meth:`Printer.mode_out` leaves it)."""


_KINDS = {
    INVALID_ARGUMENT: InvalidArgumentError,
    NO_ENGINE: InvalidArgumentError,
    NO_PORT: InvalidArgumentError,
    WRITE_REFUSED: PrinterRefusedError,
    MODE_REFUSED: PrinterRefusedError,
    PORT_STATE: PortError,
    PORT_IO: PortError,
    PORT_UNAVAILABLE: PortError,
    PORT_ABORTED: PortError,
    TIMEOUT: PrinterTimeoutError,
    NOT_FOUND: NotFoundError,
    MALFORMED: AnswerError,
    NO_DATA: AnswerError,
}


def error_class(code: int, at: str) -> type:
    """The exception class for a failure with ``code`` at ``at``."""
    if at == "stopped":
        return StoppedError
    if at == "identity":
        return IdentityMismatchError
    if at == "refused":
        return SettingsRefusedError
    if at == "local-file":
        return TraceFileError
    if at == "address":
        return InvalidArgumentError
    if at == "port-open":
        return PrinterTimeoutError if code == TIMEOUT else PortError
    return _KINDS.get(code, PalvexError)
