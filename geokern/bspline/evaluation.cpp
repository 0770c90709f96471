// Points, derivatives, unit tangents and principal normals of B-spline
// curves, and the point sets derived from them.
#include "geokern/bspline.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "bspline/curve_detail.hpp"
#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::blend;
using geokern::detail::curve_header_ok;
using geokern::detail::dot;
using geokern::detail::find_span;
using geokern::detail::Frame;
using geokern::detail::Hpoint;
using geokern::detail::hpole;
using geokern::detail::is_exact_zero;
using geokern::detail::kMaxOrder;
using geokern::detail::lerp;

// Passed as *mode, this makes MAbcueval return a rational curve's point undivided, as (w x, w y, w
// z) with w apart; for such a curve, other values ask for the division.
constexpr int16_t kHomogeneousMode = 1;

Hpoint hdiff(const Hpoint &a, const Hpoint &b, double scale) noexcept {
    return {(a.x - b.x) * scale, (a.y - b.y) * scale, (a.z - b.z) * scale, (a.w - b.w) * scale};
}

// Checks the record and finds the span; stores the failing code.
bool prepare(Frame &f, const BspCurve &c, double u, double &u_eval, int32_t &span) noexcept {
    // Must come before find_span, which indexes the knots by order and pole_count.
    if (!curve_header_ok(c)) {
        f.set(MABADARG);
        return false;
    }
    // A parameter beyond either end is not an error: u_eval comes back clamped, so callers
    // evaluate at u_eval and not at u.
    if (!find_span(c, u, u_eval, span)) {
        f.set(MAOUTRANGE);
        return false;
    }
    return true;
}

// The homogeneous point at u_eval in span s.
Hpoint de_boor(const BspCurve &c, double u, int32_t s) noexcept {
    const int32_t k = c.order;
    Hpoint d[kMaxOrder];
    // Only the k poles s - k + 1 to s act on span s. find_span keeps s within k - 1 to pole_count
    // - 1, so these indices stay inside the array. For k = 4 and s = 5 they are poles 2 to 5.
    for (int32_t l = 0; l < k; ++l) d[l] = hpole(c, s - k + 1 + l);
    for (int32_t r = 1; r < k; ++r) {
        // Each round works in place and shortens the row by one. j must ascend: d[j + 1] has to
        // hold the previous round's value when d[j] is blended.
        for (int32_t j = 0; j <= k - 1 - r; ++j) {
            const double a = blend(u, c.knots[s - k + r + j + 1], c.knots[s + j + 1]);
            d[j] = lerp(d[j], d[j + 1], a);
        }
    }
    return d[0];
}

// First derivative of the homogeneous curve in span s.
Hpoint de_boor_d1(const BspCurve &c, double u, int32_t s) noexcept {
    const int32_t k = c.order;
    Hpoint q[kMaxOrder];
    for (int32_t l = 0; l <= k - 2; ++l) {
        const int32_t i = s - k + 1 + l;
        // The knot distance is knots[i + k] - knots[i + 1], since s + l + 1 equals i + k. For k =
        // 4, s = 5, l = 0 it is knots[6] - knots[3].
        const double delta = c.knots[s + l + 1] - c.knots[i + 1];
        // An empty knot interval gives a zero difference in place of a division by zero.
        q[l] = is_exact_zero(delta) ? Hpoint{0, 0, 0, 0} : hdiff(hpole(c, i + 1), hpole(c, i), 1.0 / delta);
        // Unit weights cancel anyway, but a tiny delta can make 1.0 / delta infinite, and zero
        // times infinity is NaN.
        if (c.is_rational == 0) q[l].w = 0.0;
    }
    for (int32_t r = 1; r <= k - 2; ++r) {
        for (int32_t j = 0; j <= k - 2 - r; ++j) {
            // This is de_boor one order lower, on the knot vector without its first and last knot,
            // hence the offset j + 2 where de_boor has j + 1.
            const double a = blend(u, c.knots[s - k + r + j + 2], c.knots[s + j + 1]);
            q[j] = lerp(q[j], q[j + 1], a);
        }
    }
    // The degree factor is left out of the differences and applied once here. Order 2 with knots 0
    // 0 1 1 and x poles 0 and 3 gives q[0].x = 3 and m = 1, so the slope is 3.
    const double m = static_cast<double>(k - 1);
    return {m * q[0].x, m * q[0].y, m * q[0].z, m * q[0].w};
}

// Second derivative of the homogeneous curve in span s.
Hpoint de_boor_d2(const BspCurve &c, double u, int32_t s) noexcept {
    const int32_t k = c.order;
    // Linear spans have no second derivative, and the loop below would leave r[0] unset for k = 2.
    if (k == 2) return {0, 0, 0, 0};
    Hpoint r[kMaxOrder];
    for (int32_t l = 0; l <= k - 3; ++l) {
        const int32_t i = s - k + 1 + l;
        // d1 and d2 divide the two neighbouring first differences, and d3 divides the difference
        // between them. If one of the three is zero, the whole entry becomes zero.
        const double d1 = c.knots[i + k + 1] - c.knots[i + 2];
        const double d2 = c.knots[i + k] - c.knots[i + 1];
        const double d3 = c.knots[i + k] - c.knots[i + 2];
        if (is_exact_zero(d1) || is_exact_zero(d2) || is_exact_zero(d3)) {
            r[l] = {0, 0, 0, 0};
        } else {
            const Hpoint p0 = hpole(c, i);
            const Hpoint p1 = hpole(c, i + 1);
            const Hpoint p2 = hpole(c, i + 2);
            r[l] = {((p2.x - p1.x) / d1 - (p1.x - p0.x) / d2) / d3, ((p2.y - p1.y) / d1 - (p1.y - p0.y) / d2) / d3,
                    ((p2.z - p1.z) / d1 - (p1.z - p0.z) / d2) / d3, ((p2.w - p1.w) / d1 - (p1.w - p0.w) / d2) / d3};
        }
        if (c.is_rational == 0) r[l].w = 0.0;
    }
    for (int32_t level = 1; level <= k - 3; ++level) {
        for (int32_t j = 0; j <= k - 3 - level; ++j) {
            // Two orders lower than de_boor, so the lower knot moves up by two.
            const double a = blend(u, c.knots[s - k + level + j + 3], c.knots[s + j + 1]);
            r[j] = lerp(r[j], r[j + 1], a);
        }
    }
    // With order 3, knots 0 0 0 1 1 1 and x poles 0, 0, 1 the curve is x = u^2: r[0].x is 1, m is
    // 2 and the result is 2.
    const double m = static_cast<double>((k - 1) * (k - 2));
    return {m * r[0].x, m * r[0].y, m * r[0].z, m * r[0].w};
}

// Uses a status word of its own, so the outcome of MAlenvc never reaches the caller's. len starts
// at 0.0, which is what comes back if nothing is written.
double length_of(const Point3 &v) noexcept {
    StatusWord local = MASUCC;
    double len = 0.0;
    (void)MAlenvc(&local, &v, &len);
    return len;
}

}  // namespace

extern "C" {

int16_t MAbcueval(StatusWord *st, const BspCurve *curve, const int16_t *mode, const double *u, Point3 *point,
                  double *weight) {
    Frame f(st);
    double ue = 0.0;
    int32_t s = 0;
    if (!prepare(f, *curve, *u, ue, s)) return f.own_flag(false);
    const Hpoint d = de_boor(*curve, ue, s);
    // *weight is written only in this branch; a rational curve evaluated with division leaves it
    // untouched. For a homogeneous (2, 4, 0, 2), mode 1 gives the point (2, 4, 0) and weight 2,
    // while division gives (1, 2, 0).
    if (curve->is_rational == 0 || *mode == kHomogeneousMode) {
        *point = {d.x, d.y, d.z};
        *weight = d.w;
        return f.own_flag(true);
    }
    // Reachable only with zero or opposite-signed weights: the point lies at
    // infinity and no division gives it.
    if (is_exact_zero(d.w)) return f.set(MAZWEIGHT).own_flag(false);
    *point = {d.x / d.w, d.y / d.w, d.z / d.w};
    return f.own_flag(true);
}

// For a rational curve this is the derivative of the undivided numerator and of the weight, not of
// the curve itself; MAbcu1derivative combines the two. Without weights *d1 is the true derivative
// and *dw is zero.
int16_t MAbcu1dsup(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d1, double *dw) {
    Frame f(st);
    double ue = 0.0;
    int32_t s = 0;
    if (!prepare(f, *curve, *u, ue, s)) return f.own_flag(false);
    const Hpoint q = de_boor_d1(*curve, ue, s);
    *d1 = {q.x, q.y, q.z};
    *dw = q.w;
    return f.own_flag(true);
}

// Same contract as MAbcu1dsup, one derivative higher: MAbcu2derivative turns the parts into the
// derivative of a rational curve.
int16_t MAbcu2dsup(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d2, double *dw) {
    Frame f(st);
    double ue = 0.0;
    int32_t s = 0;
    if (!prepare(f, *curve, *u, ue, s)) return f.own_flag(false);
    const Hpoint r = de_boor_d2(*curve, ue, s);
    *d2 = {r.x, r.y, r.z};
    *dw = r.w;
    return f.own_flag(true);
}

int16_t MAbcu1derivative(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d1) {
    Frame f(st);
    double dw = 0.0;
    if (curve->is_rational == 0) {
        return f.own_flag(MAbcu1dsup(f.word(), curve, u, d1, &dw) != 0);
    }
    Point3 pw{};
    double w = 0.0;
    // The quotient rule needs the undivided numerator and its weight. Division would hide both and
    // leave w at 0.0.
    if (MAbcueval(f.word(), curve, &kHomogeneousMode, u, &pw, &w) == 0) return f.own_flag(false);
    if (is_exact_zero(w)) return f.set(MAZWEIGHT).own_flag(false);
    Point3 dp{};
    if (MAbcu1dsup(f.word(), curve, u, &dp, &dw) == 0) return f.own_flag(false);
    // Quotient rule (A' w - A w') / w^2. With A = 2, w = 2, A' = 4 and w' = 1 it gives (8 - 2) / 4
    // = 1.5.
    const double w2 = w * w;
    *d1 = {(dp.x * w - pw.x * dw) / w2, (dp.y * w - pw.y * dw) / w2, (dp.z * w - pw.z * dw) / w2};
    return f.own_flag(true);
}

int16_t MAbcu2derivative(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d2) {
    Frame f(st);
    double ddw = 0.0;
    if (curve->is_rational == 0) {
        return f.own_flag(MAbcu2dsup(f.word(), curve, u, d2, &ddw) != 0);
    }
    Point3 pw{};
    double w = 0.0;
    if (MAbcueval(f.word(), curve, &kHomogeneousMode, u, &pw, &w) == 0) return f.own_flag(false);
    if (is_exact_zero(w)) return f.set(MAZWEIGHT).own_flag(false);
    Point3 dp{};
    double dw = 0.0;
    if (MAbcu1dsup(f.word(), curve, u, &dp, &dw) == 0) return f.own_flag(false);
    Point3 ddp{};
    if (MAbcu2dsup(f.word(), curve, u, &ddp, &ddw) == 0) return f.own_flag(false);
    const double w2 = w * w;
    const double w4 = w2 * w2;
    // Derivative of the quotient (A' w - A w') / w^2: the numerator's own derivative reduces to
    // A'' w - A w'' because the A' w' terms cancel. For 2 / (1 + t) at t = 0, p = 2, w = 1, dw = 1
    // and the rest zero give 4.
    auto comp = [&](double p, double p1, double p2) {
        return ((p2 * w - p * ddw) * w2 - 2.0 * w * dw * (p1 * w - p * dw)) / w4;
    };
    *d2 = {comp(pw.x, dp.x, ddp.x), comp(pw.y, dp.y, ddp.y), comp(pw.z, dp.z, ddp.z)};
    return f.own_flag(true);
}

int16_t MAuvc1derivative(StatusWord *st, const Point3 *v, const double *len, const Point3 *dv, Point3 *r) {
    Frame f(st);
    // The caller's length is used as given and must be that of *v; it is not recomputed.
    const double l = *len;
    // The quotient has no value for a zero length; refused rather than
    // returned as infinities with a success code.
    if (is_exact_zero(l)) return f.set(MAZDIV).exactly_success();
    // Both inputs are copied before *r is written, so r may point to v or dv.
    const Point3 a = *v;
    const Point3 b = *dv;
    // Removes the part of dv along v. For v = (2, 0, 0), len = 2 and dv = (1, 1, 0), c is 2 / 8 =
    // 0.25 and the result is (0, 0.5, 0).
    const double c = dot(a, b) / (l * l * l);
    *r = {b.x / l - c * a.x, b.y / l - c * a.y, b.z / l - c * a.z};
    return f.exactly_success();
}

int16_t MAuvctnbc(StatusWord *st, const BspCurve *curve, const double *u, Point3 *point, Point3 *tangent) {
    Frame f(st);
    const int16_t geometric = 0;
    double w = 0.0;
    // The point is stored before the tangent is known, so a later failure still leaves *point
    // written.
    if (MAbcueval(f.word(), curve, &geometric, u, point, &w) == 0) return f.own_flag(false);
    Point3 d1{};
    if (MAbcu1derivative(f.word(), curve, u, &d1) == 0) return f.own_flag(false);
    return f.own_flag(MAunitvc(f.word(), &d1, tangent) != 0);
}

int16_t MAuvcnrbc(StatusWord *st, const BspCurve *curve, const double *u, const Point3 *ref, Point3 *normal) {
    Frame f(st);
    Point3 d1{};
    Point3 d2{};
    if (MAbcu1derivative(f.word(), curve, u, &d1) == 0) return f.own_flag(false);
    if (MAbcu2derivative(f.word(), curve, u, &d2) == 0) return f.own_flag(false);
    // Only an exactly zero second derivative counts as straight; however small, a nonzero one
    // takes the formula below.
    const bool straight = is_exact_zero(length_of(d2));
    const double l1 = length_of(d1);
    // Without a first derivative there is no tangent, and both divisions below would be by zero.
    if (is_exact_zero(l1)) return f.set(MAFAIL).own_flag(false);

    if (!straight) {
        // n is the derivative of the unit tangent, so it is perpendicular to d1. For d1 = (2, 0,
        // 0) and d2 = (1, 3, 0), c is 1 and n is (0, 1.5, 0).
        const double c = dot(d1, d2) / l1;
        const double l1sq = l1 * l1;
        const Point3 n{(d2.x * l1 - c * d1.x) / l1sq, (d2.y * l1 - c * d1.y) / l1sq, (d2.z * l1 - c * d1.z) / l1sq};
        return f.own_flag(MAunitvc(f.word(), &n, normal) != 0);
    }

    // A straight piece has no normal of its own: the one perpendicular to
    // both the tangent and the caller's reference direction is taken.
    StatusWord local = MASUCC;
    const int16_t geometric = 0;
    double w = 0.0;
    Point3 p{};
    // From here the helpers report into local, and their failures reach the caller as plain
    // MAFAIL.
    if (MAbcueval(&local, curve, &geometric, u, &p, &w) == 0) return f.set(MAFAIL).own_flag(false);
    // The tangent line is passed as two points, the curve point and that point moved by d1.
    Point3 p_end{p.x + d1.x, p.y + d1.y, p.z + d1.z};
    LineRec line{&p, &p_end};
    Point3 out_start{};
    Point3 out_end{};
    LineRec out{&out_start, &out_end};
    if (MAlpfrln(&local, &line, &p, ref, &out) == 0) return f.set(MAFAIL).own_flag(false);
    const Point3 dir{out_end.x - out_start.x, out_end.y - out_start.y, out_end.z - out_start.z};
    return f.own_flag(MAunitvc(f.word(), &dir, normal) != 0);
}

int16_t MAbcendpts(StatusWord *st, const BspCurve *curve, Point3 *start, Point3 *end) {
    Frame f(st);
    // Failure is assumed first and cleared only once both ends are evaluated. The start may
    // therefore be written although the call reports MAFAIL.
    f.set(MAFAIL);
    // The range ends are read from the knots below, so the header has to pass first.
    if (!curve_header_ok(*curve)) return f.exactly_success();
    StatusWord local = MASUCC;
    const int16_t geometric = 0;
    double w = 0.0;
    const double lo = geokern::detail::u_min_of(*curve);
    const double hi = geokern::detail::u_max_of(*curve);
    if (MAbcueval(&local, curve, &geometric, &lo, start, &w) != 0 &&
        MAbcueval(&local, curve, &geometric, &hi, end, &w) != 0) {
        f.reset();
    }
    return f.exactly_success();
}

int16_t MAbcmidpt(StatusWord *st, const BspCurve *curve, Point3 *mid) {
    Frame f(st);
    if (!curve_header_ok(*curve)) return f.set(MABADARG).exactly_success();
    double par = 0.0;
    int32_t rc = BSSUCC;
    BScvmidpt(curve, &par, mid, &rc);
    // BScvmidpt reports in its own set of codes, so every failure is folded into MAFAIL. The
    // parameter it finds is dropped.
    if (rc != BSSUCC) f.set(MAFAIL);
    return f.exactly_success();
}

int16_t MAbcpyeval(StatusWord *st, const BspCurve *curve, const double *u_start, const double *u_end,
                   const int32_t *count, PointSeq *seq) {
    Frame f(st);
    const int32_t c = *count;
    if (c < 1) {
        seq->count = 0;
        return f.set(MABADARG).exactly_success();
    }
    const double a = *u_start;
    // One point would divide by zero, so its step is 0.0; being also the last point, it is taken
    // at *u_end. Five points from 0 to 1 give a step of 0.25.
    const double step = c > 1 ? (*u_end - a) / static_cast<double>(c - 1) : 0.0;
    const int16_t geometric = 0;
    double w = 0.0;
    int32_t i = 0;
    // Stops at the first failed evaluation. seq->points needs room for *count entries.
    while (i < c && f.succeeded()) {
        // The last point is taken at u_end itself: i step + u_start can miss
        // it by a rounding.
        const double ui = i == c - 1 ? *u_end : static_cast<double>(i) * step + a;
        (void)MAbcueval(f.word(), curve, &geometric, &ui, &seq->points[i], &w);
        ++i;
    }
    // The counter also moves past an entry whose evaluation failed, so after a failure the count
    // includes that entry.
    seq->count = i;
    return f.exactly_success();
}

}  // extern "C"
