// Segments as order-2 curves: every header field, exactly the array sizes
// of a segment, the weights pointer, and points taken from the curve's own
// pole array.
#include <cstdint>

#include <gtest/gtest.h>

#include "geokern/geokern.h"
#include "status_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::TraceLog;

// A curve header with oversized sentinel-filled arrays and garbage scalars.
struct CurveFixture {
    Point3 poles[4];
    double knots[6];
    double weights[2] = {kSentinel, kSentinel};
    double boundaries[2] = {kSentinel, kSentinel};
    // The header points into this object's own arrays, so a copied fixture would still refer to
    // the arrays of the original; keep each one as a local.
    BspCurve c{};

    // Each scalar starts at a value that expect_segment rejects, such as order 7 against 2 or
    // is_planar 0 against 1, so a field the call forgets to set shows up as a failure.
    CurveFixture() {
        for (auto &p : poles) p = {kSentinel, kSentinel, kSentinel};
        for (double &k : knots) k = kSentinel;
        c.order = 7;
        c.is_periodic = 1;
        c.is_nonuniform = 1;
        c.pole_count = 9;
        c.poles = poles;
        c.knot_count = 16;
        c.knots = knots;
        c.is_rational = 1;
        c.weights = weights;
        c.is_planar = 0;
        c.is_closed = 1;
        c.boundary_count = 1;
        c.boundaries = boundaries;
    }

    void expect_segment(const Point3 &a, const Point3 &b) const {
        EXPECT_EQ(c.order, 2);
        EXPECT_EQ(c.is_periodic, 0);
        EXPECT_EQ(c.is_nonuniform, 0);
        EXPECT_EQ(c.pole_count, 2);
        EXPECT_EQ(c.knot_count, 4);
        EXPECT_EQ(c.is_rational, 0);
        // The constructor set this pointer, so null here proves the call cleared it.
        EXPECT_EQ(c.weights, nullptr);
        EXPECT_EQ(c.is_planar, 1);
        EXPECT_EQ(c.is_closed, 0);
        EXPECT_EQ(c.boundary_count, 0);
        EXPECT_EQ(c.poles, poles);
        EXPECT_EQ(c.knots, knots);
        EXPECT_EQ(c.boundaries, boundaries);  // the caller's pointer stays
        // Exact equality is intended: coordinates must arrive as copies, without rounding.
        EXPECT_EQ(poles[0].x, a.x);
        EXPECT_EQ(poles[0].y, a.y);
        EXPECT_EQ(poles[0].z, a.z);
        EXPECT_EQ(poles[1].x, b.x);
        EXPECT_EQ(poles[1].y, b.y);
        EXPECT_EQ(poles[1].z, b.z);
        // The knot count is poles plus order, 2 + 2 = 4, with both end knots doubled so that the
        // parameter runs from 0 to 1.
        const double want_knots[4] = {0.0, 0.0, 1.0, 1.0};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(knots[i], want_knots[i]);
        // Nothing beyond 2 poles and 4 knots is written; the weights are not.
        for (int i = 2; i < 4; ++i) EXPECT_EQ(poles[i].x, kSentinel);
        // These checks need kSentinel to equal itself, so it can't be a NaN.
        for (int i = 4; i < 6; ++i) EXPECT_EQ(knots[i], kSentinel);
        EXPECT_EQ(weights[0], kSentinel);
        EXPECT_EQ(boundaries[0], kSentinel);
    }
};

TEST(Segments, TwoPointsToCurve) {
    const struct {
        const char *name;
        Point3 a, b;
    } cases[] = {
        {"generic", {0.0, 0.0, 0.0}, {1.0, 2.0, 3.0}},
        {"equal points: zero length, not closed", {4.0, -5.0, 6.0}, {4.0, -5.0, 6.0}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Created before the call, so that a trace entry written on the success path would be
        // counted.
        TraceLog log;
        CurveFixture fx;
        StatusWord st = 0;
        EXPECT_EQ(MA2pttobc(&st, &k.a, &k.b, &fx.c), 1);
        EXPECT_STATUS(st, MASUCC);
        EXPECT_EQ(log.count(), 0);
        fx.expect_segment(k.a, k.b);
    }
}

TEST(Segments, PointsFromTheCurvesOwnPoles) {
    CurveFixture fx;
    fx.poles[0] = {1.0, 2.0, 3.0};
    fx.poles[1] = {4.0, 5.0, 6.0};
    StatusWord st = 0;
    // The inputs are the output poles crosswise. Writing pole 0 before reading the second point
    // would leave (4, 5, 6) in both poles.
    EXPECT_EQ(MA2pttobc(&st, &fx.poles[1], &fx.poles[0], &fx.c), 1);
    // Literals are needed here, because the original poles have been overwritten.
    fx.expect_segment({4.0, 5.0, 6.0}, {1.0, 2.0, 3.0});
}

TEST(Segments, LineRecordToCurve) {
    CurveFixture fx;
    Point3 s{-1.0, 0.5, 2.0}, e{3.0, -4.0, 0.0};
    // The record holds the addresses of s and e, start first.
    const LineRec line{&s, &e};
    StatusWord st = 0;
    EXPECT_EQ(MAlstobc(&st, &line, &fx.c), 1);
    EXPECT_STATUS(st, MASUCC);
    fx.expect_segment(s, e);
}

}  // namespace
