// Polygons, line strings and point sets: containment, coplanarity, area,
// closest points and range boxes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/linear.h"
#include "point_checks.hpp"
#include "rigid_motion.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::expect_untouched;
using gktest::kSentinelPt;

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;
using Motion = lintest::RigidMotion;

constexpr double kPi = 3.141592653589793;

// A closed polygon as an order-2 curve over caller storage.
struct Polygon {
    std::vector<Point3> v;  // closed: last equals first
    // Value-initialised, so fields the constructor does not set, such as the weights and the
    // rational flag, stay zero and the curve is an ordinary non-rational one.
    BspCurve curve{};
    explicit Polygon(std::vector<Point3> pts) : v(std::move(pts)) {
        curve.order = 2;
        curve.pole_count = static_cast<int32_t>(v.size());
        // The curve borrows the buffer of v, so v must not grow or be reassigned once this pointer
        // is set. The poles are taken after the move into v, when its buffer is final.
        curve.poles = v.data();
    }
    // A member-wise copy would leave the new curve pointing into the old object's vector.
    // Declaring this also suppresses the implicit move, so a Polygon is built in place and handed
    // on by reference.
    Polygon(const Polygon &) = delete;
};

// Appends a copy of the first vertex, so a triangle comes back with four points. The input must
// hold at least one point, because front() of an empty vector is undefined.
std::vector<Point3> close(std::vector<Point3> pts) {
    pts.push_back(pts.front());
    return pts;
}

// Runs the query for tests that expect it to complete: a return value other than 1 is recorded as
// a test failure, but the position still goes back to the caller. Tests of a refused query
// therefore call MAptinpg directly.
int16_t position(const Point3 &pt, const Polygon &pg, double tol, StatusWord *st) {
    // 7 is none of the answers -1, 0 and 1, so a call that leaves the output unwritten shows up in
    // the comparison.
    int16_t pos = 7;
    EXPECT_EQ(MAptinpg(st, &pt, &pg.curve, &tol, &pos), 1);
    return pos;
}

// ---- point in polygon ----

struct InPolygonCase {
    const char *name;
    std::vector<Point3> poly;  // open; closed by the test
    Point3 pt;
    double tol;
    // 1 is inside, 0 is on the boundary within tol, -1 is outside.
    int16_t pos;
    // Expected status, checked apart from pos: a degenerate polygon still gets a position,
    // together with MADGNRT.
    StatusWord code;
};

// Cases shared by the fixed-position test and the rigid-motion test. A new row must therefore hold
// after rotation and rounding too, not just in the z = 0 plane. Rows near an edge bracket the
// tolerance: with tol 0.1, y = 1.95 is 0.05 from the edge y = 2 and counts as on it, while y =
// 1.85 is 0.15 away and counts as inside.
std::vector<InPolygonCase> in_polygon_cases() {
    const std::vector<Point3> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // The query point (0, 0) sees the vertex (0, 1) straight up its ray,
    // where the boundary crosses over.
    const std::vector<Point3> diamond{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // The vertex (0, 2) touches the ray from (0, 0) and the boundary turns
    // back: two crossings there, and (0, 0) is outside.
    const std::vector<Point3> touch{{1, -1, 0}, {3, -1, 0}, {3, 3, 0}, {0, 2, 0}, {1, 1, 0}};
    // Concave U: the notch between x = 1 and x = 2 above y = 1 is outside.
    const std::vector<Point3> u_shape{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0},
                                      {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
    // No plane can be fitted to these vertices, so the answer comes down to distance from the
    // line. (0.5, 0.55) is about 0.035 from y = x, within tol 0.1, and gives 0; (1.5, 0.5) is
    // about 0.71 away and gives -1.
    const std::vector<Point3> collinear{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    return {
        {"square centre", square, {1, 1, 0}, 1e-9, 1, MASUCC},
        {"square, on a vertex", square, {2, 2, 0}, 1e-9, 0, MASUCC},
        {"square, on the first vertex", square, {0, 0, 0}, 0.0, 0, MASUCC},
        {"square, within tol of an edge", square, {1, 1.95, 0}, 0.1, 0, MASUCC},
        {"square, just inside beyond tol", square, {1, 1.85, 0}, 0.1, 1, MASUCC},
        {"square, outside in its box", square, {2.5, 1, 0}, 0.0, -1, MASUCC},
        {"square, far outside its box", square, {9, 9, 0}, 0.0, -1, MASUCC},
        {"square, centre 1.0 above, tol 0.5", square, {1, 1, 1.0}, 0.5, -1, MASUCC},
        {"square, centre 0.3 above, tol 0.5", square, {1, 1, 0.3}, 0.5, 1, MASUCC},
        {"diamond, ray through a crossing vertex", diamond, {0, 0, 0}, 1e-9, 1, MASUCC},
        {"diamond, ray through the bottom vertex too", diamond, {0, -0.5, 0}, 1e-9, 1, MASUCC},
        {"touching vertex on the ray", touch, {0, 0, 0}, 1e-9, -1, MASUCC},
        {"U, in the left arm", u_shape, {0.5, 2, 0}, 1e-9, 1, MASUCC},
        {"U, in the notch", u_shape, {1.5, 2, 0}, 1e-9, -1, MASUCC},
        {"U, below the notch", u_shape, {1.5, 0.5, 0}, 1e-9, 1, MASUCC},
        {"U, on the notch bottom edge", u_shape, {1.5, 1, 0}, 1e-12, 0, MASUCC},
        {"NaN query point", square, {std::nan(""), 1, 0}, 1e-9, -1, MASUCC},
        {"collinear, near the line", collinear, {0.5, 0.55, 0}, 0.1, 0, MADGNRT},
        {"collinear, away (inside their box)", collinear, {1.5, 0.5, 0}, 0.1, -1, MADGNRT},
    };
}

TEST(PointInPolygon, Table) {
    for (const auto &c : in_polygon_cases()) {
        SCOPED_TRACE(c.name);
        const Polygon pg(close(c.poly));
        StatusWord st = 0;
        // A new log for each case, in place before the query runs, so the entries checked below
        // belong to this case alone.
        TraceLog log;
        EXPECT_EQ(position(c.pt, pg, c.tol, &st), c.pos);
        EXPECT_EQ(st, c.code);
        // Only the plane finder may trace (it fails on collinear vertices);
        // the answer itself is no failure.
        for (const TraceEntry &e : log.entries()) EXPECT_NE(e.name, "MAptinpg");
    }
}

TEST(PointInPolygon, EdgeLyingOnTheRay) {
    // The edge (0, 1)-(0, 2) lies on the ray from (0, 0.6) (the frame is the
    // identity, so local coordinates are exact). Its neighbours on the same
    // side make the boundary touch the ray there: no crossing, outside. On
    // opposite sides it crosses once: inside.
    const std::vector<Point3> touch{{1, 0.5, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2.5, 0}, {2, 1.5, 0}};
    // The neighbours of the edge on the ray are (-1, 0.5) and (1, 2.5), on either side of x = 0.
    // In the other polygon they are (1, 0.5) and (1, 2.5), both on the right.
    const std::vector<Point3> cross{{-1, 0.5, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2.5, 0}, {1, -1, 0}, {-1, -1, 0}};
    const struct {
        const char *name;
        // Refers to the two vectors above, which outlive the table; close() takes its own copy
        // when the polygon is built.
        const std::vector<Point3> &poly;
        int16_t pos;
    } cases[] = {{"boundary turns back", touch, -1}, {"boundary crosses", cross, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Polygon pg(close(c.poly));
        StatusWord st = 0;
        EXPECT_EQ(position({0, 0.6, 0}, pg, 1e-9, &st), c.pos);
        EXPECT_EQ(st, MASUCC);
    }
}

// The answer does not depend on where the polygon lies in space: the same
// cases after rigid motions (the first vertex then also falls on the ray's
// line for some of them, which turns the frame).
TEST(PointInPolygon, InvariantUnderRigidMotion) {
    // Rotation axis, angle and shift of each motion. The first is a general one; the others are
    // half and quarter turns about coordinate axes, which send the polygon into or onto planes
    // parallel to the axes.
    const Motion motions[] = {
        {{1, 2, 3}, 0.7, {5, -4, 2}},
        {{0, 1, 0}, kPi / 2, {0, 0, 0}},  // polygon plane becomes x = const
        {{1, 0, 0}, kPi, {1, 1, 1}},      // upside down
        {{0, 0, 1}, kPi / 2, {0, 0, 0}},  // quarter turn in the plane
    };
    for (const Motion &m : motions) {
        for (const auto &c : in_polygon_cases()) {
            SCOPED_TRACE(c.name);
            std::vector<Point3> moved;
            // The polygon is closed before it is moved: the first and last vertex then go through
            // the same arithmetic and stay equal to the last bit.
            for (const Point3 &p : close(c.poly)) moved.push_back(m(p));
            const Polygon pg(std::move(moved));
            StatusWord st = 0;
            // A rigid motion keeps distances, so tol is passed on unscaled. The query on the first
            // vertex uses tol 0 and still gives 0, because point and vertex are moved by identical
            // arithmetic.
            const int16_t pos = position(m(c.pt), pg, c.tol, &st);
            EXPECT_EQ(pos, c.pos);
            // Off a slanted line of vertices a point may leave their range
            // box, and the quick rejection answers first.
            if (!(c.code == MADGNRT && pos == -1 && st == MASUCC)) {
                EXPECT_EQ(st, c.code);
            }
        }
    }
}

TEST(PointInPolygon, NoPolesOrKernelRefusal) {
    {
        SCOPED_TRACE("no poles");
        BspCurve empty{};
        // The order is set but there are no poles, and the pole pointer stays null, so the call
        // has to answer from the count alone.
        empty.order = 2;
        const Point3 pt{0, 0, 0};
        const double tol = 1.0;
        int16_t pos = 7;
        StatusWord st = 0;
        // An empty polygon is an answered query, not a refusal: the call returns 1 and reports
        // outside with MADGNRT, however generous the tolerance.
        EXPECT_EQ(MAptinpg(&st, &pt, &empty, &tol, &pos), 1);
        EXPECT_EQ(st, MADGNRT);
        EXPECT_EQ(pos, -1);
    }
    {
        SCOPED_TRACE("infinite vertex");
        const double inf = std::numeric_limits<double>::infinity();
        const Polygon pg(close({{0, 0, 0}, {inf, 0, 0}, {1, 1, 0}}));
        const Point3 pt{0.5, 0.25, 0};
        const double tol = 0.0;
        int16_t pos = 7;
        StatusWord st = 0;
        TraceLog log;
        // Here the call itself returns 0. The position is left out of the checks, since only the
        // status and the trace are expected of a refusal.
        EXPECT_EQ(MAptinpg(&st, &pt, &pg.curve, &tol, &pos), 0);
        EXPECT_EQ(st, MAFAIL);
        // Fatal on purpose: back() on an empty list would be undefined.
        ASSERT_GE(log.count(), 1);
        // Just the last entry is compared, because routines called on the way may have traced
        // before MAptinpg adds its own.
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAptinpg"}));
    }
}

// Even-odd rule in the polygon's own plane coordinates, written apart from
// the library.
bool even_odd_inside(const std::vector<Point3> &v, double x, double y) {
    bool in = false;
    // j starts at the last distinct vertex, so the first pass handles the closing edge. The
    // repeated vertex at the end is never used as i, which would count that edge twice.
    for (size_t i = 0, j = v.size() - 2; i + 1 < v.size(); j = i++) {
        const Point3 &a = v[i], &b = v[j];
        // The strict test on both ends counts a vertex shared by two edges once when the boundary
        // passes through it. It also rejects horizontal edges before the division, so b.y - a.y is
        // never zero there.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Smallest distance from (x, y) to the edges of the closed polygon v, ignoring z. Every edge needs
// some length, or the projection divides zero by zero.
double distance_to_boundary(const std::vector<Point3> &v, double x, double y) {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const double ax = v[i].x, ay = v[i].y, dx = v[i + 1].x - ax, dy = v[i + 1].y - ay;
        double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
        // Keeps the foot on the edge. For the edge (0, 0)-(2, 0) and the point (3, 1), t is 1.5
        // and becomes 1, so the distance is measured to the end (2, 0) and is the square root of
        // 2.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

// Random star-shaped (hence simple) polygons of up to several chunks of
// vertices, placed by a random rigid motion; query points away from the
// boundary must agree with the even-odd rule.
TEST(PointInPolygon, AgreesWithEvenOddOnRandomSimplePolygons) {
    // The fixed seed makes a failure repeatable: the same build draws the same polygons and points
    // again.
    std::mt19937_64 rng(424242);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    for (int n : {3, 7, 49, 50, 51, 99, 150, 1000}) {
        SCOPED_TRACE(n);
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<double> ang;
            for (int i = 0; i < n; ++i) ang.push_back(2 * kPi * u01(rng));
            // Visiting the vertices in order of angle about the origin is what keeps the outline
            // from crossing itself; unsorted angles would give a tangle.
            std::sort(ang.begin(), ang.end());
            if (trial % 2 == 1) std::reverse(ang.begin(), ang.end());  // clockwise too
            std::vector<Point3> flat;
            for (double a : ang) {
                const double r = 0.3 + u01(rng);
                flat.push_back({r * std::cos(a), r * std::sin(a), 0.0});
            }
            // The unplaced outline is kept, because the reference answer is computed in its plane
            // coordinates while the library sees just the placed copy.
            flat = close(flat);
            const Motion m({u01(rng) - 0.5, u01(rng) - 0.5, u01(rng) - 0.5}, 6 * u01(rng),
                           {10 * u01(rng), -5 * u01(rng), 3 * u01(rng)});
            std::vector<Point3> placed;
            for (const Point3 &p : flat) placed.push_back(m(p));
            const Polygon pg(std::move(placed));
            const double tol = 1e-9;
            for (int q = 0; q < 200; ++q) {
                // Vertex radii stay below 1.3, so the square from -1.4 to 1.4 covers the whole
                // polygon and some surroundings, and both answers occur.
                const double x = 2.8 * u01(rng) - 1.4, y = 2.8 * u01(rng) - 1.4;
                // Leaves out points whose side could change through rounding in the motion. The
                // margin of 1e-6 is a thousand times tol, so no remaining point should be reported
                // as on the boundary.
                if (distance_to_boundary(flat, x, y) < 1e-6) continue;
                const int16_t want = even_odd_inside(flat, x, y) ? 1 : -1;
                StatusWord st = 0;
                const int16_t got = position(m({x, y, 0}), pg, tol, &st);
                // Stops at the first mismatch, with what is needed to find it again, rather than
                // reporting up to 9600 points one by one.
                ASSERT_EQ(got, want) << "n " << n << " trial " << trial << " point " << x << ", " << y;
                // Lifted off the plane by far more than tol: outside.
                ASSERT_EQ(position(m({x, y, 1e-3}), pg, tol, &st), -1);
            }
        }
    }
}

// ---- point in placed box ----

TEST(PointInBox, GrownByToleranceWithFaceFlag) {
    // Box [0,2] x [0,1] x [0,3] turned a quarter about z and moved by
    // (5, 5, 5): local (x, y, z) is at world (5 - y, 5 + x, 5 + z).
    const LocalBoxRec box{{0, -1, 0, 5, 1, 0, 0, 5, 0, 0, 1, 5, 0, 0, 0, 1}, {0, 0, 0}, {2, 1, 3}};
    // Lets the cases be written in box coordinates. The mapping is worked out by hand from the
    // matrix, so it does not lean on the library's own transforms.
    auto world = [](double x, double y, double z) { return Point3{5 - y, 5 + x, 5 + z}; };
    const double tol = 0.01;
    const struct {
        const char *name;
        Point3 pt;
        // The flag marks a point within tol of a face, on either side of it. At y = 0.995 the face
        // y = 1 is 0.005 away, under the tolerance of 0.01, so the flag is 1; x = 2.02 is 0.02
        // beyond its face and is simply outside.
        int16_t result, flag;
    } cases[] = {
        {"centre", world(1, 0.5, 1.5), 1, 0},
        {"inside, near the high y face", world(1, 0.995, 1.5), 1, 1},
        {"half a tolerance outside the low z face", world(1, 0.5, -0.005), 1, 1},
        {"two tolerances outside", world(2.02, 0.5, 1.5), 0, 0},
        {"far outside", world(-5, 0.5, 1.5), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t flag = 7;
        StatusWord st = 0;
        TraceLog log;
        // A result of 0 has two meanings, told apart by the status: outside the box with MASUCC,
        // or a failed call with an error code, as in the flat case below.
        EXPECT_EQ(MAptinlb(&st, &c.pt, &box, &tol, &flag), c.result);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(log.count(), 0);
    }
    // The third row of the matrix is zero, so every local z lands on the same world point and the
    // placement cannot be inverted. The call fails with MAZDIV and still clears the flag.
    const LocalBoxRec flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
    const Point3 pt{0.5, 0.5, 0};
    int16_t flag = 7;
    StatusWord st = 0;
    EXPECT_EQ(MAptinlb(&st, &pt, &flat, &tol, &flag), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_EQ(flag, 0);
}

// ---- coplanarity ----

TEST(PointsInPlane, AllWithinToleranceOrNot) {
    Point3 pp{0, 0, 1}, nn{0, 0, 1};
    // PlaneRec holds the addresses of the point and the normal, so both must outlive it.
    const PlaneRec plane{&pp, &nn};
    Point3 pts[4] = {{0, 0, 1}, {5, 2, 1.001}, {-3, 4, 0.999}, {1, 1, 1}};
    PointSeq seq{4, pts};
    // The second and third points lie 0.001 from the plane z = 1, one on each side. A tolerance of
    // 0.0011 takes them in and 0.0009 does not; both outcomes are answers, so the call returns 1
    // each time.
    const struct {
        double tol;
        int16_t rel;
    } cases[] = {{0.0011, 1}, {0.0009, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tol);
        int16_t rel = 7;
        StatusWord st = 0;
        EXPECT_EQ(MApyinpl(&st, &seq, &plane, &c.tol, &rel), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(rel, c.rel);
    }
    // No points: vacuously in the plane, and nothing is read.
    const PointSeq none{0, nullptr};
    int16_t rel = 7;
    StatusWord st = 0;
    const double tol = 0.0;
    EXPECT_EQ(MApyinpl(&st, &none, &plane, &tol, &rel), 1);
    EXPECT_EQ(rel, 1);
}

TEST(PointsInPlane, BoxOutlineAtInfinityFails) {
    Point3 pp{0, 0, 0}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    // Weight w = z: the bottom corners of the box go to infinity.
    const LocalBoxRec box{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    // The top corners have z = 1 and so w = 1, and stay finite. The failure can come only from the
    // bottom ones, where z and w are both 0.
    const double tol = 1.0;
    int16_t rel = 7;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAlbinpl(&st, &box, &plane, &tol, &rel), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAlbinpl"}));
}

TEST(PointsInPlane, BoxOutline) {
    Point3 pp{0, 0, 2}, nn{0, 0, 1};
    const PlaneRec plane{&pp, &nn};
    const double tol = 1e-12;
    // The placement lifts the box by 2, onto the plane z = 2. With no height all its corners are
    // on the plane; with height 1 the top corners reach z = 3, far beyond the tolerance.
    const struct {
        const char *name;
        LocalBoxRec box;
        int16_t rel;
    } cases[] = {
        {"flat box in the plane", {{1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 2, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 0}}, 1},
        {"box of height 1", {{1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 2, 0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1}}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t rel = 7;
        StatusWord st = 0;
        EXPECT_EQ(MAlbinpl(&st, &c.box, &plane, &tol, &rel), 1);
        EXPECT_EQ(rel, c.rel);
    }
}

// ---- area ----

TEST(PolygonArea, Table) {
    // Moving the triangle out of the coordinate planes must not change its area, 4 * 3 / 2 = 6.
    const Motion tilt({1, -2, 0.5}, 1.1, {3, 4, 5});
    std::vector<Point3> tilted_tri;
    for (const Point3 &p : close({{0, 0, 0}, {4, 0, 0}, {1, 3, 0}})) tilted_tri.push_back(tilt(p));
    // Areas are positive whichever way the outline runs. The concave L is a 2 x 1 strip plus a
    // unit square, hence 3, and the outline whose first three vertices are collinear is a 2 x 1
    // rectangle, hence 2.
    const struct {
        const char *name;
        std::vector<Point3> pts;
        StatusWord code;
        double area;
    } cases[] = {
        {"unit square", close({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), MASUCC, 1.0},
        {"unit square clockwise", close({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}), MASUCC, 1.0},
        {"tilted triangle", tilted_tri, MASUCC, 6.0},
        {"third vertex collinear with the first two",
         close({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}),
         MASUCC,
         2.0},
        {"concave L", close({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), MASUCC, 3.0},
        {"collinear vertices", close({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}), MAINVALID, 0.0},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, MAINVALID, 0.0},
        {"one point", {{0, 0, 0}}, MAINVALID, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // PointSeq takes a pointer to non-const points, so the table's const is cast away. The
        // routine is expected to read the points and leave them alone.
        const PointSeq seq{static_cast<int32_t>(c.pts.size()), const_cast<Point3 *>(c.pts.data())};
        // Refused input must overwrite this with 0, so the area is compared for failing cases as
        // well.
        double area = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MApyarea(&st, &seq, &area), c.code == MASUCC ? 1 : 0);
        EXPECT_EQ(st, c.code);
        EXPECT_NEAR(area, c.area, 1e-13);
    }
    const PointSeq none{-1, nullptr};
    double area = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MApyarea(&st, &none, &area), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(area, 0.0);
}

// ---- point and line string ----

TEST(PointLineString, ClosestSegmentAndTies) {
    // An L: (0,0) -> (4,0) -> (4,4), with a repeated vertex in the middle.
    Point3 pts[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    const PointSeq ls{4, pts};
    const struct {
        const char *name;
        Point3 pt;
        Point3 closest;
        double t;
        // Segments count from 1 and the zero-length one counts too: the leg from (4, 0) to (4, 4)
        // is number 3. The parameter t runs from 0 to 1 within that segment, not along the whole
        // string.
        int32_t index;
    } cases[] = {
        {"near the first segment", {1, -2, 0}, {1, 0, 0}, 0.25, 1},
        {"near the last segment", {6, 3, 0}, {4, 3, 0}, 0.75, 3},
        {"at the corner: the earlier segment", {5, -1, 0}, {4, 0, 0}, 1.0, 1},
        {"equidistant from both legs: the earlier", {3, 1, 0}, {3, 0, 0}, 0.75, 1},
        {"on the string stops early", {2, 0, 0}, {2, 0, 0}, 0.5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 q = kSentinelPt;
        double t = kSentinel, d2 = kSentinel;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAptpyproj(&st, &c.pt, &ls, &q, &t, &index), 1);
        EXPECT_EQ(st, MASUCC);  // the degenerate middle segment does not show
        expect_point(q, c.closest, 1e-15);
        EXPECT_NEAR(t, c.t, 1e-15);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(MAptpy2dis(&st, &c.pt, &ls, &d2), 1);
        // All points have z = 0, so two terms are enough. For (5, -1) and the corner (4, 0) the
        // squared distance is 1 + 1 = 2.
        const double dx = c.pt.x - c.closest.x, dy = c.pt.y - c.closest.y;
        EXPECT_NEAR(d2, dx * dx + dy * dy, 1e-14);
    }
}

TEST(PointLineString, SinglePointAndEmpty) {
    Point3 one[1] = {{1, 2, 3}};
    const PointSeq single{1, one};
    const Point3 pt{0, 0, 0};
    Point3 q = kSentinelPt;
    double t = kSentinel, d2 = kSentinel;
    int32_t index = -1;
    StatusWord st = 0;
    // One point makes no segment, yet the call succeeds: the point itself is the answer, with t =
    // 0, index 1 and MADGNRT to say so.
    EXPECT_EQ(MAptpyproj(&st, &pt, &single, &q, &t, &index), 1);
    EXPECT_EQ(st, MADGNRT);
    expect_point(q, one[0]);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(MAptpy2dis(&st, &pt, &single, &d2), 1);
    // The distance is squared: 1 + 4 + 9.
    EXPECT_EQ(d2, 14.0);

    const PointSeq empty{0, nullptr};
    q = kSentinelPt;
    t = kSentinel;
    d2 = kSentinel;
    // Created after the single-point calls, so it holds entries from the two failing calls alone.
    TraceLog log;
    EXPECT_EQ(MAptpyproj(&st, &pt, &empty, &q, &t, &index), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(q);
    EXPECT_EQ(t, kSentinel);
    EXPECT_EQ(MAptpy2dis(&st, &pt, &empty, &d2), 0);
    EXPECT_EQ(d2, kSentinel);
    // The first entry is from the direct projection call. The other two come from MAptpy2dis,
    // where the projection fails and traces first and the caller adds its own entry after it.
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAptpyproj"},
                                                      {MAZDIV, "MAptpyproj"},
                                                      {MAZDIV, "MAptpy2dis"}}));
}

// ---- line and line string ----

TEST(LineLineString, BestSegmentAndItsStatus) {
    // Zigzag (0,0,0) -> (2,0,0) -> (2,2,0) -> (4,2,0).
    Point3 pts[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}};
    const PointSeq ls{4, pts};
    struct Case {
        const char *name;
        Point3 s, e;
        Point3 on_line, on_ls;
        // line_t is 0 at s and 1 at e and may lie outside that range, as the line is unbounded.
        // From (2, 1, 3) with direction (0, 0, 1), z = 0 is reached at -3. seg_t stays within its
        // segment.
        double line_t, seg_t;
        int32_t index;
        StatusWord code;
    };
    // The status belongs to the segment that wins, not to the string as a whole. In the last case
    // the first segment is the square root of 10 away and the second is 3 away, so the parallel
    // result is dropped.
    const Case cases[] = {
        // Vertical line over (2, 1): crosses the second segment 3 above it.
        {"over the middle segment", {2, 1, 3}, {2, 1, 4}, {2, 1, 0}, {2, 1, 0}, -3, 0.5, 2, MASUCC},
        // Parallel to the first segment, 1 beside it: the parallel answer
        // uses the segment's start, and a tie with the second keeps it.
        {"parallel beside the first segment", {0, -1, 0}, {1, -1, 0}, {0, -1, 0}, {0, 0, 0}, 0, 0, 1, MAPARALLEL},
        // Parallel to the first segment but 3 above the second: the second
        // is nearer and its status replaces MAPARALLEL.
        {"first parallel, second nearer", {0, 1, 3}, {1, 1, 3}, {2, 1, 3}, {2, 1, 0}, 2, 0.5, 2, MASUCC},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // LineRec stores addresses of its two points, so they are copied from the const table into
        // locals that last through the call.
        Point3 s = c.s, e = c.e;
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        // st_t is the parameter on the segment; the status is st.
        double lt = kSentinel, st_t = kSentinel;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAlnpyproj(&st, &line, &ls, &a, &b, &lt, &st_t, &index), 1);
        EXPECT_EQ(st, c.code);
        expect_point(a, c.on_line, 1e-15);
        expect_point(b, c.on_ls, 1e-15);
        EXPECT_NEAR(lt, c.line_t, 1e-15);
        EXPECT_NEAR(st_t, c.seg_t, 1e-15);
        EXPECT_EQ(index, c.index);
    }
    {
        SCOPED_TRACE("single point");
        Point3 one[1] = {{1, 1, 1}};
        const PointSeq single{1, one};
        Point3 s{0, 0, 0}, e{1, 0, 0};
        const LineRec line{&s, &e};
        Point3 a{}, b{};
        double lt = 0, sgt = 0;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAlnpyproj(&st, &line, &single, &a, &b, &lt, &sgt, &index), 1);
        EXPECT_EQ(st, MADGNRT);
        // The foot of the perpendicular from (1, 1, 1) to the x axis. A lone point still gets a
        // full answer, marked MADGNRT.
        expect_point(a, {1, 0, 0});
        expect_point(b, one[0]);
        EXPECT_EQ(index, 1);
    }
    {
        SCOPED_TRACE("empty");
        const PointSeq empty{0, nullptr};
        Point3 s{0, 0, 0}, e{1, 0, 0};
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        double lt = kSentinel, sgt = kSentinel;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAlnpyproj(&st, &line, &empty, &a, &b, &lt, &sgt, &index), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(a);
        EXPECT_EQ(index, -1);
    }
}

// ---- point sets ----

TEST(PointSet, NearestWithTies) {
    const Point3 pt{0, 0, 0};
    const struct {
        const char *name;
        std::vector<Point3> pts;
        int32_t index;
        // MAMULTSOLN means that the final minimum is shared. In the third case two points tie at
        // distance 1, but the one at 0.5 beats both and the status returns to MASUCC.
        StatusWord code;
    } cases[] = {
        {"unique", {{3, 0, 0}, {0, 2, 0}, {0, 0, 5}}, 2, MASUCC},
        {"two equally near: the first", {{3, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 2, MAMULTSOLN},
        {"a strictly nearer third after a tie", {{0, 1, 0}, {1, 0, 0}, {0, 0, 0.5}}, 3, MASUCC},
        {"tie after a strictly nearer point", {{0, 9, 0}, {0, 0, 2}, {2, 0, 0}}, 2, MAMULTSOLN},
        {"single", {{7, 7, 7}}, 1, MASUCC},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PointSeq ps{static_cast<int32_t>(c.pts.size()), const_cast<Point3 *>(c.pts.data())};
        Point3 q = kSentinelPt;
        int32_t index = -1;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAptpsproj(&st, &pt, &ps, &q, &index), 1);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(index, c.index);
        // The reported index counts from 1, the vector from 0.
        expect_point(q, c.pts[static_cast<size_t>(c.index - 1)]);
        EXPECT_EQ(log.count(), 0);
    }
    const PointSeq empty{0, nullptr};
    Point3 q = kSentinelPt;
    int32_t index = -1;
    StatusWord st = 0;
    EXPECT_EQ(MAptpsproj(&st, &pt, &empty, &q, &index), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(q);
    EXPECT_EQ(index, -1);
}

TEST(PointSet, NearestToLine) {
    Point3 s{0, 0, 0}, e{2, 0, 0};  // the x axis
    const LineRec line{&s, &e};
    const struct {
        const char *name;
        std::vector<Point3> pts;
        int32_t index;
        StatusWord code;
        // The line is given by (0, 0, 0) and (2, 0, 0), so t is half the x of the nearest point: x
        // = 4 gives 2.0, beyond the second defining point.
        double t;
    } cases[] = {
        {"unique", {{1, 3, 0}, {4, 0, 1}, {-2, 2, 2}}, 2, MASUCC, 2.0},
        {"tie: the first", {{1, 0, 2}, {6, 2, 0}, {3, 0, 5}}, 1, MAMULTSOLN, 0.5},
        {"strictly nearer after a tie", {{1, 0, 2}, {6, 2, 0}, {3, 1, 0}}, 3, MASUCC, 1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PointSeq ps{static_cast<int32_t>(c.pts.size()), const_cast<Point3 *>(c.pts.data())};
        Point3 a = kSentinelPt, q = kSentinelPt;
        double t = kSentinel;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAlnpsproj(&st, &line, &ps, &a, &q, &t, &index), 1);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(index, c.index);
        const Point3 &want = c.pts[static_cast<size_t>(c.index - 1)];
        expect_point(q, want);
        EXPECT_DOUBLE_EQ(t, c.t);
        expect_point(a, {want.x, 0, 0}, 1e-15);
    }
    {
        SCOPED_TRACE("degenerate line");
        Point3 p{1, 1, 1};
        // Both ends are the same point, so there is no direction and distances are measured from
        // that point.
        const LineRec dot{&p, &p};
        Point3 pts[3] = {{5, 5, 5}, {1, 1, 2}, {0, 1, 1}};
        const PointSeq ps{3, pts};
        Point3 a = kSentinelPt, q = kSentinelPt;
        double t = kSentinel;
        int32_t index = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAlnpsproj(&st, &dot, &ps, &a, &q, &t, &index), 1);
        // The second and third points are both at distance 1, so this is also a tie. MADGNRT is
        // reported rather than MAMULTSOLN, and the first of the two is still chosen.
        EXPECT_EQ(st, MADGNRT);
        EXPECT_EQ(index, 2);
        expect_point(q, pts[1]);
        expect_point(a, p);
        EXPECT_EQ(t, 0.0);
    }
}

// ---- range boxes ----

TEST(RangeBox, PointsAndPoles) {
    Point3 one[1] = {{1, -2, 3}};
    const PointSeq single{1, one};
    Point3 lo = kSentinelPt, hi = kSentinelPt;
    StatusWord st = 0;
    EXPECT_EQ(MApyextents(&st, &single, &lo, &hi), 1);
    expect_point(lo, one[0]);
    expect_point(hi, one[0]);

    Point3 poles[3] = {{0, 0, 0}, {2, -1, 3}, {1, 4, -2}};
    const PointSeq seq{3, poles};
    EXPECT_EQ(MApyextents(&st, &seq, &lo, &hi), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(lo, {0, -1, -2});
    expect_point(hi, {2, 4, 3});

    BspCurve c{};
    c.order = 2;
    c.pole_count = 3;
    c.poles = poles;
    EXPECT_EQ(MAcubepy(&st, &c, &lo, &hi), 1);
    expect_point(lo, {0, -1, -2});
    expect_point(hi, {2, 4, 3});
    // Poles are stored already multiplied by their weights, so the box is taken after dividing.
    // The second pole (2, -1, 3) with weight 2 becomes (1, -0.5, 1.5), which changes the low y and
    // the high x and z.
    double w[3] = {1, 2, 1};
    c.is_rational = 1;
    c.weights = w;
    EXPECT_EQ(MAcubepy(&st, &c, &lo, &hi), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(lo, {0, -0.5, -2});
    expect_point(hi, {1, 4, 1.5});

    // A count of zero or less is refused before any pole is read, so the null pointers do no harm
    // and both corners keep their old values.
    for (int32_t n : {0, -4}) {
        SCOPED_TRACE(n);
        lo = hi = kSentinelPt;
        c.pole_count = n;
        c.poles = nullptr;
        EXPECT_EQ(MAcubepy(&st, &c, &lo, &hi), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(lo);
        expect_untouched(hi);
        const PointSeq none{n, nullptr};
        EXPECT_EQ(MApyextents(&st, &none, &lo, &hi), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(lo);
    }
}

}  // namespace
