// The porting layer: the directory reader on a tree the test makes, the
// truncating open, index_of, format_time, the wrappers and the
// process-wide values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

// A directory with three files and a subdirectory.
class DirReader : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The files are not created in alphabetical order, and
    // inner.txt sits one level down, so a listing that descended into sub would show it.
    void SetUp() override {
        put_file(dir.file("b.txt"), "b");
        put_file(dir.file("a.txt"), "a");
        put_file(dir.file("c.dat"), "c");
        fs::create_directory(dir.path() / "sub");
        put_file((dir.path() / "sub" / "inner.txt").string(), "i");
    }
    // Every name of a listing, read to its end.
    static std::vector<std::string> read_all(hu_dir *d) {
        std::vector<std::string> names;
        // Entry numbers start at 1 and follow the position in the listing, so the handle must
        // stand at the first entry when this is called; after a partial read the number check
        // would fail.
        while (hu_dirent *e = dir_read(d)) {
            EXPECT_EQ(e->number, static_cast<int16_t>(names.size() + 1));
            EXPECT_EQ(e->name_length, static_cast<int32_t>(std::strlen(e->name)));
            EXPECT_EQ(e->name_length_again, e->name_length);
            names.emplace_back(e->name);
        }
        return names;
    }
    // What the system's search gives, in its order.
    std::vector<std::string> expected() const {
        std::vector<std::string> names;
        // A pattern starts a search and null continues it. The names are left unsorted because the
        // tests compare listings element by element with this order.
        for (char *n = find_next_name((dir.str() + "\\*").c_str()); n != nullptr; n = find_next_name(nullptr)) {
            names.emplace_back(n);
        }
        return names;
    }
    // Switches forced allocation failures off even when a test stopped early at a fatal assertion,
    // so that the next test does not inherit them.
    void TearDown() override { hu_fail_allocations_after(-1); }

    gktest::ScratchDir dir;
};

TEST_F(DirReader, ListsEveryNameOfTheDirectoryInTheSearchOrder) {
    const std::vector<std::string> want = expected();
    // Looks for the known names instead of comparing the whole list, since a system search may
    // also return entries such as "." and "..".
    for (const char *n : {"a.txt", "b.txt", "c.dat", "sub"}) {
        EXPECT_NE(std::find(want.begin(), want.end(), n), want.end()) << n;
    }
    EXPECT_EQ(std::find(want.begin(), want.end(), "inner.txt"), want.end());
    struct Case {
        const char *name;
        std::string path;
    } cases[] = {
        {"no separator at the end", dir.str()},
        {"a backslash at the end", dir.str() + "\\"},
        {"a slash at the end", dir.str() + "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hu_dir *d = dir_open(c.path.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(dir_tell(d), 0);
        EXPECT_EQ(read_all(d), want);
        // The position after a full read equals the number of entries, and one more read gives
        // null again.
        EXPECT_EQ(dir_tell(d), static_cast<int32_t>(want.size()));
        EXPECT_EQ(dir_read(d), nullptr);
        dir_close(d);
    }
}

// A plain file, a missing path, an empty string and null all give a null handle, so there is
// nothing to close afterwards.
TEST_F(DirReader, RefusesWhatIsNotADirectory) {
    EXPECT_EQ(dir_open(dir.file("a.txt").c_str()), nullptr);
    EXPECT_EQ(dir_open(dir.file("missing").c_str()), nullptr);
    EXPECT_EQ(dir_open(""), nullptr);
    EXPECT_EQ(dir_open(nullptr), nullptr);
}

TEST_F(DirReader, SeekMovesFromTheFirstEntryAndStopsAtTheEnd) {
    const std::vector<std::string> want = expected();
    const auto n = static_cast<int32_t>(want.size());
    hu_dir *d = dir_open(dir.str().c_str());
    ASSERT_NE(d, nullptr);
    // Positions count from 0 while entry numbers count from 1: seeking to 2 makes the next read
    // return want[2], whose number is 3. That read moves the position on to 3.
    EXPECT_EQ(dir_seek(d, 2), 2);
    EXPECT_EQ(dir_tell(d), 2);
    hu_dirent *e = dir_read(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->name), want[2]);
    EXPECT_EQ(e->number, 3);
    // A negative position is handed back and moves nothing.
    EXPECT_EQ(dir_seek(d, -7), -7);
    EXPECT_EQ(dir_tell(d), 3);
    // Past the end: at the end.
    EXPECT_EQ(dir_seek(d, n + 10), n);
    EXPECT_EQ(dir_read(d), nullptr);
    // Going back to 0 makes the whole listing readable again, with numbers that restart at 1 as
    // read_all requires.
    EXPECT_EQ(dir_seek(d, 0), 0);
    EXPECT_EQ(read_all(d), want);
    dir_close(d);
}

TEST_F(DirReader, TheEntryNeverPointsIntoAClosedListing) {
    hu_dir *d = dir_open(dir.str().c_str());
    ASSERT_NE(d, nullptr);
    hu_dirent *e = dir_read(d);
    ASSERT_NE(e, nullptr);
    // The entry pointer stays usable after its listing is closed, but its contents are reset to an
    // empty name of length 0. A caller that needs the name later must copy it before closing.
    dir_close(d);
    // Reading the name now reads no freed memory (the sanitizer build
    // would stop here otherwise).
    EXPECT_STREQ(e->name, "");
    EXPECT_EQ(e->name_length, 0);
}

TEST_F(DirReader, RunningOutOfMemoryPartWayFreesEverything) {
    // Later checks are relative to this count, so blocks that were already live do not disturb
    // them.
    const int32_t live = hu_live_allocations();
    // The names are counted before any failure is armed, because the loop's bound depends on them.
    const size_t names = expected().size();
    // The handle, then a node and a name per entry: fail each in turn.
    for (int32_t k = 0; k <= static_cast<int32_t>(2 * names); ++k) {
        SCOPED_TRACE(k);
        // The first k allocations succeed and the next one fails. With 4 names an open needs 1 + 2
        // * 4 = 9 allocations, so k runs from 0 to 8.
        hu_fail_allocations_after(k);
        EXPECT_EQ(dir_open(dir.str().c_str()), nullptr);
        EXPECT_EQ(hu_live_allocations(), live);
        // The search was closed too.
        EXPECT_EQ(find_next_name(nullptr), nullptr);
    }
    hu_fail_allocations_after(-1);
    hu_dir *d = dir_open(dir.str().c_str());
    ASSERT_NE(d, nullptr);
    // Confirms the count that the loop's bound rests on: if an open made more allocations than
    // this, the loop would have missed some failure points.
    EXPECT_EQ(hu_live_allocations(), live + 1 + 2 * static_cast<int32_t>(names));
    dir_close(d);
    EXPECT_EQ(hu_live_allocations(), live);
}

TEST_F(DirReader, FindNextNameWalksOneSearch) {
    const std::string pattern = dir.str() + "\\*.txt";
    std::vector<std::string> found;
    for (char *n = find_next_name(pattern.c_str()); n != nullptr; n = find_next_name(nullptr)) found.emplace_back(n);
    // Sorted because the order in which a search returns names is not part of this check.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"a.txt", "b.txt"}));
    // A finished search keeps answering null, and a pattern that matches nothing answers null on
    // its first call.
    EXPECT_EQ(find_next_name(nullptr), nullptr);
    EXPECT_EQ(find_next_name((dir.str() + "\\*.none").c_str()), nullptr);
}

// open_truncated in a process of its own, since NO_TRUNCATE is read once.
TEST(OpenTruncated, CutsTheLastComponentAfterFourteenCharacters) {
    // The cut applies to the part after the last separator, whichever slash is used:
    // "averyveryverylongname.txt" keeps its first 14 characters, "averyveryveryl". A name of
    // exactly 14 stays whole, and so does a path without a separator.
    struct Case {
        const char *name;
        std::string file;  // relative to the directory, as given
        bool no_truncate;
        std::string created;
    } cases[] = {
        {"long name", "dir\\averyveryverylongname.txt", false, "dir/averyveryveryl"},
        {"slash", "dir/averyveryverylongname.txt", false, "dir/averyveryveryl"},
        {"fourteen characters", "dir\\abcdefghijklmn", false, "dir/abcdefghijklmn"},
        {"NO_TRUNCATE", "dir\\averyveryverylongname.txt", true, "dir/averyveryverylongname.txt"},
        {"no separator", "averyveryverylongname.txt", false, "averyveryverylongname.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gktest::ScratchDir dir;
        fs::create_directory(dir.path() / "dir");
        gktest::Environment env;
        // An empty value is enough here: the variable's presence turns the cut off.
        if (c.no_truncate) env["NO_TRUNCATE"] = "";
        // The path handed to the probe is relative, so it has to resolve inside the scratch
        // directory, where the result is looked for.
        const auto r = gktest::run_child(REPORT_PROBE, {"0", "open:" + c.file}, env, dir.str(), dir.str());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(fs::exists(dir.path() / c.created)) << c.created;
        size_t files = 0;
        for (const auto &e : fs::recursive_directory_iterator(dir.path())) {
            // Calling rfind with position 0 tests for a prefix, so files whose names begin with
            // "child." are left out. A count of one then shows that no second file, such as an
            // uncut twin, was made.
            if (e.is_regular_file() && e.path().filename().string().rfind("child.", 0) != 0) ++files;
        }
        EXPECT_EQ(files, 1u);
    }
}

TEST(OpenTruncated, ReadsNoTruncateOnlyOnItsFirstCall) {
    // Two long names in one process, the switch changed between them: the
    // second open keeps what the first one found.
    struct Case {
        // Both names in a case follow the state at the first open. Cut to 14 characters, they
        // become "firstveryveryl" and "secondveryvery"; with the variable present at the start,
        // both stay whole although it is removed in between.
        const char *name;
        bool at_start;
        std::string change;
        std::set<std::string> created;
    } cases[] = {
        {"set after the first call", false, "set:NO_TRUNCATE=1", {"firstveryveryl", "secondveryvery"}},
        {"removed after the first call", true, "unset:NO_TRUNCATE",
         {"firstveryverylongname.txt", "secondveryverylongname.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gktest::ScratchDir dir;
        fs::create_directory(dir.path() / "dir");
        gktest::Environment env;
        if (c.at_start) env["NO_TRUNCATE"] = "1";
        // The open, the change and the second open go to a single child, because the remembered
        // setting lives as long as the process does. Each case gets a fresh child for the same
        // reason.
        const auto r = gktest::run_child(
            REPORT_PROBE, {"0", "open:dir\\firstveryverylongname.txt", c.change, "open:dir\\secondveryverylongname.txt"},
            env, dir.str(), dir.str());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        std::set<std::string> created;
        for (const auto &e : fs::directory_iterator(dir.path() / "dir")) created.insert(e.path().filename().string());
        // Comparing sets ignores the directory's order but still fails on an extra file.
        EXPECT_EQ(created, c.created);
    }
}

TEST(CreateFile, CreatesOrTruncatesForWriting) {
    gktest::ScratchDir dir;
    const std::string path = dir.file("out.bin");
    // The old contents are 17 bytes and the new ones 6, so a file that was not truncated would
    // keep a visible tail.
    put_file(path, "previous contents");
    const int32_t fd = create_file(path.c_str(), _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    // The array holds a line feed, a null byte in the middle and the closing null, six bytes in
    // all. The comparison below therefore passes an explicit length.
    const char data[] = "a\nb\0c";
    EXPECT_EQ(port_write(fd, data, sizeof data), static_cast<int32_t>(sizeof data));
    // Seeking by 0 from the current position moves nothing and reports where the file stands, here
    // 6.
    EXPECT_EQ(port_lseek(fd, 0, SEEK_CUR), static_cast<int32_t>(sizeof data));
#ifndef _WIN32  // where the run time's long is 64 bits; Windows' own _lseek answers there
    // Past what a 32-bit position holds: a failure, not a negative position.
    EXPECT_EQ(port_lseek(fd, INT32_MAX, SEEK_SET), INT32_MAX);
    EXPECT_EQ(port_lseek(fd, 1, SEEK_CUR), -1);
#endif
    EXPECT_EQ(port_close(fd), 0);
    // Binary: no line end translated, nothing of the old contents left.
    EXPECT_EQ(file_bytes(path), std::string(data, sizeof data));
    // A missing parent directory is not created; the call fails with -1.
    EXPECT_EQ(create_file(dir.file("missing-dir/x").c_str(), _S_IREAD | _S_IWRITE), -1);
}

TEST(CreateFile, TheWindowsPermissionBitsAndMaskGiveWhatWindowsGives) {
    gktest::ScratchDir dir;
#ifndef _WIN32
    // Fixes the process mask so that the group and others check at the end does not depend on how
    // the test was started. The old mask is put back there.
    const mode_t process_mask = umask(022);
#endif
    // Creates a file, closes it and returns the permissions the file system reports. It uses
    // EXPECT_GE because the fatal ASSERT macros cannot be used in a function that returns a value,
    // hence the separate test before closing.
    auto made = [&](const std::string &name, int32_t mode) {
        const int32_t fd = create_file(dir.file(name).c_str(), mode);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) port_close(fd);
        return fs::status(dir.file(name)).permissions();
    };
    const fs::perms no = fs::perms::none;
    const fs::perms any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Every file is readable, also one asked to be write-only.
    EXPECT_NE(made("w", _S_IWRITE) & fs::perms::owner_read, no);
    // The mask's write bit makes new files read-only, for everyone.
    const int32_t before = port_umask(_S_IWRITE);
    EXPECT_EQ(made("ro", _S_IREAD | _S_IWRITE) & any_write, no);
    // Lifted again, the owner may write, and nobody else gained anything.
    EXPECT_EQ(port_umask(before), _S_IWRITE);
    const fs::perms rw = made("rw", _S_IREAD | _S_IWRITE);
    EXPECT_NE(rw & fs::perms::owner_write, no);
    // Writable again, so that the directory can be removed on Windows too.
    fs::permissions(dir.file("ro"), fs::perms::owner_write, fs::perm_options::add);
#ifndef _WIN32
    // The process mask of 022 still applies once the port's own mask is lifted: 0666 under it
    // comes out as 0644.
    EXPECT_EQ(rw & (fs::perms::group_write | fs::perms::others_write), no);
    umask(process_mask);
#endif
}

TEST(IndexOf, FindsTheFirstOccurrenceWithinTheGivenLengths) {
    // Positions count from 1 and 0 means not found: "ca" first starts at the third character of
    // "abcabc". The lengths decide how much is looked at, so "cab" is not found when the text
    // length is 3. An empty pattern matches at 1, and a negative text length finds nothing.
    struct Case {
        const char *text;
        const char *pattern;
        int32_t text_length, pattern_length, expected;
    } cases[] = {
        {"abcabc", "ca", 6, 2, 3},
        {"abcabc", "abc", 6, 3, 1},
        {"abcabc", "bc", 6, 2, 2},
        {"abcabc", "cab", 3, 3, 0},    // beyond the text length
        {"abcabc", "abcabcd", 6, 7, 0}, // pattern longer than the text
        {"abcabc", "xy", 6, 2, 0},
        {"abcabc", "cx", 6, 1, 3},     // only the pattern's first character
        {"abcabc", "", 6, 0, 1},
        {"abc", "abc", -1, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(index_of(c.text, c.pattern, c.text_length, c.pattern_length), c.expected);
    }
    // The null byte inside the text does not end the search, because the length of 4 does; "bc"
    // starts at position 3.
    const char with_nul[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(index_of(with_nul, "bc", 4, 2), 3);
    EXPECT_EQ(index_of(nullptr, "a", 1, 1), 0);
}

TEST(FormatTime, FormatsTheLocalTimeAndFailsCleanlyWhenItDoesNotFit) {
    const time_t t = 86400 * 365;  // early 1971 in every time zone
    char buf[HU_TIME_BUFFER];
    EXPECT_EQ(format_time(buf, "%Y", &t), 1);
    EXPECT_STREQ(buf, "1971");
    // Filling the buffer first means that a terminator found afterwards was written by the call.
    std::memset(buf, 'x', sizeof buf);
    // Plain letters in a format are copied as they are, so this text and its terminator fill the
    // buffer exactly.
    const std::string fits(HU_TIME_BUFFER - 1, 'f');
    EXPECT_EQ(format_time(buf, fits.c_str(), &t), 1);
    EXPECT_EQ(std::string(buf), fits);
    std::memset(buf, 'x', sizeof buf);
    // One character more leaves no room for the terminator. The call returns 0 and leaves an empty
    // string, not a cut one, and a null time below ends the same way.
    const std::string too_long(HU_TIME_BUFFER, 'f');
    EXPECT_EQ(format_time(buf, too_long.c_str(), &t), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(format_time(buf, "%Y", nullptr), 0);
    EXPECT_STREQ(buf, "");
    // An empty text fits.
    std::memset(buf, 'x', sizeof buf);
    // strftime returns 0 both for an empty result and for one that does not fit, so its return
    // value alone cannot separate this success from the failure above.
    EXPECT_EQ(format_time(buf, "", &t), 1);
    EXPECT_STREQ(buf, "");
}

#ifdef _WIN32  // elsewhere no file mode translates line ends
TEST(SetBinaryDefault, FilesOpenedWithoutAModeKeepTheirLineEnds) {
    gktest::ScratchDir dir;
    const std::string path = dir.file("t.txt");
    const int before = _fmode;
    set_binary_default();
    FILE *f = std::fopen(path.c_str(), "w");
    // _fmode belongs to the whole process, so it is restored before the assertion can leave the
    // test. The stream keeps the mode it was opened with.
    _fmode = before;
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb\n", f);
    std::fclose(f);
    // In text mode each line feed would have reached the file as a carriage return and a line
    // feed.
    EXPECT_EQ(file_bytes(path), "a\nb\n");
}
#endif

TEST(ProcessValues, KeepWhatTheyWereGiven) {
    int a = 0;
    int b = 0;
    // Valid slots run from 1 to HU_PROCESS_VALUES, both included. Writes to 0 and to one past the
    // end are ignored, and reads there give null, as does a slot that was not set.
    set_process_value(1, &a);
    set_process_value(HU_PROCESS_VALUES, &b);
    set_process_value(0, &b);
    set_process_value(HU_PROCESS_VALUES + 1, &b);
    EXPECT_EQ(get_process_value(1), &a);
    EXPECT_EQ(get_process_value(HU_PROCESS_VALUES), &b);
    EXPECT_EQ(get_process_value(2), nullptr);
    EXPECT_EQ(get_process_value(0), nullptr);
    EXPECT_EQ(get_process_value(HU_PROCESS_VALUES + 1), nullptr);
    // 70000 does not fit in 16 bits and -5 needs a sign, so the pair must be held in a wider
    // signed type.
    set_value_pair(-5, 70000);
    EXPECT_EQ(value_pair_first(), -5);
    EXPECT_EQ(value_pair_second(), 70000);
    set_quiet(3);
    EXPECT_EQ(get_quiet(), 3);
    int16_t q = 0;
    // With 0 as its first argument, quiet_flag stores the current setting in q.
    quiet_flag(0, &q);
    EXPECT_EQ(q, 3);
    // The setting is process-wide, so it is returned to 0 for whatever runs next.
    set_quiet(0);
    EXPECT_EQ(get_quiet(), 0);
}

TEST(PortWrappers, PassTheirArgumentsThrough) {
    gktest::ScratchDir dir;
    const std::string sub = dir.file("made");
    EXPECT_EQ(port_mkdir(sub.c_str()), 0);
    EXPECT_EQ(port_access(sub.c_str(), 0), 0);
    // The directory already exists by now, so making it a second time fails.
    EXPECT_EQ(port_mkdir(sub.c_str()), -1);
    EXPECT_GT(port_getpid(), 0);
    char cwd[1024];
    // With a caller's buffer the result is that same pointer, so there is nothing to free.
    EXPECT_EQ(port_getcwd(cwd, sizeof cwd), cwd);
    // Without a buffer, one of the run time's own, at least as large as asked.
    for (const int32_t size : {0, 4096}) {
        SCOPED_TRACE(size);
        char *own = port_getcwd(nullptr, size);
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own, cwd);
        // Writing the last requested byte shows that the block really is that large; a size of 0
        // has no such byte.
        if (size > 0) own[size - 1] = '\0';
        // The block came from the run time's allocator, so it goes back through port_free.
        port_free(own);
    }
    EXPECT_EQ(port_putenv("GKTEST_PORT=on"), 0);
    EXPECT_STREQ(std::getenv("GKTEST_PORT"), "on");
    // port_mktemp overwrites the X characters in place and therefore needs writable storage. It
    // makes up a name but creates no file, as the checks below show.
    std::string templ = dir.file("tmpXXXXXX");
    ASSERT_EQ(port_mktemp(templ.data()), templ.data());
    EXPECT_EQ(templ.find("XXXXXX"), std::string::npos);
    EXPECT_FALSE(fs::exists(templ));
    const int32_t fd = create_file(dir.file("r.bin").c_str(), _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(port_write(fd, "xyz", 3), 3);
    EXPECT_EQ(port_close(fd), 0);
    // The name "r.bin" is shorter than 14 characters, so the cut leaves it alone and this opens
    // the file written above.
    const int32_t in = open_truncated(dir.file("r.bin").c_str(), _O_RDONLY, 0);
    ASSERT_GE(in, 0);
    // The zeroed fourth byte terminates the three bytes read, which lets them be compared as a
    // string.
    char got[4] = {};
    EXPECT_EQ(port_read(in, got, 3), 3);
    EXPECT_STREQ(got, "xyz");
    EXPECT_EQ(port_close(in), 0);
}

}  // namespace
