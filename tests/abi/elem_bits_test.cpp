// The elementary functions and the kernel's arc routines of this build
// against the same functions built natively on Linux, bit for bit:
// arguments, results and status words.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "elem_cases.hpp"
#include "kernel_cases.hpp"

namespace {

const char *const kNative[] = {
#include "elem_table.inc"
};

// Compares `here` with the native lines from `first` on; shows at most 40
// differences.
void expect_same(const std::vector<std::string> &here, size_t first) {
    ASSERT_LE(first + here.size(), std::size(kNative)) << "the native table was made from other cases";
    int shown = 0;
    for (size_t i = 0; i < here.size() && shown < 40; ++i) {
        if (here[i] != kNative[first + i]) {
            ADD_FAILURE() << "native: " << kNative[first + i] << "\nhere:   " << here[i];
            ++shown;
        }
    }
}

TEST(ElemBits, EveryResultMatchesTheNativeBuild) {
    const std::vector<std::string> elem = gkelem::all_lines();
    const std::vector<std::string> kernel = gkelem::kernel_lines();
    ASSERT_EQ(elem.size() + kernel.size(), std::size(kNative)) << "the native table was made from other cases";
    expect_same(elem, 0);
}

TEST(KernelBits, ArcConicAndLengthRoutinesMatchTheNativeBuild) {
    const std::vector<std::string> elem = gkelem::all_lines();
    const std::vector<std::string> kernel = gkelem::kernel_lines();
    ASSERT_EQ(elem.size() + kernel.size(), std::size(kNative)) << "the native table was made from other cases";
    expect_same(kernel, elem.size());
}

}  // namespace
