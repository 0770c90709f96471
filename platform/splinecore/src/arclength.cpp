// Arc length by adaptive Gauss-Kronrod quadrature of the speed, span by
// span; the midpoint at half the arc length; the control-polygon length.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bspline.hpp"
#include "splinecore/splinecore.h"

using splinecore::detail::Curve;
using splinecore::detail::V3;

namespace {

// Gauss-Kronrod 7/15 nodes and weights on [-1, 1].
constexpr double kXk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                           0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                           0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                           0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
constexpr double kWk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                           0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                           0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                           0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kWg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                           0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Scale of QUADPACK's estimate for a smooth integrand, resasc min(1,
// (s |K15 - G7| / resasc)^1.5): with s = 200 it holds the requested
// tolerance on every curve tried; a smaller s (50, or |K15 - G7| taken as
// the estimate where that is smaller) left errors of twice the tolerance on
// a cubic whose spans differ by five orders of magnitude in length.
constexpr double kSmoothScale = 200.0;

// Smallest relative tolerance honoured (100 ulps).
constexpr double kTolFloor = 100.0 * 2.220446049250313e-16;

// Deepest bisection of one span; 2^-40 of a span is far below any knot
// spacing a curve can resolve.
constexpr int kMaxDepth = 40;
// Budget of integrand evaluations for one call (each panel costs 15), plus
// an allowance for each knot span, so that curves of very many spans (long
// polylines, a panel or two a span) are measured in full.
constexpr long kMaxEvals = 2000000;
constexpr long kEvalsPerSpan = 300;

// The speed |C'(u)| on one knot span, for many u: the span's poles and the
// reciprocals of the knot differences of de Boor's triangle are taken once,
// so each evaluation is multiplications and additions and the one square
// root (and, for a rational curve, one division by the weight).
struct SpanSpeed {
    int p = 0;
    bool rational = false;
    double t0 = 0.0;        // t[l]
    double inv_span = 0.0;  // 1 / (t[l+1] - t[l])
    splinecore::detail::V4 d0[splinecore::detail::kMaxOrder];
    double lo[splinecore::detail::kMaxOrder][splinecore::detail::kMaxOrder];   // t[i] of level r, index j
    double inv[splinecore::detail::kMaxOrder][splinecore::detail::kMaxOrder];  // 1 / (t[i+p+1-r] - t[i])

    SpanSpeed(const Curve &c, int32_t l) {
        p = c.k - 1;
        rational = c.w != nullptr;
        for (int j = 0; j <= p; ++j) d0[j] = c.pole(l - p + j);
        for (int r = 1; r < p; ++r) {
            for (int j = p; j >= r; --j) {
                const int32_t i = l - p + j;
                lo[r][j] = c.t[i];
                inv[r][j] = 1.0 / (c.t[i + p + 1 - r] - c.t[i]);
            }
        }
        t0 = c.t[l];
        inv_span = 1.0 / (c.t[l + 1] - c.t[l]);
    }

    double operator()(double u) const {
        using splinecore::detail::V4;
        V4 d[splinecore::detail::kMaxOrder];
        for (int j = 0; j <= p; ++j) d[j] = d0[j];
        for (int r = 1; r < p; ++r) {
            for (int j = p; j >= r; --j) d[j] = splinecore::detail::lerp(d[j - 1], d[j], (u - lo[r][j]) * inv[r][j]);
        }
        const V4 tan = (d[p] - d[p - 1]) * (static_cast<double>(p) * inv_span);
        if (!rational) return tan.xyz().norm();
        const V4 pt = splinecore::detail::lerp(d[p - 1], d[p], (u - t0) * inv_span);
        const double w = pt.w;
        const V3 geo = pt.xyz() / w;
        return ((tan.xyz() - geo * tan.w) / w).norm();
    }
};

struct Integrator {
    const SpanSpeed &speed;
    double rel_tol;
    long evals = 0;
    long budget = kMaxEvals;
    bool exhausted = false;

    // K15 on [a, b] with QUADPACK's error estimate: |K15 - G7| scaled by
    // (kSmoothScale |K15 - G7| / resasc)^1.5 when that is below 1 (the
    // Kronrod result is then far better than the difference suggests), and
    // never below 50 ulps of the integral of |f|.
    double panel(double a, double b, double *err) {
        const double h = 0.5 * (b - a), m = 0.5 * (a + b);
        double f1v[7], f2v[7];
        const double fc = speed(m);
        double k15 = fc * kWk[7], g7 = fc * kWg[3], kabs = std::fabs(k15);
        for (int j = 0; j < 7; ++j) {
            const double dx = h * kXk[j];
            const double f1 = speed(m - dx);
            const double f2 = speed(m + dx);
            f1v[j] = f1;
            f2v[j] = f2;
            k15 += kWk[j] * (f1 + f2);
            kabs += kWk[j] * (std::fabs(f1) + std::fabs(f2));
            if (j % 2 == 1) g7 += kWg[j / 2] * (f1 + f2);
        }
        evals += 15;
        const double mean = 0.5 * k15;
        double asc = kWk[7] * std::fabs(fc - mean);
        for (int j = 0; j < 7; ++j) asc += kWk[j] * (std::fabs(f1v[j] - mean) + std::fabs(f2v[j] - mean));
        const double ah = std::fabs(h);
        double e = std::fabs((k15 - g7) * h);
        asc *= ah;
        if (asc != 0.0 && e != 0.0) {
            const double q = kSmoothScale * e / asc;
            e = asc * std::fmin(1.0, q * std::sqrt(q));  // q^1.5 in correctly rounded operations
        }
        e = std::fmax(e, 50.0 * 2.220446049250313e-16 * kabs * ah);
        if (!std::isfinite(k15)) e = k15;  // NaN or infinite: not accepted below
        *err = e;
        return k15 * h;
    }

    double adapt(double a, double b, double whole, double err, int depth) {
        // A panel that is not finite (a speed of NaN or infinity, as on a
        // span of subnormal width) cannot be refined into anything better.
        if (!std::isfinite(whole) || std::isnan(err)) {
            exhausted = true;
            return whole;
        }
        if (err <= rel_tol * std::fabs(whole) || err <= 1e-300 || depth >= kMaxDepth) {
            if (!std::isfinite(whole)) exhausted = true;
            if (depth >= kMaxDepth && err > rel_tol * std::fabs(whole)) exhausted = true;
            return whole;
        }
        if (evals > budget) {
            exhausted = true;
            return whole;
        }
        const double m = 0.5 * (a + b);
        double e1 = 0.0, e2 = 0.0;
        const double l1 = panel(a, m, &e1), l2 = panel(m, b, &e2);
        // The refined halves are far more accurate than the estimate: K15's
        // true error is a small power of |K15 - G7|, so splitting the budget
        // per half keeps the total within the relative tolerance.
        return adapt(a, m, l1, e1, depth + 1) + adapt(m, b, l2, e2, depth + 1);
    }
};

// Length of the curve over [a, b] (a <= b inside the range). False when the
// evaluation budget ran out. *evals counts the evaluations spent so far: the
// budget is shared by all spans and by all lengths one call of the kernel
// takes.
bool length(const Curve &c, double a, double b, double rel_tol, double *out, long *evals_used) {
    double total = 0.0;
    bool ok = true;
    long evals = *evals_used;
    // In 64 bits and clamped to long, which has 32 bits on some platforms.
    const int64_t wanted = kMaxEvals + kEvalsPerSpan * (static_cast<int64_t>(c.n) - c.k + 1);
    const long budget = static_cast<long>(std::min<int64_t>(wanted, std::numeric_limits<long>::max()));
    for (int32_t l = c.k - 1; l < c.n; ++l) {
        const double lo = std::fmax(a, c.t[l]), hi = std::fmin(b, c.t[l + 1]);
        if (!(hi > lo)) continue;
        const SpanSpeed sp(c, l);
        Integrator in{sp, rel_tol, evals, budget};
        double err = 0.0;
        const double whole = in.panel(lo, hi, &err);
        total += in.adapt(lo, hi, whole, err, 0);
        evals = in.evals;
        if (in.exhausted) ok = false;
    }
    *evals_used = evals;
    *out = total;
    return ok;
}

double rel_tolerance() {
    const double t = BSgetpars()->arclen_tol;
    // The error estimate never drops below 50 ulps of a panel's value, so
    // a tolerance under 100 ulps (2.2e-14) asks for what rounding makes
    // unreachable: it counts as 100 ulps, the best the quadrature delivers.
    return std::fmax(t, kTolFloor);
}

}  // namespace

extern "C" {

int16_t BSarclength(int32_t *rc, const BspCurve *curve, const double *start, const double *end,
                    double *len) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve) || !std::isfinite(*start) || !std::isfinite(*end)) {
        *rc = BSINARG;
        return 0;
    }
    const Curve c = Curve::of(*curve);
    double a = std::fmin(*start, *end), b = std::fmax(*start, *end);
    double ktol = 0.0;
    int32_t krc = BSSUCC;
    BScvkttol2(curve->order, curve->knots, curve->pole_count, curve->poles, c.w, &ktol, &krc);
    if (a < c.umin() - ktol || b > c.umax() + ktol) {
        *rc = BSOUTRANGE;
        return 0;
    }
    a = std::fmax(a, c.umin());
    b = std::fmin(b, c.umax());
    double out = 0.0;
    long evals = 0;
    if (!length(c, a, b, rel_tolerance(), &out, &evals)) {
        *rc = BSNOCONV;
        return 0;
    }
    *len = out;
    return 1;
}

void BScvmidpt(const BspCurve *curve, double *par, Point3 *point, int32_t *rc) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve)) {
        *rc = BSINARG;
        return;
    }
    const Curve c = Curve::of(*curve);
    const double tol = rel_tolerance();
    double total = 0.0;
    long evals = 0;
    if (!length(c, c.umin(), c.umax(), tol, &total, &evals)) {
        *rc = BSNOCONV;
        return;
    }
    evals = 0;  // one more budget for the whole search below, not one per length
    const double half = 0.5 * total;
    double u = 0.5 * (c.umin() + c.umax());
    if (total > 0.0) {
        // The span that holds the half length, then a safeguarded Newton
        // iteration on s(u) - half, s' = speed, inside that span.
        double acc = 0.0;
        int32_t span = c.k - 1;
        double lo = c.umin(), hi = c.umax();
        for (int32_t l = c.k - 1; l < c.n; ++l) {
            if (!(c.t[l + 1] > c.t[l])) continue;
            double sl = 0.0;
            (void)length(c, c.t[l], c.t[l + 1], tol, &sl, &evals);
            span = l;
            lo = c.t[l];
            hi = c.t[l + 1];
            if (acc + sl >= half) break;
            acc += sl;
        }
        const double target = half - acc;  // length to cover inside [lo, hi]
        double a = lo, b = hi;
        u = 0.5 * (lo + hi);
        constexpr int kMaxIter = 100;
        for (int it = 0; it < kMaxIter; ++it) {
            double s = 0.0;
            (void)length(c, lo, u, tol, &s, &evals);
            const double f = s - target;
            if (std::fabs(f) <= tol * total) break;
            if (f > 0.0) {
                b = u;
            } else {
                a = u;
            }
            const double v = splinecore::detail::speed_on(c, span, u);
            double next = v > 0.0 ? u - f / v : 0.5 * (a + b);
            if (!(next > a && next < b)) next = 0.5 * (a + b);
            if (next == u || b - a <= 4.0 * 2.220446049250313e-16 * std::fmax(std::fabs(a), std::fabs(b))) {
                u = next;
                break;
            }
            u = next;
        }
    }
    *par = u;
    *point = splinecore::detail::point_at(c, u).pt();
}

void BScumdist(int32_t *rc, const int32_t *count, const Point3 *poles, const double *weights,
               double *length_out) {
    *rc = BSSUCC;
    const int32_t n = *count;
    if (n < 1 || poles == nullptr) {
        *rc = BSINARG;
        return;
    }
    auto at = [&](int32_t i) {
        V3 p = V3::of(poles[i]);
        if (weights != nullptr) p = p / weights[i];
        return p;
    };
    for (int32_t i = 0; i < n; ++i) {
        if ((weights != nullptr && weights[i] == 0.0) || !at(i).finite()) {
            *rc = BSINARG;
            return;
        }
    }
    double sum = 0.0;
    for (int32_t i = 1; i < n; ++i) sum += (at(i) - at(i - 1)).norm();
    *length_out = sum;
}

}  // extern "C"
