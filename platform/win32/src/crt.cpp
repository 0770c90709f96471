// The run-time calls of the porting layer on POSIX, and GetFileAttributesA
// and GetFullPathNameA: the Windows run time's flags and permission bits
// mapped onto the POSIX calls.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_path.hpp"
#include "win32/win32.h"

namespace win32::detail {
namespace {

int posix_flags(int flags) {
    int f = O_CLOEXEC;
    switch (flags & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: f |= O_WRONLY; break;
    case _O_RDWR: f |= O_RDWR; break;
    default: f |= O_RDONLY; break;
    }
    if (flags & _O_APPEND) f |= O_APPEND;
    if (flags & _O_CREAT) f |= O_CREAT;
    if (flags & _O_TRUNC) f |= O_TRUNC;
    if (flags & _O_EXCL) f |= O_EXCL;
    return f;
}

// A file of Windows is always readable; _S_IWRITE makes it writable. Here
// both for anyone, less the umask.
mode_t posix_mode(int mode) {
    mode_t m = 0444;
    if (mode & _S_IWRITE) m |= 0222;
    return m;
}

}  // namespace
}  // namespace win32::detail

extern "C" {

int _fmode = 0;

int _open(const char *path, int flags, ...) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int mode = 0;
    if (flags & _O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, int);
        va_end(ap);
    }
    return open(win32::detail::posix_path(path).c_str(), win32::detail::posix_flags(flags),
                win32::detail::posix_mode(mode));
}

int _close(int fd) { return close(fd); }

int _read(int fd, void *buf, unsigned int count) { return static_cast<int>(read(fd, buf, count)); }

int _write(int fd, const void *buf, unsigned int count) { return static_cast<int>(write(fd, buf, count)); }

long _lseek(int fd, long offset, int origin) { return static_cast<long>(lseek(fd, offset, origin)); }

int _getpid(void) { return static_cast<int>(getpid()); }

int _mkdir(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return mkdir(win32::detail::posix_path(path).c_str(), 0777);
}

// The Windows form: the trailing "XXXXXX" becomes a letter and the process
// number, a letter from 'a' to 'z' not yet taken by an existing file.
char *_mktemp(char *templ) {
    if (templ == nullptr) return nullptr;
    const size_t n = std::strlen(templ);
    if (n < 6 || std::strcmp(templ + n - 6, "XXXXXX") != 0) return nullptr;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(getpid() % 100000));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        templ[n - 6] = letter;
        std::memcpy(templ + n - 5, digits, 5);
        if (access(win32::detail::posix_path(templ).c_str(), F_OK) != 0) return templ;
    }
    return nullptr;
}

FILE *_popen(const char *command, const char *mode) { return popen(command, mode); }

int _pclose(FILE *stream) { return pclose(stream); }

// "NAME=value" sets, "NAME=" removes, as the Windows run time does.
int _putenv(const char *assignment) {
    if (assignment == nullptr) return -1;
    const char *eq = std::strchr(assignment, '=');
    if (eq == nullptr || eq == assignment) return -1;
    const std::string name(assignment, static_cast<size_t>(eq - assignment));
    if (eq[1] == '\0') return unsetenv(name.c_str());
    return setenv(name.c_str(), eq + 1, 1);
}

char *_getcwd(char *buf, int size) {
    if (buf == nullptr) {
        // As on Windows: a buffer from malloc of at least size bytes (more
        // when the path needs it), for the caller to free.
        char *cwd = getcwd(nullptr, 0);
        if (cwd == nullptr || size <= 0 || std::strlen(cwd) + 1 >= static_cast<size_t>(size)) return cwd;
        char *bigger = static_cast<char *>(std::realloc(cwd, static_cast<size_t>(size)));
        if (bigger == nullptr) {
            std::free(cwd);
            errno = ENOMEM;
        }
        return bigger;
    }
    if (size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    return getcwd(buf, static_cast<size_t>(size));
}

// The Windows mask: _S_IWRITE forbids writing to new files (for anyone
// here); _S_IREAD does nothing, as every file is readable. Lifting the
// mask lifts only the owner's part, so the group and others keep the
// protection the process had. Returns the mask before, in the same bits.
int _umask(int mode) {
    const mode_t old = umask(0);
    umask((mode & _S_IWRITE) != 0 ? old | 0222 : old & ~static_cast<mode_t>(0200));
    return (old & 0200) != 0 ? _S_IWRITE : 0;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string p = win32::detail::posix_path(path);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        win32::detail::fail_errno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (access(p.c_str(), W_OK) != 0) attr |= FILE_ATTRIBUTE_READONLY;
    SetLastError(ERROR_SUCCESS);
    return attr;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buf, LPSTR *file_part) {
    if (file_part != nullptr) *file_part = nullptr;
    std::string full;
    if (path == nullptr || path[0] == '\0' || !win32::detail::full_path(win32::detail::posix_path(path), full)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto need = static_cast<DWORD>(full.size() + 1);
    if (buf == nullptr || size < need) return need;
    std::memcpy(buf, full.c_str(), need);
    if (file_part != nullptr) {
        char *slash = std::strrchr(buf, '/');
        *file_part = slash != nullptr && slash[1] != '\0' ? slash + 1 : nullptr;
    }
    return need - 1;
}

}  // extern "C"
