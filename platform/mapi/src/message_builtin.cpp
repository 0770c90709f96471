// The message writer for builds without GMime (the Windows cross build has
// none): the same structure as the GMime writer, in plain C++. Header
// values are ASCII or RFC 2047 encoded words, attachment names RFC 2231,
// the body 7bit or quoted-printable, attachments base64; every line ends in
// CR-LF.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "message.hpp"

namespace mapi {

namespace {

constexpr size_t kEncodedWordChars = 45;  // UTF-8 bytes per encoded word: 60 base64 chars, word < 76
constexpr size_t kQpLine = 76;            // longest quoted-printable line, soft break included
constexpr size_t kBase64Line = 76;        // base64 characters per line

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string &in, size_t line_len) {
    std::string out;
    size_t col = 0;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        const char quad[4] = {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63],
                              i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=', i + 2 < in.size() ? kBase64[v & 63] : '='};
        out.append(quad, 4);
        col += 4;
        if (line_len && col >= line_len) {
            out += "\r\n";
            col = 0;
        }
    }
    if (line_len && col) out += "\r\n";
    return out;
}

bool is_ascii_text(const std::string &s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool is_atom_text(const std::string &s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20) return false;
    }
    return true;
}

// UTF-8 text as encoded words, split on character boundaries, folded.
std::string encoded_words(const std::string &s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t end = std::min(s.size(), i + kEncodedWordChars);
        while (end < s.size() && end > i && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
        if (end == i) end = std::min(s.size(), i + kEncodedWordChars);
        if (!out.empty()) out += "\r\n ";
        out += "=?utf-8?b?" + base64(s.substr(i, end - i), 0) + "?=";
        i = end;
    }
    return out;
}

// An unstructured header value (Subject): as it is when short ASCII, else
// encoded words.
std::string unstructured(const std::string &s) {
    constexpr size_t kPlainMax = 70;
    if (is_atom_text(s) && s.size() <= kPlainMax && s.find("=?") == std::string::npos) return s;
    return encoded_words(s);
}

std::string mailbox(const std::string &display, const std::string &address) {
    if (display.empty()) return address;
    std::string name;
    if (is_atom_text(display) && display.find("=?") == std::string::npos) {
        name = "\"";
        for (char c : display) {
            if (c == '"' || c == '\\') name.push_back('\\');
            name.push_back(c);
        }
        name += "\"";
    } else {
        name = encoded_words(display);
    }
    return name + " <" + address + ">";
}

std::string address_list(const MessageParts &p, RecipientKind kind) {
    std::string out;
    for (const auto &r : p.recipients) {
        if (r.kind != kind) continue;
        if (!out.empty()) out += ",\r\n ";
        out += mailbox(r.display, r.address);
    }
    return out;
}

// Quoted-printable of LF-separated text, CR-LF between lines.
std::string quoted_printable(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out, line;
    auto flush = [&](bool hard) {
        out += line;
        out += hard ? "\r\n" : "=\r\n";
        line.clear();
    };
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            // Trailing white space would be lost in transit: encode it.
            if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
                const char c = line.back();
                line.pop_back();
                const char enc[3] = {'=', hex[static_cast<unsigned char>(c) >> 4], hex[static_cast<unsigned char>(c) & 15]};
                if (line.size() + 3 > kQpLine - 1) flush(false);
                line.append(enc, 3);
            }
            if (i < text.size() || !line.empty()) flush(true);
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
            piece.push_back(static_cast<char>(c));
        } else {
            piece = {'=', hex[c >> 4], hex[c & 15]};
        }
        // A line that starts with "." or "From " is left to the transport.
        if (line.size() + piece.size() > kQpLine - 1) flush(false);
        line += piece;
    }
    return out;
}

std::string pct_encode(const std::string &s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            out.push_back(static_cast<char>(c));
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// filename="name" for plain ASCII, filename*=utf-8''%XX for the rest.
std::string file_param(const char *param, const std::string &name) {
    if (is_atom_text(name) && name.find_first_of("\"\\") == std::string::npos)
        return std::string(param) + "=\"" + name + "\"";
    return std::string(param) + "*=utf-8''" + pct_encode(name);
}

std::string rfc5322_date() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss hms{floor<seconds>(now - day)};
    static const char *wd[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %u %s %d %02d:%02d:%02d +0000", wd[weekday{day}.c_encoding()],
                  static_cast<unsigned>(ymd.day()), mon[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

std::string random_token() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x", rd(), rd(), rd());
    return buf;
}

// The note as a text part. Its content ends in CR-LF; inside a multipart
// one more CR-LF follows a note that ends in a line break, because the
// line end before a boundary belongs to the boundary.
std::string text_part(const std::string &body, bool in_multipart) {
    bool long_line = false;
    size_t col = 0;
    for (char c : body) {
        col = c == '\n' ? 0 : col + 1;
        if (col > kQpLine) long_line = true;
    }
    std::string out;
    if (is_ascii_text(body) && !long_line) {
        out = "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
        for (char c : body) {
            if (c == '\n') out += "\r\n";
            else out.push_back(c);
        }
        if (!body.empty() && body.back() != '\n') out += "\r\n";
    } else {
        out = std::string("Content-Type: text/plain; charset=") + (is_ascii_text(body) ? "us-ascii" : "utf-8") +
              "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + quoted_printable(body);
    }
    if (in_multipart && (body.empty() || body.back() == '\n')) out += "\r\n";
    return out;
}

} // namespace

bool build_message(const MessageParts &parts, std::string &out) {
    const size_t at = parts.from_address.rfind('@');
    const std::string domain = at == std::string::npos ? "localhost" : parts.from_address.substr(at + 1);
    out = "Date: " + rfc5322_date() + "\r\n";
    out += "From: " + mailbox(parts.from_display, parts.from_address) + "\r\n";
    if (auto to = address_list(parts, RecipientKind::to); !to.empty()) out += "To: " + to + "\r\n";
    if (auto cc = address_list(parts, RecipientKind::cc); !cc.empty()) out += "Cc: " + cc + "\r\n";
    out += "Subject: " + unstructured(parts.subject) + "\r\n";
    out += "Message-Id: <" + random_token() + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    if (parts.attachments.empty()) {
        out += text_part(parts.body, false);
        return true;
    }
    // "=_" never occurs in base64 or quoted-printable text.
    const std::string boundary = "=_mapi_" + random_token();
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + text_part(parts.body, true);
    for (const auto &a : parts.attachments) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream";
        if (!a.name.empty()) out += ";\r\n " + file_param("name", a.name);
        out += "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment";
        if (!a.name.empty()) out += ";\r\n " + file_param("filename", a.name);
        out += "\r\n\r\n" + base64(a.data, kBase64Line);
    }
    out += "--" + boundary + "--\r\n";
    return true;
}

} // namespace mapi
