// New curve records from existing ones without changing the geometry:
// copy, reversal, the Bezier piece of a span, cutting and joining; and the
// test whether a curve closes on itself smoothly.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/linalg.h"

#include "bspline/curve_detail.hpp"
#include "frame/frame.hpp"

namespace {

using geokern::detail::curve_header_ok;
using geokern::detail::Frame;
using geokern::detail::Hpoint;
using geokern::detail::hpole;
using geokern::detail::kMaxOrder;
using geokern::detail::lerp;
using geokern::detail::u_max_of;
using geokern::detail::u_min_of;

// Local window of the Bezier extraction. It starts with the `order` poles
// and 2 order knots of one span; each end knot is then inserted until it
// has multiplicity `order` (at most order - 1 times each), so the window
// grows to at most 3 order - 2 poles and 4 order - 2 knots.
constexpr int kWindow = 64;
static_assert(4 * kMaxOrder - 2 <= kWindow, "the window holds every insertion of a span of order 16");

int64_t count_of(int64_t n) noexcept { return n > 0 ? n : 0; }

void copy_scalars(const BspCurve &in, BspCurve &out) noexcept {
    out.order = in.order;
    out.is_periodic = in.is_periodic;
    out.is_nonuniform = in.is_nonuniform;
    out.pole_count = in.pole_count;
    out.knot_count = in.knot_count;
    out.is_rational = in.is_rational;
    out.is_planar = in.is_planar;
    out.is_closed = in.is_closed;
    out.boundary_count = in.boundary_count;
}

// One step of knot insertion on the window: v goes in after knot r, where
// t[r] <= v <= t[r+1] and t[r] < t[r+1]; poles r-k+2 .. r are replaced by
// blends of their neighbours, the rest move up by one.
void insert_knot(Hpoint *q, int &np, double *t, int &nt, int k, int r, double v) noexcept {
    for (int j = np; j > r; --j) q[j] = q[j - 1];
    for (int j = r; j >= r - k + 2; --j) {
        const double den = t[j + k - 1] - t[j];
        const double a = den == 0.0 ? 1.0 : (v - t[j]) / den;
        q[j] = lerp(q[j - 1], q[j], a);
    }
    for (int j = nt; j > r + 1; --j) t[j] = t[j - 1];
    t[r + 1] = v;
    ++np;
    ++nt;
}

void write_bezier_header(const BspCurve &in, BspCurve &out) noexcept {
    const int16_t k = in.order;
    out.order = k;
    out.pole_count = k;
    out.knot_count = 2 * k;
    out.is_rational = in.is_rational != 0 ? 1 : 0;
    out.is_periodic = 0;
    out.is_nonuniform = 0;
    out.boundary_count = 0;
    out.is_planar = in.is_planar;
    for (int i = 0; i < k; ++i) {
        out.knots[i] = 0.0;
        out.knots[k + i] = 1.0;
    }
    if (out.is_rational == 0) out.weights = nullptr;
}

}  // namespace

extern "C" {

int16_t MAbccopy(StatusWord *st, const BspCurve *curve, BspCurve *copy) {
    Frame f(st);
    if (curve == copy) return f.always_true();
    // A malformed header is reported and nothing is copied; the result stays
    // true, as for every call.
    if (!curve_header_ok(*curve)) return f.set(MABADARG).always_true();
    const BspCurve &in = *curve;
    BspCurve &out = *copy;
    copy_scalars(in, out);
    const int64_t n = count_of(in.pole_count);
    const int64_t m = count_of(static_cast<int64_t>(in.order) + in.pole_count);
    for (int64_t i = 0; i < n; ++i) out.poles[i] = in.poles[i];
    for (int64_t i = 0; i < m; ++i) out.knots[i] = in.knots[i];
    if (in.is_rational != 0) {
        for (int64_t i = 0; i < n; ++i) out.weights[i] = in.weights[i];
    }
    const int64_t b = count_of(2 * static_cast<int64_t>(in.boundary_count));
    for (int64_t i = 0; i < b; ++i) out.boundaries[i] = in.boundaries[i];
    return f.always_true();
}

int16_t MAbcrevparm(StatusWord *st, const BspCurve *curve, BspCurve *rev) {
    Frame f(st);
    if (!curve_header_ok(*curve)) return f.set(MABADARG).exactly_success();
    // Everything read from the input before it is overwritten, so that the
    // reversal works in place.
    const double umax = u_max_of(*curve);
    const int32_t n = curve->pole_count;
    const int32_t m = curve->knot_count;
    const int32_t nb = curve->boundary_count > 0 ? curve->boundary_count : 0;
    const Point3 *poles = curve->poles;
    const double *knots = curve->knots;
    const double *weights = curve->weights;
    const double *bounds = curve->boundaries;
    copy_scalars(*curve, *rev);

    for (int32_t i = 0; 2 * i < n; ++i) {
        const Point3 hi = poles[n - 1 - i];
        const Point3 lo = poles[i];
        rev->poles[i] = hi;
        rev->poles[n - 1 - i] = lo;
    }
    if (rev->is_rational != 0) {
        for (int32_t i = 0; 2 * i < n; ++i) {
            const double hi = weights[n - 1 - i];
            const double lo = weights[i];
            rev->weights[i] = hi;
            rev->weights[n - 1 - i] = lo;
        }
    }
    for (int32_t i = 0; 2 * i < m; ++i) {
        const double lo = knots[i];
        const double hi = knots[m - 1 - i];
        rev->knots[m - 1 - i] = umax - lo;
        rev->knots[i] = umax - hi;
    }
    const int32_t b = 2 * nb;
    for (int32_t i = 0; i < nb; ++i) {
        const double lo = bounds[i];
        const double hi = bounds[b - 1 - i];
        rev->boundaries[b - 1 - i] = umax - lo;
        rev->boundaries[i] = umax - hi;
    }
    return f.exactly_success();
}

int16_t MAbcbezsplit(StatusWord *st, const BspCurve *curve, const double *u, BspCurve *piece, double *next) {
    Frame f(st);
    const BspCurve &c = *curve;
    if (!curve_header_ok(c)) return f.set(MABADARG).own_flag(false);
    const double uu = *u;
    const double umin = u_min_of(c);
    const double umax = u_max_of(c);
    if (!(uu < umax)) return f.set(MAZDIV).own_flag(false);

    const int32_t k = c.order;
    const int32_t n = c.pole_count;
    const int32_t mtot = k + n;
    int32_t last = -1;
    for (int32_t i = 0; i < mtot && c.knots[i] < uu; ++i) last = i;
    // knots[n] = u_max > u stops the scan by index n at the latest.
    if (c.knots[last + 1] != uu) return f.set(MAFAIL).own_flag(false);
    int32_t idx = last + 1;
    while (idx < mtot && c.knots[idx] == uu) ++idx;
    const int32_t span = idx - 1;  // knots[span] = u < knots[span + 1]
    const double unext = c.knots[idx];
    *next = unext;
    // A knot below u_min starts no span of the curve.
    if (uu < umin || span < k - 1) return f.set(MAFAIL).own_flag(false);

    bool first_equal = true;
    bool last_equal = true;
    for (int32_t i = 1; i < k; ++i) {
        first_equal = first_equal && c.knots[i] == c.knots[0];
        last_equal = last_equal && c.knots[n + i] == c.knots[n];
    }
    if (uu == umin && unext == umax && c.is_periodic == 0 && first_equal && last_equal) {
        if (piece != curve) {
            for (int32_t i = 0; i < k; ++i) piece->poles[i] = c.poles[i];
            if (c.is_rational != 0) {
                for (int32_t i = 0; i < k; ++i) piece->weights[i] = c.weights[i];
            }
            piece->is_closed = c.is_closed;
            write_bezier_header(c, *piece);
        }
        return f.own_flag(true);
    }

    // The span's own poles and knots; u and the next knot are raised to
    // multiplicity k inside this window, whose middle k poles are then the
    // Bezier poles of the span.
    Hpoint q[kWindow];
    double t[kWindow];
    int np = k;
    int nt = 2 * k;
    for (int j = 0; j < k; ++j) q[j] = hpole(c, span - k + 1 + j);
    for (int j = 0; j < 2 * k; ++j) t[j] = c.knots[span - k + 1 + j];
    int r = k - 1;  // t[r] = u < t[r + 1] = next
    int mult_u = 0;
    for (int j = r; j >= 0 && t[j] == uu; --j) ++mult_u;
    int mult_n = 0;
    for (int j = r + 1; j < nt && t[j] == unext; ++j) ++mult_n;
    for (int i = mult_u; i < k; ++i) {
        insert_knot(q, np, t, nt, k, r, uu);
        ++r;
    }
    for (int i = mult_n; i < k; ++i) insert_knot(q, np, t, nt, k, r, unext);

    const int first = r - k + 1;
    for (int i = 0; i < k; ++i) {
        const Hpoint &p = q[first + i];
        piece->poles[i] = {p.x, p.y, p.z};
        if (c.is_rational != 0) piece->weights[i] = p.w;
    }
    piece->is_closed = 0;
    write_bezier_header(c, *piece);
    return f.own_flag(true);
}

int16_t MAbcusplit(StatusWord *st, const BspCurve *curve, const double *u, int16_t *which, BspCurve *piece1,
                   BspCurve *piece2) {
    Frame f(st);
    if (!curve_header_ok(*curve)) return f.set(MABADARG).own_flag(false);
    int32_t rc = BSSUCC;
    double tol = 0.0;
    const double *w = curve->is_rational != 0 ? curve->weights : nullptr;
    BScvkttol2(curve->order, curve->knots, curve->pole_count, curve->poles, w, &tol, &rc);
    if (rc != BSSUCC) return f.set(MAFAIL).own_flag(false);
    const int16_t keep = 1;
    if (BScvsplit(&rc, curve, u, piece1, piece2, &keep) == 0 || rc != BSSUCC) {
        return f.set(MAFAIL).own_flag(false);
    }
    const double uu = *u;
    auto normalise = [&](BspCurve *p) {
        int32_t krc = BSSUCC;
        return BSnorkts(&krc, &p->order, &p->pole_count, p->knots) != 0 && krc == BSSUCC;
    };
    bool ok = true;
    if (std::fabs(uu - u_min_of(*curve)) < tol) {
        *which = 2;
        ok = normalise(piece2);
    } else if (std::fabs(uu - u_max_of(*curve)) < tol) {
        *which = 1;
        ok = normalise(piece1);
    } else {
        *which = 0;
        ok = normalise(piece1) && normalise(piece2);
    }
    if (!ok) return f.set(MAFAIL).own_flag(false);
    return f.own_flag(true);
}

int16_t MAbcconcat(StatusWord *st, const BspCurve *first, const BspCurve *second, BspCurve *joined) {
    Frame f(st);
    if (!curve_header_ok(*first) || !curve_header_ok(*second)) return f.set(MABADARG).own_flag(false);
    int32_t rc = BSSUCC;
    const int16_t ok = BS2cvsto1(&rc, first, second, joined);
    if (rc != BSSUCC) f.set(MAFAIL);
    return f.own_flag(ok != 0);
}

int16_t MAbccyclic(StatusWord *st, const BspCurve *curve, const double *tol, int16_t *cyclic) {
    Frame f(st);
    if (curve->is_periodic != 0) {
        *cyclic = 1;
        return f.exactly_success();
    }
    if (curve->is_closed == 0) {
        *cyclic = 0;
        return f.exactly_success();
    }
    if (!curve_header_ok(*curve)) return f.set(MAFAIL).exactly_success();
    StatusWord local = MASUCC;
    const double lo = u_min_of(*curve);
    const double hi = u_max_of(*curve);
    Point3 t0{};
    Point3 t1{};
    if (MAbcu1derivative(&local, curve, &lo, &t0) == 0 || MAbcu1derivative(&local, curve, &hi, &t1) == 0) {
        return f.set(MAFAIL).exactly_success();
    }
    Point3 cr{};
    local = MASUCC;
    (void)MAcrossvc(&local, &t0, &t1, &cr);
    if (local == MADGNRT) {
        *cyclic = 1;
        return f.exactly_success();
    }
    double lc = 0.0;
    double l0 = 0.0;
    double l1 = 0.0;
    (void)MAlenvc(&local, &cr, &lc);
    (void)MAlenvc(&local, &t0, &l0);
    (void)MAlenvc(&local, &t1, &l1);
    const double scale = l0 > l1 ? l0 : l1;
    // Written so that a NaN tolerance or tangent never counts as a smooth seam.
    *cyclic = lc < *tol * scale ? 1 : 0;
    return f.exactly_success();
}

}  // extern "C"
