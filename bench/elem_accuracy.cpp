// Accuracy of the elementary functions beside glibc's libm: a fixed-seed
// sweep per function, each result compared with MPFR at 256 bits, the error
// in units in the last place of the exact value. Writes one JSON object
// (worst and mean ulp per function, per side) to the file named by the
// first argument, or to standard output. A second argument "--quick" takes
// a tenth of the samples.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <mpfr.h>

#include "geokern/elem.h"
#include "mpfr_ulp.hpp"

namespace {

using mpfr_ulp::Inputs;
using mpfr_ulp::Mp;
using mpfr_ulp::ulp_error;

constexpr int kSamples = 200000;
constexpr std::uint64_t kSeed = 20261225u;  // the sweeps' fixed seed

struct Stat {
    double worst = 0.0, sum = 0.0;
    int n = 0;
    void add(double e) {
        if (!(e <= worst)) worst = e;
        sum += e;
        ++n;
    }
};

using Mp1 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Gk1 = double (*)(StatusWord *, const double *);

struct Row {
    const char *name;
    Stat gk, libm;
};

template <class Draw>
Row sweep1(const char *name, Gk1 gk, double (*lm)(double), Mp1 ref_fn, Draw draw, int samples) {
    Row r{name, {}, {}};
    Mp x, ref;
    for (int i = 0; i < samples; ++i) {
        const double v = draw();
        mpfr_set_d(x.v, v, MPFR_RNDN);
        ref_fn(ref.v, x.v, MPFR_RNDN);
        StatusWord st = 0;
        r.gk.add(ulp_error(gk(&st, &v), ref));
        r.libm.add(ulp_error(lm(v), ref));
    }
    return r;
}

Row sweep_pow(int samples, Inputs &in) {
    Row r{"MApower", {}, {}};
    Mp b, e, ref;
    for (int i = 0; i < samples; ++i) {
        const double x = in.decades(-3.0, 3.0), y = in.uniform(-20.0, 20.0);
        mpfr_set_d(b.v, x, MPFR_RNDN);
        mpfr_set_d(e.v, y, MPFR_RNDN);
        mpfr_pow(ref.v, b.v, e.v, MPFR_RNDN);
        StatusWord st = 0;
        r.gk.add(ulp_error(MApower(&st, &x, &y), ref));
        r.libm.add(ulp_error(std::pow(x, y), ref));
    }
    return r;
}

void put(FILE *f, const Row &r, bool last) {
    std::fprintf(f,
                 "  {\"function\": \"%s\", \"samples\": %d, \"geokern_worst_ulp\": %.4g, \"geokern_mean_ulp\": %.4g, "
                 "\"libm_worst_ulp\": %.4g, \"libm_mean_ulp\": %.4g}%s\n",
                 r.name, r.gk.n, r.gk.worst, r.gk.sum / r.gk.n, r.libm.worst, r.libm.sum / r.libm.n, last ? "" : ",");
}

double lsqrt(double x) { return std::sqrt(x); }
double lsin(double x) { return std::sin(x); }
double lcos(double x) { return std::cos(x); }
double latan(double x) { return std::atan(x); }
double lexp(double x) { return std::exp(x); }
double llog(double x) { return std::log(x); }

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 2 && std::strcmp(argv[2], "--quick") == 0;
    const int n = quick ? kSamples / 10 : kSamples;
    Inputs in{kSeed};
    const Row rows[] = {
        sweep1("MAsqrt", MAsqrt, lsqrt, mpfr_sqrt, [&] { return in.decades(-300.0, 300.0); }, n),
        sweep1("MAsin", MAsin, lsin, mpfr_sin, [&] { return in.uniform(-10.0, 10.0); }, n),
        sweep1("MAcos", MAcos, lcos, mpfr_cos, [&] { return in.uniform(-10.0, 10.0); }, n),
        sweep1("MAatan", MAatan, latan, mpfr_atan, [&] { return in.sign() * in.decades(-3.0, 3.0); }, n),
        sweep1("MAexp", MAexp, lexp, mpfr_exp, [&] { return in.uniform(-700.0, 700.0); }, n),
        sweep1("MAlog", MAlog, llog, mpfr_log, [&] { return in.decades(-300.0, 300.0); }, n),
        sweep_pow(n, in),
    };
    FILE *f = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (f == nullptr) return 1;
    std::fprintf(f, "{\"reference\": \"MPFR, 256 bits\", \"rows\": [\n");
    const int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    for (int i = 0; i < count; ++i) put(f, rows[i], i + 1 == count);
    std::fprintf(f, "]}\n");
    if (f != stdout) std::fclose(f);
    return 0;
}
