// The nonlinear solvers on functions whose roots and minima are known by
// construction, their differing convergence tests, what they leave behind on
// failure, the secant fallback and its per-thread function word, and the
// range rule of the bounded least-squares solver.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/geokern.h"
#include "solve/range.hpp"
#include "start_line.hpp"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::StartLine;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kSqrt2 = std::numbers::sqrt2;
constexpr double kTwoPi = 6.283185307179586;

// ---------------------------------------------------------------- scalar

// f(x) = (x - r1)(x - r2) + shift, with optional failure and a zero
// derivative forced on chosen calls; counts its calls.
struct Scalar {
    double r1 = kSqrt2;
    double r2 = -kSqrt2;  // x^2 - 2 by default
    int fail_on_call = -1;      // 0-based call that returns false
    int zero_deriv_from = -1;   // calls from here on report f' = 0
    int calls = 0;
    std::vector<double> seen;
};

double scalar_value(const Scalar &s, double x) { return (x - s.r1) * (x - s.r2); }

int16_t GK_CDECL scalar_deriv_fn(void *user, double *x, double *f, double *d) {
    auto *s = static_cast<Scalar *>(user);
    const int call = s->calls++;
    s->seen.push_back(*x);
    if (call == s->fail_on_call) return 0;
    *f = scalar_value(*s, *x);
    *d = (s->zero_deriv_from >= 0 && call >= s->zero_deriv_from) ? 0.0 : 2.0 * *x - s->r1 - s->r2;
    return 1;
}

int16_t GK_CDECL scalar_fn(void *user, double *x, double *f) {
    auto *s = static_cast<Scalar *>(user);
    const int call = s->calls++;
    s->seen.push_back(*x);
    if (call == s->fail_on_call) return 0;
    *f = scalar_value(*s, *x);
    return 1;
}

// f(x) = x - 3 with f' = 1 (a linear function: one Newton step is exact).
int16_t GK_CDECL linear_deriv_fn(void *user, double *x, double *f, double *d) {
    ++*static_cast<int *>(user);
    *f = *x - 3.0;
    *d = 1.0;
    return 1;
}
int16_t GK_CDECL linear_fn(void *user, double *x, double *f) {
    ++*static_cast<int *>(user);
    *f = *x - 3.0;
    return 1;
}

struct NewraphsonCase {
    const char *name;
    double x0;
    double tol;
    int32_t maxit;
    int fail_on_call;
    int zero_deriv_from;
    StatusWord code;
    double x;  // expected output (kSentinel: untouched)
    double x_tol;
    std::vector<TraceEntry> trace;
};

TEST(Newraphson, Table) {
    const NewraphsonCase cases[] = {
        {"sqrt2 from 1", 1.0, 1e-12, 50, -1, -1, MASUCC, kSqrt2, 1e-15, {}},
        {"zero derivative at the start", 0.0, 1e-12, 50, -1, -1, MANOSOLN, kSentinel, 0.0,
         {{MANOSOLN, "MAnewraphson"}}},
        {"failed first evaluation leaves x unwritten", 1.0, 1e-12, 50, 0, -1, MAZDIV, kSentinel, 0.0,
         {{MAZDIV, "MAnewraphson"}}},
        // x1 = 1.5, then the evaluation at x1 fails: x holds x1.
        {"failed later evaluation leaves the last iterate", 1.0, 1e-12, 50, 1, -1, MAZDIV, 1.5, 0.0,
         {{MAZDIV, "MAnewraphson"}}},
        // Two steps: 1.5, then 17/12.
        {"step limit leaves the last iterate", 1.0, 0.0, 2, -1, -1, MAFAIL, 17.0 / 12.0, 1e-15,
         {{MAFAIL, "MAnewraphson"}}},
        // f' = 0 from the second call: secant from 1 and 1.5 finds sqrt 2.
        {"secant fallback", 1.0, 1e-13, 50, -1, 1, MASUCC, kSqrt2, 1e-12, {}},
        // The fallback gets the same limit, 3 evaluations: too few.
        {"secant fallback fails", 1.0, 1e-13, 3, -1, 1, MANOSOLN, 1.5, 0.0,
         {{MAFAIL, "MAsecant"}, {MANOSOLN, "MAnewraphson"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        Scalar s;
        s.fail_on_call = c.fail_on_call;
        s.zero_deriv_from = c.zero_deriv_from;
        StatusWord st = 0;
        double x = kSentinel;
        const int16_t r = MAnewraphson(&st, &c.x0, &c.tol, &c.maxit, &s, scalar_deriv_fn, &x);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(r, GK_STATUS_OK(c.code) ? 1 : 0);
        if (c.x == kSentinel) {
            EXPECT_EQ(x, kSentinel);
        } else {
            EXPECT_NEAR(x, c.x, c.x_tol);
        }
        EXPECT_EQ(log.entries(), c.trace);
    }
}

TEST(Newraphson, RootAtTheStartNeedsNoStep) {
    int calls = 0;
    const double x0 = 3.0, tol = 1e-12;
    const int32_t maxit = 10;
    double x = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAnewraphson(&st, &x0, &tol, &maxit, &calls, linear_deriv_fn, &x), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(calls, 1);
}

// Newton-Raphson stops on a step strictly below tol, the secant method on a
// step at most tol: with a step exactly equal to tol the first evaluates
// once more, the second does not.
TEST(ConvergenceTests, NewraphsonStrictSecantInclusive) {
    {
        int calls = 0;
        const double x0 = 4.0, tol = 1.0;  // the exact step 4 -> 3 has length 1
        const int32_t maxit = 10;
        double x = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAnewraphson(&st, &x0, &tol, &maxit, &calls, linear_deriv_fn, &x), 1);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(calls, 2);
    }
    {
        int calls = 0;
        const double a = 0.0, b = 1.0, tol = 2.0;  // c = 3, |c - b| = 2
        const int32_t maxit = 10;
        double x = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAsecant(&st, &a, &b, &tol, &maxit, &calls, linear_fn, &x), 1);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(calls, 2);
    }
}

// A function that itself runs MAnewraphson (on g(y) = y - 5) while the
// outer solve falls back to the secant method: the fallback must still
// evaluate the outer function, so the answer is sqrt 2 and not 5.
int g_inner_calls = 0;

// g(y) = y - 5; ignores its user data.
int16_t GK_CDECL inner_fn(void *, double *y, double *g, double *dg) {
    ++g_inner_calls;
    *g = *y - 5.0;
    *dg = 1.0;
    return 1;
}

int16_t GK_CDECL nesting_fn(void *user, double *x, double *f, double *d) {
    const double y0 = 0.0, tol = 1e-12;
    const int32_t maxit = 10;
    double y = 0.0;
    StatusWord st = 0;
    (void)MAnewraphson(&st, &y0, &tol, &maxit, nullptr, inner_fn, &y);
    return scalar_deriv_fn(user, x, f, d);
}

TEST(Newraphson, ReentrantFromItsOwnFunction) {
    Scalar outer;
    outer.zero_deriv_from = 1;
    g_inner_calls = 0;
    const double x0 = 1.0, tol = 1e-13;
    const int32_t maxit = 50;
    double x = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAnewraphson(&st, &x0, &tol, &maxit, &outer, nesting_fn, &x), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(x, kSqrt2, 1e-12);
    EXPECT_GT(g_inner_calls, 0);
}

// Two threads, each inside its first evaluation until the other has entered
// MAnewraphson too, then each falls back to the secant method. The two
// functions differ in code, not in data: with one shared function word the
// later caller's function would serve both fallbacks.
struct Racer {
    StartLine *both_inside;
    bool waited = false;
    int calls = 0;
};

template <int kRoot>
int16_t GK_CDECL racer_fn(void *user, double *x, double *f, double *d) {
    auto *r = static_cast<Racer *>(user);
    if (!r->waited) {
        r->waited = true;
        r->both_inside->arrive_and_wait();
    }
    // (x - kRoot)(x + 9); f' reported as 0 after the first call.
    *f = (*x - kRoot) * (*x + 9.0);
    *d = r->calls++ == 0 ? 2.0 * *x + 9.0 - kRoot : 0.0;
    return 1;
}

TEST(Newraphson, ThreadsKeepTheirOwnFallbackFunction) {
    StartLine both_inside(2);
    Racer a{&both_inside};
    Racer b{&both_inside};
    double xa = kSentinel, xb = kSentinel;
    StatusWord sa = 0, sb = 0;
    auto run = [](Racer *r, SolverDerivFn fn, double x0, double *x, StatusWord *st) {
        const double tol = 1e-13;
        const int32_t maxit = 60;
        (void)MAnewraphson(st, &x0, &tol, &maxit, r, fn, x);
    };
    std::thread ta(run, &a, racer_fn<2>, 2.5, &xa, &sa);
    std::thread tb(run, &b, racer_fn<5>, 5.5, &xb, &sb);
    ta.join();
    tb.join();
    EXPECT_EQ(sa, MASUCC);
    EXPECT_EQ(sb, MASUCC);
    EXPECT_NEAR(xa, 2.0, 1e-12);
    EXPECT_NEAR(xb, 5.0, 1e-12);
}

struct SecantCase {
    const char *name;
    double a, b;
    double r1, r2;
    int32_t maxit;
    int fail_on_call;
    StatusWord code;
    double x;  // kSentinel: untouched
};

TEST(Secant, Table) {
    const SecantCase cases[] = {
        {"sqrt2", 1.0, 2.0, kSqrt2, -kSqrt2, 50, -1, MASUCC, kSqrt2},
        {"equal values at the start answer a", -1.0, 1.0, kSqrt2, -kSqrt2, 50, -1, MASUCC, -1.0},
        {"failed evaluation of b", 1.0, 2.0, kSqrt2, -kSqrt2, 50, 1, MAZDIV, kSentinel},
        {"failed later evaluation", 1.0, 2.0, kSqrt2, -kSqrt2, 50, 2, MAZDIV, kSentinel},
        {"evaluation limit", 1.0, 2.0, kSqrt2, -kSqrt2, 4, -1, MAFAIL, kSentinel},
        {"limit below two still evaluates both", 1.0, 2.0, kSqrt2, -kSqrt2, 0, -1, MAFAIL, kSentinel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        Scalar s;
        s.r1 = c.r1, s.r2 = c.r2, s.fail_on_call = c.fail_on_call;
        const double tol = 1e-13;
        StatusWord st = 0;
        double x = kSentinel;
        const int16_t r = MAsecant(&st, &c.a, &c.b, &tol, &c.maxit, &s, scalar_fn, &x);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(r, c.code == MASUCC ? 1 : 0);
        if (c.x == kSentinel) {
            EXPECT_EQ(x, kSentinel);
            const std::vector<TraceEntry> want{{c.code, "MAsecant"}};
            EXPECT_EQ(log.entries(), want);
        } else {
            EXPECT_NEAR(x, c.x, 1e-13);
            EXPECT_EQ(log.count(), 0);
        }
    }
}

// Equal consecutive values later on answer the newer point: f = x - 2
// below 1 and -1 from there on; from 0 and 0.5 the iterates are 2 and 5,
// where f repeats.
TEST(Secant, EqualLaterValuesAnswerTheNewerPoint) {
    auto fn = [](void *user, double *x, double *f) -> int16_t {
        ++*static_cast<int *>(user);
        *f = *x < 1.0 ? *x - 2.0 : -1.0;
        return 1;
    };
    int calls = 0;
    const double a = 0.0, b = 0.5, tol = 1e-12;
    const int32_t maxit = 20;
    double x = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAsecant(&st, &a, &b, &tol, &maxit, &calls, fn, &x), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(calls, 4);
}

// The secant method writes its status on exit only: its function sees the
// caller's word as the caller left it.
TEST(Secant, StatusIsWrittenOnExitOnly) {
    struct Watch {
        StatusWord *st;
        std::vector<StatusWord> seen;
    };
    StatusWord st = 0x12345679u;
    Watch w{&st, {}};
    auto fn = [](void *user, double *x, double *f) -> int16_t {
        auto *wt = static_cast<Watch *>(user);
        wt->seen.push_back(*wt->st);
        *f = *x - 3.0;
        return 1;
    };
    const double a = 0.0, b = 1.0, tol = 1e-12;
    const int32_t maxit = 10;
    double x = kSentinel;
    EXPECT_EQ(MAsecant(&st, &a, &b, &tol, &maxit, &w, fn, &x), 1);
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.front(), 0x12345679u);
    EXPECT_EQ(st, MASUCC);
}

// ---------------------------------------------------------------- system

// F = (x^2 + y^2 - 4, x - y), root (sqrt 2, sqrt 2); or a chosen linear
// system J x = b for the singular cases.
struct System {
    bool linear = false;
    double A[4] = {};
    double b[2] = {};
    int calls = 0;
    int false_from = -1;  // calls from here on answer false (values still right)
    bool nan = false;     // residuals and Jacobian all NaN
};

int16_t GK_CDECL system_fn(void *user, const int16_t *, const int16_t *, double *x, double *F, double *J) {
    auto *s = static_cast<System *>(user);
    const int call = s->calls++;
    if (s->linear) {
        F[0] = s->A[0] * x[0] + s->A[1] * x[1] - s->b[0];
        F[1] = s->A[2] * x[0] + s->A[3] * x[1] - s->b[1];
        for (int i = 0; i < 4; ++i) J[i] = s->A[i];
    } else {
        F[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
        F[1] = x[0] - x[1];
        J[0] = 2.0 * x[0], J[1] = 2.0 * x[1], J[2] = 1.0, J[3] = -1.0;
    }
    if (s->nan) {
        F[0] = F[1] = std::nan("");
        for (int i = 0; i < 4; ++i) J[i] = std::nan("");
    }
    return (s->false_from >= 0 && call >= s->false_from) ? 0 : 1;
}

struct NewtonCase {
    const char *name;
    System sys;
    double x0[2];
    int16_t maxit;
    int16_t result;
    StatusWord code;
    double x[2];  // expected (kSentinel: untouched)
    std::vector<TraceEntry> trace;
};

TEST(Newton, Table) {
    System circle;
    System later_false;
    later_false.false_from = 1;
    System at_root_false;
    at_root_false.false_from = 0;
    System inconsistent;
    inconsistent.linear = true;
    inconsistent.A[0] = 1, inconsistent.A[1] = 1, inconsistent.A[2] = 2, inconsistent.A[3] = 2;
    inconsistent.b[0] = 1, inconsistent.b[1] = 3;
    System consistent = inconsistent;
    consistent.b[1] = 2;
    System not_a_number;
    not_a_number.nan = true;
    const NewtonCase cases[] = {
        {"2x2 system", circle, {1.0, 0.5}, 20, 1, MASUCC, {kSqrt2, kSqrt2}, {}},
        {"a failing function after the start is not noticed", later_false, {1.0, 0.5}, 20, 1, MASUCC,
         {kSqrt2, kSqrt2}, {}},
        {"start at the root answers the function's boolean", at_root_false, {kSqrt2, kSqrt2}, 20, 0, MASUCC,
         {kSqrt2, kSqrt2}, {}},
        {"singular and inconsistent", inconsistent, {0.0, 0.0}, 20, 0, MAZDIV, {0.0, 0.0},
         {{MAZDIV, "MAgauss"}, {MAZDIV, "MAnewton"}}},
        {"singular but consistent", consistent, {0.0, 0.0}, 20, 0, MAINVALID, {0.0, 0.0},
         {{MAINVALID, "MAgauss"}, {MAINVALID, "MAnewton"}}},
        // One step: J s = -F gives s = (0.75, 1.25).
        {"iteration limit", circle, {1.0, 0.5}, 1, 0, MAFAIL, {1.75, 1.75}, {{MAFAIL, "MAnewton"}}},
        {"no iterations", circle, {1.0, 0.5}, 0, 0, MAFAIL, {1.0, 0.5}, {{MAFAIL, "MAnewton"}}},
        // A NaN residual is not within any tolerance.
        {"NaN residuals do not converge", not_a_number, {1.0, 0.5}, 20, 0, MAZDIV, {1.0, 0.5},
         {{MAZDIV, "MAgauss"}, {MAZDIV, "MAnewton"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        System s = c.sys;
        const int16_t n = 2, m = 2;
        const double tol = 1e-10;
        double F[2], J[4], W[6];
        double x[2] = {kSentinel, kSentinel};
        StatusWord st = 0;
        const int16_t r = MAnewton(&st, &n, &m, c.x0, &tol, &c.maxit, system_fn, F, J, &s, W, x);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(st, c.code);
        EXPECT_NEAR(x[0], c.x[0], 1e-12);
        EXPECT_NEAR(x[1], c.x[1], 1e-12);
        EXPECT_EQ(log.entries(), c.trace);
    }
}

// Both counts size fixed arrays: either above 10 is refused before fn runs.
TEST(Newton, RefusesCountsBeyondTheFixedArrays) {
    const struct {
        const char *name;
        int16_t n, m;
    } cases[] = {{"n above 10", 11, 2}, {"m above 10", 2, 11}, {"m zero", 2, 0}, {"n negative", -1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        System s;
        const double tol = 1e-10;
        const int16_t maxit = 5;
        double x0[12] = {}, F[12], J[144], W[132];
        double x[12];
        for (double &v : x) v = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAnewton(&st, &c.n, &c.m, x0, &tol, &maxit, system_fn, F, J, &s, W, x), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(s.calls, 0);
        for (double v : x) EXPECT_EQ(v, kSentinel);
        const std::vector<TraceEntry> want{{MABADARG, "MAnewton"}};
        EXPECT_EQ(log.entries(), want);
    }
}

// ---------------------------------------------------------------- least squares

// Fit y_i = a cos(t_i + phi) with a in [0, 10] and phi periodic on
// [0, 2 pi); the data come from a = 2, phi = 5.9, and the start phi = 0.3
// lies across the wrap from it. Records every point evaluated.
struct CosFit {
    static constexpr int kM = 6;
    double t[kM];
    double y[kM];
    std::vector<std::vector<double>> seen;
};

int16_t GK_CDECL cosfit_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    auto *c = static_cast<CosFit *>(user);
    c->seen.push_back({x[0], x[1]});
    for (int i = 0; i < CosFit::kM; ++i) {
        const double ang = c->t[i] + x[1];
        F[i] = x[0] * std::cos(ang) - c->y[i];
        if (*flag == 1) {
            J[2 * i] = std::cos(ang);
            J[2 * i + 1] = -x[0] * std::sin(ang);
        }
    }
    if (*flag == 1) S[0] = S[1] = S[2] = S[3] = 0.0;
    return 1;
}

TEST(Qnewton, BoundedFitWithAPeriodicUnknown) {
    CosFit c;
    for (int i = 0; i < CosFit::kM; ++i) {
        c.t[i] = 0.5 * i;
        c.y[i] = 2.0 * std::cos(c.t[i] + 5.9);
    }
    const int16_t m = CosFit::kM, n = 2;
    const double x0[2] = {1.5, 0.3};
    const double lo[2] = {0.0, 0.0}, hi[2] = {10.0, kTwoPi};
    const int16_t periodic[2] = {0, 1};
    const double tol[2] = {1e-14, 1e-9};
    const int32_t maxit = 60;
    double x[2] = {kSentinel, kSentinel};
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAqnewton(&st, &m, &n, x0, lo, hi, periodic, tol, &maxit, cosfit_fn, &c, x), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(x[0], 2.0, 1e-9);
    EXPECT_NEAR(x[1], 5.9, 1e-9);
    EXPECT_EQ(log.count(), 0);
    for (const auto &p : c.seen) {
        EXPECT_GE(p[0], 0.0);
        EXPECT_LE(p[0], 10.0);
        EXPECT_GE(p[1], 0.0);
        EXPECT_LT(p[1], kTwoPi);
    }
}

// F(x) = x - 5 on [0, 2]: the minimum lies beyond the bound, every point is
// clamped to it, and the residual tolerance is never met.
int16_t GK_CDECL shifted_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    static_cast<std::vector<double> *>(user)->push_back(x[0]);
    F[0] = x[0] - 5.0;
    if (*flag == 1) J[0] = 1.0, S[0] = 0.0;
    return 1;
}

TEST(Qnewton, NonPeriodicUnknownIsClampedToItsBound) {
    std::vector<double> seen;
    const int16_t m = 1, n = 1, periodic = 0;
    const double x0 = 1.0, lo = 0.0, hi = 2.0;
    const double tol[2] = {1e-12, 1e-12};
    const int32_t maxit = 5;
    double x = kSentinel;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAqnewton(&st, &m, &n, &x0, &lo, &hi, &periodic, tol, &maxit, shifted_fn, &seen, &x), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(x, 2.0);
    for (double v : seen) EXPECT_LE(v, 2.0);
    const std::vector<TraceEntry> want{{MAINVALID, "MAqnewton"}};
    EXPECT_EQ(log.entries(), want);
}

struct QnewtonRefusal {
    const char *name;
    int16_t m, n;
    int32_t maxit;
    StatusWord code;
    bool x_is_x0;
};

TEST(Qnewton, RefusalsAndNoIterations) {
    const QnewtonRefusal cases[] = {
        {"m above 10", 11, 1, 5, MABADARG, false},
        {"n above 10", 1, 11, 5, MABADARG, false},
        {"n zero", 1, 0, 5, MABADARG, false},
        {"maxit 0 copies x0, even out of range", 1, 1, 0, MAINVALID, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> seen;
        double x0[11], lo[11], hi[11], x[11];
        int16_t periodic[11] = {};
        for (int i = 0; i < 11; ++i) x0[i] = 7.0, lo[i] = 0.0, hi[i] = 2.0, x[i] = kSentinel;
        const double tol[2] = {1e-12, 1e-12};
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAqnewton(&st, &c.m, &c.n, x0, lo, hi, periodic, tol, &c.maxit, shifted_fn, &seen, x), 0);
        EXPECT_EQ(st, c.code);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(x[0], c.x_is_x0 ? 7.0 : kSentinel);
        for (int i = 1; i < 11; ++i) EXPECT_EQ(x[i], kSentinel);
        const std::vector<TraceEntry> want{{c.code, "MAqnewton"}};
        EXPECT_EQ(log.entries(), want);
    }
}

// F(x) = x - 3 behind a wall: beyond `wall` the residual jumps to 1000. The
// line search shortens the step by 0.6 until a trial passes; when none does
// the point still moves by the last (tenth) shortening.
struct Walled {
    explicit Walled(double w) : wall(w) {}
    double wall;
    int fail_on_call = -1;
    int calls = 0;
    std::vector<std::pair<int16_t, double>> seen;  // (flag, x)
};

int16_t GK_CDECL walled_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    auto *w = static_cast<Walled *>(user);
    const int call = w->calls++;
    w->seen.emplace_back(*flag, x[0]);
    if (call == w->fail_on_call) return 0;
    F[0] = x[0] > w->wall ? 1000.0 : x[0] - 3.0;
    if (*flag == 1) J[0] = 1.0, S[0] = 0.0;
    return 1;
}

TEST(Qnewton, LineSearchShortensTheStep) {
    Walled w{1.7};
    const int16_t m = 1, n = 1, periodic = 0;
    const double x0 = 1.0, lo = -100.0, hi = 100.0;
    const double tol[2] = {1e-12, 1e-12};
    const int32_t maxit = 1;
    double x = kSentinel;
    StatusWord st = 0;
    (void)MAqnewton(&st, &m, &n, &x0, &lo, &hi, &periodic, tol, &maxit, walled_fn, &w, &x);
    // d = 2; trials at t = 1, 0.6, 0.36 hit the wall, t = 0.216 passes.
    std::vector<std::pair<int16_t, double>> want{{1, 1.0}};
    double t = 1.0;
    for (int k = 0; k < 4; ++k, t *= 0.6) want.emplace_back(0, 1.0 + t * 2.0);
    EXPECT_EQ(w.seen, want);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(x, 1.0);  // the best point evaluated with derivatives
}

TEST(Qnewton, RejectedLineSearchStillMovesByTheLastShortening) {
    Walled w{1.0};  // every trial beyond x0 hits the wall
    const int16_t m = 1, n = 1, periodic = 0;
    const double x0 = 1.0, lo = -100.0, hi = 100.0;
    const double tol[2] = {1e-12, 1e-12};
    const int32_t maxit = 2;
    double x = kSentinel;
    StatusWord st = 0;
    (void)MAqnewton(&st, &m, &n, &x0, &lo, &hi, &periodic, tol, &maxit, walled_fn, &w, &x);
    ASSERT_GE(w.seen.size(), 12u);
    double t = 1.0;
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(w.seen[1 + static_cast<size_t>(k)], std::make_pair(int16_t{0}, 1.0 + t * 2.0));
        t *= 0.6;
    }
    EXPECT_EQ(w.seen[11], std::make_pair(int16_t{1}, 1.0 + t * 2.0));
}

TEST(Qnewton, FailingFunctionLeavesTheCurrentPoint) {
    const struct {
        const char *name;
        int fail_on_call;
    } cases[] = {{"at the first point", 0}, {"in the line search", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Walled w{1.7};
        w.fail_on_call = c.fail_on_call;
        const int16_t m = 1, n = 1, periodic = 0;
        const double x0 = 1.0, lo = -100.0, hi = 100.0;
        const double tol[2] = {1e-12, 1e-12};
        const int32_t maxit = 5;
        double x = kSentinel;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAqnewton(&st, &m, &n, &x0, &lo, &hi, &periodic, tol, &maxit, walled_fn, &w, &x), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(x, 1.0);  // the current point, not the failed trial
        const std::vector<TraceEntry> want{{MAFAIL, "MAqnewton"}};
        EXPECT_EQ(log.entries(), want);
    }
}

// Singular normal equations (a rank-one Jacobian) fall back to steepest
// descent, which here solves x + y = 2 in one step; MAgauss's refusal does
// not stand in the status.
int16_t GK_CDECL rank_one_fn(void *, double *x, const int16_t *flag, double *F, double *J, double *S) {
    const double r = x[0] + x[1] - 2.0;
    F[0] = F[1] = 0.5 * r;
    if (*flag == 1) {
        for (int i = 0; i < 4; ++i) J[i] = 0.5, S[i] = 0.0;
    }
    return 1;
}

TEST(Qnewton, SingularNormalEquationsFallBackToSteepestDescent) {
    const int16_t m = 2, n = 2;
    const int16_t periodic[2] = {0, 0};
    const double x0[2] = {3.0, 4.0}, lo[2] = {-10.0, -10.0}, hi[2] = {10.0, 10.0};
    const double tol[2] = {1e-12, 1e-12};
    const int32_t maxit = 3;
    double x[2] = {kSentinel, kSentinel};
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAqnewton(&st, &m, &n, x0, lo, hi, periodic, tol, &maxit, rank_one_fn, nullptr, x), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(x[0] + x[1], 2.0);
    ASSERT_FALSE(log.entries().empty());  // MAgauss refused the normal equations
    for (const auto &e : log.entries()) EXPECT_EQ(e.name, "MAgauss");
}

// Steps of 1e300 and of infinity on a periodic unknown are brought into
// range at once; a NaN ends the solve with MAFAIL and the best point.
struct Runaway {
    double F, J;
    std::vector<double> seen;
};

int16_t GK_CDECL runaway_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    auto *r = static_cast<Runaway *>(user);
    r->seen.push_back(x[0]);
    F[0] = r->F;
    if (*flag == 1) J[0] = r->J, S[0] = 0.0;
    return 1;
}

TEST(Qnewton, RunawayIteratesComeIntoRangeAndNaNFails) {
    const struct {
        const char *name;
        double F, J;
        StatusWord code;
    } cases[] = {
        {"huge step", 1e200, 1e-100, MAINVALID},  // d = -1e300
        {"infinite step", 1e160, 1e-150, MAINVALID},  // J^T J = 1e-300, d = -inf
        {"NaN derivative", 1.0, std::numeric_limits<double>::quiet_NaN(), MAFAIL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Runaway r{c.F, c.J, {}};
        const int16_t m = 1, n = 1, periodic = 1;
        const double x0 = 1.0, lo = 0.0, hi = kTwoPi;
        const double tol[2] = {1e-12, 1e-12};
        const int32_t maxit = 6;
        double x = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAqnewton(&st, &m, &n, &x0, &lo, &hi, &periodic, tol, &maxit, runaway_fn, &r, &x), 0);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(x, 1.0);  // no later sum of squares beats the start
        for (double v : r.seen) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, kTwoPi);
        }
    }
}

// The range rule by itself: repeated whole periods near the range (bit for
// bit the loop's answer), one remainder step far away, infinities to the
// bound they passed, clamping where there is no period.
TEST(RangeRule, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    auto by_loop_up = [](double x, double lo, double p) {
        while (x < lo) x += p;
        return x;
    };
    auto by_loop_down = [](double x, double hi, double p) {
        while (x > hi) x -= p;
        return x;
    };
    const struct {
        const char *name;
        double x, lo, hi;
        bool periodic;
        double want;
        double near = 0.0;
    } cases[] = {
        {"inside", 1.0, 0.0, kTwoPi, true, 1.0},
        {"just below", -0.5, 0.0, kTwoPi, true, by_loop_up(-0.5, 0.0, kTwoPi)},
        {"three periods below", -3.0 * kTwoPi - 0.1, 0.0, kTwoPi, true, by_loop_up(-3.0 * kTwoPi - 0.1, 0.0, kTwoPi)},
        {"forty periods above", 40.0 * kTwoPi + 0.7, 0.0, kTwoPi, true, by_loop_down(40.0 * kTwoPi + 0.7, kTwoPi, kTwoPi)},
        {"huge above", 1e300, 0.0, kTwoPi, true, std::fmod(1e300, kTwoPi), 1e-15},
        {"huge below", -1e300, 0.0, kTwoPi, true, kTwoPi + std::fmod(-1e300, kTwoPi), 1e-15},
        {"minus infinity", -inf, 0.0, kTwoPi, true, 0.0},
        {"plus infinity", inf, 0.0, kTwoPi, true, kTwoPi},
        {"no period clamps", 5.0, 1.0, 1.0, true, 1.0},
        {"reversed bounds clamp", -5.0, 1.0, 0.0, true, 1.0},
        {"not periodic below", -5.0, 0.0, 2.0, false, 0.0},
        {"not periodic above", 1e308, 0.0, 2.0, false, 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const double got = geokern::detail::bring_into_range(c.x, c.lo, c.hi, c.periodic);
        EXPECT_NEAR(got, c.want, c.near);
        EXPECT_GE(got, std::fmin(c.lo, c.hi));
        EXPECT_LE(got, std::fmax(c.lo, c.hi));
    }
}

}  // namespace
