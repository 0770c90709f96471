/*
 * Turns byte strings of uncertain encoding into UTF-8 and derives header values, body text and
 * checked addresses from it. ansi_to_utf8 comes first on each of these three paths, because the
 * control-character filter relies on well-formed UTF-8. Addresses then go through trimming, prefix
 * removal and separate checks of the local part and the domain. The functions share no mutable
 * state, and results are returned as new strings, so they do not depend on the caller's buffer.
 */
#include "text.hpp"

#include <cstdint>

namespace mapi {

namespace {

// Unicode code points of the Windows-1252 bytes 0x80-0x9F; the five
// unassigned ones map to the C1 control of the same value.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Covers code points up to U+FFFF, which is enough for the Windows-1252 table and single bytes.
// For example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when there is none.
size_t utf8_sequence(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t len = 0;
    // These bounds apply to the second byte only; later bytes use the full 80-BF range. Narrowing
    // them shuts out overlong forms after E0 and F0, surrogates after ED (ED A0 would be U+D800)
    // and values above U+10FFFF after F4. Lead bytes C0 and C1 could only start overlong forms and
    // are refused outright.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else return 0;
    // Must precede the reads below, which would otherwise run past the end on a truncated
    // sequence.
    if (i + len > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return len;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Replaces C0 controls, DEL and the C1 controls (U+0080-U+009F, encoded
// C2 80 - C2 9F) of valid UTF-8 with spaces.
std::string without_controls(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            out.push_back(' ');
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The dot is left out on purpose: valid_local_part handles it, since its position matters.
bool is_atext(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    for (char x : std::string_view("!#$%&'*+-/=?^_`{|}~"))
        if (c == x) return true;
    return false;
}

bool valid_local_part(std::string_view s) {
    constexpr size_t kMaxLocal = 64; // longest local part SMTP must accept
    if (s.empty() || s.size() > kMaxLocal || s.front() == '.' || s.back() == '.') return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            // Reading s[i - 1] is in bounds because a leading dot was already refused above.
            if (s[i - 1] == '.') return false;
        } else if (!is_atext(s[i])) {
            return false;
        }
    }
    return true;
}

bool valid_domain(std::string_view s) {
    constexpr size_t kMaxDomain = 253;
    constexpr size_t kMaxLabel = 63;
    if (s.empty() || s.size() > kMaxDomain) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = s.find('.', start);
        const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        // The empty-label test also catches leading, trailing and doubled dots: for "a." the last
        // start equals the size and substr gives an empty view. A single label such as "localhost"
        // passes.
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Returns a view into its argument's storage, so a temporary string passed in must outlive the use
// of the result. Both callers finish with it within the same full expression.
std::string_view strip_smtp_prefix(std::string_view s) {
    if (s.size() >= 5 && lower_ascii(s.substr(0, 5)) == "smtp:") s.remove_prefix(5);
    return s;
}

} // namespace

// Works on ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    size_t b = 0, e = text.size();
    while (b < e && space(text[b])) ++b;
    while (e > b && space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string ansi_to_utf8(std::string_view text) {
    // The choice is made for the whole text: one malformed byte makes every byte be read as
    // Windows-1252, including sequences that were well formed. A lone E9 becomes C3 A9, while an
    // input of C3 A9 is returned unchanged.
    if (valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F) append_utf8(out, kCp1252High[c - 0x80]);
        else append_utf8(out, c);
    }
    return out;
}

std::string header_text(const char *text) {
    if (!text) return {};
    return without_controls(ansi_to_utf8(text));
}

// Only line ends are changed, so "a\r\nb\rc" becomes "a\nb\nc"; tabs and other control characters
// stay.
std::string body_text(const char *text) {
    if (!text) return {};
    const std::string in = ansi_to_utf8(text);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

std::optional<std::string> parse_address(std::string_view text) {
    const std::string clean = without_controls(ansi_to_utf8(text));
    const std::string addr = trim(strip_smtp_prefix(trim(clean)));
    const size_t at = addr.rfind('@');
    // The first and last '@' must be the same one, so the text holds exactly one.
    if (at == std::string::npos || addr.find('@') != at) return std::nullopt;
    if (!valid_local_part(std::string_view(addr).substr(0, at)) ||
        !valid_domain(std::string_view(addr).substr(at + 1)))
        return std::nullopt;
    return addr;
}

// Checks for intent only; a text accepted here can still be refused by parse_address.
bool looks_like_address(std::string_view text) {
    return strip_smtp_prefix(trim(text)).find('@') != std::string_view::npos;
}

// A path ending in a separator gives "", and one without any separator comes back whole.
std::string last_component(std::string_view path) {
    const size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

} // namespace mapi
