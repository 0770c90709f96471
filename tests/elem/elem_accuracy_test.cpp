// Sweeps of the elementary functions against MPFR at 256 bits. The
// functions are not correctly rounded; each sweep holds them to the bound
// their algorithm allows (stated with the sweep) and prints the worst error
// it found. Inputs come from a fixed-seed generator, the same on every
// platform.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <gtest/gtest.h>
#include <mpfr.h>

#include "geokern/elem.h"
#include "mpfr_ulp.hpp"

namespace {

using mpfr_ulp::abs_error;
using mpfr_ulp::Inputs;
using mpfr_ulp::Mp;
using mpfr_ulp::ulp;
using mpfr_ulp::ulp_error;

constexpr std::uint64_t kSeed = 20261222u;    // the sweeps' fixed seed
constexpr double kTwoPi = 6.283185307179586;  // the period of the reduction
constexpr double kEps = DBL_EPSILON;          // one unit in the last place of 1.0

// Keeps the sample that comes closest to (or beyond) its bound, and the
// largest error seen, and reports both.
class Worst {
public:
    Worst(const char *what, const char *unit) : what_(what), unit_(unit) {}
    void add(double err, double bound, double x, double y = 0.0) {
        const double ratio = err / bound;
        if (!(ratio <= worst_ratio_)) {
            worst_ratio_ = ratio;
            ratio_err_ = err;
            ratio_bound_ = bound;
            ratio_x_ = x;
            ratio_y_ = y;
        }
        if (err > worst_err_) {
            worst_err_ = err;
            err_x_ = x;
            err_y_ = y;
        }
        ++samples_;
    }
    void report() const {
        std::printf("%-34s worst error %.3g %s at (%.17g, %.17g); closest to its bound: %.2f of it; %d samples\n",
                    what_, worst_err_, unit_, err_x_, err_y_, worst_ratio_, samples_);
        EXPECT_LE(worst_ratio_, 1.0) << what_ << ": error " << ratio_err_ << " " << unit_ << " exceeds the bound "
                                     << ratio_bound_ << " at (" << ratio_x_ << ", " << ratio_y_ << ")";
    }

private:
    const char *what_;
    const char *unit_;
    double worst_ratio_ = 0.0, ratio_err_ = 0.0, ratio_bound_ = 0.0, ratio_x_ = 0.0, ratio_y_ = 0.0;
    double worst_err_ = 0.0, err_x_ = 0.0, err_y_ = 0.0;
    int samples_ = 0;
};

constexpr int kSamples = 40000;

TEST(ElemAccuracy, SquareRoot) {
    // Each scaling step by 100 multiplies the result by the rounded 0.1
    // (half an ulp off) and rounds once more, so the error grows by up to
    // about 0.3 ulp per decade away from 1.
    Inputs in{kSeed};
    Worst worst("MAsqrt", "ulp");
    for (int i = 0; i < kSamples; ++i) {
        const double x = i % 4 == 0 ? in.uniform(0.1, 10.0) : in.decades(-323.0, 308.0);
        StatusWord st = 0;
        const double got = MAsqrt(&st, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref(x);
        mpfr_sqrt(ref.v, ref.v, MPFR_RNDN);
        worst.add(ulp_error(got, ref), 4.0 + 0.4 * std::fabs(std::log10(x)), x);
    }
    worst.report();
}

// The sine and cosine against the functions of x reduced modulo the double
// period 2pi = 6.283185307179586 (computed exactly by MPFR). They are
// accurate in absolute terms; a negative x rounds once more when a period is
// added, and for |x| >= 2pi the rounding of k * 2pi adds up to one ulp of x.
void sweep_sincos(const char *what, Inputs &in, double lo_decade, double hi_decade, bool small) {
    Worst ws(what, "abs (sine)");
    Worst wc(what, "abs (cosine)");
    Mp period(kTwoPi);
    for (int i = 0; i < kSamples; ++i) {
        const double x = small ? in.uniform(-4.0 * kTwoPi, 4.0 * kTwoPi) : in.sign() * in.decades(lo_decade, hi_decade);
        StatusWord st = 0;
        double s = 0.0;
        double c = 0.0;
        ASSERT_EQ(MAsincos(&st, &x, &s, &c), 1);
        ASSERT_EQ(st, MASUCC);
        Mp reduced(x);
        Mp k;
        mpfr_div(k.v, reduced.v, period.v, MPFR_RNDN);
        mpfr_floor(k.v, k.v);
        mpfr_mul(k.v, k.v, period.v, MPFR_RNDN);
        mpfr_sub(reduced.v, reduced.v, k.v, MPFR_RNDN);
        Mp rs;
        Mp rc;
        mpfr_sin_cos(rs.v, rc.v, reduced.v, MPFR_RNDN);
        const double bound = 1.0e-15 + (std::fabs(x) >= kTwoPi ? ulp(x) : 0.0);
        ws.add(abs_error(s, rs), bound, x);
        wc.add(abs_error(c, rc), bound, x);
    }
    ws.report();
    wc.report();
}

TEST(ElemAccuracy, SineCosineFewPeriods) {
    Inputs in{kSeed};
    sweep_sincos("MAsincos |x| < 8pi", in, 0.0, 0.0, true);
}

TEST(ElemAccuracy, SineCosineLargeArguments) {
    Inputs in{kSeed};
    sweep_sincos("MAsincos |x| in [1, 1e10)", in, 0.0, 10.0, false);
}

TEST(ElemAccuracy, ArcTangent) {
    Inputs in{kSeed};
    Worst worst("MAatan", "ulp");
    for (int i = 0; i < kSamples; ++i) {
        const double x = i % 2 == 0 ? in.uniform(-12.0, 12.0) : in.sign() * in.decades(-20.0, 20.0);
        StatusWord st = 0;
        const double got = MAatan(&st, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref(x);
        mpfr_atan(ref.v, ref.v, MPFR_RNDN);
        worst.add(ulp_error(got, ref), 3.0, x);
    }
    worst.report();
}

TEST(ElemAccuracy, PolarAngle) {
    Inputs in{kSeed};
    Worst worst("MAatan2", "ulp");
    Mp two_pi;
    mpfr_const_pi(two_pi.v, MPFR_RNDN);
    mpfr_mul_2ui(two_pi.v, two_pi.v, 1, MPFR_RNDN);
    for (int i = 0; i < kSamples; ++i) {
        const double theta = in.uniform(0.0, kTwoPi);
        const double r = in.decades(-100.0, 100.0);
        const double x = r * std::cos(theta);
        const double y = r * std::sin(theta);
        StatusWord st = 0;
        const double got = MAatan2(&st, &y, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref;
        Mp my(y);
        Mp mx(x);
        mpfr_atan2(ref.v, my.v, mx.v, MPFR_RNDN);
        if (mpfr_sgn(ref.v) < 0) mpfr_add(ref.v, ref.v, two_pi.v, MPFR_RNDN);
        worst.add(ulp_error(got, ref), 3.0, y, x);
    }
    worst.report();
}

// Near +-1 the arc sine and cosine are as sensitive as the problem itself:
// 1 - x^2 carries an absolute rounding of one ulp of 1, which the square
// root and the arc tangent turn into about eps / sqrt(1 - x^2) in the angle.
void sweep_arc(const char *what, double (*fn)(StatusWord *, const double *),
               int (*ref_fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    Inputs in{kSeed};
    Worst worst(what, "abs");
    for (int i = 0; i < kSamples; ++i) {
        const double x = i % 2 == 0 ? in.uniform(-1.0, 1.0) : in.sign() * (1.0 - in.decades(-16.0, -0.5));
        StatusWord st = 0;
        const double got = fn(&st, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref(x);
        ref_fn(ref.v, ref.v, MPFR_RNDN);
        Mp w(x);
        mpfr_sqr(w.v, w.v, MPFR_RNDN);
        mpfr_ui_sub(w.v, 1, w.v, MPFR_RNDN);
        mpfr_sqrt(w.v, w.v, MPFR_RNDN);
        const double root = w.to_double();
        worst.add(abs_error(got, ref), 3.0 * ulp(ref.to_double()) + 1.5 * kEps * (1.0 + 1.0 / root), x);
    }
    worst.report();
}

TEST(ElemAccuracy, ArcSine) { sweep_arc("MAasin", MAasin, mpfr_asin); }
TEST(ElemAccuracy, ArcCosine) { sweep_arc("MAacos", MAacos, mpfr_acos); }

TEST(ElemAccuracy, Exponential) {
    // x / ln 2 is rounded to a double of magnitude up to 1024 (with the
    // rounded ln 2), and the sixteenth root of 2 is multiplied in up to 15
    // times: the error grows with |x|, to several hundred ulp near +-700. Results in the subnormal
    // range are left out (they lose digits by construction).
    Inputs in{kSeed};
    Worst worst("MAexp", "ulp");
    for (int i = 0; i < kSamples; ++i) {
        const double x = i % 2 == 0 ? in.uniform(-708.0, 709.78) : in.sign() * in.decades(-12.0, 2.0);
        StatusWord st = 0;
        const double got = MAexp(&st, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref(x);
        mpfr_exp(ref.v, ref.v, MPFR_RNDN);
        worst.add(ulp_error(got, ref), 16.0 + 1.6 * std::fabs(x), x);
    }
    worst.report();
}

TEST(ElemAccuracy, Logarithm) {
    // Accurate in absolute terms near 1 (the reduction subtracts the stored
    // logarithm of a centre), relative elsewhere.
    Inputs in{kSeed};
    Worst worst("MAlog", "abs");
    for (int i = 0; i < kSamples; ++i) {
        const double x = i % 2 == 0 ? in.decades(-320.0, 308.0) : 1.0 + in.sign() * in.decades(-15.0, -1.0);
        StatusWord st = 0;
        const double got = MAlog(&st, &x);
        ASSERT_EQ(st, MASUCC);
        Mp ref(x);
        mpfr_log(ref.v, ref.v, MPFR_RNDN);
        worst.add(abs_error(got, ref), kEps * (1.0 + 2.0 * std::fabs(ref.to_double())), x);
    }
    worst.report();
}

TEST(ElemAccuracy, Power) {
    // exp(e ln b): the absolute error of ln b (one ulp of 1 near b = 1, of
    // ln b elsewhere), times |e|, becomes a relative error of the result, on
    // top of the exponential's own.
    Inputs in{kSeed};
    Worst worst("MApower", "ulp");
    for (int i = 0; i < kSamples; ++i) {
        const double b = in.decades(-3.0, 3.0);
        const double e = in.uniform(-100.0, 100.0);
        const double exponent = e * std::log(b);
        if (std::fabs(exponent) > 700.0) continue;
        StatusWord st = 0;
        const double got = MApower(&st, &b, &e);
        ASSERT_EQ(st, MASUCC);
        Mp ref(b);
        Mp me(e);
        mpfr_pow(ref.v, ref.v, me.v, MPFR_RNDN);
        const double log_error = std::fabs(e) * (1.0 + 2.0 * std::fabs(std::log(b)));  // in units of eps
        worst.add(ulp_error(got, ref), 12.0 + 1.6 * std::fabs(exponent) + 2.0 * log_error, b, e);
    }
    worst.report();
}

}  // namespace
