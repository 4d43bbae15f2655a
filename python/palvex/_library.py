"""Finding and loading ``libpalvex_printer``, and the C declarations of its functions."""

from __future__ import annotations

import ctypes
import os
import sysconfig
import threading
from pathlib import Path
from typing import List, Optional, Tuple

from .errors import LibraryNotFoundError

#: The environment variable that names the library file, ahead of every other place.
LIBRARY_VARIABLE = "PALVEX_LIBRARY"
#: The library's file name with its major version (its soname).
LIBRARY_NAME = "libpalvex_printer.so.0"

_c_char_p_p = ctypes.POINTER(ctypes.c_char_p)


class ErrorRecord(ctypes.Structure):
    """``PalvexPrinterError`` of ``palvex/printer.h``."""

    _fields_ = [
        ("code", ctypes.c_int32),
        ("at", ctypes.c_int32),
        ("modeOut", ctypes.c_int32),
        ("name", ctypes.c_char * 64),
        ("words", ctypes.c_char * 256),
        ("call", ctypes.c_char * 64),
        ("doing", ctypes.c_char * 512),
        ("target", ctypes.c_char * 512),
        ("detail", ctypes.c_char * 512),
        ("modeOutName", ctypes.c_char * 64),
    ]


class ApplyOptions(ctypes.Structure):
    """``PalvexPrinterApplyOptions`` of ``palvex/printer.h``."""

    _fields_ = [
        ("check", ctypes.c_int32),
        ("includeProtected", ctypes.c_int32),
        ("protect", _c_char_p_p),
        ("protectCount", ctypes.c_size_t),
        ("identityKey", ctypes.c_char_p),
        ("expectIdentity", ctypes.c_char_p),
    ]


_error_p = ctypes.POINTER(ErrorRecord)
_options_p = ctypes.POINTER(ApplyOptions)
_text_p = ctypes.POINTER(ctypes.c_void_p)
_handle = ctypes.c_void_p
_u8_p = ctypes.POINTER(ctypes.c_uint8)

# Each function's result and arguments, as palvex/printer.h declares them.
_DECLARATIONS = {
    "palvex_printer_open": (
        ctypes.c_int32,
        [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.POINTER(_handle), _error_p],
    ),
    "palvex_printer_close": (None, [_handle]),
    "palvex_printer_stop": (None, [_handle]),
    "palvex_printer_free": (None, [ctypes.c_void_p]),
    "palvex_printer_info": (
        ctypes.c_int32,
        [_handle, ctypes.c_int32, ctypes.POINTER(ctypes.c_void_p), _error_p],
    ),
    "palvex_printer_get": (
        ctypes.c_int32,
        [_handle, _c_char_p_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_void_p), _error_p],
    ),
    "palvex_printer_set": (
        ctypes.c_int32,
        [_handle, _c_char_p_p, _c_char_p_p, ctypes.c_size_t, _error_p],
    ),
    "palvex_printer_blocks": (
        ctypes.c_int32,
        [_handle, ctypes.POINTER(ctypes.c_void_p), _error_p],
    ),
    "palvex_printer_read_block": (
        ctypes.c_int32,
        [
            _handle,
            ctypes.c_char_p,
            ctypes.c_char_p,
            ctypes.c_int32,
            ctypes.POINTER(_u8_p),
            ctypes.POINTER(ctypes.c_size_t),
            _error_p,
        ],
    ),
    "palvex_printer_write_block": (
        ctypes.c_int32,
        [
            _handle,
            ctypes.c_char_p,
            ctypes.c_char_p,
            ctypes.c_char_p,
            ctypes.c_size_t,
            ctypes.c_uint32,
            _error_p,
        ],
    ),
    "palvex_printer_delete_block": (
        ctypes.c_int32,
        [_handle, ctypes.c_char_p, ctypes.c_char_p, _error_p],
    ),
    "palvex_printer_mode_in": (ctypes.c_int32, [_handle, _error_p]),
    "palvex_printer_mode_out": (ctypes.c_int32, [_handle, _error_p]),
    "palvex_printer_backup": (
        ctypes.c_int32,
        [_handle, ctypes.c_char_p, ctypes.c_char_p, _text_p, _error_p],
    ),
    "palvex_printer_apply": (
        ctypes.c_int32,
        [_handle, ctypes.c_char_p, _options_p, _text_p, _error_p],
    ),
    "palvex_printer_restore": (
        ctypes.c_int32,
        [_handle, ctypes.c_char_p, _options_p, ctypes.c_uint32, _text_p, _error_p],
    ),
}


def candidates() -> List[Tuple[str, str]]:
    """The places searched for the library, in order, each with how it was chosen.

    1. the file that ``PALVEX_LIBRARY`` names (and nothing else when it is set);
    2. where ``cmake --install`` put the library, when it installed this package;
    3. the library folders of the prefix this package was installed into (``cmake
       --install`` and ``pip install --prefix`` put the library there);
    4. the system's loader (``LD_LIBRARY_PATH``, the ``ldconfig`` cache).
    """
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return [(named, LIBRARY_VARIABLE)]
    found: List[Tuple[str, str]] = []
    package = Path(__file__).resolve().parent
    try:
        from ._installed import LIBRARY_DIR  # type: ignore[import]
    except ImportError:
        pass
    else:
        found.append((str((package / LIBRARY_DIR).resolve() / LIBRARY_NAME), "cmake --install"))
    # <prefix>/lib/pythonX.Y/{site,dist}-packages/palvex, or <prefix>/lib/python3/dist-packages
    if len(package.parents) > 3:
        prefix = package.parents[3]
        folders = ["lib", "lib64"]
        multiarch = sysconfig.get_config_var("MULTIARCH")
        if multiarch:
            folders.insert(1, "lib/" + multiarch)
        for folder in folders:
            found.append((str(prefix / folder / LIBRARY_NAME), "the package's prefix"))
    found.append((LIBRARY_NAME, "the system's loader"))
    return found


_loaded: Optional[ctypes.CDLL] = None
_loading = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded library with its functions declared; loaded on first use.

    Raises:
        LibraryNotFoundError: when no place searched holds a library that loads; its
            message names every place and why each failed.
    """
    global _loaded
    with _loading:
        if _loaded is None:
            _loaded = _load()
        return _loaded


def _load() -> ctypes.CDLL:
    tried: List[str] = []
    for path, source in candidates():
        if os.sep in path and not os.path.exists(path):
            tried.append(f"{path} ({source}): no such file")
            continue
        try:
            # A CDLL releases the interpreter lock for the length of every call.
            loaded = ctypes.CDLL(path)
        except OSError as error:
            tried.append(f"{path} ({source}): {error}")
            continue
        try:
            _declare(loaded)
        except AttributeError as error:
            tried.append(f"{path} ({source}): not palvex's printer library: {error}")
            continue
        return loaded
    raise LibraryNotFoundError(
        "cannot load the palvex printer library; searched:\n  "
        + "\n  ".join(tried)
        + f"\nInstall palvex with `cmake --install`, or set {LIBRARY_VARIABLE} to the file"
        f" (e.g. build/tasks/c_api/{LIBRARY_NAME}).",
        tried,
    )


def _declare(loaded: ctypes.CDLL) -> None:
    for name, (result, arguments) in _DECLARATIONS.items():
        function = getattr(loaded, name)
        function.restype = result
        function.argtypes = arguments

