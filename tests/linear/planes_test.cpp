// Points, lines and segments against planes; oblique projection; planes
// from point sets; plane against a placed box; centroid.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::expect_untouched;
using gktest::kSentinelPt;

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;


Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scale(double s, const Point3 &a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A tilted plane with an orthonormal frame (u, v, n), for building points
// at known positions: p0 + a u + b v + h n.
struct Frame3 {
    // (u, v, n) is right-handed as well as orthonormal: u x v works out to (1/3, -2/3, 2/3), which
    // is n. The lengths must stay 1, because the tests read h directly as a distance.
    Point3 p0{1.5, -2.0, 0.75};
    Point3 u{2.0 / 3, 2.0 / 3, 1.0 / 3};
    Point3 v{-2.0 / 3, 1.0 / 3, 2.0 / 3};
    Point3 n{1.0 / 3, -2.0 / 3, 2.0 / 3};
    // Because n is a unit vector orthogonal to u and v, h is the signed distance from the plane
    // and at(a, b) is the foot of at(a, b, h). For at(1, 2, 3) the expected foot is at(1, 2), the
    // distance 3 and its square 9.
    Point3 at(double a, double b, double h = 0.0) const {
        return add(add(add(p0, scale(a, u)), scale(b, v)), scale(h, n));
    }
};

// ---- projection and distance ----

TEST(PointPlane, FootAndDistanceByConstruction) {
    const Frame3 fr;
    // PlaneRec holds pointers to its point and normal, not values. The const frame therefore has
    // to be copied into locals that are mutable and live as long as the record.
    Point3 pp = fr.p0, nn = fr.n;
    const PlaneRec plane{&pp, &nn};
    const struct {
        double a, b, h;
    } cases[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, -2}, {10, -10, 1e-3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.h);
        const Point3 pt = fr.at(c.a, c.b, c.h);
        // Outputs start at sentinel values throughout these tests, so a result that was really
        // written can be told from one that was left alone.
        Point3 foot = kSentinelPt;
        double d2 = -1, d = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAptplproj(&st, &pt, &plane, &foot), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(foot, fr.at(c.a, c.b), 1e-14);
        EXPECT_EQ(MAptpl2dis(&st, &pt, &plane, &d2), 1);
        EXPECT_NEAR(d2, c.h * c.h, 1e-13);
        EXPECT_EQ(MAptpldis(&st, &pt, &plane, &d), 1);
        // The distance is unsigned: h = -2 must give 2, and 4 for the square. The h = 1e-3 case
        // checks a point close to the plane, where the square is just 1e-6.
        EXPECT_NEAR(d, std::fabs(c.h), 1e-14);
        EXPECT_EQ(st, MASUCC);
    }
}

// ---- oblique projection matrix ----

Point3 apply(const double *M, const Point3 &p) {
    // Reads M row by row with the translation in elements 3, 7 and 11, and does not divide by a
    // weight. That is correct just for a last row of (0, 0, 0, 1), which the caller asserts before
    // using it.
    return {M[0] * p.x + M[1] * p.y + M[2] * p.z + M[3], M[4] * p.x + M[5] * p.y + M[6] * p.z + M[7],
            M[8] * p.x + M[9] * p.y + M[10] * p.z + M[11]};
}

// Compares the matrix with the projection worked out point by point, so the expected values do not
// depend on how the matrix was assembled. The table covers normals of both signs along x and
// directions with either sign of n . d.
TEST(ObliqueProjection, MapsAlongTheDirectionOntoThePlane) {
    const Frame3 fr;
    const struct {
        const char *name;
        Point3 n, p, d;
    } cases[] = {
        {"tilted plane, oblique d", fr.n, fr.p0, {0.3, 0.1, 1.0}},
        {"normal along x (second axis candidate)", {1, 0, 0}, {2, 0, 0}, {1, 1, 1}},
        {"normal along -x", {-1, 0, 0}, {-2, 3, 4}, {-0.5, 2, 0}},
        {"direction along the normal", {0, 0, 1}, {0, 0, 5}, {0, 0, -3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 n = c.n, p = c.p;
        const PlaneRec plane{&p, &n};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MApapromx(&st, &c.d, &plane, M), 1);
        EXPECT_EQ(st, MASUCC);
        // Exact comparison: the last row has to be precisely affine, since apply() leaves it out.
        EXPECT_EQ(M[12], 0.0);
        EXPECT_EQ(M[13], 0.0);
        EXPECT_EQ(M[14], 0.0);
        EXPECT_EQ(M[15], 1.0);
        const Point3 xs[] = {{0, 0, 0}, {1, 2, 3}, {-7, 0.5, 2}, {100, -50, 25}};
        for (const Point3 &x : xs) {
            // Solves n . (x - k d - p) = 0 for k. With plane z = 5, d = (0, 0, -3) and x = (1, 2,
            // 3), k = (3 - 5) / -3 = 2/3 and the image is (1, 2, 5). Scaling n or d leaves k d
            // unchanged, so neither has to be a unit vector.
            const double k = dot(n, {x.x - p.x, x.y - p.y, x.z - p.z}) / dot(n, c.d);
            const Point3 want{x.x - k * c.d.x, x.y - k * c.d.y, x.z - k * c.d.z};
            // The tolerance grows with |k|, because a point that travels far along d picks up
            // rounding in proportion to that travel.
            expect_point(apply(M, x), want, 1e-12 * (1 + std::fabs(k)));
        }
    }
}

// Two separate routines must agree when d is parallel to the normal: MApapromx takes the direction
// explicitly, MAplpromx takes it from the plane.
TEST(ObliqueProjection, AlongTheNormalIsTheOrthogonalProjection) {
    Point3 p{0, 0, 0}, n{0, 0, 1};
    const PlaneRec plane{&p, &n};
    const Point3 d{0, 0, 1};
    double M[16], P[16];
    StatusWord st = 0;
    ASSERT_EQ(MApapromx(&st, &d, &plane, M), 1);
    ASSERT_EQ(MAplpromx(&st, &plane, P), 1);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(M[i], P[i], 1e-15) << i;
}

// On failure the matrix is still written, as the identity, so a caller that goes on to apply it
// leaves its points where they were. A zero normal has its own code, MAZDIV; a direction with n .
// d = 0, a zero one or a NaN one gives MAINVALID.
TEST(ObliqueProjection, FailuresGiveTheIdentity) {
    const struct {
        const char *name;
        Point3 n, d;
        StatusWord code;
    } cases[] = {
        {"direction in the plane", {0, 0, 1}, {1, 0, 0}, MAINVALID},
        {"zero normal", {0, 0, 0}, {0, 0, 1}, MAZDIV},
        {"zero direction", {0, 0, 1}, {0, 0, 0}, MAINVALID},
        {"NaN direction", {0, 0, 1}, {std::nan(""), 0, 1}, MAINVALID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 p{1, 2, 3}, n = c.n;
        const PlaneRec plane{&p, &n};
        double M[16];
        // Filling M first shows that the identity comes from the failing call and not from what
        // was in the array before.
        for (double &m : M) m = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MApapromx(&st, &c.d, &plane, M), 0);
        EXPECT_EQ(st, c.code);
        // In a 4x4 array the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }
}

// ---- line and plane ----

struct LinePlaneCase {
    const char *name;
    Point3 s, e;
    double tol;
    StatusWord line_code;  // MAlnplisect
    // Parameter along s + t (e - s): 0 at s, 1 at e. It may lie outside [0, 1], since the line is
    // unbounded.
    double t;
    Point3 hit;
};

// The parameter follows from the heights: from z = 1 to z = 5 the plane z = 2 is met at t = (2 -
// 1) / (5 - 1) = 0.25, and from z = 3 to z = 4 at t = -1, behind the start. A line lying in the
// plane has no single crossing, so the start point with t = 0 stands in for it.
TEST(LinePlane, IntersectionTable) {
    // Plane z = 2 with a normal of length 4: the intersection does not need
    // a unit normal.
    Point3 pp{5, -3, 2}, nn{0, 0, 4};
    const PlaneRec plane{&pp, &nn};
    const LinePlaneCase cases[] = {
        {"crossing at t = 0.25", {1, 1, 1}, {1, 5, 5}, 0.0, MASUCC, 0.25, {1, 2, 2}},
        {"crossing behind start", {0, 0, 3}, {1, 0, 4}, 0.0, MASUCC, -1.0, {-1, 0, 2}},
        {"in the plane, tol 0", {1, 1, 2}, {4, -1, 2}, 0.0, MAPARALLEL, 0.0, {1, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 s = c.s, e = c.e;
        const LineRec line{&s, &e};
        Point3 hit = kSentinelPt;
        double t = kSentinel;
        StatusWord st = 0;
        // The result is 1 for MAPARALLEL too. A caller that needs a true crossing has to look at
        // the status as well as the result.
        EXPECT_EQ(MAlnplisect(&st, &line, &plane, &c.tol, &hit, &t), 1);
        EXPECT_EQ(st, c.line_code);
        EXPECT_DOUBLE_EQ(t, c.t);
        expect_point(hit, c.hit, 1e-15);
    }
}

// For a parallel line the tolerance decides between "in the plane" and "no solution", and the
// limit is inclusive: at distance 1, tol 1.0 is accepted and 0.5 refused. MAlsplisect treats
// equality the other way for segment ends.
TEST(LinePlane, ParallelOffThePlaneByTolerance) {
    Point3 pp{0, 0, 0}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    Point3 s{1, 2, 1}, e{3, 2, 1};  // distance 1
    const LineRec line{&s, &e};
    const struct {
        double tol;
        StatusWord code;
    } cases[] = {{0.5, MANOSOLN}, {1.0, MAPARALLEL}, {2.0, MAPARALLEL}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tol);
        Point3 hit = kSentinelPt;
        double t = kSentinel;
        StatusWord st = 0;
        // A new log for each case, set up ahead of the call, so that the exact comparison below
        // sees the entry of this call alone. An accepted parallel line must add no entry.
        TraceLog log;
        EXPECT_EQ(MAlnplisect(&st, &line, &plane, &c.tol, &hit, &t), c.code == MAPARALLEL ? 1 : 0);
        EXPECT_EQ(st, c.code);
        if (c.code == MAPARALLEL) {
            EXPECT_EQ(t, 0.0);
            // The start point comes back as it is, not dropped onto the plane, although it may lie
            // up to tol away from it.
            expect_point(hit, s);
            EXPECT_EQ(log.count(), 0);
        } else {
            EXPECT_EQ(t, kSentinel);
            expect_untouched(hit);
            EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MANOSOLN, "MAlnplisect"}}));
        }
    }
}

// Gives one point on the line and one on the plane. Where the line crosses, both are the crossing:
// from (0, 0, 0) towards (1, 1, 1), z = 2 is reached at t = 2.
TEST(LinePlane, ClosestPoints) {
    Point3 pp{0, 0, 2}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    {
        SCOPED_TRACE("crossing");
        Point3 s{0, 0, 0}, e{1, 1, 1};
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        double t = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAlnplproj(&st, &line, &plane, &a, &b, &t), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_DOUBLE_EQ(t, 2.0);
        expect_point(a, {2, 2, 2}, 1e-15);
        expect_point(b, {2, 2, 2}, 1e-15);
    }
    {
        SCOPED_TRACE("parallel, off the plane");
        Point3 s{3, 4, 7}, e{5, 1, 7};
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        double t = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAlnplproj(&st, &line, &plane, &a, &b, &t), 1);
        EXPECT_EQ(st, MAPARALLEL);
        EXPECT_EQ(t, 0.0);
        expect_point(a, s);
        expect_point(b, {3, 4, 2}, 1e-15);
    }
}

TEST(SegmentPlane, EndsAcceptedOnlyStrictlyWithinTolerance) {
    Point3 pp{0, 0, 0}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    // Start at height 0.25, end at 0.75: the line meets z = 0 at t = -0.5.
    Point3 s{0, 0, 0.25}, e{1, 0, 0.75};
    // Both records point at the same two points in opposite order, so the end near the plane is s
    // in either case and s is the expected hit for both.
    const LineRec before{&s, &e};
    const LineRec after{&e, &s};  // reversed: t = 1.5 beyond the end
    const struct {
        const char *name;
        const LineRec *seg;
        double tol;
        StatusWord code;
        double t;
        Point3 hit;
    } cases[] = {
        {"before start, tol above distance", &before, 0.3, MASUCC, 0.0, s},
        {"before start, tol equal to distance", &before, 0.25, MANOSOLN, 0, {}},
        {"before start, tol below distance", &before, 0.2, MANOSOLN, 0, {}},
        {"beyond end, tol above distance", &after, 0.3, MASUCC, 1.0, s},
        {"beyond end, tol equal to distance", &after, 0.25, MANOSOLN, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 hit = kSentinelPt;
        double t = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAlsplisect(&st, c.seg, &plane, &c.tol, &hit, &t), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        // For MANOSOLN the table's t and hit are mere fillers; the outputs are not checked in that
        // case.
        if (c.code == MASUCC) {
            EXPECT_EQ(t, c.t);
            expect_point(hit, c.hit);
        }
    }
    {
        SCOPED_TRACE("inside the segment");
        Point3 a{0, 0, -1}, b{0, 0, 3};
        const LineRec seg{&a, &b};
        Point3 hit{};
        // A crossing inside the segment needs no tolerance. Heights -1 and 3 give t = 1 / 4.
        double t = 0, tol = 0;
        StatusWord st = 0;
        EXPECT_EQ(MAlsplisect(&st, &seg, &plane, &tol, &hit, &t), 1);
        EXPECT_EQ(t, 0.25);
        expect_point(hit, {0, 0, 0});
    }
}

TEST(PerpendicularToSegment, CurveFromPointToFoot) {
    Point3 s{0, 0, 0}, e{4, 0, 0};
    const LineRec seg{&s, &e};
    // The caller supplies the curve's storage, and the call fills the arrays that the record
    // points to. A curve of order 2 with 2 poles needs 2 + 2 = 4 knots.
    Point3 poles[2] = {kSentinelPt, kSentinelPt};
    double knots[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    BspCurve c{};
    c.poles = poles;
    c.knots = knots;
    const Point3 pt{1, 3, -2};
    StatusWord st = 0;
    ASSERT_EQ(MAlptols(&st, &seg, &pt, &c), 1);
    EXPECT_EQ(c.order, 2);
    EXPECT_EQ(c.pole_count, 2);
    expect_point(poles[0], pt);
    expect_point(poles[1], {1, 0, 0});

    // Reset the poles, or the values from the successful call above would hide whether the failing
    // call writes to them.
    poles[0] = poles[1] = kSentinelPt;
    // The foot of this point is at x = 5, t = 1.25 on a segment that ends at x = 4. It is refused,
    // not clamped to the end.
    const Point3 beyond{5, 1, 0};
    TraceLog log;
    EXPECT_EQ(MAlptols(&st, &seg, &beyond, &c), 0);
    EXPECT_EQ(st, MANOSOLN);
    expect_untouched(poles[0]);
    expect_untouched(poles[1]);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MANOSOLN, "MAlptols"}}));
}

// ---- planes of point sets ----

TEST(ExactPlane, Classification) {
    // The first point is repeated at the end, as in a closed polygon. The duplicate must not count
    // as a degenerate set.
    const Point3 square[5] = {{0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}, {0, 0, 3}};
    const Point3 same[3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    const Point3 line[4] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // The corner (2, 2, 1) is off the plane z = 0 that holds the other points, and at tolerance 0
    // that is enough for MANONPLANAR.
    const Point3 bent[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 0}, {0, 0, 0}};
    const struct {
        const char *name;
        const Point3 *pts;
        int32_t n;
        StatusWord code;
    } cases[] = {
        {"square", square, 5, MASUCC},
        {"coincident", same, 3, MAZDIV},
        {"collinear", line, 4, MAZDIV},
        {"not planar", bent, 5, MANONPLANAR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PointSeq seq{c.n, const_cast<Point3 *>(c.pts)};
        Point3 pp = kSentinelPt, nn = kSentinelPt;
        PlaneRec plane{&pp, &nn};
        const double tol = 0.0;
        StatusWord st = 0;
        // The result is 1 for MASUCC alone, yet the plane is filled in for the failures in this
        // table as well. MAZDIV covers two situations that the normal tells apart: zero for
        // coincident points, a unit vector for collinear ones.
        EXPECT_EQ(MAdetplane(&st, c.pts, &seq, &tol, &plane), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        // The plane is written in every case the kernel classified.
        expect_point(pp, c.pts[0]);
        const double len2 = dot(nn, nn);
        if (c.pts == same) {
            expect_point(nn, {0, 0, 0});
        } else {
            EXPECT_NEAR(len2, 1.0, 1e-15);
        }
        if (c.pts == square) expect_point(nn, {0, 0, 1}, 1e-15);  // counter-clockwise seen from +z
        if (c.pts == line) {
            // Infinitely many planes contain a line, so the test asks just that the normal be
            // perpendicular to its direction (1, 1, 1).
            EXPECT_NEAR(dot(nn, {1, 1, 1}), 0.0, 1e-15);
        }
    }
}

// The point pointers are null, so any read of a point would be a null access. Unlike the
// classified failures of MAdetplane, a count below one leaves the plane as it was. MAplfrpy
// reports MAINVALID here, where the other two report MAFAIL.
TEST(ExactPlane, CountBelowOneReadsNothing) {
    for (int32_t n : {0, -5}) {
        SCOPED_TRACE(n);
        const PointSeq seq{n, nullptr};
        Point3 pp = kSentinelPt, nn = kSentinelPt;
        PlaneRec plane{&pp, &nn};
        const double tol = 0.0;
        StatusWord st = 0;
        EXPECT_EQ(MAdetplane(&st, nullptr, &seq, &tol, &plane), 0);
        EXPECT_EQ(st, MAFAIL);
        expect_untouched(pp);
        expect_untouched(nn);
        EXPECT_EQ(MAlsqrpl(&st, nullptr, &seq, &tol, &plane), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(MAplfrpy(&st, &seq, &tol, &plane), 0);
        EXPECT_EQ(st, MAINVALID);
        expect_untouched(pp);
    }
}

struct LsqCase {
    const char *name;
    std::vector<Point3> pts;
    double tol;
    StatusWord code;
    // Left empty for the failing cases, where the plane must stay untouched instead.
    Point3 point, normal;
};

// Each system solves for one coordinate in terms of the other two, and the result shows which one
// was used. The normal has a negative component on the solved axis, and the point is the intercept
// there: z = x + 2y + 3 gives (1, 2, -1) / sqrt(6) and (0, 0, 3). A plane that contains the z
// direction, such as x = 5, makes the first system singular. For x + y = 1 the second and third
// systems share a normal, so it is the point, (1, 0, 0) and not (0, 1, 0), that settles the order.
TEST(LeastSquaresPlane, SystemsInOrderAndDegenerateSets) {
    const LsqCase cases[] = {
        {"z = x + 2y + 3 (first system)",
         {{0, 0, 3}, {1, 0, 4}, {0, 1, 5}, {2, 3, 11}, {-1, 4, 10}},
         0.0,
         MASUCC,
         {0, 0, 3},
         {1 / std::sqrt(6.0), 2 / std::sqrt(6.0), -1 / std::sqrt(6.0)}},
        {"x = 5 (second system)",
         {{5, 0, 0}, {5, 1, 0}, {5, 0, 1}, {5, 2, 3}, {5, -1, 4}},
         0.0,
         MASUCC,
         {5, 0, 0},
         {-1, 0, 0}},
        // x + y = 1: the first system is singular and both others solve;
        // the second one is taken.
        {"x + y = 1 (second before third)",
         {{0, 1, 0}, {1, 0, 0}, {2, -1, 3}, {-1, 2, 5}, {3, -2, 1}},
         0.0,
         MASUCC,
         {1, 0, 0},
         {-1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0}},
        {"y = 3 (third system)", {{0, 3, 0}, {1, 3, 0}, {0, 3, 1}, {2, 3, 5}}, 0.0, MASUCC, {0, 3, 0}, {0, -1, 0}},
        {"three identical points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 1e-9, MANOSOLN, {}, {}},
        {"points along a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, 1e-9, MAINVALID, {}, {}},
        {"points along a slanted line",
         {{0.3, 0.2, 0.1}, {0.31, 0.23, 0.17}, {0.32, 0.26, 0.24}, {0.37, 0.41, 0.59}, {0.29, 0.17, 0.03}},
         1e-9,
         MAINVALID,
         {},
         {}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, 0.0, MAFAIL, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PointSeq seq{static_cast<int32_t>(c.pts.size()), const_cast<Point3 *>(c.pts.data())};
        Point3 pp = kSentinelPt, nn = kSentinelPt;
        PlaneRec plane{&pp, &nn};
        StatusWord st = 0;
        // The three kinds of failure have their own codes: fewer than three points MAFAIL,
        // identical points MANOSOLN, collinear points MAINVALID. The slanted line steps by 0.01
        // (1, 3, 7), values that doubles hold just approximately, so it is collinear to rounding
        // and not exactly.
        EXPECT_EQ(MAlsqrpl(&st, c.pts.data(), &seq, &c.tol, &plane), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        if (c.code == MASUCC) {
            expect_point(pp, c.point, 1e-12);
            expect_point(nn, c.normal, 1e-12);
        } else {
            // A failed fit leaves the plane alone, whereas MAdetplane writes one even for sets it
            // rejects.
            expect_untouched(pp);
            expect_untouched(nn);
        }
    }
}

// Distance of q from the fitted plane through pp with unit normal nn.
double plane_distance(const Point3 &q, const Point3 &pp, const Point3 &nn) {
    return std::fabs(dot(nn, Point3{q.x - pp.x, q.y - pp.y, q.z - pp.z}));
}

// MAlsqrpl over all of pts at tolerance tol: its result, status and plane.
struct PlaneFit {
    int16_t result = 0;
    StatusWord st = 0;
    Point3 point{}, normal{};
};

// The PlaneRec points into the local fit and is dropped on return, so the values leave by copy and
// no pointer outlives them. Callers assert the result before using the plane, as a failed fit may
// leave point and normal at zero.
PlaneFit fit_plane(std::vector<Point3> &pts, double tol) {
    PlaneFit fit;
    const PointSeq seq{static_cast<int32_t>(pts.size()), pts.data()};
    PlaneRec plane{&fit.point, &fit.normal};
    fit.result = MAlsqrpl(&fit.st, pts.data(), &seq, &tol, &plane);
    return fit;
}

// |nn x n|: zero when nn is parallel to n, in either sense.
double cross_length(const Point3 &nn, const Point3 &n) {
    // For two unit vectors this length is the sine of the angle between them. It resolves tiny
    // tilts that the dot product cannot: at an angle of 1e-9 the cosine differs from 1 by 5e-19,
    // which a double does not show.
    const Point3 c{nn.y * n.z - nn.z * n.y, nn.z * n.x - nn.x * n.z, nn.x * n.y - nn.y * n.x};
    return std::sqrt(dot(c, c));
}

TEST(LeastSquaresPlane, ThinSliversInATiltedPlane) {
    // Four points of the plane through p0 with normal (1, 2, 3) / sqrt(14):
    // a rectangle one long and delta wide. Every coordinate projection of it
    // is as thin, but the plane is well defined down to widths far below
    // any noise a caller's data has.
    const double l = std::sqrt(14.0);
    const Point3 n{1 / l, 2 / l, 3 / l};
    const double m = std::sqrt(5.0);
    const Point3 d{2 / m, -1 / m, 0};                                     // n x z, made unit
    const Point3 e{n.y * d.z - n.z * d.y, n.z * d.x - n.x * d.z, n.x * d.y - n.y * d.x};  // n x d
    const Point3 p0{0.3, -0.2, 0.5};
    for (double delta : {1e-4, 1e-6, 1e-8}) {
        SCOPED_TRACE(delta);
        std::vector<Point3> pts;
        for (double a : {0.0, 1.0}) {
            for (double b : {0.0, delta}) {
                pts.push_back({p0.x + a * d.x + b * e.x, p0.y + a * d.y + b * e.y, p0.z + a * d.z + b * e.z});
            }
        }
        // The fit must succeed at every width, even at 1e-8, whose square, 1e-16, is far below the
        // tolerance passed in.
        const PlaneFit fit = fit_plane(pts, 1e-12);
        ASSERT_EQ(fit.result, 1);
        EXPECT_EQ(fit.st, MASUCC);
        const Point3 &pp = fit.point, &nn = fit.normal;
        // Parallel to n (either sense), to the rounding of the points over delta.
        EXPECT_LT(cross_length(nn, n), 1e-15 / delta);
        // This bound does not loosen as the strip narrows. A tilt of 1e-15 / delta acting across a
        // width of delta moves a point by about 1e-15, however uncertain the normal itself
        // becomes.
        for (const Point3 &q : pts) EXPECT_LT(plane_distance(q, pp, nn), 1e-14);
    }
}

TEST(LeastSquaresPlane, ThinSliverOfManyPoints) {
    // 20000 points of the plane through p0 with normal (1, 2, 3) / sqrt(14),
    // spread over a strip one long and 1e-6 wide: the singularity test must
    // not grow with the number of points (it refused this strip), and the
    // fit still holds every point to rounding.
    const double l = std::sqrt(14.0);
    const Point3 n{1 / l, 2 / l, 3 / l};
    // Along (1, 1, -1), so that every coordinate projection is as thin.
    const double m = std::sqrt(3.0);
    const Point3 d{1 / m, 1 / m, -1 / m};
    const Point3 e{n.y * d.z - n.z * d.y, n.z * d.x - n.x * d.z, n.x * d.y - n.y * d.x};
    const Point3 p0{0.3, -0.2, 0.5};
    const double delta = 1e-6;
    std::vector<Point3> pts;
    for (int i = 0; i < 20000; ++i) {
        // 7919 shares no factor with 20000, so i * 7919 mod 20000 takes each value from 0 to 19999
        // once and the points fill the width evenly without following a. The largest product,
        // about 1.6e8, fits in an int.
        const double a = (i % 1000) / 999.0, b = delta * ((i * 7919) % 20000) / 19999.0;
        pts.push_back({p0.x + a * d.x + b * e.x, p0.y + a * d.y + b * e.y, p0.z + a * d.z + b * e.z});
    }
    const PlaneFit fit = fit_plane(pts, 1e-12);
    ASSERT_EQ(fit.result, 1);
    EXPECT_EQ(fit.st, MASUCC);
    const Point3 &pp = fit.point, &nn = fit.normal;
    EXPECT_LT(cross_length(nn, n), 1e-15 / delta);
    double worst = 0.0;
    for (const Point3 &q : pts) worst = std::max(worst, plane_distance(q, pp, nn));
    EXPECT_LT(worst, 1e-14);
}

TEST(LeastSquaresPlane, ExactPlaneFarFromTheOrigin) {
    // 50 points of z = 0.5 x + 0.25 y + 3 around (1e6, 1e6), all exact in
    // doubles: the fitted plane holds each of them to rounding.
    std::vector<Point3> pts;
    for (int i = 0; i < 50; ++i) {
        // Whole-number x and y make z a multiple of 0.25, so the samples carry no rounding and
        // what the test measures is the error of the fit.
        const double x = 1e6 + (i % 7), y = 1e6 + 3 * (i / 7) - (i % 3);
        pts.push_back({x, y, 0.5 * x + 0.25 * y + 3});
    }
    const PlaneFit fit = fit_plane(pts, 0.0);
    ASSERT_EQ(fit.result, 1);
    EXPECT_EQ(fit.st, MASUCC);
    const Point3 &pp = fit.point, &nn = fit.normal;
    const double l = std::sqrt(0.25 + 0.0625 + 1);
    expect_point(nn, {0.5 / l, 0.25 / l, -1 / l}, 1e-14);
    // Looser than in the tests near the origin: neighbouring doubles at 1e6 are about 1e-10 apart,
    // and the plane's point is its z intercept, over a million units from the samples.
    for (const Point3 &q : pts) EXPECT_LT(plane_distance(q, pp, nn), 1e-8);
}

// On noisy samples of a plane, the fit is the least-squares solution of its
// first system: no other plane z = a x + b y + c has smaller vertical
// residuals, and it is close to the plane sampled.
TEST(LeastSquaresPlane, NoisySamplesProperty) {
    // A fixed seed repeats the same samples on each run. The generator is shared by the trials, so
    // a later trial depends on the draws of the earlier ones.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coef(-2.0, 2.0), xy(-10.0, 10.0), noise(-1e-3, 1e-3);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        const double a = coef(rng), b = coef(rng), c = coef(rng) * 5;
        std::vector<Point3> pts;
        for (int i = 0; i < 40; ++i) {
            const double x = xy(rng), y = xy(rng);
            pts.push_back({x, y, a * x + b * y + c + noise(rng)});
        }
        const PlaneFit fit = fit_plane(pts, 0.0);
        ASSERT_EQ(fit.result, 1);
        const Point3 &pp = fit.point, &nn = fit.normal;
        EXPECT_NEAR(dot(nn, nn), 1.0, 1e-14);
        // Back to z = fa x + fb y + fc from normal (fa, fb, -1)/len and (0, 0, fc).
        const double fa = -nn.x / nn.z, fb = -nn.y / nn.z, fc = pp.z;
        EXPECT_NEAR(fa, a, 1e-3);
        EXPECT_NEAR(fb, b, 1e-3);
        EXPECT_NEAR(fc, c, 1e-2);
        // Sums squared residuals along z, not perpendicular distances, because that is what the
        // first system minimises. A perpendicular fit would have a slightly different minimum.
        auto sse = [&](double pa, double pb, double pc) {
            double s = 0;
            for (const Point3 &p : pts) {
                const double r = p.z - (pa * p.x + pb * p.y + pc);
                s += r * r;
            }
            return s;
        };
        const double best = sse(fa, fb, fc);
        // The sampled plane is one of the candidates, so the best fit cannot do worse than it. The
        // small factor allows for rounding in the two sums.
        EXPECT_LE(best, sse(a, b, c) * (1 + 1e-9));
        const double h = 1e-4;
        // Point3 serves here as a triple of changes to (a, b, c), not as a position. The sum is a
        // convex quadratic, so being below both neighbours on an axis puts the minimum along that
        // axis within h / 2 of the fit.
        for (const auto &dlt : {Point3{h, 0, 0}, Point3{-h, 0, 0}, Point3{0, h, 0}, Point3{0, -h, 0},
                                Point3{0, 0, h}, Point3{0, 0, -h}}) {
            EXPECT_LT(best, sse(fa + dlt.x, fb + dlt.y, fc + dlt.z));
        }
    }
}

// The least-squares fit spreads the 1e-3 lift over the corners and leaves offsets of roughly 1e-4
// to 3e-4. That is within 1e-2 and beyond 1e-4, hence the two outcomes for the same points.
TEST(PolygonPlane, ExactFitOrToleranceCheck) {
    // Square with one corner lifted by 1e-3: the kernel calls it not planar,
    // the fit decides by the tolerance.
    Point3 pts[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1e-3}, {0, 1, 0}, {0, 0, 0}};
    const PointSeq seq{5, pts};
    Point3 flat[5] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
    const PointSeq flat_seq{5, flat};
    const struct {
        const char *name;
        const PointSeq *seq;
        double tol;
        StatusWord code;
    } cases[] = {
        {"planar", &flat_seq, 0.0, MASUCC},
        {"lifted corner, tol 1e-2", &seq, 1e-2, MASUCC},
        {"lifted corner, tol 1e-4", &seq, 1e-4, MANONPLANAR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 pp = kSentinelPt, nn = kSentinelPt;
        PlaneRec plane{&pp, &nn};
        StatusWord st = 0;
        // The sign of the normal is left open in the checks below, since an exact plane and a
        // fitted one may point opposite ways: MAdetplane gives +z for a counter-clockwise square,
        // the first fitting system a negative z.
        EXPECT_EQ(MAplfrpy(&st, c.seq, &c.tol, &plane), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        // The plane is written also with MANONPLANAR: nearly z = const.
        EXPECT_NEAR(std::fabs(nn.z), 1.0, 1e-5);
        EXPECT_NEAR(dot(nn, nn), 1.0, 1e-14);
    }
    {
        SCOPED_TRACE("collinear points");
        Point3 line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
        const PointSeq lseq{3, line};
        Point3 pp{}, nn{};
        PlaneRec plane{&pp, &nn};
        const double tol = 1e-9;
        StatusWord st = 0;
        // Collinear points end with MAINVALID, the code MAlsqrpl gives for them, and not with the
        // MAZDIV of MAdetplane.
        EXPECT_EQ(MAplfrpy(&st, &lseq, &tol, &plane), 0);
        EXPECT_EQ(st, MAINVALID);
    }
}

// ---- plane against a placed box ----

TEST(PlaneBox, ModesForPlanesBesideTheBox) {
    // An identity placement, written row by row, followed by two opposite corners: the unit cube
    // where it stands.
    LocalBoxRec box{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    const struct {
        const char *name;
        double z;
        int16_t mode;
        int16_t rel;
    } cases[] = {
        {"through the middle", 0.5, 0, 1},
        {"through the bottom face", 0.0, 0, 1},
        {"below, mode 1 (diagonals extended down)", -0.5, 1, 1},
        {"below, mode 2", -0.5, 2, 0},
        {"below, mode 3 (whole lines)", -0.5, 3, 1},
        {"below, other mode", -0.5, 9, 0},
        {"above, mode 2 (diagonals extended up)", 1.5, 2, 1},
        {"above, mode 1", 1.5, 1, 0},
    };
    // The answer depends on whether the plane meets the box diagonals, and the mode says how far
    // these are extended. At z = -0.5 the plain diagonals miss, while modes 1 and 3 reach it.
    // Touching a face, as at z = 0, counts as meeting.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 pp{0, 0, c.z}, nn{0, 0, 1};
        const PlaneRec plane{&pp, &nn};
        // Starts at a value that is neither answer, so a 0 has to come from the call. The return
        // value says that the question was answered; rel holds the answer.
        int16_t rel = 7;
        StatusWord st = 0;
        EXPECT_EQ(MApllbrel(&st, &plane, &box, &c.mode, &rel), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(rel, c.rel);
    }
}

TEST(PlaneBox, PlacementWithCornersAtInfinityFails) {
    // Weight w = z: the bottom corners go to infinity; no outline, no answer.
    const LocalBoxRec box{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    Point3 pp{0, 0, 0.5}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    const int16_t mode = 0;
    int16_t rel = 7;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MApllbrel(&st, &plane, &box, &mode, &rel), 0);
    EXPECT_EQ(st, MAFAIL);
    // On this failure rel is set to 0, the same value as for "does not meet", so the result has to
    // be checked before rel is used.
    EXPECT_EQ(rel, 0);
    // Just the last entry is compared, which leaves room for entries logged ahead of it.
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MApllbrel"}));
}

TEST(PlaneBox, PlacedBoxAgainstTiltedPlane) {
    // The box [0,1]^3 moved by (10, 0, 0): a plane x + z = 10.5 cuts it, a
    // plane x + z = 13 does not (any mode other than 3).
    LocalBoxRec box{{1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    const double r = 1 / std::sqrt(2.0);
    // Over the moved box x + z runs from 10 to 12, so 10.5 cuts it and 13 misses. Without the move
    // the range would be 0 to 2 and both would miss, so the first case fails if the placement is
    // ignored.
    for (const auto &[x, rel] : {std::pair{10.5, 1}, std::pair{13.0, 0}}) {
        SCOPED_TRACE(x);
        Point3 pp{x, 0, 0}, nn{r, 0, r};
        const PlaneRec plane{&pp, &nn};
        const int16_t mode = 0;
        int16_t got = 7;
        StatusWord st = 0;
        EXPECT_EQ(MApllbrel(&st, &plane, &box, &mode, &got), 1);
        EXPECT_EQ(got, rel);
    }
}

// ---- centroid ----

TEST(Centroid, MeanAndEmptyOrNegativeCounts) {
    const Point3 pts[4] = {{0, 0, 0}, {4, 0, 2}, {4, 8, -2}, {0, 4, 4}};
    const int32_t n = 4;
    Point3 c = kSentinelPt;
    StatusWord st = 0;
    EXPECT_EQ(MAptscentroid(&st, pts, &n, &c), 1);
    EXPECT_EQ(st, MASUCC);
    // The coordinate sums are (8, 12, 4), divided by 4 points.
    expect_point(c, {2, 3, 1});

    // An empty set and a negative count are told apart by status. Neither may read the null point
    // array or write the centroid, and each logs exactly one entry.
    for (const auto &[count, code] : {std::pair{0, MAZDIV}, std::pair{-3, MABADARG}}) {
        SCOPED_TRACE(count);
        const int32_t m = count;
        c = kSentinelPt;
        TraceLog log;
        EXPECT_EQ(MAptscentroid(&st, nullptr, &m, &c), 0);
        EXPECT_EQ(st, code);
        expect_untouched(c);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{code, "MAptscentroid"}}));
    }
}

}  // namespace
