// Small helpers shared by the rotation, frame and transform routines.
#ifndef GEOKERN_LINALG_XFORM_DETAIL_HPP
#define GEOKERN_LINALG_XFORM_DETAIL_HPP

#include <cmath>

#include "frame/numeric.hpp"
#include "geokern/records.h"

namespace geokern::detail {

// Magnitudes between these two powers of two are left alone by the
// rescaling below; outside them a sum of three squares could overflow or
// underflow. 2^500 squared, times three, is still far below the largest
// double, and 2^-500 squared stays far above the smallest normal one.
inline constexpr double kRescaleAbove = 0x1p500;
inline constexpr double kRescaleBelow = 0x1p-500;

inline double max_abs(double a, double b) noexcept {
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    return fa > fb ? fa : fb;
}

inline double max_abs(const Point3 &v) noexcept { return max_abs(max_abs(v.x, v.y), v.z); }

// The power of two e such that dividing by 2^e brings a magnitude `m` into
// [0.5, 1); 0 when m is zero or not finite. Scaling by 2^-e is exact.
inline int unit_exponent(double m) noexcept {
    if (!std::isfinite(m) || m == 0.0) return 0;
    int e = 0;
    (void)std::frexp(m, &e);
    return e;
}

// As unit_exponent, but 0 also when m is already of ordinary size, so
// ordinary inputs are never touched.
inline int rescale_exponent(double m) noexcept {
    if (m <= kRescaleAbove && m >= kRescaleBelow) return 0;
    return unit_exponent(m);
}

inline Point3 scaled(const Point3 &v, int e) noexcept {
    return Point3{std::ldexp(v.x, -e), std::ldexp(v.y, -e), std::ldexp(v.z, -e)};
}

// A direction-only vector brought to ordinary magnitude by an exact power
// of two, so that its length can be taken without overflow or underflow.
// Vectors of ordinary size are returned bit for bit.
inline Point3 direction_scaled(const Point3 &v) noexcept { return scaled(v, rescale_exponent(max_abs(v))); }

// to - from; when the difference of two finite points overflows, the halves
// are subtracted instead (exact), which keeps the direction.
inline Point3 difference(const Point3 &to, const Point3 &from) noexcept {
    Point3 d = sub(to, from);
    if (!is_finite(d) && is_finite(to) && is_finite(from)) {
        d = Point3{0.5 * to.x - 0.5 * from.x, 0.5 * to.y - 0.5 * from.y, 0.5 * to.z - 0.5 * from.z};
    }
    return d;
}

}  // namespace geokern::detail

#endif  // GEOKERN_LINALG_XFORM_DETAIL_HPP
