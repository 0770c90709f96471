// The kernel's own elementary functions. The platform's mathematical
// libraries differ in the last bits (glibc against msvcrt's x87 code), and
// every arc and conic of the kernel would inherit that. These are built
// only from +, -, *, / and the square root, which SSE2 rounds correctly on
// every build, and from exact bit operations, so every platform gives the
// same result bit for bit.
//
// Accuracy: sin, cos, tan, atan, atan2, exp and log are the classic
// reduction-and-minimax algorithms (errors below one unit in the last
// place, atan2 within two as the quotient y / x is rounded first); hypot
// is the square root of a sum of squares taken on arguments rescaled by an
// exact power of two (within one and a half units); pow(x, y) is
// exp(y log x), within a few units while |y log x| stays moderate, which is
// all the kernel asks of it. sin, cos and tan reduce their argument by
// pi / 2 in three parts below 2^20 pi / 2 (about 1.6e6) and against a table
// of the bits of 2 / pi beyond, so the reduction is accurate for every
// finite argument.
#ifndef SPLINECORE_SRC_KMATH_HPP
#define SPLINECORE_SRC_KMATH_HPP

#include <cmath>
#include <cstdint>
#include <cstring>

namespace splinecore::detail::km {

namespace bits {

inline uint64_t of(double d) noexcept {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}
inline double from(uint64_t u) noexcept {
    double d = 0.0;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
inline uint32_t high(double d) noexcept { return static_cast<uint32_t>(of(d) >> 32); }
inline double with_high(double d, uint32_t hi) noexcept {
    return from((static_cast<uint64_t>(hi) << 32) | (of(d) & 0xffffffffull));
}
inline double zero_low(double d) noexcept { return from(of(d) & 0xffffffff00000000ull); }
// 2^k for a normal exponent, -1022 <= k <= 1023: built from its bits.
inline double pow2(int k) noexcept { return from(static_cast<uint64_t>(k + 1023) << 52); }

}  // namespace bits

// x * 2^k with one rounding at most (only where the result is subnormal).
inline double scale2(double x, int k) noexcept {
    if (k > 1023) {
        x *= bits::pow2(1023);
        k -= 1023;
        if (k > 1023) k = 1023;
    } else if (k < -1022) {
        x *= bits::pow2(-1022 + 53);  // keeps the one rounding for the last step
        k += 1022 - 53;
        if (k < -1022) {
            x *= bits::pow2(-1022);
            k += 1022;
            if (k < -1022) k = -1022;
        }
    }
    return x * bits::pow2(k);
}

// The binary exponent e of a finite non-zero x, so that x / 2^e lies in
// [0.5, 1).
inline int exponent_of(double x) noexcept {
    const uint64_t u = bits::of(x) & 0x7fffffffffffffffull;
    int e = static_cast<int>(u >> 52);
    if (e == 0) {  // subnormal: count from the leading bit
        uint64_t m = u;
        e = 1;
        while ((m & (1ull << 52)) == 0) {
            m <<= 1;
            --e;
        }
    }
    return e - 1022;
}

inline double sqrt(double x) noexcept { return std::sqrt(x); }

// a b - p exactly, for p = a b rounded (Veltkamp's split and Dekker's
// product): what fma(a, b, -p) gives, without relying on the platform's
// fma. Exact while a and b stay below about 2^995 and a b does not
// underflow.
inline double product_error(double a, double b, double p) noexcept {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ta = kSplit * a, tb = kSplit * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// sqrt(x^2 + y^2 + z^2) without overflow or underflow on the way.
inline double hypot(double x, double y, double z) noexcept {
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (std::isinf(ax) || std::isinf(ay) || std::isinf(az)) return HUGE_VAL;
    if (std::isnan(ax) || std::isnan(ay) || std::isnan(az)) return x + y + z;
    const double m = ax > ay ? (ax > az ? ax : az) : (ay > az ? ay : az);
    if (m == 0.0) return 0.0;
    // Sums of squares of numbers in [2^-500, 2^500] stay normal and finite.
    if (m <= 0x1p500 && m >= 0x1p-500) return std::sqrt(ax * ax + ay * ay + az * az);
    const int e = exponent_of(m);
    const double sx = scale2(ax, -e), sy = scale2(ay, -e), sz = scale2(az, -e);
    return scale2(std::sqrt(sx * sx + sy * sy + sz * sz), e);
}
inline double hypot(double x, double y) noexcept { return hypot(x, y, 0.0); }

namespace detail {

// sin on [-pi/4, pi/4] of x + y (y the tail of the reduced argument).
inline double sin_kernel(double x, double y, bool has_tail) noexcept {
    constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                     S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                     S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
    if (!has_tail && std::fabs(x) < 0x1p-27) return x;  // sin x = x to rounding, signed zeros kept
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    if (!has_tail) return x + v * (S1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos on [-pi/4, pi/4] of x + y.
inline double cos_kernel(double x, double y) noexcept {
    constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                     C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                     C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// tan (odd = false) or -1 / tan (odd = true) on [-pi/4, pi/4] of x + y.
inline double tan_kernel(double x, double y, bool odd) noexcept {
    constexpr double T[] = {3.33333333333334091986e-01,  1.33333333333201242699e-01,  5.39682539762260521377e-02,
                            2.18694882948595424599e-02,  8.86323982359930005737e-03,  3.59207910759131235356e-03,
                            1.45620945432529025516e-03,  5.88041240820264096874e-04,  2.46463134818469906812e-04,
                            7.81794442939557092300e-05,  7.14072491382608190305e-05,  -1.85586374855275456654e-05,
                            2.59073051863633712884e-05};
    constexpr double pio4 = 7.85398163397448278999e-01, pio4lo = 3.06161699786838301793e-17;
    const uint32_t hx = bits::high(x);
    const uint32_t ix = hx & 0x7fffffffu;
    const bool negative = (hx & 0x80000000u) != 0;
    const bool big = ix >= 0x3FE59428u;  // |x| >= 0.6744
    if (ix < 0x3e300000u) {              // |x| < 2^-28
        if (!odd) return x;
        if (x == 0.0 && y == 0.0) return -1.0 / x;
    }
    if (big) {
        if (negative) {
            x = -x;
            y = -y;
        }
        const double zz = pio4 - x;
        const double ww = pio4lo - y;
        x = zz + ww;
        y = 0.0;
    }
    double z = x * x;
    double w = z * z;
    double r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
    double v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
    double s = z * x;
    r = y + z * (s * (r + v) + y);
    r += T[0] * s;
    w = x + r;
    if (big) {
        v = odd ? -1.0 : 1.0;
        const double sign = negative ? -1.0 : 1.0;
        return sign * (v - 2.0 * (x - (w * w / (w + v) - r)));
    }
    if (!odd) return w;
    // -1 / (x + r), with the division's error compensated.
    z = bits::zero_low(w);
    v = r - (z - x);
    const double a = -1.0 / w;
    const double t = bits::zero_low(a);
    s = 1.0 + t * z;
    return t + a * (s + t * v);
}

// |x| = n pi/2 + (y0 + y1) for a finite |x| of any size, |y0 + y1| <= pi/4;
// n modulo 4 returned. |x| = m 2^e with m a 53-bit integer; only the bits
// of 2 / pi from the one of weight 2^(1-e) on count (the earlier ones make
// a multiple of 4 quarter turns), and a window of 224 of them leaves the
// fraction of a quarter turn good to 2^-138, far below the closest a double
// comes to a multiple of pi / 2 (about 2^-61).
inline int reduce_half_pi_large(double ax, double &y0, double &y1) noexcept {
    constexpr uint32_t kTwoOverPi[] = {
        0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u, 0xfe5163abu, 0xdebbc561u,
        0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu, 0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u,
        0xe99c7026u, 0xb45f7e41u, 0x3991d639u, 0x835339f4u, 0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu,
        0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, 0x4f463f66u, 0x9e5fea2du, 0x7527bac7u, 0xebe5f17bu,
        0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u, 0x56033046u};  // bits 1..1184 of 2 / pi
    constexpr int K = 7;                                        // window limbs of 32 bits
    constexpr double pio2_hi = 0x1.921fb54442d18p+0, pio2_lo = 0x1.1a62633145c07p-54;
    const uint64_t u = bits::of(ax);
    const uint64_t m = (u & 0x000fffffffffffffull) | (1ull << 52);
    const int e = static_cast<int>(u >> 52) - 1075;  // ax = m 2^e, -32 <= e <= 971 here
    const int q = e >= 2 ? (e - 2) / 32 : 0;          // first limb holding a bit that counts
    const int frac_bits = 32 * (q + K) - e;            // m W / 2^frac_bits = ax 2 / pi (mod 4)
    // P = m W, little-endian limbs of 32 bits.
    uint32_t p[K + 2] = {};
    const uint64_t ml[2] = {m & 0xffffffffull, m >> 32};
    for (int j = 0; j < K; ++j) {
        const uint64_t w = kTwoOverPi[q + K - 1 - j];
        uint64_t carry = 0;
        for (int i = 0; i < 2; ++i) {
            const uint64_t t = w * ml[i] + p[i + j] + carry;
            p[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        p[j + 2] = static_cast<uint32_t>(carry);
    }
    auto bits32 = [&p](int low) {  // bits low .. low + 31 of P
        const int limb = low / 32, sh = low % 32;
        uint32_t v = p[limb] >> sh;
        if (sh != 0) v |= p[limb + 1] << (32 - sh);
        return v;
    };
    int n = static_cast<int>(bits32(frac_bits) & 3u);
    uint32_t a[5];  // the fraction of a quarter turn, 160 bits, most significant first
    for (int k = 0; k < 5; ++k) a[k] = bits32(frac_bits - 32 * (k + 1));
    double sign = 1.0;
    if ((a[0] & 0x80000000u) != 0) {  // past half a quarter turn: count it, keep 1 - fraction
        n = (n + 1) & 3;
        sign = -1.0;
        uint64_t carry = 1;
        for (int k = 4; k >= 0; --k) {
            const uint64_t t = static_cast<uint64_t>(static_cast<uint32_t>(~a[k])) + carry;
            a[k] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    int k0 = 0;
    while (k0 < 5 && a[k0] == 0) ++k0;
    double hi = 0.0, lo = 0.0;
    if (k0 < 5) {
        hi = static_cast<double>(a[k0]) * bits::pow2(-32 * (k0 + 1));
        if (k0 + 1 < 5) {
            const double next = static_cast<double>(a[k0 + 1]) * bits::pow2(-32 * (k0 + 2));
            const double s = hi + next;
            lo = (hi - s) + next;
            hi = s;
            for (int k = k0 + 2; k < 5; ++k) lo += static_cast<double>(a[k]) * bits::pow2(-32 * (k + 1));
        }
    }
    // (hi + lo) pi / 2 in two parts.
    const double ph = hi * pio2_hi;
    const double pe = product_error(hi, pio2_hi, ph) + (hi * pio2_lo + lo * pio2_hi);
    y0 = ph + pe;
    y1 = (ph - y0) + pe;
    y0 *= sign;
    y1 *= sign;
    return n;
}

// x = n pi/2 + (y0 + y1), |y0 + y1| <= pi/4 (about); n modulo 4 returned.
inline int reduce_half_pi(double x, double &y0, double &y1) noexcept {
    constexpr double invpio2 = 6.36619772367581382433e-01;
    constexpr double pio2_1 = 1.57079632673412561417e+00, pio2_1t = 6.07710050650619224932e-11;
    constexpr double pio2_2 = 6.07710050630396597660e-11, pio2_2t = 2.02226624879595063154e-21;
    constexpr double pio2_3 = 2.02226624871116645580e-21, pio2_3t = 8.47842766036889956997e-32;
    // From here on the quarter-turn count would pass 2^20: the table instead.
    constexpr double kLargeReduction = 1647099.0;
    const double ax = std::fabs(x);
    if (ax <= 0.7853981633974483) {
        y0 = x;
        y1 = 0.0;
        return 0;
    }
    if (ax >= kLargeReduction) {
        const int n = reduce_half_pi_large(ax, y0, y1);
        if (x < 0.0) {
            y0 = -y0;
            y1 = -y1;
            return (4 - n) & 3;
        }
        return n;
    }
    // Whole quarter turns, at most 2^20 of them, so fn pio2_k is exact (each
    // part of pi / 2 carries 33 bits).
    const double fn = std::floor(ax * invpio2 + 0.5);
    double r = ax - fn * pio2_1;
    double w = fn * pio2_1t;
    const int j = static_cast<int>((bits::high(ax) >> 20) & 0x7ff);
    y0 = r - w;
    int i = j - static_cast<int>((bits::high(y0) >> 20) & 0x7ff);
    if (i > 16) {  // cancellation: a second, and maybe a third, part of pi/2
        double t = r;
        w = fn * pio2_2;
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y0 = r - w;
        i = j - static_cast<int>((bits::high(y0) >> 20) & 0x7ff);
        if (i > 49) {
            t = r;
            w = fn * pio2_3;
            r = t - w;
            w = fn * pio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    const int n = static_cast<int>(std::fmod(fn, 4.0));
    if (x < 0.0) {
        y0 = -y0;
        y1 = -y1;
        return (4 - n) & 3;
    }
    return n;
}

inline double atan_positive_reduced(double x, int id) noexcept {
    constexpr double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                                 1.57079632679489655800e+00};
    constexpr double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                                 6.12323399573676603587e-17};
    constexpr double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                             -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                             6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                             -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    const double z = x * x;
    const double w = z * z;
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    return atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
}

}  // namespace detail

inline double sin(double x) noexcept {
    if (!std::isfinite(x)) return x - x;
    double y0 = 0.0, y1 = 0.0;
    switch (detail::reduce_half_pi(x, y0, y1)) {
    case 0: return detail::sin_kernel(y0, y1, y1 != 0.0);
    case 1: return detail::cos_kernel(y0, y1);
    case 2: return -detail::sin_kernel(y0, y1, y1 != 0.0);
    default: return -detail::cos_kernel(y0, y1);
    }
}

inline double cos(double x) noexcept {
    if (!std::isfinite(x)) return x - x;
    double y0 = 0.0, y1 = 0.0;
    switch (detail::reduce_half_pi(x, y0, y1)) {
    case 0: return detail::cos_kernel(y0, y1);
    case 1: return -detail::sin_kernel(y0, y1, y1 != 0.0);
    case 2: return -detail::cos_kernel(y0, y1);
    default: return detail::sin_kernel(y0, y1, y1 != 0.0);
    }
}

inline double tan(double x) noexcept {
    if (!std::isfinite(x)) return x - x;
    double y0 = 0.0, y1 = 0.0;
    const int n = detail::reduce_half_pi(x, y0, y1);
    return detail::tan_kernel(y0, y1, (n & 1) != 0);
}

inline double atan(double x) noexcept {
    if (std::isnan(x)) return x + x;
    const uint32_t ix = bits::high(x) & 0x7fffffffu;
    const bool negative = x < 0.0;
    if (ix >= 0x44100000u) {  // |x| >= 2^66
        const double r = 1.57079632679489655800e+00 + 6.12323399573676603587e-17;
        return negative ? -r : r;
    }
    double t = std::fabs(x);
    int id = -1;
    if (ix < 0x3fdc0000u) {        // |x| < 0.4375
        if (ix < 0x3e400000u) return x;  // |x| < 2^-27
        t = x;
    } else if (ix < 0x3ff30000u) {  // |x| < 1.1875
        if (ix < 0x3fe60000u) {     // 7/16 <= |x| < 11/16
            id = 0;
            t = (2.0 * t - 1.0) / (2.0 + t);
        } else {  // 11/16 <= |x| < 19/16
            id = 1;
            t = (t - 1.0) / (t + 1.0);
        }
    } else if (ix < 0x40038000u) {  // |x| < 2.4375
        id = 2;
        t = (t - 1.5) / (1.0 + 1.5 * t);
    } else {  // 2.4375 <= |x| < 2^66
        id = 3;
        t = -1.0 / t;
    }
    const double r = detail::atan_positive_reduced(t, id);
    return (id >= 0 && negative) ? -r : r;
}

// The angle of the point (x, y) in [-pi, pi].
inline double atan2(double y, double x) noexcept {
    constexpr double pi = 3.1415926535897931160e+00, pi_lo = 1.2246467991473531772e-16;
    constexpr double pi_o_2 = 1.5707963267948965580e+00, pi_o_4 = 7.8539816339744827900e-01;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (x == 1.0) return atan(y);
    const bool ny = std::signbit(y), nx = std::signbit(x);
    const int m = (ny ? 1 : 0) | (nx ? 2 : 0);
    if (y == 0.0) {
        if (m < 2) return y;
        return m == 2 ? pi : -pi;
    }
    if (x == 0.0) return ny ? -pi_o_2 : pi_o_2;
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            const double r[] = {pi_o_4, -pi_o_4, 3.0 * pi_o_4, -3.0 * pi_o_4};
            return r[m];
        }
        const double r[] = {0.0, -0.0, pi, -pi};
        return r[m];
    }
    if (std::isinf(y)) return ny ? -pi_o_2 : pi_o_2;
    const int k = static_cast<int>((bits::high(y) >> 20) & 0x7ff) - static_cast<int>((bits::high(x) >> 20) & 0x7ff);
    double z = 0.0;
    int mm = m;
    if (k > 60) {  // |y / x| > 2^60
        z = pi_o_2 + 0.5 * pi_lo;
        mm &= 1;
    } else if (nx && k < -60) {  // |y| / |x| < 2^-60 and x < 0
        z = 0.0;
    } else {
        z = atan(std::fabs(y / x));
    }
    switch (mm) {
    case 0: return z;
    case 1: return -z;
    case 2: return pi - (z - pi_lo);
    default: return (z - pi_lo) - pi;
    }
}

inline double exp(double x) noexcept {
    constexpr double o_threshold = 7.09782712893383973096e+02, u_threshold = -7.45133219101941108420e+02;
    constexpr double ln2HI = 6.93147180369123816490e-01, ln2LO = 1.90821492927058770002e-10;
    constexpr double invln2 = 1.44269504088896338700e+00;
    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03,
                     P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06,
                     P5 = 4.13813679705723846039e-08;
    if (std::isnan(x)) return x + x;
    if (x > o_threshold) return HUGE_VAL;
    if (x < u_threshold) return 0.0;
    const double ax = std::fabs(x);
    double hi = 0.0, lo = 0.0;
    int k = 0;
    if (ax > 0.5 * 0.6931471805599453) {
        if (ax < 1.5 * 0.6931471805599453) {
            k = x < 0.0 ? -1 : 1;
            hi = x - k * ln2HI;
            lo = k * ln2LO;
        } else {
            const double t = std::trunc(invln2 * x + (x < 0.0 ? -0.5 : 0.5));
            k = static_cast<int>(t);
            hi = x - t * ln2HI;
            lo = t * ln2LO;
        }
        x = hi - lo;
    } else if (ax < 0x1p-28) {
        return 1.0 + x;
    }
    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
    return scale2(y, k);
}

inline double log(double x) noexcept {
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                     Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                     Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                     Lg7 = 1.479819860511658591e-01;
    if (std::isnan(x)) return x + x;
    if (x == 0.0) return -HUGE_VAL;
    if (x < 0.0) return (x - x) / 0.0;
    if (std::isinf(x)) return x;
    int k = 0;
    if (x < 0x1p-1022) {  // subnormal: scale up by 2^54
        k -= 54;
        x *= 0x1p54;
    }
    uint32_t hx = bits::high(x);
    k += static_cast<int>(hx >> 20) - 1023;
    hx &= 0x000fffffu;
    const uint32_t i = (hx + 0x95f64u) & 0x100000u;
    x = bits::with_high(x, hx | (i ^ 0x3ff00000u));  // x or x / 2, in [sqrt(2)/2, sqrt(2))
    k += static_cast<int>(i >> 20);
    const double f = x - 1.0;
    const double dk = static_cast<double>(k);
    if ((0x000fffffu & (2 + hx)) < 3) {  // -2^-20 <= f < 2^-20
        if (f == 0.0) return k == 0 ? 0.0 : dk * ln2_hi + dk * ln2_lo;
        const double R = f * f * (0.5 - 0.33333333333333333 * f);
        if (k == 0) return f - R;
        return dk * ln2_hi - ((R - dk * ln2_lo) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const int ii = static_cast<int>(hx) - 0x6147a;
    const int jj = 0x6b851 - static_cast<int>(hx);
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;
    if ((ii | jj) > 0) {
        const double hfsq = 0.5 * f * f;
        if (k == 0) return f - (hfsq - s * (hfsq + R));
        return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    }
    if (k == 0) return f - s * (f - R);
    return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

// x^y for x > 0 (NaN for x < 0, 0 for x = 0 and y > 0).
inline double pow(double x, double y) noexcept {
    if (y == 0.0) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (x < 0.0) return (x - x) / 0.0;
    if (x == 0.0) return y > 0.0 ? 0.0 : HUGE_VAL;
    if (x == 1.0) return 1.0;
    return exp(y * log(x));
}

}  // namespace splinecore::detail::km

#endif  // SPLINECORE_SRC_KMATH_HPP
