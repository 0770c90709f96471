// The calls of ours that have no Win32 counterpart, on both systems: the
// kind of a file, opening only regular files, replacing a file's contents
// without ever leaving it half written, the text of the last failure, and
// the spelling of paths.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "win32/win32.h"

#ifdef _WIN32
#include <io.h>
#else
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_path.hpp"
#endif

namespace {

// Bytes the writes of w32_replace_file may still make; negative: no limit.
thread_local long long write_budget = -1;

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr char kOtherSeparator = '/';
#else
constexpr char kSeparator = '/';
constexpr char kOtherSeparator = '\\';
#endif

// The path must not be null, since a string is built from it; callers check first. On POSIX this
// means a file name that really contains a backslash cannot be reached.
std::string native(const char *path) {
    std::string p = path;
    for (char &c : p) {
        if (c == kOtherSeparator) c = kSeparator;
    }
    return p;
}

// The result ends in a separator, so a file name can be appended directly: "/tmp/a.txt" gives
// "/tmp/", and a bare "a.txt" gives "./" on POSIX.
std::string directory_of(const std::string &path) {
    const auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos) return std::string(".") + kSeparator;
    return path.substr(0, sep + 1);
}

// Writes n bytes to out, as far as the write budget allows. False, with
// errno set, when the stream or the budget fails.
bool write_counted(FILE *out, const char *buf, size_t n) {
    // With a budget of 10 and a block of 65536 bytes, 10 bytes are written, the budget drops to 0
    // and the call fails. The sign is tested before the cast, because -1 as an unsigned number
    // would be huge.
    if (write_budget >= 0 && static_cast<unsigned long long>(write_budget) < n) {
        const auto part = static_cast<size_t>(write_budget);
        write_budget = 0;
        if (part > 0) std::fwrite(buf, 1, part, out);
        // The flush comes before errno is set, as it could overwrite the value the caller reads.
        std::fflush(out);
        errno = ENOSPC;
        return false;
    }
    if (write_budget >= 0) write_budget -= static_cast<long long>(n);
    return std::fwrite(buf, 1, n, out) == n;
}

#ifndef _WIN32
// fail_errno stores the system's text first and the fuller text then replaces it; in the other
// order the path would be lost.
BOOL fail(int err, const std::string &text) {
    win32::detail::fail_errno(err);
    if (!text.empty()) win32::detail::set_error_text(text + ": " + std::strerror(err));
    return FALSE;
}
#else
// The text is dropped here because w32_last_error_text builds its words from the error code alone.
BOOL fail(int err, const std::string &) {
    SetLastError(err == ENOSPC ? ERROR_DISK_FULL : err == EACCES ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
    return FALSE;
}
#endif

// The file dst names (a link followed), refused when the system would not
// follow the link for us. Empty with the failure stored otherwise.
std::string resolve_target(const char *dst) {
#ifdef _WIN32
    return native(dst);
#else
    const std::string d = native(dst);
    struct stat lst {};
    // lstat describes the link itself, so st_uid below is the owner of the link and not of its
    // target. A missing dst also ends here: only an existing file can be replaced.
    if (lstat(d.c_str(), &lst) != 0) {
        fail(errno, d);
        return {};
    }
    unsigned dir_owner = 0;
    if (S_ISLNK(lst.st_mode) && win32::detail::in_shared_directory(d, &dir_owner) &&
        !win32::detail::owner_trusted(lst.st_uid, dir_owner)) {
        fail(EACCES, d + " is another user's link in a shared directory");
        return {};
    }
    std::vector<char> real(PATH_MAX + 1);
    // Resolving the link makes the later rename replace the file it points to; renaming over the
    // unresolved name would replace the link.
    if (realpath(d.c_str(), real.data()) == nullptr) {
        fail(errno, d);
        return {};
    }
    return real.data();
#endif
}

}  // namespace

extern "C" {

int w32_file_kind(const char *path) {
    if (path == nullptr || path[0] == '\0') return W32_KIND_MISSING;
#ifdef _WIN32
    const DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES) return W32_KIND_MISSING;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return W32_KIND_DIRECTORY;
    // An access of 0 asks only for the file's properties, and full sharing lets the open succeed
    // beside other users of the file.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return W32_KIND_MISSING;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? W32_KIND_REGULAR : W32_KIND_OTHER;
#else
    struct stat st {};
    // stat follows links, so a link to a regular file counts as regular and a dangling one as
    // missing. Other failures, such as a directory that may not be searched, also report missing.
    if (stat(native(path).c_str(), &st) != 0) return W32_KIND_MISSING;
    if (S_ISREG(st.st_mode)) return W32_KIND_REGULAR;
    if (S_ISDIR(st.st_mode)) return W32_KIND_DIRECTORY;
    return W32_KIND_OTHER;
#endif
}

FILE *w32_open_regular(const char *path) {
    if (path == nullptr) return nullptr;
#ifdef _WIN32
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        std::fclose(f);
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    return f;
#else
    const std::string p = native(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The kind is then
    // checked on the descriptor, so it belongs to the file actually opened even if the name
    // changes meanwhile.
    const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(errno, p);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_BAD_FORMAT);
        win32::detail::set_error_text(p + " is not a regular file");
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves
    // it to be closed here.
    FILE *f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
#endif
}

int w32_sync_stream(FILE *stream) {
    if (stream == nullptr || std::fflush(stream) != 0) return -1;
#ifdef _WIN32
    return _commit(_fileno(stream));
#else
    // fsync sees only what the kernel has, so the stream's own buffer has to be flushed first, as
    // above.
    return fsync(fileno(stream));
#endif
}

// Copies src into a temporary file beside the target, syncs and closes it, then renames it over
// the target. Until that rename the target is untouched, so a failure on the way only costs the
// temporary file. src is left in place.
BOOL w32_replace_file(const char *src, const char *dst) {
    if (src == nullptr || dst == nullptr) return fail(EINVAL, "");
    const std::string target = resolve_target(dst);
    if (target.empty()) return FALSE;
    if (w32_file_kind(target.c_str()) != W32_KIND_REGULAR) return fail(EINVAL, target + " is not a regular file");
    FILE *in = w32_open_regular(src);
    if (in == nullptr) return FALSE;

    char sibling[MAX_PATH + 64];
    // The temporary file goes in the target's own directory because a rename cannot cross file
    // systems.
    FILE *out = w32_create_temp_file(directory_of(target).c_str(), "cpa", sibling, sizeof sibling);
    if (out == nullptr) {
        // errno is saved before fclose, which may change it.
        const int err = errno != 0 ? errno : EACCES;
        std::fclose(in);
        return fail(err, "cannot create a file in " + directory_of(target));
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    int err = 0;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, buf.size(), in);
        if (n > 0 && !write_counted(out, buf.data(), n)) {
            ok = false;
            err = errno != 0 ? errno : EIO;
            break;
        }
        // A short read means end of file or an error, and ferror tells which. A file of 100000
        // bytes arrives as 65536 and 34464; one of exactly 65536 needs a second read that returns
        // 0.
        if (n < buf.size()) {
            if (std::ferror(in)) {
                ok = false;
                err = EIO;
            }
            break;
        }
    }
    std::fclose(in);
    if (ok && w32_sync_stream(out) != 0) {
        ok = false;
        err = errno != 0 ? errno : EIO;
    }
#ifndef _WIN32
    // The new contents keep the permissions of the file they replace.
    struct stat st {};
    // The mask removes the file type bits, so 0100644 becomes 0644. Without this step the new file
    // would keep the 0600 that mkstemp gave it.
    if (ok && (stat(target.c_str(), &st) != 0 || fchmod(fileno(out), st.st_mode & 07777) != 0)) {
        ok = false;
        err = errno;
    }
#endif
    // fclose stands first in the condition so that the stream is closed even after a failure; an
    // earlier error is kept over one from closing.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno != 0 ? errno : EIO;
    }
#ifdef _WIN32
    if (ok && !MoveFileExA(sibling, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(sibling);
        return FALSE;
    }
    if (!ok) {
        DeleteFileA(sibling);
        return fail(err, target);
    }
#else
    std::string posix_sibling = native(sibling);
    if (ok && rename(posix_sibling.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(posix_sibling.c_str());
        return fail(err, "cannot replace " + target);
    }
    // Syncing the directory makes the rename itself durable. Failures are ignored because the
    // replacement has already taken place.
    const int dir = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
#endif
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

size_t w32_last_error_text(char *buf, size_t size) {
    if (buf == nullptr || size == 0) return 0;
    std::string text;
#ifdef _WIN32
    const DWORD code = GetLastError();
    if (code != ERROR_SUCCESS) {
        char *msg = nullptr;
        // With ALLOCATE_BUFFER the function stores a pointer to memory it allocates, hence the
        // cast of &msg and the LocalFree below.
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                           FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<LPSTR>(&msg), 0, nullptr);
        if (n > 0 && msg != nullptr) text.assign(msg, n);
        if (msg != nullptr) LocalFree(msg);
        if (text.empty()) text = "system error " + std::to_string(code);
    }
#else
    text = win32::detail::error_text();
#endif
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    // One byte is kept for the terminator: a size of 8 takes at most 7 characters, and a size of 1
    // gives an empty string. The return value is the length after cutting.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}

// Each character is replaced by one other, so the length stays the same and no buffer size is
// needed.
void w32_native_separators(char *path) {
    if (path == nullptr) return;
    for (; *path != '\0'; ++path) {
        if (*path == kOtherSeparator) *path = kSeparator;
    }
}

const char *w32_default_temp_dir(void) {
#ifdef _WIN32
    return "c:\\temp\\";
#else
    return "/tmp";
#endif
}

FILE *w32_fopen(const char *path, const char *mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(native(path).c_str(), mode);
}

int w32_local_time(const time_t *t, struct tm *out) {
    if (t == nullptr || out == nullptr) return -1;
#ifdef _WIN32
    // The Windows run time keeps localtime's result per thread.
    const struct tm *local = std::localtime(t);
    if (local == nullptr) return -1;
    *out = *local;
    return 0;
#else
    return localtime_r(t, out) != nullptr ? 0 : -1;
#endif
}

// The budget belongs to the calling thread and is not reset by w32_replace_file, so it runs on
// across calls until set again. 0 makes the next non-empty write fail; a negative value lifts the
// limit.
void w32_fail_writes_after(long long bytes) { write_budget = bytes < 0 ? -1 : bytes; }

}  // extern "C"
