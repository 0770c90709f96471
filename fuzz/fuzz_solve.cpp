// Linear systems, the callback solvers and polynomial roots, through the
// shared checks. The caller functions are built from the input: smooth
// polynomials, functions that answer NaN, fail after a number of calls or
// move the iterate out of range. An evaluation count far beyond what any
// iteration limit allows is reported as a hang.
#include "harness.hpp"

namespace {

using gkfuzz::Ctx;

constexpr int kMaxCalls = 200000;  // far beyond maxit (at most a few hundred) evaluations

// Passed to the solvers as the user pointer and read back by each callback. kind selects the
// behaviour: 1 answers NaN, 2 fails after some calls, 3 overwrites the iterate, 4 is flat in
// scalar_deriv only, and 5 fills S in lsq_fn only. Kind 0, and 4 or 5 elsewhere, give the plain
// polynomial.
struct Fn {
    Ctx *c = nullptr;
    uint8_t kind = 0;
    double a[12][12] = {};
    double b[12] = {};
    double q[12] = {};
    int calls = 0;
    int fail_at = 0;
    // Set only when the very first evaluation fails, which takes kind 2 with fail_at 0.
    // Descriptors use it to tell which status or result to expect.
    bool first_failed = false;
    // The sizes handed to the solver. system_fn compares them with what it receives; lsq_fn has no
    // size arguments and depends on them, so they must be set before the solver is called.
    int16_t m = 0, n = 0;

    void load(Ctx &cx) {
        c = &cx;
        kind = static_cast<uint8_t>(cx.byte() % 6u);
        // The number of evaluations that succeed before kind 2 starts failing, 0 to 7.
        fail_at = cx.byte() % 8;
        for (auto &row : a)
            for (double &v : row) v = cx.byte() < 128 ? 0.0 : cx.d();
        for (double &v : b) v = cx.d();
        // Bytes below 160 give zero, so many rows have no square term and stay linear.
        for (double &v : q) v = cx.byte() < 160 ? 0.0 : cx.d();
    }
    // Counts the call; false when this evaluation is to fail.
    bool enter(double *x, int nx) {
        // Counted before any failure is decided, so refused evaluations count towards the limit
        // too.
        ++calls;
        if (calls > kMaxCalls) gkfuzz::fail(c->name(), "unbounded iteration (evaluations beyond any limit)", c->st);
        // With fail_at 3, calls 1 to 3 succeed and every call from the fourth on fails.
        if (kind == 2 && calls > fail_at) {
            if (calls == 1) first_failed = true;
            return false;
        }
        if (kind == 3 && (calls % 3) == 0) {  // move the iterate out of range
            // Writes through the solver's own x, so nx must not exceed its length. On call 3, x[0]
            // becomes minus infinity and x[1] 1e300; on call 6 they swap.
            for (int i = 0; i < nx; ++i) x[i] = (i + calls) % 2 == 0 ? 1e300 : -std::numeric_limits<double>::infinity();
        }
        return true;
    }
    double nan_or(double v) const { return kind == 1 ? std::numeric_limits<double>::quiet_NaN() : v; }
};

int16_t GK_CDECL scalar_deriv(void *user, double *x, double *f, double *d) {
    Fn &u = *static_cast<Fn *>(user);
    // A failed evaluation returns before f and d are written.
    if (!u.enter(x, 1)) return 0;
    // Read after enter, so a value moved by kind 3 is the one evaluated. With b = 1, 2, 3, 4 and v
    // = 2 the cubic gives f = 49 and d = 62.
    const double v = *x;
    if (u.kind == 4) {  // flat function: zero derivative everywhere
        *f = u.b[0];
        *d = 0.0;
        return 1;
    }
    *f = u.nan_or(u.b[0] + v * (u.b[1] + v * (u.b[2] + v * u.b[3])));
    *d = u.nan_or(u.b[1] + v * (2.0 * u.b[2] + 3.0 * v * u.b[3]));
    return 1;
}

int16_t GK_CDECL scalar(void *user, double *x, double *f) {
    double d = 0.0;
    // Going through scalar_deriv keeps the call count and the kinds the same for solvers that take
    // no derivative.
    return scalar_deriv(user, x, f, &d);
}

// F_i = b_i + sum_j a_ij x_j + q_i x_i^2 over the first k unknowns.
void residuals(const Fn &u, const double *x, int rows, int cols, double *F, double *J) {
    for (int i = 0; i < rows; ++i) {
        double s = u.b[i];
        for (int j = 0; j < cols; ++j) s += u.a[i][j] * x[j];
        // x holds only cols unknowns, so rows beyond them have no square term and x[i] is not read
        // out of range.
        if (i < cols) s += u.q[i] * x[i] * x[i];
        F[i] = u.nan_or(s);
        if (J != nullptr) {
            // J is stored by rows, cols apart. For a diagonal element with a = 1, q = 2 and x = 3
            // the derivative is 1 + 2 * 2 * 3 = 13.
            for (int j = 0; j < cols; ++j) J[i * cols + j] = u.nan_or(u.a[i][j] + (i == j ? 2.0 * u.q[i] * x[i] : 0.0));
        }
    }
}

int16_t GK_CDECL system_fn(void *user, const int16_t *n, const int16_t *m, double *x, double *F, double *J) {
    Fn &u = *static_cast<Fn *>(user);
    // Checked before anything is written, because the loops below size their writes to F and J by
    // these values.
    if (*n != u.n || *m != u.m) gkfuzz::fail(u.c->name(), "the function got other sizes than the solver's", u.c->st);
    if (!u.enter(x, *m)) return 0;
    const int k = std::min(*n, *m);
    // F has m components; J is k x k.
    for (int i = 0; i < *m; ++i) F[i] = 0.0;
    residuals(u, x, k, k, F, J);
    // Components past k are constants that no x can change: with n = 2 and m = 4, F[2] and F[3]
    // are b[2] and b[3].
    for (int i = k; i < *m; ++i) F[i] = u.b[i];
    return 1;
}

int16_t GK_CDECL lsq_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    Fn &u = *static_cast<Fn *>(user);
    if (!u.enter(x, u.n)) return 0;
    // J is passed on only when flag is 1; otherwise residuals gets null and computes F alone.
    residuals(u, x, u.m, u.n, F, *flag == 1 ? J : nullptr);
    if (*flag == 1) {
        // q has 12 entries while S can need 100, so the values repeat: S[12] is q[0] again.
        for (int i = 0; i < u.n * u.n; ++i) S[i] = u.kind == 5 ? u.q[i % 12] : 0.0;
    }
    return 1;
}

// Testing both signs keeps two negative sizes from giving a positive count: -1 and -1 give 0, not
// 1.
int64_t sz(int64_t a, int64_t b) { return a > 0 && b > 0 ? a * b : 0; }

// The first input byte modulo the table length picks the entry, so adding or reordering entries
// changes which routine a saved input reaches.
const gkfuzz::Descriptor kTable[] = {
    GK_D(MAgauss, Exactly, {
        const int16_t n = c.i16(25), m = c.i16(4);
        double *A = c.ds(sz(n, n));
        // Columns without a pivot: k zero columns (21 and more included).
        const int32_t zero_cols = c.flag() ? c.count(25) : 0;
        for (int32_t j = 0; j < zero_cols && j < n; ++j)
            for (int i = 0; i < n; ++i) A[i * n + j] = 0.0;
        double *B = c.ds(sz(n, m));
        if (c.flag()) {
            // With B all zero, X = 0 solves the system even when A has columns without a pivot.
            for (int64_t i = 0; i < sz(n, m); ++i) B[i] = 0.0;  // consistent
        }
        double *X = c.out<double>(sz(n, m));
        double *W = c.out<double>(sz(n, int64_t{n} + m));
        c.result = MAgauss(st, c.s16(n), c.s16(m), A, B, X, W);
        c.codes({MASUCC, MAINVALID, MAZDIV, MABADARG});
        if (c.st == MAZDIV || c.st == MABADARG) c.expect(Ctx::untouched(X, sz(n, m)), "X written on MAZDIV or MABADARG");
        if (n <= 0 || m <= 0) c.expect(c.st == MASUCC, "empty system must do nothing");
        if (n > 20 && m > 0 && zero_cols >= n) c.expect(c.st == MABADARG, "more than 20 pivot-less columns");
    }),
    GK_D(MAnewton, Answer, {
        auto *u = new Fn;
        std::unique_ptr<Fn> own(u);
        u->load(c);
        const int16_t n = c.i16(11), m = c.i16(11);
        u->n = n, u->m = m;
        const int64_t k = std::max<int64_t>(0, std::min<int64_t>(std::min(n, m), 12));
        const int64_t mm = std::max<int64_t>(0, std::min<int64_t>(m, 12));
        double *x = c.out<double>(mm);
        const int16_t maxit = static_cast<int16_t>(c.count(60));
        c.result = MAnewton(st, c.s16(n), c.s16(m), c.ds(mm), c.d1(), c.s16(maxit), system_fn, c.out<double>(mm),
                            c.out<double>(k * k), u, c.out<double>(k * (k + 1)), x);
        if (n < 1 || n > 10 || m < 1 || m > 10) {
            c.codes({MABADARG});
            // The arrays are capped at 12 elements even when n or m claims more, such as 25, so
            // the solver must refuse before using them.
            c.expect(Ctx::untouched(x, mm) && u->calls == 0, "sizes out of range must touch nothing");
        } else {
            c.codes({MASUCC, MAFAIL, MAINVALID, MAZDIV});
        }
        // True only with MASUCC; a start that already meets tol answers
        // what the function answered.
        if (c.st != MASUCC) c.expect(c.result == 0, "true without MASUCC");
        else if (!u->first_failed) c.expect(c.result == 1, "false with MASUCC");
    }),
    GK_D(MAnewraphson, SuccessBit, {
        Fn u;
        u.load(c);
        const int32_t maxit = c.count(200);
        double *x = c.out<double>();
        c.result = MAnewraphson(st, c.d1(), c.d1(), c.s32(maxit), &u, scalar_deriv, x);
        c.codes({MASUCC, MAZDIV, MANOSOLN, MAFAIL});
        if (u.first_failed) c.expect(c.st == MAZDIV && Ctx::untouched(x), "first evaluation failed: MAZDIV, x unwritten");
    }),
    GK_D(MAsecant, SuccessBit, {
        Fn u;
        u.load(c);
        const int32_t maxit = c.count(200);
        double *x = c.out<double>();
        c.result = MAsecant(st, c.d1(), c.d1(), c.d1(), c.s32(maxit), &u, scalar, x);
        c.codes({MASUCC, MAZDIV, MAFAIL});
        if (c.failed()) c.expect(Ctx::untouched(x), "x written on failure");
    }),
    GK_D(MAqnewton, SuccessBit, {
        auto *u = new Fn;
        std::unique_ptr<Fn> own(u);
        u->load(c);
        const int16_t m = c.i16(11), n = c.i16(11);
        u->m = m, u->n = n;
        const int64_t nn = std::max<int64_t>(0, std::min<int64_t>(n, 12));
        double *lo = c.ds(nn), *hi = c.ds(nn);
        int16_t *periodic = c.block<int16_t>(nn);
        for (int64_t i = 0; i < nn; ++i) periodic[i] = static_cast<int16_t>(c.byte() % 3u);
        const int32_t maxit = c.count(40);
        double *x = c.out<double>(nn);
        c.result = MAqnewton(st, c.s16(m), c.s16(n), c.ds(nn), lo, hi, periodic, c.ds(2), c.s32(maxit), lsq_fn, u, x);
        if (m < 1 || m > 10 || n < 1 || n > 10) {
            c.codes({MABADARG});
            c.expect(Ctx::untouched(x, nn) && u->calls == 0, "sizes out of range must touch nothing");
        } else {
            c.codes({MASUCC, MAINVALID, MAFAIL});
        }
    }),
    GK_D(MArpoly, OwnFail, {
        const int16_t d = static_cast<int16_t>(c.count(22));
        const int64_t nd = std::max<int64_t>(0, d);
        double *a = c.ds(nd + 1);
        for (int64_t i = 0; i <= nd; ++i) {
            if (c.byte() < 64) a[i] = 0.0;  // vanishing leading and inner coefficients
        }
        double *r = c.out<double>(nd);
        int16_t *k = c.out<int16_t>();
        c.result = MArpoly(st, c.s16(d), a, k, r);
        c.codes({MASUCC, MAFAIL});
        if (c.failed()) {
            // k starts as sentinel bytes, so reading 0 here shows that the routine wrote it.
            c.expect(*k == 0 && Ctx::untouched(r, nd), "failure must give k = 0 and leave r untouched");
        } else {
            // This check aborts on a bad count, which keeps the loop below inside r, whose length
            // is the degree.
            c.expect(*k >= 0 && *k <= d, "more real roots than the degree");
            for (int i = 0; i < *k; ++i) c.expect(std::isfinite(r[i]), "a root that is not finite");
        }
        if (d > 20) c.expect(c.st == MAFAIL, "degree above 20 accepted");
    }),
};

}  // namespace

// Needs the array itself, since the macro takes the entry count from sizeof.
GK_FUZZ_MAIN(kTable)
