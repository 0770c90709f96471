// The Akima history of six points, the Hermite cubic of its middle segment
// and that cubic as a Bezier curve.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/bspline.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::kSentinel;

struct History {
    double lengths[5];
    Point3 slopes[5];
    Point3 tangents[2];
};

History gen(const Point3 (&p)[6]) {
    History h{};
    StatusWord st = 0;
    EXPECT_EQ(MAcsgenhist(&st, p, h.lengths, h.slopes, h.tangents), 1);
    EXPECT_EQ(st, MASUCC);
    return h;
}

// Cubic of one coordinate row (cubic, quadratic, linear, constant) and its
// derivative at L.
double cubic(const double *row, double L) { return ((row[0] * L + row[1]) * L + row[2]) * L + row[3]; }
double cubic_d(const double *row, double L) { return (3.0 * row[0] * L + 2.0 * row[1]) * L + row[2]; }

struct Bezier {
    Point3 poles[5];
    double knots[9];
    double weight_slot = kSentinel;
    BspCurve c{};
    Bezier() {
        for (Point3 &p : poles) p = {kSentinel, kSentinel, kSentinel};
        for (double &k : knots) k = kSentinel;
        c.order = -1;
        c.is_planar = 7;
        c.boundary_count = 7;
        c.poles = poles;
        c.knots = knots;
        c.weights = &weight_slot;
    }
    Bezier(const Bezier &) = delete;
};

void to_bezier(const double (&coeffs)[12], double d, Bezier &b) {
    StatusWord st = 0;
    ASSERT_EQ(MAcstobez(&st, coeffs, &d, &b.c), 1);
    EXPECT_EQ(st, MASUCC);
}

Point3 bezier_at(const Point3 *b, double t) {
    const double s = 1.0 - t;
    const double c0 = s * s * s, c1 = 3 * s * s * t, c2 = 3 * s * t * t, c3 = t * t * t;
    return {c0 * b[0].x + c1 * b[1].x + c2 * b[2].x + c3 * b[3].x, c0 * b[0].y + c1 * b[1].y + c2 * b[2].y + c3 * b[3].y,
            c0 * b[0].z + c1 * b[1].z + c2 * b[2].z + c3 * b[3].z};
}

TEST(CubicHistory, EvenStepsOnALineGiveTheLineInThirds) {
    const Point3 dir{2.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0};
    Point3 p[6];
    for (int i = 0; i < 6; ++i) p[i] = {1.0 + 3.0 * i * dir.x, -2.0 + 3.0 * i * dir.y, 3.0 * i * dir.z};
    const History h = gen(p);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(h.lengths[i], 3.0, 1e-14) << i;
        expect_point(h.slopes[i], dir, 1e-15);
    }
    expect_point(h.tangents[0], dir, 1e-15);
    expect_point(h.tangents[1], dir, 1e-15);

    double coeffs[12];
    StatusWord st = 0;
    ASSERT_EQ(MAcspoly(&st, &p[2], h.lengths, h.tangents, coeffs), 1);
    EXPECT_EQ(st, MASUCC);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(coeffs[4 * c], 0.0, 1e-15);
        EXPECT_NEAR(coeffs[4 * c + 1], 0.0, 1e-15);
    }
    Bezier b;
    to_bezier(coeffs, h.lengths[2], b);
    for (int i = 0; i < 4; ++i) {
        const double f = i / 3.0;
        expect_point(b.poles[i], {p[2].x + f * (p[3].x - p[2].x), p[2].y + f * (p[3].y - p[2].y),
                                  p[2].z + f * (p[3].z - p[2].z)},
                     1e-14);
    }
}

// Hand-worked Akima tangents: a repeated point (a zero chord has a zero
// slope), a right-angle corner where both weights vanish (the mean of the
// two slopes), a corner two chords back, which the point's tangent does
// not feel, and a corner one chord back, which turns it to the straight
// side.
TEST(CubicHistory, AkimaTangentsAtRepeatedPointsAndCorners) {
    struct Case {
        const char *name;
        Point3 p[6];
        double len1;
        Point3 slope1;
        Point3 t2, t3;
    };
    const Case cases[] = {
        {"repeated point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 0.0, {0, 0, 0},
         {1, 0, 0}, {1, 0, 0}},
        {"corner at P2", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}}, 1.0, {1, 0, 0},
         {0.5, 0.5, 0}, {0, 1, 0}},
        {"corner two chords back", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}}, 1.0,
         {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"corner at P1, straight after P2", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {4, 5, 0}, {7, 9, 0}, {9, 9, 0}}, 1.0,
         {1, 0, 0}, {0.6, 0.8, 0}, {0.6, 0.8, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const History h = gen(c.p);
        EXPECT_EQ(h.lengths[1], c.len1);
        expect_point(h.slopes[1], c.slope1);
        expect_point(h.tangents[0], c.t2, 1e-15);
        expect_point(h.tangents[1], c.t3, 1e-15);
    }
}

TEST(CubicHistory, UpdatingEqualsRestartingOnTheShiftedPoints) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-5.0, 5.0);
    std::vector<Point3> stream(12);
    for (Point3 &q : stream) q = {coord(rng), coord(rng), coord(rng)};
    stream[7] = stream[6];  // a repeated point passes through the window
    Point3 w[6];
    std::copy(stream.begin(), stream.begin() + 6, w);
    History h = gen(w);
    for (size_t next = 6; next < stream.size(); ++next) {
        SCOPED_TRACE("new point " + std::to_string(next));
        StatusWord st = 0;
        ASSERT_EQ(MAcsupdhist(&st, &stream[next - 1], &stream[next], h.lengths, h.slopes, h.tangents), 1);
        EXPECT_EQ(st, MASUCC);
        Point3 shifted[6];
        std::copy(stream.begin() + static_cast<long>(next) - 5, stream.begin() + static_cast<long>(next) + 1, shifted);
        const History fresh = gen(shifted);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(h.lengths[i], fresh.lengths[i]);
            expect_point(h.slopes[i], fresh.slopes[i]);
        }
        expect_point(h.tangents[0], fresh.tangents[0]);
        expect_point(h.tangents[1], fresh.tangents[1]);
    }
}

// Points on a circle: the cubic runs from P2 to P3 with the Akima tangents
// as its chord-length derivatives, its Bezier form has the same ends and
// end tangents, and it stays close to the circle.
TEST(CubicHistory, SegmentOnACircleInterpolatesWithTheAkimaTangents) {
    const double r = 3.0;
    const Point3 centre{1.0, -2.0, 0.5};
    Point3 p[6];
    const double step = 0.35;
    for (int i = 0; i < 6; ++i) {
        const double a = 0.2 + step * i;
        p[i] = {centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z};
    }
    const History h = gen(p);
    double coeffs[12];
    StatusWord st = 0;
    ASSERT_EQ(MAcspoly(&st, &p[2], h.lengths, h.tangents, coeffs), 1);
    const double d = h.lengths[2];
    const double ends[2][3] = {{p[2].x, p[2].y, p[2].z}, {p[3].x, p[3].y, p[3].z}};
    const double tan[2][3] = {{h.tangents[0].x, h.tangents[0].y, h.tangents[0].z},
                              {h.tangents[1].x, h.tangents[1].y, h.tangents[1].z}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(cubic(&coeffs[4 * c], 0.0), ends[0][c], 1e-14);
        EXPECT_NEAR(cubic(&coeffs[4 * c], d), ends[1][c], 1e-13);
        EXPECT_NEAR(cubic_d(&coeffs[4 * c], 0.0), tan[0][c], 1e-14);
        EXPECT_NEAR(cubic_d(&coeffs[4 * c], d), tan[1][c], 1e-13);
    }

    Bezier b;
    to_bezier(coeffs, d, b);
    EXPECT_EQ(b.c.order, 4);
    EXPECT_EQ(b.c.pole_count, 4);
    EXPECT_EQ(b.c.knot_count, 8);
    EXPECT_EQ(b.c.is_rational, 0);
    EXPECT_EQ(b.c.is_periodic, 0);
    EXPECT_EQ(b.c.is_nonuniform, 0);
    EXPECT_EQ(b.c.is_planar, 0);  // not planar even for coplanar points
    EXPECT_EQ(b.c.is_closed, 0);
    EXPECT_EQ(b.c.boundary_count, 0);
    EXPECT_EQ(b.c.weights, &b.weight_slot);
    EXPECT_EQ(b.weight_slot, kSentinel);
    EXPECT_EQ(std::vector<double>(b.knots, b.knots + 9), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1, kSentinel}));
    EXPECT_EQ(b.poles[4].x, kSentinel);
    expect_point(b.poles[0], p[2], 1e-14);
    expect_point(b.poles[3], p[3], 1e-13);
    // dB/dt = d dC/dL: 3 (b1 - b0) = d tA and 3 (b3 - b2) = d tB.
    expect_point({3 * (b.poles[1].x - b.poles[0].x), 3 * (b.poles[1].y - b.poles[0].y), 3 * (b.poles[1].z - b.poles[0].z)},
                 {d * h.tangents[0].x, d * h.tangents[0].y, d * h.tangents[0].z}, 1e-13);
    expect_point({3 * (b.poles[3].x - b.poles[2].x), 3 * (b.poles[3].y - b.poles[2].y), 3 * (b.poles[3].z - b.poles[2].z)},
                 {d * h.tangents[1].x, d * h.tangents[1].y, d * h.tangents[1].z}, 1e-13);
    // The segment keeps far closer to the circle than its chord does
    // (whose sagitta is r (1 - cos(step / 2))).
    double worst = 0.0;
    for (int i = 0; i <= 50; ++i) {
        const Point3 q = bezier_at(b.poles, i / 50.0);
        worst = std::max(worst, std::fabs(std::hypot(q.x - centre.x, q.y - centre.y) - r));
    }
    EXPECT_LT(worst, 0.1 * r * (1.0 - std::cos(step / 2.0))) << worst;
}

TEST(CubicHistory, ZeroChordGivesAConstantSegment) {
    const Point3 ends[2] = {{1, 2, 3}, {1, 2, 3}};
    const double lengths[5] = {1, 1, 0, 1, 1};
    const Point3 tangents[2] = {{1, 0, 0}, {0, 1, 0}};
    double coeffs[12];
    StatusWord st = 0;
    ASSERT_EQ(MAcspoly(&st, ends, lengths, tangents, coeffs), 1);
    const double want[12] = {0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(coeffs[i], want[i]) << i;
    Bezier b;
    to_bezier(coeffs, 0.0, b);
    for (int i = 0; i < 4; ++i) expect_point(b.poles[i], ends[0]);
}

}  // namespace
