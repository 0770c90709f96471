// Rotation, reflection, scaling, projection and frame matrices, the
// principal axes of a transformed conic, and Gram-Schmidt with rejection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geokern/geokern.h"
#include "mat4_oracle.hpp"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::Mat4;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Marks an output buffer before a call that should fail; expect_untouched then shows whether
// anything was stored. Buffers of another size than 16 pass their own n, and the two calls must
// agree on it.
void fill(double *m, int n = 16) {
    for (int i = 0; i < n; ++i) m[i] = kSentinel;
}
void expect_untouched(const double *m, int n = 16) {
    for (int i = 0; i < n; ++i) EXPECT_EQ(m[i], kSentinel) << "element " << i;
}

// ---- MArotmx, MAgrotmx ----

TEST(Rotmx, MatchesRodriguesAndKeepsTheAxis) {
    std::mt19937_64 rng(11);
    // The range exceeds 2 pi = 6.28 on both sides, so angles of more than a full turn are covered
    // in either direction.
    std::uniform_real_distribution<double> ang(-7.0, 7.0);
    for (int trial = 0; trial < 50; ++trial) {
        // The axis is deliberately not of unit length, so MArotmx has to normalise it, whereas the
        // rodrigues helper needs u scaled beforehand.
        const Point3 axis = gktest::random_point(rng, -3.0, 3.0);
        const double angle = ang(rng);
        SCOPED_TRACE("trial " + std::to_string(trial));
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MArotmx(&st, &axis, &angle, M), 1);
        EXPECT_EQ(st, MASUCC);
        const Point3 u = gktest::scale3(1.0 / gktest::norm3(axis), axis);
        gktest::expect_near4(M, gktest::rodrigues(u, angle), 1e-13);
        gktest::expect_rotation(M, 1e-13);
        // The raw axis is an eigenvector with eigenvalue 1. It can be about 5.2 long (3 times the
        // square root of 3), hence the wider tolerance.
        gktest::expect_near3(gktest::apply3(gktest::to_mat(M), axis), axis, 1e-12);
    }
}

TEST(Rotmx, QuarterTurnAboutZIsCounterClockwise) {
    const Point3 axis{0, 0, 2};
    const double angle = kPi / 2;
    double M[16];
    StatusWord st = 0;
    ASSERT_EQ(MArotmx(&st, &axis, &angle, M), 1);
    // M[1] is minus the sine and M[4] plus the sine, so (1, 0, 0) goes to the first column, (0, 1,
    // 0). Swapped signs would mean a clockwise turn.
    EXPECT_NEAR(M[1], -1.0, 1e-15);
    EXPECT_NEAR(M[4], 1.0, 1e-15);
    EXPECT_NEAR(M[0], 0.0, 1e-15);
    EXPECT_NEAR(M[5], 0.0, 1e-15);
    EXPECT_EQ(M[10], 1.0);
}

TEST(Rotmx, ExtremeAxisLengthsStillGiveTheRotation) {
    const double angle = 0.5;
    const Point3 want_axis{1, 0, 0};
    // Squaring 1e300 overflows and squaring 1e-300 underflows to zero, so a length taken directly
    // from the squares would fail. 5e-324 is the smallest positive double, and even its reciprocal
    // overflows.
    for (double scale : {1e300, 1e-300, 5e-324}) {
        SCOPED_TRACE(scale);
        const Point3 axis{scale, 0, 0};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MArotmx(&st, &axis, &angle, M), 1);
        gktest::expect_near4(M, gktest::rodrigues(want_axis, angle), 1e-15);
    }
}

// One failing call of MArotmx: its inputs, the status it must set and the complete trace,
// innermost routine first.
struct RotFailCase {
    const char *name;
    Point3 axis;
    double angle;
    StatusWord code;
    std::vector<TraceEntry> trace;
};

// A bad axis gives MAZDIV and an angle that is not finite gives MAFAIL. The zero axis is reported
// by MAunitvc first and then by MArotmx, while the axes that are not finite leave only the entry
// of MArotmx.
TEST(Rotmx, FailuresLeaveTheMatrixUnwritten) {
    const RotFailCase cases[] = {
        {"zero axis", {0, 0, 0}, 1.0, MAZDIV, {{MAZDIV, "MAunitvc"}, {MAZDIV, "MArotmx"}}},
        {"NaN axis", {kNaN, 0, 1}, 1.0, MAZDIV, {{MAZDIV, "MArotmx"}}},
        {"infinite axis", {kInf, 0, 0}, 1.0, MAZDIV, {{MAZDIV, "MArotmx"}}},
        {"NaN angle", {0, 0, 1}, kNaN, MAFAIL, {{MAFAIL, "MArotmx"}}},
        {"infinite angle", {0, 0, 1}, -kInf, MAFAIL, {{MAFAIL, "MArotmx"}}},
    };
    for (const RotFailCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        double M[16];
        // M is filled with sentinels before each call, because the checks below require a failed
        // call to store nothing at all.
        fill(M);
        StatusWord st = 0;
        EXPECT_EQ(MArotmx(&st, &c.axis, &c.angle, M), 0);
        EXPECT_EQ(st, c.code);
        expect_untouched(M);
        EXPECT_EQ(log.entries(), c.trace);
    }
}

TEST(Grotmx, RotatesAboutTheLineThroughThePoint) {
    std::mt19937_64 rng(12);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Point3 axis = gktest::random_point(rng, -2.0, 2.0);
        const Point3 p = gktest::random_point(rng, -10.0, 10.0);
        // The angles run from -2.0 to 0.3 * 19 - 2.0 = 3.7, so turns in both directions occur.
        const double angle = 0.3 * trial - 2.0;
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MAgrotmx(&st, &axis, &p, &angle, M), 1);
        EXPECT_EQ(st, MASUCC);
        // T(p) R T(-p)
        const Point3 u = gktest::scale3(1.0 / gktest::norm3(axis), axis);
        const Mat4 tp{1, 0, 0, p.x, 0, 1, 0, p.y, 0, 0, 1, p.z, 0, 0, 0, 1};
        const Mat4 tm{1, 0, 0, -p.x, 0, 1, 0, -p.y, 0, 0, 1, -p.z, 0, 0, 0, 1};
        // The rightmost factor acts first: tm moves p to the origin, the rotation turns about the
        // axis there, and tp moves everything back.
        gktest::expect_near4(M, gktest::mul4(tp, gktest::mul4(gktest::rodrigues(u, angle), tm)), 1e-12);
        // Points on the line stay.
        const Point3 on = gktest::add3(p, gktest::scale3(1.7, axis));
        gktest::expect_near3(gktest::apply4(gktest::to_mat(M), on), on, 1e-12);
    }
}

TEST(Grotmx, ZeroAxisTracesBothLevels) {
    TraceLog log;
    const Point3 axis{0, 0, 0};
    const Point3 p{1, 2, 3};
    const double angle = 1.0;
    double M[16];
    fill(M);
    StatusWord st = 0;
    EXPECT_EQ(MAgrotmx(&st, &axis, &p, &angle, M), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(M);
    // MAgrotmx passes the status of MArotmx on and adds its own entry, so the failure appears once
    // per routine, from the inside out.
    const std::vector<TraceEntry> want{{MAZDIV, "MAunitvc"}, {MAZDIV, "MArotmx"}, {MAZDIV, "MAgrotmx"}};
    EXPECT_EQ(log.entries(), want);
}

// ---- MAxrotmx, MAyrotmx, MAzrotmx ----

using AxisRot = int16_t (*)(StatusWord *, const Point3 *, double *);

// Pairs a routine with the coordinate axis it must turn vectors onto. The name is also the one
// expected in the trace.
struct AxisRoutine {
    const char *name;
    AxisRot fn;
    Point3 axis;
};
const AxisRoutine kAxisRoutines[] = {
    {"MAxrotmx", MAxrotmx, {1, 0, 0}},
    {"MAyrotmx", MAyrotmx, {0, 1, 0}},
    {"MAzrotmx", MAzrotmx, {0, 0, 1}},
};

TEST(AxisRotmx, TurnsTheVectorOntoTheAxis) {
    const Point3 vectors[] = {{0, 1, 0},   {0, 0, 1},    {1, 0, 0},     {1, 1, 1},   {-3, 2, 0.5},
                              {-1, -1, -1}, {0.2, -5, 3}, {1e-3, 0, -2}, {1e300, 1e300, -1e300},
                              {3e-300, -1e-300, 2e-300}};
    std::mt19937_64 rng(13);
    for (const AxisRoutine &r : kAxisRoutines) {
        std::vector<Point3> vs(std::begin(vectors), std::end(vectors));
        // The generator continues from one routine to the next, so each gets its own 20 random
        // vectors besides the fixed ones.
        for (int i = 0; i < 20; ++i) vs.push_back(gktest::random_point(rng, -4.0, 4.0));
        for (const Point3 &v : vs) {
            SCOPED_TRACE(std::string(r.name) + " of (" + std::to_string(v.x) + ", " + std::to_string(v.y) +
                         ", " + std::to_string(v.z) + ")");
            // Skip the vectors already along this routine's axis (for
            // MAzrotmx: within its absolute tolerance on |e x v|^2, which
            // tiny vectors always are); the fallback table below covers them.
            const Point3 c = gktest::cross3(r.axis, v);
            // The exact test drops only true multiples of the axis, such as (1, 0, 0) for
            // MAxrotmx; the other two routines still receive that vector.
            if (c.x == 0.0 && c.y == 0.0 && c.z == 0.0) continue;
            const double c2 = c.x * c.x + c.y * c.y + c.z * c.z;
            // For (3e-300, -1e-300, 2e-300) the squares underflow to zero, so MAzrotmx skips that
            // vector while the other two routines must still turn it. With 1e300 the squares
            // become infinite, which exceeds the tolerance, so the vector is tested.
            if (std::string(r.name) == "MAzrotmx" && !(c2 > 1.401298464324817e-45)) continue;
            double M[16];
            StatusWord st = 0;
            ASSERT_EQ(r.fn(&st, &v, M), 1);
            EXPECT_EQ(st, MASUCC);
            gktest::expect_rotation(M, 1e-12);
            // Dividing by the largest component first keeps norm3 within range: (1e300, 1e300,
            // -1e300) becomes (1, 1, -1), whose squared length is 3 instead of infinity.
            const Point3 dir = gktest::scale3(1.0 / std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}), v);
            const Point3 unit = gktest::scale3(1.0 / gktest::norm3(dir), dir);
            // The image must be the positive axis; a vector turned onto the opposite direction
            // would be off by 2.
            gktest::expect_near3(gktest::apply3(gktest::to_mat(M), unit), r.axis, 1e-12);
        }
    }
}

// A vector along the routine's axis, or near enough to count as such, and the exact matrix
// expected for it.
struct FallbackCase {
    const char *name;
    AxisRot fn;
    Point3 v;
    Mat4 want;
};

// A vector that already points along the axis gives the identity. One that points the other way
// needs a half turn, for which any perpendicular axis would do, so the choice is fixed: about z
// for MAxrotmx, about x for MAyrotmx and about y for MAzrotmx.
TEST(AxisRotmx, ParallelVectorsUseTheFixedMatrices) {
    const Mat4 id = gktest::identity4();
    const FallbackCase cases[] = {
        {"x of (5, 0, 0)", MAxrotmx, {5, 0, 0}, id},
        {"x of (-3, 0, 0)", MAxrotmx, {-3, 0, 0}, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"y of (0, 2, 0)", MAyrotmx, {0, 2, 0}, id},
        {"y of (0, -2, 0)", MAyrotmx, {0, -2, 0}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        {"z of (0, 0, 4)", MAzrotmx, {0, 0, 4}, id},
        {"z of (0, 0, -1)", MAzrotmx, {0, 0, -1}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        // |e x v|^2 = 1e-46 is within MAzrotmx's parallel tolerance.
        {"z of (1e-23, 0, 1)", MAzrotmx, {1e-23, 0, 1}, id},
        {"z of (0, 1e-23, -1)", MAzrotmx, {0, 1e-23, -1}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        // The tolerance applies to the vector as given, whatever its scale.
        {"z of (1e-200, 0, 1e-200)", MAzrotmx, {1e-200, 0, 1e-200}, id},
        {"z of (0, 1e-200, -1e-200)", MAzrotmx, {0, 1e-200, -1e-200},
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
    };
    for (const FallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(c.fn(&st, &c.v, M), 1);
        EXPECT_EQ(st, MASUCC);
        // Equality, not a tolerance: these matrices are constants, and a computed half turn would
        // show tiny sine terms.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], c.want[static_cast<size_t>(i)]) << "element " << i;
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(AxisRotmx, ZRotationJustOutsideTheToleranceIsARealRotation) {
    // |e x v|^2 = 1e-44 exceeds the tolerance: instead of the fixed half
    // turn about y, the half turn about x (the axis e x v) that the angle
    // of nearly pi gives.
    const Point3 v{0, 1e-22, -1};
    double M[16];
    StatusWord st = 0;
    ASSERT_EQ(MAzrotmx(&st, &v, M), 1);
    EXPECT_EQ(st, MASUCC);
    // The fixed half turn about y would be diag(-1, 1, -1), which differs from this matrix by 2 in
    // elements 0 and 5, so the tolerance cannot confuse the two.
    gktest::expect_near4(M, Mat4{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 1e-12);
}

TEST(AxisRotmx, ZRotationOfTinyVectorsAcrossZIsZeroAtEveryScale) {
    // |e x v|^2 is within the tolerance for both, so both count as parallel
    // to z, and with a zero z component they have no direction to turn.
    struct Case {
        const char *name;
        Point3 v;
    };
    // The squared cross products are 1e-60 for the first vector and underflow to zero for the
    // other two. With z equal to 0 there is no sign to choose between the identity and the half
    // turn, hence MAZDIV.
    const Case cases[] = {{"(1e-30, 0, 0)", {1e-30, 0, 0}}, {"(1e-200, 0, 0)", {1e-200, 0, 0}},
                          {"(0, -1e-250, 0)", {0, -1e-250, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Point3 v = c.v;
        double M[16];
        fill(M);
        StatusWord st = 0;
        EXPECT_EQ(MAzrotmx(&st, &v, M), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(M);
    }
}

TEST(AxisRotmx, VectorsWithoutADirectionGiveZdiv) {
    // The zero vector and vectors with a NaN or infinite component are refused in the same way by
    // all three routines.
    const Point3 bad[] = {{0, 0, 0}, {kNaN, 1, 0}, {0, kInf, 0}, {-kInf, 0, 0}};
    for (const AxisRoutine &r : kAxisRoutines) {
        for (const Point3 &v : bad) {
            SCOPED_TRACE(std::string(r.name) + " of (" + std::to_string(v.x) + ", " + std::to_string(v.y) +
                         ", " + std::to_string(v.z) + ")");
            TraceLog log;
            double M[16];
            fill(M);
            StatusWord st = 0;
            EXPECT_EQ(r.fn(&st, &v, M), 0);
            EXPECT_EQ(st, MAZDIV);
            expect_untouched(M);
            // Exactly one entry, named after the called routine itself. A zero axis given to
            // MArotmx leaves an entry for MAunitvc as well.
            const std::vector<TraceEntry> want{{MAZDIV, r.name}};
            EXPECT_EQ(log.entries(), want);
        }
    }
}

// ---- MArefmx, MAgrefmx, MAplpromx ----

TEST(Refmx, ReflectsInThePlaneThroughTheOrigin) {
    {
        const Point3 n{0, 0, 1};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MArefmx(&st, &n, M), 1);
        EXPECT_EQ(st, MASUCC);
        // For the normal (0, 0, 1) only the z element changes, to 1 - 2 * 1 * 1 = -1. The inputs
        // are whole numbers, so the result is compared exactly.
        const Mat4 want{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], want[static_cast<size_t>(i)]) << "element " << i;
    }
    std::mt19937_64 rng(14);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Point3 raw = gktest::random_point(rng, -1.0, 1.0);
        // The normal is scaled to unit length before the call, so the test says nothing about
        // MArefmx with other lengths.
        const Point3 n = gktest::scale3(1.0 / gktest::norm3(raw), raw);
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MArefmx(&st, &n, M), 1);
        const Mat4 A = gktest::to_mat(M);
        gktest::expect_near3(gktest::apply3(A, n), gktest::scale3(-1.0, n), 1e-15);
        // A cross product with n is perpendicular to n, so this vector lies in the mirror plane
        // and must not move. The second operand is arbitrary.
        const Point3 in_plane = gktest::cross3(n, Point3{0.3, -0.7, 0.2});
        gktest::expect_near3(gktest::apply3(A, in_plane), in_plane, 1e-15);
        // Reflecting twice restores every point.
        gktest::expect_near4(gktest::mul4(A, A).data(), gktest::identity4(), 1e-15);
        // A half turn is also its own inverse, but it has determinant +1; the sign tells the two
        // apart.
        EXPECT_NEAR(gktest::det3(A), -1.0, 1e-15);
    }
}

TEST(Grefmx, ReflectsInAPlacedPlane) {
    {
        Point3 p{0, 0, 2};
        Point3 n{0, 0, 1};
        // PlaneRec takes the addresses of p and n, so both must stay alive for as long as pl is
        // used.
        const PlaneRec pl{&p, &n};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MAgrefmx(&st, &pl, M), 1);
        EXPECT_EQ(st, MASUCC);
        // The plane is z = 2, so the origin goes to z = 2 * 2 - 0 = 4. A tolerance of 0.0 demands
        // the exact point.
        gktest::expect_near3(gktest::apply4(gktest::to_mat(M), Point3{0, 0, 0}), Point3{0, 0, 4}, 0.0);
    }
    std::mt19937_64 rng(15);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Point3 p = gktest::random_point(rng, -5.0, 5.0);
        const Point3 raw = gktest::random_point(rng, -1.0, 1.0);
        Point3 n = gktest::scale3(1.0 / gktest::norm3(raw), raw);
        const PlaneRec pl{&p, &n};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MAgrefmx(&st, &pl, M), 1);
        const Point3 x = gktest::random_point(rng, -5.0, 5.0);
        const Point3 y = gktest::apply4(gktest::to_mat(M), x);
        // The midpoint lies on the plane and the chord is along the normal.
        const Point3 mid = gktest::scale3(0.5, gktest::add3(x, y));
        // Together with the chord test this determines the image: only one point on the line
        // through x along n has its midpoint with x on the plane.
        EXPECT_NEAR(gktest::dot3(gktest::sub3(mid, p), n), 0.0, 1e-12);
        const Point3 chord = gktest::sub3(y, x);
        // The cross product vanishes when the chord is parallel to n, whichever side of the plane
        // x is on.
        gktest::expect_near3(gktest::cross3(chord, n), Point3{0, 0, 0}, 1e-12);
    }
}

TEST(Plpromx, ProjectsOrthogonallyOntoThePlane) {
    std::mt19937_64 rng(16);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Point3 p = gktest::random_point(rng, -5.0, 5.0);
        const Point3 raw = gktest::random_point(rng, -1.0, 1.0);
        Point3 n = gktest::scale3(1.0 / gktest::norm3(raw), raw);
        const PlaneRec pl{&p, &n};
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MAplpromx(&st, &pl, M), 1);
        EXPECT_EQ(st, MASUCC);
        const Mat4 A = gktest::to_mat(M);
        const Point3 x = gktest::random_point(rng, -5.0, 5.0);
        // The signed distance of x from the plane is n . (x - p); moving back by that much along n
        // gives the foot of the perpendicular. This needs n to have unit length.
        const Point3 want = gktest::sub3(x, gktest::scale3(gktest::dot3(n, gktest::sub3(x, p)), n));
        gktest::expect_near3(gktest::apply4(A, x), want, 1e-12);
        // Projecting a point that is already on the plane changes nothing, so the matrix must
        // equal its own square.
        gktest::expect_near4(gktest::mul4(A, A).data(), A, 1e-12);
    }
}

// ---- MAgscamx ----

TEST(Gscamx, ScalesAboutThePointAlongTheFrameAxes) {
    const Point3 axis{1, 2, -1};
    const double angle = 0.8;
    double F[16];
    StatusWord st = 0;
    ASSERT_EQ(MArotmx(&st, &axis, &angle, F), 1);
    const Point3 p{1, -2, 3};
    // The first three factors belong to the three frame axes. The fourth is the homogeneous
    // factor, and 1.0 leaves the matrix affine.
    const double s[4] = {2.0, 3.0, 0.5, 1.0};
    double M[16];
    ASSERT_EQ(MAgscamx(&st, F, &p, s, M), 1);
    EXPECT_EQ(st, MASUCC);
    const Mat4 A = gktest::to_mat(M);
    // Rows of F's block are the axes: moving along axis k by t from p maps
    // to moving by s_k t.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Row k of F holds axis k. Reading columns instead would give the axes of the inverse
        // rotation, and the test would fail.
        const Point3 ax{F[4 * k], F[4 * k + 1], F[4 * k + 2]};
        const Point3 x = gktest::add3(p, gktest::scale3(1.5, ax));
        // For k = 0 a step of 1.5 from p becomes 3.0, and for k = 2 it becomes 0.75.
        gktest::expect_near3(gktest::apply4(A, x), gktest::add3(p, gktest::scale3(1.5 * s[k], ax)), 1e-12);
    }
    // The centre of the scaling is its fixed point whatever the factors are.
    gktest::expect_near3(gktest::apply4(A, p), p, 1e-12);
    EXPECT_EQ(M[12], 0.0);
    EXPECT_EQ(M[15], 1.0);
}

TEST(Gscamx, HomogeneousFactorGoesIntoTheLastRowAndTranslation) {
    const double F[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Point3 p{1, 2, 3};
    const double s[4] = {2.0, 2.0, 2.0, 4.0};
    double M[16];
    StatusWord st = 0;
    ASSERT_EQ(MAgscamx(&st, F, &p, s, M), 1);
    // The translation is s[3] * p - s * p, which is (2, 4, 6) here. Applied to p, the first
    // coordinate is (2 * 1 + 2) / 4 = 1, so p still stays in place after the division by w = 4,
    // and the effective scale is 2 / 4 = 0.5.
    const Mat4 want{2, 0, 0, 4 * 1 - 2 * 1, 0, 2, 0, 4 * 2 - 2 * 2, 0, 0, 2, 4 * 3 - 2 * 3, 0, 0, 0, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(M[i], want[static_cast<size_t>(i)]) << "element " << i;
}

// ---- MA3protmx ----

TEST(Protmx3, BuildsTheFrameOfThreePoints) {
    std::mt19937_64 rng(17);
    // Besides two ordinary triples, the sets include coordinates near 1e300 and 1e-300, whose
    // squares overflow or underflow.
    std::vector<std::array<Point3, 3>> sets = {
        {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}},
        {Point3{1, 1, 1}, Point3{1, 1, 3}, Point3{2, 1, 1}},
        {Point3{1e300, 0, 0}, Point3{-1e300, 1e300, 0}, Point3{0, 0, 1e300}},
        {Point3{1e-300, 0, 0}, Point3{0, 1e-300, 0}, Point3{0, 0, 1e-300}},
    };
    for (int i = 0; i < 20; ++i) {
        sets.push_back({gktest::random_point(rng, -9, 9), gktest::random_point(rng, -9, 9),
                        gktest::random_point(rng, -9, 9)});
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE("set " + std::to_string(i));
        const auto &q = sets[i];
        double M[16];
        StatusWord st = 0;
        ASSERT_EQ(MA3protmx(&st, &q[0], &q[1], &q[2], M), 1);
        EXPECT_EQ(st, MASUCC);
        gktest::expect_rotation(M, 1e-12);
        // Scale-free comparison: work on the edges divided by their size.
        const Point3 e1 = gktest::sub3(gktest::scale3(0.5, q[1]), gktest::scale3(0.5, q[0]));
        const Point3 e2 = gktest::sub3(gktest::scale3(0.5, q[2]), gktest::scale3(0.5, q[0]));
        const double s1 = std::max({std::fabs(e1.x), std::fabs(e1.y), std::fabs(e1.z)});
        const double s2 = std::max({std::fabs(e2.x), std::fabs(e2.y), std::fabs(e2.z)});
        // apply3 is enough because edges are differences of points. Dividing by s1 brings the
        // largest component to size 1, so the absolute tolerances below mean the same for each
        // set.
        const Point3 a = gktest::apply3(gktest::to_mat(M), gktest::scale3(1.0 / s1, e1));
        const Point3 b = gktest::apply3(gktest::to_mat(M), gktest::scale3(1.0 / s2, e2));
        // The first edge must lie along the positive x axis, and the second in the x, y plane on
        // the side of positive y. Together with the rotation check this leaves only one possible
        // matrix.
        EXPECT_GT(a.x, 0.0);
        EXPECT_NEAR(a.y, 0.0, 1e-12);
        EXPECT_NEAR(a.z, 0.0, 1e-12);
        EXPECT_GT(b.y, 0.0);
        EXPECT_NEAR(b.z, 0.0, 1e-12);
    }
}

struct ProtFailCase {
    const char *name;
    Point3 p0, p1, p2;
};

TEST(Protmx3, PointsThatSpanNoPlaneGiveZdiv) {
    // The near miss has edges (1, 0, 0) and (1, 1e-11, 0). Their cross product has squared length
    // 1e-22, which must count as zero although it is not exactly zero.
    const ProtFailCase cases[] = {
        {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
        {"p1 on p0", {1, 2, 3}, {1, 2, 3}, {0, 1, 0}},
        {"p2 on p0", {1, 2, 3}, {0, 1, 0}, {1, 2, 3}},
        {"all equal", {4, 4, 4}, {4, 4, 4}, {4, 4, 4}},
        {"nearly collinear", {0, 0, 0}, {1, 0, 0}, {1, 1e-11, 0}},
        {"NaN point", {0, 0, 0}, {1, 0, 0}, {kNaN, 1, 0}},
        {"infinite point", {0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}},
    };
    for (const ProtFailCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        double M[16];
        fill(M);
        StatusWord st = 0;
        EXPECT_EQ(MA3protmx(&st, &c.p0, &c.p1, &c.p2, M), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(M);
        // ASSERT guards the call to back(), which is undefined on an empty vector. Only the last
        // entry is compared, so routines called on the way may add entries of their own.
        ASSERT_GE(log.count(), 1);
        EXPECT_EQ(log.entries().back(), (TraceEntry{MAZDIV, "MA3protmx"}));
    }
}

TEST(Protmx3, UsesTheKernelSquaredLengthTolerance) {
    // Edges 30 degrees apart: |a x b|^2 = 0.25.
    const Point3 p0{0, 0, 0};
    const Point3 p1{1, 0, 0};
    // Both edges have length 1 and sin 30 is 0.5, which squares to 0.25. The tolerances 0.3 and
    // 0.2 below therefore lie on either side of it.
    const Point3 p2{std::cos(kPi / 6), std::sin(kPi / 6), 0};
    double M[16];
    StatusWord st = 0;
    // With the tolerance in force at the start the points are accepted, so the later rejection can
    // only come from the changed parameter.
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, M), 1);
    int32_t rc = 0;
    BSchangepar(&rc, BSPAR_SQ_LENGTH_TOL, 0.3);
    ASSERT_EQ(rc, BSSUCC);
    // M still holds the matrix of the successful call and has to be overwritten with sentinels
    // before it can show that the failing call stores nothing.
    fill(M);
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, M), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(M);
    BSchangepar(&rc, BSPAR_SQ_LENGTH_TOL, 0.2);
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, M), 1);
    // The tolerance set by BSchangepar outlasts the call that uses it, so it is reset before other
    // tests run.
    BSresetpars();
}

// ---- MAlswcmx, MAwclsmx ----

TEST(FrameMx, WorldToLocalInvertsLocalToWorldForOrthonormalFrames) {
    std::mt19937_64 rng(18);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Point3 axis = gktest::random_point(rng, -1.0, 1.0);
        // The first trial has angle 0, so the plain identity frame is covered too.
        const double angle = 0.2 * trial;
        double F[16];
        StatusWord st = 0;
        ASSERT_EQ(MArotmx(&st, &axis, &angle, F), 1);
        const Point3 o = gktest::random_point(rng, -50.0, 50.0);
        double L[16];
        double W[16];
        ASSERT_EQ(MAlswcmx(&st, &o, F, L), 1);
        EXPECT_EQ(st, MASUCC);
        ASSERT_EQ(MAwclsmx(&st, &o, F, W), 1);
        EXPECT_EQ(st, MASUCC);
        // L holds the frame with the origin o in its last column. W holds the transposed frame
        // with minus that transpose times o, which is the inverse only while F is orthonormal.
        // Both orders of the product are checked.
        gktest::expect_near4(gktest::mul4(gktest::to_mat(W), gktest::to_mat(L)).data(), gktest::identity4(), 1e-13);
        gktest::expect_near4(gktest::mul4(gktest::to_mat(L), gktest::to_mat(W)).data(), gktest::identity4(), 1e-13);
        // The origin maps to the local origin, local x to world o + column 0.
        gktest::expect_near3(gktest::apply4(gktest::to_mat(W), o), Point3{0, 0, 0}, 1e-13);
        // Here the columns of F are the local axes, unlike MAgscamx, where the rows are.
        gktest::expect_near3(gktest::apply4(gktest::to_mat(L), Point3{1, 0, 0}),
                             gktest::add3(o, Point3{F[0], F[4], F[8]}), 1e-13);
    }
}

TEST(FrameMx, CopiesAndTransposesExactlyAndMayWorkInPlace) {
    // F is deliberately not orthonormal and has 9 in its translation column, so each copied,
    // transposed or ignored element can be recognised by its value.
    const double F[16] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 0.5, 0.25, 0.125, 2};
    const Point3 o{1, -1, 2};
    double L[16];
    double W[16];
    StatusWord st = 0;
    ASSERT_EQ(MAlswcmx(&st, &o, F, L), 1);
    // The three 9s give way to o, while the last row of F is carried over unchanged.
    const double want_l[16] = {1, 2, 3, 1, 4, 5, 6, -1, 7, 8, 10, 2, 0.5, 0.25, 0.125, 2};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(L[i], want_l[i]) << "element " << i;
    ASSERT_EQ(MAwclsmx(&st, &o, F, W), 1);
    // The last row is set to 0 0 0 1 instead of being taken from F. Each translation is minus a
    // column of F times o: for column 0 that is -(1 * 1 + 4 * -1 + 7 * 2) = -11.
    const double want_w[16] = {1, 4, 7, -(1 - 4 + 14), 2, 5, 8, -(2 - 5 + 16), 3, 6, 10, -(3 - 6 + 20), 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(W[i], want_w[i]) << "element " << i;
    double inplace[16];
    for (int i = 0; i < 16; ++i) inplace[i] = F[i];
    // With F and W in one buffer, elements overwritten by the transposition are still needed for
    // other places, so the result must match the one from separate buffers exactly.
    ASSERT_EQ(MAwclsmx(&st, &o, inplace, inplace), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inplace[i], want_w[i]) << "element " << i;
}

// ---- MAnewaxes ----

ConicRec make_conic(double a, double b, const Point3 &centre, const double *orientation) {
    ConicRec c{};
    c.semi_axis1 = a;
    c.semi_axis2 = b;
    c.centre = centre;
    for (int i = 0; i < 16; ++i) c.orientation[i] = orientation[i];
    c.start_angle = kSentinel;
    c.sweep_angle = kSentinel;
    return c;
}

TEST(Newaxes, IdentityOnACircleKeepsTheLocalAxes) {
    const Point3 axis{1, 1, 0};
    const double angle = 0.7;
    double O[16];
    StatusWord st = 0;
    ASSERT_EQ(MArotmx(&st, &axis, &angle, O), 1);
    // On a circle under the identity each perpendicular pair of radii qualifies, so the test fixes
    // the choice: t is exactly 0.
    const ConicRec c = make_conic(2.0, 2.0, Point3{1, 2, 3}, O);
    const Mat4 id = gktest::identity4();
    Point3 P{kSentinel, 0, 0};
    Point3 Q{kSentinel, 0, 0};
    double t = kSentinel;
    ASSERT_EQ(MAnewaxes(&st, &P, &t, &Q, &c, id.data()), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_EQ(t, 0.0);
    // P is the centre plus 2 times column 0 of the orientation, and Q the centre plus 2 times
    // column 1.
    gktest::expect_near3(P, Point3{1 + 2 * O[0], 2 + 2 * O[4], 3 + 2 * O[8]}, 1e-14);
    gktest::expect_near3(Q, Point3{1 + 2 * O[1], 2 + 2 * O[5], 3 + 2 * O[9]}, 1e-14);
}

// The semi-axes of the conic and the map applied to it; centre and orientation are common to all
// the cases.
struct AxesCase {
    const char *name;
    double a, b;
    Mat4 T;
};

// P and Q must be points of C at angles t and t + pi/2 whose images under T
// are perpendicular: the ends of the principal semi-axes of the image.
TEST(Newaxes, ImagesOfPAndQArePerpendicularConjugateRadii) {
    const AxesCase cases[] = {
        {"non-uniform scale of an ellipse", 3.0, 1.0, {1, 0, 0, 5, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"shear of a circle", 1.0, 1.0, {1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"symmetric shear: E = 0", 1.0, 1.0, {1, 0.3, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"general linear map", 2.0, 0.5, {0.3, -1.2, 0.4, 1, 0.9, 0.1, -0.7, 2, 0.2, 0.8, 1.1, 3, 0, 0, 0, 1}},
    };
    const Point3 axis{0.2, -0.4, 1};
    const double angle = 1.1;
    double O[16];
    StatusWord st = 0;
    ASSERT_EQ(MArotmx(&st, &axis, &angle, O), 1);
    const Point3 centre{-1, 4, 2};
    for (const AxesCase &ac : cases) {
        SCOPED_TRACE(ac.name);
        const ConicRec c = make_conic(ac.a, ac.b, centre, O);
        Point3 P{};
        Point3 Q{};
        double t = kSentinel;
        ASSERT_EQ(MAnewaxes(&st, &P, &t, &Q, &c, ac.T.data()), 1);
        EXPECT_EQ(st, MASUCC);
        const Mat4 Om = gktest::to_mat(O);
        // Point of the ellipse at parameter t in its own plane. Replacing t by t + pi/2 turns the
        // cosine into minus the sine and the sine into the cosine, which gives ql.
        const Point3 pl{ac.a * std::cos(t), ac.b * std::sin(t), 0};
        const Point3 ql{-ac.a * std::sin(t), ac.b * std::cos(t), 0};
        gktest::expect_near3(P, gktest::add3(centre, gktest::apply3(Om, pl)), 1e-12);
        gktest::expect_near3(Q, gktest::add3(centre, gktest::apply3(Om, ql)), 1e-12);
        // Radii are differences from the centre, so apply3 is used and the translation of T drops
        // out.
        const Point3 tp = gktest::apply3(ac.T, gktest::sub3(P, centre));
        const Point3 tq = gktest::apply3(ac.T, gktest::sub3(Q, centre));
        // The bound grows with the lengths of both images, so it limits the cosine of the angle
        // between them whatever the size of the conic or the scale of T.
        EXPECT_NEAR(gktest::dot3(tp, tq), 0.0, 1e-10 * gktest::norm3(tp) * gktest::norm3(tq));
    }
}

TEST(Newaxes, SymmetricShearTakesTheQuarterTurnBranch) {
    const Mat4 id = gktest::identity4();
    const ConicRec c = make_conic(1.0, 1.0, Point3{0, 0, 0}, id.data());
    // The images of the two axes, (1, 0.3) and (0.3, 1), have the same length but a dot product of
    // 0.6. The usual equation tan 2t = 2 u . v / (u . u - v . v) then has a zero denominator, so
    // 2t is pi/2 and t is pi/4.
    const Mat4 T{1, 0.3, 0, 0, 0.3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Point3 P{};
    Point3 Q{};
    double t = 0;
    StatusWord st = 0;
    ASSERT_EQ(MAnewaxes(&st, &P, &t, &Q, &c, T.data()), 1);
    // Compared exactly: t must be the double nearest to pi/4, and the coordinates must be 1
    // divided by the root of 2, to the last bit.
    EXPECT_EQ(t, 0.7853981633974483);
    EXPECT_EQ(P.x, 1.0 / 1.4142135623730951);
    EXPECT_EQ(Q.x, -1.0 / 1.4142135623730951);
}

TEST(Newaxes, PointConicGivesItsCentre) {
    const Mat4 id = gktest::identity4();
    // With both semi-axes 0 each radius and its image vanish, so no direction is preferred; the
    // call still succeeds with t = 0.
    const ConicRec c = make_conic(0.0, 0.0, Point3{1, 2, 3}, id.data());
    const Mat4 T{2, 1, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Point3 P{};
    Point3 Q{};
    double t = kSentinel;
    StatusWord st = 0;
    ASSERT_EQ(MAnewaxes(&st, &P, &t, &Q, &c, T.data()), 1);
    EXPECT_EQ(t, 0.0);
    gktest::expect_near3(P, Point3{1, 2, 3}, 0.0);
    gktest::expect_near3(Q, Point3{1, 2, 3}, 0.0);
}

// ---- MAgrmscht ----

struct GsCase {
    const char *name;
    int16_t m, n;
    std::vector<double> V;
    int16_t k;
    std::vector<double> rows;  // the first k rows of U
};

TEST(Grmscht, AcceptsDropsAndRejects) {
    // Accepted vectors are packed into U without gaps. In the first case the zero vector is
    // dropped, (1, 0, 0) and (1, 1, 0) yield rows 0 and 1, and (2, 0, 0) is dropped as dependent,
    // so k is 2. Vectors that are too short, huge or not finite do not make the call fail as long
    // as one vector qualifies.
    const GsCase cases[] = {
        {"zero and parallel vectors dropped", 4, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0}, 2, {1, 0, 0, 0, 1, 0}},
        {"first vector below the threshold dropped", 3, 3, {1e-16, 0, 0, 0, 0, 3, 0, 4, 0}, 2, {0, 0, 1, 0, 1, 0}},
        {"full basis from five vectors", 5, 3, {3, 0, 0, 0, 2, 0, 1, 1, 0, 0, 0, 5, 1, 1, 1}, 3,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"dimension 4", 3, 4, {0, 2, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1}, 3,
         {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1 / 1.4142135623730951, 1 / 1.4142135623730951}},
        {"huge vectors", 2, 3, {1e300, 1e300, 0, 0, 0, -1e308}, 2,
         {1 / 1.4142135623730951, 1 / 1.4142135623730951, 0, 0, 0, -1}},
        {"vectors that are not finite dropped", 3, 3, {kNaN, 0, 0, 0, kInf, 0, 0, 2, 0}, 1, {0, 1, 0}},
    };
    for (const GsCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> U(c.V.size(), kSentinel);
        int16_t k = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAgrmscht(&st, &c.m, &c.n, c.V.data(), U.data(), &k), 1);
        EXPECT_EQ(st, MASUCC);
        // ASSERT, because a wrong count would make the comparison of the rows below meaningless.
        ASSERT_EQ(k, c.k);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_NEAR(U[i], c.rows[i], 1e-15) << "element " << i;
    }
}

TEST(Grmscht, RejectsARowThatLostOrthogonality) {
    // The second vector is parallel to the first; its residual is rounding
    // noise along the first row (both components equal by symmetry), which
    // is long enough to pass the length test and must be rejected.
    const int16_t m = 3;
    const int16_t n = 2;
    // Doubles near 1e15 are 0.125 apart, so subtracting the projection from the second vector can
    // leave a residue of about that size, far too long to be dropped as zero.
    const double V[6] = {1, 1, 1e15, 1e15, 1, -1};
    double U[6];
    fill(U, 6);
    int16_t k = -1;
    StatusWord st = 0;
    ASSERT_EQ(MAgrmscht(&st, &m, &n, V, U, &k), 1);
    ASSERT_EQ(k, 2);
    const double r = 1 / 1.4142135623730951;
    EXPECT_NEAR(U[0], r, 1e-15);
    EXPECT_NEAR(U[1], r, 1e-15);
    // The third vector takes row 1, the place of the rejected candidate, so a rejection does not
    // use up a row.
    EXPECT_NEAR(U[2], r, 1e-15);
    EXPECT_NEAR(U[3], -r, 1e-15);

    // Without the third vector the rejected candidate stays behind in row 1.
    const int16_t m2 = 2;
    // U is refilled so that row 1 shows what this shorter call wrote, not what remains of the
    // previous one.
    fill(U, 6);
    ASSERT_EQ(MAgrmscht(&st, &m2, &n, V, U, &k), 1);
    ASSERT_EQ(k, 1);
    // The leftover is parallel to row 0, and only its magnitude is checked because the sign of the
    // rounding noise is left open. Callers may therefore use just the first k rows of U.
    EXPECT_NEAR(std::fabs(U[2]), r, 1e-12);
    EXPECT_NEAR(std::fabs(U[3]), r, 1e-12);
}

TEST(Grmscht, CoefficientsComeFromTheUnreducedVector) {
    // Nearly dependent vectors (1 + eps^2 rounds to 1). Classical
    // Gram-Schmidt leaves the third residual at 60 degrees to the second
    // row, so it is rejected; reducing with the partly reduced vector would
    // have kept it.
    const double e = 1e-8;
    const int16_t m = 3;
    const int16_t n = 4;
    // Row 0 is (1, e, 0, 0) and row 1 becomes (0, -r, r, 0). The third vector has dot products 1
    // and 0 with them, leaving (0, -e, 0, e), which normalises to (0, -r, 0, r). Its dot product
    // with row 1 is r * r = 0.5, the cosine of 60 degrees. The reduced vector would instead have
    // had a coefficient of e * r and come out orthogonal.
    const double V[12] = {1, e, 0, 0, 1, 0, e, 0, 1, 0, 0, e};
    double U[12];
    fill(U, 12);
    int16_t k = -1;
    StatusWord st = 0;
    ASSERT_EQ(MAgrmscht(&st, &m, &n, V, U, &k), 1);
    EXPECT_EQ(k, 2);
    const double r = 1 / 1.4142135623730951;
    const double want_row1[4] = {0, -r, r, 0};
    // The tolerance is wider than e = 1e-8, since terms of that size may remain in the row.
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(U[4 + j], want_row1[j], 1e-7) << "element " << j;
}

TEST(Grmscht, OrthonormalisesRandomSets) {
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    for (int16_t n : {int16_t{2}, int16_t{3}, int16_t{6}}) {
        SCOPED_TRACE(n);
        // Two vectors more than the dimension: at most n can be independent, so the surplus must
        // be dropped and k must equal n.
        const int16_t m = static_cast<int16_t>(n + 2);
        std::vector<double> V(static_cast<size_t>(m * n));
        for (double &x : V) x = d(rng);
        std::vector<double> U(V.size(), kSentinel);
        int16_t k = -1;
        StatusWord st = 0;
        ASSERT_EQ(MAgrmscht(&st, &m, &n, V.data(), U.data(), &k), 1);
        ASSERT_EQ(k, n);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                double s = 0.0;
                // Rows i and j of U are multiplied here, since the accepted vectors are stored as
                // rows.
                for (int l = 0; l < n; ++l) s += U[static_cast<size_t>(i * n + l)] * U[static_cast<size_t>(j * n + l)];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << "rows " << i << ", " << j;
            }
        }
    }
}

struct GsFailCase {
    const char *name;
    int16_t m, n;
    std::vector<double> V;
};

TEST(Grmscht, NoQualifyingVectorGivesZdivAndLeavesUUntouched) {
    // The longest vector under the threshold is (0, 5e-16, 5e-16), with a length of about 7.1e-16.
    // Sizes of zero or below are treated as having no vectors and give the same status, in
    // contrast to MAinvmx, which reports success for them.
    const GsFailCase cases[] = {
        {"all zero", 2, 3, {0, 0, 0, 0, 0, 0}},
        {"all below the threshold", 2, 3, {1e-16, 0, 0, 0, 5e-16, 5e-16}},
        {"all NaN", 1, 3, {kNaN, kNaN, kNaN}},
        {"no vectors", 0, 3, {7, 7, 7}},
        {"negative count", -4, 3, {7, 7, 7}},
        {"dimension 0", 2, 0, {7, 7, 7}},
        {"negative dimension", 2, -32768, {7, 7, 7}},
    };
    for (const GsFailCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        std::vector<double> U(c.V.size(), kSentinel);
        int16_t k = -1;
        StatusWord st = 0;
        EXPECT_EQ(MAgrmscht(&st, &c.m, &c.n, c.V.data(), U.data(), &k), 0);
        EXPECT_EQ(st, MAZDIV);
        // The count is stored even on failure, unlike U, so a caller that looks at k sees 0 and no
        // stale value.
        EXPECT_EQ(k, 0);
        for (double u : U) EXPECT_EQ(u, kSentinel);
        const std::vector<TraceEntry> want{{MAZDIV, "MAgrmscht"}};
        EXPECT_EQ(log.entries(), want);
    }
}

}  // namespace
