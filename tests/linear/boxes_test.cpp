// Range boxes against boxes and lines, clipping, and the placed box outline.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "geokern/linear.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;
using gktest::expect_untouched;
using gktest::kSentinelPt;

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;


// ---- box overlap ----

struct CubeCase {
    const char *name;
    Point3 la, ha, lb, hb;
    double tol;
    int16_t rel;
};

// The tolerance counts once for the pair and not once per box: a gap of 0.5 stays open at 0.25 and
// closes at 0.5. Touching counts as overlap, and separation along one axis is enough for 0.
TEST(BoxOverlap, Table) {
    const Point3 o{0, 0, 0}, one{1, 1, 1};
    const CubeCase cases[] = {
        {"apart by 0.5, tol 0.25", o, one, {1.5, 1.5, 1.5}, {2, 2, 2}, 0.25, 0},
        {"grown boxes touch at tol 0.5", o, one, {1.5, 1.5, 1.5}, {2, 2, 2}, 0.5, 1},
        {"touching faces overlap", o, one, {1, 0, 0}, {2, 1, 1}, 0.0, 1},
        {"nested", o, {4, 4, 4}, one, {2, 2, 2}, 0.0, 1},
        // Separated along a single axis, on each side, so every test counts.
        {"B right of A in x", o, one, {1.1, 0, 0}, {2, 1, 1}, 0.0, 0},
        {"B above A in y", o, one, {0, 1.1, 0}, {1, 2, 1}, 0.0, 0},
        {"B above A in z", o, one, {0, 0, 1.1}, {1, 1, 2}, 0.0, 0},
        {"B left of A in x", o, one, {-2, 0, 0}, {-0.1, 1, 1}, 0.0, 0},
        {"B below A in y", o, one, {0, -2, 0}, {1, -0.1, 1}, 0.0, 0},
        {"B below A in z", o, one, {0, 0, -2}, {1, 1, -0.1}, 0.0, 0},
        {"gap 0.2 closed by tol 0.2", o, one, {0, 0, 1.2}, {1, 1, 2}, 0.2, 1},
        {"gap 0.2 open at tol 0.19", o, one, {0, 0, 1.2}, {1, 1, 2}, 0.19, 0},
        {"point inside box", o, one, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, 0.0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        int16_t rel = 7;
        EXPECT_EQ(MA2cuberel(&st, &c.la, &c.ha, &c.lb, &c.hb, &c.tol, &rel), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(rel, c.rel);
        // The relation is symmetric.
        EXPECT_EQ(MA2cuberel(&st, &c.lb, &c.hb, &c.la, &c.ha, &c.tol, &rel), 1);
        EXPECT_EQ(rel, c.rel);
    }
}

// ---- line through box ----

struct LineBoxCase {
    const char *name;
    // Two points on a line that runs on without end both ways. In "along z through the middle"
    // both lie above the box, at z = 10 and 11, and the line still hits it.
    Point3 s, e;
    double tol;
    // A miss is -1 here, not the 0 of MA2cuberel, so the result cannot be used as a plain truth
    // value.
    int16_t rel;
};

TEST(LineThroughBox, Table) {
    const Point3 lo{0, 0, 0}, hi{1, 2, 3};
    // A power of two, so 2 + 0.125 and 0 - 0.125 are exact, and the rows that lie right on the
    // grown box test that its boundary counts as a hit.
    const double tol = 0.125;
    const LineBoxCase cases[] = {
        {"space diagonal", {-1, -2, -3}, {0, 0, 0}, tol, 1},
        {"along x at y = high.y + tol", {-5, 2.125, 1}, {-4, 2.125, 1}, tol, 1},
        {"along x just beyond", {-5, 2.1250001, 1}, {-4, 2.1250001, 1}, tol, -1},
        {"along y at x = low.x - tol", {-0.125, 9, 1}, {-0.125, 8, 1}, tol, 1},
        {"along z through the middle", {0.5, 1, 10}, {0.5, 1, 11}, 0.0, 1},
        {"along z beside the box", {1.5, 1, 10}, {1.5, 1, 11}, 0.0, -1},
        {"oblique miss", {2, 0, 0}, {3, 1, 0}, 0.0, -1},
        {"zero length inside", {0.5, 1, 1}, {0.5, 1, 1}, 0.0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 s = c.s, e = c.e;
        const LineRec line{&s, &e};
        StatusWord st = 0;
        int16_t rel = 7;
        // The zero-length row also returns 1 with MASUCC: it is reported as a miss even though the
        // point lies in the box.
        EXPECT_EQ(MAlncuberel(&st, &line, &lo, &hi, &c.tol, &rel), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(rel, c.rel);
    }
}

// ---- clipping ----

struct ClipCase {
    const char *name;
    Point3 s, e;
    StatusWord code;   // of MAlncbclip
    // Parameters of s + t * (e - s), not confined to 0 to 1. In "along y" the line climbs by 2 per
    // unit of t from y = -3, so it meets y = 0 at 1.5 and y = 1 at 2.
    double t0, t1;     // entry and exit on success
    // The ends are ordered along the line's own direction, so in the reversed row c0 lies at x = 1
    // and c1 at x = 0.
    Point3 c0, c1;     // clipped segment
};

// A line that merely touches the box succeeds with both ends equal. From (2, 0, 0) to (1, 1, 1) x
// falls while y and z rise, so the line meets the corner at t = 1 and leaves at once.
TEST(Clip, Table) {
    const Point3 lo{0, 0, 0}, hi{1, 1, 1};
    const ClipCase cases[] = {
        {"entry at t = 1", {-1, 0.5, 0.5}, {0, 0.5, 0.5}, MASUCC, 1, 2, {0, 0.5, 0.5}, {1, 0.5, 0.5}},
        {"reversed direction", {2, 0.5, 0.5}, {1, 0.5, 0.5}, MASUCC, 1, 2, {1, 0.5, 0.5}, {0, 0.5, 0.5}},
        {"along y", {0.25, -3, 0.75}, {0.25, -1, 0.75}, MASUCC, 1.5, 2, {0.25, 0, 0.75}, {0.25, 1, 0.75}},
        {"along z", {0.25, 0.75, 3}, {0.25, 0.75, 4}, MASUCC, -3, -2, {0.25, 0.75, 0}, {0.25, 0.75, 1}},
        // Through two opposite corners: every face plane meets the line at a
        // corner.
        {"space diagonal", {0, 0, 0}, {2, 2, 2}, MASUCC, 0, 0.5, {0, 0, 0}, {1, 1, 1}},
        // Enters at a corner, where three faces meet it, and leaves through
        // the opposite face: the exit is kept.
        {"corner entry, face exit", {-0.2, -0.3, -1}, {0, 0, 0}, MASUCC, 1, 2, {0, 0, 0}, {0.2, 0.3, 1}},
        {"face entry, corner exit", {0.8, 0.7, 0}, {1, 1, 1}, MASUCC, 0, 1, {0.8, 0.7, 0}, {1, 1, 1}},
        {"edge entry, face exit", {0, 0, 0.5}, {0.5, 0.25, 1}, MASUCC, 0, 1, {0, 0, 0.5}, {0.5, 0.25, 1}},
        {"along an edge", {0, 0, -1}, {0, 0, 0}, MASUCC, 1, 2, {0, 0, 0}, {0, 0, 1}},
        {"touches an edge", {2, 0, 0.5}, {0, 2, 0.5}, MASUCC, 0.5, 0.5, {1, 1, 0.5}, {1, 1, 0.5}},
        {"touches a corner", {2, 0, 0}, {1, 1, 1}, MASUCC, 1, 1, {1, 1, 1}, {1, 1, 1}},
        {"misses", {2, 0, 0}, {3, 1, 0}, MANOSOLN, 0, 0, {}, {}},
        {"parallel outside", {0.5, 1.5, 0.5}, {0.6, 1.5, 0.5}, MANOSOLN, 0, 0, {}, {}},
        {"zero length", {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, MAZDIV, 0, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 s = c.s, e = c.e;
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        LineRec clip{&a, &b};
        TraceLog log;
        StatusWord st = 0;
        const int16_t ok = MAlncbclip(&st, &line, &lo, &hi, &clip);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(ok, c.code == MASUCC ? 1 : 0);
        if (c.code == MASUCC) {
            expect_point(a, c.c0, 1e-15);
            expect_point(b, c.c1, 1e-15);
            EXPECT_EQ(log.count(), 0);
        } else {
            expect_untouched(a);
            expect_untouched(b);
            EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{c.code, "MAlncbclip"}}));
        }

        // The form with parameters agrees, except for a zero-length line.
        double t0 = kSentinel, t1 = kSentinel;
        a = b = kSentinelPt;
        st = 0;
        const int16_t tok = MAtlncbclip(&st, &line, &lo, &hi, &t0, &t1, &clip);
        // The two routines part ways here: MAlncbclip fails with MAZDIV, while MAtlncbclip treats
        // the same line as a point and may succeed.
        if (c.code == MAZDIV) continue;  // checked in its own test
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(tok, ok);
        if (c.code == MASUCC) {
            EXPECT_NEAR(t0, c.t0, 1e-15);
            EXPECT_NEAR(t1, c.t1, 1e-15);
            expect_point(a, c.c0, 1e-15);
            expect_point(b, c.c1, 1e-15);
        } else {
            EXPECT_EQ(t0, kSentinel);
            EXPECT_EQ(t1, kSentinel);
            expect_untouched(a);
        }
    }
}

TEST(Clip, ZeroLengthLineWithParameters) {
    const Point3 lo{0, 0, 0}, hi{1, 1, 1};
    struct {
        const char *name;
        Point3 p;
        // A point in the box or on its surface gives MADGNRT with a return of 1, t0 = t1 = 0 and
        // both clipped ends at that point. A point outside gives MANOSOLN with a return of 0.
        StatusWord code;
    } cases[] = {
        {"inside", {0.5, 0.25, 0.75}, MADGNRT},
        {"on a face", {1, 0.25, 0.75}, MADGNRT},
        {"outside", {1.5, 0.25, 0.75}, MANOSOLN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 s = c.p, e = c.p;
        const LineRec line{&s, &e};
        Point3 a = kSentinelPt, b = kSentinelPt;
        LineRec clip{&a, &b};
        double t0 = kSentinel, t1 = kSentinel;
        StatusWord st = 0;
        TraceLog log;
        EXPECT_EQ(MAtlncbclip(&st, &line, &lo, &hi, &t0, &t1, &clip), c.code == MADGNRT ? 1 : 0);
        EXPECT_EQ(st, c.code);
        if (c.code == MADGNRT) {
            EXPECT_EQ(t0, 0.0);
            EXPECT_EQ(t1, 0.0);
            expect_point(a, c.p);
            expect_point(b, c.p);
            EXPECT_EQ(log.count(), 0);
        } else {
            EXPECT_EQ(t0, kSentinel);
            expect_untouched(a);
            expect_untouched(b);
        }
    }
}

TEST(Clip, OutputMayBeTheLinesOwnPoints) {
    const Point3 lo{0, 0, 0}, hi{1, 1, 1};
    Point3 s{-1, 0.5, 0.5}, e{0, 0.5, 0.5};
    const LineRec line{&s, &e};
    LineRec clip{&s, &e};
    StatusWord st = 0;
    // Both results must be worked out from the old points before either is stored. If s became (0,
    // 0.5, 0.5) first, e - s would be zero and the exit could no longer be found.
    ASSERT_EQ(MAlncbclip(&st, &line, &lo, &hi, &clip), 1);
    expect_point(s, {0, 0.5, 0.5});
    expect_point(e, {1, 0.5, 0.5});
}

TEST(Clip, NonFiniteLineIsAMiss) {
    const Point3 lo{0, 0, 0}, hi{1, 1, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The start lies inside the box, so the miss comes from the NaN end point alone. Ordered
    // comparisons with NaN are false, so a crossing computed from it cannot pass a range test.
    Point3 s{0.5, 0.5, 0.5}, e{nan, nan, nan};
    const LineRec line{&s, &e};
    Point3 a = kSentinelPt, b = kSentinelPt;
    LineRec clip{&a, &b};
    StatusWord st = 0;
    EXPECT_EQ(MAlncbclip(&st, &line, &lo, &hi, &clip), 0);
    EXPECT_EQ(st, MANOSOLN);
    expect_untouched(a);
}

// Against the slab method on random lines that cross the box well inside
// its faces (so no crossing falls near an edge of the acceptance test).
TEST(Clip, AgreesWithSlabMethod) {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    const Point3 lo{-1, 0.5, 2}, hi{3, 1.5, 2.75};
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        Point3 s{u(rng), u(rng), u(rng)}, e{u(rng), u(rng), u(rng)};
        const double ds[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
        const double ss[3] = {s.x, s.y, s.z};
        const double ls[3] = {lo.x, lo.y, lo.z}, hs[3] = {hi.x, hi.y, hi.z};
        double tmin = -INFINITY, tmax = INFINITY;
        for (int k = 0; k < 3; ++k) {
            // The line meets the two planes of axis k at a and b. With s.x = 4 and e.x = 2 these
            // are (-1 - 4) / -2 = 2.5 and (3 - 4) / -2 = 0.5, and min and max sort out which is
            // the entry. The line is inside the box from the latest entry to the earliest exit.
            const double a = (ls[k] - ss[k]) / ds[k], b = (hs[k] - ss[k]) / ds[k];
            tmin = std::max(tmin, std::min(a, b));
            tmax = std::min(tmax, std::max(a, b));
        }
        const LineRec line{&s, &e};
        Point3 a{}, b{};
        LineRec clip{&a, &b};
        double t0 = 0, t1 = 0;
        StatusWord st = 0;
        const int16_t ok = MAtlncbclip(&st, &line, &lo, &hi, &t0, &t1, &clip);
        const double len = std::sqrt(ds[0] * ds[0] + ds[1] * ds[1] + ds[2] * ds[2]);
        // Length of the line inside the box, in units of distance and not of t; it is negative for
        // a miss. Lines within 1e-3 of merely touching are left unjudged, since rounding could tip
        // them either way.
        const double gap = (tmax - tmin) * len;
        if (gap > 1e-3) {
            ASSERT_EQ(ok, 1) << i;
            EXPECT_NEAR(t0, tmin, 1e-9 * (1 + std::fabs(tmin))) << i;
            EXPECT_NEAR(t1, tmax, 1e-9 * (1 + std::fabs(tmax))) << i;
            ++compared;
        } else if (gap < -1e-3) {
            EXPECT_EQ(ok, 0) << i;
            EXPECT_EQ(st, MANOSOLN) << i;
        }
    }
    EXPECT_GT(compared, 200);  // the sweep really crossed the box
}

// ---- outline of a placed box ----

TEST(BoxOutline, IdentityPlacementInOrder) {
    LocalBoxRec box{};
    for (int i = 0; i < 16; ++i) box.xform[i] = (i % 5 == 0) ? 1.0 : 0.0;
    box.low = {0, 0, 0};
    box.high = {1, 2, 3};
    Point3 pts[10];
    // The count starts at 0 and the routine sets it to 10, so the caller has to provide room for
    // ten points.
    PointSeq out{0, pts};
    StatusWord st = 0;
    ASSERT_EQ(MApyfrlb(&st, &box, &out), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(out.count, 10);
    // Two closed loops, the bottom at z = 0 and then the top at z = 3; each ends on its first
    // corner.
    const Point3 want[10] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0}, {0, 0, 0},
                             {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}, {0, 0, 3}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        expect_point(pts[i], want[i]);
    }
}

TEST(BoxOutline, PlacementMapsEveryCorner) {
    // A quarter turn about z and a translation: local (x, y, z) goes to
    // (10 - y, 20 + x, 30 + z).
    LocalBoxRec box{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1}, {-1, -2, -3}, {1, 2, 3}};
    Point3 pts[10];
    PointSeq out{0, pts};
    StatusWord st = 0;
    ASSERT_EQ(MApyfrlb(&st, &box, &out), 1);
    const double X[2] = {-1, 1}, Y[2] = {-2, 2}, Z[2] = {-3, 3};
    const int ix[5] = {0, 0, 1, 1, 0}, iy[5] = {0, 1, 1, 0, 0};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // The first five points take the low z and the last five the high one. For i = 6 this
        // picks x = -1, y = 2, z = 3, which the placement maps to (8, 19, 33).
        const double x = X[ix[i % 5]], y = Y[iy[i % 5]], z = Z[i / 5];
        expect_point(pts[i], {10 - y, 20 + x, 30 + z});
    }
}

TEST(BoxOutline, CornerAtInfinityFails) {
    // Weight w = z: the bottom corners at z = 0 go to infinity.
    LocalBoxRec box{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, {1, 1, 1}};
    Point3 pts[10];
    PointSeq out{0, pts};
    StatusWord st = 0;
    TraceLog log;
    // The top corners have w = 1 and would map to finite points, yet the bottom ones fail the
    // whole call. MApyfrlb reports MAFAIL in place of the inner MAINVALID, which shows only in the
    // trace.
    EXPECT_EQ(MApyfrlb(&st, &box, &out), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(log.entries(),
              (std::vector<TraceEntry>{{MAINVALID, "MAptsxform"}, {MAFAIL, "MApyfrlb"}}));
}

}  // namespace
