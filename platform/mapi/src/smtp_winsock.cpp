// SMTP over Winsock for the Windows provider, where libcurl is not at hand:
// STARTTLS or implicit TLS through Schannel (TLS 1.2 and later), AUTH PLAIN
// only over TLS unless the profile allows plain text (a loopback test
// server, say). The server's certificate must be the profile's ca_file or
// be signed by it, or else chain to a root the system trusts; either way it
// must name the host of the URL. The conversation is never logged.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <cstring>
#include <mutex>

#include "mapi/simple_mapi.h"
#include "sysdeps.hpp"
#include "transport.hpp"

namespace mapi {

namespace {

// Delivers one message over a blocking socket. `smtp_send` parses the URL, opens a `Connection`
// and goes through greeting, EHLO, TLS, login, envelope and data in strict order, stopping at the
// first reply it does not expect. `Connection` hides whether TLS is on: commands and replies are
// plain text to its callers, with either the bare socket or Schannel underneath. `start_tls` asks
// `CertCheck` about the server's certificate before it marks the connection secure, so a login or
// a message does not follow a refused certificate.
constexpr size_t kMaxReplyBytes = 64 * 1024; // a longer reply is a protocol error
// Caps a single `send` call, whose length parameter is an int.
constexpr size_t kSendChunk = 64 * 1024;

struct Target {
    std::string host, port, helo, default_port;
};

// smtp://host[:port][/helo] or smtps://...; IPv6 hosts in brackets.
bool parse_url(const std::string &url, Target &t, std::string &detail) {
    // Eight characters cover the longer scheme, so its letter case does not matter; the rest is
    // cut from `url` itself and keeps its spelling.
    std::string lower = url.substr(0, 8);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool smtps = lower.rfind("smtps://", 0) == 0;
    if (!smtps && lower.rfind("smtp://", 0) != 0) {
        detail = "smtp: the url must start with smtp:// or smtps://";
        return false;
    }
    const std::string scheme = smtps ? "smtps://" : "smtp://";
    // The scheme sets only the default port here. Whether and when TLS starts is decided by
    // `profile.tls` in `smtp_send`.
    t.default_port = smtps ? "465" : "25";
    std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        t.helo = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        // This and the later failures leave `detail` alone; `smtp_send` then words them as a
        // malformed url.
        if (close == std::string::npos) return false;
        t.host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        t.port = rest.empty() ? t.default_port : rest.substr(1);
    } else {
        // Without a colon, `colon` is npos and the substr below takes the whole of `rest` as the
        // host.
        const size_t colon = rest.rfind(':');
        t.host = rest.substr(0, colon);
        t.port = colon == std::string::npos ? t.default_port : rest.substr(colon + 1);
    }
    if (t.host.empty() || t.port.empty() || t.port.size() > 5) return false;
    for (char c : t.port)
        if (c < '0' || c > '9') return false;
    // The helo text goes into a command line, where a space would split the argument and a line
    // end would start a second command.
    for (char c : t.helo)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

// Three bytes make 24 bits, written as four 6-bit digits; one or two bytes left over are padded
// with '='. "Man" gives "TWFu"; "M" alone is 0x4D0000, whose first two digits are 19 and 16, so
// "TQ==".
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
    // Volatile, since ordinary stores just before `clear` could be removed as having no effect.
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// Whether the server's certificate may be trusted for `host`: it names the
// host (DNS name, "*." wildcard of one label, or IP address), is within its
// validity, and is the ca_file's certificate, is signed by it, or chains to
// a root of the system store.
class CertCheck {
public:
    // Only subject alternative names count: a certificate without that extension is refused
    // whatever its common name says. An IP host is compared with IP entries alone, a host name
    // with DNS entries alone.
    static bool names_host(PCCERT_CONTEXT cert, const std::string &host) {
        PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                                cert->pCertInfo->rgExtension);
        if (!ext) return false;
        CERT_ALT_NAME_INFO *info = nullptr;
        DWORD size = 0;
        // The decoder allocates the structure and its entries as one block, which the single
        // LocalFree below releases; `e` must not be used after that.
        if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                                 CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size))
            return false;
        in_addr v4{};
        in6_addr v6{};
        const bool is_v4 = inet_pton(AF_INET, host.c_str(), &v4) == 1;
        const bool is_v6 = !is_v4 && inet_pton(AF_INET6, host.c_str(), &v6) == 1;
        bool found = false;
        for (DWORD i = 0; i < info->cAltEntry && !found; ++i) {
            const CERT_ALT_NAME_ENTRY &e = info->rgAltEntry[i];
            if (e.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
                // The certificate and inet_pton both hold addresses in network byte order, so the
                // bytes compare directly once the length fits.
                if (is_v4 && e.IPAddress.cbData == 4) found = std::memcmp(e.IPAddress.pbData, &v4, 4) == 0;
                if (is_v6 && e.IPAddress.cbData == 16) found = std::memcmp(e.IPAddress.pbData, &v6, 16) == 0;
            } else if (e.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && !is_v4 && !is_v6 && e.pwszDNSName) {
                found = dns_match(e.pwszDNSName, host);
            }
        }
        LocalFree(info);
        return found;
    }

    // The PEM or DER certificate in `path`; null when there is none.
    static PCCERT_CONTEXT load(const std::string &path) {
        std::string bytes;
        if (sys::read_file(path, bytes) != sys::IoResult::ok || bytes.empty()) return nullptr;
        std::string der = bytes;
        if (bytes.find("-----BEGIN") != std::string::npos) {
            DWORD n = 0;
            // The first call has no buffer and reports the size needed; the second decodes and
            // sets `n` to the bytes written.
            if (!CryptStringToBinaryA(bytes.c_str(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER,
                                      nullptr, &n, nullptr, nullptr))
                return nullptr;
            der.assign(n, '\0');
            if (!CryptStringToBinaryA(bytes.c_str(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER,
                                      reinterpret_cast<BYTE *>(der.data()), &n, nullptr, nullptr))
                return nullptr;
            der.resize(n);
        }
        // The context keeps its own copy of the encoded bytes, so `der` may go. The caller frees
        // the context.
        return CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.data()),
                                            static_cast<DWORD>(der.size()));
    }

    // Stands in for Schannel's own validation, which `start_tls` turns off. A `ca_file` replaces
    // the system store and does not add to it: with one set, a certificate from a public authority
    // is refused unless it matches or was signed by that file's. The host name is not looked at
    // here; `names_host` does that.
    static bool trusted(PCCERT_CONTEXT server, const std::string &ca_file, std::string &why) {
        // A null time means now; the result is negative before the validity period and positive
        // after it.
        if (CertVerifyTimeValidity(nullptr, server->pCertInfo) != 0) {
            why = "the server's certificate is expired or not yet valid";
            return false;
        }
        if (!ca_file.empty()) {
            PCCERT_CONTEXT ca = load(ca_file);
            if (!ca) {
                why = "cannot read the certificate " + ca_file;
                return false;
            }
            // Byte equality lets a self-signed server certificate serve as its own `ca_file`.
            const bool same = ca->cbCertEncoded == server->cbCertEncoded &&
                              std::memcmp(ca->pbCertEncoded, server->pbCertEncoded, ca->cbCertEncoded) == 0;
            // The issuer name must match and the signature must verify, as the name alone is just
            // text. Only this one link is tested: if an intermediate signed the server's
            // certificate, `ca_file` has to hold that intermediate and not the root above it.
            const bool signed_by =
                !same &&
                CertCompareCertificateName(X509_ASN_ENCODING, &server->pCertInfo->Issuer, &ca->pCertInfo->Subject) &&
                CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                                  const_cast<CERT_CONTEXT *>(server), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                                  const_cast<CERT_CONTEXT *>(ca), 0, nullptr);
            CertFreeCertificateContext(ca);
            if (!same && !signed_by) why = "the server's certificate is not the ca_file's nor signed by it";
            return same || signed_by;
        }
        CERT_CHAIN_PARA para{};
        para.cbSize = sizeof para;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        // `server->hCertStore` holds the other certificates the server sent, which may be needed
        // to get from its own to a root.
        if (!CertGetCertificateChain(nullptr, server, nullptr, server->hCertStore, &para, 0, nullptr, &chain)) {
            why = "no certificate chain";
            return false;
        }
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        // The call returns true when the policy could be evaluated at all; the verdict is in
        // `status.dwError`.
        const bool ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
                        status.dwError == 0;
        CertFreeCertificateChain(chain);
        if (!ok) why = "the server's certificate does not chain to a trusted root";
        return ok;
    }

private:
    // Compares without regard to ASCII case. "*.example.org" matches "mail.example.org", whose
    // text from the first dot is ".example.org", but not "example.org" (".org") or
    // "a.mail.example.org" (".mail.example.org").
    static bool dns_match(const wchar_t *pattern, const std::string &host) {
        std::string p;
        for (const wchar_t *w = pattern; *w; ++w) {
            // Narrowing a wider character to a char could turn it into a letter that matches, so
            // such a pattern is refused outright.
            if (*w > 0x7E) return false;
            char c = static_cast<char>(*w);
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            p += c;
        }
        std::string h = host;
        for (char &c : h)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (p.rfind("*.", 0) == 0) {
            const size_t dot = h.find('.');
            return dot != std::string::npos && dot > 0 && h.substr(dot) == p.substr(1);
        }
        return p == h;
    }
};

// One socket and its Schannel state. Under TLS, received bytes go from `encrypted_` through `fill`
// into `buf_`, where `read_line` and `reply` take them; without it they go straight into `buf_`.
// `open` comes first and `start_tls` follows at most once. After a failed `start_tls` the object
// must only be destroyed, because `send_all` would still write plain text.
class Connection {
public:
    ~Connection() {
        // `tls_` says that a context exists, not that the handshake succeeded, so an unfinished
        // one is deleted too. The context goes before the credentials it was made with.
        if (tls_) {
            DeleteSecurityContext(&ctx_);
        }
        if (have_cred_) FreeCredentialsHandle(&cred_);
        if (sock_ != INVALID_SOCKET) closesocket(sock_);
    }
    // Tries the resolved addresses in turn until one connects. `refused` can be true even when a
    // later address succeeds, so it is of use only for the text of a failure.
    bool open(const Target &t, long timeout_s, bool &refused) {
        refused = false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo *res = nullptr;
        if (getaddrinfo(t.host.c_str(), t.port.c_str(), &hints, &res) != 0) return false;
        // Milliseconds, 60 s giving 60000. The limit holds for each single receive or send and not
        // for the whole conversation.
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
            // Read before closesocket, which can replace the last error.
            if (WSAGetLastError() == WSAECONNREFUSED) refused = true;
            closesocket(s);
        }
        freeaddrinfo(res);
        return sock_ != INVALID_SOCKET;
    }

    // The TLS handshake for `host`, then the check of the server's
    // certificate. False with the reason in `why`.
    bool start_tls(const std::string &host, const std::string &ca_file, std::string &why) {
        SCHANNEL_CRED sc{};
        sc.dwVersion = SCHANNEL_CRED_VERSION;
        sc.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        // Manual validation makes the `CertCheck` calls below indispensable, as Schannel then
        // accepts whatever certificate it is shown. The other flag keeps it from choosing a client
        // certificate by itself.
        sc.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        TimeStamp expiry{};
        char package[] = UNISP_NAME_A;
        SECURITY_STATUS acquired =
            AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &sc, nullptr, nullptr, &cred_,
                                      &expiry);
        if (acquired != SEC_E_OK) { // a system without TLS 1.3 in Schannel
            sc.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            acquired = AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &sc, nullptr,
                                                 nullptr, &cred_, &expiry);
        }
        if (acquired != SEC_E_OK) {
            why = "TLS is not available (no Schannel credentials)";
            return false;
        }
        have_cred_ = true;
        // ISC_REQ_ALLOCATE_MEMORY has Schannel allocate the output tokens, which is why they are
        // released with FreeContextBuffer.
        const ULONG want = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                           ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
        std::string name = host;
        std::string in; // handshake bytes received and not yet consumed
        bool first = true, need_read = false;
        // Each round feeds in what `in` holds and sends the token that comes back, if there is
        // one. The first has neither input nor context and yields the client's opening message.
        // The bound ends an exchange that never completes.
        for (int round = 0; round < kMaxHandshakeRounds; ++round) {
            if (need_read && !raw_recv(in)) {
                why = "the connection failed during the TLS handshake";
                return false;
            }
            // Schannel turns the second, empty buffer into SECBUFFER_EXTRA when it did not use up
            // all the input.
            SecBuffer in_bufs[2] = {{static_cast<ULONG>(in.size()), SECBUFFER_TOKEN, in.data()},
                                    {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in_bufs};
            SecBuffer out_buf{0, SECBUFFER_TOKEN, nullptr};
            SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out_buf};
            ULONG got = 0;
            const SECURITY_STATUS st =
                InitializeSecurityContextA(&cred_, first ? nullptr : &ctx_, name.data(), want, 0, 0,
                                           first ? nullptr : &in_desc, 0, &ctx_, &out_desc, &got, nullptr);
            if (first && (st == SEC_I_CONTINUE_NEEDED || st == SEC_E_OK)) tls_ = true; // a context to delete
            first = false;
            // Sent before the status is examined, since the last token can come together with
            // SEC_E_OK and the server still needs it.
            if (out_buf.cbBuffer > 0 && out_buf.pvBuffer) {
                const bool sent = raw_send(static_cast<const char *>(out_buf.pvBuffer), out_buf.cbBuffer);
                FreeContextBuffer(out_buf.pvBuffer);
                if (!sent) {
                    why = "the connection failed during the TLS handshake";
                    return false;
                }
            }
            // Only part of a message has arrived: `in` is kept whole and the next receive appends
            // to it.
            if (st == SEC_E_INCOMPLETE_MESSAGE) {
                need_read = true;
                continue;
            }
            std::string extra;
            // The unused bytes are the last ones: of 300 received with `cbBuffer` 40, the final 40
            // are kept for the next round or, once the handshake is over, for `fill`.
            if (in_bufs[1].BufferType == SECBUFFER_EXTRA && in_bufs[1].cbBuffer <= in.size())
                extra = in.substr(in.size() - in_bufs[1].cbBuffer);
            in = extra;
            if (st == SEC_I_CONTINUE_NEEDED) {
                // The left-over bytes may already hold the next message; receiving first could
                // then wait for data the server has no reason to send.
                need_read = in.empty();
                continue;
            }
            if (st != SEC_E_OK) {
                why = "the TLS handshake failed";
                return false;
            }
            encrypted_ = in; // application data that came with the last handshake message
            // `send_all` lays out its records by these sizes, so they are needed before the
            // connection counts as secure.
            if (QueryContextAttributesA(&ctx_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
                why = "the TLS stream sizes are unknown";
                return false;
            }
            PCCERT_CONTEXT server = nullptr;
            if (QueryContextAttributesA(&ctx_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server) != SEC_E_OK || !server) {
                why = "the server sent no certificate";
                return false;
            }
            // A finished handshake shows that the server holds the certificate's key, not that it
            // is the host wanted. Both the trust and the name must hold.
            bool ok = CertCheck::trusted(server, ca_file, why);
            if (ok && !CertCheck::names_host(server, host)) {
                why = "the server's certificate does not name " + host;
                ok = false;
            }
            CertFreeCertificateContext(server);
            if (!ok) return false;
            secure_ = true;
            // Plain text received before the handshake must not be read later as a reply that came
            // over TLS.
            buf_.clear();
            return true;
        }
        why = "the TLS handshake did not end";
        return false;
    }

    bool secure() const { return secure_; }

    // Sends everything or fails. Under TLS the data is cut into records: with `max` at 16384,
    // 40000 bytes go as 16384, 16384 and 7232.
    bool send_all(const char *data, size_t size) {
        if (!secure_) return raw_send(data, size);
        const size_t max = sizes_.cbMaximumMessage;
        while (size > 0) {
            const size_t n = size < max ? size : max;
            // Header, data and trailer lie in one block because EncryptMessage works in place and
            // the record then goes out in one piece.
            std::string packet(sizes_.cbHeader + n + sizes_.cbTrailer, '\0');
            std::memcpy(packet.data() + sizes_.cbHeader, data, n);
            SecBuffer b[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, packet.data()},
                              {static_cast<ULONG>(n), SECBUFFER_DATA, packet.data() + sizes_.cbHeader},
                              {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, packet.data() + sizes_.cbHeader + n},
                              {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc d{SECBUFFER_VERSION, 4, b};
            // The sizes are read back from `b` after encryption, as the trailer may turn out
            // shorter than the room reserved for it.
            const bool ok = EncryptMessage(&ctx_, 0, &d, 0) == SEC_E_OK &&
                            raw_send(packet.data(), b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer);
            // If encryption failed, the block still holds plain text, possibly credentials, so it
            // is zeroed before the result is tested.
            SecureZeroMemory(packet.data(), packet.size());
            if (!ok) return false;
            data += n;
            size -= n;
        }
        return true;
    }
    // `line` must contain no line end, or the server would read two commands. The local copy is
    // zeroed because the AUTH line passes through here.
    bool send_line(const std::string &line) {
        std::string l = line + "\r\n";
        const bool ok = send_all(l.data(), l.size());
        SecureZeroMemory(l.data(), l.size());
        return ok;
    }
    // One reply, all its lines; its code, 0 when the connection failed.
    int reply(std::string *text = nullptr) {
        // A '-' after the code announces more lines; a space or nothing ends the reply, so
        // "250-mail.example.org" and "250 AUTH PLAIN" are one reply with code 250. A malformed or
        // overlong reply gives 0 as well, and callers treat that like a lost connection.
        std::string all;
        for (;;) {
            std::string line;
            if (!read_line(line)) return 0;
            if (line.size() < 3) return 0;
            all += line + "\n";
            if (line.size() == 3 || line[3] == ' ') {
                if (text) *text = all;
                // Replaced only when a final line arrives. After a lost connection it still holds
                // the previous reply, which is why `failed` does not quote it for code 0.
                last_reply_ = printable(line);
                int code = 0;
                for (size_t i = 0; i < 3; ++i) {
                    if (line[i] < '0' || line[i] > '9') return 0;
                    code = code * 10 + (line[i] - '0');
                }
                return code;
            }
            if (line[3] != '-' || all.size() > kMaxReplyBytes) return 0;
        }
    }
    // The final line of the last reply, made printable.
    const std::string &last_reply() const { return last_reply_; }

    // Replies must not run ahead of STARTTLS: bytes received before the
    // handshake would be taken as if they had come over TLS.
    bool nothing_pending() const { return buf_.empty(); }

private:
    static constexpr int kMaxHandshakeRounds = 64;
    static constexpr size_t kMaxReplyText = 200;

    // Bounds the server's text and blanks control characters, as it ends up in the reason a client
    // shows or prints.
    static std::string printable(const std::string &line) {
        std::string out;
        for (char c : line) {
            if (out.size() >= kMaxReplyText) break;
            const auto u = static_cast<unsigned char>(c);
            out += u < 0x20 || u == 0x7F ? ' ' : c;
        }
        return out;
    }

    bool raw_send(const char *data, size_t size) {
        while (size > 0) {
            // `send` may take fewer bytes than offered, so the loop goes on from where it stopped.
            const int chunk = static_cast<int>(size < kSendChunk ? size : kSendChunk);
            const int n = ::send(sock_, data, chunk, 0);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool raw_recv(std::string &into) {
        char chunk[16384];
        const int n = recv(sock_, chunk, sizeof chunk, 0);
        // 0 means the server closed the connection, a negative value an error or a timeout.
        if (n <= 0) return false;
        into.append(chunk, static_cast<size_t>(n));
        return true;
    }
    // Plain text into buf_: straight from the socket, or decrypted.
    bool fill() {
        if (!secure_) return raw_recv(buf_);
        // Succeeds once some plain text has been added. A partial record, or one without data,
        // leads to another round, and the bound stops a server that sends nothing else.
        for (int guard = 0; guard < 1024; ++guard) {
            if (!encrypted_.empty()) {
                SecBuffer b[4] = {{static_cast<ULONG>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
                SecBufferDesc d{SECBUFFER_VERSION, 4, b};
                const SECURITY_STATUS st = DecryptMessage(&ctx_, &d, 0, nullptr);
                if (st == SEC_E_OK) {
                    // Decryption happens in place, so the plain text and the left-over both point
                    // into `encrypted_`. They are copied out before that string is replaced.
                    std::string extra;
                    bool got = false;
                    for (const SecBuffer &x : b) {
                        if (x.BufferType == SECBUFFER_DATA && x.cbBuffer > 0) {
                            buf_.append(static_cast<const char *>(x.pvBuffer), x.cbBuffer);
                            got = true;
                        } else if (x.BufferType == SECBUFFER_EXTRA && x.cbBuffer > 0) {
                            extra.assign(static_cast<const char *>(x.pvBuffer), x.cbBuffer);
                        }
                    }
                    encrypted_ = extra;
                    if (got) return true;
                    continue;
                }
                if (st != SEC_E_INCOMPLETE_MESSAGE) return false; // closed, renegotiation or damage
            }
            // Reached when there is nothing to decrypt or the record is still incomplete; the new
            // bytes join those already held.
            if (!raw_recv(encrypted_)) return false;
        }
        return false;
    }
    // Takes one line off the front of `buf_`, without its line end. The rest stays for the next
    // call, since one receive can bring several lines.
    bool read_line(std::string &line) {
        for (;;) {
            const size_t lf = buf_.find('\n');
            if (lf != std::string::npos) {
                line = buf_.substr(0, lf);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buf_.erase(0, lf + 1);
                return true;
            }
            // Keeps a server that sends no line feed from growing the buffer without limit.
            if (buf_.size() > kMaxReplyBytes) return false;
            if (!fill()) return false;
        }
    }

    SOCKET sock_ = INVALID_SOCKET;
    std::string last_reply_;
    std::string buf_;       // plain text received and not yet read
    std::string encrypted_; // TLS records received and not yet decrypted
    CredHandle cred_{};
    CtxtHandle ctx_{};
    SecPkgContext_StreamSizes sizes_{};
    // The first two tell the destructor what to release; `secure_` is set only after the
    // certificate was accepted and switches sending and receiving to TLS.
    bool have_cred_ = false, tls_ = false, secure_ = false;
};

bool winsock_ready() {
    // WSAStartup runs once per process and its result is kept, so a failure is not tried again.
    // Parallel first sends wait here for that one call.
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
    // A line holding a lone "." would end the message early, and the server takes the added dot
    // off again. "a\r\n.b" becomes "a\r\n..b\r\n.\r\n"; an empty message becomes just ".\r\n".
    bool line_start = true;
    for (char c : message) {
        if (line_start && c == '.') out += '.';
        out += c;
        line_start = c == '\n';
    }
    // The final "." counts only on a line of its own, so a missing CR-LF is supplied first.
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
        // Offset 4 skips the code and its separator, as in "250-AUTH LOGIN PLAIN". The size test
        // comes first because `compare` throws when its start lies past the end.
        if (line.size() > 4 && line.compare(4, 5, "AUTH ") == 0 && line.find(" PLAIN") != std::string::npos)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

// Makes a fresh connection for each message and sets `detail` on each failure. The early returns
// need no cleanup of their own, because the destructor of `c` releases the TLS state and the
// socket.
uint32_t smtp_send(const Profile &profile, const Credentials &creds, const std::string &sender,
                   const std::vector<std::string> &recipients, const std::string &message, std::string &detail) {
    Target t;
    if (!parse_url(profile.url, t, detail)) {
        if (detail.empty()) detail = "smtp: malformed url";
        return MAPI_E_FAILURE;
    }
    if (!winsock_ready()) {
        detail = "smtp: Winsock is not available";
        return MAPI_E_NETWORK_FAILURE;
    }
    const std::string where = "smtp: " + profile.url + ": ";
    Connection c;
    bool refused = false;
    if (!c.open(t, profile.timeout_s, refused)) {
        detail = where + "cannot connect to " + t.host + " port " + t.port + (refused ? " (connection refused)" : "");
        return MAPI_E_NETWORK_FAILURE;
    }
    // The server's own words for a refusal.
    auto said = [&]() { return c.last_reply().empty() ? std::string() : "; the server said: " + c.last_reply(); };
    // Code 0 means no usable answer and becomes a network failure; a real code is the server's
    // refusal and is quoted with its words.
    auto failed = [&](const char *step, int code) -> uint32_t {
        detail = where + step +
                 (code == 0 ? ": the connection failed" : " refused (server reply " + std::to_string(code) + ")" + said());
        return code == 0 ? MAPI_E_NETWORK_FAILURE : MAPI_E_FAILURE;
    };
    auto tls_failed = [&](const std::string &why) -> uint32_t {
        detail = where + why;
        return MAPI_E_FAILURE;
    };
    std::string why;
    // With implicit TLS the server greets only inside the encrypted stream, so the handshake comes
    // before the first reply is read. STARTTLS has to wait for the first EHLO.
    if (profile.tls == TlsMode::implicit && !c.start_tls(t.host, profile.ca_file, why)) return tls_failed(why);
    int code = c.reply();
    if (code != 220) return failed("greeting", code);
    const std::string helo = "EHLO " + (t.helo.empty() ? std::string("localhost") : t.helo);
    std::string ehlo;
    if (!c.send_line(helo)) return failed("EHLO", 0);
    code = c.reply(&ehlo);
    if (code != 250) return failed("EHLO", code);
    if (profile.tls == TlsMode::starttls) {
        // Every command after this one goes over TLS, or nothing is sent.
        if (!c.send_line("STARTTLS")) return failed("STARTTLS", 0);
        code = c.reply();
        if (code != 220) return failed("STARTTLS", code);
        if (!c.nothing_pending()) return tls_failed("the server sent data ahead of the TLS handshake");
        if (!c.start_tls(t.host, profile.ca_file, why)) return tls_failed(why);
        // EHLO is repeated because the first answer came unprotected and a server may offer AUTH
        // only under TLS. The new answer overwrites `ehlo`, so the login test below sees the
        // current list.
        if (!c.send_line(helo)) return failed("EHLO", 0);
        code = c.reply(&ehlo);
        if (code != 250) return failed("EHLO", code);
    }

    if (creds.present()) {
        // Credentials that cannot be used stop the send here, so the message does not go out
        // without the login asked for.
        if (!offers_auth_plain(ehlo)) {
            detail = where + "the server offered no login, so the credentials given were not used and nothing was sent";
            return MAPI_E_LOGIN_FAILURE;
        }
        // AUTH PLAIN wants an empty first field, then user and password, each after a NUL. The
        // NULs are built with an explicit length, as a "\0" literal would add nothing. User "ann"
        // with password "pw" makes 7 bytes, encoded as "AGFubgBwdw==".
        std::string token = std::string(1, '\0') + creds.user + std::string(1, '\0') + creds.password;
        std::string encoded = base64(token);
        wipe(token);
        std::string line = "AUTH PLAIN " + encoded;
        wipe(encoded);
        const bool sent = c.send_line(line);
        // Each form of the secret is wiped as soon as the next exists, and this last one before
        // `sent` is tested, so the early return leaves no copy in it.
        wipe(line);
        if (!sent) return failed("AUTH", 0);
        code = c.reply();
        if (code != 235) {
            // A lost connection is kept apart from a refusal, so the user is not told that the
            // password was wrong.
            if (code == 0) return failed("AUTH", 0);
            detail = where + "login refused (server reply " + std::to_string(code) + ")" + said();
            return MAPI_E_LOGIN_FAILURE;
        }
    }

    if (!c.send_line("MAIL FROM:<" + sender + ">")) return failed("MAIL FROM", 0);
    code = c.reply();
    if (code == 530) {
        detail = where + "the server requires a login" + said();
        return MAPI_E_LOGIN_FAILURE;
    }
    if (code != 250) return failed("MAIL FROM", code);
    for (const auto &r : recipients) {
        if (!c.send_line("RCPT TO:<" + r + ">")) return failed("RCPT TO", 0);
        code = c.reply();
        // One refused recipient ends the send before DATA, so nobody gets the message. A temporary
        // refusal such as 450 falls through to the general failure below.
        if (code >= 500 && code < 600) {
            detail = where + "recipient refused (server reply " + std::to_string(code) + ")" + said();
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
        // 251 is also an acceptance: the recipient is not local, but the server will forward.
        if (code != 250 && code != 251) return failed("RCPT TO", code);
    }
    if (!c.send_line("DATA")) return failed("DATA", 0);
    code = c.reply();
    if (code != 354) return failed("DATA", code);
    const std::string data = dot_stuffed(message);
    // `send_all` and not `send_line`, as the data already carries its own terminator.
    if (!c.send_all(data.data(), data.size())) return failed("the message", 0);
    code = c.reply();
    if (code != 250) return failed("the message", code);
    // The server has already accepted the message, so the outcome of QUIT is ignored; reporting an
    // error now could make the caller send it a second time.
    c.send_line("QUIT");
    c.reply();
    return SUCCESS_SUCCESS;
}

} // namespace mapi
