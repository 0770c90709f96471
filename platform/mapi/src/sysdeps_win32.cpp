// Windows implementation of the provider's operating-system calls: the
// ANSI file calls, %APPDATA% and %LOCALAPPDATA% for configuration and state.
#include "sysdeps.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace mapi::sys {

namespace {

IoResult from_error(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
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

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The directory named by an environment variable when it is absolute,
// else `fallback` under the user's profile directory.
std::string known_dir(const char *var, const char *fallback) {
    if (auto v = env(var); v && is_absolute(*v)) return *v;
    const std::string home = home_dir();
    if (home.empty()) return {};
    return home + "\\" + fallback;
}

} // namespace

std::optional<std::string> env(const char *name) {
    const char *v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string home_dir() {
    if (auto h = env("USERPROFILE"); h && !h->empty()) return *h;
    const auto drive = env("HOMEDRIVE"), path = env("HOMEPATH");
    if (drive && path && !drive->empty() && !path->empty()) return *drive + *path;
    return {};
}

std::string config_dir() { return known_dir("APPDATA", "AppData\\Roaming"); }
std::string state_dir() { return known_dir("LOCALAPPDATA", "AppData\\Local"); }

std::string host_name() {
    char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = sizeof buf;
    if (!GetComputerNameA(buf, &n) || buf[0] == '\0') return "localhost";
    return buf;
}

std::string user_name() {
    if (auto v = env("USERNAME"); v && !v->empty()) return *v;
    return "user";
}

uint64_t process_id() { return static_cast<uint64_t>(GetCurrentProcessId()); }

// "C:\...", "C:/..." or a UNC path "\\server\...".
bool is_absolute(const std::string &path) {
    if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
        path[1] == ':' && is_separator(path[2]))
        return true;
    return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

IoResult read_file(const std::string &path, std::string &out) {
    const DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0) return IoResult::not_found;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return from_error(GetLastError());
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

IoResult make_dirs(const std::string &path) {
    if (path.empty()) return IoResult::not_found;
    const DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) ? IoResult::ok : IoResult::exists;
    size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    const size_t sep = path.find_last_of("\\/", end == 0 ? 0 : end - 1);
    if (sep != std::string::npos && sep > 0) {
        const std::string parent = path.substr(0, sep);
        // Stop at a drive ("C:") or the root of a UNC share.
        if (!(parent.size() == 2 && parent[1] == ':') && !parent.empty() && !is_separator(parent.back())) {
            const IoResult r = make_dirs(parent);
            if (r != IoResult::ok) return r;
        }
    }
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return from_error(GetLastError());
    return IoResult::ok;
}

IoResult write_new_file_synced(const std::string &path, const std::string &data) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return from_error(GetLastError());
    size_t done = 0;
    DWORD err = 0;
    while (done < data.size()) {
        const size_t chunk = data.size() - done > (1u << 20) ? (1u << 20) : data.size() - done;
        DWORD n = 0;
        if (!WriteFile(h, data.data() + done, static_cast<DWORD>(chunk), &n, nullptr) || n == 0) {
            err = GetLastError();
            if (err == 0) err = ERROR_WRITE_FAULT;
            break;
        }
        done += n;
    }
    if (err == 0 && !FlushFileBuffers(h)) err = GetLastError();
    if (!CloseHandle(h) && err == 0) err = GetLastError();
    if (err != 0) {
        DeleteFileA(path.c_str());
        return from_error(err);
    }
    return IoResult::ok;
}

IoResult rename_synced(const std::string &from, const std::string &to) {
    // Never replaces: a delivery name is unique, an existing one is an error.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return from_error(GetLastError());
    return IoResult::ok;
}

void remove_file(const std::string &path) { DeleteFileA(path.c_str()); }

} // namespace mapi::sys
