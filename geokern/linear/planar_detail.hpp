// Small pure helpers of the plane, polygon and box routines.
#ifndef GEOKERN_LINEAR_PLANAR_DETAIL_HPP
#define GEOKERN_LINEAR_PLANAR_DETAIL_HPP

#include "geokern/records.h"

namespace geokern::detail::planar {

// Comparisons the contracts require to be exact.
constexpr bool is_exact_zero(double x) noexcept { return x == 0.0; }

constexpr Point3 sub(const Point3 &a, const Point3 &b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

constexpr double dot(const Point3 &a, const Point3 &b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One coordinate of start + t d. A direction component of exactly zero gives
// the start coordinate itself, so that an infinite t from a steep line never
// turns a constant coordinate into NaN.
constexpr double along(double start, double t, double d) noexcept {
    return is_exact_zero(d) ? start : start + t * d;
}

constexpr Point3 along(const Point3 &start, double t, const Point3 &d) noexcept {
    return {along(start.x, t, d.x), along(start.y, t, d.y), along(start.z, t, d.z)};
}

constexpr bool within(double v, double lo, double hi) noexcept { return lo <= v && v <= hi; }

}  // namespace geokern::detail::planar

#endif  // GEOKERN_LINEAR_PLANAR_DETAIL_HPP
