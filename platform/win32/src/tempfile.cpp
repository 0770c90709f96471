// w32_create_temp_file: a new private temporary file, created atomically.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/win32.h"

#ifdef _WIN32
#include <fcntl.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

namespace {

// Creates a file under a name made of directory, prefix and six varying characters, and returns it
// open for binary writing. The system call refuses an existing name, so the choice of name and the
// creation cannot be separated by another process. The caller owns the stream and the file; path
// is filled in only on success, and a file that cannot be given a stream is removed again.
std::string with_separator(const char *dir) {
    std::string d = dir;
    if (!d.empty() && d.back() != '\\' && d.back() != '/') d += '\\';
    return d;
}

}  // namespace

extern "C" FILE *w32_create_temp_file(const char *dir, const char *prefix, char *path, size_t size) {
    if (dir == nullptr || prefix == nullptr || path == nullptr || size == 0) return nullptr;
    const std::string base = with_separator(dir) + prefix;
#ifdef _WIN32
    // Exclusive create of candidate names; O_EXCL makes a clash fail
    // instead of opening someone else's file.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The counter moves on at each attempt, so a clash leads to a new name even within one
        // clock tick.
        const unsigned mix = static_cast<unsigned>(GetTickCount()) * 2654435761u ^
                             static_cast<unsigned>(_getpid()) * 40503u ^ ++counter * 977u;
        char tail[16];
        std::snprintf(tail, sizeof tail, "%06x", mix & 0xffffffu);
        const std::string name = base + tail;
        if (name.size() + 1 > size) return nullptr;
        const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            // Only a clash is worth another name; other errors end the search.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE *f = _fdopen(fd, "wb");
        if (f == nullptr) {
            _close(fd);
            _unlink(name.c_str());
            return nullptr;
        }
        std::memcpy(path, name.c_str(), name.size() + 1);
        return f;
    }
    return nullptr;
#else
    std::string name = base + "XXXXXX";
    // The size, terminator included, is checked before creation, so no file is made whose name
    // could not be returned.
    if (name.size() + 1 > size) return nullptr;
    std::string posix = name;
    for (char &c : posix) {
        if (c == '\\') c = '/';
    }
    // mkstemp creates with O_EXCL and mode 0600.
    const int fd = mkstemp(posix.data());
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(posix.c_str());
        return nullptr;
    }
    // Copies the characters mkstemp chose back into the caller's spelling. For "/tmp" and "cpa",
    // the file /tmp/cpaA1b2C3 is returned as "/tmp\cpaA1b2C3".
    name.replace(name.size() - 6, 6, posix.substr(posix.size() - 6));
    std::memcpy(path, name.c_str(), name.size() + 1);
    return f;
#endif
}
