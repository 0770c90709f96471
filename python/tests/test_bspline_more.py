"""Knot and pole forms, homogeneous derivatives, curve queries, the cubic
history and bounded least squares, against the answers of the C tests."""

import math

import numpy as np
import pytest

import geokern as gk

B = gk.bspline
S = gk.size_macro


@pytest.mark.parametrize("k, periodic, interior, want", [
    (4, False, [0.25, 0.5, 0.75], [0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1]),
    (4, True, [0.25, 0.5, 0.75], [-0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75]),
    (4, True, [], [-3, -2, -1, 0, 1, 2, 3, 4]),
    (5, True, [0.5], [-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3]),
    (2, False, [], [0, 0, 1, 1]),
])
def test_knot_expansion_and_back(k, periodic, interior, want):
    knots = B.expand_knots(k, interior, periodic)
    assert knots.size == S("GK_BCUKEXPAND_KNOTS")(k, len(interior))  # the count reported fits the room
    np.testing.assert_array_equal(knots, want)
    np.testing.assert_array_equal(B.unexpand_knots(k, knots), interior)


def test_knot_forms_refuse_impossible_counts():
    with pytest.raises(gk.GeokernError) as info:
        B.expand_knots(0, [0.5])
    assert info.value.name == "MABADARG"
    with pytest.raises(gk.GeokernError) as info:
        B.unexpand_knots(4, [0, 0, 0, 1, 1, 1])  # fewer than 2k knots
    assert info.value.name == "MABADARG"


def test_cubic_polygon_wraps_one_in_front_and_two_behind():
    A, Bp, C, D = (1, 0, 0), (0, 1, 0), (-1, 0, 0), (0, -1, 0)
    poles, weights = B.expand_poles(4, [A, Bp, C, D, A], [1, 2, 3, 4, 1])
    assert len(poles) == S("GK_BCUPEXPAND_POLES")(4, 5) == 7
    np.testing.assert_array_equal(poles, [D, A, Bp, C, D, A, Bp])
    np.testing.assert_array_equal(weights, [4, 1, 2, 3, 4, 1, 2])
    back, wback = B.unexpand_poles(4, poles, weights)
    np.testing.assert_array_equal(back, [A, Bp, C, D, A])
    np.testing.assert_array_equal(wback, [1, 2, 3, 4, 1])
    plain, none = B.expand_poles(3, [A, Bp, C, A])
    assert none is None and len(plain) == 5
    with pytest.raises(gk.GeokernError) as info:
        B.expand_poles(1, [A, Bp])
    assert info.value.name == "MABADARG"


@pytest.mark.parametrize("k, periodic, poles, want", [
    (4, False, 7, [0.25, 0.5, 0.75]), (4, False, 4, []), (4, True, 5, [0.25, 0.5, 0.75]), (4, True, 2, []),
])
def test_uniform_interior_knots(k, periodic, poles, want):
    np.testing.assert_array_equal(B.uniform_knots(k, poles, periodic), want)


def test_uniform_knots_refuse_too_few_poles():
    with pytest.raises(gk.GeokernError) as info:
        B.uniform_knots(4, 3)
    assert info.value.name == "MAFAIL"


def _surface(boundaries=None):
    return gk.BspSurface(3, 4, np.zeros((6, 9, 3)), np.r_[np.zeros(3), np.linspace(0, 1, 8)[1:-1], np.ones(3)],
                         np.r_[np.zeros(4), np.linspace(0, 1, 4)[1:-1], np.ones(4)],
                         boundary_point_counts=boundaries)


def test_surface_size_figure():
    assert _surface([7, 11, 2]).size_figure((100, 1000)) == 3 + 100 + 1000 + 5 * 9 + 20 + 17 * 4 + 68
    assert _surface().size_figure((100, 1000)) == 100 + 1000 + 45 + 68 + 68
    with pytest.raises(gk.GeokernError) as info:
        _surface().size_figure((2**31 - 1, 1))
    assert info.value.name == "MABADARG"


def test_homogeneous_derivatives_agree_with_the_geometric_ones():
    cp = [(0, 0, 0), (1, 2, 0), (3, 2, 1), (4, 0, 0)]
    poly = gk.BspCurve(4, cp, [0, 0, 0, 0, 1, 1, 1, 1])
    u = np.array([0.1, 0.5, 0.9])
    d = poly.homogeneous_derivative(u)
    np.testing.assert_array_equal(d[:, :3], poly.derivative(u))
    np.testing.assert_array_equal(d[:, 3], 0.0)  # no weight on a polynomial curve
    np.testing.assert_array_equal(poly.homogeneous_derivative(u, 2)[:, :3], poly.derivative(u, 2))
    # a rational quarter circle: (Pw' w - Pw w') / w^2 is the geometric derivative
    arc = gk.Conic(1.0, 1.0, sweep_angle=math.pi / 2).to_curve()
    h, dh = arc.homogeneous(0.3), arc.homogeneous_derivative(0.3)
    np.testing.assert_allclose((dh[:3] * h[3] - h[:3] * dh[3]) / h[3] ** 2, arc.derivative(0.3), atol=1e-14)


def test_unit_vector_derivative_matches_a_difference():
    v, dv, h = np.array([1.0, 2.0, -0.5]), np.array([0.3, -0.1, 0.7]), 1e-6
    want = (gk.unit(v + h * dv) - gk.unit(v - h * dv)) / (2 * h)
    np.testing.assert_allclose(B.unit_vector_derivative(v, dv), want, atol=1e-9)
    with pytest.raises(gk.GeokernError) as info:
        B.unit_vector_derivative(v, dv, length=0.0)
    assert info.value.name == "MAZDIV"


def test_segments_from_curves_and_lines():
    line = gk.segment((0, 0, 0), (4, 0, 0))
    t = line.tangent_segment((1, 2, 0))
    np.testing.assert_allclose(t.poles, [[1, 0, 0], [2, 0, 0]], atol=1e-9)
    p = line.perpendicular_segment((1, 2, 0), (0, 0, 1))
    np.testing.assert_allclose(p.poles[0], [1, 2, 0])  # from the point itself
    np.testing.assert_allclose(np.abs(p.poles[1] - p.poles[0]), [0, 1, 0], atol=1e-12)
    with pytest.raises(gk.GeokernError) as info:
        line.perpendicular_segment((1, 2, 0), (1, 0, 0))
    assert info.value.name == "MAZDIV"
    c = gk.Line((1, 2, 3), (4, 5, 6)).to_curve()
    assert (c.order, c.pole_count, c.knot_count) == (2, S("GK_MA2PTTOBC_POLES"), S("GK_MA2PTTOBC_KNOTS"))
    np.testing.assert_array_equal(c.poles, [[1, 2, 3], [4, 5, 6]])


def test_a_crossing_line_meets_the_curve():
    curve = gk.BspCurve(4, [(0, 0, 0), (1, 3, 0), (3, 3, 1), (4, 0, 0)], [0, 0, 0, 0, 1, 1, 1, 1])
    hit = curve.eval(0.35)
    r = curve.project_line([hit + (-2, 1, 3), hit + (4, -2, -6)], tol=1e-12)
    assert np.linalg.norm(r.on_line - r.on_curve) <= 1e-10
    assert r.u == pytest.approx(0.35, abs=1e-9) and r.s == pytest.approx(1 / 3, abs=1e-9)


@pytest.mark.parametrize("x, periodic, lo, hi, frac, want_x, want_frac", [
    (0.4, 0, 0, 1, 0, 0.4, 0), (150, 0, 0, 1, 0, 1.0, 0.2), (-150, 1, 0, 1, 0.4, 0.4, 0.6000000000000001),
    (-0.25, 1, 0, 1, 0, 0.75, 0), (7.25, 1, 2, 4, 0, 3.25, 0), (7.25, 0, 2, 4, 0, 4.0, 0),
])
def test_parameter_adjustment(x, periodic, lo, hi, frac, want_x, want_frac):
    out, f = B.adjust_parameters([x], [lo], [hi], [periodic], [frac])
    assert (out[0], f[0]) == (want_x, want_frac)


def test_parameter_adjustment_fails_when_the_restarts_are_spent():
    with pytest.raises(gk.GeokernError) as info:
        B.adjust_parameters([150.0, 0.5], [0, 0], [1, 1], [0, 0], [1.0, 0])
    assert info.value.name == "MAFAIL"


@pytest.mark.parametrize("u, segment, fraction", [(0.0, 1, 0.0), (2.5, 2, 0.75), (3.0, 3, 0.0), (4.0, 3, 1.0)])
def test_polyline_parameters(u, segment, fraction):
    c = gk.BspCurve(2, [(0, 0, 0), (1, 0, 0), (1, 1, 0), (2, 1, 0)], [0, 0, 1, 3, 4, 4])
    assert c.segment_of(u) == (segment, fraction)


def test_polyline_parameters_refuse_other_curves():
    with pytest.raises(gk.GeokernError) as info:
        gk.BspCurve(4, [(0, 0, 0), (1, 0, 0), (1, 1, 0), (2, 1, 0)], [0, 0, 0, 0, 1, 1, 1, 1]).segment_of(0.5)
    assert info.value.name == "MABADARG"


def test_ellipse_properties_of_quarter_arcs():
    h = math.sqrt(0.5)
    quarter = gk.BspCurve.from_control_points(3, [(2, 0, 0), (2, 1, 0), (0, 1, 0)], [0, 0, 0, 1, 1, 1], [1, h, 1])
    p = quarter.ellipse_properties()
    np.testing.assert_allclose(p.centre, [0, 0, 0], atol=1e-14)
    assert (p.semi_major, p.semi_minor) == (pytest.approx(2.0, abs=1e-14), pytest.approx(1.0, abs=1e-14))
    assert abs(p.axis_point[0]) == pytest.approx(2.0, abs=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        gk.segment((0, 0, 0), (1, 0, 0)).ellipse_properties()
    assert info.value.name == "MAFAIL"


def test_history_of_even_steps_on_a_line_gives_the_line_in_thirds():
    d = np.array([2, 1, -2]) / 3
    pts = np.array([(1, -2, 0) + 3 * i * d for i in range(6)])
    h = B.CubicHistory(pts)
    assert h.lengths.size == S("GK_CSHIST_CHORDS")
    np.testing.assert_allclose(h.lengths, 3.0, atol=1e-14)
    np.testing.assert_allclose(h.slopes, [d] * 5, atol=1e-15)
    np.testing.assert_allclose(h.tangents, [d, d], atol=1e-15)
    coeffs = h.coefficients()
    np.testing.assert_allclose(coeffs[:, :2], 0.0, atol=1e-15)
    bez = h.bezier()
    assert (bez.order, bez.pole_count) == (4, S("GK_MACSTOBEZ_POLES"))
    np.testing.assert_allclose(bez.poles, [pts[2] + f * (pts[3] - pts[2]) for f in (0, 1 / 3, 2 / 3, 1)], atol=1e-14)


def test_sliding_the_history_equals_restarting_on_the_shifted_points():
    rng = np.random.default_rng(5)
    pts = rng.normal(size=(7, 3))
    slid = B.CubicHistory(pts[:6]).advance(pts[6])
    fresh = B.CubicHistory(pts[1:])
    for name in ("lengths", "slopes", "tangents"):
        np.testing.assert_allclose(getattr(slid, name), getattr(fresh, name), atol=1e-15)
    np.testing.assert_array_equal(slid.points, pts[1:])


def test_zero_chord_gives_a_constant_segment():
    coeffs = [0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 3]
    bez = B.cubic_to_bezier(coeffs, 0.0)
    np.testing.assert_array_equal(bez.poles, [[1, 2, 3]] * 4)
    with pytest.raises(ValueError):
        B.cubic_to_bezier(coeffs[:8], 1.0)


def test_bounded_least_squares_across_a_periodic_wrap():
    t = 0.5 * np.arange(6)
    y = 2.0 * np.cos(t + 5.9)
    seen = []

    def F(x):
        seen.append(x.copy())
        return x[0] * np.cos(t + x[1]) - y

    def J(x):
        return np.column_stack([np.cos(t + x[1]), -x[0] * np.sin(t + x[1])])

    x = gk.least_squares(F, J, [1.5, 0.3], [0, 0], [10, 2 * math.pi], [0, 1], tol=(1e-14, 1e-9), maxit=60)
    np.testing.assert_allclose(x, [2.0, 5.9], atol=1e-9)
    assert all(0 <= p[1] < 2 * math.pi for p in seen[1:])  # every point the library evaluated is in range


def test_least_squares_out_of_reach_raises_with_the_best_point():
    with pytest.raises(gk.GeokernError) as info:
        gk.least_squares(lambda x: x - 5.0, lambda x: [[1.0]], [1.0], [0.0], [2.0], maxit=5)
    assert info.value.name == "MAINVALID"
    assert info.value.solution.tolist() == [2.0]
    with pytest.raises(ZeroDivisionError):
        gk.least_squares(lambda x: [1 / 0], lambda x: [[1.0]], [1.0], [0.0], [2.0], m=1)
