"""Lines and circles tangent to or constrained by curves.

These wrap the fitting routines the loaded library declares in its headers;
`available()` names the ones present (a library built before a routine
existed simply lacks its wrapper's routine, and calling the wrapper then
raises NotImplementedError).
"""

from __future__ import annotations

from collections import namedtuple

import numpy as np

from . import _core as c
from .records import BspCurve

ffi = c.ffi
S = c.size_macro

TangentLine = namedtuple("TangentLine", "segment u1 u2")
TangentCircle = namedtuple("TangentCircle", "curve u radius centre")

_ROUTINES = ("MAulabcabc", "MAulpbcabc", "MAultbcabc", "MAulp2bc", "MAult2bc", "MAultbcpbc",
             "MAulatobc", "MAulptobc", "MAulttobc", "MAct2bc", "MAct3bc", "MAat3bc")


def available():
    """The fitting routines the loaded library declares."""
    return [r for r in _ROUTINES if hasattr(c.lib, r)]


def _need(routine):
    if not hasattr(c.lib, routine):
        raise NotImplementedError(f"{routine} is not in the loaded geokern")


def _seg_room():
    return BspCurve._room(S("GK_MAUL_SEG_POLES"), S("GK_MAUL_SEG_KNOTS"))


def _two_curve(routine, curve1, curve2, u1, u2, *angles):
    _need(routine)
    seg = _seg_room()
    o1, o2 = ffi.new("double *"), ffi.new("double *")
    c.call(routine, curve1._c, curve2._c, c.dbl(u1), c.dbl(u2), *[c.dbl(a) for a in angles], o1, o2, seg._c)
    return TangentLine(seg._adopt(), o1[0], o2[0])


def common_tangent(curve1, curve2, u1, u2) -> TangentLine:
    """The segment tangent to both curves, from start parameters u1, u2 (MAult2bc)."""
    return _two_curve("MAult2bc", curve1, curve2, u1, u2)


def common_perpendicular(curve1, curve2, u1, u2) -> TangentLine:
    """The common perpendicular of two curves (MAulp2bc)."""
    return _two_curve("MAulp2bc", curve1, curve2, u1, u2)


def line_at_angles(curve1, curve2, u1, u2, alpha1, alpha2) -> TangentLine:
    """The segment at alpha1 with curve 1 and alpha2 with curve 2 (MAulabcabc)."""
    return _two_curve("MAulabcabc", curve1, curve2, u1, u2, alpha1, alpha2)


def _from_point(routine, curve, q, u, *angles):
    _need(routine)
    seg = _seg_room()
    out = ffi.new("double *")
    c.call(routine, curve._c, c.pt(q), c.dbl(u), *[c.dbl(a) for a in angles], out, seg._c)
    return TangentLine(seg._adopt(), out[0], None)  # u1: the curve's parameter


def tangent_from_point(curve, q, u) -> TangentLine:
    """The segment from q tangent to the curve, from start parameter u (MAulttobc)."""
    return _from_point("MAulttobc", curve, q, u)


def perpendicular_from_point(curve, q, u) -> TangentLine:
    """The segment from q perpendicular to the curve (MAulptobc)."""
    return _from_point("MAulptobc", curve, q, u)


def circle_tangent_to_two(curve1, curve2, p1, p2, radius, normal=(0, 0, 1)) -> TangentCircle:
    """The circle of `radius` tangent to two curves near p1 and p2 (MAct2bc)."""
    _need("MAct2bc")
    circle = BspCurve._room(S("GK_CIRCLE_CURVE_POLES"), S("GK_CIRCLE_CURVE_KNOTS"), S("GK_CIRCLE_CURVE_POLES"))
    u = np.zeros(2)
    c.call("MAct2bc", curve1._c, curve2._c, c.pt(p1), c.pt(p2), c.dbl(radius), c.pt(normal), c.i32(0),
           c.dbl_ptr(u), circle._c)
    return TangentCircle(circle._adopt(), u, float(radius), None)


def _three(routine, room, curves, near, normal, tol):
    _need(routine)
    if len(curves) != 3 or len(near) != 3:
        raise ValueError("three curves and three points near the tangencies")
    out = BspCurve._room(*room)
    u, r, centre = np.zeros(3), ffi.new("double *"), c.pt_out()
    c.call(routine, *[k._c for k in curves], *[c.pt(p) for p in near], c.pt(normal), c.dbl(tol),
           c.dbl_ptr(u), out._c, r, centre)
    return TangentCircle(out._adopt(), u, r[0], c.arr(centre))


def circle_tangent_to_three(curves, near, normal=(0, 0, 1), tol=1e-10) -> TangentCircle:
    """The circle tangent to three curves near the three points (MAct3bc)."""
    room = (S("GK_CIRCLE_CURVE_POLES"), S("GK_CIRCLE_CURVE_KNOTS"), S("GK_CIRCLE_CURVE_POLES"))
    return _three("MAct3bc", room, curves, near, normal, tol)


def arc_tangent_to_three(curves, near, normal=(0, 0, 1), tol=1e-10) -> TangentCircle:
    """The arc through the three tangent points of MAct3bc (MAat3bc)."""
    room = (S("GK_ARC_CURVE_POLES"), S("GK_ARC_CURVE_KNOTS"), S("GK_ARC_CURVE_POLES"))
    return _three("MAat3bc", room, curves, near, normal, tol)
