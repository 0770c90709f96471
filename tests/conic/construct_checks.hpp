// Checks shared by the circle and ellipse construction tests: output curves
// with arrays of their own, evaluation through the independent basis of
// the curve fixture, and small vector helpers.
#ifndef GK_TESTS_CONIC_CONSTRUCT_CHECKS_HPP
#define GK_TESTS_CONIC_CONSTRUCT_CHECKS_HPP

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../bspline/bspline_fixture.hpp"
#include "geokern/records.h"

namespace cctest {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Room for the largest arc the constructors build.
constexpr size_t kArcPoles = 9;
constexpr size_t kArcKnots = 12;

inline Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross(const Point3 &a, const Point3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
inline double dist(const Point3 &a, const Point3 &b) { return norm(sub(a, b)); }
inline Point3 unit(const Point3 &a) { return mul(a, 1.0 / norm(a)); }

// An output curve with sentinel-filled arrays for n poles and weights and
// m knots.
struct OutCurve : bstest::Curve {
    explicit OutCurve(size_t n = kArcPoles, size_t m = kArcKnots) { room(*this, n, m); }
    bool untouched() const { return c.order == -1 && poles[0].x == gktest::kSentinel; }
};

// N output curves whose headers lie one after another, as the
// constructors of several curves take them.
template <size_t N>
struct OutCurves {
    std::array<OutCurve, N> store;
    BspCurve c[N];
    OutCurves() {
        for (size_t i = 0; i < N; ++i) c[i] = store[i].c;
    }
    bool untouched(size_t i) const { return c[i].order == -1 && store[i].poles[0].x == gktest::kSentinel; }
};

// An output conic record with every one of its 23 doubles a sentinel.
inline ConicRec sentinel_record() {
    ConicRec c{};
    double *d = &c.semi_axis1;
    for (int i = 0; i < 23; ++i) d[i] = gktest::kSentinel;
    return c;
}

inline Point3 at(const BspCurve &c, double u) { return bstest::reference_jet(c, u).p; }
inline double umin(const BspCurve &c) { return c.knots[c.order - 1]; }
inline double umax(const BspCurve &c) { return c.knots[c.pole_count]; }
inline Point3 start_of(const BspCurve &c) { return at(c, umin(c)); }
inline Point3 end_of(const BspCurve &c) { return at(c, umax(c)); }

// n + 1 points at even parameter steps over the whole curve.
inline std::vector<Point3> samples(const BspCurve &c, int n = 64) {
    std::vector<Point3> out;
    const double a = umin(c), b = umax(c);
    for (int i = 0; i <= n; ++i) out.push_back(at(c, a + (b - a) * i / n));
    return out;
}

// Column j of a local-to-world orientation.
inline Point3 column(const double *O, int j) { return {O[j], O[4 + j], O[8 + j]}; }

// Orthonormal, right-handed columns, zero translation, last row 0 0 0 1.
inline void expect_rotation(const double *O, double tol = 1e-14) {
    const Point3 x = column(O, 0), y = column(O, 1), z = column(O, 2);
    EXPECT_NEAR(dot(x, x), 1.0, tol);
    EXPECT_NEAR(dot(y, y), 1.0, tol);
    EXPECT_NEAR(dot(x, y), 0.0, tol);
    const Point3 xy = cross(x, y);
    EXPECT_NEAR(dist(xy, z), 0.0, tol);
    EXPECT_EQ(O[3], 0.0);
    EXPECT_EQ(O[7], 0.0);
    EXPECT_EQ(O[11], 0.0);
    EXPECT_EQ(O[12], 0.0);
    EXPECT_EQ(O[13], 0.0);
    EXPECT_EQ(O[14], 0.0);
    EXPECT_EQ(O[15], 1.0);
}

// The angle turning a to b right-handedly about n, in [0, 2 pi).
inline double turn(const Point3 &a, const Point3 &b, const Point3 &n) {
    const double t = std::atan2(dot(cross(a, b), unit(n)), dot(a, b));
    return t < 0.0 ? t + kTwoPi : t;
}

inline Point3 rnd_point(std::mt19937 &rng, double r) {
    std::uniform_real_distribution<double> d(-r, r);
    return {d(rng), d(rng), d(rng)};
}

inline Point3 rnd_unit(std::mt19937 &rng) {
    for (;;) {
        const Point3 p = rnd_point(rng, 1.0);
        const double l = norm(p);
        if (l > 0.2 && l < 1.0) return mul(p, 1.0 / l);
    }
}

// Every sample lies at distance r from c and in the plane through c with
// normal n, to tol relative to r.
inline void expect_on_circle(const std::vector<Point3> &pts, const Point3 &c, double r, const Point3 &n,
                             double tol = 1e-12) {
    const Point3 un = unit(n);
    for (const Point3 &p : pts) {
        EXPECT_NEAR(dist(p, c), r, tol * r);
        EXPECT_NEAR(dot(sub(p, c), un), 0.0, tol * r);
    }
}

}  // namespace cctest

#endif  // GK_TESTS_CONIC_CONSTRUCT_CHECKS_HPP
