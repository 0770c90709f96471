// Square root, sine and cosine.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "elem/elem_tables.hpp"
#include "frame/frame.hpp"
#include "geokern/elem.h"

using geokern::detail::Frame;
namespace tab = geokern::detail::elem;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The least double t >= 0 whose quotient t / q rounds to at least k (k >= 1,
// q > 0). The rounded quotient grows with t, so x / q >= k exactly when
// x >= t: a comparison that stands for a division.
constexpr double quotient_threshold(double k, double q) noexcept {
    double t = k * q;
    while (t / q >= k) t = tab::next_down(t);
    while (t / q < k) t = tab::next_up(t);
    return t;
}

// |x| / 2pi < 2^31, the range the reduction accepts, as a comparison of |x|.
constexpr double kSinCosMaxArgument = quotient_threshold(tab::kSinCosMaxPeriods, tab::kTwoPi);

// Octant thresholds: x / (pi/4) truncates to at least k exactly when
// x >= kOctantFrom[k - 1].
constexpr std::array<double, tab::kLastOctant> kOctantFrom = [] {
    std::array<double, tab::kLastOctant> t{};
    for (int k = 1; k <= tab::kLastOctant; ++k) t[static_cast<std::size_t>(k - 1)] = quotient_threshold(k, tab::kQuarterPi);
    return t;
}();

// Multiples (k pi) / 4 that the reduced argument is measured from. Entry 0
// is -0.0, the value the octant's own product (-0.0 pi) / 4 has for a
// negative x: x - (-0.0) turns a -0.0 argument into +0.0 and leaves every
// other x as it is, for either sign of the octant.
constexpr std::array<double, tab::kLastOctant + 2> kOctantStart = [] {
    std::array<double, tab::kLastOctant + 2> m{};
    m[0] = -0.0;
    for (int k = 1; k <= tab::kLastOctant + 1; ++k) m[static_cast<std::size_t>(k)] = (k * tab::kPi) / 4.0;
    return m;
}();

// Sine and cosine of x, either or both: reduced to an octant, then only the
// series whose value the octant keeps are summed. The exit is the frame of
// MAsincos (same code, same trace), whichever routine asks.
template <bool kWantSin, bool kWantCos>
int16_t sincos_of(StatusWord *st, double xv, double *s, double *c) noexcept {
    Frame f(st, "MAsincos");
    // Whole periods are counted within the 32-bit range; this also refuses
    // infinities and not-a-number.
    if (!(std::fabs(xv) < kSinCosMaxArgument)) {
        if constexpr (kWantSin) *s = kNaN;
        if constexpr (kWantCos) *c = kNaN;
        return f.set(MAFAIL).always_true();
    }
    // Reduce to [0, 2pi]; a negative exact multiple of 2pi lands on 2pi.
    if (xv < 0.0) {
        // Whole periods, below 2^31 and not negative: truncated through int.
        const double k = static_cast<double>(static_cast<int64_t>(-xv / tab::kTwoPi));
        xv = xv + (k + 1.0) * tab::kTwoPi;
    } else if (xv >= tab::kTwoPi) {
        const double k = static_cast<double>(static_cast<int64_t>(xv / tab::kTwoPi));
        xv = xv - k * tab::kTwoPi;
    }
    // The octant trunc(x / (pi/4)), clamped to [0, 8], by comparisons.
    int e = 0;
    for (double from : kOctantFrom) e += xv >= from ? 1 : 0;
    const auto ue = static_cast<std::size_t>(e);
    const double r = (e % 2 == 0) ? xv - kOctantStart[ue] : kOctantStart[ue + 1] - xv;
    const double t = r * r;
    const tab::OctantRule rule = tab::kOctantRules[ue];
    // The sine comes from the cosine series in swapped octants.
    const bool need_sin_series = rule.swap ? kWantCos : kWantSin;
    const bool need_cos_series = rule.swap ? kWantSin : kWantCos;
    double sv = need_sin_series ? r * tab::sum_series(t, tab::kSineSeries) : 0.0;
    double cv = need_cos_series ? tab::sum_series(t, tab::kCosineSeries) : 0.0;
    if (rule.swap) std::swap(sv, cv);
    if (rule.negate_sin) sv = -sv;
    if (rule.negate_cos) cv = -cv;
    if constexpr (kWantSin) *s = sv;
    if constexpr (kWantCos) *c = cv;
    return f.always_true();
}
}  // namespace

extern "C" {

double GK_CDECL MAsqrt(StatusWord *st, const double *x) {
    Frame f(st);
    const double xv = *x;
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    if (!(xv > 0.0)) {
        // Zero comes back as itself; so does a negative argument, refused.
        if (xv < 0.0) f.set(MANEGSQRT);
        return f.value(xv);
    }
    // Work on the reciprocal above 1, so that only scaling up is needed.
    double y = xv;
    const bool reciprocal = xv > 1.0;
    if (reciprocal) {
        y = 1.0 / y;
        if (y == 0.0) return f.value(tab::kSqrtOfInfinity);
    }
    // Bring y into [0.1, 10) by powers of 100; the loop ends because y > 0
    // (at most about 162 steps for the smallest subnormal). Its few steps
    // for ordinary arguments are well predicted; a branch-free form of them
    // lengthens the chain of dependent operations and was measured slower.
    double fr = y;
    double m = 1.0;
    bool scaled = false;
    while (fr < tab::kSqrtScaleLow) {
        fr *= tab::kSqrtScaleStep;
        m *= tab::kSqrtScaleRoot;
        scaled = true;
    }
    double g = fr >= 1.0 ? tab::kSqrtHighSlope * fr + tab::kSqrtHighIntercept
                         : tab::kSqrtLowSlope * fr + tab::kSqrtLowIntercept;
    for (int i = 0; i < tab::kSqrtNewtonSteps; ++i) {
        g = (fr / g + g) * 0.5;
    }
    if (scaled) g = m * g;
    if (reciprocal) g = 1.0 / g;
    return f.value(g);
}

int16_t GK_CDECL MAsincos(StatusWord *st, const double *x, double *s, double *c) {
    // The helper's frame is this routine's own.
    return sincos_of<true, true>(st, *x, s, c);
}

double GK_CDECL MAsin(StatusWord *st, const double *x) {
    Frame f(st);
    double s = 0.0;
    (void)sincos_of<true, false>(f.word(), *x, &s, nullptr);
    return f.value(s);
}

double GK_CDECL MAcos(StatusWord *st, const double *x) {
    Frame f(st);
    double c = 0.0;
    (void)sincos_of<false, true>(f.word(), *x, nullptr, &c);
    return f.value(c);
}

}  // extern "C"
