// Lines and circles tangent to or constrained by curves: the iterative
// fitting routines on arbitrary curves, start parameters, angles and
// planes, through the shared checks.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

// Runs the iterative line and circle fits on curves that are mostly well formed and checks that
// outputs are written only when they should be. Entries with two curves and a segment go through
// two_curve_call, the routine and two_curve_checks; those with one curve and a point go through
// point_call and point_checks. The three circle and arc entries at the end of the table draw their
// arguments directly. The segment constants serve both for making the output and for checking it,
// so the two must stay equal.
constexpr int kSegPoles = GK_MAUL_SEG_POLES, kSegKnots = GK_MAUL_SEG_KNOTS;

// Mostly well-formed records, so that the iterations are reached.
BspCurve *fcurve(Ctx &c) { return c.curve(c.byte() >= 40); }

// A two-curve member's curves and outputs, decoded in this order.
struct TwoCurveCall {
    BspCurve *a, *b;
    double *u1, *u2;
    BspCurve *seg;
};

// Separate declarations fix the order in which the context is drawn on; as arguments of one call
// the order would be left to the compiler.
TwoCurveCall two_curve_call(Ctx &c) {
    BspCurve *a = fcurve(c), *b = fcurve(c);
    double *u1 = c.out<double>(), *u2 = c.out<double>();
    BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
    return TwoCurveCall{a, b, u1, u2, seg};
}

// Two-curve members: a refused record writes nothing; the segment only
// when solved; the parameters only when solved where `params_on_success`.
void two_curve_checks(Ctx &c, const TwoCurveCall &m, bool params_on_success) {
    // The checks only read the records, so the pointers are taken as const.
    const BspCurve *a = m.a, *b = m.b, *seg = m.seg;
    const double *u1 = m.u1, *u2 = m.u2;
    c.codes({MASUCC, MABADARG, MANOSOLN, MAFAIL, MAZDIV, MAOUTRANGE, MAZWEIGHT});
    // One bad curve of the two is enough: the call must then return MABADARG and leave both
    // parameters as they were.
    if (!Ctx::record_ok(a) || !Ctx::record_ok(b)) {
        c.expect(c.st == MABADARG && Ctx::untouched(u1) && Ctx::untouched(u2), "written for a refused record");
    }
    if (c.failed()) {
        // This applies to every failed call, a refused record included, which is why the test
        // above does not mention the segment.
        c.expect(Ctx::curve_untouched(seg, kSegPoles, kSegKnots), "segment written without a solution");
        // MAulabcabc, MAulp2bc and MAult2bc pass false, so for them parameters written without a
        // solution are not reported.
        if (params_on_success) c.expect(Ctx::untouched(u1) && Ctx::untouched(u2), "parameters written without a solution");
    }
}

// A point member's curve and outputs, decoded in this order.
struct PointCall {
    BspCurve *cv;
    double *u;
    BspCurve *seg;
};

// The outputs are made here, before the call, so that point_checks can look at the same blocks
// afterwards.
PointCall point_call(Ctx &c) {
    BspCurve *cv = fcurve(c);
    double *u = c.out<double>();
    BspCurve *seg = c.outcurve(kSegPoles, kSegKnots);
    return PointCall{cv, u, seg};
}

// Unlike two_curve_checks, this looks at the outputs only for a refused record; after other
// failures the parameter and segment are not examined.
void point_checks(Ctx &c, const PointCall &m) {
    const BspCurve *cv = m.cv, *seg = m.seg;
    const double *u = m.u;
    c.codes({MASUCC, MABADARG, MANOSOLN, MAFAIL, MAZDIV, MAOUTRANGE, MAZWEIGHT});
    if (!Ctx::record_ok(cv))
        c.expect(c.st == MABADARG && Ctx::untouched(u) && Ctx::curve_untouched(seg, kSegPoles, kSegKnots),
                 "written for a refused record");
}

// The start values and angles are drawn in the argument list, after the curves and outputs.
// MAct3bc keeps its radius in a local because the check after the call needs it; a NaN radius
// would fail that check as well as a negative one.
const gkfuzz::Descriptor kTable[] = {
    GK_D(MAulabcabc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        c.result = MAulabcabc(st, m.a, m.b, c.d1(), c.d1(), c.d1(), c.d1(), m.u1, m.u2, m.seg);
        two_curve_checks(c, m, false);
    }),
    GK_D(MAulpbcabc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        c.result = MAulpbcabc(st, m.a, m.b, c.d1(), c.d1(), c.d1(), m.u1, m.u2, m.seg);
        two_curve_checks(c, m, true);
    }),
    GK_D(MAultbcabc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        c.result = MAultbcabc(st, m.a, m.b, c.d1(), c.d1(), c.d1(), m.u1, m.u2, m.seg);
        two_curve_checks(c, m, true);
    }),
    GK_D(MAulp2bc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        c.result = MAulp2bc(st, m.a, m.b, c.d1(), c.d1(), m.u1, m.u2, m.seg);
        two_curve_checks(c, m, false);
    }),
    GK_D(MAult2bc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        c.result = MAult2bc(st, m.a, m.b, c.d1(), c.d1(), m.u1, m.u2, m.seg);
        two_curve_checks(c, m, false);
    }),
    GK_D(MAultbcpbc, Exactly, {
        const TwoCurveCall m = two_curve_call(c);
        const double *s1 = c.d1(), *s2 = c.d1();
        gkfuzz::dump("curve1", m.a);
        gkfuzz::dump("curve2", m.b);
        if (std::getenv("GKFUZZ_DUMP") != nullptr) std::fprintf(stderr, "u1 %.17g u2 %.17g\n", *s1, *s2);
        c.result = MAultbcpbc(st, m.a, m.b, s1, s2, m.u1, m.u2, m.seg);
        two_curve_checks(c, m, true);
    }),
    GK_D(MAulatobc, Exactly, {
        const PointCall m = point_call(c);
        c.result = MAulatobc(st, m.cv, c.pt(), c.d1(), c.d1(), m.u, m.seg);
        point_checks(c, m);
    }),
    GK_D(MAulptobc, Exactly, {
        const PointCall m = point_call(c);
        c.result = MAulptobc(st, m.cv, c.pt(), c.d1(), m.u, m.seg);
        point_checks(c, m);
    }),
    GK_D(MAulttobc, Exactly, {
        const PointCall m = point_call(c);
        c.result = MAulttobc(st, m.cv, c.pt(), c.d1(), m.u, m.seg);
        point_checks(c, m);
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

// Uses kTable by its plain name, which works because the unnamed namespace belongs to this same
// file.
GK_FUZZ_MAIN(kTable)
