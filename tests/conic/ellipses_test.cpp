// Ellipse construction: the ellipse through P with its first axis towards
// A, in the frame asked for, and the whole, half and quarter curves of it.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "construct_checks.hpp"
#include "geokern/conic.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using namespace cctest;
using gktest::expect_point;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

// Local coordinates of q in the ellipse's frame.
Point3 local(const ConicRec &e, const Point3 &q) {
    // The dot products with the three columns undo the rotation. This equals the inverse only
    // while the columns are orthonormal, so callers check the frame with expect_rotation or rely
    // on a record MAelconstr has built.
    const Point3 d = sub(q, e.centre);
    return {dot(d, column(e.orientation, 0)), dot(d, column(e.orientation, 1)), dot(d, column(e.orientation, 2))};
}

// x^2/a^2 + y^2/b^2 - 1 and the local z of q.
void expect_on_ellipse(const ConicRec &e, const Point3 &q, double tol) {
    // Dividing by the squared semi-axes makes the first residual free of units, so tol means the
    // same for small and large ellipses. The second is a length and therefore scales with the
    // longer semi-axis. Both semi-axes must be non-zero, so collapsed conics need another check.
    const Point3 l = local(e, q);
    const double a = e.semi_axis1, b = e.semi_axis2;
    EXPECT_NEAR(l.x * l.x / (a * a) + l.y * l.y / (b * b), 1.0, tol);
    EXPECT_NEAR(l.z, 0.0, tol * std::max(a, b));
}

// ---- MAelconstr ----

TEST(ElConstr, Cases) {
    // Used for a point off both axes: (1, s3/2) on a first semi-axis of 2 gives 1/4 + (3/4)/b^2 =
    // 1, so b = 1.
    const double s3 = std::sqrt(3.0);
    struct Case {
        const char *name;
        Point3 c, a, p;
        StatusWord code;
        double b;   // semi_axis2, or kSentinel when it stays untouched
        Point3 y, z;  // local axes
    };
    // With x0 the coordinate of P along the first axis and h its distance from that axis, the
    // expected value is b = h / sqrt(1 - x0^2/a^2). For P = (0, 7, 0) that is 7, so the second
    // axis may be the longer one. For P = (0, 0, 5) the second axis is world z, and the third is x
    // cross z = (0, -1, 0). Collinear points fix no plane, and these rows then expect world y and
    // z.
    const Case cases[] = {
        {"on the second axis", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, MASUCC, 1.0, {0, 1, 0}, {0, 0, 1}},
        {"x0 = 1, t = 3", {0, 0, 0}, {2, 0, 0}, {1, s3 / 2, 0}, MASUCC, 1.0, {0, 1, 0}, {0, 0, 1}},
        {"second axis longer", {0, 0, 0}, {2, 0, 0}, {0, 7, 0}, MASUCC, 7.0, {0, 1, 0}, {0, 0, 1}},
        {"P out of the xy plane", {0, 0, 0}, {2, 0, 0}, {0, 0, 5}, MASUCC, 5.0, {0, 0, 1}, {0, -1, 0}},
        {"P abreast of the axis end", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, MANOSOLN, kSentinel, {0, 1, 0}, {0, 0, 1}},
        {"P beyond the axis end", {0, 0, 0}, {2, 0, 0}, {-3, 1, 0}, MANOSOLN, kSentinel, {0, 1, 0}, {0, 0, 1}},
        {"collinear within the axis", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, MAINVALID, 0.0, {0, 1, 0}, {0, 0, 1}},
        {"P at the centre", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, MAINVALID, 0.0, {0, 1, 0}, {0, 0, 1}},
        {"collinear beyond the axis", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, MANOSOLN, kSentinel, {0, 1, 0}, {0, 0, 1}},
        {"P not a number", {0, 0, 0}, {2, 0, 0}, {std::nan(""), 1, 0}, MANOSOLN, kSentinel, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec e = sentinel_record();
        StatusWord st = 0;
        TraceLog log;
        // The return value is 1 for MASUCC alone. MAINVALID also returns 0 although semi_axis2 has
        // been written as 0, so the status is needed to tell a flat ellipse from none.
        EXPECT_EQ(MAelconstr(&st, &c.c, &c.a, &c.p, &e), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        // The first semi-axis, the centre and the frame are expected in the failing rows too.
        // Moving those writes behind the test for a solution would break this.
        EXPECT_EQ(e.semi_axis1, 2.0);
        EXPECT_NEAR(e.semi_axis2, c.b, 1e-15);
        expect_point(e.centre, c.c);
        expect_rotation(e.orientation);
        expect_point(column(e.orientation, 0), {1, 0, 0}, 1e-15);
        expect_point(column(e.orientation, 1), c.y, 1e-15);
        expect_point(column(e.orientation, 2), c.z, 1e-15);
        // The two angles of the record are left to the caller, who must set them before using the
        // record as an arc.
        EXPECT_EQ(e.start_angle, kSentinel);
        EXPECT_EQ(e.sweep_angle, kSentinel);
        if (c.code != MASUCC) {
            // ASSERT rather than EXPECT, because back() on an empty log would be undefined
            // behaviour.
            ASSERT_FALSE(log.entries().empty());
            EXPECT_EQ(log.entries().back(), (TraceEntry{c.code, "MAelconstr"}));
        }
    }
}

// The centre is passed as A as well, so the first axis has length zero and no direction. The
// centre is already stored when this is found out; the semi-axes and the frame must stay as they
// were.
TEST(ElConstr, AxisEndAtTheCentreWritesOnlyTheCentre) {
    const Point3 c{1, 2, 3}, p{4, 5, 6};
    ConicRec e = sentinel_record();
    StatusWord st = 0;
    EXPECT_EQ(MAelconstr(&st, &c, &c, &p, &e), 0);
    EXPECT_EQ(st, MANOSOLN);
    expect_point(e.centre, c);
    EXPECT_EQ(e.semi_axis1, kSentinel);
    EXPECT_EQ(e.semi_axis2, kSentinel);
    EXPECT_EQ(e.orientation[0], kSentinel);
}

TEST(ElConstr, ContainsPWithTheFirstAxisTowardsA) {
    std::mt19937 rng(12);
    int built = 0;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 c = rnd_point(rng, 50.0);
        // The first semi-axis runs through 0.5, 1.5, ... 8.5 as trial % 9 counts up, while P
        // scatters about the centre independently of it. Both solvable and unsolvable positions
        // can therefore turn up.
        const Point3 a = add(c, mul(rnd_unit(rng), 0.5 + trial % 9));
        const Point3 p = add(c, rnd_point(rng, 6.0));
        const double len = dist(a, c);
        // Signed coordinate of P along the first axis. An ellipse exists while its magnitude stays
        // below the semi-axis.
        const double x0 = dot(sub(p, c), unit(sub(a, c)));
        ConicRec e = sentinel_record();
        StatusWord st = 0;
        const int16_t res = MAelconstr(&st, &c, &a, &p, &e);
        // Within a relative 1e-9 of the axis end, rounding may decide either way, so nothing is
        // claimed there. For len = 2 that is |x0| from about 1.999999998 to 2.000000002. Clearly
        // beyond it, the call must fail and leave semi_axis2 alone.
        if (std::fabs(x0) >= len * (1 - 1e-9)) {
            if (std::fabs(x0) > len * (1 + 1e-9)) {
                EXPECT_EQ(res, 0);
                EXPECT_EQ(st, MANOSOLN);
                EXPECT_EQ(e.semi_axis2, kSentinel);
            }
            continue;
        }
        ++built;
        ASSERT_EQ(res, 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(e.semi_axis1, len, 1e-15 * len);
        expect_rotation(e.orientation);
        expect_point(column(e.orientation, 0), unit(sub(a, c)), 1e-14);
        // The second semi-axis is divided by sqrt(1 - x0^2/len^2), so errors grow as P nears the
        // axis end. The tolerance grows by the same factor: 1 at x0 = 0, about 2.3 at x0 = 0.9
        // len.
        expect_on_ellipse(e, p, 1e-11 * len / std::sqrt(len * len - x0 * x0));
        // The second axis points to P's side, which the quarter and half curves depend on to run
        // the right way round.
        EXPECT_GT(local(e, p).y, 0.0);
    }
    // Keeps the test from passing with nearly all trials skipped.
    EXPECT_GT(built, 100);
}

// ---- the curve builders ----

TEST(ElCurves, WholeEllipseFromCentreOrFromTheAxisEnds) {
    std::mt19937 rng(13);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 c = rnd_point(rng, 20.0);
        const Point3 dir = rnd_unit(rng);
        const double a = 1.0 + trial % 4;
        const Point3 A = add(c, mul(dir, a));
        // P lies 0.3 a along the axis and 0.5, 1.5 or 2.5 off it. As 0.3 is below 1, an ellipse
        // exists in each trial; an offset of 0.5 gives b = 0.5 / sqrt(0.91), about 0.524. The
        // cross product makes the offset perpendicular to the axis.
        const Point3 p = add(add(c, mul(dir, 0.3 * a)), mul(unit(cross(dir, rnd_unit(rng))), 0.5 + trial % 3));
        ConicRec e{};
        StatusWord st = 0;
        // The record serves as the reference for both curves below, so a failure here must end the
        // test.
        ASSERT_EQ(MAelconstr(&st, &c, &A, &p, &e), 1);

        OutCurve whole(7, 10);
        st = 0;
        ASSERT_EQ(MAelcsmconstr(&st, &c, &A, &p, &whole.c), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(start_of(whole.c), A, 1e-12 * (a + norm(c)));
        for (const Point3 &q : samples(whole.c)) expect_on_ellipse(e, q, 1e-11);

        // The axis ends A' and A: centre at their midpoint, start at A.
        const Point3 ends[2] = {sub(c, mul(dir, a)), A};
        OutCurve sm(7, 10);
        st = 0;
        ASSERT_EQ(MAelsmconstr(&st, ends, &p, &sm.c), 1);
        expect_point(start_of(sm.c), A, 1e-12 * (a + norm(c)));
        // Half the parameter range is half a turn by symmetry, so the curve has to be at the
        // opposite axis end there.
        expect_point(at(sm.c, 0.5), ends[0], 1e-12 * (a + norm(c)));
        for (const Point3 &q : samples(sm.c)) expect_on_ellipse(e, q, 1e-11);
    }
}

TEST(ElCurves, QuarterAndHalfArcs) {
    // Half ellipse over the ends (-2, 0, 0), (2, 0, 0) through (0, 1, 0).
    {
        // The centre is the midpoint (0, 0, 0), the first semi-axis 2 and, with P on the second
        // axis, the other is 1. Hence x^2/4 + y^2 = 1. Unlike the whole ellipse, the half starts
        // at ends[0].
        const Point3 ends[2] = {{-2, 0, 0}, {2, 0, 0}};
        const Point3 p{0, 1, 0};
        OutCurve half;
        StatusWord st = 0;
        ASSERT_EQ(MAeasmconstr(&st, ends, &p, &half.c), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(start_of(half.c), ends[0], 1e-15);
        expect_point(end_of(half.c), ends[1], 1e-15);
        for (const Point3 &q : samples(half.c)) {
            EXPECT_NEAR(q.x * q.x / 4 + q.y * q.y, 1.0, 1e-14);
            EXPECT_GE(q.y, -1e-15);
            EXPECT_EQ(q.z, 0.0);
        }
    }
    // Quarter ellipse whose centre is the foot of P on the axis A -> B.
    {
        // The foot of P is (1, 0, 0). It lies 2 from A and 2 from P, so the quarter is part of a
        // circle of radius 2, from A to P itself.
        const Point3 a{3, 0, 0}, b{-1, 0, 0}, p{1, 2, 0};
        OutCurve q;
        StatusWord st = 0;
        ASSERT_EQ(MAeasmpsmconstr(&st, &a, &b, &p, &q.c), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(start_of(q.c), a, 1e-15);
        expect_point(end_of(q.c), p, 1e-15);
        for (const Point3 &s : samples(q.c)) {
            EXPECT_NEAR(std::hypot(s.x - 1, s.y), 2.0, 1e-14);
            EXPECT_GE(s.x, 1 - 1e-15);
            EXPECT_GE(s.y, -1e-15);
        }
    }
    // The quarter from the centre: from A towards P's side, ending on the
    // second axis.
    std::mt19937 rng(14);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 c = rnd_point(rng, 5.0);
        const Point3 A = add(c, rnd_point(rng, 3.0));
        // The factor falls from 0.5 to -0.45 over the trials. Its magnitude stays below 1, so
        // MAelconstr has a solution, and the negative values put P behind the centre as seen from
        // A.
        const Point3 p = add(c, mul(sub(A, c), 0.5 - 0.05 * trial));
        const Point3 P = add(p, mul(unit(cross(sub(A, c), rnd_unit(rng))), 1.5));
        ConicRec e{};
        StatusWord st = 0;
        ASSERT_EQ(MAelconstr(&st, &c, &A, &P, &e), 1);
        OutCurve quarter;
        st = 0;
        ASSERT_EQ(MAeacsmconstr(&st, &c, &A, &P, &quarter.c), 1);
        const double scale = e.semi_axis1 + e.semi_axis2 + norm(c);
        expect_point(start_of(quarter.c), A, 1e-12 * scale);
        // The end is the tip of the second axis, not P. In trial 0, P stands 1.5 off the axis at
        // half the semi-axis, and the tip lies at 1.5 / sqrt(0.75), about 1.73.
        expect_point(end_of(quarter.c), add(c, mul(column(e.orientation, 1), e.semi_axis2)), 1e-12 * scale);
        for (const Point3 &q : samples(quarter.c)) {
            expect_on_ellipse(e, q, 1e-11);
            // Both local coordinates staying non-negative shows that the curve takes the short
            // quarter and not the other three.
            EXPECT_GE(local(e, q).x, -1e-12 * scale);
            EXPECT_GE(local(e, q).y, -1e-12 * scale);
        }
    }
}

TEST(ElCurves, NoEllipseNoCurve) {
    struct Case {
        const char *name;
        int16_t (*build)(StatusWord *, BspCurve *);
        const char *own;
    };
    // Static, so that the lambdas below can use the points without capturing; a capturing lambda
    // would not convert to the plain function pointer in Case. P has x = 3, beyond the semi-axis
    // 2, whether the centre is given or taken as the midpoint of the ends.
    static const Point3 sc{0, 0, 0}, sa{2, 0, 0}, sp{3, 1, 0}, sends[2] = {{-2, 0, 0}, {2, 0, 0}};
    const Case cases[] = {
        {"whole", [](StatusWord *s, BspCurve *o) { return MAelcsmconstr(s, &sc, &sa, &sp, o); }, "MAelcsmconstr"},
        {"whole from ends", [](StatusWord *s, BspCurve *o) { return MAelsmconstr(s, sends, &sp, o); }, "MAelsmconstr"},
        {"quarter", [](StatusWord *s, BspCurve *o) { return MAeacsmconstr(s, &sc, &sa, &sp, o); }, "MAeacsmconstr"},
        {"half", [](StatusWord *s, BspCurve *o) { return MAeasmconstr(s, sends, &sp, o); }, "MAeasmconstr"},
        // A = B: the centre falls on A itself.
        {"quarter on a degenerate axis",
         [](StatusWord *s, BspCurve *o) { return MAeasmpsmconstr(s, &sa, &sa, &sp, o); }, "MAeasmpsmconstr"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        OutCurve curve;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(k.build(&st, &curve.c), 0);
        EXPECT_EQ(st, MANOSOLN);
        // The output must be left alone on failure, so a caller's earlier curve survives.
        EXPECT_TRUE(curve.untouched());
        ASSERT_FALSE(log.entries().empty());
        // The builder's own name has to be the last entry; routines it calls may have traced the
        // failure before it.
        EXPECT_EQ(log.entries().back(), (TraceEntry{MANOSOLN, k.own}));
    }
}

// P lies on the axis, so the second semi-axis is 0 and the curve folds onto the segment from x =
// -2 to 2. The call returns 0 with MAINVALID and still fills the curve, unlike the MANOSOLN
// failures in NoEllipseNoCurve.
TEST(ElCurves, CollinearInputStillGivesAFlatCurve) {
    const Point3 c{0, 0, 0}, a{2, 0, 0}, p{1, 0, 0};
    OutCurve curve(7, 10);
    StatusWord st = 0;
    EXPECT_EQ(MAelcsmconstr(&st, &c, &a, &p, &curve.c), 0);
    EXPECT_EQ(st, MAINVALID);
    for (const Point3 &q : samples(curve.c)) {
        EXPECT_LE(std::fabs(q.x), 2.0 + 1e-15);
        EXPECT_NEAR(q.y, 0.0, 1e-15);
        EXPECT_NEAR(q.z, 0.0, 1e-15);
    }
    expect_point(start_of(curve.c), a, 1e-15);
}

}  // namespace
