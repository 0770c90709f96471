// File calls of the POSIX stand-ins: OpenFile, CopyFileA, MoveFileExA,
// DeleteFileA, _access and the last-error word.
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_path.hpp"
#include "win32/win32.h"

namespace win32::detail {

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
thread_local std::string last_text;
}  // namespace

void set_error_text(const std::string &text) { last_text = text; }
const std::string &error_text() { return last_text; }

DWORD error_from_errno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_INVALID_PARAMETER;
    }
}

BOOL fail_errno(int err) {
    SetLastError(error_from_errno(err));
    set_error_text(std::strerror(err));
    return FALSE;
}

std::string executable_dir() {
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

bool full_path(const std::string &path, std::string &out) {
    std::string abs;
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (getcwd(cwd.data(), cwd.size()) == nullptr) return false;
        abs = cwd.data();
        abs += '/';
    }
    abs += path;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string part = abs.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    out.clear();
    for (const auto &p : parts) {
        out += '/';
        out += p;
    }
    if (out.empty()) out.assign(1, '/');
    return true;
}

bool in_shared_directory(const std::string &path, unsigned *owner) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_ISVTX) == 0 || (st.st_mode & S_IWOTH) == 0) return false;
    if (owner != nullptr) *owner = st.st_uid;
    return true;
}

bool owner_trusted(unsigned uid, unsigned dir_owner) { return uid == geteuid() || uid == dir_owner; }

namespace {

// Checks of a name in a shared directory when entries keep appearing
// under it between the check and the open.
constexpr int kSharedDirAttempts = 3;

// Writes all of buf to fd, resuming after short writes and signals.
bool write_all(int fd, const char *buf, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, buf, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buf += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the bytes of src over dst (see CopyFileA).
BOOL copy_file(const std::string &src, const std::string &dst, bool fail_if_exists) {
    // Only regular files are copied: a FIFO or a device as the source
    // would block or never end.
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return fail_errno(errno);
    struct stat sst {};
    const int stat_err = fstat(in, &sst) != 0 ? errno : S_ISDIR(sst.st_mode) ? EISDIR : !S_ISREG(sst.st_mode) ? EINVAL : 0;
    if (stat_err != 0) {
        close(in);
        return fail_errno(stat_err);
    }
    // Back to blocking reads of the regular file.
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    struct stat dst_st {};
    if (stat(dst.c_str(), &dst_st) == 0) {
        // Truncating dst would destroy src when both name one file.
        if (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) {
            close(in);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (S_ISDIR(dst_st.st_mode)) {
            close(in);
            return fail_errno(EISDIR);
        }
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (fail_if_exists) flags |= O_EXCL;
    // In a shared directory (sticky and writable by all, such as /tmp) a
    // file or link someone else planted under dst must not receive our
    // bytes. As the system itself does, only what belongs to us or to the
    // directory's owner is followed or truncated; nobody else can replace
    // such an entry there between this check and the open. A name with
    // nothing under it is created afresh (O_EXCL), so that what someone
    // plants there after the check is never followed; the check is then
    // made again on what appeared.
    unsigned dir_owner = 0;
    const bool shared = in_shared_directory(dst, &dir_owner);
    int out = -1;
    for (int attempt = 0; attempt < kSharedDirAttempts; ++attempt) {
        int f = flags;
        if (shared) {
            struct stat own {};
            if (lstat(dst.c_str(), &own) != 0) {
                f |= O_EXCL;
            } else if (!owner_trusted(own.st_uid, dir_owner)) {
                close(in);
                return fail_errno(EACCES);
            }
        }
        out = open(dst.c_str(), f, sst.st_mode & 07777);
        if (out >= 0 || errno != EEXIST || (f & O_EXCL) == (flags & O_EXCL)) break;
    }
    if (out < 0) {
        const int err = errno;
        close(in);
        return fail_errno(err);
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    int err = 0;
    for (;;) {
        const ssize_t r = read(in, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            ok = false;
            err = errno;
            break;
        }
        if (r == 0) break;
        if (!write_all(out, buf.data(), static_cast<size_t>(r))) {
            ok = false;
            err = errno;
            break;
        }
    }
    close(in);
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) return fail_errno(err);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace
}  // namespace win32::detail

using win32::detail::fail_errno;
using win32::detail::posix_path;

extern "C" {

DWORD GetLastError(void) { return win32::detail::last_error; }

void SetLastError(DWORD code) {
    win32::detail::last_error = code;
    win32::detail::last_text.clear();
}

HFILE OpenFile(LPCSTR path, LPOFSTRUCT of, UINT style) {
    if (of == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::memset(of, 0, sizeof *of);
    of->cBytes = static_cast<BYTE>(sizeof *of);
    auto fail = [of](DWORD code) {
        of->nErrCode = static_cast<WORD>(code);
        SetLastError(code);
        return HFILE_ERROR;
    };
    if (path == nullptr || (style & ~static_cast<UINT>(OF_EXIST)) != 0 || (style & OF_EXIST) == 0) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::string full;
    if (path[0] == '\0' || !win32::detail::full_path(posix_path(path), full)) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    if (full.size() > OFS_MAXPATHNAME - 1) return fail(ERROR_FILENAME_EXCED_RANGE);
    // Never waits for a writer: a FIFO opens at once, as Win32 does.
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(win32::detail::error_from_errno(errno));
    struct stat st {};
    const bool is_dir = fstat(fd, &st) != 0 || S_ISDIR(st.st_mode);
    close(fd);
    if (is_dir) return fail(ERROR_ACCESS_DENIED);
    std::memcpy(of->szPathName, full.c_str(), full.size() + 1);
    of->fFixedDisk = 1;
    SetLastError(ERROR_SUCCESS);
    return 1;
}

BOOL CopyFileA(LPCSTR src, LPCSTR dst, BOOL fail_if_exists) {
    if (src == nullptr || dst == nullptr) return fail_errno(EINVAL);
    return win32::detail::copy_file(posix_path(src), posix_path(dst), fail_if_exists != FALSE);
}

BOOL MoveFileExA(LPCSTR src, LPCSTR dst, DWORD flags) {
    if (src == nullptr || dst == nullptr) return fail_errno(EINVAL);
    const std::string s = posix_path(src);
    const std::string d = posix_path(dst);
    struct stat st {};
    if (lstat(s.c_str(), &st) != 0) return fail_errno(errno);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (!replace && lstat(d.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (rename(s.c_str(), d.c_str()) == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (errno != EXDEV) return fail_errno(errno);
    if ((flags & MOVEFILE_COPY_ALLOWED) == 0) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    if (!win32::detail::copy_file(s, d, !replace)) return FALSE;
    if (unlink(s.c_str()) != 0) return fail_errno(errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr) return fail_errno(EINVAL);
    const std::string p = posix_path(path);
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return fail_errno(errno);
    if (S_ISDIR(st.st_mode)) return fail_errno(EISDIR);
    if (unlink(p.c_str()) != 0) return fail_errno(errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

int _access(const char *path, int mode) {
    if (path == nullptr || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    int how = F_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    return access(posix_path(path).c_str(), how) == 0 ? 0 : -1;
}

}  // extern "C"
