"""Matrix algebra, frames and transforms beyond the basics, against the
answers of the C tests."""

import math

import numpy as np
import pytest

import geokern as gk

L = gk.linalg
PI = math.pi


def test_element_wise_matrix_arithmetic():
    A = np.array([1, 2, 3, 4, 5, 6.0]).reshape(2, 3)
    B = np.array([0.5, -1, 2, 8, 0, -6]).reshape(2, 3)
    np.testing.assert_array_equal(L.matadd(A, B), [[1.5, 1, 5], [12, 5, 0]])
    np.testing.assert_array_equal(L.matsub(A, B), [[0.5, 3, 1], [-4, 5, 12]])
    np.testing.assert_array_equal(L.matscale(-2.0, A), [[-2, -4, -6], [-8, -10, -12]])
    with pytest.raises(ValueError):
        L.matadd(A, B.T)
    C = np.arange(9.0).reshape(3, 3)
    np.testing.assert_array_equal(L.transpose_square(C), C.T)


def test_inverse_scaling_ignores_all_but_the_diagonal():
    M = [2, 9, 9, 5, 9, 4, 9, 6, 9, 9, 8, 7, 9, 9, 9, 3]
    np.testing.assert_array_equal(L.inverse_scaling(M), np.diag([0.5, 0.25, 0.125, 1]))
    with pytest.raises(gk.GeokernError) as info:
        L.inverse_scaling(np.diag([1.0, 0.0, 1.0, 1.0]))
    assert info.value.name == "MAZDIV" and info.value.routine == "MAinvscmx"


def test_angles_to_points_and_between_lines():
    a = L.angle_to_points((1, 1, 0), (1, 2, 0), (1, 0, 0))
    assert a.angle == pytest.approx(PI / 2, abs=1e-15) and a.sine == pytest.approx(1.0, abs=1e-15)
    assert L.angle_to_points((1, 2, 0), (1, 1, 0), (1, 0, 0)).angle == pytest.approx(3 * PI / 2, abs=1e-15)
    for degrees, want in ((150, 30), (-150, 30), (0, 0), (90, 90), (300, 60), (-10, 10)):
        t = math.radians(degrees)
        l1 = [(1, 2, 3), (3, 2, 3)]
        l2 = gk.segment((-1, 0, 5), (-1 + 3 * math.cos(t), 3 * math.sin(t), 5))  # a curve works too
        assert L.angle_between_lines(l1, l2).angle == pytest.approx(math.radians(want), abs=1e-13), degrees


def test_rotations_onto_the_axes():
    v = (1.0, 2.0, -2.0)
    for rot, axis in ((L.rotation_to_x, 0), (L.rotation_to_y, 1), (gk.rotation_to_z, 2)):
        want = np.zeros(3)
        want[axis] = 3.0
        np.testing.assert_allclose(gk.transform_points(rot(v), v), want, atol=1e-14)
    np.testing.assert_array_equal(L.rotation_to_y((0, -2, 0)), np.diag([1, -1, -1, 1.0]))
    with pytest.raises(gk.GeokernError) as info:
        L.rotation_to_x((0, 0, 0))
    assert info.value.name == "MAZDIV"


def test_plane_reflection_and_projection_matrices():
    plane = gk.Plane((0, 0, 2), (0, 0, 1))
    np.testing.assert_allclose(gk.transform_points(L.reflection_in_plane(plane), (1, 2, 5)), [1, 2, -1], atol=1e-15)
    np.testing.assert_allclose(gk.transform_points(L.projection_onto_plane(plane), (1, 2, 5)), [1, 2, 2], atol=1e-15)


def test_scaling_about_a_point():
    # identity frame, homogeneous factor 4: the matrix of the C test
    M = L.scaling(np.eye(4), (1, 2, 3), (2, 2, 2, 4))
    want = [[2, 0, 0, 2], [0, 2, 0, 4], [0, 0, 2, 6], [0, 0, 0, 4]]
    np.testing.assert_array_equal(M, want)


def test_frames_of_points_and_origins():
    R = L.frame_of_points((1, 1, 1), (3, 1, 1), (1, 5, 1))
    np.testing.assert_allclose(R[:3, :3], np.eye(3), atol=1e-15)
    F = gk.rotation((1, 2, 3), 0.4)
    o = (1.0, -2.0, 0.5)
    W, Lw = L.world_to_local(o, F), L.local_to_world(o, F)
    np.testing.assert_array_equal(Lw[:3, 3], o)
    np.testing.assert_allclose(gk.matmul(W, Lw), np.eye(4), atol=1e-14)
    with pytest.raises(gk.GeokernError) as info:
        L.frame_of_points((0, 0, 0), (1, 0, 0), (2, 0, 0))
    assert info.value.name == "MAZDIV"


def test_new_axes_of_a_circle_under_the_identity():
    O = gk.rotation((1, 1, 0), 0.7)
    circle = gk.Conic(2.0, 2.0, centre=(1, 2, 3), orientation=O)
    P, t, Q = circle.new_axes(np.eye(4))
    assert t == 0.0
    np.testing.assert_allclose(P, np.array([1, 2, 3]) + 2 * O[:3, 0], atol=1e-14)
    np.testing.assert_allclose(Q, np.array([1, 2, 3]) + 2 * O[:3, 1], atol=1e-14)


@pytest.mark.parametrize("V, rows", [
    ([[0, 0, 0], [1, 0, 0], [1, 1, 0], [2, 0, 0]], [[1, 0, 0], [0, 1, 0]]),
    ([[3, 0, 0], [0, 2, 0], [1, 1, 0], [0, 0, 5], [1, 1, 1]], np.eye(3)),
    ([[0, 2, 0, 0], [1, 1, 0, 0], [1, 1, 1, 1]], [[0, 1, 0, 0], [1, 0, 0, 0], [0, 0, 2 ** -0.5, 2 ** -0.5]]),
])
def test_gram_schmidt_accepts_drops_and_rejects(V, rows):
    U = L.gram_schmidt(V)
    assert U.shape == np.shape(rows)  # the reported count of rows, within the room of m rows
    np.testing.assert_allclose(U, rows, atol=1e-15)


def test_gram_schmidt_without_a_vector_raises():
    with pytest.raises(gk.GeokernError) as info:
        L.gram_schmidt([[0.0, 0, 0]])
    assert info.value.name == "MAZDIV"


def test_typed_transform_takes_the_fast_path_it_is_told():
    M = np.arange(1.0, 17.0).reshape(4, 4)
    P = np.array([[1.0, 2, 3], [-1, 0.5, 2]])
    np.testing.assert_array_equal(L.transform_points_typed(M, P, 3), P * [M[0, 0], M[1, 1], M[2, 2]])
    np.testing.assert_array_equal(L.transform_points_typed(M, P, 2), P)
    A = gk.matmul(gk.translation((1, 2, 3)), gk.rotation((0, 0, 1), 0.3))
    np.testing.assert_allclose(L.transform_points_typed(A, P), gk.transform_points(A, P), atol=1e-15)
    with pytest.raises(gk.GeokernError) as info:
        L.transform_points_typed(A, P, 8)
    assert info.value.name == "MABADARG"


def test_lines_and_boxes_move_with_a_matrix():
    T = gk.translation((1, 2, 3))
    moved = gk.Line((0, 0, 0), (1, 0, 0)).transform(T)
    np.testing.assert_array_equal(moved.to_array(), [[1, 2, 3], [2, 2, 3]])
    box = gk.LocalBox((0, 0, 0), (1, 2, 3)).transform(T)
    np.testing.assert_array_equal(box.xform, T)
    np.testing.assert_array_equal(box.high, [1, 2, 3])
