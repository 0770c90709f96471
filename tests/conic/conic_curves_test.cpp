// Conics to B-spline curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "../bspline/bspline_fixture.hpp"
#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "conic_frames.hpp"
#include "point_checks.hpp"
#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::TraceEntry;
using gktest::TraceLog;

using conictest::conic;
using conictest::kHalfPi;
using conictest::kPi;
using conictest::kTwoPi;
using conictest::point_at;
using conictest::rotation;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// World to the conic's local frame: the transpose of the rotation.
Point3 to_local(const ConicRec &c, const Point3 &p) {
    // Takes the centre off first, then projects onto the axes. The matrix is stored row by row
    // with the axes in its columns, so the local x coordinate uses entries 0, 4 and 8.
    const double d[3] = {p.x - c.centre.x, p.y - c.centre.y, p.z - c.centre.z};
    const double *m = c.orientation;
    return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
            m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}

Point3 eval(const BspCurve &c, double u) {
    StatusWord st = 0;
    Point3 p{};
    double w = 0.0;
    const int16_t mode = 0;
    // A non-fatal check, because the fatal gtest assertions need a function that returns void. If
    // the evaluation fails, the test goes on with whatever point is there and is marked as failed.
    EXPECT_EQ(MAbcueval(&st, &c, &mode, &u, &p, &w), 1);
    return p;
}

// Output room for the largest curve MAartobc writes, all sentinels.
void arc_room(bstest::Curve &o) {
    bstest::Curve::room(o, GK_MAARTOBC_MAX_POLES, GK_MAARTOBC_MAX_KNOTS, 2);
}

// The curve lies on the conic (radial error relative to the size of the
// coordinates, conic and centre, in its plane), starts and ends at the arc's
// end points and turns monotonically by the sweep (+2 pi for the full conic,
// whatever its sign).
void expect_traces_arc(const BspCurve &curve, const ConicRec &c, bool full) {
    const double a = c.semi_axis1, b = c.semi_axis2;
    // The rounding of a point grows with its distance from the world origin, not just with the
    // size of the conic, so the centre's distance is added to the larger axis.
    const double size = std::max(a, b) + std::sqrt(c.centre.x * c.centre.x + c.centre.y * c.centre.y +
                                                   c.centre.z * c.centre.z);
    // The curve is defined between these two knots. For the full circle with order 3 and 7 poles
    // they are knots[2] = 0 and knots[7] = 1.
    const double umin = curve.knots[curve.order - 1], umax = curve.knots[curve.pole_count];
    const int n = 2000;
    double turned = 0.0, prev = 0.0;
    const double want = full ? kTwoPi : c.sweep_angle;
    for (int i = 0; i <= n; ++i) {
        const double u = umin + (umax - umin) * i / n;
        const Point3 l = to_local(c, eval(curve, u));
        // Dividing by the axes maps the ellipse to the unit circle, so r is 1 on the curve.
        // Multiplying the error by the smaller axis turns it back into a length before it is set
        // against the overall size.
        const double r = std::hypot(l.x / a, l.y / b);
        ASSERT_LT(std::fabs(r - 1.0) * std::min(a, b) / size, 1e-14) << "u " << u;
        ASSERT_LT(std::fabs(l.z) / size, 1e-14) << "u " << u;
        // The angle is taken after the same scaling, so it is the ellipse's parameter angle, the
        // one start_angle and sweep_angle are measured in, and not the geometric direction of the
        // point.
        const double t = std::atan2(l.y / b, l.x / a);
        if (i > 0) {
            double d = t - prev;
            // Undoes the jump of atan2 at the half turn: a step from 3.14 to -3.14 reads as -6.28
            // and becomes about +0.003. This works because 2000 steps keep each true step far
            // below half a turn.
            if (d > kPi) d -= kTwoPi;
            if (d < -kPi) d += kTwoPi;
            ASSERT_TRUE(want > 0.0 ? d > 0.0 : d < 0.0) << "u " << u;
            turned += d;
        }
        prev = t;
    }
    // Angles are less certain on thin or small conics far from the origin, so the bound grows with
    // the ratio of size to the smaller axis.
    EXPECT_NEAR(turned, want, 1e-13 * size / std::min(a, b));
    expect_point(eval(curve, umin), point_at(c, c.start_angle), 1e-14 * size);
    expect_point(eval(curve, umax), point_at(c, full ? c.start_angle : c.start_angle + c.sweep_angle),
                 1e-14 * size);
}

// ---- MAeltobc ----

TEST(ElToBc, UnitCircleIsTheFullCircleForm) {
    const ConicRec c = conic(1.0, 1.0, {0, 0, 0});
    bstest::Curve out;
    bstest::Curve::room(out, GK_MAELTOBC_POLES, GK_MAELTOBC_KNOTS, 2);
    // Kept for the comparison at the end: MAeltobc sets the boundary count to zero but leaves the
    // caller's pointer in place, whereas MAartobc is expected to set it to null.
    double *const bounds = out.c.boundaries;
    StatusWord st = 0;
    EXPECT_EQ(MAeltobc(&st, &c, &out.c), 1);
    EXPECT_EQ(st, MASUCC);
    const double h = 0.8660254037844386;
    // Poles are stored multiplied by their weights. The second one, (0.5, h) with weight 0.5,
    // stands for the point (1, 1.732), where the tangents at 0 and 120 degrees meet. Three such
    // pieces of 120 degrees make up the circle.
    const Point3 want[7] = {{1, 0, 0}, {0.5, h, 0}, {-0.5, h, 0}, {-1, 0, 0}, {-0.5, -h, 0}, {0.5, -h, 0}, {1, 0, 0}};
    for (int i = 0; i < 7; ++i) expect_point(out.poles[static_cast<size_t>(i)], want[i], 1e-16);
    EXPECT_EQ(out.weights, (std::vector<double>{1, 0.5, 1, 0.5, 1, 0.5, 1}));
    EXPECT_EQ(out.knots, (std::vector<double>{0, 0, 0, 0.3333333333333333, 0.3333333333333333, 0.6666666666666666,
                                              0.6666666666666666, 1, 1, 1}));
    EXPECT_EQ(out.c.order, 3);
    EXPECT_EQ(out.c.pole_count, 7);
    EXPECT_EQ(out.c.knot_count, 10);
    EXPECT_EQ(out.c.is_rational, 1);
    EXPECT_EQ(out.c.is_closed, 1);
    EXPECT_EQ(out.c.is_nonuniform, 1);
    EXPECT_EQ(out.c.is_periodic, 0);
    EXPECT_EQ(out.c.boundary_count, 0);
    EXPECT_EQ(out.c.boundaries, bounds);
    expect_point(eval(out.c, 0.5), {-1, 0, 0}, 1e-15);
}

TEST(ElToBc, PlacedEllipsesLieOnTheirConic) {
    const ConicRec cases[] = {conic(3.0, 1.0, {1, 2, 3}, 0, kTwoPi, 0.3, 1.2, -0.4),
                              conic(0.5, 4.0, {-7, 0, 2}, 0, kTwoPi, 2.0, 0.1, 1.0),
                              conic(1e6, 2e6, {1e3, 1e3, 1e3}, 0, kTwoPi, -1.0, 2.9, 0.3)};
    for (const ConicRec &c : cases) {
        SCOPED_TRACE(c.semi_axis1);
        bstest::Curve out;
        bstest::Curve::room(out, GK_MAELTOBC_POLES, GK_MAELTOBC_KNOTS);
        StatusWord st = 0;
        ASSERT_EQ(MAeltobc(&st, &c, &out.c), 1);
        expect_traces_arc(out.c, c, true);
    }
}

TEST(ElToBc, ProjectiveOrientationReportsButAnswersTrue) {
    ConicRec c = conic(1.0, 1.0, {0, 0, 0});
    c.orientation[15] = 0.0;
    bstest::Curve out;
    bstest::Curve::room(out, GK_MAELTOBC_POLES, GK_MAELTOBC_KNOTS);
    StatusWord st = 0;
    TraceLog log;
    // The return value is 1 although the orientation is reported as invalid, so a caller has to
    // read the status word to notice the problem.
    EXPECT_EQ(MAeltobc(&st, &c, &out.c), 1);
    EXPECT_EQ(st, MAINVALID);
    ASSERT_GE(log.count(), 1);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAINVALID, "MAeltobc"}));
}

// ---- MAartobc ----

struct ArcCase {
    const char *name;
    double a, b, start, sweep;
    double ra, rb, rc;
    int32_t poles;  // 0: not checked
};

TEST(ArToBc, CurvesTraceTheirArcs) {
    // The expected counts are odd because each quadratic piece adds two poles to the first one: 3
    // for a single piece, 5 for the half turn, 7 for a full turn in three pieces, 9 for the sweep
    // of -6.
    const ArcCase cases[] = {
        {"30 degrees, radius 2", 2.0, 2.0, 0.0, kPi / 6.0, 0, 0, 0, 3},
        {"small clockwise, rotated start", 2.0, 2.0, 1.0, -0.5, 0.2, 0.4, 0.6, 3},
        {"small ellipse arc", 3.0, 1.0, -2.0, 0.7, 1.0, 2.0, 3.0, 3},
        {"eighth turn", 1.0, 1.0, 0.3, 0.7853981633974483, 0, 0, 0, 0},
        {"quarter", 2.0, 2.0, 0.0, kHalfPi, 0, 0, 0, 3},
        {"three quarters, ellipse", 4.0, 1.5, 0.5, 4.7, 0.5, 0.5, 0.5, 0},
        {"clockwise half, ellipse", 1.0, 3.0, 2.0, -kPi, 1.1, 0.2, -0.9, 5},
        {"clockwise most of a turn", 2.0, 1.0, -1.0, -6.0, 0.0, 1.0, 0.0, 9},
        {"start several turns out", 1.0, 2.0, 5.0 * kTwoPi + 0.25, 2.0, 0.7, 0.7, 0.7, 0},
        {"end beyond 2 pi", 2.0, 2.0, 5.0, 3.0, 0, 0, 0, 0},
        {"full", 2.0, 1.0, 0.0, kTwoPi, 0.3, 0.3, 0.3, 7},
        {"full from a start angle", 2.0, 1.0, 1.0, kTwoPi, 0.3, 0.3, 0.3, 7},
        {"full, negative sweep", 2.0, 1.0, 0.5, -kTwoPi, 0.3, 0.3, 0.3, 7},
        {"large radius", 1e5, 5e4, 0.1, 2.5, 0.4, 0.3, 0.2, 0},
        {"small radius", 1e-6, 2e-6, 0.1, 2.5, 0.4, 0.3, 0.2, 0},
    };
    for (const ArcCase &k : cases) {
        SCOPED_TRACE(k.name);
        const ConicRec c = conic(k.a, k.b, {1.0, -2.0, 0.5}, k.start, k.sweep, k.ra, k.rb, k.rc);
        bstest::Curve out;
        arc_room(out);
        StatusWord st = 0;
        TraceLog log;
        ASSERT_EQ(MAartobc(&st, &c, &out.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(log.count(), 0);
        EXPECT_EQ(out.c.order, 3);
        EXPECT_EQ(out.c.is_rational, 1);
        EXPECT_EQ(out.c.boundary_count, 0);
        EXPECT_EQ(out.c.boundaries, nullptr);
        EXPECT_EQ(out.c.knot_count, out.c.pole_count + 3);
        if (k.poles != 0) {
            EXPECT_EQ(out.c.pole_count, k.poles);
        }
        EXPECT_EQ(out.weights[0], 1.0);
        // The first weight must be exactly 1, but the last is allowed rounding. Code that needs
        // the end point from the last pole should therefore divide by its weight.
        EXPECT_NEAR(out.weights[static_cast<size_t>(out.c.pole_count - 1)], 1.0, 1e-15);
        // The same flag decides whether the curve must be closed and whether expect_traces_arc
        // looks for a full positive turn, so a sweep of -2 pi is expected to come out
        // counter-clockwise.
        const bool full = std::fabs(std::fabs(k.sweep) - kTwoPi) < 1e-10;
        EXPECT_EQ(out.c.is_closed, full ? 1 : 0);
        expect_traces_arc(out.c, c, full);
        // This tolerance is global state shared by all kernel calls. A value left changed by one
        // conversion would alter the behaviour of later ones, so it is checked after each case.
        EXPECT_EQ(BSparameters.dist_tol, 1e-8);
    }
}

TEST(ArToBc, FullArcIsTheEllipseCurve) {
    for (double sweep : {kTwoPi, -kTwoPi}) {
        SCOPED_TRACE(sweep);
        // The start angle has to be zero for this comparison, since the ellipse curve begins at
        // angle zero. Both signs of the sweep must then give the same poles in the same order.
        const ConicRec c = conic(2.0, 0.5, {3, 2, 1}, 0.0, sweep, 0.9, 0.4, -0.2);
        bstest::Curve arc, el;
        arc_room(arc);
        bstest::Curve::room(el, 7, 10);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &c, &arc.c), 1);
        ASSERT_EQ(MAeltobc(&st, &c, &el.c), 1);
        ASSERT_EQ(arc.c.pole_count, 7);
        for (size_t i = 0; i < 7; ++i) {
            expect_point(arc.poles[i], el.poles[i], 1e-14);
            EXPECT_EQ(arc.weights[i], el.weights[i]);
        }
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(arc.knots[i], el.knots[i]);
    }
}

// End points on a quarter turn come out exactly on the axis.
TEST(ArToBc, QuarterTurnEndsAreExact) {
    struct Case {
        const char *name;
        double start, sweep;
        Point3 first, last;
    };
    // In the third case the end angle misses 2 pi by 5e-11. On radius 2 this would put y at
    // -1e-10, far outside the 1e-15 allowed, so the test passes only if the end is snapped to the
    // axis.
    const Case cases[] = {{"0 to pi/2", 0.0, kHalfPi, {2, 0, 0}, {0, 2, 0}},
                          {"pi/2 to 3pi/2", kHalfPi, kPi, {0, 2, 0}, {0, -2, 0}},
                          {"pi to 2pi, nearly", kPi, kPi - 5e-11, {-2, 0, 0}, {2, 0, 0}},
                          {"3pi/2 back to pi", 4.71238898038469, -kHalfPi, {0, -2, 0}, {-2, 0, 0}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ConicRec c = conic(2.0, 2.0, {0, 0, 0}, k.start, k.sweep);
        bstest::Curve out;
        arc_room(out);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &c, &out.c), 1);
        // The first pole can be compared as stored because its weight is 1; the last one is
        // divided by its weight first.
        expect_point(out.poles[0], k.first);
        const size_t n = static_cast<size_t>(out.c.pole_count);
        const Point3 last{out.poles[n - 1].x / out.weights[n - 1], out.poles[n - 1].y / out.weights[n - 1],
                          out.poles[n - 1].z / out.weights[n - 1]};
        expect_point(last, k.last, 1e-15);
    }
}

TEST(ArToBc, CollapsedAxes) {
    struct Case {
        const char *name;
        double a, b, start, sweep;
        bool x_zero;  // else local y zero
    };
    // The axis of 1e-11 is to be treated as zero: its local x coordinates must vanish to 1e-15,
    // well below the axis itself.
    const Case cases[] = {{"x collapsed, half turn", 0.0, 1.0, 0.0, kPi, true},
                          {"x collapsed, small", 0.0, 1.0, 0.2, 0.3, true},
                          {"x nearly collapsed, full", 1e-11, 1.0, 0.0, kTwoPi, true},
                          {"y collapsed", 2.0, 0.0, 1.0, -2.0, false},
                          {"y collapsed, full", 2.0, 0.0, 0.0, kTwoPi, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ConicRec c = conic(k.a, k.b, {1, 2, 3}, k.start, k.sweep, 0.3, 0.6, 0.9);
        bstest::Curve out;
        arc_room(out);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &c, &out.c), 1);
        for (int32_t i = 0; i < out.c.pole_count; ++i) {
            const size_t j = static_cast<size_t>(i);
            const double w = out.weights[j];
            const Point3 l = to_local(c, {out.poles[j].x / w, out.poles[j].y / w, out.poles[j].z / w});
            EXPECT_NEAR(k.x_zero ? l.x : l.y, 0.0, 1e-15);
            EXPECT_NEAR(l.z, 0.0, 1e-15);
        }
        // The curve runs along the segment between the arc's end points.
        const double umax = out.knots[static_cast<size_t>(out.c.pole_count)];
        // A copy of the conic with the collapsed axis set to exactly zero gives the expected end
        // points of the segment, also for the axis that was merely tiny.
        ConicRec flat = c;
        flat.semi_axis1 = k.x_zero ? 0.0 : k.a;
        flat.semi_axis2 = k.x_zero ? k.b : 0.0;
        expect_point(eval(out.c, 0.0), point_at(flat, k.start), 1e-14);
        if (std::fabs(k.sweep) != kTwoPi) expect_point(eval(out.c, umax), point_at(flat, k.start + k.sweep), 1e-14);
    }
}

TEST(ArToBc, NoLengthGivesThreeCoincidentPoles) {
    struct Case {
        const char *name;
        double a, b, sweep;
    };
    // Three ways to have no length: no axes, no sweep, or a product of the two too small to
    // matter, here 1e-6 * 1e-5 = 1e-11.
    const Case cases[] = {{"both axes zero", 0.0, 0.0, 1.0}, {"zero sweep", 2.0, 1.0, 0.0}, {"tiny", 1e-6, 1e-6, 1e-5}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ConicRec c = conic(k.a, k.b, {1, 2, 3}, 0.7, k.sweep, 0.3, 0.6, 0.9);
        bstest::Curve out;
        arc_room(out);
        StatusWord st = 0;
        ASSERT_EQ(MAartobc(&st, &c, &out.c), 1);
        EXPECT_EQ(st, MASUCC);
        ASSERT_EQ(out.c.pole_count, 3);
        // The poles gather at angle zero of the conic, not at the start angle 0.7. With a = 2 that
        // is two units from the centre along the local x axis; with both axes zero it is the
        // centre itself.
        const Point3 want = point_at(conic(k.a, 0.0, {1, 2, 3}, 0, 0, 0.3, 0.6, 0.9), 0.0);
        for (size_t i = 0; i < 3; ++i) {
            expect_point(out.poles[i], want, 1e-15);
            EXPECT_EQ(out.weights[i], 1.0);
        }
        EXPECT_EQ(out.knots[0], 0.0);
        EXPECT_EQ(out.knots[5], 1.0);
        EXPECT_EQ(out.c.is_closed, 0);
        EXPECT_EQ(BSparameters.dist_tol, 1e-8);
    }
}

TEST(ArToBc, FailuresRestoreTheKernelTolerance) {
    struct Case {
        const char *name;
        ConicRec c;
    };
    ConicRec nan_axis = conic(kNaN, 1.0, {0, 0, 0}, 0.0, 1.0);
    ConicRec nan_start = conic(1.0, 1.0, {0, 0, 0}, kNaN, 1.0);
    ConicRec inf_start = conic(1.0, 1.0, {0, 0, 0}, std::numeric_limits<double>::infinity(), 0.5);
    ConicRec nan_sweep = conic(1.0, 1.0, {0, 0, 0}, 0.0, kNaN);
    ConicRec nan_centre = conic(1.0, 1.0, {kNaN, 0, 0}, 0.0, kTwoPi);
    // Kept out of the table because no particular result is demanded for it; what counts is that
    // the call returns and the tolerance is back at its old value.
    ConicRec huge_start = conic(0.5, 0.5, {0, 0, 0}, 1e300, 2.0);
    // A tiny first axis would make the arc look like a point of no length.
    ConicRec nan_second = conic(1e-12, kNaN, {0, 0, 0}, 0.0, 1.0);
    ConicRec inf_second = conic(1e-12, -std::numeric_limits<double>::infinity(), {0, 0, 0}, 0.0, 1.0);
    const Case cases[] = {{"NaN axis", nan_axis},     {"NaN start", nan_start},       {"infinite start", inf_start},
                          {"NaN sweep", nan_sweep},   {"NaN centre", nan_centre},     {"NaN second axis", nan_second},
                          {"infinite second axis", inf_second}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        bstest::Curve out;
        arc_room(out);
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAartobc(&st, &k.c, &out.c), 0);
        EXPECT_EQ(st, MAFAIL);
        // Comparing the whole log demands exactly one entry, so a failure may not be reported
        // twice or under the name of an inner routine.
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAartobc"}}));
        EXPECT_EQ(BSparameters.dist_tol, 1e-8);
    }
    // A start angle of 1e300 ends in bounded time with the arc the kernel
    // builds for it; the tolerance is restored all the same.
    bstest::Curve out;
    arc_room(out);
    StatusWord st = 0;
    (void)MAartobc(&st, &huge_start, &out.c);
    EXPECT_EQ(BSparameters.dist_tol, 1e-8);
}

// ---- MAcntobs ----

TEST(CnToBs, CylinderRowsDifferByTheAxis) {
    ConeRec k{};
    k.radius1 = k.radius2 = 1.5;
    k.centre1 = {1, 2, 3};
    k.centre2 = {1.5, 1, 7};
    rotation(0.4, 0.8, 1.2, k.orientation);
    std::vector<Point3> poles(GK_MACNTOBS_POLES);
    std::vector<double> uk(GK_MACNTOBS_U_KNOTS), vk(GK_MACNTOBS_V_KNOTS), w(GK_MACNTOBS_WEIGHTS);
    BspSurface s{};
    s.poles = poles.data();
    s.u_knots = uk.data();
    s.v_knots = vk.data();
    s.weights = w.data();
    // A marker value: the conversion has to leave this field and the boundaries pointer as the
    // caller set them. The pointer is merely compared by the test, so any non-null address will
    // do.
    s.spare = 77;
    void *const bounds = &k;
    s.boundaries = bounds;
    StatusWord st = 0;
    EXPECT_EQ(MAcntobs(&st, &k, &s), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(s.u_order, 3);
    EXPECT_EQ(s.v_order, 2);
    EXPECT_EQ(s.u_pole_count, 7);
    EXPECT_EQ(s.v_pole_count, 2);
    EXPECT_EQ(s.u_knot_count, 10);
    EXPECT_EQ(s.v_knot_count, 4);
    EXPECT_EQ(s.u_is_nonuniform, 1);
    EXPECT_EQ(s.v_is_nonuniform, 0);
    EXPECT_EQ(s.is_rational, 1);
    EXPECT_EQ(s.is_planar, 0);
    EXPECT_EQ(s.u_is_closed, 1);
    EXPECT_EQ(s.v_is_closed, 0);
    EXPECT_EQ(s.spare_flag, 1);
    EXPECT_EQ(s.spare, 77);
    EXPECT_EQ(s.boundary_count, 0);
    EXPECT_EQ(s.boundaries, bounds);
    EXPECT_EQ(vk, (std::vector<double>{0, 0, 1, 1}));
    const Point3 axis{0.5, -1, 4};
    // Since poles carry their weight, moving a row by the axis (0.5, -1, 4) moves each pole by the
    // weight times the axis. A pole of weight 0.5 thus shifts by (0.25, -0.5, 2).
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const double wi = w[i];
        EXPECT_EQ(w[i + 7], wi);
        expect_point(poles[i + 7], {poles[i].x + wi * axis.x, poles[i].y + wi * axis.y, poles[i].z + wi * axis.z},
                     1e-14);
    }
    // Each row is its circle's MAeltobc curve.
    ConicRec c1 = conic(1.5, 1.5, k.centre1);
    // The circle takes over the cone's frame entry by entry, so both conversions start from the
    // same numbers and their poles and knots can be compared directly.
    for (int i = 0; i < 16; ++i) c1.orientation[i] = k.orientation[i];
    bstest::Curve el;
    bstest::Curve::room(el, 7, 10);
    ASSERT_EQ(MAeltobc(&st, &c1, &el.c), 1);
    for (size_t i = 0; i < 7; ++i) expect_point(poles[i], el.poles[i]);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(uk[i], el.knots[i]);
}

// ---- MApyfrar ----

struct Polyline {
    std::vector<Point3> pts;
    PointSeq seq{};
    // The sequence points into this object's own vector, so a copy would still refer to the first
    // object's points. The count of -1 and the sentinel points show whether a call wrote anything.
    explicit Polyline(size_t n) : pts(n, gktest::kSentinelPt) { seq = {-1, pts.data()}; }
};

TEST(PyFrAr, EqualAngularSteps) {
    struct Case {
        const char *name;
        double start, sweep, step;
        int32_t count;
        double last;  // angle of the last point
    };
    // Steps of pi/8 fit four times into pi/2, giving 5 points with the last on the end. Steps of
    // 0.4 fit three times, giving 4 points, and the end is added as the fifth. For the clockwise
    // case 2 / 0.3 gives 6 whole steps, so 7 points and the end make 8.
    const Case cases[] = {{"pi/8 steps, no final point", 0.3, kHalfPi, kPi / 8.0, 5, 0.3 + kHalfPi},
                          {"0.4 steps and the end", 0.3, kHalfPi, 0.4, 5, 0.3 + kHalfPi},
                          {"negative step", 0.3, kHalfPi, -kPi / 8.0, 5, 0.3 + kHalfPi},
                          {"clockwise", 1.0, -2.0, 0.3, 8, -1.0},
                          {"step beyond the sweep", 0.0, 0.5, 1.0, 2, 0.5},
                      {"step beyond the reach of the sine", 0.3, kHalfPi, 1e11, 2, 0.3 + kHalfPi},
                      {"infinite step", 0.3, -kHalfPi, std::numeric_limits<double>::infinity(), 2, 0.3 - kHalfPi},
                          {"full turn", 0.0, kTwoPi, kTwoPi / 12.0, 13, kTwoPi}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const ConicRec c = conic(3.0, 1.2, {1, -1, 2}, k.start, k.sweep, 0.5, 1.0, 1.5);
        // Two spare points beyond the expected count, so that the check after the last point reads
        // valid memory and can show that nothing was written past the end.
        Polyline out(static_cast<size_t>(k.count) + 2);
        StatusWord st = 0;
        EXPECT_EQ(MApyfrar(&st, &c, &k.step, &out.seq), 1);
        EXPECT_EQ(st, MASUCC);
        ASSERT_EQ(out.seq.count, k.count);
        // The sweep alone decides the direction; the sign of the step is dropped and just its size
        // counts.
        const double sigma = std::copysign(std::fabs(k.step), k.sweep);
        for (int32_t i = 0; i + 1 < k.count; ++i) {
            // The first point is handled apart because zero times an infinite step is NaN.
            const double t = i == 0 ? k.start : k.start + i * sigma;
            expect_point(out.pts[static_cast<size_t>(i)], point_at(c, t), 1e-13);
        }
        expect_point(out.pts[static_cast<size_t>(k.count - 1)], point_at(c, k.last), 1e-13);
        expect_point(out.pts[static_cast<size_t>(k.count)], gktest::kSentinelPt);
    }
}

TEST(PyFrAr, DegenerateAndRefused) {
    // A collapsed arc: the segment's end points.
    const ConicRec flat = conic(0.0, 2.0, {1, 1, 1}, 0.0, kTwoPi, 0.2, 0.3, 0.4);
    Polyline out(4);
    StatusWord st = 0;
    const double step = 0.1;
    EXPECT_EQ(MApyfrar(&st, &flat, &step, &out.seq), 1);
    EXPECT_EQ(st, MADGNRT);
    ASSERT_EQ(out.seq.count, 3);
    // With the x axis collapsed, a full turn runs along a segment between local y = -2 and y = 2.
    // The result starts at the lower end, goes to the upper one and returns, so it does not begin
    // at the start angle of zero.
    expect_point(out.pts[0], point_at(flat, 1.5 * kPi), 1e-15);
    expect_point(out.pts[1], point_at(flat, kHalfPi), 1e-15);
    expect_point(out.pts[2], out.pts[0]);

    const ConicRec c = conic(2.0, 1.0, {0, 0, 0}, 0.5, 1.0);
    struct Case {
        const char *name;
        double step;
        StatusWord st;
    };
    // A sweep of 1 divided by 1e-300 asks for about 1e300 steps, far more than a 32-bit count can
    // hold.
    const Case cases[] = {{"zero step", 0.0, MAINVALID},
                          {"step count beyond range", 1e-300, MABADARG},
                          {"NaN step", kNaN, MABADARG}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Polyline p(3);
        TraceLog log;
        EXPECT_EQ(MApyfrar(&st, &c, &k.step, &p.seq), 0);
        EXPECT_EQ(st, k.st);
        // A refused step still leaves the start point in the output with a count of 1, so a caller
        // may not read a non-zero count as success.
        EXPECT_EQ(p.seq.count, 1);
        expect_point(p.pts[0], point_at(c, 0.5), 1e-15);
        expect_point(p.pts[1], gktest::kSentinelPt);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{k.st, "MApyfrar"}}));
    }
    // A start angle beyond the reach of the sine: a failure, not a success.
    const ConicRec far = conic(2.0, 1.0, {0, 0, 0}, 1e300, 1.0);
    Polyline p(3);
    EXPECT_EQ(MApyfrar(&st, &far, &step, &p.seq), 0);
    EXPECT_EQ(st, MAFAIL);
}

}  // namespace
