// Points, lines, planes, polygons, line strings, boxes and prisms on
// arbitrary doubles and counts, through the shared checks.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

// A closed polygon face for the face projections.
PointSeq *face(Ctx &c) { return c.seq(12, true); }
// A normal that is often zero (then fitted and written back).
Point3 *normal(Ctx &c) { return c.flag() ? c.copy(Point3{0.0, 0.0, 0.0}) : c.pt(); }

// Builds the input prism for the MAcpextents and MAcpxform entries: a matrix, a curve and a
// height, drawn in that order. The byte for the no-poles case is drawn on every call, between
// curve and height, so both branches take the same number of draws here. Moving a draw changes
// which prism a saved fuzz input stands for.
CurvePrismRec *cprism(Ctx &c) {
    // One record, taken from the context like the PolyPrismRec in the MArpextents entry. The lines
    // below set xform, curve and height one by one, so a member added to the record needs its own
    // line here, or the routine under test reads whatever c.block left in it.
    CurvePrismRec *p = c.block<CurvePrismRec>(1);
    // The byte count comes from the destination member, so the copy cannot run past xform. In
    // return c.mx4() has to supply at least that many bytes, which ties the layout of the two
    // matrices together.
    std::memcpy(p->xform, c.mx4(), sizeof p->xform);
    // The record holds its curve by value. The count changes below therefore edit this copy and
    // leave the counts in the object c.curve returned as they were. This assignment has to come
    // before them, since it would overwrite both counts.
    p->curve = *c.curve(true);
    // With a byte of 0 to 255, the values 0 to 15 take this branch, 16 out of 256 or one prism in
    // sixteen for evenly spread bytes. That keeps the empty case frequent enough to be met while
    // most inputs still carry a curve with the counts it was drawn with.
    if (c.byte() < 16) {  // a curve without poles
        // The MAcpextents entry keys on this count: below 1 it demands MASUCC with lo and hi
        // untouched, so an empty curve counts there as a success without a box, not as a failure.
        // In the MAcpxform entry the same zero becomes the pole capacity asked for the output
        // curve.
        p->curve.pole_count = 0;
        // A B-spline has as many knots as poles plus its order, so with no poles the order alone
        // is left: order 4 gives 0 + 4 = 4 knots. Without this line the record would pair zero
        // poles with the knot count of the full curve, and the two counts would contradict each
        // other. boundary_count is not changed, so MAcpxform still asks for room for the boundary
        // values.
        p->curve.knot_count = p->curve.order;
    }
    // Set outside the branch, so a prism whose curve has no poles gets a height as well. The value
    // goes in just as c.d() gives it, with no clamp or sign test here, so the routines meet
    // whatever heights the input produces.
    p->height = c.d();
    // The callers never release the record; its storage came from the context. It must stay
    // writable after the return, because MAcpxform passes this same pointer as both source and
    // destination when its flag is set, which tests the in-place transform.
    return p;
}

// Makes a destination prism whose curve has room for the given numbers of poles, knots and
// boundary values. MAcpfrlb asks for 5, 7 and 0, which fits a closed outline of order 2, as 5 + 2
// = 7. MAcpxform takes the sizes from its source prism with two values per boundary, so 3
// boundaries need 6. The source has to be built first, since cprism may lower its pole and knot
// counts.
CurvePrismRec *outprism(Ctx &c, int64_t poles, int64_t knots, int64_t bvals) {
    CurvePrismRec *p = c.out<CurvePrismRec>();
    // Puts the prepared output curve inside the output record, so the routine finds storage for
    // its results there. The curve member then no longer holds what c.out put in it, so a
    // Ctx::untouched test over the whole record would not be meaningful; the other members are
    // still as c.out left them.
    p->curve = *c.outcurve(poles, knots, bvals);
    return p;
}

// Outputs of a routine that refuses an empty sequence with MAZDIV.
void untouched_on_zdiv(Ctx &c, std::initializer_list<std::pair<const void *, size_t>> outs) {
    // Reads the status the routine has just set, so the helper must be called after it. Any other
    // status returns without a check, which means that outputs written under another failure, such
    // as MADGNRT, are not reported here. An entry that forbids those writes too needs its own
    // test, as MAlbextents has with c.failed().
    if (c.st != MAZDIV) return;
    // Viewing each output as unsigned char turns the element count into a byte count, so one loop
    // can handle points, doubles and 32-bit integers together. A double, for example, is tested as
    // 8 bytes. The message is the same for each output in the list, so a report does not say which
    // one was written.
    for (const auto &o : outs) c.expect(Ctx::untouched(static_cast<const unsigned char *>(o.first), static_cast<int64_t>(o.second)), "an output written on MAZDIV");
}

// Names the element type once, so that a mixed list of O(...) pairs converts to the parameter of
// untouched_on_zdiv: OUTS(O(lo), O(hi)) becomes a list of two pairs. The array behind the list
// lasts until the end of the full expression, which covers the call it is written in.
#define OUTS(...) std::initializer_list<std::pair<const void *, size_t>>{__VA_ARGS__}
// The size comes from the static type of the pointer, so it covers exactly one object. For an
// output of several elements, such as the 16 doubles of M in MAscalcp, this would test only the
// first; that entry passes a count to Ctx::untouched instead. sizeof does not evaluate its
// operand, so p is evaluated once.
#define O(p) std::pair<const void *, size_t>{p, sizeof *p}

// Each entry names a routine, a rule tying its result to its status, and a body that draws
// arguments, calls it and tests what came back. Outputs needed afterwards are kept in locals;
// c.accepted is filled before the call. Indices are 1-based: for 5 points, a segment index must
// lie in 1..4 and a point index in 1..5, while a single point gives max(1, 0) = 1, so segment
// index 1 is still valid. In MAptscentroid the two equalities work both ways: a count of 0 must
// give MAZDIV, and no other count may.
const gkfuzz::Descriptor kTable[] = {
    // ---- points and lines
    GK_D(MA2pt2dis, Always, { c.result = MA2pt2dis(st, c.pt(), c.pt(), c.out<double>()); c.codes({MASUCC}); }),
    GK_D(MA2ptdis, Always, { c.result = MA2ptdis(st, c.pt(), c.pt(), c.out<double>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAptlnproj, Always, { c.result = MAptlnproj(st, c.pt(), c.line(), c.out<Point3>(), c.out<double>()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAptln2dis, Always, { c.result = MAptln2dis(st, c.pt(), c.line(), c.out<double>()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAptlndis, Always, { c.result = MAptlndis(st, c.pt(), c.line(), c.out<double>()); c.codes({MASUCC, MADGNRT, MAFAIL}); }),
    GK_D(MAptlsproj, Always, { c.result = MAptlsproj(st, c.pt(), c.line(), c.out<Point3>(), c.out<double>()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAptls2dis, Always, { c.result = MAptls2dis(st, c.pt(), c.line(), c.out<double>()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAptlsdis, Always, { c.result = MAptlsdis(st, c.pt(), c.line(), c.out<double>()); c.codes({MASUCC, MADGNRT, MAFAIL}); }),
    GK_D(MA2lnproj, Always, {
        c.result = MA2lnproj(st, c.line(), c.line(), c.out<Point3>(), c.out<Point3>(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MAPARALLEL, MADGNRT});
    }),
    GK_D(MA2ln2dis, Always, { c.result = MA2ln2dis(st, c.line(), c.line(), c.out<double>()); c.codes({MASUCC}); }),
    GK_D(MA2lndis, Always, { c.result = MA2lndis(st, c.line(), c.line(), c.out<double>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MA2lnisect, OwnFail, {
        c.result = MA2lnisect(st, c.line(), c.line(), c.d1(), c.out<Point3>(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MAPARALLEL, MADGNRT, MAFAIL});
        if (c.st != MAFAIL) c.expect(c.result == 1, "false without MAFAIL");
    }),
    GK_D(MA2lsproj, Always, {
        c.result = MA2lsproj(st, c.line(), c.line(), c.out<Point3>(), c.out<Point3>(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MAPARALLEL, MADGNRT});
    }),
    GK_D(MA2lsisect, OwnFail, {
        c.result = MA2lsisect(st, c.line(), c.line(), c.d1(), c.out<Point3>(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MAPARALLEL, MADGNRT, MAFAIL});
        if (c.st != MAFAIL) c.expect(c.result == 1, "false without MAFAIL");
    }),
    GK_D(MAlnlsproj, Always, {
        double *s = c.out<double>();
        c.result = MAlnlsproj(st, c.line(), c.line(), c.out<Point3>(), c.out<Point3>(), c.out<double>(), s);
        c.codes({MASUCC, MAPARALLEL, MADGNRT});
    }),
    GK_D(MAlnoffset, Exactly, {
        LineRec *o1 = c.outline2(), *o2 = c.outline2();
        c.result = MAlnoffset(st, c.line(), c.d1(), c.pt(), o1, o2);
        if (c.st == MAZDIV)
            c.expect(Ctx::untouched(o1->start) && Ctx::untouched(o1->end) && Ctx::untouched(o2->start) && Ctx::untouched(o2->end),
                     "lines written on MAZDIV");
    }),
    GK_D(MAptalln, Exactly, {
        Point3 *r = c.out<Point3>();
        c.result = MAptalln(st, c.line(), c.pt(), c.s16(static_cast<int16_t>(static_cast<int8_t>(c.byte()))), c.d1(), r);
        if (c.st == MAZDIV) c.expect(Ctx::untouched(r), "result written on MAZDIV");
    }),
    GK_D(MAlalpt, Exactly, { c.result = MAlalpt(st, c.pt(), c.d1(), c.d1(), c.mx4(), c.outline2()); }),
    GK_D(MAlalnlfpt, Always, { c.result = MAlalnlfpt(st, c.line(), c.pt(), c.d1(), c.d1(), c.mx4(), c.outcurve(2, 4)); }),
    GK_D(MAlalnfpt, Exactly, { c.result = MAlalnfpt(st, c.line(), c.pt(), c.pt(), c.d1(), c.mx4(), c.outcurve(2, 4)); }),
    GK_D(MAangbis, OwnFail, { c.result = MAangbis(st, c.line(), c.line(), c.d1(), c.outline2()); }),
    GK_D(MAlpfrln, Exactly, {
        LineRec *o = c.outline2();
        c.result = MAlpfrln(st, c.line(), c.pt(), c.pt(), o);
        if (c.st == MAZDIV) c.expect(Ctx::untouched(o->start) && Ctx::untouched(o->end), "line written on MAZDIV");
    }),
    GK_D(MAptattparm, Always, { c.result = MAptattparm(st, c.d1(), c.line(), c.out<Point3>()); c.codes({MASUCC}); }),
    // ---- planes
    GK_D(MAptplproj, Exactly, { c.result = MAptplproj(st, c.pt(), c.plane(), c.out<Point3>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MApapromx, Exactly, { c.result = MApapromx(st, c.pt(), c.plane(), c.out<double>(16)); c.codes({MASUCC, MAZDIV, MAINVALID}); }),
    GK_D(MAptpl2dis, Exactly, {
        double *d2 = c.out<double>();
        c.result = MAptpl2dis(st, c.pt(), c.plane(), d2);
        if (c.failed()) c.expect(Ctx::untouched(d2), "d2 written on failure");
    }),
    GK_D(MAptpldis, Exactly, { c.result = MAptpldis(st, c.pt(), c.plane(), c.out<double>()); }),
    GK_D(MAlnplisect, SuccessOr, {
        c.accepted = {MAPARALLEL};
        Point3 *p = c.out<Point3>();
        double *t = c.out<double>();
        c.result = MAlnplisect(st, c.line(), c.plane(), c.d1(), p, t);
        c.codes({MASUCC, MAPARALLEL, MANOSOLN});
        if (c.st == MANOSOLN) c.expect(Ctx::untouched(p) && Ctx::untouched(t), "outputs written on MANOSOLN");
    }),
    GK_D(MAlnplproj, NotMafail, { c.result = MAlnplproj(st, c.line(), c.plane(), c.out<Point3>(), c.out<Point3>(), c.out<double>()); }),
    GK_D(MAlsplisect, SuccessOr, {
        c.accepted = {MAPARALLEL};
        c.result = MAlsplisect(st, c.line(), c.plane(), c.d1(), c.out<Point3>(), c.out<double>());
    }),
    GK_D(MAlptols, Exactly, {
        BspCurve *cv = c.outcurve(2, 4);
        c.result = MAlptols(st, c.line(), c.pt(), cv);
        if (c.st == MANOSOLN) c.expect(Ctx::curve_untouched(cv, 2, 4), "curve written on MANOSOLN");
    }),
    GK_D(MAplfrpy, SuccessBit, {
        PlaneRec *pl = c.outplane();
        c.result = MAplfrpy(st, c.seq(12), c.d1(), pl);
    }),
    GK_D(MApllbrel, Exactly, {
        int16_t *rel = c.out<int16_t>();
        c.result = MApllbrel(st, c.plane(), c.lbox(), c.s16(static_cast<int16_t>(c.byte() % 5)), rel);
        c.codes({MASUCC, MAFAIL});
        c.expect(*rel == 0 || *rel == 1, "rel neither 0 nor 1");
    }),
    GK_D(MAdetplane, Exactly, {
        PointSeq *s = c.seq(12);
        PlaneRec *pl = c.outplane();
        c.result = MAdetplane(st, s->points, s, c.d1(), pl);
        c.codes({MASUCC, MAZDIV, MANONPLANAR, MAFAIL});
        if (c.st == MAFAIL) c.expect(Ctx::untouched(pl->point) && Ctx::untouched(pl->normal), "plane written on MAFAIL");
    }),
    GK_D(MAlsqrpl, SuccessBit, {
        PointSeq *s = c.seq(12);
        PlaneRec *pl = c.outplane();
        c.result = MAlsqrpl(st, s->points, s, c.d1(), pl);
        c.codes({MASUCC, MAFAIL, MANOSOLN, MAINVALID});
        if (c.failed()) c.expect(Ctx::untouched(pl->point) && Ctx::untouched(pl->normal), "plane written on failure");
    }),
    GK_D(MAptscentroid, Exactly, {
        const int32_t n = c.count(12);
        Point3 *q = c.out<Point3>();
        c.result = MAptscentroid(st, c.pts(n), c.s32(n), q);
        c.codes({MASUCC, MAZDIV, MABADARG});
        c.expect((n == 0) == (c.st == MAZDIV) && (n < 0) == (c.st == MABADARG), "count codes");
        if (c.failed()) c.expect(Ctx::untouched(q), "centroid written on failure");
    }),
    // ---- polygons and line strings
    GK_D(MApyinpl, NotMafail, {
        int16_t *rel = c.out<int16_t>();
        c.result = MApyinpl(st, c.seq(12), c.plane(), c.d1(), rel);
        c.codes({MASUCC, MAFAIL});
    }),
    GK_D(MAlbinpl, NotMafail, { c.result = MAlbinpl(st, c.lbox(), c.plane(), c.d1(), c.out<int16_t>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAptinpg, OwnFail, {
        BspCurve *pg = c.curve(false);
        if (pg->pole_count > 1) pg->poles[pg->pole_count - 1] = pg->poles[0];
        int16_t *pos = c.out<int16_t>();
        c.result = MAptinpg(st, c.pt(), pg, c.d1(), pos);
        c.codes({MASUCC, MADGNRT, MAFAIL});
        if (!c.failed()) c.expect(*pos >= -1 && *pos <= 1 && c.result == 1, "position out of -1..1 or false without failure");
    }),
    GK_D(MAptinlb, OwnFail, {
        int16_t *f = c.out<int16_t>();
        c.result = MAptinlb(st, c.pt(), c.lbox(), c.d1(), f);
        c.codes({MASUCC, MAZDIV, MAFAIL});
        c.expect(*f == 0 || *f == 1, "flag neither 0 nor 1");
    }),
    GK_D(MApyarea, SuccessBit, { c.result = MApyarea(st, c.seq(40, c.flag()), c.out<double>()); c.codes({MASUCC, MAINVALID, MAFAIL}); }),
    GK_D(MAptpyproj, OwnFail, {
        Point3 *q = c.out<Point3>();
        double *t = c.out<double>();
        int32_t *i = c.out<int32_t>();
        PointSeq *s = c.seq(12);
        c.result = MAptpyproj(st, c.pt(), s, q, t, i);
        c.codes({MASUCC, MADGNRT, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(q), O(t), O(i)));
        if (!c.failed()) c.expect(*i >= 1 && *i <= std::max(1, s->count - 1) && c.result == 1, "index out of range");
    }),
    GK_D(MAptpy2dis, OwnFail, {
        double *d2 = c.out<double>();
        c.result = MAptpy2dis(st, c.pt(), c.seq(12), d2);
        c.codes({MASUCC, MADGNRT, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(d2)));
    }),
    GK_D(MAlnpyproj, OwnFail, {
        Point3 *p = c.out<Point3>(), *q = c.out<Point3>();
        double *lt = c.out<double>(), *stt = c.out<double>();
        int32_t *i = c.out<int32_t>();
        PointSeq *s = c.seq(12);
        c.result = MAlnpyproj(st, c.line(), s, p, q, lt, stt, i);
        c.codes({MASUCC, MAPARALLEL, MADGNRT, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(p), O(q), O(lt), O(stt), O(i)));
        if (!c.failed()) c.expect(*i >= 1 && *i <= std::max(1, s->count - 1), "index out of range");
    }),
    GK_D(MAptpsproj, OwnFail, {
        Point3 *q = c.out<Point3>();
        int32_t *i = c.out<int32_t>();
        PointSeq *s = c.seq(12);
        c.result = MAptpsproj(st, c.pt(), s, q, i);
        c.codes({MASUCC, MAMULTSOLN, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(q), O(i)));
        if (!c.failed()) c.expect(*i >= 1 && *i <= s->count, "index out of range");
    }),
    GK_D(MAlnpsproj, OwnFail, {
        Point3 *p = c.out<Point3>(), *q = c.out<Point3>();
        double *lt = c.out<double>();
        int32_t *i = c.out<int32_t>();
        PointSeq *s = c.seq(12);
        c.result = MAlnpsproj(st, c.line(), s, p, q, lt, i);
        c.codes({MASUCC, MAMULTSOLN, MADGNRT, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(p), O(q), O(lt), O(i)));
        if (!c.failed()) c.expect(*i >= 1 && *i <= s->count, "index out of range");
    }),
    GK_D(MApyextents, OwnFail, {
        Point3 *lo = c.out<Point3>(), *hi = c.out<Point3>();
        c.result = MApyextents(st, c.seq(12), lo, hi);
        c.codes({MASUCC, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(lo), O(hi)));
    }),
    GK_D(MAcubepy, Exactly, {
        Point3 *lo = c.out<Point3>(), *hi = c.out<Point3>();
        BspCurve *cv = c.curve(false);
        c.result = MAcubepy(st, cv, lo, hi);
        c.codes({MASUCC, MAZDIV});
        untouched_on_zdiv(c, OUTS(O(lo), O(hi)));
    }),
    // ---- projections between linear elements
    GK_D(MAptbplproj, SuccessBit, { c.result = MAptbplproj(st, c.pt(), face(c), normal(c), c.out<Point3>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAlnbplproj, SuccessBit, {
        int16_t *hit = c.out<int16_t>();
        c.result = MAlnbplproj(st, c.line(), face(c), normal(c), c.out<Point3>(), c.out<Point3>(), c.out<double>(), hit);
        c.codes({MASUCC, MAPARALLEL, MADGNRT, MAFAIL});
    }),
    GK_D(MAptlbproj, SuccessBit, { c.result = MAptlbproj(st, c.pt(), c.lbox(), c.out<Point3>()); c.codes({MASUCC, MAMULTSOLN, MADGNRT, MAFAIL}); }),
    GK_D(MAlnlbproj, SuccessBit, {
        c.result = MAlnlbproj(st, c.line(), c.lbox(), c.out<Point3>(), c.out<Point3>(), c.out<double>());
        c.codes({MASUCC, MAMULTSOLN, MADGNRT, MAPARALLEL, MAFAIL});
    }),
    GK_D(MAlnlb2dis, Exactly, {
        double *d2 = c.out<double>();
        c.result = MAlnlb2dis(st, c.line(), c.lbox(), d2);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(d2), "d2 written on failure");
    }),
    // ---- clipping and box relations
    GK_D(MA2cuberel, Always, {
        int16_t *rel = c.out<int16_t>();
        c.result = MA2cuberel(st, c.pt(), c.pt(), c.pt(), c.pt(), c.d1(), rel);
        c.codes({MASUCC});
        c.expect(*rel == 0 || *rel == 1, "rel neither 0 nor 1");
    }),
    GK_D(MAlncuberel, Always, {
        int16_t *rel = c.out<int16_t>();
        c.result = MAlncuberel(st, c.line(), c.pt(), c.pt(), c.d1(), rel);
        c.codes({MASUCC});
        c.expect(*rel == -1 || *rel == 1, "rel neither -1 nor 1");
    }),
    GK_D(MAlncbclip, Exactly, {
        LineRec *clip = c.outline2();
        c.result = MAlncbclip(st, c.line(), c.pt(), c.pt(), clip);
        c.codes({MASUCC, MAZDIV, MANOSOLN});
        if (c.failed()) c.expect(Ctx::untouched(clip->start) && Ctx::untouched(clip->end), "clip written on failure");
    }),
    GK_D(MAtlncbclip, SuccessOr, {
        c.accepted = {MADGNRT};
        LineRec *clip = c.outline2();
        double *t0 = c.out<double>(), *t1 = c.out<double>();
        c.result = MAtlncbclip(st, c.line(), c.pt(), c.pt(), t0, t1, clip);
        c.codes({MASUCC, MADGNRT, MAZDIV, MANOSOLN});
        if (c.failed())
            c.expect(Ctx::untouched(clip->start) && Ctx::untouched(clip->end) && Ctx::untouched(t0) && Ctx::untouched(t1),
                     "outputs written on failure");
    }),
    GK_D(MApyfrlb, NotMafail, {
        PointSeq *o = c.outseq(10);
        c.result = MApyfrlb(st, c.lbox(), o);
        c.codes({MASUCC, MAFAIL});
        c.expect(o->count == 10, "outline count is not 10");
    }),
    // ---- extents and composite curves
    GK_D(MAlbextents, OwnFail, {
        Point3 *lo = c.out<Point3>(), *hi = c.out<Point3>();
        c.result = MAlbextents(st, c.lbox(), lo, hi);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(lo) && Ctx::untouched(hi), "box written on failure");
    }),
    GK_D(MArpextents, OwnFail, {
        PolyPrismRec *p = c.block<PolyPrismRec>(1);
        std::memcpy(p->xform, c.mx4(), sizeof p->xform);
        p->count = c.count(250);
        p->points = c.pts(p->count);
        p->height = c.d();
        Point3 *lo = c.out<Point3>(), *hi = c.out<Point3>();
        c.result = MArpextents(st, p, lo, hi);
        c.codes({MASUCC, MAZDIV, MAINVALID});
        untouched_on_zdiv(c, OUTS(O(lo), O(hi)));
    }),
    GK_D(MAcpextents, OwnFail, {
        CurvePrismRec *p = cprism(c);
        Point3 *lo = c.out<Point3>(), *hi = c.out<Point3>();
        c.result = MAcpextents(st, p, lo, hi);
        c.codes({MASUCC, MAINVALID});
        if (p->curve.pole_count < 1) c.expect(c.st == MASUCC && Ctx::untouched(lo) && Ctx::untouched(hi), "no poles");
    }),
    GK_D(MAcpfrlb, Exactly, { c.result = MAcpfrlb(st, c.lbox(), outprism(c, 5, 7, 0)); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAcpxform, Exactly, {
        CurvePrismRec *p = cprism(c);
        CurvePrismRec *o = outprism(c, p->curve.pole_count, p->curve.knot_count, 2 * p->curve.boundary_count);
        c.result = MAcpxform(st, p, c.mx4(), c.flag() ? p : o);
        c.codes({MASUCC, MAZDIV, MAINVALID});
    }),
    GK_D(MAscalcp, OwnFail, {
        const int16_t kind = static_cast<int16_t>(c.byte() % 9);
        const int64_t n = kind == 5 ? 21 : (kind == 7 ? 23 : 24);
        double *rec = c.ds(n);
        double *scaled = c.out<double>(n);
        double *M = c.out<double>(16);
        c.result = MAscalcp(st, rec, c.s16(kind), c.ds(1), M, c.flag() ? rec : scaled);
        c.codes({MASUCC, MAINVALID, MABADARG});
        if (c.st == MABADARG) c.expect(Ctx::untouched(M, 16) && Ctx::untouched(scaled, n), "written for a bad kind");
    }),
};

}  // namespace

// Stands after the closing brace of the unnamed namespace but in the same source file, because
// kTable has internal linkage and cannot be named from another one. The table's length is deduced
// from its initialiser, so a new entry needs no count changed by hand.
GK_FUZZ_MAIN(kTable)
