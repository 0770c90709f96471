// The elementary functions of this build against the same functions built
// natively on Linux, bit for bit: arguments, results and status words.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "elem_cases.hpp"

namespace {

const char *const kNative[] = {
#include "elem_table.inc"
};

TEST(ElemBits, EveryResultMatchesTheNativeBuild) {
    const std::vector<std::string> here = gkelem::all_lines();
    ASSERT_EQ(here.size(), std::size(kNative)) << "the native table was made from other cases";
    int shown = 0;
    for (size_t i = 0; i < here.size() && shown < 40; ++i) {
        if (here[i] != kNative[i]) {
            ADD_FAILURE() << "native: " << kNative[i] << "\nhere:   " << here[i];
            ++shown;
        }
    }
}

} // namespace
