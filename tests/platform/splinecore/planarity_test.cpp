// BSptlnplan: classification of point sets by the kernel's distance
// tolerance, with the orientation of the normal along the sequence.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

// Each call of BSptlnplan writes into a fresh Result, usually through classify, and the tests
// compare its fields. The starting values are no valid outcome, so a field that still holds -1 or
// kSentinel after a call shows that the kernel left it alone.
struct Result {
    int32_t rc = -1;
    int32_t kind = -1;
    Point3 v{gktest::kSentinel, gktest::kSentinel, gktest::kSentinel};
};

// The rational flag follows from whether w is given. The count comes from p alone, so w must hold
// as many entries as p.
Result classify(const std::vector<Point3> &p, const std::vector<double> *w = nullptr) {
    Result r;
    BSptlnplan(static_cast<int32_t>(p.size()), w != nullptr ? 1 : 0, p.data(),
               w != nullptr ? w->data() : nullptr, &r.kind, &r.v, &r.rc);
    return r;
}

void expect_vec(const Point3 &a, const Point3 &b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(BSptlnplan, ClassifiesByTheDistanceTolerance) {
    BSresetpars();
    const double t = BSparameters.dist_tol;
    // Each component of the unit vector along (1, 1, 1). In the collinear case the point farthest
    // from the first is (-2, -2, -2), hence the expected direction (-s, -s, -s).
    const double s = 1.0 / std::sqrt(3.0);
    struct Case {
        const char *name;
        std::vector<Point3> pts;
        int32_t kind;
        Point3 vec;
    };
    // The offsets scale with the tolerance: 0.5 * t must be absorbed, 3 * t must not. The two
    // squares hold the same corners in opposite order, which flips the normal from +z to -z.
    const std::vector<Case> cases = {
        {"single point", {{1, 2, 3}}, 1, {0, 0, 0}},
        {"coincident within tolerance", {{1, 2, 3}, {1 + 0.5 * t, 2, 3}, {1, 2, 3 - 0.5 * t}}, 1, {0, 0, 0}},
        {"collinear, direction to the farthest point",
         {{0, 0, 0}, {1, 1, 1}, {-2, -2, -2}, {0.5, 0.5, 0.5 + 0.5 * t}}, 2, {-s, -s, -s}},
        {"counter-clockwise square", {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, 3, {0, 0, 1}},
        {"clockwise square", {{0, 0, 5}, {0, 1, 5}, {1, 1, 5}, {1, 0, 5}}, 3, {0, 0, -1}},
        {"planar within tolerance", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0.5 * t}, {0, 4, 0}}, 3, {0, 0, 1}},
        {"just off the plane", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 3 * t}}, 4, {0, 0, 1}},
        {"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = classify(c.pts);
        EXPECT_EQ(r.rc, BSSUCC);
        EXPECT_EQ(r.kind, c.kind);
        // Points of kind 4 lie in no common plane, so just a rough normal is asked for: with 0.7
        // per component, z may fall to 0.3.
        if (c.kind != 4 || c.pts.size() == 4) expect_vec(r.v, c.vec, c.kind == 4 ? 0.7 : 1e-8);
    }
}

TEST(BSptlnplan, RationalPointsAreDividedByTheirWeights) {
    BSresetpars();
    // Geometric points of a planar square in the plane x + y + z = 1,
    // stored weighted.
    const std::vector<Point3> geo = {{1, 0, 0}, {0, 1, 0}, {-1, 1, 1}, {0, 0, 1}};
    // Unequal weights matter here: (-1, 1, 1) is stored as (-2, 2, 2), and the four stored points
    // share no plane, so kind 3 is reached only after the division.
    const std::vector<double> w = {1.0, 0.5, 2.0, 0.25};
    std::vector<Point3> weighted;
    for (size_t i = 0; i < geo.size(); ++i) {
        weighted.push_back({geo[i].x * w[i], geo[i].y * w[i], geo[i].z * w[i]});
    }
    const Result r = classify(weighted, &w);
    EXPECT_EQ(r.rc, BSSUCC);
    EXPECT_EQ(r.kind, 3);
    const double s = 1.0 / std::sqrt(3.0);
    expect_vec(r.v, {s, s, s}, 1e-14);
}

TEST(BSptlnplan, RefusesBadInputAndLeavesOutputs) {
    const std::vector<Point3> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<double> zero_w = {1.0, 0.0, 1.0};
    const std::vector<Point3> nan_pts = {{0, 0, 0}, {NAN, 0, 0}};
    Result r;
    // Called directly, with a valid pointer and a count of 0, so that the count is the one thing
    // wrong.
    BSptlnplan(0, 0, pts.data(), nullptr, &r.kind, &r.v, &r.rc);
    EXPECT_EQ(r.rc, BSINARG);
    EXPECT_EQ(r.kind, -1);
    r = classify(pts, &zero_w);
    EXPECT_EQ(r.rc, BSINARG);
    EXPECT_EQ(r.kind, -1);
    EXPECT_EQ(r.v.x, gktest::kSentinel);
    r = classify(nan_pts);
    EXPECT_EQ(r.rc, BSINARG);
    EXPECT_EQ(r.kind, -1);
}

}  // namespace
