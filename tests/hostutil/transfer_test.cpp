// Copying, moving, deleting and converting files by path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "child_process.hpp"
#include "hostutil/hostutil.h"
#include "win32/win32.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using gktest::file_bytes;
using gktest::put_file;

namespace {

// Tests the file operations on real files in scratch directories: conversion to CR-LF line ends,
// copying, moving, deleting by pattern and removing a single file. A typical test creates its
// input, calls the function by path, and then compares both the file contents and the set of names
// left in the directory, so that stray or lost files are noticed. The fixture points TEMP at a
// directory of its own, where a leftover temporary file would be visible. Messages are checked by
// capturing standard output around the call.
std::set<std::string> names_in(const fs::path &dir) {
    std::set<std::string> names;
#ifdef _WIN32
    // The names in the system code page, as the file calls under test see them.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir.string() + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string n = fd.cFileName;
        // The Windows search also returns these two entries, while directory_iterator skips them;
        // without the test the two branches would give different sets.
        if (n != "." && n != "..") names.insert(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
#else
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
#endif
    return names;
}

// Every test gets its own temporary directory ($TEMP) and work directory.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override { gktest::set_env("TEMP", temp.str()); }
    void TearDown() override {
        gktest::unset_env("TEMP");
        // The quiet flag outlives the test that set it and would silence the messages that later
        // tests expect.
        int16_t zero = 0;
        quiet_flag(1, &zero);
    }
    // Runs f with standard output captured and returns what it printed.
    template <typename F>
    static std::string printed(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    // Two separate directories, so that a leftover temporary file cannot be confused with a change
    // beside the input.
    gktest::ScratchDir temp, work;
};

TEST_F(Transfer, ConvertsLineEndsAndKeepsEveryOtherByte) {
    std::string all;  // every byte value but the line ends
    for (int i = 0; i < 256; ++i) {
        if (i != '\n' && i != '\r') all += static_cast<char>(i);
    }
    // Lines are cut after 1023 characters, so 2500 become 1023, 1023 and 454. A line of exactly
    // 1023 fills one piece, and its line feed is then taken as an empty line of its own, hence the
    // second CR-LF in the last case.
    const std::string c2500(2500, 'c');
    const std::string c1023(1023, 'c');
    struct Case {
        const char *name;
        std::string in, out;
    } cases[] = {
        {"lf", "a\nb", "a\r\nb\r\n"},
        {"cr cr lf", "x\r\r\ny\n", "x\r\ny\r\n"},
        {"empty lines", "\n\n", "\r\n\r\n"},
        {"already crlf", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"empty file", "", ""},
        {"nul bytes", std::string("nul\0byte\n\0\n", 11), std::string("nul\0byte\r\n\0\r\n", 13)},
        {"all bytes", all + "\n", all + "\r\n"},
        {"2500 characters", c2500 + "\n",
         std::string(1023, 'c') + "\r\n" + std::string(1023, 'c') + "\r\n" + std::string(454, 'c') + "\r\n"},
        {"1023 characters", c1023 + "\n", c1023 + "\r\n\r\n"},
    };
    // Several carriage returns before a line feed collapse into one, and a last line without a
    // line end receives one. An empty file stays empty, and zero bytes do not end a line early.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = work.file("result.txt");
        put_file(path, c.in);
        // Replacing the contents must not alter the access rights of the file.
        const auto before = fs::status(path).permissions();
        EXPECT_EQ(convert_to_crlf(path.c_str()), 0);
        EXPECT_EQ(file_bytes(path), c.out);
        EXPECT_EQ(fs::status(path).permissions(), before);
        EXPECT_TRUE(names_in(temp.path()).empty()) << "temporary file left behind";
    }
}

TEST_F(Transfer, ConvertsTheExactPathEvenWithADollarInIt) {
    // If the path were expanded, the conversion would look for "jobother.txt". The variable has to
    // be set for such a mistake to show.
    gktest::set_env("GKTEST_NAME", "other");
    const std::string path = work.file("job$GKTEST_NAME.txt");
    put_file(path, "one\ntwo\n");
    EXPECT_EQ(convert_to_crlf(path.c_str()), 0);
    EXPECT_EQ(file_bytes(path), "one\r\ntwo\r\n");
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"job$GKTEST_NAME.txt"});
    EXPECT_TRUE(names_in(temp.path()).empty());
}

TEST_F(Transfer, ConversionFailuresChangeNothing) {
    EXPECT_NE(convert_to_crlf(work.file("missing.txt").c_str()), 0);
    EXPECT_TRUE(names_in(temp.path()).empty());
    EXPECT_NE(convert_to_crlf(nullptr), 0);

    // A temporary "directory" that is a file: nothing can be created in it.
    const std::string path = work.file("r.txt");
    put_file(path, "a\nb\n");
    put_file(work.file("notadir"), "");
    gktest::set_env("TEMP", work.file("notadir"));
    EXPECT_NE(convert_to_crlf(path.c_str()), 0);
    EXPECT_EQ(file_bytes(path), "a\nb\n");
    EXPECT_EQ(names_in(work.path()), (std::set<std::string>{"notadir", "r.txt"}));
}

TEST_F(Transfer, AFailedWriteOfTheNewContentsLeavesTheInputWhole) {
    const std::string path = work.file("result.txt");
    std::string in;
    // The lines add up to 48,890 bytes, and the added carriage returns make 53,890, far above the
    // limit of 4096 set below, so the replacement fails after it has begun.
    for (int i = 0; i < 5000; ++i) in += "line " + std::to_string(i) + "\n";
    put_file(path, in);
    // The disk fills up while the converted text replaces the input.
    w32_fail_writes_after(4096);
    const std::string out = printed([&] { EXPECT_NE(convert_to_crlf(path.c_str()), 0); });
    // Switched off at once, because the setting would otherwise reach the file writes of later
    // tests.
    w32_fail_writes_after(-1);
    EXPECT_EQ(file_bytes(path), in);
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"result.txt"});
    EXPECT_TRUE(names_in(temp.path()).empty()) << "temporary file left behind";
    // The message names the file that was to be replaced as the destination, which places the
    // failure in the final copy and not in writing the temporary file.
    EXPECT_NE(out.find("Can not copy "), std::string::npos) << out;
    EXPECT_NE(out.find(" to " + path + "\n"), std::string::npos) << out;
}

TEST_F(Transfer, AnUnusableTemporaryDirectoryIsReported) {
    const std::string path = work.file("r.txt");
    put_file(path, "a\nb\n");
    put_file(work.file("notadir"), "");
    gktest::set_env("TEMP", work.file("notadir"));
    const std::string out = printed([&] { EXPECT_NE(convert_to_crlf(path.c_str()), 0); });
    // Two messages are expected: the reason, with the directory at fault, and the consequence,
    // with the file that stays unconverted.
    EXPECT_NE(out.find("Can not create a temporary file in " + work.file("notadir")), std::string::npos) << out;
    EXPECT_NE(out.find(path + " is not converted to CR-LF line ends"), std::string::npos) << out;
    EXPECT_EQ(file_bytes(path), "a\nb\n");
}

#ifndef _WIN32
TEST_F(Transfer, OnlyRegularFilesAreConverted) {
    const std::string fifo = work.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pipe without a writer can block when opened, /dev/zero has no end, and a directory has no
    // lines: each must be refused by its type, before any reading.
    for (const std::string &path : {fifo, std::string("/dev/zero"), work.str()}) {
        SCOPED_TRACE(path);
        // Returns at once: nothing waits for a writer or reads for ever.
        EXPECT_NE(convert_to_crlf(path.c_str()), 0);
        EXPECT_TRUE(names_in(temp.path()).empty());
    }
    // Shows that the pipe was not replaced by a regular file of the same name.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Transfer, ConvertsThroughTheUsersOwnLinkInASharedDirectory) {
    const fs::path shared = work.path() / "shared";
    fs::create_directory(shared);
    // World-writable with the sticky bit, as /tmp usually is. Linux can refuse to follow links in
    // such directories unless their owner matches, so the user's own link is the case that has to
    // keep working.
    chmod(shared.c_str(), 01777);
    const std::string target = work.file("result.txt");
    put_file(target, "a\nb\n");
    // An uncommon mode, so that a newly created file with default rights would not pass for the
    // original.
    chmod(target.c_str(), 0604);
    fs::create_symlink(target, shared / "link.txt");
    EXPECT_EQ(convert_to_crlf((shared / "link.txt").c_str()), 0);
    EXPECT_EQ(file_bytes(target), "a\r\nb\r\n");
    // The new contents must go through the link into its target; replacing the link by a file
    // would leave the target unconverted.
    EXPECT_TRUE(fs::is_symlink(shared / "link.txt"));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
    EXPECT_EQ(names_in(work.path()), (std::set<std::string>{"result.txt", "shared"}));
    EXPECT_TRUE(names_in(temp.path()).empty());
}
#endif

TEST_F(Transfer, CopyExpandsPathsAndAppendsTheSourceName) {
    gktest::set_env("GKTEST_WORK", work.str());
    put_file(work.file("src.txt"), "payload");
    fs::create_directory(work.file("out"));
    // Both paths are expanded first. The destination then ends in a slash, so the name "src.txt"
    // is appended to it; the next copy names a file and is used as given.
    EXPECT_EQ(copy_file_env("$GKTEST_WORK/src.txt", "${GKTEST_WORK}/out/"), 0);
    EXPECT_EQ(file_bytes(work.file("out/src.txt")), "payload");
    EXPECT_EQ(copy_file_env("$GKTEST_WORK/src.txt", "$GKTEST_WORK/copy.txt"), 0);
    EXPECT_EQ(file_bytes(work.file("copy.txt")), "payload");
    EXPECT_EQ(file_bytes(work.file("src.txt")), "payload");
    EXPECT_NE(copy_file_env(nullptr, "x"), 0);
    // An unset variable leaves an empty path, which expansion reports as null, so there is no
    // source to copy.
    EXPECT_NE(copy_file_env("$GKTEST_UNSET", "x"), 0);
}

TEST_F(Transfer, CopyFailuresAreReportedUnlessQuiet) {
    const std::string src = work.file("missing.txt");
    const std::string dst = work.file("dst.txt");
    // Messages show the paths with backslashes on every platform, so the expected text goes
    // through the same conversion. It works in place and keeps the length, which is why it can run
    // on the strings' own storage.
    std::string s = src, d = dst;
    to_backslashes(s.data());
    to_backslashes(d.data());
    const std::string message = "\n\nCan not copy " + s + " to " + d + "\n\n";
    EXPECT_EQ(printed([&] { EXPECT_NE(copy_file_env(src.c_str(), dst.c_str()), 0); }), message);
    int16_t one = 1;
    // The flag silences only the plain copy. The call still returns an error, and the reporting
    // variant prints the message regardless.
    quiet_flag(1, &one);
    EXPECT_EQ(printed([&] { EXPECT_NE(copy_file_env(src.c_str(), dst.c_str()), 0); }), "");
    EXPECT_EQ(printed([&] { EXPECT_NE(copy_file_env_report(src.c_str(), dst.c_str()), 0); }), message);
    EXPECT_FALSE(fs::exists(dst));
}

TEST_F(Transfer, PathsLongerThanTheBuffersAreRefusedWithAMessage) {
    put_file(work.file("src.txt"), "x");
    // The last component alone has 300 characters, so the limit is exceeded wherever the scratch
    // directory lies.
    const std::string longdst = work.str() + "/" + std::string(300, 'n');
    const std::string out = printed([&] { EXPECT_NE(copy_file_env(work.file("src.txt").c_str(), longdst.c_str()), 0); });
    EXPECT_NE(out.find("longer than 255 characters"), std::string::npos) << out;
    const std::string out2 = printed([&] { EXPECT_NE(move_file_env(work.file("src.txt").c_str(), longdst.c_str()), 0); });
    EXPECT_NE(out2.find("longer than 255 characters"), std::string::npos) << out2;
    // Neither call may create a file under a shortened name, and the refused move must keep its
    // source.
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"src.txt"});
}

TEST_F(Transfer, MoveRenamesOrCopiesOverAnExistingDestination) {
    put_file(work.file("a.txt"), "A");
    EXPECT_EQ(move_file_env(work.file("a.txt").c_str(), work.file("b.txt").c_str()), 0);
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"b.txt"});
    EXPECT_EQ(file_bytes(work.file("b.txt")), "A");

    // The destination now exists and holds "A"; the move has to replace it and still remove the
    // source.
    put_file(work.file("c.txt"), "C");
    EXPECT_EQ(move_file_env(work.file("c.txt").c_str(), work.file("b.txt").c_str()), 0);
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"b.txt"});
    EXPECT_EQ(file_bytes(work.file("b.txt")), "C");

    std::string s = work.file("none.txt"), d = work.file("d.txt");
    const std::string out = printed([&] { EXPECT_NE(move_file_env(s.c_str(), d.c_str()), 0); });
    to_backslashes(s.data());
    to_backslashes(d.data());
    EXPECT_EQ(out, "\n\nCan not move " + s + " to " + d + "\n\n");
}

TEST_F(Transfer, MoveDeletesOnlyItsOwnSource) {
    // A source whose name is also a pattern must not take its matches along.
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold the wildcards";
#endif
    put_file(work.file("a*.txt"), "star");
    put_file(work.file("ab.txt"), "bystander");
    // With a destination present, the move has to replace a file. Were the source then deleted by
    // pattern, "a*.txt" would take "ab.txt" along.
    put_file(work.file("dst.txt"), "old");
    EXPECT_EQ(move_file_env(work.file("a*.txt").c_str(), work.file("dst.txt").c_str()), 0);
    EXPECT_EQ(file_bytes(work.file("dst.txt")), "star");
    EXPECT_EQ(names_in(work.path()), (std::set<std::string>{"ab.txt", "dst.txt"}));
}

TEST_F(Transfer, DeleteMatchingFilesDeletesTheMatchesInTheirDirectory) {
    struct Case {
        const char *pattern;
        std::set<std::string> left;
    };
#ifdef _WIN32
    // Windows drops trailing blanks from the names it creates: the byte
    // above 126 is what is left to trim. Names in the system code page.
    for (const char *n : {"x.tmp", "y.tmp", "z.txt", "u.tmp\xe9", "a"}) put_file(work.str() + "\\" + n, n);
    const Case cases[] = {
        {"*.zzz", {"x.tmp", "y.tmp", "z.txt", "u.tmp\xe9", "a"}},
        {"*.tmp", {"z.txt", "u.tmp\xe9", "a"}},
        {"*", {"u.tmp\xe9"}},
    };
#else
    // The names ending in a blank or in the byte 0xE9 are found by the search, but trimming turns
    // them into other names: "t.tmp " becomes "t.tmp", which does not exist.
    for (const char *n : {"x.tmp", "y.tmp", "z.txt", "t.tmp ", "u.tmp\xe9", "a", "a "}) put_file(work.file(n), n);
    const Case cases[] = {
        {"*.zzz", {"x.tmp", "y.tmp", "z.txt", "t.tmp ", "u.tmp\xe9", "a", "a "}},
        {"*.tmp", {"z.txt", "t.tmp ", "u.tmp\xe9", "a", "a "}},
        // "a " would trim to "a", which the pattern does not match.
        {"a?", {"z.txt", "t.tmp ", "u.tmp\xe9", "a", "a "}},
        {"*", {"t.tmp ", "u.tmp\xe9", "a "}},
    };
#endif
    // The cases share one directory and build on each other, so each expected set is what remains
    // after all patterns so far. With "*" the file "a" goes, while "a " stays, because its trimmed
    // name leads to "a".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        delete_matching_files((work.str() + "/" + c.pattern).c_str());
        EXPECT_EQ(names_in(work.path()), c.left);
    }
    // A backslash before the last component works as well as a slash, and a name without wildcards
    // matches just itself.
    put_file(work.file("w.tmp"), "");
    delete_matching_files((work.str() + "\\w.tmp").c_str());
    EXPECT_FALSE(fs::exists(work.file("w.tmp")));
}

TEST_F(Transfer, DeleteMatchingFilesStopsAfterTwoHundredNames) {
    // One file more than the limit of 200, so exactly one must remain. Which one depends on the
    // order of the search and is not checked.
    for (int i = 0; i < 201; ++i) put_file(work.file("f" + std::to_string(1000 + i) + ".del"), "");
    delete_matching_files((work.str() + "/*.del").c_str());
    EXPECT_EQ(names_in(work.path()).size(), 1u);
}

TEST_F(Transfer, DeleteMatchingFilesLeavesNamesBeyondItsLimits) {
    // The name has 134 characters. It is skipped with a message, and the other match is still
    // deleted, so one name that is too long does not stop the run.
    const std::string longname = std::string(130, 'L') + ".del";
    put_file(work.file(longname), "");
    put_file(work.file("short.del"), "");
    const std::string out = printed([&] { delete_matching_files((work.str() + "/*.del").c_str()); });
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{longname});
    EXPECT_NE(out.find("not deleted"), std::string::npos) << out;

    // Here the directory part itself is too long, so the whole call is refused and not just one
    // name.
    const std::string deep = work.str() + "/" + std::string(260, 'p') + "/*";
    const std::string out2 = printed([&] { delete_matching_files(deep.c_str()); });
    EXPECT_NE(out2.find("no files deleted"), std::string::npos) << out2;
}

TEST(TrimTrailingBlank, FindsTheLastKeptCharacter) {
    // The expected value is the position of the last kept character counted from 1, which is also
    // the trimmed length; 0 means that nothing is kept. Printable characters from "!" to "~" and
    // the line feed are kept, while blank, tab, DEL and bytes above 126 are trimmed.
    struct Case {
        const char *name;
        std::string s;
        int length, expected;
    } cases[] = {
        {"spaces", "abc  ", 10, 3},
        {"tab and del", "ab\t\x7f", 10, 2},
        {"line feed kept", "a\n ", 3, 2},
        {"blank only", "   ", 3, 0},
        {"length limits the scan", "abc", 2, 2},
        {"nul ends the range", std::string("ab\0cd", 5), 5, 2},
        {"high byte", "x\xff", 2, 1},
        {"tilde and bang", "~!", 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The length may exceed the string: "abc  " is passed with 10, so the scan has to stop at
        // the terminating zero.
        EXPECT_EQ(trim_trailing_blank(c.s.c_str(), c.length), c.expected);
    }
    EXPECT_EQ(trim_trailing_blank(nullptr, 5), 0);
}

TEST_F(Transfer, RemoveFileIfPresentTellsWhatHappened) {
    put_file(work.file("f"), "");
    fs::create_directory(work.file("d"));
    // The results are 0 for a file that was deleted, 2 for one that is not there, and -1 when
    // something exists but cannot be removed as a file, here a directory. The second call on "f"
    // relies on the first having deleted it.
    EXPECT_EQ(remove_file_if_present(work.file("f").c_str()), 0);
    EXPECT_FALSE(fs::exists(work.file("f")));
    EXPECT_EQ(remove_file_if_present(work.file("f").c_str()), 2);
    EXPECT_EQ(remove_file_if_present(work.file("d").c_str()), -1);
    EXPECT_TRUE(fs::exists(work.file("d")));
}

}  // namespace
