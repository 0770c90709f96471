// B-spline evaluation on the flat arrays of a BspCurve: span search, basis
// functions with derivatives, homogeneous points and geometric derivatives.
#ifndef SPLINECORE_SRC_BSPLINE_HPP
#define SPLINECORE_SRC_BSPLINE_HPP

#include <cmath>
#include <cstdint>

#include "splinecore/splinecore.h"
#include "vec.hpp"

namespace splinecore::detail {

// Largest order the kernel evaluates (span working storage).
constexpr int kMaxOrder = 16;

struct Curve {
    int k = 0;           // order
    int32_t n = 0;       // pole count
    const double *t = nullptr;
    const Point3 *p = nullptr;
    const double *w = nullptr;  // null: non-rational

    static Curve of(const BspCurve &c) {
        Curve v;
        v.k = c.order;
        v.n = c.pole_count;
        v.t = c.knots;
        v.p = c.poles;
        v.w = c.is_rational != 0 ? c.weights : nullptr;
        return v;
    }
    double umin() const { return t[k - 1]; }
    double umax() const { return t[n]; }
    V4 pole(int32_t i) const {
        const double wi = w != nullptr ? w[i] : 1.0;
        return {p[i].x, p[i].y, p[i].z, wi};
    }
    V3 geo(int32_t i) const { return pole(i).project(); }
};

// Structural check of a curve: order 2 to 16, enough poles, a knot count
// that agrees with them (order + pole_count), a non-decreasing
// finite knot vector with a non-empty range, finite poles and, for a
// rational curve, finite non-zero weights of one sign.
inline bool valid(const BspCurve &c) {
    if (c.order < 2 || c.order > kMaxOrder || c.pole_count < c.order) return false;
    if (c.knots == nullptr || c.poles == nullptr) return false;
    if (c.is_rational != 0 && c.weights == nullptr) return false;
    const int32_t m = c.order + c.pole_count;
    if (c.knot_count != m) return false;
    for (int32_t i = 0; i < m; ++i) {
        if (!std::isfinite(c.knots[i])) return false;
        if (i > 0 && c.knots[i] < c.knots[i - 1]) return false;
    }
    if (!(c.knots[c.pole_count] > c.knots[c.order - 1])) return false;
    // No knot inside the range more than order-fold.
    for (int32_t i = 0; i + c.order < m; ++i) {
        const double v = c.knots[i];
        if (v > c.knots[c.order - 1] && v < c.knots[c.pole_count] && c.knots[i + c.order] == v) {
            return false;
        }
    }
    for (int32_t i = 0; i < c.pole_count; ++i) {
        const Point3 &q = c.poles[i];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return false;
        if (c.is_rational != 0) {
            const double wi = c.weights[i];
            if (!std::isfinite(wi) || wi == 0.0) return false;
            if ((wi > 0.0) != (c.weights[0] > 0.0)) return false;
        }
    }
    return true;
}

// The span l (k-1 <= l <= n-1) with t[l] <= u < t[l+1]; u at or beyond
// u_max gives the last non-empty span, u below u_min the first.
inline int32_t find_span(const Curve &c, double u) {
    int32_t lo = c.k - 1, hi = c.n - 1;
    if (u >= c.t[c.n]) {
        int32_t l = c.n - 1;
        while (l > lo && c.t[l] == c.t[c.n]) --l;
        return l;
    }
    if (u <= c.t[lo]) {
        int32_t l = lo;
        while (l < hi && c.t[l + 1] <= u) ++l;
        return l;
    }
    while (lo < hi) {  // invariant: t[lo] <= u < t[hi + 1]
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (c.t[mid] <= u) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// Homogeneous point and its first nd derivatives (nd <= 2) at u on span l,
// from the basis functions and their derivatives.
inline void eval_h(const Curve &c, int32_t l, double u, int nd, V4 *out) {
    const int p = c.k - 1;
    double ndu[kMaxOrder][kMaxOrder];
    double left[kMaxOrder], right[kMaxOrder];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - c.t[l + 1 - j];
        right[j] = c.t[l + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double tmp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
            ndu[r][j] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        ndu[j][j] = saved;
    }
    double ders[3][kMaxOrder];
    for (int j = 0; j <= p; ++j) ders[0][j] = ndu[j][p];
    const int top = nd < p ? nd : p;
    for (int r = 0; r <= p; ++r) {
        double a[2][kMaxOrder] = {};
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int kk = 1; kk <= top; ++kk) {
            double d = 0.0;
            const int rk = r - kk, pk = p - kk;
            if (r >= kk) {
                a[s2][0] = ndu[pk + 1][rk] != 0.0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? kk - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = ndu[pk + 1][rk + j] != 0.0
                               ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j]
                               : 0.0;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][kk] = ndu[pk + 1][r] != 0.0 ? -a[s1][kk - 1] / ndu[pk + 1][r] : 0.0;
                d += a[s2][kk] * ndu[r][pk];
            }
            ders[kk][r] = d;
            const int tmp = s1;
            s1 = s2;
            s2 = tmp;
        }
    }
    double f = static_cast<double>(p);
    for (int kk = 1; kk <= top; ++kk) {
        for (int j = 0; j <= p; ++j) ders[kk][j] *= f;
        f *= static_cast<double>(p - kk);
    }
    for (int kk = 0; kk <= nd; ++kk) {
        V4 s{0.0, 0.0, 0.0, 0.0};
        if (kk <= top) {
            for (int j = 0; j <= p; ++j) s = s + c.pole(l - p + j) * ders[kk][j];
        }
        out[kk] = s;
    }
}

// Geometric point and first nd derivatives (nd <= 2) at u.
inline void eval(const Curve &c, double u, int nd, V3 *out) {
    V4 h[3];
    eval_h(c, find_span(c, u), u, nd, h);
    const double w = h[0].w;
    const V3 p = h[0].xyz() / w;
    out[0] = p;
    if (nd >= 1) out[1] = (h[1].xyz() - p * h[1].w) / w;
    if (nd >= 2) out[2] = (h[2].xyz() - out[1] * (2.0 * h[1].w) - p * h[2].w) / w;
}

inline V3 point_at(const Curve &c, double u) {
    V3 out[1];
    eval(c, u, 0, out);
    return out[0];
}

// Homogeneous point and first derivative at u on span l by de Boor's
// triangle: the derivative is p (d_p - d_(p-1)) / (t[l+1] - t[l]) from the
// next-to-last level.
inline void point_tangent_h(const Curve &c, int32_t l, double u, V4 *h) {
    const int p = c.k - 1;
    V4 d[kMaxOrder];
    for (int j = 0; j <= p; ++j) d[j] = c.pole(l - p + j);
    for (int r = 1; r < p; ++r) {
        for (int j = p; j >= r; --j) {
            const int32_t i = l - p + j;
            const double a = (u - c.t[i]) / (c.t[i + p + 1 - r] - c.t[i]);
            d[j] = lerp(d[j - 1], d[j], a);
        }
    }
    const double span = c.t[l + 1] - c.t[l];
    const double a = (u - c.t[l]) / span;
    h[0] = lerp(d[p - 1], d[p], a);
    h[1] = (d[p] - d[p - 1]) * (static_cast<double>(p) / span);
}

// Speed |C'(u)| on a given span.
inline double speed_on(const Curve &c, int32_t l, double u) {
    V4 h[2];
    point_tangent_h(c, l, u, h);
    const double w = h[0].w;
    const V3 p = h[0].xyz() / w;
    return ((h[1].xyz() - p * h[1].w) / w).norm();
}

// True when the first k knots are equal (start clamped), resp. the last k.
inline bool clamped_start(const Curve &c) {
    for (int i = 1; i < c.k; ++i) {
        if (c.t[i] != c.t[0]) return false;
    }
    return true;
}
inline bool clamped_end(const Curve &c) {
    const int32_t m = c.n + c.k;
    for (int32_t i = m - c.k; i < m - 1; ++i) {
        if (c.t[i] != c.t[m - 1]) return false;
    }
    return true;
}

}  // namespace splinecore::detail

#endif  // SPLINECORE_SRC_BSPLINE_HPP
