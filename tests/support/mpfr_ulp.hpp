// Error measurement against MPFR for the accuracy sweeps of the elementary
// functions (the test and the report program share it): a 256-bit MPFR
// value, deterministic inputs, and the error of a double against an exact
// reference in absolute terms or in units in the last place.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include <mpfr.h>

namespace mpfr_ulp {

constexpr mpfr_prec_t kPrec = 256;  // far beyond double, so the reference is exact for our purposes

class Mp {
public:
    Mp() { mpfr_init2(v, kPrec); }
    explicit Mp(double d) : Mp() { mpfr_set_d(v, d, MPFR_RNDN); }
    ~Mp() { mpfr_clear(v); }
    Mp(const Mp &) = delete;
    Mp &operator=(const Mp &) = delete;
    double to_double() const { return mpfr_get_d(v, MPFR_RNDN); }
    mpfr_t v;
};

// Deterministic inputs: mt19937_64 is fully specified, and the conversion
// to doubles is done here rather than by a library distribution.
class Inputs {
public:
    explicit Inputs(std::uint64_t seed) : gen_(seed) {}
    double unit() { return static_cast<double>(gen_() >> 11) * 0x1p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // 10^u for u uniform in [lo, hi).
    double decades(double lo, double hi) { return std::pow(10.0, uniform(lo, hi)); }
    double sign() { return (gen_() & 1u) != 0u ? 1.0 : -1.0; }

private:
    std::mt19937_64 gen_;
};

// One unit in the last place of the double nearest to v (normal range).
inline double ulp(double v) {
    int e = 0;
    (void)std::frexp(v, &e);
    return std::ldexp(1.0, e - 53 < -1074 ? -1074 : e - 53);
}

// |got - ref| without rounding the reference first.
inline double abs_error(double got, const Mp &ref) {
    Mp d;
    mpfr_sub_d(d.v, ref.v, got, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    return d.to_double();
}

inline double ulp_error(double got, const Mp &ref) { return abs_error(got, ref) / ulp(ref.to_double()); }

}  // namespace mpfr_ulp
