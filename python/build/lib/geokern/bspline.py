"""B-spline curves: evaluation, derivatives, splitting, joining, lengths,
projections and the linear elements as curves.

The evaluation functions take a parameter or an array of parameters; an
array gives an array of points of shape u.shape + (3,), every point by the
library.
"""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import BspCurve, PointSeq

ffi = c.ffi
S = c.size_macro

CurveProjection = namedtuple("CurveProjection", "point u status")


def _each(u, fn, width=3):
    us = np.asarray(u, dtype=np.float64)
    out = np.empty(us.shape + ((width,) if width else ()))
    arg = ffi.new("double *")
    for i, v in np.ndenumerate(us):
        arg[0] = v
        out[i] = fn(arg)
    return out


def evaluate(curve: BspCurve, u):
    """The point(s) of the curve at u (MAbcueval, geometric)."""
    mode, p, w = c.i16(0), c.pt_out(), ffi.new("double *")

    def one(arg):
        c.call("MAbcueval", curve._c, mode, arg, p, w)
        return (p.x, p.y, p.z)

    return _each(u, one)


def homogeneous(curve: BspCurve, u):
    """(w x, w y, w z, w) at u (MAbcueval, mode 1)."""
    mode, p, w = c.i16(1), c.pt_out(), ffi.new("double *")

    def one(arg):
        c.call("MAbcueval", curve._c, mode, arg, p, w)
        return (p.x, p.y, p.z, w[0])

    return _each(u, one, 4)


def derivative(curve: BspCurve, u, order=1):
    """C'(u) (MAbcu1derivative) or C''(u) (MAbcu2derivative)."""
    if order not in (1, 2):
        raise ValueError("the first or second derivative")
    routine = "MAbcu1derivative" if order == 1 else "MAbcu2derivative"
    d = c.pt_out()

    def one(arg):
        c.call(routine, curve._c, arg, d)
        return (d.x, d.y, d.z)

    return _each(u, one)


def tangent(curve: BspCurve, u):
    """(point, unit tangent) at u (MAuvctnbc)."""
    p, t = c.pt_out(), c.pt_out()
    c.call("MAuvctnbc", curve._c, c.dbl(u), p, t)
    return c.arr(p), c.arr(t)


def normal(curve: BspCurve, u, ref=(0, 0, 1)):
    """The unit principal normal at u (MAuvcnrbc); `ref` serves a straight
    piece."""
    n = c.pt_out()
    c.call("MAuvcnrbc", curve._c, c.dbl(u), c.pt(ref), n)
    return c.arr(n)


def sample(curve: BspCurve, count, u_start=None, u_end=None):
    """`count` points at evenly spaced parameters over [u_start, u_end] (the
    whole range by default) in one call (MAbcpyeval)."""
    lo, hi = curve.range
    count = int(count)
    if count < 1:
        raise ValueError("at least one point")
    seq = PointSeq(capacity=count)  # the routine writes *count points
    c.call("MAbcpyeval", curve._c, c.dbl(lo if u_start is None else u_start),
           c.dbl(hi if u_end is None else u_end), c.i32(count), seq._c)
    return seq.points


def endpoints(curve: BspCurve):
    """(C(u_min), C(u_max)) (MAbcendpts)."""
    a, b = c.pt_out(), c.pt_out()
    c.call("MAbcendpts", curve._c, a, b)
    return c.arr(a), c.arr(b)


def midpoint(curve: BspCurve):
    """The point at half the arc length (MAbcmidpt)."""
    m = c.pt_out()
    c.call("MAbcmidpt", curve._c, m)
    return c.arr(m)


def length(curve: BspCurve, tol=1e-10, u_end=None) -> float:
    """Arc length over the whole range (MAbctotlen) or up to u_end
    (MAbcarclen), to the absolute accuracy tol."""
    out, unused = ffi.new("double *"), c.dbl(0.0)
    if u_end is None:
        c.call("MAbctotlen", curve._c, c.dbl(tol), unused, out)
    else:
        c.call("MAbcarclen", curve._c, c.dbl(tol), unused, c.dbl(u_end), out)
    return out[0]


def project(pt, curve: BspCurve, tol=1e-10) -> CurveProjection:
    """The nearest point of the curve to pt and its parameter (MAptbcproj)."""
    foot, u = c.pt_out(), ffi.new("double *")
    _, st = c.call("MAptbcproj", c.pt(pt), curve._c, c.dbl(tol), foot, u)
    return CurveProjection(c.arr(foot), u[0], st)


def reverse(curve: BspCurve) -> BspCurve:
    """The curve with its direction reversed (MAbcrevparm)."""
    out = curve._room_like()
    c.call("MAbcrevparm", curve._c, out._c)
    return out._adopt()


def copy(curve: BspCurve) -> BspCurve:
    """A copy made by the library (MAbccopy)."""
    out = curve._room_like()
    c.call("MAbccopy", curve._c, out._c)
    return out._adopt()


def split(curve: BspCurve, u):
    """The two pieces of the curve cut at u, each on [0, 1] (MAbcusplit); a
    cut at an end gives None for the piece that is only a point."""
    a, b = curve._room_like(), curve._room_like()
    which = ffi.new("int16_t *")
    c.call("MAbcusplit", curve._c, c.dbl(u), which, a._c, b._c)
    first = a._adopt() if which[0] in (0, 1) else None
    second = b._adopt() if which[0] in (0, 2) else None
    return first, second


def bezier_pieces(curve: BspCurve):
    """The Bezier pieces of the curve's spans, in order (MAbcbezsplit)."""
    k = curve.order
    u = ffi.new("double *", curve.range[0])
    nxt = ffi.new("double *")
    pieces = []
    while True:
        piece = BspCurve._room(k, 2 * k, k if curve.is_rational else None)
        st = ffi.new("StatusWord *")
        c.lib.MAbcbezsplit(st, curve._c, u, piece._c, nxt)
        if st[0] == c.MAZDIV:  # the end of the walk
            return pieces
        if not st[0] & 1:
            c.call("MAbcbezsplit", curve._c, u, piece._c, nxt)  # raises with its trace
        pieces.append(piece._adopt())
        u[0] = nxt[0]
        if len(pieces) > curve.pole_count:
            raise RuntimeError("MAbcbezsplit walked beyond the curve's spans")


def concat(first: BspCurve, second: BspCurve) -> BspCurve:
    """`second` joined to the end of `first` (MAbcconcat)."""
    args = (first.order, first.pole_count, second.order, second.pole_count)
    poles, knots = S("GK_MABCCONCAT_POLES")(*args), S("GK_MABCCONCAT_KNOTS")(*args)
    rational = first.is_rational or second.is_rational
    out = BspCurve._room(poles, knots, poles if rational else None)
    c.call("MAbcconcat", first._c, second._c, out._c)
    return out._adopt()


def is_cyclic(curve: BspCurve, tol=1e-9) -> bool:
    """Whether the curve closes on itself smoothly (MAbccyclic)."""
    flag = ffi.new("int16_t *")
    c.call("MAbccyclic", curve._c, c.dbl(tol), flag)
    return bool(flag[0])


def polyline(pts, planar=False) -> BspCurve:
    """The polyline through the points as an order-2 curve (MApytobc, or
    MAplpytobc for points known to be coplanar)."""
    seq = PointSeq(pts)
    n = seq.count
    out = BspCurve._room(S("GK_MAPYTOBC_POLES")(n), S("GK_MAPYTOBC_KNOTS")(n))
    c.call("MAplpytobc" if planar else "MApytobc", seq._c, out._c)
    return out._adopt()


def segment(p0, p1) -> BspCurve:
    """The segment p0 -> p1 as an order-2 curve (MA2pttobc)."""
    out = BspCurve._room(S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))
    c.call("MA2pttobc", c.pt(p0), c.pt(p1), out._c)
    return out._adopt()


def power_coefficients(curve: BspCurve):
    """The power-basis coefficients of a single Bezier span, one row per
    coordinate (and the weight row of a rational curve), highest power first
    (MAbcucoeffs)."""
    rows = 4 if curve.is_rational else 3
    out = np.zeros(S("GK_BCUCOEFFS_SIZE")(curve.order, int(curve.is_rational)))
    c.call("MAbcucoeffs", curve._c, c.dbl_ptr(out))
    return out.reshape(rows, curve.order)
