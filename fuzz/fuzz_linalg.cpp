// Vectors, angles, matrices, transforms and coordinate conversions on
// arbitrary doubles and sizes, through the shared checks.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

// An m x n matrix with a size at or beyond the edges (0 and 25 rows
// included); the array holds exactly m n doubles.
int64_t sz(int16_t m, int16_t n) { return m > 0 && n > 0 ? int64_t{m} * n : 0; }
// Draws the elements of one matrix, with the length taken from sz: 3 by 4 gives 12 doubles, while
// -2 by 3 or 0 by 5 gives 0 rather than a negative length. The routine is still told the original
// m and n, so it has to notice such sizes itself. Output arrays in the table are sized by sz as
// well, which keeps input and output lengths in step. Each call draws a new array, so the two
// operands of MAaddmx are separate.
double *mat(Ctx &c, int16_t m, int16_t n) { return c.ds(sz(m, n)); }

// Rotation-type constructors leave M unwritten when they fail.
void unwritten_on_failure(Ctx &c, const double *M) {
    // Call this after the constructor has run, with the block of 16 doubles that was given to it
    // as output. All 16 are compared, so a matrix that was filled in part before the failure was
    // noticed is reported too. The rotation entries and MA3protmx use it; MAinvscmx makes the same
    // test in its own body with its own message. After a success nothing is said about the
    // contents of M.
    if (c.failed()) c.expect(Ctx::untouched(M, 16), "M written by a failing constructor");
}

// Sizes are often wrong on purpose, and the checks say what must follow. MArtrnmx must return
// MABADARG exactly when m or n is below 1. MAgrmscht must accept between 1 and min(m, n) rows, or
// report MAZDIV with k at 0 and U untouched. In MAoptsxform the signed remainder gives types from
// -9 to 9: byte 200 becomes -56 and then -6. Types outside 0 to 7 must be refused unless n is 0 or
// less. MArptsxform passes null weights when rational is 0 and n weights when it is 1 or 2.
const gkfuzz::Descriptor kTable[] = {
    GK_D(MAaddvc, Always, { c.result = MAaddvc(st, c.pt(), c.pt(), c.out<Point3>()); c.codes({MASUCC}); }),
    GK_D(MAsubvc, Always, { c.result = MAsubvc(st, c.pt(), c.pt(), c.out<Point3>()); c.codes({MASUCC}); }),
    GK_D(MAscalvc, Always, { c.result = MAscalvc(st, c.d1(), c.pt(), c.out<Point3>()); c.codes({MASUCC}); }),
    GK_D(MAdotvc, Always, { c.result = MAdotvc(st, c.pt(), c.pt(), c.out<double>()); c.codes({MASUCC}); }),
    GK_D(MAcrossvc, Always, { c.result = MAcrossvc(st, c.pt(), c.pt(), c.out<Point3>()); c.codes({MASUCC, MADGNRT}); }),
    GK_D(MAtrprdvc, Always, { c.result = MAtrprdvc(st, c.pt(), c.pt(), c.pt(), c.out<double>()); }),
    GK_D(MAlenvc, Always, { c.result = MAlenvc(st, c.pt(), c.out<double>()); c.codes({MASUCC}); }),
    GK_D(MAunitvc, Exactly, {
        Point3 *r = c.out<Point3>();
        c.result = MAunitvc(st, c.pt(), r);
        c.codes({MASUCC, MAZDIV});
        if (c.failed()) c.expect(Ctx::untouched(r), "r written for the zero vector");
    }),
    GK_D(MAptonvc, Exactly, { c.result = MAptonvc(st, c.pt(), c.d1(), c.pts(1)); c.codes({MASUCC, MAZDIV}); }),
    GK_D(MAang2vc, SuccessBit, {
        AngleRec *a = c.out<AngleRec>();
        c.result = MAang2vc(st, c.pt(), c.pt(), a);
        c.codes({MASUCC, MAZDIV, MAFAIL});
        if (c.st == MAZDIV) c.expect(Ctx::untouched(a), "a written for a zero vector");
    }),
    GK_D(MAang3pt, OwnFail, { c.result = MAang3pt(st, c.pt(), c.pt(), c.pt(), c.out<AngleRec>()); c.codes({MASUCC, MAZDIV, MAFAIL}); }),
    GK_D(MAang2ptvc, OwnFail, { c.result = MAang2ptvc(st, c.pt(), c.pt(), c.pt(), c.out<AngleRec>()); c.codes({MASUCC, MAZDIV, MAFAIL}); }),
    GK_D(MAang2ln, OwnFail, {
        BspCurve *l1 = c.curve(false), *l2 = c.curve(false);
        AngleRec *a = c.out<AngleRec>();
        c.result = MAang2ln(st, l1, l2, a);
        c.codes({MASUCC, MAZDIV, MAFAIL, MABADARG});
        if (c.st == MABADARG) c.expect(Ctx::untouched(a), "a written for a curve of one pole");
    }),
    GK_D(MArang2vc, SuccessBit, { c.result = MArang2vc(st, c.pt(), c.pt(), c.pt(), c.out<double>()); c.codes({MASUCC, MADGNRT, MAFAIL}); }),
    GK_D(MAaddmx, Always, {
        const int16_t m = c.i16(6), n = c.i16(6);
        c.result = MAaddmx(st, c.s16(m), c.s16(n), mat(c, m, n), mat(c, m, n), c.out<double>(sz(m, n)));
        c.codes({MASUCC});
    }),
    GK_D(MAsubmx, Always, {
        const int16_t m = c.i16(6), n = c.i16(6);
        c.result = MAsubmx(st, c.s16(m), c.s16(n), mat(c, m, n), mat(c, m, n), c.out<double>(sz(m, n)));
        c.codes({MASUCC});
    }),
    GK_D(MAscalmx, Always, {
        const int16_t m = c.i16(6), n = c.i16(6);
        c.result = MAscalmx(st, c.s16(m), c.s16(n), c.d1(), mat(c, m, n), c.out<double>(sz(m, n)));
        c.codes({MASUCC});
    }),
    GK_D(MAmulmx, Always, {
        const int16_t m = c.i16(6), n = c.i16(6), p = c.i16(6);
        c.result = MAmulmx(st, c.s16(m), c.s16(n), c.s16(p), mat(c, m, n), mat(c, n, p), c.out<double>(sz(m, p)));
        c.codes({MASUCC});
    }),
    GK_D(MAtrnmx, Exactly, {
        const int16_t n = c.i16(6);
        c.result = MAtrnmx(st, c.s16(n), mat(c, n, n), c.out<double>(sz(n, n)));
        c.codes({MASUCC});
    }),
    GK_D(MArtrnmx, SuccessBit, {
        const int16_t m = c.i16(6), n = c.i16(6);
        double *B = c.out<double>(sz(m, n));
        c.result = MArtrnmx(st, c.s16(m), c.s16(n), mat(c, m, n), B);
        c.codes({MASUCC, MABADARG});
        c.expect((c.st == MABADARG) == (m < 1 || n < 1), "MABADARG exactly for sizes below 1");
    }),
    GK_D(MAinvmx, Exactly, {
        const int16_t n = c.i16(25);
        double *A = mat(c, n, n);
        // Some rows or columns made zero or repeated: singular matrices.
        if (n > 0 && c.flag()) {
            // Chooses how many of the leading rows get a zero, from none up to all n; with n = 3 a
            // byte of 10 gives 10 % 4 = 2. The enclosing test for n > 0 matters, because the index
            // below takes remainders by n and for n <= 0 the array has no elements. This has to
            // happen before the call, since A is the input of MAinvmx.
            const int k = c.byte() % (n + 1);
            // Sets one element in each of the rows 0 to k - 1 to zero, in a column drawn anew each
            // time. Rows are n apart, so n = 3, i = 1 and a byte of 5 give index 1 * 3 + 2 = 5,
            // and the largest index is n * n - 1, the last element. The matrix becomes singular
            // for certain when all n rows get their zero in the same column, and for n = 1 a
            // single edit is enough. In other cases it may stay invertible, so the checks after
            // the call accept success as well as MAZDIV.
            for (int i = 0; i < k; ++i) A[(i % n) * n + c.byte() % n] = 0.0;
        }
        double *X = c.out<double>(sz(n, n));
        c.result = MAinvmx(st, c.s16(n), A, X);
        c.codes({MASUCC, MAZDIV, MAINVALID, MABADARG, MANOMEMORY});
        if (n > 10 && c.forced_alloc_failures > 0)
            c.expect(c.st == MANOMEMORY, "no MANOMEMORY when the work buffer cannot be had");
        if (c.st == MANOMEMORY) c.expect(Ctx::untouched(X, sz(n, n)), "X written without a work buffer");
        if (n <= 0) c.expect(c.st == MASUCC, "n <= 0 must do nothing");
    }),
    GK_D(MAidmx, Always, { c.result = MAidmx(st, c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAtrlmx, Exactly, { c.result = MAtrlmx(st, c.pt(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAinvscmx, SuccessBit, {
        double *R = c.out<double>(16);
        c.result = MAinvscmx(st, c.mx4(), R);
        c.codes({MASUCC, MAZDIV});
        if (c.failed()) c.expect(Ctx::untouched(R, 16), "R written for a zero scale");
    }),
    GK_D(MAtypemx, Always, {
        int16_t *code = c.out<int16_t>();
        c.result = MAtypemx(st, c.mx4(), code);
        c.expect(*code >= 0 && *code <= 7, "type code outside 0 to 7");
    }),
    GK_D(MArotmx, Exactly, {
        double *M = c.out<double>(16);
        c.result = MArotmx(st, c.pt(), c.d1(), M);
        c.codes({MASUCC, MAZDIV, MAFAIL});
        unwritten_on_failure(c, M);
    }),
    GK_D(MAgrotmx, Exactly, {
        double *M = c.out<double>(16);
        c.result = MAgrotmx(st, c.pt(), c.pt(), c.d1(), M);
        c.codes({MASUCC, MAZDIV, MAFAIL});
        unwritten_on_failure(c, M);
    }),
    GK_D(MAxrotmx, Exactly, { double *M = c.out<double>(16); c.result = MAxrotmx(st, c.pt(), M); c.codes({MASUCC, MAZDIV}); unwritten_on_failure(c, M); }),
    GK_D(MAyrotmx, Exactly, { double *M = c.out<double>(16); c.result = MAyrotmx(st, c.pt(), M); c.codes({MASUCC, MAZDIV}); unwritten_on_failure(c, M); }),
    GK_D(MAzrotmx, Exactly, { double *M = c.out<double>(16); c.result = MAzrotmx(st, c.pt(), M); c.codes({MASUCC, MAZDIV}); unwritten_on_failure(c, M); }),
    GK_D(MArefmx, Exactly, { c.result = MArefmx(st, c.pt(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAgrefmx, Exactly, { c.result = MAgrefmx(st, c.plane(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAgscamx, Exactly, { c.result = MAgscamx(st, c.mx4(), c.pt(), c.ds(4), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAplpromx, Exactly, { c.result = MAplpromx(st, c.plane(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MA3protmx, Exactly, {
        double *M = c.out<double>(16);
        c.result = MA3protmx(st, c.pt(), c.pt(), c.pt(), M);
        c.codes({MASUCC, MAZDIV});
        unwritten_on_failure(c, M);
    }),
    GK_D(MAlswcmx, Always, { c.result = MAlswcmx(st, c.pt(), c.mx4(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAwclsmx, Always, { c.result = MAwclsmx(st, c.pt(), c.mx4(), c.out<double>(16)); c.codes({MASUCC}); }),
    GK_D(MAnewaxes, Always, {
        c.result = MAnewaxes(st, c.out<Point3>(), c.out<double>(), c.out<Point3>(), c.conic(true), c.mx4());
        c.codes({MASUCC});
    }),
    GK_D(MAgrmscht, Exactly, {
        const int16_t m = c.i16(8), n = c.i16(8);
        double *V = mat(c, m, n);
        double *U = c.out<double>(sz(m, n));
        int16_t *k = c.out<int16_t>();
        c.result = MAgrmscht(st, c.s16(m), c.s16(n), V, U, k);
        c.codes({MASUCC, MAZDIV});
        if (c.st == MAZDIV) c.expect(*k == 0 && Ctx::untouched(U, sz(m, n)), "MAZDIV must leave k 0 and U untouched");
        else c.expect(*k >= 1 && *k <= m && *k <= n, "accepted rows out of range");
    }),
    GK_D(MAptsxform, SuccessBit, {
        const int32_t n = c.count(12);
        c.result = MAptsxform(st, c.s32(n), c.mx4(), c.pts(n), c.out<Point3>(n));
        c.codes({MASUCC, MAINVALID});
    }),
    GK_D(MArptsxform, SuccessBit, {
        const int32_t n = c.count(12);
        const int16_t rational = static_cast<int16_t>(c.byte() % 3);
        c.result = MArptsxform(st, c.s32(n), c.s16(rational), rational != 0 ? c.ds(n) : nullptr, c.mx4(), c.pts(n),
                               c.out<Point3>(n));
        c.codes({MASUCC, MAINVALID});
    }),
    GK_D(MAoptsxform, SuccessBit, {
        const int32_t n = c.count(12);
        const int16_t type = static_cast<int16_t>(static_cast<int8_t>(c.byte()) % 10);
        Point3 *Q = c.out<Point3>(n);
        c.result = MAoptsxform(st, c.s32(n), c.s16(type), c.mx4(), c.pts(n), Q);
        c.codes({MASUCC, MAFAIL, MABADARG});
        if (type < 0 || type > 7) c.expect(n <= 0 || (c.st == MABADARG && Ctx::untouched(Q, n)), "bad type");
    }),
    GK_D(MAlnxform, OwnFail, { c.result = MAlnxform(st, c.line(), c.mx4(), c.outline2()); c.codes({MASUCC, MAINVALID}); }),
    GK_D(MAlbxform, Exactly, { c.result = MAlbxform(st, c.lbox(), c.mx4(), c.out<LocalBoxRec>()); c.codes({MASUCC}); }),
    GK_D(MAcylrec, Exactly, { c.result = MAcylrec(st, c.ds(3), c.out<Point3>()); }),
    GK_D(MAreccyl, Exactly, { c.result = MAreccyl(st, c.pt(), c.out<double>(3)); }),
    GK_D(MAsphrec, Exactly, { c.result = MAsphrec(st, c.ds(3), c.out<Point3>()); }),
    GK_D(MArecsph, Exactly, { c.result = MArecsph(st, c.pt(), c.out<double>(3)); }),
};

}  // namespace

// Keep this after the closing brace of the namespace and in the same file as kTable: the table has
// internal linkage, so no other source file could name it.
GK_FUZZ_MAIN(kTable)
