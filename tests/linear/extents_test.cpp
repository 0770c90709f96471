// Extents of placed solids, curve prisms from boxes and under transforms,
// and conic records scaled to unit size.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/linear.h"
#include "point_checks.hpp"
#include "rigid_motion.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::expect_untouched;
using gktest::kSentinel;
using gktest::kSentinelPt;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;

// Row-major 4x4 matrix: the translation sits in m[3], m[7] and m[11], and the bottom row m[12] to
// m[15] produces the divisor w. Being a plain aggregate, it can be returned by value and edited
// entry by entry, which the perspective and scaling cases do.
struct M4 {
    double m[16];
};

M4 identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Rotation about a unit axis by angle, then translation t (local to world).
M4 rigid(Point3 axis, double angle, Point3 t) {
    M4 T;
    lintest::RigidMotion(axis, angle, t).fill(T.m);
    return T;
}

// The point M (p, 1) in Cartesian form, written here independently of the
// library's transforms.
Point3 apply(const double *m, const Point3 &p) {
    const double x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    const double y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    const double z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
    // w is 1 for a rigid placement. A bottom row of 1, 0, 0, 1 makes it x + 1, and nothing here
    // guards against w = 0, so callers must pass only points that have a finite image.
    const double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    return {x / w, y / w, z / w};
}

struct Box {
    // The box starts inside out, lo at plus infinity and hi at minus infinity, so the first point
    // added becomes both corners. hi is initialised from lo, so lo must stay declared first.
    Point3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
    Point3 hi{-lo.x, -lo.y, -lo.z};
    void add(const Point3 &p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

Point3 rnd_point(std::mt19937 &rng, double r) {
    // The engine is taken by reference, so successive calls continue one sequence from the test's
    // fixed seed. The braces in the return evaluate left to right, which fixes the order of the
    // draws as x, y, z.
    std::uniform_real_distribution<double> d(-r, r);
    return {d(rng), d(rng), d(rng)};
}

// ---- MAlbextents ----

TEST(LbExtents, BoxOfTheEightWorldCorners) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        LocalBoxRec box{};
        const M4 T = rigid(rnd_point(rng, 1.0), 0.3 * trial, rnd_point(rng, 50.0));
        std::copy_n(T.m, 16, box.xform);
        box.low = rnd_point(rng, 5.0);
        // Each side is positive, so high stays above low on every axis. The x side grows with the
        // trial, from 1 to 20, which gives both compact and long boxes.
        box.high = {box.low.x + 1.0 + trial, box.low.y + 0.5, box.low.z + 2.0};
        Box want;
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the corner: i = 5, binary 101, takes the high x, the
            // low y and the high z. Counting from 0 to 7 meets each corner once.
            const Point3 c{(i & 1) ? box.high.x : box.low.x, (i & 2) ? box.high.y : box.low.y,
                           (i & 4) ? box.high.z : box.low.z};
            want.add(apply(box.xform, c));
        }
        StatusWord st = 0;
        Point3 lo{}, hi{};
        ASSERT_EQ(MAlbextents(&st, &box, &lo, &hi), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(lo, want.lo, 1e-12);
        expect_point(hi, want.hi, 1e-12);
    }
}

TEST(LbExtents, PlacementSendingACornerToInfinityFails) {
    LocalBoxRec box{};
    M4 T = identity();
    T.m[12] = 1.0;  // w = x + 1: the corner at x = -1 goes to infinity
    T.m[15] = 1.0;
    std::copy_n(T.m, 16, box.xform);
    box.low = {-1, 0, 0};
    box.high = {1, 1, 1};
    StatusWord st = 0;
    Point3 lo = kSentinelPt, hi = kSentinelPt;
    TraceLog log;
    // The four corners at x = 1 have w = 2 and could be mapped, but the four at x = -1 have w = 0.
    // The call is expected to fail as a whole and to leave both outputs at their sentinels, with
    // no partial box.
    EXPECT_EQ(MAlbextents(&st, &box, &lo, &hi), 0);
    EXPECT_EQ(st, MAFAIL);
    expect_untouched(lo);
    expect_untouched(hi);
    // Calling back() on an empty container is undefined, so this has to be an ASSERT that ends the
    // test before the next line.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAlbextents"}));
}

// ---- MArpextents ----

TEST(RpExtents, ChunkedBoxEqualsTheBoxOfEveryPoint) {
    std::mt19937 rng(11);
    struct Case {
        const char *name;
        int count;
        double height;
    };
    // The counts sit around the chunk size of 100: 100 fills one chunk exactly, 101 leaves a
    // single point for the second, and 250 splits into 100, 100 and 50. The negative height sweeps
    // downwards, so the swept copies can set the low side.
    const Case cases[] = {{"one point", 1, 0.0},      {"exactly one chunk", 100, 0.0}, {"one over", 101, 3.5},
                          {"250 swept", 250, 2.0},     {"250 flat", 250, 0.0},          {"negative height", 7, -4.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> pts(static_cast<size_t>(c.count));
        for (Point3 &p : pts) p = rnd_point(rng, 10.0);
        // Put the extremes in the last chunk, so that a lost chunk shows.
        pts.back() = {20.0, -20.0, 20.0};
        PolyPrismRec prism{};
        const M4 T = rigid({1, 2, 3}, 0.7, {5, -6, 7});
        std::copy_n(T.m, 16, prism.xform);
        prism.count = c.count;
        // The record only borrows the points, so pts must outlive the call and must not be resized
        // after this.
        prism.points = pts.data();
        prism.height = c.height;
        Box want;
        for (const Point3 &p : pts) {
            want.add(apply(T.m, p));
            // The height is added along local z before the placement is applied. Adding it to the
            // mapped point would sweep along world z, which differs here because the placement is
            // tilted. With height 0 the second point would equal the first, so it is skipped.
            if (c.height != 0.0) want.add(apply(T.m, {p.x, p.y, p.z + c.height}));
        }
        StatusWord st = 0;
        Point3 lo{}, hi{};
        ASSERT_EQ(MArpextents(&st, &prism, &lo, &hi), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(lo, want.lo, 1e-12);
        expect_point(hi, want.hi, 1e-12);
    }
}

TEST(RpExtents, IdentityPlacementRaisesTheHighZByTheHeight) {
    std::mt19937 rng(3);
    std::vector<Point3> pts(250);
    for (Point3 &p : pts) p = rnd_point(rng, 1.0);
    // The starting values lie far outside the range -1 to 1 of the points, so the first point
    // replaces both.
    double zmax = -1e300, zmin = 1e300;
    for (const Point3 &p : pts) zmax = std::max(zmax, p.z), zmin = std::min(zmin, p.z);
    PolyPrismRec prism{};
    // identity() returns a temporary that lives until the end of this statement. Its array may be
    // copied from here, but a pointer to it must not be kept.
    std::copy_n(identity().m, 16, prism.xform);
    prism.count = 250;
    prism.points = pts.data();
    prism.height = 2.0;
    StatusWord st = 0;
    Point3 lo{}, hi{};
    ASSERT_EQ(MArpextents(&st, &prism, &lo, &hi), 1);
    // With the identity placement local z is world z, so the sweep of 2 moves only the high side.
    // Both z comparisons are exact: the expected value is one addition to the largest z, and the
    // lowest z is passed through unchanged.
    EXPECT_EQ(hi.z, zmax + 2.0);
    EXPECT_EQ(lo.z, zmin);
}

TEST(RpExtents, NoProfilePointsIsRefused) {
    PolyPrismRec prism{};
    std::copy_n(identity().m, 16, prism.xform);
    Point3 dummy{};
    // points refers to a real object, so the refusal has to come from the count and not from a
    // null pointer.
    prism.points = &dummy;
    for (int32_t count : {0, -5}) {
        SCOPED_TRACE(count);
        prism.count = count;
        StatusWord st = 0;
        Point3 lo = kSentinelPt, hi = kSentinelPt;
        EXPECT_EQ(MArpextents(&st, &prism, &lo, &hi), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(lo);
        expect_untouched(hi);
    }
}

TEST(RpExtents, UnmappablePointStopsWithTheBoxOfTheChunksTaken) {
    std::vector<Point3> pts(150);
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<double>(i), 0.0, 0.0};
    pts[120] = {-1.0, 0.0, 0.0};  // w = x + 1 = 0 in the second chunk
    PolyPrismRec prism{};
    M4 T = identity();
    T.m[12] = 1.0;  // perspective w = x + 1
    std::copy_n(T.m, 16, prism.xform);
    prism.count = 150;
    prism.points = pts.data();
    Box want;
    // Only points 0 to 99 count, as the failure comes in the second chunk. A point with x = i maps
    // to i / (i + 1), so the expected box runs from 0 to 0.99 in x. Had points 100 to 119 been
    // merged before the failure at 120, the high x would be 119 / 120, about 0.9917, and the
    // comparison would show it.
    for (size_t i = 0; i < 100; ++i) want.add(apply(T.m, pts[i]));
    StatusWord st = 0;
    Point3 lo{}, hi{};
    TraceLog log;
    // The call fails and still writes lo and hi. This differs from MAlbextents, whose outputs stay
    // untouched on failure.
    EXPECT_EQ(MArpextents(&st, &prism, &lo, &hi), 0);
    EXPECT_EQ(st, MAINVALID);
    expect_point(lo, want.lo, 1e-15);
    expect_point(hi, want.hi, 1e-15);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAINVALID, "MArpextents"}));
}

// ---- MAcpextents ----

struct Prism {
    std::vector<Point3> poles;
    std::vector<double> knots, weights, bounds;
    CurvePrismRec p{};
    // Points the record at the vectors, which keep ownership. Call it again after anything that
    // may reallocate a vector, and on a copied Prism, whose record would still refer to the
    // source's arrays. Empty weights or bounds become null pointers.
    void point_arrays() {
        p.curve.poles = poles.data();
        p.curve.knots = knots.data();
        p.curve.weights = weights.empty() ? nullptr : weights.data();
        p.curve.boundaries = bounds.empty() ? nullptr : bounds.data();
    }
};

// A random order-3 curve prism of n poles, rational when asked, with its
// geometric poles in geo.
void random_prism(Prism &pr, std::mt19937 &rng, int n, bool rational, std::vector<Point3> &geo) {
    std::uniform_real_distribution<double> wd(0.25, 3.0);
    geo.resize(static_cast<size_t>(n));
    pr.poles.resize(static_cast<size_t>(n));
    // A polynomial curve gets an empty vector, which point_arrays turns into a null weights
    // pointer.
    pr.weights.assign(rational ? static_cast<size_t>(n) : 0, 1.0);
    for (int i = 0; i < n; ++i) {
        geo[static_cast<size_t>(i)] = rnd_point(rng, 10.0);
        const double w = rational ? wd(rng) : 1.0;
        if (rational) pr.weights[static_cast<size_t>(i)] = w;
        const Point3 &g = geo[static_cast<size_t>(i)];
        // Poles are stored already multiplied by their weight, while geo keeps the Cartesian
        // point. For example (4, -2, 6) with weight 0.5 is stored as (2, -1, 3). Weights are at
        // least 0.25, so dividing by them gives the point back.
        pr.poles[static_cast<size_t>(i)] = {g.x * w, g.y * w, g.z * w};
    }
    pr.knots.assign(static_cast<size_t>(n + 3), 0.0);
    // An order-3 curve of n poles has n + 3 knots, and the clamp repeats each end value three
    // times. For n = 6 the knots are 0, 0, 0, 1, 2, 3, 4, 4, 4.
    for (int i = 0; i < n + 3; ++i) pr.knots[static_cast<size_t>(i)] = std::clamp(i - 2, 0, n - 2);
    pr.bounds = {0.1, 0.2, 0.5, 0.75};
    pr.p.curve.order = 3;
    pr.p.curve.pole_count = n;
    pr.p.curve.knot_count = n + 3;
    pr.p.curve.is_rational = rational ? 1 : 0;
    pr.p.curve.is_nonuniform = 1;
    pr.p.curve.is_planar = 0;
    pr.p.curve.boundary_count = 2;
    // This comes last, once every vector has its final size, so that the pointers stay valid.
    pr.point_arrays();
}

TEST(CpExtents, BoxOfTheCartesianPolesAndTheirSweep) {
    std::mt19937 rng(5);
    struct Case {
        const char *name;
        int n;
        bool rational;
        double height;
    };
    const Case cases[] = {{"polynomial flat", 40, false, 0.0},
                          {"rational flat", 40, true, 0.0},
                          {"rational swept over chunks", 230, true, 3.0},
                          {"polynomial swept", 120, false, -2.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prism pr;
        std::vector<Point3> geo;
        random_prism(pr, rng, c.n, c.rational, geo);
        // geo and the weighted pole must be changed together: the expected box is built from geo,
        // while the library reads the pole. The weight drawn earlier is kept, so the new pole is
        // multiplied by it below.
        geo.back() = {30.0, -30.0, 30.0};  // extremes in the last chunk
        const double w = c.rational ? pr.weights.back() : 1.0;
        pr.poles.back() = {30.0 * w, -30.0 * w, 30.0 * w};
        const M4 T = rigid({0, 1, 1}, 1.1, {-3, 4, 8});
        std::copy_n(T.m, 16, pr.p.xform);
        pr.p.height = c.height;
        Box want;
        for (const Point3 &g : geo) {
            want.add(apply(T.m, g));
            if (c.height != 0.0) want.add(apply(T.m, {g.x, g.y, g.z + c.height}));
        }
        StatusWord st = 0;
        Point3 lo{}, hi{};
        ASSERT_EQ(MAcpextents(&st, &pr.p, &lo, &hi), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(lo, want.lo, 1e-12);
        expect_point(hi, want.hi, 1e-12);
    }
}

TEST(CpExtents, NoPolesIsTrueWithTheBoxUntouched) {
    Prism pr;
    // point_arrays is not called, so the pole pointer is still null from the zeroed record. No
    // poles is expected to count as success here, whereas MArpextents refuses an empty profile
    // with MAZDIV.
    pr.p.curve.pole_count = 0;
    std::copy_n(identity().m, 16, pr.p.xform);
    pr.p.height = 1.0;
    StatusWord st = 0;
    Point3 lo = kSentinelPt, hi = kSentinelPt;
    EXPECT_EQ(MAcpextents(&st, &pr.p, &lo, &hi), 1);
    EXPECT_EQ(st, MASUCC);
    expect_untouched(lo);
    expect_untouched(hi);
}

TEST(CpExtents, ZeroWeightIsAPoleAtInfinity) {
    std::mt19937 rng(9);
    Prism pr;
    std::vector<Point3> geo;
    random_prism(pr, rng, 5, true, geo);
    std::copy_n(identity().m, 16, pr.p.xform);
    // Writing through the vector reaches the record, because the element changes in place and
    // nothing is reallocated. The pole keeps its weighted coordinates, so dividing by this weight
    // gives no finite point.
    pr.weights[3] = 0.0;
    StatusWord st = 0;
    Point3 lo{}, hi{};
    EXPECT_EQ(MAcpextents(&st, &pr.p, &lo, &hi), 0);
    EXPECT_EQ(st, MAINVALID);
}

// ---- MAcpfrlb ----

// The world points of a curve prism: every pole mapped by xform, and, for a
// non-zero height, raised by height along local z first.
std::vector<Point3> prism_points(const CurvePrismRec &p) {
    std::vector<Point3> out;
    for (int i = 0; i < p.curve.pole_count; ++i) {
        Point3 g = p.curve.poles[i];
        if (p.curve.is_rational != 0) {
            const double w = p.curve.weights[i];
            g = {g.x / w, g.y / w, g.z / w};
        }
        out.push_back(apply(p.xform, g));
        // Each pole gives its base point at index 2i and its raised point at 2i + 1, so lists
        // taken from two prisms with equal pole counts can be compared index by index. With height
        // 0 the two points coincide.
        out.push_back(apply(p.xform, {g.x, g.y, g.z + p.height}));
    }
    return out;
}

TEST(CpFrLb, AxisAlignedBox) {
    LocalBoxRec box{};
    std::copy_n(identity().m, 16, box.xform);
    box.low = {0, 0, 0};
    box.high = {2, 4, 6};
    Prism pr;
    // The caller provides the arrays. A rectangle as a closed order-2 curve needs five poles, the
    // first corner being repeated, and 5 + 2 = 7 knots.
    pr.poles.assign(5, kSentinelPt);
    pr.knots.assign(7, kSentinel);
    pr.point_arrays();
    StatusWord st = 0;
    ASSERT_EQ(MAcpfrlb(&st, &box, &pr.p), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(std::fabs(pr.p.height), 6.0, 1e-15);
    // The frame is placed at the centre of the bottom face: (0 + 2) / 2 = 1, (0 + 4) / 2 = 2, and
    // z = 0. The poles are then half the sides away from it, at x = ±1 and y = ±2.
    EXPECT_EQ(pr.p.xform[3], 1.0);
    EXPECT_EQ(pr.p.xform[7], 2.0);
    EXPECT_EQ(pr.p.xform[11], 0.0);
    const BspCurve &c = pr.p.curve;
    EXPECT_EQ(c.order, 2);
    ASSERT_EQ(c.pole_count, 5);
    EXPECT_EQ(c.is_closed, 1);
    EXPECT_EQ(c.weights, nullptr);
    double cx = 0.0, cy = 0.0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(c.poles[i].x), 1.0, 1e-15);
        EXPECT_NEAR(std::fabs(c.poles[i].y), 2.0, 1e-15);
        EXPECT_EQ(c.poles[i].z, 0.0);
        cx += c.poles[i].x;
        cy += c.poles[i].y;
    }
    // The loop checks magnitudes only. Zero sums add that two of the four poles lie on each side
    // of the centre, in x and in y.
    EXPECT_NEAR(cx, 0.0, 1e-15);
    EXPECT_NEAR(cy, 0.0, 1e-15);
}

TEST(CpFrLb, PrismReproducesThePlacedBoxCorners) {
    std::mt19937 rng(21);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        LocalBoxRec box{};
        const M4 T = rigid(rnd_point(rng, 1.0), 0.5 + trial, rnd_point(rng, 20.0));
        std::copy_n(T.m, 16, box.xform);
        box.low = rnd_point(rng, 3.0);
        box.high = {box.low.x + 2.5, box.low.y + 1.0 + trial, box.low.z + 0.75};
        Prism pr;
        pr.poles.assign(5, kSentinelPt);
        pr.knots.assign(7, kSentinel);
        pr.point_arrays();
        StatusWord st = 0;
        ASSERT_EQ(MAcpfrlb(&st, &box, &pr.p), 1);
        std::vector<Point3> corners;
        for (int i = 0; i < 8; ++i) {
            corners.push_back(apply(box.xform, {(i & 1) ? box.high.x : box.low.x, (i & 2) ? box.high.y : box.low.y,
                                                (i & 4) ? box.high.z : box.low.z}));
        }
        // Every prism point is a corner, and every corner is met.
        std::vector<int> met(8, 0);
        // Five poles give ten points for eight corners, because the closing pole repeats the first
        // one and its raised copy. The flags in met ignore such repeats.
        for (const Point3 &q : prism_points(pr.p)) {
            int hit = -1;
            for (int i = 0; i < 8; ++i) {
                const Point3 &k = corners[static_cast<size_t>(i)];
                // The tolerance is 3e-11, while the shortest side of the box is 0.75, so a point
                // can match at most one corner.
                if (std::hypot(q.x - k.x, q.y - k.y, q.z - k.z) < 1e-12 * 30) hit = i;
            }
            // This must stop the test: a hit of -1 would turn into a huge index on the next line.
            ASSERT_GE(hit, 0) << q.x << " " << q.y << " " << q.z;
            met[static_cast<size_t>(hit)] = 1;
        }
        EXPECT_EQ(std::count(met.begin(), met.end(), 1), 8);
    }
}

TEST(CpFrLb, FlatBoxFails) {
    const Point3 highs[] = {{0, 4, 6}, {2, 0, 6}};
    for (const Point3 &h : highs) {
        LocalBoxRec box{};
        std::copy_n(identity().m, 16, box.xform);
        // low stays at zero from the initialiser, so the first box has no extent in x and the
        // second none in y. Either way the base rectangle has a side of length zero.
        box.high = h;
        Prism pr;
        pr.poles.assign(5, kSentinelPt);
        pr.knots.assign(7, kSentinel);
        pr.point_arrays();
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAcpfrlb(&st, &box, &pr.p), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAcpfrlb"}));
    }
}

// ---- MAcpxform ----

TEST(CpXform, MovesEveryPrismPoint) {
    std::mt19937 rng(33);
    M4 scaled = rigid({0, 0, 1}, 0.0, {3, -2, 1});
    // Entries 0, 5 and 10 are the diagonal of the rotation part, which is the identity at angle 0.
    // Setting them to 2 gives a uniform scale by 2 with the translation kept, which is why the
    // prism's height of 1.5 is expected to become 3.
    for (int i : {0, 5, 10}) scaled.m[i] = 2.0;
    struct Motion {
        const char *name;
        M4 T;
        double height;
    };
    const Motion motions[] = {{"rigid", rigid({3, 1, -2}, 2.2, {-7, 0.5, 4}), 1.5}, {"scaled", scaled, 3.0}};
    for (const Motion &mo : motions) {
        for (bool rational : {false, true}) {
            for (bool in_place : {false, true}) {
                SCOPED_TRACE(std::string(mo.name) + (rational ? " rational" : " polynomial") +
                             (in_place ? " in place" : ""));
                Prism pr;
                std::vector<Point3> geo;
                random_prism(pr, rng, 6, rational, geo);
                const M4 F = rigid({1, -1, 2}, 0.4, {1, 2, 3});
                std::copy_n(F.m, 16, pr.p.xform);
                pr.p.height = 1.5;
                // The points and arrays are copied before the call, because the in-place runs
                // overwrite the record they come from.
                const std::vector<Point3> before = prism_points(pr.p);
                const std::vector<double> knots = pr.knots, weights = pr.weights, bounds = pr.bounds;
                const M4 &T = mo.T;

                Prism out;
                CurvePrismRec *dst = &pr.p;
                if (!in_place) {
                    // A separate destination needs its own arrays, sized for 6 poles, 6 + 3 knots,
                    // 6 weights and 2 boundary pairs. The sentinels make a value that was not
                    // written stand out.
                    out.poles.assign(6, kSentinelPt);
                    out.knots.assign(9, kSentinel);
                    out.weights.assign(6, kSentinel);
                    out.bounds.assign(4, kSentinel);
                    out.point_arrays();
                    dst = &out.p;
                }
                StatusWord st = 0;
                ASSERT_EQ(MAcpxform(&st, &pr.p, T.m, dst), 1);
                EXPECT_EQ(st, MASUCC);
                const std::vector<Point3> after = prism_points(*dst);
                ASSERT_EQ(after.size(), before.size());
                // Moving the prism must give the same points as moving each old point by T. This
                // covers the new frame, poles and height together, so it holds however the scale
                // is divided among them.
                for (size_t i = 0; i < after.size(); ++i) expect_point(after[i], apply(T.m, before[i]), 1e-12 * 30);
                EXPECT_NEAR(dst->height, mo.height, 1e-13);
                // The new frame is a rotation placed at T's image of the origin.
                const Point3 o = apply(T.m, {F.m[3], F.m[7], F.m[11]});
                // The old frame's origin is (1, 2, 3). Under the scaled motion it goes to (2 + 3,
                // 4 - 2, 6 + 1) = (5, 2, 7).
                expect_point({dst->xform[3], dst->xform[7], dst->xform[11]}, o, 1e-13);
                const BspCurve &c = dst->curve;
                EXPECT_EQ(c.order, 3);
                EXPECT_EQ(c.pole_count, 6);
                EXPECT_EQ(c.knot_count, 9);
                EXPECT_EQ(c.is_rational, rational ? 1 : 0);
                EXPECT_EQ(c.boundary_count, 2);
                EXPECT_EQ(std::vector<double>(c.knots, c.knots + 9), knots);
                EXPECT_EQ(std::vector<double>(c.boundaries, c.boundaries + 4), bounds);
                // The check is limited to rational curves because the weights pointer is null in a
                // polynomial prism moved in place, and no array could be read through it.
                if (rational) {
                    EXPECT_EQ(std::vector<double>(c.weights, c.weights + 6), weights);
                }
            }
        }
    }
}

TEST(CpXform, NoPolesIsRefused) {
    Prism pr;
    pr.p.curve.pole_count = 0;
    std::copy_n(identity().m, 16, pr.p.xform);
    Prism out;
    out.p.height = kSentinel;
    StatusWord st = 0;
    // Unlike MAcpextents, which accepts a curve without poles, this call is expected to refuse it
    // and to leave the destination's height alone.
    EXPECT_EQ(MAcpxform(&st, &pr.p, identity().m, &out.p), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_EQ(out.p.height, kSentinel);
}

// ---- MAscalcp ----

ConicRec conic(double a, double b) {
    ConicRec c{};
    c.semi_axis1 = a;
    c.semi_axis2 = b;
    c.centre = {1, 2, 3};
    // A tilted orientation and non-zero angles are used so that a field left uncopied differs from
    // a zeroed output.
    const M4 R = rigid({1, 1, 0}, 0.5, {0, 0, 0});
    std::copy_n(R.m, 16, c.orientation);
    c.start_angle = 0.25;
    c.sweep_angle = -1.5;
    return c;
}

void expect_diag(const double *M, double s) {
    for (int i = 0; i < 16; ++i) {
        // i % 5 == 0 picks the diagonal entries 0, 5, 10 and 15. The last is treated apart because
        // the homogeneous entry must stay 1, or it would cancel the scale.
        const double want = i == 15 ? 1.0 : (i % 5 == 0 ? s : 0.0);
        EXPECT_EQ(M[i], want) << i;
    }
}

TEST(ScalCp, ConicRecords) {
    struct Case {
        const char *name;
        int16_t kind;
        double a, b, scale_in, scale_out;
    };
    // A scale of zero or less asks for one over the larger semi-axis: axes 3 and 5 give 1 / 5 =
    // 0.2, and -3 with axes 2 and 1 gives 0.5. A positive scale is used as given, so 3 turns axes
    // 2 and 1 into 6 and 3.
    const Case cases[] = {{"circle, scale 0", 5, 4, 4, 0.0, 0.25},
                          {"ellipse, longer second axis", 5, 3, 5, 0.0, 0.2},
                          {"negative scale replaced", 5, 2, 1, -3.0, 0.5},
                          {"positive scale kept", 5, 2, 1, 3.0, 3.0},
                          {"arc", 7, 1, 8, 0.0, 0.125}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConicRec in = conic(c.a, c.b);
        ConicRec out{};
        // Only kind 7 is expected to copy the angles. The sentinels show that kind 5 leaves them
        // unwritten.
        out.start_angle = kSentinel;
        out.sweep_angle = kSentinel;
        double s = c.scale_in;
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MAscalcp(&st, &in, &c.kind, &s, M, &out), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(s, c.scale_out);
        expect_diag(M, s);
        EXPECT_EQ(out.semi_axis1, c.a * s);
        EXPECT_EQ(out.semi_axis2, c.b * s);
        // Only the sizes are scaled in the record; the centre and the orientation must come
        // through unchanged.
        expect_point(out.centre, in.centre);
        EXPECT_TRUE(std::equal(in.orientation, in.orientation + 16, out.orientation));
        if (c.kind == 7) {
            EXPECT_EQ(out.start_angle, in.start_angle);
            EXPECT_EQ(out.sweep_angle, in.sweep_angle);
        } else {
            EXPECT_EQ(out.start_angle, kSentinel);
            EXPECT_EQ(out.sweep_angle, kSentinel);
        }
    }
}

TEST(ScalCp, ConeRecordInPlace) {
    ConeRec cone{};
    cone.radius1 = 2.0;
    cone.radius2 = 8.0;
    cone.centre1 = {1, 1, 1};
    cone.centre2 = {1, 1, 5};
    std::copy_n(identity().m, 16, cone.orientation);
    // Input and output are the same record in this call, so the original centres have to be kept
    // aside. The larger radius, 8, gives the scale 1 / 8, and the radii 2 and 8 become exactly
    // 0.25 and 1.
    const ConeRec keep = cone;
    const int16_t kind = 4;
    double s = 0.0;
    double M[16];
    StatusWord st = 0;
    ASSERT_EQ(MAscalcp(&st, &cone, &kind, &s, M, &cone), 1);
    EXPECT_EQ(s, 0.125);
    EXPECT_EQ(cone.radius1, 0.25);
    EXPECT_EQ(cone.radius2, 1.0);
    expect_point(cone.centre1, keep.centre1);
    expect_point(cone.centre2, keep.centre2);
    expect_diag(M, 0.125);
}

TEST(ScalCp, ZeroSizeWritesWithScaleOne) {
    const ConicRec in = conic(0.0, 0.0);
    ConicRec out{};
    const int16_t kind = 5;
    double s = 0.0;
    double M[16];
    StatusWord st = 0;
    TraceLog log;
    // Both axes are zero, so there is no reciprocal to take. The call reports failure but still
    // writes usable output: scale 1, the identity matrix and the copied record.
    EXPECT_EQ(MAscalcp(&st, &in, &kind, &s, M, &out), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(s, 1.0);
    expect_diag(M, 1.0);
    expect_point(out.centre, in.centre);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAINVALID, "MAscalcp"}}));
}

TEST(ScalCp, OtherKindsWriteNothing) {
    const ConicRec in = conic(1.0, 1.0);
    // The tests above use kinds 4, 5 and 7, so 6 and 8 are close neighbours and -4 shows that the
    // sign matters. Each element is spelled int16_t so that kind deduces to that type, as its
    // address is passed to the call.
    for (int16_t kind : {int16_t{6}, int16_t{0}, int16_t{-4}, int16_t{8}}) {
        SCOPED_TRACE(kind);
        ConicRec out{};
        out.semi_axis1 = kSentinel;
        double s = kSentinel;
        double M[16];
        std::fill_n(M, 16, kSentinel);
        StatusWord st = 0;
        EXPECT_EQ(MAscalcp(&st, &in, &kind, &s, M, &out), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(s, kSentinel);
        EXPECT_EQ(M[0], kSentinel);
        EXPECT_EQ(out.semi_axis1, kSentinel);
    }
}

}  // namespace
