// SMTP through libcurl. The message is uploaded as it is (libcurl adds the
// dot-stuffing); the protocol trace is watched, never written anywhere, to
// learn whether the login happened and which command a refusal answered.
#include <cstring>
#include <string>
#include <mutex>

#include <curl/curl.h>

#include "mapi/simple_mapi.h"
#include "transport.hpp"

namespace mapi {

namespace {

enum class Phase { connect, auth, mail, rcpt, data };

struct Session {
    const std::string *message = nullptr;
    size_t pos = 0;
    bool need_login = false;
    bool auth_sent = false;
    bool logged_in = false;
    bool refused_unauthenticated = false; // data withheld: no login happened
    Phase phase = Phase::connect;
    std::string failed_reply; // the server's first negative reply line, made printable
};

// Longest part of a server reply kept for the reason of a failure.
constexpr size_t kMaxReplyText = 200;

// A reply line as the reason shows it: no line end, control characters as
// spaces, at most kMaxReplyText bytes.
std::string reply_text(const char *data, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && out.size() < kMaxReplyText; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == '\r' || c == '\n') continue;
        out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return out;
}

bool starts_with(const char *data, size_t size, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (size < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Sees each command and reply line. The AUTH lines carry the credentials:
// only their first word is looked at, nothing is kept.
int watch(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto *s = static_cast<Session *>(user);
    if (type == CURLINFO_HEADER_OUT) {
        if (starts_with(data, size, "MAIL FROM:")) {
            s->phase = Phase::mail;
        } else if (s->phase == Phase::auth) {
            // The lines of an AUTH exchange are credentials: skipped.
        } else if (starts_with(data, size, "AUTH ")) {
            s->auth_sent = true;
            s->phase = Phase::auth;
        } else if (starts_with(data, size, "RCPT TO:")) {
            s->phase = Phase::rcpt;
        } else if (starts_with(data, size, "DATA")) {
            s->phase = Phase::data;
        }
    } else if (type == CURLINFO_HEADER_IN) {
        if (s->auth_sent && s->phase == Phase::auth && starts_with(data, size, "235")) s->logged_in = true;
        // The first negative reply (4xx, 5xx) is the one that failed the
        // transfer; the replies after it (to QUIT, say) explain nothing.
        if (s->failed_reply.empty() && size > 0 && (data[0] == '4' || data[0] == '5'))
            s->failed_reply = reply_text(data, size);
    }
    return 0;
}

size_t read_message(char *buf, size_t size, size_t n, void *user) {
    auto *s = static_cast<Session *>(user);
    // libcurl skips AUTH when the server offers none; the data must not go
    // out unauthenticated when a login was asked for.
    if (s->need_login && !s->logged_in) {
        s->refused_unauthenticated = true;
        return CURL_READFUNC_ABORT;
    }
    const size_t len = std::min(size * n, s->message->size() - s->pos);
    std::memcpy(buf, s->message->data() + s->pos, len);
    s->pos += len;
    return len;
}

uint32_t map_result(CURLcode rc, long reply, const Session &s) {
    if (rc == CURLE_OK) return s.need_login && !s.logged_in ? MAPI_E_LOGIN_FAILURE : SUCCESS_SUCCESS;
    if (s.refused_unauthenticated) return MAPI_E_LOGIN_FAILURE;
    const bool permanent = reply >= 500 && reply < 600;
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        return MAPI_E_LOGIN_FAILURE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // Negative SMTP replies come back as send errors with the reply code.
        if (s.phase == Phase::rcpt && permanent) return MAPI_E_UNKNOWN_RECIPIENT;
        if (s.phase == Phase::mail && reply == 530) return MAPI_E_LOGIN_FAILURE; // authentication required
        if (reply == 0) return MAPI_E_NETWORK_FAILURE;
        return MAPI_E_FAILURE;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return MAPI_E_NETWORK_FAILURE;
    case CURLE_OUT_OF_MEMORY:
        return MAPI_E_INSUFFICIENT_MEMORY;
    default:
        return MAPI_E_FAILURE;
    }
}

void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

uint32_t smtp_send(const Profile &profile, const Credentials &creds, const std::string &sender,
                   const std::vector<std::string> &recipients, const std::string &message, std::string &detail) {
    init_curl();
    CURL *c = curl_easy_init();
    if (!c) return MAPI_E_INSUFFICIENT_MEMORY;
    curl_slist *rcpt = nullptr;
    for (const auto &r : recipients) {
        curl_slist *next = curl_slist_append(rcpt, ("<" + r + ">").c_str());
        if (!next) {
            curl_slist_free_all(rcpt);
            curl_easy_cleanup(c);
            return MAPI_E_INSUFFICIENT_MEMORY;
        }
        rcpt = next;
    }
    const std::string from = "<" + sender + ">";
    Session s;
    s.message = &message;
    s.need_login = creds.present();

    curl_easy_setopt(c, CURLOPT_URL, profile.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
    curl_easy_setopt(c, CURLOPT_READDATA, &s);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds watch(), which prints nothing
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watch);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, profile.timeout_s);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, profile.timeout_s);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (profile.tls == TlsMode::starttls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!profile.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, profile.ca_file.c_str());
    if (s.need_login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, creds.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, creds.password.c_str());
    }

    const CURLcode rc = curl_easy_perform(c);
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    long os_error = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_error);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);

    const uint32_t code = map_result(rc, reply, s);
    if (code != SUCCESS_SUCCESS) {
        detail = "smtp: " + profile.url + ": ";
        if (s.refused_unauthenticated || (rc == CURLE_OK && s.need_login && !s.logged_in)) {
            detail += "the server offered no login, so the credentials given were not used and nothing was sent";
        } else {
            detail += error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
            if (os_error != 0) detail += std::string(" (") + std::strerror(static_cast<int>(os_error)) + ")";
        }
        if (!s.failed_reply.empty()) detail += "; the server said: " + s.failed_reply;
    }
    return code;
}

} // namespace mapi
