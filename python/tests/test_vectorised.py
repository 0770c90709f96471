"""The array paths agree with a loop of single calls."""

import numpy as np

import geokern as gk


def _curve():
    # a rational cubic with an interior double knot
    cp = [(0, 0, 0), (1, 2, 0), (2, -1, 1), (3, 3, 0), (4, 0, 2), (5, 1, 0)]
    w = [1.0, 0.7, 1.3, 0.9, 1.1, 1.0]
    return gk.BspCurve.from_control_points(4, cp, [0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1], w)


def test_eval_of_an_array_equals_single_calls():
    curve = _curve()
    u = np.array([[0.0, 0.25, 0.5], [0.5000001, 0.9, 1.0]])
    got = curve.eval(u)
    assert got.shape == (2, 3, 3)
    for i, v in np.ndenumerate(u):
        np.testing.assert_array_equal(got[i], curve.eval(float(v)))
    d = curve.derivative(u.ravel(), order=2)
    for k, v in enumerate(u.ravel()):
        np.testing.assert_array_equal(d[k], curve.derivative(float(v), order=2))


def test_sampling_in_one_call_matches_evaluation():
    curve = _curve()
    pts = curve.sample(41)  # MAbcpyeval walks the range in C
    ref = np.array([curve.eval(float(u)) for u in np.linspace(0, 1, 41)])
    np.testing.assert_allclose(pts, ref, rtol=0, atol=1e-15)


def test_array_forms_of_vectors_transforms_and_functions():
    rng = np.random.default_rng(3)
    v = rng.normal(size=(20, 3))
    np.testing.assert_array_equal(gk.unit(v), [gk.unit(r) for r in v])
    np.testing.assert_array_equal(gk.length(v), [gk.length(r) for r in v])
    m = gk.matmul(gk.rotation((1, 2, 3), 0.7), gk.translation((1, -2, 0.5)))
    np.testing.assert_array_equal(gk.transform_points(m, v), [gk.transform_points(m, r) for r in v])
    x = rng.uniform(0.1, 10, size=7)
    np.testing.assert_array_equal(gk.sqrt(x), [gk.sqrt(t) for t in x])
    np.testing.assert_array_equal(gk.sin(x), [gk.sin(t) for t in x])
    e = gk.Conic(2.0, 1.0, centre=(1, 0, 0))
    t = rng.uniform(0, 6, size=9)
    np.testing.assert_array_equal(e.point(t), [e.point(float(a)) for a in t])
