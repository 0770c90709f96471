// Copy, reversal, Bezier pieces, cutting, joining and the cyclic test.
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "curve_fixture.hpp"
#include "geokern/bspline.h"
#include "trace_log.hpp"

namespace {

using bstest::Curve;
using bstest::dist;
using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

// Knot insertion and reversal only re-blend the poles; on poles of size 10
// the pieces trace the curve to a few hundred ulps.
constexpr double kTraceTol = 1e-11;

// A named constant because MAbcueval takes this argument by address, as it does the parameter.
const int16_t kGeo = 0;

// The point starts at kSentinel so that a result the call did not write shows up as one. The check
// is an EXPECT, not an ASSERT, because ASSERT macros need a function returning void; a failed
// evaluation is recorded against the test, and the sweep carries on.
Point3 eval(const BspCurve &c, double u) {
    StatusWord st = 0;
    Point3 p{kSentinel, kSentinel, kSentinel};
    double w = kSentinel;
    EXPECT_EQ(MAbcueval(&st, &c, &kGeo, &u, &p, &w), 1) << "u = " << u;
    return p;
}

// The largest distance between a(s) and b(map(s)) over a sweep of a.
template <class Map>
double deviation(const BspCurve &a, const BspCurve &b, double s0, double s1, Map map) {
    // The sweep takes 41 evenly spaced samples with both ends included, so the clamped ends of a
    // piece are compared as well as its inside. Both curves are evaluated by the same routine, so
    // this measures how well two records agree, not how accurate the evaluation is.
    double worst = 0.0;
    for (int i = 0; i <= 40; ++i) {
        const double s = s0 + (s1 - s0) * i / 40.0;
        worst = std::max(worst, dist(eval(a, s), eval(b, map(s))));
    }
    return worst;
}

// ---- copy ----

TEST(CurveCopy, CopiesFieldsAndContentsKeepingPointers) {
    // The fixture takes geometric poles and stores them multiplied by their weights, so the copy
    // is compared with src.poles and not with the literals written here. Four poles of order 3
    // need 4 + 3 = 7 knots.
    Curve src(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 0, 1}}, {0, 0, 0, 0.5, 1, 1, 1}, {1, 2, 3, 4});
    src.c.is_periodic = 1;
    src.c.is_planar = 1;
    src.c.is_closed = 1;
    src.bounds = {0.1, 0.2, 0.6, 0.9};
    src.c.boundaries = src.bounds.data();
    src.c.boundary_count = 2;
    Curve out;
    // One slot more than the source fills in each array (5 poles against 4, 8 knots against 7, 5
    // boundary values against 4), so the sentinel in the last slot shows whether the copy ran
    // over.
    Curve::room(out, 5, 8, 5);
    // Keeps the record's pointers as they were before the call. MAbccopy has to fill the caller's
    // arrays; a copy that took over the source's pointers would leave two records sharing the same
    // storage.
    const BspCurve before = out.c;
    StatusWord st = 0;
    EXPECT_EQ(MAbccopy(&st, &src.c, &out.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(out.c.order, 3);
    EXPECT_EQ(out.c.pole_count, 4);
    EXPECT_EQ(out.c.knot_count, 7);
    EXPECT_EQ(out.c.is_periodic, 1);
    EXPECT_EQ(out.c.is_nonuniform, 1);
    EXPECT_EQ(out.c.is_rational, 1);
    EXPECT_EQ(out.c.is_planar, 1);
    EXPECT_EQ(out.c.is_closed, 1);
    EXPECT_EQ(out.c.boundary_count, 2);
    EXPECT_EQ(out.c.poles, before.poles);
    EXPECT_EQ(out.c.knots, before.knots);
    EXPECT_EQ(out.c.weights, before.weights);
    EXPECT_EQ(out.c.boundaries, before.boundaries);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out.poles[i].x, src.poles[i].x);
        EXPECT_EQ(out.poles[i].z, src.poles[i].z);
        EXPECT_EQ(out.weights[i], src.weights[i]);
    }
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(out.knots[i], src.knots[i]);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.bounds[i], src.bounds[i]);
    // Nothing past the sizes of the source.
    EXPECT_EQ(out.poles[4].x, kSentinel);
    EXPECT_EQ(out.weights[4], kSentinel);
    EXPECT_EQ(out.knots[7], kSentinel);
    EXPECT_EQ(out.bounds[4], kSentinel);

    // A non-rational source leaves the copy's weights alone.
    Curve poly(2, {{0, 0, 0}, {1, 1, 1}}, {0, 0, 1, 1});
    Curve out2;
    Curve::room(out2, 2, 4);
    EXPECT_EQ(MAbccopy(&st, &poly.c, &out2.c), 1);
    EXPECT_EQ(out2.weights[0], kSentinel);
    EXPECT_EQ(out2.c.is_rational, 0);

    // Onto itself: nothing changes.
    const std::vector<double> knots = src.knots;
    // Source and destination arrays are the same here, so the knots are compared with a separate
    // vector taken before the call.
    EXPECT_EQ(MAbccopy(&st, &src.c, &src.c), 1);
    EXPECT_EQ(src.knots, knots);
    EXPECT_EQ(src.c.boundary_count, 2);
}

// ---- reversal ----

TEST(CurveReverse, KnotsPolesAndBoundaries) {
    // The range is [0, 3], so a parameter u goes to 3 - u: the interior knot 1 becomes 2. The
    // boundary pair (1, 2.5) becomes (0.5, 2) and now comes first, and (0.25, 0.5) becomes (2.5,
    // 2.75).
    Curve c(4, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 1}}, {0, 0, 0, 0, 1, 3, 3, 3, 3});
    c.bounds = {0.25, 0.5, 1.0, 2.5};
    c.c.boundaries = c.bounds.data();
    c.c.boundary_count = 2;
    Curve r;
    Curve::room(r, 5, 9, 4);
    StatusWord st = 0;
    ASSERT_EQ(MAbcrevparm(&st, &c.c, &r.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(r.knots, (std::vector<double>{0, 0, 0, 0, 2, 3, 3, 3, 3}));
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.poles[i].x, c.poles[4 - i].x);
    // Pairs (a, b) become (3 - b, 3 - a), in reverse order.
    EXPECT_EQ(r.bounds, (std::vector<double>{0.5, 2.0, 2.5, 2.75}));
    // The source is polynomial, so the output's weight array must be left as it was.
    EXPECT_EQ(r.weights[0], kSentinel);

    // Twice, in place, gives back what it started from.
    ASSERT_EQ(MAbcrevparm(&st, &r.c, &r.c), 1);
    // Exact equality is fair here: every knot and boundary value is a small binary fraction, so
    // subtracting it from 3 twice loses nothing.
    EXPECT_EQ(r.knots, c.knots);
    EXPECT_EQ(r.bounds, c.bounds);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.poles[i].y, c.poles[i].y);
}

TEST(CurveReverse, ReversedCurveTracesTheCurveBackwards) {
    std::mt19937 rng(5);
    // The curves live on [1, 3.5], which shows that the reversed record starts at 0 and not at the
    // old u_min. Its parameter v stands for 3.5 - v on the original: v = 0 is the old end 3.5, and
    // v = 2.5 is the old start 1.
    for (int k = 2; k <= 8; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            // Odd and even pole counts, so the middle pole is exercised.
            for (int extra : {0, 1, 4}) {
                Curve c;
                bstest::random_curve(c, rng, k, extra, rational != 0, 1.0, 3.5);
                SCOPED_TRACE("order " + std::to_string(k) + " extra " + std::to_string(extra) +
                             (rational != 0 ? " rational" : ""));
                Curve r;
                Curve::room(r, c.poles.size(), c.knots.size());
                StatusWord st = 0;
                ASSERT_EQ(MAbcrevparm(&st, &c.c, &r.c), 1);
                EXPECT_EQ(r.umin(), 0.0);
                EXPECT_EQ(r.umax(), 2.5);
                EXPECT_LE(deviation(r.c, c.c, 0.0, 2.5, [](double v) { return 3.5 - v; }), kTraceTol);
                // In place gives the same record.
                ASSERT_EQ(MAbcrevparm(&st, &c.c, &c.c), 1);
                EXPECT_EQ(c.knots, std::vector<double>(r.knots.begin(), r.knots.end()));
                for (size_t i = 0; i < c.poles.size(); ++i) {
                    EXPECT_EQ(c.poles[i].x, r.poles[i].x);
                    if (rational != 0) {
                        EXPECT_EQ(c.weights[i], r.weights[i]);
                    }
                }
            }
        }
    }
}

TEST(CurveReverse, RefusesMalformedRecords) {
    // All array pointers of this record are null, so the refusal has to come from the counts
    // alone, before an array is read.
    BspCurve c{};
    c.order = 3;
    c.pole_count = 4;
    c.knot_count = 6;  // should be 7
    BspCurve out{};
    TraceLog log;
    StatusWord st = 0;
    EXPECT_EQ(MAbcrevparm(&st, &c, &out), 0);
    EXPECT_EQ(st, MABADARG);
    // The output was zeroed above, so an order still at 0 means the refused call did not fill it
    // in.
    EXPECT_EQ(out.order, 0);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAbcrevparm"}}));
}

// ---- Bezier walk ----

struct Walk {
    // The parameter passed in and the one handed back for each accepted piece, in the order of the
    // walk.
    std::vector<std::pair<double, double>> spans;
    double worst = 0.0;
    // The status of the call that refused and so ended the walk. It stays 0 if the walk is stopped
    // by its iteration limit instead, which makes this field the proof that the end was reached.
    StatusWord end_status = 0;
};

// Walks `c` from u_min, checking each piece against the curve on its span.
Walk walk(const Curve &c) {
    Walk w;
    const int k = c.c.order;
    double u = c.umin();
    // Each call takes a knot and returns the piece that starts there together with the next knot,
    // which is fed back in. The limit stops a splitter that fails to advance from looping for
    // ever.
    for (int guard = 0; guard < 200; ++guard) {
        Curve piece;
        // A Bezier piece of order k has k poles and 2k knots; one more of each is provided. For
        // order 4 that is 5 poles and 9 knots, and entries 4 and 8 must still hold the sentinel
        // afterwards.
        Curve::room(piece, static_cast<size_t>(k) + 1, 2 * static_cast<size_t>(k) + 1);
        StatusWord st = 0;
        double next = kSentinel;
        if (MAbcbezsplit(&st, &c.c, &u, &piece.c, &next) == 0) {
            w.end_status = st;
            break;
        }
        EXPECT_EQ(piece.c.pole_count, k);
        EXPECT_EQ(piece.c.knot_count, 2 * k);
        EXPECT_EQ(piece.c.is_rational, c.c.is_rational);
        // A polynomial piece must come back with a null weight pointer, and a rational one with a
        // usable pointer.
        EXPECT_EQ(piece.c.weights == nullptr, c.c.is_rational == 0);
        EXPECT_EQ(piece.knots[static_cast<size_t>(k - 1)], 0.0);
        EXPECT_EQ(piece.knots[static_cast<size_t>(k)], 1.0);
        EXPECT_EQ(piece.poles[static_cast<size_t>(k)].x, kSentinel);
        EXPECT_EQ(piece.knots[2 * static_cast<size_t>(k)], kSentinel);
        const double a = u;
        const double b = next;
        w.spans.emplace_back(a, b);
        // The piece runs over [0, 1] whatever the length of its span, so s is mapped linearly. On
        // the span from 1 to 2.5, s = 0.5 is compared with the curve at 1.75.
        w.worst = std::max(w.worst, deviation(piece.c, c.c, 0.0, 1.0, [&](double s) { return a + s * (b - a); }));
        u = next;
    }
    return w;
}

TEST(BezierWalk, SpansOfAClampedCubic) {
    Curve c(4, {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {3, 2, 0}, {4, 0, 2}, {5, 1, 1}, {6, 0, 0}},
            {0, 0, 0, 0, 1, 2.5, 3, 4, 4, 4, 4});
    const Walk w = walk(c);
    // The ends are compared exactly because the splitter hands back the curve's own knots, not
    // recomputed values. Uneven spans make sure that the mapping to [0, 1] uses each span's own
    // length.
    EXPECT_EQ(w.spans, (std::vector<std::pair<double, double>>{{0, 1}, {1, 2.5}, {2.5, 3}, {3, 4}}));
    EXPECT_EQ(w.end_status, MAZDIV);
    EXPECT_LE(w.worst, kTraceTol);
}

TEST(BezierWalk, PiecesReproduceRandomCurves) {
    std::mt19937 rng(99);
    for (int k = 2; k <= 8; ++k) {
        for (int rational = 0; rational <= 1; ++rational) {
            Curve c;
            bstest::random_curve(c, rng, k, 5, rational != 0, -2.0, 2.0);
            SCOPED_TRACE("order " + std::to_string(k) + (rational != 0 ? " rational" : ""));
            const Walk w = walk(c);
            EXPECT_EQ(w.end_status, MAZDIV);
            // An ASSERT, because front() and back() below are undefined on an empty vector.
            ASSERT_FALSE(w.spans.empty());
            EXPECT_EQ(w.spans.front().first, -2.0);
            EXPECT_EQ(w.spans.back().second, 2.0);
            EXPECT_LE(w.worst, kTraceTol);
        }
    }
}

TEST(BezierWalk, OrderSixteenFillsTheWindow) {
    // Simple interior knots: each end of every span is inserted 15 times.
    std::vector<Point3> geo;
    // Sixteen zeros, four interior knots and sixteen ones make 36 knots, which matches 20 poles of
    // order 16.
    std::vector<double> knots(16, 0.0);
    for (int i = 0; i < 20; ++i) geo.push_back({std::cos(i * 0.4), std::sin(i * 0.7), 0.1 * i});
    for (int i = 1; i <= 4; ++i) knots.push_back(i / 5.0);
    knots.insert(knots.end(), 16, 1.0);
    // Equal weights cancel in the quotient, so the curve has the shape of the polynomial one while
    // the rational path is taken.
    Curve c(16, geo, knots, std::vector<double>(20, 1.5));
    const Walk w = walk(c);
    EXPECT_EQ(w.spans.size(), 5u);
    EXPECT_EQ(w.end_status, MAZDIV);
    // The bound is wider than kTraceTol because an order 16 piece goes through far more blending
    // steps, and each one adds rounding.
    EXPECT_LE(w.worst, 1e-9);
}

TEST(BezierWalk, SingleSpanCurveIsMappedToTheUnitInterval) {
    // The curve is already one Bezier span, so only its knots have to change, from [2, 5] to [0,
    // 1]. Poles and weights must come through bit for bit. The closed flag is set although the
    // ends do not meet: the piece takes the flags over and does not work them out again.
    Curve c(3, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, {2, 2, 2, 5, 5, 5}, {1, 0.5, 1});
    c.c.is_closed = 1;
    c.c.is_planar = 1;
    Curve piece;
    Curve::room(piece, 3, 6);
    StatusWord st = 0;
    const double u = 2.0;
    double next = kSentinel;
    ASSERT_EQ(MAbcbezsplit(&st, &c.c, &u, &piece.c, &next), 1);
    EXPECT_EQ(next, 5.0);
    EXPECT_EQ(piece.knots, (std::vector<double>{0, 0, 0, 1, 1, 1}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(piece.poles[i].y, c.poles[i].y);
        EXPECT_EQ(piece.weights[i], c.weights[i]);
    }
    EXPECT_EQ(piece.c.is_closed, 1);
    EXPECT_EQ(piece.c.is_planar, 1);
    EXPECT_EQ(piece.c.is_nonuniform, 0);
}

TEST(BezierWalk, Refusals) {
    Curve c(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0, 1, 2, 2, 2});
    // An unclamped vector whose first knots lie below u_min.
    Curve periodic(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 1, 2, 3, 4, 5, 6});
    struct Case {
        const char *name;
        const Curve &curve;
        double u;
        StatusWord code;
        double next;
    };
    // A parameter at or past u_max answers MAZDIV, the normal end of a walk; a parameter that
    // starts no span answers MAFAIL. NaN counts as the end, so a loop that waits for MAZDIV still
    // stops. For a knot below u_min the call fails but still returns the following knot, 1 after
    // 0; the other refusals leave `next` alone.
    const Case cases[] = {
        {"not a knot", c, 0.5, MAFAIL, kSentinel},
        {"u_max", c, 2.0, MAZDIV, kSentinel},
        {"beyond u_max", c, 7.0, MAZDIV, kSentinel},
        {"NaN", c, std::nan(""), MAZDIV, kSentinel},
        {"knot below u_min", periodic, 0.0, MAFAIL, 1.0},
        {"below every knot", c, -1.0, MAFAIL, kSentinel},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        Curve piece;
        Curve::room(piece, 3, 6);
        TraceLog log;
        StatusWord st = 0;
        double next = kSentinel;
        EXPECT_EQ(MAbcbezsplit(&st, &t.curve.c, &t.u, &piece.c, &next), 0);
        EXPECT_EQ(st, t.code);
        EXPECT_EQ(next, t.next);
        // Curve::room leaves the order at -1, so this value together with the sentinel knot shows
        // that the refused call wrote nothing to the piece.
        EXPECT_EQ(piece.c.order, -1);
        EXPECT_EQ(piece.knots[0], kSentinel);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{t.code, "MAbcbezsplit"}}));
    }
    // The counts agree, 30 + 20 = 50, so comparing them would not reject this record. It is
    // answered with MABADARG, unlike the MAFAIL given above for a bad parameter on a sound record.
    BspCurve bad{};
    bad.order = 20;
    bad.pole_count = 30;
    bad.knot_count = 50;
    StatusWord st = 0;
    const double u = 0.0;
    double next = kSentinel;
    Curve piece;
    Curve::room(piece, 3, 6);
    EXPECT_EQ(MAbcbezsplit(&st, &bad, &u, &piece.c, &next), 0);
    EXPECT_EQ(st, MABADARG);
}

// ---- cutting and joining ----

TEST(CurveSplit, PiecesAndWhichFlag) {
    std::mt19937 rng(3);
    Curve c;
    bstest::random_curve(c, rng, 4, 4, true, 1.0, 5.0);
    struct Case {
        const char *name;
        double u;
        int16_t which;
    };
    // The flag tells which pieces exist: 0 for both, 1 for the first alone (cut at the end), 2 for
    // the second alone (cut at the start). A cut 1e-14 past the start is some 45 ulps away and is
    // taken as the start, so no sliver of a piece is made.
    const Case cases[] = {
        {"inside", 2.2, 0},
        {"on the start", 1.0, 2},
        {"just after the start", 1.0 + 1e-14, 2},
        {"on the end", 5.0, 1},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        Curve p1, p2;
        // The source's own sizes are enough for either piece: a piece has as many poles as the
        // whole curve only when the cut falls in the outermost span, and never more.
        Curve::room(p1, c.poles.size(), c.knots.size());
        Curve::room(p2, c.poles.size(), c.knots.size());
        StatusWord st = 0;
        int16_t which = -1;
        ASSERT_EQ(MAbcusplit(&st, &c.c, &t.u, &which, &p1.c, &p2.c), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(which, t.which);
        // The pieces are looked at only when the flag says they were made. Each is reparametrised
        // to [0, 1]: for the cut at 2.2, s = 0.5 is 1.6 on the original for the first piece and
        // 3.6 for the second.
        if (which != 2) {
            EXPECT_EQ(p1.umin(), 0.0);
            EXPECT_EQ(p1.umax(), 1.0);
            const double a = 1.0, b = t.u;
            EXPECT_LE(deviation(p1.c, c.c, 0.0, 1.0, [&](double s) { return a + s * (b - a); }), kTraceTol);
        }
        if (which != 1) {
            EXPECT_EQ(p2.umin(), 0.0);
            EXPECT_EQ(p2.umax(), 1.0);
            // With the flag at 2 the second piece is the whole curve, so its map starts at u_min
            // and not at the cut.
            const double a = which == 2 ? 1.0 : t.u, b = 5.0;
            EXPECT_LE(deviation(p2.c, c.c, 0.0, 1.0, [&](double s) { return a + s * (b - a); }), kTraceTol);
        }
    }
    // Outside the range the kernel refuses.
    Curve p1, p2;
    Curve::room(p1, c.poles.size(), c.knots.size());
    Curve::room(p2, c.poles.size(), c.knots.size());
    TraceLog log;
    StatusWord st = 0;
    int16_t which = -1;
    const double out = 6.0;
    EXPECT_EQ(MAbcusplit(&st, &c.c, &out, &which, &p1.c, &p2.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(which, -1);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcusplit"}}));
}

TEST(CurveJoin, JoinsMeetingCurvesAndRefusesGaps) {
    // The orders differ, 2 against 3, so the line has to be raised to order 3 before the two can
    // share a record. The second curve keeps its length of 2 and is shifted to follow the first,
    // so the joined range is [0, 1 + 2].
    Curve a(2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1});
    Curve b(3, {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}, {0, 0, 0, 2, 2, 2});
    Curve j;
    Curve::room(j, 12, 16);
    StatusWord st = 0;
    ASSERT_EQ(MAbcconcat(&st, &a.c, &b.c, &j.c), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(j.c.order, 3);
    EXPECT_EQ(j.umin(), 0.0);
    EXPECT_EQ(j.umax(), 3.0);
    EXPECT_LE(deviation(a.c, j.c, 0.0, 1.0, [](double s) { return s; }), kTraceTol);
    EXPECT_LE(deviation(b.c, j.c, 0.0, 2.0, [](double s) { return 1.0 + s; }), kTraceTol);

    // Starts at x = 5 while the first curve ends at x = 1. Apart from that gap the record is well
    // formed, so the gap is what gets refused.
    Curve far(2, {{5, 0, 0}, {6, 0, 0}}, {0, 0, 1, 1});
    Curve j2;
    Curve::room(j2, 12, 16);
    TraceLog log;
    EXPECT_EQ(MAbcconcat(&st, &a.c, &far.c, &j2.c), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(j2.c.order, -1);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcconcat"}}));
}

// A curve whose end knot block is more than order-fold (empty first span,
// poles without influence) is malformed for the join: refused with MAFAIL,
// the output untouched, whichever of the two needs its order raised.
TEST(CurveJoin, RefusesAnEndBlockBeyondTheOrder) {
    // All four records have counts that agree (5 + 2 = 7 and 6 + 3 = 9 knots for the odd ones),
    // and each pair meets at a common point. Neither a count mismatch nor a gap can therefore
    // explain the refusal, which leaves the knot block.
    const Curve quad(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 1, 1, 1});
    // Order 2, five knots 0 at the start: meets quad at its end ...
    const Curve after(2, {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 0, 0, 0, 0, 1, 1});
    // ... and five knots 1 at the end: meets quad at its start.
    const Curve before(2, {{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1, 1, 1, 1, 1});
    // Unclamped: knot 3 three-fold from index 2 (its first spans empty) and
    // knot 9 four-fold at the end; refused before it is clamped (clamping it
    // read past its knots).
    const Curve unclamped(3, {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
                          {1, 2, 3, 3, 3, 9, 9, 9, 9});
    // The low-order curve is second in the first pair and first in the second pair. In the third
    // both have order 3, so no order needs raising and the unclamped end is what the join has to
    // deal with.
    const std::pair<const BspCurve *, const BspCurve *> pairs[] = {
        {&quad.c, &after.c}, {&before.c, &quad.c}, {&quad.c, &unclamped.c}};
    for (const auto &pr : pairs) {
        SCOPED_TRACE(&pr - pairs);
        Curve j;
        Curve::room(j, 30, 40);
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAbcconcat(&st, pr.first, pr.second, &j.c), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(j.c.order, -1);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAbcconcat"}}));
    }
}

// ---- record checks ----

TEST(CurveRecords, CopySplitJoinAndMidpointRefuseAKnotCountThatDisagrees) {
    // A well-formed cubic whose knot_count is then set one off either way:
    // the arrays would be walked with the wrong length.
    for (int32_t off : {-1, 1}) {
        SCOPED_TRACE(off);
        Curve bad(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, {0, 0, 0, 0.5, 1, 1, 1});
        // Only the count changes, from 7 to 6 or 8; the knot array keeps its seven values.
        bad.c.knot_count += off;
        const Curve good(2, {{4, 0, 0}, {5, 0, 0}}, {0, 0, 1, 1});
        TraceLog log;
        StatusWord st = 0;

        Curve out;
        Curve::room(out, 8, 12);
        // The return value is 1 even though the copy was refused, so a caller has to read the
        // status word to notice.
        EXPECT_EQ(MAbccopy(&st, &bad.c, &out.c), 1);  // always true
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(out.c.order, -1);
        EXPECT_EQ(out.knots[0], kSentinel);

        Curve p1, p2;
        Curve::room(p1, 8, 12);
        Curve::room(p2, 8, 12);
        int16_t which = -1;
        const double u = 0.25;
        EXPECT_EQ(MAbcusplit(&st, &bad.c, &u, &which, &p1.c, &p2.c), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(which, -1);
        EXPECT_EQ(p1.c.order, -1);
        EXPECT_EQ(p2.c.order, -1);

        Curve j;
        Curve::room(j, 12, 16);
        EXPECT_EQ(MAbcconcat(&st, &bad.c, &good.c, &j.c), 0);
        EXPECT_EQ(st, MABADARG);
        // In this order the curves do not meet either: one ends at (5, 0, 0) and the other starts
        // at the origin. A gap would give MAFAIL, so MABADARG shows that the records are checked
        // before the ends are compared.
        EXPECT_EQ(MAbcconcat(&st, &good.c, &bad.c, &j.c), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(j.c.order, -1);

        Point3 mid{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAbcmidpt(&st, &bad.c, &mid), 0);
        EXPECT_EQ(st, MABADARG);
        EXPECT_EQ(mid.x, kSentinel);

        // The log covers every call of this pass, so it also proves that each refusal is traced
        // exactly once, under the name of the routine that was called.
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAbccopy"},
                                                          {MABADARG, "MAbcusplit"},
                                                          {MABADARG, "MAbcconcat"},
                                                          {MABADARG, "MAbcconcat"},
                                                          {MABADARG, "MAbcmidpt"}}));
    }
}

// ---- cyclic ----

TEST(CurveCyclic, Table) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char *name;
        int k;
        std::vector<Point3> poles;
        std::vector<double> knots;
        std::vector<double> weights;
        int16_t periodic, closed;
        int16_t want;
    };
    // The first two rows have the same geometry and differ only in the periodic flag, which
    // settles the answer although the ends do not meet. For closed curves the end tangents decide.
    // On the circle both point along +y; out and back gives +x and -x, which still counts as
    // parallel; the corner gives +x and -y, which does not.
    const Case cases[] = {
        {"periodic", 2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1}, {}, 1, 0, 1},
        {"open", 2, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1}, {}, 0, 0, 0},
        // A full circle of four rational quarters: same tangent at the seam.
        {"closed smooth circle",
         3,
         {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}},
         {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
         {1, h, 1, h, 1, h, 1, h, 1},
         0,
         1,
         1},
        // Out along x and straight back: antiparallel end tangents.
        {"closed antiparallel", 2, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, 1, 2, 2}, {}, 0, 1, 1},
        {"closed with a corner", 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 0, 1, 2, 3, 3}, {}, 0, 1, 0},
    };
    const double tol = 1e-6;
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        Curve c(t.k, t.poles, t.knots, t.weights);
        c.c.is_periodic = t.periodic;
        c.c.is_closed = t.closed;
        TraceLog log;
        StatusWord st = 0;
        int16_t cyc = -1;
        // A return of 1 means the question could be answered, not that the curve is cyclic; the
        // answer is in `cyc`, preset to -1 so that an unwritten result is noticed.
        EXPECT_EQ(MAbccyclic(&st, &c.c, &tol, &cyc), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(cyc, t.want);
        EXPECT_EQ(log.count(), 0);
    }
    // A closed curve whose end derivative cannot be evaluated: its knot
    // vector ends in NaN, so no span holds u_max.
    Curve bad(3, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, 0, std::nan(""), std::nan(""), std::nan("")});
    bad.c.is_closed = 1;
    TraceLog log;
    StatusWord st = 0;
    int16_t cyc = -1;
    EXPECT_EQ(MAbccyclic(&st, &bad.c, &tol, &cyc), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(cyc, -1);
    ASSERT_FALSE(log.entries().empty());
    // Only the last entry is compared, which leaves room for a routine called on the way to have
    // traced its own failure first.
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAbccyclic"}));
}

TEST(CurveCyclic, NanToleranceIsNeverASmoothSeam) {
    // Closed with a corner: only a tolerance that compares can decide.
    Curve c(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 0, 1, 2, 3, 3});
    c.c.is_closed = 1;
    const double nan = std::nan("");
    StatusWord st = 0;
    int16_t cyc = -1;
    // Every comparison with NaN is false, so smoothness has to be what the comparison proves. Code
    // that looked for a deviation above the tolerance would find none and report this corner as
    // smooth.
    EXPECT_EQ(MAbccyclic(&st, &c.c, &nan, &cyc), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(cyc, 0);
}

}  // namespace
