// SMTP over Winsock for the Windows provider, where libcurl is not at hand:
// plain SMTP with AUTH PLAIN. TLS is not available in this transport, so a
// profile that asks for STARTTLS or implicit TLS is refused before anything
// is sent, and credentials travel only where the profile allows plain text
// (a loopback test server, say). The conversation is never logged.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

#include "mapi/simple_mapi.h"
#include "transport.hpp"

namespace mapi {

namespace {

constexpr size_t kMaxReplyBytes = 64 * 1024; // a longer reply is a protocol error
constexpr size_t kSendChunk = 64 * 1024;

struct Target {
    std::string host, port, helo;
};

// smtp://host[:port][/helo]; IPv6 hosts in brackets.
bool parse_url(const std::string &url, Target &t, std::string &detail) {
    const std::string scheme = "smtp://";
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) {
            detail = "smtp: only smtp:// URLs are supported on this system";
            return false;
        }
    }
    std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        t.helo = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        t.host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        t.port = rest.empty() ? "25" : rest.substr(1);
    } else {
        const size_t colon = rest.rfind(':');
        t.host = rest.substr(0, colon);
        t.port = colon == std::string::npos ? "25" : rest.substr(colon + 1);
    }
    if (t.host.empty() || t.port.empty() || t.port.size() > 5) return false;
    for (char c : t.port)
        if (c < '0' || c > '9') return false;
    for (char c : t.helo)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string base64(const std::string &in) {
    static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += {k[(v >> 18) & 63], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += {k[(v >> 18) & 63], k[(v >> 12) & 63], i + 1 < in.size() ? k[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

void wipe(std::string &s) {
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

class Connection {
public:
    ~Connection() {
        if (sock_ != INVALID_SOCKET) closesocket(sock_);
    }
    bool open(const Target &t, long timeout_s) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo *res = nullptr;
        if (getaddrinfo(t.host.c_str(), t.port.c_str(), &hints, &res) != 0) return false;
        const DWORD ms = static_cast<DWORD>(timeout_s) * 1000u;
        for (addrinfo *a = res; a; a = a->ai_next) {
            SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (s == INVALID_SOCKET) continue;
            setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
            setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms);
            if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
                sock_ = s;
                break;
            }
            closesocket(s);
        }
        freeaddrinfo(res);
        return sock_ != INVALID_SOCKET;
    }
    bool send_all(const char *data, size_t size) {
        while (size > 0) {
            const int chunk = static_cast<int>(size < kSendChunk ? size : kSendChunk);
            const int n = ::send(sock_, data, chunk, 0);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool send_line(const std::string &line) { return send_all((line + "\r\n").data(), line.size() + 2); }
    // One reply, all its lines; its code, 0 when the connection failed.
    int reply(std::string *text = nullptr) {
        std::string all;
        for (;;) {
            std::string line;
            if (!read_line(line)) return 0;
            if (line.size() < 3) return 0;
            all += line + "\n";
            if (line.size() == 3 || line[3] == ' ') {
                if (text) *text = all;
                int code = 0;
                for (int i = 0; i < 3; ++i) {
                    if (line[static_cast<size_t>(i)] < '0' || line[static_cast<size_t>(i)] > '9') return 0;
                    code = code * 10 + (line[static_cast<size_t>(i)] - '0');
                }
                return code;
            }
            if (line[3] != '-' || all.size() > kMaxReplyBytes) return 0;
        }
    }

private:
    bool read_line(std::string &line) {
        for (;;) {
            const size_t lf = buf_.find('\n');
            if (lf != std::string::npos) {
                line = buf_.substr(0, lf);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buf_.erase(0, lf + 1);
                return true;
            }
            if (buf_.size() > kMaxReplyBytes) return false;
            char chunk[4096];
            const int n = recv(sock_, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }
    SOCKET sock_ = INVALID_SOCKET;
    std::string buf_;
};

bool winsock_ready() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        WSADATA d;
        ok = WSAStartup(MAKEWORD(2, 2), &d) == 0;
    });
    return ok;
}

// The message with every line that starts with '.' doubled, ending in
// CR-LF, then the terminating ".".
std::string dot_stuffed(const std::string &message) {
    std::string out;
    out.reserve(message.size() + message.size() / 64 + 8);
    bool line_start = true;
    for (char c : message) {
        if (line_start && c == '.') out += '.';
        out += c;
        line_start = c == '\n';
    }
    if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == '\r' && out.back() == '\n')) out += "\r\n";
    out += ".\r\n";
    return out;
}

bool offers_auth_plain(const std::string &ehlo) {
    size_t pos = 0;
    while (pos < ehlo.size()) {
        size_t end = ehlo.find('\n', pos);
        if (end == std::string::npos) end = ehlo.size();
        std::string line = ehlo.substr(pos, end - pos);
        for (char &c : line)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (line.size() > 4 && line.compare(4, 5, "AUTH ") == 0 && line.find(" PLAIN") != std::string::npos)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

uint32_t smtp_send(const Profile &profile, const Credentials &creds, const std::string &sender,
                   const std::vector<std::string> &recipients, const std::string &message, std::string &detail) {
    if (profile.tls != TlsMode::none) {
        detail = "smtp: TLS is not available on this system; the profile must say tls = none";
        return MAPI_E_FAILURE;
    }
    Target t;
    if (!parse_url(profile.url, t, detail)) {
        if (detail.empty()) detail = "smtp: malformed url";
        return MAPI_E_FAILURE;
    }
    if (!winsock_ready()) {
        detail = "smtp: Winsock is not available";
        return MAPI_E_NETWORK_FAILURE;
    }
    Connection c;
    if (!c.open(t, profile.timeout_s)) {
        detail = "smtp: cannot connect to " + t.host + " port " + t.port;
        return MAPI_E_NETWORK_FAILURE;
    }
    auto failed = [&](const char *step, int code) -> uint32_t {
        detail = std::string("smtp: ") + step + (code == 0 ? ": the connection failed"
                                                           : " refused (server reply " + std::to_string(code) + ")");
        return code == 0 ? MAPI_E_NETWORK_FAILURE : MAPI_E_FAILURE;
    };
    int code = c.reply();
    if (code != 220) return failed("greeting", code);
    std::string ehlo;
    if (!c.send_line("EHLO " + (t.helo.empty() ? std::string("localhost") : t.helo))) return failed("EHLO", 0);
    code = c.reply(&ehlo);
    if (code != 250) return failed("EHLO", code);

    if (creds.present()) {
        if (!offers_auth_plain(ehlo)) {
            detail = "smtp: the server offered no login";
            return MAPI_E_LOGIN_FAILURE;
        }
        std::string token = std::string(1, '\0') + creds.user + std::string(1, '\0') + creds.password;
        std::string line = "AUTH PLAIN " + base64(token);
        wipe(token);
        const bool sent = c.send_line(line);
        wipe(line);
        if (!sent) return failed("AUTH", 0);
        code = c.reply();
        if (code != 235) {
            if (code == 0) return failed("AUTH", 0);
            detail = "smtp: login refused (server reply " + std::to_string(code) + ")";
            return MAPI_E_LOGIN_FAILURE;
        }
    }

    if (!c.send_line("MAIL FROM:<" + sender + ">")) return failed("MAIL FROM", 0);
    code = c.reply();
    if (code == 530) {
        detail = "smtp: the server requires a login";
        return MAPI_E_LOGIN_FAILURE;
    }
    if (code != 250) return failed("MAIL FROM", code);
    for (const auto &r : recipients) {
        if (!c.send_line("RCPT TO:<" + r + ">")) return failed("RCPT TO", 0);
        code = c.reply();
        if (code >= 500 && code < 600) {
            detail = "smtp: recipient refused (server reply " + std::to_string(code) + ")";
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
        if (code != 250 && code != 251) return failed("RCPT TO", code);
    }
    if (!c.send_line("DATA")) return failed("DATA", 0);
    code = c.reply();
    if (code != 354) return failed("DATA", code);
    const std::string data = dot_stuffed(message);
    if (!c.send_all(data.data(), data.size())) return failed("the message", 0);
    code = c.reply();
    if (code != 250) return failed("the message", code);
    c.send_line("QUIT");
    c.reply();
    return SUCCESS_SUCCESS;
}

} // namespace mapi
