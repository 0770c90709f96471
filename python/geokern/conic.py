"""Circles, arcs and ellipses: construction, queries, projections and the
exact conversions to and from B-spline curves."""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import BspCurve, Conic, Line, PointSeq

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


# -- angles and arc queries ---------------------------------------------------

LineConicProjection = namedtuple("LineConicProjection", "line_points conic_points params status")
LineEllipseExtrema = namedtuple("LineEllipseExtrema",
                                "line_min ellipse_min params_min line_max ellipse_max params_max status")
ArcPair = namedtuple("ArcPair", "arcs normals framed status")
CirclePair = namedtuple("CirclePair", "curves centres")
ArcsThroughTwo = namedtuple("ArcsThroughTwo", "arcs centres normals")


def angle_on_arc(angle, start, sweep) -> bool:
    """Whether the angle lies on the arc from start over sweep, ends
    included (MAangonar; the arguments are not changed)."""
    a, s = c.dbl(angle), c.dbl(start)
    on, _ = c.call("MAangonar", a, s, c.dbl(sweep))
    return bool(on)


def standard_angle(angle) -> float:
    """The angle reduced by whole turns into [0, 2 pi) (MAangstand)."""
    out = ffi.new("double *")
    c.call("MAangstand", c.dbl(angle), out)
    return out[0]


def angle_to_u(angle) -> float:
    """The parameter in [0, 1] of the angle on the three-segment circle of
    ellipse_to_curve (MAangtou)."""
    out = ffi.new("double *")
    c.call("MAangtou", c.dbl(angle), out)
    return out[0]


def angle_of_local_point(conic: Conic, pt) -> float:
    """The parametric angle of a point of the conic's local frame (MAptangel)."""
    a = ffi.new("double *")
    c.call("MAptangel", c.pt(pt), conic._c, a)
    return a[0]


def point_on_arc(conic: Conic, pt) -> bool:
    """Whether the parametric angle of the world point lies within the arc's
    sweep (MAptonar, on a copy: the record is not changed)."""
    work = conic.copy()
    on, _ = c.call("MAptonar", c.pt(pt), work._c)
    return bool(on)


def degenerate_segment(conic: Conic) -> Line:
    """The segment a conic with a zero semi-axis collapses to (MAdegenar);
    both semi-axes non-zero raise MABADARG."""
    out = Line.empty()
    c.call("MAdegenar", conic._c, out._c)
    return Line.from_array(out._pts)


def full_arc(conic: Conic) -> Conic:
    """The whole ellipse as an arc: start 0, sweep 2 pi (MAeltoar)."""
    out = Conic()
    c.call("MAeltoar", conic._c, out._c)
    return out


def normal_feet(conic: Conic, pt):
    """The candidate feet of the normals from pt (the conic's local frame) to
    the ellipse, in pairs (MAptelroots)."""
    n = ffi.new("int16_t *")
    room = S("GK_MAPTELROOTS_CANDIDATES")
    cand = np.zeros((room, 3))
    c.call("MAptelroots", c.pt(pt), conic._c, n, c.pts_ptr(cand))
    if not 0 <= n[0] <= room:
        raise RuntimeError(f"MAptelroots reported {n[0]} candidates in room for {room}")
    return cand[: n[0]].copy()


def _line_pairs(routine, line, conic):
    from .linear import as_line
    room = S("GK_CONIC_PROJ_SOLUTIONS")
    a, b, par = np.zeros((room, 3)), np.zeros((room, 3)), np.zeros(room)
    n = ffi.new("int16_t *")
    _, st = c.call(routine, as_line(line)._c, conic._c, c.pts_ptr(a), c.pts_ptr(b), c.dbl_ptr(par), n)
    if not 1 <= n[0] <= room:
        raise RuntimeError(f"{routine} reported {n[0]} solutions in room for {room}")
    k = n[0]
    return LineConicProjection(a[:k].copy(), b[:k].copy(), par[:k].copy(), st)


def project_line(line, conic: Conic, whole=None) -> LineConicProjection:
    """The nearest pair(s) of the infinite line and the arc (MAlnarproj) or
    the whole conic (MAlnelproj; the default for a full sweep)."""
    whole = whole or (whole is None and conic.is_full)
    return _line_pairs("MAlnelproj" if whole else "MAlnarproj", line, conic)


def line_extrema(line, conic: Conic) -> LineEllipseExtrema:
    """The minima and maxima of the distance between the infinite line and
    the whole ellipse (MAlnelextrema)."""
    from .linear import as_line
    room = S("GK_CONIC_PROJ_SOLUTIONS")
    lmin, lmax, emin, emax = (np.zeros((room, 3)) for _ in range(4))
    par = np.zeros(2 * room)  # n_min minima, then n_max maxima
    nmin, nmax = ffi.new("int16_t *"), ffi.new("int16_t *")
    _, st = c.call("MAlnelextrema", as_line(line)._c, conic._c, c.pts_ptr(lmin), c.pts_ptr(lmax),
                   c.dbl_ptr(par), c.pts_ptr(emin), c.pts_ptr(emax), nmin, nmax)
    a, b = nmin[0], nmax[0]
    if not (0 <= a <= room and 0 <= b <= room):
        raise RuntimeError(f"MAlnelextrema reported {a} minima and {b} maxima in room for {room}")
    return LineEllipseExtrema(lmin[:a].copy(), emin[:a].copy(), par[:a].copy(), lmax[:b].copy(),
                              emax[:b].copy(), par[a:a + b].copy(), st)


# -- more circle, arc, rectangle and ellipse construction ----------------------

def circle_curve(radius, centre, normal=(0, 0, 1)) -> BspCurve:
    """The circle of radius about centre as an exact curve (MAcrrcconstr)."""
    out = _circle_room()
    c.call("MAcrrcconstr", c.dbl(radius), c.pt(centre), c.pt(normal), out._c)
    return out._adopt()


def circle_curve_about(centre, point, normal=(0, 0, 1)) -> BspCurve:
    """The circle about centre through point, starting there (MAcrcptconstr)."""
    out = _circle_room()
    c.call("MAcrcptconstr", c.pt(centre), c.pt(point), c.pt(normal), out._c)
    return out._adopt()


def circle_curve_on_diameter(ends, normal=(0, 0, 1)) -> BspCurve:
    """The circle with the diameter ends[0] - ends[1] (MAcrdconstr)."""
    E = c.points(ends)
    if E.shape[0] != 2:
        raise ValueError("two diameter ends are needed")
    out = _circle_room()
    c.call("MAcrdconstr", c.pts_ptr(E), c.pt(normal), out._c)
    return out._adopt()


def _rooms(make, count):
    rooms = [make() for _ in range(count)]
    arr = ffi.new(f"BspCurve[{count}]")
    for i, r in enumerate(rooms):
        arr[i] = r._c[0]
    return rooms, arr


def _adopt_all(rooms, arr):
    """The curves a routine wrote into the array of records (None for one it
    left untouched: its header is still zero)."""
    out = []
    for i, r in enumerate(rooms):
        if arr[i].order == 0:
            out.append(None)
            continue
        ffi.memmove(r._c, ffi.addressof(arr, i), ffi.sizeof("BspCurve"))
        out.append(r._adopt())
    return out


def circles_through_two(radius, p0, p1, normal=(0, 0, 1)) -> CirclePair:
    """The two circles of radius through p0 and p1 and their centres
    (MAcrr2ptconstr)."""
    rooms, arr = _rooms(_circle_room, 2)  # the two circles the routine writes
    centres = np.zeros((2, 3))
    c.call("MAcrr2ptconstr", c.dbl(radius), c.pt(p0), c.pt(p1), c.pt(normal), arr, c.pts_ptr(centres))
    return CirclePair(_adopt_all(rooms, arr), centres)


def arcs_about(radius, pts, normal=(0, 0, 1)) -> ArcPair:
    """The minor and major arcs of radius about pts[1] from the direction of
    pts[0] to that of pts[2], with their normals (MAarr3ptconstr). `framed`
    is false when not even a substitute plane could be built (MADGNRT)."""
    P = _pts3(pts)
    rooms, arr = _rooms(_arc_room, 2)
    n1, n2 = c.pt_out(), c.pt_out()
    framed, st = c.call("MAarr3ptconstr", c.dbl(radius), c.pts_ptr(P), c.pt(normal), arr, n1, n2)
    return ArcPair(_adopt_all(rooms, arr), np.array([c.arr(n1), c.arr(n2)]), bool(framed), st)


def arcs_about_from(centre, start, end, normal=(0, 0, 1)) -> ArcPair:
    """arcs_about with the radius |start - centre| (MAarcsmptconstr)."""
    rooms, arr = _rooms(_arc_room, 2)
    n1, n2 = c.pt_out(), c.pt_out()
    _, st = c.call("MAarcsmptconstr", c.pt(centre), c.pt(start), c.pt(end), c.pt(normal), arr, n1, n2)
    return ArcPair(_adopt_all(rooms, arr), np.array([c.arr(n1), c.arr(n2)]), None, st)


def arcs_through_two(radius, p0, p1, normal=(0, 0, 1)) -> ArcsThroughTwo:
    """The four arcs of radius from p0 to p1: minor and major about each of
    the two centres (MAarr2ptconstr)."""
    rooms, arr = _rooms(_arc_room, 4)
    centres, normals = np.zeros((2, 3)), np.zeros((4, 3))
    c.call("MAarr2ptconstr", c.dbl(radius), c.pt(p0), c.pt(p1), c.pt(normal), arr, c.pts_ptr(centres),
           c.pts_ptr(normals))
    return ArcsThroughTwo(_adopt_all(rooms, arr), centres, normals)


def _rect_room():
    return BspCurve._room(S("GK_RECT_CURVE_POLES"), S("GK_RECT_CURVE_KNOTS"))


def rectangle(p0, p1, direction=None, through=None) -> BspCurve:
    """The rectangle with opposite corners p0, p1 and a side through p0
    along `direction` (MA2ptrcconstr) or towards `through` (MA3ptrcconstr)."""
    if (direction is None) == (through is None):
        raise ValueError("give a side direction or a point the side passes through")
    out = _rect_room()
    if through is None:
        c.call("MA2ptrcconstr", c.pt(p0), c.pt(p1), c.pt(direction), out._c)
    else:
        c.call("MA3ptrcconstr", c.pt(p0), c.pt(p1), c.pt(through), out._c)
    return out._adopt()


def line_from_matrix(p, m) -> Line:
    """The line from p along the third row of m (MAbrlnconstr)."""
    M = c.matrix(m)
    out = Line.empty()
    c.call("MAbrlnconstr", c.pt(p), c.dbl_ptr(M), out._c)
    return Line.from_array(out._pts)


def _pair(ends):
    E = c.points(ends)
    if E.shape[0] != 2:
        raise ValueError("two axis ends are needed")
    return E


def ellipse_curve(centre, axis_end, through) -> BspCurve:
    """The whole ellipse of `ellipse` as a curve starting at axis_end (MAelcsmconstr)."""
    out = _circle_room()
    c.call("MAelcsmconstr", c.pt(centre), c.pt(axis_end), c.pt(through), out._c)
    return out._adopt()


def ellipse_curve_on_axis(ends, through) -> BspCurve:
    """The whole ellipse with the axis ends[0] - ends[1] through `through`
    (MAelsmconstr)."""
    E = _pair(ends)
    out = _circle_room()
    c.call("MAelsmconstr", c.pts_ptr(E), c.pt(through), out._c)
    return out._adopt()


def quarter_ellipse_curve(centre, axis_end, through) -> BspCurve:
    """The quarter of the ellipse from axis_end towards through's side
    (MAeacsmconstr)."""
    out = _arc_room()
    c.call("MAeacsmconstr", c.pt(centre), c.pt(axis_end), c.pt(through), out._c)
    return out._adopt()


def half_ellipse_curve(ends, through) -> BspCurve:
    """The half ellipse from ends[0] through through's side to ends[1]
    (MAeasmconstr)."""
    E = _pair(ends)
    out = _arc_room()
    c.call("MAeasmconstr", c.pts_ptr(E), c.pt(through), out._c)
    return out._adopt()


def quarter_ellipse_to(a, b, p) -> BspCurve:
    """The quarter ellipse from a to p whose centre is the foot of p on the
    line through a and b (MAeasmpsmconstr)."""
    out = _arc_room()
    c.call("MAeasmpsmconstr", c.pt(a), c.pt(b), c.pt(p), out._c)
    return out._adopt()


def cone_to_surface(cone):
    """The frustum as the ruled rational surface between its circles (MAcntobs)."""
    from .records import BspSurface
    out = BspSurface._room(S("GK_MACNTOBS_POLES"), S("GK_MACNTOBS_U_KNOTS"), S("GK_MACNTOBS_V_KNOTS"),
                           S("GK_MACNTOBS_WEIGHTS"))
    c.call("MAcntobs", cone._c, out._c)
    return out._adopt()
