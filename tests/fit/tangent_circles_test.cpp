// Circles tangent to two or three curves and the arc through the tangent
// points: known circles (between parallel lines, the inscribed circle and
// an excircle of a triangle), tangency checked by projecting the centre onto
// each curve, the caller's curves unchanged on every path, and the
// configurations the iterations refuse.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bspline_fixture.hpp"
#include "geokern/geokern.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;

void segment(Curve &out, Point3 a, Point3 b) { out.set(2, {a, b}, {0, 0, 1, 1}, {}); }

// A circular arc of radius r about c in the plane z = c.z, from angle a0 to
// a1 (less than a half turn), one rational quadratic span on [0, 1].
void arc(Curve &out, Point3 c, double r, double a0, double a1) {
    const double half = 0.5 * (a1 - a0);
    const double mid = 0.5 * (a0 + a1);
    const double rm = r / std::cos(half);
    out.set(3,
            {{c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z},
             {c.x + rm * std::cos(mid), c.y + rm * std::sin(mid), c.z},
             {c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z}},
            {0, 0, 0, 1, 1, 1}, {1.0, std::cos(half), 1.0});
}

Point3 mid(const Point3 &a, const Point3 &b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

// An output circle or arc with sentinel arrays of the sizes the routines
// document.
struct Out {
    Curve c;
    explicit Out(size_t poles, size_t knots) { Curve::room(c, poles, knots); }
    bool untouched() const { return c.c.order == -1 && c.poles[0].x == kSentinel && c.knots[0] == kSentinel; }
};
Out circle_room() { return Out(GK_CIRCLE_CURVE_POLES, GK_CIRCLE_CURVE_KNOTS); }
Out arc_room() { return Out(GK_ARC_CURVE_POLES, GK_ARC_CURVE_KNOTS); }

// The distance from p to the curve, by the library's projection.
double distance_to(const BspCurve &c, const Point3 &p) {
    StatusWord st = 0;
    const double tol = 1e-12;
    Point3 foot{};
    double u = 0.0;
    EXPECT_EQ(MAptbcproj(&st, &p, &c, &tol, &foot, &u), 1);
    return bstest::dist(foot, p);
}

// Every point of the curve (dense samples) at distance r from the centre.
void expect_on_circle(const BspCurve &c, const Point3 &centre, double r, double tol) {
    const double lo = c.knots[c.order - 1];
    const double hi = c.knots[c.pole_count];
    for (int i = 0; i <= 64; ++i) {
        const double u = lo + (hi - lo) * i / 64.0;
        EXPECT_NEAR(bstest::dist(bstest::reference_jet(c, u).p, centre), r, tol) << "u " << u;
    }
}

// A copy of a curve's poles and knots, to show it comes back untouched.
struct Snapshot {
    std::vector<Point3> poles;
    std::vector<double> knots;
    explicit Snapshot(const Curve &c) : poles(c.poles), knots(c.knots) {}
    void expect_same(const Curve &c) const {
        ASSERT_EQ(c.poles.size(), poles.size());
        for (size_t i = 0; i < poles.size(); ++i) {
            EXPECT_EQ(c.poles[i].x, poles[i].x);
            EXPECT_EQ(c.poles[i].y, poles[i].y);
            EXPECT_EQ(c.poles[i].z, poles[i].z);
        }
        EXPECT_EQ(c.knots, knots);
    }
};

// ---------------------------------------------------------------- MAct2bc

struct TwoLines {
    Curve c1;
    Curve c2;
    TwoLines() {
        segment(c1, {0, 0, 0}, {10, 0, 0});
        segment(c2, {0, 2, 0}, {10, 2, 0});
    }
};

TEST(Ct2bc, BetweenParallelLinesAtHalfTheirDistance) {
    TwoLines s;
    const Point3 p1{5, 0, 0}, p2{5, 2, 0}, n{0, 0, 1};
    const double r = 1.0;
    const int32_t reserved = 0;
    double u[2] = {kSentinel, kSentinel};
    Out k = circle_room();
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAct2bc(&st, &s.c1.c, &s.c2.c, &p1, &p2, &r, &n, &reserved, u, &k.c.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(log.count(), 0);
    EXPECT_NEAR(u[0], 0.5, 1e-15);
    EXPECT_NEAR(u[1], 0.5, 1e-15);
    EXPECT_EQ(k.c.c.pole_count, GK_CIRCLE_CURVE_POLES);
    expect_on_circle(k.c.c, {5, 1, 0}, 1.0, 1e-12);
    for (const Point3 &p : k.c.poles) EXPECT_EQ(p.z, 0.0);
    EXPECT_NEAR(distance_to(s.c1.c, {5, 1, 0}), 1.0, 1e-9);
    EXPECT_NEAR(distance_to(s.c2.c, {5, 1, 0}), 1.0, 1e-9);
}

TEST(Ct2bc, LineAndArcFromNearTheTangentPoints) {
    // y = 0 and the unit circle about (5, 2.5): the unit circle tangent to
    // both touching the arc from outside has its centre at (5 - sqrt 1.75,
    // 1), where y = 1 meets the circle of radius 2 about (5, 2.5).
    Curve line;
    Curve a;
    segment(line, {0, 0, 0}, {10, 0, 0});
    arc(a, {5, 2.5, 0}, 1.0, -2.8, -0.3);
    const double cx = 5 - std::sqrt(1.75);
    const double th = std::atan2(-1.5, -std::sqrt(1.75));
    // Each Newton step on the squared mismatch halves it: within the 31
    // passes only a start this near reaches the kernel's zero length.
    const double off = 3e-4;
    const Point3 p1{cx + off, 0, 0}, p2{5 + std::cos(th + off), 2.5 + std::sin(th + off), 0}, n{0, 0, 1};
    const double r = 1.0;
    const int32_t reserved = 0;
    double u[2] = {kSentinel, kSentinel};
    Out k = circle_room();
    StatusWord st = 0;
    ASSERT_EQ(MAct2bc(&st, &line.c, &a.c, &p1, &p2, &r, &n, &reserved, u, &k.c.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(u[0], cx / 10, 1e-12);
    const Point3 centre{cx, 1, 0};
    expect_on_circle(k.c.c, centre, 1.0, 1e-9);
    EXPECT_NEAR(distance_to(line.c, centre), 1.0, 1e-9);
    EXPECT_NEAR(distance_to(a.c, centre), 1.0, 1e-9);
    gktest::expect_point(bstest::reference_jet(a.c, u[1]).p, {5 + std::cos(th), 2.5 + std::sin(th), 0}, 1e-9);
}

TEST(Ct2bc, RefusedConfigurations) {
    TwoLines s;
    Curve cross1;
    Curve cross2;
    segment(cross1, {0, 0, 0}, {2, 2, 0});
    segment(cross2, {0, 2, 0}, {2, 0, 0});
    const struct {
        const char *name;
        const BspCurve *c1;
        const BspCurve *c2;
        Point3 p1, p2, n;
        double r;
    } cases[] = {
        // The offsets stay 2 apart in y whatever the parameters: every
        // pass meets a singular system.
        {"radius 2 between lines 2 apart", &s.c1.c, &s.c2.c, {5, 0, 0}, {5, 2, 0}, {0, 0, 1}, 2.0},
        {"zero normal", &s.c1.c, &s.c2.c, {5, 0, 0}, {5, 2, 0}, {0, 0, 0}, 1.0},
        {"both points project to the crossing", &cross1.c, &cross2.c, {1, 1, 0}, {1, 1, 0}, {0, 0, 1}, 0.5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t reserved = 0;
        double u[2] = {kSentinel, kSentinel};
        Out out = circle_room();
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAct2bc(&st, k.c1, k.c2, &k.p1, &k.p2, &k.r, &k.n, &reserved, u, &out.c.c), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAct2bc"}}));
        EXPECT_EQ(u[0], kSentinel);
        EXPECT_EQ(u[1], kSentinel);
        EXPECT_TRUE(out.untouched());
    }
}

// ------------------------------------------------------- MAct3bc, MAat3bc

// The three sides of a triangle as segment curves (a -> b, b -> c, c -> a),
// the midpoints of the sides as the caller's points.
struct Triangle {
    Point3 a, b, c;
    Curve s[3];
    Point3 p[3];
    Triangle(Point3 a_, Point3 b_, Point3 c_) : a(a_), b(b_), c(c_) {
        segment(s[0], a, b);
        segment(s[1], b, c);
        segment(s[2], c, a);
        p[0] = mid(a, b);
        p[1] = mid(b, c);
        p[2] = mid(c, a);
    }
    // The inscribed circle: centre (|bc| a + |ca| b + |ab| c) / perimeter,
    // radius area / half the perimeter (Heron).
    Point3 incentre() const {
        const double la = bstest::dist(b, c), lb = bstest::dist(c, a), lc = bstest::dist(a, b);
        const double per = la + lb + lc;
        return {(la * a.x + lb * b.x + lc * c.x) / per, (la * a.y + lb * b.y + lc * c.y) / per,
                (la * a.z + lb * b.z + lc * c.z) / per};
    }
    double inradius() const {
        const double la = bstest::dist(b, c), lb = bstest::dist(c, a), lc = bstest::dist(a, b);
        const double h = (la + lb + lc) / 2;
        return std::sqrt(h * (h - la) * (h - lb) * (h - lc)) / h;
    }
};

// Rotation taking the xy plane to the plane with the given unit normal,
// about the axis z x n.
Point3 tilt(const Point3 &v, const Point3 &n) {
    const Point3 z{0, 0, 1};
    Point3 k{z.y * n.z - z.z * n.y, z.z * n.x - z.x * n.z, z.x * n.y - z.y * n.x};
    const double s = bstest::norm(k), c = n.z;
    if (s == 0.0) return v;
    k = {k.x / s, k.y / s, k.z / s};
    const Point3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

TEST(Ct3bc, InscribedCircleOfATriangle) {
    const double s3 = std::sqrt(3.0);
    const Point3 tilted = [] {
        const double l = std::sqrt(1.0 + 4.0 + 9.0);
        return Point3{1 / l, -2 / l, 3 / l};
    }();
    const struct {
        const char *name;
        Point3 a, b, c;
        Point3 n;  // the plane's normal; the triangle is tilted into it
    } cases[] = {
        {"equilateral: the feet and start radius are the answer", {0, 0, 0}, {2, 0, 0}, {1, s3, 0}, {0, 0, 1}},
        {"scalene", {0, 0, 0}, {6, 0, 0}, {1, 4, 0}, {0, 0, 1}},
        {"scalene, clockwise", {0, 0, 0}, {1, 4, 0}, {6, 0, 0}, {0, 0, 1}},
        {"scalene in a tilted plane", {0, 0, 0}, {6, 0, 0}, {1, 4, 0}, tilted},
        {"scalene, normal toward -z", {0, 0, 0}, {6, 0, 0}, {1, 4, 0}, {0, 0, -1}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Triangle t(tilt(k.a, k.n), tilt(k.b, k.n), tilt(k.c, k.n));
        const Snapshot before[3] = {Snapshot(t.s[0]), Snapshot(t.s[1]), Snapshot(t.s[2])};
        const double tol = 1e-10;
        double u[3] = {kSentinel, kSentinel, kSentinel};
        double r = kSentinel;
        Point3 centre = gktest::kSentinelPt;
        Out circle = circle_room();
        StatusWord st = 0;
        ASSERT_EQ(MAct3bc(&st, &t.s[0].c, &t.s[1].c, &t.s[2].c, &t.p[0], &t.p[1], &t.p[2], &k.n, &tol, u,
                          &circle.c.c, &r, &centre),
                  1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(r, t.inradius(), 1e-9);
        gktest::expect_point(centre, t.incentre(), 1e-9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(distance_to(t.s[i].c, centre), r, 1e-9) << "side " << i;
            EXPECT_GE(u[i], 0.0);
            EXPECT_LE(u[i], 1.0);
            before[i].expect_same(t.s[i]);
        }
        expect_on_circle(circle.c.c, centre, r, 1e-9);

        // The arc: from the first tangent point through the second to the
        // third, on the same circle.
        double ua[3], ra = 0.0;
        Point3 ca{};
        Out a = arc_room();
        ASSERT_EQ(MAat3bc(&st, &t.s[0].c, &t.s[1].c, &t.s[2].c, &t.p[0], &t.p[1], &t.p[2], &k.n, &tol, ua, &a.c.c,
                          &ra, &ca),
                  1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(ra, r);
        const Point3 tp[3] = {bstest::reference_jet(t.s[0].c, ua[0]).p, bstest::reference_jet(t.s[1].c, ua[1]).p,
                              bstest::reference_jet(t.s[2].c, ua[2]).p};
        const double lo = a.c.knots[static_cast<size_t>(a.c.c.order - 1)];
        const double hi = a.c.knots[static_cast<size_t>(a.c.c.pole_count)];
        gktest::expect_point(bstest::reference_jet(a.c.c, lo).p, tp[0], 1e-9);
        gktest::expect_point(bstest::reference_jet(a.c.c, hi).p, tp[2], 1e-9);
        EXPECT_LT(distance_to(a.c.c, tp[1]), 1e-9);
        expect_on_circle(a.c.c, ca, ra, 1e-9);
        for (int i = 0; i < 3; ++i) before[i].expect_same(t.s[i]);
    }
}

TEST(Ct3bc, OneCurveForTwoTangencies) {
    // Two sides of a triangle as one polyline, given as the first and the
    // third curve, the third side as the second; in a tilted plane, so a
    // curve rotated once per argument would be rotated twice.
    const double l = std::sqrt(1.0 + 4.0 + 9.0);
    const Point3 n{1 / l, -2 / l, 3 / l};
    Triangle t(tilt({0, 0, 0}, n), tilt({6, 0, 0}, n), tilt({1, 4, 0}, n));
    Curve vee;
    vee.set(2, {t.b, t.c, t.a}, {0, 0, 0.5, 1, 1}, {});
    Curve base;
    segment(base, t.a, t.b);
    const Snapshot before(vee);
    const Point3 p1 = mid(t.b, t.c), p2 = mid(t.a, t.b), p3 = mid(t.c, t.a);
    const double tol = 1e-10;
    double u[3], r = kSentinel;
    Point3 centre{};
    Out circle = circle_room();
    StatusWord st = 0;
    ASSERT_EQ(MAct3bc(&st, &vee.c, &base.c, &vee.c, &p1, &p2, &p3, &n, &tol, u, &circle.c.c, &r, &centre), 1);
    EXPECT_NEAR(r, t.inradius(), 1e-9);
    gktest::expect_point(centre, t.incentre(), 1e-9);
    EXPECT_LT(u[0], 0.5);
    EXPECT_GT(u[2], 0.5);
    before.expect_same(vee);
}

TEST(Ct3bc, TwoLinesAndAnArc) {
    // y = 0, the arc of radius 2 about (6, 6) facing the origin, and x = 0:
    // the circle touching all three has its centre at (q, q) with
    // sqrt 2 (6 - q) = q + 2.
    Curve l1, a, l3;
    segment(l1, {-1, 0, 0}, {8, 0, 0});
    arc(a, {6, 6, 0}, 2.0, kPi, 1.5 * kPi);
    segment(l3, {0, 8, 0}, {0, -1, 0});
    const double q = (6 * std::sqrt(2.0) - 2) / (1 + std::sqrt(2.0));
    const Point3 p1{q + 0.5, 0, 0}, p2{6 + 2 * std::cos(4.0), 6 + 2 * std::sin(4.0), 0}, p3{0, q - 0.5, 0};
    const Point3 n{0, 0, 1};
    const double tol = 1e-9;
    double u[3], r = kSentinel;
    Point3 centre{};
    Out circle = circle_room();
    StatusWord st = 0;
    ASSERT_EQ(MAct3bc(&st, &l1.c, &a.c, &l3.c, &p1, &p2, &p3, &n, &tol, u, &circle.c.c, &r, &centre), 1);
    EXPECT_NEAR(r, q, 5e-9);
    gktest::expect_point(centre, {q, q, 0}, 5e-9);
    EXPECT_NEAR(distance_to(l1.c, centre), r, 5e-9);
    EXPECT_NEAR(distance_to(a.c, centre), r, 5e-9);
    EXPECT_NEAR(distance_to(l3.c, centre), r, 5e-9);
}

// The routine works in the frame M = MAzrotmx(n) that turns n onto +z. The
// same configuration built in that frame (z = 0) and carried into the world
// by the transpose of M must give the same parameters and radius, and the
// world circle and centre must be the frame's ones carried by M^T (one
// rational curve among the three, whose weighted poles rotate as they are).
TEST(Ct3bc, SameAnswerAsInThePlaneOfTheCircle) {
    const double l = std::sqrt(1.0 + 4.0 + 9.0);
    const Point3 n{-2 / l, 1 / l, 3 / l};
    double M[16];
    StatusWord st = 0;
    ASSERT_EQ(MAzrotmx(&st, &n, M), 1);
    // Row i of M is the world axis that becomes local axis i.
    auto to_world = [&M](const Point3 &v) {
        return Point3{M[0] * v.x + M[4] * v.y + M[8] * v.z, M[1] * v.x + M[5] * v.y + M[9] * v.z,
                      M[2] * v.x + M[6] * v.y + M[10] * v.z};
    };
    Curve local[3];
    segment(local[0], {-1, 0, 0}, {8, 0, 0});
    arc(local[1], {6, 6, 0}, 2.0, kPi, 1.5 * kPi);
    segment(local[2], {0, 8, 0}, {0, -1, 0});
    const double q = (6 * std::sqrt(2.0) - 2) / (1 + std::sqrt(2.0));
    const Point3 lp[3] = {{q + 0.5, 0, 0}, {6 + 2 * std::cos(4.0), 6 + 2 * std::sin(4.0), 0}, {0, q - 0.5, 0}};
    Curve world[3];
    Point3 wp[3];
    for (int i = 0; i < 3; ++i) {
        std::vector<Point3> geo;
        for (size_t j = 0; j < local[i].poles.size(); ++j) {
            const double w = local[i].weights.empty() ? 1.0 : local[i].weights[j];
            const Point3 &p = local[i].poles[j];
            geo.push_back(to_world({p.x / w, p.y / w, p.z / w}));
        }
        world[i].set(local[i].c.order, geo, local[i].knots, local[i].weights);
        wp[i] = to_world(lp[i]);
    }
    const double tol = 1e-9;
    const Point3 z{0, 0, 1};
    double ul[3], uw[3], rl = 0.0, rw = 0.0;
    Point3 cl{}, cw{};
    Out kl = circle_room();
    Out kw = circle_room();
    ASSERT_EQ(MAct3bc(&st, &local[0].c, &local[1].c, &local[2].c, &lp[0], &lp[1], &lp[2], &z, &tol, ul, &kl.c.c,
                      &rl, &cl),
              1);
    ASSERT_EQ(MAct3bc(&st, &world[0].c, &world[1].c, &world[2].c, &wp[0], &wp[1], &wp[2], &n, &tol, uw, &kw.c.c,
                      &rw, &cw),
              1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(uw[i], ul[i], 1e-12) << "u " << i;
    EXPECT_NEAR(rw, rl, 1e-12);
    gktest::expect_point(cw, to_world(cl), 1e-12);
    ASSERT_EQ(kw.c.c.pole_count, kl.c.c.pole_count);
    for (size_t i = 0; i < static_cast<size_t>(kl.c.c.pole_count); ++i) {
        gktest::expect_point(kw.c.poles[i], to_world(kl.c.poles[i]), 1e-12);
        EXPECT_NEAR(kw.c.weights[i], kl.c.weights[i], 1e-15);
    }
}

TEST(Ct3bc, ExcircleComesWithAPositiveRadius) {
    // Lines y = 0, x = 0 and x + y = 4 with start feet (-2, 0), (0, -2)
    // and (-0.5, 4.5): the sides chosen at the start point away from the
    // excircle beyond x + y = 4, which the iteration finds with a negative
    // radius. Its centre is (q, q) with q = 4 / (2 - sqrt 2).
    Curve l1, l2, l3;
    segment(l1, {-5, 0, 0}, {10, 0, 0});
    segment(l2, {0, -5, 0}, {0, 10, 0});
    segment(l3, {-1, 5, 0}, {5, -1, 0});
    const Point3 p1{-2, 0, 0}, p2{0, -2, 0}, p3{-0.5, 4.5, 0}, n{0, 0, 1};
    const double tol = 1e-8;
    double u[3], r = kSentinel;
    Point3 centre{};
    Out circle = circle_room();
    StatusWord st = 0;
    ASSERT_EQ(MAct3bc(&st, &l1.c, &l2.c, &l3.c, &p1, &p2, &p3, &n, &tol, u, &circle.c.c, &r, &centre), 1);
    const double q = 4 / (2 - std::sqrt(2.0));
    EXPECT_NEAR(r, q, 1e-7);
    gktest::expect_point(centre, {q, q, 0}, 1e-7);
    expect_on_circle(circle.c.c, centre, r, 1e-7);
    EXPECT_NEAR(distance_to(l3.c, centre), r, 1e-7);
}

TEST(Ct3bc, RefusedConfigurationsLeaveCurvesUnchanged) {
    Triangle t({0, 0, 0}, {6, 0, 0}, {1, 4, 0});
    // Three parallel lines with the second between the others: a circle
    // tangent to the middle one from both sides does not exist.
    Curve par[3];
    segment(par[0], {0, 0, 0}, {10, 0, 0});
    segment(par[1], {0, 1, 0}, {10, 1, 0});
    segment(par[2], {0, 2, 0}, {10, 2, 0});
    const Point3 pp[3] = {{5, 0, 0}, {5, 1, 0}, {5, 2, 0}};
    Curve bad;
    segment(bad, {0, 0, 0}, {1, 1, 0});
    bad.c.knot_count = 3;
    const struct {
        const char *name;
        Curve *c[3];
        const Point3 *p;
        Point3 n;
        double tol;
        StatusWord code;
        const char *inner;  // the callee whose trace precedes the routine's
    } cases[] = {
        {"middle curve between the others", {&par[0], &par[1], &par[2]}, pp, {0, 0, 1}, 1e-10, MAFAIL, nullptr},
        {"no convergence within the pass limit", {&t.s[0], &t.s[1], &t.s[2]}, t.p, {0, 0, 1}, 1e-300, MAFAIL,
         nullptr},
        {"NaN tolerance", {&t.s[0], &t.s[1], &t.s[2]}, t.p, {0, 0, 1}, NAN, MAFAIL, nullptr},
        {"zero normal", {&t.s[0], &t.s[1], &t.s[2]}, t.p, {0, 0, 0}, 1e-10, MAZDIV, "MAzrotmx"},
        {"NaN normal", {&t.s[0], &t.s[1], &t.s[2]}, t.p, {0, NAN, 1}, 1e-10, MAZDIV, "MAzrotmx"},
        {"refused record", {&t.s[0], &bad, &t.s[2]}, t.p, {0, 0, 1}, 1e-10, MABADARG, "MAptbcproj"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const Snapshot before[3] = {Snapshot(*k.c[0]), Snapshot(*k.c[1]), Snapshot(*k.c[2])};
        double u[3] = {kSentinel, kSentinel, kSentinel};
        double r = kSentinel;
        Point3 centre = gktest::kSentinelPt;
        Out circle = circle_room();
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAct3bc(&st, &k.c[0]->c, &k.c[1]->c, &k.c[2]->c, &k.p[0], &k.p[1], &k.p[2], &k.n, &k.tol, u,
                          &circle.c.c, &r, &centre),
                  0);
        EXPECT_EQ(st, k.code);
        // Singular steps on the way trace MAgauss; the routine's own trace
        // comes last, after that of the callee that failed.
        std::vector<TraceEntry> got = log.entries();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), (TraceEntry{k.code, "MAct3bc"}));
        if (k.inner != nullptr) {
            EXPECT_EQ(got, (std::vector<TraceEntry>{{k.code, k.inner}, {k.code, "MAct3bc"}}));
        }
        for (double v : u) EXPECT_EQ(v, kSentinel);
        EXPECT_EQ(r, kSentinel);
        gktest::expect_untouched(centre);
        EXPECT_TRUE(circle.untouched());
        for (int i = 0; i < 3; ++i) before[i].expect_same(*k.c[i]);

        // The arc routine passes the failure on, with its own trace last.
        Out a = arc_room();
        log.clear();
        EXPECT_EQ(MAat3bc(&st, &k.c[0]->c, &k.c[1]->c, &k.c[2]->c, &k.p[0], &k.p[1], &k.p[2], &k.n, &k.tol, u,
                          &a.c.c, &r, &centre),
                  0);
        EXPECT_EQ(st, k.code);
        got = log.entries();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[got.size() - 2], (TraceEntry{k.code, "MAct3bc"}));
        EXPECT_EQ(got.back(), (TraceEntry{k.code, "MAat3bc"}));
        EXPECT_TRUE(a.untouched());
    }
}

}  // namespace

namespace {

// Non-finite and huge inputs end in a status, never in a true result with
// a circle that is not finite (the sanitizer legs check for undefined
// behaviour on the way).
TEST(AllCircles, NonFiniteInputsEndInAStatus) {
    Triangle t({0, 0, 0}, {6, 0, 0}, {1, 4, 0});
    const double nan = NAN, inf = INFINITY;
    const Point3 good = t.p[0];
    const Point3 points[] = {good, {nan, 0, 0}, {inf, 1, 0}, {1e300, -1e300, 0}};
    const Point3 normals[] = {{0, 0, 1}, {0, nan, 1}, {inf, 0, 1}, {0, 0, 1e300}, {1e-300, 0, 0}};
    const double scalars[] = {1.0, nan, inf, -1.0, 1e300};
    auto finite_curve = [](const Out &o) {
        for (int i = 0; i < o.c.c.pole_count; ++i) {
            const Point3 &p = o.c.poles[static_cast<size_t>(i)];
            if (!std::isfinite(p.x + p.y + p.z)) return false;
        }
        return true;
    };
    for (const Point3 &p : points) {
        for (const Point3 &n : normals) {
            for (double s : scalars) {
                SCOPED_TRACE("p.x " + std::to_string(p.x) + " n " + std::to_string(n.x) + "," +
                             std::to_string(n.y) + " s " + std::to_string(s));
                {
                    const int32_t reserved = 0;
                    double u[2];
                    Out k = circle_room();
                    StatusWord st = 0;
                    const int16_t r = MAct2bc(&st, &t.s[0].c, &t.s[1].c, &p, &t.p[1], &s, &n, &reserved, u, &k.c.c);
                    EXPECT_EQ(r != 0, st == MASUCC);
                    if (r != 0) {
                        EXPECT_TRUE(finite_curve(k));
                    }
                }
                {
                    double u[3], rad = 0.0;
                    Point3 c{};
                    Out a = arc_room();
                    StatusWord st = 0;
                    const int16_t r =
                        MAat3bc(&st, &t.s[0].c, &t.s[1].c, &t.s[2].c, &p, &t.p[1], &t.p[2], &n, &s, u, &a.c.c, &rad, &c);
                    EXPECT_EQ(r != 0, st == MASUCC);
                    if (r != 0) {
                        EXPECT_TRUE(finite_curve(a));
                        EXPECT_TRUE(std::isfinite(rad + c.x + c.y + c.z));
                    }
                }
            }
        }
    }
}

}  // namespace
