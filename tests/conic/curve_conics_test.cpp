// B-spline curves to conics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "../bspline/bspline_fixture.hpp"
#include "conic_frames.hpp"
#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "point_checks.hpp"
#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using conictest::axis;
using conictest::conic;
using conictest::dist;
using conictest::kHalfPi;
using conictest::kPi;
using conictest::kTwoPi;
using conictest::point_at;
using conictest::random_conic;
using gktest::expect_point;
using gktest::TraceEntry;
using gktest::TraceLog;

// Room for any curve MAartobc or MAeltobc writes.
void curve_room(Curve &o) { Curve::room(o, GK_MAARTOBC_MAX_POLES, GK_MAARTOBC_MAX_KNOTS); }

Point3 curve_point(const BspCurve &c, double u) {
    StatusWord st = 0;
    const int16_t geometric = 0;
    Point3 p{};
    double w = 0.0;
    EXPECT_EQ(MAbcueval(&st, &c, &geometric, &u, &p, &w), 1);
    return p;
}

// The kernel's distance tolerance is back at its value before the call.
class CurveConics : public ::testing::Test {
protected:
    void SetUp() override { saved_ = BSparameters.dist_tol; }
    void TearDown() override { EXPECT_EQ(BSparameters.dist_tol, saved_); }
    double saved_ = 0.0;
};

TEST_F(CurveConics, CircleOfMAeltobc) {
    const ConicRec circle = conic(2.0, 2.0);
    Curve cv;
    curve_room(cv);
    StatusWord st = 0;
    ASSERT_EQ(MAeltobc(&st, &circle, &cv.c), 1);
    const std::vector<Point3> before = cv.poles;
    ConicRec e;
    for (double &d : e.orientation) d = gktest::kSentinel;
    e.start_angle = gktest::kSentinel;
    e.sweep_angle = gktest::kSentinel;
    TraceLog log;
    ASSERT_EQ(MAbctoel(&st, &cv.c, &e), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(e.semi_axis1, 2.0, 1e-12);
    EXPECT_EQ(e.semi_axis2, e.semi_axis1);
    expect_point(e.centre, {0.0, 0.0, 0.0}, 1e-12);
    expect_point(axis(e, 0), {1.0, 0.0, 0.0}, 1e-12);
    expect_point(axis(e, 2), {0.0, 0.0, 1.0}, 1e-12);
    EXPECT_EQ(e.start_angle, gktest::kSentinel);
    EXPECT_EQ(e.sweep_angle, gktest::kSentinel);
    // The weighted poles come back (to the last unit of the round trip).
    for (size_t i = 0; i < 7; ++i) expect_point(cv.poles[i], before[i], 1e-15);
    EXPECT_EQ(log.count(), 0);
}

// Arcs of either direction become curves and come back as arcs that trace
// the same points in the same direction: start, end and midpoint agree, the
// sweep is positive.
TEST_F(CurveConics, ArcRoundTrip) {
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> st_angle(-8.0, 8.0), sw(0.05, kTwoPi - 0.05);
    for (int k = 0; k < 200; ++k) {
        ConicRec arc = random_conic(rng);
        if (k % 5 == 0) arc.semi_axis2 = arc.semi_axis1;
        arc.start_angle = st_angle(rng);
        arc.sweep_angle = (k % 2 == 0 ? 1.0 : -1.0) * sw(rng);
        Curve cv;
        curve_room(cv);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &arc, &cv.c), 1) << k;
        ConicRec back;
        ASSERT_EQ(MAbctoar(&st, &cv.c, &back), 1) << k;
        EXPECT_EQ(st, MASUCC);
        const double scale = std::max(arc.semi_axis1, arc.semi_axis2);
        const double tol = 1e-9 * scale;
        EXPECT_GT(back.sweep_angle, 0.0);
        EXPECT_NEAR(std::max(back.semi_axis1, back.semi_axis2), scale, tol);
        EXPECT_NEAR(std::min(back.semi_axis1, back.semi_axis2), std::min(arc.semi_axis1, arc.semi_axis2), tol);
        EXPECT_NEAR(std::fabs(back.sweep_angle), std::fabs(arc.sweep_angle), 1e-9) << k;
        for (double lam : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const Point3 want = point_at(arc, arc.start_angle + lam * arc.sweep_angle);
            const Point3 got = point_at(back, back.start_angle + lam * back.sweep_angle);
            EXPECT_LT(dist(got, want), tol) << k << " at " << lam;
        }
    }
}

TEST_F(CurveConics, Table) {
    struct Case {
        const char *name;
        double start, sweep;
        double want_start, want_sweep;
        Point3 z;
    } cases[] = {
        {"quarter", 0.0, kHalfPi, 0.0, kHalfPi, {0.0, 0.0, 1.0}},
        {"clockwise quarter", 0.0, -kHalfPi, 0.0, kHalfPi, {0.0, 0.0, -1.0}},
        {"full circle", 0.0, kTwoPi, 0.0, kTwoPi, {0.0, 0.0, 1.0}},
        {"three quarters from pi", kPi, 1.5 * kPi, 0.0, 1.5 * kPi, {0.0, 0.0, 1.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ConicRec arc = conic(1.0, 1.0, {0.0, 0.0, 0.0}, c.start, c.sweep);
        Curve cv;
        curve_room(cv);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &arc, &cv.c), 1);
        ConicRec back;
        ASSERT_EQ(MAbctoar(&st, &cv.c, &back), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(back.start_angle, c.want_start, 1e-12);
        EXPECT_NEAR(back.sweep_angle, c.want_sweep, 1e-12);
        expect_point(axis(back, 2), c.z, 1e-12);
        // Angle 0 of a circle lies at the curve's start.
        expect_point(point_at(back, 0.0), curve_point(cv.c, cv.umin()), 1e-12);
    }
}

// A closed curve whose last pole lies a rounding step to either side of its
// first is still the full circle, run in the curve's own direction.
TEST_F(CurveConics, ClosedCurveWithRoundedEnd) {
    for (double eps : {1e-13, -1e-13}) {
        SCOPED_TRACE(eps);
        const ConicRec circle = conic(1.0, 1.0);
        Curve cv;
        curve_room(cv);
        StatusWord st = 0;
        ASSERT_EQ(MAeltobc(&st, &circle, &cv.c), 1);
        cv.poles[6].y += eps;
        ConicRec back;
        ASSERT_EQ(MAbctoar(&st, &cv.c, &back), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(back.sweep_angle, kTwoPi, 1e-9);
        // The record leaves its start the way the curve does: counter-clockwise.
        const Point3 after = point_at(back, back.start_angle + 0.1 * back.sweep_angle / kTwoPi);
        EXPECT_GT(after.y, 0.0);
        expect_point(axis(back, 2), {0.0, 0.0, 1.0}, 1e-12);
    }
}

// A full ellipse keeps its axes: local x along the major axis.
TEST_F(CurveConics, EllipseAxes) {
    ConicRec e = conic(1.0, 3.0, {1.0, -2.0, 0.5});
    conictest::rotation(0.3, 1.1, -0.7, e.orientation);
    Curve cv;
    curve_room(cv);
    StatusWord st = 0;
    ASSERT_EQ(MAeltobc(&st, &e, &cv.c), 1);
    ConicRec back;
    ASSERT_EQ(MAbctoel(&st, &cv.c, &back), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(back.semi_axis1, 3.0, 1e-12);
    EXPECT_NEAR(back.semi_axis2, 1.0, 1e-12);
    expect_point(back.centre, e.centre, 1e-12);
    const Point3 major = axis(e, 1);
    const Point3 got = axis(back, 0);
    EXPECT_NEAR(std::fabs(got.x * major.x + got.y * major.y + got.z * major.z), 1.0, 1e-12);
    // The frame is a right-handed rotation.
    const Point3 x = axis(back, 0), y = axis(back, 1), z = axis(back, 2);
    expect_point(z, {x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x}, 1e-12);
    // Every point of the record lies on the curve's conic.
    for (int i = 0; i < 8; ++i) {
        const Point3 p = point_at(back, i * kTwoPi / 8);
        double best = 1e300;
        for (int j = 0; j <= 4000; ++j) best = std::min(best, dist(p, point_at(e, j * kTwoPi / 4000)));
        EXPECT_LT(best, 1e-5);
    }
}

// Collinear control points make a segment: MADGNRT, local x along it.
TEST_F(CurveConics, SegmentIsDegenerate) {
    Curve cv(3, {{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
    ConicRec e;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAbctoel(&st, &cv.c, &e), 1);
    EXPECT_EQ(st, MADGNRT);
    EXPECT_NEAR(e.semi_axis2, 0.0, 1e-12);
    EXPECT_NEAR(e.semi_axis1, std::sqrt(2.0), 1e-12);
    expect_point(e.centre, {1.0, 1.0, 0.0}, 1e-12);
    // The record's points at angles 0 and pi are the segment's ends.
    const Point3 p0 = point_at(e, 0.0);
    const Point3 p1 = point_at(e, kPi);
    EXPECT_NEAR(std::min(dist(p0, {0.0, 0.0, 0.0}), dist(p0, {2.0, 2.0, 0.0})), 0.0, 1e-12);
    EXPECT_NEAR(std::min(dist(p1, {0.0, 0.0, 0.0}), dist(p1, {2.0, 2.0, 0.0})), 0.0, 1e-12);
    EXPECT_EQ(log.count(), 0);

    ConicRec arc;
    EXPECT_EQ(MAbctoar(&st, &cv.c, &arc), 0);
    EXPECT_EQ(st, MADGNRT);
    EXPECT_EQ(log.count(), 0);
}

TEST_F(CurveConics, RefusedCurves) {
    // A cubic polynomial curve is no conic; nor is a parabola.
    Curve cubic(4, {{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    Curve parabola(3, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1});
    // Small enough for both routines to lower the kernel's tolerance first.
    Curve tiny_parabola(3, {{0, 0, 0}, {1e-5, 2e-5, 0}, {2e-5, 0, 0}}, {0, 0, 0, 1, 1, 1});
    Curve nan_pole(3, {{0, 0, 0}, {1, std::nan(""), 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1.0, 0.5, 1.0});
    Curve one_pole(3, {{0, 0, 0}}, {0, 0, 0, 1});
    // A quarter circle whose record claims one knot fewer than order +
    // pole_count (the array holds just those): malformed, not read past.
    const double h = std::sqrt(0.5);
    Curve short_knots(3, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1}, {1.0, h, 1.0});
    struct Case {
        const char *name;
        BspCurve *c;
    } cases[] = {{"cubic", &cubic.c},       {"parabola", &parabola.c}, {"tiny parabola", &tiny_parabola.c},
                 {"NaN pole", &nan_pole.c}, {"one pole", &one_pole.c}, {"knot count short", &short_knots.c}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        ConicRec e;
        StatusWord st = 0;
        EXPECT_EQ(MAbctoel(&st, c.c, &e), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbctoel"}}));
        log.clear();
        EXPECT_EQ(MAbctoar(&st, c.c, &e), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbctoel"}, {MAFAIL, "MAbctoar"}}));
    }
}

// A tiny circle is recognised with the tolerance lowered for the call; the
// kernel's value is back afterwards (checked by the fixture).
TEST_F(CurveConics, TinyCircle) {
    const ConicRec arc = conic(1e-5, 1e-5, {1.0, 2.0, 3.0}, 0.5, 2.0);
    Curve cv;
    curve_room(cv);
    StatusWord st = 0;
    ASSERT_EQ(MAartobc(&st, &arc, &cv.c), 1);
    ConicRec back;
    ASSERT_EQ(MAbctoar(&st, &cv.c, &back), 1);
    EXPECT_NEAR(back.semi_axis1, 1e-5, 1e-15);
    EXPECT_NEAR(back.sweep_angle, 2.0, 1e-9);
    EXPECT_LT(dist(point_at(back, back.start_angle), point_at(arc, 0.5)), 1e-14);
}

// An ellipse whose semi-axes differ by less than the kernel's default
// distance tolerance is still told from a circle: the analysis runs with the
// tolerance lowered to the curve's size.
TEST_F(CurveConics, SmallEllipseIsNoCircle) {
    const ConicRec e = conic(1e-6, 0.995e-6, {0.1, 0.2, 0.3});
    Curve cv;
    curve_room(cv);
    StatusWord st = 0;
    ASSERT_EQ(MAeltobc(&st, &e, &cv.c), 1);
    ConicRec back;
    ASSERT_EQ(MAbctoel(&st, &cv.c, &back), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(back.semi_axis1, 1e-6, 1e-15);
    EXPECT_NEAR(back.semi_axis2, 0.995e-6, 1e-15);
}

}  // namespace
