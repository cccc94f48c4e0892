"""The rows of a PNG, decoded by libspng (the decoder the native tests hold graph.png to), through ctypes:
a row at a time from the file, so that a picture of 788,980 rows costs one row of memory and seconds, not
the hours that a loop over its bytes in Python would take.

    png = Png(path_or_bytes)         png.width, png.height
    png.rows(range(4096))            {y: bytes of that row, as RGB}, for the rows asked for
    first_difference(a, b)           where two lists of rows first differ, as a short text; None if equal
"""

import ctypes
import ctypes.util
import os
import pathlib
import tempfile

_SPNG_FMT_RGB8 = 4
_SPNG_DECODE_PROGRESSIVE = 256
_SPNG_EOI = 75


class _Ihdr(ctypes.Structure):
    _fields_ = [("width", ctypes.c_uint32), ("height", ctypes.c_uint32), ("bit_depth", ctypes.c_uint8),
                ("color_type", ctypes.c_uint8), ("compression_method", ctypes.c_uint8),
                ("filter_method", ctypes.c_uint8), ("interlace_method", ctypes.c_uint8)]


def _libraries():
    spng = ctypes.CDLL(ctypes.util.find_library("spng") or "libspng.so.0")
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    for name, result, args in (
            ("spng_ctx_new", ctypes.c_void_p, [ctypes.c_int]),
            ("spng_ctx_free", None, [ctypes.c_void_p]),
            ("spng_set_png_file", ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p]),
            ("spng_set_image_limits", ctypes.c_int, [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32]),
            ("spng_get_ihdr", ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(_Ihdr)]),
            ("spng_decode_image", ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int,
                                                 ctypes.c_int]),
            ("spng_decode_row", ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]),
            ("spng_strerror", ctypes.c_char_p, [ctypes.c_int])):
        function = getattr(spng, name)
        function.restype, function.argtypes = result, args
    libc.fopen.restype, libc.fopen.argtypes = ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_char_p]
    libc.fclose.argtypes = [ctypes.c_void_p]
    return spng, libc


_spng, _libc = _libraries()


class PngError(Exception):
    pass


class Png:
    """An 8-bit RGB PNG, from a path or from its bytes (kept in a temporary file while it is read)."""

    def __init__(self, source):
        if isinstance(source, (bytes, bytearray)):
            handle, name = tempfile.mkstemp(suffix=".png")
            with os.fdopen(handle, "wb") as out:
                out.write(source)
            self.path, self._owned = pathlib.Path(name), True
        else:
            self.path, self._owned = pathlib.Path(source), False
        with self._decoder() as (ctx, ihdr):
            self.width, self.height = ihdr.width, ihdr.height

    def __del__(self):
        if getattr(self, "_owned", False):
            self.path.unlink(missing_ok=True)

    class _Decoder:
        def __init__(self, path):
            self.path = path

        def __enter__(self):
            self.file = _libc.fopen(os.fsencode(self.path), b"rb")
            if not self.file:
                raise PngError(f"cannot open {self.path}")
            self.ctx = _spng.spng_ctx_new(0)
            ihdr = _Ihdr()
            # The PNG format's own bounds, not libspng's default ones: graph.png may be far taller.
            _check(self.path, _spng.spng_set_image_limits(self.ctx, 0x7FFFFFFF, 0x7FFFFFFF))
            _check(self.path, _spng.spng_set_png_file(self.ctx, self.file))
            _check(self.path, _spng.spng_get_ihdr(self.ctx, ctypes.byref(ihdr)))
            if (ihdr.bit_depth, ihdr.color_type, ihdr.interlace_method) != (8, 2, 0):
                raise PngError(f"{self.path} is not an 8-bit RGB PNG without interlacing")
            return self.ctx, ihdr

        def __exit__(self, *exc):
            _spng.spng_ctx_free(self.ctx)
            _libc.fclose(self.file)

    def _decoder(self):
        return Png._Decoder(self.path)

    def rows(self, wanted=None):
        """The rows asked for (any iterable of row numbers; all of them by default) as {y: RGB bytes},
        decoded in one pass from the top, which stops after the last row asked for."""
        wanted = set(range(self.height)) if wanted is None else set(wanted)
        if any(not 0 <= y < self.height for y in wanted):
            raise PngError(f"rows asked for outside 0 to {self.height - 1}")
        found, last = {}, max(wanted, default=-1)
        stride = self.width * 3
        row = ctypes.create_string_buffer(stride)
        with self._decoder() as (ctx, _):
            _check(self.path, _spng.spng_decode_image(ctx, None, 0, _SPNG_FMT_RGB8, _SPNG_DECODE_PROGRESSIVE))
            for y in range(last + 1):
                rc = _spng.spng_decode_row(ctx, row, stride)
                # The last row's read ends the image; any other's must leave rows to come.
                _check(self.path, 0 if rc == (_SPNG_EOI if y == self.height - 1 else 0) else rc)
                if y in wanted:
                    found[y] = row.raw
        return found

    def top(self, count):
        """The first count rows (or all, if fewer), as a list."""
        rows = self.rows(range(min(count, self.height)))
        return [rows[y] for y in sorted(rows)]

    def all_rows(self):
        return self.top(self.height)


def _check(path, rc):
    if rc:
        raise PngError(f"{path}: {_spng.spng_strerror(rc).decode()}")


def first_difference(first, second, what="rows"):
    """Where two lists of rows first differ, in a few words (their lengths, or a row and its first differing
    byte, as a pixel and a channel); None where they are equal."""
    if len(first) != len(second):
        return f"{len(first)} {what} against {len(second)}"
    for y, (a, b) in enumerate(zip(first, second)):
        if a != b:
            if len(a) != len(b):
                return f"row {y}: {len(a)} bytes against {len(b)}"
            x = next(i for i in range(len(a)) if a[i] != b[i])
            return (f"row {y} first differs at pixel {x // 3}, channel {'RGB'[x % 3]}: "
                    f"{tuple(a[x - x % 3:x - x % 3 + 3])} against {tuple(b[x - x % 3:x - x % 3 + 3])}")
    return None
