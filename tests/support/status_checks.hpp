// Status checks that name the codes: a failing EXPECT_STATUS(st, MAZDIV)
// prints "st is MADGNRT (0x0801836B), expected MAZDIV (0x08018344)".
#ifndef GK_TESTS_STATUS_CHECKS_HPP
#define GK_TESTS_STATUS_CHECKS_HPP

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "geokern/status_names.h"

namespace gktest {

// "MAZDIV (0x08018344)", or the value alone for one that is no status code.
inline std::string describe_status(StatusWord code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    const char *name = gk_status_name(code);
    return name != nullptr ? std::string(name) + " (" + hex + ")" : std::string(hex) + " (not a status code)";
}

inline ::testing::AssertionResult status_is(const char *actual_expr, const char *expected_expr, StatusWord actual,
                                            StatusWord expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual_expr << " is " << describe_status(actual) << ", expected "
                                         << describe_status(expected)
                                         << (gk_status_name(expected) != nullptr ? "" : std::string(" from ") +
                                                                                            expected_expr);
}

}  // namespace gktest

#define EXPECT_STATUS(actual, expected) EXPECT_PRED_FORMAT2(::gktest::status_is, actual, expected)
#define ASSERT_STATUS(actual, expected) ASSERT_PRED_FORMAT2(::gktest::status_is, actual, expected)

#endif  // GK_TESTS_STATUS_CHECKS_HPP
