// Circular arcs, the angle-to-parameter map, frames, placing curves in
// world space and end-weight normalisation, checked with an independent de
// Boor evaluation.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "splinecore/splinecore.h"

namespace {

// Each test builds points or a curve with known geometry, calls one of the library's functions and
// samples the result with reference_point, so the library never judges its own output. Output
// curves get their storage from Curve::room beforehand, with guard slots that untouched_from
// inspects for writes past the reported size. Result codes start at a value the call is expected
// to change, so a call that leaves its code alone fails. Refused calls must also leave their
// outputs as they were.
constexpr double kPi = 3.14159265358979323846;

using bstest::Curve;
using bstest::dist;
using bstest::reference_point;

Point3 pt(double x, double y, double z) { return {x, y, z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
// The vector must not be zero, as its length is the divisor.
Point3 unit(const Point3 &a) { return mul(a, 1.0 / norm(a)); }

// A point of the circle about c with in-plane unit axes ex, ey.
Point3 on_circle(const Point3 &c, const Point3 &ex, const Point3 &ey, double r, double a) {
    // The angle is in radians: 0 gives c + r*ex, and a quarter turn gives c + r*ey.
    return add(c, add(mul(ex, r * std::cos(a)), mul(ey, r * std::sin(a))));
}

struct ArcCase {
    const char *name;
    Point3 centre;
    // Need not have unit length; the half-turn row uses length 2.
    Point3 normal;
    double r;
    double sweep;  // about the normal
    // One segment for each quarter turn begun: exactly 90 degrees needs 1, a hair more needs 2,
    // and 359 degrees needs 4.
    int segments;
};

TEST(BSprepcarc, ArcsLieOnTheCircleAndEndWhereAsked) {
    BSresetpars();
    const Point3 tilted = unit(pt(1, -2, 3));
    const std::vector<ArcCase> cases = {
        {"30 degrees", pt(0, 0, 0), pt(0, 0, 1), 2.0, kPi / 6, 1},
        {"quarter turn", pt(1, 2, 3), pt(0, 0, 1), 1.0, kPi / 2, 1},
        {"just over a quarter", pt(0, 0, 0), pt(0, 0, 1), 1.0, kPi / 2 + 1e-9, 2},
        {"half turn", pt(-4, 0, 1), pt(0, 0, 2), 3.0, kPi, 2},
        {"three quarters, tilted plane", pt(5, -1, 2), tilted, 0.75, 1.5 * kPi, 3},
        {"359 degrees", pt(0, 0, 0), pt(0, 1, 0), 1.0, 2 * kPi - kPi / 180, 4},
        {"tiny arc", pt(0, 0, 0), pt(0, 0, 1), 1.0, 1e-6, 1},
        {"small radius", pt(0, 0, 0), pt(1, 1, 0), 1e-3, 2.0, 2},
        {"large radius", pt(1e5, 0, 0), pt(0, 0, 1), 1e5, 4.0, 3},
    };
    for (const ArcCase &k : cases) {
        // Flipping the normal also flips the axes built from it, so the sweep stays positive about
        // the flipped normal while the arc runs the other way in space.
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(k.name) + (sign > 0 ? "" : ", clockwise"));
            const Point3 n = unit(mul(k.normal, sign));
            // In-plane axes: ex any unit vector perpendicular to n.
            const Point3 helper = std::fabs(n.z) < 0.9 ? pt(0, 0, 1) : pt(1, 0, 0);
            // The helper must not be nearly parallel to n or this cross product would vanish,
            // hence the switch from z to x when n is close to the z axis.
            const Point3 ex = unit(cross(helper, n));
            // With this order ex × ey equals n, so growing angles turn counter-clockwise about n.
            const Point3 ey = cross(n, ex);
            const Point3 s = on_circle(k.centre, ex, ey, k.r, 0.0);
            const Point3 e = on_circle(k.centre, ex, ey, k.r, k.sweep);
            Curve out;
            // Room for the largest result, four segments: 2*4+1 = 9 poles and 2*4+4 = 12 knots.
            Curve::room(out, 9, 12, 0, bstest::kGuardSlots);
            int32_t rc = -1;
            double sweep = 0.0, radius = 0.0;
            const Point3 normal = mul(k.normal, sign);
            ASSERT_EQ(BSprepcarc(&rc, &s, &k.centre, &e, &normal, &out.c, &sweep, &radius), 1);
            ASSERT_EQ(rc, BSSUCC);
            EXPECT_EQ(out.c.order, 3);
            EXPECT_EQ(out.c.is_rational, 1);
            EXPECT_EQ(out.c.pole_count, 2 * k.segments + 1);
            // The knot count is the pole count plus the order, 3.
            EXPECT_EQ(out.c.knot_count, 2 * k.segments + 4);
            EXPECT_TRUE(out.untouched_from(static_cast<size_t>(out.c.pole_count),
                                           static_cast<size_t>(out.c.knot_count)));
            EXPECT_NEAR(sweep, k.sweep, 1e-12);
            EXPECT_NEAR(radius, k.r, 1e-15 * k.r);
            EXPECT_LE(dist(reference_point(out.c, 0.0), s), 1e-15 * k.r);
            EXPECT_LE(dist(reference_point(out.c, 1.0), e), 1e-14 * k.r);
            // A single atan2 between the ends cannot tell 270 degrees from -90. Adding up 2000
            // small signed steps gives the true sweep and also exposes an arc that goes the wrong
            // way round.
            double turned = 0.0;
            Point3 prev = sub(reference_point(out.c, 0.0), k.centre);
            for (int i = 1; i <= 2000; ++i) {
                const Point3 p = reference_point(out.c, i / 2000.0);
                const Point3 d = sub(p, k.centre);
                ASSERT_LE(std::fabs(norm(d) - k.r), 1e-14 * k.r) << "off the circle at " << i;
                ASSERT_LE(std::fabs(dot(d, n)), 1e-14 * k.r) << "off the plane at " << i;
                // Sine and cosine parts both carry the factor radius squared, which cancels in
                // atan2.
                const double step = std::atan2(dot(cross(prev, d), n), dot(prev, d));
                ASSERT_GT(step, 0.0) << "turns the wrong way at " << i;
                turned += step;
                prev = d;
            }
            EXPECT_NEAR(turned, k.sweep, 1e-12);
        }
    }
}

TEST(BSprepcarc, EndAtTheStartGivesTheFullCircle) {
    Curve out;
    Curve::room(out, 9, 12, 0, bstest::kGuardSlots);
    const Point3 s = pt(3, 0, 0), c = pt(0, 0, 0), n = pt(0, 0, 1);
    int32_t rc = -1;
    double sweep = 0.0;
    // The same point is passed as start and end, which stands for a whole turn and not for an
    // empty arc. The radius output is optional and may be null.
    ASSERT_EQ(BSprepcarc(&rc, &s, &c, &s, &n, &out.c, &sweep, nullptr), 1);
    EXPECT_EQ(sweep, 2 * kPi);
    EXPECT_EQ(out.c.pole_count, 9);
    EXPECT_EQ(out.c.is_closed, 1);
    EXPECT_EQ(dist(reference_point(out.c, 1.0), s), 0.0);
    // Four equal segments put parameter 0.5 at the half turn.
    EXPECT_LE(dist(reference_point(out.c, 0.5), pt(-3, 0, 0)), 1e-14 * 3);
}

TEST(BSprepcarc, RefusesDegenerateInput) {
    const Point3 c = pt(0, 0, 0), s = pt(1, 0, 0), e = pt(0, 1, 0);
    struct Bad {
        const char *name;
        Point3 s, e, n;
    };
    // A point on the axis has no component in the plane of the arc: such a start gives no radius,
    // and such an end gives no direction.
    const std::vector<Bad> bad = {{"zero normal", s, e, pt(0, 0, 0)},
                                  {"start on the axis", pt(0, 0, 2), e, pt(0, 0, 1)},
                                  {"end on the axis", s, pt(0, 0, 5), pt(0, 0, 1)}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        Curve out;
        Curve::room(out, 9, 12, 0, bstest::kGuardSlots);
        int32_t rc = BSSUCC;
        EXPECT_EQ(BSprepcarc(&rc, &b.s, &c, &b.e, &b.n, &out.c, nullptr, nullptr), 0);
        EXPECT_EQ(rc, BSDGENRAT);
        // Counting from 0 checks that not one pole or knot was written.
        EXPECT_TRUE(out.untouched_from(0, 0));
    }
}

TEST(BSarc3pts, ArcThroughTheThreePoints) {
    const Point3 c = pt(1, 2, -1);
    const Point3 ex = unit(pt(1, 1, 0)), ey = unit(cross(pt(0.3, -0.3, 1), ex));
    const Point3 ey2 = cross(cross(ex, ey), ex);
    const double r = 2.5;
    // The second and third rows sweep 4.5 and 5 radians, the last one backwards. The shorter way
    // between their ends would miss p2, so the middle point has to decide the side.
    for (auto angles : std::vector<std::vector<double>>{{0.0, 0.5, 1.0}, {0.0, 2.0, 4.5}, {3.0, 1.0, -2.0}}) {
        SCOPED_TRACE(angles[1]);
        const Point3 p1 = on_circle(c, ex, ey2, r, angles[0]);
        const Point3 p2 = on_circle(c, ex, ey2, r, angles[1]);
        const Point3 p3 = on_circle(c, ex, ey2, r, angles[2]);
        Curve out;
        Curve::room(out, 9, 12, 0, bstest::kGuardSlots);
        int32_t rc = -1;
        ASSERT_EQ(BSarc3pts(&rc, &p1, &p2, &p3, &out.c), 1);
        EXPECT_LE(dist(reference_point(out.c, 0.0), p1), 1e-14);
        EXPECT_LE(dist(reference_point(out.c, 1.0), p3), 1e-13);
        double best = INFINITY;
        for (int i = 0; i <= 4000; ++i) {
            const Point3 p = reference_point(out.c, i / 4000.0);
            EXPECT_NEAR(dist(p, c), r, 1e-13);
            best = std::fmin(best, dist(p, p2));
        }
        // The longest arc is 5 * 2.5 = 12.5 long, about 0.0031 per step, so the nearest sample is
        // normally about half that from p2 or closer.
        EXPECT_LT(best, 3e-3);  // samples 4000 steps apart pass p2
    }
    Curve out;
    Curve::room(out, 9, 12, 0, bstest::kGuardSlots);
    // Three points on one line define no circle.
    const Point3 a = pt(0, 0, 0), b = pt(1, 1, 1), d = pt(3, 3, 3);
    int32_t rc = BSSUCC;
    EXPECT_EQ(BSarc3pts(&rc, &a, &b, &d, &out.c), 0);
    EXPECT_EQ(rc, BSDGENRAT);
    EXPECT_TRUE(out.untouched_from(0, 0));
}

TEST(BSangarctou, ParameterReachesTheAngle) {
    for (double big : {kPi / 2, kPi / 3, 0.1, 2.5}) {
        Curve arc;
        const double a = 0.5 * big;
        // The tangents at both ends meet at (1, tan a). With weight cos(a) on that pole the
        // order-3 curve is exactly the unit arc from angle 0 to big.
        arc.set(3,
                          {pt(1, 0, 0), pt(1, std::tan(a), 0), pt(std::cos(big), std::sin(big), 0)},
                          {0, 0, 0, 1, 1, 1}, {1, std::cos(a), 1});
        for (double f : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
            SCOPED_TRACE(std::to_string(big) + " " + std::to_string(f));
            double u = -1.0;
            int32_t rc = -1;
            // Angle and parameter are not proportional: a quarter of a 90-degree arc is reached at
            // u of about 0.26, not 0.25.
            BSangarctou(&big, f * big, &u, &rc);
            ASSERT_EQ(rc, BSSUCC);
            const Point3 p = reference_point(arc.c, u);
            EXPECT_NEAR(std::atan2(p.y, p.x), f * big, 1e-15);
        }
    }
    double big = kPi / 2, u = gktest::kSentinel;
    int32_t rc = BSSUCC;
    // 2.0 lies beyond the sweep of about 1.57, so it is refused and u keeps its sentinel.
    BSangarctou(&big, 2.0, &u, &rc);
    EXPECT_EQ(rc, BSINARG);
    EXPECT_EQ(u, gktest::kSentinel);
}

TEST(Frames, LocalFrameAndRoundTrips) {
    // Seen from o, xp lies along (2, 0, 0) and yp along (4, 5, 0). They are not perpendicular, so
    // one of the two directions has to give way.
    const Point3 o = pt(1, 2, 3), xp = pt(3, 2, 3), yp = pt(5, 7, 3);
    for (int16_t flag : {int16_t{1}, int16_t{0}}) {
        SCOPED_TRACE(flag);
        double f[9];
        int32_t rc = -1;
        ASSERT_EQ(BSlocalcord(&rc, &o, &xp, &yp, &flag, f), 1);
        const Point3 x{f[0], f[1], f[2]}, y{f[3], f[4], f[5]}, z{f[6], f[7], f[8]};
        EXPECT_NEAR(norm(x), 1.0, 1e-15);
        EXPECT_NEAR(norm(y), 1.0, 1e-15);
        EXPECT_NEAR(dot(x, y), 0.0, 1e-15);
        EXPECT_LE(dist(cross(x, y), z), 1e-15);
        // A nonzero flag keeps the x direction and straightens y; zero keeps y and moves x, which
        // must still point to the side of xp.
        if (flag != 0) {
            EXPECT_LE(dist(x, pt(1, 0, 0)), 1e-15);
            EXPECT_LE(dist(y, pt(0, 1, 0)), 1e-15);
        } else {
            EXPECT_LE(dist(y, unit(pt(4, 5, 0))), 1e-15);
            EXPECT_GT(dot(x, pt(1, 0, 0)), 0.0);
        }
        EXPECT_LE(dist(z, pt(0, 0, 1)), 1e-15);
        for (double scale : {1.0, 2.5}) {
            const Point3 w = pt(-4, 0.5, 9);
            Point3 l{}, back{};
            ASSERT_EQ(BSptoldtnw(&rc, &o, f, &scale, &w, &l), 1);
            // w lies 6 above o along z, so the local z is 6 at scale 1 and 2.4 at scale 2.5,
            // whichever axis was kept.
            EXPECT_NEAR(l.z, 6.0 / scale, 1e-14);
            ASSERT_EQ(BSptnwtold(&rc, &o, f, &scale, &l, &back), 1);
            EXPECT_LE(dist(back, w), 1e-14);
            Point3 lo{};
            ASSERT_EQ(BSptoldtnw(&rc, &o, f, &scale, &o, &lo), 1);
            EXPECT_EQ(norm(lo), 0.0);
        }
    }
    double f[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    // On the line from o through xp, so no plane is defined; the frame filled with sevens shows
    // that nothing was written.
    const Point3 col = pt(5, 2, 3);
    const int16_t one = 1;
    int32_t rc = BSSUCC;
    EXPECT_EQ(BSlocalcord(&rc, &o, &xp, &col, &one, f), 0);
    EXPECT_EQ(rc, BSDGENRAT);
    EXPECT_EQ(f[0], 7.0);
    const double zero = 0.0;
    Point3 l{};
    EXPECT_EQ(BSptoldtnw(&rc, &o, f, &zero, &o, &l), 0);
    EXPECT_EQ(rc, BSINARG);
}

TEST(BScvntoo, PlacesTheCurveByTheAffineMap) {
    Curve local;
    bstest::full_circle(local, 1.5);
    const Point3 origin = pt(10, -3, 2);
    const Point3 axes[3] = {unit(pt(1, 1, 0)), unit(pt(-1, 1, 1)), unit(cross(pt(1, 1, 0), pt(-1, 1, 1)))};
    const double scale = 2.0;
    // The expected map: local coordinates along the axes are scaled first and then moved to the
    // origin, so local zero lands on (10, -3, 2).
    auto world = [&](const Point3 &p) {
        return add(origin, mul(add(add(mul(axes[0], p.x), mul(axes[1], p.y)), mul(axes[2], p.z)), scale));
    };
    Curve out;
    Curve::room(out, 7, 10, 0, bstest::kGuardSlots);
    int32_t rc = -1;
    ASSERT_EQ(BScvntoo(&rc, &origin, axes, &scale, &local.c, &out.c), 1);
    EXPECT_TRUE(out.untouched_from(7, 10));
    for (int i = 0; i <= 60; ++i) {
        const double u = i / 60.0;
        EXPECT_LE(dist(reference_point(out.c, u), world(reference_point(local.c, u))), 1e-14);
    }
    // In place gives the same curve.
    ASSERT_EQ(BScvntoo(&rc, &origin, axes, &scale, &local.c, &local.c), 1);
    // Exact equality is wanted. local now holds the placed curve, so comparisons that need the
    // original have to come before the in-place call.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dist(local.poles[static_cast<size_t>(i)], out.poles[static_cast<size_t>(i)]), 0.0);
}

TEST(BSchgcvewts, EndWeightsBecomeOneAndTheGeometryStays) {
    Curve in;
    in.set(4, {pt(0, 0, 0), pt(1, 2, 0), pt(2, -1, 1), pt(4, 3, -1), pt(5, 0, 2), pt(6, 1, 0)},
                      {0, 0, 0, 0, 0.5, 1.5, 2, 2, 2, 2}, {2.0, 1.0, 3.0, 0.7, 1.2, 0.5});
    Curve out;
    Curve::room(out, 6, 10, 0, bstest::kGuardSlots);
    int32_t rc = -1;
    BSchgcvewts(&in.c, &out.c, &rc);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_EQ(out.weights[0], 1.0);
    EXPECT_EQ(out.weights[5], 1.0);
    EXPECT_EQ(bstest::umin(out.c), 0.0);
    EXPECT_EQ(bstest::umax(out.c), 2.0);
    EXPECT_TRUE(out.untouched_from(6, 10));
    // New parameter sigma maps to the old mu = sigma / (l + (1 - l) sigma).
    const double l = std::pow(0.5 / 2.0, 1.0 / 3.0);
    for (int i = 0; i <= 40; ++i) {
        const double sg = i / 40.0;
        // Both ends stay fixed, while the inside shifts: l is about 0.63 here, so sigma 0.5 maps
        // to mu of about 0.61. The factor 2.0 below stretches both to the knot range.
        const double mu = sg / (l + (1 - l) * sg);
        EXPECT_LE(dist(reference_point(out.c, 2.0 * sg), reference_point(in.c, 2.0 * mu)), 1e-13) << sg;
    }
    // The piece [0, u] of the quarter circle, as cut by one de Casteljau
    // step: still on the circle, same ends, end weights 1, in place.
    Curve q;
    bstest::quarter_circle(q, 2.0);
    const double u = 0.3, m = 1 - u;
    // The new values are all computed from the old poles and weights before any is overwritten.
    // Poles and weights are blended with the same factors, as homogeneous coordinates require.
    const Point3 q1 = add(mul(q.poles[0], m), mul(q.poles[1], u));
    const Point3 q2 = add(mul(q.poles[1], m), mul(q.poles[2], u));
    const double w1 = m * q.weights[0] + u * q.weights[1];
    const double w2 = m * w1 + u * (m * q.weights[1] + u * q.weights[2]);
    q.poles[2] = add(mul(q1, m), mul(q2, u));
    q.poles[1] = q1;
    q.weights[1] = w1;
    q.weights[2] = w2;
    // Taken before the call, because q is both input and output.
    const Point3 end = reference_point(q.c, 1.0);
    BSchgcvewts(&q.c, &q.c, &rc);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_EQ(q.weights[2], 1.0);
    EXPECT_LE(dist(reference_point(q.c, 1.0), end), 1e-15);
    for (int i = 0; i <= 40; ++i) EXPECT_NEAR(norm(reference_point(q.c, i / 40.0)), 2.0, 1e-15);
}

}  // namespace
