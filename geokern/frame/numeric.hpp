// Small pure helpers every family uses: exact comparisons, the circle
// constants, three-component vector arithmetic, points along a line and the
// periodic wrap. No status, no trace, no allocation; each is as cheap as the
// expression it names, so routines that used the expression inline keep
// their results bit for bit.
#ifndef GEOKERN_FRAME_NUMERIC_HPP
#define GEOKERN_FRAME_NUMERIC_HPP

#include <cmath>

#include "geokern/records.h"

namespace geokern::detail {

// ---- constants ----
// The doubles nearest to pi, 2 pi, pi / 2 and pi / 4.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kQuarterPi = 0.7853981633974483;

// ---- comparisons the contracts require to be exact ----
constexpr bool is_exact_zero(double x) noexcept { return x == 0.0; }
constexpr bool is_exact_zero(const Point3 &v) noexcept { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }
constexpr bool same_point(const Point3 &a, const Point3 &b) noexcept {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline bool is_finite(const Point3 &v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- vector arithmetic, summed in x, y, z order ----
constexpr Point3 add(const Point3 &a, const Point3 &b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Point3 sub(const Point3 &a, const Point3 &b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Point3 scale(const Point3 &a, double s) noexcept { return {a.x * s, a.y * s, a.z * s}; }
constexpr double dot(const Point3 &a, const Point3 &b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Point3 cross(const Point3 &a, const Point3 &b) noexcept {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double norm2(const Point3 &a) noexcept { return dot(a, a); }
// Squared distance |b - a|^2.
constexpr double dist2(const Point3 &a, const Point3 &b) noexcept { return norm2(sub(b, a)); }

// ---- the same sums in y, z, x order ----
// The point and line routines (MA2pt2dis, the projections onto lines) have
// always summed in this order; their results depend on it to the last bit,
// so they keep it under names of their own.
constexpr double dot_yzx(const Point3 &a, const Point3 &b) noexcept { return a.y * b.y + a.z * b.z + a.x * b.x; }
constexpr double dist2_yzx(const Point3 &a, const Point3 &b) noexcept {
    const Point3 d = sub(b, a);
    return dot_yzx(d, d);
}

// ---- intervals ----
// lo <= v <= hi; false for NaN.
constexpr bool within(double v, double lo, double hi) noexcept { return lo <= v && v <= hi; }

// ---- points along a line start + t d ----
// Plain: each coordinate is start + t * d, so an infinite t with a zero
// direction component gives NaN there.
constexpr Point3 along_plain(const Point3 &start, double t, const Point3 &d) noexcept {
    return {start.x + t * d.x, start.y + t * d.y, start.z + t * d.z};
}
// NaN-guarded: a direction component of exactly zero gives the start
// coordinate itself, so an infinite t from a steep line never turns a
// constant coordinate into NaN.
constexpr double along_guarded(double start, double t, double d) noexcept {
    return is_exact_zero(d) ? start : start + t * d;
}
constexpr Point3 along_guarded(const Point3 &start, double t, const Point3 &d) noexcept {
    return {along_guarded(start.x, t, d.x), along_guarded(start.y, t, d.y), along_guarded(start.z, t, d.z)};
}

// ---- periodic wrap ----
// Moves a finite x below lo up by whole periods p > 0 into [lo, lo + p): the
// value repeated additions of p would reach, in one remainder step.
inline double wrap_up(double x, double lo, double p) noexcept {
    const double r = std::fmod(x - lo, p);  // in (-p, 0]
    return r < 0.0 ? lo + (r + p) : lo;
}
// Moves a finite x above hi down by whole periods p > 0 into (hi - p, hi].
// hi + (r - p) and hi - (p - r) are the same double (r - p is exactly
// -(p - r), and adding a negated value is subtracting it), so this one form
// serves every caller.
inline double wrap_down(double x, double hi, double p) noexcept {
    const double r = std::fmod(x - hi, p);  // in [0, p)
    return r > 0.0 ? hi + (r - p) : hi;
}

}  // namespace geokern::detail

#endif  // GEOKERN_FRAME_NUMERIC_HPP
