// Nonlinear equation solvers driven by the caller's functions: Newton for a
// small square system, scalar Newton-Raphson with a secant fallback, the
// secant method, and bounded damped Gauss-Newton least squares.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/linalg.h"
#include "geokern/solve.h"
#include "solve/range.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;

// Largest system the solvers hold in their fixed working arrays.
constexpr int kMaxUnknowns = 10;
// Start value of the best sum of squares: the largest single-precision value,
// above any sum a caller's residuals give in practice.
constexpr double kHugeSumOfSquares = 3.4028234663852886e38;
// Each rejected line-search trial shortens the step by this factor ...
constexpr double kStepShrink = 0.6;
// ... at most this many trials per iteration.
constexpr int kLineSearchTrials = 10;

double sum_of_squares(const double *v, int count) {
    double s = 0.0;
    for (int i = 0; i < count; ++i) s += v[i] * v[i];
    return s;
}

// The function MAnewraphson's secant fallback evaluates. Kept per thread and
// saved and restored around each call, so that a function that itself calls
// MAnewraphson, or a second thread, cannot redirect another call's fallback.
thread_local SolverDerivFn t_newraphson_fn = nullptr;

class SavedNewraphsonFn {
public:
    explicit SavedNewraphsonFn(SolverDerivFn fn) noexcept : saved_(t_newraphson_fn) { t_newraphson_fn = fn; }
    ~SavedNewraphsonFn() { t_newraphson_fn = saved_; }
    SavedNewraphsonFn(const SavedNewraphsonFn &) = delete;
    SavedNewraphsonFn &operator=(const SavedNewraphsonFn &) = delete;

private:
    SolverDerivFn saved_;
};

// The scalar-form function the fallback hands to MAsecant: the saved
// function with a scratch derivative. It answers true whatever that function
// answered, so a failing evaluation inside the fallback goes unnoticed.
int16_t GK_CDECL newraphson_trampoline(void *user, double *x, double *f) {
    double scratch = 0.0;
    if (t_newraphson_fn != nullptr) (void)t_newraphson_fn(user, x, f, &scratch);
    return 1;
}

// MAsecant writes its status on exit only; the trace names MAsecant, the
// routine that calls this.
int16_t secant_exit(StatusWord *st, StatusWord code, const char *name = __builtin_FUNCTION()) {
    Frame f(st, name);
    f.set(code);
    return f.success_bit();
}

// The range rule over all n unknowns; false when one of them is NaN.
bool bring_point_into_range(double *x, const double *lo, const double *hi, const int16_t *periodic,
                            int n) {
    for (int i = 0; i < n; ++i) {
        if (std::isnan(x[i])) return false;
        x[i] = geokern::detail::bring_into_range(x[i], lo[i], hi[i], periodic[i] != 0);
    }
    return true;
}

void copy_point(const double *from, double *to, int n) {
    for (int i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace

extern "C" {

int16_t MAnewton(StatusWord *st, const int16_t *n, const int16_t *m, const double *x0, const double *tol,
                 const int16_t *maxit, SolverSystemFn fn, double *F, double *J, void *user, double *W,
                 double *x) {
    Frame f(st);
    const int nn = *n;
    const int mm = *m;
    // Both counts size the fixed step array and the caller's work arrays.
    if (nn < 1 || nn > kMaxUnknowns || mm < 1 || mm > kMaxUnknowns) return f.set(MABADARG).own_flag(false);

    double step[kMaxUnknowns] = {};
    for (int i = 0; i < mm; ++i) x[i] = x0[i];
    const int16_t k = static_cast<int16_t>(nn < mm ? nn : mm);
    const int16_t one = 1;
    const double tol2 = *tol * *tol;
    const int limit = *maxit;

    bool result = fn(user, n, m, x, F, J) != 0;
    if (sum_of_squares(F, mm) <= tol2) return f.own_flag(result);

    for (int i = 0; i < limit; ++i) {
        for (int j = 0; j < mm; ++j) F[j] = -F[j];
        if (!MAgauss(f.word(), &k, &one, J, F, step, W)) return f.own_flag(false);
        for (int j = 0; j < mm; ++j) x[j] += step[j];
        if (sum_of_squares(step, mm) <= tol2) {
            f.reset();
            return f.own_flag(true);
        }
        if (i < limit - 1) (void)fn(user, n, m, x, F, J);
    }
    return f.set(MAFAIL).own_flag(false);
}

int16_t MAsecant(StatusWord *st, const double *a, const double *b, const double *tol, const int32_t *maxit,
                 void *user, SolverScalarFn fn, double *x) {
    double xa = *a;
    double xb = *b;
    const double eps = *tol;
    const int64_t limit = *maxit;
    double fa = 0.0;
    double fb = 0.0;
    if (!fn(user, &xa, &fa) || !fn(user, &xb, &fb)) return secant_exit(st, MAZDIV);
    if (fa == fb) {
        *x = xa;
        return secant_exit(st, MASUCC);
    }
    for (int64_t i = 2; i < limit; ++i) {
        double c = xb - (xb - xa) * fb / (fb - fa);
        if (std::fabs(c - xb) <= eps) {
            *x = c;
            return secant_exit(st, MASUCC);
        }
        xa = xb;
        fa = fb;
        xb = c;
        if (!fn(user, &xb, &fb)) return secant_exit(st, MAZDIV);
        if (fa == fb) {
            *x = xb;
            return secant_exit(st, MASUCC);
        }
    }
    return secant_exit(st, MAFAIL);
}

int16_t MAnewraphson(StatusWord *st, const double *x0, const double *tol, const int32_t *maxit, void *user,
                     SolverDerivFn fn, double *x) {
    const SavedNewraphsonFn saved(fn);
    Frame f(st);
    const double eps = *tol;
    const int32_t limit = *maxit;
    double cur = *x0;
    double val = 0.0;
    double der = 0.0;
    if (!fn(user, &cur, &val, &der)) return f.set(MAZDIV).success_bit();
    if (is_exact_zero(val)) {
        *x = cur;
        return f.success_bit();
    }
    double prev = cur;
    for (int32_t i = 0; i < limit; ++i) {
        if (is_exact_zero(der)) {
            if (i == 0) return f.set(MANOSOLN).success_bit();
            const double from = prev;
            const double to = cur;
            const bool ok = MAsecant(f.word(), &from, &to, &eps, &limit, user, newraphson_trampoline, x) != 0;
            f.set(ok ? MASUCC : MANOSOLN);
            return f.success_bit();
        }
        prev = cur;
        cur = cur - val / der;
        *x = cur;
        if (std::fabs(cur - prev) < eps) return f.success_bit();
        // The function may have moved the iterate; the output follows it.
        const bool evaluated = fn(user, &cur, &val, &der) != 0;
        *x = cur;
        if (!evaluated) return f.set(MAZDIV).success_bit();
    }
    return f.set(MAFAIL).success_bit();
}

int16_t MAqnewton(StatusWord *st, const int16_t *m, const int16_t *n, const double *x0, const double *lo,
                  const double *hi, const int16_t *periodic, const double tol[2], const int32_t *maxit,
                  SolverLsqFn fn, void *user, double *x) {
    Frame f(st);
    const int mm = *m;
    const int nn = *n;
    if (mm < 1 || mm > kMaxUnknowns || nn < 1 || nn > kMaxUnknowns) return f.set(MABADARG).own_flag(false);

    const double step_tol2 = tol[0] * tol[0];
    const double res_tol2 = tol[1] * tol[1];
    const int32_t limit = *maxit;
    const int16_t with_derivatives = 1;
    const int16_t values_only = 0;
    const int16_t one = 1;

    double cur[kMaxUnknowns];
    double best[kMaxUnknowns];
    double trial[kMaxUnknowns];
    double F[kMaxUnknowns] = {};
    double J[kMaxUnknowns * kMaxUnknowns] = {};
    double S[kMaxUnknowns * kMaxUnknowns] = {};
    double Jt[kMaxUnknowns * kMaxUnknowns] = {};
    double A[kMaxUnknowns * kMaxUnknowns] = {};
    double JtF[kMaxUnknowns] = {};
    double g[kMaxUnknowns] = {};
    double d[kMaxUnknowns] = {};
    double W[kMaxUnknowns * (kMaxUnknowns + 1)] = {};
    copy_point(x0, cur, nn);
    copy_point(x0, best, nn);
    double best_s2 = kHugeSumOfSquares;
    bool residual_met = false;
    bool result = true;

    for (int32_t it = 0; it < limit; ++it) {
        if (!bring_point_into_range(cur, lo, hi, periodic, nn)) {
            copy_point(best, x, nn);
            return f.set(MAFAIL).own_flag(false);
        }
        result = fn(user, cur, &with_derivatives, F, J, S) != 0;
        if (!result) {
            copy_point(cur, x, nn);
            return f.set(MAFAIL).own_flag(false);
        }
        const double s2 = sum_of_squares(F, mm);
        if (s2 <= res_tol2) residual_met = true;
        if (s2 < best_s2) {
            best_s2 = s2;
            copy_point(cur, best, nn);
        }

        // A = J^T J + S and g = -J^T F; these cannot fail on valid sizes.
        StatusWord scratch = MASUCC;
        (void)MArtrnmx(&scratch, m, n, J, Jt);
        (void)MAmulmx(&scratch, n, m, n, Jt, J, A);
        (void)MAaddmx(&scratch, n, n, A, S, A);
        (void)MAmulmx(&scratch, n, m, &one, Jt, F, JtF);
        for (int i = 0; i < nn; ++i) g[i] = -JtF[i];

        bool gauss_step = MAgauss(f.word(), n, &one, A, g, d, W) != 0;
        if (!gauss_step) {
            copy_point(g, d, nn);
            f.reset();
        }
        if (gauss_step && sum_of_squares(d, nn) <= step_tol2) {
            copy_point(best, x, nn);
            f.reset();
            return f.own_flag(true);
        }

        double t = 1.0;
        double sigma = 0.0;
        for (int i = 0; i < nn; ++i) sigma += JtF[i] * d[i];
        for (int trial_no = 0; trial_no < kLineSearchTrials; ++trial_no) {
            for (int i = 0; i < nn; ++i) trial[i] = cur[i] + t * d[i];
            if (!bring_point_into_range(trial, lo, hi, periodic, nn)) {
                copy_point(best, x, nn);
                return f.set(MAFAIL).own_flag(false);
            }
            result = fn(user, trial, &values_only, F, J, S) != 0;
            if (!result) {
                copy_point(cur, x, nn);
                return f.set(MAFAIL).own_flag(false);
            }
            const double s2t = sum_of_squares(F, mm);
            if (s2t - s2 + t * sigma <= 0.0) break;
            t *= kStepShrink;
        }
        for (int i = 0; i < nn; ++i) cur[i] += t * d[i];
    }

    copy_point(best, x, nn);
    if (!residual_met) return f.set(MAINVALID).own_flag(false);
    return f.own_flag(result);
}

}  // extern "C"
