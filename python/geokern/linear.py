"""Points, lines, planes, polygons, line strings and boxes.

Lines are Line records (or a pair of points); planes are Plane records (or a
(point, normal) pair). Results carry the routine's status where it can be
informational (MADGNRT, MAPARALLEL, MAMULTSOLN).
"""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import Line, LocalBox, Plane, PointSeq

ffi = c.ffi

Projection = namedtuple("Projection", "point t status")
ClosestPair = namedtuple("ClosestPair", "p1 p2 t1 t2 status")
Nearest = namedtuple("Nearest", "point index status")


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
