// Constant data of the elementary functions: the constants of the
// reductions, the breakpoint tables and the series coefficients (highest
// power first, as MAevalpoly takes them). Each value is the shortest decimal
// that rounds to exactly the double the functions are defined with; they are
// part of the functions' results and must not be "improved".
#ifndef GEOKERN_ELEM_ELEM_TABLES_HPP
#define GEOKERN_ELEM_ELEM_TABLES_HPP

#include <array>
#include <cstdint>

#include "frame/numeric.hpp"
#include "geokern/elem.h"

namespace geokern::detail::elem {

// Degree of every series.
constexpr int16_t kSeriesDegree = 8;
using Series = std::array<double, kSeriesDegree + 1>;

// ---- angles ----
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::kQuarterPi;
using geokern::detail::kTwoPi;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// ---- square root ----
// Result for +infinity, whose reciprocal is exactly zero.
constexpr double kSqrtOfInfinity = 1.844674352395373e19;
// Scaling window [0.1, 10): below kSqrtScaleLow the argument is multiplied
// by kSqrtScaleStep, the result by kSqrtScaleRoot.
constexpr double kSqrtScaleLow = 0.1;
constexpr double kSqrtScaleStep = 100.0;
constexpr double kSqrtScaleRoot = 0.1;
// Linear first guesses on [1, 10) and on [0.1, 1).
constexpr double kSqrtHighSlope = 0.23799851856440593;
constexpr double kSqrtHighIntercept = 0.8634564468792247;
constexpr double kSqrtLowSlope = 0.7526173984093901;
constexpr double kSqrtLowIntercept = 0.27304890324945374;
// Newton steps from the first guess; five make the error negligible.
constexpr int kSqrtNewtonSteps = 5;

// ---- sine and cosine ----
// Largest quotient |x| / 2pi the reduction accepts: the reduction counts
// whole periods in a 32-bit integer, and beyond it one unit in the last
// place of x is already a sizeable fraction of a radian's digits.
constexpr double kSinCosMaxPeriods = 2147483648.0;  // 2^31
// Octant 8 is x = 2pi itself (a negative exact multiple of 2pi lands there).
constexpr int kLastOctant = 8;

// Taylor series of sin(r)/r and cos(r) in powers of r^2, r in [0, pi/4].
constexpr Series kSineSeries{
    2.8114572543455206e-15, -7.647163731819816e-13, 1.6059043836821616e-10,
    -2.505210838544172e-08, 2.755731922398589e-06,  -0.0001984126984126984,
    0.008333333333333333,   -0.1666666666666667,    1.0,
};
constexpr Series kCosineSeries{
    4.779477332387385e-14, -1.1470745597729725e-11, 2.08767569878681e-09,
    -2.7557319223985894e-07, 2.48015873015873e-05,  -0.001388888888888889,
    0.041666666666666664,    -0.5,                  1.0,
};

// Per octant: swap sine and cosine, then negate the sine and/or the cosine.
struct OctantRule {
    bool swap;
    bool negate_sin;
    bool negate_cos;
};
constexpr std::array<OctantRule, kLastOctant + 1> kOctantRules{{
    {false, false, false},  // 0
    {true, false, false},   // 1
    {true, false, true},    // 2
    {false, false, true},   // 3
    {false, true, true},    // 4
    {true, true, true},     // 5
    {true, true, false},    // 6
    {false, true, false},   // 7
    {false, false, false},  // 8
}};

// ---- arc tangent ----
// From here on the reciprocal 1/|x| is the series argument.
constexpr double kAtanReciprocalFrom = 11.0;

// Series of atan(u)/u in powers of u^2 (|u| < 0.1 in every use).
constexpr Series kAtanSeries{
    0.058823529411764705, -0.06666666666666667, 0.07692307692307693,
    -0.09090909090909091, 0.1111111111111111,   -0.1428571428571429,
    0.2,                  -0.3333333333333333,  1.0,
};

// Reduction rows over [0, 11): the centre is the row's low end.
struct AtanRow {
    double low;
    double high;
    double atan_low;
};
constexpr std::array<AtanRow, 18> kAtanRows{{
    {0.0, 0.1, 0.0},
    {0.1, 0.2, 0.09966865249116202},
    {0.2, 0.3, 0.19739555984988078},
    {0.3, 0.4, 0.2914567944778671},
    {0.4, 0.5, 0.3805063771123649},
    {0.5, 0.6, 0.4636476090008061},
    {0.6, 0.7, 0.5404195002705842},
    {0.7, 0.8, 0.6107259643892087},
    {0.8, 0.9, 0.6747409422235526},
    {0.9, 1.0, 0.7328151017865066},
    {1.0, 1.2, 0.7853981633974483},
    {1.2, 1.4, 0.8760580505981934},
    {1.4, 1.7, 0.9505468408120752},
    {1.7, 2.1, 1.039072259536091},
    {2.1, 2.7, 1.1263771168937977},
    {2.7, 3.7, 1.2160906747839564},
    {3.7, 6.0, 1.3068326031691921},
    {6.0, 11.0, 1.4056476493802699},
}};

// ---- exponential ----
// 1024 ln 2: from here on e^x exceeds the largest double.
constexpr double kExpOverflowFrom = 709.782712893384;
// Value returned on overflow (the largest single-precision float).
constexpr double kExpOverflowValue = 3.4028234663852886e38;
// -1025 ln 2: from here down e^x is returned as 0.0.
constexpr double kExpZeroBelow = -710.4758600739439;
constexpr double kLn2 = 0.6931471805599453;
// Sixteenths of the binary exponent.
constexpr double kExpSixteenths = 16.0;
constexpr double kSixteenthRootOf2 = 1.0442737824274138;

// Taylor series of 2^r in powers of r (|r| < 1/16).
constexpr Series kExpSeries{
    1.321548679014431e-06, 1.5252733804059841e-05, 0.00015403530393381611,
    0.0013333558146428443, 0.009618129107628477,   0.05550410866482158,
    0.24022650695910072,   0.6931471805599453,     1.0,
};

// ---- logarithm ----
// Result for +infinity, whose reciprocal is exactly zero.
constexpr double kLogOfInfinity = 709.782712893384;
// Scaling window [0.1, 1): below kLogScaleLow the argument is multiplied by
// kLogScaleStep and ln 10 is subtracted from the result.
constexpr double kLogScaleLow = 0.1;
constexpr double kLogScaleStep = 10.0;
constexpr double kLn10 = 2.302585092994046;

// Series of artanh(u)/u in powers of u^2 (|u| <= 0.1 in every use).
constexpr Series kLogSeries{
    0.058823529411764705, 0.06666666666666667, 0.07692307692307693,
    0.09090909090909091,  0.1111111111111111,  0.1428571428571429,
    0.2,                  0.3333333333333333,  1.0,
};

// Reduction rows over [0.1, 1]: centres 0.1 (11/9)^(2i+1), bounds
// 0.1 (11/9)^(2i+2) with the last bound 1.0.
struct LogRow {
    double bound;
    double centre;
    double log_centre;
};
constexpr std::array<LogRow, 6> kLogRows{{
    {0.14938271604938272, 0.12222222222222222, -2.1019143975318944},
    {0.22315195854290504, 0.18257887517146776, -1.7005730066075921},
    {0.33335045658878404, 0.2727412826635506, -1.29923161568329},
    {0.4979679660153441, 0.40742833583073607, -0.8978902247589876},
    {0.743878072689588, 0.6086275140187539, -0.4965488338346853},
    {1.0, 0.909184311065052, -0.09520744291038301},
}};

// The series `s` at `t`, summed by the exported evaluator with the caller's
// status word (the evaluator cannot fail for this fixed degree).
inline double sum_series(StatusWord *st, double t, const Series &s) noexcept {
    double p = 0.0;
    (void)MAevalpoly(st, &t, &kSeriesDegree, s.data(), &p);
    return p;
}

}  // namespace geokern::detail::elem

#endif  // GEOKERN_ELEM_ELEM_TABLES_HPP
