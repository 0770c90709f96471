// Internal helpers of the POSIX stand-ins: path spelling and the per-thread
// last-error word.
#pragma once

#include <cstdlib>
#include <string>

#include "win32/win32.h"

namespace win32::detail {

// The POSIX spelling of a Win32-style path: every '\' becomes '/'.
inline std::string posix_path(const char *path) {
    std::string p(path);
    for (char &c : p) {
        if (c == '\\') c = '/';
    }
    return p;
}

// Maps an errno value to the nearest ERROR_ code.
DWORD error_from_errno(int err);

// Stores the ERROR_ code for err and returns FALSE, for the one-line failure
// exits of the BOOL calls.
BOOL fail_errno(int err);

// A setting of the environment, ignored (null) in a set-user-ID or
// set-group-ID process, where the environment belongs to someone else.
inline const char *setting(const char *name) { return secure_getenv(name); }

// The directory of the running executable, with a trailing '/', or empty
// when it cannot be found.
std::string executable_dir();

}  // namespace win32::detail
