// Vector arithmetic, lengths, unit vectors and the angle routines.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::expect_point;

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

constexpr double kPi = 3.141592653589793;
// The angle routines go through the library's own arc tangent and square
// root, which agree with the exact values to a few units in the last place.
constexpr double kAngleTol = 1e-14;
// Far from 1 the library's square root rescales by powers of 0.1, which
// costs a relative error of order 1e-14.
constexpr double kLengthRel = 1e-13;

// Compares with exact equality, because a routine that fails must not have written to the record,
// and even a rounding-sized change counts as a write. It means something only if the record was
// filled with kSentinel before the call.
void expect_untouched(const AngleRec &a) {
    EXPECT_EQ(a.angle, kSentinel);
    EXPECT_EQ(a.sine, kSentinel);
    EXPECT_EQ(a.cosine, kSentinel);
}

// ---- arithmetic ----

struct ArithCase {
    const char *name;
    Point3 a, b;
    double s;
    Point3 sum, diff, scaled_a, cross;
    double dot, triple_with_z;  // a . (b x (0,0,1))
    StatusWord cross_code;
};

TEST(VectorArithmetic, Table) {
    // Asymmetric components so that any swapped index or sign shows.
    const ArithCase cases[] = {
        {"generic", {1, 2, 3}, {4, 5, 6}, 2.0, {5, 7, 9}, {-3, -3, -3}, {2, 4, 6}, {-3, 6, -3}, 32, -3,
         MASUCC},
        {"unit axes x y", {1, 0, 0}, {0, 1, 0}, -1.0, {1, 1, 0}, {1, -1, 0}, {-1, 0, 0}, {0, 0, 1}, 0, 1,
         MASUCC},
        {"unit axes y z", {0, 1, 0}, {0, 0, 1}, 0.5, {0, 1, 1}, {0, 1, -1}, {0, 0.5, 0}, {1, 0, 0}, 0, 0,
         MASUCC},
        {"unit axes z x", {0, 0, 1}, {1, 0, 0}, 3.0, {1, 0, 1}, {-1, 0, 1}, {0, 0, 3}, {0, 1, 0}, 0, 0,
         MASUCC},
        {"parallel", {1, 2, 3}, {2, 4, 6}, 1.0, {3, 6, 9}, {-1, -2, -3}, {1, 2, 3}, {0, 0, 0}, 28, 0, MADGNRT},
        {"opposite", {1, -2, 0.5}, {-2, 4, -1}, 0.0, {-1, 2, -0.5}, {3, -6, 1.5}, {0, 0, 0}, {0, 0, 0}, -10.5,
         0, MADGNRT},
        {"zero vector", {0, 0, 0}, {7, -1, 2}, 4.0, {7, -1, 2}, {-7, 1, -2}, {0, 0, 0}, {0, 0, 0}, 0, 0,
         MADGNRT},
        {"nearly parallel is not degenerate", {1, 1, 1}, {1, 1, 1 + 0x1p-52}, 1.0, {2, 2, 2 + 0x1p-52},
         {0, 0, -0x1p-52}, {1, 1, 1}, {0x1p-52, -0x1p-52, 0}, 3 + 0x1p-52, 0, MASUCC},
    };
    // With this third vector the triple product reduces to a.x * b.y - a.y * b.x, the z component
    // of a x b. In the generic row that is 1 * 5 - 2 * 4 = -3, matching the last component of the
    // cross column.
    const Point3 z{0, 0, 1};
    for (const ArithCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = 0;
        Point3 r{kSentinel, kSentinel, kSentinel};
        double d = kSentinel;

        EXPECT_EQ(MAaddvc(&st, &c.a, &c.b, &r), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(r, c.sum);
        EXPECT_EQ(MAsubvc(&st, &c.a, &c.b, &r), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(r, c.diff);
        EXPECT_EQ(MAscalvc(&st, &c.s, &c.a, &r), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(r, c.scaled_a);
        EXPECT_EQ(MAdotvc(&st, &c.a, &c.b, &d), 1);
        EXPECT_EQ(st, MASUCC);
        // Exact equality holds even in the last row: 3 + 0x1p-52 lies halfway between two doubles,
        // and both the table's expression and the computed sum round it to 3.
        EXPECT_EQ(d, c.dot);

        st = 0;
        EXPECT_EQ(MAcrossvc(&st, &c.a, &c.b, &r), 1);
        EXPECT_EQ(st, c.cross_code);
        expect_point(r, c.cross);

        // The triple product takes its cross product privately: a zero
        // b x c never reaches the caller's word.
        EXPECT_EQ(MAtrprdvc(&st, &c.a, &c.b, &z, &d), 1);
        // In the degenerate rows st still holds MADGNRT from MAcrossvc before this call, so MASUCC
        // here shows that MAtrprdvc sets the word itself. The "unit axes y z" row has b parallel
        // to z, which makes the inner cross product zero.
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(d, c.triple_with_z);
        // A vector is perpendicular to its cross product with another, so repeating a must give
        // zero. The table's values cancel exactly, as in 1 * -3 + 2 * 6 + 3 * -3 = 0.
        EXPECT_EQ(MAtrprdvc(&st, &c.a, &c.a, &c.b, &d), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_EQ(d, 0.0);

        EXPECT_EQ(log.count(), 0);
    }
}

TEST(VectorArithmetic, ComponentwiseOutputsMayBeAnInput) {
    StatusWord st = 0;
    Point3 a{1, 2, 3};
    const Point3 b{10, 20, 30};
    // Each sum depends only on the components with its own index, so storing 1 + 10 = 11 into a.x
    // cannot disturb a.y or a.z. A cross product has no such freedom, since each of its components
    // mixes two others.
    MAaddvc(&st, &a, &b, &a);
    expect_point(a, {11, 22, 33});
    Point3 c{1, 2, 3};
    MAsubvc(&st, &b, &c, &c);
    expect_point(c, {9, 18, 27});
    const double s = -2.0;
    MAscalvc(&st, &s, &c, &c);
    expect_point(c, {-18, -36, -54});
    Point3 u{3, 0, 4};
    // The length, 5, has to be complete before the first component is overwritten; taken
    // afterwards it would mix 0.6 with the old 4.
    EXPECT_EQ(MAunitvc(&st, &u, &u), 1);
    expect_point(u, {0.6, 0, 0.8}, 1e-16);
}

TEST(VectorLength, LengthsAndUnitVectors) {
    struct Case {
        const char *name;
        Point3 v;
        double len;
    } const cases[] = {
        {"3 4 5", {3, 0, 4}, 5},
        {"2 3 6", {-2, 3, -6}, 7},
        {"tiny", {3e-150, 4e-150, 0}, 5e-150},
        {"huge", {0, 3e150, 4e150}, 5e150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double d = kSentinel;
        EXPECT_EQ(MAlenvc(&st, &c.v, &d), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(d, c.len, kLengthRel * c.len);

        Point3 u{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAunitvc(&st, &c.v, &u), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(u, {c.v.x / c.len, c.v.y / c.len, c.v.z / c.len}, kLengthRel);

        const double s = -2.5;
        Point3 p{kSentinel, kSentinel, kSentinel};
        // MAptonvc gives the point at signed distance s from the origin along v, whatever the
        // length of v. For (3, 0, 4) and s = -2.5 that is (-1.5, 0, -2).
        EXPECT_EQ(MAptonvc(&st, &c.v, &s, &p), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(p, {s * c.v.x / c.len, s * c.v.y / c.len, s * c.v.z / c.len}, 3 * kLengthRel);
    }
}

TEST(VectorLength, ComponentsBeyondTheRangeOfTheirSquares) {
    // Squares of these components overflow or underflow; the lengths and
    // directions are those of the vectors all the same.
    const double sub = 0x1p-1074;  // the smallest subnormal
    struct Case {
        const char *name;
        Point3 v;
        double len;
    } const cases[] = {
        {"1e200 along x", {1e200, 0, 0}, 1e200},
        {"3e200, 4e200", {0, -3e200, 4e200}, 5e200},
        {"largest doubles", {0, 0, -1.7976931348623157e308}, 1.7976931348623157e308},
        {"1e-200 along x", {1e-200, 0, 0}, 1e-200},
        {"3e-170, 4e-170", {3e-170, 0, -4e-170}, 5e-170},
        {"subnormal 3, 4", {3 * sub, 4 * sub, 0}, 5 * sub},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        double d = kSentinel;
        EXPECT_EQ(MAlenvc(&st, &c.v, &d), 1);
        // For the subnormal row the tolerance itself underflows to zero, so the length must be
        // exactly 5 times the smallest positive double. The inputs bring no rounding of their own,
        // as 3, 4 and 5 times sub are exact.
        EXPECT_NEAR(d, c.len, kLengthRel * c.len);

        const Point3 want{c.v.x / c.len, c.v.y / c.len, c.v.z / c.len};
        Point3 u{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAunitvc(&st, &c.v, &u), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(u, want, kLengthRel);

        const double s = 3.0;
        Point3 p{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAptonvc(&st, &c.v, &s, &p), 1);
        EXPECT_EQ(st, MASUCC);
        expect_point(p, {s * want.x, s * want.y, s * want.z}, 3 * kLengthRel);
    }
    // A length beyond the largest double is infinite, its direction is not.
    const Point3 v{1.5e308, -1.5e308, 1.5e308};
    StatusWord st = 0;
    double d = 0.0;
    // The true length is sqrt(3) * 1.5e308, about 2.6e308, above the largest double of about
    // 1.8e308. The call still returns 1, so a caller must look at the value to notice the
    // overflow.
    EXPECT_EQ(MAlenvc(&st, &v, &d), 1);
    EXPECT_TRUE(std::isinf(d));
    Point3 u{};
    // Dividing v by the infinite length would give zeros, so MAunitvc cannot take its direction
    // from the result of MAlenvc as it stands.
    EXPECT_EQ(MAunitvc(&st, &v, &u), 1);
    const double third = 1.0 / std::sqrt(3.0);
    expect_point(u, {third, -third, third}, kLengthRel);
}

TEST(VectorLength, OrdinaryLengthsAreThoseOfThePlainFormula) {
    // Where the sum of squares neither overflows nor underflows the length
    // is MAsqrt of it, bit for bit.
    uint64_t state = 7;
    // A small generator with a fixed start, so each run tests the same vectors. The unsigned
    // product wraps modulo 2^64, and the shift keeps the upper 53 bits, which a double holds
    // exactly.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    };
    for (int i = 0; i < 400; ++i) {
        // The exponent lies between -150 and 149, so components stay below 2^149 and their squares
        // below 2^298, far from the overflow limit near 2^1024.
        const int e = static_cast<int>(next() % 300) - 150;
        // Each draw becomes a number in [-0.5, 0.5) and is scaled by 2^e. The braces make the
        // three calls to next run from left to right, which keeps the sequence reproducible.
        const Point3 v{std::ldexp(static_cast<double>(next()) * 0x1p-53 - 0.5, e),
                       std::ldexp(static_cast<double>(next()) * 0x1p-53 - 0.5, e),
                       std::ldexp(static_cast<double>(next()) * 0x1p-53 - 0.5, e)};
        // The results are compared with equality, so the order of the terms counts: adding them
        // differently could change the last bit. For the same reason the root below comes from
        // MAsqrt and not from std::sqrt.
        double sq = v.x * v.x + v.y * v.y + v.z * v.z;
        StatusWord st = 0;
        const double want = MAsqrt(&st, &sq);
        double d = 0.0;
        ASSERT_EQ(MAlenvc(&st, &v, &d), 1);
        ASSERT_EQ(d, want) << v.x << " " << v.y << " " << v.z;
        Point3 u{};
        ASSERT_EQ(MAunitvc(&st, &v, &u), 1);
        // Each component is the plain quotient. Multiplying by 1 / want would round twice and
        // could miss the last bit.
        ASSERT_EQ(u.x, v.x / want);
        ASSERT_EQ(u.y, v.y / want);
        ASSERT_EQ(u.z, v.z / want);
    }
}

TEST(VectorLength, PointAlongVector) {
    StatusWord st = 0;
    Point3 v{0, 0, 2};
    const double s = 5.0;
    EXPECT_EQ(MAptonvc(&st, &v, &s, &v), 1);  // r may be v
    expect_point(v, {0, 0, 5});
}

TEST(VectorLength, ZeroVectorHasNoDirection) {
    TraceLog log;
    const Point3 zero{0, 0, 0};
    StatusWord st = 0;
    Point3 u{kSentinel, 1.0, -2.0};
    EXPECT_EQ(MAunitvc(&st, &zero, &u), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_point(u, {kSentinel, 1.0, -2.0});
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAunitvc"}}));

    // MAptonvc shares its word with MAunitvc and scales what r held.
    log.clear();
    const double s = 4.0;
    Point3 p{1.0, -2.0, 0.5};
    // Although it returns 0, MAptonvc has changed p: the failed MAunitvc left it alone and the
    // scaling by 4 then ran. A caller that needs the old point after a failure has to keep a copy.
    EXPECT_EQ(MAptonvc(&st, &zero, &s, &p), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_point(p, {4.0, -8.0, 2.0});
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAunitvc"}, {MAZDIV, "MAptonvc"}}));
}

// ---- signed angle between two vectors ----

struct AngleCase {
    const char *name;
    Point3 u, v;
    // The angle is in radians, counted from u to v between 0 and 2 pi. A clockwise turn gives 2 pi
    // minus the unsigned angle and a negative sine; the cosine is the same for both senses.
    double angle, sine, cosine;
};

// The sense comes from c = u x v. A sum c.x + c.y below -1e-10 means clockwise, and a sum strictly
// inside the tolerance leaves the decision to c.z. The row at exactly -1e-10 meets neither test
// and keeps the positive sense, pi / 2, although its c.z is -1.
TEST(VectorAngle, SignRuleTable) {
    const double h = std::sqrt(0.5);
    const AngleCase cases[] = {
        {"x to y turns counter-clockwise", {1, 0, 0}, {0, 1, 0}, kPi / 2, 1, 0},
        {"y to x turns clockwise", {0, 1, 0}, {1, 0, 0}, 3 * kPi / 2, -1, 0},
        {"opposite", {1, 0, 0}, {-1, 0, 0}, kPi, 0, -1},
        {"parallel, different lengths", {1, 0, 0}, {2, 0, 0}, 0, 0, 1},
        {"45 degrees, lengths ignored", {2, 0, 0}, {3, 3, 0}, kPi / 4, h, h},
        {"135 degrees clockwise", {0, 5, 0}, {1, -1, 0}, 2 * kPi - 3 * kPi / 4, -h, -h},
        // The sum c.x + c.y decides before c.z: here c = (0, -1, 1).
        {"c.x + c.y negative outweighs c.z", {1, 0, 0}, {0, 1, 1}, 2 * kPi - kPi / 2, -1, 0},
        // c = (1, -1, 0): no sense at all, so the sine stays positive both ways.
        {"balanced cross product", {1, 1, 0}, {0, 0, 1}, kPi / 2, 1, 0},
        {"balanced cross product reversed", {0, 0, 1}, {1, 1, 0}, kPi / 2, 1, 0},
        // u = x, v = (0, vy, vz): c = (0, -vz, vy); c.z breaks ties within 1e-10.
        {"sum inside tolerance below zero, c.z positive", {1, 0, 0}, {0, 1, 5e-11}, kPi / 2, 1, 0},
        {"sum inside tolerance above zero, c.z negative", {1, 0, 0}, {0, -1, -5e-11}, 3 * kPi / 2, -1, 0},
        {"sum exactly at -1e-10 is neither", {1, 0, 0}, {0, -1, 1e-10}, kPi / 2, 1, 0},
        {"sum beyond tolerance", {1, 0, 0}, {0, 1, 2e-10}, 3 * kPi / 2, -1, 0},
    };
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = 0;
        AngleRec a{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAang2vc(&st, &c.u, &c.v, &a), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(a.angle, c.angle, kAngleTol);
        EXPECT_NEAR(a.sine, c.sine, 1e-15);
        EXPECT_NEAR(a.cosine, c.cosine, 1e-15);
        EXPECT_EQ(log.count(), 0);
    }
}

TEST(VectorAngle, SineAndCosineAreTheQuotientsNotRecomputed) {
    // Recomputing them from the angle would leave sin(pi) = 1.2e-16 and
    // cos(pi / 2) = 6.1e-17 instead of the exact zeros of the quotients.
    const Point3 x{1, 0, 0}, y{0, 1, 0}, minus_x{-1, 0, 0};
    StatusWord st = 0;
    AngleRec a{};
    ASSERT_EQ(MAang2vc(&st, &x, &minus_x, &a), 1);
    EXPECT_EQ(a.sine, 0.0);
    ASSERT_EQ(MAang2vc(&st, &x, &y, &a), 1);
    EXPECT_EQ(a.cosine, 0.0);
}

TEST(VectorAngle, DegenerateVectorsLeaveTheRecord) {
    const Point3 zero{0, 0, 0};
    const Point3 x{1, 0, 0};
    struct Case {
        const char *name;
        Point3 u, v;
    } const cases[] = {
        {"u zero", zero, x},
        {"v zero", x, zero},
        {"both zero", zero, zero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = 0;
        AngleRec a{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAang2vc(&st, &c.u, &c.v, &a), 0);
        EXPECT_EQ(st, MAZDIV);
        expect_untouched(a);
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAang2vc"}}));
    }
}

TEST(VectorAngle, VectorsWhoseProductsOverflowOrUnderflow) {
    // Only the directions count: the angle of huge or tiny vectors is that
    // of their directions. The sense tolerance stays absolute, so a tiny
    // clockwise turn counts as no turn at every scale.
    const double h = std::sqrt(0.5);
    // Products such as 1e200 * 1e200 overflow and 1e-200 * 1e-200 vanish. In the "huge and tiny"
    // row c = (0, -1, 0), so the negative sum c.x + c.y makes the turn clockwise. In the last two
    // rows c.z is about -1e-200 and -1e-340, far inside the 1e-10 tolerance, so the answer is pi /
    // 2 where unit vectors would give 3 pi / 2.
    const AngleCase cases[] = {
        {"huge, 45 degrees", {1e200, 0, 0}, {1e200, 1e200, 0}, kPi / 4, h, h},
        {"huge, clockwise", {1e200, 0, 0}, {0, -3e250, 0}, 3 * kPi / 2, -1, 0},
        {"huge and tiny", {0, 0, 1e300}, {-1e-300, 0, 0}, 3 * kPi / 2, -1, 0},
        {"tiny, a right angle", {1e-200, 0, 0}, {0, 1e-200, 0}, kPi / 2, 1, 0},
        {"tiny, opposite", {0, 2e-170, 0}, {0, -1e-180, 0}, kPi, 0, -1},
        {"tiny against unit", {1e-170, 0, 0}, {1, 0, 0}, 0, 0, 1},
        {"tiny clockwise, products in range", {1e-100, 0, 0}, {0, -1e-100, 0}, kPi / 2, 1, 0},
        {"tiny clockwise, products underflow", {1e-170, 0, 0}, {0, -1e-170, 0}, kPi / 2, 1, 0},
    };
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(c.name);
        StatusWord st = 0;
        AngleRec a{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAang2vc(&st, &c.u, &c.v, &a), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(a.angle, c.angle, kAngleTol);
        EXPECT_NEAR(a.sine, c.sine, kLengthRel);
        EXPECT_NEAR(a.cosine, c.cosine, kLengthRel);
    }
}

TEST(VectorAngle, PointTriplesAndPointPairs) {
    // Argument order matters: the reverse turn would give 3 pi / 2.
    const Point3 p1{2, 1, 0}, vertex{1, 1, 0}, p3{1, 2, 0};
    StatusWord st = 0;
    AngleRec a{};
    EXPECT_EQ(MAang3pt(&st, &p1, &vertex, &p3, &a), 1);
    EXPECT_NEAR(a.angle, kPi / 2, kAngleTol);
    EXPECT_EQ(MAang3pt(&st, &p3, &vertex, &p1, &a), 1);
    EXPECT_NEAR(a.angle, 3 * kPi / 2, kAngleTol);

    // MAang2ptvc measures from v to pb - pa.
    const Point3 pa{1, 1, 0}, pb{1, 2, 0}, v{1, 0, 0};
    EXPECT_EQ(MAang2ptvc(&st, &pa, &pb, &v, &a), 1);
    EXPECT_EQ(st, MASUCC);
    EXPECT_NEAR(a.angle, kPi / 2, kAngleTol);
    EXPECT_NEAR(a.sine, 1.0, 1e-15);
    // Swapping pa and pb turns the difference into (0, -1, 0), and from (1, 0, 0) that is a
    // clockwise quarter turn.
    EXPECT_EQ(MAang2ptvc(&st, &pb, &pa, &v, &a), 1);
    EXPECT_NEAR(a.angle, 3 * kPi / 2, kAngleTol);

    // A coincident pair fails in MAang2vc, which shares the caller's word.
    TraceLog log;
    AngleRec untouched{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(MAang3pt(&st, &p1, &vertex, &vertex, &untouched), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(untouched);
    EXPECT_EQ(MAang2ptvc(&st, &pa, &pa, &v, &untouched), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(untouched);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAang2vc"},
                                                      {MAZDIV, "MAang3pt"},
                                                      {MAZDIV, "MAang2vc"},
                                                      {MAZDIV, "MAang2ptvc"}}));
}

// ---- acute angle between two lines ----

BspCurve line_curve(Point3 poles[2]) {
    BspCurve c{};
    c.order = 2;
    c.pole_count = 2;
    // The record refers to the caller's array, so the array has to outlive it.
    c.poles = poles;
    return c;
}

TEST(LineAngle, AcuteWhateverTheDirections) {
    struct Case {
        const char *name;
        double degrees;  // direction of the second line from the first
        // The angle is folded into 0 to 90, as a line has no preferred direction: 150 gives 180 -
        // 150 = 30, and 300 gives 360 - 300 = 60.
        double want_degrees;
    } const cases[] = {
        {"150 counter-clockwise", 150, 30}, {"150 clockwise", -150, 30}, {"30", 30, 30},
        {"same direction", 0, 0},           {"opposite", 180, 0},        {"right angle", 90, 90},
        {"right angle clockwise", -90, 90}, {"120", 120, 60},            {"300", 300, 60},
        {"10 clockwise", -10, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double t = c.degrees * kPi / 180.0;
        // Offset, non-unit lines: only the pole differences matter.
        Point3 p1[2] = {{1, 2, 3}, {3, 2, 3}};
        Point3 p2[2] = {{-1, 0, 5}, {-1 + 3 * std::cos(t), 3 * std::sin(t), 5}};
        // For 180 degrees std::sin(t) is about 1.2e-16 and not zero, which would tilt the line
        // slightly. Writing -1 - 3 = -4 out makes the two directions exactly opposite.
        if (c.degrees == 180) p2[1] = {-4, 0, 5};
        const BspCurve l1 = line_curve(p1), l2 = line_curve(p2);
        StatusWord st = 0;
        AngleRec a{kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(MAang2ln(&st, &l1, &l2, &a), 1);
        EXPECT_EQ(st, MASUCC);
        const double want = c.want_degrees * kPi / 180.0;
        EXPECT_NEAR(a.angle, want, 1e-13);
        EXPECT_NEAR(a.sine, std::sin(want), 1e-13);
        EXPECT_NEAR(a.cosine, std::cos(want), 1e-13);
    }
}

TEST(LineAngle, DegenerateLines) {
    Point3 good[2] = {{0, 0, 0}, {1, 0, 0}};
    Point3 point[2] = {{2, 2, 2}, {2, 2, 2}};
    const BspCurve l1 = line_curve(good), l0 = line_curve(point);
    TraceLog log;
    StatusWord st = 0;
    AngleRec a{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(MAang2ln(&st, &l1, &l0, &a), 0);
    EXPECT_EQ(st, MAZDIV);
    expect_untouched(a);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAang2vc"}, {MAZDIV, "MAang2ln"}}));

    // A record with a single pole is refused instead of read past its end.
    log.clear();
    // Shares the two poles of good and lowers only the count, so the refusal must come from
    // pole_count. The single trace entry below shows that MAang2vc was not reached.
    BspCurve one = line_curve(good);
    one.pole_count = 1;
    EXPECT_EQ(MAang2ln(&st, &one, &l1, &a), 0);
    EXPECT_EQ(st, MABADARG);
    expect_untouched(a);
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MAang2ln"}}));
}

// ---- right-handed angle about a reference normal ----

TEST(ReferenceAngle, Table) {
    // The unsigned angle is kept unless (u x v) . n is negative, when it becomes 2 pi minus that
    // angle. In the tilted row u x v = (1, 0, 0), its product with (-1, 5, 5) is -1, and pi / 2
    // turns into 3 pi / 2. A normal in the plane gives 0 and changes nothing. The normal need not
    // have unit length.
    struct Case {
        const char *name;
        Point3 u, v, n;
        double angle;
        // MADGNRT comes with a return of 1 and an angle of 0, for opposite vectors as for parallel
        // ones. A caller that must tell 0 from pi has to check the code and then look at the
        // vectors themselves.
        StatusWord code;
    } const cases[] = {
        {"x to y about +z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2, MASUCC},
        {"x to y about -z", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 3 * kPi / 2, MASUCC},
        {"45 degrees about -z", {2, 0, 0}, {1, 1, 0}, {0, 0, -3}, 2 * kPi - kPi / 4, MASUCC},
        {"135 degrees about +z", {1, 0, 0}, {-1, 1, 0}, {0, 0, 1}, 3 * kPi / 4, MASUCC},
        {"normal in the plane keeps the angle", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, kPi / 2, MASUCC},
        {"tilted normal decides by its sign", {0, 1, 0}, {0, 0, 1}, {-1, 5, 5}, 3 * kPi / 2, MASUCC},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 1}, 0, MADGNRT},
        {"opposite", {1, 2, 3}, {-1, -2, -3}, {0, 0, 1}, 0, MADGNRT},
        {"zero u", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, MADGNRT},
        {"zero v", {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 0, MADGNRT},
        // Lengths and products beyond the double range: only directions count.
        {"huge, about -z", {1e200, 0, 0}, {0, 1e200, 0}, {0, 0, -1}, 3 * kPi / 2, MASUCC},
        {"tiny, 135 degrees", {1e-200, 0, 0}, {-1e-190, 1e-190, 0}, {0, 0, 1}, 3 * kPi / 4, MASUCC},
        {"tiny parallel", {1e-200, 0, 0}, {3e-190, 0, 0}, {0, 0, 1}, 0, MADGNRT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = 0;
        double angle = kSentinel;
        EXPECT_EQ(MArang2vc(&st, &c.u, &c.v, &c.n, &angle), 1);
        EXPECT_EQ(st, c.code);
        EXPECT_NEAR(angle, c.angle, kAngleTol);
        EXPECT_EQ(log.count(), 0);
    }
}

}  // namespace
