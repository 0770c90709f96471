// Shared pieces of the batchmail fuzz targets: a private working directory
// per process, whole-file reads and writes, directory listings, and a check
// that aborts (so that libFuzzer keeps the input) with a message.
#ifndef GK_FUZZ_MAILER_SUPPORT_HPP
#define GK_FUZZ_MAILER_SUPPORT_HPP

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace fuzzmail {

[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char *what) {
    if (!ok) fail(what);
}

// A fresh directory for this process, made once: in /dev/shm where there is
// one (the conversion flushes every file it writes to the disk, which a
// memory file system makes cheap), else in /tmp.
inline std::string make_work_dir(const char *tag) {
    struct stat st {};
    const bool shm = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0;
    std::string tmpl = std::string(shm ? "/dev/shm" : "/tmp") + "/gk_fuzz_" + tag + ".XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) fail("cannot create the working directory");
    // Removed when the process ends normally (a crash leaves it to look at).
    static std::string made;
    made = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    return tmpl;
}

inline void make_dir(const std::string &path) {
    if (mkdir(path.c_str(), 0700) != 0) fail("cannot create a directory");
}

inline void write_file(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write a file");
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) fail("cannot write a file");
}

// The file's bytes; false when it cannot be read.
inline bool read_file(const std::string &path, std::string &bytes) {
    bytes.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// The names in a directory, "." and ".." left out.
inline std::set<std::string> list_dir(const std::string &path) {
    std::set<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) fail("cannot list a directory");
    while (const dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
}

// Messages of the utility layer go to standard output in batch mode: keep
// them out of the fuzzer's output.
inline void silence_reports() {
    setenv("ENVIRONMENT", "BATCH", 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("cannot silence standard output");
}

}  // namespace fuzzmail

#endif  // GK_FUZZ_MAILER_SUPPORT_HPP
