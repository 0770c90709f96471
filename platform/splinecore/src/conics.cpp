// Conic analysis of rational quadratic curves: which conic carries the
// curve, its centre, semi-axes and axes.
#include <cmath>

#include "bspline.hpp"
#include "kmath.hpp"
#include "splinecore/splinecore.h"

using splinecore::detail::Curve;
using splinecore::detail::V3;
using splinecore::detail::V4;
namespace km = splinecore::detail::km;

namespace {

constexpr double kEps = 2.220446049250313e-16;
// Shape factors w1^2 / (w0 w2) this close to 1 are a parabola.
constexpr double kParabolaBand = 1e-12;

enum Kind { kParabola = 6, kHyperbola = 7, kEllipse = 8, kCircle = 9 };

// What one Bezier span says about its conic.
struct SpanConic {
    bool degenerate = false;  // collinear control points
    int kind = kEllipse;
    V3 centre{0, 0, 0};
    double a = 0.0, b = 0.0;  // semi-axes, a >= b
    V3 dir{0, 0, 0};          // unit direction of the a axis
    V3 normal{0, 0, 0};       // unit, turning direction of the span
    // Degenerate spans: the line and the extent along it.
    V3 origin{0, 0, 0};
    double lo = 0.0, hi = 0.0;
};

// Bezier form of span l of a quadratic: the blossoms f[a,a], f[a,b], f[b,b].
void bezier(const Curve &c, int32_t l, V4 h[3]) {
    const double a = c.t[l], b = c.t[l + 1];
    auto blossom = [&](double u1, double u2) {
        V4 q[2];
        for (int j = 0; j < 2; ++j) {
            const int32_t i = l - 1 + j;  // Q_i from P[i-1], P[i]
            const double den = c.t[i + 2] - c.t[i];
            const double al = den != 0.0 ? (u1 - c.t[i]) / den : 0.0;
            q[j] = c.pole(i - 1) * (1.0 - al) + c.pole(i) * al;
        }
        const double den = c.t[l + 1] - c.t[l];
        const double al = (u2 - c.t[l]) / den;
        return q[0] * (1.0 - al) + q[1] * al;
    };
    h[0] = blossom(a, a);
    h[1] = blossom(a, b);
    h[2] = blossom(b, b);
}

// Extent along a unit direction d of the degenerate rational quadratic
// (its points all lie on the line through o along d).
void extent(const V4 h[3], const V3 &o, const V3 &d, double *lo, double *hi) {
    const double w[3] = {h[0].w, h[1].w, h[2].w};
    double x[3];
    for (int i = 0; i < 3; ++i) x[i] = (h[i].xyz() - o * w[i]).dot(d);  // weighted coordinate
    auto val = [&](double t) {
        const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
        return (b0 * x[0] + b1 * x[1] + b2 * x[2]) / (b0 * w[0] + b1 * w[1] + b2 * w[2]);
    };
    *lo = std::fmin(val(0.0), val(1.0));
    *hi = std::fmax(val(0.0), val(1.0));
    // Critical points: N' D - N D' is a quadratic in t; interpolate it at
    // 0, 1/2, 1 and solve.
    auto g = [&](double t) {
        const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t), b2 = t * t;
        const double d0 = -2 * (1 - t), d1 = 2 - 4 * t, d2 = 2 * t;
        const double N = b0 * x[0] + b1 * x[1] + b2 * x[2], D = b0 * w[0] + b1 * w[1] + b2 * w[2];
        const double Nd = d0 * x[0] + d1 * x[1] + d2 * x[2], Dd = d0 * w[0] + d1 * w[1] + d2 * w[2];
        return Nd * D - N * Dd;
    };
    const double g0 = g(0.0), gh = g(0.5), g1 = g(1.0);
    // g(t) = g0 + c1 t + c2 t^2 through the three values.
    const double c2 = 2.0 * (g0 - 2.0 * gh + g1);
    const double c1 = g1 - g0 - c2;
    double coef[3] = {g0, c1, c2};
    int16_t deg = 2;
    while (deg >= 0 && coef[deg] == 0.0) --deg;
    if (deg < 1) return;
    double re[2], im[2];
    int32_t rc = BSSUCC;
    if (BSrpoly(&rc, coef, &deg, re, im) == 0) return;
    for (int i = 0; i < deg; ++i) {
        if (im[i] == 0.0 && re[i] > 0.0 && re[i] < 1.0) {
            const double v = val(re[i]);
            *lo = std::fmin(*lo, v);
            *hi = std::fmax(*hi, v);
        }
    }
}

bool analyse_span(const V4 h[3], double tol, SpanConic *out) {
    if (h[0].w == 0.0 || h[1].w == 0.0 || h[2].w == 0.0) return false;
    const V3 p0 = h[0].project(), p1 = h[1].project(), p2 = h[2].project();
    // Collinearity: the farthest pair of the three, and the third's
    // distance from their line.
    const V3 pts[3] = {p0, p1, p2};
    int ia = 0, ib = 1;
    double dmax = (p1 - p0).norm();
    if ((p2 - p0).norm() > dmax) {
        dmax = (p2 - p0).norm();
        ib = 2;
    }
    if ((p2 - p1).norm() > dmax) {
        dmax = (p2 - p1).norm();
        ia = 1;
        ib = 2;
    }
    const int ic = 3 - ia - ib;
    if (!(dmax > tol)) {  // a point
        out->degenerate = true;
        out->origin = p0;
        out->dir = V3{0, 0, 0};
        out->lo = out->hi = 0.0;
        return true;
    }
    const V3 d = (pts[ib] - pts[ia]) / dmax;
    const V3 off = pts[ic] - pts[ia];
    if ((off - d * off.dot(d)).norm() <= tol) {
        out->degenerate = true;
        out->origin = pts[ia];
        out->dir = d;
        extent(h, pts[ia], d, &out->lo, &out->hi);
        return true;
    }
    const double kappa = (h[1].w * h[1].w) / (h[0].w * h[2].w);
    V3 n = (p1 - p0).cross(p2 - p1);
    n = n / n.norm();
    out->normal = n;
    if (std::fabs(kappa - 1.0) <= kParabolaBand) {
        out->kind = kParabola;
        return true;
    }
    if (kappa > 1.0) {
        out->kind = kHyperbola;
        return true;
    }
    // Ellipse. Local frame at p1, scaled by s; barycentric coordinates of
    // the triangle p0 p1 p2 are affine in (x, y), and the conic is
    // tau1^2 - 4 kappa tau0 tau2 = 0.
    const double s = std::fmax((p0 - p1).norm(), (p2 - p1).norm());
    const V3 e1 = (p0 - p1) / (p0 - p1).norm();
    const V3 e2 = n.cross(e1);
    const double a1 = (p0 - p1).dot(e1) / s, a2 = (p0 - p1).dot(e2) / s;
    const double c1 = (p2 - p1).dot(e1) / s, c2 = (p2 - p1).dot(e2) / s;
    const double det = a1 * c2 - a2 * c1;
    const double al0 = c2 / det, be0 = -c1 / det;  // tau0 = al0 x + be0 y
    const double al2 = -a2 / det, be2 = a1 / det;  // tau2
    const double al1 = -al0 - al2, be1 = -be0 - be2;  // tau1 = 1 + al1 x + be1 y
    const double k4 = 4.0 * kappa;
    double A = al1 * al1 - k4 * al0 * al2;
    double B = 2.0 * al1 * be1 - k4 * (al0 * be2 + be0 * al2);
    double C = be1 * be1 - k4 * be0 * be2;
    double D = 2.0 * al1, E = 2.0 * be1, F = 1.0;
    if (A + C < 0.0) {
        A = -A;
        B = -B;
        C = -C;
        D = -D;
        E = -E;
        F = -F;
    }
    const double sdet = A * C - 0.25 * B * B;
    if (!(sdet > 0.0)) return false;  // rounding pushed it out of the ellipses
    // Centre: [A B/2; B/2 C] c = -(D, E)/2.
    const double cx = (-0.5 * D * C + 0.25 * E * B) / sdet;
    const double cy = (-0.5 * E * A + 0.25 * D * B) / sdet;
    const double Fc = F + 0.5 * (D * cx + E * cy);
    if (!(Fc < 0.0)) return false;
    const double mean = 0.5 * (A + C);
    const double rad = km::hypot(0.5 * (A - C), 0.5 * B);
    const double lbig = mean + rad;
    const double lsmall = sdet / lbig;  // product of the eigenvalues over the larger
    const double th = 0.5 * km::atan2(B, A - C);  // eigenvector of lbig
    const double dx = -km::sin(th), dy = km::cos(th);  // major axis
    out->centre = p1 + (e1 * cx + e2 * cy) * s;
    out->a = std::sqrt(-Fc / lsmall) * s;
    out->b = std::sqrt(-Fc / lbig) * s;
    V3 dir = e1 * dx + e2 * dy;
    if ((p0 - out->centre).dot(dir) < 0.0) dir = dir * -1.0;
    out->dir = dir;
    // Semi-axes equal within the tolerance (or within the rounding of the
    // analysis, 64 ulps of the radius) make a circle.
    out->kind = (out->a - out->b) <= tol + 64.0 * kEps * out->a ? kCircle : kEllipse;
    if (out->kind == kCircle) {
        const V3 r0 = p0 - out->centre;
        out->dir = r0 / r0.norm();
        const double r = 0.5 * (out->a + out->b);
        out->a = r;
        out->b = r;
    }
    return true;
}

}  // namespace

extern "C" {

void BSconicprp(const BspCurve *curve, int32_t *kind, Point3 *centre, double *semi_axis1,
                double *semi_axis2, Point3 *normal, Point3 *axis_dir, Point3 *axis_end,
                Point3 *axis_end_again, Point3 *minor_end, Point3 *start, int32_t *rc) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve)) {
        *rc = BSINARG;
        return;
    }
    if (curve->order != 3) {
        *rc = BSNOTCONIC;
        return;
    }
    const Curve c = Curve::of(*curve);
    const double tol = BSgetpars()->dist_tol;
    SpanConic first;
    bool have = false;
    double lo = 0.0, hi = 0.0;
    for (int32_t l = 2; l < c.n; ++l) {
        if (!(c.t[l + 1] > c.t[l])) continue;
        V4 h[3];
        bezier(c, l, h);
        SpanConic sc;
        if (!analyse_span(h, tol, &sc)) {
            *rc = BSNOTCONIC;
            return;
        }
        if (!have) {
            first = sc;
            have = true;
            lo = sc.lo;
            hi = sc.hi;
            continue;
        }
        // Every span must carry the same conic.
        if (sc.degenerate != first.degenerate) {
            *rc = BSNOTCONIC;
            return;
        }
        if (first.degenerate) {
            // Same line: both direction and offset agree (a point span
            // agrees with any line through it).
            const V3 d = first.dir.norm() > 0.0 ? first.dir : sc.dir;
            if (d.norm() > 0.0) {
                if (first.dir.norm() == 0.0) {
                    first.dir = d;
                    lo = hi = 0.0;
                }
                const V3 off = sc.origin - first.origin;
                if ((off - d * off.dot(d)).norm() > tol) {
                    *rc = BSNOTCONIC;
                    return;
                }
                if (sc.dir.norm() > 0.0 && sc.dir.cross(d).norm() * std::fmax(sc.hi - sc.lo, 1.0) > tol) {
                    *rc = BSNOTCONIC;
                    return;
                }
                const double shift = off.dot(d);
                const double sgn = sc.dir.norm() > 0.0 && sc.dir.dot(d) < 0.0 ? -1.0 : 1.0;
                const double l1 = shift + sgn * sc.lo, l2 = shift + sgn * sc.hi;
                lo = std::fmin(lo, std::fmin(l1, l2));
                hi = std::fmax(hi, std::fmax(l1, l2));
            }
            continue;
        }
        if (sc.kind == kParabola || sc.kind == kHyperbola || first.kind == kParabola ||
            first.kind == kHyperbola) {
            if (sc.kind != first.kind) {
                *rc = BSNOTCONIC;
                return;
            }
            continue;
        }
        const double ctol = tol + 64.0 * kEps * first.a;
        bool same = (sc.centre - first.centre).norm() <= ctol && std::fabs(sc.a - first.a) <= ctol &&
                    std::fabs(sc.b - first.b) <= ctol &&
                    sc.normal.cross(first.normal).norm() * first.a <= ctol;
        if (same && first.kind == kEllipse && sc.kind == kEllipse) {
            // Axis ends agree up to the sign of the direction.
            const V3 e1 = first.dir * first.a, e2 = sc.dir * sc.a;
            same = std::fmin((e1 - e2).norm(), (e1 + e2).norm()) <= ctol;
        }
        if (!same) {
            *rc = BSNOTCONIC;
            return;
        }
    }
    if (!have) {
        *rc = BSINARG;
        return;
    }
    const V3 p_start = c.geo(0);
    if (!first.degenerate && (first.kind == kParabola || first.kind == kHyperbola)) {
        *kind = first.kind;
        *rc = BSNOTELLIPSE;
        return;
    }
    V3 cen, dir, nrm{0, 0, 0};
    double a = 0.0, b = 0.0;
    int32_t k = kEllipse;
    if (first.degenerate) {
        dir = first.dir;
        cen = first.origin + dir * (0.5 * (lo + hi));
        a = 0.5 * (hi - lo);
        b = 0.0;
        if (dir.norm() == 0.0) cen = first.origin;
    } else {
        cen = first.centre;
        dir = first.dir;
        nrm = first.normal;
        a = first.a;
        b = first.b;
        k = first.kind;
        if (k == kCircle) {
            const V3 r0 = p_start - cen;
            const double l0 = r0.norm();
            if (l0 > 0.0) dir = r0 / l0;
        }
    }
    const V3 aend = cen + dir * a;
    const V3 bend = cen + nrm.cross(dir) * b;
    *kind = k;
    *centre = cen.pt();
    *semi_axis1 = a;
    *semi_axis2 = b;
    if (normal != nullptr) *normal = nrm.pt();
    if (axis_dir != nullptr) *axis_dir = dir.pt();
    if (axis_end != nullptr) *axis_end = aend.pt();
    if (axis_end_again != nullptr) *axis_end_again = aend.pt();
    if (minor_end != nullptr) *minor_end = bend.pt();
    if (start != nullptr) *start = p_start.pt();
}

}  // extern "C"
