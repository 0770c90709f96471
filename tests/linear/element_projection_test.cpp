// Points and lines against bounded faces and placed boxes, checked against
// dense sampling of the faces and box surfaces.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/linear.h"
#include "point_checks.hpp"
#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::kSentinel;
using gktest::kSentinelPt;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dist(const Point3 &a, const Point3 &b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }

// Distance from p to the infinite line s + t d.
double line_dist(const Point3 &p, const Point3 &s, const Point3 &d) {
    const double t = dot(sub(p, s), d) / dot(d, d);
    return dist(p, add(s, mul(d, t)));
}

// A rigid placement: rotation about a unit axis, then a translation.
struct Placement {
    double R[9];
    Point3 t;
    Placement(Point3 axis, double angle, Point3 shift) : t(shift) {
        const double l = std::sqrt(dot(axis, axis));
        const double x = axis.x / l, y = axis.y / l, z = axis.z / l;
        const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
        const double r[9] = {c + x * x * k,     x * y * k - z * s, x * z * k + y * s,
                             y * x * k + z * s, c + y * y * k,     y * z * k - x * s,
                             z * x * k - y * s, z * y * k + x * s, c + z * z * k};
        std::copy(r, r + 9, R);
    }
    Point3 to_world(const Point3 &p) const {
        return {R[0] * p.x + R[1] * p.y + R[2] * p.z + t.x, R[3] * p.x + R[4] * p.y + R[5] * p.z + t.y,
                R[6] * p.x + R[7] * p.y + R[8] * p.z + t.z};
    }
    Point3 to_local(const Point3 &p) const {
        const Point3 q = sub(p, t);
        return {R[0] * q.x + R[3] * q.y + R[6] * q.z, R[1] * q.x + R[4] * q.y + R[7] * q.z,
                R[2] * q.x + R[5] * q.y + R[8] * q.z};
    }
    void fill(double *M) const {
        const double m[16] = {R[0], R[1], R[2], t.x, R[3], R[4], R[5], t.y, R[6], R[7], R[8], t.z, 0, 0, 0, 1};
        std::copy(m, m + 16, M);
    }
};

LocalBoxRec make_box(const Placement &pl, Point3 low, Point3 high) {
    LocalBoxRec b{};
    pl.fill(b.xform);
    b.low = low;
    b.high = high;
    return b;
}

const Placement kIdentity({0, 0, 1}, 0.0, {0, 0, 0});

// Points on the box surface: an n x n grid on each face, in world space.
std::vector<Point3> surface_grid(const Placement &pl, const Point3 &lo, const Point3 &hi, int n) {
    std::vector<Point3> out;
    const double lov[3] = {lo.x, lo.y, lo.z};
    const double hiv[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis) {
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i <= n; ++i) {
                for (int j = 0; j <= n; ++j) {
                    double v[3];
                    v[axis] = side == 0 ? lov[axis] : hiv[axis];
                    v[a1] = lov[a1] + (hiv[a1] - lov[a1]) * i / n;
                    v[a2] = lov[a2] + (hiv[a2] - lov[a2]) * j / n;
                    out.push_back(pl.to_world({v[0], v[1], v[2]}));
                }
            }
        }
    }
    return out;
}

// How far a world point lies from the box surface, measured in local
// coordinates: 0 on a face.
double off_surface(const Placement &pl, const Point3 &lo, const Point3 &hi, const Point3 &p) {
    const Point3 q = pl.to_local(p);
    const double outside = std::max({lo.x - q.x, q.x - hi.x, lo.y - q.y, q.y - hi.y, lo.z - q.z, q.z - hi.z, 0.0});
    const double to_face = std::min({std::fabs(q.x - lo.x), std::fabs(q.x - hi.x), std::fabs(q.y - lo.y),
                                     std::fabs(q.y - hi.y), std::fabs(q.z - lo.z), std::fabs(q.z - hi.z)});
    return std::max(outside, to_face);
}

// ---- point and face ----

struct Face {
    std::vector<Point3> pts;
    PointSeq seq{};
    explicit Face(std::vector<Point3> p) : pts(std::move(p)) {
        pts.push_back(pts.front());
        seq = {static_cast<int32_t>(pts.size()), pts.data()};
    }
    Face(const Face &) = delete;
};

TEST(PointFace, FootInsideOrNearestBoundaryPoint) {
    const Face square({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}});
    struct Case {
        const char *name;
        Point3 pt;
        Point3 normal;  // in
        Point3 want;
    };
    const Case cases[] = {
        {"above the interior, fitted normal", {0.5, 1.5, 4}, {0, 0, 0}, {0.5, 1.5, 1}},
        {"below the interior, given normal", {1.5, 0.5, -3}, {0, 0, 1}, {1.5, 0.5, 1}},
        {"given normal of length 5", {1.5, 0.5, -3}, {0, 0, -5}, {1.5, 0.5, 1}},
        {"on the boundary", {2, 1, 1}, {0, 0, 0}, {2, 1, 1}},
        {"beside an edge", {3, 1, 2}, {0, 0, 0}, {2, 1, 1}},
        {"off a corner", {-1, -2, 5}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 normal = c.normal;
        Point3 out = kSentinelPt;
        StatusWord st = 0;
        EXPECT_EQ(MAptbplproj(&st, &c.pt, &square.seq, &normal, &out), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(out, c.want, 1e-14);
        if (c.normal.x == 0 && c.normal.y == 0 && c.normal.z == 0) {
            // The fitted unit normal is written back.
            EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-15);
            EXPECT_NEAR(normal.x, 0.0, 1e-15);
        } else {
            expect_point(normal, c.normal);
        }
    }
}

TEST(PointFace, FailsWithoutAPlane) {
    const Face collinear({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    PointSeq empty{0, nullptr};
    struct Case {
        const char *name;
        const PointSeq *face;
    };
    const Case cases[] = {{"collinear polygon", &collinear.seq}, {"no points", &empty}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 normal{0, 0, 0};
        const Point3 pt{1, 0, 0};
        Point3 out = kSentinelPt;
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAptbplproj(&st, &pt, c.face, &normal, &out), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAptbplproj"}));
        expect_point(normal, {0, 0, 0});
    }
}

// ---- line and face ----

struct LineFaceResult {
    Point3 on_line = kSentinelPt, on_face = kSentinelPt;
    double t = kSentinel;
    int16_t hit = 7;
    StatusWord st = 0;
    int16_t ok = -1;
};

LineFaceResult line_face(Point3 s, Point3 e, const Face &f, Point3 normal = {0, 0, 0}) {
    LineFaceResult r;
    const LineRec line{&s, &e};
    r.ok = MAlnbplproj(&r.st, &line, &f.seq, &normal, &r.on_line, &r.on_face, &r.t, &r.hit);
    // The point on the line is at its parameter.
    if (r.ok != 0) expect_point(r.on_line, add(s, mul(sub(e, s), r.t)), 1e-12);
    return r;
}

TEST(LineFace, CasesByPosition) {
    const Face square({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    struct Case {
        const char *name;
        Point3 s, e;
        StatusWord code;
        int16_t hit;
        Point3 on_line, on_face;
    };
    const Case cases[] = {
        {"through the interior", {1, 0.5, 3}, {1, 0.5, 1}, MASUCC, 1, {1, 0.5, 0}, {1, 0.5, 0}},
        {"crossing the plane outside", {3, 1, 1}, {4, 1, -1}, MASUCC, 0, {3.2, 1, 0.6}, {2, 1, 0}},
        {"parallel over the interior", {-5, 1, 2}, {5, 1, 2}, MAPARALLEL, 0, {2, 1, 2}, {2, 1, 0}},
        {"parallel off a corner", {4, 2, 1}, {2, 4, 1}, MASUCC, 0, {3, 3, 1}, {2, 2, 0}},
        {"parallel, beside and along an edge", {-1, 3, 1}, {1, 3, 1}, MAPARALLEL, 0, {2, 3, 1}, {2, 2, 0}},
        {"in the plane, across the face", {-1, 1, 0}, {1, 1, 0}, MAPARALLEL, 1, {2, 1, 0}, {2, 1, 0}},
        {"zero length above the interior", {1, 1, 2}, {1, 1, 2}, MADGNRT, 0, {1, 1, 2}, {1, 1, 0}},
        {"zero length on the face", {1, 1, 0}, {1, 1, 0}, MADGNRT, 1, {1, 1, 0}, {1, 1, 0}},
        {"zero length outside", {3, 1, 2}, {3, 1, 2}, MASUCC, 0, {3, 1, 2}, {2, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LineFaceResult r = line_face(c.s, c.e, square);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.st, c.code);
        EXPECT_EQ(r.hit, c.hit);
        expect_point(r.on_line, c.on_line, 1e-12);
        expect_point(r.on_face, c.on_face, 1e-12);
    }
}

// Lines crossing the plane of a placed pentagon outside it, and lines
// parallel to it: the distance found is that of a dense sampling of the
// face (interior and edges), never more.
TEST(LineFace, NoFartherThanDenseSamplingOfTheFace) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Point3> local;
    for (int i = 0; i < 5; ++i) local.push_back({std::cos(2 * kPi * i / 5), 1.3 * std::sin(2 * kPi * i / 5), 0.0});
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Placement pl({u(rng), u(rng), u(rng)}, 3 * u(rng), {5 * u(rng), 5 * u(rng), 5 * u(rng)});
        std::vector<Point3> world;
        for (const Point3 &p : local) world.push_back(pl.to_world(p));
        const Face face(world);
        // Samples of the face: the convex pentagon as fans from the centre.
        std::vector<Point3> samples;
        const int n = 60;
        for (int k = 0; k < 5; ++k) {
            const Point3 a = local[static_cast<size_t>(k)], b = local[static_cast<size_t>((k + 1) % 5)];
            for (int i = 0; i <= n; ++i) {
                for (int j = 0; i + j <= n; ++j) {
                    const double fa = static_cast<double>(i) / n, fb = static_cast<double>(j) / n;
                    samples.push_back(pl.to_world(add(mul(a, fa), mul(b, fb))));
                }
            }
        }
        const bool parallel = trial % 2 == 1;
        const Point3 s = pl.to_world({2 * u(rng), 2 * u(rng), 1.5 * u(rng)});
        Point3 d{u(rng), u(rng), parallel ? 0.0 : u(rng)};
        const Point3 e = pl.to_world(add(pl.to_local(s), d));
        const LineFaceResult r = line_face(s, e, face);
        ASSERT_EQ(r.ok, 1);
        const Point3 dw = sub(e, s);
        double brute = INFINITY;
        for (const Point3 &p : samples) brute = std::min(brute, line_dist(p, s, dw));
        const double found = dist(r.on_line, r.on_face);
        // Sample spacing of the fans: below 1.3 / 60 in the face.
        EXPECT_LE(found, brute + 1e-9);
        EXPECT_GE(found, brute - 0.03);
        // The point on the face lies in its plane.
        EXPECT_LT(std::fabs(pl.to_local(r.on_face).z), 1e-9);
    }
}

// ---- point and box ----

TEST(PointBox, SpecialPositions) {
    const LocalBoxRec cube = make_box(kIdentity, {0, 0, 0}, {2, 2, 2});
    struct Case {
        const char *name;
        Point3 pt;
        StatusWord code;
        Point3 want;
    };
    const Case cases[] = {
        {"centre: six faces tie, the bottom's answer", {1, 1, 1}, MAMULTSOLN, {1, 1, 0}},
        {"nearest the top", {1.2, 0.7, 1.9}, MASUCC, {1.2, 0.7, 2}},
        {"nearest side x0, inside", {0.25, 1.1, 0.9}, MASUCC, {0, 1.1, 0.9}},
        {"outside beyond a corner", {3, -1, 4}, MASUCC, {2, 0, 2}},
        {"on an edge", {2, 2, 1}, MASUCC, {2, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 out = kSentinelPt;
        StatusWord st = 0;
        EXPECT_EQ(MAptlbproj(&st, &c.pt, &cube, &out), 1);
        EXPECT_EQ(st, c.code);
        expect_point(out, c.want, 1e-14);
    }

    // A box with low equal to high is its mapped corner.
    const Placement pl({1, 2, 3}, 0.7, {10, -4, 2});
    const LocalBoxRec point = make_box(pl, {1, 2, 3}, {1, 2, 3});
    const Point3 q{0, 0, 0};
    Point3 out = kSentinelPt;
    StatusWord st = 0;
    EXPECT_EQ(MAptlbproj(&st, &q, &point, &out), 1);
    EXPECT_EQ(st, MADGNRT);
    expect_point(out, pl.to_world({1, 2, 3}), 1e-13);
}

// Random placed boxes, points inside and outside: the answer lies on the
// surface and is never farther than the nearest point of a fine grid on
// the six faces (and closer than it by at most the grid's half diagonal).
TEST(PointBox, AgreesWithAGridOnTheSurface) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 120;
    for (double shift : {3.0, 1000.0}) {
        for (int trial = 0; trial < 24; ++trial) {
            SCOPED_TRACE(::testing::Message() << "shift " << shift << ", trial " << trial);
            const Placement pl({u(rng), u(rng), u(rng)}, 3 * u(rng), {shift * u(rng), shift * u(rng), shift * u(rng)});
            const Point3 lo{u(rng), u(rng), u(rng)};
            const Point3 hi{lo.x + 0.2 + 2 * (u(rng) + 1), lo.y + 0.2 + (u(rng) + 1), lo.z + 0.2 + 1.5 * (u(rng) + 1)};
            const LocalBoxRec box = make_box(pl, lo, hi);
            const std::vector<Point3> grid = surface_grid(pl, lo, hi, n);
            const double h = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / n;
            for (int q = 0; q < 4; ++q) {
                const Point3 pt = pl.to_world({lo.x + (hi.x - lo.x) * (0.5 + 0.9 * u(rng)),
                                               lo.y + (hi.y - lo.y) * (0.5 + 0.9 * u(rng)),
                                               lo.z + (hi.z - lo.z) * (0.5 + 0.9 * u(rng))});
                Point3 out = kSentinelPt;
                StatusWord st = 0;
                ASSERT_EQ(MAptlbproj(&st, &pt, &box, &out), 1);
                EXPECT_TRUE(st == MASUCC || st == MAMULTSOLN) << st;
                EXPECT_LT(off_surface(pl, lo, hi, out), 1e-12 * shift);
                double brute = INFINITY;
                for (const Point3 &g : grid) brute = std::min(brute, dist(g, pt));
                const double found = dist(out, pt);
                EXPECT_LE(found, brute + 1e-12 * shift);
                EXPECT_GE(found, brute - h);
            }
        }
    }
}

TEST(PointBox, PlacementSendingACornerToInfinityFails) {
    LocalBoxRec box = make_box(kIdentity, {0, 0, 0}, {1, 1, 1});
    box.xform[12] = 1.0;  // w = x + 1: zero at x = -1
    box.low.x = -1.0;
    const Point3 pt{0, 0, 0};
    Point3 out = kSentinelPt;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAptlbproj(&st, &pt, &box, &out), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAptlbproj"}));
}

// ---- line and box ----

struct LineBoxResult {
    Point3 on_line = kSentinelPt, on_box = kSentinelPt;
    double t = kSentinel;
    StatusWord st = 0;
    int16_t ok = -1;
};

LineBoxResult line_box(Point3 s, Point3 e, const LocalBoxRec &box) {
    LineBoxResult r;
    const LineRec line{&s, &e};
    r.ok = MAlnlbproj(&r.st, &line, &box, &r.on_line, &r.on_box, &r.t);
    if (r.ok != 0) expect_point(r.on_line, add(s, mul(sub(e, s), r.t)), 1e-9);
    return r;
}

class LineBox : public ::testing::Test {
protected:
    void SetUp() override { BSresetpars(); }
    void TearDown() override { BSresetpars(); }
};

// Random lines against random placed boxes: the pair found is on the line
// and on the surface, and never farther apart than the line's distance to
// the nearest point of a fine surface grid.
TEST_F(LineBox, AgreesWithAGridOnTheSurface) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 120;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Placement pl({u(rng), u(rng), u(rng)}, 3 * u(rng), {4 * u(rng), 4 * u(rng), 4 * u(rng)});
        const Point3 lo{u(rng), u(rng), u(rng)};
        const Point3 hi{lo.x + 0.3 + (u(rng) + 1), lo.y + 0.3 + (u(rng) + 1), lo.z + 0.3 + (u(rng) + 1)};
        const LocalBoxRec box = make_box(pl, lo, hi);
        const std::vector<Point3> grid = surface_grid(pl, lo, hi, n);
        const double h = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / n;
        // Every third line runs parallel to a face.
        const Point3 s = pl.to_world({lo.x + 3 * u(rng), lo.y + 3 * u(rng), lo.z + 3 * u(rng)});
        Point3 d{u(rng), u(rng), u(rng)};
        if (trial % 3 == 0) d.z = 0.0;
        const Point3 e = pl.to_world(add(pl.to_local(s), d));
        const LineBoxResult r = line_box(s, e, box);
        ASSERT_EQ(r.ok, 1);
        EXPECT_LT(off_surface(pl, lo, hi, r.on_box), 1e-9);
        double brute = INFINITY;
        for (const Point3 &g : grid) brute = std::min(brute, line_dist(g, s, sub(e, s)));
        const double found = dist(r.on_line, r.on_box);
        EXPECT_LE(found, brute + 1e-9);
        EXPECT_GE(found, brute - h);

        // The squared distance routine agrees.
        const LineRec line{const_cast<Point3 *>(&s), const_cast<Point3 *>(&e)};
        double d2 = kSentinel;
        StatusWord st = 0;
        ASSERT_EQ(MAlnlb2dis(&st, &line, &box, &d2), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(d2, found * found, 1e-12);
    }
}

TEST_F(LineBox, DegenerateBoxesAndLines) {
    const Placement pl({0.3, -1, 2}, 1.1, {2, 3, -1});
    const Point3 s{0, 0, 0}, e{1, 2, 2};
    // A box that is a point: the foot of its mapped corner on the line.
    {
        const LocalBoxRec box = make_box(pl, {1, 1, 1}, {1, 1, 1});
        const LineBoxResult r = line_box(s, e, box);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.st, MADGNRT);
        const Point3 c = pl.to_world({1, 1, 1});
        expect_point(r.on_box, c, 1e-12);
        EXPECT_NEAR(r.t, dot(c, e) / dot(e, e), 1e-12);
    }
    // Boxes that are segments along each local axis: the closest points of
    // the line and the segment, the point on the box within the segment.
    const Point3 lows[3] = {{-1, 0.5, 0.5}, {0.5, -1, 0.5}, {0.5, 0.5, -1}};
    const Point3 highs[3] = {{3, 0.5, 0.5}, {0.5, 3, 0.5}, {0.5, 0.5, 3}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE("segment along local axis " + std::to_string(axis));
        const LocalBoxRec box = make_box(pl, lows[axis], highs[axis]);
        const Point3 ls{5, -3, 1}, le{5.5, -2, 4};
        const LineBoxResult r = line_box(ls, le, box);
        ASSERT_EQ(r.ok, 1);
        const Point3 a = pl.to_world(lows[axis]), b = pl.to_world(highs[axis]);
        double brute = INFINITY;
        for (int i = 0; i <= 20000; ++i) brute = std::min(brute, line_dist(add(a, mul(sub(b, a), i / 20000.0)), ls, sub(le, ls)));
        EXPECT_NEAR(dist(r.on_line, r.on_box), brute, 1e-6);
        EXPECT_NEAR(dist(a, r.on_box) + dist(r.on_box, b), dist(a, b), 1e-12);
    }
    // A line shorter than the square root of tolerance B is its start.
    {
        const LocalBoxRec box = make_box(kIdentity, {0, 0, 0}, {1, 1, 1});
        const Point3 ss{0.5, 0.5, 3}, se{0.5, 0.5 + 1e-6, 3};
        const LineBoxResult r = line_box(ss, se, box);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.st, MADGNRT);
        EXPECT_EQ(r.t, 0.0);
        expect_point(r.on_line, ss);
        expect_point(r.on_box, {0.5, 0.5, 1}, 1e-14);
    }
}

// A line beside a box edge and parallel to it is equally near along the
// whole edge: two faces answer at the same distance with different points.
TEST_F(LineBox, EqualAnswersOfTwoFacesAreReported) {
    const LocalBoxRec cube = make_box(kIdentity, {0, 0, 0}, {2, 2, 2});
    const LineBoxResult r = line_box({-1, -1, -1}, {-1, -1, 3}, cube);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.st, MAMULTSOLN);
    EXPECT_NEAR(dist(r.on_line, r.on_box), std::sqrt(2.0), 1e-14);
    EXPECT_EQ(r.on_box.x, 0.0);
    EXPECT_EQ(r.on_box.y, 0.0);
    EXPECT_TRUE(r.on_box.z >= 0.0 && r.on_box.z <= 2.0) << r.on_box.z;
}

// Tolerance B is read at every call: raising it turns the same line into
// a degenerate one.
TEST_F(LineBox, ReadsTheKernelTolerancesAtEveryCall) {
    const LocalBoxRec box = make_box(kIdentity, {0, 0, 0}, {1, 1, 1});
    const Point3 s{0.2, 0.5, 3}, e{0.25, 0.5, 3};
    LineBoxResult r = line_box(s, e, box);
    EXPECT_EQ(r.st, MAPARALLEL);  // parallel over the top face
    int32_t rc = 0;
    BSchangepar(&rc, BSPAR_DIST_TOL2, 0.01);
    ASSERT_EQ(rc, 0);
    r = line_box(s, e, box);
    EXPECT_EQ(r.st, MADGNRT);
    expect_point(r.on_line, s);
    expect_point(r.on_box, {0.2, 0.5, 1}, 1e-14);
}

// Tolerance A too: a thin box that a line crosses (two faces at distance
// 0, MAMULTSOLN) becomes a segment once A exceeds two of its extents, and
// is a box again when A comes back.
TEST_F(LineBox, ReadsToleranceAAtEveryCall) {
    const LocalBoxRec rod = make_box(kIdentity, {0, 0, 0}, {1, 1e-3, 1e-3});
    const Point3 s{0.5, 0.0005, -1}, e{0.5, 0.0005, 1};
    LineBoxResult r = line_box(s, e, rod);
    EXPECT_EQ(r.st, MAMULTSOLN);
    expect_point(r.on_box, {0.5, 0.0005, 0.0}, 1e-15);  // the bottom face's answer
    int32_t rc = 0;
    BSchangepar(&rc, BSPAR_ZERO_LENGTH, 1e-2);
    ASSERT_EQ(rc, 0);
    r = line_box(s, e, rod);
    EXPECT_EQ(r.st, MASUCC);
    expect_point(r.on_box, {0.5, 0.0005, 0.0005}, 1e-15);  // on the diagonal from low to high
    BSresetpars();
    r = line_box(s, e, rod);
    EXPECT_EQ(r.st, MAMULTSOLN);
}

// A flat box (z0 = z1) is its bottom face alone: the answer is that of the
// face itself.
TEST_F(LineBox, FlatBoxIsItsBottomFace) {
    const Placement pl({1, 1, 0}, 0.4, {1, 2, 3});
    const LocalBoxRec box = make_box(pl, {0, 0, 0.5}, {2, 1, 0.5});
    const Point3 local[4] = {{0, 0, 0.5}, {2, 0, 0.5}, {2, 1, 0.5}, {0, 1, 0.5}};
    std::vector<Point3> world;
    for (const Point3 &p : local) world.push_back(pl.to_world(p));
    const Face face(world);
    const Point3 cases[][2] = {{{3, 3, 3}, {2, 2, 5}}, {{-1, 0, 4}, {0, 1, 4.2}}, {{1, 2.5, 3.5}, {1.3, 2.6, 2}}};
    for (const auto &c : cases) {
        const LineBoxResult r = line_box(c[0], c[1], box);
        const LineFaceResult f = line_face(c[0], c[1], face);
        ASSERT_EQ(r.ok, 1);
        ASSERT_EQ(f.ok, 1);
        expect_point(r.on_line, f.on_line, 1e-12);
        expect_point(r.on_box, f.on_face, 1e-12);
        EXPECT_NEAR(r.t, f.t, 1e-12);
    }

    // Over a flat box the one answer keeps MASUCC (the first answer's own
    // status is not passed on); a box 1e-9 thick has a top face whose
    // parallel answer ties and brings MAPARALLEL.
    const Point3 s{-1, 0.5, 2}, e{3, 0.5, 2};
    LineBoxResult r = line_box(s, e, make_box(kIdentity, {0, 0, 0.5}, {2, 1, 0.5}));
    EXPECT_EQ(r.st, MASUCC);
    expect_point(r.on_box, {2, 0.5, 0.5}, 1e-15);
    r = line_box(s, e, make_box(kIdentity, {0, 0, 0.5}, {2, 1, 0.5 + 1e-9}));
    EXPECT_EQ(r.st, MAPARALLEL);
}

TEST_F(LineBox, FailureWhenTheCornersCannotBeMapped) {
    LocalBoxRec box = make_box(kIdentity, {-1, 0, 0}, {1, 1, 1});
    box.xform[12] = 1.0;  // the corners at x = -1 go to infinity
    const Point3 s{0, 0, 5}, e{1, 0, 5};
    const LineRec line{const_cast<Point3 *>(&s), const_cast<Point3 *>(&e)};
    double d2 = kSentinel;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAlnlb2dis(&st, &line, &box, &d2), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(d2, kSentinel);
    const std::vector<TraceEntry> e1 = log.entries();
    ASSERT_GE(e1.size(), 2u);
    EXPECT_EQ(e1[e1.size() - 2], (TraceEntry{MAFAIL, "MAlnlbproj"}));
    EXPECT_EQ(e1.back(), (TraceEntry{MAFAIL, "MAlnlb2dis"}));
}

}  // namespace
