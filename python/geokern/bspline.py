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


# -- homogeneous derivatives and unit vectors ----------------------------------

def homogeneous_derivative(curve: BspCurve, u, order=1):
    """((w x, w y, w z)', w') of the homogeneous curve at u, 4 values a point
    (MAbcu1dsup; order 2: MAbcu2dsup)."""
    if order not in (1, 2):
        raise ValueError("the first or second derivative")
    routine = "MAbcu1dsup" if order == 1 else "MAbcu2dsup"
    d, dw = c.pt_out(), ffi.new("double *")

    def one(arg):
        c.call(routine, curve._c, arg, d, dw)
        return (d.x, d.y, d.z, dw[0])

    return _each(u, one, 4)


def unit_vector_derivative(v, dv, length=None):
    """The derivative of v / |v| when v changes by dv (MAuvc1derivative);
    length defaults to |v|."""
    from .linalg import length as vlen
    L = vlen(v) if length is None else float(length)
    r = c.pt_out()
    c.call("MAuvc1derivative", c.pt(v), c.dbl(L), c.pt(dv), r)
    return c.arr(r)


# -- knot and pole forms -------------------------------------------------------

def _count32(n, what):
    if not 0 <= n < 2**31:
        raise OverflowError(f"{n} {what} do not fit a 32-bit count")
    return n


def expand_knots(order, interior, periodic=False):
    """The full knot vector of the interior knots, clamped or periodic
    (MAbcukexpand)."""
    inner = np.array(interior, dtype=np.float64, order="C").reshape(-1)
    # the routine refuses an order below 1, for which the macro may be negative
    room = _count32(max(S("GK_BCUKEXPAND_KNOTS")(order, inner.size), 0), "knots")
    out = np.zeros(room)
    count = ffi.new("int32_t *")
    c.call("MAbcukexpand", c.i16(order), c.i16(bool(periodic)), c.i32(inner.size), c.dbl_ptr(inner), count,
           c.dbl_ptr(out))
    if count[0] != room:
        raise RuntimeError(f"MAbcukexpand reported {count[0]} knots, {room} expected")
    return out


def unexpand_knots(order, knots):
    """The interior knots of a full knot vector (MAbcukunexpand)."""
    K = np.array(knots, dtype=np.float64, order="C").reshape(-1)
    room = max(S("GK_BCUKUNEXPAND_KNOTS")(order, K.size), 0)  # the routine refuses m < 2k
    out = np.zeros(room)
    n = ffi.new("int32_t *")
    c.call("MAbcukunexpand", c.i16(order), c.i32(K.size), c.dbl_ptr(K), n, c.dbl_ptr(out))
    if n[0] != room:
        raise RuntimeError(f"MAbcukunexpand reported {n[0]} knots, {room} expected")
    return out


def _poles_weights(poles, weights):
    P = c.points(poles)
    if weights is None:
        return P, None
    W = np.array(weights, dtype=np.float64, order="C").reshape(-1)
    if W.size != P.shape[0]:
        raise ValueError(f"{W.size} weights for {P.shape[0]} poles")
    return P, W


def _pole_form(routine, macro, order, poles, weights):
    P, W = _poles_weights(poles, weights)
    room = max(S(macro)(order, P.shape[0]), 0)  # the routine refuses the counts that give less
    Q = np.zeros((room, 3))
    V = np.zeros(room) if W is not None else None
    count = ffi.new("int32_t *")
    c.call(routine, c.i16(order), c.i16(W is not None), c.i32(P.shape[0]), c.pts_ptr(P),
           ffi.NULL if W is None else c.dbl_ptr(W), count, c.pts_ptr(Q), ffi.NULL if V is None else c.dbl_ptr(V))
    if count[0] != room:
        raise RuntimeError(f"{routine} reported {count[0]} poles, {room} expected")
    return Q, V


def expand_poles(order, poles, weights=None):
    """(poles, weights) of the periodic pole array of the closed polygon
    (the last pole repeating the first) (MAbcupexpand)."""
    return _pole_form("MAbcupexpand", "GK_BCUPEXPAND_POLES", order, poles, weights)


def unexpand_poles(order, poles, weights=None):
    """(poles, weights) of the closed polygon of a periodic pole array
    (MAbcupunexpand)."""
    return _pole_form("MAbcupunexpand", "GK_BCUPUNEXPAND_POLES", order, poles, weights)


def uniform_knots(order, pole_count, periodic=False):
    """The evenly spaced interior knots for pole_count poles (MAbcuuniform)."""
    room = max(S("GK_BCUUNIFORM_KNOTS")(order, int(bool(periodic)), pole_count), 0)
    out = np.zeros(_count32(room, "knots"))
    n = ffi.new("int32_t *")
    c.call("MAbcuuniform", c.i16(order), c.i16(bool(periodic)), c.i32(pole_count), n, c.dbl_ptr(out))
    if n[0] != room:
        raise RuntimeError(f"MAbcuuniform reported {n[0]} knots, {room} expected")
    return out


def surface_size(surface, counts=(0, 0)) -> int:
    """The size figure of a surface record (MAbssize)."""
    cnt = ffi.new("int32_t[2]", [int(counts[0]), int(counts[1])])
    out = ffi.new("int32_t *")
    c.call("MAbssize", surface._c, cnt, out)
    return out[0]


# -- curve queries ---------------------------------------------------------------

LineCurveProjection = namedtuple("LineCurveProjection", "on_line on_curve s u status")
EllipseProps = namedtuple("EllipseProps", "centre semi_major semi_minor axis_point status")


def project_line(line, curve: BspCurve, tol=1e-10) -> LineCurveProjection:
    """The nearest points of the infinite line and the curve with their
    parameters (MAlnbcproj)."""
    from .linear import as_line
    a, b, s, u = c.pt_out(), c.pt_out(), ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MAlnbcproj", as_line(line)._c, curve._c, c.dbl(tol), a, b, s, u)
    return LineCurveProjection(c.arr(a), c.arr(b), s[0], u[0], st)


def tangent_segment(curve: BspCurve, pt) -> BspCurve:
    """The unit tangent segment at the foot of pt on the curve (MAltfrbc)."""
    out = BspCurve._room(S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))
    c.call("MAltfrbc", curve._c, c.pt(pt), out._c)
    return out._adopt()


def perpendicular_segment(curve: BspCurve, pt, normal=(0, 0, 1)) -> BspCurve:
    """The unit segment from pt along T x normal, T the tangent at the foot
    of pt (MAlpfrbc)."""
    out = BspCurve._room(S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))
    c.call("MAlpfrbc", curve._c, c.pt(pt), c.pt(normal), out._c)
    return out._adopt()


def line_to_curve(line) -> BspCurve:
    """The segment start -> end as an order-2 curve (MAlstobc)."""
    from .linear import as_line
    out = BspCurve._room(S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))
    c.call("MAlstobc", as_line(line)._c, out._c)
    return out._adopt()


def adjust_parameters(x, lo, hi, periodic=None, frac=None):
    """(x, frac): the iterates brought into their ranges as a fitting
    iteration keeps them (MAuadjust); frac holds the restart fractions."""
    X = np.array(x, dtype=np.float64, order="C").reshape(-1)
    n = X.size
    L = np.array(lo, dtype=np.float64, order="C").reshape(-1)
    H = np.array(hi, dtype=np.float64, order="C").reshape(-1)
    P = np.zeros(n, dtype=np.int16) if periodic is None else np.array(periodic, dtype=np.int16).reshape(-1)
    F = np.zeros(n) if frac is None else np.array(frac, dtype=np.float64, order="C").reshape(-1)
    if not (L.size == H.size == P.size == F.size == n):
        raise ValueError("one bound, flag and fraction per unknown")
    if n == 0:
        return X, F
    out = X.copy()  # the routine writes only the unknowns it moves
    c.call("MAuadjust", c.dbl_ptr(X), c.i32(n), ffi.from_buffer("int16_t[]", P), c.dbl_ptr(L), c.dbl_ptr(H),
           c.dbl_ptr(F), c.dbl_ptr(out))
    return out, F


def segment_of(curve: BspCurve, u):
    """(segment, fraction) of the parameter on a polyline curve (MAutoparms)."""
    seg, frac = ffi.new("int32_t *"), ffi.new("double *")
    c.call("MAutoparms", curve._c, c.dbl(u), seg, frac)
    return seg[0], frac[0]


def ellipse_properties(curve: BspCurve) -> EllipseProps:
    """Centre, semi-axes and major axis end of the ellipse carrying the first
    span of a rational quadratic curve (MAbcelprops)."""
    ctr, ax = c.pt_out(), c.pt_out()
    a, b = ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MAbcelprops", curve._c, ctr, a, b, ax)
    return EllipseProps(c.arr(ctr), a[0], b[0], c.arr(ax), st)


def in_plane(curve: BspCurve, plane, tol=1e-9) -> bool:
    """Whether every (Cartesian) pole lies within tol of the plane (MAbcinpl)."""
    from .linear import as_plane
    rel = ffi.new("int16_t *")
    c.call("MAbcinpl", curve._c, as_plane(plane)._c, c.dbl(tol), rel)
    return rel[0] == 1


# -- cubic spline history --------------------------------------------------------

class CubicHistory:
    """A sliding history of six consecutive points: the chord lengths, unit
    chord directions (slopes) and the Akima tangents at the third and fourth
    point (MAcsgenhist); `advance` slides it by one point (MAcsupdhist)."""

    def __init__(self, points):
        P = c.points(points)
        if P.shape[0] != S("GK_CSHIST_POINTS"):
            raise ValueError(f"a history starts from {S('GK_CSHIST_POINTS')} points")
        self._pts = P
        self.lengths = np.zeros(S("GK_CSHIST_CHORDS"))
        self.slopes = np.zeros((S("GK_CSHIST_CHORDS"), 3))
        self.tangents = np.zeros((S("GK_CSHIST_TANGENTS"), 3))
        c.call("MAcsgenhist", c.pts_ptr(P), c.dbl_ptr(self.lengths), c.pts_ptr(self.slopes),
               c.pts_ptr(self.tangents))

    @property
    def points(self):
        return self._pts.copy()

    def advance(self, nxt):
        """Slides the history by the point nxt (MAcsupdhist)."""
        c.call("MAcsupdhist", c.pt(self._pts[-1]), c.pt(nxt), c.dbl_ptr(self.lengths), c.pts_ptr(self.slopes),
               c.pts_ptr(self.tangents))
        self._pts = np.vstack([self._pts[1:], c.vec3(nxt)])
        return self

    def coefficients(self):
        """The Hermite cubic of the middle segment in the chord-length
        parameter, rows x, y, z of (cubic, quadratic, linear, constant)
        (MAcspoly)."""
        ends = np.ascontiguousarray(self._pts[2:4])
        out = np.zeros(S("GK_MACSPOLY_COEFFS"))
        c.call("MAcspoly", c.pts_ptr(ends), c.dbl_ptr(self.lengths), c.pts_ptr(self.tangents), c.dbl_ptr(out))
        return out.reshape(3, -1)

    def bezier(self) -> BspCurve:
        """The middle segment's cubic as a Bezier curve on [0, 1] (MAcstobez)."""
        return cubic_to_bezier(self.coefficients(), self.lengths[2])


def cubic_to_bezier(coeffs, d) -> BspCurve:
    """The chord-length cubic (3 x 4 coefficients of MAcspoly) on [0, d] as a
    cubic Bezier curve on [0, 1] (MAcstobez)."""
    C = np.array(coeffs, dtype=np.float64, order="C").reshape(-1)
    if C.size != S("GK_MACSPOLY_COEFFS"):
        raise ValueError(f"{S('GK_MACSPOLY_COEFFS')} coefficients are needed")
    out = BspCurve._room(S("GK_MACSTOBEZ_POLES"), S("GK_MACSTOBEZ_KNOTS"))
    c.call("MAcstobez", c.dbl_ptr(C), c.dbl(d), out._c)
    return out._adopt()
