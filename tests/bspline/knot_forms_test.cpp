// Power form of a Bezier span, knot and pole expansion and back, uniform
// interior knots and the surface size figure.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bspline_fixture.hpp"
#include "geokern/bspline.h"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

// ---- power form ----

// p(t) from one row of the power form, highest power first.
double horner(const double *row, int k, double t) {
    // Each pass multiplies the sum so far by t and adds the next coefficient, so k coefficients
    // give degree k - 1. The row {-4, 4, 0} at t = 0.5 runs through -4, 2 and 1.
    double v = 0.0;
    for (int i = 0; i < k; ++i) v = v * t + row[i];
    return v;
}

TEST(BezierPowerForm, QuadraticRowsAreTheExpandedBernsteinSums) {
    Curve c(3, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1});
    // Three rows of k = 3 coefficients for x, y and z, one after the other, and a tenth entry as
    // guard: a polynomial curve gets no weight row. The y row starts with 0 - 2 * 2 + 0 = -4 and
    // goes on with 2 * (2 - 0) = 4.
    std::vector<double> out(10, kSentinel);
    StatusWord st = 0;
    ASSERT_EQ(MAbcucoeffs(&st, &c.c, out.data()), 1);
    EXPECT_EQ(st, MASUCC);
    const std::vector<double> want = {0, 2, 0, -4, 4, 0, 0, 0, 0, kSentinel};  // x = 2t, y = 4t - 4t^2
    EXPECT_EQ(out, want);
}

// Every order, polynomial and rational: the power rows evaluate to the
// curve of the independent basis-function evaluation at sampled t.
TEST(BezierPowerForm, EvaluatesToTheBezierSpanForEveryOrder) {
    std::mt19937 rng(17);
    for (int k = 2; k <= 16; ++k) {
        for (bool rational : {false, true}) {
            SCOPED_TRACE("order " + std::to_string(k) + (rational ? " rational" : ""));
            Curve c;
            bstest::random_curve(c, rng, k, 0, rational);
            // A rational curve gets a fourth row with the weight. Its x, y and z rows hold
            // weighted coordinates, which is why they are divided by w below.
            const int rows = rational ? 4 : 3;
            std::vector<double> out(static_cast<size_t>(rows * k + 1), kSentinel);
            StatusWord st = 0;
            ASSERT_EQ(MAbcucoeffs(&st, &c.c, out.data()), 1);
            EXPECT_EQ(out.back(), kSentinel);
            // At t = 0 just the last coefficient of a row counts, at t = 1 the sum of them all.
            // The bound follows: about 7e-14 at t = 0, but for order 16 at t = 1 it is 3^15 times
            // that, about 1e-6.
            for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
                // The coefficient of t^q sums C(p, q) 2^q terms of pole
                // size (10) in magnitude, so rounding grows like
                // eps 10 sum_q C(p, q) (2t)^q = eps 10 (1 + 2t)^p; a
                // weight of at least 0.5 divides it by at most 2.
                const double tol = 32.0 * std::numeric_limits<double>::epsilon() * 10.0 * std::pow(1.0 + 2.0 * t, k - 1);
                // t serves directly as the curve parameter, which needs a curve whose range is 0
                // to 1.
                const bstest::Jet j = bstest::reference_jet(c.c, t);
                const double w = rational ? horner(&out[static_cast<size_t>(3 * k)], k, t) : 1.0;
                EXPECT_NEAR(horner(&out[0], k, t) / w, j.p.x, tol) << "t = " << t;
                EXPECT_NEAR(horner(&out[static_cast<size_t>(k)], k, t) / w, j.p.y, tol) << "t = " << t;
                EXPECT_NEAR(horner(&out[static_cast<size_t>(2 * k)], k, t) / w, j.p.z, tol) << "t = " << t;
                if (rational) {
                    EXPECT_NEAR(w, j.w, tol) << "t = " << t;
                }
            }
        }
    }
}

TEST(BezierPowerForm, RefusesOrdersOutsideTwoToSixteenAndShortPoleArrays) {
    struct Case {
        const char *name;
        int16_t order;
        int32_t poles;
        StatusWord code;
    };
    // Callers can tell the two refusals apart: an order outside the limits gives MAFAIL, too few
    // poles for a permitted order give MABADARG.
    const Case cases[] = {{"order 1", 1, 17, MAFAIL}, {"order 17", 17, 17, MAFAIL}, {"order -3", -3, 17, MAFAIL},
                          {"fewer poles than the order", 4, 3, MABADARG}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The arrays suffice for the largest case, with 17 poles, 17 + 17 = 34 knots and 4 * 17 =
        // 68 coefficients. A call that fails to refuse then shows up in the output, not as a stray
        // memory access.
        std::vector<Point3> poles(17, Point3{1, 2, 3});
        std::vector<double> knots(40, 0.0);
        BspCurve curve{};
        curve.order = c.order;
        curve.pole_count = c.poles;
        curve.knot_count = c.order + c.poles;
        curve.poles = poles.data();
        curve.knots = knots.data();
        std::vector<double> out(80, kSentinel);
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAbcucoeffs(&st, &curve, out.data()), 0);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{c.code, "MAbcucoeffs"}}));
        EXPECT_EQ(out, std::vector<double>(80, kSentinel));
    }
}

// ---- knot vectors ----

std::vector<double> expand(int16_t k, int16_t periodic, const std::vector<double> &interior) {
    // The result has 2k + n knots. The buffer is one entry longer, and the sentinel in that entry
    // shows a write past the end; it is removed before the vector is returned.
    const int32_t n = static_cast<int32_t>(interior.size());
    std::vector<double> out(static_cast<size_t>(2 * k + n + 1), kSentinel);
    int32_t count = -1;
    StatusWord st = 0;
    EXPECT_EQ(MAbcukexpand(&st, &k, &periodic, &n, interior.data(), &count, out.data()), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(count, 2 * k + n);
    EXPECT_EQ(out.back(), kSentinel);
    out.pop_back();
    return out;
}

TEST(KnotExpansion, ClampedAndPeriodicForms) {
    struct Case {
        const char *name;
        int16_t k;
        int16_t periodic;
        std::vector<double> interior;
        std::vector<double> want;
    };
    // The clamped form has k zeros before and k ones behind the interior knots. The periodic form
    // has 0 and 1 once and continues the pattern by k - 1 knots on each side, in the second case
    // from 0.25 - 1 = -0.75 to 0.75 + 1 = 1.75. A flag of 2 counts as periodic too. All values are
    // exact binary fractions, so they can be compared with ==.
    const Case cases[] = {
        {"clamped cubic", 4, 0, {0.25, 0.5, 0.75}, {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}},
        {"periodic cubic", 4, 1, {0.25, 0.5, 0.75}, {-0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75}},
        {"periodic cubic, no interior knot", 4, 1, {}, {-3, -2, -1, 0, 1, 2, 3, 4}},
        {"periodic quartic, one interior knot", 5, 1, {0.5}, {-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3}},
        {"clamped linear, none", 2, 0, {}, {0, 0, 1, 1}},
        {"periodic quadratic, flag 2", 3, 2, {0.375}, {-1, -0.625, 0, 0.375, 1, 1.375, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand(c.k, c.periodic, c.interior), c.want);
    }
}

// Random interior knots: the periodic vector repeats with period 1 across
// all 2k + n knots, expansion works in place, and unexpansion returns the
// interior knots exactly.
TEST(KnotExpansion, PeriodicContinuationInPlaceAndRoundTrip) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.01, 0.99);
    for (int16_t k = 2; k <= 8; ++k) {
        for (int32_t n : {0, 1, 3, 9}) {
            SCOPED_TRACE("order " + std::to_string(k) + ", " + std::to_string(n) + " interior knots");
            std::vector<double> interior(static_cast<size_t>(n));
            for (double &v : interior) v = unit(rng);
            std::sort(interior.begin(), interior.end());
            for (int16_t periodic : {int16_t{0}, int16_t{1}}) {
                const std::vector<double> full = expand(k, periodic, interior);
                if (periodic != 0) {
                    // A period holds the n interior knots and one end, so a step of n + 1 places
                    // must add 1. In the cubic case above, with n = 3, that is 0.25 - (-0.75).
                    for (size_t j = 0; j + static_cast<size_t>(n) + 1 < full.size(); ++j) {
                        EXPECT_NEAR(full[j + static_cast<size_t>(n) + 1] - full[j], 1.0, 1e-15) << "knot " << j;
                    }
                }
                // The interior knots start at the front of the buffer and end up k places further
                // back. They have to be moved before the front block is written, and from the last
                // one down where n exceeds k, or knots not yet moved are overwritten.
                std::vector<double> buf(full.size(), kSentinel);
                std::copy(interior.begin(), interior.end(), buf.begin());
                int32_t count = -1;
                StatusWord st = 0;
                ASSERT_EQ(MAbcukexpand(&st, &k, &periodic, &n, buf.data(), &count, buf.data()), 1);
                EXPECT_EQ(buf, full);

                const int32_t m = count;
                int32_t back_n = -1;
                std::vector<double> back(static_cast<size_t>(n) + 1, kSentinel);
                ASSERT_EQ(MAbcukunexpand(&st, &k, &m, full.data(), &back_n, back.data()), 1);
                EXPECT_EQ(st, MASUCC);
                ASSERT_EQ(back_n, n);
                EXPECT_EQ(back.back(), kSentinel);
                back.pop_back();
                // The interior knots are the m - 2k entries between the two end blocks. They have
                // to come back bit for bit, for the periodic form as well.
                EXPECT_EQ(back, interior);
            }
        }
    }
}

TEST(KnotExpansion, RefusesImpossibleCountsWithoutWriting) {
    struct Case {
        const char *name;
        int16_t k;
        int32_t n;
    };
    // In the last case 2k + n = 8 + 2147483645 exceeds the largest 32-bit value, 2147483647. The
    // count is also far above the two knots supplied, so the refusal has to come before they are
    // read.
    const Case cases[] = {{"order 0", 0, 2}, {"negative count", 4, -1}, {"beyond 32 bits", 4, 2147483645}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t periodic = 1;
        const double interior[2] = {0.3, 0.6};
        std::vector<double> out(16, kSentinel);
        int32_t count = -7;
        TraceLog log;
        StatusWord st = 0;
        EXPECT_EQ(MAbcukexpand(&st, &c.k, &periodic, &c.n, interior, &count, out.data()), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(log.count(), 1);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(out, std::vector<double>(16, kSentinel));
    }
    // Fewer knots than the two end blocks.
    const int16_t k = 4;
    const int32_t m = 7;
    const double knots[7] = {0, 0, 0, 0, 1, 1, 1};
    int32_t n = -7;
    double interior = kSentinel;
    StatusWord st = 0;
    // Order 4 needs at least 2 * 4 = 8 knots; with 7 the interior count would be -1.
    EXPECT_EQ(MAbcukunexpand(&st, &k, &m, knots, &n, &interior), 0);
    EXPECT_EQ(st, MABADARG);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(interior, kSentinel);
}

// ---- periodic pole arrays ----

TEST(PoleExpansion, CubicPolygonWrapsOneInFrontAndTwoBehind) {
    const Point3 A{1, 0, 0}, B{0, 1, 0}, C{-1, 0, 0}, D{0, -1, 0};
    // The polygon is closed: its last pole repeats the first, so five poles are four distinct
    // ones. Expansion adds k - 1 = 3 copies to these four, one ahead and two behind, and the
    // weights move along with their poles.
    const std::vector<Point3> polygon = {A, B, C, D, A};
    const double weights[5] = {1, 2, 3, 4, 1};
    const int16_t k = 4;
    const int16_t rational = 1;
    const int32_t n = 5;
    std::vector<Point3> out(8, Point3{kSentinel, kSentinel, kSentinel});
    std::vector<double> wout(8, kSentinel);
    int32_t count = -1;
    StatusWord st = 0;
    ASSERT_EQ(MAbcupexpand(&st, &k, &rational, &n, polygon.data(), weights, &count, out.data(), wout.data()), 1);
    EXPECT_EQ(st, MASUCC);
    ASSERT_EQ(count, 7);
    const Point3 want[7] = {D, A, B, C, D, A, B};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(i)].x, want[i].x) << i;
        EXPECT_EQ(out[static_cast<size_t>(i)].y, want[i].y) << i;
    }
    EXPECT_EQ(wout, (std::vector<double>{4, 1, 2, 3, 4, 1, 2, kSentinel}));
    EXPECT_EQ(out[7].x, kSentinel);

    std::vector<Point3> back(6, Point3{kSentinel, kSentinel, kSentinel});
    std::vector<double> wback(6, kSentinel);
    int32_t back_n = -1;
    ASSERT_EQ(MAbcupunexpand(&st, &k, &rational, &count, out.data(), wout.data(), &back_n, back.data(),
                             wback.data()),
              1);
    ASSERT_EQ(back_n, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back[static_cast<size_t>(i)].x, polygon[static_cast<size_t>(i)].x) << i;
        EXPECT_EQ(back[static_cast<size_t>(i)].y, polygon[static_cast<size_t>(i)].y) << i;
    }
    EXPECT_EQ(wback, (std::vector<double>{1, 2, 3, 4, 1, kSentinel}));
}

// Every order and polygon size, polygons shorter than the wrap included:
// expanded pole j is distinct pole (j - h1) mod (n - 1), in place too, and
// unexpansion gives the closed polygon back.
TEST(PoleExpansion, WrapsCyclicallyForEveryOrderAndRoundTrips) {
    for (int16_t k = 2; k <= 9; ++k) {
        for (int32_t n = 2; n <= 7; ++n) {
            SCOPED_TRACE("order " + std::to_string(k) + ", polygon of " + std::to_string(n));
            std::vector<Point3> polygon;
            std::vector<double> weights;
            for (int32_t i = 0; i + 1 < n; ++i) {
                // x holds the index of the distinct pole and the weight is that index plus 1, so
                // an expanded entry tells which pole it was copied from.
                polygon.push_back({static_cast<double>(i), 10.0 + i, 0.0});
                weights.push_back(1.0 + i);
            }
            polygon.push_back(polygon.front());
            weights.push_back(weights.front());
            // The n - 1 distinct poles are extended by k - 1 copies, h1 of them in front: none for
            // orders 2 and 3, one for 4 and 5, up to three for 8 and 9.
            const int32_t total = k + n - 2;
            const int32_t h1 = k / 2 - 1;
            const int16_t rational = 1;
            // With k at least 2 the total is at least n, so the closed polygon fits into the
            // buffer in which it is then expanded in place.
            std::vector<Point3> buf(static_cast<size_t>(total), Point3{kSentinel, kSentinel, kSentinel});
            std::vector<double> wbuf(static_cast<size_t>(total), kSentinel);
            std::copy(polygon.begin(), polygon.end(), buf.begin());
            std::copy(weights.begin(), weights.end(), wbuf.begin());
            int32_t count = -1;
            StatusWord st = 0;
            ASSERT_EQ(MAbcupexpand(&st, &k, &rational, &n, buf.data(), wbuf.data(), &count, buf.data(), wbuf.data()),
                      1);
            ASSERT_EQ(count, total);
            for (int32_t j = 0; j < total; ++j) {
                // C++ gives % the sign of its left operand, so the poles in front need the second
                // reduction. For order 8 and n = 3, pole 0 has (0 - 3) % 2 = -1 and then (-1 + 2)
                // % 2 = 1.
                const int32_t src = ((j - h1) % (n - 1) + (n - 1)) % (n - 1);
                EXPECT_EQ(buf[static_cast<size_t>(j)].x, static_cast<double>(src)) << "pole " << j;
                EXPECT_EQ(wbuf[static_cast<size_t>(j)], 1.0 + src) << "weight " << j;
            }
            int32_t back_n = -1;
            ASSERT_EQ(MAbcupunexpand(&st, &k, &rational, &count, buf.data(), wbuf.data(), &back_n, buf.data(),
                                     wbuf.data()),
                      1);
            ASSERT_EQ(back_n, n);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(buf[static_cast<size_t>(i)].x, polygon[static_cast<size_t>(i)].x) << i;
                EXPECT_EQ(wbuf[static_cast<size_t>(i)], weights[static_cast<size_t>(i)]) << i;
            }
        }
    }
}

TEST(PoleExpansion, NonRationalLeavesWeightsAloneAndBadCountsAreRefused) {
    const Point3 poly[3] = {{1, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    const int16_t k = 3;
    const int16_t rational = 0;
    const int32_t n = 3;
    Point3 out[4];
    double w[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    int32_t count = 0;
    StatusWord st = 0;
    // With the rational flag 0 the input weights may be null, and the output weights stay as they
    // were although an array is passed.
    ASSERT_EQ(MAbcupexpand(&st, &k, &rational, &n, poly, nullptr, &count, out, w), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(w[0], kSentinel);

    struct Case {
        const char *name;
        int16_t k;
        int32_t n;
        bool expand;
    };
    const Case cases[] = {{"expand, order 1", 1, 3, true},
                          {"expand, one pole", 4, 1, true},
                          {"unexpand, order 1", 1, 5, false},
                          {"unexpand, fewer poles than the order", 4, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 o[8];
        for (Point3 &p : o) p = {kSentinel, kSentinel, kSentinel};
        int32_t cnt = -7;
        const Point3 in[8] = {};
        const int16_t r = 0;
        // Both directions share one argument list, but n means the closed polygon's count when
        // expanding and the expanded count on the way back.
        const int16_t res = c.expand ? MAbcupexpand(&st, &c.k, &r, &c.n, in, nullptr, &cnt, o, nullptr)
                                     : MAbcupunexpand(&st, &c.k, &r, &c.n, in, nullptr, &cnt, o, nullptr);
        EXPECT_EQ(res, 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(cnt, -7);
        EXPECT_EQ(o[0].x, kSentinel);
    }
}

// ---- uniform interior knots ----

TEST(UniformKnots, EvenlySpacedForBothFormsAndRefusedWhenTooFewPoles) {
    struct Case {
        const char *name;
        int16_t k;
        int16_t periodic;
        int32_t poles;
        std::vector<double> want;  // empty with ok false: refused
        bool ok;
    };
    // A clamped curve has poles - order interior knots: 7 - 4 = 3 in steps of 1/4, 4 - 4 = 0, and
    // 3 - 4 = -1 is refused. A closed periodic polygon has poles - 1 spans and so poles - 2
    // interior knots: three for five poles, none for two, refused for one.
    const Case cases[] = {
        {"clamped cubic, 7 poles", 4, 0, 7, {0.25, 0.5, 0.75}, true},
        {"clamped cubic, 4 poles: one span", 4, 0, 4, {}, true},
        {"clamped cubic, 3 poles", 4, 0, 3, {}, false},
        {"periodic, closed polygon of 5", 4, 1, 5, {0.25, 0.5, 0.75}, true},
        {"periodic, 2 poles", 4, 1, 2, {}, true},
        {"periodic, 1 pole", 4, 1, 1, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> out(8, kSentinel);
        int32_t n = -7;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAbcuuniform(&st, &c.k, &c.periodic, &c.poles, &n, out.data()), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_EQ(st, MAFAIL);
            EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcuuniform"}}));
            EXPECT_EQ(n, -7);
            EXPECT_EQ(out, std::vector<double>(8, kSentinel));
            continue;
        }
        EXPECT_EQ(st, MASUCC);
        ASSERT_EQ(n, static_cast<int32_t>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]);
        // Nothing may be written after the last interior knot; for a single span this checks
        // out[0].
        EXPECT_EQ(out[c.want.size()], kSentinel);
    }
}

// ---- surface size figure ----

TEST(SurfaceSize, SumsCountsPolesOrdersAndBoundaryPoints) {
    // Boundary entries of 8 bytes, each a 32-bit point count and 4 more bytes.
    int32_t entries[6] = {7, -1, 11, -1, 2, -1};
    BspSurface s{};
    s.u_order = 3;
    s.v_order = 4;
    s.u_pole_count = 9;
    s.v_pole_count = 6;
    s.boundary_count = 3;
    // The -1 values fill the second half of each entry and must not enter the sum. The counts give
    // 7 + 11 + 2 = 20, while three consecutive integers would give 7 - 1 + 11 = 17.
    s.boundaries = entries;
    const int32_t counts[2] = {100, 1000};
    int32_t size = -1;
    StatusWord st = 0;
    ASSERT_EQ(MAbssize(&st, &s, counts, &size), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(size, 3 + 100 + 1000 + 5 * 9 + (7 + 11 + 2) + 17 * 4 + 68);

    // No boundaries: the array is not read.
    s.boundary_count = 0;
    s.boundaries = nullptr;
    ASSERT_EQ(MAbssize(&st, &s, counts, &size), 1);
    // The figure drops from 1304 to 1281: the 3 boundaries and their 20 points are gone, the rest
    // is unchanged.
    EXPECT_EQ(size, 100 + 1000 + 45 + 68 + 68);

    // A figure beyond 32 bits is refused rather than wrapped.
    const int32_t huge[2] = {std::numeric_limits<int32_t>::max(), 1};
    // Each count fits by itself, but their sum is 2^31, one above the largest 32-bit value. The
    // reset to -1 makes a stored result visible.
    size = -1;
    EXPECT_EQ(MAbssize(&st, &s, huge, &size), 0);
    EXPECT_EQ(st, MABADARG);
    EXPECT_EQ(size, -1);
}

}  // namespace
