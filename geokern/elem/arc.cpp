// Arc tangent, polar angle, arc sine and arc cosine.
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "elem/elem_tables.hpp"
#include "frame/frame.hpp"
#include "geokern/elem.h"

using geokern::detail::Frame;
namespace tab = geokern::detail::elem;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// sqrt(1 - x^2) for |x| < 1, with a private status word (it cannot fail).
double cofactor(double x) {
    StatusWord local = MASUCC;
    const double w = 1.0 - x * x;
    return MAsqrt(&local, &w);
}

// High ends of the reduction rows but the last, apart, so that the row of
// a can be counted branch-free: the first row whose high end exceeds a is
// the number of high ends not above it.
constexpr std::array<double, tab::kAtanRows.size() - 1> kAtanHighs = [] {
    std::array<double, tab::kAtanRows.size() - 1> h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = tab::kAtanRows[i].high;
    return h;
}();

// Arc tangent with a private status word (the argument is never NaN here).
double private_atan(double q) {
    StatusWord local = MASUCC;
    return MAatan(&local, &q);
}
}  // namespace

extern "C" {

double GK_CDECL MAatan(StatusWord *st, const double *x) {
    Frame f(st);
    const double xv = *x;
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    const double a = std::fabs(xv);
    double result = 0.0;
    if (a >= tab::kAtanReciprocalFrom) {
        // Infinity gives t = 0 and so exactly pi/2.
        const double t = 1.0 / a;
        result = tab::kHalfPi - t * tab::sum_series(t * t, tab::kAtanSeries);
    } else {
        // First row whose high end exceeds a; the last row ends at the
        // reciprocal threshold, so a row is always found.
        std::size_t i = 0;
        for (double high : kAtanHighs) i += high <= a ? 1u : 0u;
        const tab::AtanRow &row = tab::kAtanRows[i];
        const double c = row.low;
        const double u = (a - c) / (c * a + 1.0);
        result = u * tab::sum_series(u * u, tab::kAtanSeries) + row.atan_low;
    }
    if (xv < 0.0) result = -result;
    return f.value(result);
}

double GK_CDECL MAatan2(StatusWord *st, const double *y, const double *x) {
    Frame f(st);
    const double yv = *y;
    const double xv = *x;
    if (std::isnan(yv) || std::isnan(xv)) return f.set(MAFAIL).value(kNaN);
    if (xv == 0.0 && yv == 0.0) return f.set(MAFAIL).value(0.0);
    if (xv == 0.0) return f.value(yv > 0.0 ? tab::kHalfPi : tab::kThreeHalfPi);
    if (yv == 0.0) return f.value(xv > 0.0 ? 0.0 : tab::kPi);
    const double q = yv / xv;
    double t = MAatan(f.word(), &q);
    if (!f.ok()) return f.value(t);  // both infinite
    // A quotient that underflowed to zero carries no quadrant; the point
    // lies next to the positive or the negative x axis.
    if (t == 0.0) return f.value(xv > 0.0 ? 0.0 : tab::kPi);
    if (t > 0.0 && yv < 0.0) {
        t += tab::kPi;
    } else if (t < 0.0) {
        t += yv > 0.0 ? tab::kPi : tab::kTwoPi;
    }
    return f.value(t);
}

double GK_CDECL MAasin(StatusWord *st, const double *x) {
    Frame f(st);
    const double xv = *x;
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    if (std::fabs(xv) > 1.0) return f.set(MAFAIL).value(0.0);
    if (xv == 1.0) return f.value(tab::kHalfPi);
    if (xv == -1.0) return f.value(-tab::kHalfPi);
    if (xv == 0.0) return f.value(0.0);
    return f.value(private_atan(xv / cofactor(xv)));
}

double GK_CDECL MAacos(StatusWord *st, const double *x) {
    Frame f(st);
    const double xv = *x;
    if (std::isnan(xv)) return f.set(MAFAIL).value(xv);
    if (std::fabs(xv) > 1.0) return f.set(MAFAIL).value(0.0);
    if (xv == 1.0) return f.value(0.0);
    if (xv == -1.0) return f.value(tab::kPi);
    if (xv == 0.0) return f.value(tab::kHalfPi);
    double a = private_atan(cofactor(xv) / xv);
    if (xv < 0.0) a += tab::kPi;
    return f.value(a);
}

}  // extern "C"
