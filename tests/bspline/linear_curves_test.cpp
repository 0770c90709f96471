// Polylines as order-2 curves (knots in the point index, the closed and
// planar flags), and the unit tangent and perpendicular segments at the foot
// of a point, checked against the curve's own geometry.
#include <cmath>
#include <cstdint>
#include <random>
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

using PolylineFn = int16_t (*)(StatusWord *, const PointSeq *, BspCurve *);

// The two polyline constructions, which share every behaviour tested here.
const struct {
    // The trace checks compare this text with the names in the log, so it has to match the name
    // the routine traces under, not just serve as a label.
    const char *name;
    PolylineFn fn;
} kPolylineRoutines[] = {{"MApytobc", &MApytobc}, {"MAplpytobc", &MAplpytobc}};

// The fields every constructed curve shares.
void expect_linear_header(const BspCurve &c) {
    EXPECT_EQ(c.order, 2);
    EXPECT_EQ(c.is_periodic, 0);
    EXPECT_EQ(c.is_nonuniform, 0);
    EXPECT_EQ(c.is_rational, 0);
    EXPECT_EQ(c.weights, nullptr);
    EXPECT_EQ(c.boundary_count, 0);
    // Knots outnumber poles by the order, here 2, so five points give 5 poles and 7 knots.
    EXPECT_EQ(c.knot_count, c.pole_count + 2);
}

// Whether the log holds a trace under `name` (the plane test of a few
// points, with its private word, traces its own coincident or collinear
// verdict; the routine itself must not).
bool traced_as(const TraceLog &log, const char *name) {
    // Compares names and ignores the codes, so an entry from a called routine under its own name
    // leaves the result false.
    for (const auto &e : log.entries()) {
        if (e.name == name) return true;
    }
    return false;
}

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
    // The length of the result is |a| |b| times the sine of the angle between them. Divided by
    // both lengths it measures how far two directions are apart, but it is zero for opposite
    // directions too.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The knots follow from the number of points and not from the chord lengths. The uneven case has
// chords of 1, 7, 1 and 30, yet its interior knots are 0.25, 0.5 and 0.75.
TEST(Polyline, KnotsEvenInPointIndex) {
    const struct {
        const char *name;
        std::vector<Point3> pts;
        std::vector<double> knots;
    } cases[] = {
        {"two points", {{0, 0, 0}, {3, 4, 0}}, {0, 0, 1, 1}},
        {"three points", {{0, 0, 0}, {1, 0, 0}, {9, 5, 0}}, {0, 0, 0.5, 1, 1}},
        {"five points, uneven chords", {{0, 0, 0}, {1, 0, 0}, {1, 7, 0}, {2, 7, 0}, {2, 7, 30}},
         {0, 0, 0.25, 0.5, 0.75, 1, 1}},
        {"seven points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}, {6, 1, 1}},
         {0, 0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1, 1}},
    };
    for (const auto &r : kPolylineRoutines) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + k.name);
            std::vector<Point3> pts = k.pts;
            PointSeq seq{static_cast<int32_t>(pts.size()), pts.data()};
            Curve out;
            // One pole and one knot more than the result needs. For five points that is 6 poles
            // and 8 knots, and the spare entry of each array is read back below to show that the
            // routine stopped in time.
            Curve::room(out, pts.size() + 1, k.knots.size() + 1);
            TraceLog log;
            StatusWord st = 0;
            EXPECT_EQ(r.fn(&st, &seq, &out.c), 1);
            EXPECT_EQ(st, MASUCC);
            EXPECT_FALSE(traced_as(log, r.name));
            expect_linear_header(out.c);
            EXPECT_EQ(out.c.pole_count, static_cast<int32_t>(pts.size()));
            EXPECT_EQ(out.c.is_closed, 0);
            // EXPECT_DOUBLE_EQ allows 4 ulps, so a knot such as 2.0 / 6 need not match bit for
            // bit, however the routine forms the quotient.
            for (size_t i = 0; i < k.knots.size(); ++i) EXPECT_DOUBLE_EQ(out.knots[i], k.knots[i]) << i;
            for (size_t i = 0; i < pts.size(); ++i) gktest::expect_point(out.poles[i], pts[i]);
            // Nothing past the sizes of the result.
            EXPECT_EQ(out.poles[pts.size()].x, kSentinel);
            EXPECT_EQ(out.knots[k.knots.size()], kSentinel);
            // Point i lies at parameter i / (n - 1) on the curve.
            const double n1 = static_cast<double>(pts.size() - 1);
            for (size_t i = 0; i < pts.size(); ++i) {
                // In the uneven five-point case, point 1 is evaluated at 1/4 and must land on {1,
                // 0, 0}, although its chord is 1 out of a total length of 39.
                const Point3 p = bstest::reference_jet(out.c, static_cast<double>(i) / n1).p;
                gktest::expect_point(p, pts[i], 1e-12);
            }
        }
    }
}

TEST(Polyline, ClosedOnExactEqualityOnly) {
    // This is 2 + 2^-51, about 4.4e-16 above 2 and the next double after it. A closing test with a
    // tolerance of even 1e-15 would set the flag for it.
    const double one_ulp_off = std::nextafter(2.0, 3.0);
    const struct {
        const char *name;
        Point3 last;
        int16_t closed;
    } cases[] = {
        {"last repeats first", {2.0, -1.0, 5.0}, 1},
        {"last one ulp away", {one_ulp_off, -1.0, 5.0}, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Point3> pts = {{2.0, -1.0, 5.0}, {4.0, 0.0, 5.0}, {3.0, 3.0, 5.0}, k.last};
        PointSeq seq{4, pts.data()};
        Curve out;
        Curve::room(out, 4, 6);
        StatusWord st = 0;
        EXPECT_EQ(MApytobc(&st, &seq, &out.c), 1);
        EXPECT_EQ(out.c.is_closed, k.closed);
    }
}

// MApytobc works the flag out from the points, and collinear or coincident points count as planar.
// MAplpytobc takes planarity as given: it reports 1 even for the tetrahedron corners, which no
// plane contains, so there the caller answers for the flag.
TEST(Polyline, PlanarFlagFromPlaneTestOnlyThroughGeneralRoutine) {
    const struct {
        const char *name;
        std::vector<Point3> pts;
        int16_t planar_general;
    } cases[] = {
        {"tetrahedron corners", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0},
        {"tilted square", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, 1},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 1},
        {"coincident", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Point3> pts = k.pts;
        PointSeq seq{static_cast<int32_t>(pts.size()), pts.data()};
        Curve out;
        Curve::room(out, pts.size(), pts.size() + 2);
        StatusWord st = 0;
        EXPECT_EQ(MApytobc(&st, &seq, &out.c), 1);
        // Collinear and coincident points determine no single plane, but that finding must not
        // reach the caller's status word.
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(out.c.is_planar, k.planar_general);
        Curve known;
        Curve::room(known, pts.size(), pts.size() + 2);
        EXPECT_EQ(MAplpytobc(&st, &seq, &known.c), 1);
        EXPECT_EQ(known.c.is_planar, 1);
    }
}

// One point is doubled into two equal poles on the knots 0, 0, 1, 1. First and last pole are then
// identical, so the closed flag is 1, and the planar flag is 1 for both routines.
TEST(Polyline, SinglePointIsZeroLengthSegment) {
    for (const auto &r : kPolylineRoutines) {
        SCOPED_TRACE(r.name);
        Point3 p{1.5, -2.0, 7.0};
        PointSeq seq{1, &p};
        Curve out;
        Curve::room(out, 3, 5);
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(r.fn(&st, &seq, &out.c), 1);
        // A return value of 1 goes together with a word other than MASUCC here: the curve is
        // written in full, and MADGNRT tells the caller that it has no length. A caller that tests
        // the word alone would take this for a failure.
        EXPECT_EQ(st, MADGNRT);
        EXPECT_FALSE(traced_as(log, r.name));
        expect_linear_header(out.c);
        EXPECT_EQ(out.c.pole_count, 2);
        EXPECT_EQ(out.c.is_closed, 1);
        EXPECT_EQ(out.c.is_planar, 1);
        gktest::expect_point(out.poles[0], p);
        gktest::expect_point(out.poles[1], p);
        const double want[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out.knots[static_cast<size_t>(i)], want[i]);
        EXPECT_EQ(out.poles[2].x, kSentinel);
        EXPECT_EQ(out.knots[4], kSentinel);
    }
}

TEST(Polyline, RefusedCountsWriteNothing) {
    const struct {
        const char *name;
        int32_t count;
        StatusWord code;
    } cases[] = {
        {"empty", 0, MAZDIV},
        {"negative", -3, MAZDIV},
        {"knot count would overflow", INT32_MAX, MABADARG},
    };
    for (const auto &r : kPolylineRoutines) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + k.name);
            Point3 p{1, 2, 3};  // never read
            // A single point stands behind a claimed count of up to INT32_MAX, so the count has to
            // be judged before the points or any derived size are used. INT32_MAX + 2 knots would
            // not fit the 32-bit knot count.
            PointSeq seq{k.count, &p};
            Curve out;
            Curve::room(out, 2, 4);
            TraceLog log;
            StatusWord st = 0;
            EXPECT_EQ(r.fn(&st, &seq, &out.c), 0);
            EXPECT_EQ(st, k.code);
            // A refusal leaves exactly one entry, under the routine's own name and with the same
            // code as the status word.
            EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{k.code, r.name}}));
            // The header must be as Curve::room left it, with order -1 and non-null weights,
            // whereas a constructed curve has order 2 and null weights.
            EXPECT_EQ(out.c.order, -1);
            EXPECT_EQ(out.poles[0].x, kSentinel);
            EXPECT_EQ(out.knots[0], kSentinel);
            EXPECT_NE(out.c.weights, nullptr);
        }
    }
}

// A cubic whose points near the middle have a unique nearest point.
void wavy_cubic(Curve &c) {
    // Five poles of order 4 take nine knots: four at each end and one at 0.5. That gives two spans
    // with a continuous second derivative where they meet, over the range [0, 1] that
    // nearest_sample relies on.
    c.set(4, {{0, 0, 0}, {1, 2, 0.5}, {2, -1, 1}, {3, 1, 0}, {4, 0, -1}}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {});
}

// The parameter of the sample of `c` nearest to q, on a dense grid.
double nearest_sample(const BspCurve &c, const Point3 &q) {
    constexpr int kSamples = 20000;
    double best_u = 0.0;
    double best = INFINITY;
    for (int i = 0; i <= kSamples; ++i) {
        // Covers [0, 1] in steps of 5e-5, so a curve with another parameter range would need its
        // own scaling. The strict comparison below keeps the first of equally near samples.
        const double u = static_cast<double>(i) / kSamples;
        const double d = bstest::dist(bstest::reference_jet(c, u).p, q);
        if (d < best) {
            best = d;
            best_u = u;
        }
    }
    return best_u;
}

TEST(TangentSegment, OnStraightCurveRunsAlongIt) {
    Curve line(2, {{1, 1, 1}, {4, 5, 1}}, {0, 0, 1, 1});
    Point3 pt{2.5, 3.0, 1.0};  // on the line, halfway
    Curve seg;
    Curve::room(seg, 2, 4);
    StatusWord st = 0;
    EXPECT_EQ(MAltfrbc(&st, &line.c, &pt, &seg.c), 1);
    EXPECT_EQ(st, MASUCC);
    expect_linear_header(seg.c);
    EXPECT_EQ(seg.c.pole_count, 2);
    gktest::expect_point(seg.poles[0], pt, 1e-12);
    // The chord (3, 4, 0) has length 5, so its unit tangent is (0.6, 0.8, 0). The point lies on
    // the line, so the vector from it to its foot is zero and the direction has to come from the
    // curve's derivative.
    gktest::expect_point(seg.poles[1], {2.5 + 0.6, 3.0 + 0.8, 1.0}, 1e-12);
}

TEST(TangentSegment, StartsAtNearestPointAlongUnitTangent) {
    Curve c;
    wavy_cubic(c);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> off(-0.2, 0.2);
    for (double u0 : {0.2, 0.45, 0.7}) {
        SCOPED_TRACE(u0);
        const Point3 on = bstest::reference_jet(c.c, u0).p;
        // Braces evaluate from left to right, so x, y and z draw their offsets in that order. The
        // offset is at most 0.2 * sqrt(3), about 0.35, which keeps the point close to the curve.
        Point3 pt{on.x + off(rng), on.y + off(rng), on.z + off(rng)};
        Curve seg;
        Curve::room(seg, 2, 4);
        StatusWord st = 0;
        ASSERT_EQ(MAltfrbc(&st, &c.c, &pt, &seg.c), 1);
        // The start is the nearest point of the curve (dense oracle) ...
        const double us = nearest_sample(c.c, pt);
        const Point3 near = bstest::reference_jet(c.c, us).p;
        // One-sided apart from rounding: a sample can be farther away than the true foot but never
        // nearer.
        EXPECT_LE(bstest::dist(seg.poles[0], pt), bstest::dist(near, pt) + 1e-9);
        // The curve's speed is at most 6 * |(1, 2, 0.5)|, about 13.8. One sampling step of 5e-5
        // therefore moves the point by less than 7e-4, which is why 1e-3 is enough here.
        EXPECT_LT(bstest::dist(seg.poles[0], near), 1e-3);
        // ... and the segment is the unit tangent there.
        const Point3 d = sub(seg.poles[1], seg.poles[0]);
        EXPECT_NEAR(bstest::norm(d), 1.0, 1e-12);
        const Point3 t = bstest::reference_jet(c.c, us).d1;
        // The cross product below vanishes for a reversed tangent as well, so the sign needs this
        // check of its own.
        EXPECT_GT(dot(d, t), 0.0);
        EXPECT_LT(bstest::norm(cross(d, t)) / bstest::norm(t), 1e-3);
        // It is normal to the chord from pt to the foot (first-order condition).
        EXPECT_NEAR(dot(d, sub(pt, seg.poles[0])), 0.0, 1e-5);
    }
}

TEST(TangentSegment, FailedProjectionIsReportedAsFailure) {
    Curve bad(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1});
    bad.c.order = 1;  // outside the record's limits
    Point3 pt{0.5, 1.0, 0.0};
    // A usable vector, so the second call can fail through the curve alone.
    Point3 n{0, 0, 1};
    Curve seg;
    Curve::room(seg, 2, 4);
    {
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAltfrbc(&st, &bad.c, &pt, &seg.c), 0);
        EXPECT_EQ(st, MAFAIL);
        // The projection traces its own MABADARG first, then the calling routine adds MAFAIL. The
        // caller's status word gets the outer code, not the inner one.
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAptbcproj"}, {MAFAIL, "MAltfrbc"}}));
    }
    {
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAlpfrbc(&st, &bad.c, &pt, &n, &seg.c), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAptbcproj"}, {MAFAIL, "MAlpfrbc"}}));
    }
    // Both calls were given the same seg, so this one check covers both.
    EXPECT_EQ(seg.c.order, -1);
}

// The segment runs along the cross product of N and the tangent at the foot. Either sign passes,
// since the checks use only the length and the two right angles.
TEST(PerpendicularSegment, FromPointNormalToTangentAndVector) {
    Curve c;
    wavy_cubic(c);
    const struct {
        const char *name;
        Point3 pt, n;
        Point3 n_dir;  // unit(n), formed without overflow
    } cases[] = {
        {"off the curve, N along z", {1.2, 0.9, 0.7}, {0, 0, 1}, {0, 0, 1}},
        {"near the end, oblique N", {3.5, 0.8, -0.3}, {1, 2, 3}, {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)}},
        {"huge N", {2.0, 0.2, 0.9}, {0, 3e300, 1e300}, {0, 3 / std::sqrt(10.0), 1 / std::sqrt(10.0)}},
        {"tiny N", {2.0, 0.2, 0.9}, {0, 3e-300, 1e-300}, {0, 3 / std::sqrt(10.0), 1 / std::sqrt(10.0)}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Curve seg;
        Curve::room(seg, 2, 4);
        StatusWord st = 0;
        // The huge and tiny N still have a direction, but squaring 3e300 overflows and squaring
        // 3e-300 underflows to zero, so a plain length would be infinite or zero. Both cases must
        // succeed.
        ASSERT_EQ(MAlpfrbc(&st, &c.c, &k.pt, &k.n, &seg.c), 1);
        EXPECT_EQ(st, MASUCC);
        expect_linear_header(seg.c);
        gktest::expect_point(seg.poles[0], k.pt);  // starts at the point, not the foot
        const Point3 d = sub(seg.poles[1], seg.poles[0]);
        EXPECT_NEAR(bstest::norm(d), 1.0, 1e-12);
        const Point3 t = bstest::reference_jet(c.c, nearest_sample(c.c, k.pt)).d1;
        // Looser than the next check because t comes from the nearest sample, not from the exact
        // foot.
        EXPECT_NEAR(dot(d, t) / bstest::norm(t), 0.0, 1e-3);
        // Uses the unit n_dir, since a dot product with an N of 3e300 would magnify rounding
        // errors far beyond any fixed tolerance.
        EXPECT_NEAR(dot(d, k.n_dir), 0.0, 1e-12);
    }
}

// The foot of (1, 1, 0) on this line is (1, 0, 0), so the projection succeeds and the log holds
// just the one entry from MAlpfrbc. What fails is the cross product with the tangent along x: it
// is zero for the first two vectors and NaN for the third.
TEST(PerpendicularSegment, VectorWithoutDirectionGivesZdiv) {
    Curve line(2, {{0, 0, 0}, {2, 0, 0}}, {0, 0, 1, 1});
    Point3 pt{1.0, 1.0, 0.0};
    const struct {
        const char *name;
        Point3 n;
    } cases[] = {
        {"N parallel to the tangent", {-3, 0, 0}},
        {"N zero", {0, 0, 0}},
        {"N not finite", {0, NAN, 1}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Curve seg;
        Curve::room(seg, 2, 4);
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAlpfrbc(&st, &line.c, &pt, &k.n, &seg.c), 0);
        EXPECT_EQ(st, MAZDIV);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAlpfrbc"}}));
        EXPECT_EQ(seg.c.order, -1);
        // The direction has to be judged before the first pole is stored, although that pole is
        // simply pt and is known from the start.
        EXPECT_EQ(seg.poles[0].x, kSentinel);
    }
}

}  // namespace
