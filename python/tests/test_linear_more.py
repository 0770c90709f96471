"""Points, lines, planes, polygons, boxes and prisms, against the answers of
the C tests."""

import math

import numpy as np
import pytest

import geokern as gk

L = gk.linear
X = [(0, 0, 0), (1, 0, 0)]  # the x axis
CUBE = gk.LocalBox((0, 0, 0), (2, 2, 2))


def test_squared_and_plain_distances():
    assert L.distance2((1, 2, 3), (4, 6, 3)) == 25.0
    assert L.line_distance2((3, 4, 0), X) == 16.0
    assert L.line_distance2((3, 4, 0), X, segment=True) == 20.0  # to the end (1, 0, 0)
    assert L.line_line_distance(X, [(0, 0, 2), (0, 1, 2)]) == 2.0
    assert L.line_line_distance(X, [(0, 0, 2), (0, 1, 2)], squared=True) == 4.0
    assert L.polyline_distance2((1, 1, 0), [(0, 0, 0), (2, 0, 0), (2, 2, 0)]) == 1.0
    assert L.plane_distance2((1, 2, 5), gk.Plane((0, 0, 2), (0, 0, 1))) == 9.0


def test_line_and_segment_clamp_to_the_segment_end():
    r = L.closest_line_segment(X, [(3, 1, 0), (3, 5, 0)])
    np.testing.assert_array_equal(r.p2, [3, 1, 0])
    np.testing.assert_array_equal(r.p1, [3, 0, 0])
    assert (r.t1, r.t2) == (3.0, 0.0)


def test_offsets_perpendiculars_and_points_along():
    a, b = L.offset_lines([(0, 0, 0), (2, 0, 0)], 1.5, (0, 0, 3))
    np.testing.assert_array_equal(a.to_array(), [[0, 1.5, 0], [2, 1.5, 0]])
    np.testing.assert_array_equal(b.to_array(), [[0, -1.5, 0], [2, -1.5, 0]])
    with pytest.raises(gk.GeokernError) as info:
        L.offset_lines([(0, 0, 0), (2, 0, 0)], 1.5, (5, 0, 0))
    assert info.value.name == "MAZDIV" and info.value.trace[-2:] == [("MAZDIV", "MAlpfrln"), ("MAZDIV", "MAlnoffset")]
    p = L.perpendicular([(1, 1, 1), (1, 1, 4)], (5, 5, 5), (2, 0, 0))
    np.testing.assert_array_equal(p.to_array(), [[5, 5, 5], [5, 4, 5]])
    line = [(1, 0, 0), (4, 4, 0)]
    np.testing.assert_allclose(L.point_along_line(line, (1, 0, 0), 2.0), [2.2, 1.6, 0], atol=1e-14)
    np.testing.assert_allclose(L.point_along_line(line, (2.5, 2, 0), 1.0, sign=-1), [1.9, 1.2, 0], atol=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        L.point_along_line([(1, 1, 1), (1, 1, 1)], (0, 0, 0), 1.0)
    assert info.value.name == "MAFAIL"


def test_lines_and_segments_at_angles():
    line = L.line_at_angle((1, 1, 0), 2.0, math.pi / 2)
    np.testing.assert_allclose(line.to_array(), [[1, 1, 0], [1, 3, 0]], atol=1e-15)
    seg = L.segment_at_angle(X, (2, 0, 0), math.pi / 2, 3.0)
    assert (seg.order, seg.pole_count, seg.knot_count) == (2, 2, 4)
    np.testing.assert_allclose(seg.poles, [[2, 0, 0], [2, 3, 0]], atol=1e-15)
    to = L.segment_at_angle_to(X, (2, 0, 0), (5, 4, 0), math.pi / 4)
    # the 45-degree segment ends abreast of the target: the foot of (5, 4) on y = x - 2
    np.testing.assert_allclose(to.poles[1], [5.5, 3.5, 0], atol=1e-12)


def test_bisector_of_two_lines():
    b = L.bisector([(0, 0, 0), (2, 0, 0)], [(0, 0, 0), (0, 3, 0)])
    np.testing.assert_allclose(b.to_array(), [[0, 0, 0], [1, 1, 0]], atol=1e-15)  # unit(end1) + unit(end2)
    with pytest.raises(gk.GeokernError) as info:
        L.bisector(X, [(0, 1, 1), (1, 1, 1)])
    assert info.value.name == "MAFAIL"


def test_planes_lines_and_segments():
    plane = gk.Plane((0, 0, 2), (0, 0, 1))
    M = L.parallel_projection((1, 0, 1), plane)
    np.testing.assert_allclose(gk.transform_points(M, (0, 0, 0)), [2, 0, 2], atol=1e-14)
    r = L.closest_line_plane([(0, 0, 0), (0, 0, 1)], plane)
    np.testing.assert_array_equal(r.p1, [0, 0, 2])
    assert r.t1 == 2.0 and r.status == gk.MASUCC
    assert L.closest_line_plane(X, plane).status.name == "MAPARALLEL"
    hit = L.intersect_segment_plane([(0, 0, 0), (0, 0, 4)], plane)
    assert hit.t == 0.5
    with pytest.raises(gk.GeokernError) as info:
        L.intersect_segment_plane([(0, 0, 0), (0, 0, 1)], plane)
    assert info.value.name == "MANOSOLN"
    perp = L.perpendicular_to_segment([(0, 0, 0), (4, 0, 0)], (1, 3, 0))
    np.testing.assert_array_equal(perp.poles, [[1, 3, 0], [1, 0, 0]])
    with pytest.raises(gk.GeokernError) as info:
        L.perpendicular_to_segment([(0, 0, 0), (4, 0, 0)], (5, 3, 0))
    assert info.value.name == "MANOSOLN"


def test_exact_and_least_squares_planes():
    pts = [(0, 0, 1), (1, 0, 1), (0, 1, 1), (1, 1, 1)]
    for fit in (L.exact_plane, L.least_squares_plane):
        p = fit(pts)
        assert abs(p.normal[2]) == pytest.approx(1.0, abs=1e-14)
        assert L.plane_distance(p.point, gk.Plane((0, 0, 1), (0, 0, 1))) == pytest.approx(0.0, abs=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        L.exact_plane([(0, 0, 0), (1, 1, 1), (2, 2, 2)])
    assert info.value.name == "MAZDIV"
    with pytest.raises(gk.GeokernError) as info:
        L.least_squares_plane([(0, 0, 0), (1, 0, 0)])
    assert info.value.name == "MAFAIL"


def test_planes_against_point_sets_boxes_and_curves():
    plane = gk.Plane((0, 0, 0), (0, 0, 1))
    assert L.points_in_plane([(0, 0, 0), (3, 1, 0.05)], plane, 0.1)
    assert not L.points_in_plane([(0, 0, 0), (3, 1, 0.5)], plane, 0.1)
    flat = gk.LocalBox((0, 0, 0), (1, 1, 0))
    assert L.box_in_plane(flat, plane) and not L.box_in_plane(CUBE, plane)
    assert L.plane_meets_box(gk.Plane((0, 0, 1), (0, 0, 1)), CUBE)
    assert not L.plane_meets_box(gk.Plane((0, 0, 5), (0, 0, 1)), CUBE)
    assert gk.segment((0, 0, 0), (4, 1, 0)).in_plane(plane)
    assert not gk.segment((0, 0, 0), (4, 1, 1)).in_plane(plane)


@pytest.mark.parametrize("pt, tol, pos", [
    ((1, 1, 0), 0.0, 1), ((0, 0, 0), 0.0, 0), ((1, 1.95, 0), 0.1, 0), ((1, 1.85, 0), 0.1, 1),
    ((2.5, 1, 0), 0.0, -1), ((1, 1, 1.0), 0.5, -1), ((1, 1, 0.3), 0.5, 1),
])
def test_point_in_polygon(pt, tol, pos):
    square = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 0)]
    assert L.point_in_polygon(pt, square, tol) == (pos, gk.MASUCC)


def test_point_in_polygon_of_collinear_vertices_is_degenerate():
    pos, st = L.point_in_polygon((0.5, 0.55, 0), [(0, 0, 0), (1, 1, 0), (2, 2, 0), (0, 0, 0)], 0.1)
    assert (pos, st.name) == (0, "MADGNRT")


def test_point_in_a_placed_box():
    # [0,2] x [0,1] x [0,3] turned a quarter about z and moved by (5, 5, 5)
    box = gk.LocalBox((0, 0, 0), (2, 1, 3), [0, -1, 0, 5, 1, 0, 0, 5, 0, 0, 1, 5, 0, 0, 0, 1])
    world = lambda x, y, z: (5 - y, 5 + x, 5 + z)  # noqa: E731
    for pt, want in ((world(1, 0.5, 1.5), (True, False)), (world(1, 0.995, 1.5), (True, True)),
                     (world(1, 0.5, -0.005), (True, True)), (world(2.02, 0.5, 1.5), (False, False))):
        assert box.contains(pt, 0.01) == want, pt


def test_line_against_polylines_and_point_sets():
    r = L.closest_line_polyline([(0, 3, 0), (1, 3, 0)], [(0, 0, 0), (2, 0, 0), (2, 2, 0)])
    np.testing.assert_array_equal(r.on_polyline, [2, 2, 0])
    assert (r.index, r.seg_t) == (2, 1.0)
    n = L.nearest_point_to_line(X, [(0, 3, 0), (5, 0.5, 0.5), (1, -1, 0)])
    assert n.index == 2 and n.status == gk.MASUCC
    np.testing.assert_array_equal(n.on_line, [5, 0, 0])
    tie = L.nearest_point_to_line(X, [(0, 1, 0), (3, -1, 0)])
    assert (tie.index, tie.status.name) == (1, "MAMULTSOLN")


def test_projections_onto_faces_and_boxes():
    face = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 0)]
    closest, normal = L.nearest_on_face((1, 1, 3), face)
    np.testing.assert_allclose(closest, [1, 1, 0], atol=1e-15)
    assert abs(normal[2]) == pytest.approx(1.0)  # fitted and written back
    np.testing.assert_allclose(L.nearest_on_face((5, 1, 3), face, (0, 0, 1))[0], [2, 1, 0], atol=1e-15)
    r = L.closest_line_face([(1, 1, -1), (1, 1, 1)], face, (0, 0, 1))
    assert r.hit and r.t == pytest.approx(0.5)
    np.testing.assert_allclose(r.on_face, [1, 1, 0], atol=1e-15)
    for pt, code, want in (((1, 1, 1), "MAMULTSOLN", (1, 1, 0)), ((1.2, 0.7, 1.9), "MASUCC", (1.2, 0.7, 2)),
                           ((3, -1, 4), "MASUCC", (2, 0, 2))):
        p = CUBE.nearest(pt)
        assert p.status.name == code
        np.testing.assert_allclose(p.point, want, atol=1e-14)
    far = [(5, 0, 1), (5, 1, 1)]  # parallel to the face x = 2 at distance 3
    assert L.line_box_distance2(far, CUBE) == pytest.approx(9.0)
    np.testing.assert_allclose(L.closest_line_box(far, CUBE).p2[0], 2.0)


@pytest.mark.parametrize("lo_b, hi_b, tol, want", [
    ((1.5, 1.5, 1.5), (2, 2, 2), 0.25, False), ((1.5, 1.5, 1.5), (2, 2, 2), 0.5, True),
    ((1, 0, 0), (2, 1, 1), 0.0, True), ((0, 0, 1.2), (1, 1, 2), 0.2, True), ((0, 0, 1.2), (1, 1, 2), 0.19, False),
])
def test_range_boxes_overlap(lo_b, hi_b, tol, want):
    assert L.boxes_overlap((0, 0, 0), (1, 1, 1), lo_b, hi_b, tol) is want


def test_lines_through_and_clipped_to_boxes():
    assert L.line_meets_box([(0, 0.5, 0.5), (1, 0.5, 0.5)], (0, 0, 0), (1, 1, 1))
    assert not L.line_meets_box([(0, 2, 0.5), (1, 2, 0.5)], (0, 0, 0), (1, 1, 1), 0.5)
    c = L.clip_line_to_box_params([(-1, 0.5, 0.5), (0, 0.5, 0.5)], (0, 0, 0), (1, 1, 1))
    assert (c.t_entry, c.t_exit) == (1.0, 2.0)
    np.testing.assert_array_equal(c.line.to_array(), [[0, 0.5, 0.5], [1, 0.5, 0.5]])
    p = (0.5, 0.25, 0.75)
    d = L.clip_line_to_box_params([p, p], (0, 0, 0), (1, 1, 1))
    assert (d.t_entry, d.t_exit, d.status.name) == (0.0, 0.0, "MADGNRT")
    with pytest.raises(gk.GeokernError) as info:
        L.clip_line_to_box_params([(1.5, 0.25, 0.75)] * 2, (0, 0, 0), (1, 1, 1))
    assert info.value.name == "MANOSOLN"


def test_extents_of_boxes_prisms_and_poles():
    T = gk.matmul(gk.translation((1, 2, 3)), gk.rotation((0, 0, 1), math.pi / 2))
    lo, hi = gk.LocalBox((0, 0, 0), (2, 1, 3), T).extents()
    np.testing.assert_allclose(lo, [0, 2, 3], atol=1e-14)
    np.testing.assert_allclose(hi, [1, 4, 6], atol=1e-14)
    rng = np.random.default_rng(3)
    pts = rng.uniform(-1, 1, size=(250, 3))  # more than one chunk of points
    lo, hi = gk.PolyPrism(pts, height=2.0).extents()
    np.testing.assert_array_equal(lo, pts.min(axis=0))
    assert hi[2] == pts[:, 2].max() + 2.0
    curve = gk.BspCurve.from_control_points(3, [(0, 0, 0), (1, 2, 0), (2, -1, 1)], [0, 0, 0, 1, 1, 1],
                                            [1.0, 0.5, 2.0])
    lo, hi = curve.pole_extents()
    np.testing.assert_allclose(lo, [0, -1, 0], atol=1e-15)
    np.testing.assert_allclose(hi, [2, 2, 1], atol=1e-15)
    lo, hi = gk.CurvePrism(curve, height=-2.5, xform=gk.translation((0, 0, 10))).extents()
    np.testing.assert_allclose(lo, [0, -1, 7.5], atol=1e-14)
    np.testing.assert_allclose(hi, [2, 2, 11], atol=1e-14)


def test_curve_prism_of_a_box_fits_its_room_and_moves():
    prism = gk.LocalBox((0, 0, 0), (2, 4, 6)).to_prism()
    c = prism.curve
    S = gk.size_macro
    assert c.pole_count == S("GK_MACPFRLB_POLES") and c.knot_count == S("GK_MACPFRLB_KNOTS")
    assert c.order == 2 and c.is_closed and c.weights is None
    np.testing.assert_allclose(np.abs(c.poles[:4, :2]), [[1, 2]] * 4, atol=1e-15)
    assert abs(prism.height) == pytest.approx(6.0, abs=1e-15)
    np.testing.assert_array_equal(prism.xform[:3, 3], [1, 2, 0])
    moved = prism.transform(gk.translation((10, 0, 0)))
    np.testing.assert_allclose(moved.xform[:3, 3], [11, 2, 0], atol=1e-14)
    np.testing.assert_allclose(moved.curve.poles, c.poles, atol=1e-14)
    lo, hi = moved.extents()
    np.testing.assert_allclose(lo[:2], [10, 0], atol=1e-14)
    np.testing.assert_allclose(hi[:2], [12, 4], atol=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        gk.LocalBox((0, 0, 0), (0, 4, 6)).to_prism()
    assert info.value.name == "MAFAIL"


@pytest.mark.parametrize("a, b, scale, want", [(4, 4, 0.0, 0.25), (3, 5, 0.0, 0.2), (2, 1, -3.0, 0.5), (2, 1, 3.0, 3.0)])
def test_records_scaled_to_unit_size(a, b, scale, want):
    conic = gk.Conic(a, b, centre=(1, 2, 3), start_angle=0.5, sweep_angle=1.0)
    r = L.scale_to_unit(conic, scale)
    assert r.scale == want
    np.testing.assert_array_equal(r.matrix, np.diag([want, want, want, 1.0]))
    assert (r.record.semi_axis1, r.record.semi_axis2) == (a * want, b * want)
    assert (r.record.start_angle, r.record.sweep_angle) == (0.5, 1.0)
    cone = L.scale_to_unit(gk.Cone(2.0, (0, 0, 0), 8.0, (0, 0, 1)))
    assert (cone.scale, cone.record.radius1, cone.record.radius2) == (0.125, 0.25, 1.0)
    with pytest.raises(gk.GeokernError) as info:
        L.scale_to_unit(gk.Conic(0.0, 0.0))
    assert info.value.name == "MAINVALID"
