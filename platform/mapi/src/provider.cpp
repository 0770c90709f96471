// The three Simple MAPI entry points: sessions, the checks of the caller's
// records, and the hand-over of one built message to the session's
// transport.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "mapi/simple_mapi.h"
#include "message.hpp"
#include "profiles.hpp"
#include "sysdeps.hpp"
#include "text.hpp"
#include "transport.hpp"

namespace mapi {

namespace {

// Turns a mail client's C calls into sessions and messages. The three MAPI calls each clear the
// thread's last reason and run inside `guarded`. Logon has `open_session` settle profile,
// credentials and sender, then files the session under a fresh handle. A send looks that handle
// up, or opens a one-off session for handle 0, and `send` checks the records, builds one message
// and passes it to the outbox or SMTP. `g_mutex` guards the session table and the handle counter,
// while the last reason is per thread, so it must be asked for on the thread that made the call.
static_assert(sizeof(ULONG) == 4, "Simple MAPI's ULONG is 32 bits wide on every platform");
static_assert(sizeof(LHANDLE) == sizeof(void *), "session handles are pointer-sized");

constexpr size_t kMaxSessions = 256;   // open at once in one process
constexpr ULONG kMaxRecipients = 1000; // per message
constexpr ULONG kMaxFiles = 256;       // attachments per message

// Overwrites a secret before its memory is released.
void wipe(std::string &s) {
    // The stores go through a volatile pointer because the string is cleared right after, and
    // plain stores could be dropped as dead.
    volatile char *p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// What one logon settled, kept so that later sends need not read the profiles file again. Copying
// is off so that the password stays in one place and is wiped when the last shared pointer goes.
struct Session {
    Profile profile;
    std::map<std::string, std::string> aliases;
    Credentials creds;
    // Serves as both the From address and the SMTP envelope sender; `open_session` fills it on
    // each path that succeeds.
    std::string sender;
    bool configured = false; // a profiles file was read
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() { wipe(creds.password); }
};

std::mutex g_mutex;
// A send takes its own shared pointer, so erasing an entry does not end a session another thread
// is still using.
std::map<LHANDLE, std::shared_ptr<const Session>> g_sessions;
// The last handle given out. 0 is not issued, because MAPISendMail reads it as "no session".
LHANDLE g_next_handle = 0;

// The words of this thread's last call, for BatchmailLastReason.
thread_local std::string g_last_reason;

// A failing call's reason: kept for BatchmailLastReason, and written on
// standard error too when BATCHMAIL_MAPI_DEBUG asks for it. Never holds a
// password.
void report(const std::string &detail) {
    g_last_reason = detail;
    if (detail.empty()) return;
    // An unset variable, an empty one and "0" all keep standard error quiet; the reason is stored
    // by then in any case.
    const auto v = sys::env("BATCHMAIL_MAPI_DEBUG");
    if (!v || v->empty() || *v == "0") return;
    std::fprintf(stderr, "mapi32: %s\n", detail.c_str());
}

// The From address of an outbox profile without a `sender`.
std::string local_sender(const std::string &login) {
    // A login that is itself an address wins. Otherwise user "Jane Doe" on host "pc-7" gives the
    // candidate "JaneDoe@pc-7", and the fixed address is the last resort, so an outbox session has
    // a sender.
    if (looks_like_address(login))
        if (auto a = parse_address(login)) return *a;
    const auto clean = [](std::string s) {
        std::string out;
        for (char c : s)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_')
                out.push_back(c);
        return out;
    };
    if (auto a = parse_address(clean(sys::user_name()) + "@" + clean(sys::host_name()))) return *a;
    return "batchmail@localhost";
}

// Fills `out` only on success. `detail` can be set on success too, as a note about a password that
// was not used.
uint32_t open_session(const char *profile_name, const char *password, std::shared_ptr<Session> &out,
                      std::string &detail) {
    Config cfg;
    if (!load_config(cfg, detail)) return MAPI_E_FAILURE;
    const std::string login = profile_name ? profile_name : "";
    // A login that names no profile is no error: the default profile is taken, and the login then
    // serves as the AUTH user (unless the profile sets `user`) and, if it is an address, as the
    // sender when the profile has none.
    const Profile *p = login.empty() ? nullptr : cfg.find(login);
    if (!p) p = cfg.find(cfg.default_profile);
    if (!p) {
        detail = "no default profile";
        return MAPI_E_FAILURE;
    }
    auto s = std::make_shared<Session>();
    s->profile = *p;
    s->aliases = cfg.aliases;
    s->configured = !cfg.source.empty();
    if (p->transport == Transport::outbox) {
        s->sender = p->sender.empty() ? local_sender(login) : p->sender;
        // Nothing to log on to: a password given is not used, and says so.
        if (password != nullptr && *password != '\0')
            detail = "profile '" + p->name + "' delivers into a local outbox; the password is not used";
        out = std::move(s);
        return SUCCESS_SUCCESS;
    }
    s->creds.user = p->user.empty() ? login : p->user;
    if (password) s->creds.password = password;
    // Half a pair is no use for a login, so a password without a user name is not kept.
    if (s->creds.user.empty() || s->creds.password.empty()) wipe(s->creds.password);
    if (p->auth_required && !s->creds.present()) {
        detail = "profile '" + p->name + "' needs a login and a password";
        return MAPI_E_LOGIN_FAILURE;
    }
    // Tested before a connection is made, so the refusal comes at logon and not in the middle of a
    // send.
    if (s->creds.present() && p->tls == TlsMode::none && !p->allow_plaintext_auth) {
        detail = "profile '" + p->name + "': no password is sent without TLS";
        return MAPI_E_LOGIN_FAILURE;
    }
    if (!p->sender.empty()) {
        s->sender = p->sender;
    } else if (auto a = looks_like_address(login) ? parse_address(login) : std::nullopt) {
        s->sender = *a;
    } else {
        detail = "profile '" + p->name + "' has no sender";
        return MAPI_E_FAILURE;
    }
    out = std::move(s);
    return SUCCESS_SUCCESS;
}

// An explicit address is tried first; without one, the name is taken as an address and then as an
// alias. `out.address` is set only on success.
uint32_t resolve(const MapiRecipDesc &r, const std::map<std::string, std::string> &aliases, Recipient &out,
                 std::string &detail) {
    switch (r.ulRecipClass) {
    case MAPI_TO:
        out.kind = RecipientKind::to;
        break;
    case MAPI_CC:
        out.kind = RecipientKind::cc;
        break;
    case MAPI_BCC:
        out.kind = RecipientKind::bcc;
        break;
    default:
        detail = "recipient class " + std::to_string(r.ulRecipClass);
        return MAPI_E_BAD_RECIPTYPE;
    }
    const std::string name = trim(header_text(r.lpszName));
    std::optional<std::string> address;
    if (r.lpszAddress && *r.lpszAddress) {
        address = parse_address(r.lpszAddress);
        // Clients may repeat the address in the name field; a name equal to it apart from case is
        // not kept as display name.
        if (address && lower_ascii(name) != lower_ascii(*address)) out.display = name;
    } else if (name.empty()) {
        detail = "a recipient without name or address";
        return MAPI_E_UNKNOWN_RECIPIENT;
    } else if (looks_like_address(name)) {
        address = parse_address(name);
    } else if (auto it = aliases.find(lower_ascii(name)); it != aliases.end()) {
        // Alias keys are lower-case, so "Office" finds "office", and the display name keeps the
        // caller's spelling.
        address = parse_address(it->second);
        out.display = name;
    }
    // An address or alias text that does not parse ends here too, not just an unmatched name.
    if (!address) {
        detail = "unknown recipient '" + name + "'";
        return MAPI_E_UNKNOWN_RECIPIENT;
    }
    out.address = *address;
    return SUCCESS_SUCCESS;
}

// Counts and pointers are checked before an array element is read, and recipients are resolved
// before an attachment is opened. The first bad record ends the call with nothing handed to a
// transport.
uint32_t send(const Session &s, const MapiMessage &m, std::string &detail) {
    if ((m.nRecipCount > 0 && !m.lpRecips) || (m.nFileCount > 0 && !m.lpFiles)) return MAPI_E_FAILURE;
    if (m.nRecipCount == 0) {
        detail = "no recipient";
        return MAPI_E_UNKNOWN_RECIPIENT;
    }
    if (m.nRecipCount > kMaxRecipients) return MAPI_E_TOO_MANY_RECIPIENTS;
    if (m.nFileCount > kMaxFiles) return MAPI_E_TOO_MANY_FILES;

    MessageParts parts;
    parts.from_address = s.sender;
    if (m.lpOriginator) parts.from_display = trim(header_text(m.lpOriginator->lpszName));
    std::vector<std::string> envelope;
    std::set<std::string> seen;
    for (ULONG i = 0; i < m.nRecipCount; ++i) {
        Recipient r;
        const uint32_t code = resolve(m.lpRecips[i], s.aliases, r, detail);
        if (code != SUCCESS_SUCCESS) return code;
        if (seen.insert(lower_ascii(r.address)).second) envelope.push_back(r.address);
        parts.recipients.push_back(std::move(r));
    }
    parts.subject = header_text(m.lpszSubject);
    parts.body = body_text(m.lpszNoteText);
    for (ULONG i = 0; i < m.nFileCount; ++i) {
        const MapiFileDesc &f = m.lpFiles[i];
        if (!f.lpszPathName || !*f.lpszPathName) {
            detail = "an attachment without a path";
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        }
        Attachment a;
        if (sys::read_file(f.lpszPathName, a.data) != sys::IoResult::ok) {
            detail = std::string("cannot read the attachment ") + f.lpszPathName;
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        }
        // Only the last path component is used, so the sender's directories do not show in the
        // message. A missing or blank file name falls back to the path's own.
        a.name = trim(header_text(last_component(f.lpszFileName ? f.lpszFileName : "").c_str()));
        if (a.name.empty()) a.name = trim(header_text(last_component(f.lpszPathName).c_str()));
        parts.attachments.push_back(std::move(a));
    }

    std::string bytes;
    if (!build_message(parts, bytes)) {
        detail = "the message could not be built";
        return MAPI_E_FAILURE;
    }
    parts = MessageParts{}; // the attachments are in `bytes` now
    if (s.profile.transport == Transport::outbox) {
        std::string file;
        const uint32_t code = outbox_deliver(outbox_directory(s.profile), bytes, detail, file);
        if (code == SUCCESS_SUCCESS) {
            // Success leaves a note as well, so a client can learn through BatchmailLastReason
            // that the message sits in a local directory.
            detail = "the message is in the local outbox " + file;
            if (!s.configured) detail += "; no mail profile is configured";
        }
        return code;
    }
    return smtp_send(s.profile, s.creds, s.sender, envelope, bytes, detail);
}

// Exceptions must not cross the C boundary into the caller, so they become return codes here.
template <typename F> ULONG guarded(F &&f) {
    try {
        return f();
    } catch (const std::bad_alloc &) {
        return MAPI_E_INSUFFICIENT_MEMORY;
    } catch (...) {
        return MAPI_E_FAILURE;
    }
}

} // namespace

} // namespace mapi

extern "C" {

ULONG SIMPLE_MAPI_CALL MAPILogon(ULONG_PTR ulUIParam, LPSTR lpszProfileName, LPSTR lpszPassword, FLAGS flFlags,
                                 ULONG ulReserved, LPLHANDLE lplhSession) {
    (void)ulUIParam;
    (void)flFlags;
    (void)ulReserved;
    return mapi::guarded([&]() -> ULONG {
        mapi::g_last_reason.clear();
        if (!lplhSession) return MAPI_E_FAILURE;
        std::shared_ptr<mapi::Session> s;
        std::string detail;
        const uint32_t code = mapi::open_session(lpszProfileName, lpszPassword, s, detail);
        if (code != SUCCESS_SUCCESS) {
            mapi::report(detail);
            return code;
        }
        // Set directly and not through `report`, so a note on a successful logon is not printed.
        mapi::g_last_reason = detail;
        std::lock_guard<std::mutex> lock(mapi::g_mutex);
        // Tested under the same lock as the insert, so parallel logons cannot pass the limit
        // together.
        if (mapi::g_sessions.size() >= mapi::kMaxSessions) {
            mapi::g_last_reason = "too many sessions are open";
            return MAPI_E_TOO_MANY_SESSIONS;
        }
        // The counter may wrap, so 0 and handles still open are skipped. The loop ends because
        // fewer than `kMaxSessions` handles are taken at this point.
        do {
            ++mapi::g_next_handle;
        } while (mapi::g_next_handle == 0 || mapi::g_sessions.count(mapi::g_next_handle));
        mapi::g_sessions.emplace(mapi::g_next_handle, std::move(s));
        *lplhSession = mapi::g_next_handle;
        return SUCCESS_SUCCESS;
    });
}

ULONG SIMPLE_MAPI_CALL MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags,
                                    ULONG ulReserved) {
    (void)ulUIParam;
    (void)flFlags;
    (void)ulReserved;
    return mapi::guarded([&]() -> ULONG {
        mapi::g_last_reason.clear();
        std::shared_ptr<const mapi::Session> s;
        std::string detail;
        if (lhSession == 0) {
            std::shared_ptr<mapi::Session> shared;
            // Handle 0 reads the configuration afresh for this one message, and there is no login
            // to take a user or sender from.
            const uint32_t code = mapi::open_session(nullptr, nullptr, shared, detail);
            if (code != SUCCESS_SUCCESS) {
                mapi::report(detail);
                return code;
            }
            s = std::move(shared);
        } else {
            std::lock_guard<std::mutex> lock(mapi::g_mutex);
            auto it = mapi::g_sessions.find(lhSession);
            if (it == mapi::g_sessions.end()) {
                mapi::g_last_reason = "the session is not open";
                return MAPI_E_INVALID_SESSION;
            }
            // The pointer is copied under the lock and used after its release: a slow transfer
            // does not hold up other threads, and a parallel logoff cannot free the session under
            // it.
            s = it->second;
        }
        if (!lpMessage) {
            mapi::g_last_reason = "no message";
            return MAPI_E_FAILURE;
        }
        const uint32_t code = mapi::send(*s, *lpMessage, detail);
        if (code != SUCCESS_SUCCESS) {
            mapi::report(detail);
        } else {
            mapi::g_last_reason = detail;
        }
        return code;
    });
}

ULONG SIMPLE_MAPI_CALL MAPILogoff(LHANDLE lhSession, ULONG_PTR ulUIParam, FLAGS flFlags, ULONG ulReserved) {
    (void)ulUIParam;
    (void)flFlags;
    (void)ulReserved;
    return mapi::guarded([&]() -> ULONG {
        mapi::g_last_reason.clear();
        std::shared_ptr<const mapi::Session> s;
        {
            std::lock_guard<std::mutex> lock(mapi::g_mutex);
            auto it = mapi::g_sessions.find(lhSession);
            if (it == mapi::g_sessions.end()) return MAPI_E_INVALID_SESSION;
            // Moved out so that the lock is released before `s` goes. If another thread is still
            // sending, its reference puts off the wiping of the password until that send ends.
            s = std::move(it->second);
            mapi::g_sessions.erase(it);
        }
        return SUCCESS_SUCCESS; // the session and its credentials go with `s`
    });
}

// Returns the full length without the terminator even when the copy is cut, so a call with a null
// buffer asks for the size. With 20 bytes of text and `size` 10, it writes 9 bytes and a NUL and
// returns 20.
ULONG SIMPLE_MAPI_CALL BatchmailLastReason(LPSTR buffer, ULONG size) {
    const std::string &text = mapi::g_last_reason;
    if (buffer && size > 0) {
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        text.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<ULONG>(text.size());
}

} // extern "C"
