// Local frames, point transforms between frames, placing a curve in world
// space, and the normalisation of a rational curve's end weights.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "bspline.hpp"
#include "splinecore/splinecore.h"

using splinecore::detail::Curve;
using splinecore::detail::V3;

namespace {

constexpr double kEps = 2.220446049250313e-16;

// A length that counts as zero: below the kernel's zero length, or below
// 64 ulps of the magnitude it was formed from.
bool negligible(double len, double scale) {
    return !(len > BSgetpars()->zero_length) || !(len > 64.0 * kEps * scale);
}

V3 row(const double *f, int i) { return {f[3 * i], f[3 * i + 1], f[3 * i + 2]}; }

}  // namespace

extern "C" {

int16_t BSlocalcord(int32_t *rc, const Point3 *origin, const Point3 *xpt, const Point3 *ypt,
                    const int16_t *flag, double *frame) {
    *rc = BSSUCC;
    const V3 o = V3::of(*origin);
    const V3 dx = V3::of(*xpt) - o, dy = V3::of(*ypt) - o;
    if (!o.finite() || !dx.finite() || !dy.finite()) {
        *rc = BSINARG;
        return 0;
    }
    const bool x_first = *flag != 0;
    const V3 a = x_first ? dx : dy;  // the axis kept exactly
    const V3 b = x_first ? dy : dx;
    const double la = a.norm();
    if (negligible(la, 1.0)) {
        *rc = BSDGENRAT;
        return 0;
    }
    const V3 ua = a / la;
    const V3 perp = b - ua * b.dot(ua);
    const double lp = perp.norm();
    if (negligible(lp, b.norm())) {
        *rc = BSDGENRAT;
        return 0;
    }
    const V3 ub = perp / lp;
    const V3 ex = x_first ? ua : ub;
    const V3 ey = x_first ? ub : ua;
    const V3 ez = ex.cross(ey);
    const double f[9] = {ex.x, ex.y, ex.z, ey.x, ey.y, ey.z, ez.x, ez.y, ez.z};
    std::memcpy(frame, f, sizeof f);
    return 1;
}

int16_t BSptoldtnw(int32_t *rc, const Point3 *origin, const double *frame, const double *scale,
                   const Point3 *point, Point3 *result) {
    *rc = BSSUCC;
    if (!(*scale != 0.0) || !std::isfinite(*scale)) {
        *rc = BSINARG;
        return 0;
    }
    const V3 d = V3::of(*point) - V3::of(*origin);
    const Point3 r{row(frame, 0).dot(d) / *scale, row(frame, 1).dot(d) / *scale,
                   row(frame, 2).dot(d) / *scale};
    *result = r;
    return 1;
}

int16_t BSptnwtold(int32_t *rc, const Point3 *origin, const double *frame, const double *scale,
                   const Point3 *point, Point3 *result) {
    *rc = BSSUCC;
    if (!std::isfinite(*scale)) {
        *rc = BSINARG;
        return 0;
    }
    const V3 l = V3::of(*point) * *scale;
    const V3 w = V3::of(*origin) + row(frame, 0) * l.x + row(frame, 1) * l.y + row(frame, 2) * l.z;
    *result = w.pt();
    return 1;
}

int16_t BScvntoo(int32_t *rc, const Point3 *origin, const Point3 axes[3], const double *scale,
                 const BspCurve *curve, BspCurve *result) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve) || !std::isfinite(*scale)) {
        *rc = BSINARG;
        return 0;
    }
    const V3 o = V3::of(*origin), ax = V3::of(axes[0]), ay = V3::of(axes[1]), az = V3::of(axes[2]);
    if (!o.finite() || !ax.finite() || !ay.finite() || !az.finite()) {
        *rc = BSINARG;
        return 0;
    }
    const int32_t n = curve->pole_count;
    const bool rational = curve->is_rational != 0;
    for (int32_t i = 0; i < n; ++i) {
        const V3 p = V3::of(curve->poles[i]);  // weighted: w x, w y, w z
        const double w = rational ? curve->weights[i] : 1.0;
        const V3 q = o * w + (ax * p.x + ay * p.y + az * p.z) * *scale;
        result->poles[i] = q.pt();
    }
    if (result != curve) {
        std::memmove(result->knots, curve->knots,
                     sizeof(double) * static_cast<size_t>(curve->order + n));
        if (rational) std::memmove(result->weights, curve->weights, sizeof(double) * static_cast<size_t>(n));
        result->order = curve->order;
        result->is_periodic = curve->is_periodic != 0 ? 1 : 0;
        result->is_nonuniform = curve->is_nonuniform != 0 ? 1 : 0;
        result->pole_count = n;
        result->knot_count = curve->order + n;
        result->is_rational = rational ? 1 : 0;
        result->is_planar = curve->is_planar != 0 ? 1 : 0;
        result->is_closed = curve->is_closed != 0 ? 1 : 0;
        result->boundary_count = 0;
    }
    return 1;
}

void BSchgcvewts(const BspCurve *curve, BspCurve *result, int32_t *rc) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve)) {
        *rc = BSINARG;
        return;
    }
    const Curve c = Curve::of(*curve);
    const int32_t n = c.n;
    const int k = c.k, p = k - 1;
    const int32_t m = n + k;
    const bool rational = curve->is_rational != 0;
    double lambda = 1.0;
    if (rational) {
        const double w0 = curve->weights[0], wn = curve->weights[n - 1];
        if (w0 != wn && (!splinecore::detail::clamped_start(c) || !splinecore::detail::clamped_end(c))) {
            *rc = BSINARG;  // the end weights of an unclamped curve are not its end values
            return;
        }
        lambda = splinecore::detail::km::pow(wn / w0, 1.0 / static_cast<double>(p));
        if (!std::isfinite(lambda) || !(lambda > 0.0)) {
            *rc = BSINARG;
            return;
        }
    }
    // Copy the curve first (in place when result is curve).
    if (result != curve) {
        std::memmove(result->poles, curve->poles, sizeof(Point3) * static_cast<size_t>(n));
        std::memmove(result->knots, curve->knots, sizeof(double) * static_cast<size_t>(m));
        if (rational) std::memmove(result->weights, curve->weights, sizeof(double) * static_cast<size_t>(n));
        result->order = curve->order;
        result->is_periodic = curve->is_periodic != 0 ? 1 : 0;
        result->is_nonuniform = curve->is_nonuniform != 0 ? 1 : 0;
        result->pole_count = n;
        result->knot_count = m;
        result->is_rational = rational ? 1 : 0;
        result->is_planar = curve->is_planar != 0 ? 1 : 0;
        result->is_closed = curve->is_closed != 0 ? 1 : 0;
        result->boundary_count = 0;
    }
    if (!rational) return;
    const double a = c.umin(), b = c.umax(), len = b - a;
    double *t = result->knots;
    double *w = result->weights;
    Point3 *P = result->poles;
    if (lambda != 1.0) {
        // Mobius reparametrisation fixing the range: with mu = (u - a)/len,
        // the new parameter sigma satisfies mu = sigma / (lambda + (1 -
        // lambda) sigma). Knots move to sigma(t); weight i is multiplied by
        // prod_{j=1..p} D(sigma[i+j]), D(sigma) = lambda + (1 - lambda) sigma.
        auto sigma = [&](double u) {
            if (u == a) return 0.0;
            if (u == b) return 1.0;
            const double mu = (u - a) / len;
            return mu * lambda / (1.0 - mu + mu * lambda);
        };
        for (int32_t i = 0; i < n; ++i) {
            double f = 1.0;
            for (int j = 1; j <= p; ++j) f *= lambda + (1.0 - lambda) * sigma(t[i + j]);
            w[i] *= f;
            P[i] = Point3{P[i].x * f, P[i].y * f, P[i].z * f};
        }
        for (int32_t i = 0; i < m; ++i) {
            const double sg = sigma(t[i]);
            t[i] = sg == 0.0 ? a : (sg == 1.0 ? b : a + sg * len);
        }
    }
    // One common factor takes the first weight to 1 (geometry unchanged).
    const double g = 1.0 / w[0];
    for (int32_t i = 0; i < n; ++i) {
        w[i] *= g;
        P[i] = Point3{P[i].x * g, P[i].y * g, P[i].z * g};
    }
    // Rounding may leave the last weight a few ulps from 1: divide its pole
    // by it so the end point keeps its place.
    for (int32_t i : {int32_t{0}, n - 1}) {
        const double wl = w[i];
        P[i] = Point3{P[i].x / wl, P[i].y / wl, P[i].z / wl};
        w[i] = 1.0;
    }
}

}  // extern "C"
