// The elementary functions give, over every case of elem_cases.hpp, the
// very bits they have always given: the lines are folded into one FNV-1a
// digest, recorded here when the functions' algorithms were fixed. Faster
// code must leave it alone; a change of the cases (not of the functions)
// records a new digest, taken from a build whose functions are unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "elem_cases.hpp"

namespace {

constexpr std::size_t kRecordedLines = 3642;
constexpr uint64_t kRecordedDigest = 0x498ebaccaf04366fULL;

constexpr uint64_t kFnvOffset = 1469598103934665603ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

TEST(ElemDigest, EveryResultIsTheRecordedOne) {
    const std::vector<std::string> lines = gkelem::all_lines();
    uint64_t h = kFnvOffset;
    for (const std::string &line : lines) {
        for (unsigned char c : line) {
            h ^= c;
            h *= kFnvPrime;
        }
        h ^= static_cast<unsigned char>('\n');
        h *= kFnvPrime;
    }
    ASSERT_EQ(lines.size(), kRecordedLines) << "the cases changed: record the digest again";
    EXPECT_EQ(h, kRecordedDigest) << "an elementary function no longer gives its recorded bits";
}

}  // namespace
