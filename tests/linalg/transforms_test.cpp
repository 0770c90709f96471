// Point transforms (plain, weighted, by matrix type), line and placed box
// transforms, and the rectangular / cylindrical / spherical conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
// Outputs start out filled with this value, so a test can tell a point that was never written from
// one that was written with a wrong result.
constexpr Point3 kUnset{kSentinel, kSentinel, kSentinel};

void expect_unset(const Point3 &p) {
    EXPECT_EQ(p.x, kSentinel);
    EXPECT_EQ(p.y, kSentinel);
    EXPECT_EQ(p.z, kSentinel);
}

// Compares with no tolerance. It serves where the result must be the same double, as when two
// calls do the same arithmetic or the values divide exactly; 0.0 and -0.0 still pass as equal.
void expect_eq3(const Point3 &got, const Point3 &want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

// A general affine matrix and a perspective one whose weight stays away
// from 0 on the sample points.
const Mat4 kAffine{0.5, -1.25, 2, 3, 0.75, 1, -0.5, -2, 1.5, 0.25, 1, 0.5, 0, 0, 0, 1};
// The last four elements give the divisor w = 0.125x - 0.0625y + 0.25z + 3. With coordinates
// between -2 and 2 it can't drop below 3 - 0.25 - 0.125 - 0.5 = 2.125, so no sample point comes
// near a division by zero.
const Mat4 kPersp{1.5, 0.5, 0, 1, -0.5, 2, 0.25, 0, 0, 0.5, 0.75, -1, 0.125, -0.0625, 0.25, 3};

// The generator is built from the given seed on each call, so equal arguments give equal points
// and a failing index can be reproduced.
std::vector<Point3> sample_points(size_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<Point3> pts;
    for (size_t i = 0; i < n; ++i) pts.push_back(gktest::random_point(rng, -2.0, 2.0));
    return pts;
}

// ---- MAptsxform ----

TEST(Ptsxform, AffineAndPerspectiveMatchTheOracle) {
    const std::vector<Point3> P = sample_points(40, 21);
    for (const Mat4 *M : {&kAffine, &kPersp}) {
        SCOPED_TRACE(M == &kAffine ? "affine" : "perspective");
        std::vector<Point3> Q(P.size(), kUnset);
        const int32_t n = static_cast<int32_t>(P.size());
        StatusWord st = 0;
        ASSERT_EQ(MAptsxform(&st, &n, M->data(), P.data(), Q.data()), 1);
        EXPECT_EQ(st, MASUCC);
        for (size_t i = 0; i < P.size(); ++i) gktest::expect_near3(Q[i], gktest::apply4(*M, P[i]), 1e-14);

        // In place gives the same bits.
        std::vector<Point3> R = P;
        // R is both input and output, while P keeps the inputs intact. A transform that stored x
        // before reading it for y and z would differ from Q here.
        ASSERT_EQ(MAptsxform(&st, &n, M->data(), R.data(), R.data()), 1);
        for (size_t i = 0; i < P.size(); ++i) expect_eq3(R[i], Q[i]);
    }
}

// Exact equality is fair here: each coordinate is multiplied by 1, added to zeros and divided by a
// weight of 1, none of which rounds.
TEST(Ptsxform, IdentityInPlaceLeavesThePoints) {
    std::vector<Point3> P = sample_points(5, 22);
    const std::vector<Point3> orig = P;
    const Mat4 id = gktest::identity4();
    const int32_t n = 5;
    StatusWord st = 0;
    ASSERT_EQ(MAptsxform(&st, &n, id.data(), P.data(), P.data()), 1);
    for (size_t i = 0; i < P.size(); ++i) expect_eq3(P[i], orig[i]);
}

TEST(Ptsxform, PointAtInfinityIsReportedAndLeftUnwritten) {
    TraceLog log;
    // w = z.
    Mat4 M = gktest::identity4();
    M[14] = 1.0;
    M[15] = 0.0;
    // Only the first point has w = 0. The second divides by 2, giving (1, 2, 1), and the third by
    // -3, giving (-1, -1, 1), so a negative weight is valid and a bad point doesn't stop the ones
    // after it.
    const Point3 P[3] = {{1, 2, 0}, {2, 4, 2}, {3, 3, -3}};
    Point3 Q[3] = {kUnset, kUnset, kUnset};
    const int32_t n = 3;
    StatusWord st = 0;
    EXPECT_EQ(MAptsxform(&st, &n, M.data(), P, Q), 0);
    EXPECT_EQ(st, MAINVALID);
    expect_unset(Q[0]);
    expect_eq3(Q[1], Point3{1, 2, 1});
    expect_eq3(Q[2], Point3{-1, -1, 1});
    // The failure is logged once for the call, under the same code that the status word holds.
    const std::vector<TraceEntry> want{{MAINVALID, "MAptsxform"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Ptsxform, CountsOfZeroOrLessDoNothing) {
    const Point3 P{1, 2, 3};
    const double W = 2.0;
    const int16_t rational = 1;
    const int16_t type = 4;
    // The smallest int32_t is included because negating it overflows. A count of zero or less is a
    // success with nothing to do, not a bad argument.
    for (int32_t n : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(n);
        Point3 Q[3] = {kUnset, kUnset, kUnset};
        StatusWord st[3] = {0, 0, 0};
        EXPECT_EQ(MAptsxform(&st[0], &n, kPersp.data(), &P, &Q[0]), 1);
        EXPECT_EQ(MArptsxform(&st[1], &n, &rational, &W, kPersp.data(), &P, &Q[1]), 1);
        EXPECT_EQ(MAoptsxform(&st[2], &n, &type, kPersp.data(), &P, &Q[2]), 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(st[i], MASUCC);
            expect_unset(Q[i]);
        }
    }
}

// ---- MArptsxform ----

TEST(Rptsxform, WeightedPointsAreTransformedAndWeightedAgain) {
    {
        // Cartesian (1, 2, 3), weight 2, moved by (1, 0, 0): (2, 2, 3) weighted.
        const Mat4 M{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The input is stored already multiplied by its weight: (1, 2, 3) times 2. The result (2,
        // 2, 3) is likewise multiplied by 2 again, giving (4, 4, 6).
        const Point3 P{2, 4, 6};
        const double W = 2.0;
        Point3 Q = kUnset;
        const int32_t n = 1;
        const int16_t rational = 1;
        StatusWord st = 0;
        ASSERT_EQ(MArptsxform(&st, &n, &rational, &W, M.data(), &P, &Q), 1);
        EXPECT_EQ(st, MASUCC);
        expect_eq3(Q, Point3{4, 4, 6});
    }
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> wd(0.25, 4.0);
    const std::vector<Point3> cart = sample_points(30, 24);
    std::vector<double> W;
    std::vector<Point3> P;
    for (const Point3 &c : cart) {
        W.push_back(wd(rng));
        // The unweighted points stay in cart, so the expected value can be worked out from them
        // without dividing the weight back out.
        P.push_back(gktest::scale3(W.back(), c));
    }
    const int32_t n = static_cast<int32_t>(P.size());
    const int16_t rational = 1;
    for (const Mat4 *M : {&kAffine, &kPersp}) {
        SCOPED_TRACE(M == &kAffine ? "affine" : "perspective");
        std::vector<Point3> Q(P.size(), kUnset);
        StatusWord st = 0;
        ASSERT_EQ(MArptsxform(&st, &n, &rational, W.data(), M->data(), P.data(), Q.data()), 1);
        for (size_t i = 0; i < P.size(); ++i) {
            // The result carries the input weight even under the perspective matrix: the divisor w
            // is used up in the division and isn't folded into a new weight. The tolerance is
            // wider than for plain points, as weights of up to 4 scale the error too.
            gktest::expect_near3(Q[i], gktest::scale3(W[i], gktest::apply4(*M, cart[i])), 1e-13);
        }
    }
}

// With the rational flag at 0 the weight pointer is null, so any read through it would crash the
// test. The two log entries show the order: the inner call reports first, then the caller under
// the same code.
TEST(Rptsxform, PlainPointsGoThroughPtsxformWithoutReadingWeights) {
    TraceLog log;
    Mat4 M = gktest::identity4();
    M[14] = 1.0;
    M[15] = 0.0;
    const Point3 P[2] = {{1, 2, 0}, {2, 4, 2}};
    Point3 Q[2] = {kUnset, kUnset};
    const int32_t n = 2;
    const int16_t rational = 0;
    StatusWord st = 0;
    EXPECT_EQ(MArptsxform(&st, &n, &rational, nullptr, M.data(), P, Q), 0);
    EXPECT_EQ(st, MAINVALID);
    expect_unset(Q[0]);
    expect_eq3(Q[1], Point3{1, 2, 1});
    const std::vector<TraceEntry> want{{MAINVALID, "MAptsxform"}, {MAINVALID, "MArptsxform"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Rptsxform, ZeroHomogeneousWeightIsReportedAndLeftUnwritten) {
    Mat4 M = gktest::identity4();
    M[14] = 1.0;
    M[15] = 0.0;
    // Cartesian (1, 2, 0) at weight 3: h = 0; Cartesian (1, 2, 3) at weight 2.
    const Point3 P[2] = {{3, 6, 0}, {2, 4, 6}};
    // The weighted z is the divisor's source, so the first point gives 0 and is skipped. The
    // second is (1, 2, 3) divided by 3, then multiplied by its weight 2: (2/3, 4/3, 2).
    const double W[2] = {3.0, 2.0};
    Point3 Q[2] = {kUnset, kUnset};
    const int32_t n = 2;
    const int16_t rational = 1;
    StatusWord st = 0;
    EXPECT_EQ(MArptsxform(&st, &n, &rational, W, M.data(), P, Q), 0);
    EXPECT_EQ(st, MAINVALID);
    expect_unset(Q[0]);
    gktest::expect_near3(Q[1], Point3{2.0 / 3.0, 4.0 / 3.0, 2.0}, 1e-15);
}

// ---- MAoptsxform ----

struct TypeCase {
    int16_t type;
    Point3 (*want)(const Mat4 &, const Point3 &);
};

TEST(Optsxform, EachTypeUsesItsFastPathWhateverTheMatrix) {
    // A matrix of no particular type, so each fast path shows what it reads.
    const Mat4 M = kPersp;
    // Types 0 and 1 work in the xy plane and pass z through, 1 with a translation. Type 2 copies
    // the point, 3 scales by the diagonal, 5 translates, 6 does both, 4 is the full perspective
    // transform and 7 the affine one. Elements outside a type's set must be ignored, not checked.
    const TypeCase cases[] = {
        {0, [](const Mat4 &m, const Point3 &p) { return Point3{m[0] * p.x + m[1] * p.y, m[4] * p.x + m[5] * p.y, p.z}; }},
        {1,
         [](const Mat4 &m, const Point3 &p) {
             return Point3{m[0] * p.x + m[1] * p.y + m[3], m[4] * p.x + m[5] * p.y + m[7], p.z};
         }},
        {2, [](const Mat4 &, const Point3 &p) { return p; }},
        {3, [](const Mat4 &m, const Point3 &p) { return Point3{m[0] * p.x, m[5] * p.y, m[10] * p.z}; }},
        {4, [](const Mat4 &m, const Point3 &p) { return gktest::apply4(m, p); }},
        {5, [](const Mat4 &m, const Point3 &p) { return Point3{p.x + m[3], p.y + m[7], p.z + m[11]}; }},
        {6,
         [](const Mat4 &m, const Point3 &p) {
             return Point3{m[0] * p.x + m[3], m[5] * p.y + m[7], m[10] * p.z + m[11]};
         }},
        {7,
         [](const Mat4 &m, const Point3 &p) {
             Mat4 a = m;
             // Type 7 ignores the bottom row, so the oracle gets 0 0 0 1 there and its divisor
             // becomes 1.
             a[12] = a[13] = a[14] = 0.0;
             a[15] = 1.0;
             return gktest::apply4(a, p);
         }},
    };
    const std::vector<Point3> P = sample_points(10, 25);
    const int32_t n = static_cast<int32_t>(P.size());
    for (const TypeCase &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::vector<Point3> Q(P.size(), kUnset);
        StatusWord st = 0;
        // Success is expected although the matrix fits few of these types: the caller's type is
        // taken at its word.
        ASSERT_EQ(MAoptsxform(&st, &n, &c.type, M.data(), P.data(), Q.data()), 1);
        EXPECT_EQ(st, MASUCC);
        for (size_t i = 0; i < P.size(); ++i) gktest::expect_near3(Q[i], c.want(M, P[i]), 1e-14);
        std::vector<Point3> R = P;
        ASSERT_EQ(MAoptsxform(&st, &n, &c.type, M.data(), R.data(), R.data()), 1);
        for (size_t i = 0; i < P.size(); ++i) expect_eq3(R[i], Q[i]);
    }
}

TEST(Optsxform, TypeOutsideTheSetWritesNothing) {
    // The values are the first two past the last valid type, a negative one and the int16_t
    // maximum. The count is 1, so an accepted type would show up as a written point.
    for (int16_t type : {int16_t{8}, int16_t{9}, int16_t{-1}, int16_t{32767}}) {
        SCOPED_TRACE(type);
        // Created anew for each type, since the expected list holds the entry of a single call.
        TraceLog log;
        const Point3 P{1, 2, 3};
        Point3 Q = kUnset;
        const int32_t n = 1;
        StatusWord st = 0;
        EXPECT_EQ(MAoptsxform(&st, &n, &type, kAffine.data(), &P, &Q), 0);
        EXPECT_EQ(st, MABADARG);
        expect_unset(Q);
        const std::vector<TraceEntry> want{{MABADARG, "MAoptsxform"}};
        EXPECT_EQ(log.entries(), want);
    }
}

// This differs from MAptsxform in two ways when w is 0: the code is MAFAIL rather than MAINVALID,
// and the point is written without the division rather than left alone.
TEST(Optsxform, PerspectiveTypeKeepsTheUndividedPointAtInfinity) {
    TraceLog log;
    Mat4 M = kAffine;
    M[14] = 1.0;
    M[15] = 0.0;
    const Point3 P[2] = {{1, 2, 0}, {2, 4, 2}};
    Point3 Q[2] = {kUnset, kUnset};
    const int32_t n = 2;
    const int16_t type = 4;
    StatusWord st = 0;
    EXPECT_EQ(MAoptsxform(&st, &n, &type, M.data(), P, Q), 0);
    EXPECT_EQ(st, MAFAIL);
    Mat4 affine = M;
    // A bottom row of 0 0 0 1 makes the oracle yield the undivided sums. For (1, 2, 0) these are
    // (1, 0.75, 2.5), while the second point, with w = 2, is divided as usual to (1.5, 1.25,
    // 3.25).
    affine[14] = 0.0;
    affine[15] = 1.0;
    gktest::expect_near3(Q[0], gktest::apply4(affine, P[0]), 1e-15);
    gktest::expect_near3(Q[1], gktest::apply4(M, P[1]), 1e-15);
    const std::vector<TraceEntry> want{{MAFAIL, "MAoptsxform"}};
    EXPECT_EQ(log.entries(), want);
}

// ---- MAlnxform, MAlbxform ----

TEST(Lnxform, TransformsBothPointsEvenInPlace) {
    Point3 a{1, 2, 3};
    Point3 b{-1, 0, 4};
    // A LineRec holds pointers, not points, so the transform writes through L2 into c and d, and
    // the input and output records may refer to the same points.
    const LineRec L{&a, &b};
    Point3 c = kUnset;
    Point3 d = kUnset;
    LineRec L2{&c, &d};
    StatusWord st = 0;
    ASSERT_EQ(MAlnxform(&st, &L, kPersp.data(), &L2), 1);
    EXPECT_EQ(st, MASUCC);
    gktest::expect_near3(c, gktest::apply4(kPersp, a), 1e-15);
    gktest::expect_near3(d, gktest::apply4(kPersp, b), 1e-15);
    // Output pointers crossed over onto the input points.
    LineRec swapped{&b, &a};
    // The first output lands on b, which is also the second input. Both inputs must therefore be
    // read before either result is stored; otherwise the second point would be transformed twice.
    // The earlier results in c and d are the reference.
    ASSERT_EQ(MAlnxform(&st, &L, kPersp.data(), &swapped), 1);
    expect_eq3(b, c);
    expect_eq3(a, d);
}

// MAlnxform passes on the code of MAptsxform and adds its own log entry. Unlike a direct
// MAptsxform call, the failed point's output isn't left unset but holds the input, and the other
// end is still transformed.
TEST(Lnxform, PointAtInfinityFailsAtBothLevels) {
    TraceLog log;
    Mat4 M = gktest::identity4();
    M[14] = 1.0;
    M[15] = 0.0;
    Point3 a{1, 2, 0};
    Point3 b{2, 4, 2};
    const LineRec L{&a, &b};
    Point3 c = kUnset;
    Point3 d = kUnset;
    LineRec L2{&c, &d};
    StatusWord st = 0;
    EXPECT_EQ(MAlnxform(&st, &L, M.data(), &L2), 0);
    EXPECT_EQ(st, MAINVALID);
    expect_eq3(c, a);  // the untransformed input point
    expect_eq3(d, Point3{1, 2, 1});
    const std::vector<TraceEntry> want{{MAINVALID, "MAptsxform"}, {MAINVALID, "MAlnxform"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Lbxform, ComposesThePlacementAndKeepsTheCorners) {
    LocalBoxRec B{};
    // A quarter turn about z followed by a move of (5, 6, 7): a point (x, y, z) goes to (5 - y, x
    // + 6, z + 7).
    const Mat4 place{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) B.xform[i] = place[static_cast<size_t>(i)];
    B.low = Point3{0, 0, 0};
    B.high = Point3{1, 2, 3};
    // The box's own placement stands on the right, so it acts on a point first and the new matrix
    // after it. The corners are in the box's local frame, which is why they must come through
    // unchanged.
    const Mat4 want = gktest::mul4(kAffine, place);

    LocalBoxRec B2{};
    StatusWord st = 0;
    ASSERT_EQ(MAlbxform(&st, &B, kAffine.data(), &B2), 1);
    EXPECT_EQ(st, MASUCC);
    gktest::expect_near4(B2.xform, want, 1e-15);
    expect_eq3(B2.low, B.low);
    expect_eq3(B2.high, B.high);

    LocalBoxRec same = B;
    // Input and output are one record. Each product element needs a whole row and column of the
    // factors, so storing results while still reading the old placement would spoil later
    // elements.
    ASSERT_EQ(MAlbxform(&st, &same, kAffine.data(), &same), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(same.xform[i], B2.xform[i]) << "element " << i;
    expect_eq3(same.high, B.high);
}

// ---- coordinate conversions ----

struct ConvCase {
    const char *name;
    Point3 rect;
    double other[3];  // cylindrical or spherical
};

// Azimuths run from 0 up to 2 pi, so the third quadrant gives 5 pi / 4, not -3 pi / 4. On the axis
// the azimuth is 0 and the call succeeds. In the huge case squaring 3e300 would overflow, yet the
// radius must be 5e300.
TEST(Conversions, RectangularToCylindricalAndBack) {
    const ConvCase cases[] = {
        {"on the z axis", {0, 0, 5}, {0, 0, 5}},
        {"origin", {0, 0, 0}, {0, 0, 0}},
        {"+y", {0, 2, 1}, {2, kPi / 2, 1}},
        {"third quadrant", {-1, -1, -2}, {1.4142135623730951, 5 * kPi / 4, -2}},
        {"fourth quadrant", {3, -4, 0}, {5, 2 * kPi - std::atan(4.0 / 3.0), 0}},
        {"huge", {3e300, 4e300, 1}, {5e300, std::atan(4.0 / 3.0), 1}},
        {"tiny", {-3e-300, 0, 0}, {3e-300, kPi, 0}},
    };
    for (const ConvCase &c : cases) {
        SCOPED_TRACE(c.name);
        double cyl[3] = {kSentinel, kSentinel, kSentinel};
        StatusWord st = 0;
        ASSERT_EQ(MAreccyl(&st, &c.rect, cyl), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(cyl[0], c.other[0], 1e-15 * (1 + c.other[0]));
        EXPECT_NEAR(cyl[1], c.other[1], 1e-14);
        EXPECT_EQ(cyl[2], c.other[2]);
        Point3 back = kUnset;
        // Starts from the table's values, not from cyl, so an error in one direction can't cancel
        // out in the other.
        ASSERT_EQ(MAcylrec(&st, c.other, &back), 1);
        EXPECT_EQ(st, MASUCC);
        const double scale = 1e-15 * (1 + c.other[0]);
        gktest::expect_near3(back, c.rect, scale);
    }
}

// The triple is length, azimuth, then polar angle measured from +z. For (0, -3, -3) the length is
// 3 sqrt(2) and the cosine -1 / sqrt(2), hence 3 pi / 4. The origin succeeds with all zeros,
// though other points on the z axis don't.
TEST(Conversions, RectangularToSphericalAndBack) {
    const ConvCase cases[] = {
        {"origin", {0, 0, 0}, {0, 0, 0}},
        {"(1, 1, 0)", {1, 1, 0}, {1.4142135623730951, kPi / 4, kPi / 2}},
        {"+x", {2, 0, 0}, {2, 0, kPi / 2}},
        {"below the xy plane", {0, -3, -3}, {3 * 1.4142135623730951, 3 * kPi / 2, 3 * kPi / 4}},
        {"huge", {0, 1e300, 0}, {1e300, kPi / 2, kPi / 2}},
    };
    for (const ConvCase &c : cases) {
        SCOPED_TRACE(c.name);
        double sph[3] = {kSentinel, kSentinel, kSentinel};
        StatusWord st = 0;
        ASSERT_EQ(MArecsph(&st, &c.rect, sph), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(sph[0], c.other[0], 1e-15 * (1 + c.other[0]));
        EXPECT_NEAR(sph[1], c.other[1], 1e-14);
        EXPECT_NEAR(sph[2], c.other[2], 1e-14);
        Point3 back = kUnset;
        ASSERT_EQ(MAsphrec(&st, c.other, &back), 1);
        EXPECT_EQ(st, MASUCC);
        gktest::expect_near3(back, c.rect, 1e-15 * (1 + c.other[0]));
    }
}

TEST(Conversions, RoundTripsOnRandomPointsAndInPlace) {
    const std::vector<Point3> P = sample_points(100, 26);
    for (const Point3 &p : P) {
        StatusWord st = 0;
        // Converted in place: the output overlays the input point.
        Point3 q = p;
        // The cast relies on Point3 being three doubles laid out as x, y, z. After this call q
        // holds length, azimuth and polar angle, so the conversion has to read all of its inputs
        // before overwriting them.
        ASSERT_EQ(MArecsph(&st, &q, reinterpret_cast<double *>(&q)), 1);
        ASSERT_EQ(MAsphrec(&st, reinterpret_cast<const double *>(&q), &q), 1);
        gktest::expect_near3(q, p, 1e-14);
        Point3 r = p;
        ASSERT_EQ(MAreccyl(&st, &r, reinterpret_cast<double *>(&r)), 1);
        ASSERT_EQ(MAcylrec(&st, reinterpret_cast<const double *>(&r), &r), 1);
        gktest::expect_near3(r, p, 1e-14);
    }
}

// With x and y both 0 the azimuth is undefined, so the call fails, yet all three outputs are still
// filled in: the length, an azimuth of 0 and a valid polar angle. For z = -2 the ratio is -2 / 2 =
// -1, giving pi.
TEST(Conversions, SphericalOfAPointOnTheZAxisFailsInTheArcTangent) {
    struct Case {
        const char *name;
        Point3 p;
        double phi;
    };
    const Case cases[] = {{"+z", {0, 0, 5}, 0.0}, {"-z", {0, 0, -2}, kPi}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        double sph[3] = {kSentinel, kSentinel, kSentinel};
        StatusWord st = 0;
        EXPECT_EQ(MArecsph(&st, &c.p, sph), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(sph[0], std::fabs(c.p.z));
        EXPECT_EQ(sph[1], 0.0);
        EXPECT_NEAR(sph[2], c.phi, 1e-15);
        const std::vector<TraceEntry> want{{MAFAIL, "MAatan2"}, {MAFAIL, "MArecsph"}};
        EXPECT_EQ(log.entries(), want);
    }
}

TEST(Conversions, SphericalWhenTheLengthRoundsBelowTheHeight) {
    // Find a point on the z axis whose length, sqrt(0 + 0 + z^2) by MAsqrt,
    // falls an ulp short of its height, so that z / rho exceeds 1.
    Point3 p{0, 0, 0};
    double rho = 0.0;
    // Both rho and p.z start at 0, which lets the first pass in. The loop then stops at the first
    // height whose computed root is too small, or gives up after trying heights up to about 3.47.
    for (int i = 1; i < 2000 && rho >= p.z; ++i) {
        p.z = 1.0 + i * 0.001237;
        const double sq = p.z * p.z;
        StatusWord st = 0;
        rho = MAsqrt(&st, &sq);
    }
    ASSERT_LT(rho, p.z) << "no such height found";
    // Opened after the search, so the log covers only the conversion below.
    TraceLog log;
    double sph[3] = {kSentinel, kSentinel, kSentinel};
    StatusWord st = 0;
    EXPECT_EQ(MArecsph(&st, &p, sph), 0);
    EXPECT_EQ(st, MAFAIL);
    // Shows the order of work: the length is stored first, then the polar angle, set to 0 when the
    // arc cosine rejects its argument, and the call returns before the azimuth.
    EXPECT_EQ(sph[0], rho);
    EXPECT_EQ(sph[1], kSentinel);  // the arc tangent is not reached
    EXPECT_EQ(sph[2], 0.0);
    const std::vector<TraceEntry> want{{MAFAIL, "MAacos"}, {MAFAIL, "MArecsph"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Conversions, SphericalWithAnAzimuthThatCannotBeReducedFails) {
    // The azimuth's sine and cosine fail first; the polar angle's call must
    // not store MASUCC over that code.
    struct Case {
        const char *name;
        double s[3];
    };
    // The polar angles are ordinary values, so the single MAsincos entry expected below comes from
    // the azimuth. The finite 1e12 is refused just like NaN and infinity, and no coordinate is
    // written.
    const Case cases[] = {
        {"NaN azimuth", {2.0, std::numeric_limits<double>::quiet_NaN(), 0.0}},
        {"huge azimuth", {2.0, 1e12, 0.5}},
        {"infinite azimuth", {1.0, -std::numeric_limits<double>::infinity(), 1.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        Point3 p = kUnset;
        StatusWord st = 0;
        EXPECT_EQ(MAsphrec(&st, c.s, &p), 0);
        EXPECT_EQ(st, MAFAIL);
        EXPECT_EQ(p.x, kSentinel);
        EXPECT_EQ(p.y, kSentinel);
        EXPECT_EQ(p.z, kSentinel);
        const std::vector<TraceEntry> want{{MAFAIL, "MAsincos"}, {MAFAIL, "MAsphrec"}};
        EXPECT_EQ(log.entries(), want);
    }
}

}  // namespace
