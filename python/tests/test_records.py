"""Records keep the C layout and round-trip through numpy arrays."""

import gc

import numpy as np
import pytest

import geokern as gk


def test_double_records_round_trip_through_their_memory():
    rng = np.random.default_rng(7)
    for cls, size in ((gk.Point3, 3), (gk.Angle, 3), (gk.Conic, 23), (gk.Cone, 24), (gk.LocalBox, 22)):
        a = rng.normal(size=size)
        r = cls.from_array(a)
        assert gk.ffi.sizeof(r._c[0]) == 8 * size
        np.testing.assert_array_equal(r.to_array(), a)
        np.testing.assert_array_equal(np.asarray(r), a)
        np.testing.assert_array_equal(cls.from_array(r.to_array()).to_array(), a)


def test_conic_fields_sit_where_the_header_puts_them():
    m = np.arange(16.0).reshape(4, 4)
    c = gk.Conic(2.0, 1.0, centre=(3, 4, 5), orientation=m, start_angle=0.25, sweep_angle=1.5)
    a = c.to_array()
    assert a[0] == 2.0 and a[1] == 1.0
    np.testing.assert_array_equal(a[2:5], [3, 4, 5])
    np.testing.assert_array_equal(a[5:21], m.reshape(-1))
    assert (a[21], a[22]) == (0.25, 1.5)
    whole = gk.Conic.from_array(a[:21])  # a whole ellipse is 21 doubles
    assert whole.is_full and whole.semi_axis2 == 1.0


def test_line_plane_and_pointseq_round_trip():
    pts = np.array([[1.0, 2, 3], [4, 5, 6]])
    for cls in (gk.Line, gk.Plane):
        r = cls.from_array(pts)
        np.testing.assert_array_equal(r.to_array(), pts)
    line = gk.Line(*pts)
    np.testing.assert_array_equal(gk.ffi.unpack(gk.ffi.cast("double *", line._c.end), 3), pts[1])
    seq = gk.PointSeq(pts)
    assert seq.count == 2
    np.testing.assert_array_equal(seq.to_array(), pts)


def test_curve_round_trips_with_knots_weights_and_flags():
    w = np.array([1.0, 0.5, 2.0, 1.0])
    cp = np.array([[0, 0, 0], [1, 2, 0], [3, 2, 0], [4, 0, 0.5]])
    curve = gk.BspCurve.from_control_points(3, cp, [0, 0, 0, 0.4, 1, 1, 1], w, planar=True,
                                            boundaries=[0.1, 0.2])
    np.testing.assert_allclose(curve.poles, cp * w[:, None])
    np.testing.assert_allclose(curve.control_points, cp)
    d = curve.to_dict()
    again = gk.BspCurve.from_dict(d)
    for key in ("poles", "knots", "weights"):
        np.testing.assert_array_equal(getattr(again, key), getattr(curve, key))
    assert again.is_planar and again.is_rational and again.order == 3
    assert again.boundaries.tolist() == [[0.1, 0.2]]
    # the library's copy carries the same record
    copy = gk.bspline.copy(curve)
    np.testing.assert_array_equal(copy.poles, curve.poles)
    np.testing.assert_array_equal(copy.boundaries, curve.boundaries)
    assert copy.is_planar and copy.is_rational


def test_malformed_curves_are_refused_before_c_reads_them():
    cp = np.zeros((3, 3))
    with pytest.raises(ValueError, match="knots"):
        gk.BspCurve(3, cp, [0, 0, 0, 1, 1])
    with pytest.raises(ValueError, match="order"):
        gk.BspCurve(17, np.zeros((17, 3)), np.zeros(34))
    with pytest.raises(ValueError, match="weights"):
        gk.BspCurve(3, cp, [0, 0, 0, 1, 1, 1], weights=[1, 1])
    with pytest.raises(ValueError, match="poles"):
        gk.BspCurve(4, cp, np.zeros(7))


def test_a_curve_keeps_its_arrays_alive():
    def make():
        poles = np.array([[0.0, 0, 0], [1, 1, 0], [2, 0, 0]])
        return gk.BspCurve(3, poles, [0, 0, 0, 1, 1, 1])

    curve = make()
    gc.collect()
    np.testing.assert_allclose(curve.eval(0.5), [1.0, 0.5, 0.0])


def test_records_built_on_the_fly_stay_alive_during_the_call():
    for _ in range(50):  # churn the allocator between the temporaries
        r = gk.closest_points(np.array([(0.0, 0, 0), (1, 0, 0)]), np.array([(0.0, 1, 0), (1, 1, 0)]))
        gc.collect()
        np.testing.assert_array_equal(r.p1, [0, 0, 0])
        np.testing.assert_array_equal(r.p2, [0, 1, 0])
    assert gk.polygon_area([(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0), (0, 0, 0)]) == 2.0


def test_prisms_and_surfaces_round_trip_and_keep_the_c_layout():
    pts = np.array([[0.0, 0, 0], [1, 0, 0], [1, 1, 0]])
    m = gk.translation((1, 2, 3))
    prism = gk.PolyPrism(pts, height=2.5, xform=m)
    assert prism._c.count == 3 and prism._c.height == 2.5
    np.testing.assert_array_equal(gk.ffi.unpack(gk.ffi.cast("double *", prism._c.points), 9), pts.ravel())
    again = gk.PolyPrism.from_dict(prism.to_dict())
    np.testing.assert_array_equal(again.points, pts)
    np.testing.assert_array_equal(again.xform, m)
    curve = gk.segment((0, 0, 0), (1, 1, 0))
    cp = gk.CurvePrism(curve, height=-1.0, xform=m)
    assert cp._c.curve.pole_count == 2 and cp._c.curve.poles == curve._c.poles
    back = gk.CurvePrism.from_dict(cp.to_dict())
    np.testing.assert_array_equal(back.curve.poles, curve.poles)
    assert back.height == -1.0
    poles = np.arange(18.0).reshape(2, 3, 3)
    s = gk.BspSurface(2, 2, poles, [0, 0, 0.5, 1, 1], [0, 0, 1, 1], np.ones(6), u_closed=True)
    np.testing.assert_array_equal(gk.ffi.unpack(gk.ffi.cast("double *", s._c.poles), 18), poles.ravel())
    t = gk.BspSurface.from_dict(s.to_dict())
    np.testing.assert_array_equal(t.poles, poles)
    assert t.is_rational and t.u_is_closed and t.u_pole_count == 3 and t.v_pole_count == 2
    with pytest.raises(ValueError):
        gk.BspSurface(2, 2, poles, [0, 0, 1, 1], [0, 0, 1, 1])
