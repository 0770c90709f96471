"""Output sizes come from the header macros; the headers agree with the
library."""

import numpy as np
import pytest

import geokern as gk
from geokern import _core


def test_every_declared_routine_resolves_in_the_library():
    declared = [n for n in dir(gk.lib) if n.startswith("MA")]
    assert declared
    for name in declared:
        assert callable(getattr(gk.lib, name)), name


def test_size_macros_evaluate_as_in_c():
    S = gk.size_macro
    assert S("GK_MAPYTOBC_POLES")(1) == 2 and S("GK_MAPYTOBC_KNOTS")(5) == 7
    assert S("GK_BCUCOEFFS_SIZE")(4, 1) == 16 and S("GK_BCUCOEFFS_SIZE")(4, 0) == 12
    assert S("GK_MAPYFRAR_POINTS")(6) == 8
    assert S("GK_MABCCONCAT_POLES")(3, 7, 2, 4) == 33
    assert S("GK_MABCCONCAT_KNOTS")(3, 7, 2, 4) == 36
    # C integer division truncates toward zero
    assert _core.header.evaluate("-7 / 2", {}) == -3 and _core.header.evaluate("-7 % 2", {}) == -1


def test_outputs_fit_the_room_the_macros_give():
    S = gk.size_macro
    arc = gk.Conic(1.0, 1.0, sweep_angle=3.0)
    curve = arc.to_curve()
    assert curve.pole_count <= S("GK_MAARTOBC_MAX_POLES")
    pts = arc.polyline(0.5)  # floor(3.0 / 0.5) = 6 steps: 7 points, the end hit exactly
    assert len(pts) == 7
    np.testing.assert_allclose(pts[-1], arc.endpoints()[1], atol=1e-15)
    for step, code in ((0.0, "MAINVALID"), (np.nan, "MABADARG"), (1e-300, "MABADARG")):
        with pytest.raises(gk.GeokernError) as info:
            arc.polyline(step)
        assert info.value.name == code
    with pytest.raises(ValueError):
        arc.polyline(1e-7)  # 3e7 points: more than the Python side allocates


def test_a_count_beyond_the_room_is_caught():
    seq = gk.PointSeq(capacity=2)
    seq._c.count = 3
    with pytest.raises(RuntimeError):
        seq.points


def test_huge_arguments_do_not_wrap():
    with pytest.raises(OverflowError):
        gk.evalpoly(np.ones(40000), 1.0)


def test_every_declared_routine_has_a_pythonic_wrapper():
    import inspect

    from geokern import bspline, conic, elem, fit, linalg, linear, solve

    source = "".join(inspect.getsource(m) for m in (elem, linalg, solve, linear, conic, bspline, fit))
    declared = [n for n in dir(gk.lib) if n.startswith("MA")]
    missing = [n for n in declared if f'"{n}"' not in source]
    assert not missing, f"raw only: {missing}"


def test_a_surface_or_prism_beyond_its_room_is_caught():
    S = gk.size_macro
    room = gk.BspSurface._room(S("GK_MACNTOBS_POLES"), S("GK_MACNTOBS_U_KNOTS"), S("GK_MACNTOBS_V_KNOTS"),
                               S("GK_MACNTOBS_WEIGHTS"))
    room._c.u_pole_count, room._c.v_pole_count = 8, 2  # 16 poles in room for 14
    with pytest.raises(RuntimeError):
        room._adopt()
    prism = gk.CurvePrism(gk.BspCurve._room(S("GK_MACPFRLB_POLES"), S("GK_MACPFRLB_KNOTS")))
    prism._c.curve.order, prism._c.curve.pole_count, prism._c.curve.knot_count = 2, 6, 8
    with pytest.raises(RuntimeError):
        prism._adopt_curve()
