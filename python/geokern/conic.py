"""Circles, arcs and ellipses: construction, queries, projections and the
exact conversions to and from B-spline curves."""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import BspCurve, Conic, PointSeq

ffi = c.ffi
S = c.size_macro

ConicProjection = namedtuple("ConicProjection", "points status")


def _circle_room():
    return BspCurve._room(S("GK_CIRCLE_CURVE_POLES"), S("GK_CIRCLE_CURVE_KNOTS"), S("GK_CIRCLE_CURVE_POLES"))


def _arc_room():
    return BspCurve._room(S("GK_ARC_CURVE_POLES"), S("GK_ARC_CURVE_KNOTS"), S("GK_ARC_CURVE_POLES"))


def _pts3(pts):
    P = c.points(pts)
    if P.shape[0] != 3:
        raise ValueError("three points are needed")
    return P


def circle_through(pts) -> Conic:
    """The circle through three points (MAcrconstr)."""
    P = _pts3(pts)
    out = Conic()
    c.call("MAcrconstr", c.pts_ptr(P), out._c)
    return out


def circle(radius, centre, normal=(0, 0, 1)) -> Conic:
    """The circle of radius about centre in the plane with normal
    (MAcrrcsconstr)."""
    out = Conic()
    c.call("MAcrrcsconstr", c.dbl(radius), c.pt(centre), c.pt(normal), out._c)
    return out


def ellipse(centre, axis_end, through) -> Conic:
    """The ellipse with centre C, first semi-axis to axis_end, passing through
    `through` (MAelconstr)."""
    out = Conic()
    c.call("MAelconstr", c.pt(centre), c.pt(axis_end), c.pt(through), out._c)
    return out


def circle_curve_through(pts) -> BspCurve:
    """The circle through three points as an exact rational curve (MAcr3ptconstr)."""
    P = _pts3(pts)
    out = _circle_room()
    c.call("MAcr3ptconstr", c.pts_ptr(P), out._c)
    return out._adopt()


def arc_curve_through(pts) -> BspCurve:
    """The arc from pts[0] through pts[1] to pts[2] as an exact rational
    curve (MAar3ptconstr)."""
    P = _pts3(pts)
    out = _arc_room()
    c.call("MAar3ptconstr", c.pts_ptr(P), out._c)
    return out._adopt()


def arc_curve(centre, start, angle, normal=(0, 0, 1)) -> BspCurve:
    """The arc about centre from start turning by angle about normal
    (MAarcptangconstr)."""
    out = _arc_room()
    c.call("MAarcptangconstr", c.pt(centre), c.pt(start), c.dbl(angle), c.pt(normal), out._c)
    return out._adopt()


def point_at_angle(conic: Conic, angle):
    """The world point(s) of the conic at parametric angle(s) (MAangptel)."""
    a = np.asarray(angle, dtype=np.float64)
    out = np.empty(a.shape + (3,))
    p, arg = c.pt_out(), ffi.new("double *")
    for i, v in np.ndenumerate(a):
        arg[0] = v
        c.call("MAangptel", arg, conic._c, p)
        out[i] = c.arr(p)
    return out


def angle_of_point(conic: Conic, pt) -> float:
    """The parametric angle of the world point (MAptwcangel)."""
    a = ffi.new("double *")
    c.call("MAptwcangel", c.pt(pt), conic._c, a)
    return a[0]


def area(conic: Conic) -> float:
    """Area of the whole ellipse (MAelarea)."""
    a = ffi.new("double *")
    c.call("MAelarea", conic._c, a)
    return a[0]


def extents(conic: Conic, whole=None):
    """(low, high) of the axis-aligned box of the arc (MAarextents) or of the
    whole conic (MAelextents; the default for a full sweep)."""
    lo, hi = c.pt_out(), c.pt_out()
    if whole or (whole is None and conic.is_full):
        ang = np.zeros(6)
        c.call("MAelextents", conic._c, lo, hi, c.dbl_ptr(ang))
    else:
        c.call("MAarextents", conic._c, lo, hi)
    return c.arr(lo), c.arr(hi)


def endpoints(conic: Conic):
    """(start, end) points of the arc (MAarendpts)."""
    ends = c.pt_out(2)
    c.call("MAarendpts", conic._c, ends)
    return c.arr(ends[0]), c.arr(ends[1])


def project(pt, conic: Conic, whole=None) -> ConicProjection:
    """The nearest point(s) of the arc (MAptarproj) or of the whole conic
    (MAptelproj; the default for a full sweep): one, or two equally near."""
    n = ffi.new("int16_t *")
    room = S("GK_CONIC_PROJ_SOLUTIONS")
    sol = np.zeros((room, 3))
    routine = "MAptelproj" if (whole or (whole is None and conic.is_full)) else "MAptarproj"
    _, st = c.call(routine, c.pt(pt), conic._c, n, c.pts_ptr(sol))
    if not 1 <= n[0] <= room:
        raise RuntimeError(f"{routine} reported {n[0]} solutions in room for {room}")
    return ConicProjection(sol[: n[0]].copy(), st)


def transform(conic: Conic, m) -> Conic:
    """The image of the arc under the transform m (MAarxform)."""
    M = c.matrix(m)
    out = Conic()
    c.call("MAarxform", conic._c, c.dbl_ptr(M), out._c)
    return out


def to_curve(conic: Conic) -> BspCurve:
    """The arc as an exact rational quadratic curve (MAartobc)."""
    out = BspCurve._room(S("GK_MAARTOBC_MAX_POLES"), S("GK_MAARTOBC_MAX_KNOTS"), S("GK_MAARTOBC_MAX_WEIGHTS"))
    c.call("MAartobc", conic._c, out._c)
    return out._adopt()


def ellipse_to_curve(conic: Conic) -> BspCurve:
    """The whole ellipse as the exact three-segment rational curve (MAeltobc)."""
    out = BspCurve._room(S("GK_MAELTOBC_POLES"), S("GK_MAELTOBC_KNOTS"), S("GK_MAELTOBC_WEIGHTS"))
    c.call("MAeltobc", conic._c, out._c)
    return out._adopt()


def from_curve(curve: BspCurve, whole=False) -> Conic:
    """The arc (MAbctoar) or whole ellipse (MAbctoel) a rational quadratic
    curve traces."""
    out = Conic()
    c.call("MAbctoel" if whole else "MAbctoar", curve._c, out._c)
    return out


# MApyfrar refuses step counts from 2^31 - 2 on (writing the start point
# alone); below that the Python side declines counts it would not allocate.
_REFUSED_STEPS = 2**31 - 2
MAX_POLYLINE_POINTS = 10_000_000


def polyline(conic: Conic, step):
    """Points of the arc at equal steps of the parametric angle (MApyfrar)."""
    ratio = abs(conic.sweep_angle / step) if step != 0 else float("inf")
    if not np.isfinite(ratio) or ratio >= _REFUSED_STEPS:
        n_steps = 0  # the routine refuses the step and writes one point
    else:
        n_steps = int(ratio)  # floor of the same double quotient the routine takes
    room = max(S("GK_MAPYFRAR_POINTS")(n_steps), 3)  # 3: a collapsed full conic
    if room > MAX_POLYLINE_POINTS:
        raise ValueError(f"a step of {step} gives {room} points (more than {MAX_POLYLINE_POINTS})")
    seq = PointSeq(capacity=room)
    c.call("MApyfrar", conic._c, c.dbl(step), seq._c)
    return seq.points
