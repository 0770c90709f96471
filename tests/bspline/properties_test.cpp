// Arc lengths against an independent quadrature, poles in a plane, and the
// ellipse of a rational quadratic span.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bspline_fixture.hpp"
#include "geokern/bspline.h"
#include "point_checks.hpp"
#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using bstest::dist;
using gktest::expect_point;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;
const double kSqrtHalf = std::sqrt(0.5);

// ---- an independent arc length ----

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's iteration on the
// Legendre polynomial.
struct GaussLegendre {
    static constexpr int kN = 16;
    double x[kN], w[kN];
    GaussLegendre() {
        for (int i = 0; i < kN; ++i) {
            double z = std::cos(kPi * (i + 0.75) / (kN + 0.5));
            double dp = 0.0;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1.0, p1 = z;
                for (int j = 2; j <= kN; ++j) {
                    const double p2 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p0) / j;
                    p0 = p1;
                    p1 = p2;
                }
                dp = kN * (z * p1 - p0) / (z * z - 1.0);
                const double dz = p1 / dp;
                z -= dz;
                if (std::fabs(dz) < 1e-17) break;
            }
            x[i] = z;
            w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
        }
    }
};

double speed(const BspCurve &c, double u) { return bstest::norm(bstest::reference_jet(c, u).d1); }

// 16-point Gauss-Legendre of the speed over [a, b].
long double gauss(const BspCurve &c, double a, double b) {
    static const GaussLegendre g;
    const double h = (b - a) / 2.0;
    const double m = a + h;
    long double sum = 0.0L;
    for (int j = 0; j < GaussLegendre::kN; ++j) sum += g.w[j] * h * speed(c, m + g.x[j] * h);
    return sum;
}

// Bisects [a, b] until the halves agree with the whole to `tol` (split in
// proportion), so a near-cusp, where the speed has a kink, is resolved.
long double adaptive(const BspCurve &c, double a, double b, long double whole, double tol, int depth) {
    const double m = a + (b - a) / 2.0;
    const long double left = gauss(c, a, m);
    const long double right = gauss(c, m, b);
    if (depth == 0 || std::fabs(static_cast<double>(left + right - whole)) <= tol) return left + right;
    return adaptive(c, a, m, left, tol / 2.0, depth - 1) + adaptive(c, m, b, right, tol / 2.0, depth - 1);
}

// The integral of the speed |C'(u)| (from the basis-function evaluation of
// the fixture) over [a, b], span by span (the speed is smooth inside one),
// to about 1e-14 of the length.
double reference_length(const BspCurve &c, double a, double b) {
    long double sum = 0.0L;
    for (int i = c.order - 1; i < c.pole_count; ++i) {
        const double lo = std::max(a, c.knots[i]);
        const double hi = std::min(b, c.knots[i + 1]);
        if (!(lo < hi)) continue;
        const long double whole = gauss(c, lo, hi);
        sum += adaptive(c, lo, hi, whole, 1e-15 * std::fabs(static_cast<double>(whole)) + 1e-300, 30);
    }
    return static_cast<double>(sum);
}

double polygon_length(const Curve &c) {
    double len = 0.0;
    for (int i = 0; i + 1 < c.c.pole_count; ++i) {
        const double wi = c.c.is_rational != 0 ? c.weights[static_cast<size_t>(i)] : 1.0;
        const double wj = c.c.is_rational != 0 ? c.weights[static_cast<size_t>(i) + 1] : 1.0;
        const Point3 &p = c.poles[static_cast<size_t>(i)];
        const Point3 &q = c.poles[static_cast<size_t>(i) + 1];
        len += dist({p.x / wi, p.y / wi, p.z / wi}, {q.x / wj, q.y / wj, q.z / wj});
    }
    return len;
}

// The kernel's tolerances are process-wide: each test starts and ends with
// the defaults.
class ArcLength : public ::testing::Test {
protected:
    void SetUp() override { BSresetpars(); }
    void TearDown() override { BSresetpars(); }
};

// A quarter circle of radius r about c as a rational quadratic.
void quarter_circle(Curve &out, double r, Point3 c) {
    out.set(3, {{c.x + r, c.y, c.z}, {c.x + r, c.y + r, c.z}, {c.x, c.y + r, c.z}}, {0, 0, 0, 1, 1, 1},
            {1, kSqrtHalf, 1});
}

// The absolute tolerance is met on lines, circles and free-form cubics
// (polynomial and rational), for the whole curve and to interior
// parameters, whatever the kernel's relative tolerance was before: a
// coarse one (1e-3) is lowered for the call and restored afterwards.
TEST_F(ArcLength, MeetsTheAbsoluteToleranceAskedOnLinesCirclesAndCubics) {
    std::mt19937 rng(23);
    struct Shape {
        std::string name;
        Curve c;
        double exact;  // < 0: from the reference quadrature
    };
    std::vector<Shape> shapes(6);
    shapes[0].name = "segment";
    shapes[0].c.set(2, {{1, 2, 3}, {41, -28, 3}}, {0, 0, 1, 1}, {});
    shapes[0].exact = 50.0;
    shapes[1].name = "line as an uneven cubic";
    shapes[1].c.set(4, {{0, 0, 0}, {0.3, 0.6, 0}, {25, 50, 0}, {30, 60, 0}}, {0, 0, 0, 0, 2, 2, 2, 2}, {});
    shapes[1].exact = std::sqrt(30.0 * 30.0 + 60.0 * 60.0);
    shapes[2].name = "quarter circle of radius 70";
    quarter_circle(shapes[2].c, 70.0, {5, -3, 2});
    shapes[2].exact = 70.0 * kPi / 2.0;
    shapes[3].name = "random cubic";
    bstest::random_curve(shapes[3].c, rng, 4, 6, false, 0.0, 3.0, true);
    shapes[3].exact = -1.0;
    shapes[4].name = "random rational cubic";
    bstest::random_curve(shapes[4].c, rng, 4, 6, true, 0.0, 3.0, true);
    shapes[4].exact = -1.0;
    shapes[5].name = "random quintic on [-2, 5]";
    bstest::random_curve(shapes[5].c, rng, 6, 4, false, -2.0, 5.0, true);
    shapes[5].exact = -1.0;

    for (Shape &s : shapes) {
        const BspCurve &c = s.c.c;
        const double u0 = s.c.umin();
        const double u1 = s.c.umax();
        for (double frac : {1.0, 0.37}) {
            const double end = u0 + frac * (u1 - u0);
            const double want = (s.exact >= 0.0 && frac == 1.0) ? s.exact : reference_length(c, u0, end);
            for (double tol : {1e-3, 1e-7, 1e-11}) {
                for (double before : {1e-10, 1e-3}) {
                    SCOPED_TRACE(::testing::Message() << s.name << ", to " << frac << " of the range, tol " << tol
                                                      << ", kernel at " << before);
                    BSresetpars();
                    int32_t rc = 0;
                    BSchangepar(&rc, BSPAR_ARCLEN_TOL, before);
                    ASSERT_EQ(rc, 0);
                    double len = kSentinel;
                    StatusWord st = 0;
                    ASSERT_EQ(MAbcarclen(&st, &c, &tol, nullptr, &end, &len), 1);
                    EXPECT_EQ(st, MASUCC);
                    EXPECT_NEAR(len, want, tol);
                    // The kernel's tolerance never ends below its value before.
                    EXPECT_GE(BSparameters.arclen_tol, before);
                    if (frac == 1.0) {
                        double total = kSentinel;
                        ASSERT_EQ(MAbctotlen(&st, &c, &tol, nullptr, &total), 1);
                        EXPECT_EQ(st, MASUCC);
                        EXPECT_NEAR(total, want, tol);
                    }
                }
            }
        }
    }
}

// The quarter circle to an interior parameter: the length is r times the
// angle of the point reached.
TEST_F(ArcLength, PartialCircleIsRadiusTimesAngle) {
    Curve c;
    quarter_circle(c, 2.5, {0, 0, 0});
    for (double u : {0.0, 0.1, 0.5, 0.9}) {
        SCOPED_TRACE("u = " + std::to_string(u));
        const int16_t geo = 0;
        Point3 p{};
        double w = 0.0;
        StatusWord st = 0;
        ASSERT_EQ(MAbcueval(&st, &c.c, &geo, &u, &p, &w), 1);
        const double tol = 1e-12;
        double len = kSentinel;
        ASSERT_EQ(MAbcarclen(&st, &c.c, &tol, nullptr, &u, &len), 1);
        EXPECT_NEAR(len, 2.5 * std::atan2(p.y, p.x), tol);
    }
}

// A coarser tolerance than the kernel's raises the kernel's parameter to
// it (as a relative tolerance: tol over the control polygon's length) for
// every later kernel call; a finer one leaves the parameter as it was.
TEST_F(ArcLength, CoarserToleranceRaisesTheKernelsAndFinerLeavesIt) {
    Curve c;
    quarter_circle(c, 10.0, {0, 0, 0});
    const double poly = polygon_length(c);
    const double coarse = 1e-4;
    double len = 0.0;
    StatusWord st = 0;
    ASSERT_EQ(MAbctotlen(&st, &c.c, &coarse, nullptr, &len), 1);
    EXPECT_DOUBLE_EQ(BSparameters.arclen_tol, coarse / poly);
    EXPECT_NEAR(len, 5.0 * kPi, coarse);

    const double raised = BSparameters.arclen_tol;
    const double fine = 1e-12;
    ASSERT_EQ(MAbctotlen(&st, &c.c, &fine, nullptr, &len), 1);
    EXPECT_EQ(BSparameters.arclen_tol, raised);
    EXPECT_NEAR(len, 5.0 * kPi, fine);

    // Zero asks for the kernel's best; NaN keeps the kernel's current value.
    const double zero = 0.0;
    ASSERT_EQ(MAbctotlen(&st, &c.c, &zero, nullptr, &len), 1);
    EXPECT_NEAR(len, 5.0 * kPi, 1e-12);
    EXPECT_EQ(BSparameters.arclen_tol, raised);
    const double nan = std::nan("");
    ASSERT_EQ(MAbctotlen(&st, &c.c, &nan, nullptr, &len), 1);
    EXPECT_EQ(BSparameters.arclen_tol, raised);
}

// On a curve shorter than its tolerance's unit the relative value exceeds
// the tolerance asked; the kernel is left raised to the tolerance asked at
// most, so later arc lengths of the process are never coarser than that.
TEST_F(ArcLength, ShortCurveLeavesTheKernelNoCoarserThanAsked) {
    Curve c;
    quarter_circle(c, 1e-4, {0, 0, 0});
    const double tol = 1e-3;
    double len = 0.0;
    StatusWord st = 0;
    ASSERT_GT(tol / polygon_length(c), tol);
    ASSERT_EQ(MAbctotlen(&st, &c.c, &tol, nullptr, &len), 1);
    EXPECT_NEAR(len, 0.5e-4 * kPi, tol);
    EXPECT_EQ(BSparameters.arclen_tol, tol);
}

// Tolerances finer than the kernel's, so that a failure after the kernel's
// tolerance was raised does not hide whether the routine restores it.
TEST_F(ArcLength, FailuresLeaveTheLengthAndTheKernelAlone) {
    Curve good;
    quarter_circle(good, 1.0, {0, 0, 0});
    Curve bad_order;
    quarter_circle(bad_order, 1.0, {0, 0, 0});
    bad_order.c.order = 17;
    Curve zero_weight;
    zero_weight.set(3, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1, 1}, {1, 0.0, 1});
    struct Case {
        const char *name;
        const BspCurve *c;
        double tol;
        double end;
        StatusWord code;
    };
    const Case cases[] = {
        {"order 17", &bad_order.c, 1e-12, 1.0, MAFAIL},
        {"parameter beyond the range", &good.c, 1e-12, 1.5, MAFAIL},
        {"NaN parameter", &good.c, 1e-12, std::nan(""), MAFAIL},
        {"infinite tolerance", &good.c, INFINITY, 1.0, MAFAIL},
        {"zero weight", &zero_weight.c, 1e-12, 1.0, MAFAIL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BSresetpars();
        const double before = BSparameters.arclen_tol;
        TraceLog log;
        double len = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAbcarclen(&st, c.c, &c.tol, nullptr, &c.end, &len), 0);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{c.code, "MAbcarclen"}}));
        EXPECT_EQ(len, kSentinel);
        EXPECT_EQ(BSparameters.arclen_tol, before);
    }
    // The total length reports its callee's failure as its own.
    TraceLog log;
    double len = kSentinel;
    StatusWord st = 0;
    const double inf = INFINITY;
    EXPECT_EQ(MAbctotlen(&st, &good.c, &inf, nullptr, &len), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcarclen"}, {MAFAIL, "MAbctotlen"}}));
    EXPECT_EQ(len, kSentinel);
}

// ---- poles in a plane ----

TEST(PolesInPlane, RationalPolesAreTestedGeometricallyAndNeverWritten) {
    Point3 origin{0, 0, 2};
    Point3 normal{0, 0, 1};
    const PlaneRec plane{&origin, &normal};
    struct Case {
        const char *name;
        std::vector<Point3> geo;
        std::vector<double> w;
        int16_t rel;
    };
    // 70 poles: the second batch of geometric poles holds the one off the
    // plane.
    std::vector<Point3> many(70);
    std::vector<double> many_w(70);
    for (size_t i = 0; i < many.size(); ++i) {
        const double x = static_cast<double>(i);
        many[i] = {std::cos(0.1 * x), std::sin(0.1 * x), 2.0};
        many_w[i] = 0.5 + 0.03 * x;
    }
    std::vector<Point3> many_off = many;
    many_off[66].z = 2.1;
    const Case cases[] = {
        {"planar rational arc", {{1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {1, kSqrtHalf, 1}, 1},
        {"weights that would lift the weighted poles", {{1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {3, 0.25, 7}, 1},
        {"a pole off the plane", {{1, 0, 2}, {1, 1, 2.5}, {0, 1, 2}}, {1, 2, 1}, -1},
        {"70 poles in the plane", many, many_w, 1},
        {"70 poles, the 67th off", many_off, many_w, -1},
        {"zero weight", {{1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {1, 0.0, 1}, -1},
        {"polynomial, in the plane", {{1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {}, 1},
        {"polynomial, off", {{1, 0, 2}, {1, 1, 2}, {0, 1, 2.01}}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> knots(c.geo.size() + 3, 0.0);
        Curve curve(3, c.geo, knots, c.w);
        const std::vector<Point3> before = curve.poles;
        const double tol = 1e-9;
        int16_t rel = 0;
        StatusWord st = 0;
        EXPECT_EQ(MAbcinpl(&st, &curve.c, &plane, &tol, &rel), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(rel, c.rel);
        for (size_t i = 0; i < before.size(); ++i) expect_point(curve.poles[i], before[i]);
    }
}

// ---- conic of a rational quadratic ----

struct Ellipse {
    Point3 centre;
    Point3 u, v;  // unit axes
    double a, b;  // semi-axes along u and v
    Point3 at(double t) const {
        const double c = a * std::cos(t), s = b * std::sin(t);
        return {centre.x + c * u.x + s * v.x, centre.y + c * u.y + s * v.y, centre.z + c * u.z + s * v.z};
    }
};

// The rational quadratic of the ellipse arc from t0 to t1 (less than pi):
// the affine image of a circular arc, middle pole where the end tangents
// meet, middle weight cos((t1 - t0) / 2). Two more poles and weights make
// a second span after a double knot.
void ellipse_arc(Curve &out, const Ellipse &e, double t0, double t1, const std::vector<Point3> &more = {},
                 const std::vector<double> &more_w = {}) {
    const double half = (t1 - t0) / 2.0;
    Ellipse far = e;
    far.a = e.a / std::cos(half);
    far.b = e.b / std::cos(half);
    std::vector<Point3> geo = {e.at(t0), far.at(t0 + half), e.at(t1)};
    std::vector<double> w = {1.0, std::cos(half), 1.0};
    geo.insert(geo.end(), more.begin(), more.end());
    w.insert(w.end(), more_w.begin(), more_w.end());
    const std::vector<double> knots =
        more.empty() ? std::vector<double>{0, 0, 0, 1, 1, 1} : std::vector<double>{0, 0, 0, 1, 1, 2, 2, 2};
    out.set(3, geo, knots, w);
}

struct Props {
    Point3 centre{kSentinel, kSentinel, kSentinel};
    double major = kSentinel, minor = kSentinel;
    Point3 axis{kSentinel, kSentinel, kSentinel};
    StatusWord st = 0;
    int16_t ok = -1;
};

Props props(const BspCurve &c) {
    Props p;
    p.ok = MAbcelprops(&p.st, &c, &p.centre, &p.major, &p.minor, &p.axis);
    return p;
}

TEST(ConicProperties, QuarterCircleAndQuarterEllipse) {
    Curve circle;
    quarter_circle(circle, 1.0, {0, 0, 0});
    Props p = props(circle.c);
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.st, MASUCC);
    expect_point(p.centre, {0, 0, 0}, 1e-14);
    EXPECT_NEAR(p.major, 1.0, 1e-14);
    EXPECT_NEAR(p.minor, 1.0, 1e-14);
    expect_point(p.axis, {1, 0, 0}, 1e-14);

    Curve quarter;
    quarter.set(3, {{2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1, 1}, {1, kSqrtHalf, 1});
    p = props(quarter.c);
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.st, MASUCC);
    expect_point(p.centre, {0, 0, 0}, 1e-14);
    EXPECT_NEAR(p.major, 2.0, 1e-14);
    EXPECT_NEAR(p.minor, 1.0, 1e-14);
    EXPECT_NEAR(std::fabs(p.axis.x), 2.0, 1e-14);
    EXPECT_NEAR(p.axis.y, 0.0, 1e-14);
    EXPECT_NEAR(p.axis.z, 0.0, 1e-14);
}

// Ellipse arcs placed anywhere: the centre, the semi-axes and an end of the
// major axis come back; only the first span counts.
TEST(ConicProperties, RecoversPlacedEllipsesFromTheirFirstSpan) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // A random frame (u, v) in space.
        Point3 u{unit(rng), unit(rng), unit(rng)};
        const double lu = bstest::norm(u);
        u = {u.x / lu, u.y / lu, u.z / lu};
        Point3 r{unit(rng), unit(rng), unit(rng)};
        const double ru = r.x * u.x + r.y * u.y + r.z * u.z;
        Point3 v{r.x - ru * u.x, r.y - ru * u.y, r.z - ru * u.z};
        const double lv = bstest::norm(v);
        v = {v.x / lv, v.y / lv, v.z / lv};
        const double a = 1.0 + 9.0 * (unit(rng) + 1.0) / 2.0;
        const double b = a * (0.2 + 0.7 * (unit(rng) + 1.0) / 2.0);
        const Ellipse e{{10 * unit(rng), 10 * unit(rng), 10 * unit(rng)}, u, v, a, b};
        const double t0 = kPi * unit(rng);
        const double t1 = t0 + 0.2 + 2.5 * (unit(rng) + 1.0) / 2.0;
        Curve c;
        // A second span on some other curve altogether.
        ellipse_arc(c, e, t0, t1, {{50, 50, 50}, {60, 40, 30}}, {0.7, 1.3});
        const Props p = props(c.c);
        ASSERT_EQ(p.ok, 1);
        EXPECT_EQ(p.st, MASUCC);
        const double tol = 1e-9 * a;
        expect_point(p.centre, e.centre, tol);
        EXPECT_NEAR(p.major, a, tol);
        EXPECT_NEAR(p.minor, b, tol);
        const Point3 end1 = e.at(0.0), end2 = e.at(kPi);
        EXPECT_LT(std::min(dist(p.axis, end1), dist(p.axis, end2)), tol);
    }
}

TEST(ConicProperties, DegenerateSpansAnswerWithMadgnrt) {
    // Coincident control points.
    Curve point;
    point.set(3, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0, 1, 1, 1}, {1, 0.5, 1});
    Props p = props(point.c);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.st, MADGNRT);
    EXPECT_EQ(p.major, 0.0);
    EXPECT_EQ(p.minor, 0.0);
    expect_point(p.axis, {1, 2, 3}, 1e-15);
    expect_point(p.centre, {1, 2, 3}, 1e-15);

    // Collinear control points: a zero eigenvalue, semi-minor 0 and the
    // distance from the centre to P0.
    Curve line;
    line.set(3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 0.5, 1});
    p = props(line.c);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.st, MADGNRT);
    expect_point(p.centre, {1, 0, 0}, 1e-15);
    EXPECT_EQ(p.minor, 0.0);
    EXPECT_NEAR(p.major, 1.0, 1e-15);
    expect_point(p.axis, {0, 0, 0}, 1e-15);

    // Collinear with the centre at P0 (k = 1: centre = P1 + 2/3 (a + b)):
    // the distance and the axis point are taken to P2 instead.
    Curve to_p2;
    to_p2.set(3, {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 0.5, 1});
    p = props(to_p2.c);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.st, MADGNRT);
    expect_point(p.centre, {0, 0, 0}, 1e-15);
    EXPECT_EQ(p.minor, 0.0);
    EXPECT_NEAR(p.major, 1.0, 1e-15);
    expect_point(p.axis, {1, 0, 0}, 1e-15);
}

TEST(ConicProperties, RefusesCurvesWithoutAnEllipticFirstSpan) {
    Curve parabola;
    parabola.set(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 1, 1});
    Curve polynomial(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1});
    Curve cubic;
    cubic.set(4, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 0.5, 0.5, 1});
    Curve light;
    light.set(3, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 0, 1, 1, 1}, {1, 3e-8, 1});
    Curve broken;
    quarter_circle(broken, 1.0, {0, 0, 0});
    broken.c.knot_count = 5;
    struct Case {
        const char *name;
        const BspCurve *c;
    };
    const Case cases[] = {{"parabola (weights 1, 1, 1)", &parabola.c},
                          {"not rational", &polynomial.c},
                          {"order 4", &cubic.c},
                          {"middle weight 3e-8", &light.c},
                          {"malformed record", &broken.c}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Props p = props(*c.c);
        EXPECT_EQ(p.ok, 0);
        EXPECT_EQ(p.st, MAFAIL);
        ASSERT_FALSE(log.entries().empty());
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAbcelprops"}));
    }
}

}  // namespace
