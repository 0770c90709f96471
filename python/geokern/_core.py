"""The status word, the error it raises and the conversions at the C boundary."""

from __future__ import annotations

import threading
import weakref

import numpy as np

from ._loader import loaded

_L = loaded()
ffi = _L.ffi
lib = _L.lib
kernel = _L.kernel
header = _L.header

# Status codes, by value, from the status header.
_CODE_NAMES = {}
for _name, (_params, _body) in header.macros.items():
    if _params is None and _name.startswith("MA") and _name[2:].isupper():
        _value = header.constant(_name)
        if _value is not None:
            _CODE_NAMES[_value] = _name
            globals()[_name] = _value


class Status(int):
    """A status word: an int with the code's name, `ok` (bit 0: success or an
    informational code) and `informational`."""

    __slots__ = ()

    @property
    def name(self) -> str:
        return _CODE_NAMES.get(int(self), f"0x{int(self):08X}")

    @property
    def ok(self) -> bool:
        return bool(int(self) & 1)

    @property
    def informational(self) -> bool:
        return self.ok and int(self) != MASUCC  # noqa: F821 (defined from the header)

    def __repr__(self):
        return f"Status({self.name})"

    __str__ = lambda self: self.name  # noqa: E731


class GeokernError(Exception):
    """A geokern routine failed: `code` (a Status), `name` (the code's name),
    `routine` (the MA routine called), `trace` (the failures the routine
    and its callees reported, innermost first, as (code name, routine)) and
    `result` (what the routine returned, e.g. the value MAexp gives with
    MAOVFLW)."""

    def __init__(self, code, routine, trace=(), result=None):
        self.code = Status(code)
        self.name = self.code.name
        self.routine = routine
        self.trace = list(trace)
        self.result = result
        super().__init__(f"{routine}: {self.name} (0x{int(code):08X})")


_local = threading.local()


def last_status() -> Status:
    """The status word of the last geokern call made by this thread."""
    return getattr(_local, "status", None)


def _trace_since(start):
    if kernel is None:
        return []
    out = []
    count = kernel.BSdbgtracecount()
    code = ffi.new("uint32_t *")
    name = ffi.new("const char **")
    for i in range(start, count):
        if kernel.BSdbgtraceget(i, code, name):
            out.append((Status(code[0]).name, ffi.string(name[0]).decode() if name[0] else "?"))
    return out


def call(routine: str, *args):
    """Calls MA`routine` with a fresh status word and the given arguments.
    Returns (result, Status); raises GeokernError when bit 0 of the status is
    clear. Informational codes are returned, never raised."""
    fn = getattr(lib, routine)
    st = ffi.new("StatusWord *")
    start = kernel.BSdbgtracecount() if kernel is not None else 0
    result = fn(st, *args)
    status = Status(st[0])
    _local.status = status
    if not status.ok:
        raise GeokernError(status, routine, _trace_since(start), result)
    return result, status


# -- conversions -------------------------------------------------------------

def dbl(x) -> "ffi.CData":
    return ffi.new("double *", float(x))


def i16(x) -> "ffi.CData":
    v = int(x)
    if not -32768 <= v <= 32767:
        raise OverflowError(f"{v} does not fit a 16-bit argument")
    return ffi.new("int16_t *", v)


def i32(x) -> "ffi.CData":
    v = int(x)
    if not -2**31 <= v < 2**31:
        raise OverflowError(f"{v} does not fit a 32-bit argument")
    return ffi.new("int32_t *", v)


def vec3(p) -> np.ndarray:
    a = np.asarray(p, dtype=np.float64)  # a Point3 converts through __array__
    if a.shape != (3,):
        raise ValueError(f"a point needs 3 coordinates, got shape {a.shape}")
    return a


def pt(p) -> "ffi.CData":
    """A new Point3 holding the point p (array-like of 3, or a Point3)."""
    if isinstance(p, ffi.CData):
        return p
    x, y, z = vec3(p)
    return ffi.new("Point3 *", (x, y, z))


def pt_out(n=None):
    return ffi.new("Point3 *") if n is None else ffi.new(f"Point3[{int(n)}]")


def arr(c) -> np.ndarray:
    """A Point3 (cdata) as a numpy array of 3."""
    return np.array((c.x, c.y, c.z))


def points(a, min_count=0) -> np.ndarray:
    """An (n, 3) C-contiguous float64 copy of the points."""
    p = np.array(getattr(a, "points", a), dtype=np.float64, order="C", copy=True)
    if p.ndim == 1 and p.size == 3:
        p = p.reshape(1, 3)
    if p.ndim != 2 or p.shape[1] != 3:
        raise ValueError(f"points need shape (n, 3), got {p.shape}")
    if p.shape[0] < min_count:
        raise ValueError(f"at least {min_count} points are needed")
    if p.shape[0] >= 2**31:
        raise OverflowError("too many points for a 32-bit count")
    return p


def pts_ptr(a: np.ndarray) -> "ffi.CData":
    """Point3[] over the numpy (n, 3) array `a`; the cdata keeps `a` alive."""
    assert a.dtype == np.float64 and a.flags.c_contiguous and a.ndim == 2 and a.shape[1] == 3
    if a.shape[0] == 0:
        return ffi.NULL
    return ffi.from_buffer("Point3[]", a, require_writable=a.flags.writeable)


def dbl_ptr(a: np.ndarray) -> "ffi.CData":
    """double[] over the numpy array `a`; the cdata keeps `a` alive."""
    assert a.dtype == np.float64 and a.flags.c_contiguous
    if a.size == 0:
        return ffi.NULL
    return ffi.from_buffer("double[]", a, require_writable=a.flags.writeable)


# A record's C structure holds raw pointers into arrays its Python record
# owns. The structure keeps them alive itself, so a structure handed to C
# from a temporary record never points at freed memory.
_owned = weakref.WeakKeyDictionary()


def own(struct, *objects):
    """Keeps `objects` alive as long as the cdata `struct` lives."""
    _owned[struct] = _owned.get(struct, ()) + objects


def matrix(m) -> np.ndarray:
    """A 4x4 matrix (array-like of 16 or 4x4) as 16 C-contiguous doubles."""
    a = np.array(m, dtype=np.float64, order="C", copy=True).reshape(-1)
    if a.size != 16:
        raise ValueError("a 4x4 matrix needs 16 elements")
    return a


def size_macro(name: str):
    """The size macro `name` of the public headers as a Python function (or
    its value for a plain constant)."""
    params, _ = header.macros[name]
    return header.constant(name) if params is None else header.function(name)
