// Projections of points and lines onto curves, against a dense brute-force
// search; the parameter helpers of the fitting iterations.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "geokern/bspline.h"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using bstest::dist;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

// Distances found by the solver and by the brute-force search agree to
// this relative accuracy (plus the same amount absolutely for hits).
constexpr double kDistRel = 1e-9;
// MAbcueval takes this argument by address, so the 0 needs an object of its own.
const int16_t kGeo = 0;

// Evaluates with the library's own routine, which lets the tests demand that a returned foot
// equals the point at the returned parameter exactly. The check is an EXPECT because ASSERT macros
// cannot be used in a function that returns a value.
Point3 eval(const BspCurve &c, double u) {
    StatusWord st = 0;
    Point3 p{};
    double w = 0.0;
    EXPECT_EQ(MAbcueval(&st, &c, &kGeo, &u, &p, &w), 1);
    return p;
}

// Distance from q to the line through a and b.
double line_dist(const Point3 &q, const Point3 &a, const Point3 &b) {
    const Point3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const Point3 w{q.x - a.x, q.y - a.y, q.z - a.z};
    // Not limited to [0, 1], so the line is infinite both ways; a and b must differ, or this is 0
    // / 0. For a = (-5, -1, 1), b = (5, -1, 1) and q at the origin, t = 50 / 100 = 0.5 and the
    // foot is (0, -1, 1).
    const double t = (d.x * w.x + d.y * w.y + d.z * w.z) / (d.x * d.x + d.y * d.y + d.z * d.z);
    return dist(q, {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z});
}

// The least of f over [lo, hi]: 4000 samples, then golden sections on the
// two steps around the best one.
template <class F>
double brute_min(F f, double lo, double hi) {
    // The grid picks the valley and the golden sections only refine it, so a valley narrower than
    // a step can be missed. Over [0.5, 3] one step is 6.25e-4.
    const int n = 4000;
    int bi = 0;
    double bv = f(lo);
    for (int i = 1; i <= n; ++i) {
        const double v = f(lo + (hi - lo) * i / n);
        if (v < bv) {
            bv = v;
            bi = i;
        }
    }
    // Clamping the index keeps the bracket inside the range: with the best sample at lo, it is
    // [lo, lo + step].
    double a = lo + (hi - lo) * std::max(0, bi - 1) / n;
    double b = lo + (hi - lo) * std::min(n, bi + 1) / n;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    // Each pass keeps 0.618 of the bracket. From two steps of [0.5, 3], 1.25e-3 wide, it takes
    // about 60 passes to come down to 1e-15, well under the cap of 200. The method compares values
    // and uses no derivative, so it also closes in on a corner.
    for (int it = 0; it < 200 && b - a > 1e-15 * (1 + std::fabs(a)); ++it) {
        const double c = b - g * (b - a);
        const double d = a + g * (b - a);
        if (f(c) < f(d)) {
            b = d;
        } else {
            a = c;
        }
    }
    // Taking the smaller value means the refinement can never give a worse result than the best
    // sample.
    return std::min(bv, f(0.5 * (a + b)));
}

// ---- point onto curve ----

TEST(PointOntoCurve, AgreesWithBruteForceAndBeatsEverySample) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> coord(-14.0, 14.0);
    // Order 2 is left out because polylines are projected exactly and have a test of their own.
    for (int k = 3; k <= 6; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            for (int rep = 0; rep < 3; ++rep) {
                Curve c;
                // The limits 0.5 and 3.0 come back in the range checks on u, in brute_min and in
                // the sample loop, so all of them have to change together.
                bstest::random_curve(c, rng, k, 2 + rep, rational != 0, 0.5, 3.0, true);
                for (int q = 0; q < 5; ++q) {
                    const Point3 p{coord(rng), coord(rng), coord(rng)};
                    SCOPED_TRACE("order " + std::to_string(k) + (rational != 0 ? " rational" : "") + " rep " +
                                 std::to_string(rep) + " query " + std::to_string(q));
                    StatusWord st = 0;
                    Point3 foot{};
                    double u = kSentinel;
                    const double tol = 1e-12;
                    ASSERT_EQ(MAptbcproj(&st, &p, &c.c, &tol, &foot, &u), 1);
                    EXPECT_EQ(st, MASUCC);
                    ASSERT_GE(u, 0.5);
                    ASSERT_LE(u, 3.0);
                    const Point3 at = eval(c.c, u);
                    // Exact equality on purpose: foot must be the curve point at the very u that
                    // is returned, not at an earlier iterate.
                    EXPECT_EQ(dist(at, foot), 0.0);
                    const double found = dist(foot, p);
                    const double brute = brute_min([&](double v) { return dist(eval(c.c, v), p); }, 0.5, 3.0);
                    // Checked in both directions. Too large a distance means the wrong valley or
                    // an early stop, while too small a one means a foot that is not on the curve.
                    // For a distance of 10 the allowance is 1.1e-8.
                    EXPECT_LE(std::fabs(found - brute), kDistRel * (1.0 + brute)) << found << " vs " << brute;
                    // The first pass's samples, accumulated as the routine does.
                    const double step = (3.0 - 0.5) / 100;
                    double v = 0.5;
                    // No slack is given, so the samples have to be the same doubles the routine
                    // compared. Computing 0.5 + i * step instead of adding up could differ in the
                    // last bits and make the check fail by rounding alone.
                    for (int i = 0; i <= 100; ++i, v += step) EXPECT_LE(found, dist(eval(c.c, v), p));
                }
            }
        }
    }
}

// Covers feet that a search for a zero of (C(u) - p) . C'(u) can miss or find hard: the ends of
// the range, a seam, corners, and a distance of zero.
TEST(PointOntoCurve, EdgeCases) {
    // A closed periodic cubic: uniform knots, the first three poles
    // repeated at the end; the range is [3, 9].
    std::vector<Point3> ring;
    // Six distinct poles stand 60 degrees apart, and i % 6 makes poles 6, 7 and 8 repeat poles 0,
    // 1 and 2. With order 4 the range runs from knot 3 to knot 9, six spans for six distinct
    // poles.
    for (int i = 0; i < 9; ++i) {
        const double a = (i % 6) * 3.141592653589793 / 3;
        ring.push_back({3 * std::cos(a), 2 * std::sin(a), 0.3 * std::sin(2 * a)});
    }
    Curve periodic(4, ring, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    periodic.c.is_periodic = 1;
    Curve open(4, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, {0, 0, 0, 0, 2, 2, 2, 2});
    // The same point belongs to u = 3 and u = 9. The foot of a query beside it may lie on either
    // side, so that case leaves the expected u open and checks the distance.
    const Point3 seam = eval(periodic.c, 3.0);
    // A V with its corner at the origin (u = 0.737, a knot of multiplicity
    // order - 1, between two samples): no stationary point of the distance
    // there for the solver to find.
    Curve vee(3, {{-2, 2, 0}, {-1, 1, 0}, {0, 0, 0}, {1, 1.5, 0}, {2, 3, 0}}, {0, 0, 0, 0.737, 0.737, 2, 2, 2});
    // A rational quadratic whose double knot is a corner between two curved
    // arcs, and a point whose nearest point is that corner; kept from a
    // random sweep in which the solver alone stopped 5e-7 short of it.
    const double corner = 2.5652420048154458;
    // Seven poles of order 3 take ten knots. The value of corner appears twice among them, which
    // for a quadratic leaves only the position continuous, and the curve passes through the fifth
    // pole there.
    Curve bent(3,
               {{9.6603787025553807, -6.9708255217683508, 7.6350668205623862},
                {-0.49932991655449221, 7.4505090237369167, 6.4336061761959087},
                {4.3347811271896006, -0.12745924366203454, 6.3996052004440038},
                {-7.1677499603899779, -2.5747601929059805, 0.16093596240126473},
                {-5.2687699489411806, -2.7615667450009957, -2.998771434339917},
                {4.4111406896536494, -9.4130172479679111, 5.9271419628462425},
                {-3.6701438171377365, -6.4087444209647337, 3.0013816129244995}},
               {0.5, 0.5, 0.5, 1.9536848706384489, 2.5025752108180561, corner, corner, 3, 3, 3},
               {1.6982754357985046, 1.9503795408585267, 0.92404019626814593, 1.0397159629718626, 1.5749018955073786,
                0.62175505584174784, 1.7069256590606023});
    struct Case {
        const char *name;
        const Curve &curve;
        Point3 p;
        double want_u;  // NaN: check the distance only
        double want_dist;
    };
    const double nan = std::nan("");
    // In the first corner case both arms lead away from the point: (0.1, -1) dotted with (-1, 1)
    // and (1, 1.5) gives -1.1 and -1.4. The origin is therefore nearest, at a distance of
    // sqrt(0.01 + 1 + 0.25) = sqrt(1.26).
    const Case cases[] = {
        {"point on the curve", open, eval(open.c, 0.7), 0.7, 0.0},
        {"beyond the start", open, {-3, -1, 0}, 0.0, dist({-3, -1, 0}, {0, 0, 0})},
        {"beyond the end", open, {7, -2, 0}, 2.0, dist({7, -2, 0}, {4, 0, 0})},
        {"near the seam of a periodic curve", periodic, {seam.x + 0.5, seam.y - 0.01, seam.z}, nan, nan},
        {"at a corner", vee, {0.1, -1, 0.5}, 0.737, std::sqrt(1.26)},
        {"at a corner between curved arcs", bent, {-10.739321286775798, 13.805046090143186, -9.4319254374099231}, corner,
         nan},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        StatusWord st = 0;
        Point3 foot{};
        double u = kSentinel;
        const double tol = 1e-10;
        ASSERT_EQ(MAptbcproj(&st, &t.p, &t.curve.c, &tol, &foot, &u), 1);
        EXPECT_EQ(st, MASUCC);
        // A comparison with NaN is never true, so EXPECT_NEAR would fail for the cases that leave
        // u open.
        if (!std::isnan(t.want_u)) {
            EXPECT_NEAR(u, t.want_u, 1e-12);
        }
        const double lo = t.curve.umin(), hi = t.curve.umax();
        const double want = std::isnan(t.want_dist)
                                ? brute_min([&](double v) { return dist(eval(t.curve.c, v), t.p); }, lo, hi)
                                : t.want_dist;
        EXPECT_NEAR(dist(foot, t.p), want, 1e-9 * (1 + want));
    }
}

TEST(PointOntoCurve, PolylineIsProjectedExactly) {
    // Segments on [0, 1], [1, 3], [3, 4].
    Curve c(2, {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}}, {0, 0, 1, 3, 4, 4});
    struct Case {
        const char *name;
        Point3 p;
        Point3 foot;
        double u;
    };
    // The parameter is linear on each segment. (3, 1, 2) falls a quarter of the way along the
    // second segment, so u = 1 + 0.25 * 2 = 1.5. (3, -1, 0) overshoots the first segment and falls
    // short of the second, and both clamp to the shared vertex at u = 1.
    const Case cases[] = {
        {"first segment", {0.5, -1, 0}, {0.5, 0, 0}, 0.25},
        {"second segment", {3, 1, 2}, {2, 1, 0}, 1.5},
        {"vertex", {3, -1, 0}, {2, 0, 0}, 1.0},
        {"last pole", {-1, 5, 0}, {0, 4, 0}, 4.0},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // Any tolerance: it is not used.
        for (double tol : {1e-12, 10.0}) {
            StatusWord st = 0;
            Point3 foot{};
            double u = kSentinel;
            ASSERT_EQ(MAptbcproj(&st, &t.p, &c.c, &tol, &foot, &u), 1);
            EXPECT_EQ(st, MASUCC);
            EXPECT_NEAR(dist(foot, t.foot), 0.0, 1e-15);
            EXPECT_NEAR(u, t.u, 1e-15);
        }
    }
}

TEST(PointOntoCurve, MalformedRecordIsRefused) {
    // Zero initialization leaves the array pointers null, so the order has to be refused before
    // any pole or knot is read. The counts agree with each other (38 = 20 + 18), which leaves the
    // order as what is out of bounds.
    BspCurve c{};
    c.order = 18;
    c.pole_count = 20;
    c.knot_count = 38;
    const Point3 p{0, 0, 0};
    const double tol = 1e-9;
    TraceLog log;
    StatusWord st = 0;
    Point3 foot{kSentinel, kSentinel, kSentinel};
    double u = kSentinel;
    EXPECT_EQ(MAptbcproj(&st, &p, &c, &tol, &foot, &u), 0);
    EXPECT_EQ(st, MABADARG);
    EXPECT_EQ(u, kSentinel);
    EXPECT_EQ(foot.x, kSentinel);
    Point3 a{}, b{};
    LineRec line{&a, &b};
    double s = kSentinel;
    // foot can be passed for both points because a refused call writes neither of them.
    EXPECT_EQ(MAlnbcproj(&st, &line, &c, &tol, &foot, &foot, &s, &u), 0);
    EXPECT_EQ(st, MABADARG);
    EXPECT_EQ(s, kSentinel);
    // One log spans both calls, so this also shows that each refusal is traced once, in call
    // order.
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAptbcproj"}, {MABADARG, "MAlnbcproj"}}));
}

// ---- line and curve ----

TEST(LineAndCurve, AgreesWithBruteForce) {
    std::mt19937 rng(808);
    std::uniform_real_distribution<double> coord(-12.0, 12.0);
    for (int k = 3; k <= 6; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            Curve c;
            bstest::random_curve(c, rng, k, 3, rational != 0, 0.0, 2.0, true);
            for (int q = 0; q < 5; ++q) {
                Point3 a{coord(rng), coord(rng), coord(rng)};
                Point3 b{coord(rng), coord(rng), coord(rng)};
                LineRec line{&a, &b};
                SCOPED_TRACE("order " + std::to_string(k) + (rational != 0 ? " rational" : "") + " query " +
                             std::to_string(q));
                StatusWord st = 0;
                Point3 pl{}, pc{};
                double s = kSentinel, u = kSentinel;
                const double tol = 1e-12;
                ASSERT_EQ(MAlnbcproj(&st, &line, &c.c, &tol, &pl, &pc, &s, &u), 1);
                EXPECT_EQ(st, MASUCC);
                EXPECT_EQ(dist(pc, eval(c.c, u)), 0.0);
                // Ties s to the returned point: s = 0 is a and s = 1 is b, and values outside [0,
                // 1] are allowed.
                EXPECT_LE(dist(pl, {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)}), 1e-12);
                const double found = dist(pl, pc);
                // For a fixed v the nearest point on the line has a closed form, so the search
                // over pairs of points becomes a search over the curve parameter alone.
                const double brute = brute_min([&](double v) { return line_dist(eval(c.c, v), a, b); }, 0.0, 2.0);
                EXPECT_LE(std::fabs(found - brute), kDistRel * (1.0 + brute)) << found << " vs " << brute;
                const double step = 2.0 / 200;
                double v = 0.0;
                // Needs slack, unlike the point test: found is measured between two returned
                // points while line_dist forms the foot anew, so the two round differently.
                for (int i = 0; i <= 200; ++i, v += step) EXPECT_LE(found, line_dist(eval(c.c, v), a, b) + 1e-12);
            }
        }
    }
}

TEST(LineAndCurve, CrossingLineMeetsTheCurve) {
    Curve c(4, {{0, 0, 0}, {1, 3, 0}, {3, 3, 1}, {4, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    const Point3 hit = eval(c.c, 0.35);
    Point3 a{hit.x - 2, hit.y + 1, hit.z + 3};
    // b - a is (6, -3, -9), and a third of it, (2, -1, -3), leads from a back to hit. Hence the
    // expected s of 1/3.
    Point3 b{hit.x + 4, hit.y - 2, hit.z - 6};
    LineRec line{&a, &b};
    StatusWord st = 0;
    Point3 pl{}, pc{};
    double s = 0.0, u = 0.0;
    const double tol = 1e-12;
    ASSERT_EQ(MAlnbcproj(&st, &line, &c.c, &tol, &pl, &pc, &s, &u), 1);
    EXPECT_LE(dist(pl, pc), 1e-10);
    EXPECT_NEAR(u, 0.35, 1e-9);
    EXPECT_NEAR(s, 1.0 / 3.0, 1e-9);
}

// The line runs along x at y = -1, z = 1, so the distance depends only on the curve's y and z. The
// curve lies in z = 0 with y at least 0 and has y = 0 just at the corner, opposite (0, -1, 1),
// halfway from a to b.
TEST(LineAndCurve, NearestAtACorner) {
    Curve vee(3, {{-2, 2, 0}, {-1, 1, 0}, {0, 0, 0}, {1, 1.5, 0}, {2, 3, 0}}, {0, 0, 0, 0.737, 0.737, 2, 2, 2});
    Point3 a{-5, -1, 1};
    Point3 b{5, -1, 1};
    LineRec line{&a, &b};
    StatusWord st = 0;
    Point3 pl{}, pc{};
    double s = 0.0, u = 0.0;
    const double tol = 1e-12;
    ASSERT_EQ(MAlnbcproj(&st, &line, &vee.c, &tol, &pl, &pc, &s, &u), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(u, 0.737, 1e-12);
    EXPECT_NEAR(s, 0.5, 1e-12);
    EXPECT_NEAR(dist(pc, {0, 0, 0}), 0.0, 1e-12);
    EXPECT_NEAR(dist(pl, {0, -1, 1}), 0.0, 1e-12);
}

TEST(LineAndCurve, PolylineCase) {
    Curve c(2, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {0, 0, 1, 2, 2});
    // A line parallel to z through (1, -1): nearest the middle of the first
    // segment.
    Point3 a{1, -1, 5};
    Point3 b{1, -1, 6};
    LineRec line{&a, &b};
    StatusWord st = 0;
    Point3 pl{}, pc{};
    double s = kSentinel, u = kSentinel;
    const double tol = 1.0;
    ASSERT_EQ(MAlnbcproj(&st, &line, &c.c, &tol, &pl, &pc, &s, &u), 1);
    EXPECT_NEAR(dist(pc, {1, 0, 0}), 0.0, 1e-15);
    EXPECT_NEAR(dist(pl, {1, -1, 0}), 0.0, 1e-15);
    // The foot has z = 0, and z = 5 + s gives s = -5, a point well outside the stretch from a to
    // b.
    EXPECT_NEAR(s, -5.0, 1e-15);
    // The foot is halfway along the first segment, whose knots are 0 and 1. It is at distance 1,
    // against sqrt(2) for the second segment.
    EXPECT_NEAR(u, 0.5, 1e-15);
}

// ---- many-span curves ----

// A clamped curve of order k over `spans` uniform spans, poles in
// [-10, 10]^3: its distance to a point has local minima on many spans.
Curve many_span_curve(std::mt19937 &rng, int k, int spans) {
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    // With k knots at each end and spans - 1 between them there are spans + 2k - 1 knots, so spans
    // + k - 1 poles are needed. For order 4 and 100 spans that is 103 poles and 107 knots.
    std::vector<Point3> poles(static_cast<size_t>(spans + k - 1));
    for (Point3 &p : poles) p = {coord(rng), coord(rng), coord(rng)};
    std::vector<double> knots(static_cast<size_t>(k), 0.0);
    for (int i = 1; i < spans; ++i) knots.push_back(i);
    knots.insert(knots.end(), static_cast<size_t>(k), static_cast<double>(spans));
    return Curve(k, poles, knots);
}

// Samples per span of the dense oracle: the least sampled distance bounds
// the true least distance from above.
constexpr int kOracleSamplesPerSpan = 24;

TEST(ManySpanCurves, NearestPointIsNeverFartherThanDenseSampling) {
    std::mt19937 rng(2020);
    std::uniform_real_distribution<double> q(-12.0, 12.0);
    constexpr int kSpans = 100;
    for (int k : {4, 6}) {
        // The curve and its queries draw from one generator, so changing the number of queries for
        // order 4 also changes the curve of order 6.
        const Curve c = many_span_curve(rng, k, kSpans);
        for (int i = 0; i < 24; ++i) {
            const Point3 p{q(rng), q(rng), q(rng)};
            SCOPED_TRACE("order " + std::to_string(k) + " query " + std::to_string(i));
            StatusWord st = 0;
            Point3 foot{};
            double u = kSentinel;
            const double tol = 1e-10;
            ASSERT_EQ(MAptbcproj(&st, &p, &c.c, &tol, &foot, &u), 1);
            const double found = dist(foot, p);
            double oracle = HUGE_VAL;
            const int n = kSpans * kOracleSamplesPerSpan;
            // Multiplying before dividing makes j = n give exactly kSpans, so the last sample is
            // the end of the curve and not a rounded value past the last knot.
            for (int j = 0; j <= n; ++j) oracle = std::min(oracle, dist(eval(c.c, kSpans * double(j) / n), p));
            // Checked one way only, because the sampled minimum is an upper bound and a better
            // foot is expected. Settling in the valley of a wrong span would show up as a larger
            // distance.
            EXPECT_LE(found, oracle + 1e-12) << "u " << u;
        }
    }
}

TEST(ManySpanCurves, NearestToALineIsNeverFartherThanDenseSampling) {
    std::mt19937 rng(2021);
    std::uniform_real_distribution<double> q(-12.0, 12.0);
    constexpr int kSpans = 100;
    for (int k : {4, 6}) {
        const Curve c = many_span_curve(rng, k, kSpans);
        for (int i = 0; i < 16; ++i) {
            Point3 a{q(rng), q(rng), q(rng)};
            Point3 b{q(rng), q(rng), q(rng)};
            LineRec line{&a, &b};
            SCOPED_TRACE("order " + std::to_string(k) + " line " + std::to_string(i));
            StatusWord st = 0;
            Point3 pl{}, pc{};
            double s = kSentinel, u = kSentinel;
            const double tol = 1e-10;
            // The projection has to choose among valleys on a hundred spans here as well, but with
            // the distance to the whole line, which need not be least where the distance to a or b
            // is.
            ASSERT_EQ(MAlnbcproj(&st, &line, &c.c, &tol, &pl, &pc, &s, &u), 1);
            const double found = dist(pl, pc);
            double oracle = HUGE_VAL;
            const int n = kSpans * kOracleSamplesPerSpan;
            for (int j = 0; j <= n; ++j) {
                oracle = std::min(oracle, line_dist(eval(c.c, kSpans * double(j) / n), a, b));
            }
            EXPECT_LE(found, oracle + 1e-12) << "u " << u;
        }
    }
}

// ---- parameter helpers ----

TEST(ParameterAdjust, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char *name;
        double x;
        int16_t periodic;
        double lo, hi;
        // How far into the range the last restart was placed. A runaway restarts at hi - frac *
        // (hi - lo) if it went above, or at lo + frac * (hi - lo) if it went below, and frac grows
        // by 0.2. An infinite x with frac 0.2 on [0, 1] gives 0.8 and leaves 0.4. At 1.0 no
        // restart is left and the result is MAFAIL.
        double frac;
        double want_x;  // kSentinel: not written
        double want_frac;
        StatusWord code;
    };
    // Outside the range without running away, a periodic x moves by whole periods and any other x
    // is clamped. On [2, 4], 7.25 becomes 7.25 - 2 * 2 = 3.25 or 4. A periodic 6.0 stops at 4, the
    // upper end, and does not go on to 2.
    const Case cases[] = {
        {"inside", 0.4, 0, 0, 1, 0, kSentinel, 0, MASUCC},
        {"runaway above", 150, 0, 0, 1, 0, 1.0, 0.2, MASUCC},
        {"runaway below", -150, 1, 0, 1, 0.4, 0.4, 0.6000000000000001, MASUCC},
        {"runaway spent", 150, 0, 0, 1, 1.0, kSentinel, 1.0, MAFAIL},
        {"infinite iterate", inf, 1, 0, 1, 0.2, 0.8, 0.4, MASUCC},
        {"below, periodic", -0.25, 1, 0, 1, 0, 0.75, 0, MASUCC},
        {"below, clamped", -0.25, 0, 0, 1, 0, 0.0, 0, MASUCC},
        {"above, periodic", 7.25, 1, 2, 4, 0, 3.25, 0, MASUCC},
        {"above, clamped", 7.25, 0, 2, 4, 0, 4.0, 0, MASUCC},
        {"on a whole period", 6.0, 1, 2, 4, 0, 4.0, 0, MASUCC},
        // Far from the range in periods but inside the runaway limit: one
        // step, not a billion subtractions.
        {"huge bounds", -1e9, 1, 1e15, 1e15 + 1e8, 0, 1e15 + 0, 0, MASUCC},
        {"NaN iterate", nan, 1, 0, 1, 0, kSentinel, 0, MAFAIL},
        {"NaN bound", 0.5, 0, nan, 1, 0, kSentinel, 0, MAFAIL},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        TraceLog log;
        StatusWord st = 0;
        const int32_t n = 1;
        double frac = t.frac;
        double out = kSentinel;
        EXPECT_EQ(MAuadjust(&st, &t.x, &n, &t.periodic, &t.lo, &t.hi, &frac, &out), t.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, t.code);
        EXPECT_EQ(out, t.want_x);
        // Compared exactly, so the table holds the rounded sum: 0.4 + 0.2 is 0.6000000000000001 in
        // doubles.
        EXPECT_EQ(frac, t.want_frac);
        EXPECT_EQ(log.count(), t.code == MASUCC ? 0 : 1);
    }
}

// One failed unknown decides the return value and the status word for the whole call but does not
// stop the others. The first has used up its restarts and keeps 150, the second is already inside,
// and the third moves up one period, from -0.5 to 1.5.
TEST(ParameterAdjust, SeveralUnknownsInPlaceGoOnAfterAFailure) {
    double x[3] = {150, 0.5, -0.5};
    const int32_t n = 3;
    const int16_t periodic[3] = {0, 0, 1};
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {1, 1, 2};
    double frac[3] = {1.0, 0, 0};
    StatusWord st = 0;
    // x is both input and output, so an entry that is not written keeps its old value.
    EXPECT_EQ(MAuadjust(&st, x, &n, periodic, lo, hi, frac, x), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(x[0], 150);
    EXPECT_EQ(x[1], 0.5);
    EXPECT_EQ(x[2], 1.5);
}

TEST(PolylineParameters, Table) {
    Curve c(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 0, 1, 3, 4, 4});
    Curve cubic(4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
    // Order 2 alone is not enough to be accepted. With weights 1 and 2 the point at u = 0.5 lies
    // 2/3 of the way along the chord, so the parameter fraction is not the chord fraction.
    Curve rat(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1}, {1, 2});
    struct Case {
        const char *name;
        const Curve &curve;
        double u;
        int32_t segment;
        double fraction;
        StatusWord code;
    };
    // Segments count from 1. On the knots 1 to 3, u = 2.5 gives segment 2 and (2.5 - 1) / 2 =
    // 0.75. An interior knot belongs to the segment that starts there, with fraction 0, while
    // u_max has none after it and gives fraction 1 on the last.
    const Case cases[] = {
        {"u_min", c, 0.0, 1, 0.0, MASUCC},
        {"inside", c, 2.5, 2, 0.75, MASUCC},
        {"interior knot", c, 3.0, 3, 0.0, MASUCC},
        {"u_max", c, 4.0, 3, 1.0, MASUCC},
        {"beyond u_max", c, 4.5, -1, kSentinel, MAOUTRANGE},
        {"below u_min", c, -0.5, -1, kSentinel, MAOUTRANGE},
        {"cubic", cubic, 0.5, -1, kSentinel, MABADARG},
        {"rational", rat, 0.5, -1, kSentinel, MABADARG},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        StatusWord st = 0;
        // The starting values are also what the table expects for refused calls, so those rows
        // check that neither output is written.
        int32_t seg = -1;
        double frac = kSentinel;
        EXPECT_EQ(MAutoparms(&st, &t.curve.c, &t.u, &seg, &frac), t.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, t.code);
        EXPECT_EQ(seg, t.segment);
        EXPECT_EQ(frac, t.fraction);
    }
}

}  // namespace
