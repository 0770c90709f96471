// Splitting, joining and knot normalisation: every result is checked
// against an independent de Boor evaluation of the inputs.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "splinecore/splinecore.h"

namespace {

using bstest::Curve;
using bstest::dist;
using bstest::reference_point;

// A shared table of named curves, each built afresh by its make function, feeds the split, join
// and tolerance tests, while the remaining cases write their poles and knots in place. Output
// curves get their arrays from Curve::room before the call, with guard slots behind them, so a
// test can check both the result and that nothing past its counts was written. Results are
// compared by point, with reference_point evaluated on input and output at matching parameters.
// Refused calls must return 0, give a specific code and leave the output arrays alone.
struct Named {
    const char *name;
    std::function<void(Curve &)> make;
};

// The table is built on the first call and shared afterwards. Other tests pick entries by position
// (0 the cubic, 3 the unclamped curve, 4 the corner), so new curves belong at the end.
const std::vector<Named> &curves() {
    static const std::vector<Named> k = {
        {"cubic, interior knots 1, 2.5, 2.5, 3",
         [](Curve &o) {
             // The range is [0, 4], with a simple knot at 1 and a double one at 2.5. Later tests
             // rely on these 7 poles, 11 knots and the end values 0 and 4.
             o.set(4,
                       {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}, {6, 1, 0}, {8, 2, 1}},
                       {0, 0, 0, 0, 1, 2.5, 2.5, 4, 4, 4, 4});
         }},
        {"rational full circle", [](Curve &o) { bstest::full_circle(o, 2.5); }},
        {"rational quartic, weights 0.5 to 3",
         [](Curve &o) {
             o.set(5, {{0, 0, 0}, {1, 3, 1}, {3, 4, -2}, {5, 1, 0}, {6, -2, 3}, {8, 0, 1}},
                       {-1, -1, -1, -1, -1, 0.5, 2, 2, 2, 2, 2}, {1, 0.5, 3, 1.5, 0.7, 2});
         }},
        {"unclamped uniform cubic",
         [](Curve &o) {
             // With order 4 and 6 poles the curve runs from knot index 3 to knot index 6, that is
             // over [3, 6]; the end poles do not lie on the curve.
             o.set(4, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 0, 0}, {5, 2, 1}},
                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
         }},
        {"quadratic with a 3-fold interior knot (a corner)",
         [](Curve &o) {
             // A knot as often repeated as the order cuts the curve into independent pieces. It
             // stays connected only because the two poles next to the cut are both (2, 0, 0).
             o.set(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 1}},
                       {0, 0, 0, 1, 1, 1, 2, 2, 2});
         }},
    };
    return k;
}

// Parameters to split at, as fractions of the range, plus the knots.
std::vector<double> split_params(const BspCurve &c) {
    const double a = bstest::umin(c), b = bstest::umax(c);
    std::vector<double> u = {a + 0.37 * (b - a), a + 0.5 * (b - a), a + 0.91 * (b - a)};
    // Indices from order to pole_count - 1 are the knots inside the range. Repeated knots are
    // pushed once per copy, so the cubic is split at 2.5 twice.
    for (int i = c.order; i < c.pole_count; ++i) u.push_back(c.knots[i]);
    // This reads the first interior knot, so a curve added to the table needs at least one.
    u.push_back(c.knots[c.order] + 1e-14);  // within the knot tolerance of a knot
    return u;
}

TEST(BScvsplit, PiecesTraceTheOriginalCurve) {
    for (const Named &nc : curves()) {
        Curve in;
        nc.make(in);
        for (double u : split_params(in.c)) {
            // With flag 1 the pieces keep the parameters of the input; with flag 0 each piece is
            // mapped onto [0, 1].
            for (int16_t flag : {int16_t{1}, int16_t{0}}) {
                SCOPED_TRACE(std::string(nc.name) + " at u=" + std::to_string(u) +
                             " flag=" + std::to_string(flag));
                Curve p1, p2;
                const size_t n = static_cast<size_t>(in.c.pole_count);
                const size_t m = n + static_cast<size_t>(in.c.order);
                // A piece never needs more poles than the input, so the input's own counts are
                // enough; the guard slots behind them catch writes past that.
                Curve::room(p1, n, m, 0, bstest::kGuardSlots);
                Curve::room(p2, n, m, 0, bstest::kGuardSlots);
                int32_t rc = -1;
                ASSERT_EQ(BScvsplit(&rc, &in.c, &u, &p1.c, &p2.c, &flag), 1);
                ASSERT_EQ(rc, BSSUCC);
                EXPECT_TRUE(p1.untouched_from(static_cast<size_t>(p1.c.pole_count),
                                              static_cast<size_t>(p1.c.knot_count)));
                EXPECT_TRUE(p2.untouched_from(static_cast<size_t>(p2.c.pole_count),
                                              static_cast<size_t>(p2.c.knot_count)));
                EXPECT_LE(p1.c.pole_count, in.c.pole_count);
                EXPECT_LE(p2.c.pole_count, in.c.pole_count);
                EXPECT_EQ(p1.c.knot_count, p1.c.pole_count + p1.c.order);
                EXPECT_EQ(p2.c.knot_count, p2.c.pole_count + p2.c.order);
                EXPECT_EQ(p1.c.order, in.c.order);
                EXPECT_EQ(p1.c.is_rational, in.c.is_rational);
                const double a = bstest::umin(in.c), b = bstest::umax(in.c);
                // A split within the tolerance of a knot happens at the knot itself. The value
                // 1e-14 above the first interior knot must therefore give pieces that end and
                // start exactly on that knot, and the checks below compare without tolerance.
                const double us = (std::fabs(u - in.c.knots[in.c.order]) < 1e-12) ? in.c.knots[in.c.order] : u;
                if (flag == 1) {
                    EXPECT_EQ(bstest::umin(p1.c), a);
                    EXPECT_EQ(bstest::umax(p1.c), us);
                    EXPECT_EQ(bstest::umin(p2.c), us);
                    EXPECT_EQ(bstest::umax(p2.c), b);
                } else {
                    EXPECT_EQ(bstest::umin(p1.c), 0.0);
                    EXPECT_EQ(bstest::umax(p1.c), 1.0);
                    EXPECT_EQ(bstest::umin(p2.c), 0.0);
                    EXPECT_EQ(bstest::umax(p2.c), 1.0);
                }
                for (int i = 0; i <= 40; ++i) {
                    const double s = i / 40.0;
                    // x1 and x2 are parameters on the input, v1 and v2 the matching ones on the
                    // pieces. Splitting the cubic at 2.5 with flag 0, s = 0.5 compares piece 1 at
                    // 0.5 with the input at 1.25, and piece 2 at 0.5 with the input at 3.25.
                    const double x1 = a + s * (us - a), x2 = us + s * (b - us);
                    const double v1 = flag == 1 ? x1 : s, v2 = flag == 1 ? x2 : s;
                    EXPECT_LE(dist(reference_point(p1.c, v1), reference_point(in.c, x1)), 1e-13) << "piece 1 at " << s;
                    EXPECT_LE(dist(reference_point(p2.c, v2), reference_point(in.c, x2)), 1e-13) << "piece 2 at " << s;
                }
            }
        }
    }
}

TEST(BScvsplit, AtAnEndOnePieceIsTheCurveAndTheOtherItsEndPoint) {
    Curve in;
    curves()[0].make(in);
    // Small enough to count as being at the end, on either side of it, so a value slightly beyond
    // the range is accepted here.
    const double ktol_probe = 1e-13;
    struct Case {
        const char *name;
        double u;
        bool at_start;
    };
    const std::vector<Case> cases = {{"u_min", 0.0, true},
                                     {"just inside u_min", ktol_probe, true},
                                     {"u_max", 4.0, false},
                                     {"just beyond u_max", 4.0 + ktol_probe, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Curve p1, p2;
        Curve::room(p1, 7, 11, 0, bstest::kGuardSlots);
        Curve::room(p2, 7, 11, 0, bstest::kGuardSlots);
        int32_t rc = -1;
        const int16_t flag = 1;
        ASSERT_EQ(BScvsplit(&rc, &in.c, &c.u, &p1.c, &p2.c, &flag), 1);
        const Curve &whole = c.at_start ? p2 : p1;
        const Curve &dot = c.at_start ? p1 : p2;
        EXPECT_EQ(whole.c.pole_count, 7);
        for (int i = 0; i <= 10; ++i) {
            // The whole piece must match without rounding error, so its poles and knots may not be
            // recomputed in a way that changes the traced points.
            EXPECT_EQ(dist(reference_point(whole.c, 0.4 * i), reference_point(in.c, 0.4 * i)), 0.0);
        }
        // The other piece is still a valid cubic: 4 poles, the least for order 4, all at the end
        // point, with 8 knots.
        EXPECT_EQ(dot.c.pole_count, 4);
        const Point3 end = reference_point(in.c, c.at_start ? 0.0 : 4.0);
        for (int i = 0; i < 4; ++i) EXPECT_LE(dist(dot.poles[static_cast<size_t>(i)], end), 1e-15);
        EXPECT_TRUE(dot.untouched_from(4, 8));
    }
}

TEST(BScvsplit, RefusesParametersOutsideTheRange) {
    Curve in;
    curves()[0].make(in);
    // The misses of 0.001 are far larger than the 1e-13 accepted at the ends. NaN is reported as a
    // bad argument, not as out of range.
    for (double u : {-0.001, 4.001, std::nan("")}) {
        SCOPED_TRACE(u);
        Curve p1, p2;
        Curve::room(p1, 7, 11, 0, bstest::kGuardSlots);
        Curve::room(p2, 7, 11, 0, bstest::kGuardSlots);
        // Starting from the success code shows that the refusal really writes rc.
        int32_t rc = BSSUCC;
        const int16_t flag = 1;
        EXPECT_EQ(BScvsplit(&rc, &in.c, &u, &p1.c, &p2.c, &flag), 0);
        EXPECT_EQ(rc, std::isnan(u) ? BSINARG : BSOUTRANGE);
        EXPECT_TRUE(p1.untouched_from(0, 0));
        EXPECT_TRUE(p2.untouched_from(0, 0));
    }
}

// Joined curves: the result on [u_min1, u_max1] is curve 1, beyond it
// curve 2 shifted.
TEST(BS2cvsto1, JoinedCurveTracesBothInputs) {
    struct Case {
        const char *name;
        std::function<void(Curve &)> first, second;
    };
    const double r2 = std::sqrt(0.5);
    // In each pair the second curve starts at the point where the first ends. The pairs vary which
    // side has its order raised, which side is rational and how often interior knots repeat.
    const std::vector<Case> cases = {
        {"line then cubic (order raised 2 -> 4)",
         [](Curve &o) { o.set(2, {{-3, 0, 0}, {0, 0, 0}}, {0, 0, 1, 1}); },
         [](Curve &o) {
             o.set(4, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}},
                       {2, 2, 2, 2, 3.5, 5, 5, 5, 5});
         }},
        {"cubic then polyline of three legs (2 -> 4 over interior knots)",
         [](Curve &o) {
             o.set(4, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}},
                       {0, 0, 0, 0, 0.4, 1, 1, 1, 1});
         },
         [](Curve &o) {
             // Raising order 2 to 4 must keep the corners at 1 and 1.5, so each of these simple
             // knots has to become threefold in the result.
             o.set(2, {{5, 0, 2}, {6, 1, 2}, {6, 3, 0}, {9, 3, 1}}, {0, 0, 1, 1.5, 4, 4});
         }},
        {"quarter arc then cubic (rational result)",
         [](Curve &o) { bstest::quarter_circle(o, 2.0); },
         [](Curve &o) {
             o.set(4, {{0, 2, 0}, {-1, 2, 0}, {-2, 1, 1}, {-2, 0, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
         }},
        {"two rational arcs, second weights scaled by 3",
         [](Curve &o) { bstest::quarter_circle(o, 1.0); },
         [r2](Curve &o) {
             // A common factor on the weights leaves the points unchanged, but the first arc ends
             // with weight 1 and this one starts with 3. The join has to bring the weights to a
             // common scale, or the curve would be wrong around the meeting point.
             o.set(3, {{0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}}, {5, 5, 5, 7, 7, 7}, {3, 3 * r2, 3});
         }},
        {"quintic then cubic with simple knots (4 -> 6, knots removed again)",
         [](Curve &o) {
             o.set(6, {{-6, 0, 1}, {-5, 2, 0}, {-4, 0, 0}, {-3, 1, 2}, {-2, 0, 1}, {0, 0, 0}},
                       {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
         },
         [](Curve &o) {
             o.set(4,
                       {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}, {6, 1, 0}, {8, 2, 1}},
                       {0, 0, 0, 0, 0.7, 1.1, 2.0, 3, 3, 3, 3}, {1, 2, 1, 0.5, 1, 3, 1});
         }},
        {"quadratic with a 3-fold interior knot then cubic (3 -> 4)",
         [](Curve &o) { curves()[4].make(o); },
         [](Curve &o) {
             o.set(4, {{4, 0, 1}, {5, 1, 1}, {6, 0, 0}, {7, 1, 0}}, {0, 0, 0, 0, 1, 1, 1, 1});
         }},
        {"quartic with simple knots then order 9 (5 -> 9)",
         [](Curve &o) {
             o.set(5,
                       {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}, {6, 1, 0}, {8, 2, 1}, {9, 0, 0}},
                       {0, 0, 0, 0, 0, 0.3, 0.5, 0.8, 1, 1, 1, 1, 1}, {1, 2, 1, 0.5, 1, 3, 1, 1});
         },
         [](Curve &o) {
             o.set(9,
                       {{9, 0, 0}, {10, 1, 0}, {11, 0, 1}, {12, 2, 0}, {13, 0, 0}, {14, 1, 1}, {15, 0, 0},
                        {16, 1, 0}, {17, 0, 0}},
                       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1});
         }},
        {"quadratic with a double knot then quintic (3 -> 6)",
         [](Curve &o) {
             // Going from order 3 to 6 adds three to each interior multiplicity if the smoothness
             // is to stay the same: the simple knot at 1 becomes fourfold and the double one at 2
             // fivefold.
             o.set(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 0}, {4, 0, 0}, {5, 1, 1}},
                       {0, 0, 0, 1, 2, 2, 3, 3, 3}, {1, 2, 0.5, 1, 1.5, 1});
         },
         [](Curve &o) {
             o.set(6, {{5, 1, 1}, {6, 2, 0}, {7, 0, 0}, {8, 1, 2}, {9, 0, 1}, {10, 2, 0}, {11, 0, 0}},
                       {0, 0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Curve a, b, out;
        c.first(a);
        c.second(b);
        const int k = std::max(a.c.order, b.c.order);
        // A curve has at most as many spans as poles, and a span needs k poles when stored on its
        // own, so this bounds the result even before shared knots are removed. The line and cubic
        // give 4 * (2 + 5) = 28 poles and 32 knots.
        const size_t cap = static_cast<size_t>(k * (a.c.pole_count + b.c.pole_count));
        Curve::room(out, cap, cap + static_cast<size_t>(k), 0, 8);
        int32_t rc = -1;
        ASSERT_EQ(BS2cvsto1(&rc, &a.c, &b.c, &out.c), 1);
        ASSERT_EQ(rc, BSSUCC);
        EXPECT_EQ(out.c.order, k);
        EXPECT_EQ(out.c.knot_count, out.c.pole_count + k);
        EXPECT_EQ(out.c.is_rational, (a.c.is_rational != 0 || b.c.is_rational != 0) ? 1 : 0);
        EXPECT_TRUE(out.untouched_from(static_cast<size_t>(out.c.pole_count),
                                       static_cast<size_t>(out.c.knot_count)));
        if (out.c.is_rational == 0) {
            // The weight array is supplied in each case, but a result that is not rational must
            // leave it alone.
            EXPECT_EQ(out.weights[0], gktest::kSentinel);
        }
        const double a0 = bstest::umin(a.c), a1 = bstest::umax(a.c);
        const double b0 = bstest::umin(b.c), b1 = bstest::umax(b.c);
        EXPECT_EQ(bstest::umin(out.c), a0);
        // The second curve keeps its length in parameter and is shifted to begin where the first
        // ends: ranges [0, 1] and [2, 5] give [0, 4]. The sum may round differently, hence the
        // comparison within a few units in the last place.
        EXPECT_DOUBLE_EQ(bstest::umax(out.c), a1 + (b1 - b0));
        for (int i = 0; i <= 50; ++i) {
            const double s = i / 50.0;
            const double x1 = a0 + s * (a1 - a0), x2 = b0 + s * (b1 - b0);
            EXPECT_LE(dist(reference_point(out.c, x1), reference_point(a.c, x1)), 1e-12) << "first at " << s;
            // The shift a1 - b0 takes a parameter of the second input to the result. The meeting
            // point is checked from both sides, at s = 1 for the first curve and s = 0 for the
            // second.
            EXPECT_LE(dist(reference_point(out.c, a1 + (x2 - b0)), reference_point(b.c, x2)), 1e-12) << "second at " << s;
        }
    }
}

// Unclamped inputs are clamped on the way; the result still traces both.
TEST(BS2cvsto1, JoinsUnclampedCurves) {
    Curve a, b, out;
    curves()[3].make(a);  // uniform cubic on [3, 6], unclamped
    const Point3 end = reference_point(a.c, 6.0);
    b.set(4,
              {{end.x - 1, end.y, end.z}, {end.x + 1, end.y + 1, end.z}, {end.x + 2, end.y, end.z + 1},
               {end.x + 3, end.y + 2, end.z}, {end.x + 4, end.y, end.z}},
              {-2, -1, 0, 1, 2, 3, 4, 5, 6});  // range [1, 3], unclamped
    // Move b so that it starts where a ends.
    const Point3 bs = reference_point(b.c, 1.0);
    // The first pole of an unclamped curve is not its start point, so the offset is taken from the
    // evaluated start. Adding it to each pole moves the whole curve, as there are no weights.
    for (Point3 &p : b.poles) p = {p.x + end.x - bs.x, p.y + end.y - bs.y, p.z + end.z - bs.z};
    Curve::room(out, 40, 44, 0, bstest::kGuardSlots);
    int64_t alloc0 = 0, free0 = 0, alloc1 = 0, free1 = 0;
    BSdbgallocstats(&alloc0, &free0);
    int32_t rc = -1;
    ASSERT_EQ(BS2cvsto1(&rc, &a.c, &b.c, &out.c), 1);
    BSdbgallocstats(&alloc1, &free1);
    // As many buffers must be released as were taken. The count must also be above zero, otherwise
    // the failing allocation further down would test nothing.
    EXPECT_EQ(alloc1 - alloc0, free1 - free0);
    EXPECT_GT(alloc1 - alloc0, 0);
    EXPECT_EQ(bstest::umin(out.c), 3.0);
    EXPECT_EQ(bstest::umax(out.c), 8.0);
    EXPECT_TRUE(out.untouched_from(static_cast<size_t>(out.c.pole_count),
                                   static_cast<size_t>(out.c.knot_count)));
    for (int i = 0; i <= 60; ++i) {
        const double s = i / 60.0;
        EXPECT_LE(dist(reference_point(out.c, 3.0 + 3.0 * s), reference_point(a.c, 3.0 + 3.0 * s)), 1e-12) << s;
        EXPECT_LE(dist(reference_point(out.c, 6.0 + 2.0 * s), reference_point(b.c, 1.0 + 2.0 * s)), 1e-12) << s;
    }
    // Without memory for the work buffers: refused, nothing written.
    Curve out2;
    Curve::room(out2, 40, 44, 0, bstest::kGuardSlots);
    // The failure setting is global, so it is cleared straight after the one call. That call is
    // checked with EXPECT, which carries on after a mismatch and so still reaches the reset.
    BSdbgfailallocs(1);
    EXPECT_EQ(BS2cvsto1(&rc, &a.c, &b.c, &out2.c), 0);
    BSdbgfailallocs(0);
    EXPECT_EQ(rc, BSNOMEMORY);
    EXPECT_TRUE(out2.untouched_from(0, 0));
}

TEST(BS2cvsto1, RefusesCurvesThatDoNotMeet) {
    Curve a, b, out;
    a.set(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1});
    // A gap of 1e-6 is already too wide to be joined. The refusal must leave the arrays and the
    // order field of the output as they were.
    b.set(2, {{1, 1e-6, 0}, {2, 0, 0}}, {0, 0, 1, 1});
    Curve::room(out, 8, 12, 0, bstest::kGuardSlots);
    int32_t rc = BSSUCC;
    EXPECT_EQ(BS2cvsto1(&rc, &a.c, &b.c, &out.c), 0);
    EXPECT_EQ(rc, BSNOTMEET);
    EXPECT_TRUE(out.untouched_from(0, 0));
    EXPECT_EQ(out.c.order, -1);
}

TEST(BSnorkts, MapsTheRangeOntoZeroOne) {
    std::vector<double> t = {-3, -2, 1, 1, 4, 7, 9, 11};  // order 3, 5 poles: range [1, 7]
    const int16_t k = 3;
    const int32_t n = 5;
    int32_t rc = -1;
    ASSERT_EQ(BSnorkts(&rc, &k, &n, t.data()), 1);
    // Knots are changed in place by (t - 1) / 6, including those outside the range: -3 becomes
    // -4/6 and 11 becomes 10/6. The range ends are compared exactly because they must come out as
    // 0 and 1 without rounding.
    const std::vector<double> want = {-4.0 / 6, -0.5, 0, 0, 0.5, 1, 8.0 / 6, 10.0 / 6};
    for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], want[i], 1e-15);
    EXPECT_EQ(t[2], 0.0);
    EXPECT_EQ(t[5], 1.0);
    // With order 2 and 2 poles the range runs from knot 1 to knot 2, both 2, so there is no length
    // to divide by; the call is refused and the knots keep their values.
    std::vector<double> flat = {2, 2, 2, 2};
    const int16_t k2 = 2;
    const int32_t n2 = 2;
    EXPECT_EQ(BSnorkts(&rc, &k2, &n2, flat.data()), 0);
    EXPECT_EQ(rc, BSDGENRAT);
    EXPECT_EQ(flat[0], 2.0);
}

TEST(BScvkttol2, ScalesInverselyWithTheCurvesSize) {
    BSresetpars();
    Curve small, big;
    curves()[0].make(small);
    curves()[0].make(big);
    for (Point3 &p : big.poles) p = {p.x * 1000, p.y * 1000, p.z * 1000};
    double ts = -1, tb = -1;
    int32_t rc = -1;
    BScvkttol2(small.c.order, small.c.knots, small.c.pole_count, small.c.poles, nullptr, &ts, &rc);
    ASSERT_EQ(rc, BSSUCC);
    BScvkttol2(big.c.order, big.c.knots, big.c.pole_count, big.c.poles, nullptr, &tb, &rc);
    ASSERT_EQ(rc, BSSUCC);
    // The tolerance is a step in parameter, so a curve 1000 times larger, which moves 1000 times
    // faster, gets a step 1000 times smaller.
    EXPECT_NEAR(ts / tb, 1000.0, 1e-9);
    // A step of the tolerance moves the curve by at most the distance
    // tolerance.
    for (double u : {0.3, 1.7, 3.2}) {
        EXPECT_LE(dist(reference_point(small.c, u), reference_point(small.c, u + ts)), BSparameters.dist_tol);
    }
}

}  // namespace
