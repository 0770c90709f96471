// Conic analysis recovers the conic a curve was converted from: full
// circles and ellipses in the 7-pole form, quarter and partial arcs, placed
// anywhere in space; degenerate and non-elliptic forms are told apart.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "splinecore/splinecore.h"

namespace {

using bstest::Curve;
using bstest::dist;

// Most curves here start as a unit circle or arc, which to_ellipse turns, stretches and places in
// a tilted frame; analyse then hands the curve to BSconicprp and gathers its outputs in an
// Analysis. The test compares those outputs with the radii and axes the curve was built from. The
// two later tests feed collapsed circles and hand-written poles, to pin down which curves still
// count as ellipses and which result code and kind the others get. BSresetpars runs before the
// first analysis in each test.
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point3 unit(const Point3 &a) {
    const double l = std::hypot(a.x, a.y, a.z);
    return {a.x / l, a.y / l, a.z / l};
}
Point3 cross(const Point3 &a, const Point3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scales the local (weighted) poles of a unit-circle form to the ellipse
// (r1 along x, r2 along y) rotated to start at angle s, as a conversion
// from an arc record does, then places it in the world frame.
void to_ellipse(Curve &o, double r1, double r2, double s, const Point3 &origin,
                const Point3 axes[3]) {
    // The turn and the stretch are linear with no offset, so they act correctly on poles already
    // multiplied by their weights. The turn must come first: stretching first would tilt the
    // ellipse's axes away from x and y, and the expected axes would no longer hold.
    for (Point3 &p : o.poles) {
        const double x = p.x * std::cos(s) - p.y * std::sin(s);
        const double y = p.x * std::sin(s) + p.y * std::cos(s);
        p = {x * r1, y * r2, p.z};
    }
    const double one = 1.0;
    int32_t rc = -1;
    // Source and destination are the same curve, so the placement is done in place; the scale of 1
    // leaves the radii as set above.
    ASSERT_EQ(BScvntoo(&rc, &origin, axes, &one, &o.c, &o.c), 1);
}

// The -1 defaults mark outputs that were not written; the tests for non-elliptic curves rely on s1
// still being -1 after the call.
struct Analysis {
    int32_t rc = -1;
    int32_t kind = -1;
    Point3 centre{}, normal{}, dir{}, aend{}, aend2{}, bend{}, start{};
    double s1 = -1, s2 = -1;
};

Analysis analyse(const BspCurve &c) {
    Analysis a;
    BSconicprp(&c, &a.kind, &a.centre, &a.s1, &a.s2, &a.normal, &a.dir, &a.aend, &a.aend2, &a.bend,
               &a.start, &a.rc);
    return a;
}

TEST(BSconicprp, RecoversConvertedCirclesAndEllipses) {
    BSresetpars();
    const Point3 origin{3, -2, 5};
    // (1, 2, 2) has length 3, so the x axis is (1/3, 2/3, 2/3). Crossing it with world z gives a
    // perpendicular y axis, and the third axis completes a right-handed frame that lies along no
    // world axis.
    const Point3 ax = unit({1, 2, 2});
    const Point3 ay = unit(cross({0, 0, 1}, ax));
    const Point3 axes[3] = {ax, ay, cross(ax, ay)};
    struct Case {
        const char *name;
        int form;  // 0 full circle (7 poles), 1 quarter, 2 arc by BSprepcarc (3 spans)
        double r1, r2, start;
        int32_t kind;
    };
    // A non-zero start moves the first point off the axis ends: radii 5 and 2 with start 0.4 begin
    // near (4.61, 0.78) in the local frame, so the axes cannot simply be read from the first pole.
    const std::vector<Case> cases = {
        {"full circle", 0, 2.0, 2.0, 0.0, BSCONIC_CIRCLE},
        {"full circle rotated start", 0, 0.5, 0.5, 1.1, BSCONIC_CIRCLE},
        {"full ellipse 3 x 1", 0, 3.0, 1.0, 0.0, BSCONIC_ELLIPSE},
        {"full ellipse 1 x 4 (major along y)", 0, 1.0, 4.0, 0.0, BSCONIC_ELLIPSE},
        {"ellipse arc rotated start", 0, 5.0, 2.0, 0.4, BSCONIC_ELLIPSE},
        {"quarter circle", 1, 1.5, 1.5, 0.0, BSCONIC_CIRCLE},
        {"quarter ellipse", 1, 2.0, 1.0, 0.0, BSCONIC_ELLIPSE},
        {"three-span arc of an ellipse", 2, 2.5, 1.25, 0.0, BSCONIC_ELLIPSE},
        {"large circle", 0, 1e4, 1e4, 0.0, BSCONIC_CIRCLE},
        {"very large circle, rotated start", 0, 1e8, 1e8, 0.3, BSCONIC_CIRCLE},
        {"small ellipse", 1, 2e-3, 1e-3, 0.0, BSCONIC_ELLIPSE},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Curve c;
        if (k.form == 0) {
            bstest::full_circle(c, 1.0);
        } else if (k.form == 1) {
            bstest::quarter_circle(c, 1.0);
        } else {
            Curve::room(c, 9, 12);
            // The end point lies at 240 degrees, counterclockwise about +z from (1, 0, 0), so
            // three equal spans cover 80 degrees each.
            const Point3 s{1, 0, 0}, cc{0, 0, 0}, e{-0.5, -0.8660254037844386, 0}, n{0, 0, 1};
            int32_t rc = -1;
            ASSERT_EQ(BSprepcarc(&rc, &s, &cc, &e, &n, &c.c, nullptr, nullptr), 1);
            ASSERT_EQ(c.c.pole_count, 7);
            // Room was made for 9 poles and 12 knots, but 7 and 10 are used. The vectors are cut
            // to that size because to_ellipse loops over the whole pole vector; shrinking does not
            // reallocate, so the pointers held in c.c stay valid.
            c.poles.resize(7);
            c.weights.resize(7);
            c.knots.resize(10);
        }
        to_ellipse(c, k.r1, k.r2, k.start, origin, axes);
        const Analysis a = analyse(c.c);
        ASSERT_EQ(a.rc, BSSUCC);
        EXPECT_EQ(a.kind, k.kind);
        const double big = std::fmax(k.r1, k.r2), small = std::fmin(k.r1, k.r2);
        // Lengths are compared relative to the larger radius: 1e-4 for the circle of radius 1e8,
        // 2e-15 for the small ellipse. The normal is a unit vector and gets a fixed bound.
        const double tol = 1e-12 * big;
        EXPECT_LE(dist(a.centre, origin), tol);
        EXPECT_NEAR(a.s1, big, tol);
        EXPECT_NEAR(a.s2, small, tol);
        EXPECT_LE(dist(a.normal, axes[2]), 1e-12);
        EXPECT_EQ(dist(a.aend, a.aend2), 0.0);
        EXPECT_LE(dist(a.start, c.poles[0]), tol);  // first weight is 1
        if (k.kind == BSCONIC_CIRCLE) {
            EXPECT_LE(dist(a.aend, a.start), tol);  // the axis end is the start point
        } else {
            // For radii 1 and 4 the major axis is the frame's y axis. Either end of an axis is
            // accepted, since the sign of its direction is not fixed.
            const Point3 major = k.r1 >= k.r2 ? axes[0] : axes[1];
            const Point3 plus = add(origin, mul(major, big)), minus = add(origin, mul(major, -big));
            EXPECT_LE(std::fmin(dist(a.aend, plus), dist(a.aend, minus)), tol);
            const Point3 minor = k.r1 >= k.r2 ? axes[1] : axes[0];
            const Point3 mp = add(origin, mul(minor, small)), mm = add(origin, mul(minor, -small));
            EXPECT_LE(std::fmin(dist(a.bend, mp), dist(a.bend, mm)), tol);
        }
    }
}

TEST(BSconicprp, CollapsedFormsAreDegenerateEllipses) {
    BSresetpars();
    // A full circle flattened onto its y axis: the segment from (0, -2) to
    // (0, 2), traced there and back.
    Curve flat;
    bstest::full_circle(flat, 2.0);
    // Only x is cleared, so y keeps its reach of 2 while the other half-axis becomes exactly zero.
    for (Point3 &p : flat.poles) p.x = 0.0;
    Analysis a = analyse(flat.c);
    ASSERT_EQ(a.rc, BSSUCC);
    EXPECT_EQ(a.kind, BSCONIC_ELLIPSE);
    EXPECT_NEAR(a.s1, 2.0, 1e-14);
    EXPECT_EQ(a.s2, 0.0);
    EXPECT_LE(dist(a.centre, {0, 0, 0}), 1e-14);
    EXPECT_NEAR(std::fabs(a.aend.y), 2.0, 1e-14);

    Curve dot;
    // With equal poles only the weights can tell the kind: 0.5 squared over 1 times 1 is 0.25,
    // below 1, which is the elliptic case.
    dot.set(3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0, 1, 1, 1}, {1, 0.5, 1});
    a = analyse(dot.c);
    ASSERT_EQ(a.rc, BSSUCC);
    EXPECT_EQ(a.kind, BSCONIC_ELLIPSE);
    EXPECT_EQ(a.s1, 0.0);
    EXPECT_EQ(a.s2, 0.0);
    EXPECT_LE(dist(a.centre, {1, 1, 1}), 1e-15);
}

TEST(BSconicprp, TellsOtherCurvesApart) {
    BSresetpars();
    struct Case {
        const char *name;
        std::vector<Point3> poles;
        std::vector<double> knots, weights;
        int order;
        int32_t rc, kind;
    };
    // For one quadratic span the kind follows from the squared middle weight over the product of
    // the end weights: 1 gives a parabola, 4 a hyperbola. The two arcs have centres (0, 0) and (0,
    // -1) with radii 1 and 2 and share a tangent where they meet, so only comparing the spans
    // shows that they differ.
    const std::vector<Case> cases = {
        {"parabola (weights 1, 1, 1)", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 1, 1}, 3,
         BSNOTELLIPSE, BSCONIC_PARABOLA},
        {"hyperbola (middle weight 2)", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 2, 1}, 3,
         BSNOTELLIPSE, BSCONIC_HYPERBOLA},
        {"two quarter arcs of different circles",
         {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-2, 1, 0}, {-2, -1, 0}},
         {0, 0, 0, 1, 1, 2, 2, 2},
         {1, std::sqrt(0.5), 1, std::sqrt(0.5), 1},
         3,
         BSNOTCONIC,
         -1},
        {"cubic", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}, 4,
         BSNOTCONIC, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Curve c;
        c.set(k.order, k.poles, k.knots, k.weights);
        const Analysis a = analyse(c.c);
        EXPECT_EQ(a.rc, k.rc);
        EXPECT_EQ(a.kind, k.kind);
        // A parabola or hyperbola still reports its kind, but no size is written for any of these
        // curves.
        EXPECT_EQ(a.s1, -1.0);
    }
}

}  // namespace
