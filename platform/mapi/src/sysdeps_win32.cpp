// Win32 implementation of the provider's operating-system calls. Paths are
// "ANSI" strings, '\\' and '/' both separating.
#include "sysdeps.hpp"

#include <algorithm>
#include <vector>

#include <windows.h>

namespace mapi::sys {

namespace {

// Folds Win32 codes into the few results callers can act on. A sharing violation comes out as
// access_denied, so a file held open by another process looks the same as a refused permission;
// codes not listed become failed.
IoResult from_error(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return IoResult::not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return IoResult::access_denied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return IoResult::disk_full;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return IoResult::exists;
    default:
        return IoResult::failed;
    }
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

std::string parent_of(const std::string &path) {
    const auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos) return {};
    return path.substr(0, sep);
}

// "C:", "C:\\" or "\\\\server\\share": where creating parents stops.
bool is_root(const std::string &p) {
    if (p.size() <= 3 && p.size() >= 2 && p[1] == ':') return true;
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
        size_t seps = 0;
        for (size_t i = 2; i < p.size(); ++i) seps += is_sep(p[i]) ? 1 : 0;
        return seps <= 1;
    }
    return p.empty();
}

// Tries the two variables in order, then falls back to a directory under home_dir. A variable
// holding a relative path is passed over as if unset, so the result does not come to depend on the
// current directory that way. Gives "" when no home is known either.
std::string known_dir(const char *xdg, const char *windows_var, const char *under_home) {
    if (auto v = env(xdg); v && is_absolute(*v)) return *v;
    if (auto v = env(windows_var); v && is_absolute(*v)) return *v;
    const std::string home = home_dir();
    if (home.empty()) return {};
    return home + "\\" + under_home;
}

} // namespace

std::optional<std::string> env(const char *name) {
    std::vector<char> buf(256);
    // The value can grow between two calls, so one resize may not be enough; the bounded loop
    // gives up after four attempts.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A return of 0 means either an unset variable or an empty value. Only the last error
        // tells them apart, so a stale code must be cleared first.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableA(name, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < buf.size()) return std::string(buf.data(), n);
        buf.resize(n + 1); // n counts the terminating NUL when the buffer is short
    }
    return std::nullopt;
}

std::string home_dir() {
    if (auto h = env("USERPROFILE"); h && !h->empty()) return *h;
    auto drive = env("HOMEDRIVE");
    auto path = env("HOMEPATH");
    if (drive && path && !path->empty()) return *drive + *path;
    return {};
}

std::string config_dir() { return known_dir("XDG_CONFIG_HOME", "APPDATA", "AppData\\Roaming"); }
std::string state_dir() { return known_dir("XDG_STATE_HOME", "LOCALAPPDATA", "AppData\\Local"); }

std::string host_name() {
    char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // On input n is the buffer's capacity, on output the name's length without the NUL.
    DWORD n = sizeof buf;
    if (!GetComputerNameA(buf, &n) || n == 0) return "localhost";
    return std::string(buf, n);
}

std::string user_name() {
    if (auto v = env("USERNAME"); v && !v->empty()) return *v;
    return "user";
}

uint64_t process_id() { return GetCurrentProcessId(); }

bool is_absolute(const std::string &path) {
    // The separator after the colon is required: "C:dir" is relative to the current directory of
    // drive C. A single leading separator is not enough either, since "\\dir" depends on the
    // current drive.
    if (path.size() >= 3 && path[1] == ':' && is_sep(path[2])) return true;
    return path.size() >= 2 && is_sep(path[0]) && is_sep(path[1]);
}

IoResult read_file(const std::string &path, std::string &out) {
    // Sharing for writing lets the open succeed while another process has the file open for
    // writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return from_error(GetLastError());
    // Device names can open successfully; anything that is not a disk file is reported as
    // not_found before a read could block on it.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return IoResult::not_found;
    }
    // `out` keeps its old content when the open fails, but after a failed read it holds the part
    // read so far.
    out.clear();
    std::vector<char> buf(65536);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) {
            CloseHandle(h);
            return IoResult::failed;
        }
        if (n == 0) break;
        out.append(buf.data(), n);
    }
    CloseHandle(h);
    return IoResult::ok;
}

// Recurses up to the nearest existing directory or root, then creates downwards as the calls
// return. For "C:\\a\\b" with nothing there, it calls itself for "C:\\a", stops at the root "C:",
// and creates "C:\\a" before "C:\\a\\b". An existing non-directory on the way gives exists.
IoResult make_dirs(const std::string &path) {
    if (path.empty()) return IoResult::not_found;
    const DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) ? IoResult::ok : IoResult::exists;
    const std::string parent = parent_of(path);
    if (!is_root(parent)) {
        const IoResult r = make_dirs(parent);
        if (r != IoResult::ok) return r;
    }
    // Another process may create the directory after the attribute check, so finding it already
    // there counts as success.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return from_error(GetLastError());
    return IoResult::ok;
}

IoResult write_new_file_synced(const std::string &path, const std::string &data) {
    // CREATE_NEW makes the existence check and the creation one step, so an existing file is not
    // overwritten. That is also why the deletion on failure below can only hit a file created
    // here.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return from_error(GetLastError());
    constexpr size_t kChunk = 1 << 20;
    size_t done = 0;
    DWORD err = ERROR_SUCCESS;
    while (done < data.size()) {
        // The chunk limit keeps the count within a DWORD whatever the size of the data.
        const DWORD want = static_cast<DWORD>(std::min(kChunk, data.size() - done));
        DWORD n = 0;
        if (!WriteFile(h, data.data() + done, want, &n, nullptr) || n == 0) {
            err = GetLastError();
            break;
        }
        done += n;
    }
    // The flush has to come before the close, while the handle is still valid. The first error is
    // the one kept.
    if (err == ERROR_SUCCESS && !FlushFileBuffers(h)) err = GetLastError();
    if (!CloseHandle(h) && err == ERROR_SUCCESS) err = GetLastError();
    if (err != ERROR_SUCCESS) {
        DeleteFileA(path.c_str());
        return from_error(err);
    }
    return IoResult::ok;
}

// MOVEFILE_WRITE_THROUGH holds the return back until the move has reached the disk.
// MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning into a
// copy.
IoResult rename_synced(const std::string &from, const std::string &to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return from_error(GetLastError());
    return IoResult::ok;
}

void remove_file(const std::string &path) { DeleteFileA(path.c_str()); }

} // namespace mapi::sys
