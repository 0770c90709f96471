// Conic queries, circle, arc and ellipse construction, projections onto
// conics, conversions between conics and curves and the arc transformation,
// on arbitrary records, through the shared checks. Routines of whole
// circles and ellipses get blocks of 21 doubles.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

// Feeds arbitrary points, angles, conics and curves to the conic routines and checks what comes
// back. A table entry draws its arguments from the context c, makes the call, keeps the return
// value in c.result and then tests status and outputs through c.codes and c.expect. circle_curve
// and arc_curve make output curves of fixed room, conic_curve makes input for the two
// curve-to-conic entries, and sol_count checks counts of solutions. An output that a check reads
// after the call has to be bound to a name before it.
constexpr int kCirclePoles = GK_CIRCLE_CURVE_POLES, kCircleKnots = GK_CIRCLE_CURVE_KNOTS;
constexpr int kArcPoles = GK_ARC_CURVE_POLES, kArcKnots = GK_ARC_CURVE_KNOTS;

// The room asked for here must match the sizes later passed to Ctx::curve_untouched, so both use
// the same two constants. An entry that calls outcurve with one pair and checks with the other
// would test the wrong number of poles and knots.
BspCurve *circle_curve(Ctx &c) { return c.outcurve(kCirclePoles, kCircleKnots); }
BspCurve *arc_curve(Ctx &c) { return c.outcurve(kArcPoles, kArcKnots); }

// A curve for the curve-to-conic routines: often the exact form of a conic
// (made by the library itself), then perturbed; otherwise any record.
BspCurve *conic_curve(Ctx &c) {
    // Byte values 0 to 95, 96 out of 256 or 37.5 percent, take an ordinary record; the rest go on
    // to build a curve from an arc.
    if (c.byte() < 96) return c.curve(false);
    const ConicRec *arc = c.conic(false);
    BspCurve *cv = c.block<BspCurve>(1);
    // Clearing the record first means pole_count is 0 unless MAartobc sets it, so the range test
    // after the call never reads a leftover value.
    std::memset(static_cast<void *>(cv), 0, sizeof *cv);
    // MAartobc fills arrays that the caller supplies, so poles, knots and weights all need room
    // for its largest result before the call.
    cv->poles = c.block<Point3>(GK_MAARTOBC_MAX_POLES);
    cv->knots = c.block<double>(GK_MAARTOBC_MAX_KNOTS);
    cv->weights = c.block<double>(GK_MAARTOBC_MAX_WEIGHTS);
    // This preparatory call gets a status word of its own, so that its outcome is not mixed up
    // with c.st, which the table's checks read for the routine under test.
    StatusWord local = 0;
    // An arc that cannot be converted falls back to an ordinary record, so the caller gets a curve
    // either way. The test on pole_count also protects the code below, which divides by it and
    // uses the remainder as an index: it must be at least 1 and no more than the room in poles.
    if (MAartobc(&local, arc, cv) == 0 || cv->pole_count < 1 || cv->pole_count > GK_MAARTOBC_MAX_POLES) {
        return c.curve(false);
    }
    // Between 0 and 3 edits are made; with 0, for byte values divisible by 4, the exact conic form
    // goes through unchanged.
    const int k = c.byte() % 4;
    for (int i = 0; i < k; ++i) {
        // w picks the array to edit: 0 to 99 a pole, 100 to 199 a weight, 200 to 255 a knot. Poles
        // and weights thus get 100 chances in 256 each and knots 56.
        const uint8_t w = c.byte();
        // The remainder lies in 0 to pole_count - 1; with 7 poles a byte of 200 gives index 4. It
        // is drawn before the branch, so a knot edit uses up this byte too and then draws another
        // for its own index.
        const int32_t j = c.byte() % cv->pole_count;
        // Moving one pole along x alone is enough to take the curve off the exact conic while its
        // counts and order stay as MAartobc set them.
        if (w < 100) cv->poles[j].x = c.d();
        else if (w < 200) cv->weights[j] = c.d();
        else cv->knots[c.byte() % cv->knot_count] = c.d();
    }
    return cv;
}

// Call it after the routine has run, since it reads c.st and the count the routine stored. The
// projection entries pass lo as -1 when the status is MAINFSOLN and 0 otherwise, so a count of -1
// passes with MAINFSOLN but is reported with MASUCC. The line entries pass 0 to 2 in every case.
void sol_count(Ctx &c, const int16_t *n, int lo, int hi) {
    c.expect(*n >= lo && *n <= hi, "solution count out of range");
    // The range test alone would let a failed call report 1 or 2 solutions, so MAFAIL is held to
    // exactly 0.
    if (c.st == MAFAIL) c.expect(*n == 0, "failure with solutions");
}

// Checks compare status and outputs in both directions: MAangtou must leave u untouched on failure
// and put it in [0, 1] otherwise. MAptelroots must report 2, 4, 6 or 8 candidates on success, so 3
// fails for being odd, and 0 on failure. MAdegenar may first have either semi-axis set to zero, so
// that degenerate conics turn up often. Codes in c.accepted are set before the call. When adding
// an entry, size each output by the constant of its routine, because the untouched checks rely on
// that length.
const gkfuzz::Descriptor kTable[] = {
    // ---- conic queries
    GK_D(MAarendpts, OwnFail, { c.result = MAarendpts(st, c.conic(), c.out<Point3>(2)); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAangonar, Answer, {
        double *a = c.d1(), *s = c.d1();
        c.result = MAangonar(st, a, s, c.d1());
        c.codes({MASUCC, MADGNRT});
    }),
    GK_D(MAdegenar, OwnFail, {
        ConicRec *arc = c.conic();
        if (c.flag()) arc->semi_axis1 = 0.0;
        if (c.flag()) arc->semi_axis2 = 0.0;
        c.result = MAdegenar(st, arc, c.outline2());
        c.codes({MASUCC, MADGNRT, MABADARG});
        if (c.st != MABADARG) c.expect(c.result == 1, "false without MABADARG");
    }),
    GK_D(MAangstand, Always, {
        double *o = c.out<double>();
        c.result = MAangstand(st, c.d1(), o);
        c.codes({MASUCC});
        c.expect(std::isnan(*o) || (*o >= 0.0 && *o < 6.283185307179586), "standard angle outside [0, 2pi)");
    }),
    GK_D(MAangtou, Exactly, {
        double *u = c.out<double>();
        c.result = MAangtou(st, c.d1(), u);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(u), "u written on failure");
        else c.expect(*u >= 0.0 && *u <= 1.0, "u outside [0, 1]");
    }),
    GK_D(MAangptel, Always, { c.result = MAangptel(st, c.d1(), c.conic(true), c.out<Point3>()); c.codes({MASUCC}); }),
    GK_D(MAptangel, SuccessOr, {
        c.accepted = {MADGNRT};
        double *a = c.out<double>();
        c.result = MAptangel(st, c.pt(), c.conic(true), a);
        c.codes({MASUCC, MADGNRT, MAZDIV, MAFAIL});
        if (c.st == MAZDIV) c.expect(Ctx::untouched(a), "angle written on MAZDIV");
    }),
    GK_D(MAptwcangel, SuccessOr, {
        c.accepted = {MADGNRT};
        c.result = MAptwcangel(st, c.pt(), c.conic(true), c.out<double>());
        c.codes({MASUCC, MADGNRT, MAZDIV, MAFAIL});
    }),
    GK_D(MAptonar, Answer, { c.result = MAptonar(st, c.pt(), c.conic()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAelarea, Always, { c.result = MAelarea(st, c.conic(true), c.out<double>()); c.codes({MASUCC}); }),
    GK_D(MAeltoar, Exactly, { c.result = MAeltoar(st, c.conic(true), c.outconic()); c.codes({MASUCC}); }),
    GK_D(MAelextents, OwnFail, { c.result = MAelextents(st, c.conic(true), c.out<Point3>(), c.out<Point3>(), c.out<double>(6)); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAarextents, Exactly, { c.result = MAarextents(st, c.conic(), c.out<Point3>(), c.out<Point3>()); }),
    // ---- circle and arc construction
    GK_D(MAcrconstr, Exactly, {
        ConicRec *cr = c.outconic(true);
        c.result = MAcrconstr(st, c.pts(3), cr);
        c.codes({MASUCC, MAZDIV, MAINVALID});
        if (c.st == MAZDIV) c.expect(Ctx::untouched(reinterpret_cast<double *>(cr), 21), "circle written on MAZDIV");
    }),
    GK_D(MAcr3ptconstr, Exactly, {
        BspCurve *cv = circle_curve(c);
        c.result = MAcr3ptconstr(st, c.pts(3), cv);
        c.codes({MASUCC, MAZDIV, MAINVALID, MAFAIL});
        if (c.st == MAZDIV) c.expect(Ctx::curve_untouched(cv, kCirclePoles, kCircleKnots), "curve written on MAZDIV");
    }),
    GK_D(MAcrrcsconstr, Exactly, { c.result = MAcrrcsconstr(st, c.d1(), c.pt(), c.pt(), c.outconic(true)); c.codes({MASUCC, MAINVALID}); }),
    GK_D(MAcrrcconstr, Exactly, { c.result = MAcrrcconstr(st, c.d1(), c.pt(), c.pt(), circle_curve(c)); c.codes({MASUCC, MAINVALID, MAFAIL}); }),
    GK_D(MAcrcptconstr, Exactly, { c.result = MAcrcptconstr(st, c.pt(), c.pt(), c.pt(), circle_curve(c)); c.codes({MASUCC, MAINVALID, MAFAIL}); }),
    GK_D(MAcrdconstr, Exactly, { c.result = MAcrdconstr(st, c.pts(2), c.pt(), circle_curve(c)); c.codes({MASUCC, MAINVALID, MAFAIL}); }),
    GK_D(MAcrr2ptconstr, SuccessBit, {
        BspCurve *cs = c.outcurves(2, kCirclePoles, kCircleKnots);
        Point3 *centres = c.out<Point3>(2);
        c.result = MAcrr2ptconstr(st, c.d1(), c.pt(), c.pt(), c.pt(), cs, centres);
        if (c.st == MAZDIV || c.st == MANOSOLN)
            c.expect(Ctx::untouched(centres, 2) && Ctx::curve_untouched(&cs[0], kCirclePoles, kCircleKnots) &&
                         Ctx::curve_untouched(&cs[1], kCirclePoles, kCircleKnots),
                     "written on MAZDIV or MANOSOLN");
    }),
    GK_D(MAarr3ptconstr, OwnFail, {
        c.result = MAarr3ptconstr(st, c.d1(), c.pts(3), c.pt(), c.outcurves(2, kArcPoles, kArcKnots), c.out<Point3>(), c.out<Point3>());
    }),
    GK_D(MAarr2ptconstr, SuccessBit, {
        Point3 *centres = c.out<Point3>(2);
        c.result = MAarr2ptconstr(st, c.d1(), c.pt(), c.pt(), c.pt(), c.outcurves(4, kArcPoles, kArcKnots), centres, c.out<Point3>(4));
        if (c.st == MAZDIV || c.st == MANOSOLN) c.expect(Ctx::untouched(centres, 2), "centres written on MAZDIV or MANOSOLN");
    }),
    GK_D(MAarcsmptconstr, SuccessBit, {
        c.result = MAarcsmptconstr(st, c.pt(), c.pt(), c.pt(), c.pt(), c.outcurves(2, kArcPoles, kArcKnots), c.out<Point3>(), c.out<Point3>());
    }),
    GK_D(MAar3ptconstr, OwnFail, {
        BspCurve *cv = arc_curve(c);
        c.result = MAar3ptconstr(st, c.pts(3), cv);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::curve_untouched(cv, kArcPoles, kArcKnots), "curve written on failure");
    }),
    GK_D(MAarcptangconstr, OwnFail, {
        BspCurve *cv = arc_curve(c);
        c.result = MAarcptangconstr(st, c.pt(), c.pt(), c.d1(), c.pt(), cv);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::curve_untouched(cv, kArcPoles, kArcKnots), "curve written on failure");
    }),
    GK_D(MA2ptrcconstr, Always, { c.result = MA2ptrcconstr(st, c.pt(), c.pt(), c.pt(), c.outcurve(GK_RECT_CURVE_POLES, GK_RECT_CURVE_KNOTS)); }),
    GK_D(MA3ptrcconstr, Always, { c.result = MA3ptrcconstr(st, c.pt(), c.pt(), c.pt(), c.outcurve(GK_RECT_CURVE_POLES, GK_RECT_CURVE_KNOTS)); }),
    GK_D(MAbrlnconstr, Exactly, { c.result = MAbrlnconstr(st, c.pt(), c.mx4(), c.outline2()); c.codes({MASUCC}); }),
    // ---- ellipse construction
    GK_D(MAelconstr, SuccessBit, { c.result = MAelconstr(st, c.pt(), c.pt(), c.pt(), c.outconic(true)); c.codes({MASUCC, MAINVALID, MANOSOLN, MADGNRT}); }),
    GK_D(MAelcsmconstr, SuccessBit, {
        BspCurve *cv = circle_curve(c);
        c.result = MAelcsmconstr(st, c.pt(), c.pt(), c.pt(), cv);
        if (c.st == MANOSOLN) c.expect(Ctx::curve_untouched(cv, kCirclePoles, kCircleKnots), "curve written on MANOSOLN");
    }),
    GK_D(MAelsmconstr, SuccessBit, {
        BspCurve *cv = circle_curve(c);
        c.result = MAelsmconstr(st, c.pts(2), c.pt(), cv);
        if (c.st == MANOSOLN) c.expect(Ctx::curve_untouched(cv, kCirclePoles, kCircleKnots), "curve written on MANOSOLN");
    }),
    GK_D(MAeacsmconstr, SuccessBit, {
        BspCurve *cv = arc_curve(c);
        c.result = MAeacsmconstr(st, c.pt(), c.pt(), c.pt(), cv);
        if (c.st == MANOSOLN) c.expect(Ctx::curve_untouched(cv, kArcPoles, kArcKnots), "curve written on MANOSOLN");
    }),
    GK_D(MAeasmconstr, SuccessBit, {
        BspCurve *cv = arc_curve(c);
        c.result = MAeasmconstr(st, c.pts(2), c.pt(), cv);
        if (c.st == MANOSOLN) c.expect(Ctx::curve_untouched(cv, kArcPoles, kArcKnots), "curve written on MANOSOLN");
    }),
    GK_D(MAeasmpsmconstr, SuccessBit, { c.result = MAeasmpsmconstr(st, c.pt(), c.pt(), c.pt(), arc_curve(c)); }),
    // ---- projections onto conics
    GK_D(MAptelroots, OwnFail, {
        int16_t *n = c.out<int16_t>();
        c.result = MAptelroots(st, c.pt(), c.conic(true), n, c.out<Point3>(GK_MAPTELROOTS_CANDIDATES));
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(*n == 0, "candidates on failure");
        else c.expect(*n >= 2 && *n <= 8 && *n % 2 == 0 && c.result == 1, "candidate count not even in 2..8");
    }),
    GK_D(MAptelproj, OwnFail, {
        int16_t *n = c.out<int16_t>();
        c.result = MAptelproj(st, c.pt(), c.conic(true), n, c.out<Point3>(GK_CONIC_PROJ_SOLUTIONS));
        c.codes({MASUCC, MADGNRT, MAINFSOLN, MAFAIL});
        sol_count(c, n, c.st == MAINFSOLN ? -1 : 0, 2);
    }),
    GK_D(MAptarproj, OwnFail, {
        int16_t *n = c.out<int16_t>();
        c.result = MAptarproj(st, c.pt(), c.conic(), n, c.out<Point3>(GK_CONIC_PROJ_SOLUTIONS));
        c.codes({MASUCC, MADGNRT, MAINFSOLN, MAFAIL});
        sol_count(c, n, c.st == MAINFSOLN ? -1 : 0, 2);
    }),
    GK_D(MAlnelextrema, SuccessBit, {
        int16_t *nmin = c.out<int16_t>(), *nmax = c.out<int16_t>();
        LineRec *ln = c.line();
        ConicRec *el = c.conic(true);
        c.result = MAlnelextrema(st, ln, el, c.out<Point3>(2), c.out<Point3>(2), c.out<double>(4), c.out<Point3>(2),
                                 c.out<Point3>(2), nmin, nmax);
        if (std::getenv("GKFUZZ_DUMP") != nullptr) {
            // c.conic(true) supplies a block of 21 doubles, which is why the record can be read
            // here as a plain array of that length. This runs after the call, so it shows the
            // values as the call left them.
            const double *r = reinterpret_cast<const double *>(el);
            // Seventeen significant digits are enough to read a double back to exactly the same
            // value, so a printed case can be repeated bit for bit.
            std::fprintf(stderr, "line %.17g %.17g %.17g -> %.17g %.17g %.17g\nconic", ln->start->x, ln->start->y, ln->start->z,
                         ln->end->x, ln->end->y, ln->end->z);
            for (int i = 0; i < 21; ++i) std::fprintf(stderr, " %.17g", r[i]);
            std::fprintf(stderr, "\n");
        }
        c.codes({MASUCC, MAINVALID, MADGNRT, MAPARALLEL, MAFAIL});
        if (c.st != MAFAIL && !(*nmin >= 1 && *nmin <= 2)) {
            // The message given to c.expect is fixed text, so the two counts are printed first.
            // This does not depend on GKFUZZ_DUMP.
            std::fprintf(stderr, "n_min %d n_max %d\n", *nmin, *nmax);
            // The condition has already failed in the enclosing test, hence the constant false.
            // MAFAIL is exempt there, and nmax is printed but not limited.
            c.expect(false, "minimum count out of 1..2");
        }
    }),
    GK_D(MAlnelproj, OwnFail, {
        int16_t *n = c.out<int16_t>();
        c.result = MAlnelproj(st, c.line(), c.conic(true), c.out<Point3>(2), c.out<Point3>(2), c.out<double>(2), n);
        c.codes({MASUCC, MADGNRT, MAPARALLEL, MAFAIL});
        sol_count(c, n, 0, 2);
    }),
    GK_D(MAlnarproj, OwnFail, {
        int16_t *n = c.out<int16_t>();
        c.result = MAlnarproj(st, c.line(), c.conic(), c.out<Point3>(2), c.out<Point3>(2), c.out<double>(2), n);
        c.codes({MASUCC, MADGNRT, MAPARALLEL, MAFAIL});
        sol_count(c, n, 0, 2);
    }),
    // ---- conics to curves
    GK_D(MAartobc, OwnFail, {
        BspCurve *cv = c.outcurve(GK_MAARTOBC_MAX_POLES, GK_MAARTOBC_MAX_KNOTS);
        c.result = MAartobc(st, c.conic(), cv);
        c.codes({MASUCC, MAFAIL});
        if (!c.failed()) c.expect(c.result == 1 && cv->order == 3 && cv->pole_count <= GK_MAARTOBC_MAX_POLES, "curve size");
    }),
    GK_D(MAeltobc, Always, {
        BspCurve *cv = c.outcurve(GK_MAELTOBC_POLES, GK_MAELTOBC_KNOTS);
        c.result = MAeltobc(st, c.conic(true), cv);
        c.codes({MASUCC, MAINVALID});
    }),
    GK_D(MAcntobs, Always, {
        ConeRec *cone = c.block<ConeRec>(1);
        double *src = c.ds(8);
        cone->radius1 = src[0], cone->centre1 = Point3{src[1], src[2], src[3]};
        cone->radius2 = src[4], cone->centre2 = Point3{src[5], src[6], src[7]};
        std::memcpy(cone->orientation, c.mx4(), sizeof cone->orientation);
        BspSurface *s = c.out<BspSurface>();
        s->poles = c.out<Point3>(GK_MACNTOBS_POLES);
        s->u_knots = c.out<double>(GK_MACNTOBS_U_KNOTS);
        s->v_knots = c.out<double>(GK_MACNTOBS_V_KNOTS);
        s->weights = c.out<double>(GK_MACNTOBS_WEIGHTS);
        s->boundaries = c.out<double>(0);
        c.result = MAcntobs(st, cone, s);
        c.codes({MASUCC, MAINVALID});
    }),
    GK_D(MApyfrar, OwnFail, {
        ConicRec *arc = c.conic();
        double *step = c.d1();
        const double q = std::fabs(arc->sweep_angle / *step);
        if (!(q < 4096.0)) {  // a caller sizes the array for floor(q) + 2 points; keep runs small
            // Reached when q is 4096 or more, or NaN, because the outer test is written as a
            // negated comparison. Ratios from 4096 up to 2147483646 are skipped: a sweep of 6 with
            // a step of 0.001 gives about 6000. Larger, infinite and NaN ratios go on with n = 0
            // and a small array; a step of 0 with a nonzero sweep is such a case. From 2147483646
            // on, floor(q) + 2 exceeds 2147483647, the largest signed 32-bit number.
            if (!(q >= 2147483646.0) && !std::isnan(q)) {
                // Marks the input as one this entry does not try, and leaves before the array is
                // made and the routine is called. The checks further down therefore do not run for
                // it.
                c.outside = true;
                return;
            }
        }
        const int64_t n = q < 4096.0 ? static_cast<int64_t>(std::floor(q)) : 0;
        PointSeq *pts = c.outseq(std::max<int64_t>(GK_MAPYFRAR_POINTS(n), 3));
        c.result = MApyfrar(st, arc, step, pts);
        c.codes({MASUCC, MADGNRT, MAINVALID, MABADARG, MAFAIL});
        if (c.st == MAINVALID || c.st == MABADARG) c.expect(pts->count == 1 || c.st == MAINVALID, "count 1 when refused");
        if (!c.failed()) c.expect(pts->count >= 1 && pts->count <= std::max<int64_t>(GK_MAPYFRAR_POINTS(n), 3), "count beyond room");
    }),
    GK_D(MAbctoel, OwnFail, { c.result = MAbctoel(st, conic_curve(c), c.outconic(true)); c.codes({MASUCC, MADGNRT, MAFAIL}); }),
    GK_D(MAbctoar, Exactly, { c.result = MAbctoar(st, conic_curve(c), c.outconic()); c.codes({MASUCC, MADGNRT, MAFAIL}); }),
    // ---- arc transformation
    GK_D(MAarxform, SuccessOr, {
        c.accepted = {MADGNRT, MAMULTSOLN};
        ConicRec *arc = c.conic();
        ConicRec *img = c.outconic();
        c.result = MAarxform(st, arc, c.mx4(), img);
        c.codes({MASUCC, MADGNRT, MAMULTSOLN, MAINVALID, MAFAIL});
        if (c.st == MAINVALID || c.st == MAFAIL) c.expect(Ctx::untouched(img), "image written on failure");
    }),
};

}  // namespace

// Stands outside the unnamed namespace, where a function would have internal linkage and could not
// be called from another object file. kTable is still visible here because this is the same file.
GK_FUZZ_MAIN(kTable)
