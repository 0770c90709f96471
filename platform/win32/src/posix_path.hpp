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

// The words w32_last_error_text gives for this thread's last failure; set
// by fail_errno (the system's text) and by calls that know more.
void set_error_text(const std::string &text);
const std::string &error_text();

// The absolute form of a POSIX path: the working directory in front of a
// relative one, "." and empty components dropped, ".." taking one back.
// Symbolic links are kept, as a Win32 full path keeps junctions.
bool full_path(const std::string &path, std::string &out);

// True when the directory holding path is sticky and writable by everyone
// (such as /tmp); *owner receives the directory's owner.
bool in_shared_directory(const std::string &path, unsigned *owner);

// Whether the system follows (or lets us create over) an entry of a
// shared directory owned by uid: only when it is ours or the directory
// owner's.
bool owner_trusted(unsigned uid, unsigned dir_owner);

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
