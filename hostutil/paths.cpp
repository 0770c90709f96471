// The temporary directory and the expansion and spelling of paths.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostutil/hostutil.h"
#include "internal.hpp"
#include "win32/win32.h"

namespace hostutil::detail {
namespace {

// Holds 251 characters, the closing backslash included, plus the NUL. temp_directory hands out
// this address, so a caller that needs the text after a later call must copy it, as
// convert_to_crlf does for the directory it shows.
char temp_buffer[HU_TEMP_DIR_MAX + 1];

// The NUL is in the set so that the scan in expand_path stops at the end of the path. Other
// characters, such as '-' or a blank, belong to the name.
bool is_name_end(char c) { return c == '\0' || c == '}' || c == '/' || c == '\\' || c == '.'; }

// Sets the buffer to dir plus a backslash when it lacks one; false when
// that is longer than HU_TEMP_DIR_MAX.
bool set_temp(const char *dir) {
    const size_t n = std::strlen(dir);
    const bool has_slash = n > 0 && dir[n - 1] == '\\';
    const size_t total = n + (has_slash ? 0 : 1);
    // Tested before the copy, so a refused value leaves the buffer as it was. 250 characters
    // without a backslash make 251 and fit; 251 without one make 252 and are refused.
    if (total > HU_TEMP_DIR_MAX) return false;
    std::memcpy(temp_buffer, dir, n);
    if (!has_slash) temp_buffer[n] = '\\';
    temp_buffer[total] = '\0';
    return true;
}

}  // namespace

void report(const std::string &text) { report_message(text.c_str()); }

std::string too_long_message(const char *what, const char *path) {
    return std::string(what) + " is longer than " + std::to_string(HU_PATH_BUFFER - 1) +
           " characters and is not used: " + path;
}

// Builds the whole expansion in a string and copies it only when it fits, so out never holds a
// shortened path. With DIR set to /data, "${DIR}/a.txt" becomes "/data/a.txt".
PathResult expand_path(const char *path, char *out, size_t size) {
    if (size == 0) return PathResult::too_long;
    out[0] = '\0';
    if (path == nullptr) return PathResult::empty;
    std::string result;
    const char *p = path;
    while (*p != '\0') {
        if (*p != '$') {
            result += *p++;
            continue;
        }
        ++p;
        if (*p == '{') ++p;
        const char *name = p;
        while (!is_name_end(*p)) ++p;
        // A name can be empty, as in "$/x": the '$' is then dropped and nothing is looked up. A
        // value is appended as it stands, so a '$' inside it is not expanded.
        const std::string var(name, static_cast<size_t>(p - name));
        if (*p == '}') ++p;
        if (const char *value = var.empty() ? nullptr : std::getenv(var.c_str())) result += value;
    }
    if (result.empty()) return PathResult::empty;
    if (result.size() + 1 > size) return PathResult::too_long;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return PathResult::ok;
}

PathResult append_name(const char *source, char *dst, size_t size) {
    if (source == nullptr || dst == nullptr) return PathResult::ok;
    // A '/' is looked for only when there is no '\', so a path with mixed separators must go
    // through to_backslashes first, as prepare does.
    const char *dsep = std::strrchr(dst, '\\');
    if (dsep == nullptr) dsep = std::strrchr(dst, '/');
    const size_t dlen = std::strlen(dst);
    // An empty dst has no separator, so the null test ends the check before dlen - 1 could point
    // in front of the string.
    if (dsep == nullptr || dsep != dst + dlen - 1) return PathResult::ok;
    const char *name = std::strrchr(source, '\\');
    if (name == nullptr) name = std::strrchr(source, '/');
    name = name == nullptr ? source : name + 1;
    const size_t nlen = std::strlen(name);
    // The extra 1 is the NUL: "c:\out\" (7) and "a.txt" (5) need 13 bytes.
    if (dlen + nlen + 1 > size) return PathResult::too_long;
    std::memcpy(dst + dlen, name, nlen + 1);
    return PathResult::ok;
}

}  // namespace hostutil::detail

using hostutil::detail::PathResult;

extern "C" {

char *temp_directory(void) {
    using namespace hostutil::detail;
    for (const char *var : {"TEMP", "TMP"}) {
        const char *dir = std::getenv(var);
        // Undefined, empty and missing directories are passed over silently; only one that is too
        // long is reported before the next variable is tried.
        if (dir == nullptr || dir[0] == '\0' || _access(dir, 0) != 0) continue;
        if (set_temp(dir)) return temp_buffer;
        report(std::string("Temporary directory ") + var + " is longer than " + std::to_string(HU_TEMP_DIR_MAX - 1) +
               " characters and is not used: " + dir);
    }
    const char *fallback = w32_default_temp_dir();
    set_temp(fallback);
    if (_access(fallback, 0) != 0) {
        report(std::string("Error access temporary directory ") + temp_buffer);
    }
    return temp_buffer;
}

// Folds empty and too_long into null; code that must tell them apart calls expand_path itself, as
// prepare does.
char *expand_env_path(const char *path, char *out) {
    if (out == nullptr) return nullptr;
    return hostutil::detail::expand_path(path, out, HU_PATH_BUFFER) == PathResult::ok ? out : nullptr;
}

void to_backslashes(char *s) {
    if (s == nullptr) return;
    for (; *s != '\0'; ++s) {
        if (*s == '/') *s = '\\';
    }
}

void append_source_name(const char *source, char *destination) {
    (void)hostutil::detail::append_name(source, destination, HU_PATH_BUFFER);
}

}  // extern "C"
