// Conic queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "../bspline/bspline_fixture.hpp"
#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "conic_frames.hpp"
#include "point_checks.hpp"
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
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reduction by repeated additions of whole turns, as a reference.
double loop_up(double x, double lo) {
    while (x < lo) x += kTwoPi;
    // The result lies in [lo, lo + 2 pi) up to rounding when x started below lo; a larger x comes
    // back unchanged. This is usable for a few turns only: at a magnitude of 1e300, adding 2 pi
    // changes nothing and the loop would not end, so rows with huge angles use fmod instead.
    return x;
}
// The bound itself is kept, as the test is x > hi: with hi = 2 pi, an angle of exactly 2 pi stays
// 2 pi instead of becoming 0.
double loop_down(double x, double hi) {
    while (x > hi) x -= kTwoPi;
    return x;
}
// The standard angle by repeated subtraction while at least 2 pi.
double loop_stand(double x) {
    // Here a whole turn does become 0, unlike in loop_down. A tiny negative x still comes back as
    // 2 pi, because the sum rounds up to it; the -1e-20 row of AngStand therefore states its
    // result directly.
    if (x >= kTwoPi) {
        while (x >= kTwoPi) x -= kTwoPi;
        return x;
    }
    return loop_up(x, 0.0);
}
// Measures the offset from the start in the direction of the sweep, in [0, 2 pi] counter-clockwise
// and [-2 pi, 0] clockwise, then compares it with the sweep. For angle 7 pi/4, start 0, sweep
// -pi/2 the offset becomes -pi/4, which is within -pi/2, so the angle is on the arc. Both ends of
// the arc count as on it.
bool reference_on_arc(double angle, double start, double sweep) {
    double d = angle - start;
    if (sweep > 0.0) {
        d = d < 0.0 ? loop_up(d, 0.0) : loop_down(d, kTwoPi);
        return d <= sweep;
    }
    d = d > 0.0 ? loop_down(d, 0.0) : loop_up(d, -kTwoPi);
    return sweep <= d;
}

// ---- MAangonar ----

TEST(AngOnAr, Cases) {
    struct Case {
        const char *name;
        double angle, start, sweep;
        bool on;
    };
    // A full sweep accepts an angle without looking at it, NaN included. Just short of full, an
    // angle 1e-12 before the start has offset 2 pi - 1e-12, which exceeds 2 pi - 1e-9, so it is
    // off. Sweeps of 7 and -7 hold everything finite because a reduced offset does not exceed 2
    // pi. For other sweeps, infinite or NaN input answers "off" and is not reported as an error.
    const Case cases[] = {
        {"full sweep, any angle", 123.4, 0.7, kTwoPi, true},
        {"full sweep, NaN angle", kNaN, 0.0, kTwoPi, true},
        {"just short of full misses just before start", 1.0 - 1e-12, 1.0, kTwoPi - 1e-9, false},
        {"ccw start point", 0.3, 0.3, 1.0, true},
        {"ccw end point", 1.3, 0.3, 1.0, true},
        {"ccw beyond the end", 1.3000001, 0.3, 1.0, false},
        {"ccw a turn later", 0.8 + 2.0 * kTwoPi, 0.3, 1.0, true},
        {"ccw a turn earlier", 0.8 - 3.0 * kTwoPi, 0.3, 1.0, true},
        {"cw -pi/4", -kPi / 4.0, 0.0, -kHalfPi, true},
        {"cw 7pi/4", 7.0 * kPi / 4.0, 0.0, -kHalfPi, true},
        {"cw pi/4 is off", kPi / 4.0, 0.0, -kHalfPi, false},
        {"cw end point", -kHalfPi, 0.0, -kHalfPi, true},
        {"sweep beyond a turn holds all", 4.0, 0.0, 7.0, true},
        {"negative sweep beyond a turn holds all", 4.0, 0.0, -7.0, true},
        {"huge angle, bounded", 1e300, 0.0, 1.0, std::fmod(1e300, kTwoPi) <= 1.0},
        {"huge negative angle, bounded", -1e300, 0.0, -1.0, reference_on_arc(-std::fmod(1e300, kTwoPi), 0.0, -1.0)},
        {"infinite angle", kInf, 0.0, 1.0, false},
        {"infinite start", 0.5, -kInf, -1.0, false},
        {"NaN angle", kNaN, 0.0, 1.0, false},
        {"NaN sweep", 0.5, 0.0, kNaN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double angle = c.angle, start = c.start;
        const double sweep = c.sweep;
        // The return value is the answer to the question, not a sign of success; the status tells
        // how the call went.
        EXPECT_EQ(MAangonar(&st, &angle, &start, &sweep), c.on ? 1 : 0);
        EXPECT_EQ(st, MASUCC);
        // Only a zero sweep writes back.
        EXPECT_TRUE(angle == c.angle || (std::isnan(angle) && std::isnan(c.angle)));
        EXPECT_EQ(start, c.start);
    }
}

// Within a few turns the answer is the one repeated additions give.
TEST(AngOnAr, AgreesWithTurnLoop) {
    std::mt19937 rng(7);
    // Twelve turns either way keep the reference loops short and their accumulated rounding small.
    std::uniform_real_distribution<double> any(-12.0 * kTwoPi, 12.0 * kTwoPi), sw(-kTwoPi, kTwoPi);
    for (int i = 0; i < 20000; ++i) {
        double angle = any(rng), start = any(rng);
        // One sweep in ten is rounded to a multiple of 0.25, which mixes round values in with the
        // arbitrary ones.
        const double sweep = i % 10 == 0 ? std::round(sw(rng) * 4.0) / 4.0 : sw(rng);
        // These two sweeps take other paths: a zero sweep rewrites the angles, a full one ignores
        // them. AngOnAr.ZeroSweepNormalisesInPlace and the table in AngOnAr.Cases cover them.
        if (sweep == 0.0 || sweep == kTwoPi) continue;
        const bool want = reference_on_arc(angle, start, sweep);
        StatusWord st = 0;
        ASSERT_EQ(MAangonar(&st, &angle, &start, &sweep), want ? 1 : 0) << angle << " " << start << " " << sweep;
    }
}

// With no sweep the question becomes whether the two angles are the same direction. Both are
// reduced to [0, 2 pi] in the caller's variables and then compared: 3 pi/2 and -pi/2 agree, since
// -pi/2 turns into 3 pi/2. As 2 pi is not reduced to 0, an angle of 2 pi does not match a start of
// 0.
TEST(AngOnAr, ZeroSweepNormalisesInPlace) {
    struct Case {
        const char *name;
        double angle, start;
        bool on;
        double angle_after, start_after;
    };
    const Case cases[] = {
        {"3pi/2 and -pi/2", 4.71238898038469, -kHalfPi, true, 4.71238898038469, 4.71238898038469},
        {"two turns above", 1.0 + 2.0 * kTwoPi, 1.0, true, loop_down(1.0 + 2.0 * kTwoPi, kTwoPi), 1.0},
        {"different angles", 1.0, 2.0, false, 1.0, 2.0},
        {"2 pi stays 2 pi", kTwoPi, 0.0, false, kTwoPi, 0.0},
        {"huge start reduced", 1.0, 1e300, false, 1.0, std::fmod(1e300, kTwoPi)},
        {"infinite start", 1.0, kInf, false, 1.0, kNaN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double angle = c.angle, start = c.start;
        const double sweep = 0.0;
        TraceLog log;
        EXPECT_EQ(MAangonar(&st, &angle, &start, &sweep), c.on ? 1 : 0);
        EXPECT_EQ(st, MADGNRT);
        // MADGNRT is reported through the status alone; nothing is traced, unlike for the failures
        // elsewhere.
        EXPECT_EQ(log.count(), 0);
        EXPECT_EQ(angle, c.angle_after);
        // An infinite start has no remainder and becomes NaN, which equals nothing, so it needs
        // its own check.
        if (std::isnan(c.start_after)) {
            EXPECT_TRUE(std::isnan(start));
        } else {
            EXPECT_EQ(start, c.start_after);
            EXPECT_GE(start, 0.0);
            // The upper bound is included here, whereas MAangstand must stay strictly below 2 pi.
            EXPECT_LE(start, kTwoPi);
        }
    }
}

// ---- MAangstand ----

TEST(AngStand, Cases) {
    struct Case {
        const char *name;
        double in, out;
    };
    // The range is [0, 2 pi), so 2 pi itself gives 0. For -1e-20, adding 2 pi rounds to exactly 2
    // pi, and that must come back as 0 as well or the upper bound would be broken.
    const Case cases[] = {
        {"zero", 0.0, 0.0},
        {"inside", 1.25, 1.25},
        {"2 pi", kTwoPi, 0.0},
        {"-pi/3", -kPi / 3.0, -kPi / 3.0 + kTwoPi},
        {"tiny negative rounds onto 2 pi", -1e-20, 0.0},
        {"seven turns and a bit", 7.0 * kTwoPi + 0.5, loop_stand(7.0 * kTwoPi + 0.5)},
        {"exactly three turns", 3.0 * kTwoPi, loop_stand(3.0 * kTwoPi)},
        {"many turns below", -9.5 * kTwoPi, loop_stand(-9.5 * kTwoPi)},
        {"1e300", 1e300, std::fmod(1e300, kTwoPi)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double out = -1.0;
        EXPECT_EQ(MAangstand(&st, &c.in, &out), 1);
        EXPECT_EQ(st, MASUCC);
        // Exact equality is intended: for a few turns the result has to match the repeated
        // subtraction bit for bit, and for 1e300 it has to match fmod.
        EXPECT_EQ(out, c.out);
        EXPECT_GE(out, 0.0);
        EXPECT_LT(out, kTwoPi);
    }
    // Non-finite input is no failure here: the call returns 1 and hands back NaN. A caller who
    // needs a finite angle must test for it, whereas MAangtou refuses such input.
    for (double bad : {kInf, -kInf, kNaN}) {
        StatusWord st = 0;
        double out = 0.0;
        EXPECT_EQ(MAangstand(&st, &bad, &out), 1);
        EXPECT_TRUE(std::isnan(out));
    }
    // Input and output may be the same variable, so the input has to be read before the result is
    // stored.
    double inplace = -kHalfPi;
    StatusWord st = 0;
    EXPECT_EQ(MAangstand(&st, &inplace, &inplace), 1);
    EXPECT_EQ(inplace, -kHalfPi + kTwoPi);
}

// ---- MAangtou ----

TEST(AngToU, Thirds) {
    struct Case {
        const char *name;
        double angle, u;
    };
    // The parameter follows three segments of 2 pi/3, each a third of the range. It matches angle
    // / 2 pi at segment ends and, by symmetry, at their middles: pi/3 gives 1/6. Elsewhere the two
    // differ, so more rows cannot simply be filled in by that ratio. A whole turn gives 0, not 1,
    // and -pi/3 counts as 5 pi/3, hence 5/6.
    const Case cases[] = {{"0", 0.0, 0.0},
                          {"2pi/3", 2.0943951023931953, 0.3333333333333333},
                          {"pi/3", kPi / 3.0, 1.0 / 6.0},
                          {"4pi/3", 4.1887902047863905, 0.6666666666666666},
                          {"-pi/3", -kPi / 3.0, 5.0 / 6.0},
                          {"pi", kPi, 0.5},
                          {"2pi", kTwoPi, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double u = -1.0;
        EXPECT_EQ(MAangtou(&st, &c.angle, &u), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(u, c.u, 1e-15);
    }
}

// The parameter found is where the library's own three-segment circle
// reaches the angle. It is found through cos x, x the angle within the
// segment, so in a segment's first hundredths it is only as good as about
// eps / x; the samples keep clear of that.
TEST(AngToU, ParameterReachesTheAngleOnTheCircle) {
    const ConicRec unit = conic(1.0, 1.0, {0, 0, 0});
    bstest::Curve out;
    // Sized for three quadratic segments: 2 * 3 + 1 = 7 control points and 7 + 3 = 10 knots.
    bstest::Curve::room(out, 7, 10);
    StatusWord st = 0;
    ASSERT_EQ(MAeltobc(&st, &unit, &out.c), 1);
    // The angles run from about -1.48 to 7.42, so negative ones and some beyond a whole turn are
    // covered too.
    for (int i = -40; i <= 200; ++i) {
        const double t = i * 0.0371;
        // fmod keeps the sign of its first argument, so a segment length is added and the
        // remainder taken again to get an offset in [0, 2 pi/3). For t = -1.484 this gives about
        // 0.61, and the sample is kept.
        if (std::fmod(std::fmod(t, kTwoPi / 3.0) + kTwoPi / 3.0, kTwoPi / 3.0) < 0.05) continue;
        double u = -1.0;
        ASSERT_EQ(MAangtou(&st, &t, &u), 1);
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
        Point3 p{};
        double w = 0.0;
        const int16_t mode = 0;
        ASSERT_EQ(MAbcueval(&st, &out.c, &mode, &u, &p, &w), 1);
        // Feeding the parameter back through the curve evaluation checks it without a second
        // formula for u. The point must be (cos t, sin t) on the unit circle.
        EXPECT_NEAR(p.x, std::cos(t), 1e-14) << t;
        EXPECT_NEAR(p.y, std::sin(t), 1e-14) << t;
    }
}

TEST(AngToU, NotFiniteAngleFails) {
    for (double bad : {kInf, kNaN, 1e300 * 0.0 + kNaN}) {
        StatusWord st = 0;
        double u = gktest::kSentinel;
        TraceLog log;
        EXPECT_EQ(MAangtou(&st, &bad, &u), 0);
        EXPECT_EQ(st, MAFAIL);
        // The output stays unwritten on failure, so a caller must look at the return value before
        // using u.
        EXPECT_EQ(u, gktest::kSentinel);
        ASSERT_GE(log.count(), 1);
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAangtou"}));
    }
}

// ---- points at angles, angles of points ----

TEST(AngPtEl, PointsMatchTheRecord) {
    const ConicRec c = conic(3.0, 1.5, {1.0, -2.0, 0.5}, -0.4, 2.3, 0.3, 1.1, -0.7);
    // The arc covers -0.4 to 1.9, yet 2.0, pi, -1.0 and 40.0 lie outside it and still give points.
    // MAangptel evaluates the whole ellipse and leaves the test against the arc to MAangonar or
    // MAptonar.
    for (double t : {0.0, 0.5, kHalfPi, 2.0, kPi, -1.0, 40.0}) {
        SCOPED_TRACE(t);
        StatusWord st = 0;
        Point3 p{};
        EXPECT_EQ(MAangptel(&st, &t, &c, &p), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(p, point_at(c, t), 1e-14);
    }
    StatusWord st = 0;
    Point3 ends[2];
    EXPECT_EQ(MAarendpts(&st, &c, ends), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(ends[0], point_at(c, -0.4), 1e-14);
    // The second point belongs to start plus sweep; sweep_angle is a signed extent, not an end
    // angle.
    expect_point(ends[1], point_at(c, -0.4 + 2.3), 1e-14);
}

TEST(ArEndPts, FailuresLeaveLocalPoints) {
    // A projective last row that sends every point to infinity.
    ConicRec c = conic(2.0, 1.0, {5.0, 5.0, 5.0}, 0.0, kHalfPi);
    // Element 15 scales the homogeneous coordinate. With 0 there, the transformed point has
    // nothing finite to be divided by, and the call must fail.
    c.orientation[15] = 0.0;
    StatusWord st = 0;
    Point3 ends[2];
    TraceLog log;
    EXPECT_EQ(MAarendpts(&st, &c, ends), 0);
    EXPECT_EQ(st, MAFAIL);
    // The ends hold the points before the frame is applied: (2 cos 0, 0) and (0, 1 sin pi/2),
    // without the centre (5, 5, 5). A failed call has therefore written to the output, and its
    // values must not be taken for world points.
    expect_point(ends[0], {2.0, 0.0, 0.0}, 1e-15);
    expect_point(ends[1], {0.0, 1.0, 0.0}, 1e-15);
    ASSERT_GE(log.count(), 1);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAarendpts"}));

    // An angle beyond the reach of the sine and cosine has no point.
    c = conic(2.0, 1.0, {0, 0, 0}, 1e300, 1.0);
    EXPECT_EQ(MAarendpts(&st, &c, ends), 0);
    EXPECT_EQ(st, MAFAIL);
}

TEST(PtAngEl, Cases) {
    struct Case {
        const char *name;
        double a, b;
        Point3 p;
        int16_t result;
        StatusWord st;
        double angle;
    };
    // The angle is the one whose cosine is x/a and sine y/b up to a common factor; z plays no
    // part. For (-6, -4, 7) on axes 3 and 2 both ratios are -2, giving 5 pi/4. For (2, 0.866) on
    // axes 4 and 1 they are 0.5 and 0.866, giving pi/3, where the polar angle would be about 0.41.
    // With one axis zero the other ratio alone decides, so the arc sine may return a negative
    // angle such as -pi/6, and a ratio of -1.5 has no angle.
    const Case cases[] = {
        {"on minor axis", 3.0, 2.0, {0.0, 2.0, 0.0}, 1, MASUCC, kHalfPi},
        {"negative major axis", 3.0, 2.0, {-3.0, 0.0, 0.0}, 1, MASUCC, kPi},
        {"scaled direction off the conic", 3.0, 2.0, {-6.0, -4.0, 7.0}, 1, MASUCC, 1.25 * kPi},
        {"eccentric angle, not polar", 4.0, 1.0, {2.0, std::sqrt(3.0) / 2.0, 0.0}, 1, MASUCC, kPi / 3.0},
        {"only semi_axis1: arc cosine", 2.0, 0.0, {-1.0, 0.0, 0.0}, 1, MADGNRT, 2.0 * kPi / 3.0},
        {"only semi_axis2: arc sine", 0.0, 2.0, {0.0, -1.0, 0.0}, 1, MADGNRT, -kPi / 6.0},
        {"beyond a collapsed conic", 2.0, 0.0, {-3.0, 0.0, 0.0}, 0, MAFAIL, gktest::kSentinel},
        {"both zero", 0.0, 0.0, {1.0, 1.0, 0.0}, 0, MAZDIV, gktest::kSentinel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The centre (9, 9, 9) has no effect on the expected angles, which shows that MAptangel
        // takes its point in local coordinates. MAptwcangel is the one for world points.
        const ConicRec k = conic(c.a, c.b, {9, 9, 9});
        StatusWord st = 0;
        double angle = gktest::kSentinel;
        EXPECT_EQ(MAptangel(&st, &c.p, &k, &angle), c.result);
        EXPECT_EQ(st, c.st);
        // An untouched output is asserted for MAZDIV only. The MAFAIL row carries the sentinel as
        // its expected angle, which skips the comparison.
        if (c.st == MAZDIV) {
            EXPECT_EQ(angle, gktest::kSentinel);
        } else if (c.angle != gktest::kSentinel) {
            EXPECT_NEAR(angle, c.angle, 1e-15);
        }
    }
    // The centre itself has no angle.
    const ConicRec k = conic(3.0, 2.0, {0, 0, 0});
    // Both ratios are 0 here, so no direction can be derived although the conic itself is sound.
    const Point3 origin{0, 0, 0};
    StatusWord st = 0;
    double angle = 0.0;
    TraceLog log;
    EXPECT_EQ(MAptangel(&st, &origin, &k, &angle), 0);
    EXPECT_EQ(st, MAFAIL);
    ASSERT_GE(log.count(), 1);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAptangel"}));
}

// World point at t back to t, under a rotated, displaced frame.
TEST(PtWcAngEl, RoundTripsMAangptel) {
    const ConicRec c = conic(2.5, 0.75, {-3.0, 4.0, 1.0}, 0.0, kTwoPi, 1.0, 0.6, 2.2);
    for (int i = 0; i < 64; ++i) {
        // The half step keeps the angles between pi/64 and 2 pi - pi/64. At 0 itself, rounding
        // could bring the angle back as almost 2 pi, and the comparison would fail for a correct
        // result.
        const double t = (i + 0.5) * kTwoPi / 64.0;
        StatusWord st = 0;
        Point3 p{};
        ASSERT_EQ(MAangptel(&st, &t, &c, &p), 1);
        double back = -1.0;
        EXPECT_EQ(MAptwcangel(&st, &p, &c, &back), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(back, t, 1e-13);
    }
    // The one-axis fallback and the failure pass through with the caller's
    // name traced too.
    const ConicRec flat = conic(0.0, 0.0, {1.0, 2.0, 3.0}, 0.0, kTwoPi, 0.4, 0.2, 0.1);
    const Point3 p{1.0, 2.0, 3.0};
    StatusWord st = 0;
    double angle = gktest::kSentinel;
    TraceLog log;
    EXPECT_EQ(MAptwcangel(&st, &p, &flat, &angle), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_EQ(angle, gktest::kSentinel);
    // The whole log is compared, so the order matters: the inner routine reports first, then its
    // caller adds its own name with the same status.
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAptangel"}, {MAZDIV, "MAptwcangel"}}));
}

TEST(PtOnAr, AngularTest) {
    struct Case {
        const char *name;
        double t;  // parametric angle of the test point
        double radial;  // its distance from the centre as a multiple of the conic's
        bool on;
    };
    // The arc runs from 0.5 to 2.0. Distance from the centre is not tested, so a point at three
    // times the radius still counts as on it; a caller who needs the point on the curve must check
    // that separately.
    const Case cases[] = {{"inside the sweep", 1.0, 1.0, true},
                          {"inside, off the curve", 1.0, 3.0, true},
                          {"just after the start", 0.5 + 1e-9, 1.0, true},
                          {"just before the start", 0.5 - 1e-9, 1.0, false},
                          {"a turn later", 1.0 + kTwoPi, 1.0, true},
                          {"after the end", 2.1, 1.0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec arc = conic(2.0, 1.0, {1, 2, 3}, 0.5, 1.5, 0.2, 0.9, 0.4);
        // Scaling both semi-axes by one factor moves the point outwards but keeps x/a and y/b in
        // proportion, and so its parametric angle. The expected answer then depends on t alone.
        ConicRec big = arc;
        big.semi_axis1 *= c.radial;
        big.semi_axis2 *= c.radial;
        const Point3 p = point_at(big, c.t);
        StatusWord st = 0;
        EXPECT_EQ(MAptonar(&st, &p, &arc), c.on ? 1 : 0);
        EXPECT_EQ(st, MASUCC);
        // The record is passed as modifiable because a zero sweep rewrites its start angle. With a
        // proper sweep it has to stay as given.
        EXPECT_EQ(arc.start_angle, 0.5);
    }
}

TEST(PtOnAr, DegenerateArcs) {
    // Zero sweep: MADGNRT, and the record's start angle comes back reduced.
    ConicRec arc = conic(2.0, 1.0, {0, 0, 0}, -kHalfPi, 0.0);
    Point3 p = point_at(arc, -kHalfPi);
    StatusWord st = 0;
    EXPECT_EQ(MAptonar(&st, &p, &arc), 1);
    EXPECT_EQ(st, MADGNRT);
    // The reduction done by MAangonar reaches the caller's record: -pi/2 has become 3 pi/2. Code
    // that keeps the original start angle must copy it first.
    EXPECT_EQ(arc.start_angle, -kHalfPi + kTwoPi);

    // A point arc: only its centre is on it.
    ConicRec dot = conic(0.0, 0.0, {1, 2, 3}, 0.0, 1.0);
    const Point3 centre{1, 2, 3}, beside{1, 2, 3.5};
    EXPECT_EQ(MAptonar(&st, &centre, &dot), 1);
    EXPECT_EQ(st, MADGNRT);
    EXPECT_EQ(MAptonar(&st, &beside, &dot), 0);
    EXPECT_EQ(st, MADGNRT);

    // The centre of a proper arc has no angle: false, status untouched.
    EXPECT_EQ(MAptonar(&st, &centre, &arc), 0);
}

TEST(DegenAr, Segments) {
    struct Case {
        const char *name;
        double a, b, start, sweep;
        StatusWord st;
        Point3 lo, hi;  // local
    };
    const double s3 = std::sqrt(3.0);
    // A collapsed arc is the range of b sin t or a cos t over the sweep, so an extreme inside the
    // sweep counts as well as the ends. From pi to 1.75 pi, 2 sin t goes 0, -2, -1.41, giving the
    // segment from -2 to 0. Clockwise from pi to pi/3 it passes 2 at pi/2, giving 0 to 2. The
    // lower end comes first whatever the direction of the sweep. A full proper ellipse is accepted
    // and yields its centre twice.
    const Case cases[] = {
        {"along y, half turn", 0.0, 3.0, 0.0, kPi, MASUCC, {0, 0, 0}, {0, 3, 0}},
        {"along y, full", 0.0, 3.0, 0.0, kTwoPi, MASUCC, {0, -3, 0}, {0, 3, 0}},
        {"along y, through 3pi/2", 0.0, 2.0, kPi, 0.75 * kPi, MASUCC, {0, -2, 0}, {0, 0, 0}},
        {"along y, clockwise over pi/2", 0.0, 2.0, kPi, -kPi / 3.0 * 2.0, MASUCC, {0, 0, 0}, {0, 2, 0}},
        {"along x, third of a turn", 2.0, 0.0, kPi / 6.0, kPi / 6.0, MASUCC, {1.0, 0, 0}, {s3, 0, 0}},
        {"along x, over pi", 2.0, 0.0, kHalfPi, 2.0, MASUCC, {-2, 0, 0}, {0, 0, 0}},
        {"along x, zero sweep", 2.0, 0.0, 0.0, 0.0, MADGNRT, {2, 0, 0}, {2, 0, 0}},
        {"a point", 0.0, 0.0, 0.3, 1.0, MASUCC, {0, 0, 0}, {0, 0, 0}},
        {"full non-degenerate ellipse", 2.0, 1.0, 0.0, kTwoPi, MASUCC, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConicRec arc = conic(c.a, c.b, {1, -1, 2}, c.start, c.sweep, 0.5, 0.3, 1.2);
        Point3 s = gktest::kSentinelPt, e = gktest::kSentinelPt;
        // The line record holds pointers to the two ends, so it can be const while the call writes
        // through it into s and e.
        const LineRec seg{&s, &e};
        StatusWord st = 0;
        EXPECT_EQ(MAdegenar(&st, &arc, &seg), 1);
        EXPECT_EQ(st, c.st);
        // Map the expected local ends with the record's frame.
        auto world = [&](const Point3 &l) {
            // The matrix is stored by rows: elements 0, 4 and 8 form the local x axis, 1, 5 and 9
            // the local y axis. The z column is left out because the expected local points have z
            // = 0.
            const double *m = arc.orientation;
            return Point3{arc.centre.x + m[0] * l.x + m[1] * l.y, arc.centre.y + m[4] * l.x + m[5] * l.y,
                          arc.centre.z + m[8] * l.x + m[9] * l.y};
        };
        expect_point(s, world(c.lo), 1e-14);
        expect_point(e, world(c.hi), 1e-14);
    }
    // Two non-zero semi-axes and a partial sweep make a real arc, which no segment can stand for.
    // The ends are then set to plain zeros, not to the centre (1, -1, 2) and not left alone, so
    // the return value has to be checked.
    const ConicRec ok = conic(2.0, 1.0, {1, -1, 2}, 0.0, 1.0);
    Point3 s = gktest::kSentinelPt, e = gktest::kSentinelPt;
    const LineRec seg{&s, &e};
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAdegenar(&st, &ok, &seg), 0);
    EXPECT_EQ(st, MABADARG);
    expect_point(s, {0, 0, 0});
    expect_point(e, {0, 0, 0});
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAdegenar"}}));
}

TEST(ElAreaElToAr, WholeEllipse) {
    // The angles of 99 are meaningless on purpose: the area depends on the semi-axes only, pi * 2
    // * 3, and MAeltoar must replace both angles.
    ConicRec e = conic(2.0, 3.0, {1, 2, 3}, 99.0, 99.0, 0.1, 0.2, 0.3);
    StatusWord st = 0;
    double area = 0.0;
    EXPECT_EQ(MAelarea(&st, &e, &area), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_DOUBLE_EQ(area, 6.0 * kPi);
    const ConicRec before = e;
    // Source and target are the same record, so everything except the two angles has to survive
    // the copy onto itself.
    EXPECT_EQ(MAeltoar(&st, &e, &e), 1);  // in place
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(e.start_angle, 0.0);
    EXPECT_EQ(e.sweep_angle, kTwoPi);
    EXPECT_EQ(e.semi_axis1, before.semi_axis1);
    EXPECT_EQ(e.semi_axis2, before.semi_axis2);
    expect_point(e.centre, before.centre);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e.orientation[i], before.orientation[i]);
}

// A caller may hand the whole-ellipse routines a block of just 21 doubles
// (semi-axes, centre, orientation); nothing past it is read. The block ends
// exactly where its heap allocation does, so a read beyond it is caught
// under the address sanitizer.
TEST(ElAreaElToAr, WholeEllipseRoutinesReadOnly21Doubles) {
    const ConicRec src = conic(2.0, 3.0, {1, 2, 3}, 0.0, kTwoPi, 0.1, 0.2, 0.3);
    // The 21 doubles are 2 semi-axes, 3 centre coordinates and 16 matrix elements. The start and
    // sweep angles lie behind them in the record, which is why the routines called below must not
    // touch either. A field inserted among the first ones would break this layout.
    const std::unique_ptr<double[]> block(new double[21]);
    std::memcpy(block.get(), &src, 21 * sizeof(double));
    const auto *e = reinterpret_cast<const ConicRec *>(block.get());
    StatusWord st = 0;
    ConicRec arc{};
    EXPECT_EQ(MAeltoar(&st, e, &arc), 1);
    EXPECT_EQ(arc.semi_axis2, 3.0);
    EXPECT_EQ(arc.orientation[10], src.orientation[10]);
    EXPECT_EQ(arc.sweep_angle, kTwoPi);
    double area = 0.0;
    EXPECT_EQ(MAelarea(&st, e, &area), 1);
    Point3 lo{}, hi{}, p{};
    double ang[6];
    EXPECT_EQ(MAelextents(&st, e, &lo, &hi, ang), 1);
    const double t = 1.0;
    EXPECT_EQ(MAangptel(&st, &t, e, &p), 1);
    expect_point(p, point_at(src, 1.0), 1e-14);
    double back = 0.0;
    EXPECT_EQ(MAptwcangel(&st, &p, e, &back), 1);
    EXPECT_NEAR(back, 1.0, 1e-14);
}

// ---- extents ----

struct Box {
    // Starts inverted, with the lower corner at plus infinity, so the first point added sets both
    // corners without a special case. Until then lo is greater than hi.
    Point3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    void add(const Point3 &p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

// Dense sampling of the arc; the true box is at most the sagitta of one
// sample step beyond it.
Box sampled(const ConicRec &c, int n = 200000) {
    Box b;
    // Running to i <= n includes both ends of the arc, which matters where an extreme lies at an
    // end. An extreme in between is missed by at most r * step^2 / 8: for a full turn in 200000
    // steps and r = 3 that is about 4e-10, below the 1e-9 allowed in the test of whole ellipses.
    for (int i = 0; i <= n; ++i) b.add(point_at(c, c.start_angle + c.sweep_angle * i / n));
    return b;
}

TEST(ElExtents, CircleInThePlane) {
    const ConicRec c = conic(2.0, 2.0, {0, 0, 0});
    StatusWord st = 0;
    Point3 lo{}, hi{};
    double ang[6];
    std::fill(ang, ang + 6, gktest::kSentinel);
    EXPECT_EQ(MAelextents(&st, &c, &lo, &hi, ang), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(lo, {-2, -2, 0}, 1e-15);
    expect_point(hi, {2, 2, 0}, 1e-15);
    // The angles come in pairs, minimum then maximum, for x, y and z in turn. The circle is flat
    // in z, where no angle is better than another, and 0 is expected for both.
    EXPECT_EQ(ang[4], 0.0);
    EXPECT_EQ(ang[5], 0.0);
    EXPECT_NEAR(ang[0], kPi, 1e-15);
    EXPECT_NEAR(ang[1], 0.0, 1e-15);
    EXPECT_NEAR(ang[2], 1.5 * kPi, 1e-15);
    EXPECT_NEAR(ang[3], kHalfPi, 1e-15);
}

TEST(ElExtents, RotatedEllipsesAgreeWithSampling) {
    struct Case {
        const char *name;
        double a, b, ra, rb, rc;
    };
    const Case cases[] = {{"generic", 3.0, 1.0, 0.4, 1.0, -0.3},
                          {"local x along world z", 2.0, 1.0, 0.0, kHalfPi, kHalfPi},
                          {"segment", 2.0, 0.0, 0.7, 0.5, 0.2},
                          {"circle tilted", 1.0, 1.0, 1.2, 2.5, 0.9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConicRec e = conic(c.a, c.b, {1.0, -2.0, 3.0}, 0.0, kTwoPi, c.ra, c.rb, c.rc);
        StatusWord st = 0;
        Point3 lo{}, hi{};
        double ang[6];
        ASSERT_EQ(MAelextents(&st, &e, &lo, &hi, ang), 1);
        const Box b = sampled(e);
        expect_point(lo, b.lo, 1e-9);
        expect_point(hi, b.hi, 1e-9);
        // Each angle gives its extreme coordinate.
        const double lo3[3] = {lo.x, lo.y, lo.z}, hi3[3] = {hi.x, hi.y, hi.z};
        // The angles are judged by the points they give, not by value: whatever angle comes back
        // must reach the extreme coordinate reported for its axis. This also works for the segment
        // and the tilted circle without angles worked out by hand.
        for (int k = 0; k < 3; ++k) {
            const Point3 pl = point_at(e, ang[2 * k]), ph = point_at(e, ang[2 * k + 1]);
            const double vl[3] = {pl.x, pl.y, pl.z}, vh[3] = {ph.x, ph.y, ph.z};
            EXPECT_NEAR(vl[k], lo3[k], 1e-14);
            EXPECT_NEAR(vh[k], hi3[k], 1e-14);
        }
    }
}

TEST(ElExtents, NotFiniteRecordFails) {
    ConicRec e = conic(kNaN, 1.0, {0, 0, 0});
    StatusWord st = 0;
    Point3 lo{}, hi{};
    double ang[6];
    TraceLog log;
    EXPECT_EQ(MAelextents(&st, &e, &lo, &hi, ang), 0);
    EXPECT_EQ(st, MAFAIL);
    ASSERT_GE(log.count(), 1);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAelextents"}));

    // A failure at y keeps the box's x, leaves y and z unwritten.
    e = conic(2.0, 1.0, {1, 0, 0});
    // Element 4 belongs to the world y row, so x can still be computed: 1 - 2 = -1 and 1 + 2 = 3,
    // at the angles pi and 0. The axes are handled in the order x, y, z and the work stops at the
    // first failure, which leaves a partly written box.
    e.orientation[4] = kNaN;
    lo = hi = gktest::kSentinelPt;
    std::fill(ang, ang + 6, gktest::kSentinel);
    EXPECT_EQ(MAelextents(&st, &e, &lo, &hi, ang), 0);
    EXPECT_EQ(st, MAFAIL);
    expect_point(lo, {-1.0, gktest::kSentinel, gktest::kSentinel}, 1e-15);
    expect_point(hi, {3.0, gktest::kSentinel, gktest::kSentinel}, 1e-15);
    EXPECT_NEAR(ang[0], kPi, 1e-15);
    EXPECT_EQ(ang[1], 0.0);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(ang[i], gktest::kSentinel);
}

TEST(ArExtents, QuarterArc) {
    const ConicRec c = conic(2.0, 2.0, {0, 0, 0}, 0.0, kHalfPi);
    StatusWord st = 0;
    Point3 lo{}, hi{};
    EXPECT_EQ(MAarextents(&st, &c, &lo, &hi), 1);
    EXPECT_EQ(st, MASUCC);
    // The ellipse extremes at pi and 3 pi/2 are outside the sweep, so the lower corner comes from
    // the arc's ends (2, 0) and (0, 2). A whole circle would give -2 there.
    expect_point(lo, {0, 0, 0}, 1e-15);
    expect_point(hi, {2, 2, 0}, 1e-15);
}

TEST(ArExtents, AgreesWithSampling) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
        // The start lies up to two turns either side of zero and the sweep has either sign, so
        // extremes must be matched to the arc across whole turns and in both directions.
        const double start = (u(rng) - 0.5) * 4.0 * kTwoPi;
        // The first trial is forced to a full turn, a value the random draw would hardly hit
        // exactly.
        const double sweep = i == 0 ? kTwoPi : (u(rng) * 2.0 - 1.0) * kTwoPi;
        // The order in which function arguments are evaluated is left open by the language, so the
        // same seed may give different records with different compilers. The reference is sampled
        // from the same record and agrees in either case.
        const ConicRec c = conic(0.5 + 3.0 * u(rng), 0.5 + 3.0 * u(rng), {u(rng), u(rng), u(rng)}, start, sweep,
                                 u(rng) * kTwoPi, u(rng) * kPi, u(rng) * kTwoPi);
        SCOPED_TRACE(testing::Message() << "start " << start << " sweep " << sweep);
        StatusWord st = 0;
        Point3 lo{}, hi{};
        ASSERT_EQ(MAarextents(&st, &c, &lo, &hi), 1);
        // Half as many samples as the default make the step twice as long and the possible miss
        // four times as large, about 2e-9 for a semi-axis of 3.5. Hence the tolerance of 1e-8.
        const Box b = sampled(c, 100000);
        expect_point(lo, b.lo, 1e-8);
        expect_point(hi, b.hi, 1e-8);
    }
}

// With no sweep the box shrinks to the point at the start angle. The call still returns 1, so a
// box without volume is a valid result and not a sign of failure.
TEST(ArExtents, ZeroSweepIsThePoint) {
    const ConicRec c = conic(2.0, 1.0, {1, 1, 1}, 0.7, 0.0, 0.3, 0.2, 0.1);
    StatusWord st = 0;
    Point3 lo{}, hi{};
    EXPECT_EQ(MAarextents(&st, &c, &lo, &hi), 1);
    const Point3 p = point_at(c, 0.7);
    expect_point(lo, p, 1e-14);
    expect_point(hi, p, 1e-14);
}

}  // namespace
