"""Results checked against the answers the C tests and the header contracts
give."""

import math

import numpy as np
import pytest

import geokern as gk

PI = 3.141592653589793


def test_elementary_values():
    assert gk.sqrt(math.inf) == 1.844674352395373e19
    assert gk.exp(0.0) == 1.0
    assert gk.exp(1.0) == pytest.approx(2.718281828459045, rel=4e-16)
    assert gk.atan2(1.0, 0.0) == PI / 2  # exact on the axes
    assert gk.acos(-1.0) == PI
    assert gk.evalpoly([2.0, -3.0, 1.0], 3.0) == 10.0


def test_box_outline():
    box = gk.LocalBox(low=(0, 0, 0), high=(1, 2, 3))
    want = [(0, 0, 0), (0, 2, 0), (1, 2, 0), (1, 0, 0), (0, 0, 0),
            (0, 0, 3), (0, 2, 3), (1, 2, 3), (1, 0, 3), (0, 0, 3)]
    np.testing.assert_array_equal(box.outline(), want)


def test_roots_ascending_with_multiplicity():
    # (x - 1)^2 (x + 2) (x^2 + 1): the complex pair is dropped
    coeffs = np.polymul(np.polymul([1, -2, 1], [1, 2]), [1, 0, 1])
    np.testing.assert_allclose(gk.roots(coeffs), [-2, 1, 1], atol=1e-7)


def test_ellipse_as_three_rational_segments():
    e = gk.Conic(3.0, 2.0, centre=(1, 1, 0))
    curve = e.ellipse_curve()
    assert (curve.order, curve.pole_count, curve.knot_count) == (3, 7, 10)
    np.testing.assert_allclose(curve.knots, [0, 0, 0, 1 / 3, 1 / 3, 2 / 3, 2 / 3, 1, 1, 1])
    np.testing.assert_array_equal(curve.weights, [1, 0.5, 1, 0.5, 1, 0.5, 1])
    assert curve.is_closed and curve.is_nonuniform
    u = np.linspace(0, 1, 31)
    p = curve.eval(u) - (1, 1, 0)
    np.testing.assert_allclose((p[:, 0] / 3) ** 2 + (p[:, 1] / 2) ** 2, 1.0, atol=1e-14)


def test_circle_through_three_points_and_back():
    pts = [(0, 0, 0), (4, 0, 0), (2, 2, 0)]
    c = gk.circle_through(pts)
    np.testing.assert_allclose(c.centre, [2, 0, 0], atol=1e-15)
    assert c.semi_axis1 == pytest.approx(2.0) and c.semi_axis2 == pytest.approx(2.0)
    np.testing.assert_allclose(c.point(0.0), pts[0], atol=1e-15)  # angle 0 at the first point
    arc = gk.Conic.from_array(np.concatenate([c.to_array()[:21], [0.0, PI / 2]]))
    back = arc.to_curve().to_conic()
    assert back.sweep_angle == pytest.approx(PI / 2, abs=1e-12)
    np.testing.assert_allclose(back.centre, [2, 0, 0], atol=1e-12)


def test_semicircle_length():
    arc = gk.Conic(5.0, 5.0, sweep_angle=PI)
    assert arc.to_curve().length(tol=1e-12) == pytest.approx(5 * PI, abs=1e-11)


def test_projection_onto_an_ellipse_and_a_curve():
    e = gk.Conic(3.0, 1.0)
    r = e.project((0, 0, 0))  # the centre: both ends of the minor axis
    assert len(r.points) == 2
    np.testing.assert_allclose(sorted(r.points[:, 1]), [-1, 1], atol=1e-15)
    curve = e.ellipse_curve()
    foot, u, _ = curve.project((5.0, 0.0, 0.0))
    np.testing.assert_allclose(foot, [3, 0, 0], atol=1e-9)


def test_gauss_and_transforms():
    a = [[2.0, 1.0], [1.0, 3.0]]
    np.testing.assert_allclose(gk.gauss(a, [3.0, 5.0]), [0.8, 1.4])
    x, st = gk.solve.solve_particular([[1.0, 1.0], [2.0, 2.0]], [1.0, 2.0])
    assert st.name == "MAINVALID"
    np.testing.assert_allclose(np.dot([[1.0, 1.0], [2.0, 2.0]], x), [1.0, 2.0])
    r = gk.rotation((0, 0, 1), PI / 2)
    np.testing.assert_allclose(gk.transform_points(r, (1, 0, 0)), [0, 1, 0], atol=1e-15)
    np.testing.assert_allclose(gk.matmul(gk.inverse(r), r), np.eye(4), atol=1e-15)


def test_solvers_find_the_roots():
    assert gk.newton_raphson(lambda x: x * x - 2, lambda x: 2 * x, 1.0) == pytest.approx(math.sqrt(2), rel=1e-15)
    assert gk.secant(lambda x: x ** 3 - 8, 1.0, 3.0) == pytest.approx(2.0, rel=1e-12)
    x = gk.newton(lambda v: [v[0] ** 2 + v[1] ** 2 - 4, v[0] - v[1]],
                  lambda v: [[2 * v[0], 2 * v[1]], [1, -1]], [1.0, 0.5])
    np.testing.assert_allclose(x, [math.sqrt(2), math.sqrt(2)], rtol=1e-12)


def test_split_and_concat_give_the_curve_back():
    curve = gk.circle_curve_through([(0, 0, 0), (4, 0, 0), (2, 2, 0)])
    a, b = curve.split(0.4)
    np.testing.assert_allclose(a.eval(1.0), curve.eval(0.4), atol=1e-12)
    np.testing.assert_allclose(b.eval(0.0), curve.eval(0.4), atol=1e-12)
    joined = a.concat(b)
    u = np.linspace(0, 1, 11)
    lo, hi = joined.range
    ju = lo + (hi - lo) * u
    for p in joined.eval(ju):  # every point on the circle of radius 2 about (2, 0)
        assert math.hypot(p[0] - 2, p[1]) == pytest.approx(2.0, abs=1e-12)
    rev = curve.reverse()
    np.testing.assert_allclose(rev.eval(0.25), curve.eval(0.75), atol=1e-13)
