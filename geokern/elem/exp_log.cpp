// Exponential, logarithm and power.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "elem/elem_tables.hpp"
#include "frame/frame.hpp"
#include "geokern/elem.h"

using geokern::detail::Frame;
namespace tab = geokern::detail::elem;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Binary exponent whose power of two, formed by doublings, overflows.
constexpr int kDoublingsOverflowAt = -1024;
// Least binary exponent of a normal double, and the one subnormal power of
// two the exponential can form above the overflow of the doublings.
constexpr int kMinNormalExponent = -1022;
constexpr double kSubnormalPower = 0x1p-1023;
constexpr int kExponentBias = 1023;
constexpr int kMantissaBits = 52;
// Largest |m|, the sixteenths of the exponent.
constexpr int kMaxSixteenths = 15;

// base^|count| by repeated multiplication, inverted for a negative count.
constexpr double repeated_power(double base, int count) noexcept {
    double p = 1.0;
    const int times = count < 0 ? -count : count;
    for (int i = 0; i < times; ++i) p *= base;
    return count < 0 ? 1.0 / p : p;
}

// The powers of the sixteenth root of 2 for m = -15 ... 15, each formed by
// the repeated products above (at compile time, rounded the same way).
constexpr std::array<double, 2 * kMaxSixteenths + 1> kSixteenthPowers = [] {
    std::array<double, 2 * kMaxSixteenths + 1> p{};
    for (int m = -kMaxSixteenths; m <= kMaxSixteenths; ++m) {
        p[static_cast<std::size_t>(m + kMaxSixteenths)] = repeated_power(tab::kSixteenthRootOf2, m);
    }
    return p;
}();

// 2^n for kDoublingsOverflowAt < n <= 1023, written from its exponent bits:
// the value |n| exact doublings (inverted for n < 0) give.
inline double power_of_two(int n) noexcept {
    if (n < kMinNormalExponent) return kSubnormalPower;
    return std::bit_cast<double>(static_cast<std::uint64_t>(n + kExponentBias) << kMantissaBits);
}

// Bounds of the logarithm's rows but the last, apart, so that the row can be
// counted branch-free: the first row whose bound is not below f is the
// number of bounds below it.
constexpr std::array<double, tab::kLogRows.size() - 1> kLogBounds = [] {
    std::array<double, tab::kLogRows.size() - 1> b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = tab::kLogRows[i].bound;
    return b;
}();
// The exponential and the logarithm of a value, each under the frame of its
// exported routine (same codes, same trace), so that the power can use them
// without the calls.
inline double exp_of(StatusWord *st, double xv) noexcept {
    Frame f(st, "MAexp");
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    if (xv >= tab::kExpOverflowFrom) return f.set(MAOVFLW).value(tab::kExpOverflowValue);
    if (xv <= tab::kExpZeroBelow) return f.value(0.0);
    // x / ln 2 = n + m/16 + r with |r| < 1/16; here |x / ln 2| < 1025, so
    // both truncations fit an int.
    const double y = xv / tab::kLn2;
    // Truncations through int: they differ from std::trunc only by the sign
    // of a zero, which y - n and z - m, and so the result, never show.
    const int n_int = static_cast<int>(y);
    const double n = static_cast<double>(n_int);
    const double z = (y - n) * tab::kExpSixteenths;
    const int m_int = static_cast<int>(z);
    const double m = static_cast<double>(m_int);
    const double r = (z - m) / tab::kExpSixteenths;
    // 2^n, the product of |n| doublings (inverted for n < 0), is exact; it
    // is formed by scaling rather than by up to 1024 multiplications. Just
    // above the lower limit, n = -1024, the doublings overflow to infinity
    // and the inverse, and so the result, is 0.0.
    const double p1 = n_int <= kDoublingsOverflowAt ? 0.0 : power_of_two(n_int);
    const double p2 = kSixteenthPowers[static_cast<std::size_t>(m_int + kMaxSixteenths)];
    const double q = tab::sum_series(r, tab::kExpSeries);
    return f.value(p2 * p1 * q);
}

inline double log_of(StatusWord *st, double xv) noexcept {
    Frame f(st, "MAlog");
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    if (xv <= 0.0) return f.set(MAFAIL).value(0.0);
    if (xv == 1.0) return f.value(0.0);
    // Work on the reciprocal above 1, so that only scaling up is needed.
    double y = xv;
    const bool reciprocal = xv > 1.0;
    if (reciprocal) {
        y = 1.0 / xv;
        if (y == 0.0) return f.value(tab::kLogOfInfinity);
    }
    // Bring y into [0.1, 1) by powers of 10; the loop ends because y > 0
    // (at most 324 steps for the smallest subnormal). Its few steps for
    // ordinary arguments are well predicted; a branch-free form of them
    // lengthens the chain of dependent operations and was measured slower.
    double fr = y;
    int k = 0;
    while (fr < tab::kLogScaleLow) {
        fr *= tab::kLogScaleStep;
        ++k;
    }
    // First row whose bound is not below fr; the last bound is 1.0 and fr
    // never exceeds it, so a row is always found.
    std::size_t i = 0;
    for (double bound : kLogBounds) i += bound < fr ? 1u : 0u;
    const tab::LogRow &row = tab::kLogRows[i];
    const double c = row.centre;
    const double u = (fr - c) / (c + fr);
    double result = 2.0 * u * tab::sum_series(u * u, tab::kLogSeries) + row.log_centre;
    if (k > 0) result = result + -static_cast<double>(k) * tab::kLn10;
    if (reciprocal) result = -result;
    return f.value(result);
}

}  // namespace

extern "C" {

double GK_CDECL MAexp(StatusWord *st, const double *x) { return exp_of(st, *x); }

double GK_CDECL MAlog(StatusWord *st, const double *x) { return log_of(st, *x); }

double GK_CDECL MApower(StatusWord *st, const double *b, const double *e) {
    Frame f(st);
    const double bv = *b;
    const double ev = *e;
    if (ev == 0.0) {
        if (bv > 0.0) return f.value(1.0);
        return f.set(MAFAIL).value(0.0);
    }
    if (bv < 0.0) return f.set(MAFAIL).value(0.0);
    if (bv == 0.0 && ev > 0.0) return f.value(0.0);
    if (bv == 0.0 && ev < 0.0) return f.set(MAFAIL).value(0.0);
    if (std::isnan(bv) || std::isnan(ev)) return f.set(MAFAIL).value(kNaN);
    const double lb = log_of(f.word(), bv);
    return f.value(exp_of(f.word(), ev * lb));
}

}  // extern "C"
