// All complex roots of a real polynomial: closed forms for degrees 1 and 2,
// Aberth-Ehrlich simultaneous iteration above, with a conjugate-aware
// classification of the converged approximations into real roots and
// conjugate pairs.
//
// Work is done in double on a polynomial scaled by powers of two (exact):
// the variable x = s y with s a power of two near the geometric mean of the
// root moduli, then the coefficients by a power of two near the largest, so
// that every coefficient keeps its value and no evaluation overflows. For
// |z| <= 1 the polynomial is evaluated directly, for |z| > 1 through its
// reversal in 1/z. The iteration runs in plain double; the last sweeps and
// the polishing of multiple roots evaluate p by compensated Horner (the
// rounding error of each step recovered exactly and summed), which gives p
// as accurately as twice the precision would, with the same rounding on
// every platform (SSE2 doubles only, no extended precision). Starting
// points lie on the circles of the Newton polygon of the coefficients, which
// keeps the iteration well behaved when the coefficients span hundreds of
// orders of magnitude.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kmath.hpp"
#include "splinecore/splinecore.h"

namespace {

namespace km = splinecore::detail::km;

// A complex number with plain arithmetic: the scaled polynomial keeps every
// approximation far inside the range of double, so the scaling of the
// library's complex division (a call per division) is not needed.
template <class T>
struct Cx {
    T re = 0, im = 0;
    constexpr Cx() = default;
    constexpr Cx(T r) : re(r) {}  // NOLINT: implicit like std::complex
    constexpr Cx(T r, T i) : re(r), im(i) {}
    constexpr T real() const { return re; }
    constexpr T imag() const { return im; }
    friend Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
    friend Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
    friend Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
    friend Cx operator/(Cx a, Cx b) {
        const T d = b.re * b.re + b.im * b.im;
        return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
    }
    Cx &operator+=(Cx b) { return *this = *this + b; }
    Cx &operator-=(Cx b) { return *this = *this - b; }
    friend bool operator==(Cx a, Cx b) { return a.re == b.re && a.im == b.im; }
};
using cx = Cx<double>;
template <class T>
T cabs(Cx<T> z) {
    return std::sqrt(z.re * z.re + z.im * z.im);
}
cx cconj(cx z) { return {z.re, -z.im}; }

constexpr int kMaxDegree = BSRPOLY_MAX_DEGREE;
// Aberth sweeps before giving up; the iteration converges cubically for
// simple roots and linearly for multiple ones, so a few hundred sweeps cover
// every degree up to 20 with a wide margin.
constexpr int kMaxSweeps = 500;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// Multiple of the evaluation error bound under which |p(z)| counts as zero.
constexpr double kResidualFactor = 4.0;
// Safety factor on the Newton inclusion radius n |p / p'| used to decide
// whether an approximation may stand for a real root.
constexpr double kInclusionFactor = 2.0;
// Largest binary exponent of the root scaling s: |log2 s| stays below it so
// that s^n and the scaled coefficients stay finite and normal.
constexpr int kMaxScaleExp = 1000;
// An approximation needs no refinement when one rounding of each term of p
// there (eps times the sum of the terms' moduli), divided by |p'|, moves
// its root by at most this many roundings of it: a more accurate p would
// move it by about that much.
constexpr double kSettled = 2.0;
// Relative step of the compensated refinement after which the next step
// would be below one rounding (cubic convergence from a step of 1e-8 leaves
// an error near 1e-24 times the root separation's inverse square).
constexpr double kCubicDone = 1e-8;
// Unit of the real/complex decision: the epsilon of a 64-bit significand
// (2^-63). The compensated value of p is far more accurate than that, so
// its own bound makes the inclusion disc of a multiple real root whose
// coefficients were rounded (a cluster split off the axis by about the
// m-th root of one rounding) too small to meet the axis, and the root
// would be reported as complex. An approximation may also stand for a real
// root when its disc drawn from an evaluation error of 4 (2n + 1) of these
// units times sum |c_i z^i| meets the axis and p is at that level (times
// the inclusion factor 2n) at the foot of z on the axis: the second test
// keeps repeated conjugate pairs, whose compensated approximations lie so
// close together that their wide discs mean nothing, off the axis.
constexpr double kDecisionEps = 0x1p-63;
// Least binary exponent (in the sense of exponent_of) of a normal double:
// a scaled coefficient below it would be subnormal or zero.
constexpr int kMinNormalExp = -1021;
// Binary orders of magnitude by which an inner coefficient's term may lie
// below the larger of the end terms at every |y| and still be dropped: more
// than twice the precision, so p changes by less than the compensated
// evaluation's own rounding.
constexpr int kNegligibleBits = 112;

struct Eval {
    cx num, den;    // the Newton correction p / p' as num / den
    double shift2;  // (eps sum |c_i z^i| / |p'|)^2: how far one rounding of
                    // each term moves the root, squared
    double radius;  // inclusion radius: a root lies within it of z
                    // (compensated evaluation only)
    double wide;    // inclusion radius from the decision unit's error
                    // (compensated evaluation only)
    bool level;     // |p(z)| is within 2n times the decision unit's error
                    // (compensated evaluation only)
    double reach;   // Newton radius n |p / p'| (p' as computed): the extent
                    // of z's own root, finite where radius cannot be bounded
                    // (compensated evaluation only)
    bool tiny;      // |p(z)| is at the level of one rounding of its terms
    bool noise;     // |p(z)| is below the rigorous rounding-error bound
};

// p / q with one division.
inline cx quotient(cx p, cx q) noexcept {
    const double inv = 1.0 / (q.re * q.re + q.im * q.im);
    return {(p.re * q.re + p.im * q.im) * inv, (p.im * q.re - p.re * q.im) * inv};
}

// The power of two that brings a positive bound into [0.5, 1). p, p' and
// their rounding bounds are multiplied by it before any squared modulus is
// formed: near a root of a polynomial whose coefficients span a wide range
// |p| may lie far below 2^-537, where its square underflows to zero and
// would make every point look like a root. The scaling is exact and every
// test and quotient below is homogeneous in it, so where no square leaves
// the range the results are unchanged bit for bit.
inline double unit_scale(double bound) noexcept { return km::scale2(1.0, -km::exponent_of(bound)); }

// p(z) with p'(z) in plain Horner: the Newton correction and the rounding
// tests of the iteration, all on squared moduli (no square root but |z|).
// c holds n + 1 coefficients, lowest power first.
Eval evaluate(const double *c, int n, cx z) {
    const double res = kResidualFactor * static_cast<double>(2 * n + 1) * kEps;
    Eval e{};
    const double az2 = z.re * z.re + z.im * z.im;
    const double az = std::sqrt(az2);
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (az2 <= 1.0) {
        cx p = c[n], dp = 0.0;
        double bound = std::fabs(c[n]);
        for (int i = n - 1; i >= 0; --i) {
            dp = dp * z + p;
            p = p * z + c[i];
            bound = bound * az + std::fabs(c[i]);
        }
        const double u = unit_scale(bound);
        p = {p.re * u, p.im * u};
        dp = {dp.re * u, dp.im * u};
        bound *= u;
        const double ap2 = p.re * p.re + p.im * p.im;
        const double err = res * bound, one = kEps * bound;
        e.tiny = ap2 <= one * one;
        e.noise = ap2 <= err * err;
        const double adp2 = dp.re * dp.re + dp.im * dp.im;
        e.num = p;
        e.den = dp;
        e.shift2 = adp2 > 0.0 ? one * one / adp2 : inf;
        return e;
    }
    // Reversed form: p(z) = z^n q(y), y = 1/z, q(y) = sum c[n-i] y^i.
    const cx y(z.re / az2, -z.im / az2);
    const double ay = 1.0 / az;
    cx q = c[0], dq = 0.0;
    double bound = std::fabs(c[0]);
    for (int i = 1; i <= n; ++i) {
        dq = dq * y + q;
        q = q * y + c[i];
        bound = bound * ay + std::fabs(c[i]);
    }
    const double u = unit_scale(bound);
    q = {q.re * u, q.im * u};
    dq = {dq.re * u, dq.im * u};
    bound *= u;
    const double aq2 = q.re * q.re + q.im * q.im;
    const double err = res * bound, one = kEps * bound;
    e.tiny = aq2 <= one * one;
    e.noise = aq2 <= err * err;
    // p'(z) = z^(n-1) (n q - y q'), so p / p' = z q / (n q - y q').
    const cx den = cx(static_cast<double>(n)) * q - y * dq;
    const double aden2 = den.re * den.re + den.im * den.im;
    e.num = z * q;
    e.den = den;
    e.shift2 = aden2 > 0.0 ? one * one * az2 / aden2 : inf;
    return e;
}

// The inclusion radius 2 n (|p| + err) / (|p'| - err') and the Newton
// radius 2 n (|p| + err) / |p'| from plain Horner, with err and err' its
// rounding bounds for p and p'. Enough to classify an approximation whose
// root the plain evaluation already pins to a few roundings.
void plain_radii(const double *c, int n, cx z, Eval *e) {
    const double g = kResidualFactor * static_cast<double>(2 * n + 1) * kEps;
    const double inc = kInclusionFactor * static_cast<double>(n);
    const double az = cabs(z);
    const bool direct = az <= 1.0;
    const cx y = direct ? z : cx(z.re / (az * az), -z.im / (az * az));
    const double ay = direct ? az : 1.0 / az;
    cx q = direct ? c[n] : c[0], dq = 0.0;
    double bound = std::fabs(q.re), dbound = 0.0;
    for (int k = 1; k <= n; ++k) {
        const double ck = direct ? c[n - k] : c[k];
        dq = dq * y + q;
        dbound = dbound * ay + bound;
        q = q * y + ck;
        bound = bound * ay + std::fabs(ck);
    }
    const double u = unit_scale(bound);
    q = {q.re * u, q.im * u};
    dq = {dq.re * u, dq.im * u};
    bound *= u;
    dbound *= u;
    const double aq = cabs(q), err = g * bound, rd = g * dbound;
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (direct) {
        const double adq = cabs(dq);
        e->radius = adq - rd > 0.0 ? inc * (aq + err) / (adq - rd) : inf;
        e->reach = adq > 0.0 ? inc * (aq + err) / adq : inf;
        e->wide = e->radius;
        return;
    }
    const double nn = static_cast<double>(n);
    const double aden = cabs(cx(nn) * q - y * dq);
    const double low = aden - nn * err - ay * rd;
    e->radius = low > 0.0 ? inc * az * (aq + err) / low : inf;
    e->reach = aden > 0.0 ? inc * az * (aq + err) / aden : inf;
    e->wide = e->radius;
}

// a + b = s + t exactly (Knuth's two-sum); returns t.
inline double sum_error(double a, double b, double s) noexcept {
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb);
}

// One step q * z + c of complex Horner with its rounding error recovered
// exactly: the new q, and the error added to *e (real and imaginary).
inline cx horner_step(cx q, cx z, cx c, cx *e) noexcept {
    const double t1 = q.re * z.re, t2 = q.im * z.im, t3 = q.re * z.im, t4 = q.im * z.re;
    const double e1 = km::product_error(q.re, z.re, t1), e2 = km::product_error(q.im, z.im, t2);
    const double e3 = km::product_error(q.re, z.im, t3), e4 = km::product_error(q.im, z.re, t4);
    const double r1 = t1 - t2, er1 = sum_error(t1, -t2, r1);
    const double r = r1 + c.re, er2 = sum_error(r1, c.re, r);
    const double i1 = t3 + t4, ei1 = sum_error(t3, t4, i1);
    const double im = i1 + c.im, ei2 = sum_error(i1, c.im, im);
    *e = {e->re + ((e1 - e2) + (er1 + er2)), e->im + ((e3 + e4) + (ei1 + ei2))};
    return {r, im};
}

// p(z) and p'(z) by compensated Horner: the rounding errors of every step
// are propagated by a second Horner recurrence and added at the end, so p
// and p' are as accurate as evaluation in twice the precision would make
// them (near a multiple root p' is tiny and all rounding in plain Horner).
// The rounding bound is that of the compensated sum: one rounding of p plus
// the square of the plain bound. Without kExactDerivative p' is taken by
// plain Horner (enough for a Newton correction, cheaper by half).
template <bool kExactDerivative>
Eval evaluate_comp(const double *c, int n, cx z) {
    const double eps = kEps, nn = static_cast<double>(n);
    const double g = static_cast<double>(4 * n + 2) * eps;
    const double res = kResidualFactor * g * g;
    const double inc = kInclusionFactor * nn;
    Eval e{};
    const double az = cabs(z);
    const bool direct = az <= 1.0;
    const cx y = direct ? z : cx(1.0) / z;
    const double ay = direct ? az : 1.0 / az;
    cx q = direct ? c[n] : c[0], dq = 0.0, err = 0.0, derr = 0.0;
    double bound = std::fabs(direct ? c[n] : c[0]), dbound = 0.0;
    for (int k = 1; k <= n; ++k) {
        const double ck = direct ? c[n - k] : c[k];
        if (kExactDerivative) {
            cx dlocal = 0.0;
            dq = horner_step(dq, y, q, &dlocal);
            derr = derr * y + (dlocal + err);
        } else {
            dq = dq * y + q;
        }
        dbound = dbound * ay + bound;
        cx local = 0.0;
        q = horner_step(q, y, cx(ck), &local);
        err = err * y + local;
        bound = bound * ay + std::fabs(ck);
    }
    dq = dq + derr;
    q = q + err;
    const double u = unit_scale(bound);
    q = {q.re * u, q.im * u};
    dq = {dq.re * u, dq.im * u};
    bound *= u;
    dbound *= u;
    const double aq = cabs(q);
    const double rb = res * bound + 2.0 * eps * aq;
    // The evaluation error the inclusion radius is drawn from: the
    // compensated bound plus the decision unit's.
    const double rw = rb + kResidualFactor * static_cast<double>(2 * n + 1) * kDecisionEps * bound;
    // The derivative's rounding bound: the inclusion radius needs a lower
    // bound on |p'|.
    const double rd = kExactDerivative ? kResidualFactor * g * g * dbound + 2.0 * eps * cabs(dq)
                                       : kResidualFactor * g * dbound;
    e.tiny = aq <= eps * eps * bound;
    e.noise = aq <= rb;
    e.level = aq <= inc * rw;
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (direct) {
        e.num = q;
        e.den = dq;
        const double low = cabs(dq) - rd;
        e.radius = low > 0.0 ? inc * (aq + rb) / low : inf;
        e.wide = low > 0.0 ? inc * (aq + rw) / low : inf;
        e.reach = cabs(dq) > 0.0 ? inc * (aq + rb) / cabs(dq) : inf;
        return e;
    }
    const cx den = cx(nn) * q - y * dq;
    e.num = z * q;
    e.den = den;
    const double low = cabs(den) - nn * rb - ay * rd;
    e.radius = low > 0.0 ? inc * az * (aq + rb) / low : inf;
    e.wide = low > 0.0 ? inc * az * (aq + rw) / low : inf;
    e.reach = cabs(den) > 0.0 ? inc * az * (aq + rb) / cabs(den) : inf;
    return e;
}

// log2 |x| for a finite non-zero x to within 0.09: the binary exponent and
// a linear interpolation of the mantissa. Starting points need no more.
inline double rough_log2(double x) noexcept {
    const int e = km::exponent_of(x);
    return static_cast<double>(e - 1) + (2.0 * km::scale2(std::fabs(x), -e) - 1.0);
}

// 2^t for |t| < 1000 within 6%: the inverse of rough_log2.
inline double rough_exp2(double t) noexcept {
    const double f = std::floor(t);
    return km::scale2(1.0 + (t - f), static_cast<int>(f));
}

// Starting points on the circles of the Newton polygon (upper convex hull
// of the points (i, log|c_i|)); c[0] and c[n] are non-zero. On a circle of
// m points the angles are 2 pi j / m plus an offset, taken by rotation from
// one sine and cosine. False when a circle's radius lies outside the range
// of double.
bool start_points(const double *c, int n, cx *z) {
    double lg[kMaxDegree + 1];
    for (int i = 0; i <= n; ++i) {
        lg[i] = c[i] != 0.0 ? rough_log2(c[i]) : -std::numeric_limits<double>::infinity();
    }
    int hull[kMaxDegree + 1];
    int h = 0;
    for (int i = 0; i <= n; ++i) {
        if (c[i] == 0.0) continue;
        while (h >= 2) {
            const int a = hull[h - 2], b = hull[h - 1];
            // b lies on or below the segment a..i: drop it.
            const double cross = (lg[b] - lg[a]) * static_cast<double>(i - a) -
                                 (lg[i] - lg[a]) * static_cast<double>(b - a);
            if (cross <= 0.0) {
                --h;
            } else {
                break;
            }
        }
        hull[h++] = i;
    }
    constexpr double two_pi = 6.283185307179586;
    constexpr double kOffset = 0.7;     // breaks the symmetry about the real axis
    // Radii stay within 2^+-kMaxLog2, so that the squared moduli the
    // iteration forms (of the approximations, their differences and steps,
    // times eps^2) stay normal doubles.
    constexpr double kMaxLog2 = 400.0;
    int k = 0;
    for (int s = 0; s + 1 < h; ++s) {
        const int a = hull[s], b = hull[s + 1];
        const int m = b - a;
        const double lr = (lg[a] - lg[b]) / static_cast<double>(m);
        if (!(std::fabs(lr) < kMaxLog2)) return false;
        const double r = rough_exp2(lr);
        const double a0 = two_pi * static_cast<double>(a) / static_cast<double>(n) + kOffset;
        const double da = two_pi / static_cast<double>(m);
        const double cd = km::cos(da), sd = km::sin(da);
        double cr = r * km::cos(a0), ci = r * km::sin(a0);
        for (int j = 0; j < m; ++j) {
            z[k++] = cx(cr, ci);
            const double t = cr * cd - ci * sd;
            ci = cr * sd + ci * cd;
            cr = t;
        }
    }
    return true;
}

// Aberth-Ehrlich iteration in Gauss-Seidel form, p evaluated by ev (plain
// or compensated), at most `sweeps` sweeps, on the approximations whose
// settled[i] is false. An approximation whose step falls below one rounding
// of it is settled (settled[i] becomes true) when the evaluation's own
// inclusion radius pins its root to a few roundings of it; one that stops
// in the evaluation's rounding noise is left unsettled, for a more accurate
// evaluation to go on with. With `seen` and `moved`, each approximation's
// last evaluation and the length of the step taken after it are kept. A
// step shorter than `done` times |z| ends the
// iteration for z: eps for the plain evaluation; with the compensated one,
// which starts from converged points where the iteration converges
// cubically, a step of kCubicDone leaves an error far below one rounding.
// Returns false when an approximation stops being finite.
template <class Ev>
bool aberth(int n, cx *z, int sweeps, double done, bool *settled, Ev ev, Eval *seen = nullptr,
            double *moved = nullptr) {
    bool frozen[kMaxDegree];
    double last[kMaxDegree];  // squared modulus of the previous step
    for (int i = 0; i < n; ++i) {
        frozen[i] = settled[i];
        last[i] = std::numeric_limits<double>::infinity();
    }
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        int active = 0;
        for (int i = 0; i < n; ++i) {
            if (frozen[i]) continue;
            const Eval e = ev(z[i]);
            if (seen != nullptr) {
                seen[i] = e;
                moved[i] = 0.0;
            }
            if (e.tiny) {
                frozen[i] = true;
                continue;
            }
            // sum of 1 / (z_i - z_j): conj(d) / |d|^2 with one division.
            double sr = 0.0, si = 0.0;
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                const double dr = z[i].re - z[j].re, di = z[i].im - z[j].im;
                const double inv = 1.0 / (dr * dr + di * di);
                sr += dr * inv;
                si -= di * inv;
            }
            // The Aberth step N / (1 - N S) with N = num / den, as one
            // quotient num / (den - num S); no step where p' vanishes.
            const cx step = e.den == cx(0.0) ? cx(0.0) : quotient(e.num, e.den - e.num * cx(sr, si));
            const double as2 = step.re * step.re + step.im * step.im;
            // Inside the rounding noise a step that does not halve the
            // previous one makes no progress: keep the better point.
            if (e.noise && as2 > 0.25 * last[i]) {
                frozen[i] = true;
                continue;
            }
            last[i] = as2;
            z[i] -= step;
            if (moved != nullptr) moved[i] = std::sqrt(as2);
            if (!std::isfinite(z[i].real()) || !std::isfinite(z[i].imag())) return false;
            const double az2 = z[i].re * z[i].re + z[i].im * z[i].im;
            if (as2 <= done * done * az2) {
                frozen[i] = true;
                settled[i] = e.shift2 <= kSettled * kSettled * kEps * kEps * az2;
            } else {
                ++active;
            }
        }
        if (active == 0) break;
    }
    return true;
}

// Newton's iteration on the (m-1)-th derivative of p from *x: converges
// quadratically to a real root of multiplicity m. The derivative's
// coefficients are kept as exact sums hi + lo (the products by the
// factorial factors' rounding recovered), and its value is taken by
// compensated Horner, so the iteration sees the derivative as accurately as
// twice the precision would. False when the iteration leaves the safe range.
bool polish_multiple(const double *c, int n, int m, double *x) {
    double dh[kMaxDegree + 1], dl[kMaxDegree + 1];
    const int nd = n - (m - 1);
    for (int j = 0; j <= nd; ++j) {
        double f = 1.0;  // (j+1) ... (j+m-1), exact up to multiplicity 17
        for (int t = j + 1; t <= j + m - 1; ++t) f *= static_cast<double>(t);
        dh[j] = c[j + m - 1] * f;
        dl[j] = km::product_error(c[j + m - 1], f, dh[j]);
    }
    constexpr int kSteps = 16;
    for (int it = 0; it < kSteps; ++it) {
        const double v = *x;
        double q = dh[nd], eq = dl[nd], dq = 0.0;
        for (int j = nd - 1; j >= 0; --j) {
            dq = dq * v + q;
            const double t = q * v;
            const double et = km::product_error(q, v, t);
            const double r = t + dh[j];
            const double er = sum_error(t, dh[j], r);
            eq = eq * v + (et + er + dl[j]);
            q = r;
        }
        q += eq;
        if (!std::isfinite(q) || !std::isfinite(dq)) return false;
        if (dq == 0.0) return q == 0.0;
        const double step = q / dq;
        *x -= step;
        if (!std::isfinite(*x)) return false;
        if (std::fabs(step) <= 4.0 * kEps * std::fabs(*x)) return true;
    }
    return true;
}

struct Root {
    double re;
    double im;
};

// Closed form for a x^2 + b x + c with a != 0, coefficients already scaled
// into a safe range. The discriminant is formed with the products' rounding
// errors recovered exactly, so its sign is right whenever it can be.
void quadratic(double c0, double c1, double c2, Root *out) {
    const double a = c2, b = c1, c = c0;
    const double bb = b * b;
    const double ebb = km::product_error(b, b, bb);
    const double a4 = 4.0 * a;
    const double ac = a4 * c;
    const double eac = km::product_error(a4, c, ac);
    const double disc = (bb - ac) + (ebb - eac);
    if (disc >= 0.0) {
        const double sq = std::sqrt(disc);
        const double q = -0.5 * (b + std::copysign(sq, b));
        if (q == 0.0) {  // b == 0 and c == 0: double root at 0
            out[0] = {0.0, 0.0};
            out[1] = {0.0, 0.0};
            return;
        }
        const double x1 = q / a;
        const double x2 = c / q;
        out[0] = {std::fmin(x1, x2), 0.0};
        out[1] = {std::fmax(x1, x2), 0.0};
        return;
    }
    const double re = -b / (2.0 * a);
    const double im = std::fabs(std::sqrt(-disc) / (2.0 * a));
    out[0] = {re, im};
    out[1] = {re, -im};
}

bool root_less(const Root &a, const Root &b) {
    const bool ra = a.im == 0.0, rb = b.im == 0.0;
    if (ra != rb) return ra;  // real roots first
    if (a.re != b.re) return a.re < b.re;
    const double ma = std::fabs(a.im), mb = std::fabs(b.im);
    if (ma != mb) return ma < mb;
    return a.im > b.im;  // positive imaginary part first within a pair
}

}  // namespace

extern "C" {

int16_t BSrpoly(int32_t *rc, const double *coef, const int16_t *degree, double *re, double *im) {
    *rc = BSSUCC;
    const int n0 = *degree;
    if (n0 < 0) {
        *rc = BSDGENRAT;  // the zero polynomial: every number is a root
        return 0;
    }
    if (n0 > kMaxDegree) {
        *rc = BSINARG;
        return 0;
    }
    for (int i = 0; i <= n0; ++i) {
        if (!std::isfinite(coef[i])) {
            *rc = BSINARG;
            return 0;
        }
    }
    if (coef[n0] == 0.0) {
        *rc = BSINARG;  // leading coefficient zero: the degree is not n0
        return 0;
    }
    if (n0 == 0) return 1;

    Root roots[kMaxDegree];
    int count = 0;
    // Zero roots are exact: strip the vanishing low coefficients.
    int low = 0;
    while (coef[low] == 0.0) {
        roots[count++] = {0.0, 0.0};
        ++low;
    }
    const int n = n0 - low;
    // Scale the variable, x = 2^k y, with 2^k near the geometric mean of
    // the root moduli, (|c_0| / |c_n|)^(1/n): the coefficients of the
    // polynomial in y, c_i 2^(k i), then span the least range of binary
    // exponents such a scaling gives. Then scale them by a power of two so
    // the largest lies in [0.5, 1). Both scalings are exact unless a
    // coefficient would leave the normal range; then the polynomial cannot
    // be represented in double without losing a coefficient, and it is
    // refused rather than solved with that coefficient flushed to zero.
    int k = 0;
    if (n > 0) {
        const int e0 = km::exponent_of(coef[low]), en = km::exponent_of(coef[n0]);
        const int diff = e0 - en;
        // Nearest integer to diff / n, ties away from zero, in integers.
        k = diff >= 0 ? (2 * diff + n) / (2 * n) : -((-2 * diff + n) / (2 * n));
        k = std::clamp(k, -kMaxScaleExp, kMaxScaleExp);
    }
    int shift = std::numeric_limits<int>::min();
    for (int i = 0; i <= n; ++i) {
        if (coef[low + i] != 0.0) shift = std::max(shift, km::exponent_of(coef[low + i]) + k * i);
    }
    double cs[kMaxDegree + 1];
    for (int i = 0; i <= n; ++i) {
        const double v = coef[low + i];
        if (v == 0.0) {
            cs[i] = 0.0;
            continue;
        }
        const int e = km::exponent_of(v) + k * i - shift;
        if (e < kMinNormalExp) {
            // An inner coefficient far below the chord between the end
            // coefficients (in binary exponents) never counts beside the
            // larger end term, whatever |y|: drop it. A coefficient that
            // counts cannot be kept, so the polynomial is refused.
            const int e0 = km::exponent_of(coef[low]) - shift;
            const int en = km::exponent_of(coef[n0]) + k * n - shift;
            const bool inner = i > 0 && i < n;
            if (inner && n * (e + 1 + kNegligibleBits) <= (n - i) * (e0 - 1) + i * (en - 1)) {
                cs[i] = 0.0;
                continue;
            }
            *rc = BSINARG;
            return 0;
        }
        cs[i] = km::scale2(v, k * i - shift);
    }

    const int scaled_from = count;
    if (n == 1) {
        roots[count++] = {-cs[0] / cs[1], 0.0};
    } else if (n == 2) {
        quadratic(cs[0], cs[1], cs[2], roots + count);
        count += 2;
    } else if (n > 2) {
        const double *c = cs;
        cx z[kMaxDegree];
        Eval ev[kMaxDegree];
        if (!start_points(cs, n, z)) {
            *rc = BSNOCONV;
            return 0;
        }
        // Converge with plain evaluation, then refine a few sweeps with the
        // compensated one from the converged points.
        bool settled[kMaxDegree] = {};
        if (!aberth(n, z, kMaxSweeps, kCubicDone, settled, [&](cx v) {
            return evaluate(c, n, v);
        })) {
            *rc = BSNOCONV;
            return 0;
        }
        bool plain_settled[kMaxDegree];
        std::copy(settled, settled + n, plain_settled);
        double moved[kMaxDegree];
        if (!aberth(
                n, z, kMaxSweeps, kCubicDone, settled, [&](cx v) { return evaluate_comp<true>(c, n, v); }, ev,
                moved)) {
            *rc = BSNOCONV;
            return 0;
        }
        // Roots the plain evaluation pins down are classified with its
        // radii; the others with the compensated evaluation's at the point
        // before their last step, widened by that step (a root within r of
        // the old point lies within r + step of the new one). Where the
        // widening alone decides whether the disc meets the real axis, the
        // new point is evaluated.
        for (int i = 0; i < n; ++i) {
            if (plain_settled[i]) {
                plain_radii(c, n, z[i], &ev[i]);
                continue;
            }
            const double ai = std::fabs(z[i].im);
            const bool strict = ai > ev[i].radius && ai <= ev[i].radius + moved[i];
            const bool wide = ai > ev[i].wide && ai <= ev[i].wide + moved[i];
            if (moved[i] > 0.0 && (strict || wide)) {
                ev[i] = evaluate_comp<true>(c, n, z[i]);
            } else {
                ev[i].radius += moved[i];
                ev[i].wide += moved[i];
                ev[i].reach += moved[i];
            }
        }
        // Classification. An approximation whose inclusion disc meets the
        // real axis may stand for a real root; the others must pair up
        // with their conjugates, and any that find no partner among the
        // others take the nearest real candidate as partner.
        enum Kind { kReal, kUpper, kLower, kPaired };
        Kind kind[kMaxDegree];
        int partner[kMaxDegree];
        for (int i = 0; i < n; ++i) {
            partner[i] = -1;
            const double ai = std::fabs(z[i].imag());
            const bool real = ai <= ev[i].radius ||
                              (ai <= ev[i].wide && evaluate_comp<false>(c, n, cx(z[i].real(), 0.0)).level);
            kind[i] = real ? kReal : (z[i].imag() > 0.0 ? kUpper : kLower);
        }
        auto mirror_dist = [&](int i, int j) { return cabs(z[i] - cconj(z[j])); };
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                if (kind[i] != kUpper && kind[i] != kLower) continue;
                const Kind want = kind[i] == kUpper ? kLower : kUpper;
                int best = -1;
                double bd = std::numeric_limits<double>::infinity();
                for (int j = 0; j < n; ++j) {
                    // First pass: a partner of the opposite half plane;
                    // second pass: the nearest real candidate.
                    const bool ok = pass == 0 ? kind[j] == want : kind[j] == kReal;
                    if (j == i || !ok) continue;
                    const double d = mirror_dist(i, j);
                    if (d < bd) {
                        bd = d;
                        best = j;
                    }
                }
                if (best >= 0) {
                    kind[i] = kPaired;
                    kind[best] = kPaired;
                    partner[i] = best;
                    partner[best] = i;
                } else if (pass == 1) {
                    kind[i] = kReal;  // nothing to pair with: it is real
                }
            }
        }
        // A multiple real root comes out as a cluster of approximations
        // whose inclusion discs overlap; their mean is far more accurate
        // than any one of them (the errors of the members cancel to first
        // order), so every member reports the mean.
        int group[kMaxDegree];
        for (int i = 0; i < n; ++i) group[i] = i;
        auto find = [&](int i) {
            while (group[i] != i) i = group[i];
            return i;
        };
        for (int i = 0; i < n; ++i) {
            if (kind[i] != kReal) continue;
            for (int j = i + 1; j < n; ++j) {
                if (kind[j] != kReal) continue;
                if (cabs(z[i] - z[j]) <= ev[i].reach + ev[j].reach) {
                    const int a = find(i), b = find(j);
                    if (a != b) group[std::max(a, b)] = std::min(a, b);
                }
            }
        }
        double mean[kMaxDegree];
        int members[kMaxDegree];
        for (int i = 0; i < n; ++i) {
            mean[i] = 0.0;
            members[i] = 0;
        }
        for (int i = 0; i < n; ++i) {
            if (kind[i] != kReal) continue;
            mean[find(i)] += z[i].real();
            ++members[find(i)];
        }
        // Polish each cluster's mean as a root of multiplicity m: Newton on
        // the (m-1)-th derivative, whose root there is simple. The merge
        // stands only when p is at its rounding level at the result;
        // otherwise the members were distinct roots and keep their values.
        bool merged[kMaxDegree];
        for (int g = 0; g < n; ++g) {
            merged[g] = false;
            if (members[g] < 2) continue;
            double x = mean[g] / static_cast<double>(members[g]);
            if (polish_multiple(c, n, members[g], &x) && evaluate_comp<true>(c, n, cx(x, 0.0)).noise) {
                mean[g] = x;
                merged[g] = true;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (kind[i] == kReal) {
                const int g = find(i);
                const double x = merged[g] ? mean[g] : z[i].real();
                roots[count++] = {x, 0.0};
            } else if (partner[i] > i) {
                const int j = partner[i];
                const double x = 0.5 * (z[i].real() + z[j].real());
                const double y = 0.5 * (std::fabs(z[i].imag()) + std::fabs(z[j].imag()));
                if (y == 0.0) {  // the pair collapsed onto the axis in rounding
                    roots[count++] = {x, 0.0};
                    roots[count++] = {x, 0.0};
                } else {
                    roots[count++] = {x, y};
                    roots[count++] = {x, -y};
                }
            }
        }
    }
    // Undo the scaling of the variable (exact unless a root leaves the
    // range of double); check the range.
    for (int i = scaled_from; i < count; ++i) {
        roots[i].re = km::scale2(roots[i].re, k);
        roots[i].im = km::scale2(roots[i].im, k);
    }
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(roots[i].re) || !std::isfinite(roots[i].im)) {
            *rc = BSNOCONV;
            return 0;
        }
    }
    std::sort(roots, roots + count, root_less);
    for (int i = 0; i < count; ++i) {
        re[i] = roots[i].re;
        im[i] = roots[i].im;
    }
    return 1;
}

}  // extern "C"
