// Points, derivatives, tangents and normals of B-spline curves, against an
// evaluation from the basis functions and against difference quotients.
#include <cmath>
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
using bstest::norm;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

// The de Boor triangles and the basis-function sums round differently; on
// poles of size 10 they agree to a few hundred ulps.
constexpr double kPointTol = 1e-11;
// Derivatives scale with the inverse knot spacing (down to ~1e-3 in the
// random curves), so they get a relative bound.
constexpr double kDerivRel = 1e-9;
// Central differences of step h have an error of order h^2 |C'''|.
constexpr double kCentralRel = 1e-5;

// Modes of MAbcueval, kept as named objects because the call takes them by address. On a rational
// curve 0 gives the point divided by its weight, and 1 gives the homogeneous point w*P together
// with w.
const int16_t kGeo = 0;
const int16_t kHom = 1;
const Point3 kUntouched{kSentinel, kSentinel, kSentinel};

// The return value is checked with EXPECT because the ASSERT macros need a function returning
// void. After a failed call the test goes on with whatever p then holds, which is the sentinel if
// nothing was written.
Point3 eval(const BspCurve &c, double u) {
    StatusWord st = 0;
    Point3 p = kUntouched;
    double w = kSentinel;
    EXPECT_EQ(MAbcueval(&st, &c, &kGeo, &u, &p, &w), 1) << "u = " << u;
    return p;
}

Point3 deriv1(const BspCurve &c, double u) {
    StatusWord st = 0;
    Point3 d = kUntouched;
    EXPECT_EQ(MAbcu1derivative(&st, &c, &u, &d), 1) << "u = " << u;
    return d;
}

// Compares with <=, so a tolerance of 0.0 is allowed and demands a distance of exactly zero. A NaN
// distance fails, since NaN satisfies no ordered comparison.
void expect_near(const Point3 &got, const Point3 &want, double tol) {
    EXPECT_LE(dist(got, want), tol) << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
                                    << ", " << want.y << ", " << want.z << ")";
}

bool untouched(const Point3 &p) { return p.x == kSentinel && p.y == kSentinel && p.z == kSentinel; }

Point3 diff(const Point3 &a, const Point3 &b, double s) {
    return {(a.x - b.x) * s, (a.y - b.y) * s, (a.z - b.z) * s};
}

// A cubic on [0, 3] with the interior knots 1 and 2, the second double.
void cubic(Curve &c) {
    // Seven poles of order 4 need 7 + 4 = 11 knots. The fourfold knots 0 and 3 make the curve
    // start in the first pole (0, 0, 0) and end in the last (7, 2, 1), which the clamping and end
    // point tests rely on.
    c.set(4, {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 0, 2}, {5, 3, 1}, {7, 2, 1}}, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3},
          {});
}

// ---- properties against the basis functions ----

TEST(CurveEvaluation, AgreesWithBasisFunctionsOnRandomCurves) {
    // The seed is fixed and one generator serves all the loops, so an extra draw anywhere changes
    // the curves and parameters that follow it.
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 2; k <= 8; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            for (int rep = 0; rep < 4; ++rep) {
                Curve c;
                bstest::random_curve(c, rng, k, rep * 2, rational != 0, -1.0, 2.5);
                SCOPED_TRACE("order " + std::to_string(k) + (rational != 0 ? " rational" : "") + " rep " +
                             std::to_string(rep));
                // The knots come first, repeated values included, because there the choice of span
                // decides the result. Twelve random parameters inside the range follow.
                std::vector<double> us = c.knots;
                for (int i = 0; i < 12; ++i) us.push_back(c.umin() + (c.umax() - c.umin()) * unit(rng));
                for (double u : us) {
                    const bstest::Jet ref = bstest::reference_jet(c.c, u);
                    StatusWord st = 0;
                    Point3 p{}, d1{}, d2{};
                    double w = kSentinel;
                    ASSERT_EQ(MAbcueval(&st, &c.c, &kGeo, &u, &p, &w), 1);
                    EXPECT_EQ(st, MASUCC);
                    expect_near(p, ref.p, kPointTol);
                    ASSERT_EQ(MAbcu1derivative(&st, &c.c, &u, &d1), 1);
                    EXPECT_EQ(st, MASUCC);
                    // Adding 1 to the norm keeps the bound usable near a zero derivative: it acts
                    // as an absolute bound of 1e-9 there and as a relative one for large
                    // derivatives.
                    expect_near(d1, ref.d1, kDerivRel * (1.0 + norm(ref.d1)));
                    ASSERT_EQ(MAbcu2derivative(&st, &c.c, &u, &d2), 1);
                    EXPECT_EQ(st, MASUCC);
                    expect_near(d2, ref.d2, kDerivRel * (1.0 + norm(ref.d2)));

                    // The homogeneous point and its weight.
                    Point3 hp{};
                    double hw = kSentinel;
                    ASSERT_EQ(MAbcueval(&st, &c.c, &kHom, &u, &hp, &hw), 1);
                    EXPECT_NEAR(hw, ref.w, kPointTol);
                    expect_near(hp, {ref.p.x * ref.w, ref.p.y * ref.w, ref.p.z * ref.w}, kPointTol * 4);
                }
            }
        }
    }
}

TEST(CurveEvaluation, DerivativesMatchCentralDifferences) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 3; k <= 8; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            Curve c;
            bstest::random_curve(c, rng, k, 3, rational != 0, 0.0, 4.0);
            SCOPED_TRACE("order " + std::to_string(k) + (rational != 0 ? " rational" : ""));
            // With poles of size 10, rounding in a point is about 2e-15, and dividing by h turns
            // it into about 2e-10, close to the h^2 = 1e-10 of the truncation error. A much
            // smaller or larger step would let one of the two dominate.
            const double h = 1e-5;
            for (int i = 0; i < 10; ++i) {
                // Keeps u between 0.2 and 3.8, well inside the range 0 to 4 asked of random_curve.
                // Right at an end, u + h or u - h would be clamped and the difference quotient
                // would come out too small.
                const double u = 0.2 + 3.6 * unit(rng);
                // Differences across a knot would mix two polynomial pieces.
                bool near_knot = false;
                // The samples reach h to either side of u, so a limit of 2h leaves a whole h to
                // spare. Skipped parameters are not replaced, and a curve may be checked at fewer
                // than ten.
                for (double t : c.knots) near_knot = near_knot || std::fabs(t - u) < 2 * h;
                if (near_knot) continue;
                const Point3 fd1 = diff(eval(c.c, u + h), eval(c.c, u - h), 0.5 / h);
                const Point3 d1m = deriv1(c.c, u - h);
                const Point3 d1p = deriv1(c.c, u + h);
                // Differenced from first derivatives, not from three points: a second difference
                // of points divides their rounding by h^2, and 2e-15 / 1e-10 = 2e-5 would already
                // exceed kCentralRel.
                const Point3 fd2 = diff(d1p, d1m, 0.5 / h);
                const Point3 d1 = deriv1(c.c, u);
                StatusWord st = 0;
                Point3 d2{};
                ASSERT_EQ(MAbcu2derivative(&st, &c.c, &u, &d2), 1);
                expect_near(d1, fd1, kCentralRel * (1.0 + norm(d1)));
                expect_near(d2, fd2, kCentralRel * (1.0 + norm(d2)));
            }
        }
    }
}

TEST(CurveEvaluation, WeightOneRationalEqualsPolynomial) {
    Curve poly;
    cubic(poly);
    Curve rat(4, {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 0, 2}, {5, 3, 1}, {7, 2, 1}},
              {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1});
    for (double u : {0.0, 0.4, 1.0, 1.7, 2.0, 2.9, 3.0}) {
        SCOPED_TRACE(u);
        const Point3 a = eval(poly.c, u);
        const Point3 b = eval(rat.c, u);
        // Exact equality means that dividing by the combined weight may not change a single bit at
        // these parameters. The first derivative is given 1e-13 instead.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        expect_near(deriv1(rat.c, u), deriv1(poly.c, u), 1e-13);
    }
}

// ---- parameters: clamping, spans, knots ----

TEST(CurveEvaluation, ParametersOutsideTheRangeAreClamped) {
    Curve c;
    cubic(c);
    struct Case {
        const char *name;
        double u;
        Point3 want;
    };
    // Parameters beyond an end must give the end pole exactly, from the tiny -1e-300 to the
    // infinities. NaN is not among them: it has no nearest end, and a later test expects it to be
    // refused.
    const Case cases[] = {
        {"below", -5.0, {0, 0, 0}},
        {"just below", -1e-300, {0, 0, 0}},
        {"u_min", 0.0, {0, 0, 0}},
        {"u_max", 3.0, {7, 2, 1}},
        {"above", 3.5, {7, 2, 1}},
        {"infinity", HUGE_VAL, {7, 2, 1}},
        {"minus infinity", -HUGE_VAL, {0, 0, 0}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // Built afresh in each pass, so the count of 0 speaks for this call alone: clamping leaves
        // no trace entry.
        TraceLog log;
        StatusWord st = 0;
        Point3 p = kUntouched;
        double w = kSentinel;
        EXPECT_EQ(MAbcueval(&st, &c.c, &kGeo, &t.u, &p, &w), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(p.x, t.want.x);
        EXPECT_EQ(p.y, t.want.y);
        EXPECT_EQ(p.z, t.want.z);
        EXPECT_EQ(w, 1.0);
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(CurveEvaluation, CornerKnotTakesTheSpanToItsRight) {
    // Quadratic with the double knot 1 (multiplicity order - 1): a corner at
    // pole 2. Left of it the tangent runs along pole 1 -> 2, right of it
    // along pole 2 -> 3.
    Curve c(3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 3, 0}, {2, 5, 0}}, {0, 0, 0, 1, 1, 2, 2, 2});
    // The span to the right is [1, 2), which gives 2 * (0, 3, 0) / (2 - 1) = (0, 6, 0).
    const Point3 at = deriv1(c.c, 1.0);
    expect_near(at, {0, 6, 0}, 1e-14);  // 2 (P3 - P2) / (t5 - t3)
    expect_near(eval(c.c, 1.0), {2, 0, 0}, 0.0);
    // nextafter gives the largest double below 1, which still lies in the span [0, 1). The tangent
    // there is 2 (P2 - P1) / (t4 - t2) = 2 * (1, 0, 0) / 1.
    expect_near(deriv1(c.c, std::nextafter(1.0, 0.0)), {2, 0, 0}, 1e-12);
}

TEST(CurveEvaluation, PeriodicEndsAndMalformedKnots) {
    // A uniform periodic quadratic: knots continue beyond u_max = knots[5].
    const std::vector<Point3> geo = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    Curve open(3, geo, {0, 1, 2, 3, 4, 5, 6, 7});
    // Order 3 and five poles put the range between knots[2] = 2 and knots[5] = 5. The knots 6 and
    // 7 lie beyond it, so unlike a clamped end this u_max has knots above it.
    open.c.is_periodic = 1;
    // u_max evaluates in the last span: the left limit.
    const Point3 left = eval(open.c, std::nextafter(5.0, 0.0));
    expect_near(eval(open.c, 5.0), left, 1e-12);
    expect_near(eval(open.c, 5.0), bstest::reference_jet(open.c, 5.0).p, 1e-14);

    struct Case {
        const char *name;
        std::vector<double> knots;
        int16_t periodic;
        double u;
    };
    // In the first case no knot lies above u_max = 3, and with the periodic flag that leaves the
    // parameter without a span. NaN compares false with any knot. In the last case u_min =
    // knots[2] = 2 lies above u_max = knots[5] = 1, so the range is empty.
    const Case cases[] = {
        {"periodic flag with a clamped end", {0, 0, 0, 1, 2, 3, 3, 3}, 1, 3.0},
        {"NaN parameter", {0, 0, 0, 1, 2, 3, 3, 3}, 0, std::nan("")},
        {"u_min above u_max", {0, 0, 2, 2, 2, 1, 1, 1}, 0, 0.5},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        Curve c(3, geo, t.knots);
        c.c.is_periodic = t.periodic;
        TraceLog log;
        StatusWord st = 0;
        Point3 p = kUntouched;
        double w = kSentinel;
        EXPECT_EQ(MAbcueval(&st, &c.c, &kHom, &t.u, &p, &w), 0);
        EXPECT_EQ(st, MAOUTRANGE);
        EXPECT_TRUE(untouched(p));
        EXPECT_EQ(w, kSentinel);
        Point3 d = kUntouched;
        EXPECT_EQ(MAbcu1dsup(&st, &c.c, &t.u, &d, &w), 0);
        EXPECT_EQ(st, MAOUTRANGE);
        EXPECT_EQ(MAbcu2dsup(&st, &c.c, &t.u, &d, &w), 0);
        EXPECT_EQ(st, MAOUTRANGE);
        EXPECT_TRUE(untouched(d));
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAOUTRANGE, "MAbcueval"},
                                                          {MAOUTRANGE, "MAbcu1dsup"},
                                                          {MAOUTRANGE, "MAbcu2dsup"}}));
    }
    // Inside the range the periodic clamped curve still evaluates.
    Curve c(3, geo, {0, 0, 0, 1, 2, 3, 3, 3});
    c.c.is_periodic = 1;
    // 2.5 lies between the knots 2 and 3, so it has a span. What is refused above is the parameter
    // at the end, not the combination of flag and knots.
    expect_near(eval(c.c, 2.5), bstest::reference_jet(c.c, 2.5).p, 1e-14);
}

TEST(CurveEvaluation, RecordsOutsideTheLimitsAreRefusedBeforeAnyArrayIsRead) {
    struct Case {
        const char *name;
        int16_t order;
        int32_t poles;
        int32_t knots;
    };
    // The first five cases keep knot_count = pole_count + order, even -4 + 3 = -1, so the order or
    // the pole count alone causes the refusal. The last two have 7 and 9 knots where 5 + 3 = 8 are
    // needed.
    const Case cases[] = {
        {"order 1", 1, 3, 4},     {"order 0", 0, 3, 3},         {"negative order", -4, 3, -1},
        {"order 17", 17, 20, 37}, {"too few poles", 4, 3, 7},  {"knot count too small", 3, 5, 7},
        {"knot count too large", 3, 5, 9},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // Null arrays: reading any of them would crash the test.
        BspCurve c{};
        c.order = t.order;
        c.pole_count = t.poles;
        c.knot_count = t.knots;
        c.is_rational = 1;
        TraceLog log;
        const double u = 0.5;
        StatusWord st = 0;
        Point3 p = kUntouched;
        double w = kSentinel;
        EXPECT_EQ(MAbcueval(&st, &c, &kGeo, &u, &p, &w), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(MAbcu1dsup(&st, &c, &u, &p, &w), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(MAbcu2dsup(&st, &c, &u, &p, &w), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_TRUE(untouched(p));
        EXPECT_EQ(w, kSentinel);
        // A shared-status caller reports the callee's code under its name too.
        EXPECT_EQ(MAbcu1derivative(&st, &c, &u, &p), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(MAbcendpts(&st, &c, &p, &p), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_TRUE(untouched(p));
        // MAbcu1derivative leaves two entries, its callee MAbcueval first and then itself, both
        // with the callee's code. MAbcendpts leaves one, so it turns the record down before
        // evaluating; when an evaluation fails on a usable record it leaves two, as the Failures
        // test shows.
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAbcueval"},
                                                          {MABADARG, "MAbcu1dsup"},
                                                          {MABADARG, "MAbcu2dsup"},
                                                          {MABADARG, "MAbcueval"},
                                                          {MABADARG, "MAbcu1derivative"},
                                                          {MAFAIL, "MAbcendpts"}}));
    }
}

// ---- weights and modes ----

TEST(CurveEvaluation, WeightOutputByModeAndKind) {
    Curve poly;
    cubic(poly);
    // Quarter circle of radius 2, middle weight cos 45 degrees.
    const double h = std::sqrt(0.5);
    Curve arc(3, {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0, 0, 1, 1, 1}, {1, h, 1});
    const double u = 0.3;
    StatusWord st = 0;
    Point3 p{};
    double w = kSentinel;
    ASSERT_EQ(MAbcueval(&st, &poly.c, &kHom, &u, &p, &w), 1);
    EXPECT_EQ(w, 1.0);
    w = kSentinel;
    ASSERT_EQ(MAbcueval(&st, &arc.c, &kGeo, &u, &p, &w), 1);
    // In mode 0 a rational curve's weight is divided out and not reported, whereas a polynomial
    // curve stores 1 in that mode too.
    EXPECT_EQ(w, kSentinel);
    EXPECT_NEAR(norm(p), 2.0, 1e-15);
    ASSERT_EQ(MAbcueval(&st, &arc.c, &kHom, &u, &p, &w), 1);
    // The quadratic Bernstein values at 0.3 are 0.7^2 = 0.49, 2 * 0.7 * 0.3 = 2 * 0.21 and 0.3^2 =
    // 0.09. Summed with the weights 1, h and 1 they give about 0.877.
    const double want_w = 0.49 + 2 * 0.21 * h + 0.09;
    EXPECT_NEAR(w, want_w, 1e-15);
    EXPECT_NEAR(norm(p) / w, 2.0, 1e-15);
    // The circle's derivatives: |C'| constant direction perpendicular to C,
    // C'' has a component towards the centre.
    const Point3 c = eval(arc.c, u);
    const Point3 d1 = deriv1(arc.c, u);
    EXPECT_NEAR(c.x * d1.x + c.y * d1.y, 0.0, 1e-14);

    Point3 d{};
    double dw = kSentinel;
    ASSERT_EQ(MAbcu1dsup(&st, &poly.c, &u, &d, &dw), 1);
    EXPECT_EQ(dw, 0.0);
    Curve seg(2, {{0, 0, 0}, {1, 1, 0}, {3, 0, 1}}, {0, 0, 1, 2, 2}, {1, 2, 1});
    // The result belongs to the homogeneous curve, whose pieces are linear at order 2, hence the
    // zeros. The projected curve still bends its parameter: x = 2u / (1 + u) has the second
    // derivative -4 / (1 + u)^3, about -1.82 at u = 0.3.
    ASSERT_EQ(MAbcu2dsup(&st, &seg.c, &u, &d, &dw), 1);
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, 0.0);
    EXPECT_EQ(d.z, 0.0);
    EXPECT_EQ(dw, 0.0);
}

TEST(CurveEvaluation, ZeroCombinedWeight) {
    // Weights 1 and -1: the combined weight vanishes at u = 0.5.
    Curve c(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1}, {1, -1});
    // The weight here is 0.5 * 1 + 0.5 * (-1), exactly zero in doubles, so the refusal does not
    // hang on a rounding threshold.
    const double u = 0.5;
    TraceLog log;
    StatusWord st = 0;
    Point3 p = kUntouched;
    double w = kSentinel;
    EXPECT_EQ(MAbcueval(&st, &c.c, &kGeo, &u, &p, &w), 0);
    EXPECT_EQ(st, MAZWEIGHT);
    EXPECT_TRUE(untouched(p));
    EXPECT_EQ(MAbcu1derivative(&st, &c.c, &u, &p), 0);
    EXPECT_EQ(st, MAZWEIGHT);
    EXPECT_EQ(MAbcu2derivative(&st, &c.c, &u, &p), 0);
    EXPECT_EQ(st, MAZWEIGHT);
    EXPECT_TRUE(untouched(p));
    // The derivative calls leave one entry each, under their own names: they find the zero weight
    // themselves and do not pass on a failure of MAbcueval.
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZWEIGHT, "MAbcueval"},
                                                      {MAZWEIGHT, "MAbcu1derivative"},
                                                      {MAZWEIGHT, "MAbcu2derivative"}}));
    // The homogeneous point is still defined there.
    EXPECT_EQ(MAbcueval(&st, &c.c, &kHom, &u, &p, &w), 1);
    // Zero is a valid weight in mode 1, where nothing is divided by it. A caller that projects the
    // point itself has to test w first.
    EXPECT_EQ(w, 0.0);
}

// ---- unit vectors ----

TEST(UnitVectorDerivative, MatchesDifferenceOfUnitVectors) {
    const Point3 v{1, 2, -2};
    const Point3 dv{0.5, -1, 3};
    StatusWord st = 0;
    Point3 r{};
    // The caller supplies the length; here it is exactly 3, since 1 + 4 + 4 = 9. With U = V / 3
    // the derivative is (V' - U (U . V')) / 3, and U . V' = -2.5 gives (4/9, 2/9, 4/9),
    // perpendicular to V.
    const double len = 3.0;
    ASSERT_EQ(MAuvc1derivative(&st, &v, &len, &dv, &r), 1);
    EXPECT_EQ(st, MASUCC);
    const double h = 1e-6;
    auto unit_at = [&](double s) {
        const Point3 x{v.x + s * dv.x, v.y + s * dv.y, v.z + s * dv.z};
        const double l = norm(x);
        return Point3{x.x / l, x.y / l, x.z / l};
    };
    expect_near(r, diff(unit_at(h), unit_at(-h), 0.5 / h), 1e-9);
    // A negative length: the derivative of V/|V| when V changes by -V'.
    const double neg = -3.0;
    Point3 rn{};
    // In (V' - U (U . V')) / len the sign of U cancels within the product, so a negative length
    // flips the outer division alone and the result is -r.
    ASSERT_EQ(MAuvc1derivative(&st, &v, &neg, &dv, &rn), 1);
    expect_near(rn, {-r.x, -r.y, -r.z}, 1e-15);

    TraceLog log;
    const double zero = 0.0;
    Point3 z = kUntouched;
    EXPECT_EQ(MAuvc1derivative(&st, &v, &zero, &dv, &z), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_TRUE(untouched(z));
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAuvc1derivative"}}));
}

TEST(CurveTangent, PointAndUnitTangent) {
    Curve c;
    cubic(c);
    const double u = 1.5;
    StatusWord st = 0;
    Point3 p{}, t{};
    ASSERT_EQ(MAuvctnbc(&st, &c.c, &u, &p, &t), 1);
    EXPECT_EQ(st, MASUCC);
    expect_near(p, eval(c.c, u), 0.0);
    const Point3 d = deriv1(c.c, u);
    expect_near(t, {d.x / norm(d), d.y / norm(d), d.z / norm(d)}, 1e-15);

    // Coincident poles: the derivative vanishes.
    Curve dot(3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0, 1, 1, 1});
    TraceLog log;
    Point3 tz = kUntouched;
    // u is still 1.5, beyond this curve's range of 0 to 1, so it is clamped to the end. The point
    // exists there, but a zero derivative has no direction, and MAunitvc logs the failure before
    // its caller does.
    EXPECT_EQ(MAuvctnbc(&st, &dot.c, &u, &p, &tz), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_TRUE(untouched(tz));
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAunitvc"}, {MAZDIV, "MAuvctnbc"}}));
}

TEST(CurveNormal, CurvedAndStraightCases) {
    const double h = std::sqrt(0.5);
    // Quarter circle about (1, 1, 0) of radius 2: the normal points to the
    // centre.
    Curve arc(3, {{3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, {0, 0, 0, 1, 1, 1}, {1, h, 1});
    const Point3 ref{0, 0, 1};
    for (double u : {0.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(u);
        StatusWord st = 0;
        Point3 n{};
        ASSERT_EQ(MAuvcnrbc(&st, &arc.c, &u, &ref, &n), 1);
        EXPECT_EQ(st, MASUCC);
        const Point3 p = eval(arc.c, u);
        // The unit vector from the point to the centre, divided by the radius 2. At u = 0 the
        // point is (3, 1, 0) and the normal (-1, 0, 0).
        expect_near(n, {(1 - p.x) / 2, (1 - p.y) / 2, 0}, 1e-12);
    }
    // A straight segment: the normal is unit(unit(ref) x unit(D1)).
    Curve seg(2, {{0, 0, 0}, {2, 0, 0}}, {0, 0, 1, 1});
    struct Case {
        const char *name;
        Point3 ref;
        Point3 want;
    };
    // The tangent is (1, 0, 0), so z x tangent = (0, 1, 0) and y x tangent = (0, 0, -1), the
    // length 5 having dropped out. The oblique reference gives about (0, 0.707, 0), which the
    // outer normalisation brings to length 1.
    const Case cases[] = {
        {"reference z", {0, 0, 1}, {0, 1, 0}},
        {"reference y", {0, 5, 0}, {0, 0, -1}},
        {"oblique reference", {1, 0, 1}, {0, 1, 0}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const double u = 0.5;
        StatusWord st = 0;
        Point3 n{};
        ASSERT_EQ(MAuvcnrbc(&st, &seg.c, &u, &t.ref, &n), 1);
        EXPECT_EQ(st, MASUCC);
        expect_near(n, t.want, 1e-15);
    }
    // Holds a reference, so the curves named in the table have to be declared before it and
    // outlive it.
    struct Bad {
        const char *name;
        const Curve &curve;
        Point3 ref;
    };
    Curve dot(2, {{1, 1, 1}, {1, 1, 1}}, {0, 0, 1, 1});
    // A cubic whose second derivative is parallel to the first: the
    // parameter speeds up along a straight line.
    Curve accel(3, {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, {0, 0, 0, 1, 1, 1});
    // The first reference is parallel to the tangent and makes the cross product zero, the second
    // has no direction, and in the third case the curve has no tangent.
    const Bad bad[] = {
        {"reference along the tangent", seg, {-3, 0, 0}},
        {"zero reference", seg, {0, 0, 0}},
        {"zero first derivative", dot, {0, 0, 1}},
    };
    for (const Bad &t : bad) {
        SCOPED_TRACE(t.name);
        const double u = 0.5;
        StatusWord st = 0;
        Point3 n = kUntouched;
        EXPECT_EQ(MAuvcnrbc(&st, &t.curve.c, &u, &t.ref, &n), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_TRUE(untouched(n));
    }
    const double u = 0.5;
    StatusWord st = 0;
    Point3 n = kUntouched;
    // At u = 0.5 both derivatives are (4, 0, 0). The second one is not zero, so the reference does
    // not step in as it does for a straight segment, yet it has no part across the tangent to
    // normalise: MAZDIV, not MAFAIL.
    EXPECT_EQ(MAuvcnrbc(&st, &accel.c, &u, &ref, &n), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_TRUE(untouched(n));
}

// ---- point sets ----

TEST(CurvePointSets, EndPointsMidpointAndEvenSamples) {
    Curve c;
    cubic(c);
    StatusWord st = 0;
    Point3 a = kUntouched, b = kUntouched;
    ASSERT_EQ(MAbcendpts(&st, &c.c, &a, &b), 1);
    EXPECT_EQ(st, MASUCC);
    expect_near(a, {0, 0, 0}, 0.0);
    expect_near(b, {7, 2, 1}, 0.0);

    // A straight segment with its parameter bunched towards the start: the
    // midpoint is at half the length, not at the middle parameter.
    Curve line(3, {{0, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {0, 0, 0, 1, 1, 1});
    Point3 m = kUntouched;
    ASSERT_EQ(MAbcmidpt(&st, &line.c, &m), 1);
    EXPECT_EQ(st, MASUCC);
    // Here x = 4u^2, so the middle parameter 0.5 would give 1. Half the length of 4 is reached at
    // u = sqrt(0.5), about 0.707.
    expect_near(m, {2, 0, 0}, 1e-8);

    std::vector<Point3> pts(5, kUntouched);
    PointSeq seq{-1, pts.data()};
    const double u0 = 0.1, u1 = 2.9;
    const int32_t count = 5;
    ASSERT_EQ(MAbcpyeval(&st, &c.c, &u0, &u1, &count, &seq), 1);
    EXPECT_EQ(seq.count, 5);
    // Five points make four steps of (2.9 - 0.1) / 4 = 0.7.
    for (int i = 0; i < 5; ++i) expect_near(pts[static_cast<size_t>(i)], eval(c.c, 0.1 + 0.7 * i), 1e-14);
    // Two points: exactly the two ends.
    const int32_t two = 2;
    const double e0 = 0.1, e1 = 0.7;
    ASSERT_EQ(MAbcpyeval(&st, &c.c, &e0, &e1, &two, &seq), 1);
    EXPECT_EQ(seq.count, 2);
    expect_near(pts[0], eval(c.c, e0), 0.0);
    // Zero tolerance: the last sample has to match e1 itself, with no visible rounding from a
    // computed step.
    expect_near(pts[1], eval(c.c, e1), 0.0);
}

TEST(CurvePointSets, Failures) {
    const std::vector<Point3> geo = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // Flagged periodic with a clamped end: u_max has no span.
    Curve c(3, geo, {0, 0, 0, 1, 2, 2, 2});
    c.c.is_periodic = 1;
    TraceLog log;
    StatusWord st = 0;
    Point3 a{}, b{};
    // u_max = 2 cannot be evaluated. MAbcendpts reports this as MAFAIL, and MAOUTRANGE remains
    // visible in the log entry of MAbcueval.
    EXPECT_EQ(MAbcendpts(&st, &c.c, &a, &b), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAOUTRANGE, "MAbcueval"}, {MAFAIL, "MAbcendpts"}}));

    // The walk stops at the failing last point; the ones before are written.
    std::vector<Point3> pts(4, kUntouched);
    PointSeq seq{-1, pts.data()};
    const double u0 = 0.0, u1 = 2.0;
    const int32_t count = 3;
    log.clear();
    EXPECT_EQ(MAbcpyeval(&st, &c.c, &u0, &u1, &count, &seq), 0);
    EXPECT_EQ(st, MAOUTRANGE);
    // The count is the number asked for, not the number written: it covers pts[2], which still
    // holds the sentinel. After a failure the status has to be looked at before the points are
    // used.
    EXPECT_EQ(seq.count, 3);
    expect_near(pts[1], bstest::reference_jet(c.c, 1.0).p, 1e-14);
    EXPECT_TRUE(untouched(pts[2]));
    EXPECT_TRUE(untouched(pts[3]));
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAOUTRANGE, "MAbcueval"}, {MAOUTRANGE, "MAbcpyeval"}}));

    for (int32_t bad : {0, -3}) {
        SCOPED_TRACE(bad);
        seq.count = -1;
        EXPECT_EQ(MAbcpyeval(&st, &c.c, &u0, &u1, &bad, &seq), 0);
        EXPECT_EQ(st, MABADARG);
        // A refused count empties the sequence, where a failure during the walk leaves the
        // requested count in place.
        EXPECT_EQ(seq.count, 0);
    }

    // The kernel refuses a curve of no range.
    Curve flat(3, geo, {1, 1, 1, 1, 1, 1, 1});
    Point3 m = kUntouched;
    log.clear();
    // With all knots equal to 1, u_min = u_max and there is no length to halve. The refusal leaves
    // a single entry, under the name of MAbcmidpt.
    EXPECT_EQ(MAbcmidpt(&st, &flat.c, &m), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_TRUE(untouched(m));
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcmidpt"}}));
}

}  // namespace
