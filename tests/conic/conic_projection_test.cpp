// Projections onto conics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "conic_frames.hpp"
#include "geokern/conic.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using conictest::conic;
using conictest::dist;
using conictest::dist2;
using conictest::kHalfPi;
using conictest::kPi;
using conictest::kTwoPi;
using conictest::local_of;
using conictest::point_at;
using conictest::random_conic;
using conictest::world_of;
using gktest::expect_point;
using gktest::TraceEntry;
using gktest::TraceLog;

// Quiet NaN fed in as a coordinate. Comparisons with it are false, so a range test written as
// "reject if too large" lets it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Golden-section search for the minimum of g on [lo, hi].
template <class G>
double golden_min(G g, double lo, double hi) {
    // dense_min builds brackets by walking from start along sweep, so for a negative sweep they
    // arrive with lo above hi. Without the swap x1 and x2 would trade sides and the shrinking step
    // would drop the wrong part.
    if (lo > hi) std::swap(lo, hi);
    // The ratio satisfies r * r = 1 - r, which lets one interior point serve again after each
    // shrink. On [0, 1] the points are 0.382 and 0.618; when hi moves to 0.618 the new x2 must be
    // 0.618 * 0.618 = 0.382, the old x1. Each step therefore needs one new call of g.
    const double r = 0.6180339887498949;
    double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
    double f1 = g(x1), f2 = g(x2);
    // A fixed count in place of a tolerance: 0.618^200 is about 1e-42, so the bracket shrinks
    // until rounding stops it, whatever its initial width.
    for (int it = 0; it < 200; ++it) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = g(x1);
        } else {
            // Ties land here too and discard the left part. The value is still right as long as g
            // has a single minimum in the bracket, which is why dense_min hands over only the two
            // sample steps around one low sample.
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = g(x2);
        }
    }
    // Returns the value of g, not where it was reached. The ends of the bracket are never
    // evaluated here; dense_min has already sampled them.
    return std::min(f1, f2);
}

// Smallest value of g over [start, start + sweep]: n samples, each local
// minimum among them refined by golden-section search on its bracket.
template <class G>
double dense_min(G g, double start, double sweep, int n, double *best_sample = nullptr) {
    // n + 1 values for n steps, so that both start and start + sweep are sampled. The nearest
    // point of an arc is often one of its ends.
    std::vector<double> v(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) v[static_cast<size_t>(i)] = g(start + sweep * i / n);
    // Starting from the best raw sample means the refinement can only lower the result, and a
    // minimum exactly at an end of the arc is kept even though golden_min never evaluates the end
    // itself.
    double bd = *std::min_element(v.begin(), v.end());
    // Stored before the refinement below, so the caller gets the plain sampled minimum here and
    // the refined one as the return value.
    if (best_sample != nullptr) *best_sample = bd;
    for (int i = 0; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Skips a sample with a strictly lower neighbour. Equal neighbours do not disqualify it,
        // so a flat stretch is refined sample by sample and not missed. The tests on i come first
        // to keep the index inside v, and leave each end with a single neighbour to beat.
        if ((i > 0 && v[k - 1] < v[k]) || (i < n && v[k + 1] < v[k])) continue;
        // The bracket reaches one step to either side and is clamped at the ends of the range. For
        // i = 0 it runs from start to start + sweep / n, so the search cannot slide off the arc to
        // a closer point of the full ellipse.
        const double lo = start + sweep * std::max(0, i - 1) / n;
        const double hi = start + sweep * std::min(n, i + 1) / n;
        bd = std::min(bd, golden_min(g, lo, hi));
    }
    return bd;
}

// Smallest distance from p to the arc (start, sweep) of c.
double arc_distance_oracle(const ConicRec &c, const Point3 &p, double start, double sweep, int n,
                           double *best_sample = nullptr) {
    // Uses only point_at and dist from the test geometry, so its answer does not depend on the
    // code under test. With n = 10000 over a whole turn the samples are about 6.3e-4 radians apart
    // before refinement. A negative sweep is allowed.
    return dense_min([&](double t) { return dist(point_at(c, t), p); }, start, sweep, n, best_sample);
}

// How far the local point q is from the ellipse (a, b), as |x^2/a^2 + y^2/b^2 - 1|.
double off_ellipse(const ConicRec &c, const Point3 &world) {
    // The value is relative to the size of the ellipse: a point scaled outward by 1 + d gives
    // about 2d. Both semi-axes must be nonzero, and the local z does not enter the result.
    const Point3 q = local_of(c, world);
    return std::fabs(q.x * q.x / (c.semi_axis1 * c.semi_axis1) + q.y * q.y / (c.semi_axis2 * c.semi_axis2) - 1.0);
}

// ---- MAptelroots ----

TEST(MAptelroots, OnTheLocalXAxisGivesTheVerticesFirst) {
    const ConicRec e = conic(2.0, 1.0);
    const Point3 p{0.5, 0.0, 0.0};
    Point3 cand[GK_MAPTELROOTS_CANDIDATES];
    int16_t n = 0;
    StatusWord st = 0;
    ASSERT_EQ(MAptelroots(&st, &p, &e, &n, cand), 1);
    EXPECT_EQ(st, MASUCC);
    ASSERT_EQ(n, 4);
    // The order is part of what is checked: the vertex on the positive x side first, then its
    // opposite, then the off-axis pair with positive y before negative y.
    expect_point(cand[0], {2.0, 0.0, 0.0});
    expect_point(cand[1], {-2.0, 0.0, 0.0});
    // x = X a^2 / (a^2 - b^2) = 0.5 * 4 / 3 lies inside: a pair of feet off the axis.
    const double xc = 2.0 / 3.0;
    // From x^2/4 + y^2 = 1 with x = 2/3: y = sqrt(1 - 1/9), about 0.943.
    const double yc = std::sqrt(1.0 - xc * xc / 4.0);
    expect_point(cand[2], {xc, yc, 0.0}, 1e-15);
    expect_point(cand[3], {xc, -yc, 0.0}, 1e-15);
}

// Every pair holds a true foot of a normal: a point of the ellipse where
// p - q is parallel to the ellipse's normal (x / a^2, y / b^2).
TEST(MAptelroots, EachPairHoldsAFootOfANormal) {
    // The fixed seed gives the same engine sequence on each run, so a failing k can be reproduced.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const ConicRec e = conic(3.0, 1.2);
    for (int k = 0; k < 200; ++k) {
        // z is random as well, yet the checks below use only x and y. The ellipse lies in the
        // plane z = 0 with its default frame, and moving p along the plane's normal does not move
        // the feet.
        const Point3 p{u(rng), u(rng), u(rng)};
        Point3 cand[GK_MAPTELROOTS_CANDIDATES];
        int16_t n = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAptelroots(&st, &p, &e, &n, cand), 1);
        // Candidates come in pairs, one pair for each root, so the count must be even. This has to
        // be an ASSERT because n bounds the loops over cand.
        ASSERT_TRUE(n >= 2 && n <= 8 && n % 2 == 0) << n;
        for (int i = 0; i < n; i += 2) {
            // Holds the smaller residual of the two candidates of a pair. Both must lie on the
            // ellipse, but only one has to be a foot, as the other may be its mirror image.
            double best = 1e300;
            for (int j = i; j < i + 2; ++j) {
                const Point3 &q = cand[j];
                EXPECT_NEAR(q.x * q.x / 9.0 + q.y * q.y / 1.44, 1.0, 1e-12);
                const double nx = q.x / 9.0, ny = q.y / 1.44;
                // Cross product of p - q with the normal at q. Divided by the normal's length it
                // is the distance in the plane from p to the normal line through q. At the vertex
                // q = (3, 0) the normal is (1/3, 0) and the quotient is |p.y|, which is zero just
                // when p is on the x axis.
                const double cr = (p.x - q.x) * ny - (p.y - q.y) * nx;
                best = std::min(best, std::fabs(cr) / std::hypot(nx, ny));
            }
            EXPECT_LT(best, 1e-9) << "pair " << i << " of point " << p.x << ", " << p.y;
        }
    }
}

// A refusal has four visible effects that must agree: a zero result, MAFAIL in the status word, a
// candidate count reset to 0, and one trace entry under the routine's own name.
TEST(MAptelroots, RefusesAZeroEllipseAndNaN) {
    struct Case {
        const char *name;
        ConicRec e;
        Point3 p;
    } cases[] = {
        {"zero ellipse", conic(0.0, 0.0), {1.0, 2.0, 0.0}},
        {"NaN point", conic(2.0, 1.0), {kNaN, 1.0, 0.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        Point3 cand[GK_MAPTELROOTS_CANDIDATES];
        // Starts at a value that is not the expected one, so the check for 0 passes only if the
        // routine writes the count.
        int16_t n = 5;
        StatusWord st = 0;
        EXPECT_EQ(MAptelroots(&st, &c.p, &c.e, &n, cand), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAptelroots"}}));
    }
}

// ---- MAptelproj ----

TEST(MAptelproj, Table) {
    // The result is 0 with n = -1 when all points of a circle are equally near; sol[0] then still
    // holds one of them, the point at angle 0. Ties between two points give n = 2: from (0.75, 0)
    // on the 2 by 1 ellipse, x = 0.75 * 4 / 3 = 1 and y = sqrt(1 - 1/4). With one semi-axis zero
    // the conic is a segment and the coordinate along it is clamped, as 5 to 3 in the x segment
    // case.
    struct Case {
        const char *name;
        ConicRec e;
        Point3 p;
        StatusWord status;
        int16_t result;
        int16_t n;
        Point3 sol[2];
    } cases[] = {
        {"circle", conic(1.0, 1.0), {3.0, 4.0, 0.0}, MASUCC, 1, 1, {{0.6, 0.8, 0.0}}},
        {"circle, axis", conic(1.0, 1.0), {0.0, 0.0, 5.0}, MAINFSOLN, 0, -1, {{1.0, 0.0, 0.0}}},
        {"nearly a circle", conic(1.0, 1.0 + 1e-15), {0.0, 0.0, 1.0}, MAINFSOLN, 0, -1, {{1.0, 0.0, 0.0}}},
        {"zero circle", conic(0.0, 0.0, {1.0, 2.0, 3.0}), {5.0, 5.0, 5.0}, MADGNRT, 1, 1, {{1.0, 2.0, 3.0}}},
        {"ellipse centre", conic(2.0, 1.0), {0.0, 0.0, 0.0}, MASUCC, 1, 2, {{0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}}},
        {"ellipse, x axis outside", conic(2.0, 1.0), {3.0, 0.0, 0.0}, MASUCC, 1, 1, {{2.0, 0.0, 0.0}}},
        {"ellipse, y axis outside", conic(2.0, 1.0), {0.0, -4.0, 1.0}, MASUCC, 1, 1, {{0.0, -1.0, 0.0}}},
        {"ellipse, x axis inside: mirror pair",
         conic(2.0, 1.0),
         {0.75, 0.0, 0.0},
         MASUCC,
         1,
         2,
         {{1.0, std::sqrt(0.75), 0.0}, {1.0, -std::sqrt(0.75), 0.0}}},
        {"collapsed to y segment", conic(0.0, 2.0, {1.0, 0.0, 0.0}), {4.0, 1.5, 0.0}, MADGNRT, 1, 1, {{1.0, 1.5, 0.0}}},
        {"collapsed to x segment", conic(3.0, 0.0), {5.0, 1.0, 0.0}, MADGNRT, 1, 1, {{3.0, 0.0, 0.0}}},
        {"NaN", conic(2.0, 1.0), {kNaN, 0.0, 0.0}, MAFAIL, 0, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        // Sentinels make it visible whether the routine wrote to a slot it did not report.
        Point3 sol[2] = {gktest::kSentinelPt, gktest::kSentinelPt};
        int16_t n = 7;
        StatusWord st = 0;
        EXPECT_EQ(MAptelproj(&st, &c.p, &c.e, &n, sol), c.result);
        EXPECT_EQ(st, c.status);
        // ASSERT and not EXPECT, because n bounds the loop over the two-element arrays below.
        ASSERT_EQ(n, c.n);
        // The number of slots to compare: n when positive, one when n is -1 since a representative
        // point is still delivered, and none when n is 0, as in the NaN case.
        for (int i = 0; i < std::max<int>(n, n < 0 ? 1 : 0); ++i) expect_point(sol[i], c.sol[i], 1e-14);
        if (n < 2) gktest::expect_untouched(sol[1]);
        // The expected trace follows the status: no entry if GK_STATUS_OK accepts it, otherwise
        // exactly one.
        EXPECT_EQ(log.count(), GK_STATUS_OK(c.status) ? 0 : 1);
    }
}

// The nearest point is never farther than the best of 10 000 samples and its
// distance agrees with the refined true minimum to 1e-12 relative.
TEST(MAptelproj, NeverFartherThanDenseSamples) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 300; ++k) {
        const ConicRec e = random_conic(rng);
        // Points inside, near and far outside, some close to the plane.
        const double reach = (k % 3 == 0 ? 0.8 : k % 3 == 1 ? 2.0 : 20.0) * std::max(e.semi_axis1, e.semi_axis2);
        // Even k multiplies z by 0 and puts the point in the conic's plane; odd k lifts it by up
        // to 3. Since k % 3 sets the reach independently, the 300 rounds cover all six
        // combinations.
        const Point3 ql{reach * u(rng), reach * u(rng), (k % 2 == 0 ? 0.0 : 3.0) * u(rng)};
        const Point3 P = world_of(e, ql);
        Point3 sol[2];
        int16_t n = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAptelproj(&st, &P, &e, &n, sol), 1);
        ASSERT_EQ(st, MASUCC);
        // Two equally near feet need an exactly symmetric point, which the seeded random
        // placements do not produce; the Table test covers those.
        ASSERT_EQ(n, 1);
        double sampled = 0.0;
        const double truth = arc_distance_oracle(e, P, 0.0, kTwoPi, 10000, &sampled);
        const double got = dist(sol[0], P);
        // A one-sided bound against the raw samples. The factor allows for relative rounding, and
        // the added 1e-14 matters when P lies almost on the ellipse and the distance itself is
        // close to zero.
        EXPECT_LE(got, sampled * (1.0 + 1e-12) + 1e-14);
        // Two-sided, so a distance that is too small fails as well. The tolerance is relative
        // above a distance of 1 and absolute below it.
        EXPECT_NEAR(got, truth, 1e-12 * std::max(truth, 1.0));
        // Needed beside the distance checks: a point off the curve could happen to have the right
        // distance from P.
        EXPECT_LT(off_ellipse(e, sol[0]), 1e-12);
    }
}

// Conics of any size: the answer scales with the conic, even where squared
// distances in world units would overflow or underflow.
TEST(ConicProjections, AnswersScaleWithTheConic) {
    // The problem is solved once at ordinary size; want[0] is then the reference for each scaled
    // copy.
    const Point3 P{3.0, 0.5, 0.0};
    Point3 want[2];
    int16_t n = 0;
    StatusWord st = 0;
    const ConicRec unit_ellipse = conic(2.0, 1.0);
    ASSERT_EQ(MAptelproj(&st, &P, &unit_ellipse, &n, want), 1);
    // The outer scales cannot be squared: 1e300 squared overflows and 1e-300 squared becomes 0. At
    // 1e160 the square, 1e320, is already past the double limit of about 1.8e308, and at 1e-160 it
    // is 1e-320, a subnormal with few digits left. The coordinates themselves stay representable.
    for (double sc : {1e-300, 1e-160, 1e160, 1e300}) {
        SCOPED_TRACE(sc);
        const Point3 Ps{P.x * sc, P.y * sc, 0.0};
        Point3 sol[2];
        const ConicRec e = conic(2.0 * sc, 1.0 * sc);
        ASSERT_EQ(MAptelproj(&st, &Ps, &e, &n, sol), 1);
        ASSERT_EQ(n, 1);
        // Scaled back before comparing, because an absolute tolerance of 1e-12 would accept
        // anything at 1e-300 and almost nothing at 1e300.
        expect_point({sol[0].x / sc, sol[0].y / sc, 0.0}, want[0], 1e-12);
        // A partial ellipse arc that holds the foot, and a circular quarter
        // whose nearer end is its start.
        const ConicRec ell_arc = conic(2.0 * sc, 1.0 * sc, {0.0, 0.0, 0.0}, 0.0, kHalfPi);
        // P has positive x and y, so its foot is in the first quadrant and the quarter arc must
        // give the same point as the whole ellipse.
        ASSERT_EQ(MAptarproj(&st, &Ps, &ell_arc, &n, sol), 1);
        ASSERT_EQ(n, 1);
        expect_point({sol[0].x / sc, sol[0].y / sc, 0.0}, want[0], 1e-12);
        const ConicRec quarter = conic(sc, sc, {0.0, 0.0, 0.0}, 0.0, kHalfPi);
        // Seen from the centre, Q is at about -18 degrees, outside the arc from 0 to 90, so the
        // ends decide. In units of sc the squared distances are 4 + 1 = 5 to (1, 0) and 9 + 4 = 13
        // to (0, 1); comparing such squares directly would overflow at the large scales.
        const Point3 Q{3.0 * sc, -1.0 * sc, 0.0};
        ASSERT_EQ(MAptarproj(&st, &Q, &quarter, &n, sol), 1);
        ASSERT_EQ(n, 1);
        expect_point({sol[0].x / sc, sol[0].y / sc, 0.0}, {1.0, 0.0, 0.0}, 1e-12);
    }
}

// The whole-ellipse routines read only the first 21 doubles of the record:
// a caller may hand them a block of that size.
TEST(ConicProjections, WholeEllipseRoutinesReadOnly21Doubles) {
    const ConicRec e = conic(2.0, 1.0, {0.5, -0.5, 1.0});
    // Two semi-axes, three centre coordinates and sixteen orientation entries make 21 doubles; the
    // start and sweep angles are left out. With a block of exactly this size, a read of either
    // angle runs past the allocation, where a memory checker can report it.
    double *block = static_cast<double *>(std::malloc(21 * sizeof(double)));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, &e, 21 * sizeof(double));
    const ConicRec *short_rec = reinterpret_cast<const ConicRec *>(block);
    const Point3 P{0.5, -0.5, 1.0};  // the centre: two solutions
    Point3 sol[2];
    int16_t n = 0;
    StatusWord st = 0;
    EXPECT_EQ(MAptelproj(&st, &P, short_rec, &n, sol), 1);
    EXPECT_EQ(n, 2);
    expect_point(sol[0], {0.5, 0.5, 1.0}, 1e-15);
    // The line is y = 2.5 in the plane z = 1, which is 3 above the centre in local y. The nearest
    // ellipse point is the local (0, 1), in world coordinates (0.5, 0.5, 1).
    Point3 s{-5.0, 2.5, 1.0}, t{5.0, 2.5, 1.0};
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = 0, nmax = 0;
    EXPECT_EQ(MAlnelextrema(&st, &line, short_rec, lmin, lmax, par, emin, emax, &nmin, &nmax), 1);
    expect_point(emin[0], {0.5, 0.5, 1.0}, 1e-12);
    Point3 lp[2], ep[2];
    double tp[2];
    EXPECT_EQ(MAlnelproj(&st, &line, short_rec, lp, ep, tp, &n), 1);
    EXPECT_EQ(n, 1);
    expect_point(ep[0], {0.5, 0.5, 1.0}, 1e-12);
    std::free(block);
}

// ---- MAptarproj ----

TEST(MAptarproj, Table) {
    // Both quarters run from (a, 0) to (0, b). A foot outside them leaves the choice to the ends:
    // from (0.5, -3) the squared distances on the ellipse are 11.25 to (2, 0) and 16.25 to (0, 1).
    // From (-1, -1) both ends of the circle are at 5, so both are returned, start first. A zero
    // sweep leaves the single point at the start angle, reported as MADGNRT with a true result.
    ConicRec quarter = conic(1.0, 1.0, {0.0, 0.0, 0.0}, 0.0, kHalfPi);
    ConicRec ell_quarter = conic(2.0, 1.0, {0.0, 0.0, 0.0}, 0.0, kHalfPi);
    struct Case {
        const char *name;
        ConicRec arc;
        Point3 p;
        StatusWord status;
        int16_t result;
        int16_t n;
        Point3 sol[2];
    } cases[] = {
        {"circle, on the arc", quarter, {2.0, 2.0, 0.0}, MASUCC, 1, 1, {{std::sqrt(0.5), std::sqrt(0.5), 0.0}}},
        {"circle, off the arc: nearer end", quarter, {3.0, -1.0, 0.0}, MASUCC, 1, 1, {{1.0, 0.0, 0.0}}},
        {"circle, equidistant ends", quarter, {-1.0, -1.0, 0.0}, MASUCC, 1, 2, {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}},
        {"circle, on the axis", quarter, {0.0, 0.0, 2.0}, MAINFSOLN, 0, -1, {{1.0, 0.0, 0.0}}},
        {"ellipse, off the arc: nearer end", ell_quarter, {0.5, -3.0, 0.0}, MASUCC, 1, 1, {{2.0, 0.0, 0.0}}},
        {"ellipse, foot on the arc", ell_quarter, {0.0, 3.0, 0.0}, MASUCC, 1, 1, {{0.0, 1.0, 0.0}}},
        {"ellipse, a whole turn from angle 1: both minor vertices", conic(2.0, 1.0, {0.0, 0.0, 0.0}, 1.0, kTwoPi),
         {0.0, 0.0, 0.0}, MASUCC, 1, 2, {{0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}}},
        {"zero sweep", conic(1.0, 1.0, {0.0, 0.0, 0.0}, kHalfPi, 0.0), {5.0, 0.0, 0.0}, MADGNRT, 1, 1,
         {{0.0, 1.0, 0.0}}},
        {"collapsed", conic(0.0, 2.0, {0.0, 0.0, 0.0}, 0.0, kHalfPi), {1.0, 5.0, 0.0}, MADGNRT, 1, 1,
         {{0.0, 2.0, 0.0}}},
        {"collapsed to its centre", conic(0.0, 0.0, {1.0, 1.0, 1.0}, 0.0, 1.0), {1.0, 5.0, 0.0}, MADGNRT, 1, 1,
         {{1.0, 1.0, 1.0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        Point3 sol[2] = {gktest::kSentinelPt, gktest::kSentinelPt};
        int16_t n = 7;
        StatusWord st = 0;
        EXPECT_EQ(MAptarproj(&st, &c.p, &c.arc, &n, sol), c.result);
        EXPECT_EQ(st, c.status);
        ASSERT_EQ(n, c.n);
        // At least one slot is compared, since no case here expects n = 0 and the n = -1 case
        // still delivers a point.
        for (int i = 0; i < std::max<int>(n, 1); ++i) expect_point(sol[i], c.sol[i], 1e-14);
        if (n < 2) gktest::expect_untouched(sol[1]);
        if (c.status == MAINFSOLN) {
            // The order shows the call chain: MAptarproj asks MAptelproj first, which records its
            // own status, and then adds an entry under its own name. A change to either routine's
            // tracing shows up here.
            EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAINFSOLN, "MAptelproj"}, {MAINFSOLN, "MAptarproj"}}));
        } else {
            // The degenerate arcs belong here too: MADGNRT comes with a true result and must leave
            // no trace entry.
            EXPECT_EQ(log.count(), 0);
        }
    }
}

// Against dense sampling of the arc itself, for arcs of either direction on
// ellipses and circles.
TEST(MAptarproj, NeverFartherThanDenseSamplesOfTheArc) {
    std::mt19937_64 rng(17);
    // Start angles spread over more than three turns and sweeps of both signs mean that deciding
    // whether a foot lies on the arc has to work modulo a full turn and in both directions.
    std::uniform_real_distribution<double> u(-1.0, 1.0), ang(-10.0, 10.0), sw(-kTwoPi, kTwoPi);
    for (int k = 0; k < 300; ++k) {
        ConicRec arc = random_conic(rng);
        // Makes every fourth arc a circle by copying one semi-axis exactly, which two independent
        // random draws would not give.
        if (k % 4 == 0) arc.semi_axis2 = arc.semi_axis1;
        arc.start_angle = ang(rng);
        arc.sweep_angle = sw(rng);
        const double reach = 3.0 * std::max(arc.semi_axis1, arc.semi_axis2);
        const Point3 P = world_of(arc, {reach * u(rng), reach * u(rng), u(rng)});
        Point3 sol[2];
        int16_t n = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAptarproj(&st, &P, &arc, &n, sol), 1);
        ASSERT_EQ(st, MASUCC);
        ASSERT_GE(n, 1);
        const double truth = arc_distance_oracle(arc, P, arc.start_angle, arc.sweep_angle, 10000);
        // If two solutions are returned, each must reach the true minimum, not just the first.
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(dist(sol[i], P), truth, 1e-11 * std::max(truth, 1.0)) << k;
            EXPECT_LT(off_ellipse(arc, sol[i]), 1e-12);
        }
    }
}

// ---- MAlnelextrema, MAlnelproj ----

TEST(MAlnelextrema, LineAboveTheEllipse) {
    const ConicRec e = conic(2.0, 1.0);
    Point3 s{-5.0, 3.0, 0.0}, t{5.0, 3.0, 0.0};
    // LineRec holds pointers to its end points, so s and t have to stay alive and in place as long
    // as the line is used.
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = 0, nmax = 0;
    StatusWord st = 0;
    ASSERT_EQ(MAlnelextrema(&st, &line, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 1);
    EXPECT_EQ(st, MASUCC);
    ASSERT_GE(nmin, 1);
    ASSERT_GE(nmax, 1);
    expect_point(emin[0], {0.0, 1.0, 0.0}, 1e-12);
    expect_point(lmin[0], {0.0, 3.0, 0.0}, 1e-12);
    // The parameter is a fraction of the way from start to end: x = 0 between -5 and 5 gives 5 /
    // 10.
    EXPECT_NEAR(par[0], 0.5, 1e-12);
    expect_point(emax[0], {0.0, -1.0, 0.0}, 1e-12);
    expect_point(lmax[0], {0.0, 3.0, 0.0}, 1e-12);
    // Parameters of the minima and maxima share one array without a gap: the nmin minima first,
    // then the maxima. The first maximum is therefore at par[nmin], not at a fixed index.
    EXPECT_NEAR(par[nmin], 0.5, 1e-12);

    Point3 lp[2], ep[2];
    double tp[2];
    int16_t n = 0;
    ASSERT_EQ(MAlnelproj(&st, &line, &e, lp, ep, tp, &n), 1);
    EXPECT_EQ(st, MASUCC);
    ASSERT_EQ(n, 1);
    expect_point(ep[0], {0.0, 1.0, 0.0}, 1e-12);
    expect_point(lp[0], {0.0, 3.0, 0.0}, 1e-12);
}

// Distance from an ellipse point to the line, minimised and maximised over
// dense samples of the ellipse refined by golden-section search.
void dense_line_extrema(const ConicRec &e, const LineRec &ln, double *lo, double *hi) {
    // The direction is left unnormalised and dd is its squared length, so the s computed below is
    // a fraction of the segment from start to end, and may fall outside 0 to 1 because the line is
    // unbounded. The two ends must differ, or dd is zero.
    const Point3 d{ln.end->x - ln.start->x, ln.end->y - ln.start->y, ln.end->z - ln.start->z};
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    auto f = [&](double t) {
        const Point3 q = point_at(e, t);
        const Point3 w{q.x - ln.start->x, q.y - ln.start->y, q.z - ln.start->z};
        const double s = (w.x * d.x + w.y * d.y + w.z * d.z) / dd;
        return std::sqrt(dist2(q, {ln.start->x + s * d.x, ln.start->y + s * d.y, ln.start->z + s * d.z}));
    };
    *lo = dense_min(f, 0.0, kTwoPi, 20000);
    *hi = -dense_min([&](double t) { return -f(t); }, 0.0, kTwoPi, 20000);
}

// The minimum and maximum distances agree with a dense search, for lines in
// the ellipse's plane and skew lines, and the pairs are feet on the line.
TEST(MAlnelextrema, AgreesWithDenseSearch) {
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 200; ++k) {
        const ConicRec e = random_conic(rng);
        const double r = 2.5 * std::max(e.semi_axis1, e.semi_axis2);
        // For even k both end points lie in the ellipse's plane, where the line may cross it and
        // the minimum is 0; odd k gives skew lines.
        const double z = k % 2 == 0 ? 0.0 : 1.0;
        Point3 s = world_of(e, {r * u(rng), r * u(rng), z * u(rng)});
        Point3 t = world_of(e, {r * u(rng), r * u(rng), z * u(rng)});
        const LineRec line{&s, &t};
        Point3 lmin[2], lmax[2], emin[2], emax[2];
        double par[4];
        int16_t nmin = 0, nmax = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAlnelextrema(&st, &line, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 1) << k;
        ASSERT_GE(nmin, 1);
        ASSERT_GE(nmax, 1);
        double lo = 0.0, hi = 0.0;
        // The maximum comes from the same search run on the negated distance, so both bounds have
        // the same accuracy.
        dense_line_extrema(e, line, &lo, &hi);
        // The tolerances below are multiplied by the larger semi-axis, so that big and small
        // ellipses are held to the same relative error.
        const double scale = std::max(e.semi_axis1, e.semi_axis2);
        EXPECT_NEAR(dist(lmin[0], emin[0]), lo, 1e-9 * scale) << k;
        EXPECT_NEAR(dist(lmax[0], emax[0]), hi, 1e-9 * scale) << k;
        for (int i = 0; i < nmin; ++i) {
            EXPECT_LT(off_ellipse(e, emin[i]), 1e-10);
            // Rebuilds the point from the parameter, tying par[i] and lmin[i] to each other as
            // well as to the line.
            const Point3 on{s.x + par[i] * (t.x - s.x), s.y + par[i] * (t.y - s.y), s.z + par[i] * (t.z - s.z)};
            expect_point(lmin[i], on, 1e-9 * scale);
        }
    }
}

// A degenerate ellipse gives a zero result with MAINVALID, yet the nearest pair is still filled in
// and counted. MAlnelproj depends on that pair, so a zero result here does not mean that the
// outputs are empty.
TEST(MAlnelextrema, DegenerateEllipsesAndLines) {
    TraceLog log;
    Point3 s{0.0, 3.0, 0.0}, t{1.0, 3.0, 0.0};
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = 0, nmax = 0;
    StatusWord st = 0;

    const ConicRec point = conic(0.0, 0.0, {2.0, 0.0, 0.0});
    EXPECT_EQ(MAlnelextrema(&st, &line, &point, lmin, lmax, par, emin, emax, &nmin, &nmax), 0);
    EXPECT_EQ(st, MAINVALID);
    ASSERT_EQ(nmin, 1);
    EXPECT_EQ(nmax, 0);
    expect_point(emin[0], {2.0, 0.0, 0.0});
    expect_point(lmin[0], {2.0, 3.0, 0.0});
    // The line runs from x = 0 to x = 1 and the foot is at x = 2, so the parameter is 2: the line
    // is not cut off at its end points.
    EXPECT_EQ(par[0], 2.0);

    const ConicRec seg = conic(0.0, 2.0);
    EXPECT_EQ(MAlnelextrema(&st, &line, &seg, lmin, lmax, par, emin, emax, &nmin, &nmax), 0);
    EXPECT_EQ(st, MAINVALID);
    ASSERT_EQ(nmin, 1);
    expect_point(emin[0], {0.0, 2.0, 0.0}, 1e-15);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAINVALID, "MAlnelextrema"}, {MAINVALID, "MAlnelextrema"}}));

    // MAlnelproj turns the degenerate ellipse into MADGNRT with a true result.
    Point3 lp[2], ep[2];
    double tp[2];
    int16_t n = 0;
    // Drops the two entries already checked, leaving only what the MAlnelproj call records.
    log.clear();
    EXPECT_EQ(MAlnelproj(&st, &line, &seg, lp, ep, tp, &n), 1);
    EXPECT_EQ(st, MADGNRT);
    ASSERT_EQ(n, 1);
    expect_point(ep[0], {0.0, 2.0, 0.0}, 1e-15);
    expect_point(lp[0], {0.0, 3.0, 0.0}, 1e-15);
    // The one entry comes from the inner MAlnelextrema call; MAlnelproj itself adds none when it
    // turns the status into MADGNRT.
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAINVALID, "MAlnelextrema"}}));

    // A line of zero length at the centre of an ellipse: both minor vertices.
    Point3 c0{0.0, 0.0, 0.0};
    const LineRec dot{&c0, &c0};
    const ConicRec e = conic(2.0, 1.0);
    EXPECT_EQ(MAlnelextrema(&st, &dot, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 1);
    EXPECT_EQ(st, MADGNRT);
    // The two vertices at distance 1 are tied, so both are returned. A line of zero length has no
    // direction to measure along, and its parameter is reported as 0.
    ASSERT_EQ(nmin, 2);
    EXPECT_EQ(nmax, 0);
    expect_point(emin[0], {0.0, 1.0, 0.0});
    expect_point(emin[1], {0.0, -1.0, 0.0});
    expect_point(lmin[1], c0);
    EXPECT_EQ(par[1], 0.0);
}

// A line through a circle's axis comes to no extremum: MAPARALLEL, a result
// that still lies on the circle.
// A line the search finds parallel but for which no stand-in point is
// usable (a record far outside the invariants: a negative semi-axis and a
// degenerate orientation with an entry of 1e154) fails with MAFAIL; it never
// answers true without a minimum.
TEST(MAlnelextrema, ParallelWithoutCandidatesFails) {
    ConicRec e{};
    const double rec[21] = {100, -0.25, -0.25, 9.5, -0.25, -0.25, -0.25, 1e154, 0, 29.25, 2.2250738585072014e-308,
                            0,   0,     0,     0,   0,     0,     0,     0,     0, 1};
    // Fills the semi-axes, centre and orientation in one copy; the two angles keep the zeros from
    // the initialiser. The entry 1e154 squares to 1e308, just under the largest double, so sums of
    // a few such squares can overflow.
    std::memcpy(&e, rec, sizeof rec);
    Point3 s{1e-300, 1e-300, 2.2250738585072014e-308}, t{-12.5, 2.2250738585072014e-308, 3.1415926535897931};
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = -1, nmax = -1;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAlnelextrema(&st, &line, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(nmin, 0);
    EXPECT_EQ(nmax, 0);
    // Only the last entry is fixed, so steps before the final failure may record entries of their
    // own.
    ASSERT_GE(log.count(), 1);
    EXPECT_EQ(log.entries().back(), (TraceEntry{MAFAIL, "MAlnelextrema"}));
}

// Each point of the circle is 1.5 from the line, so there is no isolated minimum. The result is
// still true, with a point standing in; only its distance is compared, as the choice of point on
// the circle is left open.
TEST(MAlnelextrema, LineAlongTheAxisOfACircle) {
    const ConicRec e = conic(1.5, 1.5, {1.0, 1.0, 0.0});
    Point3 s{1.0, 1.0, -1.0}, t{1.0, 1.0, 2.0};
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = 0, nmax = 0;
    StatusWord st = 0;
    EXPECT_EQ(MAlnelextrema(&st, &line, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 1);
    EXPECT_EQ(st, MAPARALLEL);
    ASSERT_GE(nmin, 1);
    EXPECT_NEAR(dist(emin[0], lmin[0]), 1.5, 1e-14);
}

// A line so far away that the quartic overflows has no usable candidate:
// MAFAIL, not the stand-ins of a line that comes to no extremum.
TEST(MAlnelextrema, LineBeyondTheRangeOfTheQuarticFails) {
    const ConicRec e = conic(2.0, 1.0);
    // The square of 1e160 overflows. This differs from the scaling test, where the ellipse grows
    // with the point: here the line is 1e160 away from an ellipse of size 2, so dividing by the
    // ellipse's size does not help.
    Point3 s{-1.0, 1e160, 0.3}, t{1.0, 1e160, 0.1};
    const LineRec line{&s, &t};
    Point3 lmin[2], lmax[2], emin[2], emax[2];
    double par[4];
    int16_t nmin = 5, nmax = 5;
    StatusWord st = 0;
    TraceLog log;
    EXPECT_EQ(MAlnelextrema(&st, &line, &e, lmin, lmax, par, emin, emax, &nmin, &nmax), 0);
    EXPECT_EQ(st, MAFAIL);
    EXPECT_EQ(nmin, 0);
    EXPECT_EQ(nmax, 0);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAFAIL, "MAlnelextrema"}}));
}

// The line y = 0.5 meets the ellipse at x = 2 * sqrt(1 - 0.25), about 1.732, on either side. Both
// crossings have distance 0 and must both be reported.
TEST(MAlnelproj, TwoCrossingsStayTogether) {
    const ConicRec e = conic(2.0, 1.0);
    Point3 s{-5.0, 0.5, 0.0}, t{5.0, 0.5, 0.0};
    const LineRec line{&s, &t};
    Point3 lp[2], ep[2];
    double tp[2];
    int16_t n = 0;
    StatusWord st = 0;
    ASSERT_EQ(MAlnelproj(&st, &line, &e, lp, ep, tp, &n), 1);
    EXPECT_EQ(st, MASUCC);
    ASSERT_EQ(n, 2);
    const double x = 2.0 * std::sqrt(0.75);
    // The order of the two crossings is left open: the first may be on either side, and the second
    // must then be its mirror image.
    EXPECT_NEAR(std::fabs(ep[0].x), x, 1e-9);
    EXPECT_NEAR(ep[1].x, -ep[0].x, 1e-9);
    // Checks that slot i of both arrays describes the same crossing; swapping one array would
    // leave the points about 3.46 apart.
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(dist(lp[i], ep[i]), 0.0, 1e-9);
}

// ---- MAlnarproj ----

TEST(MAlnarproj, Table) {
    // For the line y = 3 the nearer point is the higher one. The arc from -0.5 to -1.5 is highest
    // at its start, y = -0.479. The arc from pi + 0.3 to 2 pi - 0.3 has both ends at y = -sin(0.3)
    // and dips between them, so both ends are returned. The second line, x = 3, meets an ellipse
    // collapsed to the segment from x = -2 to 2, whose nearest point is its end at 2.
    Point3 s{-5.0, 3.0, 0.0}, t{5.0, 3.0, 0.0};
    Point3 s2{3.0, -1.0, 0.0}, t2{3.0, 1.0, 0.0};
    struct Case {
        const char *name;
        ConicRec arc;
        LineRec line;
        StatusWord status;
        int16_t n;
        Point3 arc_pt[2];
        Point3 line_pt[2];
    } cases[] = {
        {"nearest point on the arc", conic(2.0, 1.0, {0.0, 0.0, 0.0}, 0.0, kPi), {&s, &t}, MASUCC, 1,
         {{0.0, 1.0, 0.0}}, {{0.0, 3.0, 0.0}}},
        {"nearest point off the arc: nearer end", conic(2.0, 1.0, {0.0, 0.0, 0.0}, -0.5, -1.0), {&s, &t}, MASUCC,
         1, {{2.0 * std::cos(0.5), std::sin(-0.5), 0.0}}, {{2.0 * std::cos(0.5), 3.0, 0.0}}},
        {"ends equally near", conic(1.0, 1.0, {0.0, 0.0, 0.0}, kPi + 0.3, kPi - 0.6), {&s, &t}, MASUCC, 2,
         {{-std::cos(0.3), -std::sin(0.3), 0.0}, {std::cos(0.3), -std::sin(0.3), 0.0}},
         {{-std::cos(0.3), 3.0, 0.0}, {std::cos(0.3), 3.0, 0.0}}},
        {"collapsed", conic(2.0, 0.0, {0.0, 0.0, 0.0}, 0.0, kTwoPi), {&s2, &t2}, MADGNRT, 1, {{2.0, 0.0, 0.0}},
         {{3.0, 0.0, 0.0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Point3 lp[2] = {gktest::kSentinelPt, gktest::kSentinelPt}, ap[2] = {gktest::kSentinelPt, gktest::kSentinelPt};
        double tp[2];
        int16_t n = 0;
        StatusWord st = 0;
        // There is no result column in the table because all cases, the collapsed one included,
        // answer 1.
        EXPECT_EQ(MAlnarproj(&st, &c.line, &c.arc, lp, ap, tp, &n), 1);
        EXPECT_EQ(st, c.status);
        ASSERT_EQ(n, c.n);
        for (int i = 0; i < n; ++i) {
            expect_point(ap[i], c.arc_pt[i], 1e-12);
            expect_point(lp[i], c.line_pt[i], 1e-12);
        }
        if (n < 2) gktest::expect_untouched(ap[1]);
    }
}

// Lines in the arc's plane that miss the ellipse: the nearest pair agrees
// with dense sampling of the arc.
TEST(MAlnarproj, AgreesWithDenseSamplesOfTheArc) {
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> u(-1.0, 1.0), ang(-7.0, 7.0), sw(-kTwoPi, kTwoPi);
    for (int k = 0; k < 200; ++k) {
        ConicRec arc = random_conic(rng);
        arc.start_angle = ang(rng);
        arc.sweep_angle = sw(rng);
        const double r = std::max(arc.semi_axis1, arc.semi_axis2);
        const double phi = ang(rng);
        // The line's distance from the centre is between 1.2 and 2.2 times the larger semi-axis,
        // so it cannot touch the ellipse and the nearest pair is never a crossing.
        const double off = r * (1.2 + std::fabs(u(rng)));
        const Point3 base{off * std::cos(phi), off * std::sin(phi), 0.0};
        Point3 s = world_of(arc, base);
        Point3 t = world_of(arc, {base.x - std::sin(phi), base.y + std::cos(phi), 0.0});
        const LineRec line{&s, &t};
        Point3 lp[2], ap[2];
        double tp[2];
        int16_t n = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAlnarproj(&st, &line, &arc, lp, ap, tp, &n), 1);
        ASSERT_GE(n, 1);
        // Distance to the line in the plane: along its unit normal (cos phi, sin phi).
        const double lo = dense_min(
            [&](double a) {
                const Point3 w = local_of(arc, point_at(arc, a));
                return std::fabs(off - (w.x * std::cos(phi) + w.y * std::sin(phi)));
            },
            arc.start_angle, arc.sweep_angle, 20000);
        // Only the first pair is measured against the sampled minimum. The tolerance grows with
        // the larger semi-axis r.
        EXPECT_NEAR(dist(lp[0], ap[0]), lo, 1e-9 * r) << k;
    }
}

// Lines in any direction: a skew line can have two local minima of distance
// to the ellipse, and the arc may hold the one that is not the ellipse's
// nearest.
TEST(MAlnarproj, SkewLinesAgreeWithDenseSamplesOfTheArc) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0), ang(-7.0, 7.0), sw(-kTwoPi, kTwoPi);
    for (int k = 0; k < 300; ++k) {
        ConicRec arc = random_conic(rng);
        arc.start_angle = ang(rng);
        arc.sweep_angle = sw(rng);
        const double r = 2.5 * std::max(arc.semi_axis1, arc.semi_axis2);
        Point3 s = world_of(arc, {r * u(rng), r * u(rng), r * u(rng)});
        Point3 t = world_of(arc, {r * u(rng), r * u(rng), r * u(rng)});
        const LineRec line{&s, &t};
        Point3 lp[2], ap[2];
        double tp[2];
        int16_t n = 0;
        StatusWord st = 0;
        ASSERT_EQ(MAlnarproj(&st, &line, &arc, lp, ap, tp, &n), 1);
        ASSERT_GE(n, 1);
        const Point3 d{t.x - s.x, t.y - s.y, t.z - s.z};
        // As in dense_line_extrema, dividing by the squared length gives the foot on the unbounded
        // line; f is not clamped to the segment from s to t.
        const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
        const double lo = dense_min(
            [&](double a) {
                const Point3 q = point_at(arc, a);
                const double f = ((q.x - s.x) * d.x + (q.y - s.y) * d.y + (q.z - s.z) * d.z) / dd;
                return dist(q, {s.x + f * d.x, s.y + f * d.y, s.z + f * d.z});
            },
            arc.start_angle, arc.sweep_angle, 20000);
        // Looser than the 1e-9 used for lines in the plane, and here r already includes the factor
        // 2.5.
        EXPECT_NEAR(dist(lp[0], ap[0]), lo, 1e-7 * r) << k;
        EXPECT_LT(off_ellipse(arc, ap[0]), 1e-10);
    }
}

// A line of zero length is a point: the arc's nearest point to it.
TEST(MAlnarproj, ZeroLengthLineIsAPoint) {
    const ConicRec arc = conic(3.0, 1.0, {0.0, 0.0, 0.0}, 0.2, 1.0);
    Point3 p{3.5, 1.5, 0.0};
    // Both ends point to the same p, which makes the direction exactly zero.
    const LineRec dot{&p, &p};
    Point3 lp[2], ap[2];
    double tp[2];
    int16_t n = 0;
    StatusWord st = 0;
    ASSERT_EQ(MAlnarproj(&st, &dot, &arc, lp, ap, tp, &n), 1);
    ASSERT_EQ(n, 1);
    // With the line reduced to p, the distance from a point to the arc serves as the reference.
    // The arc covers angles 0.2 to 1.2, so the ends are part of the search.
    const double truth = arc_distance_oracle(arc, p, arc.start_angle, arc.sweep_angle, 10000);
    EXPECT_NEAR(dist(ap[0], p), truth, 1e-9);
    expect_point(lp[0], p);
}

// Hostile values in any field give a defined answer: a true result never
// carries a solution that is not finite.
TEST(ConicProjections, HostileInputNeverAnswersWithNonFiniteSolutions) {
    // HUGE_VAL is infinity in IEEE arithmetic. The finite values 1e300 and 1e-300 pass a check for
    // finite input but overflow or vanish when squared.
    const double bad[] = {kNaN, HUGE_VAL, -HUGE_VAL, 1e300, 1e-300, 0.0};
    auto finite = [](const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (int field = 0; field < 8; ++field) {
        for (double v : bad) {
            SCOPED_TRACE(::testing::Message() << "field " << field << " value " << v);
            // Rebuilt for each value, so exactly one field is bad at a time and nothing carries
            // over from the round before.
            ConicRec c = conic(2.0, 1.0, {0.5, 0.5, 0.0}, 0.3, 2.0);
            Point3 P{3.0, 1.0, 0.5};
            Point3 s{-1.0, 2.0, 0.3}, t{1.0, 2.5, 0.2};
            switch (field) {
                case 0: c.semi_axis1 = v; break;
                case 1: c.semi_axis2 = v; break;
                case 2: c.centre.x = v; break;
                case 3: c.orientation[1] = v; break;
                case 4: P.y = v; break;
                case 5: t.x = v; break;
                case 6: c.start_angle = v; break;
                default: c.sweep_angle = v; break;
            }
            const LineRec line{&s, &t};
            Point3 sol[2], cand[8];
            int16_t n = 0;
            StatusWord st = 0;
            // A zero result is accepted whatever the outputs hold; the promise under test concerns
            // only answers reported as true. The same pattern is used for the five calls that
            // follow.
            if (MAptelroots(&st, &P, &c, &n, cand) != 0) {
                for (int i = 0; i < n; ++i) EXPECT_TRUE(finite(cand[i]));
            }
            if (MAptelproj(&st, &P, &c, &n, sol) != 0) {
                for (int i = 0; i < n; ++i) EXPECT_TRUE(finite(sol[i]));
            }
            if (MAptarproj(&st, &P, &c, &n, sol) != 0) {
                for (int i = 0; i < n; ++i) EXPECT_TRUE(finite(sol[i]));
            }
            Point3 lmin[2], lmax[2], emin[2], emax[2];
            double par[4];
            int16_t nmin = 0, nmax = 0;
            // Looks at the minima, which are the pairs that MAlnelproj is also tested for below.
            if (MAlnelextrema(&st, &line, &c, lmin, lmax, par, emin, emax, &nmin, &nmax) != 0) {
                for (int i = 0; i < nmin; ++i) EXPECT_TRUE(finite(emin[i]) && finite(lmin[i]));
            }
            Point3 lp[2], ep[2];
            double tp[2];
            if (MAlnelproj(&st, &line, &c, lp, ep, tp, &n) != 0) {
                for (int i = 0; i < n; ++i) EXPECT_TRUE(finite(ep[i]) && finite(lp[i]));
            }
            if (MAlnarproj(&st, &line, &c, lp, ep, tp, &n) != 0) {
                for (int i = 0; i < n; ++i) EXPECT_TRUE(finite(ep[i]) && finite(lp[i]));
            }
        }
    }
}

}  // namespace
