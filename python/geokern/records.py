"""The records of geokern as small Python classes over the C structures.

Each record owns its C storage (allocated through cffi with the layout of
the public header) and every array a record points to; the arrays stay
alive as long as the record does, so C never reads or writes freed memory.
Records convert to and from numpy arrays (`to_array`, `from_array`, and
`numpy.asarray(record)`).
"""

from __future__ import annotations

import numpy as np

from . import _core as c
from ._core import ffi

TWO_PI = 6.283185307179586  # the full sweep, exactly as the library compares it


class _DoubleRecord:
    """A record made only of doubles: its array form is its memory."""

    _ctype = ""
    _size = 0

    def __init__(self):
        self._c = ffi.new(self._ctype + " *")
        assert ffi.sizeof(self._ctype) == 8 * self._size

    def to_array(self) -> np.ndarray:
        return np.frombuffer(ffi.buffer(self._c), dtype=np.float64).copy()

    @classmethod
    def from_array(cls, a):
        a = np.asarray(a, dtype=np.float64).reshape(-1)
        if a.size != cls._size:
            raise ValueError(f"{cls.__name__} needs {cls._size} doubles, got {a.size}")
        r = cls.__new__(cls)
        _DoubleRecord.__init__(r)
        ffi.memmove(r._c, a.tobytes(), 8 * cls._size)
        return r

    def __array__(self, dtype=None, copy=None):
        a = self.to_array()
        return a if dtype is None else a.astype(dtype)

    def copy(self):
        return type(self).from_array(self.to_array())


class Point3(_DoubleRecord):
    """A point or vector. Functions take any array-like of 3 where a point is
    needed and return numpy arrays; Point3 is the record itself."""

    _ctype, _size = "Point3", 3

    def __init__(self, x=0.0, y=0.0, z=0.0):
        super().__init__()
        self._c.x, self._c.y, self._c.z = float(x), float(y), float(z)

    x = property(lambda s: s._c.x)
    y = property(lambda s: s._c.y)
    z = property(lambda s: s._c.z)

    def __repr__(self):
        return f"Point3({self.x!r}, {self.y!r}, {self.z!r})"


class Angle(_DoubleRecord):
    """The result of the angle routines: angle (radians), sine, cosine."""

    _ctype, _size = "AngleRec", 3
    angle = property(lambda s: s._c.angle)
    sine = property(lambda s: s._c.sine)
    cosine = property(lambda s: s._c.cosine)

    def __float__(self):
        return self.angle

    def __repr__(self):
        return f"Angle({self.angle!r}, sine={self.sine!r}, cosine={self.cosine!r})"


class _Matrix4Field:
    def __init__(self, name):
        self.name = name

    def __get__(self, rec, owner=None):
        if rec is None:
            return self
        return np.frombuffer(ffi.buffer(getattr(rec._c, self.name)), dtype=np.float64).reshape(4, 4).copy()

    def __set__(self, rec, value):
        m = c.matrix(value)
        ffi.memmove(getattr(rec._c, self.name), m.tobytes(), 128)


class _PointField:
    def __init__(self, name):
        self.name = name

    def __get__(self, rec, owner=None):
        if rec is None:
            return self
        return c.arr(getattr(rec._c, self.name))

    def __set__(self, rec, value):
        x, y, z = c.vec3(value)
        p = getattr(rec._c, self.name)
        p.x, p.y, p.z = x, y, z


class _DoubleField:
    def __init__(self, name):
        self.name = name

    def __get__(self, rec, owner=None):
        return self if rec is None else getattr(rec._c, self.name)

    def __set__(self, rec, value):
        setattr(rec._c, self.name, float(value))


class Conic(_DoubleRecord):
    """A circle, ellipse or arc of either (ConicRec, 23 doubles). The point at
    parametric angle t is centre + orientation (semi_axis1 cos t,
    semi_axis2 sin t, 0); the arc runs from start_angle over sweep_angle."""

    _ctype, _size = "ConicRec", 23
    semi_axis1 = _DoubleField("semi_axis1")
    semi_axis2 = _DoubleField("semi_axis2")
    centre = _PointField("centre")
    orientation = _Matrix4Field("orientation")
    start_angle = _DoubleField("start_angle")
    sweep_angle = _DoubleField("sweep_angle")

    def __init__(self, semi_axis1=1.0, semi_axis2=None, centre=(0, 0, 0), orientation=None,
                 start_angle=0.0, sweep_angle=TWO_PI):
        super().__init__()
        self.semi_axis1 = semi_axis1
        self.semi_axis2 = semi_axis1 if semi_axis2 is None else semi_axis2
        self.centre = centre
        self.orientation = np.eye(4) if orientation is None else orientation
        self.start_angle = start_angle
        self.sweep_angle = sweep_angle

    @classmethod
    def from_array(cls, a):
        """23 doubles, or the 21 of a whole circle or ellipse (then a full
        sweep from angle 0)."""
        a = np.asarray(a, dtype=np.float64).reshape(-1)
        if a.size == 21:
            a = np.concatenate([a, [0.0, TWO_PI]])
        return super().from_array.__func__(cls, a)

    @property
    def is_full(self) -> bool:
        return self.start_angle == 0.0 and self.sweep_angle == TWO_PI

    def __repr__(self):
        return (f"Conic(semi_axes=({self.semi_axis1!r}, {self.semi_axis2!r}), centre={self.centre.tolist()}, "
                f"start={self.start_angle!r}, sweep={self.sweep_angle!r})")


class Cone(_DoubleRecord):
    """A circular frustum (ConeRec): two parallel circles sharing one
    orientation."""

    _ctype, _size = "ConeRec", 24
    radius1 = _DoubleField("radius1")
    centre1 = _PointField("centre1")
    radius2 = _DoubleField("radius2")
    centre2 = _PointField("centre2")
    orientation = _Matrix4Field("orientation")

    def __init__(self, radius1=1.0, centre1=(0, 0, 0), radius2=1.0, centre2=(0, 0, 1), orientation=None):
        super().__init__()
        self.radius1, self.centre1, self.radius2, self.centre2 = radius1, centre1, radius2, centre2
        self.orientation = np.eye(4) if orientation is None else orientation


class LocalBox(_DoubleRecord):
    """A box placed in space (LocalBoxRec): xform maps the local box
    [low, high] to world coordinates."""

    _ctype, _size = "LocalBoxRec", 22
    xform = _Matrix4Field("xform")
    low = _PointField("low")
    high = _PointField("high")

    def __init__(self, low=(0, 0, 0), high=(1, 1, 1), xform=None):
        super().__init__()
        self.low, self.high = low, high
        self.xform = np.eye(4) if xform is None else xform


class _PointPair:
    """A record of two Point3 pointers (LineRec, PlaneRec) whose points live
    in a (2, 3) numpy array the record owns."""

    _ctype = ""
    _fields = ("", "")

    def __init__(self, a, b):
        self._pts = np.empty((2, 3))
        self._pts[0], self._pts[1] = c.vec3(a), c.vec3(b)
        self._c = ffi.new(self._ctype + " *")
        base = c.pts_ptr(self._pts)
        setattr(self._c, self._fields[0], base)
        setattr(self._c, self._fields[1], base + 1)
        c.own(self._c, base)

    @classmethod
    def empty(cls):
        return cls((0, 0, 0), (0, 0, 0))

    def to_array(self) -> np.ndarray:
        return self._pts.copy()

    @classmethod
    def from_array(cls, a):
        a = np.asarray(a, dtype=np.float64)
        if a.shape != (2, 3):
            raise ValueError(f"{cls.__name__} needs shape (2, 3), got {a.shape}")
        return cls(a[0], a[1])

    def __array__(self, dtype=None, copy=None):
        a = self.to_array()
        return a if dtype is None else a.astype(dtype)

    def copy(self):
        return type(self).from_array(self._pts)


class Line(_PointPair):
    """An infinite line or a segment (LineRec): P(t) = start + t (end - start)."""

    _ctype, _fields = "LineRec", ("start", "end")
    start = property(lambda s: s._pts[0].copy())
    end = property(lambda s: s._pts[1].copy())

    def __repr__(self):
        return f"Line({self._pts[0].tolist()}, {self._pts[1].tolist()})"


class Plane(_PointPair):
    """A plane through `point` with `normal` (PlaneRec). Projections and
    distances expect a unit normal."""

    _ctype, _fields = "PlaneRec", ("point", "normal")
    point = property(lambda s: s._pts[0].copy())
    normal = property(lambda s: s._pts[1].copy())

    def __repr__(self):
        return f"Plane(point={self._pts[0].tolist()}, normal={self._pts[1].tolist()})"


class PointSeq:
    """A sequence of points (PointSeq): a polygon (closed: the last point
    repeats the first), a line string or a point set. `capacity` reserves
    room for a routine that writes points."""

    def __init__(self, pts=None, capacity=None):
        if pts is None:
            self.points_buffer = np.zeros((int(capacity or 0), 3))
            count = 0
        else:
            self.points_buffer = c.points(pts)
            count = self.points_buffer.shape[0]
            if capacity is not None and capacity > count:
                self.points_buffer = np.vstack([self.points_buffer, np.zeros((capacity - count, 3))])
        self._c = ffi.new("PointSeq *")
        self._c.count = count
        ptr = c.pts_ptr(self.points_buffer)
        self._c.points = ptr
        c.own(self._c, ptr)

    @property
    def count(self) -> int:
        return self._c.count

    @property
    def capacity(self) -> int:
        return self.points_buffer.shape[0]

    @property
    def points(self) -> np.ndarray:
        n = self._c.count
        if not 0 <= n <= self.capacity:
            raise RuntimeError(f"a routine reported {n} points in room for {self.capacity}")
        return self.points_buffer[:n].copy()

    def to_array(self) -> np.ndarray:
        return self.points

    @classmethod
    def from_array(cls, a):
        return cls(a)

    def __array__(self, dtype=None, copy=None):
        a = self.points
        return a if dtype is None else a.astype(dtype)

    def __len__(self):
        return self.count


MIN_ORDER, MAX_ORDER = 2, 16


class BspCurve:
    """A B-spline curve (BspCurve), polynomial or rational.

    `poles` are stored as the library stores them: for a rational curve each
    pole multiplied by its weight (see `from_control_points` and
    `control_points` for the geometric form). The record keeps C-contiguous
    numpy arrays for poles, knots, weights and boundaries and points the C
    header at them; the arrays are replaced only by constructing a new curve.
    """

    def __init__(self, order, poles, knots, weights=None, *, periodic=False, nonuniform=False,
                 planar=False, closed=False, boundaries=None):
        poles = c.points(poles)
        knots = np.array(knots, dtype=np.float64, order="C", copy=True).reshape(-1)
        order, n = int(order), poles.shape[0]
        if not MIN_ORDER <= order <= MAX_ORDER:
            raise ValueError(f"order {order} outside {MIN_ORDER} to {MAX_ORDER}")
        if n < order:
            raise ValueError(f"{n} poles for order {order}: at least the order is needed")
        if knots.size != order + n:
            raise ValueError(f"{knots.size} knots for order {order} and {n} poles: order + poles needed")
        if weights is not None:
            weights = np.array(weights, dtype=np.float64, order="C", copy=True).reshape(-1)
            if weights.size != n:
                raise ValueError(f"{weights.size} weights for {n} poles")
        if boundaries is not None:
            boundaries = np.array(boundaries, dtype=np.float64, order="C", copy=True).reshape(-1)
            if boundaries.size % 2 or boundaries.size // 2 > 32767:
                raise ValueError("boundaries come in pairs, at most 32767 of them")
        self._attach(poles, knots, weights, boundaries)
        h = self._c
        h.order, h.pole_count, h.knot_count = order, n, knots.size
        h.is_periodic, h.is_nonuniform = int(bool(periodic)), int(bool(nonuniform))
        h.is_rational = int(weights is not None)
        h.is_planar, h.is_closed = int(bool(planar)), int(bool(closed))
        h.boundary_count = 0 if boundaries is None else boundaries.size // 2

    def _attach(self, poles, knots, weights, boundaries):
        self._poles, self._knots, self._weights, self._bounds = poles, knots, weights, boundaries
        self._c = ffi.new("BspCurve *")
        ptrs = (c.pts_ptr(poles), c.dbl_ptr(knots),
                ffi.NULL if weights is None else c.dbl_ptr(weights),
                ffi.NULL if boundaries is None else c.dbl_ptr(boundaries))
        self._c.poles, self._c.knots, self._c.weights, self._c.boundaries = ptrs
        c.own(self._c, *ptrs)

    @classmethod
    def from_control_points(cls, order, points, knots, weights=None, **flags):
        """A curve from geometric control points (multiplied by the weights
        here for a rational curve)."""
        p = c.points(points)
        if weights is not None:
            w = np.asarray(weights, dtype=np.float64).reshape(-1)
            if w.size != p.shape[0]:
                raise ValueError(f"{w.size} weights for {p.shape[0]} poles")
            p = p * w[:, None]
        return cls(order, p, knots, weights, **flags)

    @classmethod
    def _room(cls, poles, knots, weights=None, boundaries=0):
        """An output record with room for the given counts (from the size
        macros of the routine that fills it)."""
        r = cls.__new__(cls)
        w = None if weights is None else np.zeros(int(weights))
        b = np.zeros(2 * int(boundaries)) if boundaries else None
        r._attach(np.zeros((int(poles), 3)), np.zeros(int(knots)), w, b)
        r._cap = (int(poles), int(knots), int(weights or 0), int(boundaries))
        return r

    def _adopt(self):
        """After a routine wrote into a `_room` record: checks the counts it
        left against the room given, trims the arrays to them and follows the
        pointers the routine may have reset to null."""
        h = self._c
        cap_p, cap_k, cap_w, cap_b = self._cap
        n, k, order = h.pole_count, h.knot_count, h.order
        if not (0 <= n <= cap_p and 0 <= k <= cap_k):
            raise RuntimeError(f"a routine wrote {n} poles and {k} knots into room for {cap_p} and {cap_k}")
        self._poles = self._poles[:n]
        self._knots = self._knots[:k]
        if h.is_rational and h.weights != ffi.NULL:
            if n > cap_w:
                raise RuntimeError(f"a routine wrote {n} weights into room for {cap_w}")
            self._weights = self._weights[:n]
        else:
            self._weights = None
        if h.boundaries == ffi.NULL or h.boundary_count <= 0:
            self._bounds = None
        else:
            if h.boundary_count > cap_b:
                raise RuntimeError("boundaries beyond the room given")
            self._bounds = self._bounds[: 2 * h.boundary_count]
        if not (MIN_ORDER <= order <= MAX_ORDER and k == order + n):
            raise RuntimeError(f"a routine left an inconsistent curve (order {order}, {n} poles, {k} knots)")
        del self._cap
        return self

    def _room_like(self):
        """Room for a curve of this curve's sizes."""
        return BspCurve._room(self.pole_count, self.knot_count,
                              self.pole_count if self.is_rational else None, self.boundary_count)

    # -- fields ------------------------------------------------------------
    order = property(lambda s: s._c.order)
    pole_count = property(lambda s: s._c.pole_count)
    knot_count = property(lambda s: s._c.knot_count)
    is_rational = property(lambda s: bool(s._c.is_rational))
    is_periodic = property(lambda s: bool(s._c.is_periodic))
    is_nonuniform = property(lambda s: bool(s._c.is_nonuniform))
    is_planar = property(lambda s: bool(s._c.is_planar))
    is_closed = property(lambda s: bool(s._c.is_closed))
    boundary_count = property(lambda s: s._c.boundary_count)
    poles = property(lambda s: s._poles.copy(), doc="the stored (weighted) poles, (n, 3)")
    knots = property(lambda s: s._knots.copy())
    weights = property(lambda s: None if s._weights is None else s._weights.copy())
    boundaries = property(lambda s: None if s._bounds is None else s._bounds.reshape(-1, 2).copy())

    @property
    def control_points(self) -> np.ndarray:
        """The geometric control points (weighted poles divided by their
        weights)."""
        if self._weights is None:
            return self._poles.copy()
        return self._poles / self._weights[:, None]

    @property
    def range(self):
        """(u_min, u_max) = (knots[order - 1], knots[pole_count])."""
        return float(self._knots[self.order - 1]), float(self._knots[self.pole_count])

    def to_dict(self) -> dict:
        """The curve as numpy arrays and flags; BspCurve(**d) rebuilds it."""
        return dict(order=self.order, poles=self.poles, knots=self.knots, weights=self.weights,
                    periodic=self.is_periodic, nonuniform=self.is_nonuniform, planar=self.is_planar,
                    closed=self.is_closed,
                    boundaries=None if self._bounds is None else self._bounds.copy())

    to_arrays = to_dict

    @classmethod
    def from_dict(cls, d):
        return cls(**d)

    from_arrays = from_dict

    def copy(self):
        return BspCurve(**self.to_dict())

    def __repr__(self):
        kind = "rational " if self.is_rational else ""
        return f"<BspCurve {kind}order {self.order}, {self.pole_count} poles, range {self.range}>"


class PolyPrism:
    """A profile of local points swept by `height` along local z (0.0: the
    profile alone), placed by `xform` (PolyPrismRec). The record owns the
    points."""

    def __init__(self, points, height=0.0, xform=None):
        self._pts = c.points(points)
        self._c = ffi.new("PolyPrismRec *")
        self._c.count = self._pts.shape[0]
        ptr = c.pts_ptr(self._pts)
        self._c.points = ptr
        c.own(self._c, ptr)
        self._c.height = float(height)
        self.xform = np.eye(4) if xform is None else xform

    xform = _Matrix4Field("xform")
    height = _DoubleField("height")
    points = property(lambda s: s._pts.copy())

    def to_dict(self) -> dict:
        return dict(points=self.points, height=self.height, xform=self.xform)

    @classmethod
    def from_dict(cls, d):
        return cls(**d)


class CurvePrism:
    """A B-spline profile curve in local coordinates swept by `height` along
    local z, placed by `xform` (CurvePrismRec). The record holds a copy of
    the curve's header and keeps the curve (and its arrays) alive."""

    def __init__(self, curve, height=0.0, xform=None):
        self._c = ffi.new("CurvePrismRec *")
        self._set_curve(curve)
        self._c.height = float(height)
        self.xform = np.eye(4) if xform is None else xform

    def _set_curve(self, curve):
        self._curve = curve
        self._c.curve = curve._c[0]  # the header by value; its pointers reach curve's arrays
        c.own(self._c, curve._c)

    def _adopt_curve(self):
        """After a routine wrote into the prism of a `_room` curve: brings the
        header back into the curve record and checks it against the room."""
        ffi.memmove(self._curve._c, ffi.addressof(self._c, "curve"), ffi.sizeof("BspCurve"))
        self._curve._adopt()
        return self

    xform = _Matrix4Field("xform")
    height = _DoubleField("height")

    @property
    def curve(self):
        return self._curve.copy()

    def to_dict(self) -> dict:
        return dict(curve=self._curve.to_dict(), height=self.height, xform=self.xform)

    @classmethod
    def from_dict(cls, d):
        return cls(BspCurve.from_dict(d["curve"]), d["height"], d["xform"])


class BspSurface:
    """A B-spline surface (BspSurface), the pattern of BspCurve in u and v;
    poles are stored u fastest, an (nv, nu, 3) array here. Built by the
    library (Cone.to_surface) or from arrays."""

    def __init__(self, u_order, v_order, poles, u_knots, v_knots, weights=None, *, u_periodic=False,
                 v_periodic=False, u_nonuniform=False, v_nonuniform=False, planar=False, u_closed=False,
                 v_closed=False, boundary_point_counts=None):
        P = np.array(poles, dtype=np.float64, order="C", copy=True)
        if P.ndim != 3 or P.shape[2] != 3:
            raise ValueError("surface poles need shape (v poles, u poles, 3)")
        nv, nu = P.shape[0], P.shape[1]
        uk = np.array(u_knots, dtype=np.float64, order="C", copy=True).reshape(-1)
        vk = np.array(v_knots, dtype=np.float64, order="C", copy=True).reshape(-1)
        for order, n, k, d in ((u_order, nu, uk, "u"), (v_order, nv, vk, "v")):
            if not MIN_ORDER <= int(order) <= MAX_ORDER or n < order or k.size != order + n:
                raise ValueError(f"{d}: order {order}, {n} poles and {k.size} knots do not make a surface")
        if weights is not None:
            weights = np.array(weights, dtype=np.float64, order="C", copy=True).reshape(-1)
            if weights.size != nu * nv:
                raise ValueError(f"{weights.size} weights for {nu * nv} poles")
        bounds = None
        if boundary_point_counts is not None:
            # each boundary entry is 8 bytes beginning with its 32-bit point count
            counts = np.asarray(boundary_point_counts, dtype=np.int64).reshape(-1)
            if counts.size > 32767 or np.any(np.abs(counts) >= 2**31):
                raise OverflowError("boundary counts beyond the record's ranges")
            bounds = np.zeros((counts.size, 2), dtype=np.int32)
            bounds[:, 0] = counts
        self._attach(P.reshape(-1, 3), uk, vk, weights, bounds)
        h = self._c
        h.u_order, h.v_order, h.u_pole_count, h.v_pole_count = int(u_order), int(v_order), nu, nv
        h.u_knot_count, h.v_knot_count = uk.size, vk.size
        h.u_is_periodic, h.v_is_periodic = int(bool(u_periodic)), int(bool(v_periodic))
        h.u_is_nonuniform, h.v_is_nonuniform = int(bool(u_nonuniform)), int(bool(v_nonuniform))
        h.is_rational, h.is_planar = int(weights is not None), int(bool(planar))
        h.u_is_closed, h.v_is_closed = int(bool(u_closed)), int(bool(v_closed))
        h.boundary_count = 0 if bounds is None else bounds.shape[0]

    def _attach(self, poles, uk, vk, weights, bounds):
        self._poles, self._uk, self._vk, self._weights, self._bounds = poles, uk, vk, weights, bounds
        self._c = ffi.new("BspSurface *")
        ptrs = (c.pts_ptr(poles), c.dbl_ptr(uk), c.dbl_ptr(vk),
                ffi.NULL if weights is None else c.dbl_ptr(weights),
                ffi.NULL if bounds is None or bounds.size == 0 else ffi.from_buffer(bounds))
        self._c.poles, self._c.u_knots, self._c.v_knots, self._c.weights, self._c.boundaries = ptrs
        c.own(self._c, *ptrs)

    @classmethod
    def _room(cls, poles, u_knots, v_knots, weights):
        r = cls.__new__(cls)
        r._attach(np.zeros((int(poles), 3)), np.zeros(int(u_knots)), np.zeros(int(v_knots)),
                  np.zeros(int(weights)), None)
        r._cap = (int(poles), int(u_knots), int(v_knots), int(weights))
        return r

    def _adopt(self):
        h = self._c
        cap_p, cap_u, cap_v, cap_w = self._cap
        nu, nv, ku, kv = h.u_pole_count, h.v_pole_count, h.u_knot_count, h.v_knot_count
        if not (0 <= nu and 0 <= nv and nu * nv <= cap_p and 0 <= ku <= cap_u and 0 <= kv <= cap_v):
            raise RuntimeError(f"a routine wrote a {nu} x {nv} surface with {ku}, {kv} knots "
                               f"into room for {cap_p} poles and {cap_u}, {cap_v} knots")
        if h.is_rational and nu * nv > cap_w:
            raise RuntimeError("weights beyond the room given")
        self._poles = self._poles[: nu * nv]
        self._uk, self._vk = self._uk[:ku], self._vk[:kv]
        self._weights = self._weights[: nu * nv] if h.is_rational else None
        del self._cap
        return self

    u_order = property(lambda s: s._c.u_order)
    v_order = property(lambda s: s._c.v_order)
    u_pole_count = property(lambda s: s._c.u_pole_count)
    v_pole_count = property(lambda s: s._c.v_pole_count)
    is_rational = property(lambda s: bool(s._c.is_rational))
    u_is_closed = property(lambda s: bool(s._c.u_is_closed))
    u_is_nonuniform = property(lambda s: bool(s._c.u_is_nonuniform))
    boundary_count = property(lambda s: s._c.boundary_count)
    u_knots = property(lambda s: s._uk.copy())
    v_knots = property(lambda s: s._vk.copy())

    @property
    def poles(self) -> np.ndarray:
        """The stored (weighted) poles, (v poles, u poles, 3)."""
        return self._poles.reshape(self.v_pole_count, self.u_pole_count, 3).copy()

    @property
    def weights(self):
        if self._weights is None:
            return None
        return self._weights.reshape(self.v_pole_count, self.u_pole_count).copy()

    def to_dict(self) -> dict:
        h = self._c
        return dict(u_order=h.u_order, v_order=h.v_order, poles=self.poles, u_knots=self.u_knots,
                    v_knots=self.v_knots, weights=self.weights, u_periodic=bool(h.u_is_periodic),
                    v_periodic=bool(h.v_is_periodic), u_nonuniform=bool(h.u_is_nonuniform),
                    v_nonuniform=bool(h.v_is_nonuniform), planar=bool(h.is_planar),
                    u_closed=bool(h.u_is_closed), v_closed=bool(h.v_is_closed),
                    boundary_point_counts=None if self._bounds is None else self._bounds[:, 0].copy())

    @classmethod
    def from_dict(cls, d):
        return cls(**d)


__all__ = ["Point3", "Angle", "Conic", "Cone", "LocalBox", "Line", "Plane", "PointSeq", "BspCurve",
           "PolyPrism", "CurvePrism", "BspSurface", "TWO_PI"]
