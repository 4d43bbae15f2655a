"""One printer reached by its port address, and the tasks done on it."""

from __future__ import annotations

import ctypes
import json
import threading
import warnings
from typing import Any, Dict, List, Mapping, Optional, Sequence, Union

from . import _library
from .errors import AT_NAMES, SUCCESS, PalvexError, SettingModeWarning, error_class

_NO_MODE_SWITCH = 1
_RESTORE_SETTINGS_ONLY = 1
_RESTORE_PRUNE = 2


def _text(field: bytes) -> str:
    return field.decode("utf-8", "replace")


def _encode(text: str, what: str) -> bytes:
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} holds a zero character")
    return text.encode("utf-8")


class Printer:
    """A receipt printer reached through a port address, with the palvex tool's tasks.

    ``address`` is any address that ``palvex --port`` takes: ``"sim"`` (a simulated
    printer inside this process), ``"tcp://192.0.2.10"`` (port 9100 unless given),
    ``"serial:/dev/ttyUSB0?baud=115200"``, ``"file:/dev/usb/lp0"``. The port is opened at
    once; nothing is sent until the first task.

    Use it as a context manager, or call :meth:`close`::

        with palvex.Printer("tcp://192.0.2.10") as printer:
            model = printer.get("Printer/Model")

    Every task blocks the calling thread while the printer works, up to the library's
    time-outs (10 s for a block delete against a silent printer, about 30 s for a read),
    and releases the interpreter lock meanwhile, so that threads on different printers
    run side by side. One printer may be shared by threads: it does one task at a time,
    and a second thread's task waits for the first to end. :meth:`close` waits for a task
    in progress.

    Args:
        address: the port address.
        trace: a file for a trace of every port call (emptied first), or None.
        mode_switch: writes and block tasks run inside the setting mode (the default);
            False leaves the mode to the caller (:meth:`mode_in`, :meth:`mode_out`).

    Raises:
        InvalidArgumentError: the address is of no known form or has a bad option.
        PortError: the port did not open (nobody listening, no such device).
        PrinterTimeoutError: the connect time-out ran out.
        TraceFileError: the trace file cannot be written.
        LibraryNotFoundError: ``libpalvex_printer`` was not found.
    """

    def __init__(
        self, address: str, *, trace: Optional[str] = None, mode_switch: bool = True
    ) -> None:
        self._lib = _library.library()
        self._address = address
        self._state = threading.Condition()
        self._busy = 0
        handle = ctypes.c_void_p()
        encoded_trace = _encode(trace, "trace") if trace is not None else None
        flags = 0 if mode_switch else _NO_MODE_SWITCH
        self._check(
            lambda error: self._lib.palvex_printer_open(
                _encode(address, "address"), encoded_trace, flags, ctypes.byref(handle), error
            )
        )
        self._handle: Optional[int] = handle.value

    @property
    def address(self) -> str:
        """The port address the printer was opened with."""
        return self._address

    @property
    def closed(self) -> bool:
        """True once :meth:`close` has been called."""
        return self._handle is None

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<palvex.Printer {self._address!r} {state}>"

    def __del__(self) -> None:
        if getattr(self, "_handle", None) is not None:
            self.close()

    def close(self) -> None:
        """Ends the engine, the trace and the port. Waits for a task in progress; calling
        it again does nothing."""
        with self._state:
            handle, self._handle = self._handle, None
            while self._busy:
                self._state.wait()
        if handle is not None:
            self._lib.palvex_printer_close(handle)

    def stop(self) -> None:
        """Asks the printer's task in progress, from any thread, to stop: the library call
        running now ends as it would, no further call starts but the one that leaves the
        setting mode, and the task raises :class:`StoppedError`. Every later task raises it
        too: close the printer."""
        with self._state:
            if self._handle is not None:
                self._lib.palvex_printer_stop(self._handle)

    # The device information.

    def info(self, *, extended: bool = False) -> Dict[str, Any]:
        """Reads the printer's device information.

        Args:
            extended: ask for the length-prefixed answer form.

        Returns:
            The device information as a dict (``{"Printer": {"Model": ...}, ...}``).
        """
        return json.loads(self._text_task(
            lambda handle, out, error: self._lib.palvex_printer_info(
                handle, 1 if extended else 0, out, error)))

    def get(self, *keys: str) -> Any:
        """Reads the device information, then the value at each key path.

        Args:
            keys: key paths such as ``"Printer/Model"``; at least one.

        Returns:
            The value for one key, a tuple of values in order for several. A string value
            is a ``str``; an object, an array or a number is what JSON makes of it.

        Raises:
            NotFoundError: a key names no member (``error.target`` says which).
        """
        if not keys:
            raise TypeError("get() takes at least one key path")
        paths = (ctypes.c_char_p * len(keys))(*[_encode(k, "a key path") for k in keys])
        values = json.loads(self._text_task(
            lambda handle, out, error: self._lib.palvex_printer_get(
                handle, paths, len(keys), out, error)))
        return values[0] if len(keys) == 1 else tuple(values)

    def set(self, changes: Mapping[str, Union[str, int]]) -> None:
        """Writes changes to the device information inside the setting mode: each value
        put at its key path, the printer's acceptance awaited.

        Args:
            changes: key path to value, ``{"Setting/Density": "5"}``; an int is written
                in decimal.

        Raises:
            PrinterRefusedError: the printer refused the write; it is unchanged.
        """
        if not changes:
            raise TypeError("set() takes at least one change")
        keys: List[bytes] = []
        values: List[bytes] = []
        for key, value in changes.items():
            if isinstance(value, int) and not isinstance(value, bool):
                value = str(value)
            keys.append(_encode(key, "a key path"))
            values.append(_encode(value, f"the value of {key}"))  # type: ignore[arg-type]
        count = len(keys)
        key_array = (ctypes.c_char_p * count)(*keys)
        value_array = (ctypes.c_char_p * count)(*values)
        self._task(lambda handle, error: self._lib.palvex_printer_set(
            handle, key_array, value_array, count, error))

    # The named blocks.

    def blocks(self) -> List[Dict[str, Any]]:
        """Lists the printer's blocks, each as the printer lists it:
        ``{"Name1": "LOGO", "Name2": "A", "Size": 3}``."""
        listed = json.loads(self._text_task(
            lambda handle, out, error: self._lib.palvex_printer_blocks(handle, out, error)))
        return list(listed.get("Blocks", [])) if isinstance(listed, dict) else []

    def read_block(self, name1: str, name2: str, *, raw: bool = False) -> bytes:
        """Reads a block.

        Args:
            name1: the block's first name.
            name2: its second name.
            raw: ask for the plain-byte answer form instead of hexadecimal text.

        Raises:
            AnswerError: no such block (``PALVEX_ERROR_NO_DATA``).
        """
        first, second = _encode(name1, "name1"), _encode(name2, "name2")
        data = ctypes.POINTER(ctypes.c_uint8)()
        size = ctypes.c_size_t()
        self._task(lambda handle, error: self._lib.palvex_printer_read_block(
            handle, first, second, 1 if raw else 0, ctypes.byref(data), ctypes.byref(size), error))
        if not data:
            return b""
        try:
            return ctypes.string_at(data, size.value)
        finally:
            self._lib.palvex_printer_free(data)

    def write_block(
        self, name1: str, name2: str, data: bytes, *, timeout_ms: int = 0
    ) -> None:
        """Stores a block.

        Args:
            name1: the block's first name.
            name2: its second name.
            data: its bytes (bytes, bytearray or memoryview), at least one.
            timeout_ms: the wait for the printer's answer; 0: 10 s per whole MiB, at
                least 10 s.

        Raises:
            PrinterRefusedError: the printer refused the block.
            InvalidArgumentError: no bytes, or more than the names leave room for.
        """
        first, second = _encode(name1, "name1"), _encode(name2, "name2")
        payload = bytes(data)
        self._task(lambda handle, error: self._lib.palvex_printer_write_block(
            handle, first, second, payload, len(payload), timeout_ms, error))

    def delete_block(self, name1: str, name2: str) -> None:
        """Deletes a block (10 s against a silent printer)."""
        first, second = _encode(name1, "name1"), _encode(name2, "name2")
        self._task(lambda handle, error: self._lib.palvex_printer_delete_block(
            handle, first, second, error))

    # The setting mode.

    def mode_in(self) -> None:
        """Enters the setting mode (for a printer opened with ``mode_switch=False``)."""
        self._task(lambda handle, error: self._lib.palvex_printer_mode_in(handle, error))

    def mode_out(self) -> None:
        """Leaves the setting mode."""
        self._task(lambda handle, error: self._lib.palvex_printer_mode_out(handle, error))

    # The configuration tasks.

    def backup(
        self, *, identity_key: Optional[str] = None, expect_identity: Optional[str] = None
    ) -> Dict[str, Any]:
        """Takes a backup: the device information, the list of blocks and each block's
        bytes, as the palvex tool's backup file (``palvex backup``) holds them.

        When the printer's list of blocks cannot be read or has a form palvex does not
        read, the backup holds the settings alone: ``"blocksSaved"`` is False and
        ``"blocksNote"`` says why.

        Args:
            identity_key: the key path of the identity recorded; None:
                ``"Printer/SerialNumber"``.
            expect_identity: the identity the printer must have, or None for no check.

        Returns:
            The backup as a dict (``json.dump`` writes it as a file that ``palvex restore``
            takes; :meth:`restore` takes the dict itself).

        Raises:
            IdentityMismatchError: the printer is not the unit expected.
            PalvexError: a failure to read the settings or a listed block.
        """
        key = _encode(identity_key, "identity_key") if identity_key is not None else None
        expected = (
            _encode(expect_identity, "expect_identity") if expect_identity is not None else None
        )
        return json.loads(self._text_task(
            lambda handle, out, error: self._lib.palvex_printer_backup(
                handle, key, expected, out, error)))

    def apply(
        self,
        profile: Union[Mapping[str, Any], str],
        check: bool = False,
        *,
        protect: Optional[Sequence[str]] = None,
        include_protected: bool = False,
        identity_key: Optional[str] = None,
        expect_identity: Optional[str] = None,
    ) -> Dict[str, Any]:
        """Applies a profile of wanted settings, as ``palvex apply`` does: writes only the
        keys that differ (in one change document inside the setting mode), then reads the
        device information again and verifies each one. When nothing differs nothing is
        written, so a second run of the same profile reports nothing changed.

        Args:
            profile: a dict or its JSON text: a partial device document
                (``{"Setting": {"Density": "5"}}``), key paths to values
                (``{"Setting/Density": "5"}``), the two mixed, or a backup (its settings).
                Every value is a ``str``.
            check: a dry run: nothing is written, and the report says what would change.
            protect: key-path patterns (shell globs) of keys left alone though they differ,
                replacing the defaults (``Printer/*`` and ``Interface/*``: the unit's
                identity and network address).
            include_protected: change the protected keys too.
            identity_key: the key path of the printer's identity; None:
                ``"Printer/SerialNumber"``.
            expect_identity: change the printer only when its identity is this.

        Returns:
            The report: ``{"changed": bool, "ok": True, "check": bool, "identity": str,
            "keys": [{"key": ..., "outcome": ..., "before": ..., "after": ...}],
            "leftInSettingMode": bool, "port": str}``, each outcome ``"unchanged"``,
            ``"changed"``, ``"would-change"`` (a check) or ``"protected"``. In a check,
            ``"changed"`` says whether a real run would change anything.

        Raises:
            SettingsRefusedError: the profile was refused before anything was written.
            IdentityMismatchError: the printer is not the unit expected; nothing written.
            PrinterRefusedError: the printer refused the changes, or a key read back with
                another value; ``error.report`` marks the keys not applied ``"failed"``.
        """
        return self._settings_task(profile, "profile", check, protect, include_protected,
                                   identity_key, expect_identity,
                                   lambda handle, text, options, out, error:
                                   self._lib.palvex_printer_apply(
                                       handle, text, options, out, error))

    def restore(
        self,
        backup: Union[Mapping[str, Any], str],
        check: bool = False,
        *,
        settings_only: bool = False,
        prune: bool = False,
        protect: Optional[Sequence[str]] = None,
        include_protected: bool = False,
        identity_key: Optional[str] = None,
        expect_identity: Optional[str] = None,
    ) -> Dict[str, Any]:
        """Restores a backup (of :meth:`backup`, or a file of ``palvex backup``), as
        ``palvex restore`` does: its settings applied as :meth:`apply` applies them (the
        protected keys left alone, so a replacement unit keeps its own identity and
        address), then each block stored that the printer lacks or holds with other bytes.

        Args:
            backup: the backup as a dict or its JSON text.
            check: a dry run: nothing is written, stored or deleted.
            settings_only: leave the printer's blocks as they are.
            prune: also delete the printer's blocks that the backup does not hold.
            protect, include_protected, identity_key, expect_identity: as for
                :meth:`apply`.

        Returns:
            The report of :meth:`apply` with ``"blocks": [{"name1": ..., "name2": ...,
            "outcome": ...}]`` (``"unchanged"``, ``"stored"``, ``"deleted"``,
            ``"would-store"``, ``"would-delete"``) and ``"blocksNote"`` when the blocks
            were left alone.

        Raises:
            SettingsRefusedError: no backup of a known format, blocks that do not match
                their digests, or settings refused as :meth:`apply` refuses them.
            IdentityMismatchError: the printer is not the unit expected; nothing written.
            PalvexError: a failed step; ``error.report`` says what became of each key and
                block.
        """
        flags = (_RESTORE_SETTINGS_ONLY if settings_only else 0) | (
            _RESTORE_PRUNE if prune else 0)
        return self._settings_task(backup, "backup", check, protect, include_protected,
                                   identity_key, expect_identity,
                                   lambda handle, text, options, out, error:
                                   self._lib.palvex_printer_restore(
                                       handle, text, options, flags, out, error))

    # The calls.

    def _task(self, call: Any) -> None:
        """Runs ``call(handle, error)`` on the open printer and raises its failure."""
        with self._state:
            if self._handle is None:
                raise ValueError("the printer is closed")
            handle = self._handle
            self._busy += 1
        try:
            self._check(lambda error: call(handle, error))
        finally:
            with self._state:
                self._busy -= 1
                self._state.notify_all()

    def _text_task(self, call: Any) -> str:
        """Runs ``call(handle, out, error)``, which hands out a text, and returns it."""
        out = ctypes.c_void_p()
        self._task(lambda handle, error: call(handle, ctypes.byref(out), error))
        try:
            return ctypes.string_at(out.value).decode("utf-8") if out.value else ""
        finally:
            self._lib.palvex_printer_free(out)

    def _settings_task(
        self,
        settings: Union[Mapping[str, Any], str],
        what: str,
        check: bool,
        protect: Optional[Sequence[str]],
        include_protected: bool,
        identity_key: Optional[str],
        expect_identity: Optional[str],
        call: Any,
    ) -> Dict[str, Any]:
        """Runs ``call(handle, text, options, out, error)`` of apply or restore and returns
        its report; a failure carries the report when there is one."""
        text = settings if isinstance(settings, str) else json.dumps(dict(settings))
        encoded = _encode(text, what)
        options = _library.ApplyOptions()
        options.check = 1 if check else 0
        options.includeProtected = 1 if include_protected else 0
        if protect is not None:
            if isinstance(protect, str):
                raise TypeError("protect takes a sequence of patterns, not one str")
            patterns = [_encode(pattern, "a protected-key pattern") for pattern in protect]
            options.protect = (ctypes.c_char_p * max(len(patterns), 1))(*patterns)
            options.protectCount = len(patterns)
        if identity_key is not None:
            options.identityKey = _encode(identity_key, "identity_key")
        if expect_identity is not None:
            options.expectIdentity = _encode(expect_identity, "expect_identity")
        out = ctypes.c_void_p()

        def report() -> Optional[Dict[str, Any]]:
            if not out.value:
                return None
            try:
                return json.loads(ctypes.string_at(out.value).decode("utf-8"))
            finally:
                self._lib.palvex_printer_free(out)
                out.value = None

        try:
            self._task(lambda handle, error: call(
                handle, encoded, ctypes.byref(options), ctypes.byref(out), error))
        except PalvexError as error:
            error.report = report()
            raise
        done = report()
        assert done is not None, "the library handed out no report"
        return done

    @staticmethod
    def _check(call: Any) -> None:
        record = _library.ErrorRecord()
        code = call(ctypes.byref(record))
        at = AT_NAMES.get(record.at, "library")
        if code == SUCCESS:
            if record.modeOut != SUCCESS:
                warnings.warn(
                    "the task succeeded, but the printer may still be in its setting mode: "
                    f"error {record.modeOut} ({_text(record.modeOutName)})",
                    SettingModeWarning,
                    stacklevel=4,
                )
            return
        raise error_class(code, at)(
            code,
            _text(record.name),
            _text(record.words),
            call=_text(record.call),
            doing=_text(record.doing),
            target=_text(record.target),
            detail=_text(record.detail),
            at=at,
            mode_out=record.modeOut,
            mode_out_name=_text(record.modeOutName),
        )
