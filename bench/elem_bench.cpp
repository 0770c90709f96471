// The library's elementary functions beside the C library's, on the same
// inputs. The two are checked to agree once, outside the timed loops.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/elem.h"
#include "geokern/linalg.h"

namespace {

// One benchmark iteration sweeps all 1024 values, so the reported time is per sweep; the item
// count set in run gives the rate per call.
constexpr std::size_t kCount = 1024;
// Agreement required before timing: the library is not correctly rounded
// (the exponential loses a few hundred ulp near +-700), so a relative 1e-12
// (absolute near zeros) is what "the same function" means here.
constexpr double kAgree = 1e-12;

// The generator is rebuilt with a fixed seed on each call, so a given range yields the same values
// in every run and both sides of a pair see identical inputs.
std::vector<double> inputs(double lo, double hi) {
    std::mt19937_64 gen(42);
    std::vector<double> v(kCount);
    // The top 53 bits of the draw fit a double exactly, and scaling by 2^-53 gives a fraction in
    // [0, 1): with lo = -10 and hi = 10, a fraction of 0.75 becomes 5. No standard distribution is
    // involved, whose output may differ between library implementations.
    for (double &x : v) x = lo + (hi - lo) * (static_cast<double>(gen() >> 11) * 0x1p-53);
    return v;
}

template <class Ours, class Libm>
void check_agree(const char *name, const std::vector<double> &xs, Ours ours, Libm libm) {
    for (double x : xs) {
        const double a = ours(x);
        const double b = libm(x);
        // Written as a negated <= so that a NaN on either side counts as disagreement. The fmax
        // makes the bound absolute up to magnitude 1 and relative beyond it: 1e-12 for b = 0.001,
        // 1e-9 for b = 1000.
        if (!(std::fabs(a - b) <= kAgree * std::fmax(1.0, std::fabs(b)))) {
            std::fprintf(stderr, "%s disagrees at %.17g: %.17g vs %.17g\n", name, x, a, b);
            std::abort();
        }
    }
}

// These wrappers give the pointer-based calls the plain double(double) shape that run needs for
// its template argument. The status word is dropped, so check_agree judges by the value alone.
double gk_sqrt(double x) { StatusWord st; return MAsqrt(&st, &x); }
double gk_sin(double x) { StatusWord st; return MAsin(&st, &x); }
double gk_atan(double x) { StatusWord st; return MAatan(&st, &x); }
double gk_exp(double x) { StatusWord st; return MAexp(&st, &x); }
double gk_log(double x) { StatusWord st; return MAlog(&st, &x); }
double gk_cos(double x) { StatusWord st; return MAcos(&st, &x); }
double gk_sincos(double x) {
    StatusWord st;
    double s = 0.0, c = 0.0;
    (void)MAsincos(&st, &x, &s, &c);
    // The sum makes one number depend on both outputs; libm_sincos combines its two results the
    // same way.
    return s + c;
}
// x^1.37 and the length of (x, 0.5 x, 2 - x): the power and the vector
// length beside pow and the plain square root of the sum of squares.
constexpr double kPowerExponent = 1.37;
double gk_power(double x) { StatusWord st; return MApower(&st, &x, &kPowerExponent); }
double gk_lenvc(double x) {
    StatusWord st;
    const Point3 v{x, 0.5 * x, 2.0 - x};
    double d = 0.0;
    (void)MAlenvc(&st, &v, &d);
    return d;
}

// Each input set is a function-local static built on first use, so the checks can call it during
// static initialisation whatever the definition order.
const std::vector<double> &sqrt_in() { static const auto v = inputs(1e-3, 1e6); return v; }
const std::vector<double> &sin_in() { static const auto v = inputs(-10.0, 10.0); return v; }
const std::vector<double> &atan_in() { static const auto v = inputs(-20.0, 20.0); return v; }
// Double precision overflows just above exp(709); exp(700) is near 1e304 and still finite.
const std::vector<double> &exp_in() { static const auto v = inputs(-700.0, 700.0); return v; }
const std::vector<double> &log_in() { static const auto v = inputs(1e-3, 1e6); return v; }
const std::vector<double> &power_in() { static const auto v = inputs(1e-3, 1e3); return v; }

// F is a template argument, so the compiler knows the target of the call in each instantiation.
// DoNotOptimize keeps results that nothing else reads from being optimised away.
template <double (*F)(double)>
void run(benchmark::State &state, const std::vector<double> &xs) {
    for (auto _ : state) {
        for (double x : xs) benchmark::DoNotOptimize(F(x));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xs.size()));
}

double libm_sqrt(double x) { return std::sqrt(x); }
double libm_sin(double x) { return std::sin(x); }
double libm_atan(double x) { return std::atan(x); }
double libm_exp(double x) { return std::exp(x); }
double libm_log(double x) { return std::log(x); }
double libm_cos(double x) { return std::cos(x); }
double libm_sincos(double x) { return std::sin(x) + std::cos(x); }
double libm_power(double x) { return std::pow(x, kPowerExponent); }
// Must keep the same components as gk_lenvc: x = 2 gives (2, 1, 0) and length sqrt(5) in both.
double libm_lenvc(double x) {
    const double y = 0.5 * x, z = 2.0 - x;
    return std::sqrt(x * x + y * y + z * z);
}

void BM_Sqrt_Geokern(benchmark::State &s) { run<gk_sqrt>(s, sqrt_in()); }
void BM_Sqrt_Libm(benchmark::State &s) { run<libm_sqrt>(s, sqrt_in()); }
void BM_Sin_Geokern(benchmark::State &s) { run<gk_sin>(s, sin_in()); }
void BM_Sin_Libm(benchmark::State &s) { run<libm_sin>(s, sin_in()); }
void BM_Atan_Geokern(benchmark::State &s) { run<gk_atan>(s, atan_in()); }
void BM_Atan_Libm(benchmark::State &s) { run<libm_atan>(s, atan_in()); }
void BM_Exp_Geokern(benchmark::State &s) { run<gk_exp>(s, exp_in()); }
void BM_Exp_Libm(benchmark::State &s) { run<libm_exp>(s, exp_in()); }
void BM_Log_Geokern(benchmark::State &s) { run<gk_log>(s, log_in()); }
void BM_Log_Libm(benchmark::State &s) { run<libm_log>(s, log_in()); }
void BM_Cos_Geokern(benchmark::State &s) { run<gk_cos>(s, sin_in()); }
void BM_Cos_Libm(benchmark::State &s) { run<libm_cos>(s, sin_in()); }
void BM_Sincos_Geokern(benchmark::State &s) { run<gk_sincos>(s, sin_in()); }
void BM_Sincos_Libm(benchmark::State &s) { run<libm_sincos>(s, sin_in()); }
void BM_Power_Geokern(benchmark::State &s) { run<gk_power>(s, power_in()); }
void BM_Power_Libm(benchmark::State &s) { run<libm_power>(s, power_in()); }
void BM_Lenvc_Geokern(benchmark::State &s) { run<gk_lenvc>(s, sqrt_in()); }
void BM_Lenvc_Libm(benchmark::State &s) { run<libm_lenvc>(s, sqrt_in()); }

BENCHMARK(BM_Sqrt_Geokern);
BENCHMARK(BM_Sqrt_Libm);
BENCHMARK(BM_Sin_Geokern);
BENCHMARK(BM_Sin_Libm);
BENCHMARK(BM_Atan_Geokern);
BENCHMARK(BM_Atan_Libm);
BENCHMARK(BM_Exp_Geokern);
BENCHMARK(BM_Exp_Libm);
BENCHMARK(BM_Log_Geokern);
BENCHMARK(BM_Log_Libm);
BENCHMARK(BM_Cos_Geokern);
BENCHMARK(BM_Cos_Libm);
BENCHMARK(BM_Sincos_Geokern);
BENCHMARK(BM_Sincos_Libm);
BENCHMARK(BM_Power_Geokern);
BENCHMARK(BM_Power_Libm);
BENCHMARK(BM_Lenvc_Geokern);
BENCHMARK(BM_Lenvc_Libm);

// Checked once, before any benchmark runs.
const bool kAgreed = [] {
    // Each function is checked over the same vector its timed runs use, so a new benchmark pair
    // needs its own line here with its own input set.
    check_agree("MAsqrt", sqrt_in(), gk_sqrt, libm_sqrt);
    check_agree("MAsin", sin_in(), gk_sin, libm_sin);
    check_agree("MAatan", atan_in(), gk_atan, libm_atan);
    check_agree("MAexp", exp_in(), gk_exp, libm_exp);
    check_agree("MAlog", log_in(), gk_log, libm_log);
    check_agree("MAcos", sin_in(), gk_cos, libm_cos);
    check_agree("MAsincos", sin_in(), gk_sincos, libm_sincos);
    check_agree("MApower", power_in(), gk_power, libm_power);
    check_agree("MAlenvc", sqrt_in(), gk_lenvc, libm_lenvc);
    return true;
}();

}  // namespace
