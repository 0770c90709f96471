// The temporary directory and the expansion and spelling of paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "hostutil/hostutil.h"

namespace fs = std::filesystem;

namespace {

// Tests how paths are spelled and expanded, and how the temporary directory is chosen. The tables
// pair an input with the exact text expected back, and the boundary tests build strings of 255 and
// 256 characters to pin down the longest accepted result. The functions write into buffers owned
// by the caller, so the tests also check what a refusal leaves there. The fixture at the end
// clears TEMP and TMP, because the environment is shared by the whole process.
TEST(ExpandEnvPath, ReplacesReferencesUpToTheirTerminator) {
    gktest::set_env("GKTEST_HOME", "C:\\u");
    gktest::unset_env("GKTEST_UNSET");
    struct Case {
        const char *path;
        const char *expected;  // null: the call returns null
    } cases[] = {
        {"${GKTEST_HOME}/x", "C:\\u/x"},
        {"$GKTEST_HOME.txt", "C:\\u.txt"},
        {"$GKTEST_HOME\\y", "C:\\u\\y"},
        {"${GKTEST_HOME}x", "C:\\ux"},
        {"${GKTEST_HOME", "C:\\u"},
        {"a/$GKTEST_UNSET/b", "a//b"},
        {"plain\\path.txt", "plain\\path.txt"},
        {"$GKTEST_UNSET", nullptr},
        {"${GKTEST_UNSET}", nullptr},
        {"$", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        char out[HU_PATH_BUFFER];
        // With no zero byte in the buffer beforehand, a missing terminator shows up in the string
        // comparison.
        std::memset(out, 'z', sizeof out);
        char *r = expand_env_path(c.path, out);
        if (c.expected == nullptr) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_EQ(r, out);
            EXPECT_STREQ(out, c.expected);
        }
    }
    char out[HU_PATH_BUFFER];
    EXPECT_EQ(expand_env_path(nullptr, out), nullptr);
}

TEST(ExpandEnvPath, RefusesResultsLongerThanItsBuffer) {
    // The eight spare bytes catch an overrun: the first of them is checked at the end.
    char out[HU_PATH_BUFFER + 8];
    std::memset(out, 'z', sizeof out);
    // 250 characters plus "/abcd" make 255; one letter more makes 256, which is refused.
    gktest::set_env("GKTEST_LONG", std::string(250, 'v'));
    ASSERT_EQ(expand_env_path("$GKTEST_LONG/abcd", out), out);  // 255 characters fit
    EXPECT_EQ(std::strlen(out), 255u);
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(expand_env_path("$GKTEST_LONG/abcde", out), nullptr);
    // A refusal leaves an empty string, not a path cut short.
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[HU_PATH_BUFFER], 'z') << "wrote past the buffer";
}

TEST(ToBackslashes, TurnsEverySlash) {
    char s[] = "/a/b\\c//";
    to_backslashes(s);
    EXPECT_STREQ(s, "\\a\\b\\c\\\\");
    to_backslashes(nullptr);
}

TEST(AppendSourceName, AppendsTheLastComponentToADirectory) {
    struct Case {
        const char *source;
        const char *destination;
        const char *expected;
    } cases[] = {
        {"a\\b.txt", "c:\\dir\\", "c:\\dir\\b.txt"},
        {"a\\b.txt", "c:\\dir\\x.txt", "c:\\dir\\x.txt"},
        {"a/b.txt", "/d/", "/d/b.txt"},
        {"b.txt", "d\\", "d\\b.txt"},
        {"a\\b/c.txt", "d\\", "d\\b/c.txt"},
        {"a.txt", "c:\\dir/", "c:\\dir/"},
        {"a.txt", "nodir", "nodir"},
    };
    // Only a destination ending in its separator counts as a directory. Once a path holds a
    // backslash, a slash no longer separates: "a\b/c.txt" contributes "b/c.txt", and "c:\dir/"
    // stays as it is.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        char dst[HU_PATH_BUFFER];
        std::strcpy(dst, c.destination);
        append_source_name(c.source, dst);
        EXPECT_STREQ(dst, c.expected);
    }
    char dst[HU_PATH_BUFFER];
    // The directory takes 251 characters, so four more reach 255 and five are too many. The
    // refused call must leave the buffer unchanged, since the next call appends to it.
    const std::string dir = std::string(250, 'd') + "\\";
    std::strcpy(dst, dir.c_str());
    append_source_name("x\\12345", dst);  // 256 characters would not fit
    EXPECT_EQ(std::string(dst), dir);
    append_source_name("x\\1234", dst);
    EXPECT_EQ(std::string(dst), dir + "1234");
    append_source_name(nullptr, dst);
    append_source_name("a", nullptr);
}

class TempDirectory : public ::testing::Test {
protected:
    void TearDown() override {
        gktest::unset_env("TEMP");
        gktest::unset_env("TMP");
    }
    gktest::ScratchDir a, b;
};

TEST_F(TempDirectory, TakesTempThenTmpThenTheDefault) {
    gktest::set_env("TEMP", a.str());
    gktest::set_env("TMP", b.str());
    EXPECT_EQ(std::string(temp_directory()), a.str() + "\\");
    gktest::set_env("TEMP", a.str() + "\\");
    EXPECT_EQ(std::string(temp_directory()), a.str() + "\\");
    // A variable that is set but names no existing directory is passed over just like an unset
    // one.
    gktest::set_env("TEMP", a.file("missing"));
    EXPECT_EQ(std::string(temp_directory()), b.str() + "\\");
    gktest::unset_env("TEMP");
    EXPECT_EQ(std::string(temp_directory()), b.str() + "\\");
    gktest::unset_env("TMP");
#ifdef _WIN32
    const std::string fallback = "c:\\temp\\";
#else
    const std::string fallback = "/tmp\\";
#endif
    testing::internal::CaptureStdout();
    const std::string got = temp_directory();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, fallback);
    if (!fs::exists("/tmp")) {
        EXPECT_EQ(out, "\n\nError access temporary directory " + fallback + "\n\n");
    }
}

TEST_F(TempDirectory, PassesOverADirectoryTooLongForItsBuffer) {
    // An existing directory of 255 characters: beyond the buffer, within
    // what the file calls of Windows accept (MAX_PATH).
    fs::path deep = a.path();
    while (deep.string().size() + 41 <= 250) deep /= std::string(40, 'd');
    // The last component brings the path to exactly 255 characters: from 230, the separator and 24
    // letters.
    deep /= std::string(255 - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    gktest::set_env("TEMP", deep.string());
    gktest::set_env("TMP", b.str());
    testing::internal::CaptureStdout();
    const std::string got = temp_directory();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, b.str() + "\\");
    EXPECT_NE(out.find("not used: " + deep.string()), std::string::npos) << out;
}

}  // namespace
