"""Vectors, 4x4 matrices, transforms and coordinate conversions.

Points and vectors are array-likes of 3 (results are numpy arrays of 3);
matrices are 4x4 numpy arrays (any array-like of 16 doubles row after row is
accepted). The array forms `unit`, `length` and `transform_points` take an
(n, 3) array as well.
"""

from __future__ import annotations

import numpy as np

from . import _core as c
from .records import Angle, BspCurve

ffi = c.ffi


def _vv(routine, a, b):
    r = c.pt_out()
    c.call(routine, c.pt(a), c.pt(b), r)
    return c.arr(r)


def add(a, b):
    """a + b (MAaddvc)."""
    return _vv("MAaddvc", a, b)


def sub(a, b):
    """a - b (MAsubvc)."""
    return _vv("MAsubvc", a, b)


def scale(s, v):
    """s v (MAscalvc)."""
    r = c.pt_out()
    c.call("MAscalvc", c.dbl(s), c.pt(v), r)
    return c.arr(r)


def dot(a, b):
    """a . b (MAdotvc)."""
    d = ffi.new("double *")
    c.call("MAdotvc", c.pt(a), c.pt(b), d)
    return d[0]


def cross(a, b):
    """a x b (MAcrossvc); parallel or zero vectors give the zero vector
    (the informational MADGNRT, see last_status())."""
    return _vv("MAcrossvc", a, b)


def triple(a, b, cc):
    """a . (b x c) (MAtrprdvc)."""
    d = ffi.new("double *")
    c.call("MAtrprdvc", c.pt(a), c.pt(b), c.pt(cc), d)
    return d[0]


def _rows(v):
    a = np.asarray(v, dtype=np.float64)
    return a.ndim == 2, c.points(a) if a.ndim == 2 else None


def length(v):
    """|v| (MAlenvc); an (n, 3) array gives n lengths."""
    many, rows = _rows(v)
    d = ffi.new("double *")
    if not many:
        c.call("MAlenvc", c.pt(v), d)
        return d[0]
    out = np.empty(rows.shape[0])
    p = c.pts_ptr(rows)
    for i in range(rows.shape[0]):
        c.call("MAlenvc", p + i, d)
        out[i] = d[0]
    return out


def unit(v):
    """v / |v| (MAunitvc); the zero vector raises MAZDIV. An (n, 3) array
    gives n unit vectors (in one pass over the rows)."""
    many, rows = _rows(v)
    if not many:
        r = c.pt_out()
        c.call("MAunitvc", c.pt(v), r)
        return c.arr(r)
    out = np.empty_like(rows)
    src, dst = c.pts_ptr(rows), c.pts_ptr(out)
    for i in range(rows.shape[0]):
        c.call("MAunitvc", src + i, dst + i)
    return out


def point_along(v, s):
    """The point at signed distance s from the origin along v (MAptonvc)."""
    r = c.pt_out()
    c.call("MAptonvc", c.pt(v), c.dbl(s), r)
    return c.arr(r)


def angle(u, v) -> Angle:
    """The signed angle from u to v in [0, 2 pi) with its sine and cosine
    (MAang2vc)."""
    a = Angle()
    c.call("MAang2vc", c.pt(u), c.pt(v), a._c)
    return a


def angle3(p1, p2, p3) -> Angle:
    """The angle at vertex p2 from p1 - p2 to p3 - p2 (MAang3pt)."""
    a = Angle()
    c.call("MAang3pt", c.pt(p1), c.pt(p2), c.pt(p3), a._c)
    return a


def angle_about(u, v, n) -> float:
    """The angle from u to v turning right-handedly about n, in [0, 2 pi)
    (MArang2vc)."""
    d = ffi.new("double *")
    c.call("MArang2vc", c.pt(u), c.pt(v), c.pt(n), d)
    return d[0]


# -- matrices -----------------------------------------------------------------

def _m_out():
    return np.zeros(16)


def _as4(m):
    return m.reshape(4, 4)


def identity():
    """The 4x4 identity (MAidmx)."""
    m = _m_out()
    c.call("MAidmx", c.dbl_ptr(m))
    return _as4(m)


def translation(t):
    """Translation by t (MAtrlmx)."""
    m = _m_out()
    c.call("MAtrlmx", c.pt(t), c.dbl_ptr(m))
    return _as4(m)


def rotation(axis, angle_rad, through=None):
    """Rotation by angle about axis (MArotmx), or about the axis through the
    point `through` (MAgrotmx)."""
    m = _m_out()
    if through is None:
        c.call("MArotmx", c.pt(axis), c.dbl(angle_rad), c.dbl_ptr(m))
    else:
        c.call("MAgrotmx", c.pt(axis), c.pt(through), c.dbl(angle_rad), c.dbl_ptr(m))
    return _as4(m)


def rotation_to_z(v):
    """The rotation that turns v onto +z (MAzrotmx)."""
    m = _m_out()
    c.call("MAzrotmx", c.pt(v), c.dbl_ptr(m))
    return _as4(m)


def reflection(n):
    """Reflection in the plane through the origin with normal n (MArefmx)."""
    m = _m_out()
    c.call("MArefmx", c.pt(n), c.dbl_ptr(m))
    return _as4(m)


def matrix_type(m) -> int:
    """The class code of the transform (MAtypemx)."""
    code = ffi.new("int16_t *")
    mm = c.matrix(m)
    c.call("MAtypemx", c.dbl_ptr(mm), code)
    return code[0]


def _general(a, name):
    x = np.array(a, dtype=np.float64, order="C", copy=True)
    if x.ndim == 1:
        x = x.reshape(1, -1)
    if x.ndim != 2:
        raise ValueError(f"{name} must be a matrix")
    if max(x.shape) > 32767:
        raise OverflowError(f"{name} is too large for 16-bit sizes")
    return x


def matmul(a, b):
    """The matrix product a b of general matrices (MAmulmx)."""
    A, B = _general(a, "a"), _general(b, "b")
    if A.shape[1] != B.shape[0]:
        raise ValueError(f"shapes {A.shape} and {B.shape} do not chain")
    C = np.empty((A.shape[0], B.shape[1]))
    c.call("MAmulmx", c.i16(A.shape[0]), c.i16(A.shape[1]), c.i16(B.shape[1]), c.dbl_ptr(A),
           c.dbl_ptr(B), c.dbl_ptr(C))
    return C


def inverse(a):
    """The inverse of a square matrix (MAinvmx); a singular one raises."""
    A = _general(a, "a")
    if A.shape[0] != A.shape[1]:
        raise ValueError("only a square matrix has an inverse")
    X = np.empty_like(A)
    c.call("MAinvmx", c.i16(A.shape[0]), c.dbl_ptr(A), c.dbl_ptr(X))
    return X


def transpose(a):
    """The transpose of a general matrix (MArtrnmx)."""
    A = _general(a, "a")
    B = np.empty((A.shape[1], A.shape[0]))
    c.call("MArtrnmx", c.i16(A.shape[0]), c.i16(A.shape[1]), c.dbl_ptr(A), c.dbl_ptr(B))
    return B


def transform_points(m, pts):
    """The points (n, 3) mapped by the 4x4 transform m in one call
    (MAptsxform); a point sent to infinity raises MAINVALID. A single point
    gives a single point."""
    M = c.matrix(m)
    single = np.asarray(pts).ndim == 1
    P = c.points(pts)
    Q = P.copy()  # the routine writes in place (Q may be P)
    c.call("MAptsxform", c.i32(P.shape[0]), c.dbl_ptr(M), c.pts_ptr(P), c.pts_ptr(Q))
    return Q[0] if single else Q


def transform_weighted_points(m, pts, weights):
    """Weighted points (coordinates times weights) mapped by m and weighted
    again (MArptsxform)."""
    M = c.matrix(m)
    P = c.points(pts)
    W = np.array(weights, dtype=np.float64, order="C").reshape(-1)
    if W.size != P.shape[0]:
        raise ValueError("one weight per point")
    Q = P.copy()
    c.call("MArptsxform", c.i32(P.shape[0]), c.i16(1), c.dbl_ptr(W), c.dbl_ptr(M), c.pts_ptr(P),
           c.pts_ptr(Q))
    return Q


def _coords_to_rect(routine, coords):
    """Three coordinates (a plain array in C) to a point, through routine."""
    a = c.vec3(coords).copy()
    p = c.pt_out()
    c.call(routine, c.dbl_ptr(a), p)
    return c.arr(p)


def _rect_to_coords(routine, p):
    """A point to three coordinates (a plain array in C), through routine."""
    out = np.zeros(3)
    c.call(routine, c.pt(p), c.dbl_ptr(out))
    return out


def cylindrical_to_rect(crz):
    """(r, theta, z) to (x, y, z) (MAcylrec)."""
    return _coords_to_rect("MAcylrec", crz)


def rect_to_cylindrical(p):
    """(x, y, z) to (r, theta, z) (MAreccyl)."""
    return _rect_to_coords("MAreccyl", p)


def spherical_to_rect(s):
    """(rho, theta, phi) to (x, y, z) (MAsphrec)."""
    return _coords_to_rect("MAsphrec", s)


def rect_to_spherical(p):
    """(x, y, z) to (rho, theta, phi) (MArecsph)."""
    return _rect_to_coords("MArecsph", p)


# -- more matrix algebra ------------------------------------------------------

def _same_shape(a, b):
    A, B = _general(a, "a"), _general(b, "b")
    if A.shape != B.shape:
        raise ValueError(f"shapes {A.shape} and {B.shape} differ")
    return A, B


def matadd(a, b):
    """A + B of general matrices of one shape (MAaddmx)."""
    A, B = _same_shape(a, b)
    C = np.empty_like(A)
    c.call("MAaddmx", c.i16(A.shape[0]), c.i16(A.shape[1]), c.dbl_ptr(A), c.dbl_ptr(B), c.dbl_ptr(C))
    return C


def matsub(a, b):
    """A - B of general matrices of one shape (MAsubmx)."""
    A, B = _same_shape(a, b)
    C = np.empty_like(A)
    c.call("MAsubmx", c.i16(A.shape[0]), c.i16(A.shape[1]), c.dbl_ptr(A), c.dbl_ptr(B), c.dbl_ptr(C))
    return C


def matscale(s, a):
    """s A of a general matrix (MAscalmx)."""
    A = _general(a, "a")
    C = np.empty_like(A)
    c.call("MAscalmx", c.i16(A.shape[0]), c.i16(A.shape[1]), c.dbl(s), c.dbl_ptr(A), c.dbl_ptr(C))
    return C


def transpose_square(a):
    """The transpose of a square matrix (MAtrnmx)."""
    A = _general(a, "a")
    if A.shape[0] != A.shape[1]:
        raise ValueError("MAtrnmx transposes square matrices")
    B = np.empty_like(A)
    c.call("MAtrnmx", c.i16(A.shape[0]), c.dbl_ptr(A), c.dbl_ptr(B))
    return B


def inverse_scaling(m):
    """diag(1/m0, 1/m5, 1/m10, 1): the inverse of the scaling in m
    (MAinvscmx); a zero scale raises MAZDIV."""
    M = c.matrix(m)
    R = _m_out()
    c.call("MAinvscmx", c.dbl_ptr(M), c.dbl_ptr(R))
    return _as4(R)


def angle_to_points(pa, pb, v) -> Angle:
    """The angle from v to pb - pa, as `angle` (MAang2ptvc)."""
    a = Angle()
    c.call("MAang2ptvc", c.pt(pa), c.pt(pb), c.pt(v), a._c)
    return a


def angle_between_lines(l1, l2) -> Angle:
    """The acute angle in [0, pi/2] between two lines, each given as a
    curve (its first two poles) or a pair of points (MAang2ln)."""
    from .bspline import segment  # curves of two poles for point pairs
    curves = [ln if isinstance(ln, BspCurve) else segment(*c.points(ln, 2)[:2]) for ln in (l1, l2)]
    a = Angle()
    c.call("MAang2ln", curves[0]._c, curves[1]._c, a._c)
    return a


def rotation_to_x(v):
    """The rotation that turns v onto +x (MAxrotmx)."""
    m = _m_out()
    c.call("MAxrotmx", c.pt(v), c.dbl_ptr(m))
    return _as4(m)


def rotation_to_y(v):
    """The rotation that turns v onto +y (MAyrotmx)."""
    m = _m_out()
    c.call("MAyrotmx", c.pt(v), c.dbl_ptr(m))
    return _as4(m)


def reflection_in_plane(plane):
    """Reflection in the plane (unit normal) (MAgrefmx)."""
    from .linear import as_plane
    m = _m_out()
    c.call("MAgrefmx", as_plane(plane)._c, c.dbl_ptr(m))
    return _as4(m)


def scaling(frame, p, s):
    """Scaling by s = (sx, sy, sz, sw) about the fixed point p along the axes
    of the frame (rows of its 3x3 block) (MAgscamx)."""
    F = c.matrix(frame)
    S = np.array(s, dtype=np.float64, order="C").reshape(-1)
    if S.size != 4:
        raise ValueError("four scale factors (sx, sy, sz, sw)")
    m = _m_out()
    c.call("MAgscamx", c.dbl_ptr(F), c.pt(p), c.dbl_ptr(S), c.dbl_ptr(m))
    return _as4(m)


def projection_onto_plane(plane):
    """The orthogonal projection onto the plane (unit normal) (MAplpromx)."""
    from .linear import as_plane
    m = _m_out()
    c.call("MAplpromx", as_plane(plane)._c, c.dbl_ptr(m))
    return _as4(m)


def frame_of_points(p0, p1, p2):
    """The world-to-local rotation of the frame of three points: x along
    p0 -> p1, the xy plane through p2 (MA3protmx)."""
    m = _m_out()
    c.call("MA3protmx", c.pt(p0), c.pt(p1), c.pt(p2), c.dbl_ptr(m))
    return _as4(m)


def local_to_world(origin, frame):
    """The frame placed at origin: a copy with the translation origin
    (MAlswcmx)."""
    F, m = c.matrix(frame), _m_out()
    c.call("MAlswcmx", c.pt(origin), c.dbl_ptr(F), c.dbl_ptr(m))
    return _as4(m)


def world_to_local(origin, frame):
    """The world-to-local matrix of the frame placed at origin (MAwclsmx)."""
    F, m = c.matrix(frame), _m_out()
    c.call("MAwclsmx", c.pt(origin), c.dbl_ptr(F), c.dbl_ptr(m))
    return _as4(m)


def new_axes(conic, m):
    """(P, t, Q): the points of the conic at parametric angles t and t + pi/2
    whose images under m end the image's principal semi-axes (MAnewaxes)."""
    M = c.matrix(m)
    P, Q, t = c.pt_out(), c.pt_out(), ffi.new("double *")
    c.call("MAnewaxes", P, t, Q, conic._c, c.dbl_ptr(M))
    return c.arr(P), t[0], c.arr(Q)


def gram_schmidt(vectors):
    """The orthonormal rows accepted from the vectors (rows of a matrix) by
    Gram-Schmidt with rejection (MAgrmscht); none qualifying raises MAZDIV."""
    V = _general(vectors, "vectors")
    U = np.zeros_like(V)  # room for m n doubles
    k = ffi.new("int16_t *")
    c.call("MAgrmscht", c.i16(V.shape[0]), c.i16(V.shape[1]), c.dbl_ptr(V), c.dbl_ptr(U), k)
    if not 0 <= k[0] <= V.shape[0]:
        raise RuntimeError(f"MAgrmscht reported {k[0]} rows of {V.shape[0]}")
    return U[: k[0]].copy()


def transform_points_typed(m, pts, type_code=None):
    """transform_points through the fast path of the MAtypemx class
    `type_code` (MAoptsxform; by default the class of m). The routine trusts
    the code: one that does not describe m gives the fast path's answer."""
    M = c.matrix(m)
    code = matrix_type(M) if type_code is None else type_code
    single = np.asarray(pts).ndim == 1
    P = c.points(pts)
    Q = P.copy()
    c.call("MAoptsxform", c.i32(P.shape[0]), c.i16(code), c.dbl_ptr(M), c.pts_ptr(P), c.pts_ptr(Q))
    return Q[0] if single else Q


def transform_line(line, m):
    """The line with both points mapped by m (MAlnxform)."""
    from .linear import as_line
    from .records import Line
    M = c.matrix(m)
    out = Line.empty()
    c.call("MAlnxform", as_line(line)._c, c.dbl_ptr(M), out._c)
    return Line.from_array(out._pts)


def transform_box(box, m):
    """The placed box moved by m: placement m . box.xform (MAlbxform)."""
    from .records import LocalBox
    M = c.matrix(m)
    out = LocalBox()
    c.call("MAlbxform", box._c, c.dbl_ptr(M), out._c)
    return out
