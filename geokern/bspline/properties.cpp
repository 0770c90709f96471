// Curve properties: arc lengths through the kernel, whether the poles lie
// in a plane, and the ellipse that carries a rational quadratic span.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/elem.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

#include "bspline/curve_detail.hpp"
#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::add;
using geokern::detail::curve_header_ok;
using geokern::detail::dot;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::norm2;
using geokern::detail::scale;
using geokern::detail::sub;
using geokern::detail::u_max_of;
using geokern::detail::u_min_of;

// The kernel's arc-length tolerance, parameter number 15 of BSgetpars()->
constexpr int32_t kArcLengthParam = BSPAR_ARCLEN_TOL;

// Geometric poles are tested against the plane in batches of this many,
// copied to the stack, so the caller's weighted poles are never touched.
constexpr int32_t kPlaneBatch = 64;

// Below this squared middle weight the span has no usable conic: its
// geometric middle pole would be a division by (almost) zero.
constexpr double kMinMiddleWeight2 = 1.0e-15;
// |4k - 1| below this is a parabola (k = w0 w2 / (4 w1^2) = 1/4), which has
// no centre.
constexpr double kParabolaTol = 1.0e-10;
// The two eigenvalues are taken as one double root when the discriminant's
// relative size |1 - c2 / (c1^2 / 4)| is not above this.
constexpr double kDoubleRootTol = 1.0e-10;

// The rational quadratic span: room for one Bezier piece.
constexpr int kSpanPoles = 3;

// The length of the control polygon, an upper bound of the arc length over
// any part of the curve (a B-spline crosses no plane more often than its
// control polygon does). False when the kernel refuses the poles.
bool polygon_length(const BspCurve &c, double &len) noexcept {
    int32_t rc = BSSUCC;
    const int32_t n = c.pole_count;
    BScumdist(&rc, &n, c.poles, c.is_rational != 0 ? c.weights : nullptr, &len);
    return rc == BSSUCC;
}

}  // namespace

extern "C" {

// The kernel's arc length is relative (error <= rel L), the caller's
// tolerance absolute (error <= tol). With L bounded by the control polygon
// length Lp, rel = tol / Lp always meets tol; the call is made with rel.
// Afterwards the kernel keeps a raised tolerance, never a lowered one, and
// never one above tol itself: a short curve (Lp < 1) must not leave every
// later arc length of the process coarser than any caller asked for.
int16_t MAbcarclen(StatusWord *st, const BspCurve *curve, const double *tol, const double * /*unused*/,
                   const double *u_end, double *length) {
    Frame f(st);
    // A record the kernel would refuse; checked here because u_min and the
    // control polygon are read first.
    if (!curve_header_ok(*curve)) return f.set(MAFAIL).own_flag(false);
    double bound = 0.0;
    if (!polygon_length(*curve, bound)) return f.set(MAFAIL).own_flag(false);

    const double current = BSgetpars()->arclen_tol;
    const double asked = *tol;
    double after = current;
    bool changed = false;
    if (bound > 0.0 && !std::isnan(asked)) {
        const double rel = std::max(asked, 0.0) / bound;
        if (rel != current) {
            int32_t rc = BSSUCC;
            BSchangepar(&rc, kArcLengthParam, rel);
            if (rc != BSSUCC) return f.set(MAFAIL).own_flag(false);
            changed = true;
            after = std::max(current, std::min(rel, asked));
        }
    }

    int32_t rc = BSSUCC;
    const double u0 = u_min_of(*curve);
    double len = 0.0;
    const bool ok = BSarclength(&rc, curve, &u0, u_end, &len) != 0;
    if (changed && BSgetpars()->arclen_tol != after) {
        int32_t rc2 = BSSUCC;
        BSchangepar(&rc2, kArcLengthParam, after);
    }
    if (rc != BSSUCC || !ok) return f.set(MAFAIL).own_flag(false);
    *length = len;
    return f.own_flag(true);
}

int16_t MAbctotlen(StatusWord *st, const BspCurve *curve, const double *tol, const double *unused,
                   double *length) {
    Frame f(st);
    if (!curve_header_ok(*curve)) return f.set(MAFAIL).own_flag(false);
    const double u1 = u_max_of(*curve);
    StatusWord local = MASUCC;
    const bool ok = MAbcarclen(&local, curve, tol, unused, &u1, length) != 0;
    if (!ok) f.set(MAFAIL);
    return f.own_flag(ok);
}

int16_t MAbcinpl(StatusWord *st, const BspCurve *curve, const PlaneRec *plane, const double *tol, int16_t *rel) {
    Frame f(st);
    const int32_t n = curve->pole_count;
    if (curve->is_rational == 0 || n <= 0) {
        const PointSeq seq{n, curve->poles};
        (void)MApyinpl(f.word(), &seq, plane, tol, rel);
        return f.always_true();
    }
    // The geometric poles, batch by batch; the first batch with a pole off
    // the plane (or a failure) ends the test.
    Point3 batch[kPlaneBatch];
    *rel = 1;
    for (int32_t start = 0; start < n; start += kPlaneBatch) {
        const int32_t m = std::min(kPlaneBatch, n - start);
        for (int32_t i = 0; i < m; ++i) {
            const double w = curve->weights[start + i];
            batch[i] = scale(curve->poles[start + i], 1.0 / w);
        }
        const PointSeq seq{m, batch};
        if (MApyinpl(f.word(), &seq, plane, tol, rel) == 0 || *rel != 1) break;
    }
    return f.always_true();
}

// The conic of the rational Bezier span with weights w0, w1, w2 and
// geometric control points P0, P1, P2. With k = w0 w2 / (4 w1^2),
// a = P0 - P1, b = P2 - P1, the centre is P1 + f (a + b), f = 2k / (4k - 1);
// the squared inverse semi-axes scaled by f det (det = |a|^2 |b|^2 -
// (a.b)^2) are the roots of L^2 + c1 L + c2 with c1 = -2 (k s + a.b),
// s = |a - b|^2, c2 = (4k - 1) det.
int16_t MAbcelprops(StatusWord *st, const BspCurve *curve, Point3 *centre, double *semi_major,
                    double *semi_minor, Point3 *axis_point) {
    Frame f(st);
    if (curve->is_rational == 0 || curve->order != kSpanPoles) return f.set(MAFAIL).own_flag(false);

    Point3 poles[kSpanPoles];
    double knots[2 * kSpanPoles];
    double weights[kSpanPoles];
    BspCurve span{};
    span.poles = poles;
    span.knots = knots;
    span.weights = weights;
    StatusWord local = MASUCC;
    double next = 0.0;
    if (!curve_header_ok(*curve)) return f.set(MAFAIL).own_flag(false);
    const double u0 = u_min_of(*curve);
    if (MAbcbezsplit(&local, curve, &u0, &span, &next) == 0) return f.set(MAFAIL).own_flag(false);

    const double w0 = weights[0];
    const double w1 = weights[1];
    const double w2 = weights[2];
    if (w1 * w1 <= kMinMiddleWeight2) return f.set(MAFAIL).own_flag(false);
    if (is_exact_zero(w0) || is_exact_zero(w2)) return f.set(MAFAIL).own_flag(false);
    const Point3 p0 = scale(poles[0], 1.0 / w0);
    const Point3 p1 = scale(poles[1], 1.0 / w1);
    const Point3 p2 = scale(poles[2], 1.0 / w2);

    const double k = w0 * w2 / (4.0 * w1 * w1);
    const Point3 a = sub(p0, p1);
    const Point3 b = sub(p2, p1);
    const double aa = norm2(a);
    const double ab = dot(a, b);
    const double bb = norm2(b);
    const double det = aa * bb - ab * ab;
    const double s = aa + bb - 2.0 * ab;
    const double m = 4.0 * k - 1.0;
    if (!(std::fabs(m) >= kParabolaTol)) return f.set(MAFAIL).own_flag(false);

    const double fc = 2.0 * k / m;
    const Point3 c = add(p1, scale(add(a, b), fc));
    *centre = c;
    if (is_exact_zero(aa) && is_exact_zero(bb)) {
        *semi_major = 0.0;
        *semi_minor = 0.0;
        *axis_point = p0;
        f.set(MADGNRT);
        return f.own_flag(true);
    }

    const double c1 = -2.0 * (k * s + ab);
    const double c2 = m * det;
    const double half_c1_2 = c1 * c1 / 4.0;
    // A zero c1 leaves only c2 to decide: a double root at 0 or two roots
    // of opposite sign (or none).
    const bool distinct = is_exact_zero(half_c1_2) ? !is_exact_zero(c2)
                                                   : std::fabs(1.0 - c2 / half_c1_2) > kDoubleRootTol;
    double lmin = -c1 / 2.0;
    double lmax = lmin;
    if (distinct) {
        const int16_t degree = 2;
        const double poly[3] = {1.0, c1, c2};
        double roots[2] = {0.0, 0.0};
        int16_t found = 0;
        local = MASUCC;
        if (MArpoly(&local, &degree, poly, &found, roots) == 0) return f.set(MAFAIL).own_flag(false);
        if (found == 1) {
            lmin = lmax = roots[0];
        } else if (found == 2) {
            lmin = std::min(roots[0], roots[1]);
            lmax = std::max(roots[0], roots[1]);
        }
    }

    if (is_exact_zero(lmin)) {
        // A degenerate conic: the span is straight.
        *semi_minor = 0.0;
        double r = 0.0;
        local = MASUCC;
        (void)MA2ptdis(&local, &c, &p0, &r);
        *axis_point = p0;
        if (is_exact_zero(r)) {
            (void)MA2ptdis(&local, &c, &p2, &r);
            *axis_point = p2;
        }
        *semi_major = r;
        f.set(MADGNRT);
        return f.own_flag(true);
    }

    local = MASUCC;
    const double q_major = fc * det / lmin;
    const double q_minor = fc * det / lmax;
    const double major = MAsqrt(&local, &q_major);
    local = MASUCC;
    const double minor = MAsqrt(&local, &q_minor);
    *semi_major = major;
    *semi_minor = minor;
    *axis_point = p0;
    if (major != minor) {
        // The major axis A a + B b: the eigenvector of lmin in the basis
        // (a, b), from whichever of its two equations is better scaled.
        const double g = aa * lmin - 2.0 * k * det;
        const double h = bb * lmin - 2.0 * k * det;
        const double e = (2.0 * k - 1.0) * det - ab * lmin;
        const double ca = std::fabs(g) >= std::fabs(h) ? e : h;
        const double cb = std::fabs(g) >= std::fabs(h) ? g : e;
        const Point3 v = add(scale(a, ca), scale(b, cb));
        const double len = std::sqrt(norm2(v));
        if (!is_exact_zero(len)) *axis_point = add(c, scale(v, major / len));
    }
    return f.own_flag(true);
}

}  // extern "C"
