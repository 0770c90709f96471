// Copying, moving, deleting and converting files by path.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostutil/hostutil.h"
#include "internal.hpp"
#include "win32/win32.h"

namespace hostutil::detail {
namespace {

bool quiet_now() {
    int16_t q = 0;
    quiet_flag(0, &q);
    return q != 0;
}

// Steps shared by copy and move: both paths expanded into 256-byte buffers,
// separators made '\', the source name appended to a destination directory.
// Reports a path too long for the buffers (when report is set).
bool prepare(const char *source, const char *destination, char *src, char *dst, bool report_errors) {
    const PathResult rs = expand_path(source, src, HU_PATH_BUFFER);
    const PathResult rd = expand_path(destination, dst, HU_PATH_BUFFER);
    if (rs == PathResult::too_long || rd == PathResult::too_long) {
        if (report_errors) report(too_long_message("Path", rs == PathResult::too_long ? source : destination));
        return false;
    }
    if (rs != PathResult::ok || rd != PathResult::ok) return false;
    to_backslashes(src);
    to_backslashes(dst);
    if (append_name(src, dst, HU_PATH_BUFFER) == PathResult::too_long) {
        if (report_errors) report(too_long_message("Path", (std::string(dst) + "...").c_str()));
        return false;
    }
    return true;
}

// CopyFileA of two prepared paths, with its failure message.
int copy_prepared(const char *src, const char *dst, bool report_errors) {
    if (CopyFileA(src, dst, FALSE)) return 0;
    if (report_errors) report(std::string("Can not copy ") + src + " to " + dst);
    return 1;
}

int copy_env(const char *source, const char *destination, bool always_report) {
    if (source == nullptr || destination == nullptr) return 1;
    const bool report_errors = always_report || !quiet_now();
    char src[HU_PATH_BUFFER];
    char dst[HU_PATH_BUFFER];
    if (!prepare(source, destination, src, dst, report_errors)) return 1;
    return copy_prepared(src, dst, report_errors);
}

// Reads the next piece of at most HU_LINE_PIECE bytes, up to and including
// a line feed, into piece. False at the end of the input.
bool read_piece(std::FILE *in, std::string &piece) {
    piece.clear();
    int c = 0;
    while (piece.size() < HU_LINE_PIECE && (c = std::getc(in)) != EOF) {
        piece += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !piece.empty();
}

}  // namespace
}  // namespace hostutil::detail

extern "C" {

int copy_file_env(const char *source, const char *destination) {
    return hostutil::detail::copy_env(source, destination, false);
}

int copy_file_env_report(const char *source, const char *destination) {
    return hostutil::detail::copy_env(source, destination, true);
}

int move_file_env(const char *source, const char *destination) {
    using namespace hostutil::detail;
    if (source == nullptr || destination == nullptr) return 1;
    char src[HU_PATH_BUFFER];
    char dst[HU_PATH_BUFFER];
    if (!prepare(source, destination, src, dst, true)) return 1;
    if (_access(dst, 0) == 0) {
        // The paths are expanded once: a '$' in a value is not read again.
        if (copy_prepared(src, dst, !quiet_now()) != 0) return 1;
        // The source by its exact name: a wildcard in it must not widen the
        // deletion to other files.
        if (_access(dst, 0) == 0) DeleteFileA(src);
        return 0;
    }
    if (MoveFileExA(src, dst, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return 0;
    report(std::string("Can not move ") + src + " to " + dst);
    return 1;
}

void delete_matching_files(const char *pattern) {
    using namespace hostutil::detail;
    if (pattern == nullptr) return;
    const char *last = nullptr;
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/') last = p;
    }
    const size_t dir_len = last == nullptr ? 0 : static_cast<size_t>(last - pattern) + 1;
    if (dir_len > HU_PATTERN_DIR_MAX) {
        report(std::string("Directory is longer than ") + std::to_string(HU_PATTERN_DIR_MAX) +
               " characters, no files deleted: " + pattern);
        return;
    }
    const std::string dir(pattern, dir_len);

    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        found.cFileName[MAX_PATH - 1] = '\0';
        const std::string name = found.cFileName;
        if (name.size() > HU_FILE_NAME_MAX) {
            report(std::string("File name is longer than ") + std::to_string(HU_FILE_NAME_MAX) +
                   " characters, not deleted: " + dir + name);
            continue;
        }
        names.push_back(name);
    } while (names.size() < HU_DELETE_MAX && FindNextFileA(search, &found));
    FindClose(search);

    for (const auto &name : names) {
        // A name that trimming would shorten is another file's name: skip it.
        const int keep = trim_trailing_blank(name.c_str(), HU_FILE_NAME_MAX + 1);
        if (keep <= 0 || static_cast<size_t>(keep) != name.size()) continue;
        DeleteFileA((dir + name).c_str());
    }
}

int trim_trailing_blank(const char *s, int length) {
    if (s == nullptr || length <= 0) return 0;
    int end = 0;
    while (end < length && s[end] != '\0') ++end;
    for (int i = end; i > 0; --i) {
        const auto c = static_cast<unsigned char>(s[i - 1]);
        if ((c >= 33 && c <= 126) || c == 10) return i;
    }
    return 0;
}

int remove_file_if_present(const char *path) {
    if (path == nullptr || _access(path, 0) != 0) return 2;
    return DeleteFileA(path) ? 0 : -1;
}

int convert_to_crlf(const char *path) {
    using namespace hostutil::detail;
    if (path == nullptr || path[0] == '\0') return 1;
    // Only a regular file is read: a FIFO would wait for ever, a device
    // such as /dev/zero would never end.
    std::FILE *in = w32_open_regular(path);
    if (in == nullptr) return 1;
    const char *dir = temp_directory();
    std::string shown_dir = dir;
    w32_native_separators(shown_dir.data());
    char tmp[HU_PATH_BUFFER];
    std::FILE *out = w32_create_temp_file(dir, "cpa", tmp, sizeof tmp);
    if (out == nullptr) {
        std::fclose(in);
        report(std::string("Can not create a temporary file in ") + shown_dir + "; " + path +
               " is not converted to CR-LF line ends");
        return 1;
    }
    std::string piece;
    bool ok = true;
    while (ok && read_piece(in, piece)) {
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
        piece += "\r\n";
        ok = std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    }
    ok = ok && std::ferror(in) == 0;
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        // A short or failed write must never replace the input.
        DeleteFileA(tmp);
        report(std::string("Can not write the converted text of ") + path + " to " + tmp + "; " + path +
               " is not converted to CR-LF line ends");
        return 1;
    }
    // The input is replaced only by a complete, flushed copy renamed over
    // it, so a failure part way (a full disk) leaves it as it was. It is
    // exactly the path given: a name, not a pattern of environment
    // references.
    const bool replaced = w32_replace_file(tmp, path) != FALSE;
    if (!replaced && !quiet_now()) {
        char why[256];
        w32_last_error_text(why, sizeof why);
        std::string text = std::string("Can not copy ") + tmp + " to " + path;
        if (why[0] != '\0') text += std::string("\n") + why;
        report(text);
    }
    DeleteFileA(tmp);
    return replaced ? 0 : 1;
}

}  // extern "C"
