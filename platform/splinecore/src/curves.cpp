// Restructuring of B-spline curves without changing their geometry:
// splitting by knot insertion, joining with degree elevation, knot
// normalisation and the knot tolerance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bspline.hpp"
#include "splinecore/splinecore.h"

using splinecore::detail::Curve;
using splinecore::detail::kMaxOrder;
using splinecore::detail::V3;
using splinecore::detail::V4;

namespace {

void put(const V4 &h, Point3 *p, double *w, int32_t i) {
    p[i] = Point3{h.x, h.y, h.z};
    if (w != nullptr) w[i] = h.w;
}

void copy_flags(const BspCurve &from, BspCurve *to) {
    to->order = from.order;
    to->is_periodic = 0;
    to->is_nonuniform = from.is_nonuniform != 0 ? 1 : 0;
    to->is_rational = from.is_rational != 0 ? 1 : 0;
    to->is_planar = from.is_planar != 0 ? 1 : 0;
    to->is_closed = 0;
    to->boundary_count = 0;
}

// Affine map of knots[0..m-1] taking a to 0 and b to 1, with the two ends
// exact.
void normalise(double *t, int32_t m, double a, double b) {
    const double len = b - a;
    for (int32_t i = 0; i < m; ++i) {
        if (t[i] == a) {
            t[i] = 0.0;
        } else if (t[i] == b) {
            t[i] = 1.0;
        } else {
            t[i] = (t[i] - a) / len;
        }
    }
}

// A curve of `order` coincident poles at h on the empty range [u, u].
void point_curve(const BspCurve &src, const V4 &h, double u, BspCurve *out) {
    copy_flags(src, out);
    out->is_nonuniform = 0;
    out->pole_count = src.order;
    out->knot_count = 2 * src.order;
    double *w = src.is_rational != 0 ? out->weights : nullptr;
    for (int32_t i = 0; i < src.order; ++i) put(h, out->poles, w, i);
    for (int32_t i = 0; i < 2 * src.order; ++i) out->knots[i] = u;
}

void copy_curve(const BspCurve &src, BspCurve *out) {
    copy_flags(src, out);
    out->is_periodic = src.is_periodic != 0 ? 1 : 0;
    out->is_closed = src.is_closed != 0 ? 1 : 0;
    out->pole_count = src.pole_count;
    out->knot_count = src.order + src.pole_count;
    std::memmove(out->poles, src.poles, sizeof(Point3) * static_cast<size_t>(src.pole_count));
    std::memmove(out->knots, src.knots,
                 sizeof(double) * static_cast<size_t>(src.order + src.pole_count));
    if (src.is_rational != 0) {
        std::memmove(out->weights, src.weights, sizeof(double) * static_cast<size_t>(src.pole_count));
    }
}

double knot_tolerance(const Curve &c) {
    // The parameter step that moves the curve by at most the distance
    // tolerance: dist_tol over a bound of the speed. For a B-spline the
    // speed is bounded by (k - 1) max |P[i+1] - P[i]| / (t[i+k] - t[i+1]);
    // for a rational curve the ratio of the extreme weights enters squared.
    double speed = 0.0;
    double wmin = INFINITY, wmax = 0.0;
    for (int32_t i = 0; i < c.n; ++i) {
        const double wi = c.w != nullptr ? std::fabs(c.w[i]) : 1.0;
        wmin = std::fmin(wmin, wi);
        wmax = std::fmax(wmax, wi);
    }
    for (int32_t i = 0; i + 1 < c.n; ++i) {
        const double dt = c.t[i + c.k] - c.t[i + 1];
        if (dt > 0.0) {
            speed = std::fmax(speed, (c.geo(i + 1) - c.geo(i)).norm() / dt);
        }
    }
    speed *= static_cast<double>(c.k - 1) * (wmax / wmin) * (wmax / wmin);
    const double range = c.umax() - c.umin();
    const double scale = std::fmax(std::fabs(c.umin()), std::fabs(c.umax()));
    // Bounds: never below what the knot values can resolve, never above a
    // millionth of the range (a curve of no extent would otherwise allow
    // any parameter).
    const double lo = 64.0 * 2.220446049250313e-16 * std::fmax(scale, range);
    const double hi = 1e-6 * range;
    double tol = speed > 0.0 ? BSgetpars()->dist_tol / speed : hi;
    if (!(tol <= hi)) tol = hi;
    if (tol < lo) tol = lo;
    return tol;
}

// Insertion of u into a curve until its multiplicity is at least order - 1
// (Boehm's algorithm on the window of poles that change). pole(i) is pole i
// of the curve after the insertions: P[0..l-p], the new poles, then
// P[l-s..n-1] shifted by r.
struct Insertion {
    const Curve &c;
    int32_t l = 0;  // span of u: t[l] <= u < t[l+1]
    int s = 0;      // multiplicity of u before
    int r = 0;      // insertions made
    int p = 0;
    V4 rw[kMaxOrder];
    V4 left[kMaxOrder], right[kMaxOrder];

    Insertion(const Curve &cv, double u) : c(cv) {
        const int k = c.k;
        p = k - 1;
        l = splinecore::detail::find_span(c, u);
        for (int32_t i = l; i >= 0 && c.t[i] == u && s < k; --i) ++s;
        r = s >= p ? 0 : p - s;
        for (int i = 0; i <= p - s && r > 0; ++i) rw[i] = c.pole(l - p + i);
        for (int j = 1; j <= r; ++j) {
            const int32_t L = l - p + j;
            for (int i = 0; i <= p - j - s; ++i) {
                const double alpha = (u - c.t[L + i]) / (c.t[i + l + 1] - c.t[L + i]);
                rw[i] = rw[i + 1] * alpha + rw[i] * (1.0 - alpha);
            }
            left[j - 1] = rw[0];
            right[j - 1] = rw[p - j - s];
        }
    }
    V4 pole(int32_t idx) const {
        if (r == 0) return c.pole(idx);
        if (idx <= l - p) return c.pole(idx);
        if (idx >= l - s + r) return c.pole(idx - r);
        const int32_t j = idx - (l - p);
        if (j <= r) return left[j - 1];
        if (j <= p - s - 1) return rw[j - r];
        return right[(p - s + r - 1) - j];
    }
};

// A clamped copy of a curve (same geometry on [u_min, u_max]) in caller
// buffers of n + 2k poles and knots: u_min and u_max are inserted up to
// multiplicity k and the poles and knots outside the range dropped. The
// end is clamped by clamping the start of the reversed curve.
struct Clamped {
    Point3 *poles;
    double *weights;
    double *knots;
    int32_t n = 0;
    int k = 0;
    Curve view() const {
        Curve v;
        v.k = k;
        v.n = n;
        v.t = knots;
        v.p = poles;
        v.w = weights;
        return v;
    }
};

void clamp_start(const Curve &c, Clamped *out) {
    const int k = c.k;
    const double u = c.umin();
    const Insertion ins(c, u);
    // The pole at u is pole l - s of the new sequence; the knots after the
    // block are the old ones after index l.
    const int32_t first = ins.l - ins.s;
    const int32_t total = c.n + ins.r;
    int32_t m = 0;
    for (int32_t i = first; i < total; ++i) put(ins.pole(i), out->poles, out->weights, m++);
    out->n = m;
    out->k = k;
    int32_t q = 0;
    for (int i = 0; i < k; ++i) out->knots[q++] = u;
    for (int32_t i = ins.l + 1; q < m + k; ++i) out->knots[q++] = c.t[i];
}

void reverse_in_place(Clamped *cl) {
    const int32_t n = cl->n, m = cl->n + cl->k;
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(cl->poles[i], cl->poles[j]);
        if (cl->weights != nullptr) std::swap(cl->weights[i], cl->weights[j]);
    }
    for (int32_t i = 0, j = m - 1; i < j; ++i, --j) std::swap(cl->knots[i], cl->knots[j]);
    for (int32_t i = 0; i < m; ++i) cl->knots[i] = -cl->knots[i];
}

// Clamps `c` into `out` (buffers of n + 2k entries each, plus `scratch`
// of the same size for the reversal).
void clamp(const Curve &c, Clamped *out, Clamped *scratch) {
    Curve cur = c;
    if (!splinecore::detail::clamped_start(cur)) {
        clamp_start(cur, scratch);
        cur = scratch->view();
    } else {
        // Copy as it stands.
        for (int32_t i = 0; i < cur.n; ++i) put(cur.pole(i), scratch->poles, scratch->weights, i);
        for (int32_t i = 0; i < cur.n + cur.k; ++i) scratch->knots[i] = cur.t[i];
        scratch->n = cur.n;
        scratch->k = cur.k;
        cur = scratch->view();
    }
    if (!splinecore::detail::clamped_end(cur)) {
        reverse_in_place(scratch);
        clamp_start(scratch->view(), out);
        reverse_in_place(out);
    } else {
        for (int32_t i = 0; i < cur.n; ++i) put(cur.pole(i), out->poles, out->weights, i);
        for (int32_t i = 0; i < cur.n + cur.k; ++i) out->knots[i] = cur.t[i];
        out->n = cur.n;
        out->k = cur.k;
    }
}

// Binomial coefficients up to 32 choose j.
double binom(int n, int k) {
    if (k < 0 || k > n) return 0.0;
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * static_cast<double>(n - k + i) / static_cast<double>(i);
    return r;
}

// Pole count of the curve elevated by t degrees: each non-empty span adds t.
int32_t elevated_count(const Curve &c, int t) {
    int32_t spans = 0;
    for (int32_t i = c.k - 1; i < c.n; ++i) {
        if (c.t[i + 1] > c.t[i]) ++spans;
    }
    return c.n + t * spans;
}

// Degree elevation of a curve clamped at both ends by t degrees (Bezier
// decomposition, elevation of each piece, removal of the knots the
// decomposition added). Writes nh poles (homogeneous) and nh + k + t knots.
void elevate(const Curve &c, int t, V4 *qw, double *uh, int32_t *nh_out) {
    const int p = c.k - 1;
    const int ph = p + t;
    const int ph2 = ph / 2;
    const int32_t m = c.n + p;  // last knot index
    const double *U = c.t;
    double bezalfs[kMaxOrder][kMaxOrder] = {};
    bezalfs[0][0] = 1.0;
    bezalfs[ph][p] = 1.0;
    for (int i = 1; i <= ph2; ++i) {
        const double inv = 1.0 / binom(ph, i);
        const int mpi = std::min(p, i);
        for (int j = std::max(0, i - t); j <= mpi; ++j) {
            bezalfs[i][j] = inv * binom(p, j) * binom(t, i - j);
        }
    }
    for (int i = ph2 + 1; i <= ph - 1; ++i) {
        const int mpi = std::min(p, i);
        for (int j = std::max(0, i - t); j <= mpi; ++j) bezalfs[i][j] = bezalfs[ph - i][p - j];
    }
    V4 bpts[kMaxOrder], ebpts[kMaxOrder], next[kMaxOrder];
    double alfs[kMaxOrder];
    int32_t mh = ph, kind = ph + 1, cind = 1;
    int r = -1;
    int32_t a = p, b = p + 1;
    double ua = U[0];
    qw[0] = c.pole(0);
    for (int i = 0; i <= ph; ++i) uh[i] = ua;
    for (int i = 0; i <= p; ++i) bpts[i] = c.pole(i);
    while (b < m) {
        const int32_t i0 = b;
        while (b < m && U[b] == U[b + 1]) ++b;
        const int mul = static_cast<int>(b - i0 + 1);
        mh += mul + t;
        const double ub = U[b];
        const int oldr = r;
        r = p - mul;
        const int lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int rbz = r > 0 ? ph - (r + 1) / 2 : ph;
        if (r > 0) {
            const double numer = ub - ua;
            for (int k = p; k > mul; --k) alfs[k - mul - 1] = numer / (U[a + k] - ua);
            for (int j = 1; j <= r; ++j) {
                const int save = r - j, s = mul + j;
                for (int k = p; k >= s; --k) {
                    bpts[k] = bpts[k] * alfs[k - s] + bpts[k - 1] * (1.0 - alfs[k - s]);
                }
                next[save] = bpts[p];
            }
        }
        for (int i = lbz; i <= ph; ++i) {
            ebpts[i] = V4{0.0, 0.0, 0.0, 0.0};
            const int mpi = std::min(p, i);
            for (int j = std::max(0, i - t); j <= mpi; ++j) ebpts[i] = ebpts[i] + bpts[j] * bezalfs[i][j];
        }
        if (oldr > 1) {
            int32_t first = kind - 2, last = kind;
            const double den = ub - ua;
            const double bet = (ub - uh[kind - 1]) / den;
            for (int tr = 1; tr < oldr; ++tr) {
                int32_t i = first, j = last;
                int32_t kj = j - kind + 1;
                while (j - i > tr) {
                    if (i < cind) {
                        const double alf = (ub - uh[i]) / (ua - uh[i]);
                        qw[i] = qw[i] * alf + qw[i - 1] * (1.0 - alf);
                    }
                    if (j >= lbz) {
                        if (j - tr <= kind - ph + oldr) {
                            const double gam = (ub - uh[j - tr]) / den;
                            ebpts[kj] = ebpts[kj] * gam + ebpts[kj + 1] * (1.0 - gam);
                        } else {
                            ebpts[kj] = ebpts[kj] * bet + ebpts[kj + 1] * (1.0 - bet);
                        }
                    }
                    ++i;
                    --j;
                    --kj;
                }
                --first;
                ++last;
            }
        }
        if (a != p) {
            for (int i = 0; i < ph - oldr; ++i) uh[kind++] = ua;
        }
        for (int j = lbz; j <= rbz; ++j) qw[cind++] = ebpts[j];
        if (b < m) {
            for (int j = 0; j < r; ++j) bpts[j] = next[j];
            for (int j = std::max(r, 0); j <= p; ++j) bpts[j] = c.pole(b - p + j);
            a = b;
            ++b;
            ua = ub;
        } else {
            for (int i = 0; i <= ph; ++i) uh[kind + i] = ub;
        }
    }
    *nh_out = mh - ph;
}

// Degree elevation of any curve clamped at both ends: pieces between
// interior knots of full multiplicity (where the curve may jump) are raised
// one by one and laid end to end, the knot keeping full multiplicity.
void elevate_any(const Curve &c, int t, V4 *qw, double *uh, int32_t *nh_out) {
    int32_t first_pole = 0;
    int32_t out = 0;
    int32_t i = c.k;
    while (true) {
        // Next interior knot block of multiplicity k, or the end.
        int32_t q = -1;
        for (; i < c.n; ++i) {
            int32_t m = 1;
            while (i + m < c.n && c.t[i + m] == c.t[i]) ++m;
            if (m >= c.k) {
                q = i;
                i += m;
                break;
            }
            i += m - 1;
        }
        const int32_t last_pole = q >= 0 ? q : c.n;  // poles [first_pole, last_pole)
        Curve piece = c;
        piece.n = last_pole - first_pole;
        piece.t = c.t + first_pole;
        piece.p = c.p + first_pole;
        piece.w = c.w != nullptr ? c.w + first_pole : nullptr;
        int32_t nh = 0;
        elevate(piece, t, qw + out, uh + out, &nh);
        out += nh;
        if (q < 0) break;
        first_pole = q;
    }
    *nh_out = out;
}

}  // namespace

extern "C" {

void BScvkttol2(int16_t order, const double *knots, int32_t pole_count, const Point3 *poles,
                const double *weights, double *tolerance, int32_t *rc) {
    *rc = BSSUCC;
    if (order < 2 || order > kMaxOrder || pole_count < order || knots == nullptr ||
        poles == nullptr) {
        *rc = BSINARG;
        return;
    }
    Curve c;
    c.k = order;
    c.n = pole_count;
    c.t = knots;
    c.p = poles;
    c.w = weights;
    for (int32_t i = 0; i < order + pole_count; ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
            *rc = BSINARG;
            return;
        }
    }
    for (int32_t i = 0; i < pole_count; ++i) {
        if (weights != nullptr && (weights[i] == 0.0 || !std::isfinite(weights[i]))) {
            *rc = BSINARG;
            return;
        }
        if (!c.geo(i).finite()) {
            *rc = BSINARG;
            return;
        }
    }
    if (!(c.umax() > c.umin())) {
        *rc = BSDGENRAT;
        return;
    }
    *tolerance = knot_tolerance(c);
}

int16_t BSnorkts(int32_t *rc, const int16_t *order, const int32_t *pole_count, double *knots) {
    *rc = BSSUCC;
    const int k = *order;
    const int32_t n = *pole_count;
    if (k < 1 || n < k || knots == nullptr) {
        *rc = BSINARG;
        return 0;
    }
    for (int32_t i = 0; i < k + n; ++i) {
        if (!std::isfinite(knots[i])) {
            *rc = BSINARG;
            return 0;
        }
    }
    const double a = knots[k - 1], b = knots[n];
    if (!(b > a)) {
        *rc = BSDGENRAT;
        return 0;
    }
    normalise(knots, k + n, a, b);
    return 1;
}

int16_t BScvsplit(int32_t *rc, const BspCurve *curve, const double *par, BspCurve *piece1,
                  BspCurve *piece2, const int16_t *flag) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve) || !std::isfinite(*par)) {
        *rc = BSINARG;
        return 0;
    }
    const Curve c = Curve::of(*curve);
    const int k = c.k;
    const double tol = knot_tolerance(c);
    double u = *par;
    if (u < c.umin() - tol || u > c.umax() + tol) {
        *rc = BSOUTRANGE;
        return 0;
    }
    const bool keep = *flag != 0;
    // Within the knot tolerance of an end: one piece is the whole curve,
    // the other the end point as a curve of no extent.
    if (u < c.umin() + tol || u > c.umax() - tol) {
        const bool at_start = u < c.umin() + tol;
        const double ue = at_start ? c.umin() : c.umax();
        V4 h[1];
        splinecore::detail::eval_h(c, splinecore::detail::find_span(c, ue), ue, 0, h);
        BspCurve *whole = at_start ? piece2 : piece1;
        BspCurve *dot = at_start ? piece1 : piece2;
        copy_curve(*curve, whole);
        point_curve(*curve, h[0], keep ? ue : 0.0, dot);
        if (!keep) normalise(whole->knots, whole->knot_count, c.umin(), c.umax());
        return 1;
    }
    // A parameter within the knot tolerance of an interior knot is that
    // knot: inserting a knot next to another would leave a sliver span.
    for (int32_t i = k; i < c.n; ++i) {
        if (std::fabs(u - c.t[i]) <= tol) {
            u = c.t[i];
            break;
        }
    }
    // Interior: insert u until its multiplicity is p (k - 1); the two pieces
    // then share the pole at u. A knot already of multiplicity k splits
    // without insertion and without a shared pole.
    const Insertion ins(c, u);
    const int32_t l = ins.l;
    const int s = ins.s;
    const int r = ins.r;
    const int32_t b = l - s + 1;  // first index of u's block in the new knots
    const bool full = s >= k;
    auto new_pole = [&](int32_t idx) { return ins.pole(idx); };
    int32_t np1 = 0, np2 = 0;
    int32_t start2 = 0;
    if (full) {
        np1 = l - k + 1;  // poles before the k-fold knot block starting at l-k+1
        start2 = np1;
        np2 = c.n - np1;
    } else {
        np1 = b;
        start2 = b - 1;
        np2 = c.n + r - start2;
    }
    {
        BspCurve *o = piece1;
        copy_flags(*curve, o);
        o->pole_count = np1;
        o->knot_count = np1 + k;
        double *ow = curve->is_rational != 0 ? o->weights : nullptr;
        for (int32_t i = 0; i < np1; ++i) put(new_pole(i), o->poles, ow, i);
        int32_t m = 0;
        for (int32_t i = 0; i < np1 && m < np1; ++i) o->knots[m++] = c.t[i];
        for (int i = 0; i < k; ++i) o->knots[m++] = u;
        if (!keep) normalise(o->knots, o->knot_count, o->knots[k - 1], u);
    }
    {
        BspCurve *o = piece2;
        copy_flags(*curve, o);
        o->pole_count = np2;
        o->knot_count = np2 + k;
        double *ow = curve->is_rational != 0 ? o->weights : nullptr;
        for (int32_t i = 0; i < np2; ++i) put(new_pole(start2 + i), o->poles, ow, i);
        int32_t m = 0;
        for (int i = 0; i < k; ++i) o->knots[m++] = u;
        // Old knots after u's block: t[l+1 ..] (t[l] == u when s > 0).
        for (int32_t i = l + 1; m < np2 + k; ++i) o->knots[m++] = c.t[i];
        if (!keep) normalise(o->knots, o->knot_count, u, o->knots[np2]);
    }
    return 1;
}

int16_t BS2cvsto1(int32_t *rc, const BspCurve *curve1, const BspCurve *curve2, BspCurve *result) {
    *rc = BSSUCC;
    if (!splinecore::detail::valid(*curve1) || !splinecore::detail::valid(*curve2)) {
        *rc = BSINARG;
        return 0;
    }
    // Clamping, raising the order and joining take the first and the last
    // span of each curve to be non-empty: more equal knots at an end of the
    // range (poles without influence) make a malformed curve, whose clamped
    // and elevated forms would not fit the buffers sized from its counts.
    auto ends_ok = [](const BspCurve &in) {
        const Curve c = Curve::of(in);
        return c.t[c.k] > c.t[c.k - 1] && c.t[c.n] > c.t[c.n - 1];
    };
    if (!ends_ok(*curve1) || !ends_ok(*curve2)) {
        *rc = BSINARG;
        return 0;
    }
    // Unclamped (periodic) inputs are first clamped into work buffers.
    void *mem[2] = {nullptr, nullptr};
    auto release = [&mem] {
        BSdbgfree(mem[0]);
        BSdbgfree(mem[1]);
    };
    auto clamped_view = [&](const BspCurve &in, int slot, Curve *view) {
        const Curve c = Curve::of(in);
        *view = c;
        if (splinecore::detail::clamped_start(c) && splinecore::detail::clamped_end(c)) return true;
        const size_t cap = static_cast<size_t>(c.n) + 2u * static_cast<size_t>(c.k);
        mem[slot] = BSdbgalloc(2 * cap * (sizeof(Point3) + 2 * sizeof(double)));
        if (mem[slot] == nullptr) return false;
        auto *pp = static_cast<Point3 *>(mem[slot]);
        auto *dd = reinterpret_cast<double *>(pp + 2 * cap);
        Clamped out{pp, dd, dd + cap};
        Clamped scratch{pp + cap, dd + 2 * cap, dd + 3 * cap};
        clamp(c, &out, &scratch);
        *view = out.view();
        return true;
    };
    Curve a0, b0;
    if (!clamped_view(*curve1, 0, &a0) || !clamped_view(*curve2, 1, &b0)) {
        release();
        *rc = BSNOMEMORY;
        return 0;
    }
    const bool rational = curve1->is_rational != 0 || curve2->is_rational != 0;
    if (rational) {
        const double s1 = a0.w != nullptr ? a0.w[0] : 1.0;
        const double s2 = b0.w != nullptr ? b0.w[0] : 1.0;
        if ((s1 > 0.0) != (s2 > 0.0)) {
            release();
            *rc = BSINARG;  // weights of opposite signs cannot share a pole
            return 0;
        }
    }
    const V3 end1 = a0.geo(a0.n - 1), start2 = b0.geo(0);
    if (!((end1 - start2).norm() <= BSgetpars()->dist_tol)) {
        release();
        *rc = BSNOTMEET;
        return 0;
    }
    const int k = std::max(a0.k, b0.k);
    // Elevate the lower-order curve into a work buffer.
    const Curve *lowc = a0.k < k ? &a0 : (b0.k < k ? &b0 : nullptr);
    V4 *work = nullptr;
    double *work_t = nullptr;
    int32_t nlow = 0;
    if (lowc != nullptr) {
        const int t = k - lowc->k;
        const int32_t cap = elevated_count(*lowc, t);
        work = static_cast<V4 *>(BSdbgalloc(sizeof(V4) * static_cast<size_t>(cap)));
        work_t = static_cast<double *>(BSdbgalloc(sizeof(double) * static_cast<size_t>(cap + k)));
        if (work == nullptr || work_t == nullptr) {
            BSdbgfree(work);
            BSdbgfree(work_t);
            release();
            *rc = BSNOMEMORY;
            return 0;
        }
        elevate_any(*lowc, t, work, work_t, &nlow);
    }
    auto pole_of = [&](const Curve &c, int32_t i) -> V4 {
        return (&c == lowc) ? work[i] : c.pole(i);
    };
    auto knot_of = [&](const Curve &c, int32_t i) -> double {
        return (&c == lowc) ? work_t[i] : c.t[i];
    };
    const int32_t n1 = (&a0 == lowc) ? nlow : a0.n;
    const int32_t n2 = (&b0 == lowc) ? nlow : b0.n;
    // Scale the second curve's weights so its first weight equals the first
    // curve's last one: the junction pole is then shared.
    const V4 e1 = pole_of(a0, n1 - 1), s2 = pole_of(b0, 0);
    const double scale = e1.w / s2.w;
    const double shift = knot_of(a0, n1) - knot_of(b0, k - 1);
    double *rw = rational ? result->weights : nullptr;
    for (int32_t i = 0; i + 1 < n1; ++i) put(pole_of(a0, i), result->poles, rw, i);
    const V3 mid = (e1.project() + s2.project()) * 0.5;
    put(V4{mid.x * e1.w, mid.y * e1.w, mid.z * e1.w, e1.w}, result->poles, rw, n1 - 1);
    for (int32_t i = 1; i < n2; ++i) put(pole_of(b0, i) * scale, result->poles, rw, n1 - 1 + i);
    int32_t m = 0;
    for (int32_t i = 0; i < n1 + k - 1; ++i) result->knots[m++] = knot_of(a0, i);
    for (int32_t i = k; i < n2 + k; ++i) result->knots[m++] = knot_of(b0, i) + shift;
    result->order = static_cast<int16_t>(k);
    result->pole_count = n1 + n2 - 1;
    result->knot_count = n1 + n2 - 1 + k;
    result->is_periodic = 0;
    result->is_nonuniform = 1;
    result->is_rational = rational ? 1 : 0;
    result->boundary_count = 0;
    const Curve rc_view = Curve::of(*result);
    result->is_closed = (rc_view.geo(0) - rc_view.geo(result->pole_count - 1)).norm() <=
                                BSgetpars()->dist_tol
                            ? 1
                            : 0;
    int32_t kind = 0, prc = 0;
    Point3 normal{};
    // Planarity of the joined poles.
    if (rational) {
        BSptlnplan(result->pole_count, 1, result->poles, result->weights, &kind, &normal, &prc);
    } else {
        BSptlnplan(result->pole_count, 0, result->poles, nullptr, &kind, &normal, &prc);
    }
    result->is_planar = (prc == BSSUCC && kind <= 3) ? 1 : 0;
    BSdbgfree(work);
    BSdbgfree(work_t);
    release();
    return 1;
}

}  // extern "C"
