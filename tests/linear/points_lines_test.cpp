// Points, lines and segments: projections and distances on configurations
// built to have known answers, the statuses that survive (MADGNRT,
// MAPARALLEL) and those that are reset, the end-point order of the segment
// case, and random sweeps against brute-force searches.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/geokern.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = std::numbers::pi;

// Two points and the LineRec over them; not copyable, the record points in.
struct Line {
    // rec holds the addresses of these two members, so a Line must outlive every use of its rec.
    Point3 s, e;
    LineRec rec;
    Line(Point3 a, Point3 b) : s(a), e(b), rec{&s, &e} {}
    // A copied rec would keep the addresses of the source's s and e, and would dangle once the
    // source is gone. Deleting the copy also suppresses the implicit move, so a Line stays where
    // it was built.
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
};

// Output points start from this value, so a check can tell a routine that wrote nothing from one
// that wrote a plausible answer such as the origin.
const Point3 kUntouched{kSentinel, kSentinel, kSentinel};

// Stays squared on purpose: for the small integer coordinates of the tables no rounding occurs, so
// results can be compared with EXPECT_EQ.
double dist2(const Point3 &a, const Point3 &b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// t = 0 returns s exactly, while t = 1 returns s + (e - s), which rounding can move slightly off
// e. The sweeps therefore compare against it with a tolerance.
Point3 at(const Point3 &s, const Point3 &e, double t) {
    return {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
}

// a and b differ by (3, 4, 0), so both the square 25 and the root 5 are exact and need no
// tolerance.
TEST(PointDistances, SquaredAndPlain) {
    const Point3 a{1.0, 2.0, 3.0}, b{4.0, 6.0, 3.0};
    StatusWord st = 0;
    double d = kSentinel;
    EXPECT_EQ(MA2pt2dis(&st, &a, &b, &d), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(d, 25.0);
    // Cleared before the next call so that the check below sees the word this call leaves, not the
    // one from the call before.
    st = 0;
    EXPECT_EQ(MA2ptdis(&st, &a, &b, &d), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(d, 5.0);
}

// ---------------------------------------------------------------- point onto line / segment

struct PointLineCase {
    const char *name;
    Point3 s, e, p;
    // Foot on the infinite line; its parameter is measured from s in units of e - s and may leave
    // [0, 1].
    Point3 line_foot;
    double line_t;
    // Foot after the parameter is held to [0, 1]; it differs from line_foot only when the
    // projection falls outside the segment.
    Point3 seg_foot;
    double seg_t;
    StatusWord code;
};

TEST(PointOntoLine, LineAndSegmentWithDistances) {
    // In "beyond end", t = (5 * 2) / (2 * 2) = 2.5 on the line, which becomes 1 on the segment
    // with the foot at e itself. The coordinates are chosen so that feet and parameters are exact
    // in binary. A degenerate record answers with its start point and t = 0 in both forms.
    const PointLineCase cases[] = {
        {"generic", {0, 0, 0}, {2, 0, 0}, {1, 5, 0}, {1, 0, 0}, 0.5, {1, 0, 0}, 0.5, MASUCC},
        {"beyond end gives end exactly", {0, 0, 0}, {2, 0, 0}, {5, 1, 0}, {5, 0, 0}, 2.5, {2, 0, 0}, 1.0, MASUCC},
        {"before start", {0, 0, 0}, {2, 0, 0}, {-1, 3, 0}, {-1, 0, 0}, -0.5, {0, 0, 0}, 0.0, MASUCC},
        {"foot exactly at start", {1, 2, 3}, {1, 2, 7}, {4, 6, 3}, {1, 2, 3}, 0.0, {1, 2, 3}, 0.0, MASUCC},
        {"foot exactly at end", {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 0, 0}, 1.0, {2, 0, 0}, 1.0, MASUCC},
        {"degenerate", {1, 1, 1}, {1, 1, 1}, {3, 3, 3}, {1, 1, 1}, 0.0, {1, 1, 1}, 0.0, MADGNRT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l(c.s, c.e);
        Point3 foot = kUntouched;
        double t = kSentinel, d = kSentinel;
        StatusWord st = 0;

        // The result is 1 for the degenerate row too; only the status word tells that row from the
        // others.
        EXPECT_EQ(MAptlnproj(&st, &c.p, &l.rec, &foot, &t), 1);
        EXPECT_EQ(st, c.code);
        expect_point(foot, c.line_foot);
        EXPECT_EQ(t, c.line_t);
        st = 0;
        EXPECT_EQ(MAptln2dis(&st, &c.p, &l.rec, &d), 1);
        EXPECT_EQ(st, c.code);
        // The expected value comes from the table's foot, not from the foot computed above, so an
        // error in the projection cannot hide itself here.
        EXPECT_EQ(d, dist2(c.p, c.line_foot));
        st = 0;
        EXPECT_EQ(MAptlndis(&st, &c.p, &l.rec, &d), 1);
        EXPECT_EQ(st, c.code);
        // The root is irrational in some rows, for instance sqrt(12) in the degenerate one, so a
        // few units in the last place are allowed.
        EXPECT_NEAR(d, std::sqrt(dist2(c.p, c.line_foot)), 1e-15);

        st = 0;
        EXPECT_EQ(MAptlsproj(&st, &c.p, &l.rec, &foot, &t), 1);
        EXPECT_EQ(st, c.code);
        expect_point(foot, c.seg_foot);
        EXPECT_EQ(t, c.seg_t);
        st = 0;
        EXPECT_EQ(MAptls2dis(&st, &c.p, &l.rec, &d), 1);
        EXPECT_EQ(st, c.code);
        // For "beyond end" the squared distance runs to the end point (2, 0, 0): 3 * 3 + 1 * 1 =
        // 10, where the line form above gives 1.
        EXPECT_EQ(d, dist2(c.p, c.seg_foot));
        st = 0;
        EXPECT_EQ(MAptlsdis(&st, &c.p, &l.rec, &d), 1);
        EXPECT_EQ(st, c.code);
        EXPECT_NEAR(d, std::sqrt(dist2(c.p, c.seg_foot)), 1e-15);
        // Nothing may be traced in any row: MADGNRT comes with result 1 and leaves no log entry.
        EXPECT_EQ(log.count(), 0);
    }
}

// Here both pointers of the record hold the same address, whereas the degenerate row of the table
// uses two separate points with equal coordinates.
TEST(PointOntoLine, RecordWithOnePointTwiceIsDegenerate) {
    Point3 s{2.0, -1.0, 4.0};
    const LineRec l{&s, &s};
    const Point3 p{0.0, 0.0, 0.0};
    Point3 foot = kUntouched;
    double t = kSentinel;
    StatusWord st = 0;
    EXPECT_EQ(MAptlsproj(&st, &p, &l, &foot, &t), 1);
    EXPECT_EQ(st, MADGNRT);
    // The foot is the single point itself, although p is elsewhere, and the parameter is 0 rather
    // than the outcome of a division by zero length.
    expect_point(foot, s);
    EXPECT_EQ(t, 0.0);
}

// ---------------------------------------------------------------- line to line

struct TwoLineCase {
    const char *name;
    Point3 s1, e1, s2, e2;
    // Expected final status. The routines return 1 for MAPARALLEL and MADGNRT as well, so this is
    // the only field that separates those rows from ordinary ones.
    StatusWord code;
    Point3 p1, p2;
    double t1, t2;
    // Allowed error for points and parameters alike; 0.0 demands exact equality.
    double tol;
};

TEST(LineToLine, ClosestPoints) {
    // Skew lines built to come closest at P = (1, 2, 3) on line1 (t1 = 0.5)
    // and Q = (1, 2, 5) on line2 (t2 = 0.75): Q - P is normal to both.
    const double a8 = 1e-8, a6 = 1e-6;
    // In the 1e-8 rad row the foot of line1's start on line2 lies at about t2 = -1e-8, which the
    // tolerance of 1e-7 covers. In the 1e-6 rad row the lines cross near x = -1e6, so 1e3 is one
    // part in a thousand. When one line is degenerate its parameter is 0 and the other line gets
    // the projection of that point: (3, 4, 0) onto 0..2 gives t = 1.5, unclamped.
    const TwoLineCase cases[] = {
        {"skew", {-1, 0, 3}, {3, 4, 3}, {-2, 5, 5}, {2, 1, 5}, MASUCC, {1, 2, 3}, {1, 2, 5}, 0.5, 0.75, 1e-14},
        {"exactly parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, MAPARALLEL, {0, 0, 0}, {0, 1, 0}, 0.0, 0.0,
         0.0},
        {"1e-8 rad counts as parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::cos(a8), 1 + std::sin(a8), 0},
         MAPARALLEL, {0, 0, 0}, {0, 1, 0}, 0.0, 0.0, 1e-7},
        {"1e-6 rad is solved", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::cos(a6), 1 + std::sin(a6), 0}, MASUCC,
         {-1.0 / std::tan(a6), 0, 0}, {-1.0 / std::tan(a6), 0, 0}, -1.0 / std::tan(a6), -1.0 / std::sin(a6), 1e3},
        {"line2 degenerate", {0, 0, 0}, {2, 0, 0}, {3, 4, 0}, {3, 4, 0}, MADGNRT, {3, 0, 0}, {3, 4, 0}, 1.5, 0.0,
         0.0},
        {"line1 degenerate", {3, 4, 0}, {3, 4, 0}, {0, 0, 0}, {2, 0, 0}, MADGNRT, {3, 4, 0}, {3, 0, 0}, 0.0, 1.5,
         0.0},
        {"both degenerate", {3, 4, 0}, {3, 4, 0}, {1, 1, 1}, {1, 1, 1}, MADGNRT, {3, 4, 0}, {1, 1, 1}, 0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        Point3 p1 = kUntouched, p2 = kUntouched;
        double t1 = kSentinel, t2 = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MA2lnproj(&st, &l1.rec, &l2.rec, &p1, &p2, &t1, &t2), 1);
        EXPECT_EQ(st, c.code);
        expect_point(p1, c.p1, c.tol);
        expect_point(p2, c.p2, c.tol);
        EXPECT_NEAR(t1, c.t1, c.tol);
        EXPECT_NEAR(t2, c.t2, c.tol);
        // Parallel lines have endlessly many closest pairs, so the choice has to be pinned down.
        // The check is repeated exactly because the 1e-8 rad row's own tolerance would let a t1
        // slightly off 0 pass.
        if (c.code == MAPARALLEL) {
            // The pair starts exactly at line1's start.
            EXPECT_EQ(t1, 0.0);
            expect_point(p1, c.s1);
        }
        // Parallel and degenerate inputs count as answers, not failures, so they must not reach
        // the trace.
        EXPECT_EQ(log.count(), 0);
    }
}

// The distance forms reset MAPARALLEL and MADGNRT: the final word is MASUCC.
TEST(LineToLine, DistancesEndWithSuccess) {
    const struct {
        const char *name;
        Point3 s1, e1, s2, e2;
        // Plain distance; the squared form is compared with d * d. In the degenerate row the point
        // (3, 4, 0) is measured to the infinite x axis, giving 4, although its foot at x = 3 lies
        // past the end at x = 2.
        double d;
    } cases[] = {
        {"skew, 2 apart", {-1, 0, 3}, {3, 4, 3}, {-2, 5, 5}, {2, 1, 5}, 2.0},
        {"parallel, 1 apart", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1.0},
        {"degenerate line2", {0, 0, 0}, {2, 0, 0}, {3, 4, 0}, {3, 4, 0}, 4.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        double d = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MA2ln2dis(&st, &l1.rec, &l2.rec, &d), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(d, c.d * c.d, 1e-13);
        st = 0;
        EXPECT_EQ(MA2lndis(&st, &l1.rec, &l2.rec, &d), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(d, c.d, 1e-13);
    }
}

struct IsectCase {
    const char *name;
    // Chooses the routine under test: MA2lsisect when true, MA2lnisect when false.
    bool segments;
    Point3 s1, e1, s2, e2;
    double tol;
    int16_t result;
    StatusWord code;
    // Expected closest point on the first line, filled in for failing rows as well because the
    // routine delivers it even when the tolerance is missed.
    Point3 p1;
    double t1;
};

TEST(Intersection, WithinTolerance) {
    const double nan = std::nan("");
    // A gap equal to the tolerance still counts as meeting: 1 apart passes at 1.0 and fails at
    // 0.999. A NaN tolerance must fail; since every ordered comparison with NaN is false, a test
    // written as "fail if gap > tol" would wrongly accept it. In the last two rows the lines cross
    // at x = 2, but the first segment ends at x = 1, so the gap is 1 and t1 stays at 1.
    const IsectCase cases[] = {
        {"crossing, tolerance 0", false, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0.0, 1, MASUCC, {1, 0, 0}, 0.5},
        {"1 apart, tolerance below", false, {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 0.999, 0, MAFAIL,
         {1, 0, 0}, 0.5},
        {"1 apart, tolerance equal", false, {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1.0, 1, MASUCC, {1, 0, 0},
         0.5},
        {"collinear overlap meets as parallel", false, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.0, 1,
         MAPARALLEL, {0, 0, 0}, 0.0},
        {"NaN tolerance fails", false, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, nan, 0, MAFAIL, {1, 0, 0}, 0.5},
        {"segments crossing", true, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0.0, 1, MASUCC, {1, 0, 0}, 0.5},
        {"lines cross beyond the segments", true, {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 0.5, 0, MAFAIL,
         {1, 0, 0}, 1.0},
        {"segments 1 apart, tolerance equal", true, {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 1.0, 1, MASUCC,
         {1, 0, 0}, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        Point3 p1 = kUntouched;
        double t1 = kSentinel, t2 = kSentinel;
        StatusWord st = 0;
        const int16_t r = c.segments ? MA2lsisect(&st, &l1.rec, &l2.rec, &c.tol, &p1, &t1, &t2)
                                     : MA2lnisect(&st, &l1.rec, &l2.rec, &c.tol, &p1, &t1, &t2);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(st, c.code);
        // Checked whatever the result: a failed intersection still reports the closest point and
        // its parameter.
        expect_point(p1, c.p1, 1e-15);
        EXPECT_NEAR(t1, c.t1, 1e-15);
        if (c.result == 0) {
            // A missed tolerance leaves exactly one entry, under the name of the routine that was
            // called.
            const std::vector<TraceEntry> want{{MAFAIL, c.segments ? "MA2lsisect" : "MA2lnisect"}};
            EXPECT_EQ(log.entries(), want);
        } else {
            EXPECT_EQ(log.count(), 0);
        }
    }
}

// ---------------------------------------------------------------- segment to segment

TEST(SegmentToSegment, InteriorAnswerOrBestEndPoint) {
    // In the tie row, B gives t1 = 0.5, t2 = 0 and C would give t1 = 1, t2 = 0.25, both at
    // distance 1, so a later candidate replaces an earlier one only when strictly nearer. In row D
    // the lines cross outside both segments, and the foot of (0.25, 1, 0) on seg1 is 1 away,
    // nearer than any other end point.
    const TwoLineCase cases[] = {
        {"crossing inside keeps the line answer", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, MASUCC, {1, 0, 0},
         {1, 0, 1}, 0.5, 0.5, 0.0},
        // Lines meet at t1 = 1.5: the best end point is seg1's end (case C).
        {"line answer outside: C", {0, 0, 0}, {1, 0, 0}, {1.5, -1, 1}, {1.5, 1, 1}, MASUCC, {1, 0, 0},
         {1.5, 0, 1}, 1.0, 0.5, 0.0},
        // Parallel, overlapping in x on [0.5, 1]: B (seg2's start onto seg1)
        // and C (seg1's end onto seg2) are both 1 apart; B comes first.
        {"tie B and C: B wins", {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {2.5, 1, 0}, MAPARALLEL, {0.5, 0, 0},
         {0.5, 1, 0}, 0.5, 0.0, 0.0},
        // seg2's end lies nearest: D.
        {"D", {0, 0, 0}, {1, 0, 0}, {5, 5, 0}, {0.25, 1, 0}, MASUCC, {0.25, 0, 0}, {0.25, 1, 0}, 0.25, 1.0, 0.0},
        {"degenerate seg2 beyond the end", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {3, 1, 0}, MADGNRT, {1, 0, 0},
         {3, 1, 0}, 1.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        Point3 p1 = kUntouched, p2 = kUntouched;
        double t1 = kSentinel, t2 = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MA2lsproj(&st, &l1.rec, &l2.rec, &p1, &p2, &t1, &t2), 1);
        // Unlike the line distance forms, this routine leaves MAPARALLEL and MADGNRT in the word
        // for the caller to see.
        EXPECT_EQ(st, c.code);
        expect_point(p1, c.p1, 1e-15);
        expect_point(p2, c.p2, 1e-15);
        EXPECT_NEAR(t1, c.t1, 1e-15);
        EXPECT_NEAR(t2, c.t2, 1e-15);
        EXPECT_EQ(log.count(), 0);
    }
}

// Only the segment's parameter is held to [0, 1]; the line's may be 2 or 3 on a unit-length
// record. When the segment's end is taken, the line point is the foot of that end: (2, -1, 1) goes
// to (2, 0, 0).
TEST(LineToSegment, ClampsToTheSegmentEnd) {
    // The line is the x axis; each segment runs along y at x = 2, z = 1.
    const TwoLineCase cases[] = {
        {"inside", {0, 0, 0}, {1, 0, 0}, {2, -1, 1}, {2, 1, 1}, MASUCC, {2, 0, 0}, {2, 0, 1}, 2.0, 0.5, 1e-15},
        {"beyond the end", {0, 0, 0}, {1, 0, 0}, {2, -3, 1}, {2, -1, 1}, MASUCC, {2, 0, 0}, {2, -1, 1}, 2.0, 1.0,
         0.0},
        {"before the start", {0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {2, 3, 1}, MASUCC, {2, 0, 0}, {2, 1, 1}, 2.0, 0.0, 0.0},
        {"parallel takes the start", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {5, 1, 0}, MAPARALLEL, {3, 0, 0}, {3, 1, 0},
         3.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        Point3 p = kUntouched, q = kUntouched;
        double t = kSentinel, s = kSentinel;
        StatusWord st = 0;
        // The line comes first and the segment second, so t belongs to the line and s to the
        // segment.
        EXPECT_EQ(MAlnlsproj(&st, &l1.rec, &l2.rec, &p, &q, &t, &s), 1);
        EXPECT_EQ(st, c.code);
        expect_point(p, c.p1, c.tol);
        expect_point(q, c.p2, c.tol);
        EXPECT_NEAR(t, c.t1, c.tol);
        EXPECT_NEAR(s, c.t2, c.tol);
    }
}

// ---------------------------------------------------------------- offsets and perpendiculars

TEST(Offset, BothSidesOrNothing) {
    // The offset direction is the cross product of reference and line direction. Each of the last
    // three rows makes it zero in a different way: parallel vectors, a zero reference and a zero
    // line direction.
    const struct {
        const char *name;
        Point3 s, e, ref;
        StatusWord code;
    } cases[] = {
        {"generic", {0, 0, 0}, {2, 0, 0}, {0, 0, 3}, MASUCC},
        {"reference parallel to the line", {0, 0, 0}, {2, 0, 0}, {5, 0, 0}, MAZDIV},
        {"zero reference", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, MAZDIV},
        {"degenerate line", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, MAZDIV},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l(c.s, c.e);
        Point3 a = kUntouched, b = kUntouched, p = kUntouched, q = kUntouched;
        // The records only point at the four local points, so the routine writes its results
        // straight into a, b, p and q.
        LineRec out1{&a, &b}, out2{&p, &q};
        const double dist = 1.5;
        StatusWord st = 0;
        const int16_t r = MAlnoffset(&st, &l.rec, &dist, &c.ref, &out1, &out2);
        EXPECT_EQ(st, c.code);
        if (c.code == MASUCC) {
            EXPECT_EQ(r, 1);
            // n = unit(z x x) = y.
            expect_point(a, {0, 1.5, 0});
            expect_point(b, {2, 1.5, 0});
            expect_point(p, {0, -1.5, 0});
            expect_point(q, {2, -1.5, 0});
            EXPECT_EQ(log.count(), 0);
        } else {
            EXPECT_EQ(r, 0);
            // Neither side may be half written: after a failure all four points still hold the
            // preset value.
            for (const Point3 *o : {&a, &b, &p, &q}) expect_point(*o, kUntouched);
            const auto e = log.entries();
            // Guards the index size() - 2 below, which would wrap around on a shorter list. Only
            // the last two entries are compared, so deeper entries may come before them.
            ASSERT_GE(e.size(), 2u);
            // The failure starts in MAlpfrln and is then reported by MAlnoffset, so the inner name
            // comes first.
            EXPECT_EQ(e[e.size() - 2], (TraceEntry{MAZDIV, "MAlpfrln"}));
            EXPECT_EQ(e.back(), (TraceEntry{MAZDIV, "MAlnoffset"}));
        }
    }
}

// The result starts at pt, which need not lie on the line, and ends one unit away: neither the
// reference's length of 2 nor the line's length of 3 scales it.
TEST(Perpendicular, UnitNormalFromThePoint) {
    const Line l({1, 1, 1}, {1, 1, 4});
    const Point3 pt{5, 5, 5}, ref{2, 0, 0};
    Point3 a = kUntouched, b = kUntouched;
    LineRec out{&a, &b};
    StatusWord st = 0;
    EXPECT_EQ(MAlpfrln(&st, &l.rec, &pt, &ref, &out), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(a, pt);
    expect_point(b, {5, 4, 5});  // x cross z = -y
}

TEST(PointAlongLine, SignedDistance) {
    // The line runs from (1, 0, 0) along (3, 4, 0) / 5.
    const struct {
        // On the line, the sign refers to the line's own direction. (2.5, 2, 0) is 2.5 from the
        // start, so 1 backwards leaves 1.5 * (0.6, 0.8) and gives (1.9, 1.2, 0). From (-2, -4, 0),
        // behind the start, forwards still means towards the start. Off the line the direction is
        // start to point: (0, 3, 0) gives unit y, so (1, 3, 0) moves to (1, 5, 0).
        const char *name;
        Point3 p;
        int16_t sign;
        double dist;
        StatusWord code;
        Point3 want;
    } cases[] = {
        {"from the start, forwards", {1, 0, 0}, 1, 2.0, MASUCC, {2.2, 1.6, 0}},
        {"from a point on the line, backwards", {2.5, 2, 0}, -1, 1.0, MASUCC, {1.9, 1.2, 0}},
        {"from behind the start, forwards", {-2, -4, 0}, 1, 1.0, MASUCC, {-1.4, -3.2, 0}},
        {"off the line: along start -> point", {1, 3, 0}, 1, 2.0, MASUCC, {1, 5, 0}},
    };
    const Line l({1, 0, 0}, {4, 4, 0});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 r = kUntouched;
        StatusWord st = 0;
        EXPECT_EQ(MAptalln(&st, &l.rec, &c.p, &c.sign, &c.dist, &r), 1);
        EXPECT_EQ(st, c.code);
        expect_point(r, c.want, 1e-14);
    }
    // Opened only now, so the log covers the failing call and not the table above.
    TraceLog log;
    const Line dg({1, 1, 1}, {1, 1, 1});
    const Point3 p{0, 0, 0};
    const int16_t sign = 1;
    const double dist = 1.0;
    Point3 r = kUntouched;
    StatusWord st = 0;
    EXPECT_EQ(MAptalln(&st, &dg.rec, &p, &sign, &dist, &r), 0);
    EXPECT_EQ(st, MAFAIL);
    // A line without direction gives result 0 and leaves the output point as it was.
    expect_point(r, kUntouched);
    const std::vector<TraceEntry> want{{MAFAIL, "MAptalln"}};
    EXPECT_EQ(log.entries(), want);

    // A point 5e-200 from the start: t is not 0, and the direction towards
    // it has a length although its squares underflow, so the result lies
    // 5e-200 + 1 from the start along the line.
    const Line o({0, 0, 0}, {3, 4, 0});
    // The squares are near 1e-399, below the smallest double, so a length taken as the root of
    // their sum would be 0.
    const Point3 tiny{3e-200, 4e-200, 0};
    st = 0;
    EXPECT_EQ(MAptalln(&st, &o.rec, &tiny, &sign, &dist, &r), 1);
    EXPECT_EQ(st, MASUCC);
    // 5e-200 vanishes when added to 1, so the expected point is simply the unit direction.
    expect_point(r, {0.6, 0.8, 0.0}, 1e-15);
}

// t = 2.5 gives (1 + 2.5, 2 + 5, 3 + 10) and t = -1 steps back one whole length. All values are
// exact, so no tolerance is passed.
TEST(PointAtParameter, NoClamping) {
    const Line l({1, 2, 3}, {2, 4, 7});
    const struct {
        double t;
        Point3 want;
    } cases[] = {{2.5, {3.5, 7, 13}}, {-1.0, {0, 0, -1}}, {0.0, {1, 2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        Point3 p = kUntouched;
        StatusWord st = 0;
        EXPECT_EQ(MAptattparm(&st, &c.t, &l.rec, &p), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(p, c.want);
    }
}

// ---------------------------------------------------------------- lines at an angle

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Rotation by 90 degrees about z: local x is world y, local y is world -x.
const double kQuarterTurn[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(LineAtAngle, FromOriginLengthAndAngle) {
    // The shift of 10 moves only the far end: origin (1, 1, 0) plus the turned length (0, 2, 0)
    // plus (10, 0, 0) gives (11, 3, 0), while the first point remains the origin.
    const double turned_and_moved[16] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The last element, the homogeneous weight, is 0, and such a matrix is refused with MAINVALID
    // and result 0.
    const double no_weight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const struct {
        const char *name;
        const double *orient;
        double angle;
        StatusWord code;
        Point3 end;
    } cases[] = {
        {"identity, quarter angle", kIdentity, kPi / 2, MASUCC, {1, 3, 0}},
        {"orientation with a translation", turned_and_moved, 0.0, MASUCC, {11, 3, 0}},
        {"orientation without weight", no_weight, 0.0, MAINVALID, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Point3 origin{1, 1, 0};
        const double len = 2.0;
        Point3 a = kUntouched, b = kUntouched;
        LineRec out{&a, &b};
        StatusWord st = 0;
        const int16_t r = MAlalpt(&st, &origin, &len, &c.angle, c.orient, &out);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(r, c.code == MASUCC ? 1 : 0);
        if (c.code == MASUCC) {
            expect_point(a, origin);
            expect_point(b, c.end, 1e-15);
        }
    }
}

// The base direction runs from the origin to the foot of local (1, 0, 0) on the line, which is why
// reversing the line changes nothing. In "placed frame" the line runs along world y, which is
// local x; a quarter turn gives local y, which is world -x, so 2 units from (1, 1, 1) end at (-1,
// 1, 1).
TEST(LineAtAngleToLine, DirectionInTheLocalFrame) {
    const struct {
        const char *name;
        Point3 s, e, origin;
        const double *orient;
        double angle;
        double length;
        Point3 end;
    } cases[] = {
        {"x axis, quarter turn", {-1, 0, 0}, {3, 0, 0}, {0, 0, 0}, kIdentity, kPi / 2, 3.0, {0, 3, 0}},
        {"reversed line, same side", {3, 0, 0}, {-1, 0, 0}, {0, 0, 0}, kIdentity, kPi / 2, 3.0, {0, 3, 0}},
        // Along local y through the origin the foot of (1, 0, 0) is the origin:
        // the direction is (0, 1, 0) whichever way the line points.
        {"local y axis falls back to (0, 1, 0)", {0, 1, 0}, {0, -1, 0}, {0, 0, 0}, kIdentity, 0.0, 2.0, {0, 2, 0}},
        {"fallback turned", {0, 1, 0}, {0, -1, 0}, {0, 0, 0}, kIdentity, kPi / 2, 2.0, {-2, 0, 0}},
        {"placed frame", {1, 0, 1}, {1, 5, 1}, {1, 1, 1}, kQuarterTurn, kPi / 2, 2.0, {-1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Line l(c.s, c.e);
        // The caller supplies the storage and the curve only points at it. A curve of order 2 with
        // 2 poles needs 2 + 2 = 4 knots.
        Point3 poles[2] = {kUntouched, kUntouched};
        double knots[4];
        BspCurve curve{};
        curve.poles = poles;
        curve.knots = knots;
        StatusWord st = 0;
        EXPECT_EQ(MAlalnlfpt(&st, &l.rec, &c.origin, &c.angle, &c.length, c.orient, &curve), 1);
        EXPECT_EQ(st, MASUCC);
        // Both counts start at 0 through the empty initializer, so these checks prove that the
        // routine sets them.
        EXPECT_EQ(curve.order, 2);
        EXPECT_EQ(curve.pole_count, 2);
        expect_point(poles[0], c.origin);
        expect_point(poles[1], c.end, 1e-14);
    }
}

// No length is given here: the end is the foot of the target on the new direction. Along y, (5, 7,
// 0) projects to (0, 7, 0).
TEST(LineAtAngleToLine, EndsAbreastOfTheTarget) {
    const Line l({-1, 0, 0}, {3, 0, 0});
    const Point3 origin{0, 0, 0}, target{5, 7, 0};
    const double angle = kPi / 2;
    Point3 poles[2] = {kUntouched, kUntouched};
    double knots[4];
    BspCurve curve{};
    curve.poles = poles;
    curve.knots = knots;
    StatusWord st = 0;
    EXPECT_EQ(MAlalnfpt(&st, &l.rec, &origin, &target, &angle, kIdentity, &curve), 1);
    EXPECT_EQ(st, MASUCC);
    expect_point(poles[0], origin);
    expect_point(poles[1], {0, 7, 0}, 1e-14);
}

// ---------------------------------------------------------------- bisector

TEST(Bisector, ReusesTheCallersWord) {
    const struct {
        const char *name;
        Point3 s1, e1, s2, e2;
        double tol;
        int16_t result;
        StatusWord code;
        // The end is the start plus the sum of the unit vectors from the meeting point to e1 and
        // to e2. For the first row that is (1, 1, 0) + (1, 0, 0) + (0, 1, 0) = (2, 2, 0).
        Point3 start, end;
        // Entries expected in order, innermost first. In the second row e1 is the meeting point,
        // so its unit vector fails and adds nothing, yet the final word is MASUCC. In the last row
        // the start point is written before the failure and the end is not.
        std::vector<TraceEntry> trace;
    } cases[] = {
        {"meeting lines", {-1, 1, 0}, {3, 1, 0}, {1, -1, 0}, {1, 4, 0}, 1e-9, 1, MASUCC, {1, 1, 0}, {2, 2, 0}, {}},
        {"end point at the meeting point", {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {1, 4, 0}, 1e-9, 1, MASUCC,
         {1, 1, 0}, {1, 2, 0}, {{MAZDIV, "MAunitvc"}}},
        {"collinear: MAPARALLEL does not survive", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}, 1e-9, 1, MASUCC,
         {0, 0, 0}, {2, 0, 0}, {}},
        {"lines 1 apart", {-1, 1, 0}, {3, 1, 0}, {1, -1, 1}, {1, 4, 1}, 0.5, 0, MAFAIL, {1, 1, 0}, kUntouched,
         {{MAFAIL, "MA2lnisect"}, {MAFAIL, "MAangbis"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        const Line l1(c.s1, c.e1), l2(c.s2, c.e2);
        Point3 a = kUntouched, b = kUntouched;
        LineRec bis{&a, &b};
        StatusWord st = 0;
        EXPECT_EQ(MAangbis(&st, &l1.rec, &l2.rec, &c.tol, &bis), c.result);
        EXPECT_EQ(st, c.code);
        expect_point(a, c.start, 1e-15);
        expect_point(b, c.end, 1e-15);
        EXPECT_EQ(log.entries(), c.trace);
    }
}

// ---------------------------------------------------------------- random sweeps

class RandomSweep : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and so restarts the same sequence; a failing case number can
    // be reproduced by running that test alone with the same library.
    std::mt19937_64 rng{20261222};
    std::uniform_real_distribution<double> coord{-10.0, 10.0};
    // Braces evaluate their elements from left to right, so x, y and z are drawn in a fixed order.
    Point3 point() { return {coord(rng), coord(rng), coord(rng)}; }
};

// The segment routines never answer worse than a dense search, and their
// answers are points of the segments at the parameters they report.
TEST_F(RandomSweep, PointToSegmentAgreesWithBruteForce) {
    constexpr int kSamples = 2000;
    for (int k = 0; k < 300; ++k) {
        // The order in which the two arguments are drawn is up to the compiler. Swapping them only
        // reverses the segment, and the checks hold either way.
        const Line l(point(), point());
        const Point3 p = point();
        // Covers the sample i = 0, which is why the loop below starts at 1.
        double brute = dist2(p, l.s);
        for (int i = 1; i <= kSamples; ++i) brute = std::fmin(brute, dist2(p, at(l.s, l.e, double(i) / kSamples)));
        Point3 foot;
        double t = 0.0, d = 0.0;
        StatusWord st = 0;
        (void)MAptlsproj(&st, &p, &l.rec, &foot, &t);
        (void)MAptlsdis(&st, &p, &l.rec, &d);
        ASSERT_GE(t, 0.0);
        ASSERT_LE(t, 1.0);
        expect_point(foot, at(l.s, l.e, t), 1e-12);
        // One-sided, because a sampled point can never be nearer than the true closest one; the
        // search may only lose to the routine.
        EXPECT_LE(d * d, brute + 1e-12) << "case " << k;
        // Ties the two routines together: the distance from one must belong to the foot returned
        // by the other.
        EXPECT_NEAR(d * d, dist2(p, foot), 1e-10);
    }
}

TEST_F(RandomSweep, SegmentToSegmentAgreesWithBruteForce) {
    constexpr int kSamples = 200;
    for (int k = 0; k < 200; ++k) {
        const Line l1(point(), point()), l2(point(), point());
        // Larger than any real candidate: with coordinates within 10 a squared distance is at most
        // 3 * 20 * 20 = 1200.
        double brute = 1e300;
        for (int i = 0; i <= kSamples; ++i) {
            const Point3 a = at(l1.s, l1.e, double(i) / kSamples);
            for (int j = 0; j <= kSamples; ++j) brute = std::fmin(brute, dist2(a, at(l2.s, l2.e, double(j) / kSamples)));
        }
        Point3 p1, p2;
        double t1 = 0.0, t2 = 0.0;
        StatusWord st = 0;
        (void)MA2lsproj(&st, &l1.rec, &l2.rec, &p1, &p2, &t1, &t2);
        // Written with positive comparisons, so a NaN parameter fails here too.
        ASSERT_TRUE(t1 >= 0.0 && t1 <= 1.0 && t2 >= 0.0 && t2 <= 1.0) << "case " << k;
        expect_point(p1, at(l1.s, l1.e, t1), 1e-12);
        expect_point(p2, at(l2.s, l2.e, t2), 1e-12);
        EXPECT_LE(dist2(p1, p2), brute + 1e-12) << "case " << k;
    }
}

// Infinite lines against the closed forms |w x d| / |d| and
// |w . (u x v)| / |u x v|, and the closest pair is normal to both lines.
TEST_F(RandomSweep, LineDistancesAgreeWithClosedForms) {
    auto cross = [](const Point3 &a, const Point3 &b) {
        return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto sub = [](const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE(k);
        const Line l1(point(), point()), l2(point(), point());
        const Point3 p = point();
        const Point3 u = sub(l1.e, l1.s), v = sub(l2.e, l2.s);
        // The length of this cross product is the area of the parallelogram on p - s and u;
        // divided by the base |u| it gives the height, which is the distance.
        const Point3 c1 = cross(sub(p, l1.s), u);
        const double want_pt = std::sqrt(dot(c1, c1) / dot(u, u));
        double d = 0.0;
        StatusWord st = 0;
        (void)MAptlndis(&st, &p, &l1.rec, &d);
        EXPECT_NEAR(d, want_pt, 1e-11 * (1.0 + want_pt));

        const Point3 n = cross(u, v);
        // Projects the vector between the two starts onto the common normal n. The quotient needs
        // n to be nonzero, so it relies on the random lines not being parallel.
        const double want_ln = std::fabs(dot(sub(l1.s, l2.s), n)) / std::sqrt(dot(n, n));
        (void)MA2lndis(&st, &l1.rec, &l2.rec, &d);
        // The error bound grows with the distance and is looser than for the point, since a short
        // n from nearly parallel lines magnifies rounding.
        EXPECT_NEAR(d, want_ln, 1e-9 * (1.0 + want_ln));

        Point3 p1, p2;
        double t1 = 0.0, t2 = 0.0;
        (void)MA2lnproj(&st, &l1.rec, &l2.rec, &p1, &p2, &t1, &t2);
        const Point3 gap = sub(p2, p1);
        // Dividing by |u| turns the dot product into the gap's component along the line, so the
        // bound does not depend on how long the random line is.
        EXPECT_NEAR(dot(gap, u) / std::sqrt(dot(u, u)), 0.0, 1e-9);
        EXPECT_NEAR(dot(gap, v) / std::sqrt(dot(v, v)), 0.0, 1e-9);
    }
}

}  // namespace
