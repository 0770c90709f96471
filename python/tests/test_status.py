"""The status word: failures raise with their code, informational codes are
returned."""

import math

import numpy as np
import pytest

import geokern as gk


@pytest.mark.parametrize("call, code, routine", [
    (lambda: gk.unit([0, 0, 0]), "MAZDIV", "MAunitvc"),
    (lambda: gk.sqrt(-4.0), "MANEGSQRT", "MAsqrt"),
    (lambda: gk.log(0.0), "MAFAIL", "MAlog"),
    (lambda: gk.circle_through([(0, 0, 0), (1, 1, 0), (2, 2, 0)]), "MAZDIV", "MAcrconstr"),
    (lambda: gk.inverse([[1, 2], [2, 4]]), "MAZDIV", "MAinvmx"),
    (lambda: gk.roots(np.ones(22)), "MAFAIL", "MArpoly"),
    (lambda: gk.BspCurve(2, [(0, 0, 0), (1, 0, 0)], [0, 0, 1, 1]).eval(math.nan), "MAOUTRANGE", "MAbcueval"),
])
def test_failures_raise_with_their_code(call, code, routine):
    with pytest.raises(gk.GeokernError) as info:
        call()
    e = info.value
    assert e.name == code and e.code == getattr(gk, code) and not e.code.ok
    assert e.routine == routine
    assert e.trace[-1] == (code, routine)  # the routine's own trace entry comes last


def test_a_failure_keeps_what_the_routine_returned_and_its_callees_trace():
    with pytest.raises(gk.GeokernError) as info:
        gk.exp(709.79)
    assert info.value.name == "MAOVFLW" and info.value.result == 3.4028234663852886e38
    with pytest.raises(gk.GeokernError) as info:
        gk.point_along([0, 0, 0], 2.0)
    assert info.value.trace == [("MAZDIV", "MAunitvc"), ("MAZDIV", "MAptonvc")]


def test_informational_codes_are_returned_not_raised():
    np.testing.assert_array_equal(gk.cross([1, 0, 0], [2, 0, 0]), [0, 0, 0])
    assert gk.last_status().name == "MADGNRT" and gk.last_status().informational
    r = gk.closest_points([(0, 0, 0), (1, 0, 0)], [(0, 1, 0), (1, 1, 0)])
    assert r.status.name == "MAPARALLEL" and r.status.ok
    n = gk.linear.nearest_point((0, 0, 0), [(1, 0, 0), (-1, 0, 0)])
    assert (n.status.name, n.index) == ("MAMULTSOLN", 1)
    gk.dot([1, 2, 3], [4, 5, 6])
    assert gk.last_status() == gk.MASUCC and not gk.last_status().informational


def test_an_exception_in_a_callback_reaches_the_caller():
    def f(x):
        raise KeyError("from the callback")

    with pytest.raises(KeyError, match="from the callback"):
        gk.newton_raphson(f, lambda x: 1.0, 1.0)


def test_the_status_names_come_from_the_header():
    assert gk.Status(0x08008009).name == "MASUCC"
    assert gk.Status(gk.MAMULTSOLN).informational
    assert not gk.Status(gk.MANOMEMORY).ok
