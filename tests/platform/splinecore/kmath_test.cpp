// The kernel's own elementary functions against long double references:
// errors within one unit in the last place (atan2 two, hypot one and a
// half, pow a few), and the
// special values of the C library. The Windows build gives the same bits
// (tests/abi/kernel_arc_bits), so the accuracy is measured on Linux only,
// where the long double references are accurate.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kmath.hpp"

namespace {

namespace km = splinecore::detail::km;
using ld = long double;

// |got - want| in units of the last place of the double nearest want.
double ulps(double got, ld want) {
    if (std::isnan(got) || std::isnan(want)) return std::isnan(got) && std::isnan(want) ? 0.0 : 1e30;
    const double w = static_cast<double>(want);
    if (std::isinf(w) || std::isinf(got)) return got == w ? 0.0 : 1e30;
    int e = 0;
    (void)std::frexp(w == 0.0 ? DBL_MIN : w, &e);
    const ld ulp = std::ldexp(1.0L, std::max(e - 53, -1074));
    return static_cast<double>(std::fabs(static_cast<ld>(got) - want) / ulp);
}

#ifdef _WIN32
#define SKIP_OFF_LINUX() GTEST_SKIP() << "long double references of this run time are not accurate enough"
#else
#define SKIP_OFF_LINUX() (void)0
#endif

template <class F, class R>
void sweep(const char *name, double lo, double hi, int n, uint64_t seed, double max_ulps, F f, R ref) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    double worst = 0.0, at = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = u(rng);
        const double e = ulps(f(x), ref(static_cast<ld>(x)));
        if (e > worst) {
            worst = e;
            at = x;
        }
    }
    EXPECT_LE(worst, max_ulps) << name << " at " << at;
}

TEST(KernelMath, SineCosineTangentWithinAnUlp) {
    SKIP_OFF_LINUX();
    for (const auto &[lo, hi] : {std::pair{-0.8, 0.8}, std::pair{-7.0, 7.0}, std::pair{-1e5, 1e5}}) {
        sweep("sin", lo, hi, 20000, 1, 1.0, km::sin, [](ld x) { return sinl(x); });
        sweep("cos", lo, hi, 20000, 2, 1.0, km::cos, [](ld x) { return cosl(x); });
        sweep("tan", lo, hi, 20000, 3, 1.0, km::tan, [](ld x) { return tanl(x); });
    }
    // Near the multiples of pi / 2, where the reduction cancels.
    for (int k = -40; k <= 40; ++k) {
        const double b = k * 1.5707963267948966;
        for (double x : {b, std::nextafter(b, 0.0), std::nextafter(b, 10.0 * b + 1.0)}) {
            SCOPED_TRACE(x);
            EXPECT_LE(ulps(km::sin(x), sinl(static_cast<ld>(x))), 1.0);
            EXPECT_LE(ulps(km::cos(x), cosl(static_cast<ld>(x))), 1.0);
        }
    }
}

// Arguments past 2^20 pi / 2, up to the largest double, where a reduction
// by a few parts of pi / 2 no longer holds (it gave sin(1e22) = -4e71 and
// NaN at 1e300); among them the double closest to a multiple of pi / 2.
TEST(KernelMath, SineCosineTangentOfHugeArguments) {
    SKIP_OFF_LINUX();
    std::mt19937_64 rng(14);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    std::uniform_int_distribution<int> ex(20, 1023);
    std::vector<double> xs = {1647099.0, 1647100.0, 1e22, 1e300, DBL_MAX, std::ldexp(6381956970095103.0, 797)};
    for (int i = 0; i < 20000; ++i) xs.push_back(std::ldexp(mant(rng), ex(rng)) * (i % 2 == 0 ? 1.0 : -1.0));
    double worst = 0.0, at = 0.0;
    for (double x : xs) {
        const ld lx = static_cast<ld>(x);
        for (double e : {ulps(km::sin(x), sinl(lx)), ulps(km::cos(x), cosl(lx)), ulps(km::tan(x), tanl(lx))}) {
            if (e > worst) {
                worst = e;
                at = x;
            }
        }
    }
    EXPECT_LE(worst, 1.0) << "at " << at;
}

// The same large-argument reduction on every build: correctly rounded
// values (checked against a multiple-precision reference), so this also
// runs where the long double references are not accurate.
TEST(KernelMath, HugeArgumentsGiveTheCorrectlyRoundedBits) {
    struct Row {
        double x, s, c, t;
    };
    const Row rows[] = {
        {0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1, 0x1.6be411f37ac77p+0},
        {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1, -0x1.4530cfe729484p-8},
        {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61, -0x1.d9ba9a7975636p+60},
        {-0x1.65a0bcp+31, -0x1.f958b458cc91bp-1, -0x1.4917f746fa4fp-3, 0x1.891b289d24f04p+2},
        {0x1.921fb8p+20, 0x1.5c2b9114232e8p-3, 0x1.f88c02ffc9f9ep-1, 0x1.615033e3aea12p-3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(km::sin(r.x), r.s);
        EXPECT_EQ(km::cos(r.x), r.c);
        EXPECT_EQ(km::tan(r.x), r.t);
    }
    EXPECT_EQ(km::sin(1e22), -0x1.b453ab76bf397p-1);
    EXPECT_EQ(km::cos(1e22), 0x1.0be2cef01c8f4p-1);
}

TEST(KernelMath, ArcTangents) {
    SKIP_OFF_LINUX();
    sweep("atan", -3.0, 3.0, 40000, 4, 1.0, km::atan, [](ld x) { return atanl(x); });
    sweep("atan wide", -1e6, 1e6, 20000, 5, 1.0, km::atan, [](ld x) { return atanl(x); });
    std::mt19937_64 rng(6);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    double worst = 0.0;
    for (int i = 0; i < 40000; ++i) {
        const double y = u(rng), x = u(rng);
        worst = std::max(worst, ulps(km::atan2(y, x), atan2l(static_cast<ld>(y), static_cast<ld>(x))));
    }
    EXPECT_LE(worst, 2.0);
}

TEST(KernelMath, ExponentialLogarithmAndPower) {
    SKIP_OFF_LINUX();
    sweep("exp", -745.0, 709.7, 40000, 7, 1.0, km::exp, [](ld x) { return expl(x); });
    sweep("exp near 0", -1.0, 1.0, 20000, 8, 1.0, km::exp, [](ld x) { return expl(x); });
    sweep("log", 1e-300, 1e300, 20000, 9, 1.0, km::log, [](ld x) { return logl(x); });
    sweep("log near 1", 0.5, 2.0, 40000, 10, 1.0, km::log, [](ld x) { return logl(x); });
    // Weight ratios to the powers 1/p of a kernel curve's degree p.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> r(0.01, 100.0);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double x = r(rng);
        const double y = 1.0 / static_cast<double>(1 + i % 15);
        worst = std::max(worst, ulps(km::pow(x, y), powl(static_cast<ld>(x), static_cast<ld>(y))));
    }
    EXPECT_LE(worst, 4.0);
}

TEST(KernelMath, LengthsAtEveryScale) {
    SKIP_OFF_LINUX();
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> ex(-1070, 1020);
    double worst = 0.0;
    for (int i = 0; i < 40000; ++i) {
        const int e = ex(rng);
        const double x = std::ldexp(u(rng), e), y = std::ldexp(u(rng), e), z = std::ldexp(u(rng), e - i % 3);
        const ld want = std::sqrt(static_cast<ld>(x) * x + static_cast<ld>(y) * y + static_cast<ld>(z) * z);
        worst = std::max(worst, ulps(km::hypot(x, y, z), want));
    }
    EXPECT_LE(worst, 1.5);
}

TEST(KernelMath, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(km::sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(km::sin(-0.0)));
    EXPECT_EQ(km::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(km::sin(inf)));
    EXPECT_TRUE(std::isnan(km::cos(nan)));
    EXPECT_TRUE(std::isnan(km::tan(-inf)));
    EXPECT_EQ(km::atan(inf), 1.5707963267948966);
    EXPECT_EQ(km::atan(-inf), -1.5707963267948966);
    // The quadrants and axes of atan2 as the C library defines them.
    const double vals[] = {0.0, -0.0, 1.0, -1.0, 2.5, -1e-300, 1e300, inf, -inf};
    for (double y : vals) {
        for (double x : vals) {
            SCOPED_TRACE(std::to_string(y) + ", " + std::to_string(x));
            const double want = std::atan2(y, x);
            EXPECT_LE(ulps(km::atan2(y, x), static_cast<ld>(want)), 1.0);
            EXPECT_EQ(std::signbit(km::atan2(y, x)), std::signbit(want));
        }
    }
    EXPECT_TRUE(std::isnan(km::atan2(nan, 1.0)));
    EXPECT_EQ(km::exp(0.0), 1.0);
    EXPECT_EQ(km::exp(800.0), inf);
    EXPECT_EQ(km::exp(-800.0), 0.0);
    EXPECT_GT(km::exp(-740.0), 0.0);  // subnormal, not flushed
    EXPECT_EQ(km::log(1.0), 0.0);
    EXPECT_EQ(km::log(0.0), -inf);
    EXPECT_TRUE(std::isnan(km::log(-1.0)));
    EXPECT_EQ(km::log(inf), inf);
    EXPECT_NEAR(km::log(0x1p-1074), -744.44007192138127, 1e-12);
    EXPECT_EQ(km::hypot(3.0, 4.0), 5.0);
    EXPECT_EQ(km::hypot(nan, inf, 0.0), inf);
    EXPECT_TRUE(std::isnan(km::hypot(nan, 1.0, 0.0)));
    EXPECT_EQ(km::hypot(0.0, -0.0, 0.0), 0.0);
    EXPECT_EQ(km::hypot(3e300, 4e300), 5e300);
    EXPECT_EQ(km::hypot(3 * 0x1p-1074, 4 * 0x1p-1074), 5 * 0x1p-1074);
    EXPECT_EQ(km::pow(2.0, 0.0), 1.0);
    EXPECT_EQ(km::pow(0.0, 2.0), 0.0);
    EXPECT_TRUE(std::isnan(km::pow(-2.0, 0.5)));
}

TEST(KernelMath, ProductErrorIsExact) {
    // a b = p + e exactly: checked against the exact product in long double
    // where both factors have at most 32 significant bits.
    std::mt19937_64 rng(13);
    for (int i = 0; i < 20000; ++i) {
        const double a = std::ldexp(static_cast<double>(rng() >> 32), -static_cast<int>(rng() % 60));
        const double b = -std::ldexp(static_cast<double>(rng() >> 32), static_cast<int>(rng() % 60) - 30);
        const double p = a * b;
        const double e = km::product_error(a, b, p);
        ASSERT_EQ(static_cast<ld>(p) + static_cast<ld>(e), static_cast<ld>(a) * static_cast<ld>(b)) << a << " " << b;
    }
}

}  // namespace
