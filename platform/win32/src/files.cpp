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
}  // namespace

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

namespace {

// The absolute form of a path: the working directory in front of a
// relative one, "." and empty components dropped, ".." taking one back.
// Symbolic links are kept, as a Win32 full path keeps junctions.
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

// True when the directory of path is sticky and writable by everyone.
bool in_shared_directory(const std::string &path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
}

// Copies the bytes of src over dst (see CopyFileA).
BOOL copy_file(const std::string &src, const std::string &dst, bool fail_if_exists) {
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail_errno(errno);
    struct stat sst {};
    if (fstat(in, &sst) != 0 || S_ISDIR(sst.st_mode)) {
        const int err = S_ISDIR(sst.st_mode) ? EISDIR : errno;
        close(in);
        return fail_errno(err);
    }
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
    // bytes: no links followed, no file of another owner truncated.
    if (in_shared_directory(dst)) {
        flags |= O_NOFOLLOW;
        struct stat own {};
        if (lstat(dst.c_str(), &own) == 0 && own.st_uid != geteuid()) {
            close(in);
            return fail_errno(EACCES);
        }
    }
    const int out = open(dst.c_str(), flags, sst.st_mode & 07777);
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

void SetLastError(DWORD code) { win32::detail::last_error = code; }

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
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC);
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
