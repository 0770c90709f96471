// B-spline curves: evaluation, derivatives, knot and pole forms, splitting,
// joining, conversions, properties, the cubic history and projections, on
// curve records whose headers are free (orders 1 to 17, one pole, knot
// counts that disagree, zero and negative weights) and whose arrays are
// sized exactly as the header claims, through the shared checks.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

// A parameter: often one of the curve's own knot values, else any double.
double *upar(Ctx &c, const BspCurve *cv) {
    // A random double would hardly ever equal a knot, yet the knots are where the choice of span,
    // repeated knots and the ends of the domain matter, so they are drawn on purpose. The count is
    // tested first because headers are free: a count of 0 would divide by zero, and a negative one
    // would turn into a huge unsigned divisor. The remainder keeps the index inside the array,
    // which is as long as the header claims; with 8 knots, a drawn 13 picks knots[5].
    if (cv->knot_count > 0 && c.flag()) return c.dv(cv->knots[c.byte() % static_cast<uint32_t>(cv->knot_count)]);
    // Reached when the curve has no knots or the flag says no. The value is not clamped to the
    // curve's domain, so the library has to cope with parameters outside it. This is why the
    // evaluation and derivative entries that take a parameter from here list MAOUTRANGE among
    // their codes, while MAbcbezsplit and MAbcusplit have no such code in theirs and must answer
    // in another way.
    return c.d1();
}

// Turns a drawn count into an array length. The entries pass the raw count to the library but size
// the arrays with this, so a bad count is still tried without a negative allocation: for n = -3,
// MAbcukexpand receives -3 together with an array of length 0, and for n = 12 it receives 12 and
// 12 values. The result has 64 bits, so that sums and products built on it, such as the pole total
// in MAbcconcat, are not worked out in 32-bit arithmetic.
int64_t nn(int64_t v) { return v > 0 ? v : 0; }

// A record refused before any array is read leaves nothing written.
void refused_untouched(Ctx &c, const BspCurve *in, std::initializer_list<std::pair<const void *, size_t>> outs) {
    // For a record within the limits this has nothing to say, so the entries call it without a
    // test of their own and judge good records by their other checks. It reads the status, so it
    // belongs after the library call; the entries that use it place it after c.codes.
    if (Ctx::record_ok(in)) return;
    // This is narrower than the list given to c.codes. MAbcueval, for instance, may also end with
    // MAOUTRANGE or MAZWEIGHT, so a bad record reported as a parameter out of range would pass
    // that list and is caught only here. In effect the library must check the record before it
    // looks at the parameter or the weights.
    c.expect(c.st == MABADARG, "a record outside the limits must give MABADARG");
    // Each output comes as an address and a size in bytes, and is looked at as plain bytes, so one
    // loop serves points, doubles and 16-bit integers alike. An empty list is allowed and leaves
    // only the status check: MAbccopy and MAbcrevparm pass one because their output is a whole
    // curve record with its own arrays, which a single address and size cannot describe. MAbccopy
    // looks at its copy separately with curve_untouched.
    for (const auto &o : outs) c.expect(Ctx::untouched(static_cast<const unsigned char *>(o.first), static_cast<int64_t>(o.second)), "written for a refused record");
}
// Pairs an output pointer with the size of the one object it points to. For the int16_t output of
// MAbcusplit that is 2 bytes, for a double output the size of a double. The size comes from the
// pointer's type, so an output array would have only its first element covered; the entries with
// arrays pass the length to untouched themselves. The argument is used without parentheses, so
// give it a plain variable name.
#define O(p) std::pair<const void *, size_t>{p, sizeof *p}

// Each entry names a library function, the rule that ties its return value to the status, and a
// body. The body draws arguments from c, makes outputs of the exact size due, stores the return
// value in c.result, lists the allowed codes and then adds checks of its own. Sizes are worked out
// here independently of the library, so a wrong count shows up. For order 4 and 3 interior knots,
// MAbcukexpand must report 2 * 4 + 3 = 11, and MAbcukunexpand takes 11 back to 3. Likewise
// MAbcupexpand turns 5 polygon points into 4 + 5 - 2 = 7 poles, and MAbcupunexpand returns 5.
const gkfuzz::Descriptor kTable[] = {
    // ---- evaluation and derivatives
    GK_D(MAbcueval, Exactly, {
        BspCurve *cv = c.curve(false);
        Point3 *p = c.out<Point3>();
        double *w = c.out<double>();
        c.result = MAbcueval(st, cv, c.s16(static_cast<int16_t>(c.byte() % 3)), upar(c, cv), p, w);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT});
        refused_untouched(c, cv, {O(p), O(w)});
        if (c.st == MAOUTRANGE || c.st == MAZWEIGHT) c.expect(Ctx::untouched(p), "point written on failure");
    }),
    GK_D(MAbcu1derivative, Exactly, {
        BspCurve *cv = c.curve(false);
        Point3 *d = c.out<Point3>();
        c.result = MAbcu1derivative(st, cv, upar(c, cv), d);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT});
        if (c.failed()) c.expect(Ctx::untouched(d), "d1 written on failure");
    }),
    GK_D(MAbcu2derivative, Exactly, {
        BspCurve *cv = c.curve(false);
        Point3 *d = c.out<Point3>();
        c.result = MAbcu2derivative(st, cv, upar(c, cv), d);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT});
        if (c.failed()) c.expect(Ctx::untouched(d), "d2 written on failure");
    }),
    GK_D(MAbcu1dsup, OwnFail, {
        BspCurve *cv = c.curve(false);
        Point3 *d = c.out<Point3>();
        double *dw = c.out<double>();
        c.result = MAbcu1dsup(st, cv, upar(c, cv), d, dw);
        c.codes({MASUCC, MABADARG, MAOUTRANGE});
        if (c.failed()) c.expect(Ctx::untouched(d) && Ctx::untouched(dw), "written on failure");
    }),
    GK_D(MAbcu2dsup, OwnFail, {
        BspCurve *cv = c.curve(false);
        Point3 *d = c.out<Point3>();
        double *dw = c.out<double>();
        c.result = MAbcu2dsup(st, cv, upar(c, cv), d, dw);
        c.codes({MASUCC, MABADARG, MAOUTRANGE});
        if (c.failed()) c.expect(Ctx::untouched(d) && Ctx::untouched(dw), "written on failure");
    }),
    GK_D(MAuvc1derivative, Exactly, {
        Point3 *r = c.out<Point3>();
        c.result = MAuvc1derivative(st, c.pt(), c.d1(), c.pt(), r);
        c.codes({MASUCC, MAZDIV});
        if (c.failed()) c.expect(Ctx::untouched(r), "r written for a zero length");
    }),
    GK_D(MAuvctnbc, Exactly, {
        BspCurve *cv = c.curve(false);
        c.result = MAuvctnbc(st, cv, upar(c, cv), c.out<Point3>(), c.out<Point3>());
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT, MAZDIV});
    }),
    GK_D(MAuvcnrbc, Exactly, {
        BspCurve *cv = c.curve(false);
        Point3 *n = c.out<Point3>();
        c.result = MAuvcnrbc(st, cv, upar(c, cv), c.pt(), n);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT, MAZDIV, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(n), "normal written on failure");
    }),
    GK_D(MAbcendpts, Exactly, { c.result = MAbcendpts(st, c.curve(false), c.out<Point3>(), c.out<Point3>()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAbcmidpt, Exactly, {
        Point3 *m = c.out<Point3>();
        BspCurve *cv = c.curve(false);
        gkfuzz::dump("curve", cv);
        c.result = MAbcmidpt(st, cv, m);
        c.codes({MASUCC, MABADARG, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(m), "mid written on failure");
    }),
    GK_D(MAbcpyeval, Exactly, {
        BspCurve *cv = c.curve(false);
        const int32_t n = c.count(30);
        PointSeq *seq = c.outseq(n);
        c.result = MAbcpyeval(st, cv, upar(c, cv), upar(c, cv), c.s32(n), seq);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT});
        c.expect(seq->count >= 0 && seq->count <= std::max(n, 0), "count beyond the points asked for");
        if (n < 1) c.expect(c.st == MABADARG && seq->count == 0, "count below 1");
    }),
    // ---- polynomial and knot forms
    GK_D(MAbcucoeffs, OwnFail, {
        BspCurve *cv = c.curve(false);
        const bool order_ok = cv->order >= 2 && cv->order <= 16;
        const int64_t n = order_ok ? GK_BCUCOEFFS_SIZE(int64_t{cv->order}, cv->is_rational != 0) : 0;
        double *co = c.out<double>(n);
        c.result = MAbcucoeffs(st, cv, co);
        c.codes({MASUCC, MAFAIL, MABADARG});
        if (!order_ok) c.expect(c.st == MAFAIL, "order outside 2 to 16 accepted");
        if (c.failed()) c.expect(Ctx::untouched(co, n), "written on failure");
        else c.expect(c.result == 1, "false with MASUCC");
    }),
    GK_D(MAbcukexpand, OwnFail, {
        const int16_t k = c.order();
        const int32_t n = c.count(12);
        const int64_t out_n = k >= 1 && n >= 0 ? 2 * int64_t{k} + n : 0;
        double *knots = c.out<double>(out_n);
        int32_t *kc = c.out<int32_t>();
        c.result = MAbcukexpand(st, c.s16(k), c.s16(static_cast<int16_t>(c.byte() % 2)), c.s32(n), c.ds(nn(n)), kc, knots);
        c.codes({MASUCC, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(kc) && Ctx::untouched(knots, out_n), "written on MABADARG");
        else c.expect(*kc == out_n && c.result == 1, "knot count");
    }),
    GK_D(MAbcukunexpand, OwnFail, {
        const int16_t k = c.order();
        const int32_t m = c.count(40);
        const int64_t out_n = k >= 1 && m >= 2 * int64_t{k} ? m - 2 * int64_t{k} : 0;
        double *in = c.out<double>(out_n);
        int32_t *n = c.out<int32_t>();
        c.result = MAbcukunexpand(st, c.s16(k), c.s32(m), c.ds(nn(m)), n, in);
        c.codes({MASUCC, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(n) && Ctx::untouched(in, out_n), "written on MABADARG");
        else c.expect(*n == out_n && c.result == 1, "interior count");
    }),
    GK_D(MAbcupexpand, OwnFail, {
        const int16_t k = c.order();
        const int16_t rational = static_cast<int16_t>(c.byte() % 2);
        const int32_t n = c.count(12);
        const int64_t out_n = k >= 2 && n >= 2 ? int64_t{k} + n - 2 : 0;
        Point3 *po = c.out<Point3>(out_n);
        double *wo = c.out<double>(out_n);
        int32_t *pc = c.out<int32_t>();
        c.result = MAbcupexpand(st, c.s16(k), c.s16(rational), c.s32(n), c.pts(nn(n)), c.ds(nn(n)), pc, po, wo);
        c.codes({MASUCC, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(pc) && Ctx::untouched(po, out_n), "written on MABADARG");
        else c.expect(*pc == out_n && c.result == 1, "pole count");
    }),
    GK_D(MAbcupunexpand, OwnFail, {
        const int16_t k = c.order();
        const int16_t rational = static_cast<int16_t>(c.byte() % 2);
        const int32_t N = c.count(24);
        const int64_t out_n = k >= 2 && N >= k ? int64_t{N} - k + 2 : 0;
        Point3 *po = c.out<Point3>(out_n);
        double *wo = c.out<double>(out_n);
        int32_t *n = c.out<int32_t>();
        c.result = MAbcupunexpand(st, c.s16(k), c.s16(rational), c.s32(N), c.pts(nn(N)), c.ds(nn(N)), n, po, wo);
        c.codes({MASUCC, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(n) && Ctx::untouched(po, out_n), "written on MABADARG");
        else c.expect(*n == out_n && c.result == 1, "polygon count");
    }),
    GK_D(MAbcuuniform, OwnFail, {
        const int16_t k = c.order();
        const int16_t periodic = static_cast<int16_t>(c.byte() % 2);
        const int32_t N = c.count(24);
        const int64_t want = periodic != 0 ? int64_t{N} - 2 : int64_t{N} - k;
        double *in = c.out<double>(want > 0 && want < 100000 ? want : 0);
        int32_t *n = c.out<int32_t>();
        if (want >= 100000) {
            // The knot buffer above was given length 0 for a count this large, so the call must
            // not be made: a successful one would write past it. With N = 200000 and order 4, the
            // non-periodic form wants 199996 knots and ends here. For N = 10 it wants 6, or 8 when
            // periodic, and the buffer has just that length. A want of zero or below also gets an
            // empty buffer but is not skipped, so the library still sees counts too small for the
            // order.
            c.outside = true;  // a caller sizes the knots; keep runs small
            // Leaves before c.result is set and before the codes and the knot count are checked,
            // since without a call there is no outcome to judge. The flag has to be set first, as
            // it is the only thing this path records about the input.
            return;
        }
        c.result = MAbcuuniform(st, c.s16(k), c.s16(periodic), c.s32(N), n, in);
        c.codes({MASUCC, MAFAIL, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(n), "n written on failure");
        else c.expect(*n == want, "interior knot count");
    }),
    GK_D(MAbssize, OwnFail, {
        BspSurface *s = c.block<BspSurface>(1);
        std::memset(static_cast<void *>(s), 0, sizeof *s);
        s->u_order = c.order(), s->v_order = c.order();
        s->u_pole_count = c.count(30), s->v_pole_count = c.count(30);
        if (c.byte() < 8) s->u_pole_count = INT32_MAX - c.byte();
        s->boundary_count = static_cast<int16_t>(c.count(4));
        const int64_t nb = nn(s->boundary_count);
        auto *b = c.block<int32_t>(2 * nb);  // entries of 8 bytes, a point count first
        for (int64_t i = 0; i < nb; ++i) b[2 * i] = c.count(100), b[2 * i + 1] = 0;
        s->boundaries = b;
        int32_t *counts = c.block<int32_t>(2);
        counts[0] = c.count(50), counts[1] = c.count(50);
        int32_t *size = c.out<int32_t>();
        c.result = MAbssize(st, s, counts, size);
        c.codes({MASUCC, MABADARG});
        if (c.failed()) c.expect(Ctx::untouched(size), "size written on MABADARG");
    }),
    // ---- splitting and restructuring
    GK_D(MAbccopy, Always, {
        BspCurve *cv = c.curve(false);
        BspCurve *cp = c.outlike(cv);
        const bool self = c.flag();
        c.result = MAbccopy(st, cv, self ? cv : cp);
        c.codes({MASUCC, MABADARG});
        if (self) c.expect(c.st == MASUCC, "copying a record onto itself does nothing");
        else refused_untouched(c, cv, {});
        if (c.st == MABADARG) c.expect(Ctx::curve_untouched(cp, cv->pole_count, 0), "copy written for a refused record");
    }),
    GK_D(MAbcrevparm, Exactly, {
        BspCurve *cv = c.curve(false);
        BspCurve *rv = c.outlike(cv);
        c.result = MAbcrevparm(st, cv, c.flag() ? cv : rv);
        c.codes({MASUCC, MABADARG});
        refused_untouched(c, cv, {});
    }),
    GK_D(MAbcbezsplit, Exactly, {
        BspCurve *cv = c.curve(false);
        const int64_t k = cv->order > 0 ? cv->order : 0;
        BspCurve *piece = c.outcurve(k, 2 * k);
        double *next = c.out<double>();
        c.result = MAbcbezsplit(st, cv, upar(c, cv), piece, next);
        c.codes({MASUCC, MAZDIV, MAFAIL, MABADARG});
        refused_untouched(c, cv, {O(next)});
        if (c.st == MAZDIV) c.expect(Ctx::untouched(next) && Ctx::curve_untouched(piece, k, 2 * k), "written at the end of the walk");
    }),
    GK_D(MAbcusplit, Exactly, {
        BspCurve *cv = c.curve(false);
        BspCurve *p1 = c.outlike(cv), *p2 = c.outlike(cv);
        int16_t *which = c.out<int16_t>();
        c.result = MAbcusplit(st, cv, upar(c, cv), which, p1, p2);
        c.codes({MASUCC, MABADARG, MAFAIL});
        refused_untouched(c, cv, {O(which)});
        if (!c.failed()) c.expect(*which >= 0 && *which <= 2, "which outside 0..2");
    }),
    GK_D(MAbcconcat, OwnFail, {
        BspCurve *a = c.curve(false), *b = c.curve(false);
        if (c.flag() && a->pole_count > 0 && b->pole_count > 0) b->poles[0] = a->poles[a->pole_count - 1];  // ends meet
        const int64_t k = std::max<int64_t>(std::max<int64_t>(a->order, b->order), 0);
        const int64_t poles = k * (nn(a->pole_count) + nn(b->pole_count));
        BspCurve *j = c.outcurve(poles, poles + k);
        gkfuzz::dump("first", a);
        gkfuzz::dump("second", b);
        c.result = MAbcconcat(st, a, b, j);
        c.codes({MASUCC, MABADARG, MAFAIL});
        if (!Ctx::record_ok(a) || !Ctx::record_ok(b)) c.expect(c.st == MABADARG && Ctx::curve_untouched(j, poles, poles + k), "refused record");
    }),
    GK_D(MAbccyclic, Exactly, {
        int16_t *cyc = c.out<int16_t>();
        c.result = MAbccyclic(st, c.curve(false), c.d1(), cyc);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(cyc), "cyclic written on failure");
        else c.expect(*cyc == 0 || *cyc == 1, "cyclic neither 0 nor 1");
    }),
    GK_D(MApytobc, SuccessOr, {
        c.accepted = {MADGNRT};
        PointSeq *s = c.seq(20);
        const int64_t n = s->count;
        BspCurve *cv = c.outcurve(GK_MAPYTOBC_POLES(n), GK_MAPYTOBC_KNOTS(n));
        c.result = MApytobc(st, s, cv);
        c.codes({MASUCC, MADGNRT, MAZDIV});
        if (c.failed()) c.expect(Ctx::curve_untouched(cv, GK_MAPYTOBC_POLES(n), GK_MAPYTOBC_KNOTS(n)), "written on failure");
    }),
    GK_D(MAplpytobc, SuccessOr, {
        c.accepted = {MADGNRT};
        PointSeq *s = c.seq(20);
        const int64_t n = s->count;
        BspCurve *cv = c.outcurve(GK_MAPYTOBC_POLES(n), GK_MAPYTOBC_KNOTS(n));
        c.result = MAplpytobc(st, s, cv);
        c.codes({MASUCC, MADGNRT, MAZDIV});
        if (c.failed()) c.expect(Ctx::curve_untouched(cv, GK_MAPYTOBC_POLES(n), GK_MAPYTOBC_KNOTS(n)), "written on failure");
    }),
    GK_D(MAltfrbc, Exactly, {
        BspCurve *seg = c.outcurve(2, 4);
        c.result = MAltfrbc(st, c.curve(false), c.pt(), seg);
        if (c.failed()) c.expect(Ctx::curve_untouched(seg, 2, 4), "segment written on failure");
    }),
    GK_D(MAlpfrbc, Exactly, {
        BspCurve *seg = c.outcurve(2, 4);
        c.result = MAlpfrbc(st, c.curve(false), c.pt(), c.pt(), seg);
        if (c.failed()) c.expect(Ctx::curve_untouched(seg, 2, 4), "segment written on failure");
    }),
    // ---- curve properties
    GK_D(MAbcarclen, OwnFail, {
        BspCurve *cv = c.curve(false);
        double *len = c.out<double>();
        c.result = MAbcarclen(st, cv, c.d1(), c.d1(), upar(c, cv), len);
        c.codes({MASUCC, MABADARG, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(len), "length written on failure");
        else c.expect(c.result == 1, "false with MASUCC");
    }),
    GK_D(MAbctotlen, OwnFail, {
        BspCurve *cv = c.curve(false);
        double *tol = c.d1();
        gkfuzz::dump("curve", cv);
        if (std::getenv("GKFUZZ_DUMP") != nullptr) std::fprintf(stderr, "tol %.17g\n", *tol);
        c.result = MAbctotlen(st, cv, tol, c.d1(), c.out<double>());
        c.codes({MASUCC, MAFAIL});
    }),
    GK_D(MAbcinpl, Always, {
        int16_t *rel = c.out<int16_t>();
        c.result = MAbcinpl(st, c.curve(false), c.plane(), c.d1(), rel);
        c.codes({MASUCC, MAFAIL});
    }),
    GK_D(MAbcelprops, OwnFail, {
        c.result = MAbcelprops(st, c.curve(false), c.out<Point3>(), c.out<double>(), c.out<double>(), c.out<Point3>());
        c.codes({MASUCC, MADGNRT, MAFAIL});
    }),
    // ---- cubic spline history and Bezier form
    GK_D(MAcsgenhist, Always, { c.result = MAcsgenhist(st, c.pts(6), c.out<double>(5), c.out<Point3>(5), c.out<Point3>(2)); c.codes({MASUCC}); }),
    GK_D(MAcsupdhist, Always, { c.result = MAcsupdhist(st, c.pt(), c.pt(), c.ds(5), c.pts(5), c.pts(2)); c.codes({MASUCC}); }),
    GK_D(MAcspoly, Always, { c.result = MAcspoly(st, c.pts(2), c.ds(5), c.pts(2), c.out<double>(12)); c.codes({MASUCC}); }),
    GK_D(MAcstobez, OwnFail, { c.result = MAcstobez(st, c.ds(12), c.d1(), c.outcurve(4, 8)); c.codes({MASUCC}); }),
    // ---- projections onto curves
    GK_D(MAptbcproj, OwnFail, {
        BspCurve *cv = c.curve(false);
        double *u = c.out<double>();
        c.result = MAptbcproj(st, c.pt(), cv, c.d1(), c.out<Point3>(), u);
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT, MADGNRT, MAZDIV, MAFAIL});
        if (!c.failed() && c.st == MASUCC) c.expect(c.result == 1, "false with MASUCC");
    }),
    GK_D(MAlnbcproj, OwnFail, {
        BspCurve *cv = c.curve(false);
        c.result = MAlnbcproj(st, c.line(), cv, c.d1(), c.out<Point3>(), c.out<Point3>(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MABADARG, MAOUTRANGE, MAZWEIGHT, MADGNRT, MAPARALLEL, MAZDIV, MAFAIL});
    }),
    GK_D(MAuadjust, Exactly, {
        const int32_t n = c.count(10);
        int16_t *per = c.block<int16_t>(nn(n));
        for (int64_t i = 0; i < nn(n); ++i) per[i] = static_cast<int16_t>(c.byte() % 2);
        double *x = c.ds(nn(n));
        double *frac = c.block<double>(nn(n));
        for (int64_t i = 0; i < nn(n); ++i) frac[i] = static_cast<double>(c.byte() % 6) * 0.2;
        c.result = MAuadjust(st, x, c.s32(n), per, c.ds(nn(n)), c.ds(nn(n)), frac, c.flag() ? x : c.out<double>(nn(n)));
        c.codes({MASUCC, MAFAIL});
    }),
    GK_D(MAutoparms, Exactly, {
        BspCurve *cv = c.curve(false);
        int32_t *seg = c.out<int32_t>();
        double *fr = c.out<double>();
        c.result = MAutoparms(st, cv, upar(c, cv), seg, fr);
        c.codes({MASUCC, MABADARG, MAOUTRANGE});
        if (c.failed()) c.expect(Ctx::untouched(seg) && Ctx::untouched(fr), "written on failure");
        else c.expect(*seg >= 0 && *seg <= cv->pole_count, "segment out of range");
    }),
    // ---- segments as curves
    GK_D(MA2pttobc, Exactly, { c.result = MA2pttobc(st, c.pt(), c.pt(), c.outcurve(2, 4)); c.codes({MASUCC}); }),
    GK_D(MAlstobc, Exactly, { c.result = MAlstobc(st, c.line(), c.outcurve(2, 4)); c.codes({MASUCC}); }),
};

}  // namespace

// Stands outside the unnamed namespace, where names would be private to this source file, while
// kTable can still be named here because it belongs to the same one. The array's length is taken
// from its entries, so a new check needs only a new GK_D entry in the table and no count to keep
// in step.
GK_FUZZ_MAIN(kTable)
