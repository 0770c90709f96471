// Pure helpers shared by the curve routines: the record limits, the span
// search and four-component points. No status, no trace.
#ifndef GEOKERN_BSPLINE_CURVE_DETAIL_HPP
#define GEOKERN_BSPLINE_CURVE_DETAIL_HPP

#include <cstdint>

#include "geokern/records.h"

namespace geokern::detail {

// Orders the fixed span storage of the evaluation routines holds.
constexpr int kMinOrder = 2;
constexpr int kMaxOrder = 16;

// True when the header describes arrays the routines may index: order 2 to
// 16, at least `order` poles and knot_count = order + pole_count. Checked
// before any array is read, because the span storage is sized for 16
// points and the knot indices run to order + pole_count - 1.
inline bool curve_header_ok(const BspCurve &c) noexcept {
    if (c.order < kMinOrder || c.order > kMaxOrder) return false;
    if (c.pole_count < c.order) return false;
    return static_cast<int64_t>(c.knot_count) ==
           static_cast<int64_t>(c.order) + static_cast<int64_t>(c.pole_count);
}

inline double u_min_of(const BspCurve &c) noexcept { return c.knots[c.order - 1]; }
inline double u_max_of(const BspCurve &c) noexcept { return c.knots[c.pole_count]; }

// The parameter clamped to the curve's range and the knot span that holds
// it. Returns false when no span does (the caller reports MAOUTRANGE):
// a NaN parameter, a malformed knot vector, or a periodic curve whose knots
// end clamped at u_max. u_max evaluates in the last span of a clamped
// vector and in the span before u_max of an unclamped one.
inline bool find_span(const BspCurve &c, double u, double &u_eval, int32_t &span) noexcept {
    const double lo = u_min_of(c);
    const double hi = u_max_of(c);
    u_eval = u;
    if (u_eval < lo) {
        u_eval = lo;
    } else if (u_eval > hi) {
        u_eval = hi;
    }
    const int32_t n = c.pole_count;
    const int32_t k = c.order;
    int32_t s = -1;
    for (int32_t i = k - 1; i <= n; ++i) {
        if (c.knots[i] <= u_eval && u_eval < c.knots[i + 1]) {
            s = i;
            break;
        }
    }
    if (s < 0) {
        if (c.is_periodic != 0 || u_eval != hi) return false;
        s = n - 1;
    }
    if (s < k - 1 || s > n - 1) {
        if (s != n || u_eval != hi) return false;
        s = n - 1;
    }
    span = s;
    return true;
}

// A homogeneous point (w x, w y, w z, w).
struct Hpoint {
    double x, y, z, w;
};

inline Hpoint lerp(const Hpoint &a, const Hpoint &b, double alpha) noexcept {
    const double beta = 1.0 - alpha;
    return {beta * a.x + alpha * b.x, beta * a.y + alpha * b.y, beta * a.z + alpha * b.z,
            beta * a.w + alpha * b.w};
}

// Pole i of the curve in four components (weight 1.0 when not rational).
inline Hpoint hpole(const BspCurve &c, int32_t i) noexcept {
    const Point3 &p = c.poles[i];
    return {p.x, p.y, p.z, c.is_rational != 0 ? c.weights[i] : 1.0};
}

// The de Boor blend ratio; 0.0 on an empty knot interval.
inline double blend(double u, double lo, double hi) noexcept {
    const double d = hi - lo;
    return d == 0.0 ? 0.0 : (u - lo) / d;
}

}  // namespace geokern::detail

#endif  // GEOKERN_BSPLINE_CURVE_DETAIL_HPP
