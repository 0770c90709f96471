"""geokern for Python: the geometry library through its C interface.

    import geokern as gk
    c = gk.circle_through([(0, 0, 0), (2, 0, 0), (1, 1, 0)])
    curve = c.to_curve()
    curve.eval([0.0, 0.5, 1.0])

The C library is loaded through cffi from the declarations of its public
headers (see geokern._loader for where both are looked up). Every routine
stores a status word: a failure raises GeokernError with the code and its
name; informational codes (MADGNRT, MAPARALLEL, MAMULTSOLN) are returned
(in a result's `status`, or by last_status()), never raised. Every output
array is sized from the size macros of the public headers.

The raw routines are at geokern.lib (cffi, unchecked: the caller sizes
every array); geokern.call(name, *args) calls one and checks its status.
"""

from __future__ import annotations

from . import _core
from ._core import GeokernError, Status, call, ffi, last_status, lib, size_macro
from ._loader import LoadError
from .records import (TWO_PI, Angle, BspCurve, BspSurface, Cone, Conic, CurvePrism, Line, LocalBox, Plane,
                      Point3, PointSeq, PolyPrism)
from . import bspline, conic, elem, fit, linalg, linear, solve
from .elem import (absolute, acos, asin, atan, atan2, cos, deg2rad, evalpoly, exp, log, power,
                   rad2deg, sin, sincos, sqrt)
from .linalg import (add, angle, angle3, angle_about, cross, dot, identity, inverse, length, matmul,
                     matrix_type, point_along, reflection, rotation, rotation_to_z, scale, sub,
                     transform_points, translation, transpose, triple, unit)
from .solve import gauss, least_squares, newton, newton_raphson, roots, secant
from .linear import (centroid, closest_points, distance, intersect_line_plane, intersect_lines,
                     plane_from_points, polygon_area)
from .conic import arc_curve, arc_curve_through, circle, circle_curve_through, circle_through, ellipse
from .bspline import polyline, segment

for _name, _value in vars(_core).items():
    if _name.startswith("MA") and isinstance(_value, int):
        globals()[_name] = _value

library_path = _core._L.library_path
include_dirs = _core._L.include_dirs

# -- methods on the records ------------------------------------------------------

BspCurve.eval = bspline.evaluate
BspCurve.homogeneous = bspline.homogeneous
BspCurve.derivative = bspline.derivative
BspCurve.tangent = bspline.tangent
BspCurve.normal = bspline.normal
BspCurve.sample = bspline.sample
BspCurve.endpoints = bspline.endpoints
BspCurve.midpoint = bspline.midpoint
BspCurve.length = bspline.length
BspCurve.project = lambda self, pt, tol=1e-10: bspline.project(pt, self, tol)
BspCurve.reverse = bspline.reverse
BspCurve.split = bspline.split
BspCurve.bezier_pieces = bspline.bezier_pieces
BspCurve.concat = bspline.concat
BspCurve.is_cyclic = bspline.is_cyclic
BspCurve.to_conic = conic.from_curve

Conic.point = conic.point_at_angle
Conic.angle_of = conic.angle_of_point
Conic.area = conic.area
Conic.extents = conic.extents
Conic.endpoints = conic.endpoints
Conic.project = lambda self, pt, whole=None: conic.project(pt, self, whole)
Conic.transform = conic.transform
Conic.to_curve = conic.to_curve
Conic.ellipse_curve = conic.ellipse_to_curve
Conic.polyline = conic.polyline

Line.point = linear.point_at
Line.project = lambda self, pt, segment=False: linear.project_to_line(pt, self, segment)
Line.distance_to = lambda self, pt, segment=False: linear.line_distance(pt, self, segment)
Plane.project = lambda self, pt: linear.project_to_plane(pt, self)
Plane.distance_to = lambda self, pt: linear.plane_distance(pt, self)
LocalBox.outline = linear.box_outline
LocalBox.extents = linear.box_extents
LocalBox.transform = lambda self, m: linalg.transform_box(self, m)
LocalBox.to_prism = linear.curve_prism_from_box
LocalBox.nearest = lambda self, pt: linear.nearest_on_box(pt, self)
LocalBox.contains = lambda self, pt, tol=1e-9: linear.point_in_box(pt, self, tol)
Line.transform = lambda self, m: linalg.transform_line(self, m)
Line.to_curve = bspline.line_to_curve
PolyPrism.extents = linear.poly_prism_extents
CurvePrism.extents = linear.curve_prism_extents
CurvePrism.transform = linear.transform_curve_prism
Cone.to_surface = conic.cone_to_surface
BspSurface.size_figure = bspline.surface_size

BspCurve.homogeneous_derivative = bspline.homogeneous_derivative
BspCurve.project_line = lambda self, line, tol=1e-10: bspline.project_line(line, self, tol)
BspCurve.tangent_segment = bspline.tangent_segment
BspCurve.perpendicular_segment = bspline.perpendicular_segment
BspCurve.segment_of = bspline.segment_of
BspCurve.ellipse_properties = bspline.ellipse_properties
BspCurve.in_plane = bspline.in_plane
BspCurve.pole_extents = linear.pole_extents

Conic.angle_of_local = conic.angle_of_local_point
Conic.contains_angle_of = conic.point_on_arc
Conic.degenerate_segment = conic.degenerate_segment
Conic.full_arc = conic.full_arc
Conic.normal_feet = conic.normal_feet
Conic.project_line = lambda self, line, whole=None: conic.project_line(line, self, whole)
Conic.line_extrema = lambda self, line: conic.line_extrema(line, self)
Conic.new_axes = lambda self, m: linalg.new_axes(self, m)

try:
    from . import plot
except ImportError:  # matplotlib is not installed: no plotting helpers
    plot = None
else:
    BspCurve.plot = lambda self, ax=None, **kw: plot.plot_curve(self, ax, **kw)
    Conic.plot = lambda self, ax=None, **kw: plot.plot_conic(self, ax, **kw)
    Line.plot = lambda self, ax=None, **kw: plot.plot_line(self, ax, **kw)
