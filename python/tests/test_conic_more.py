"""Conic queries, constructions and projections beyond the basics, against
the answers of the C tests."""

import math

import numpy as np
import pytest

import geokern as gk

C = gk.conic
PI = math.pi
TWO_PI = gk.TWO_PI


def on_circle(curve, centre, r, n=33):
    p = curve.sample(n)
    return np.abs(np.linalg.norm(p - centre, axis=1) - r).max()


@pytest.mark.parametrize("angle, start, sweep, on", [
    (123.4, 0.7, TWO_PI, True), (0.3, 0.3, 1.0, True), (1.3, 0.3, 1.0, True), (1.3000001, 0.3, 1.0, False),
    (0.8 + 2 * TWO_PI, 0.3, 1.0, True), (-PI / 4, 0.0, -PI / 2, True), (PI / 4, 0.0, -PI / 2, False),
    (4.0, 0.0, -7.0, True), (math.inf, 0.0, 1.0, False), (math.nan, 0.0, 1.0, False),
])
def test_angle_on_arc(angle, start, sweep, on):
    assert C.angle_on_arc(angle, start, sweep) is on


def test_standard_angles_and_circle_parameters():
    assert C.standard_angle(TWO_PI) == 0.0
    assert C.standard_angle(-PI / 3) == -PI / 3 + TWO_PI
    assert C.standard_angle(-1e-20) == 0.0
    assert math.isnan(C.standard_angle(math.inf))
    for angle, u in ((0.0, 0.0), (2.0943951023931953, 1 / 3), (PI / 3, 1 / 6), (-PI / 3, 5 / 6), (PI, 0.5)):
        assert C.angle_to_u(angle) == pytest.approx(u, abs=1e-15), angle
    with pytest.raises(gk.GeokernError) as info:
        C.angle_to_u(math.nan)
    assert info.value.name == "MAFAIL"
    # the parameter reaches the angle on the library's own three-segment circle
    circle = gk.Conic(1.0, 1.0).ellipse_curve()
    np.testing.assert_allclose(circle.eval(C.angle_to_u(2.5)), [math.cos(2.5), math.sin(2.5), 0], atol=1e-12)


def test_angles_of_local_points_and_points_on_arcs():
    e = gk.Conic(2.0, 1.0, centre=(5, 5, 0), start_angle=0.0, sweep_angle=PI / 2)
    assert e.angle_of_local((0, 1, 0)) == pytest.approx(PI / 2)
    assert e.angle_of_local((-2, 0, 0)) == pytest.approx(PI)
    assert e.contains_angle_of((5 + 1, 5 + 1, 0)) and not e.contains_angle_of((5 - 1, 5 + 1, 0))
    flat = gk.Conic(2.0, 0.0, start_angle=0.0, sweep_angle=0.0)
    before = flat.to_array()
    flat.contains_angle_of((1, 0, 0))
    np.testing.assert_array_equal(flat.to_array(), before)  # the record itself is not changed
    with pytest.raises(gk.GeokernError) as info:
        gk.Conic(0.0, 0.0).angle_of_local((1, 0, 0))
    assert info.value.name == "MAZDIV"


@pytest.mark.parametrize("a, b, start, sweep, lo, hi", [
    (0.0, 3.0, 0.0, PI, (0, 0, 0), (0, 3, 0)), (0.0, 3.0, 0.0, TWO_PI, (0, -3, 0), (0, 3, 0)),
    (2.0, 0.0, PI / 6, PI / 6, (1.0, 0, 0), (math.sqrt(3), 0, 0)), (0.0, 0.0, 0.3, 1.0, (0, 0, 0), (0, 0, 0)),
])
def test_degenerate_segments(a, b, start, sweep, lo, hi):
    arc = gk.Conic(a, b, centre=(1, -1, 2), start_angle=start, sweep_angle=sweep)
    seg = arc.degenerate_segment()
    np.testing.assert_allclose(seg.to_array(), np.array([lo, hi]) + (1, -1, 2), atol=1e-14)


def test_degenerate_segment_of_a_true_arc_raises():
    with pytest.raises(gk.GeokernError) as info:
        gk.Conic(2.0, 1.0, sweep_angle=1.0).degenerate_segment()
    assert info.value.name == "MABADARG"


def test_full_arc_of_an_ellipse():
    e = gk.Conic(3.0, 2.0, centre=(1, 2, 3), start_angle=1.0, sweep_angle=2.0).full_arc()
    assert (e.start_angle, e.sweep_angle, e.semi_axis1) == (0.0, TWO_PI, 3.0) and e.is_full


def test_circles_from_radius_centre_point_and_diameter():
    n = (0, 0, 1)
    for curve, centre, r in ((C.circle_curve(2.0, (1, 1, 0), n), (1, 1, 0), 2.0),
                             (C.circle_curve_about((1, 1, 0), (4, 5, 0), n), (1, 1, 0), 5.0),
                             (C.circle_curve_on_diameter([(0, 0, 0), (6, 8, 0)], n), (3, 4, 0), 5.0)):
        assert curve.pole_count <= gk.size_macro("GK_CIRCLE_CURVE_POLES")
        assert on_circle(curve, centre, r) < 1e-13
    np.testing.assert_allclose(C.circle_curve_about((1, 1, 0), (4, 5, 0), n).eval(0.0), [4, 5, 0], atol=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        C.circle_curve(2.0, (1, 1, 0), (0, 0, 0))
    assert info.value.name == "MAINVALID"


def test_two_mirror_circles_through_two_points():
    r = C.circles_through_two(2.0, (0, 0, 0), (2, 0, 0))
    h = math.sqrt(3)
    np.testing.assert_allclose(sorted(r.centres[:, 1]), [-h, h], atol=1e-14)
    np.testing.assert_allclose(r.centres[:, 0], [1, 1], atol=1e-14)
    for curve, centre in zip(r.curves, r.centres):
        assert on_circle(curve, centre, 2.0) < 1e-13
    with pytest.raises(gk.GeokernError) as info:
        C.circles_through_two(0.5, (0, 0, 0), (2, 0, 0))
    assert info.value.name == "MANOSOLN"


def test_minor_and_major_arcs_about_a_centre():
    r = C.arcs_about(1.0, [(1, 0, 0), (0, 0, 0), (0, 2, 0)])
    assert r.framed and r.status == gk.MASUCC
    np.testing.assert_allclose(r.normals, [[0, 0, 1], [0, 0, -1]], atol=1e-16)
    for arc, sweep in zip(r.arcs, (PI / 2, 3 * PI / 2)):
        np.testing.assert_allclose(arc.endpoints(), [[1, 0, 0], [0, 1, 0]], atol=1e-15)
        assert arc.length(tol=1e-12) == pytest.approx(sweep, abs=1e-10)
    s = C.arcs_about_from((0, 0, 0), (2, 0, 0), (0, 5, 0))  # radius |start - centre|
    np.testing.assert_allclose(s.arcs[0].endpoints(), [[2, 0, 0], [0, 2, 0]], atol=1e-14)
    flat = C.arcs_about(1.0, [(1, 0, 0), (0, 0, 0), (-2, 0, 0)], (0, 0, 1))
    assert flat.status.name == "MADGNRT" and flat.framed  # collinear: half circles in the normal's plane
    assert flat.arcs[0].length(tol=1e-12) == pytest.approx(PI, abs=1e-10)


def test_four_arcs_through_two_points():
    r = C.arcs_through_two(1.0, (-1, 0, 0), (1, 0, 0))  # radius half the chord: four half circles
    assert len(r.arcs) == 4 and all(a is not None for a in r.arcs)
    for arc in r.arcs:
        np.testing.assert_allclose(arc.endpoints(), [[-1, 0, 0], [1, 0, 0]], atol=1e-15)
        assert on_circle(arc, (0, 0, 0), 1.0) < 1e-14
    side = [arc.eval(0.5)[1] for arc in r.arcs]
    assert side[0] == side[2] == -side[1] == -side[3] and abs(side[0]) == pytest.approx(1.0)


@pytest.mark.parametrize("p0, p1, v, code, poly", [
    ((0, 0, 0), (2, 1, 0), (1, 0, 0), "MASUCC", [(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0), (0, 0, 0)]),
    ((0, 0, 0), (2, 1, 0), (2, 1, 0), "MADGNRT", [(0, 0, 0), (2, 1, 0), (2, 1, 0), (0, 0, 0), (0, 0, 0)]),
    ((1, 1, 1), (1, 3, 4), (0, 0, 5), "MASUCC", [(1, 1, 1), (1, 1, 4), (1, 3, 4), (1, 3, 1), (1, 1, 1)]),
])
def test_rectangles(p0, p1, v, code, poly):
    for build in (lambda: C.rectangle(p0, p1, direction=v), lambda: C.rectangle(p0, p1, through=np.add(p0, v))):
        curve = build()
        assert gk.last_status().name == code
        assert curve.is_closed and curve.pole_count == gk.size_macro("GK_RECT_CURVE_POLES")
        np.testing.assert_allclose(curve.poles, poly, atol=1e-15)


def test_line_along_the_third_row():
    line = C.line_from_matrix((1, -1, 0.5), np.arange(1.0, 17.0))
    np.testing.assert_array_equal(line.to_array(), [[1, -1, 0.5], [10, 9, 11.5]])


def test_ellipse_curves():
    c, a, p = (1, 2, 0), (4, 2, 0), (1 + 3 * 0.6, 2 + 2 * 0.8, 0)  # a = 3, b = 2
    e = gk.ellipse(c, a, p)
    assert (e.semi_axis1, e.semi_axis2) == pytest.approx((3.0, 2.0))

    def on_e(curve):
        q = curve.sample(40) - c
        return np.abs((q[:, 0] / 3) ** 2 + (q[:, 1] / 2) ** 2 - 1).max()

    whole = C.ellipse_curve(c, a, p)
    np.testing.assert_allclose(whole.eval(0.0), a, atol=1e-14)
    axis = C.ellipse_curve_on_axis([(-2, 2, 0), a], p)
    np.testing.assert_allclose(axis.eval(0.5), [-2, 2, 0], atol=1e-13)
    quarter = C.quarter_ellipse_curve(c, a, p)
    np.testing.assert_allclose(quarter.endpoints(), [a, (1, 4, 0)], atol=1e-14)
    half = C.half_ellipse_curve([(-2, 2, 0), a], p)
    np.testing.assert_allclose(half.endpoints(), [(-2, 2, 0), a], atol=1e-14)
    for curve in (whole, axis, quarter, half):
        assert on_e(curve) < 1e-12
    q = C.quarter_ellipse_to((3, 0, 0), (-1, 0, 0), (1, 2, 0))  # centre (1, 0): a circle of radius 2
    np.testing.assert_allclose(q.endpoints(), [(3, 0, 0), (1, 2, 0)], atol=1e-15)
    assert on_circle(q, (1, 0, 0), 2.0) < 1e-14
    with pytest.raises(gk.GeokernError) as info:
        C.ellipse_curve(c, a, (5, 2.5, 0))  # beyond the first axis: no ellipse
    assert info.value.name == "MANOSOLN"


def test_normal_feet_on_the_local_x_axis():
    feet = gk.Conic(2.0, 1.0).normal_feet((0.5, 0, 0))
    assert len(feet) == 4 <= gk.size_macro("GK_MAPTELROOTS_CANDIDATES")
    xc = 2.0 / 3.0
    yc = math.sqrt(1 - xc * xc / 4)
    np.testing.assert_allclose(feet, [[2, 0, 0], [-2, 0, 0], [xc, yc, 0], [xc, -yc, 0]], atol=1e-15)


def test_line_and_ellipse_extrema_and_projections():
    e = gk.Conic(2.0, 1.0)
    above = [(-5, 3, 0), (5, 3, 0)]
    x = e.line_extrema(above)
    assert 1 <= len(x.ellipse_min) <= 2 and 1 <= len(x.ellipse_max) <= 2
    np.testing.assert_allclose(x.ellipse_min[0], [0, 1, 0], atol=1e-12)
    np.testing.assert_allclose(x.line_min[0], [0, 3, 0], atol=1e-12)
    np.testing.assert_allclose(x.ellipse_max[0], [0, -1, 0], atol=1e-12)
    assert x.params_min[0] == pytest.approx(0.5) and x.params_max[0] == pytest.approx(0.5)
    p = e.project_line(above)
    assert len(p.conic_points) == 1
    np.testing.assert_allclose(p.conic_points[0], [0, 1, 0], atol=1e-12)
    two = e.project_line([(-5, 0.5, 0), (5, 0.5, 0)])  # crossing twice
    assert len(two.conic_points) == 2
    np.testing.assert_allclose(np.abs(two.conic_points[:, 0]), 2 * math.sqrt(0.75), atol=1e-9)
    ends = gk.Conic(1.0, 1.0, start_angle=PI + 0.3, sweep_angle=PI - 0.6).project_line(above)
    np.testing.assert_allclose(ends.conic_points, [[-math.cos(0.3), -math.sin(0.3), 0],
                                                   [math.cos(0.3), -math.sin(0.3), 0]], atol=1e-12)
    flat = gk.Conic(2.0, 0.0).project_line([(3, -1, 0), (3, 1, 0)], whole=False)
    assert flat.status.name == "MADGNRT"
    np.testing.assert_allclose(flat.conic_points, [[2, 0, 0]], atol=1e-12)


def test_cylinder_surface_rows_differ_by_the_axis():
    O = gk.rotation((0.4, 0.8, 1.2), 0.9)
    cone = gk.Cone(1.5, (1, 2, 3), 1.5, (1.5, 1, 7), O)
    s = cone.to_surface()
    assert (s.u_order, s.v_order, s.u_pole_count, s.v_pole_count) == (3, 2, 7, 2)
    assert s.u_pole_count * s.v_pole_count <= gk.size_macro("GK_MACNTOBS_POLES")
    assert s.is_rational and s.u_is_closed and s.u_is_nonuniform
    np.testing.assert_array_equal(s.v_knots, [0, 0, 1, 1])
    w = s.weights
    np.testing.assert_array_equal(w[0], w[1])
    np.testing.assert_allclose(s.poles[1] - s.poles[0], w[0][:, None] * [0.5, -1, 4], atol=1e-13)
    row = gk.Conic(1.5, 1.5, centre=(1, 2, 3), orientation=O).ellipse_curve()
    np.testing.assert_allclose(s.poles[0], row.poles, atol=1e-15)
    np.testing.assert_array_equal(s.u_knots, row.knots)
    again = gk.BspSurface.from_dict(s.to_dict())
    np.testing.assert_array_equal(again.poles, s.poles)
    np.testing.assert_array_equal(again.weights, s.weights)
