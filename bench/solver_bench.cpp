// The nonlinear solvers beside GSL's on the same problems: the root of
// x^2 - 2 from the same starts and step tolerance (Newton-Raphson, the
// secant method, Brent's bracketing method), and the 2x2 system
// x^2 + y^2 = 4, x = y. Counters per solve: "evals" function evaluations,
// "iters" iterations (steps taken). The geokern solvers evaluate once per
// step after the start evaluations, except after the converging step, so
// their steps follow from their evaluations: Newton-Raphson and Newton take
// as many steps as evaluations, the secant method one fewer. GSL's loops are
// counted directly.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "geokern/geokern.h"

#if defined(GK_HAVE_GSL)
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_roots.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

constexpr double kTol = 1e-12;
constexpr int kMaxIter = 100;
const double kRoot = std::sqrt(2.0);
// Answers must agree to this before a benchmark is timed.
constexpr double kAgree = 1e-10;

int g_evals = 0;
int g_iters = 0;

int16_t GK_CDECL square_deriv(void *, double *x, double *f, double *d) {
    ++g_evals;
    *f = *x * *x - 2.0;
    *d = 2.0 * *x;
    return 1;
}

int16_t GK_CDECL square_value(void *, double *x, double *f) {
    ++g_evals;
    *f = *x * *x - 2.0;
    return 1;
}

int16_t GK_CDECL circle_system(void *, const int16_t *, const int16_t *, double *x, double *F, double *J) {
    ++g_evals;
    F[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    F[1] = x[0] - x[1];
    J[0] = 2.0 * x[0];
    J[1] = 2.0 * x[1];
    J[2] = 1.0;
    J[3] = -1.0;
    return 1;
}

double geokern_newraphson() {
    const double x0 = 1.0, tol = kTol;
    const int32_t maxit = kMaxIter;
    double x = 0.0;
    StatusWord st = 0;
    (void)MAnewraphson(&st, &x0, &tol, &maxit, nullptr, square_deriv, &x);
    return x;
}

double geokern_secant() {
    const double a = 1.0, b = 2.0, tol = kTol;
    const int32_t maxit = kMaxIter;
    double x = 0.0;
    StatusWord st = 0;
    (void)MAsecant(&st, &a, &b, &tol, &maxit, nullptr, square_value, &x);
    return x;
}

void geokern_newton(double x[2]) {
    const int16_t n = 2, m = 2, maxit = kMaxIter;
    const double x0[2] = {1.0, 0.5}, tol = kTol;
    double F[2], J[4], W[6];
    StatusWord st = 0;
    (void)MAnewton(&st, &n, &m, x0, &tol, &maxit, circle_system, F, J, nullptr, W, x);
}

// Runs `solve` once untimed to check it against the known root, then times
// it. `start_evals` is the number of evaluations before the first step (-1:
// the solver loop counts its steps itself).
template <class Solve>
void run_scalar(benchmark::State &state, Solve solve, int start_evals) {
    g_evals = 0;
    g_iters = 0;
    const double x = solve();
    if (std::fabs(x - kRoot) > kAgree) {
        state.SkipWithError("wrong root");
        return;
    }
    const int evals = g_evals;
    const int iters = start_evals < 0 ? g_iters : evals - start_evals + 1;
    for (auto _ : state) benchmark::DoNotOptimize(solve());
    state.counters["evals"] = evals;
    state.counters["iters"] = iters;
    state.SetItemsProcessed(state.iterations());
}

void BM_NewtonRaphson_Geokern(benchmark::State &state) { run_scalar(state, geokern_newraphson, 1); }
BENCHMARK(BM_NewtonRaphson_Geokern);

void BM_Secant_Geokern(benchmark::State &state) { run_scalar(state, geokern_secant, 2); }
BENCHMARK(BM_Secant_Geokern);

void BM_SystemNewton_Geokern(benchmark::State &state) {
    double x[2] = {0.0, 0.0};
    g_evals = 0;
    geokern_newton(x);
    if (std::fabs(x[0] - kRoot) > kAgree || std::fabs(x[1] - kRoot) > kAgree) {
        state.SkipWithError("wrong root");
        return;
    }
    const int evals = g_evals;
    for (auto _ : state) {
        geokern_newton(x);
        benchmark::DoNotOptimize(x);
    }
    state.counters["evals"] = evals;
    state.counters["iters"] = evals;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemNewton_Geokern);

#if defined(GK_HAVE_GSL)

double gsl_square(double x, void *) {
    ++g_evals;
    return x * x - 2.0;
}
double gsl_square_df(double x, void *) {
    ++g_evals;
    return 2.0 * x;
}
void gsl_square_fdf(double x, void *, double *f, double *df) {
    ++g_evals;
    *f = x * x - 2.0;
    *df = 2.0 * x;
}

// GSL counts value and derivative calls separately; a combined call counts
// once, as in the geokern functions.
double gsl_derivative_solve(const gsl_root_fdfsolver_type *type, double x0) {
    gsl_function_fdf fdf{gsl_square, gsl_square_df, gsl_square_fdf, nullptr};
    gsl_root_fdfsolver *s = gsl_root_fdfsolver_alloc(type);
    gsl_root_fdfsolver_set(s, &fdf, x0);
    double x = x0;
    for (int i = 0; i < kMaxIter; ++i) {
        ++g_iters;
        if (gsl_root_fdfsolver_iterate(s) != GSL_SUCCESS) break;
        const double prev = x;
        x = gsl_root_fdfsolver_root(s);
        if (gsl_root_test_delta(x, prev, kTol, 0.0) == GSL_SUCCESS) break;
    }
    gsl_root_fdfsolver_free(s);
    return x;
}

double gsl_brent_solve() {
    gsl_function fn{gsl_square, nullptr};
    gsl_root_fsolver *s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    gsl_root_fsolver_set(s, &fn, 1.0, 2.0);
    double x = 1.5;
    for (int i = 0; i < kMaxIter; ++i) {
        ++g_iters;
        if (gsl_root_fsolver_iterate(s) != GSL_SUCCESS) break;
        x = gsl_root_fsolver_root(s);
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), kTol, 0.0) ==
            GSL_SUCCESS)
            break;
    }
    gsl_root_fsolver_free(s);
    return x;
}

int gsl_circle_f(const gsl_vector *v, void *, gsl_vector *f) {
    ++g_evals;
    const double x = gsl_vector_get(v, 0), y = gsl_vector_get(v, 1);
    gsl_vector_set(f, 0, x * x + y * y - 4.0);
    gsl_vector_set(f, 1, x - y);
    return GSL_SUCCESS;
}
int gsl_circle_df(const gsl_vector *v, void *, gsl_matrix *J) {
    ++g_evals;
    gsl_matrix_set(J, 0, 0, 2.0 * gsl_vector_get(v, 0));
    gsl_matrix_set(J, 0, 1, 2.0 * gsl_vector_get(v, 1));
    gsl_matrix_set(J, 1, 0, 1.0);
    gsl_matrix_set(J, 1, 1, -1.0);
    return GSL_SUCCESS;
}
int gsl_circle_fdf(const gsl_vector *v, void *p, gsl_vector *f, gsl_matrix *J) {
    (void)gsl_circle_f(v, p, f);
    (void)gsl_circle_df(v, p, J);
    --g_evals;
    return GSL_SUCCESS;
}

void gsl_newton_system(double out[2]) {
    gsl_multiroot_function_fdf fdf{gsl_circle_f, gsl_circle_df, gsl_circle_fdf, 2, nullptr};
    gsl_vector *x0 = gsl_vector_alloc(2);
    gsl_vector_set(x0, 0, 1.0);
    gsl_vector_set(x0, 1, 0.5);
    gsl_multiroot_fdfsolver *s = gsl_multiroot_fdfsolver_alloc(gsl_multiroot_fdfsolver_newton, 2);
    gsl_multiroot_fdfsolver_set(s, &fdf, x0);
    for (int i = 0; i < kMaxIter; ++i) {
        ++g_iters;
        if (gsl_multiroot_fdfsolver_iterate(s) != GSL_SUCCESS) break;
        if (gsl_multiroot_test_delta(s->dx, s->x, kTol, 0.0) == GSL_SUCCESS) break;
    }
    out[0] = gsl_vector_get(s->x, 0);
    out[1] = gsl_vector_get(s->x, 1);
    gsl_multiroot_fdfsolver_free(s);
    gsl_vector_free(x0);
}

struct GslQuiet {
    GslQuiet() { gsl_set_error_handler_off(); }
} const g_gsl_quiet;

void BM_NewtonRaphson_Gsl(benchmark::State &state) {
    run_scalar(state, [] { return gsl_derivative_solve(gsl_root_fdfsolver_newton, 1.0); }, -1);
}
BENCHMARK(BM_NewtonRaphson_Gsl);

void BM_Secant_GslSecant(benchmark::State &state) {
    run_scalar(state, [] { return gsl_derivative_solve(gsl_root_fdfsolver_secant, 1.0); }, -1);
}
BENCHMARK(BM_Secant_GslSecant);

void BM_Secant_GslBrent(benchmark::State &state) { run_scalar(state, gsl_brent_solve, -1); }
BENCHMARK(BM_Secant_GslBrent);

void BM_SystemNewton_Gsl(benchmark::State &state) {
    double x[2] = {0.0, 0.0};
    g_evals = 0;
    g_iters = 0;
    gsl_newton_system(x);
    if (std::fabs(x[0] - kRoot) > kAgree || std::fabs(x[1] - kRoot) > kAgree) {
        state.SkipWithError("wrong root");
        return;
    }
    const int evals = g_evals;
    const int iters = g_iters;
    for (auto _ : state) {
        gsl_newton_system(x);
        benchmark::DoNotOptimize(x);
    }
    state.counters["evals"] = evals;
    state.counters["iters"] = iters;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SystemNewton_Gsl);

#endif  // GK_HAVE_GSL

}  // namespace
