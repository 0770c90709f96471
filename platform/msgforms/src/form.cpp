// The message form of our forms run time: a framed box of text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgforms/msgforms.h"

namespace {

// The lines of a text, control characters (and DEL) shown as '?'; a tab
// becomes a space, line ends split lines.
std::vector<std::string> lines_of(const char *text) {
    std::vector<std::string> lines(1);
    if (text == nullptr) return lines;
    for (const char *p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            lines.emplace_back();
        } else if (c == '\r') {
            continue;
        } else if (c == '\t') {
            lines.back() += ' ';
        } else if (c < 0x20 || c == 0x7f) {
            lines.back() += '?';
        } else {
            lines.back() += static_cast<char>(c);
        }
    }
    // Blank lines at either end are the caller's framing, not the message.
    while (lines.size() > 1 && lines.front().empty()) lines.erase(lines.begin());
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string box(const char *title, const char *text) {
    const std::string head = lines_of(title).front();
    const std::vector<std::string> body = lines_of(text);
    size_t width = head.size() + 4;
    for (const auto &l : body) width = std::max(width, l.size());
    std::string out;
    out.append("+-- ").append(head).append(" ").append(width - head.size() - 2, '-').append("+\n");
    for (const auto &l : body) out.append("| ").append(l).append(width - l.size(), ' ').append(" |\n");
    out.append("+").append(width + 2, '-').append("+\n");
    return out;
}

}  // namespace

extern "C" MSGFORMS_API int32_t MSGFORMS_CALL msgforms_message_form(int32_t, int32_t, int32_t, const char *title,
                                                                     int32_t, const char *, double,
                                                                     const char *text, int32_t, const char *,
                                                                     double, int32_t, int32_t) {
    const std::string shown = box(title, text);
    FILE *out = nullptr;
    bool own = false;
#ifdef _WIN32
    const char *log = std::getenv("MSGFORMS_LOG");
#else
    // Not in a set-user-ID process: the log would be a file of its owner's.
    const char *log = secure_getenv("MSGFORMS_LOG");
#endif
    if (log != nullptr && log[0] != '\0') {
        out = std::fopen(log, "ab");
        own = out != nullptr;
    }
#ifndef _WIN32
    if (out == nullptr) {
        out = std::fopen("/dev/tty", "w");
        own = out != nullptr;
    }
#endif
    if (out == nullptr) out = stderr;
    std::fputs(shown.c_str(), out);
    if (own) {
        std::fclose(out);
    } else {
        std::fflush(out);
    }
    return 0;
}
