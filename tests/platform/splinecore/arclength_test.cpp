// Arc length, midpoint and control-polygon length, against lengths known by
// construction (circles, a straight curve with uneven speed) and a fine
// polyline of an independent de Boor evaluation.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "splinecore/splinecore.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using bstest::Curve;
using bstest::dist;
using bstest::reference_point;

double arclen(const BspCurve &c, double a, double b, int32_t *rc_out = nullptr) {
    int32_t rc = -1;
    double len = gktest::kSentinel;
    const int16_t ok = BSarclength(&rc, &c, &a, &b, &len);
    if (rc_out != nullptr) *rc_out = rc;
    EXPECT_EQ(ok, rc == BSSUCC ? 1 : 0);
    return len;
}

// A straight cubic along x whose speed varies: x(u) runs from 0 to 7.
void uneven_line(Curve &o) {
    o.set(4, {{0, 0, 0}, {0.2, 0, 0}, {3, 0, 0}, {7, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
}

void space_cubic(Curve &o) {
    o.set(4, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}, {6, 1, 0}, {8, 2, 1}},
              {0, 0, 0, 0, 1, 2.5, 2.5, 4, 4, 4, 4}, {1, 2, 0.5, 1, 3, 1, 1});
}

TEST(BSarclength, FullCircleIsTwoPiR) {
    BSresetpars();
    for (double r : {1.0, 2.5, 1e-3, 1e4}) {
        SCOPED_TRACE(r);
        Curve c;
        bstest::full_circle(c, r);
        const double want = 2.0 * kPi * r;
        EXPECT_NEAR(arclen(c.c, 0.0, 1.0), want, 1e-12 * want);
        // Each 120-degree span is a third of it.
        EXPECT_NEAR(arclen(c.c, 1.0 / 3, 2.0 / 3), want / 3, 1e-12 * want);
        Curve q;
        bstest::quarter_circle(q, r);
        EXPECT_NEAR(arclen(q.c, 0.0, 1.0), want / 4, 1e-12 * want);
    }
}

TEST(BSarclength, StraightCurveLengthIsTheDistanceCovered) {
    BSresetpars();
    Curve c;
    uneven_line(c);
    for (double u : {0.0, 0.1, 0.5, 0.77, 1.0}) {
        SCOPED_TRACE(u);
        EXPECT_NEAR(arclen(c.c, 0.0, u), reference_point(c.c, u).x, 1e-13);
        EXPECT_NEAR(arclen(c.c, u, 0.0), reference_point(c.c, u).x, 1e-13);  // either order
    }
}

TEST(BSarclength, AgreesWithAFinePolylineAndAddsUp) {
    BSresetpars();
    Curve c;
    space_cubic(c);
    // Polyline of 400000 chords: its error is O(h^2) relative, ~1e-11.
    double poly = 0.0;
    Point3 prev = reference_point(c.c, 0.0);
    const int steps = 400000;
    for (int i = 1; i <= steps; ++i) {
        const Point3 p = reference_point(c.c, 4.0 * i / steps);
        poly += dist(p, prev);
        prev = p;
    }
    const double total = arclen(c.c, 0.0, 4.0);
    EXPECT_NEAR(total, poly, 1e-9 * poly);
    for (double u : {0.3, 1.0, 2.5, 3.9}) {
        EXPECT_NEAR(arclen(c.c, 0.0, u) + arclen(c.c, u, 4.0), total, 1e-12 * total);
    }
}

TEST(BSarclength, LooseToleranceStillWithinIt) {
    BSresetpars();
    Curve c;
    space_cubic(c);
    const double tight = arclen(c.c, 0.0, 4.0);
    int32_t rc = -1;
    BSchangepar(&rc, BSPAR_ARCLEN_TOL, 1e-4);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_NEAR(arclen(c.c, 0.0, 4.0), tight, 1e-4 * tight);
    BSresetpars();
}

// A space cubic whose spans differ in length by five orders of magnitude:
// the panel error estimate must not promise more than the Kronrod result
// delivers, so every requested tolerance holds against a far tighter one.
TEST(BSarclength, ToleranceHoldsOnSpansOfVeryDifferentLengths) {
    BSresetpars();
    Curve c;
    c.set(4,
          {{0.35524812374190184, 0.70381727023334717, 0.16602479583747942},
           {0.24518311211039423, 0.88987962286701272, -0.69661432036416926},
           {0.63939231898464444, 0.043495954009937998, -0.75712907486418501},
           {0.25129323561975836, 0.27022206618851552, -0.49149909164445571},
           {-0.67626591864025976, 0.16060221285396192, -0.15968886708646812},
           {0.78306533618857044, 0.28861620167731727, 0.62307056896920332},
           {-0.0860172726685835, -0.33830005441717081, 0.78642240089197935}},
          {0, 0, 0, 0, 0.0014015475668321682, 509.79288946612871, 509.79508856561279, 510.79508856561279,
           510.79508856561279, 510.79508856561279, 510.79508856561279});
    const double a = 0.0, b = 510.79508856561279;
    int32_t rc = -1;
    BSchangepar(&rc, BSPAR_ARCLEN_TOL, 1e-12);
    ASSERT_EQ(rc, BSSUCC);
    const double tight = arclen(c.c, a, b, &rc);
    ASSERT_EQ(rc, BSSUCC);
    for (const double tol : {1e-6, 1e-9}) {
        SCOPED_TRACE(tol);
        BSchangepar(&rc, BSPAR_ARCLEN_TOL, tol);
        ASSERT_EQ(rc, BSSUCC);
        EXPECT_NEAR(arclen(c.c, a, b), tight, tol * tight);
    }
    BSresetpars();
}

TEST(BSarclength, RefusesParametersOutsideTheRange) {
    Curve c;
    uneven_line(c);
    int32_t rc = BSSUCC;
    EXPECT_EQ(arclen(c.c, 0.0, 1.01, &rc), gktest::kSentinel);
    EXPECT_EQ(rc, BSOUTRANGE);
    EXPECT_EQ(arclen(c.c, std::nan(""), 0.5, &rc), gktest::kSentinel);
    EXPECT_EQ(rc, BSINARG);
}

// Spans of subnormal width have an infinite speed: no panel can be refined,
// so the call reports no convergence at once for each of them rather than
// spending the whole evaluation budget on every one of 1000 spans (which
// took minutes); the length is not written.
TEST(BSarclength, SpansOfSubnormalWidthFailAtOnce) {
    const int n = 1001;
    std::vector<Point3> poles;
    std::vector<double> knots = {0.0};
    for (int i = 0; i < n; ++i) {
        poles.push_back({static_cast<double>(i), 0.0, 0.0});
        knots.push_back(static_cast<double>(i) * 4.9406564584124654e-324);
    }
    knots.push_back(knots.back());
    Curve c;
    c.set(2, poles, knots);
    int32_t rc = BSSUCC;
    EXPECT_EQ(arclen(c.c, 0.0, knots.back(), &rc), gktest::kSentinel);
    EXPECT_EQ(rc, BSNOCONV);
}

TEST(BScvmidpt, IsThePointAtHalfTheArcLength) {
    BSresetpars();
    struct Case {
        const char *name;
        void (*make)(Curve &);
        Point3 want;
    };
    const double h = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {"full circle", [](Curve &o) { bstest::full_circle(o, 2.0); }, {-2, 0, 0}},
        {"quarter circle", [](Curve &o) { bstest::quarter_circle(o, 1.0); }, {h, h, 0}},
        {"straight cubic with uneven speed", uneven_line, {3.5, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Curve c;
        k.make(c);
        double par = gktest::kSentinel;
        Point3 p{};
        int32_t rc = -1;
        BScvmidpt(&c.c, &par, &p, &rc);
        ASSERT_EQ(rc, BSSUCC);
        EXPECT_LE(dist(p, k.want), 1e-9);
        EXPECT_LE(dist(reference_point(c.c, par), p), 1e-14);
    }
    // The space cubic: the two halves have equal length.
    Curve c;
    space_cubic(c);
    double par = 0.0;
    Point3 p{};
    int32_t rc = -1;
    BScvmidpt(&c.c, &par, &p, &rc);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_NEAR(arclen(c.c, 0.0, par), arclen(c.c, par, 4.0), 1e-9);
}

TEST(BScumdist, SumsTheLegsOfTheGeometricPolygon) {
    const std::vector<Point3> plain = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    const std::vector<Point3> weighted = {{1, 0, 0}, {0.5, 0.5, 0}, {0, 2, 0}};  // (1,0),(1,1),(0,1)
    const std::vector<double> w = {1, 0.5, 2};
    int32_t rc = -1;
    double len = 0.0;
    const int32_t n = 3;
    BScumdist(&rc, &n, plain.data(), nullptr, &len);
    EXPECT_EQ(rc, BSSUCC);
    EXPECT_DOUBLE_EQ(len, 17.0);
    BScumdist(&rc, &n, weighted.data(), w.data(), &len);
    EXPECT_EQ(rc, BSSUCC);
    EXPECT_DOUBLE_EQ(len, 2.0);
    const std::vector<double> zero = {1, 0, 1};
    len = gktest::kSentinel;
    BScumdist(&rc, &n, weighted.data(), zero.data(), &len);
    EXPECT_EQ(rc, BSINARG);
    EXPECT_EQ(len, gktest::kSentinel);
}

}  // namespace
