// Circle and arc construction: every circle passes through its defining
// points and lies in the plane asked for, arcs start and end where asked
// and turn the way asked, degenerate input gets its status.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "construct_checks.hpp"
#include "geokern/conic.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using namespace cctest;
using gktest::expect_point;
using gktest::expect_untouched;
using gktest::kSentinel;
using gktest::kSentinelPt;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Writes through a pointer to the first field, so it relies on the record being 23 doubles in a
// row: two semi-axes, three centre coordinates, sixteen orientation entries and two angles. A
// field added to the record has to be counted here and in record_untouched as well.
ConicRec sentinel_record() {
    ConicRec c{};
    double *d = &c.semi_axis1;
    for (int i = 0; i < 23; ++i) d[i] = kSentinel;
    return c;
}

// Compares bit-exact values on purpose: a single write by the function under test, even a rounded
// copy of the sentinel, makes this false. It covers the same 23 doubles that sentinel_record
// fills.
bool record_untouched(const ConicRec &c) {
    const double *d = &c.semi_axis1;
    for (int i = 0; i < 23; ++i) {
        if (d[i] != kSentinel) return false;
    }
    return true;
}

// A triangle with every angle above about 10 degrees, in a random plane.
void random_triangle(std::mt19937 &rng, Point3 p[3], double size) {
    // Rejection sampling: draws a whole new triangle until one is good. The number of draws taken
    // from rng therefore varies, and changing the limit below shifts the random input of all later
    // trials that share the generator.
    for (;;) {
        const Point3 o = rnd_point(rng, 100.0);
        for (int i = 0; i < 3; ++i) p[i] = add(o, rnd_point(rng, size));
        bool good = true;
        for (int i = 0; i < 3; ++i) {
            // The cross product over the two lengths is the sine of the angle at p[i]. The limit
            // 0.17 is the sine of about 9.8 degrees; since the sine is as small near 180 degrees,
            // angles above about 170 degrees are turned down too.
            const Point3 a = sub(p[(i + 1) % 3], p[i]), b = sub(p[(i + 2) % 3], p[i]);
            const double s = norm(cross(a, b)) / (norm(a) * norm(b));
            if (s < 0.17) good = false;
        }
        if (good) return;
    }
}

// ---- MAcrconstr, MAcr3ptconstr ----

TEST(CrConstr, KnownFrames) {
    struct Case {
        const char *name;
        Point3 p[3];
        Point3 y, z;
        std::vector<TraceEntry> trace;  // the first frame builder's refusal
    };
    // In the first case P0, the centre and P2 lie on one line and span no plane, so the attempt
    // with P2 leaves its refusal in the log and P1 supplies the y axis. In the second case P2
    // works at once: x = (1, 0, 0) and y = (0, -1, 0) give z = x cross y = (0, 0, -1), and the log
    // stays empty.
    const Case cases[] = {
        {"P0, P2 opposite: frame from P0 and P1", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {0, 1, 0}, {0, 0, 1},
         {{MAZDIV, "MA3protmx"}}},
        {"frame from P0 and P2", {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {0, -1, 0}, {0, 0, -1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        TraceLog log;
        ASSERT_EQ(MAcrconstr(&st, c.p, &rec), 1);
        EXPECT_EQ(st, MASUCC);
        // The whole log is compared, so the fallback has to leave exactly one entry and the direct
        // route none, although both end in success.
        EXPECT_EQ(log.entries(), c.trace);
        expect_point(rec.centre, {0, 0, 0}, 1e-16);
        // The doubles next to 1.0 are about 1.1e-16 below and 2.2e-16 above it, so a tolerance of
        // 1e-16 demands exactly 1.0.
        EXPECT_NEAR(rec.semi_axis1, 1.0, 1e-16);
        EXPECT_EQ(rec.semi_axis2, rec.semi_axis1);
        expect_point(column(rec.orientation, 0), {1, 0, 0}, 1e-15);
        expect_point(column(rec.orientation, 1), c.y, 1e-15);
        expect_point(column(rec.orientation, 2), c.z, 1e-15);
        // The circle constructor fills in axes, centre and frame but leaves both angles alone. A
        // caller who wants to use the record as an arc has to set them.
        EXPECT_EQ(rec.start_angle, kSentinel);
        EXPECT_EQ(rec.sweep_angle, kSentinel);
    }
}

TEST(CrConstr, DegenerateTriplesWriteNothing) {
    struct Case {
        const char *name;
        Point3 p[3];
    };
    const Case cases[] = {
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}},
        {"P1 = P2", {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}}},
        {"all equal", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        // Off the line by 1e-9 of the chord: the circle would be some 1e8
        // chords across and its centre meaningless.
        {"nearly collinear", {{0, 0, 0}, {1, 1e-9, 0}, {2, 0, 0}}},
        {"nearly collinear, P0 between", {{0, 0, 0}, {-1, 0, 0}, {1, 1e-8, 0}}},
        {"not a number", {{0, 0, 0}, {1, kNaN, 0}, {2, 5, 0}}},
        {"infinite", {{0, 0, 0}, {1, std::numeric_limits<double>::infinity(), 0}, {2, 5, 0}}},
    };
    // Each triple goes through the record builder and the curve builder, because both must refuse
    // it with the same status and leave their output as it was.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAcrconstr(&st, c.p, &rec), 0);
        EXPECT_EQ(st, MAZDIV);
        EXPECT_TRUE(record_untouched(rec));
        // Calling back() on an empty vector is undefined, hence the fatal assertion first. Just
        // the last entry is compared, since helpers called on the way may have logged refusals of
        // their own before it.
        ASSERT_FALSE(log.entries().empty());
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAZDIV, "MAcrconstr"}));

        // Room for a full circle as a quadratic curve: 7 poles and 7 + 3 = 10 knots.
        OutCurve curve(7, 10);
        st = 0;
        EXPECT_EQ(MAcr3ptconstr(&st, c.p, &curve.c), 0);
        EXPECT_EQ(st, MAZDIV);
        EXPECT_TRUE(curve.untouched());
    }
}

// P1 and P2 seen from P0 under some 1e-8 rad, too little to intersect the
// bisectors of P0P2 and P0P1; the circle itself is well defined, with P0P2
// a diameter (the angle at P1 is a right angle).
TEST(CrConstr, TinyAngleAtP0WithAShortChordP1P2) {
    struct Case {
        const char *name;
        Point3 p[3];
        Point3 centre;
    };
    // The centre is the midpoint of the diameter: (0, 0, 0) and (1, 1e-8, 0) give (0.5, 5e-9, 0).
    // Swapping P1 and P2 in the second case moves the right angle to P2 and makes P0P1 the
    // diameter, while the circle stays the same. In the third case half of 2e-8 gives the 1e-8 in
    // z.
    const Case cases[] = {
        {"P1 on the axis", {{0, 0, 0}, {1, 0, 0}, {1, 1e-8, 0}}, {0.5, 5e-9, 0}},
        {"P2 on the axis", {{0, 0, 0}, {1, 1e-8, 0}, {1, 0, 0}}, {0.5, 5e-9, 0}},
        {"in space", {{5, 5, 5}, {6, 5, 5}, {6, 5, 5 + 2e-8}}, {5.5, 5, 5 + 1e-8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        ASSERT_EQ(MAcrconstr(&st, c.p, &rec), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(rec.centre, c.centre, 1e-15);
        for (const Point3 &q : c.p) EXPECT_NEAR(dist(q, rec.centre), rec.semi_axis1, 1e-14);
        // The x axis of the frame points from the centre to P0, so angle zero of the circle is P0
        // even when the other two points nearly coincide.
        expect_point(add(rec.centre, mul(column(rec.orientation, 0), rec.semi_axis1)), c.p[0], 1e-14);
    }
}

// Slivers with P1 and P2 between 1e-7 and 1e-10 of the triangle's size
// apart: the bisectors of P0P2 and P0P1 cross at an angle of that order,
// where their crossing point is off by up to 1e-2 of the radius; the circle
// still has to pass through all three points.
TEST(CrConstr, ShortChordP1P2PassesThroughAllThreePoints) {
    // A fixed seed makes each run draw the same triangles, so a failing trial number from the
    // trace can be reproduced.
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> exponent(7.0, 10.0);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 p0 = rnd_point(rng, 10.0);
        const Point3 p1 = add(p0, mul(rnd_unit(rng), 1.0 + trial % 5));
        // Steps away from p1 in a random direction by 10 to a power between -7 and -10. The long
        // side from p0 to p1 is 1 to 5 units, so the triangle is a sliver with its sharp angle at
        // p0.
        const Point3 p2 = add(p1, mul(rnd_unit(rng), std::pow(10.0, -exponent(rng))));
        // Even trials pass the points as drawn, odd ones swap the last two. P1P2 remains the short
        // chord either way, but the one used as P1 changes.
        const Point3 p[3] = {p0, trial % 2 == 0 ? p1 : p2, trial % 2 == 0 ? p2 : p1};
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        ASSERT_EQ(MAcrconstr(&st, p, &rec), 1);
        EXPECT_EQ(st, MASUCC);
        const double r = rec.semi_axis1;
        // When the short chord happens to run almost along the long side, the radius grows far
        // beyond the triangle, so the bound scales with r as well as with the coordinates. The
        // third point is left out because it lies within 1e-7 of p1.
        const double tol = 1e-12 * std::max({r, norm(p0), norm(p1)});
        for (const Point3 &q : p) EXPECT_NEAR(dist(q, rec.centre), r, tol);
    }
}

TEST(CrConstr, PassesThroughThePointsFromP0TowardsP2) {
    std::mt19937 rng(1);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Cycles through seven sizes from 1e-3 to 1e3, while the triangle's place stays up to the
        // order of 100 from the origin. Small triangles far out are the ones where coordinate
        // rounding weighs most against the radius.
        const double size = std::pow(10.0, trial % 7 - 3);
        Point3 p[3];
        random_triangle(rng, p, size);
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        ASSERT_EQ(MAcrconstr(&st, p, &rec), 1);
        EXPECT_EQ(st, MASUCC);
        const double r = rec.semi_axis1;
        // The points carry the rounding of their distance from the origin.
        const double tol = 1e-12 * std::max({r, norm(p[0]), norm(p[1]), norm(p[2])});
        for (const Point3 &q : p) EXPECT_NEAR(dist(q, rec.centre), r, tol);
        expect_rotation(rec.orientation);
        const Point3 x = column(rec.orientation, 0), y = column(rec.orientation, 1),
                     z = column(rec.orientation, 2);
        expect_point(add(rec.centre, mul(x, r)), p[0], tol);
        // The plane of the points; P2 on the positive turning side.
        for (const Point3 &q : p) EXPECT_NEAR(dot(sub(q, rec.centre), z), 0.0, tol);
        // A positive y for P2 fixes the sign of z: going about z from P0, P2 is reached in less
        // than half a turn. With z flipped, the circle would hold the same points but run the
        // other way.
        EXPECT_GT(dot(sub(p[2], rec.centre), y), 0.0);
        EXPECT_EQ(rec.start_angle, kSentinel);

        OutCurve curve(7, 10);
        st = 0;
        ASSERT_EQ(MAcr3ptconstr(&st, p, &curve.c), 1);
        expect_point(start_of(curve.c), p[0], tol);
        // The bound tol is a length; dividing by r makes it relative to the radius, the form in
        // which expect_arc below hands its tolerance to this helper as well.
        expect_on_circle(samples(curve.c), rec.centre, r, z, tol / r);
        // Counter-clockwise about z: the sample just after the start turns
        // towards y.
        EXPECT_GT(dot(sub(at(curve.c, 0.01), rec.centre), y), 0.0);
    }
}

// ---- MAcrrcsconstr, MAcrrcconstr, MAcrdconstr, MAcrcptconstr ----

TEST(CrRadius, CircleInThePlaneOfTheNormal) {
    std::mt19937 rng(2);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        // The normal is 3 to 22 units long on purpose. The third axis is later compared with
        // unit(n), so a builder that used the normal without scaling it would fail.
        const Point3 n = mul(rnd_unit(rng), 3.0 + trial);
        const Point3 c = rnd_point(rng, 50.0);
        const double r = 0.5 + trial;
        ConicRec rec = sentinel_record();
        StatusWord st = 0;
        ASSERT_EQ(MAcrrcsconstr(&st, &r, &c, &n, &rec), 1);
        EXPECT_EQ(st, MASUCC);
        // Exact equality, as the radius is an input that has to arrive in both axes without any
        // arithmetic done to it.
        EXPECT_EQ(rec.semi_axis1, r);
        EXPECT_EQ(rec.semi_axis2, r);
        expect_point(rec.centre, c);
        expect_rotation(rec.orientation);
        expect_point(column(rec.orientation, 2), unit(n), 1e-14);
        EXPECT_EQ(rec.start_angle, kSentinel);
        EXPECT_EQ(rec.sweep_angle, kSentinel);

        OutCurve curve(7, 10);
        st = 0;
        ASSERT_EQ(MAcrrcconstr(&st, &r, &c, &n, &curve.c), 1);
        expect_on_circle(samples(curve.c), c, r, n);
        expect_point(start_of(curve.c), add(c, mul(column(rec.orientation, 0), r)), 1e-12 * r);

        // The two ends of a diameter along the y axis of the frame. Their midpoint is c and half
        // their distance is r, so the diameter constructor has to find the same circle without
        // being told centre or radius.
        const Point3 ends[2] = {add(c, mul(column(rec.orientation, 1), r)), sub(c, mul(column(rec.orientation, 1), r))};
        OutCurve dc(7, 10);
        st = 0;
        ASSERT_EQ(MAcrdconstr(&st, ends, &n, &dc.c), 1);
        // The ends are rounded at the size of the centre's coordinates, which hurts most on small
        // circles far out. With |c| = 50 and r = 0.5 the bound becomes 1e-12 * 101, about 1e-10.
        expect_on_circle(samples(dc.c), c, r, n, 1e-12 * (1.0 + norm(c) / r));
    }
}

TEST(CrRadius, ZeroNormalGivesTheWorldFrameAndFalse) {
    const Point3 zero{0, 0, 0}, c{1, 2, 3};
    const double r = 2.0;
    double I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ConicRec rec = sentinel_record();
    StatusWord st = 0;
    TraceLog log;
    // A result of 0 does not mean untouched output here: the record still gets radius, centre and
    // the identity frame, in contrast to the degenerate point triples above.
    EXPECT_EQ(MAcrrcsconstr(&st, &r, &c, &zero, &rec), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(rec.semi_axis1, 2.0);
    expect_point(rec.centre, c);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rec.orientation[i], I[i]);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAINVALID, "MAcrrcsconstr"}));

    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas in the table may not capture anything. That is
        // why each one repeats its own zero normal, centre and radius instead of using the locals
        // above.
        int16_t (*build)(StatusWord *, BspCurve *);
    };
    const Case cases[] = {
        {"MAcrrcconstr",
         [](StatusWord *s, BspCurve *out) {
             const Point3 z0{0, 0, 0}, cc{1, 2, 3};
             const double rr = 2.0;
             return MAcrrcconstr(s, &rr, &cc, &z0, out);
         }},
        {"MAcrdconstr",
         [](StatusWord *s, BspCurve *out) {
             const Point3 z0{0, 0, 0};
             // The midpoint of these ends is (1, 2, 3) and half their distance is 2, the same
             // circle as in the other two cases. That lets one check after the call serve all
             // three builders.
             const Point3 ends[2] = {{-1, 2, 3}, {3, 2, 3}};
             return MAcrdconstr(s, ends, &z0, out);
         }},
        {"MAcrcptconstr",
         [](StatusWord *s, BspCurve *out) {
             const Point3 z0{0, 0, 0}, cc{1, 2, 3}, pt{3, 2, 3};
             return MAcrcptconstr(s, &cc, &pt, &z0, out);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        OutCurve curve(7, 10);
        st = 0;
        EXPECT_EQ(k.build(&st, &curve.c), 0);
        EXPECT_EQ(st, MAINVALID);
        // Still the circle of radius 2 about (1, 2, 3), in the world xy plane.
        expect_on_circle(samples(curve.c), c, 2.0, {0, 0, 1});
    }
}

TEST(CrCentrePoint, StartsAtThePoint) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 n = rnd_unit(rng);
        const Point3 c = rnd_point(rng, 20.0);
        // A point in the plane through c with normal n, and one off it.
        const Point3 in_plane = cross(n, rnd_unit(rng));
        // With lift 0 the point lies in the plane of n. With lift 0.7 it leaves the plane, and the
        // circle has to tilt to pass through it: it still starts at p with radius |p - c|, but n
        // is no longer its normal, so the plane is checked for lift 0 alone.
        for (double lift : {0.0, 0.7}) {
            const Point3 p = add(c, add(mul(in_plane, 2.0), mul(n, lift)));
            OutCurve curve(7, 10);
            StatusWord st = 0;
            ASSERT_EQ(MAcrcptconstr(&st, &c, &p, &n, &curve.c), 1);
            EXPECT_EQ(st, MASUCC);
            const double r = dist(p, c);
            expect_point(start_of(curve.c), p, 1e-12 * r);
            for (const Point3 &q : samples(curve.c)) EXPECT_NEAR(dist(q, c), r, 1e-12 * r);
            if (lift == 0.0) expect_on_circle(samples(curve.c), c, r, n);
        }
    }
}

TEST(CrCentrePoint, NormalAlongTheRadiusFallsBackToTheNormalsFrame) {
    // The point lies 2 above the centre, along the normal itself, so no circle in the plane of n
    // can pass through it. The call succeeds all the same, with radius 2 in the plane of n, which
    // is why the start point is not compared with p here.
    const Point3 c{0, 0, 0}, p{0, 0, 2}, n{0, 0, 5};
    OutCurve curve(7, 10);
    StatusWord st = 0;
    ASSERT_EQ(MAcrcptconstr(&st, &c, &p, &n, &curve.c), 1);
    EXPECT_EQ(st, MASUCC);
    expect_on_circle(samples(curve.c), c, 2.0, n);
}

// ---- MAcrr2ptconstr ----

TEST(CrR2Pt, TwoMirrorCircles) {
    std::mt19937 rng(4);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 n = rnd_unit(rng);
        const Point3 p0 = rnd_point(rng, 10.0);
        // The cross product with n keeps the chord perpendicular to the normal, so both points lie
        // in one plane with that normal. The chord is 1 to 5 units long.
        const Point3 p1 = add(p0, mul(unit(cross(n, rnd_unit(rng))), 1.0 + trial % 5));
        const double h = dist(p0, p1) / 2;
        // Runs from exactly half the chord in trial 0, where both centres fall on its midpoint, to
        // 5.9 times that in trial 49. Each centre lies sqrt(r^2 - h^2) from the chord.
        const double r = h * (1.0 + 0.1 * trial);
        OutCurves<2> out;
        Point3 centres[2] = {kSentinelPt, kSentinelPt};
        StatusWord st = 0;
        ASSERT_EQ(MAcrr2ptconstr(&st, &r, &p0, &p1, &n, out.c, centres), 1);
        EXPECT_EQ(st, MASUCC);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(dist(centres[k], p0), r, 1e-12 * r);
            EXPECT_NEAR(dist(centres[k], p1), r, 1e-12 * r);
            expect_on_circle(samples(out.c[k]), centres[k], r, n, 1e-12 * (1.0 + 10.0 / r));
        }
        // Mirror images in the chord: the centres' midpoint is the chord's,
        // their difference perpendicular to the chord and to the normal,
        // and centres[0] on the side of n x (p1 - p0).
        const Point3 m = mul(add(p0, p1), 0.5);
        expect_point(mul(add(centres[0], centres[1]), 0.5), m, 1e-12 * (1.0 + norm(m)));
        const Point3 d = sub(centres[0], centres[1]);
        EXPECT_NEAR(dot(d, sub(p1, p0)), 0.0, 1e-12 * r * h);
        EXPECT_NEAR(dot(d, n), 0.0, 1e-12 * r);
        // Allows zero, since in trial 0 the radius equals half the chord and the two centres can
        // coincide, leaving no side to tell apart.
        EXPECT_GE(dot(d, cross(n, sub(p1, p0))), 0.0);
    }
}

TEST(CrR2Pt, Cases) {
    const Point3 z{0, 0, 1};
    struct Case {
        const char *name;
        double r;
        Point3 p0, p1, n;
        StatusWord code;
        bool written;
    };
    // Most cases share a chord of length 2, so half of it is h = 1. Radius 1 gives r^2 - h^2 = 0
    // and one centre at the origin; radius 0.5 gives 0.25 - 1 = -0.75, which has no real root. Bad
    // radii report MANOSOLN, bad points or normals MAZDIV.
    const Case cases[] = {
        {"radius half the chord: one centre twice", 1.0, {-1, 0, 0}, {1, 0, 0}, z, MASUCC, true},
        {"radius too small", 0.5, {-1, 0, 0}, {1, 0, 0}, z, MANOSOLN, false},
        // The square root of an infinite r^2 - h^2 is no distance.
        {"infinite radius", std::numeric_limits<double>::infinity(), {-1, 0, 0}, {1, 0, 0}, z, MANOSOLN, false},
        {"radius whose square overflows", 1e200, {-1, 0, 0}, {1, 0, 0}, z, MANOSOLN, false},
        {"radius not a number", kNaN, {-1, 0, 0}, {1, 0, 0}, z, MANOSOLN, false},
        {"coincident points", 1.0, {1, 1, 1}, {1, 1, 1}, z, MAZDIV, false},
        {"normal along the chord", 2.0, {-1, 0, 0}, {1, 0, 0}, {3, 0, 0}, MAZDIV, false},
        {"zero normal", 2.0, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, MAZDIV, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutCurves<2> out;
        Point3 centres[2] = {kSentinelPt, kSentinelPt};
        StatusWord st = 0;
        TraceLog log;
        // The expected result follows from the status: in this table success is the one outcome
        // that returns 1 and writes output.
        EXPECT_EQ(MAcrr2ptconstr(&st, &c.r, &c.p0, &c.p1, &c.n, out.c, centres), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        if (c.written) {
            expect_point(centres[0], {0, 0, 0});
            expect_point(centres[1], {0, 0, 0});
            expect_on_circle(samples(out.c[1]), {0, 0, 0}, 1.0, z);
        } else {
            expect_untouched(centres[0]);
            expect_untouched(centres[1]);
            EXPECT_TRUE(out.untouched(0));
            EXPECT_TRUE(out.untouched(1));
            ASSERT_FALSE(log.entries().empty());
            EXPECT_EQ(log.entries().back(), (TraceEntry{c.code, "MAcrr2ptconstr"}));
        }
    }
}

TEST(CrR2Pt, SecondCircleOnlyAfterTheFirst) {
    // A normal that is not finite leaves the first circle without a frame.
    const double r = 2.0;
    const Point3 p0{-1, 0, 0}, p1{1, 0, 0}, n{0, kNaN, 1};
    OutCurves<2> out;
    Point3 centres[2];
    StatusWord st = 0;
    // This failure comes late: the first curve has been written by then, while the second has not.
    // A caller therefore may not take a result of 0 to mean that the first output is unchanged.
    EXPECT_EQ(MAcrr2ptconstr(&st, &r, &p0, &p1, &n, out.c, centres), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_FALSE(out.untouched(0));
    EXPECT_TRUE(out.untouched(1));
}

// ---- MAarr3ptconstr, MAarcsmptconstr, MAarr2ptconstr ----

// The arc starts at c + r unit(s - c), ends at c + r unit(e - c), keeps
// distance r from c in the plane with normal nrm, and turns about nrm by
// `sweep` without going back.
void expect_arc(const BspCurve &arc, const Point3 &c, double r, const Point3 &s, const Point3 &e, const Point3 &nrm,
                double sweep, double tol = 1e-12) {
    // The given start and end fix directions from the centre, not distances, so both are pulled
    // onto radius r before comparing. An end at (0, 2, 0) with r = 1 about the origin is expected
    // at (0, 1, 0).
    const Point3 s0 = add(c, mul(unit(sub(s, c)), r));
    expect_point(start_of(arc), s0, tol * r);
    expect_point(end_of(arc), add(c, mul(unit(sub(e, c)), r)), tol * r);
    const std::vector<Point3> pts = samples(arc);
    expect_on_circle(pts, c, r, nrm, tol);
    double last = 0.0;
    // Leaves out the first and last sample, which are checked as points above. For those between,
    // the angle from the start may not fall back and may not pass the sweep, so an arc that runs
    // the wrong way round or overshoots is caught even if its end points are right.
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const double t = turn(sub(s0, c), sub(pts[i], c), nrm);
        EXPECT_GT(t, last - 1e-12);
        EXPECT_LT(t, sweep + 1e-12);
        last = t;
    }
}

TEST(ArR3Pt, QuarterAndThreeQuarters) {
    const double r = 1.0;
    // The order is start, centre, end. The cross product of (1, 0, 0) and (0, 2, 0) points along
    // +z, which gives n1 and a quarter turn; the second arc joins the same ends about -z through
    // the remaining three quarters.
    const Point3 pts[3] = {{1, 0, 0}, {0, 0, 0}, {0, 2, 0}};
    // A zero normal would be refused if it were needed. Passing it here shows that the normal
    // plays no part as long as the three points span a plane.
    const Point3 unused{0, 0, 0};
    OutCurves<2> out;
    Point3 n1 = kSentinelPt, n2 = kSentinelPt;
    StatusWord st = 0;
    ASSERT_EQ(MAarr3ptconstr(&st, &r, pts, &unused, out.c, &n1, &n2), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(n1, {0, 0, 1}, 1e-16);
    expect_point(n2, {0, 0, -1}, 1e-16);
    expect_arc(out.c[0], pts[1], r, pts[0], pts[2], n1, kPi / 2);
    expect_arc(out.c[1], pts[1], r, pts[0], pts[2], n2, 3 * kPi / 2);
}

TEST(ArR3Pt, MinorAndMajorArcOfRandomTriples) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 c = rnd_point(rng, 10.0);
        const Point3 s = add(c, rnd_point(rng, 3.0));
        const Point3 e = add(c, rnd_point(rng, 3.0));
        const double r = 0.5 + 0.1 * trial;
        const Point3 pts[3] = {s, c, e};
        const Point3 unused{0, 0, 0};
        OutCurves<2> out;
        Point3 n1{}, n2{};
        StatusWord st = 0;
        ASSERT_EQ(MAarr3ptconstr(&st, &r, pts, &unused, out.c, &n1, &n2), 1);
        EXPECT_EQ(st, MASUCC);
        const Point3 ds = sub(s, c), de = sub(e, c);
        // Rounding can push the quotient just past 1 or -1, where acos returns NaN; the clamp
        // keeps it within range.
        const double theta = std::acos(std::clamp(dot(ds, de) / (norm(ds) * norm(de)), -1.0, 1.0));
        expect_point(n1, unit(cross(ds, de)), 1e-12);
        expect_point(n2, mul(n1, -1.0));
        expect_arc(out.c[0], c, r, s, e, n1, theta, 1e-11);
        expect_arc(out.c[1], c, r, s, e, n2, kTwoPi - theta, 1e-11);

        // The same arcs with the radius |s - c|, starting at s itself.
        OutCurves<2> sm;
        Point3 m1{}, m2{};
        st = 0;
        ASSERT_EQ(MAarcsmptconstr(&st, &c, &s, &e, &unused, sm.c, &m1, &m2), 1);
        expect_point(start_of(sm.c[0]), s, 1e-12 * norm(ds));
        expect_point(start_of(sm.c[1]), s, 1e-12 * norm(ds));
        expect_arc(sm.c[0], c, norm(ds), s, e, m1, theta, 1e-11);
    }
}

TEST(ArR3Pt, CollinearInputTakesThePlaneOfTheNormal) {
    const Point3 z{0, 0, 1};
    struct Case {
        const char *name;
        Point3 s, c, e, n;
        int16_t result;
        double sweep;  // of both arcs; 0 when no frame is built
    };
    // All three points lie on the x axis, so their cross product is zero and the plane has to come
    // from n. An end on the far side of C gives two half circles, an end on the same side as S
    // gives two full circles, whatever its distance.
    const Case cases[] = {
        {"E beyond C: half circles", {1, 0, 0}, {0, 0, 0}, {-3, 0, 0}, z, 1, kPi},
        {"E at S: full circles", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, z, 1, kTwoPi},
        {"E on the ray through S: full circles", {1, 0, 0}, {0, 0, 0}, {4, 0, 0}, z, 1, kTwoPi},
        {"normal along the line: no frame", {1, 0, 0}, {0, 0, 0}, {-3, 0, 0}, {2, 0, 0}, 0, 0.0},
        {"zero normal: no frame", {1, 0, 0}, {0, 0, 0}, {-3, 0, 0}, {0, 0, 0}, 0, 0.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const double r = 2.0;
        const Point3 pts[3] = {k.s, k.c, k.e};
        OutCurves<2> out;
        Point3 n1{}, n2{};
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAarr3ptconstr(&st, &r, pts, &k.n, out.c, &n1, &n2), k.result);
        // The status is MADGNRT whether or not arcs were built, so just the return value tells the
        // two outcomes apart.
        EXPECT_EQ(st, MADGNRT);
        if (k.result == 0) {
            // Without a usable frame the normals are still written, as the world z axis and its
            // opposite. They are no sign that any curve exists.
            expect_point(n1, {0, 0, 1});
            expect_point(n2, {0, 0, -1});
            continue;
        }
        expect_point(n1, unit(k.n), 1e-16);
        expect_point(n2, mul(unit(k.n), -1.0), 1e-16);
        // Comparing doubles with == is sound here because the table stores the very same constant.
        // The ends are rescaled to radius 2: (-3, 0, 0) becomes (-2, 0, 0), and (1, 0, 0) or (4,
        // 0, 0) becomes (2, 0, 0).
        const Point3 end = k.sweep == kPi ? Point3{-2, 0, 0} : Point3{2, 0, 0};
        for (int i = 0; i < 2; ++i) {
            expect_point(start_of(out.c[i]), {2, 0, 0}, 1e-15);
            expect_point(end_of(out.c[i]), end, 1e-15);
        }
        // Arc 1 through +y, arc 2 through -y.
        const std::vector<Point3> a = samples(out.c[0], 8), b = samples(out.c[1], 8);
        // Sample 2 of 8 steps is a quarter of the way through the parameter range. On a half
        // circle of radius 2 that is around 45 degrees, with y near 1.4, and on a full circle it
        // lies higher still, so 0.5 separates the sides with room to spare.
        EXPECT_GT(a[2].y, 0.5);
        EXPECT_LT(b[2].y, -0.5);
        expect_on_circle(a, k.c, r, z);
        expect_on_circle(b, k.c, r, z);
    }
}

TEST(ArR2Pt, FourArcsFromP0ToP1) {
    std::mt19937 rng(6);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const Point3 n = rnd_unit(rng);
        const Point3 p0 = rnd_point(rng, 10.0);
        const Point3 p1 = add(p0, mul(unit(cross(n, rnd_unit(rng))), 2.0));
        // The chord is 2 long, so any radius above 1 has two centres; starting at 1.05 keeps clear
        // of the half circles, which get their own test.
        const double r = 1.05 + 0.2 * trial;
        OutCurves<4> out;
        Point3 centres[2]{}, normals[4]{};
        StatusWord st = 0;
        ASSERT_EQ(MAarr2ptconstr(&st, &r, &p0, &p1, &n, out.c, centres, normals), 1);
        EXPECT_EQ(st, MASUCC);
        OutCurves<2> circles;
        Point3 cc[2]{};
        StatusWord st2 = 0;
        ASSERT_EQ(MAcrr2ptconstr(&st2, &r, &p0, &p1, &n, circles.c, cc), 1);
        for (int k = 0; k < 2; ++k) expect_point(centres[k], cc[k]);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // Arcs 0 and 1 belong to the first centre, 2 and 3 to the second. Within each pair the
            // even one takes the short way and the odd one the rest of the circle: with r = 1.05
            // that is about 144 and 216 degrees.
            const Point3 &c = centres[i / 2];
            EXPECT_NEAR(std::fabs(dot(normals[i], n)), 1.0, 1e-12);
            const double theta = std::acos(std::clamp(dot(unit(sub(p0, c)), unit(sub(p1, c))), -1.0, 1.0));
            expect_arc(out.c[i], c, r, p0, p1, normals[i], i % 2 == 0 ? theta : kTwoPi - theta, 1e-11);
            expect_point(start_of(out.c[i]), p0, 1e-11 * r);
            expect_point(end_of(out.c[i]), p1, 1e-11 * r);
        }
    }
}

TEST(ArR2Pt, RadiusHalfTheChordGivesFourHalfCircles) {
    const double r = 1.0;
    const Point3 p0{-1, 0, 0}, p1{1, 0, 0}, n{0, 0, 1};
    OutCurves<4> out;
    Point3 centres[2]{}, normals[4]{};
    StatusWord st = 0;
    ASSERT_EQ(MAarr2ptconstr(&st, &r, &p0, &p1, &n, out.c, centres, normals), 1);
    // Both ends are opposite each other across the centre, so they fix no plane by themselves. The
    // arcs are built in the plane of n and the call returns 1, with MADGNRT as the status instead
    // of MASUCC.
    EXPECT_EQ(st, MADGNRT);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_point(start_of(out.c[i]), p0, 1e-15);
        expect_point(end_of(out.c[i]), p1, 1e-15);
        expect_on_circle(samples(out.c[i]), {0, 0, 0}, 1.0, n);
    }
    // Arcs 0 and 2 through one side of the chord, 1 and 3 through the other.
    const double side = samples(out.c[0], 4)[2].y;
    EXPECT_NEAR(std::fabs(side), 1.0, 1e-15);
    // Compared exactly: both centres fall on the chord's midpoint, so arcs 0 and 2 are the same
    // curve, as are 1 and 3.
    EXPECT_EQ(samples(out.c[2], 4)[2].y, side);
    EXPECT_EQ(samples(out.c[1], 4)[2].y, -side);
    EXPECT_EQ(samples(out.c[3], 4)[2].y, -side);
}

TEST(ArR2Pt, NoSolutionWritesNothing) {
    // Half the chord is 1, so radius 0.5 cannot reach both points, and an infinite radius gives no
    // finite centre. Both must be turned down before anything is written to curves, centres or
    // normals.
    for (const double r : {0.5, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(r);
        const Point3 p0{-1, 0, 0}, p1{1, 0, 0}, n{0, 0, 1};
        OutCurves<4> out;
        Point3 centres[2] = {kSentinelPt, kSentinelPt};
        Point3 normals[4] = {kSentinelPt, kSentinelPt, kSentinelPt, kSentinelPt};
        StatusWord st = 0;
        EXPECT_EQ(MAarr2ptconstr(&st, &r, &p0, &p1, &n, out.c, centres, normals), 0);
        EXPECT_EQ(st, MANOSOLN);
        expect_untouched(centres[0]);
        expect_untouched(normals[3]);
        for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(out.untouched(i));
    }
}

// ---- MAar3ptconstr, MAarcptangconstr ----

// Centre of the circle through three points, from the barycentric formula.
Point3 circumcentre(const Point3 &a, const Point3 &b, const Point3 &c) {
    // A, B and C are the squared lengths of the sides opposite a, b and c. With a right angle at
    // a, A = B + C makes wa zero and wb = wc = 2BC, so the centre is the midpoint of b and c. The
    // weights add up to 16 times the squared area, so the points must not be collinear.
    const double A = dot(sub(b, c), sub(b, c)), B = dot(sub(c, a), sub(c, a)), C = dot(sub(a, b), sub(a, b));
    const double wa = A * (B + C - A), wb = B * (C + A - B), wc = C * (A + B - C);
    return mul(add(add(mul(a, wa), mul(b, wb)), mul(c, wc)), 1.0 / (wa + wb + wc));
}

TEST(Ar3Pt, ArcThroughTheThreePoints) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        Point3 p[3];
        random_triangle(rng, p, 5.0);
        OutCurve curve;
        StatusWord st = 0;
        ASSERT_EQ(MAar3ptconstr(&st, p, &curve.c), 1);
        EXPECT_EQ(st, MASUCC);
        const Point3 c = circumcentre(p[0], p[1], p[2]);
        const double r = dist(p[0], c);
        // Taking the edges in the order the points are visited gives a normal about which the arc
        // from p[0] through p[1] to p[2] turns counter-clockwise.
        const Point3 n = cross(sub(p[1], p[0]), sub(p[2], p[1]));
        expect_point(start_of(curve.c), p[0], 1e-11 * r);
        expect_point(end_of(curve.c), p[2], 1e-11 * r);
        expect_on_circle(samples(curve.c), c, r, n, 1e-11);
        // The middle point lies within the arc's turn.
        const double span = turn(sub(p[0], c), sub(p[2], c), n);
        EXPECT_LT(turn(sub(p[0], c), sub(p[1], c), n), span);
    }
}

TEST(Ar3Pt, CollinearPointsFail) {
    const Point3 p[3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    OutCurve curve;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAar3ptconstr(&st, p, &curve.c), 0);
    // Collinear points give MAFAIL here, whereas the three-point circle constructors answer such
    // input with MAZDIV. Callers that look at the status cannot treat the two alike.
    EXPECT_EQ(st, MAFAIL);
    EXPECT_TRUE(curve.untouched());
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAar3ptconstr"}));
}

TEST(ArcPtAng, TurnsByTheAngleAboutTheNormal) {
    const Point3 C{1, 2, 3}, S{4, 2, 3}, N{0, 0, 2};
    const double r = 3.0;
    struct Case {
        const char *name;
        double angle;
        double turn;  // about +N; the arc turns the other way for a negative angle
    };
    // Covers both sides of a half turn and both signs. At exactly half a turn start, centre and
    // end are collinear, so the plane has to come from the normal rather than from the points.
    const Case cases[] = {
        {"quarter", kPi / 2, kPi / 2},
        {"one radian", 1.0, 1.0},
        {"half", kPi, kPi},
        {"beyond a half", 5.0, 5.0},
        {"three quarters", 3 * kPi / 2, 3 * kPi / 2},
        {"clockwise quarter", -kPi / 2, kPi / 2},
        {"clockwise two radians", -2.0, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutCurve curve;
        StatusWord st = 0;
        ASSERT_EQ(MAarcptangconstr(&st, &C, &S, &c.angle, &N, &curve.c), 1);
        EXPECT_EQ(st, MASUCC);
        // A negative angle is checked as a positive turn about the reversed normal, which lets
        // expect_arc use the same rising angle test for both directions.
        const Point3 axis = c.angle < 0 ? mul(N, -1.0) : N;
        // Works with the signed angle directly because S - C lies along +x and N along +z. For
        // -pi/2 the end is (1, 2, 3) + 3 * (0, -1, 0) = (1, -1, 3).
        const Point3 end = add(C, mul(Point3{std::cos(c.angle), std::sin(c.angle), 0.0}, r));
        expect_arc(curve.c, C, r, S, end, axis, c.turn);
    }
}

TEST(ArcPtAng, AnglesNearAQuarterTurnSnapToTheAxis) {
    const Point3 C{1, 2, 3}, S{1, 5, 3}, N{1, 0, 0};
    OutCurve exact;
    StatusWord st = 0;
    const double quarter = kPi / 2;
    ASSERT_EQ(MAarcptangconstr(&st, &C, &S, &quarter, &N, &exact.c), 1);
    // N x (S - C) = (0, 0, 3): the end lies exactly r along it.
    expect_point(end_of(exact.c), {1, 2, 6}, 1e-15);
    // Without snapping, an angle off by 9e-11 would move the end by 3 * 9e-11 = 2.7e-10. The poles
    // are instead expected to match those of the exact quarter turn, from either side.
    for (double a : {quarter - 9e-11, quarter + 9e-11}) {
        OutCurve near;
        st = 0;
        ASSERT_EQ(MAarcptangconstr(&st, &C, &S, &a, &N, &near.c), 1);
        // Fatal, because the loop after it indexes both pole arrays by the same count.
        ASSERT_EQ(near.c.pole_count, exact.c.pole_count);
        for (int i = 0; i < exact.c.pole_count; ++i) expect_point(near.poles[size_t(i)], exact.poles[size_t(i)]);
    }
}

TEST(ArcPtAng, FullTurnAndZeroGiveTheWholeCircle) {
    const Point3 C{0, 0, 0}, S{2, 0, 0}, N{0, 0, 1};
    // An angle of zero is not an empty arc: it gives the same closed circle as a full turn.
    // Callers who mean no arc at all have to handle zero before the call.
    for (double a : {0.0, kTwoPi}) {
        SCOPED_TRACE(a);
        OutCurve curve;
        StatusWord st = 0;
        ASSERT_EQ(MAarcptangconstr(&st, &C, &S, &a, &N, &curve.c), 1);
        EXPECT_EQ(curve.c.is_closed, 1);
        expect_point(end_of(curve.c), S, 1e-15);
        expect_on_circle(samples(curve.c), C, 2.0, N);
    }
}

TEST(ArcPtAng, KernelRefusalsFail) {
    const double a = 1.0;
    struct Case {
        const char *name;
        Point3 c, s, n;
    };
    // In the first two cases N cross (S - C) is zero, so there is no direction to turn towards; in
    // the third the radius is zero. All of them end in the one status MAFAIL with the curve
    // unwritten.
    const Case cases[] = {
        {"zero normal", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {"normal along the radius", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
        {"start at the centre", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}},
        {"not a number", {0, 0, 0}, {1, kNaN, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OutCurve curve;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAarcptangconstr(&st, &c.c, &c.s, &a, &c.n, &curve.c), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_TRUE(curve.untouched());
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAarcptangconstr"}));
    }
}

// ---- rectangles and the matrix-row line ----

TEST(Rectangles, CornersAndFlatCases) {
    struct Case {
        const char *name;
        Point3 p0, p1, v;
        StatusWord code;
        std::vector<Point3> poly;
    };
    // p0 and p1 are opposite corners and v gives the direction of one side. In the first case the
    // diagonal (2, 1, 0) has the part (2, 0, 0) along v, which leads to corner 1; the rest, (0, 1,
    // 0), leads to corner 3. A diagonal along v leaves no rest, and a zero v leaves no part along
    // it, so corners coincide in pairs.
    const Case cases[] = {
        {"axis aligned", {0, 0, 0}, {2, 1, 0}, {1, 0, 0}, MASUCC, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"side along the diagonal", {0, 0, 0}, {2, 1, 0}, {2, 1, 0}, MADGNRT,
         {{0, 0, 0}, {2, 1, 0}, {2, 1, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"zero direction", {0, 0, 0}, {2, 1, 0}, {0, 0, 0}, MADGNRT,
         {{0, 0, 0}, {0, 0, 0}, {2, 1, 0}, {2, 1, 0}, {0, 0, 0}}},
        {"tilted in space", {1, 1, 1}, {1, 3, 4}, {0, 0, 5}, MASUCC, {{1, 1, 1}, {1, 1, 4}, {1, 3, 4}, {1, 3, 1}, {1, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds each rectangle twice, from the direction v and from the third point p0 + v, and
        // expects the same corners and status from both.
        for (int via = 0; via < 2; ++via) {
            OutCurve curve(5, 7);
            StatusWord st = 0;
            const Point3 p2 = add(c.p0, c.v);
            const int16_t res = via == 0 ? MA2ptrcconstr(&st, &c.p0, &c.p1, &c.v, &curve.c)
                                         : MA3ptrcconstr(&st, &c.p0, &c.p1, &p2, &curve.c);
            // Flat rectangles return 1 as well. The closed outline is written in full, and the
            // status MADGNRT is what tells it from a proper one.
            EXPECT_EQ(res, 1);
            EXPECT_EQ(st, c.code);
            ASSERT_EQ(curve.c.pole_count, 5);
            EXPECT_EQ(curve.c.order, 2);
            EXPECT_EQ(curve.c.is_closed, 1);
            for (size_t i = 0; i < 5; ++i) expect_point(curve.poles[i], c.poly[i], 1e-15);
        }
    }
}

TEST(BrLn, LineAlongTheThirdRow) {
    const double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Point3 p{1, -1, 0.5};
    Point3 end{};
    LineRec line{&p, &end};  // the start may be the input point itself
    StatusWord st = 0;
    ASSERT_EQ(MAbrlnconstr(&st, &p, m, &line), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(p, {1, -1, 0.5});
    // The third row holds 9, 10, 11 at indices 8 to 10. Added to the start that gives (1 + 9, -1 +
    // 10, 0.5 + 11) = (10, 9, 11.5); the row is not scaled to unit length, and its fourth entry 12
    // plays no part.
    expect_point(end, {10, 9, 11.5});
}

}  // namespace
