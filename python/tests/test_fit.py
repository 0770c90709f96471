"""Lines and circles tangent to curves, on cases with answers in closed form.
Each test needs its routine in the loaded library's headers."""

import math

import numpy as np
import pytest

import geokern as gk


def needs(*routines):
    missing = [r for r in routines if r not in gk.fit.available()]
    return pytest.mark.skipif(bool(missing), reason=f"{', '.join(missing)} not in this geokern")


def unit_circle(centre):
    return gk.Conic(1.0, 1.0, centre=centre).ellipse_curve()


@needs("MAult2bc")
def test_common_tangent_of_two_circles():
    # radius 1 about the origin, radius 2 about (6, 0, 0): the outer tangent
    # above touches at c_i + r_i n with 6 n.x = 1 - 2
    arcs = [gk.Conic(r, r, centre=cx, start_angle=math.pi / 6, sweep_angle=2 * math.pi / 3).to_curve()
            for r, cx in ((1.0, (0, 0, 0)), (2.0, (6, 0, 0)))]
    line = gk.fit.common_tangent(arcs[0], arcs[1], 0.4, 0.45)
    phi = math.acos(-1.0 / 6.0)
    n = np.array([math.cos(phi), math.sin(phi), 0.0])
    ends = line.segment.eval([0.0, 1.0])
    np.testing.assert_allclose(ends, [n, (6, 0, 0) + 2 * n], atol=1e-7)
    np.testing.assert_allclose(arcs[0].eval(line.u1), ends[0], atol=1e-12)
    np.testing.assert_allclose(arcs[1].eval(line.u2), ends[1], atol=1e-12)


@needs("MAulttobc")
def test_tangent_from_a_point():
    circle = unit_circle((0, 0, 0))
    line = gk.fit.tangent_from_point(circle, (0, 3, 0), 0.2)
    p = line.segment.eval(1.0)
    np.testing.assert_allclose(p, [math.sqrt(8) / 3, 1 / 3, 0], atol=1e-9)


@needs("MAct2bc", "MAct3bc")
def test_circles_tangent_to_the_sides_of_a_triangle():
    sides = [gk.segment((0, 0, 0), (4, 0, 0)), gk.segment((0, 0, 0), (0, 3, 0)),
             gk.segment((4, 0, 0), (0, 3, 0))]
    two = gk.fit.circle_tangent_to_two(sides[0], sides[1], (1, 0, 0), (0, 1, 0), 1.0)
    pts = two.curve.sample(16)
    np.testing.assert_allclose(np.hypot(pts[:, 0] - 1, pts[:, 1] - 1), 1.0, atol=1e-9)
    three = gk.fit.circle_tangent_to_three(sides, [(1.2, 0, 0), (0, 0.8, 0), (1.7, 1.9, 0)])
    assert three.radius == pytest.approx(1.0, abs=1e-9)  # the incircle: (3 + 4 - 5) / 2
    np.testing.assert_allclose(three.centre, [1, 1, 0], atol=1e-9)
