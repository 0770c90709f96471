// GoogleTest checks on points shared by the geometry tests.
#ifndef GK_TESTS_POINT_CHECKS_HPP
#define GK_TESTS_POINT_CHECKS_HPP

#include <gtest/gtest.h>

#include "geokern/records.h"
#include "trace_log.hpp"

namespace gktest {

// A point output pre-filled with the sentinel, to prove it stays untouched.
inline constexpr Point3 kSentinelPt{kSentinel, kSentinel, kSentinel};

// Each coordinate of `got` within `tol` of `want` (exactly equal by default).
inline void expect_point(const Point3 &got, const Point3 &want, double tol = 0.0) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The point still holds kSentinelPt.
inline void expect_untouched(const Point3 &p) {
    EXPECT_EQ(p.x, kSentinel);
    EXPECT_EQ(p.y, kSentinel);
    EXPECT_EQ(p.z, kSentinel);
}

}  // namespace gktest

#endif  // GK_TESTS_POINT_CHECKS_HPP
