// Tangent-constrained line fitting: every residual function's Jacobian
// against central differences, each member on a configuration with a known
// answer (checked through the test's own evaluation of the curves), and
// the failures the routines report.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bspline_fixture.hpp"
#include "fit/tangent_lines_eval.hpp"
#include "fit_curves.hpp"
#include "geokern/geokern.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using fittest::arc;
using fittest::segment;
using gktest::kSentinel;
using gktest::TraceLog;
namespace gd = geokern::detail;

constexpr double kPi = 3.141592653589793;

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm2(const Point3 &v) { return dot(v, v); }
Point3 unit(const Point3 &v) {
    const double l = bstest::norm(v);
    return {v.x / l, v.y / l, v.z / l};
}

// Point and unit tangent from the test's own basis-function evaluation.
struct CurveAt {
    Point3 p;
    Point3 t;
};
CurveAt at(const BspCurve &c, double u) {
    const bstest::Jet j = bstest::reference_jet(c, u);
    return {j.p, unit(j.d1)};
}

// The whole circle of radius r about the origin, z = 0, as four rational
// quarter arcs on [0, 1], marked closed.
void quartered_circle(Curve &out, double r) {
    const double w = std::sqrt(0.5);
    out.set(3,
            {{r, 0, 0}, {r, r, 0}, {0, r, 0}, {-r, r, 0}, {-r, 0, 0}, {-r, -r, 0}, {0, -r, 0}, {r, -r, 0}, {r, 0, 0}},
            {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, {1, w, 1, w, 1, w, 1, w, 1});
    out.c.is_closed = 1;
}

// An output segment record with sentinel arrays.
struct Seg {
    Curve c;
    Seg() { Curve::room(c, 2, 4); }
    bool untouched() const { return c.c.order == -1 && c.poles[0].x == kSentinel && c.knots[0] == kSentinel; }
    Point3 from() const { return c.poles[0]; }
    Point3 to() const { return c.poles[1]; }
};

// ------------------------------------------------------------ Jacobians

// Central differences of the system functions: each column from F at
// x +- h e_j. The functions keep x in range in place, so each call gets a
// copy; parameters are drawn well inside the ranges.
constexpr double kStep = 1e-6;
// Allowed mismatch, relative to the largest entry of the Jacobian: the
// truncation and rounding of the differences stay far below it, a missing
// or wrong term does not.
constexpr double kJacobianTol = 1e-5;

using SystemFn = int16_t(GK_CDECL *)(void *, const int16_t *, const int16_t *, double *, double *, double *);

void pair_values(SystemFn fn, gd::LinePairData &d, const double *x, double *F, double *J) {
    const int16_t two = 2;
    double xc[2] = {x[0], x[1]};
    ASSERT_EQ(fn(&d, &two, &two, xc, F, J), 1);
}

void lsq_values(gd::LinePairData &d, const double *x, bool with_j, double *F, double *J) {
    const int16_t flag = with_j ? 1 : 0;
    double xc[2] = {x[0], x[1]};
    double S[4] = {1, 1, 1, 1};
    ASSERT_EQ(gd::ulp2bc_eval(&d, xc, &flag, F, J, S), 1);
    if (with_j) {
        for (double s : S) EXPECT_EQ(s, 0.0);
    }
}

void expect_jacobian_close(const double *J, const double *Jfd) {
    double scale = 1.0;
    for (int i = 0; i < 4; ++i) scale = std::max(scale, std::fabs(J[i]));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(J[i], Jfd[i], kJacobianTol * scale) << "entry " << i;
}

TEST(Jacobian, TwoCurveFunctionsMatchCentralDifferences) {
    const struct {
        const char *name;
        SystemFn fn;  // null: the least-squares form
    } fns[] = {
        {"ulabcabc_eval", gd::ulabcabc_eval}, {"ulpbcabc_eval", gd::ulpbcabc_eval},
        {"ultbcabc_eval", gd::ultbcabc_eval}, {"ult2bc_eval", gd::ult2bc_eval},
        {"ultbcpbc_eval", gd::ultbcpbc_eval}, {"ulp2bc_eval", nullptr},
    };
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> inside(0.1, 0.9);
    std::uniform_real_distribution<double> cosine(-0.9, 0.9);
    for (int trial = 0; trial < 12; ++trial) {
        Curve c1;
        Curve c2;
        bstest::random_curve(c1, rng, 3 + trial % 3, 2, trial % 2 == 0, 0.0, 1.0, true);
        bstest::random_curve(c2, rng, 4 - trial % 2, 3, trial % 3 == 0, 0.0, 1.0, true);
        StatusWord word = 0;
        gd::LinePairData d{&word, &c1.c, &c2.c, cosine(rng), cosine(rng), {0, 0}, {1, 1}, {0, 0}};
        const double x[2] = {inside(rng), inside(rng)};
        for (const auto &k : fns) {
            SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
            double F[2];
            double J[4];
            if (k.fn != nullptr) {
                pair_values(k.fn, d, x, F, J);
            } else {
                lsq_values(d, x, true, F, J);
            }
            EXPECT_EQ(word, MASUCC);
            double Jfd[4];
            for (int j = 0; j < 2; ++j) {
                double xp[2] = {x[0], x[1]};
                double xm[2] = {x[0], x[1]};
                xp[j] += kStep;
                xm[j] -= kStep;
                double Fp[2], Fm[2], scratch[4];
                if (k.fn != nullptr) {
                    pair_values(k.fn, d, xp, Fp, scratch);
                    pair_values(k.fn, d, xm, Fm, scratch);
                } else {
                    lsq_values(d, xp, false, Fp, scratch);
                    lsq_values(d, xm, false, Fm, scratch);
                }
                for (int i = 0; i < 2; ++i) Jfd[2 * i + j] = (Fp[i] - Fm[i]) / (2.0 * kStep);
            }
            expect_jacobian_close(J, Jfd);
        }
    }
}

TEST(Jacobian, PointFunctionsMatchCentralDifferences) {
    using PointFn = int16_t(GK_CDECL *)(void *, double *, double *, double *);
    const struct {
        const char *name;
        PointFn fn;
    } fns[] = {{"ulatobc_eval", gd::ulatobc_eval}, {"ulptobc_eval", gd::ulptobc_eval},
               {"ulttobc_eval", gd::ulttobc_eval}};
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> inside(0.1, 0.9);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::uniform_real_distribution<double> cosine(-0.9, 0.9);
    for (int trial = 0; trial < 12; ++trial) {
        Curve c;
        bstest::random_curve(c, rng, 3 + trial % 4, 3, trial % 2 == 1, 0.0, 1.0, true);
        const Point3 q{coord(rng), coord(rng), coord(rng)};
        StatusWord word = 0;
        gd::LinePointData d{&word, &q, &c.c, cosine(rng), 0.0, 1.0, 0, 0.0};
        const double u = inside(rng);
        for (const auto &k : fns) {
            SCOPED_TRACE(std::string(k.name) + " trial " + std::to_string(trial));
            double uc = u, f = 0, df = 0;
            ASSERT_EQ(k.fn(&d, &uc, &f, &df), 1);
            EXPECT_EQ(word, MASUCC);
            double up = u + kStep, um = u - kStep, fp = 0, fm = 0, s = 0;
            ASSERT_EQ(k.fn(&d, &up, &fp, &s), 1);
            ASSERT_EQ(k.fn(&d, &um, &fm, &s), 1);
            EXPECT_NEAR(df, (fp - fm) / (2.0 * kStep), kJacobianTol * std::max(1.0, std::fabs(df)));
        }
    }
}

TEST(Jacobian, FailedEvaluationsStoreTheirCodeAndZeroTheSystem) {
    Curve c1;
    Curve c2;
    segment(c1, {0, 0, 0}, {2, 0, 0});
    segment(c2, {1, -1, 0}, {1, 1, 0});  // crosses c1 at u1 = u2 = 0.5
    StatusWord word = 0;
    gd::LinePairData d{&word, &c1.c, &c2.c, 0.0, 0.0, {0, 0}, {1, 1}, {0, 0}};
    const int16_t two = 2;
    double x[2] = {0.5, 0.5};
    double F[2] = {5, 5};
    double J[4] = {5, 5, 5, 5};
    EXPECT_EQ(gd::ulabcabc_eval(&d, &two, &two, x, F, J), 0);
    EXPECT_EQ(word, MAZDIV);  // coincident points: no chord direction
    for (double v : F) EXPECT_EQ(v, 0.0);
    for (double v : J) EXPECT_EQ(v, 0.0);
    // The unnormalised chord of the common tangent needs no direction.
    EXPECT_EQ(gd::ult2bc_eval(&d, &two, &two, x, F, J), 1);
    EXPECT_EQ(word, MASUCC);

    // The point functions: Q on the curve at the iterate, a zero tangent.
    const Point3 q{1.0, 0.0, 0.0};
    gd::LinePointData pd{&word, &q, &c1.c, 0.0, 0.0, 1.0, 0, 0.0};
    double u = 0.5, f = 5, df = 5;
    EXPECT_EQ(gd::ulttobc_eval(&pd, &u, &f, &df), 0);
    EXPECT_EQ(word, MABADARG);
    Curve still;
    still.set(2, {{3, 3, 3}, {3, 3, 3}}, {0, 0, 1, 1}, {});
    pd.curve = &still.c;
    EXPECT_EQ(gd::ulptobc_eval(&pd, &u, &f, &df), 0);
    EXPECT_EQ(word, MAZDIV);
    // A runaway iterate restarts inside the range until the fraction is spent.
    pd.curve = &c1.c;
    pd.q = &q;
    const Point3 off{1.0, 2.0, 0.0};
    pd.q = &off;
    int restarts = 0;
    for (int i = 0; i < 10; ++i) {
        double far = 1e6;
        if (gd::ulptobc_eval(&pd, &far, &f, &df) == 0) break;
        EXPECT_GE(far, 0.0);
        EXPECT_LE(far, 1.0);
        ++restarts;
    }
    EXPECT_EQ(restarts, 5);
    EXPECT_EQ(word, MAFAIL);
}

// ------------------------------------------------------- two-curve members

// Two skew lines: curve 1 along x at z = 0, curve 2 along y at z = 2,
// each on [0, 1] from -5 to 5.
struct SkewLines {
    Curve c1;
    Curve c2;
    SkewLines() {
        segment(c1, {-5, 0, 0}, {5, 0, 0});
        segment(c2, {0, -5, 2}, {0, 5, 2});
    }
};

TEST(CommonPerpendicular, SkewLinesThroughBothRoutines) {
    SkewLines s;
    const double u1 = 0.1, u2 = 0.85;
    {
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAulp2bc(&st, &s.c1.c, &s.c2.c, &u1, &u2, &o1, &o2, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(o1, 0.5, 1e-9);
        EXPECT_NEAR(o2, 0.5, 1e-9);
        gktest::expect_point(seg.from(), {0, 0, 0}, 1e-9);
        gktest::expect_point(seg.to(), {0, 0, 2}, 1e-9);
    }
    {
        // Right angles with both curves give the same segment, P1 -> P2
        // (from a nearer start: Newton on a / sqrt(a^2 + c) overshoots
        // once a^2 > c).
        const double right = kPi / 2;
        const double v1 = 0.4, v2 = 0.6;
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAulabcabc(&st, &s.c1.c, &s.c2.c, &v1, &v2, &right, &right, &o1, &o2, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(o1, 0.5, 1e-9);
        EXPECT_NEAR(o2, 0.5, 1e-9);
        gktest::expect_point(seg.from(), {0, 0, 0}, 1e-9);
        gktest::expect_point(seg.to(), {0, 0, 2}, 1e-9);
    }
}

TEST(CommonPerpendicular, FeetBeyondTheRangesAreNotASolution) {
    // Curve 2 ends before the foot of the common perpendicular (x = 0).
    Curve c1;
    Curve c2;
    segment(c1, {1, 0, 0}, {5, 0, 0});
    segment(c2, {0, -5, 2}, {0, 5, 2});
    const double u1 = 0.5, u2 = 0.3;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAulp2bc(&st, &c1.c, &c2.c, &u1, &u2, &o1, &o2, &seg.c.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries().back(), (gktest::TraceEntry{MAFAIL, "MAulp2bc"}));
    EXPECT_EQ(o1, u1);  // always written: the start when not solved
    EXPECT_EQ(o2, u2);
    EXPECT_TRUE(seg.untouched());
}

// With the start chord D0 = (1, 1, -2) (u1 = 0.6, u2 = 0.4) both tangents
// make acute angles with it, so 2 pi / 3 is taken as pi / 3: the chord
// d = unit(P1 - P2) with t1.d = t2.d = 1/2 runs from (sqrt 2, 0, 0) to
// (0, -sqrt 2, 2).
TEST(AngleMembers, AngleRuleOnSkewLines) {
    SkewLines s;
    const double u1 = 0.6, u2 = 0.4;
    const double r2 = std::sqrt(2.0);
    for (double alpha : {kPi / 3, 2 * kPi / 3}) {
        SCOPED_TRACE(alpha);
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAulabcabc(&st, &s.c1.c, &s.c2.c, &u1, &u2, &alpha, &alpha, &o1, &o2, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(o1, (5 + r2) / 10, 1e-10);
        EXPECT_NEAR(o2, (5 - r2) / 10, 1e-10);
        gktest::expect_point(seg.from(), {r2, 0, 0}, 1e-9);
        gktest::expect_point(seg.to(), {0, -r2, 2}, 1e-9);
    }
    // Perpendicular to curve 1, pi / 3 with curve 2: P1 = (0, 0, 0) and
    // -b / sqrt(b^2 + 4) = 1/2, b = -2 / sqrt 3.
    const double b = -2 / std::sqrt(3.0);
    for (double alpha : {kPi / 3, 2 * kPi / 3}) {
        SCOPED_TRACE(alpha);
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        StatusWord st = 0;
        const double v1 = 0.55;
        EXPECT_EQ(MAulpbcabc(&st, &s.c1.c, &s.c2.c, &v1, &u2, &alpha, &o1, &o2, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(o1, 0.5, 1e-10);
        EXPECT_NEAR(o2, (5 + b) / 10, 1e-10);
        gktest::expect_point(seg.to(), {0, b, 2}, 1e-9);
    }
}

TEST(AngleMembers, TangentToArcAtAngleWithLine) {
    // Unit circle arc (30 to 150 degrees) and the line x = 3 along y: the
    // segment touches the arc and meets the line at 45 degrees.
    Curve a;
    arc(a, {0, 0, 0}, 1.0, kPi / 6, 5 * kPi / 6);
    Curve line;
    segment(line, {3, -5, 0}, {3, 5, 0});
    const double u1 = 0.3, u2 = 0.3, alpha = kPi / 4;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAultbcabc(&st, &a.c, &line.c, &u1, &u2, &alpha, &o1, &o2, &seg.c.c), 1);
    EXPECT_EQ(st, MASUCC);
    const CurveAt f1 = at(a.c, o1);
    const CurveAt f2 = at(line.c, o2);
    gktest::expect_point(seg.from(), f1.p, 1e-12);
    gktest::expect_point(seg.to(), f2.p, 1e-12);
    const Point3 d = unit(sub(f1.p, f2.p));
    EXPECT_LT(norm2(cross(f1.t, d)), 1e-9);  // the residual itself
    EXPECT_NEAR(std::fabs(dot(f2.t, d)), std::cos(alpha), 1e-9);
    // Touching: the line through both points is at distance 1 from the centre.
    EXPECT_NEAR(bstest::norm(cross(f1.p, d)), 1.0, 1e-7);
}

TEST(AngleMembers, CoincidentStartPointsGiveZdiv) {
    Curve c1;
    Curve c2;
    segment(c1, {0, 0, 0}, {2, 0, 0});
    segment(c2, {1, -1, 0}, {1, 1, 0});
    const double u = 0.5, alpha = kPi / 3;
    const struct {
        const char *name;
        int which;
    } cases[] = {{"MAulabcabc", 0}, {"MAulpbcabc", 1}, {"MAultbcabc", 2}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        TraceLog log;
        StatusWord st = 0;
        int16_t r = 1;
        if (k.which == 0) r = MAulabcabc(&st, &c1.c, &c2.c, &u, &u, &alpha, &alpha, &o1, &o2, &seg.c.c);
        if (k.which == 1) r = MAulpbcabc(&st, &c1.c, &c2.c, &u, &u, &alpha, &o1, &o2, &seg.c.c);
        if (k.which == 2) r = MAultbcabc(&st, &c1.c, &c2.c, &u, &u, &alpha, &o1, &o2, &seg.c.c);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(st, MAZDIV);
        EXPECT_EQ(log.entries().back(), (gktest::TraceEntry{MAZDIV, k.name}));
        EXPECT_EQ(o1, kSentinel);
        EXPECT_EQ(o2, kSentinel);
        EXPECT_TRUE(seg.untouched());
    }
    // The point member with Q at its start point.
    const Point3 q{1, 0, 0};
    Seg seg;
    double o = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAulatobc(&st, &c1.c, &q, &u, &alpha, &o, &seg.c.c), 0);
    EXPECT_EQ(st, MAZDIV);
    EXPECT_EQ(o, kSentinel);
    EXPECT_TRUE(seg.untouched());
}

// Two circles given as exact rational arcs, radius 1 about the origin and
// radius 2 about (6, 0, 0): the outer common tangent above them touches
// at c_i + r_i n, where the chord is normal to n: 6 n.x = 1 - 2.
TEST(CommonTangent, TwoRationalArcs) {
    Curve a1;
    Curve a2;
    arc(a1, {0, 0, 0}, 1.0, kPi / 6, 5 * kPi / 6);
    arc(a2, {6, 0, 0}, 2.0, kPi / 6, 5 * kPi / 6);
    const double u1 = 0.4, u2 = 0.45;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAult2bc(&st, &a1.c, &a2.c, &u1, &u2, &o1, &o2, &seg.c.c), 1);
    EXPECT_EQ(st, MASUCC);
    const CurveAt f1 = at(a1.c, o1);
    const CurveAt f2 = at(a2.c, o2);
    const Point3 D = sub(f2.p, f1.p);
    EXPECT_LT(norm2(cross(f1.t, f2.t)), 1e-9);
    EXPECT_LT(norm2(cross(D, f1.t)), 1e-9);
    const double phi = std::acos(-1.0 / 6.0);
    gktest::expect_point(f1.p, {std::cos(phi), std::sin(phi), 0}, 1e-7);
    gktest::expect_point(f2.p, {6 + 2 * std::cos(phi), 2 * std::sin(phi), 0}, 1e-7);
    gktest::expect_point(seg.from(), f1.p, 1e-12);
    gktest::expect_point(seg.to(), f2.p, 1e-12);
}

TEST(CommonTangent, ParallelLinesHaveNone) {
    Curve c1;
    Curve c2;
    segment(c1, {0, 0, 0}, {10, 0, 0});
    segment(c2, {0, 3, 0}, {10, 3, 0});
    const double u1 = 0.2, u2 = 0.7;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAult2bc(&st, &c1.c, &c2.c, &u1, &u2, &o1, &o2, &seg.c.c), 0);
    EXPECT_EQ(st, MAFAIL);  // the tangent condition is singular everywhere
    EXPECT_EQ(log.entries().back(), (gktest::TraceEntry{MAFAIL, "MAult2bc"}));
    EXPECT_EQ(o1, u1);
    EXPECT_EQ(o2, u2);
    EXPECT_TRUE(seg.untouched());
}

TEST(TangentPerpendicular, ParallelLinesHaveNoneAndKeepTheParameters) {
    // t1 . t2 = 1 whatever the parameters: an inconsistent singular system.
    Curve c1;
    Curve c2;
    segment(c1, {0, 0, 0}, {10, 0, 0});
    segment(c2, {0, 3, 0}, {10, 3, 0});
    const double u1 = 0.2, u2 = 0.7;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAultbcpbc(&st, &c1.c, &c2.c, &u1, &u2, &o1, &o2, &seg.c.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries().back(), (gktest::TraceEntry{MAFAIL, "MAultbcpbc"}));
    EXPECT_EQ(o1, kSentinel);  // written only when solved
    EXPECT_EQ(o2, kSentinel);
    EXPECT_TRUE(seg.untouched());
}

// Curves flagged periodic whose knots end clamped cannot be evaluated at
// u_max; a solve that converges there is no solution: MAFAIL, and neither
// the parameters nor the segment are written.
TEST(TangentPerpendicular, ASolutionThatCannotBeEvaluatedWritesNothing) {
    Curve c1(3, {{1, 0, 31}, {2.2250738585072014e-308, 1.3e10, 1.3e10}, {1.3e10, 1.3e10, 1.3e10}}, {0, 0, 0, 1, 1, 1});
    Curve c2(2, {{3.83698281517203e+117, 3.83698281517203e+117, 3.83698281517203e+117},
                 {3.83698281517203e+117, 3.83698281517203e+117, 1.3e10}},
             {1.3e10, 2.6e10, 3.9e10, 5.2e10});
    c1.c.is_periodic = 1;
    c2.c.is_periodic = 1;
    const double u1 = -29.25, u2 = -29.25;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAultbcpbc(&st, &c1.c, &c2.c, &u1, &u2, &o1, &o2, &seg.c.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries().back(), (gktest::TraceEntry{MAFAIL, "MAultbcpbc"}));
    EXPECT_EQ(o1, kSentinel);
    EXPECT_EQ(o2, kSentinel);
    EXPECT_TRUE(seg.untouched());
}

// Unit circle arc and the segment curve 2 from (3, -5, 0) to (3, 5, 0):
// t1 . t2 = 0 puts P1 where the arc's tangent is along x, at the top
// (0, 1, 0); D . t2 = 0 puts P2 at (3, 1, 0).
TEST(TangentPerpendicular, ArcAndLine) {
    Curve a;
    arc(a, {0, 0, 0}, 1.0, kPi / 6, 5 * kPi / 6);
    Curve line;
    segment(line, {3, -5, 0}, {3, 5, 0});
    const double u1 = 0.35, u2 = 0.7;
    Seg seg;
    double o1 = kSentinel, o2 = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAultbcpbc(&st, &a.c, &line.c, &u1, &u2, &o1, &o2, &seg.c.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(o1, 0.5, 1e-10);  // the arc is symmetric about its middle
    EXPECT_NEAR(o2, 0.6, 1e-10);
    gktest::expect_point(seg.from(), {0, 1, 0}, 1e-10);
    gktest::expect_point(seg.to(), {3, 1, 0}, 1e-10);
}

TEST(TwoCurveMembers, RefusedRecordsWriteNothing) {
    SkewLines s;
    Curve bad;
    segment(bad, {0, 0, 0}, {1, 0, 0});
    bad.c.knot_count = 7;  // not order + pole_count
    const double u = 0.5, alpha = 1.0;
    const struct {
        const char *name;
        int which;
    } cases[] = {{"MAulabcabc", 0}, {"MAulpbcabc", 1}, {"MAultbcabc", 2},
                 {"MAulp2bc", 3},   {"MAult2bc", 4},   {"MAultbcpbc", 5}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Seg seg;
        double o1 = kSentinel, o2 = kSentinel;
        TraceLog log;
        StatusWord st = 0;
        int16_t r = 1;
        switch (k.which) {
        case 0: r = MAulabcabc(&st, &s.c1.c, &bad.c, &u, &u, &alpha, &alpha, &o1, &o2, &seg.c.c); break;
        case 1: r = MAulpbcabc(&st, &bad.c, &s.c2.c, &u, &u, &alpha, &o1, &o2, &seg.c.c); break;
        case 2: r = MAultbcabc(&st, &s.c1.c, &bad.c, &u, &u, &alpha, &o1, &o2, &seg.c.c); break;
        case 3: r = MAulp2bc(&st, &bad.c, &s.c2.c, &u, &u, &o1, &o2, &seg.c.c); break;
        case 4: r = MAult2bc(&st, &s.c1.c, &bad.c, &u, &u, &o1, &o2, &seg.c.c); break;
        default: r = MAultbcpbc(&st, &bad.c, &s.c2.c, &u, &u, &o1, &o2, &seg.c.c); break;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(log.entries(), (std::vector<gktest::TraceEntry>{{MABADARG, k.name}}));
        EXPECT_EQ(o1, kSentinel);
        EXPECT_EQ(o2, kSentinel);
        EXPECT_TRUE(seg.untouched());
    }
}

// ---------------------------------------------------------- point members

TEST(PointMembers, FortyFiveDegreesToALine) {
    // From Q = (3, 2) to the x axis at 45 degrees: the foot is (1, 0) or
    // (5, 0), whichever agrees with the start chord.
    Curve line;
    segment(line, {0, 0, 0}, {10, 0, 0});
    const Point3 q{3, 2, 0};
    const struct {
        const char *name;
        double u0, alpha, want;
    } cases[] = {
        {"acute start chord", 0.05, kPi / 4, 0.1},
        {"obtuse start chord", 0.6, kPi / 4, 0.5},
        {"3 pi / 4 with an acute start chord", 0.05, 3 * kPi / 4, 0.1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Seg seg;
        double o = kSentinel;
        StatusWord st = 0;
        ASSERT_EQ(MAulatobc(&st, &line.c, &q, &k.u0, &k.alpha, &o, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(o, k.want, 1e-10);
        gktest::expect_point(seg.from(), q);
        gktest::expect_point(seg.to(), {10 * k.want, 0, 0}, 1e-9);
    }
}

TEST(PointMembers, FortyFiveDegreesToAnArc) {
    Curve a;
    arc(a, {1, -1, 2}, 2.0, 0.2, 2.0);
    const Point3 q{4, 3, 2};
    const double u0 = 0.5, alpha = kPi / 4;
    Seg seg;
    double o = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAulatobc(&st, &a.c, &q, &u0, &alpha, &o, &seg.c.c), 1);
    const CurveAt f = at(a.c, o);
    const Point3 v = unit(sub(q, f.p));
    EXPECT_NEAR(std::fabs(dot(f.t, v)), std::cos(alpha), 1e-9);
    gktest::expect_point(seg.to(), f.p, 1e-12);
}

TEST(PointMembers, TangentAndPerpendicularFromAPointToACircle) {
    // Unit arc from 30 to 150 degrees, Q outside: the tangent point has
    // (P - Q).(P - c) = 0, the perpendicular foot is unit(Q - c).
    Curve a;
    arc(a, {0, 0, 0}, 1.0, kPi / 6, 5 * kPi / 6);
    const Point3 q{2.5, 1.5, 0};
    {
        const double u0 = 0.6;
        Seg seg;
        double o = kSentinel;
        StatusWord st = 0;
        ASSERT_EQ(MAulttobc(&st, &a.c, &q, &u0, &o, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        const CurveAt f = at(a.c, o);
        EXPECT_LT(norm2(cross(f.t, unit(sub(f.p, q)))), 1e-9);
        EXPECT_NEAR(dot(sub(f.p, q), f.p), 0.0, 1e-7);
        const double want = std::atan2(1.5, 2.5) + std::acos(1.0 / bstest::norm(q));
        gktest::expect_point(f.p, {std::cos(want), std::sin(want), 0}, 1e-7);
        gktest::expect_point(seg.from(), q);
        gktest::expect_point(seg.to(), f.p, 1e-12);
    }
    {
        const double u0 = 0.2;
        Seg seg;
        double o = kSentinel;
        StatusWord st = 0;
        ASSERT_EQ(MAulptobc(&st, &a.c, &q, &u0, &o, &seg.c.c), 1);
        EXPECT_EQ(st, MASUCC);
        const CurveAt f = at(a.c, o);
        EXPECT_NEAR(dot(f.t, unit(sub(f.p, q))), 0.0, 1e-9);
        gktest::expect_point(f.p, unit(q), 1e-9);
        gktest::expect_point(seg.to(), f.p, 1e-12);
    }
}

TEST(PointMembers, ParameterWrapsOnAClosedCurve) {
    // Tangents from Q at 75 degrees, |Q| = 1 / cos 70 degrees, touch the
    // circle at 5 and 145 degrees. From a start at -10 degrees (u near 1)
    // the iteration crosses the seam to the point at 5 degrees.
    Curve circle;
    quartered_circle(circle, 1.0);
    const double rq = 1.0 / std::cos(70.0 * kPi / 180.0);
    const double aq = 75.0 * kPi / 180.0;
    const Point3 q{rq * std::cos(aq), rq * std::sin(aq), 0};
    const double u0 = 0.97;
    Seg seg;
    double o = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAulttobc(&st, &circle.c, &q, &u0, &o, &seg.c.c), 1);
    EXPECT_GE(o, 0.0);
    EXPECT_LT(o, 0.1);
    const CurveAt f = at(circle.c, o);
    const double want = 5.0 * kPi / 180.0;
    gktest::expect_point(f.p, {std::cos(want), std::sin(want), 0}, 1e-7);
}

TEST(PointMembers, OpenCurveHoldsTheIterateAtItsEnd) {
    // The perpendicular from Q = (6, 1) to the line through (0, 0) and
    // (4, 0) has its foot beyond the end: each step is put back at u = 1,
    // where the condition does not hold, until the steps run out. (A
    // rational curve, so that the iteration runs rather than the polyline
    // shortcut.)
    Curve c;
    c.set(2, {{0, 0, 0}, {4, 0, 0}}, {0, 0, 1, 1}, {1, 1});
    const Point3 q{6, 1, 0};
    const double u0 = 0.9;
    Seg seg;
    double o = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAulptobc(&st, &c.c, &q, &u0, &o, &seg.c.c), 0);
    EXPECT_EQ(st, MANOSOLN);
    EXPECT_EQ(o, u0);
    EXPECT_TRUE(seg.untouched());
}

TEST(PointMembers, PointOnTheCurveAtEveryStart) {
    // Q lies on the straight curve at the start: the first evaluation
    // meets C(u) = Q, every solve fails in its evaluation.
    Curve line;
    segment(line, {0, 0, 0}, {4, 0, 0});
    const Point3 q{2, 0, 0};
    const double u0 = 0.5;
    const struct {
        const char *name;
        bool tangent;
        StatusWord code;
    } cases[] = {
        {"MAulttobc", true, MAZDIV},
        {"MAulptobc (polyline shortcut off: rational)", false, MABADARG},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Curve c;
        c.set(2, {{0, 0, 0}, {4, 0, 0}}, {0, 0, 1, 1}, k.tangent ? std::vector<double>{} : std::vector<double>{1, 1});
        Seg seg;
        double o = kSentinel;
        StatusWord st = 0;
        const int16_t r = k.tangent ? MAulttobc(&st, &c.c, &q, &u0, &o, &seg.c.c)
                                    : MAulptobc(&st, &c.c, &q, &u0, &o, &seg.c.c);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(st, k.code);
        EXPECT_EQ(o, u0);  // written, the start
        EXPECT_TRUE(seg.untouched());
    }
}

TEST(PolylineShortcut, PerpendicularOnTheSegmentOfTheStartParameter) {
    // Three segments; u in the middle one (knots 0, 0, 1/3, 2/3, 1, 1).
    Curve py;
    py.set(2, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {6, 3, 0}}, {0, 0, 1.0 / 3, 2.0 / 3, 1, 1}, {});
    const struct {
        const char *name;
        Point3 q;
        double u0;
        int16_t ok;
        StatusWord code;
        Point3 foot;
    } cases[] = {
        {"foot inside the middle segment", {5, 1, 0}, 0.5, 1, MASUCC, {3, 1, 0}},
        {"foot inside the first segment", {1, -2, 0}, 0.1, 1, MASUCC, {1, 0, 0}},
        {"last parameter: the last segment", {4, 7, 0}, 1.0, 1, MASUCC, {4, 3, 0}},
        {"foot beyond the middle segment", {5, 4, 0}, 0.5, 0, MANOSOLN, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Seg seg;
        double o = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAulptobc(&st, &py.c, &k.q, &k.u0, &o, &seg.c.c), k.ok);
        EXPECT_EQ(st, k.code);
        EXPECT_EQ(o, k.u0);  // the start parameter, unchanged
        if (k.ok != 0) {
            gktest::expect_point(seg.from(), k.q);
            gktest::expect_point(seg.to(), k.foot, 1e-12);
        } else {
            EXPECT_TRUE(seg.untouched());
        }
    }
}

TEST(PolylineShortcut, ParameterOutsideAnyCurveSegmentFails) {
    // An unclamped order-2 knot vector: u = 0.05 lies below u_min = 0.1.
    Curve py;
    py.set(2, {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, {0, 0.1, 0.5, 1.0, 1.2}, {});
    const Point3 q{1, 1, 0};
    const double u0 = 0.05;
    Seg seg;
    double o = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAulptobc(&st, &py.c, &q, &u0, &o, &seg.c.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_TRUE(seg.untouched());
}

}  // namespace

namespace {

// Non-finite and huge inputs end in a status, never in a true result with
// a segment that is not finite (the sanitizer legs check for undefined
// behaviour on the way).
TEST(AllMembers, NonFiniteInputsEndInAStatus) {
    Curve a;
    arc(a, {0, 0, 0}, 1.0, kPi / 6, 5 * kPi / 6);
    Curve line;
    segment(line, {3, -5, 0}, {3, 5, 0});
    const double nan = NAN, inf = INFINITY;
    const double values[] = {nan, inf, -inf, 1e300, 0.5};
    const Point3 q_ok{2.5, 1.5, 0};
    const Point3 q_bad[] = {{nan, 0, 0}, {inf, 1, 0}, {1e300, 1e300, 0}};
    auto finite_seg = [](const Seg &s) {
        return std::isfinite(s.from().x + s.from().y + s.from().z + s.to().x + s.to().y + s.to().z);
    };
    for (double u : values) {
        for (double alpha : values) {
            SCOPED_TRACE("u " + std::to_string(u) + ", alpha " + std::to_string(alpha));
            const double u2 = 0.5;
            for (int which = 0; which < 6; ++which) {
                Seg seg;
                double o1 = 0, o2 = 0;
                StatusWord st = 0;
                int16_t r = 0;
                switch (which) {
                case 0: r = MAulabcabc(&st, &a.c, &line.c, &u, &u2, &alpha, &alpha, &o1, &o2, &seg.c.c); break;
                case 1: r = MAulpbcabc(&st, &a.c, &line.c, &u, &u2, &alpha, &o1, &o2, &seg.c.c); break;
                case 2: r = MAultbcabc(&st, &a.c, &line.c, &u, &u2, &alpha, &o1, &o2, &seg.c.c); break;
                case 3: r = MAulp2bc(&st, &a.c, &line.c, &u, &u2, &o1, &o2, &seg.c.c); break;
                case 4: r = MAult2bc(&st, &a.c, &line.c, &u, &u2, &o1, &o2, &seg.c.c); break;
                default: r = MAultbcpbc(&st, &a.c, &line.c, &u, &u2, &o1, &o2, &seg.c.c); break;
                }
                EXPECT_EQ(r != 0, st == MASUCC) << which;
                if (r != 0) {
                    EXPECT_TRUE(finite_seg(seg)) << which;
                }
            }
            for (const Point3 &q : {q_ok, q_bad[0], q_bad[1], q_bad[2]}) {
                for (int which = 0; which < 4; ++which) {
                    Seg seg;
                    double o = 0;
                    StatusWord st = 0;
                    int16_t r = 0;
                    switch (which) {
                    case 0: r = MAulatobc(&st, &a.c, &q, &u, &alpha, &o, &seg.c.c); break;
                    case 1: r = MAulptobc(&st, &a.c, &q, &u, &o, &seg.c.c); break;
                    case 2: r = MAulptobc(&st, &line.c, &q, &u, &o, &seg.c.c); break;
                    default: r = MAulttobc(&st, &a.c, &q, &u, &o, &seg.c.c); break;
                    }
                    EXPECT_EQ(r != 0, st == MASUCC) << which;
                    if (r != 0) {
                        EXPECT_TRUE(finite_seg(seg)) << which << " q " << q.x;
                    }
                }
            }
        }
    }
}

}  // namespace
