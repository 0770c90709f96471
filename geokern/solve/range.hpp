// Bringing an unknown into its range [lo, hi], plainly or by whole periods.
#ifndef GEOKERN_SOLVE_RANGE_HPP
#define GEOKERN_SOLVE_RANGE_HPP

#include <cmath>

#include "frame/numeric.hpp"

namespace geokern::detail {

// Up to this many periods away a value is moved by repeated addition, as the
// solvers always did, so results near the range stay bit for bit the same;
// farther away one remainder step takes it there in constant time.
inline constexpr double kMaxPeriodSteps = 64.0;

// Moves a finite x that lies below lo up by whole periods p > 0 until x >= lo.
inline double lift_by_periods(double x, double lo, double p) noexcept {
    if (lo - x <= kMaxPeriodSteps * p) {
        // At most kMaxPeriodSteps + 1 additions; the cap guards rounding.
        for (int i = 0; x < lo && i <= static_cast<int>(kMaxPeriodSteps) + 1; ++i) x += p;
        if (x >= lo) return x;
    }
    return wrap_up(x, lo, p);
}

// Moves a finite x that lies above hi down by whole periods p > 0 until
// x <= hi.
inline double drop_by_periods(double x, double hi, double p) noexcept {
    if (x - hi <= kMaxPeriodSteps * p) {
        for (int i = 0; x > hi && i <= static_cast<int>(kMaxPeriodSteps) + 1; ++i) x -= p;
        if (x <= hi) return x;
    }
    return wrap_down(x, hi, p);
}

// The range rule of the bounded solvers for one unknown. A non-periodic
// unknown is clamped to the bound it passed. A periodic one is moved by
// whole periods p = hi - lo; an infinite value carries no phase and goes to
// the bound it passed, and a "period" that is not positive (hi <= lo) or not
// finite clamps instead. NaN comes back unchanged: callers test for it.
inline double bring_into_range(double x, double lo, double hi, bool periodic) noexcept {
    const bool below = x < lo;
    const bool above = !below && x > hi;
    if (!below && !above) return x;
    const double p = hi - lo;
    if (!periodic || !(p > 0.0) || !std::isfinite(p) || !std::isfinite(x)) return below ? lo : hi;
    if (below) {
        const double y = lift_by_periods(x, lo, p);
        return y > hi ? hi : y;
    }
    const double y = drop_by_periods(x, hi, p);
    return y < lo ? lo : y;
}

}  // namespace geokern::detail

#endif  // GEOKERN_SOLVE_RANGE_HPP
