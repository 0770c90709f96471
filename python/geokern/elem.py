"""Elementary functions: the library's own square root, sine, cosine, arc
functions, exponential, logarithm, power and polynomial evaluation.

Each takes a float or an array of floats (evaluated element by element,
every element through the library) and raises GeokernError for an argument
the library refuses.
"""

from __future__ import annotations

import numpy as np

from . import _core as c


def _unary(routine, doc):
    fn = getattr(c.lib, routine)

    def f(x):
        a = np.asarray(x, dtype=np.float64)
        if a.ndim == 0:
            return float(c.call(routine, c.dbl(a))[0])
        out = np.empty_like(a)
        arg = c.ffi.new("double *")
        st = c.ffi.new("StatusWord *")
        for i, v in np.ndenumerate(a):
            arg[0] = v
            out[i] = fn(st, arg)
            if not st[0] & 1:  # raise with the trace of the failing element
                c.call(routine, c.dbl(v))
        return out

    f.__name__ = routine
    f.__doc__ = f"{doc} ({routine})."
    return f


sqrt = _unary("MAsqrt", "Square root")
sin = _unary("MAsin", "Sine (radians)")
cos = _unary("MAcos", "Cosine (radians)")
atan = _unary("MAatan", "Arc tangent")
asin = _unary("MAasin", "Arc sine")
acos = _unary("MAacos", "Arc cosine")
exp = _unary("MAexp", "Exponential")
log = _unary("MAlog", "Natural logarithm")
absolute = _unary("MAdabs", "Absolute value")
for _f, _name in ((sqrt, "sqrt"), (sin, "sin"), (cos, "cos"), (atan, "atan"), (asin, "asin"),
                  (acos, "acos"), (exp, "exp"), (log, "log"), (absolute, "absolute")):
    _f.__name__ = _name


def sincos(x):
    """(sin x, cos x) at once (MAsincos). A refused argument raises even
    though the routine's result is true."""
    s, co = c.ffi.new("double *"), c.ffi.new("double *")
    c.call("MAsincos", c.dbl(x), s, co)
    return s[0], co[0]


def atan2(y, x):
    """Polar angle of (x, y) in [0, 2 pi); y first (MAatan2)."""
    return c.call("MAatan2", c.dbl(y), c.dbl(x))[0]


def power(b, e):
    """b ** e for a positive base (MApower)."""
    return c.call("MApower", c.dbl(b), c.dbl(e))[0]


def evalpoly(coeffs, x):
    """The polynomial with `coeffs` (highest power first) at x (MAevalpoly);
    x may be an array."""
    a = np.array(coeffs, dtype=np.float64, order="C").reshape(-1)
    if a.size < 1:
        raise ValueError("a polynomial needs at least one coefficient")
    n = c.i16(a.size - 1)
    p = c.ffi.new("double *")
    xs = np.asarray(x, dtype=np.float64)
    out = np.empty_like(xs)
    for i, v in np.ndenumerate(xs):
        c.call("MAevalpoly", c.dbl(v), n, c.dbl_ptr(a), p)
        out[i] = p[0]
    return float(out) if xs.ndim == 0 else out


def deg2rad(d):
    """Degrees to radians (MAdegrad)."""
    r = c.ffi.new("double *")
    c.call("MAdegrad", c.dbl(d), r)
    return r[0]


def rad2deg(r):
    """Radians to degrees (MAraddeg)."""
    d = c.ffi.new("double *")
    c.call("MAraddeg", c.dbl(r), d)
    return d[0]
