// The kernel's root finder: every case is a polynomial built from known
// roots; the computed root set must match them, classify real roots with an
// exact zero imaginary part, pair the complex ones, and multiply back to the
// input coefficients.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32) && defined(__i386__)
#include <float.h>
#endif

#include "splinecore/splinecore.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using cd = std::complex<double>;
using cl = std::complex<long double>;

// Coefficients (lowest power first) of lead * prod (x - r).
std::vector<double> from_roots(const std::vector<cd> &roots, double lead) {
    std::vector<cl> c{cl(1.0L)};
    for (const cd &r : roots) {
        std::vector<cl> next(c.size() + 1, cl(0.0L));
        for (size_t i = 0; i < c.size(); ++i) {
            next[i + 1] += c[i];
            next[i] -= c[i] * cl(r.real(), r.imag());
        }
        c = next;
    }
    std::vector<double> out;
    for (const cl &v : c) out.push_back(static_cast<double>(v.real() * static_cast<long double>(lead)));
    return out;
}

struct Solved {
    int32_t rc = -1;
    int16_t ok = -1;
    std::vector<double> re, im;
};

Solved solve(const std::vector<double> &coef) {
    Solved s;
    const int16_t d = static_cast<int16_t>(coef.size() - 1);
    s.re.assign(static_cast<size_t>(std::max<int>(d, 1)), 1e300);
    s.im.assign(static_cast<size_t>(std::max<int>(d, 1)), 1e300);
    s.ok = BSrpoly(&s.rc, coef.data(), &d, s.re.data(), s.im.data());
    return s;
}

struct Case {
    const char *name;
    std::vector<cd> roots;
    double lead;
    int real_count;      // expected number of roots reported with im == 0.0
    double root_tol;     // |computed - true| <= root_tol * max(1, |true|)
    double backward_tol; // coefficient error <= backward_tol * max |coef|
};

cd c(double re, double im = 0.0) { return {re, im}; }

std::vector<cd> conj_pair(double re, double im) { return {c(re, im), c(re, -im)}; }

std::vector<cd> join(std::initializer_list<std::vector<cd>> parts) {
    std::vector<cd> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<cd> range_roots(int lo, int hi) {
    std::vector<cd> out;
    for (int i = lo; i <= hi; ++i) out.push_back(c(i));
    return out;
}

const std::vector<Case> &cases() {
    static const std::vector<Case> kCases = {
        {"linear", {c(0.75)}, 4.0, 1, 1e-16, 1e-16},
        {"quadratic real", {c(1), c(2)}, 1.0, 2, 0.0, 0.0},
        {"quadratic complex", conj_pair(1, 2), 1.0, 0, 1e-15, 1e-15},
        {"quadratic double root", {c(1), c(1)}, 1.0, 2, 0.0, 0.0},
        {"cubic", {c(1), c(2), c(3)}, 1.0, 3, 1e-14, 1e-15},
        {"mixed quintic", join({{c(2)}, conj_pair(0, 1), conj_pair(1, 2)}), 3.0, 1, 1e-14, 1e-15},
        {"double root", {c(1), c(1), c(-2)}, 1.0, 3, 1e-7, 1e-15},
        {"triple root", {c(0.5), c(0.5), c(0.5), c(3)}, 1.0, 4, 1e-4, 1e-15},
        {"quadruple root", {c(-1), c(-1), c(-1), c(-1), c(2)}, 1.0, 5, 1e-3, 1e-15},
        {"double complex pair", join({conj_pair(1, 1), conj_pair(1, 1), {c(3)}}), 1.0, 1, 1e-7,
         1e-8},
        {"cluster", {c(1), c(1.0001), c(1.0002), c(-4)}, 1.0, 4, 1e-7, 1e-10},
        {"wilkinson 10", range_roots(1, 10), 1.0, 10, 1e-9, 2e-13},
        {"wilkinson 20", range_roots(1, 20), 1.0, 20, 1e-4, 1e-3},
        {"spread magnitudes", join({{c(1e-8), c(1), c(1e8)}, conj_pair(1e5, 1e5)}), 1.0, 3, 1e-12,
         1e-15},
        {"tiny coefficients", join({{c(0.5), c(-3)}, conj_pair(2, 1)}), 1e-300, 2, 1e-14, 1e-15},
        {"huge coefficients", join({{c(0.5), c(-3)}, conj_pair(2, 1)}), 1e300, 2, 1e-14, 1e-15},
        {"huge roots", join({{c(1e70), c(-2e70)}, conj_pair(0, 3e70)}), 1.0, 2, 1e-14, 1e-15},
        {"zero roots", {c(0), c(0), c(2), c(-1)}, 1.0, 4, 1e-15, 1e-16},
        {"roots of unity 20",
         [] {
             std::vector<cd> r;
             for (int i = 0; i < 20; ++i) r.push_back(std::polar(1.0, 2.0 * kPi * i / 20.0));
             return r;
         }(),
         1.0, 2, 1e-13, 1e-14},
        {"degree 20 random-like",
         join({{c(-0.3), c(0.9), c(2.5), c(-7), c(11), c(0.01)}, conj_pair(0.2, 0.7),
               conj_pair(-1.5, 0.4), conj_pair(3, 3), conj_pair(-0.1, 2), conj_pair(5, 0.25),
               conj_pair(0.6, 0.05), conj_pair(-2.2, 1.1)}),
         0.5, 6, 1e-9, 1e-14},
    };
    return kCases;
}

TEST(BSrpoly, RecoversRootSetsBuiltFromKnownRoots) {
    for (const Case &k : cases()) {
        SCOPED_TRACE(k.name);
        std::vector<cd> truth = k.roots;
        std::vector<double> coef = from_roots(truth, k.lead);
        if (k.name == std::string("roots of unity 20")) {
            coef.assign(21, 0.0);
            coef[0] = -1.0;
            coef[20] = 1.0;
        }
        const Solved s = solve(coef);
        ASSERT_EQ(s.rc, BSSUCC);
        ASSERT_EQ(s.ok, 1);
        const size_t n = truth.size();

        // Real roots have an exact zero imaginary part; pairs are adjacent
        // conjugates with the positive part first.
        int reals = 0;
        for (size_t i = 0; i < n; ++i) {
            if (s.im[i] == 0.0) {
                ++reals;
                continue;
            }
            ASSERT_LT(i + 1, n);
            EXPECT_GT(s.im[i], 0.0);
            EXPECT_EQ(s.re[i + 1], s.re[i]);
            EXPECT_EQ(s.im[i + 1], -s.im[i]);
            ++i;
        }
        if (k.real_count >= 0) {
            EXPECT_EQ(reals, k.real_count);
        }

        // Each true root is matched by a distinct computed one.
        std::vector<bool> used(n, false);
        for (const cd &t : truth) {
            double best = INFINITY;
            size_t bi = n;
            for (size_t i = 0; i < n; ++i) {
                if (used[i]) continue;
                const double dd = std::abs(cd(s.re[i], s.im[i]) - t);
                if (dd < best) {
                    best = dd;
                    bi = i;
                }
            }
            ASSERT_LT(bi, n);
            used[bi] = true;
            EXPECT_LE(best, k.root_tol * std::max(1.0, std::abs(t))) << "root " << t;
        }

        // Every root leaves a residual at the level of the rounding of the
        // polynomial's terms there.
        for (size_t i = 0; i < n; ++i) {
            const cl z(s.re[i], s.im[i]);
            cl p = coef.back();
            long double bound = std::fabs(static_cast<long double>(coef.back()));
            for (size_t j = coef.size() - 1; j-- > 0;) {
                p = p * z + static_cast<long double>(coef[j]);
                bound = bound * std::abs(z) + std::fabs(static_cast<long double>(coef[j]));
            }
            EXPECT_LE(std::abs(p), 64.0L * static_cast<long double>(n) * 1.2e-16L * bound)
                << "residual at " << s.re[i] << " " << s.im[i];
        }

        // The root set multiplies back to the input polynomial.
        std::vector<cd> got;
        for (size_t i = 0; i < n; ++i) got.emplace_back(s.re[i], s.im[i]);
        const std::vector<double> back = from_roots(got, coef.back());
        double cmax = 0.0, emax = 0.0;
        for (size_t i = 0; i < coef.size(); ++i) {
            cmax = std::max(cmax, std::fabs(coef[i]));
            emax = std::max(emax, std::fabs(back[i] - coef[i]));
        }
        EXPECT_LE(emax, std::max(k.backward_tol, 4e-16 * static_cast<double>(n)) * cmax);
    }
}

// A sweep over polynomials of every degree built from pseudo-random roots
// (a fixed linear congruential sequence, so failures reproduce): real roots
// and conjugate pairs at least 0.05 apart. Each root set must match, keep
// the real/complex split exactly and multiply back to the coefficients.
TEST(BSrpoly, SweepOfRandomRootSets) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    };
    for (int trial = 0; trial < 400; ++trial) {
        const int degree = 1 + trial % 20;
        std::vector<cd> roots;
        int reals = 0;
        while (static_cast<int>(roots.size()) < degree) {
            const bool pair = static_cast<int>(roots.size()) + 2 <= degree && next() < 0.5;
            const cd r(6.0 * next() - 3.0, pair ? 0.1 + 2.0 * next() : 0.0);
            bool far = true;
            for (const cd &q : roots) far = far && std::abs(q - r) > 0.05 && std::abs(std::conj(q) - r) > 0.05;
            if (!far) continue;
            roots.push_back(r);
            if (pair) {
                roots.push_back(std::conj(r));
            } else {
                ++reals;
            }
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + " degree " + std::to_string(degree));
        const std::vector<double> coef = from_roots(roots, 0.5 + next());
        const Solved s = solve(coef);
        ASSERT_EQ(s.rc, BSSUCC);
        int got_reals = 0;
        for (int i = 0; i < degree; ++i) got_reals += s.im[static_cast<size_t>(i)] == 0.0 ? 1 : 0;
        EXPECT_EQ(got_reals, reals);
        std::vector<bool> used(static_cast<size_t>(degree), false);
        for (const cd &t : roots) {
            double best = INFINITY;
            size_t bi = 0;
            for (size_t i = 0; i < used.size(); ++i) {
                const double dd = std::abs(cd(s.re[i], s.im[i]) - t);
                if (!used[i] && dd < best) {
                    best = dd;
                    bi = i;
                }
            }
            used[bi] = true;
            EXPECT_LE(best, 1e-6) << t;
        }
        std::vector<cd> got;
        for (int i = 0; i < degree; ++i) got.emplace_back(s.re[static_cast<size_t>(i)], s.im[static_cast<size_t>(i)]);
        const std::vector<double> back = from_roots(got, coef.back());
        double cmax = 0.0, emax = 0.0;
        for (size_t i = 0; i < coef.size(); ++i) {
            cmax = std::max(cmax, std::fabs(coef[i]));
            emax = std::max(emax, std::fabs(back[i] - coef[i]));
        }
        EXPECT_LE(emax, 1e-12 * cmax);
    }
}

// Roots of moduli far from one another (here 1e-50 and 1e50, from
// 1e-200 + x^4 + 1e-200 x^8 and its degree 20 relative): near the small
// roots |p| is near 1e-200, whose square is no double; every root must still
// be found, none stopped at its starting point or reported as zero.
TEST(BSrpoly, RootsOfWidelySpreadModuli) {
    struct Spread {
        int half;     // roots per circle
        double tiny;  // the outer coefficients
        double small, large;  // the two root moduli
    };
    const std::vector<Spread> spreads = {{4, 1e-200, 1e-50, 1e50}, {10, 1e-300, 1e-30, 1e30}};
    for (const Spread &w : spreads) {
        SCOPED_TRACE(w.half);
        std::vector<double> coef(static_cast<size_t>(2 * w.half + 1), 0.0);
        coef.front() = w.tiny;
        coef[static_cast<size_t>(w.half)] = 1.0;
        coef.back() = w.tiny;
        const Solved s = solve(coef);
        ASSERT_EQ(s.rc, BSSUCC);
        int small = 0, large = 0;
        for (size_t i = 0; i < coef.size() - 1; ++i) {
            const double m = std::hypot(s.re[i], s.im[i]);
            small += std::fabs(m - w.small) <= 1e-14 * w.small ? 1 : 0;
            large += std::fabs(m - w.large) <= 1e-14 * w.large ? 1 : 0;
        }
        EXPECT_EQ(small, w.half);
        EXPECT_EQ(large, w.half);
    }
}

TEST(BSrpoly, SortsRealRootsAscendingBeforeThePairs) {
    const Solved s = solve(from_roots(join({{c(3), c(-1)}, conj_pair(-5, 1), {c(0.5)}}), 2.0));
    ASSERT_EQ(s.rc, BSSUCC);
    EXPECT_NEAR(s.re[0], -1.0, 1e-14);
    EXPECT_NEAR(s.re[1], 0.5, 1e-14);
    EXPECT_NEAR(s.re[2], 3.0, 1e-14);
    EXPECT_NEAR(s.re[3], -5.0, 1e-14);
    EXPECT_NEAR(s.im[3], 1.0, 1e-14);
}

TEST(BSrpoly, ConstantHasNoRoots) {
    const Solved s = solve({4.0});
    EXPECT_EQ(s.rc, BSSUCC);
    EXPECT_EQ(s.ok, 1);
    EXPECT_EQ(s.re[0], 1e300);
}

TEST(BSrpoly, RefusesWhatItCannotSolve) {
    struct Bad {
        const char *name;
        std::vector<double> coef;
        int16_t degree;
        int32_t rc;
    };
    const std::vector<Bad> bad = {
        {"zero polynomial", {0.0}, -1, BSDGENRAT},
        {"degree 21", std::vector<double>(22, 1.0), 21, BSINARG},
        {"leading zero", {1.0, 2.0, 0.0}, 2, BSINARG},
        {"nan coefficient", {1.0, NAN, 1.0}, 2, BSINARG},
        {"infinite coefficient", {1.0, 1.0, 1.0, INFINITY}, 3, BSINARG},
        {"coefficients beyond any common scale", {1e-300, 1e300, 1e-300}, 2, BSINARG},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        double re[22], im[22];
        std::fill(std::begin(re), std::end(re), 1e300);
        std::fill(std::begin(im), std::end(im), 1e300);
        int32_t rc = BSSUCC;
        EXPECT_EQ(BSrpoly(&rc, b.coef.data(), &b.degree, re, im), 0);
        EXPECT_EQ(rc, b.rc);
        EXPECT_EQ(re[0], 1e300);
        EXPECT_EQ(im[0], 1e300);
    }
}


#if defined(_WIN32) && defined(__i386__)
// A Windows host may run the x87 unit at 53-bit precision (some run times
// and plug-in hosts set it): the roots must not depend on that setting.
TEST(BSrpoly, RootsDoNotDependOnTheX87PrecisionSetting) {
    const std::vector<std::vector<double>> polys = {
        from_roots(range_roots(1, 20), 1.0),
        from_roots({c(1), c(1), c(-2)}, 1.0),
        from_roots(join({{c(0.5), c(-3)}, conj_pair(2, 1)}), 1e300),
    };
    for (const std::vector<double> &coef : polys) {
        unsigned int old = 0;
        _controlfp_s(&old, 0, 0);
        unsigned int tmp = 0;
        _controlfp_s(&tmp, _PC_64, _MCW_PC);
        const Solved wide = solve(coef);
        _controlfp_s(&tmp, _PC_53, _MCW_PC);
        const Solved narrow = solve(coef);
        _controlfp_s(&tmp, old, _MCW_PC);
        EXPECT_EQ(wide.rc, narrow.rc);
        EXPECT_EQ(wide.re, narrow.re);
        EXPECT_EQ(wide.im, narrow.im);
    }
}
#endif

}  // namespace
