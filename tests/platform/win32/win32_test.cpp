// The POSIX stand-ins of the Win32 calls, checked against the documented
// Win32 behaviour on real files, libraries and registry files.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "child_process.hpp"
#include "win32/win32.h"

// The allocations this process makes while the meter runs: a measure of
// the work a call does that does not depend on the speed of the machine.
namespace {
// Operator new below adds to these counters and the registry growth test resets and reads them.
// They are running totals: freed memory is not subtracted. They are plain integers without a lock,
// so a measured stretch must not allocate from several threads at once.
struct AllocationMeter {
    bool running = false;
    unsigned long long count = 0;
    unsigned long long bytes = 0;
};
AllocationMeter meter;
}  // namespace

// Replaces the global operator new of the whole program, so allocations made inside the called
// functions through new and the standard containers are counted too. Direct malloc calls are not.
// The memory comes from malloc, so the operators delete below must release it with free.
void *operator new(std::size_t n) {
    if (meter.running) {
        ++meter.count;
        meter.bytes += n;
    }
    // malloc(0) may return null, which would be taken for exhausted memory here, so a request of
    // zero bytes asks for one.
    if (void *p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Not inlined: an optimising GCC would otherwise see free() of what
// operator new returned and warn of a mismatch that is none.
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }

// Someone else's move between a check and the call that follows it: the
// first lstat of `plant_at` that finds nothing plants there a link to
// `plant_target` owned by the user nobody, as another user of a shared
// directory could. lstat of the C library otherwise.
namespace {
// Null means that nothing is to be planted. Both pointers are borrowed from strings of the test
// that sets them, so those strings must live until plant_at is null again.
const char *plant_at = nullptr;
const char *plant_target = nullptr;
}  // namespace

// This definition in the test program takes the place of the C library's, so the code under test
// reaches it when it calls lstat by name. It changes nothing while plant_at is null.
extern "C" int lstat(const char *__restrict path, struct stat *__restrict buf) noexcept {
    using Lstat = int (*)(const char *, struct stat *);
    // RTLD_NEXT finds the next definition after this one, the library's own. Calling lstat by name
    // here would recurse without end. The static keeps the result, so the lookup is done once.
    static const auto real = reinterpret_cast<Lstat>(dlsym(RTLD_NEXT, "lstat"));
    const int rc = real(path, buf);
    // The comparison is by text: another spelling of the same path plants nothing.
    if (rc != 0 && plant_at != nullptr && std::strcmp(path, plant_at) == 0) {
        // Cleared before planting, so the link is planted once; the test also reads the null as
        // proof that this branch ran.
        plant_at = nullptr;
        // lchown changes the owner of the link itself, where chown would follow it to the target.
        // Giving a file to another user needs root. A failure ends the process, since a test
        // continued without its link would prove nothing.
        if (symlink(plant_target, path) != 0 || lchown(path, 65534, 65534) != 0) std::abort();
    }
    // The caller still gets the failure from before the planting, so it goes on in the belief that
    // the name is free.
    return rc;
}

namespace fs = std::filesystem;
using gktest::file_bytes;
using gktest::ScratchDir;
using gktest::put_file;

namespace {

// Gives 512 bytes, the values 0 to 255 twice over. A copy that stops at a zero byte or translates
// line ends would not match.
std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s + s;
}

// Sets a variable for the lifetime of the object.
class EnvGuard {
public:
    EnvGuard(const char *name, const std::string &value) : name_(name) {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // outlast a change of the variable. had_ keeps a variable that was set but empty apart
        // from one that was not set.
        if (const char *old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Borrowed, not copied: the name must outlive the guard, as the string literals passed in this
    // document do.
    const char *name_;
    std::string old_;
    bool had_ = false;
};

// Turns a name that may hold backslashes into one that stat and the other POSIX calls understand.
// The argument is taken by value, so the caller's string stays as it was.
std::string win32_test_posix(std::string p) {
    for (char &c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

// GoogleTest builds a new fixture object for each test, so the tests do not share a ScratchDir
// object.
class Win32Files : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(Win32Files, OpenFileResolvesTheFullPathWithEitherSeparator) {
    fs::create_directories(dir.path() / "a" / "b");
    put_file(dir.file("a/b/r.txt"), "x");
    // The scratch directory may itself be reached through a symbolic link, so the expected path is
    // built from its canonical form, and the working directory is set to that same form below.
    const std::string full = fs::canonical(dir.path()).string() + "/a/b/r.txt";
    // The working directory belongs to the whole process. It is kept here and put back after the
    // loop, whose checks are EXPECT rather than ASSERT so that a failed one does not skip the
    // restore.
    const std::string old = fs::current_path().string();
    fs::current_path(fs::canonical(dir.path()));
    struct Case {
        const char *name;
        // The dotted spelling reduces step by step: ./a/./b is a/b, the .. goes back to a, and
        // b//r.txt ends at a/b/r.txt.
        std::string path;
    } cases[] = {
        {"relative", "a/b/r.txt"},
        {"backslashes", "a\\b\\r.txt"},
        {"dot and dot-dot", "./a/./b/../b//r.txt"},
        {"absolute", full},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT of;
        // Filled with a pattern, so that the zero error code and the terminated path must come
        // from the call and not from memory that happened to be zero.
        std::memset(&of, 0x5a, sizeof of);
        EXPECT_NE(OpenFile(c.path.c_str(), &of, OF_EXIST), HFILE_ERROR);
        EXPECT_STREQ(of.szPathName, full.c_str());
        EXPECT_EQ(of.nErrCode, 0);
    }
    fs::current_path(old);
}

TEST_F(Win32Files, OpenFileRefusesMissingFilesDirectoriesAndLongPaths) {
    // Build a file whose full path is exactly 127 characters, then one of 128.
    const std::string base = fs::canonical(dir.path()).string() + "/";
    // Keeps the unsigned subtractions below from wrapping round and leaves room for a real file
    // name.
    ASSERT_LT(base.size(), 100u);
    // With a base of 40 characters this adds 87 letters, 127 in all, which with the terminating
    // zero fills the 128 bytes of szPathName. The next name is one letter longer.
    const std::string fits = base + std::string(127 - base.size(), 'f');
    const std::string over = base + std::string(128 - base.size(), 'g');
    put_file(fits, "x");
    put_file(over, "x");
    OFSTRUCT of;
    ASSERT_NE(OpenFile(fits.c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), fits);

    struct Case {
        const char *name;
        std::string path;
        DWORD error;
    } cases[] = {
        {"missing", base + "none.txt", ERROR_FILE_NOT_FOUND},
        {"directory", base, ERROR_ACCESS_DENIED},
        {"128 characters", over, ERROR_FILENAME_EXCED_RANGE},
        {"empty", "", ERROR_FILE_NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same structure still holds the path of an earlier success when the loop starts, so
        // the empty szPathName checked below shows that a failing call clears it.
        EXPECT_EQ(OpenFile(c.path.c_str(), &of, OF_EXIST), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.error);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(of.szPathName[0], '\0');
    }
}

TEST_F(Win32Files, CopyFileCopiesEveryByteAndHonoursFailIfExists) {
    const std::string src = dir.file("src.bin");
    const std::string dst = dir.file("dst.bin");
    put_file(src, all_bytes());
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(file_bytes(dst), all_bytes());

    put_file(dst, "older and longer than nothing");
    // With TRUE an existing destination is refused and keeps its contents; with FALSE, below, the
    // same call replaces them.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(file_bytes(dst), "older and longer than nothing");
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(file_bytes(dst), all_bytes());
}

TEST_F(Win32Files, CopyFileNeverTruncatesItsOwnSource) {
    const std::string src = dir.file("same.txt");
    put_file(src, "keep me");
    fs::create_symlink(src, dir.file("link.txt"));
    const std::string other = dir.path().string() + "\\same.txt";
    // Three names for the source file: its own, a symbolic link to it and one with a backslash.
    // Comparing the path strings would miss the last two, and opening the destination for writing
    // with truncation would empty the source before it was read.
    for (const std::string &dst : {src, dir.file("link.txt"), other}) {
        SCOPED_TRACE(dst);
        EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
        EXPECT_EQ(file_bytes(src), "keep me");
    }
    // A directory is no valid destination. The call after it has no source, and must not leave an
    // empty destination file behind.
    EXPECT_FALSE(CopyFileA(src.c_str(), dir.str().c_str(), FALSE));
    EXPECT_FALSE(CopyFileA(dir.file("missing").c_str(), dir.file("x").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(dir.file("x")));
}

TEST_F(Win32Files, CopyFileWritesNothingThroughPlantsInASharedDirectory) {
    // A directory like /tmp: sticky and writable by everyone.
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    // Set in a separate step because the mode given when a directory is created is cut down by the
    // umask, while chmod applies it as written, sticky bit included.
    chmod(shared.c_str(), 01777);
    const std::string src = dir.file("src.txt");
    const std::string victim = dir.file("victim.txt");
    put_file(src, "results");
    put_file(victim, "precious");
    // Our own link there is followed, as the system follows it.
    const std::string mine = dir.file("mine-target.txt");
    put_file(mine, "old");
    fs::create_symlink(mine, shared / "own-link.txt");
    EXPECT_TRUE(CopyFileA(src.c_str(), (shared / "own-link.txt").c_str(), FALSE));
    EXPECT_EQ(file_bytes(mine), "results");
    // Giving a link or file to another user needs root, so these parts run for root only; the rest
    // of the test runs for any user.
    if (geteuid() == 0) {
        // A link someone else planted is not.
        fs::create_symlink(victim, shared / "link.txt");
        ASSERT_EQ(lchown((shared / "link.txt").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(CopyFileA(src.c_str(), (shared / "link.txt").c_str(), FALSE));
        EXPECT_EQ(file_bytes(victim), "precious");
    }
    // Our own new file there is fine.
    EXPECT_TRUE(CopyFileA(src.c_str(), (shared / "mine.txt").c_str(), FALSE));
    // The first copy created the file; this one meets an existing file of our own and must
    // overwrite it.
    EXPECT_TRUE(CopyFileA(src.c_str(), (shared / "mine.txt").c_str(), FALSE));
    EXPECT_EQ(file_bytes((shared / "mine.txt").string()), "results");
    if (geteuid() == 0) {
        const std::string theirs = (shared / "theirs.txt").string();
        put_file(theirs, "someone else's");
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        // Writable by everyone, so the file's mode gives no ground for the refusal: the owner has
        // to be what counts.
        chmod(theirs.c_str(), 0666);
        EXPECT_FALSE(CopyFileA(src.c_str(), theirs.c_str(), FALSE));
        EXPECT_EQ(file_bytes(theirs), "someone else's");
    }
}

TEST_F(Win32Files, CopyFileFollowsNoLinkPlantedAfterItsCheck) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const std::string src = dir.file("src.txt");
    const std::string victim = dir.file("victim.txt");
    put_file(src, "results");
    put_file(victim, "precious");
    // The name is free when it is checked; a link is there when it is opened.
    const std::string dst = (shared / "rvqbatch.txt").string();
    // Arms the lstat above. The first lstat of dst finds nothing and plants the link, after which
    // CopyFileA opens a name it has just seen to be free. The open itself must refuse the link for
    // the victim to keep its contents.
    plant_at = dst.c_str();
    plant_target = victim.c_str();
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    // Null shows that the link was really planted. Without this check, a copy that failed for some
    // other reason could look like a pass.
    EXPECT_EQ(plant_at, nullptr) << "nothing was planted";
    // Disarms the hook in case it did not fire, so that no later test meets a pointer to a string
    // that is gone.
    plant_at = nullptr;
    EXPECT_EQ(file_bytes(victim), "precious");
    // The refused copy must also leave the link in place, neither removed nor replaced by a file.
    EXPECT_TRUE(fs::is_symlink(dst));
}

TEST_F(Win32Files, MoveFileReplacesOnlyWhenAsked) {
    const std::string a = dir.file("a.txt");
    const std::string b = dir.file("b.txt");
    put_file(a, "A");
    put_file(b, "B");
    // Without the replace flag an existing target stops the move, and both files stay as they
    // were; the next move relies on a.txt still being there.
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(file_bytes(b), "B");
    ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(file_bytes(b), "A");
    EXPECT_FALSE(fs::exists(a));
    // The move before took a.txt away, so this one fails for want of a source, even with replacing
    // allowed.
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
}

TEST_F(Win32Files, MoveFileCopiesAcrossFileSystemsOnlyWhenAllowed) {
    struct stat here {}, shm {};
    // Equal device numbers mean one file system, where a plain rename would succeed and the
    // copying path would never be reached.
    if (stat(dir.str().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    }
    const std::string src = dir.file("far.bin");
    // The process id in the name keeps test runs at the same time from using the same file.
    const std::string dst = "/dev/shm/gktest-move-" + std::to_string(getpid());
    put_file(src, all_bytes());
    // A rename cannot cross file systems. Without MOVEFILE_COPY_ALLOWED the call must report that
    // and keep the source, rather than copy silently.
    EXPECT_FALSE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(fs::exists(src));
    ASSERT_TRUE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(file_bytes(dst), all_bytes());
    EXPECT_FALSE(fs::exists(src));
    // This file lies outside the scratch directory, so the test removes it itself.
    fs::remove(dst);
}

TEST_F(Win32Files, DeleteFileDeletesFilesOnly) {
    const std::string f = dir.file("gone.txt");
    put_file(f, "x");
    fs::create_directory(dir.file("sub"));
    EXPECT_TRUE(DeleteFileA(f.c_str()));
    EXPECT_FALSE(fs::exists(f));
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(dir.file("sub").c_str()));
    EXPECT_TRUE(fs::is_directory(dir.file("sub")));
}

TEST_F(Win32Files, AccessTestsExistenceAndPermissions) {
    const std::string f = dir.file("ro.txt");
    put_file(f, "x");
    chmod(f.c_str(), 0400);
    // The second argument of _access is 0 for existence, 2 for writing and 4 for reading.
    EXPECT_EQ(_access(f.c_str(), 0), 0);
    EXPECT_EQ(_access(f.c_str(), 4), 0);
    EXPECT_EQ(_access((dir.str() + "\\ro.txt").c_str(), 0), 0);
    EXPECT_EQ(_access(dir.file("none").c_str(), 0), -1);
    // Root may write to a file whatever its mode says, so the refusal can be expected of other
    // users only.
    if (geteuid() != 0) {
        EXPECT_EQ(_access(f.c_str(), 2), -1);
    }
}

// Walks a whole search and returns the names as a set, so callers compare contents without regard
// to order, and a name reported twice would not show. A pattern without a match gives an empty
// set.
std::set<std::string> find_all(const std::string &pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.insert(data.cFileName);
    } while (FindNextFileA(h, &data));
    // Read straight after the loop, before FindClose can change the last error. It tells a search
    // that ran out of names from one that broke off.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Win32Files, FindMatchesWildcardsInTheLastComponent) {
    for (const char *n : {"a1.txt", "a22.txt", "b.txt", "b.txt.bak", "noext", "A1.TXT"}) put_file(dir.file(n), n);
    fs::create_directory(dir.file("sub.txt"));
    const std::string d = dir.str() + "/";
    using Names = std::set<std::string>;
    // Matching respects case: A1.TXT is not found by *.txt. A question mark stands for one
    // character, so six of them find a1.txt but not the five of b.txt. The pattern *.* takes names
    // without a dot as well, and *t*x* leaves out noext, where the x comes before the t.
    struct Case {
        const char *pattern;
        Names expected;
    } cases[] = {
        {"*.txt", {"a1.txt", "a22.txt", "b.txt", "sub.txt"}},
        {"a?.txt", {"a1.txt"}},
        {"a*", {"a1.txt", "a22.txt"}},
        {"*.*", {".", "..", "a1.txt", "a22.txt", "b.txt", "b.txt.bak", "noext", "A1.TXT", "sub.txt"}},
        {"*t*x*", {"a1.txt", "a22.txt", "b.txt", "b.txt.bak", "sub.txt"}},
        {"b.txt", {"b.txt"}},
        {"??????", {"a1.txt", "A1.TXT"}},
        {"none*", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(find_all(d + c.pattern), c.expected);
    }
    EXPECT_EQ(find_all(dir.str() + "\\a?.txt"), Names{"a1.txt"});
    WIN32_FIND_DATAA data;
    // A directory that exists but holds no match gives ERROR_FILE_NOT_FOUND; a directory that is
    // itself missing gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(FindFirstFileA((d + "none*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA((d + "missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32Files, FindReportsDirectoriesAndSizes) {
    put_file(dir.file("five.bin"), "12345");
    fs::create_directory(dir.file("five.dir"));
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir.str() + "/five.*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The checks expect five.bin before five.dir, an order that plain POSIX directory reading does
    // not promise, so the search has to provide it.
    EXPECT_STREQ(data.cFileName, "five.bin");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    ASSERT_TRUE(FindNextFileA(h, &data));
    EXPECT_STREQ(data.cFileName, "five.dir");
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(FindNextFileA(h, &data));
    FindClose(h);
}

TEST_F(Win32Files, TemporaryFilesArePrivateFreshAndNamedWithThePrefix) {
    char a[256];
    char b[256];
    // The directory is given bare, with a backslash and with a slash; in each form the name must
    // end up inside it.
    for (const std::string &d : {dir.str(), dir.str() + "\\", dir.str() + "/"}) {
        SCOPED_TRACE(d);
        FILE *fa = w32_create_temp_file(d.c_str(), "cpa", a, sizeof a);
        // Asked for while the first file is still open, with the same directory and prefix, so the
        // two names must differ by what follows the prefix.
        FILE *fb = w32_create_temp_file(d.c_str(), "cpa", b, sizeof b);
        ASSERT_NE(fa, nullptr);
        ASSERT_NE(fb, nullptr);
        EXPECT_STRNE(a, b);
        for (const char *p : {a, b}) {
            const std::string name = fs::path(win32_test_posix(p)).filename().string();
            // A result of 0 from rfind with start position 0 means that the name begins with the
            // prefix.
            EXPECT_EQ(name.rfind("cpa", 0), 0u) << name;
            struct stat st {};
            ASSERT_EQ(stat(win32_test_posix(p).c_str(), &st), 0);
            // No access for group or others, checked on the file as it was created.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(st.st_size, 0);
        }
        EXPECT_EQ(std::fputs("data", fa) >= 0, true);
        std::fclose(fa);
        std::fclose(fb);
        EXPECT_EQ(file_bytes(win32_test_posix(a)), "data");
    }
    // Counted after the loop, whose files are still there. The two failing calls below must leave
    // this number unchanged.
    const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    // Eight bytes cannot hold the full path, and a file whose name cannot be returned must not
    // stay on disk.
    char small[8];
    EXPECT_EQ(w32_create_temp_file(dir.str().c_str(), "cpa", small, sizeof small), nullptr);
    EXPECT_EQ(w32_create_temp_file((dir.str() + "/missing").c_str(), "cpa", a, sizeof a), nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
}


// ---- Libraries ----

TEST_F(Win32Files, FifosAndDevicesAreNeverOpenedForReading) {
    // Each of these would block or never end if it were read.
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a call that
    // opened it in that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    put_file(dir.file("plain.txt"), "x");
    struct Case {
        const char *name;
        std::string path;
        int kind;
    } cases[] = {
        {"fifo", fifo, W32_KIND_OTHER},
        {"device", "/dev/zero", W32_KIND_OTHER},
        {"directory", dir.str(), W32_KIND_DIRECTORY},
        {"missing", dir.file("missing"), W32_KIND_MISSING},
        {"regular", dir.file("plain.txt"), W32_KIND_REGULAR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w32_file_kind(c.path.c_str()), c.kind);
        FILE *f = w32_open_regular(c.path.c_str());
        // One table drives three checks: the reported kind, and that both opening and copying
        // succeed for the regular file alone.
        EXPECT_EQ(f != nullptr, c.kind == W32_KIND_REGULAR);
        if (f != nullptr) std::fclose(f);
        const bool copied = CopyFileA(c.path.c_str(), dir.file("copy").c_str(), FALSE) != FALSE;
        EXPECT_EQ(copied, c.kind == W32_KIND_REGULAR);
    }
    // OpenFile only tests existence: a FIFO exists, and the test never
    // waits for a writer.
    OFSTRUCT of;
    EXPECT_NE(OpenFile(fifo.c_str(), &of, OF_EXIST), HFILE_ERROR);
}

TEST_F(Win32Files, ReplaceFileSwapsInCompleteContentsOnly) {
    const std::string src = dir.file("converted");
    const std::string dst = dir.file("result.txt");
    put_file(src, std::string(100000, 'n'));
    put_file(dst, "old contents");
    chmod(dst.c_str(), 0640);
    // Takes a snapshot of the names in the directory, so that a temporary file left by a failed or
    // a finished replacement shows up as a difference.
    auto names = [&] {
        std::set<std::string> n;
        for (const auto &e : fs::directory_iterator(dir.path())) n.insert(e.path().filename().string());
        return n;
    };
    const std::set<std::string> before = names();
    // A full disk part way through the new contents.
    w32_fail_writes_after(5000);
    // The source has 100000 bytes and writing is made to fail after 5000, so the failure falls in
    // the middle of the contents. The old file must survive whole, which rules out writing over it
    // in place.
    EXPECT_FALSE(w32_replace_file(src.c_str(), dst.c_str()));
    w32_fail_writes_after(-1);
    char why[256];
    EXPECT_GT(w32_last_error_text(why, sizeof why), 0u);
    // The reason must still be the full disk, even though cleaning up after the failure makes
    // further system calls.
    EXPECT_NE(std::string(why).find(std::strerror(ENOSPC)), std::string::npos) << why;
    EXPECT_EQ(file_bytes(dst), "old contents");
    EXPECT_EQ(names(), before) << "a partial file was left behind";

    EXPECT_TRUE(w32_replace_file(src.c_str(), dst.c_str()));
    EXPECT_EQ(file_bytes(dst), std::string(100000, 'n'));
    // The mode set on the old file, 0640, carries over to the new contents instead of the mode of
    // the source.
    EXPECT_EQ(fs::status(dst).permissions(), fs::perms(0640));
    EXPECT_EQ(names(), before);
    // The destination has to exist already: this call replaces a file and does not create one. A
    // missing source is refused too.
    EXPECT_FALSE(w32_replace_file(src.c_str(), dir.file("missing").c_str()));
    EXPECT_FALSE(w32_replace_file(dir.file("missing").c_str(), dst.c_str()));
}

TEST_F(Win32Files, ReplaceFileFollowsOnlyLinksTheSystemFollows) {
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const std::string src = dir.file("converted");
    put_file(src, "new");
    const std::string target = dir.file("target.txt");
    put_file(target, "old");
    fs::create_symlink(target, shared / "mine");
    // The new contents go to the file behind the link. A rename onto the name itself would have
    // put a file in the link's place and left the target old.
    EXPECT_TRUE(w32_replace_file(src.c_str(), (shared / "mine").c_str()));
    EXPECT_EQ(file_bytes(target), "new");
    EXPECT_TRUE(fs::is_symlink(shared / "mine")) << "the link itself was replaced";
    if (geteuid() == 0) {
        // Put back to the old contents first, so that a write through the other user's link would
        // be seen.
        put_file(target, "old");
        fs::create_symlink(target, shared / "theirs");
        ASSERT_EQ(lchown((shared / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(w32_replace_file(src.c_str(), (shared / "theirs").c_str()));
        EXPECT_EQ(file_bytes(target), "old");
    }
}

TEST(Win32Library, DllNamesMapToSharedLibrariesAndTheProviderSettingWins) {
    const std::string lib_dir = MSGFORMS_LIB_DIR;
    // A Windows path and an upper-case DLL name must lead to libmsgforms.so in the same directory,
    // the file named outright further down.
    HMODULE h = LoadLibraryA((lib_dir + "\\MSGFORMS.DLL").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "msgforms_message_form"), nullptr);
    EXPECT_EQ(GetProcAddress(h, "MAPISendMail"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(h));

    {
        // The guard lives in its own block, so the setting is gone before the next block puts in a
        // different one.
        EnvGuard g("BATCHMAIL_MAPI_LIBRARY", lib_dir + "/libmsgforms.so");
        for (const char *name : {"MAPI32.DLL", "mapi32.dll"}) {
            SCOPED_TRACE(name);
            HMODULE m = LoadLibraryA(name);
            ASSERT_NE(m, nullptr);
            EXPECT_NE(GetProcAddress(m, "msgforms_message_form"), nullptr);
            FreeLibrary(m);
        }
    }
    {
        EnvGuard g("BATCHMAIL_MAPI_LIBRARY", lib_dir + "/no-such-provider.so");
        // A setting that names a missing file makes the load fail; no other provider is tried in
        // its place.
        EXPECT_EQ(LoadLibraryA("MAPI32.DLL"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    EXPECT_EQ(LoadLibraryA("GKTEST-NO-SUCH-LIBRARY.DLL"), nullptr);
    // The reason names what was tried.
    char why[1024];
    w32_last_error_text(why, sizeof why);
    // Shows the mapping of names: lower case, lib in front and .so for .DLL.
    EXPECT_NE(std::string(why).find("libgktest-no-such-library.so"), std::string::npos) << why;
    EXPECT_EQ(LoadLibraryA(""), nullptr);
}

// ---- Registry ----

class Win32Registry : public ::testing::Test {
protected:
    // The order of the members counts. The path is built from dir and the guard from the path; on
    // destruction the order is reversed, so the variable is restored before the directory object
    // goes.
    ScratchDir dir;
    std::string file = dir.file("test.reg");
    EnvGuard guard{"BATCHMAIL_REGISTRY", file};

    // Reads HKLM\<key>\<value> into a buffer of size bytes filled with 0xEE.
    LONG query(const std::string &key, const char *value, DWORD size, DWORD *type, std::string *bytes,
               DWORD *got = nullptr) {
        HKEY k = nullptr;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k);
        // When the key cannot be opened its error is returned at once, and type, bytes and got
        // stay as the caller set them.
        if (rc != ERROR_SUCCESS) return rc;
        std::string buf(size, '\xEE');
        // The size goes in as the room in the buffer and comes back as the size of the value. The
        // whole buffer is handed to the caller, so bytes beyond the value can be checked for the
        // 0xEE filling.
        DWORD n = size;
        rc = RegQueryValueExA(k, value, nullptr, type, reinterpret_cast<BYTE *>(buf.data()), &n);
        if (got != nullptr) *got = n;
        if (bytes != nullptr) *bytes = buf;
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
        return rc;
    }
};

// A dword is written as a number but read back as bytes, lowest first: 00000110 gives 10 01 00 00.
// The value Long runs on over a backslash at the line end, @ names the default value of the key,
// and the last line deletes a key that the lines before it created.
constexpr const char *kSample =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; the services\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server]\r\n"
    "\"Type\"=dword:00000110\r\n"
    "\"DisplayName\"=\"Orvanta \\\"Batch\\\" Server\"\r\n"
    "\"Short\"=hex:10,01\r\n"
    "\"Long\"=hex:01,02,03,\\\r\n"
    "  04,05\r\n"
    "\"Multi\"=hex(7):61,00,00,00\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Gone]\r\n"
    "\"Type\"=dword:00000010\r\n"
    "[-HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Gone]\r\n";

TEST_F(Win32Registry, ReadsTheValueKindsOfARegFile) {
    put_file(file, kSample);
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server";
    // The lengths are given by hand because a std::string made from a bare literal would stop at
    // the first zero byte. DisplayName has 22 characters once its escapes are resolved, 23 with
    // the terminating zero that is part of the value.
    struct Case {
        const char *name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"Type", REG_DWORD, std::string("\x10\x01\x00\x00", 4)},
        {"type", REG_DWORD, std::string("\x10\x01\x00\x00", 4)},
        {"DisplayName", REG_SZ, std::string("Orvanta \"Batch\" Server\0", 23)},
        {"Short", REG_BINARY, std::string("\x10\x01", 2)},
        {"Long", REG_BINARY, std::string("\x01\x02\x03\x04\x05", 5)},
        {"Multi", REG_MULTI_SZ, std::string("a\0\0\0", 4)},
        {"", REG_SZ, std::string("default\0", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 99;
        DWORD got = 0;
        std::string bytes;
        ASSERT_EQ(query(key, c.name, 64, &type, &bytes, &got), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(got, c.data.size());
        EXPECT_EQ(bytes.substr(0, got), c.data);
        // The buffer of 64 bytes is larger than any value in the table, so there is a filler byte
        // right behind each one.
        EXPECT_EQ(bytes[got], '\xEE') << "wrote past the value";
    }
    // Key names are case-insensitive, and both roots of a path exist.
    EXPECT_EQ(query("system\\currentcontrolset\\services\\ORVANTA BATCH SERVER", "Type", 4, nullptr, nullptr),
              ERROR_SUCCESS);
    HKEY k = nullptr;
    // No line of the file names this key; it exists because a longer path passes through it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(query(key, "Missing", 64, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // The file first creates this key and then deletes it, so the lines must take effect in order.
    EXPECT_EQ(query("SYSTEM\\CurrentControlSet\\Services\\Gone", "Type", 64, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // The start of a key's name is not enough: path components have to match whole.
    EXPECT_EQ(query("SYSTEM\\CurrentControlSet\\Services\\Orvanta", "Type", 64, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Registry, ASmallBufferGetsMoreDataAndStaysUntouched) {
    put_file(file, kSample);
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server";
    std::string bytes;
    DWORD got = 0;
    // Three bytes for a value of four. The call reports the size needed, 4, and writes no part of
    // the value.
    EXPECT_EQ(query(key, "Type", 3, nullptr, &bytes, &got), ERROR_MORE_DATA);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(bytes, std::string(3, '\xEE'));
}

TEST_F(Win32Registry, OpensKeysRelativeToOpenKeys) {
    put_file(file, kSample);
    HKEY machine = nullptr;
    HKEY service = nullptr;
    // A null subkey opens the root itself and gives a handle that the next call takes as its
    // starting point.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &machine), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(machine, "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server", 0, KEY_READ,
                            &service),
              ERROR_SUCCESS);
    BYTE data[4] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(service, "Type", nullptr, &type, data, &size), ERROR_SUCCESS);
    // The second byte of 0x110 stored lowest byte first, so the value was read through the
    // relative key.
    EXPECT_EQ(data[1], 0x01);
    RegCloseKey(service);
    RegCloseKey(machine);
}

TEST_F(Win32Registry, MissingForeignAndUtf16Files) {
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server";
    EXPECT_EQ(query(key, "Type", 64, nullptr, nullptr), ERROR_FILE_NOT_FOUND);  // no file at all
    std::string foreign = kSample;
    // The first 36 characters are the whole header line without its line end. A file with another
    // header counts as holding no keys, though the rest of it is unchanged.
    foreign.replace(0, 36, "Windows Registry Editor Version 9.99");
    put_file(file, foreign);
    EXPECT_EQ(query(key, "Type", 64, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    // regedit's own export format: UTF-16LE with a byte-order mark.
    std::string wide = "\xff\xfe";
    // The sample is plain ASCII, so a zero byte after each character makes it UTF-16LE: T, for
    // example, becomes 54 00.
    for (const char c : std::string(kSample)) {
        wide += c;
        wide += '\0';
    }
    put_file(file, wide);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(query(key, "Type", 64, &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\x01\x00\x00", 4));
}

TEST_F(Win32Registry, LongContinuedValuesAreReadWholeAndHugeFilesRefused) {
    // A value continued over many lines, read in one pass.
    constexpr int kLines = 300000;
    std::string text = std::string(kSample) + "[HKEY_LOCAL_MACHINE\\Big]\r\n\"Blob\"=hex:";
    // Each line is 8 characters long and adds one byte to the value. 300000 of them make about 2.4
    // million characters, well below the 16 MiB bound; the last line brings the value to 300001
    // bytes.
    for (int i = 0; i < kLines; ++i) text += "  5a,\\\r\n";
    text += "  a5\r\n";
    put_file(file, text);
    DWORD type = 0;
    DWORD got = 0;
    std::string bytes;
    ASSERT_EQ(query("Big", "Blob", kLines + 1, &type, &bytes, &got), ERROR_SUCCESS);
    EXPECT_EQ(got, static_cast<DWORD>(kLines + 1));
    EXPECT_EQ(bytes, std::string(kLines, '\x5a') + "\xa5");

    // Beyond the bound the file is refused, with a reason, not read.
    text.append(size_t{17} << 20, ';');
    // The 17 MiB of semicolons just appended would count as a comment, so the size alone is the
    // ground for refusal.
    put_file(file, text);
    HKEY k = nullptr;
    // The same key opened a moment ago, so the file has to be looked at again after it changed and
    // not answered from what was read before.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Big", 0, KEY_READ, &k), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(k, nullptr);
    char why[512];
    w32_last_error_text(why, sizeof why);
    EXPECT_EQ(std::string(why), "the registry file " + file + " is larger than 16 MiB and is not read");
}

TEST_F(Win32Registry, TheWorkOfReadingAFileGrowsInProportionToItsSize) {
    // Each text of n units, opened once at n and once at 4n: the
    // allocations (their number and their bytes) of a reader linear in the
    // size of the file grow about four times, a quadratic one's sixteen.
    struct Case {
        const char *name;
        // A plain function pointer: the lambdas below capture nothing and so convert to it.
        std::string (*text)(int n);
    } cases[] = {
        {"a value continued over n lines",
         [](int n) {
             std::string t = std::string(kSample) + "[HKEY_LOCAL_MACHINE\\Big]\r\n\"Blob\"=hex:";
             for (int i = 0; i < n; ++i) t += "  5a,\\\r\n";
             return t + "  a5\r\n";
         }},
        {"n keys and n deletions of other keys",
         [](int n) {
             std::string t = kSample;
             for (int i = 0; i < n; ++i) t += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Key" + std::to_string(i) + "]\r\n";
             // The deletions name keys that do not exist. A reader that went through all keys for
             // each one would make 500 times 500 visits for the small text and 2000 times 2000 for
             // the large, sixteen times as many.
             for (int i = 0; i < n; ++i) t += "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Gone" + std::to_string(i) + "]\r\n";
             return t;
         }},
    };
    constexpr int kUnits = 500;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long long count[2] = {};
        unsigned long long bytes[2] = {};
        for (int k = 0; k < 2; ++k) {
            put_file(file, c.text(k == 0 ? kUnits : 4 * kUnits));
            HKEY key = nullptr;
            // Started only after the text is built and written, so that the work of the test
            // itself is left out, and stopped straight after the call, before the assertion.
            meter = {true, 0, 0};
            const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet", 0, KEY_READ, &key);
            meter.running = false;
            ASSERT_EQ(rc, ERROR_SUCCESS);
            RegCloseKey(key);
            count[k] = meter.count;
            bytes[k] = meter.bytes;
        }
        // Six lies between the two growth rates: 1000 allocations may become 4000 in a linear
        // reader, while a quadratic one would reach 16000. The fixed part of the sample pulls the
        // ratio slightly below four.
        EXPECT_LT(count[1], 6 * count[0]) << count[0] << " allocations, then " << count[1];
        EXPECT_LT(bytes[1], 6 * bytes[0]) << bytes[0] << " bytes, then " << bytes[1];
    }
}

TEST_F(Win32Registry, TheInstalledDefaultLetsTheBatchServiceMail) {
    // The installed file is copied to the path the fixture's guard has set, so it is read in the
    // same way as the samples. Its Type must be 0x110, the same value as in kSample.
    gktest::put_file(file, file_bytes(DEFAULT_REGISTRY));
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(query("SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server", "Type", 1024, &type, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\x01\x00\x00", 4));
}

}  // namespace
