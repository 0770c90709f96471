// The elementary functions at their edges: fixed values, status codes and
// traces, the octants of the sine and cosine, the branches of the polar
// angle, and the refused arguments (not-a-number, infinities, out of range).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/elem.h"
#include "trace_log.hpp"

namespace {

using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// The smallest positive double, 2^-1074. Its logarithm is -1074 * ln 2 = -744.44, and its square
// root is about 2.22e-162; both appear in the tables below.
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
// A status the routines must overwrite, never read.
constexpr StatusWord kGarbage = 0xDEADBEEFu;
// Relative tolerance for values this algorithm computes to a few units in
// the last place.
constexpr double kFewUlp = 8.0 * DBL_EPSILON;

// Exact when tol is 0 (bit for bit, NaN matches NaN), relative otherwise.
void expect_value(double got, double want, double tol) {
    // This test must come first: a NaN compares unequal even to itself, so an expected NaN would
    // fail both comparisons below.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << "got " << got;
    } else if (tol == 0.0) {
        // The comparison is ==, so an infinity matches itself and -0.0 passes for 0.0. The digests
        // at the end of the file do tell the two zeros apart.
        EXPECT_EQ(got, want);
    } else {
        // The allowance scales with the expected value: for 1024 and kFewUlp it is about 1.8e-12.
        // An expected 0 would leave no allowance at all, so rows that expect zero simply use tol
        // 0.
        EXPECT_NEAR(got, want, tol * std::fabs(want)) << "want " << want;
    }
}

// One trace with the routine's name for a failing code, none otherwise.
std::vector<TraceEntry> expected_trace(StatusWord code, const char *routine) {
    if (GK_STATUS_OK(code)) return {};
    return {{code, routine}};
}

// One row of a table: a bound call and what it must return, store and trace. The code settles two
// checks, the status word and the trace, so a row with a failing code also expects exactly one
// trace entry under the routine's name.
struct DoubleCase {
    const char *name;
    const char *routine;
    std::function<double(StatusWord *)> call;
    double want;
    double tol;  // 0: exact
    StatusWord code;
};

// Runs each row with its own log and a garbage status word, so neither a leftover trace nor a
// leftover code from one row can satisfy or spoil the next.
void run_double_cases(const std::vector<DoubleCase> &cases) {
    for (const DoubleCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The log has to exist before the call and end with the row, because its entries are
        // compared with this row's expectation alone.
        TraceLog log;
        StatusWord st = kGarbage;
        const double got = c.call(&st);
        expect_value(got, c.want, c.tol);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(log.entries(), expected_trace(c.code, c.routine));
    }
}

// Binds the argument by value, so the closure owns the double whose address the routine receives.
// Capturing by reference would leave the pointer dangling once this function has returned and the
// table row is run.
std::function<double(StatusWord *)> unary(double (*fn)(StatusWord *, const double *), double x) {
    return [fn, x](StatusWord *st) { return fn(st, &x); };
}

// The arguments keep the routine's own order: y before x for MAatan2, base before exponent for
// MApower.
std::function<double(StatusWord *)> binary(double (*fn)(StatusWord *, const double *, const double *), double a,
                                           double b) {
    return [fn, a, b](StatusWord *st) { return fn(st, &a, &b); };
}

// A negative argument is returned unchanged with MANEGSQRT, while plus infinity gives a finite
// value and counts as a success. The rows far from 1 are allowed 64 epsilons instead of 8, because
// the error grows with the number of decades the argument is scaled through.
TEST(ElemSqrt, FixedValuesAndCodes) {
    run_double_cases({
        {"zero", "MAsqrt", unary(MAsqrt, 0.0), 0.0, 0.0, MASUCC},
        {"negative comes back", "MAsqrt", unary(MAsqrt, -4.0), -4.0, 0.0, MANEGSQRT},
        {"minus infinity comes back", "MAsqrt", unary(MAsqrt, -kInf), -kInf, 0.0, MANEGSQRT},
        {"plus infinity", "MAsqrt", unary(MAsqrt, kInf), 1.844674352395373e19, 0.0, MASUCC},
        {"1e300", "MAsqrt", unary(MAsqrt, 1.0e300), 1.0e150, 64 * DBL_EPSILON, MASUCC},
        {"largest double", "MAsqrt", unary(MAsqrt, DBL_MAX), 1.3407807929942596e154, 64 * DBL_EPSILON, MASUCC},
        {"smallest subnormal", "MAsqrt", unary(MAsqrt, kDenormMin), 2.2227587494850775e-162, 64 * DBL_EPSILON,
         MASUCC},
        {"not a number", "MAsqrt", unary(MAsqrt, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// 11 and 10.999 sit on the two sides of the switch from the table to the reciprocal. At 11 the
// result equals pi/2 - atan(1/11) = 1.5708 - 0.0907 = 1.4801. Infinities are valid arguments here
// and must give exactly plus or minus pi/2.
TEST(ElemArcTangent, FixedValuesAndCodes) {
    run_double_cases({
        {"zero", "MAatan", unary(MAatan, 0.0), 0.0, 0.0, MASUCC},
        {"11 takes the reciprocal", "MAatan", unary(MAatan, 11.0), 1.4801364395941514, kFewUlp, MASUCC},
        {"10.999 takes the last row", "MAatan", unary(MAatan, 10.999), 1.480128242133725, kFewUlp, MASUCC},
        {"row boundary 1.0", "MAatan", unary(MAatan, 1.0), 0.7853981633974483, 0.0, MASUCC},
        {"negative", "MAatan", unary(MAatan, -0.35), -0.33667481938672716, kFewUlp, MASUCC},
        {"plus infinity", "MAatan", unary(MAatan, kInf), 1.5707963267948966, 0.0, MASUCC},
        {"minus infinity", "MAatan", unary(MAatan, -kInf), -1.5707963267948966, 0.0, MASUCC},
        {"not a number", "MAatan", unary(MAatan, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// The angle runs counterclockwise from 0 up to 2pi instead of turning negative below the x axis:
// (-1, -1) gives 5pi/4, where std::atan2 gives -3pi/4. The origin has no angle and returns 0 with
// MAFAIL. The NaN rows pair the NaN with a zero, so a check for an axis must not swallow it.
TEST(ElemPolarAngle, QuadrantsAxesAndCodes) {
    run_double_cases({
        {"origin", "MAatan2", binary(MAatan2, 0.0, 0.0), 0.0, 0.0, MAFAIL},
        {"origin with negative zeros", "MAatan2", binary(MAatan2, -0.0, -0.0), 0.0, 0.0, MAFAIL},
        {"positive x axis", "MAatan2", binary(MAatan2, 0.0, 1.0), 0.0, 0.0, MASUCC},
        {"positive y axis", "MAatan2", binary(MAatan2, 2.0, 0.0), 1.5707963267948966, 0.0, MASUCC},
        {"negative x axis", "MAatan2", binary(MAatan2, 0.0, -1.0), kPi, 0.0, MASUCC},
        {"negative y axis", "MAatan2", binary(MAatan2, -1.0, 0.0), 4.71238898038469, 0.0, MASUCC},
        {"first quadrant", "MAatan2", binary(MAatan2, 1.0, 1.0), kPi / 4, kFewUlp, MASUCC},
        {"second quadrant", "MAatan2", binary(MAatan2, 1.0, -1.0), 3 * kPi / 4, kFewUlp, MASUCC},
        {"third quadrant", "MAatan2", binary(MAatan2, -1.0, -1.0), 5 * kPi / 4, kFewUlp, MASUCC},
        {"fourth quadrant", "MAatan2", binary(MAatan2, -1.0, 1.0), 7 * kPi / 4, kFewUlp, MASUCC},
        {"steep second quadrant", "MAatan2", binary(MAatan2, 30.0, -1.0), 1.6041173226731438, kFewUlp, MASUCC},
        // The quotient y/x underflows to zero: the point hugs the x axis.
        {"underflow next to +x", "MAatan2", binary(MAatan2, 1e-300, 1e300), 0.0, 0.0, MASUCC},
        {"underflow next to -x above", "MAatan2", binary(MAatan2, 1e-300, -1e300), kPi, 0.0, MASUCC},
        {"underflow next to -x below", "MAatan2", binary(MAatan2, -1e-300, -1e300), kPi, 0.0, MASUCC},
        {"x at minus infinity", "MAatan2", binary(MAatan2, 1.0, -kInf), kPi, 0.0, MASUCC},
        {"y at minus infinity", "MAatan2", binary(MAatan2, -kInf, 3.0), 4.71238898038469, kFewUlp, MASUCC},
        {"not a number y", "MAatan2", binary(MAatan2, kNaN, 0.0), kNaN, 0.0, MAFAIL},
        {"not a number x", "MAatan2", binary(MAatan2, 0.0, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// An argument outside [-1, 1] returns 0 with MAFAIL, and 0 is also the correct asin(0) and
// acos(1), so only the status word tells them apart. A NaN argument comes back as NaN with the
// same code.
TEST(ElemArcSineCosine, FixedValuesAndCodes) {
    run_double_cases({
        {"asin 1", "MAasin", unary(MAasin, 1.0), 1.5707963267948966, 0.0, MASUCC},
        {"asin -1", "MAasin", unary(MAasin, -1.0), -1.5707963267948966, 0.0, MASUCC},
        {"asin 0", "MAasin", unary(MAasin, 0.0), 0.0, 0.0, MASUCC},
        {"asin 0.5", "MAasin", unary(MAasin, 0.5), kPi / 6, kFewUlp, MASUCC},
        {"asin -0.5", "MAasin", unary(MAasin, -0.5), -kPi / 6, kFewUlp, MASUCC},
        {"asin just beyond 1", "MAasin", unary(MAasin, 1.0000001), 0.0, 0.0, MAFAIL},
        {"asin -infinity", "MAasin", unary(MAasin, -kInf), 0.0, 0.0, MAFAIL},
        {"asin not a number", "MAasin", unary(MAasin, kNaN), kNaN, 0.0, MAFAIL},
        {"acos 1", "MAacos", unary(MAacos, 1.0), 0.0, 0.0, MASUCC},
        {"acos -1", "MAacos", unary(MAacos, -1.0), kPi, 0.0, MASUCC},
        {"acos 0", "MAacos", unary(MAacos, 0.0), 1.5707963267948966, 0.0, MASUCC},
        {"acos -0.5", "MAacos", unary(MAacos, -0.5), 2 * kPi / 3, kFewUlp, MASUCC},
        {"acos 0.5", "MAacos", unary(MAacos, 0.5), kPi / 3, kFewUlp, MASUCC},
        {"acos just below -1", "MAacos", unary(MAacos, -1.0000001), 0.0, 0.0, MAFAIL},
        {"acos not a number", "MAacos", unary(MAacos, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// The two ends are treated differently. From the upper limit on, the result is a fixed finite
// value with MAOVFLW; at the lower end it is 0 with MASUCC, so underflow is not reported.
TEST(ElemExp, FixedValuesAndCodes) {
    // One representable step below the overflow limit. Together with the row at the limit it pins
    // the comparison to that exact double. The row allows 1e-12 because the relative error of the
    // exponential grows with |x|.
    const double below_overflow = std::nextafter(709.782712893384, 0.0);
    run_double_cases({
        {"zero", "MAexp", unary(MAexp, 0.0), 1.0, 0.0, MASUCC},
        {"one", "MAexp", unary(MAexp, 1.0), 2.718281828459045, kFewUlp, MASUCC},
        {"minus one", "MAexp", unary(MAexp, -1.0), 0.36787944117144233, kFewUlp, MASUCC},
        {"overflow limit", "MAexp", unary(MAexp, 709.782712893384), 3.4028234663852886e38, 0.0, MAOVFLW},
        {"beyond the limit", "MAexp", unary(MAexp, 709.79), 3.4028234663852886e38, 0.0, MAOVFLW},
        {"plus infinity", "MAexp", unary(MAexp, kInf), 3.4028234663852886e38, 0.0, MAOVFLW},
        {"just below the limit is finite", "MAexp", unary(MAexp, below_overflow), 1.7976931348620688e308,
         1e-12, MASUCC},
        {"far below", "MAexp", unary(MAexp, -800.0), 0.0, 0.0, MASUCC},
        {"lower limit", "MAexp", unary(MAexp, -710.4758600739439), 0.0, 0.0, MASUCC},
        // n = -1024: 2^1024 overflows in the power loop and the result is 0.
        {"just above the lower limit", "MAexp", unary(MAexp, -710.0), 0.0, 0.0, MASUCC},
        {"minus infinity", "MAexp", unary(MAexp, -kInf), 0.0, 0.0, MASUCC},
        {"not a number", "MAexp", unary(MAexp, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// Zero and negative arguments return 0 with MAFAIL, the same value as the valid log(1), so a
// caller has to read the status. Plus infinity succeeds and gives the logarithm of the largest
// double.
TEST(ElemLog, FixedValuesAndCodes) {
    run_double_cases({
        {"one", "MAlog", unary(MAlog, 1.0), 0.0, 0.0, MASUCC},
        {"ten, no scaling", "MAlog", unary(MAlog, 10.0), 2.302585092994046, kFewUlp, MASUCC},
        {"tenth", "MAlog", unary(MAlog, 0.1), -2.302585092994046, kFewUlp, MASUCC},
        {"two", "MAlog", unary(MAlog, 2.0), 0.6931471805599453, kFewUlp, MASUCC},
        {"zero", "MAlog", unary(MAlog, 0.0), 0.0, 0.0, MAFAIL},
        {"negative", "MAlog", unary(MAlog, -3.0), 0.0, 0.0, MAFAIL},
        {"minus infinity", "MAlog", unary(MAlog, -kInf), 0.0, 0.0, MAFAIL},
        {"plus infinity", "MAlog", unary(MAlog, kInf), 709.782712893384, 0.0, MASUCC},
        {"largest double", "MAlog", unary(MAlog, DBL_MAX), 709.782712893384, kFewUlp, MASUCC},
        {"smallest subnormal", "MAlog", unary(MAlog, kDenormMin), -744.4400719213812, kFewUlp, MASUCC},
        {"not a number", "MAlog", unary(MAlog, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// The base is judged before the exponent: a base that is zero, negative or NaN fails even with
// exponent 0, where std::pow would return 1. Negative bases are refused for whole exponents too,
// so (-2)^2 gives 0 with MAFAIL, not 4. These failures leave one trace entry, from MApower itself.
TEST(ElemPower, FixedValuesAndCodes) {
    run_double_cases({
        {"zero base, positive exponent", "MApower", binary(MApower, 0.0, 2.0), 0.0, 0.0, MASUCC},
        {"zero base, negative exponent", "MApower", binary(MApower, 0.0, -1.0), 0.0, 0.0, MAFAIL},
        {"negative base", "MApower", binary(MApower, -2.0, 2.0), 0.0, 0.0, MAFAIL},
        {"zero exponent", "MApower", binary(MApower, 2.0, 0.0), 1.0, 0.0, MASUCC},
        {"zero to the zero", "MApower", binary(MApower, 0.0, 0.0), 0.0, 0.0, MAFAIL},
        {"negative base, zero exponent", "MApower", binary(MApower, -2.0, 0.0), 0.0, 0.0, MAFAIL},
        {"not-a-number base, zero exponent", "MApower", binary(MApower, kNaN, 0.0), 0.0, 0.0, MAFAIL},
        {"two to the tenth", "MApower", binary(MApower, 2.0, 10.0), 1024.0, kFewUlp, MASUCC},
        {"square root", "MApower", binary(MApower, 9.0, 0.5), 3.0, kFewUlp, MASUCC},
        {"reciprocal", "MApower", binary(MApower, 4.0, -1.0), 0.25, kFewUlp, MASUCC},
        {"not-a-number base", "MApower", binary(MApower, kNaN, 2.0), kNaN, 0.0, MAFAIL},
        {"not-a-number exponent", "MApower", binary(MApower, 2.0, kNaN), kNaN, 0.0, MAFAIL},
        {"zero base, not-a-number exponent", "MApower", binary(MApower, 0.0, kNaN), kNaN, 0.0, MAFAIL},
    });
}

// Taking the magnitude loses no digits, so the rows are exact, and an infinity is an ordinary
// argument here.
TEST(ElemAbs, Values) {
    run_double_cases({
        {"negative", "MAdabs", unary(MAdabs, -3.5), 3.5, 0.0, MASUCC},
        {"positive", "MAdabs", unary(MAdabs, 2.0), 2.0, 0.0, MASUCC},
        {"minus infinity", "MAdabs", unary(MAdabs, -kInf), kInf, 0.0, MASUCC},
    });
}

// ---- failures through a chain of shared status words ----

struct ChainCase {
    const char *name;
    std::function<double(StatusWord *)> call;
    double want;
    StatusWord code;
    // The whole trace in the order it is recorded. It is spelled out per case because
    // expected_trace builds at most one entry.
    std::vector<TraceEntry> trace;
};

// In each case the inner routine is the one that refuses, and the outer one passes on its value
// and code and adds its own name. For 10^400 the exponent is 400 * ln 10 = 921, above the limit of
// 709.78. For 1^infinity it is infinity * 0, a NaN, which MAexp refuses; infinity / infinity
// likewise hands a NaN to MAatan.
TEST(ElemChains, InnerNameTracedFirstWithTheSameCode) {
    const std::vector<ChainCase> cases = {
        {"power overflows in the exponential", binary(MApower, 10.0, 400.0), 3.4028234663852886e38, MAOVFLW,
         {{MAOVFLW, "MAexp"}, {MAOVFLW, "MApower"}}},
        {"one to an infinite power", binary(MApower, 1.0, kInf), kNaN, MAFAIL,
         {{MAFAIL, "MAexp"}, {MAFAIL, "MApower"}}},
        {"sine of not-a-number", unary(MAsin, kNaN), kNaN, MAFAIL, {{MAFAIL, "MAsincos"}, {MAFAIL, "MAsin"}}},
        {"cosine of infinity", unary(MAcos, kInf), kNaN, MAFAIL, {{MAFAIL, "MAsincos"}, {MAFAIL, "MAcos"}}},
        {"angle of an infinite point", binary(MAatan2, kInf, kInf), kNaN, MAFAIL,
         {{MAFAIL, "MAatan"}, {MAFAIL, "MAatan2"}}},
    };
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = kGarbage;
        expect_value(c.call(&st), c.want, 0.0);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(log.entries(), c.trace);
    }
}

TEST(ElemChains, PrivateInnerCallsLeaveNoTrace) {
    // The arc sine and cosine take their square root and arc tangent with a
    // private word; a success traces nothing at all.
    TraceLog log;
    StatusWord st = kGarbage;
    const double x = 0.75;
    // The tolerance is absolute here, not scaled by the expected value as in expect_value. The two
    // expected angles add up to pi/2, as the arc sine and arc cosine of one x must.
    EXPECT_NEAR(MAasin(&st, &x), 0.848062078981481, kFewUlp);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(MAacos(&st, &x), 0.7227342478134157, kFewUlp);
    EXPECT_EQ(st, MASUCC);
    // One log spans both calls, so this covers the arc sine as well as the arc cosine.
    EXPECT_EQ(log.count(), 0);
}

// ---- sine and cosine together ----

struct SinCosCase {
    const char *name;
    double x;
    // Expected sine and cosine. MAsin and MAcos are held to whatever MAsincos returned, not to
    // these numbers.
    double s, c;
    double tol;  // absolute; 0: exact
};

TEST(ElemSinCos, OctantsAndReduction) {
    // One octant. The octant rows use the midpoints, such as 5.5 * q = 4.32 for octant 5, so
    // rounding cannot push them into a neighbour. The plain 5.5 lies close to an edge instead: 5.5
    // / q = 7.003, just inside octant 7. At 100 the reduction removes 15 periods of the rounded
    // 2pi, each about 2.4e-16 short, hence the wider 1e-14.
    const double q = kPi / 4;
    const std::vector<SinCosCase> cases = {
        {"zero", 0.0, 0.0, 1.0, 0.0},
        {"minus 2pi lands on octant 8", -kTwoPi, 0.0, 1.0, 0.0},
        {"2pi reduces to zero", kTwoPi, 0.0, 1.0, 0.0},
        {"minus 4pi", -2 * kTwoPi, 0.0, 1.0, 0.0},
        {"5.5 in octant 7", 5.5, -0.7055403255703919, 0.70866977429126, 1e-15},
        {"octant 0", 0.5 * q, std::sin(0.5 * q), std::cos(0.5 * q), 1e-15},
        {"octant 1", 1.5 * q, std::sin(1.5 * q), std::cos(1.5 * q), 1e-15},
        {"octant 2", 2.5 * q, std::sin(2.5 * q), std::cos(2.5 * q), 1e-15},
        {"octant 3", 3.5 * q, std::sin(3.5 * q), std::cos(3.5 * q), 1e-15},
        {"octant 4", 4.5 * q, std::sin(4.5 * q), std::cos(4.5 * q), 1e-15},
        {"octant 5", 5.5 * q, std::sin(5.5 * q), std::cos(5.5 * q), 1e-15},
        {"octant 6", 6.5 * q, std::sin(6.5 * q), std::cos(6.5 * q), 1e-15},
        {"octant 7", 7.5 * q, std::sin(7.5 * q), std::cos(7.5 * q), 1e-15},
        {"pi/2", 2 * q, 1.0, 0.0, 1e-16},
        {"negative, one period down", -1.0, -0.8414709848078965, 0.5403023058681398, 1e-15},
        {"several periods up", 100.0, -0.5063656411097588, 0.8623188722876839, 1e-14},
    };
    for (const SinCosCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = kGarbage;
        // Both outputs start from the sentinel, so a routine that reports success without writing
        // them is caught.
        double s = gktest::kSentinel;
        double co = gktest::kSentinel;
        EXPECT_EQ(MAsincos(&st, &c.x, &s, &co), 1);
        EXPECT_EQ(st, MASUCC);
        // Only zero and whole multiples of the period are compared exactly; they must reduce to 0
        // without any residue.
        if (c.tol == 0.0) {
            EXPECT_EQ(s, c.s);
            EXPECT_EQ(co, c.c);
        } else {
            EXPECT_NEAR(s, c.s, c.tol);
            EXPECT_NEAR(co, c.c, c.tol);
        }
        // The single-function routines give the same values.
        EXPECT_EQ(MAsin(&st, &c.x), s);
        // Equality without tolerance: the single routines must agree with the joint one to the
        // last bit, not merely be close.
        EXPECT_EQ(MAcos(&st, &c.x), co);
        // Covers all three calls of the row, since the log was created before the first.
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(ElemSinCos, ArgumentsBeyondTheReductionAreRefused) {
    // 2^31 periods, about 1.35e10. Multiplying by a power of two is exact, so this is the precise
    // bound. The bound itself is refused and the next double towards zero accepted, for both
    // signs.
    const double limit = 2147483648.0 * kTwoPi;
    const double inside = std::nextafter(limit, 0.0);
    for (double x : {kNaN, kInf, -kInf, limit, -limit, 1e300}) {
        SCOPED_TRACE(x);
        TraceLog log;
        StatusWord st = kGarbage;
        double s = gktest::kSentinel;
        double c = gktest::kSentinel;
        EXPECT_EQ(MAsincos(&st, &x, &s, &c), 1);  // always true, the word tells
        // A refusal still writes both outputs: they must become NaN, not keep the value they had
        // before the call.
        EXPECT_TRUE(std::isnan(s));
        EXPECT_TRUE(std::isnan(c));
        EXPECT_EQ(st, MAFAIL);
        const std::vector<TraceEntry> want{{MAFAIL, "MAsincos"}};
        EXPECT_EQ(log.entries(), want);
    }
    for (double x : {inside, -inside}) {
        SCOPED_TRACE(x);
        StatusWord st = kGarbage;
        double s = 0.0;
        double c = 0.0;
        EXPECT_EQ(MAsincos(&st, &x, &s, &c), 1);
        EXPECT_EQ(st, MASUCC);
        // Neighbouring doubles near the limit are about 1.9e-6 apart, so a fixed expected sine
        // would say little about the routine. The identity s^2 + c^2 = 1 holds for whatever angle
        // the reduction arrives at.
        EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
    }
}

// ---- polynomial evaluation and angle units ----

TEST(ElemEvalPoly, HornerOnAFactoredCubic) {
    // (x - 1)(x - 2)(x - 3) = x^3 - 6x^2 + 11x - 6
    const double a[] = {1.0, -6.0, 11.0, -6.0};
    struct Case {
        const char *name;
        double x;
        // The degree, not the number of coefficients: a call with degree n uses a[0] to a[n].
        int16_t n;
        double want;
    };
    // The coefficients are stored from the highest power down, so a lower degree uses the front of
    // the array: degree 1 at x = 3 is 1 * 3 - 6 = -3. At x = 5 the steps are 5 - 6 = -1, -5 + 11 =
    // 6, 30 - 6 = 24. Small whole numbers like these are exact in a double, which allows
    // comparison without tolerance.
    const Case cases[] = {
        {"root", 2.0, 3, 0.0},
        {"off the roots", 5.0, 3, 24.0},
        {"negative x", -1.0, 3, -24.0},
        {"degree 0 is a[0]", 7.0, 0, 1.0},
        {"degree 1", 3.0, 1, -3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = kGarbage;
        double p = gktest::kSentinel;
        EXPECT_EQ(MAevalpoly(&st, &c.x, &c.n, a, &p), 1);
        EXPECT_EQ(p, c.want);
        EXPECT_EQ(st, MASUCC);
    }
}

TEST(ElemEvalPoly, NegativeDegreeReadsNoCoefficient) {
    TraceLog log;
    StatusWord st = kGarbage;
    const double x = 2.0;
    const int16_t n = -1;
    double p = gktest::kSentinel;
    // The null coefficient pointer proves the point, as reading through it would be undefined and
    // normally crash. The result must still be written, as 0.
    EXPECT_EQ(MAevalpoly(&st, &x, &n, nullptr, &p), 1);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(st, MABADARG);
    const std::vector<TraceEntry> want{{MABADARG, "MAevalpoly"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(ElemAngleUnits, ConversionsBothWaysAndInPlace) {
    struct Case {
        const char *name;
        double degrees, radians;
    };
    const Case cases[] = {
        {"zero", 0.0, 0.0},
        {"half turn", 180.0, kPi},
        {"minus right angle", -90.0, -kPi / 2},
        {"full turn", 360.0, kTwoPi},
        {"one degree", 1.0, 0.017453292519943295},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = kGarbage;
        double r = gktest::kSentinel;
        EXPECT_EQ(MAdegrad(&st, &c.degrees, &r), 1);
        EXPECT_EQ(st, MASUCC);
        // Relative, so the zero row demands an exact 0.
        EXPECT_NEAR(r, c.radians, 2 * DBL_EPSILON * std::fabs(c.radians));
        // Spoiled again so that the second conversion has to store its own status instead of
        // passing on the first one's.
        st = kGarbage;
        double d = gktest::kSentinel;
        EXPECT_EQ(MAraddeg(&st, &c.radians, &d), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(d, c.degrees, 2 * DBL_EPSILON * std::fabs(c.degrees));
    }
    // The output may be the input.
    StatusWord st = kGarbage;
    double v = 180.0;
    // With one address for both arguments, the routine must read its input before it writes the
    // result. The next conversion then starts from this result, so v goes from 180 to pi and back.
    EXPECT_EQ(MAdegrad(&st, &v, &v), 1);
    EXPECT_NEAR(v, kPi, 2 * DBL_EPSILON * kPi);
    EXPECT_EQ(MAraddeg(&st, &v, &v), 1);
    EXPECT_NEAR(v, 180.0, 2 * DBL_EPSILON * 180.0);
}

// ---- the same results on every build ----

// Inputs built from the bits of a fully specified generator with exact
// operations only (no library function), so every platform sees the same.
class BitInputs {
public:
    // sign * (1 + f) * 2^e, f in [0, 1), e in [emin, emax].
    double scaled(int emin, int emax, bool signed_values) {
        // One draw supplies both parts: the top 52 bits become the fraction and the lowest 11 pick
        // the exponent, so the two share no bits.
        const uint64_t bits = gen_();
        const double frac = static_cast<double>(bits >> 12) * 0x1p-52;
        // The remainder selects one of emax - emin + 1 exponents. For -40 to -1 that is 40
        // choices: low bits of 2047 leave 7 and give -33.
        const int e = emin + static_cast<int>((bits & 0x7FFu) % static_cast<uint64_t>(emax - emin + 1));
        const double v = std::ldexp(1.0 + frac, e);
        // The sign costs a second draw, taken only when signed_values is set. Drawing it
        // unconditionally would shift the sequence for the unsigned cases and change their pinned
        // digests.
        return signed_values && (gen_() & 1u) != 0u ? -v : v;
    }
    // lo + (hi - lo) * f, f in [0, 1).
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(gen_() >> 11) * 0x1p-53); }

private:
    // The C++ standard fixes the output of this engine for a given seed, and each new BitInputs
    // starts the sequence from the beginning.
    std::mt19937_64 gen_{0x6765'6f6bu};
};

// FNV-1a over the bit patterns of results and status words.
class Digest {
public:
    // Hashes the representation, not the value, so 0.0 and -0.0 give different digests although
    // they compare equal. memcpy is the well-defined way to get at the bits.
    void add(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add_bits(bits);
    }
    void add_bits(uint64_t bits) {
        // Bytes are taken from the lowest up by shifting, not by walking through memory, so the
        // digest does not depend on the byte order of the machine. The product wraps modulo 2^64,
        // which is well defined for an unsigned type.
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (bits >> (8 * i)) & 0xFFu;
            hash_ *= 0x100000001b3u;
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325u;
};

struct PinnedCase {
    const char *name;
    // Takes one set of inputs from the generator, calls the function and adds its results and
    // status to the digest. The order of the draws and of the additions is part of what is pinned.
    std::function<void(BitInputs &, Digest &)> sample;
    uint64_t digest;
};

// The functions are plain double arithmetic in a fixed order, so their
// results are pinned bit for bit: a build that computes in wider registers
// (x87) or contracts into fused multiply-adds gives other bits and fails
// here, as does any change to a constant, a table or the order of the
// operations.
TEST(ElemDeterminism, ResultsPinnedBitForBit) {
    // Builds the sampler for a function of one argument. The inner lambda copies the function
    // pointer and the range, because it is run long after these parameters are gone.
    auto unary_pin = [](double (*fn)(StatusWord *, const double *), int emin, int emax, bool sgn) {
        return [=](BitInputs &in, Digest &d) {
            const double x = in.scaled(emin, emax, sgn);
            StatusWord st = 0;
            d.add(fn(&st, &x));
            d.add_bits(st);
        };
    };
    const std::vector<PinnedCase> cases = {
        {"MAsqrt", unary_pin(MAsqrt, -1074, 1023, false), 0x216f9f2989fb13a6u},
        {"MAatan", unary_pin(MAatan, -40, 40, true), 0x61622467b0a4417du},
        {"MAasin", unary_pin(MAasin, -40, -1, true), 0x7634e39f5dfd1a9eu},
        {"MAacos", unary_pin(MAacos, -40, -1, true), 0x02bc7331d002a22eu},
        {"MAlog", unary_pin(MAlog, -1074, 1023, false), 0x81c965e544762251u},
        {"MAsincos",
         [](BitInputs &in, Digest &d) {
             // Magnitudes stay below 2^33 = 8.59e9, inside the reduction limit of about 1.35e10,
             // so no sample is refused.
             const double x = in.scaled(-30, 32, true);
             StatusWord st = 0;
             double s = 0.0;
             double c = 0.0;
             (void)MAsincos(&st, &x, &s, &c);
             d.add(s);
             d.add(c);
             d.add_bits(st);
         },
         0xaed5b55931b65633u},
        {"MAatan2",
         [](BitInputs &in, Digest &d) {
             // y is drawn before x, and each takes two draws. Swapping the two lines would pair
             // the numbers differently and change the digest.
             const double y = in.scaled(-60, 60, true);
             const double x = in.scaled(-60, 60, true);
             StatusWord st = 0;
             d.add(MAatan2(&st, &y, &x));
             d.add_bits(st);
         },
         0x70979b184772d387u},
        {"MAexp",
         [](BitInputs &in, Digest &d) {
             // The range reaches past both limits, about -710.48 and 709.78, so the zero results
             // and the overflow code enter the digest too.
             const double x = in.uniform(-712.0, 711.0);
             StatusWord st = 0;
             d.add(MAexp(&st, &x));
             d.add_bits(st);
         },
         0xff2ad07ac6944e53u},
        {"MApower",
         [](BitInputs &in, Digest &d) {
             // The base is positive and below 2^11, and the exponent at most 50 in size, so |e ln
             // b| stays under 50 * 11 * 0.693 = 381, well short of the overflow limit.
             const double b = in.scaled(-10, 10, false);
             const double e = in.uniform(-50.0, 50.0);
             StatusWord st = 0;
             d.add(MApower(&st, &b, &e));
             d.add_bits(st);
         },
         0x117544243c93a0c2u},
    };
    for (const PinnedCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh generator and digest for each case keep the pins independent: cases can be added
        // or reordered without disturbing the others.
        BitInputs in;
        Digest d;
        // The number of rounds is part of the pin as well; another count gives another digest.
        for (int i = 0; i < 4000; ++i) c.sample(in, d);
        // On a mismatch the computed digest is printed in hexadecimal, the form used in the table.
        EXPECT_EQ(d.value(), c.digest) << std::hex << "digest 0x" << d.value();
    }
}

}  // namespace
