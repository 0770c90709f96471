// The library's elementary functions beside the C library's, on the same
// inputs. The two are checked to agree once, outside the timed loops.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/elem.h"

namespace {

constexpr std::size_t kCount = 1024;
// Agreement required before timing: the library is not correctly rounded
// (the exponential loses a few hundred ulp near +-700), so a relative 1e-12
// (absolute near zeros) is what "the same function" means here.
constexpr double kAgree = 1e-12;

std::vector<double> inputs(double lo, double hi) {
    std::mt19937_64 gen(42);
    std::vector<double> v(kCount);
    for (double &x : v) x = lo + (hi - lo) * (static_cast<double>(gen() >> 11) * 0x1p-53);
    return v;
}

template <class Ours, class Libm>
void check_agree(const char *name, const std::vector<double> &xs, Ours ours, Libm libm) {
    for (double x : xs) {
        const double a = ours(x);
        const double b = libm(x);
        if (!(std::fabs(a - b) <= kAgree * std::fmax(1.0, std::fabs(b)))) {
            std::fprintf(stderr, "%s disagrees at %.17g: %.17g vs %.17g\n", name, x, a, b);
            std::abort();
        }
    }
}

double gk_sqrt(double x) { StatusWord st; return MAsqrt(&st, &x); }
double gk_sin(double x) { StatusWord st; return MAsin(&st, &x); }
double gk_atan(double x) { StatusWord st; return MAatan(&st, &x); }
double gk_exp(double x) { StatusWord st; return MAexp(&st, &x); }
double gk_log(double x) { StatusWord st; return MAlog(&st, &x); }

const std::vector<double> &sqrt_in() { static const auto v = inputs(1e-3, 1e6); return v; }
const std::vector<double> &sin_in() { static const auto v = inputs(-10.0, 10.0); return v; }
const std::vector<double> &atan_in() { static const auto v = inputs(-20.0, 20.0); return v; }
const std::vector<double> &exp_in() { static const auto v = inputs(-700.0, 700.0); return v; }
const std::vector<double> &log_in() { static const auto v = inputs(1e-3, 1e6); return v; }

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

// Checked once, before any benchmark runs.
const bool kAgreed = [] {
    check_agree("MAsqrt", sqrt_in(), gk_sqrt, libm_sqrt);
    check_agree("MAsin", sin_in(), gk_sin, libm_sin);
    check_agree("MAatan", atan_in(), gk_atan, libm_atan);
    check_agree("MAexp", exp_in(), gk_exp, libm_exp);
    check_agree("MAlog", log_in(), gk_log, libm_log);
    return true;
}();

}  // namespace
