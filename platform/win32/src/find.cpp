// FindFirstFileA / FindNextFileA / FindClose of the POSIX stand-ins.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "posix_path.hpp"
#include "win32/win32.h"

namespace win32::detail {
namespace {

// One search: the directory and the matching names, in name order.
struct Search {
    // Empty or ending in '/', so that dir + name is a usable path without adding a separator.
    std::string dir;
    std::vector<std::string> names;
    // Index of the name FindNextFileA hands out next; names.size() means the search is exhausted.
    size_t next = 0;
};

// Wildcard match of a whole name: '*' any run (also empty), '?' exactly one
// character. Iterative with one backtrack point, so linear in practice and
// never recursive.
bool wild_match(const char *pat, const char *name) {
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name != '\0') {
        // A '*' in the pattern is excluded from the literal comparison, or a name that itself
        // contains '*' would use up the wildcard as one character.
        if (*pat == '?' || (*pat != '*' && *pat == *name)) {
            ++pat;
            ++name;
        } else if (*pat == '*') {
            star = pat++;
            resume = name;
        } else if (star != nullptr) {
            // Mismatch after a '*': let the star swallow one more character and retry. With "*ab"
            // on "aab", the first try fails at the second 'a', resume moves to index 1, and "ab"
            // then matches.
            pat = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

// The name must be shorter than MAX_PATH, since the copy into cFileName is unchecked;
// FindFirstFileA filters for this.
void fill(const Search &s, const std::string &name, WIN32_FIND_DATAA *data) {
    std::memset(data, 0, sizeof *data);
    std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
    struct stat st {};
    const std::string path = s.dir + name;
    // Links are followed, so a dangling link fails here and is still reported, as a normal file of
    // size 0.
    if (stat(path.c_str(), &st) == 0) {
        data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        const auto size = static_cast<unsigned long long>(st.st_size);
        // A 5 GiB file (0x140000000) gives high 1 and low 0x40000000.
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
    } else {
        data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
}

}  // namespace
}  // namespace win32::detail

using win32::detail::Search;

extern "C" {

// Takes a snapshot of the matching names, so later directory changes don't alter the list;
// attributes and size are read only as each name is returned. The caller owns the handle until
// FindClose.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string p = win32::detail::posix_path(pattern);
    const auto slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    const std::string last = p.substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "*.*" is everything, also names without a dot.
    const std::string wanted = last == "*.*" ? std::string(1, '*') : last;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto *s = new Search;
    s->dir = dir;
    // readdir also yields "." and "..", which a pattern such as "*" therefore returns.
    while (const dirent *e = readdir(d)) {
        const size_t len = std::strlen(e->d_name);
        if (len < MAX_PATH && win32::detail::wild_match(wanted.c_str(), e->d_name)) {
            s->names.emplace_back(e->d_name, len);
        }
    }
    closedir(d);
    if (s->names.empty()) {
        delete s;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order; this sorts by byte value, so "B" comes before "a".
    std::sort(s->names.begin(), s->names.end());
    win32::detail::fill(*s, s->names[0], data);
    s->next = 1;
    SetLastError(ERROR_SUCCESS);
    return s;
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto *s = static_cast<Search *>(search);
    // Reaching the end frees nothing: the handle stays valid and still needs FindClose.
    if (s->next >= s->names.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    win32::detail::fill(*s, s->names[s->next++], data);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search *>(search);
    return TRUE;
}

}  // extern "C"
