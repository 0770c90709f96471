// The MIME writer of the Windows provider, where GMime is not at hand: the
// same message as build_message, written directly. Only the standard
// encodings are used: RFC 2047 encoded words for headers that are not
// plain ASCII, quoted-printable for a note that is not 7-bit text, base64
// for attachments, RFC 2231 for file names that are not ASCII.
#include "message.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace mapi {

namespace {

constexpr size_t kBase64LineChars = 76;    // per line of a base64 body
constexpr size_t kQpLineChars = 76;        // per line of quoted-printable, soft break included
constexpr size_t kWordBytes = 45;          // UTF-8 bytes per encoded word: 60 base64 characters
constexpr size_t kMaxPlainHeaderLine = 78; // longer header values are folded or encoded

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string &in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i < in.size()) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool is_plain_ascii(const std::string &s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) return false;
    }
    return true;
}

// Splits UTF-8 text into pieces of at most `max` bytes, never inside a
// character.
std::vector<std::string> utf8_pieces(const std::string &s, size_t max) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = start + max < s.size() ? start + max : s.size();
        while (end < s.size() && end > start + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        out.push_back(s.substr(start, end - start));
        start = end;
    }
    return out;
}

// A header value as encoded words, folded one word per line.
std::string encoded_words(const std::string &s) {
    std::string out;
    for (const std::string &piece : utf8_pieces(s, kWordBytes)) {
        if (!out.empty()) out += "\r\n ";
        out += "=?utf-8?b?" + base64(piece) + "?=";
    }
    return out;
}

// An unstructured header value (the subject): as it is when it is short
// printable ASCII, else encoded words.
std::string unstructured(const std::string &s, size_t name_len) {
    if (is_plain_ascii(s) && s.size() + name_len + 2 <= kMaxPlainHeaderLine) return s;
    return encoded_words(s);
}

// A mailbox "Display <local@domain>": the display name as a quoted string
// when it is ASCII, else as encoded words.
std::string mailbox(const std::string &display, const std::string &address) {
    if (display.empty()) return address;
    std::string name;
    if (is_plain_ascii(display)) {
        name = "\"";
        for (char c : display) {
            if (c == '"' || c == '\\') name += '\\';
            name += c;
        }
        name += "\"";
    } else {
        name = encoded_words(display);
    }
    return name + " <" + address + ">";
}

std::string address_list(const std::vector<const Recipient *> &rs) {
    std::string out;
    for (const Recipient *r : rs) {
        if (!out.empty()) out += ",\r\n ";
        out += mailbox(r->display, r->address);
    }
    return out;
}

// The note: LF lines to CR-LF; 7-bit when every line is short ASCII,
// quoted-printable otherwise. Returns the encoding's name.
std::string body_part(const std::string &text, std::string &out) {
    bool seven_bit = true;
    size_t line = 0;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            line = 0;
            continue;
        }
        if (u >= 0x80 || u == 0 || c == '\r' || ++line > 998) seven_bit = false;
    }
    if (seven_bit) {
        for (char c : text) {
            if (c == '\n') out += "\r\n";
            else out += c;
        }
        if (!text.empty() && text.back() != '\n') out += "\r\n";
        return "7bit";
    }
    static const char hex[] = "0123456789ABCDEF";
    size_t col = 0;
    auto put = [&](const std::string &token) {
        if (col + token.size() > kQpLineChars - 1) {
            out += "=\r\n";
            col = 0;
        }
        out += token;
        col += token.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\r\n";
            col = 0;
            continue;
        }
        const bool at_line_end = i + 1 == text.size() || text[i + 1] == '\n';
        const bool literal = (u >= 33 && u <= 126 && c != '=') || (c == ' ' && !at_line_end);
        if (literal) {
            put(std::string(1, c));
        } else {
            put(std::string{'=', hex[u >> 4], hex[u & 15]});
        }
    }
    if (!text.empty() && text.back() != '\n') out += "\r\n";
    return "quoted-printable";
}

// filename="name" for ASCII names, filename*=utf-8''%XX... (RFC 2231)
// otherwise.
std::string filename_param(const std::string &name) {
    bool ascii = true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) ascii = false;
    }
    if (ascii) {
        std::string q = "filename=\"";
        for (char c : name) {
            if (c == '"' || c == '\\') q += '\\';
            q += c;
        }
        return q + "\"";
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string v = "filename*=utf-8''";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool attr_char = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                               c == '!' || c == '#' || c == '$' || c == '&' || c == '+' || c == '-' || c == '.' ||
                               c == '^' || c == '_' || c == '`' || c == '|' || c == '~';
        if (attr_char) v += c;
        else v += std::string{'%', hex[u >> 4], hex[u & 15]};
    }
    return v;
}

std::string domain_of(const std::string &address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

uint64_t random64() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}

// RFC 5322 date of now in UTC.
std::string date_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

} // namespace

bool build_message_plain(const MessageParts &parts, std::string &out) {
    static std::atomic<uint64_t> count{0};
    char id[96];
    std::snprintf(id, sizeof id, "%016llx.%llu", static_cast<unsigned long long>(random64()),
                  static_cast<unsigned long long>(++count));
    std::string m;
    m += "Date: " + date_now() + "\r\n";
    m += "Message-Id: <" + std::string(id) + "@" + domain_of(parts.from_address) + ">\r\n";
    m += "From: " + mailbox(parts.from_display, parts.from_address) + "\r\n";
    std::vector<const Recipient *> to, cc;
    for (const auto &r : parts.recipients) {
        // Bcc recipients travel in the envelope only.
        if (r.kind == RecipientKind::to) to.push_back(&r);
        else if (r.kind == RecipientKind::cc) cc.push_back(&r);
    }
    if (!to.empty()) m += "To: " + address_list(to) + "\r\n";
    if (!cc.empty()) m += "Cc: " + address_list(cc) + "\r\n";
    m += "Subject: " + unstructured(parts.subject, 7) + "\r\n";
    m += "MIME-Version: 1.0\r\n";

    std::string body;
    const std::string encoding = body_part(parts.body, body);
    const std::string charset = encoding == "7bit" ? "us-ascii" : "utf-8";
    const std::string text_headers =
        "Content-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n";
    if (parts.attachments.empty()) {
        m += text_headers + "\r\n" + body;
        out = std::move(m);
        return true;
    }
    // Base64 and quoted-printable never hold "=_"; a 7-bit note would have
    // to hold the random boundary itself.
    char boundary[64];
    std::snprintf(boundary, sizeof boundary, "=_%016llx", static_cast<unsigned long long>(random64()));
    m += "Content-Type: multipart/mixed; boundary=\"" + std::string(boundary) + "\"\r\n\r\n";
    // The CR-LF before each delimiter belongs to the delimiter: the parts
    // keep their own last line end.
    m += "--" + std::string(boundary) + "\r\n" + text_headers + "\r\n" + body;
    for (const auto &a : parts.attachments) {
        m += "\r\n--" + std::string(boundary) + "\r\n";
        m += "Content-Type: application/octet-stream\r\n";
        m += "Content-Disposition: attachment";
        if (!a.name.empty()) m += ";\r\n " + filename_param(a.name);
        m += "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const std::string b = base64(a.data);
        for (size_t i = 0; i < b.size(); i += kBase64LineChars) m += b.substr(i, kBase64LineChars) + "\r\n";
    }
    m += "\r\n--" + std::string(boundary) + "--\r\n";
    out = std::move(m);
    return true;
}

#ifdef _WIN32
bool build_message(const MessageParts &parts, std::string &out) { return build_message_plain(parts, out); }
#endif

} // namespace mapi
