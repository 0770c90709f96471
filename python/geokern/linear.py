"""Points, lines, planes, polygons, line strings and boxes.

Lines are Line records (or a pair of points); planes are Plane records (or a
(point, normal) pair). Results carry the routine's status where it can be
informational (MADGNRT, MAPARALLEL, MAMULTSOLN).
"""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import BspCurve, CurvePrism, Cone, Conic, Line, LocalBox, Plane, PointSeq, PolyPrism

ffi = c.ffi

Projection = namedtuple("Projection", "point t status")
ClosestPair = namedtuple("ClosestPair", "p1 p2 t1 t2 status")
Nearest = namedtuple("Nearest", "point index status")
LineNearest = namedtuple("LineNearest", "on_line point t index status")
LinePolyline = namedtuple("LinePolyline", "on_line on_polyline t seg_t index status")
FaceProjection = namedtuple("FaceProjection", "on_line on_face t hit normal status")
Clip = namedtuple("Clip", "line t_entry t_exit status")
Scaled = namedtuple("Scaled", "record scale matrix")


def as_line(line) -> Line:
    return line if isinstance(line, Line) else Line.from_array(np.asarray(line, dtype=np.float64))


def as_plane(plane) -> Plane:
    return plane if isinstance(plane, Plane) else Plane.from_array(np.asarray(plane, dtype=np.float64))


def distance(a, b) -> float:
    """|b - a| (MA2ptdis)."""
    d = ffi.new("double *")
    c.call("MA2ptdis", c.pt(a), c.pt(b), d)
    return d[0]


def point_at(line, t):
    """start + t (end - start) (MAptattparm); t may be an array."""
    L = as_line(line)
    ts = np.asarray(t, dtype=np.float64)
    out = np.empty(ts.shape + (3,))
    p = c.pt_out()
    for i, v in np.ndenumerate(ts):
        c.call("MAptattparm", c.dbl(v), L._c, p)
        out[i] = c.arr(p)
    return out


def project_to_line(pt, line, segment=False) -> Projection:
    """The foot of pt on the infinite line (MAptlnproj) or the closest point
    of the segment (MAptlsproj), with its parameter."""
    foot, t = c.pt_out(), ffi.new("double *")
    _, st = c.call("MAptlsproj" if segment else "MAptlnproj", c.pt(pt), as_line(line)._c, foot, t)
    return Projection(c.arr(foot), t[0], st)


def line_distance(pt, line, segment=False) -> float:
    """Distance from pt to the infinite line (MAptlndis) or segment (MAptlsdis)."""
    d = ffi.new("double *")
    c.call("MAptlsdis" if segment else "MAptlndis", c.pt(pt), as_line(line)._c, d)
    return d[0]


def closest_points(line1, line2, segments=False) -> ClosestPair:
    """Closest points of two infinite lines (MA2lnproj) or segments (MA2lsproj)."""
    p1, p2, t1, t2 = c.pt_out(), c.pt_out(), ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MA2lsproj" if segments else "MA2lnproj", as_line(line1)._c, as_line(line2)._c,
                   p1, p2, t1, t2)
    return ClosestPair(c.arr(p1), c.arr(p2), t1[0], t2[0], st)


def intersect_lines(line1, line2, tol=1e-9, segments=False) -> ClosestPair:
    """The meeting point of two lines (MA2lnisect) or segments (MA2lsisect)
    within tol; lines farther apart raise MAFAIL. p2 is None."""
    p1, t1, t2 = c.pt_out(), ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MA2lsisect" if segments else "MA2lnisect", as_line(line1)._c, as_line(line2)._c,
                   c.dbl(tol), p1, t1, t2)
    return ClosestPair(c.arr(p1), None, t1[0], t2[0], st)


def project_to_plane(pt, plane):
    """The foot of pt on the plane (unit normal) (MAptplproj)."""
    foot = c.pt_out()
    c.call("MAptplproj", c.pt(pt), as_plane(plane)._c, foot)
    return c.arr(foot)


def plane_distance(pt, plane) -> float:
    """Distance from pt to the plane (unit normal) (MAptpldis)."""
    d = ffi.new("double *")
    c.call("MAptpldis", c.pt(pt), as_plane(plane)._c, d)
    return d[0]


def intersect_line_plane(line, plane, tol=1e-9) -> Projection:
    """Where the infinite line meets the plane (MAlnplisect); a parallel line
    off the plane raises MANOSOLN, one in it gives MAPARALLEL."""
    p, t = c.pt_out(), ffi.new("double *")
    _, st = c.call("MAlnplisect", as_line(line)._c, as_plane(plane)._c, c.dbl(tol), p, t)
    return Projection(c.arr(p), t[0], st)


def plane_from_points(pts, tol=1e-9) -> Plane:
    """The plane of the points: exact when they are planar, else the
    least-squares plane (MAplfrpy); points farther than tol raise
    MANONPLANAR."""
    seq = PointSeq(pts)
    out = Plane.empty()
    c.call("MAplfrpy", seq._c, c.dbl(tol), out._c)
    return Plane.from_array(out._pts)


def centroid(pts):
    """The centroid of the points (MAptscentroid)."""
    P = c.points(pts)
    out = c.pt_out()
    c.call("MAptscentroid", c.pts_ptr(P), c.i32(P.shape[0]), out)
    return c.arr(out)


def polygon_area(pts) -> float:
    """Area of the closed polygon (the last point repeating the first) (MApyarea)."""
    a = ffi.new("double *")
    c.call("MApyarea", PointSeq(pts)._c, a)
    return a[0]


def extents(pts):
    """(low, high) corners of the range box of the points (MApyextents)."""
    lo, hi = c.pt_out(), c.pt_out()
    c.call("MApyextents", PointSeq(pts)._c, lo, hi)
    return c.arr(lo), c.arr(hi)


def nearest_on_polyline(pt, pts):
    """(closest point, segment parameter, 1-based segment index, status) of
    the line string (MAptpyproj)."""
    p, t, idx = c.pt_out(), ffi.new("double *"), ffi.new("int32_t *")
    _, st = c.call("MAptpyproj", c.pt(pt), PointSeq(pts)._c, p, t, idx)
    return c.arr(p), t[0], idx[0], st


def nearest_point(pt, pts) -> Nearest:
    """The point of the set nearest to pt and its 1-based index (MAptpsproj);
    a tie gives the first and MAMULTSOLN."""
    p, idx = c.pt_out(), ffi.new("int32_t *")
    _, st = c.call("MAptpsproj", c.pt(pt), PointSeq(pts)._c, p, idx)
    return Nearest(c.arr(p), idx[0], st)


def box_outline(box: LocalBox):
    """The 10-point world outline of the placed box (MApyfrlb)."""
    seq = PointSeq(capacity=c.size_macro("GK_MAPYFRLB_POINTS"))
    c.call("MApyfrlb", box._c, seq._c)
    return seq.points


def clip_line_to_box(line, low, high) -> Line:
    """The part of the infinite line inside the range box (MAlncbclip); a
    line that misses raises MANOSOLN."""
    out = Line.empty()
    c.call("MAlncbclip", as_line(line)._c, c.pt(low), c.pt(high), out._c)
    return Line.from_array(out._pts)


# -- more points, lines and planes --------------------------------------------

def distance2(a, b) -> float:
    """|b - a|^2 (MA2pt2dis)."""
    d = ffi.new("double *")
    c.call("MA2pt2dis", c.pt(a), c.pt(b), d)
    return d[0]


def line_distance2(pt, line, segment=False) -> float:
    """Squared distance from pt to the infinite line (MAptln2dis) or segment
    (MAptls2dis)."""
    d = ffi.new("double *")
    c.call("MAptls2dis" if segment else "MAptln2dis", c.pt(pt), as_line(line)._c, d)
    return d[0]


def line_line_distance(line1, line2, squared=False) -> float:
    """Distance between two infinite lines (MA2lndis), or its square
    (MA2ln2dis)."""
    d = ffi.new("double *")
    c.call("MA2ln2dis" if squared else "MA2lndis", as_line(line1)._c, as_line(line2)._c, d)
    return d[0]


def closest_line_segment(line, seg) -> ClosestPair:
    """Closest points p (on the infinite line, parameter t1) and q (on the
    segment, parameter t2 in [0, 1]) (MAlnlsproj)."""
    p, q, t, s = c.pt_out(), c.pt_out(), ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MAlnlsproj", as_line(line)._c, as_line(seg)._c, p, q, t, s)
    return ClosestPair(c.arr(p), c.arr(q), t[0], s[0], st)


def offset_lines(line, dist, ref):
    """The two lines parallel to `line` at +-dist along unit(ref) x the
    line's direction (MAlnoffset)."""
    a, b = Line.empty(), Line.empty()
    c.call("MAlnoffset", as_line(line)._c, c.dbl(dist), c.pt(ref), a._c, b._c)
    return Line.from_array(a._pts), Line.from_array(b._pts)


def point_along_line(line, pt, dist, sign=1):
    """The point at sign x dist from pt along the line (MAptalln)."""
    r = c.pt_out()
    c.call("MAptalln", as_line(line)._c, c.pt(pt), c.i16(sign), c.dbl(dist), r)
    return c.arr(r)


def line_at_angle(origin, length, angle, orient=None) -> Line:
    """The line of `length` from origin at `angle` to the local x axis of the
    frame `orient` (identity by default) (MAlalpt)."""
    M = c.matrix(np.eye(4) if orient is None else orient)
    out = Line.empty()
    c.call("MAlalpt", c.pt(origin), c.dbl(length), c.dbl(angle), c.dbl_ptr(M), out._c)
    return Line.from_array(out._pts)


def _segment_room():
    S = c.size_macro
    return BspCurve._room(S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))


def segment_at_angle(line, origin, angle, length, orient=None) -> BspCurve:
    """The segment curve of `length` from origin at `angle` to the line, in
    the xy plane of `orient` (MAlalnlfpt)."""
    M = c.matrix(np.eye(4) if orient is None else orient)
    out = _segment_room()
    c.call("MAlalnlfpt", as_line(line)._c, c.pt(origin), c.dbl(angle), c.dbl(length), c.dbl_ptr(M), out._c)
    return out._adopt()


def segment_at_angle_to(line, origin, target, angle, orient=None) -> BspCurve:
    """The segment from origin at `angle` to the line that ends abreast of
    target (MAlalnfpt)."""
    M = c.matrix(np.eye(4) if orient is None else orient)
    out = _segment_room()
    c.call("MAlalnfpt", as_line(line)._c, c.pt(origin), c.pt(target), c.dbl(angle), c.dbl_ptr(M), out._c)
    return out._adopt()


def bisector(line1, line2, tol=1e-9) -> Line:
    """The bisector of two lines meeting within tol (MAangbis)."""
    out = Line.empty()
    c.call("MAangbis", as_line(line1)._c, as_line(line2)._c, c.dbl(tol), out._c)
    return Line.from_array(out._pts)


def perpendicular(line, pt, ref) -> Line:
    """The unit line from pt along unit(ref) x the line's direction (MAlpfrln)."""
    out = Line.empty()
    c.call("MAlpfrln", as_line(line)._c, c.pt(pt), c.pt(ref), out._c)
    return Line.from_array(out._pts)


def parallel_projection(d, plane):
    """The matrix of the projection along d onto the plane (MApapromx)."""
    m = np.zeros(16)
    c.call("MApapromx", c.pt(d), as_plane(plane)._c, c.dbl_ptr(m))
    return m.reshape(4, 4)


def plane_distance2(pt, plane) -> float:
    """Squared distance from pt to the plane (unit normal) (MAptpl2dis)."""
    d = ffi.new("double *")
    c.call("MAptpl2dis", c.pt(pt), as_plane(plane)._c, d)
    return d[0]


def closest_line_plane(line, plane) -> ClosestPair:
    """Closest points of the infinite line (p1, parameter t1) and the plane
    (p2; t2 is None) (MAlnplproj); a parallel line gives MAPARALLEL."""
    a, b, t = c.pt_out(), c.pt_out(), ffi.new("double *")
    _, st = c.call("MAlnplproj", as_line(line)._c, as_plane(plane)._c, a, b, t)
    return ClosestPair(c.arr(a), c.arr(b), t[0], None, st)


def intersect_segment_plane(seg, plane, tol=1e-9) -> Projection:
    """Where the segment meets the plane (MAlsplisect); a miss raises MANOSOLN."""
    p, t = c.pt_out(), ffi.new("double *")
    _, st = c.call("MAlsplisect", as_line(seg)._c, as_plane(plane)._c, c.dbl(tol), p, t)
    return Projection(c.arr(p), t[0], st)


def perpendicular_to_segment(seg, pt) -> BspCurve:
    """The order-2 curve from pt to its foot on the segment (MAlptols); a
    foot beyond the segment raises MANOSOLN."""
    out = _segment_room()
    c.call("MAlptols", as_line(seg)._c, c.pt(pt), out._c)
    return out._adopt()


def plane_meets_box(plane, box, mode=0) -> bool:
    """Whether the plane cuts the placed box's outline or (by mode) one of its
    side diagonals (MApllbrel)."""
    rel = ffi.new("int16_t *")
    c.call("MApllbrel", as_plane(plane)._c, box._c, c.i16(mode), rel)
    return rel[0] == 1


def exact_plane(pts) -> Plane:
    """The plane of planar points as the kernel classifies them (MAdetplane);
    coincident or collinear points raise MAZDIV, others MANONPLANAR."""
    seq = PointSeq(pts)
    out = Plane.empty()
    c.call("MAdetplane", seq._c.points, seq._c, c.dbl(0.0), out._c)
    return Plane.from_array(out._pts)


def least_squares_plane(pts, tol=1e-9) -> Plane:
    """The least-squares plane of the points (MAlsqrpl)."""
    seq = PointSeq(pts)
    out = Plane.empty()
    c.call("MAlsqrpl", seq._c.points, seq._c, c.dbl(tol), out._c)
    return Plane.from_array(out._pts)


def points_in_plane(pts, plane, tol=1e-9) -> bool:
    """Whether every point lies within tol of the plane (unit normal) (MApyinpl)."""
    rel = ffi.new("int16_t *")
    c.call("MApyinpl", PointSeq(pts)._c, as_plane(plane)._c, c.dbl(tol), rel)
    return rel[0] == 1


def box_in_plane(box, plane, tol=1e-9) -> bool:
    """Whether the placed box's 10 outline points lie within tol of the plane
    (MAlbinpl)."""
    rel = ffi.new("int16_t *")
    c.call("MAlbinpl", box._c, as_plane(plane)._c, c.dbl(tol), rel)
    return rel[0] == 1


def _polygon_curve(pg):
    if isinstance(pg, BspCurve):
        return pg
    from .bspline import polyline
    return polyline(pg)


def point_in_polygon(pt, polygon, tol=1e-9):
    """(position, Status) of pt against the closed polygon (the poles of an
    order-2 curve, or the points, the last repeating the first) (MAptinpg):
    1 inside, 0 on the boundary within tol, -1 outside; MADGNRT for
    collinear or coincident vertices."""
    pos = ffi.new("int16_t *")
    _, st = c.call("MAptinpg", c.pt(pt), _polygon_curve(polygon)._c, c.dbl(tol), pos)
    return pos[0], st


def point_in_box(pt, box, tol=1e-9):
    """(inside, on_face): whether pt lies in the placed box grown by tol, and
    whether it is then within tol of a face plane (MAptinlb)."""
    flag = ffi.new("int16_t *")
    inside, _ = c.call("MAptinlb", c.pt(pt), box._c, c.dbl(tol), flag)
    return bool(inside), bool(flag[0])


def polyline_distance2(pt, pts) -> float:
    """Squared distance from pt to the line string (MAptpy2dis)."""
    d = ffi.new("double *")
    c.call("MAptpy2dis", c.pt(pt), PointSeq(pts)._c, d)
    return d[0]


def closest_line_polyline(line, pts) -> LinePolyline:
    """Closest points of the infinite line and the line string, with the
    1-based segment index (MAlnpyproj)."""
    a, b = c.pt_out(), c.pt_out()
    t, s, idx = ffi.new("double *"), ffi.new("double *"), ffi.new("int32_t *")
    _, st = c.call("MAlnpyproj", as_line(line)._c, PointSeq(pts)._c, a, b, t, s, idx)
    return LinePolyline(c.arr(a), c.arr(b), t[0], s[0], idx[0], st)


def nearest_point_to_line(line, pts) -> LineNearest:
    """The point of the set nearest to the infinite line, its foot on the
    line and 1-based index (MAlnpsproj); a tie gives MAMULTSOLN."""
    a, b, t, idx = c.pt_out(), c.pt_out(), ffi.new("double *"), ffi.new("int32_t *")
    _, st = c.call("MAlnpsproj", as_line(line)._c, PointSeq(pts)._c, a, b, t, idx)
    return LineNearest(c.arr(a), c.arr(b), t[0], idx[0], st)


def pole_extents(curve: BspCurve):
    """(low, high) of the range box of the curve's (Cartesian) poles (MAcubepy)."""
    lo, hi = c.pt_out(), c.pt_out()
    c.call("MAcubepy", curve._c, lo, hi)
    return c.arr(lo), c.arr(hi)


def nearest_on_face(pt, face, normal=(0, 0, 0)):
    """(closest point, face normal) of the closed polygon face with the
    normal (all zero: fitted, and returned) (MAptbplproj)."""
    P = PointSeq(face)
    n, out = c.pt(normal), c.pt_out()
    c.call("MAptbplproj", c.pt(pt), P._c, n, out)
    return c.arr(out), c.arr(n)


def closest_line_face(line, face, normal=(0, 0, 0)) -> FaceProjection:
    """Closest points of the infinite line and the polygon face (MAlnbplproj)."""
    P = PointSeq(face)
    n, a, b = c.pt(normal), c.pt_out(), c.pt_out()
    t, hit = ffi.new("double *"), ffi.new("int16_t *")
    _, st = c.call("MAlnbplproj", as_line(line)._c, P._c, n, a, b, t, hit)
    return FaceProjection(c.arr(a), c.arr(b), t[0], bool(hit[0]), c.arr(n), st)


def nearest_on_box(pt, box) -> Projection:
    """The point of the placed box's surface nearest to pt (MAptlbproj);
    t is None."""
    out = c.pt_out()
    _, st = c.call("MAptlbproj", c.pt(pt), box._c, out)
    return Projection(c.arr(out), None, st)


def closest_line_box(line, box) -> ClosestPair:
    """Closest points of the infinite line (p1, parameter t1) and the placed
    box's surface (p2; t2 is None) (MAlnlbproj)."""
    a, b, t = c.pt_out(), c.pt_out(), ffi.new("double *")
    _, st = c.call("MAlnlbproj", as_line(line)._c, box._c, a, b, t)
    return ClosestPair(c.arr(a), c.arr(b), t[0], None, st)


def line_box_distance2(line, box) -> float:
    """Squared distance between the infinite line and the placed box's
    surface (MAlnlb2dis)."""
    d = ffi.new("double *")
    c.call("MAlnlb2dis", as_line(line)._c, box._c, d)
    return d[0]


def boxes_overlap(low_a, high_a, low_b, high_b, tol=0.0) -> bool:
    """Whether two range boxes grown by tol / 2 overlap (MA2cuberel)."""
    rel = ffi.new("int16_t *")
    c.call("MA2cuberel", c.pt(low_a), c.pt(high_a), c.pt(low_b), c.pt(high_b), c.dbl(tol), rel)
    return rel[0] == 1


def line_meets_box(line, low, high, tol=0.0) -> bool:
    """Whether the infinite line passes through the range box grown by tol
    (MAlncuberel)."""
    rel = ffi.new("int16_t *")
    c.call("MAlncuberel", as_line(line)._c, c.pt(low), c.pt(high), c.dbl(tol), rel)
    return rel[0] == 1


def clip_line_to_box_params(line, low, high) -> Clip:
    """clip_line_to_box with the entry and exit parameters (MAtlncbclip); a
    line of zero length inside the box gives MADGNRT."""
    out = Line.empty()
    t0, t1 = ffi.new("double *"), ffi.new("double *")
    _, st = c.call("MAtlncbclip", as_line(line)._c, c.pt(low), c.pt(high), t0, t1, out._c)
    return Clip(Line.from_array(out._pts), t0[0], t1[0], st)


# -- extents and prisms -------------------------------------------------------

def _extents(routine, rec):
    lo, hi = c.pt_out(), c.pt_out()
    c.call(routine, rec, lo, hi)
    return c.arr(lo), c.arr(hi)


def box_extents(box: LocalBox):
    """(low, high) of the world range box of the placed box (MAlbextents)."""
    return _extents("MAlbextents", box._c)


def poly_prism_extents(prism: PolyPrism):
    """(low, high) of the world range box of the polygon prism (MArpextents)."""
    return _extents("MArpextents", prism._c)


def curve_prism_extents(prism: CurvePrism):
    """(low, high) of the world range box of the curve prism's poles
    (MAcpextents)."""
    return _extents("MAcpextents", prism._c)


def curve_prism_from_box(box: LocalBox) -> CurvePrism:
    """The curve prism equivalent to the placed box (MAcpfrlb)."""
    S = c.size_macro
    prism = CurvePrism(BspCurve._room(S("GK_MACPFRLB_POLES"), S("GK_MACPFRLB_KNOTS")))
    c.call("MAcpfrlb", box._c, prism._c)
    return prism._adopt_curve()


def transform_curve_prism(prism: CurvePrism, m) -> CurvePrism:
    """The curve prism moved by m (MAcpxform)."""
    M = c.matrix(m)
    out = CurvePrism(prism._curve._room_like())
    c.call("MAcpxform", prism._c, c.dbl_ptr(M), out._c)
    return out._adopt_curve()


def scale_to_unit(record, scale=0.0, whole=False) -> Scaled:
    """A Conic (arc; whole=True: the whole conic) or Cone scaled to unit
    size, by 1 / its larger length unless a positive scale is given
    (MAscalcp); returns the scaled record, the scale and diag(s, s, s, 1)."""
    if isinstance(record, Conic):
        kind, out = (5 if whole else 7), Conic()
    elif isinstance(record, Cone):
        kind, out = 4, Cone()
    else:
        raise TypeError("a Conic or a Cone")
    s, m = c.dbl(scale), np.zeros(16)
    c.call("MAscalcp", record._c, c.i16(kind), s, c.dbl_ptr(m), out._c)
    return Scaled(out, s[0], m.reshape(4, 4))
