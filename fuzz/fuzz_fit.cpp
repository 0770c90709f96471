// Lines and circles tangent to or constrained by curves: the iterative
// fitting routines on arbitrary curves, start parameters, angles and
// planes, through the shared checks.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

constexpr int kSegPoles = GK_MAUL_SEG_POLES, kSegKnots = GK_MAUL_SEG_KNOTS;

// Mostly well-formed records, so that the iterations are reached.
BspCurve *fcurve(Ctx &c) { return c.curve(c.byte() >= 40); }

// Two-curve members: a refused record writes nothing; the segment only
// when solved; the parameters only when solved where `params_on_success`.
void two_curve_checks(Ctx &c, const BspCurve *a, const BspCurve *b, const double *u1, const double *u2,
                      const BspCurve *seg, bool params_on_success) {
    c.codes({MASUCC, MABADARG, MANOSOLN, MAFAIL, MAZDIV, MAOUTRANGE, MAZWEIGHT});
    if (!Ctx::record_ok(a) || !Ctx::record_ok(b)) {
        c.expect(c.st == MABADARG && Ctx::untouched(u1) && Ctx::untouched(u2), "written for a refused record");
    }
    if (c.failed()) {
        c.expect(Ctx::curve_untouched(seg, kSegPoles, kSegKnots), "segment written without a solution");
        if (params_on_success) c.expect(Ctx::untouched(u1) && Ctx::untouched(u2), "parameters written without a solution");
    }
}

void point_checks(Ctx &c, const BspCurve *cv, const double *u, const BspCurve *seg) {
    c.codes({MASUCC, MABADARG, MANOSOLN, MAFAIL, MAZDIV, MAOUTRANGE, MAZWEIGHT});
    if (!Ctx::record_ok(cv))
        c.expect(c.st == MABADARG && Ctx::untouched(u) && Ctx::curve_untouched(seg, kSegPoles, kSegKnots),
                 "written for a refused record");
}

const gkfuzz::Descriptor kTable[] = {
    GK_D(MAulabcabc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulabcabc(st, a, b, c.d1(), c.d1(), c.d1(), c.d1(), u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, false);
    }),
    GK_D(MAulpbcabc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulpbcabc(st, a, b, c.d1(), c.d1(), c.d1(), u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, true);
    }),
    GK_D(MAultbcabc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAultbcabc(st, a, b, c.d1(), c.d1(), c.d1(), u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, true);
    }),
    GK_D(MAulp2bc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulp2bc(st, a, b, c.d1(), c.d1(), u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, false);
    }),
    GK_D(MAult2bc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAult2bc(st, a, b, c.d1(), c.d1(), u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, false);
    }),
    GK_D(MAultbcpbc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        double *u1 = c.out<double>(), *u2 = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        const double *s1 = c.d1(), *s2 = c.d1();
        gkfuzz::dump("curve1", a);
        gkfuzz::dump("curve2", b);
        if (std::getenv("GKFUZZ_DUMP") != nullptr) std::fprintf(stderr, "u1 %.17g u2 %.17g\n", *s1, *s2);
        c.result = MAultbcpbc(st, a, b, s1, s2, u1, u2, seg);
        two_curve_checks(c, a, b, u1, u2, seg, true);
    }),
    GK_D(MAulatobc, Exactly, {
        BspCurve *cv = fcurve(c);
        double *u = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulatobc(st, cv, c.pt(), c.d1(), c.d1(), u, seg);
        point_checks(c, cv, u, seg);
    }),
    GK_D(MAulptobc, Exactly, {
        BspCurve *cv = fcurve(c);
        double *u = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulptobc(st, cv, c.pt(), c.d1(), u, seg);
        point_checks(c, cv, u, seg);
    }),
    GK_D(MAulttobc, Exactly, {
        BspCurve *cv = fcurve(c);
        double *u = c.out<double>();
        BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
        c.result = MAulttobc(st, cv, c.pt(), c.d1(), u, seg);
        point_checks(c, cv, u, seg);
    }),
    GK_D(MAct2bc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c);
        c.result = MAct2bc(st, a, b, c.pt(), c.pt(), c.d1(), c.pt(), c.s32(c.count(3)), c.out<double>(2),
                           c.outcurve(GK_CIRCLE_CURVE_POLES, GK_CIRCLE_CURVE_KNOTS));
    }),
    GK_D(MAct3bc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c), *d = fcurve(c);
        double *radius = c.out<double>();
        c.result = MAct3bc(st, a, b, d, c.pt(), c.pt(), c.pt(), c.pt(), c.d1(), c.out<double>(3),
                           c.outcurve(GK_CIRCLE_CURVE_POLES, GK_CIRCLE_CURVE_KNOTS), radius, c.out<Point3>());
        if (c.st == MASUCC) c.expect(*radius >= 0.0, "negative radius");
    }),
    GK_D(MAat3bc, Exactly, {
        BspCurve *a = fcurve(c), *b = fcurve(c), *d = fcurve(c);
        c.result = MAat3bc(st, a, b, d, c.pt(), c.pt(), c.pt(), c.pt(), c.d1(), c.out<double>(3),
                           c.outcurve(GK_ARC_CURVE_POLES, GK_ARC_CURVE_KNOTS), c.out<double>(), c.out<Point3>());
    }),
};

}  // namespace

GK_FUZZ_MAIN(kTable)
