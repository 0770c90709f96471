// POSIX implementation of the provider's operating-system calls.
#include "sysdeps.hpp"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapi::sys {

namespace {

// Folds errno values into the few outcomes callers tell apart: a path component that is not a
// directory counts as not found, a read-only file system as access denied, an exceeded quota as a
// full disk.
IoResult from_errno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return IoResult::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
        return IoResult::access_denied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return IoResult::disk_full;
    case EEXIST:
        return IoResult::exists;
    default:
        return IoResult::failed;
    }
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". A trailing slash
// counts as a separator, so "/a/b/" gives "/a/b".
std::string parent_of(const std::string &path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void sync_dir(const std::string &dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// An unset, empty or relative variable falls through to the home directory: with HOME=/home/u, a
// value of "conf" is ignored and ".config" yields "/home/u/.config".
std::string xdg_dir(const char *var, const char *fallback) {
    if (auto v = env(var); v && is_absolute(*v)) return *v;
    const std::string home = home_dir();
    if (home.empty()) return {};
    return home + "/" + fallback;
}

} // namespace

std::optional<std::string> env(const char *name) {
    const char *v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string home_dir() {
    if (auto h = env("HOME"); h && !h->empty()) return *h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *res = nullptr;
    // A return of 0 with a null `res` means the user has no entry. The strings of `pw` point into
    // `buf`, so the result must be copied out before `buf` goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
        return res->pw_dir;
    return {};
}

std::string config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::string state_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

std::string host_name() {
    char buf[256] = {};
    // The last byte is held back and stays zero, so a truncated name is still terminated.
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "localhost";
    return buf;
}

std::string user_name() {
    for (const char *var : {"USER", "LOGNAME"})
        if (auto v = env(var); v && !v->empty()) return *v;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd *res = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
        return res->pw_name;
    return "user";
}

uint64_t process_id() { return static_cast<uint64_t>(getpid()); }

bool is_absolute(const std::string &path) { return !path.empty() && path[0] == '/'; }

IoResult read_file(const std::string &path, std::string &out) {
    // Never waits on a FIFO: only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return from_errno(errno);
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file examined is the one read. `out`
    // is still untouched on this return.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return IoResult::not_found;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // `out` keeps whatever was read before the error.
            return IoResult::failed;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return IoResult::ok;
}

IoResult make_dirs(const std::string &path) {
    if (path.empty()) return IoResult::not_found;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? IoResult::ok : IoResult::exists;
    const std::string parent = parent_of(path);
    // The recursion climbs until stat finds an existing ancestor, then creates directories on the
    // way back down.
    if (parent != path && parent != "." && parent != "/") {
        const IoResult r = make_dirs(parent);
        if (r != IoResult::ok) return r;
    }
    // EEXIST is accepted because another process may create the directory after the stat above; it
    // also covers "a/b/", whose parent step has just made "a/b".
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return from_errno(errno);
    return IoResult::ok;
}

IoResult write_new_file_synced(const std::string &path, const std::string &data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return from_errno(errno);
    size_t done = 0;
    int err = 0;
    while (done < data.size()) {
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round
        // starts at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // Closes on every path but keeps the first error, saved in `err` because later calls may
    // overwrite errno.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(path.c_str());
        return from_errno(err);
    }
    return IoResult::ok;
}

IoResult rename_synced(const std::string &from, const std::string &to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return from_errno(errno);
    // Must follow the rename, since the changed directory entry is what gets flushed.
    sync_dir(parent_of(to));
    return IoResult::ok;
}

void remove_file(const std::string &path) { ::unlink(path.c_str()); }

} // namespace mapi::sys
