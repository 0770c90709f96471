// Square root, sine and cosine.
#include <algorithm>
#include <cmath>
#include <limits>

#include "elem/elem_tables.hpp"
#include "frame/frame.hpp"
#include "geokern/elem.h"

using geokern::detail::Frame;
namespace tab = geokern::detail::elem;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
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
    // (at most about 162 steps for the smallest subnormal).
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
    Frame f(st);
    double xv = *x;
    // Whole periods are counted within the 32-bit range; this also refuses
    // infinities and not-a-number.
    if (!(std::fabs(xv) / tab::kTwoPi < tab::kSinCosMaxPeriods)) {
        *s = kNaN;
        *c = kNaN;
        return f.set(MAFAIL).always_true();
    }
    // Reduce to [0, 2pi]; a negative exact multiple of 2pi lands on 2pi.
    if (xv < 0.0) {
        const double k = std::trunc(-xv / tab::kTwoPi);
        xv = xv + (k + 1.0) * tab::kTwoPi;
    } else if (xv >= tab::kTwoPi) {
        const double k = std::trunc(xv / tab::kTwoPi);
        xv = xv - k * tab::kTwoPi;
    }
    // Within the accepted range the reduction stays within one unit in the
    // last place of x of [0, 2pi], so the octant is 0 to 8; the clamp only
    // keeps the table index sound.
    const double octant = std::clamp(std::trunc(xv / tab::kQuarterPi), 0.0, static_cast<double>(tab::kLastOctant));
    const int e = static_cast<int>(octant);
    const double r = (e % 2 == 0) ? xv - (octant * tab::kPi) / 4.0 : ((octant + 1.0) * tab::kPi) / 4.0 - xv;
    const double t = r * r;
    double sv = r * tab::sum_series(f.word(), t, tab::kSineSeries);
    double cv = tab::sum_series(f.word(), t, tab::kCosineSeries);
    const tab::OctantRule rule = tab::kOctantRules[static_cast<std::size_t>(e)];
    if (rule.swap) std::swap(sv, cv);
    if (rule.negate_sin) sv = -sv;
    if (rule.negate_cos) cv = -cv;
    *s = sv;
    *c = cv;
    return f.always_true();
}

double GK_CDECL MAsin(StatusWord *st, const double *x) {
    Frame f(st);
    double s = 0.0;
    double c = 0.0;
    (void)MAsincos(f.word(), x, &s, &c);
    return f.value(s);
}

double GK_CDECL MAcos(StatusWord *st, const double *x) {
    Frame f(st);
    double s = 0.0;
    double c = 0.0;
    (void)MAsincos(f.word(), x, &s, &c);
    return f.value(c);
}

}  // extern "C"
