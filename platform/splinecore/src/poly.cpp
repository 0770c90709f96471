// All complex roots of a real polynomial: closed forms for degrees 1 and 2,
// Aberth-Ehrlich simultaneous iteration above, with a conjugate-aware
// classification of the converged approximations into real roots and
// conjugate pairs.
//
// Work is done in long double on coefficients scaled by a power of two
// (exact), so no evaluation overflows: for |z| <= 1 the polynomial is
// evaluated directly, for |z| > 1 through its reversal in 1/z. Starting
// points lie on the circles of the Newton polygon of the coefficients, which
// keeps the iteration well behaved when the coefficients span hundreds of
// orders of magnitude.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kmath.hpp"
#include "splinecore/splinecore.h"

namespace {

using ld = long double;
namespace km = splinecore::detail::km;

// A complex number in long double with plain arithmetic: the range of long
// double holds every product and quotient of double-range values, so the
// scaling of the library's complex division (a call per division) is not
// needed.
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
using cld = Cx<ld>;
template <class T>
T cabs(Cx<T> z) {
    return std::sqrt(z.re * z.re + z.im * z.im);
}
cld cconj(cld z) { return {z.re, -z.im}; }

constexpr int kMaxDegree = BSRPOLY_MAX_DEGREE;
// Aberth sweeps before giving up; the iteration converges cubically for
// simple roots and linearly for multiple ones, so a few hundred sweeps cover
// every degree up to 20 with a wide margin.
constexpr int kMaxSweeps = 500;
constexpr ld kEps = std::numeric_limits<ld>::epsilon();
// Multiple of the evaluation error bound under which |p(z)| counts as zero.
constexpr ld kResidualFactor = 4.0L;
// Safety factor on the Newton inclusion radius n |p / p'| used to decide
// whether an approximation may stand for a real root.
constexpr ld kInclusionFactor = 2.0L;
// Starting radii inside this range let the iteration run in double first
// (squared moduli stay far from overflow and underflow).
constexpr ld kDoubleSafe = 1e60L;
// Largest binary exponent of the root scaling 2^k: |k| stays below it so
// that the scaled coefficients and the roots stay finite.
constexpr int kMaxScaleExp = 1000;
// Least binary exponent (in the sense of exponent_of) of a normal double:
// a scaled coefficient below it would be subnormal or zero.
constexpr int kMinNormalExp = -1021;

template <class T>
struct EvalT {
    Cx<T> corr;   // Newton correction p / p'
    T radius;     // inclusion radius: a root lies within it of z
    bool tiny;    // |p(z)| is at the level of one rounding of its terms
    bool noise;   // |p(z)| is below the rigorous rounding-error bound
};
using Eval = EvalT<ld>;

// p(z) with p'(z), the Newton correction, the rounding bound and the
// inclusion radius. c holds n + 1 coefficients, lowest power first.
template <class T>
EvalT<T> evaluate(const T *c, int n, Cx<T> z) {
    using C = Cx<T>;
    constexpr T eps = std::numeric_limits<T>::epsilon();
    const T one = 1, zero = 0, nn = static_cast<T>(n);
    const T res = static_cast<T>(kResidualFactor) * static_cast<T>(2 * n + 1) * eps;
    const T inc = static_cast<T>(kInclusionFactor) * nn;
    EvalT<T> e{};
    const T az = cabs(z);
    if (az <= one) {
        C p = c[n], dp = zero;
        T bound = std::fabs(c[n]);
        for (int i = n - 1; i >= 0; --i) {
            dp = dp * z + p;
            p = p * z + c[i];
            bound = bound * az + std::fabs(c[i]);
        }
        const T err = res * bound;
        const T ap = cabs(p);
        e.tiny = ap <= eps * bound;
        e.noise = ap <= err;
        e.corr = (dp == C(zero)) ? C(zero) : p / dp;
        const T adp = cabs(dp);
        e.radius = adp > zero ? inc * (ap + err) / adp : std::numeric_limits<T>::infinity();
        return e;
    }
    // Reversed form: p(z) = z^n q(y), y = 1/z, q(y) = sum c[n-i] y^i.
    const C y = C(one) / z;
    const T ay = one / az;
    C q = c[0], dq = zero;
    T bound = std::fabs(c[0]);
    for (int i = 1; i <= n; ++i) {
        dq = dq * y + q;
        q = q * y + c[i];
        bound = bound * ay + std::fabs(c[i]);
    }
    const T err = res * bound;
    const T aq = cabs(q);
    e.tiny = aq <= eps * bound;
    e.noise = aq <= err;
    // p'(z) = z^(n-1) (n q - y q'), so p / p' = z q / (n q - y q').
    const C den = C(nn) * q - y * dq;
    e.corr = (den == C(zero)) ? C(zero) : z * q / den;
    const T aden = cabs(den);
    e.radius = aden > zero ? inc * az * (aq + err) / aden : std::numeric_limits<T>::infinity();
    return e;
}

// e^x in long double for |x| beyond the range of double: 2^k e^(x - k ln 2)
// with the power of two applied exactly.
ld big_exp(double x) {
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    const double k = std::floor(x * 1.44269504088896338700 + 0.5);
    const double rem = (x - k * kLn2Hi) - k * kLn2Lo;
    return std::ldexp(static_cast<ld>(km::exp(rem)), static_cast<int>(k));
}

// Starting points on the circles of the Newton polygon (upper convex hull
// of the points (i, log|c_i|)); c[0] and c[n] are non-zero.
void start_points(const double *c, int n, cld *z) {
    // Starting points need no precision: the logarithms, radii and angles
    // are formed in double (fast), a radius only in long double when it
    // lies outside the range of double.
    double lg[kMaxDegree + 1];
    for (int i = 0; i <= n; ++i) {
        lg[i] = c[i] != 0.0 ? km::log(std::fabs(c[i])) : -std::numeric_limits<double>::infinity();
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
    constexpr double kOffset = 0.7;  // breaks the symmetry about the real axis
    constexpr double kMaxLog = 700.0;  // exp stays finite in double below it
    int k = 0;
    for (int s = 0; s + 1 < h; ++s) {
        const int a = hull[s], b = hull[s + 1];
        const int m = b - a;
        const double lr = (lg[a] - lg[b]) / static_cast<double>(m);
        const ld r = std::fabs(lr) < kMaxLog ? static_cast<ld>(km::exp(lr)) : big_exp(lr);
        for (int j = 0; j < m; ++j) {
            const double ang = two_pi * static_cast<double>(j) / static_cast<double>(m) +
                               two_pi * static_cast<double>(a) / static_cast<double>(n) + kOffset;
            z[k++] = cld(r * static_cast<ld>(km::cos(ang)), r * static_cast<ld>(km::sin(ang)));
        }
    }
}

// Aberth-Ehrlich iteration in Gauss-Seidel form on the scalar type T.
// Returns false when an approximation stops being finite.
template <class T>
bool aberth(const T *c, int n, Cx<T> *z) {
    using C = Cx<T>;
    constexpr T eps = std::numeric_limits<T>::epsilon();
    bool frozen[kMaxDegree] = {};
    T last[kMaxDegree];
    for (int i = 0; i < n; ++i) last[i] = std::numeric_limits<T>::infinity();
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        int active = 0;
        for (int i = 0; i < n; ++i) {
            if (frozen[i]) continue;
            const EvalT<T> e = evaluate(c, n, z[i]);
            if (e.tiny) {
                frozen[i] = true;
                continue;
            }
            C sum = T(0);
            for (int j = 0; j < n; ++j) {
                if (j != i) sum += C(T(1)) / (z[i] - z[j]);
            }
            const C step = e.corr / (C(T(1)) - e.corr * sum);
            const T as = cabs(step);
            // Inside the rounding noise a step that does not halve the
            // previous one makes no progress: keep the better point.
            if (e.noise && as > T(0.5) * last[i]) {
                frozen[i] = true;
                continue;
            }
            last[i] = as;
            z[i] -= step;
            if (!std::isfinite(z[i].real()) || !std::isfinite(z[i].imag())) return false;
            if (as <= eps * cabs(z[i])) {
                frozen[i] = true;
            } else {
                ++active;
            }
        }
        if (active == 0) break;
    }
    return true;
}

// Newton's iteration on the (m-1)-th derivative of p from *x: converges
// quadratically to a real root of multiplicity m. False when the iteration
// leaves the safe range or fails to settle.
bool polish_multiple(const ld *c, int n, int m, ld *x) {
    ld d[kMaxDegree + 1];
    const int nd = n - (m - 1);
    for (int j = 0; j <= nd; ++j) {
        ld f = 1.0L;
        for (int t = j + 1; t <= j + m - 1; ++t) f *= static_cast<ld>(t);
        d[j] = c[j + m - 1] * f;
    }
    constexpr int kSteps = 16;
    for (int it = 0; it < kSteps; ++it) {
        ld q = d[nd], dq = 0.0L;
        for (int j = nd - 1; j >= 0; --j) {
            dq = dq * *x + q;
            q = q * *x + d[j];
        }
        if (!std::isfinite(q) || !std::isfinite(dq)) return false;
        if (dq == 0.0L) return q == 0.0L;
        const ld step = q / dq;
        *x -= step;
        if (!std::isfinite(*x)) return false;
        if (std::fabs(step) <= 4.0L * kEps * std::fabs(*x)) return true;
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
        const int diff = km::exponent_of(coef[low]) - km::exponent_of(coef[n0]);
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
        if (km::exponent_of(v) + k * i - shift < kMinNormalExp) {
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
        ld c[kMaxDegree + 1];
        for (int i = 0; i <= n; ++i) c[i] = static_cast<ld>(cs[i]);
        cld z[kMaxDegree];
        Eval ev[kMaxDegree];
        start_points(cs, n, z);
        // Converge in double where the starting radii allow it, then refine
        // in long double (a few sweeps from converged points).
        bool safe = true;
        for (int i = 0; i < n; ++i) {
            const ld r = cabs(z[i]);
            safe = safe && r < kDoubleSafe && r > 1.0L / kDoubleSafe;
        }
        if (safe) {
            double cd[kMaxDegree + 1];
            Cx<double> zd[kMaxDegree];
            for (int i = 0; i <= n; ++i) cd[i] = cs[i];
            for (int i = 0; i < n; ++i) {
                zd[i] = Cx<double>(static_cast<double>(z[i].re), static_cast<double>(z[i].im));
            }
            if (aberth(cd, n, zd)) {
                for (int i = 0; i < n; ++i) z[i] = cld(zd[i].re, zd[i].im);
            }
        }
        if (!aberth(c, n, z)) {
            *rc = BSNOCONV;
            return 0;
        }
        for (int i = 0; i < n; ++i) ev[i] = evaluate(c, n, z[i]);
        // Classification. An approximation whose inclusion disc meets the
        // real axis may stand for a real root; the others must pair up
        // with their conjugates, and any that find no partner among the
        // others take the nearest real candidate as partner.
        enum Kind { kReal, kUpper, kLower, kPaired };
        Kind kind[kMaxDegree];
        int partner[kMaxDegree];
        for (int i = 0; i < n; ++i) {
            partner[i] = -1;
            const ld ai = std::fabs(z[i].imag());
            kind[i] = ai <= ev[i].radius ? kReal : (z[i].imag() > 0.0L ? kUpper : kLower);
        }
        auto mirror_dist = [&](int i, int j) { return cabs(z[i] - cconj(z[j])); };
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                if (kind[i] != kUpper && kind[i] != kLower) continue;
                const Kind want = kind[i] == kUpper ? kLower : kUpper;
                int best = -1;
                ld bd = std::numeric_limits<ld>::infinity();
                for (int j = 0; j < n; ++j) {
                    // First pass: a partner of the opposite half plane;
                    // second pass: the nearest real candidate.
                    const bool ok = pass == 0 ? kind[j] == want : kind[j] == kReal;
                    if (j == i || !ok) continue;
                    const ld d = mirror_dist(i, j);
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
                if (cabs(z[i] - z[j]) <= ev[i].radius + ev[j].radius) {
                    const int a = find(i), b = find(j);
                    if (a != b) group[std::max(a, b)] = std::min(a, b);
                }
            }
        }
        ld mean[kMaxDegree];
        int members[kMaxDegree];
        for (int i = 0; i < n; ++i) {
            mean[i] = 0.0L;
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
            ld x = mean[g] / static_cast<ld>(members[g]);
            if (polish_multiple(c, n, members[g], &x) && evaluate(c, n, cld(x, 0.0L)).noise) {
                mean[g] = x;
                merged[g] = true;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (kind[i] == kReal) {
                const int g = find(i);
                const ld x = merged[g] ? mean[g] : z[i].real();
                roots[count++] = {static_cast<double>(x), 0.0};
            } else if (partner[i] > i) {
                const int j = partner[i];
                const double x = static_cast<double>(0.5L * (z[i].real() + z[j].real()));
                const double y =
                    static_cast<double>(0.5L * (std::fabs(z[i].imag()) + std::fabs(z[j].imag())));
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
