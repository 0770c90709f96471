// Independent 4x4 helpers for the transform tests: products, application
// to a point, determinants, and comparisons with a tolerance.
#ifndef GK_TESTS_LINALG_MAT4_ORACLE_HPP
#define GK_TESTS_LINALG_MAT4_ORACLE_HPP

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <random>

#include "geokern/records.h"

namespace gktest {

using Mat4 = std::array<double, 16>;

inline Mat4 identity4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The sums are kept in long double and rounded to double once per element. Where long double is
// wider than double, the expected product carries less rounding error than one summed in double.
inline Mat4 mul4(const Mat4 &a, const Mat4 &b) {
    Mat4 c{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            long double s = 0.0L;
            for (std::size_t k = 0; k < 4; ++k) s += static_cast<long double>(a[4 * i + k]) * b[4 * k + j];
            c[4 * i + j] = static_cast<double>(s);
        }
    }
    return c;
}

// The Cartesian image of p under M (homogeneous division included).
inline Point3 apply4(const Mat4 &m, const Point3 &p) {
    // An affine matrix has the last row 0 0 0 1, so w is 1 and the division changes nothing. A w
    // of 0 is not caught and yields infinities or NaN.
    const double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    return Point3{(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w,
                  (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
                  (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w};
}

// The linear part of M applied to the vector v.
inline Point3 apply3(const Mat4 &m, const Point3 &v) {
    // The translation column and the last row are not read, so this suits directions and edges,
    // while apply4 is for positions.
    return Point3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                  m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// Expansion along the first row of the upper left 3x3 block; elements 3, 7, 11 and 12 to 15 play
// no part.
inline double det3(const Mat4 &m) {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

inline double dot3(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross3(const Point3 &a, const Point3 &b) {
    return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm3(const Point3 &a) { return std::sqrt(dot3(a, a)); }
inline Point3 scale3(double s, const Point3 &a) { return Point3{s * a.x, s * a.y, s * a.z}; }
inline Point3 add3(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 sub3(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The tolerance is absolute and applies per component, so a tol of 0.0 asks for equality.
inline void expect_near3(const Point3 &got, const Point3 &want, double tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

inline void expect_near4(const double *got, const Mat4 &want, double tol) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

// The 3x3 block is orthonormal with determinant +1 and the last row and
// the translation are those of a pure rotation.
inline void expect_rotation(const double *m, double tol) {
    Mat4 a{};
    for (int i = 0; i < 16; ++i) a[static_cast<size_t>(i)] = m[i];
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            double s = 0.0;
            // a[4 * k + i] walks down column i. For a square block orthonormal columns imply
            // orthonormal rows, so the rows need no loop of their own.
            for (std::size_t k = 0; k < 3; ++k) s += a[4 * k + i] * a[4 * k + j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << "columns " << i << ", " << j;
        }
    }
    // The column test alone would accept a reflection: diag(1, 1, -1) has orthonormal columns but
    // determinant -1.
    EXPECT_NEAR(det3(a), 1.0, tol);
    // These elements are compared exactly, without tol: a rotation about the origin must hold true
    // zeros and a true one here.
    EXPECT_EQ(a[3], 0.0);
    EXPECT_EQ(a[7], 0.0);
    EXPECT_EQ(a[11], 0.0);
    EXPECT_EQ(a[12], 0.0);
    EXPECT_EQ(a[13], 0.0);
    EXPECT_EQ(a[14], 0.0);
    EXPECT_EQ(a[15], 1.0);
}

inline Mat4 to_mat(const double *m) {
    Mat4 a{};
    for (int i = 0; i < 16; ++i) a[static_cast<size_t>(i)] = m[i];
    return a;
}

// Right-handed rotation by `angle` about the unit axis u (Rodrigues), built
// with the platform's sine and cosine.
inline Mat4 rodrigues(const Point3 &u, double angle) {
    // u is not normalised here, so callers divide by the length first. For u = (0, 0, 1) and a
    // quarter turn, c is about 0 and s is 1, giving the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    return {t * u.x * u.x + c,       t * u.x * u.y - s * u.z, t * u.x * u.z + s * u.y, 0,
            t * u.x * u.y + s * u.z, t * u.y * u.y + c,       t * u.y * u.z - s * u.x, 0,
            t * u.x * u.z - s * u.y, t * u.y * u.z + s * u.x, t * u.z * u.z + c,       0,
            0,                       0,                       0,                       1};
}

inline Point3 random_point(std::mt19937_64 &rng, double lo, double hi) {
    std::uniform_real_distribution<double> d(lo, hi);
    // Braced initialisers are evaluated left to right, so x, y and z take successive draws in that
    // order.
    return Point3{d(rng), d(rng), d(rng)};
}

}  // namespace gktest

#endif  // GK_TESTS_LINALG_MAT4_ORACLE_HPP
