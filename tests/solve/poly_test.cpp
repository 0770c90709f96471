// MArpoly: real roots of a polynomial given highest power first.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/solve.h"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::TraceLog;

struct Out {
    StatusWord st = 0;
    int16_t ok = -1;
    int16_t k = -1;
    std::vector<double> r;
};

Out run(std::vector<double> a, int16_t d) {
    Out o;
    o.r.assign(24, kSentinel);
    o.ok = MArpoly(&o.st, &d, a.data(), &o.k, o.r.data());
    return o;
}

TEST(MArpoly, KeepsExactlyTheRealRoots) {
    struct Case {
        const char *name;
        std::vector<double> a;  // highest power first
        std::vector<double> want;
    };
    const std::vector<Case> cases = {
        {"x^2 - 3x + 2", {1, -3, 2}, {1, 2}},
        {"leading zero: cubic solved as quadratic", {0, 2, -6, 4}, {1, 2}},
        {"x^2 + 1", {1, 0, 1}, {}},
        {"(x-1)^2 (x+3)(x^2+1): double root twice", {1, 1, -4, 4, -5, 3}, {-3, 1, 1}},
        {"x^3 (x - 5): zero roots", {1, -5, 0, 0, 0}, {0, 0, 0, 5}},
        {"non-zero constant", {7}, {}},
        {"two leading zeros, linear", {0, 0, 4, -2}, {0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Out o = run(c.a, static_cast<int16_t>(c.a.size() - 1));
        EXPECT_EQ(o.st, MASUCC);
        EXPECT_EQ(o.ok, 1);
        ASSERT_EQ(o.k, static_cast<int16_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(o.r[i], c.want[i], 1e-12);
        EXPECT_EQ(o.r[c.want.size()], kSentinel);
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(MArpoly, QuarticFromAConicHasItsFourRealRoots) {
    // (x - 0.3)(x + 0.8)(x - 1.7)(x + 2.9), expanded in the test.
    const double r[4] = {0.3, -0.8, 1.7, -2.9};
    std::vector<double> c{1.0};
    for (double v : r) {
        std::vector<double> n(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i) {
            n[i] += c[i];
            n[i + 1] -= c[i] * v;
        }
        c = n;
    }
    const Out o = run(c, 4);
    ASSERT_EQ(o.k, 4);
    const double want[4] = {-2.9, -0.8, 0.3, 1.7};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(o.r[static_cast<size_t>(i)], want[i], 1e-13);
}

// Coefficients more than the range of double apart from one another: every
// coefficient must count (none flushed to zero by the scaling), so the roots
// come out to full relative accuracy however far they lie from 1.
TEST(MArpoly, CoefficientsFarApartKeepTheirRoots) {
    struct Case {
        const char *name;
        std::vector<double> a;  // highest power first
        std::vector<double> want;
    };
    const std::vector<Case> cases = {
        {"1e-300 x^2 - 1e300: roots +-1e300", {1e-300, 0, -1e300}, {-1e300, 1e300}},
        {"1e200 x^3 - 1e-130: the real cube root 1e-110", {1e200, 0, 0, -1e-130}, {1e-110}},
        {"x^2 - 1e-300 x: roots 0 and 1e-300", {1, -1e-300, 0}, {0, 1e-300}},
        // A subnormal inner coefficient that no scaling keeps, but whose
        // term never reaches a rounding of p: solved, not refused.
        {"x^3 + 1e-310 x + 1: the real root -1", {1, 0, 1e-310, 1}, {-1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Out o = run(c.a, static_cast<int16_t>(c.a.size() - 1));
        EXPECT_EQ(o.st, MASUCC);
        EXPECT_EQ(o.ok, 1);
        ASSERT_EQ(o.k, static_cast<int16_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_LE(std::fabs(o.r[i] - c.want[i]), 4e-16 * std::fabs(c.want[i])) << o.r[i];
        }
    }
}

// Coefficients of prod (x - r), highest power first, each product
// rounded to double as a caller forming them would.
std::vector<double> expand(const std::vector<double> &roots) {
    std::vector<double> c{1.0};
    for (double v : roots) {
        std::vector<double> n(c.size() + 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i) {
            n[i] += c[i];
            n[i + 1] -= c[i] * v;
        }
        c = n;
    }
    return c;
}

// A triple real root whose coefficients were rounded splits into a cluster
// about the cube root of one rounding wide, partly off the axis; it is
// still a real root of the polynomial the caller meant (a tangency of
// order three) and must come out as three real roots near it, together
// with the simple roots.
TEST(MArpoly, RoundedTripleRealRootStaysReal) {
    const double others[5] = {-2.6, -1.9, 2.3, 2.9, -3.4};
    for (double a : {0.1, 1.0 / 3.0, 0.6, 1.7}) {
        SCOPED_TRACE(a);
        std::vector<double> roots{a, a, a};
        roots.insert(roots.end(), others, others + 5);
        const Out o = run(expand(roots), 8);
        EXPECT_EQ(o.st, MASUCC);
        ASSERT_EQ(o.k, 8);
        int near = 0;
        for (int i = 0; i < 8; ++i) near += std::fabs(o.r[static_cast<size_t>(i)] - a) <= 1e-4;
        EXPECT_EQ(near, 3);
        for (double v : others) {
            int hit = 0;
            for (int i = 0; i < 8; ++i) hit += std::fabs(o.r[static_cast<size_t>(i)] - v) <= 1e-12;
            EXPECT_EQ(hit, 1) << v;
        }
    }
}

// Repeated conjugate pairs lie far off the axis however closely their
// approximations gather: none of them may be reported as real.
TEST(MArpoly, RepeatedComplexPairsStayComplex) {
    struct Case {
        const char *name;
        std::vector<double> a;  // highest power first
        std::vector<double> want;
    };
    // ((x - 1)^2 + 4)^2 ((x + 0.5)^2 + 1)^2 (x - 3)(x + 2), expanded here.
    std::vector<double> mixed{1.0};
    auto times = [&mixed](const std::vector<double> &f) {
        std::vector<double> n(mixed.size() + f.size() - 1, 0.0);
        for (size_t i = 0; i < mixed.size(); ++i) {
            for (size_t j = 0; j < f.size(); ++j) n[i + j] += mixed[i] * f[j];
        }
        mixed = n;
    };
    for (int k = 0; k < 2; ++k) {
        times({1, -2, 5});
        times({1, 1, 1.25});
    }
    times({1, -3});
    times({1, 2});
    const std::vector<Case> cases = {
        {"(x^2 + 1)^2", {1, 0, 2, 0, 1}, {}},
        {"(x^2 + 1)^3", {1, 0, 3, 0, 3, 0, 1}, {}},
        {"(x^2 - x + 0.5)^2 (x - 2)", {1, -4, 6, -5, 2.25, -0.5}, {2}},
        {"two repeated pairs and two simple roots", mixed, {-2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Out o = run(c.a, static_cast<int16_t>(c.a.size() - 1));
        EXPECT_EQ(o.st, MASUCC);
        ASSERT_EQ(o.k, static_cast<int16_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(o.r[i], c.want[i], 1e-12);
    }
}

TEST(MArpoly, FailuresAreTracedAndLeaveNoRoots) {
    struct Case {
        const char *name;
        std::vector<double> a;
        int16_t d;
    };
    const std::vector<Case> cases = {
        {"degree 21", std::vector<double>(22, 1.0), 21},
        {"all coefficients zero", {0, 0, 0}, 2},
        {"not finite", {1, NAN, 2}, 2},
        // Roots near 1e-600 and 1e600: no scaling keeps every coefficient
        // of the polynomial in range, so it is refused, not solved with a
        // coefficient flushed to zero.
        {"coefficients beyond any common scale", {1e-300, 1e300, 1e-300}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Out o = run(c.a, c.d);
        EXPECT_EQ(o.st, MAFAIL);
        EXPECT_EQ(o.ok, 0);
        EXPECT_EQ(o.k, 0);
        EXPECT_EQ(o.r[0], kSentinel);
        const std::vector<gktest::TraceEntry> want{{MAFAIL, "MArpoly"}};
        EXPECT_EQ(log.entries(), want);
    }
}

}  // namespace
