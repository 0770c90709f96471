/*
 * Reads the mail profiles from an INI-like text into a Config and works out where the outbox lies.
 * load_config picks the file and hands its text to parse_config, which feeds a Parser line by line
 * and then calls finish for the checks that need the whole file. Parser writes straight into the
 * caller's Config and stops at the first error, so a Config is fit for use only after a true
 * result. An embedded outbox profile is put in before any parsing, so delivery works without a
 * file. Section, key and profile names are compared without regard to case.
 */
#include "profiles.hpp"

#include <charconv>
#include <set>

#include "sysdeps.hpp"
#include "text.hpp"

namespace mapi {

namespace {

constexpr size_t kMaxConfigBytes = 1 << 20; // a profiles file is a few hundred bytes
constexpr long kMaxTimeoutS = 3600;

Profile embedded_outbox() {
    Profile p;
    p.name = "outbox";
    p.transport = Transport::outbox;
    return p;
}

// Leaves out untouched when the word is not known, so the caller's former setting survives.
bool parse_bool(const std::string &v, bool &out) {
    const std::string l = lower_ascii(v);
    if (l == "yes" || l == "true" || l == "1" || l == "on") return out = true, true;
    if (l == "no" || l == "false" || l == "0" || l == "off") return out = false, true;
    return false;
}

// The value without a trailing comment: ';' or '#' after white space,
// outside double quotes.
std::string strip_comment(const std::string &v) {
    // Quotes simply toggle, with no escapes, and an unclosed one protects the rest of the line.
    // Without quotes, "a#b" stays whole while "a #b" is cut to "a " and needs trimming.
    bool quoted = false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '"') quoted = !quoted;
        else if (!quoted && (v[i] == ';' || v[i] == '#') && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t'))
            return v.substr(0, i);
    }
    return v;
}

std::string unquote(const std::string &v) {
    // Removes one outer pair; the size test keeps a lone quote character from counting as both
    // ends.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// The state none lasts until the first header, and keys met in it are refused.
enum class Section { none, settings, aliases, profile };

struct Parser {
    Config &cfg;
    std::string &error;
    Section section = Section::none;
    // Points into cfg.profiles, so it must be taken again after the vector grows. Only
    // begin_section adds profiles while parsing, and it does so before setting this.
    Profile *profile = nullptr;
    std::set<std::string> seen{}; // keys of the current section
    // Lower-case names defined by the file. The embedded profile is not entered here, which lets
    // the file redefine it once without an error.
    std::set<std::string> profile_names{};
    int line_no = 0;

    // Returns false in every case so that callers can report and leave in one statement.
    bool fail(const std::string &what) {
        error = "line " + std::to_string(line_no) + ": " + what;
        return false;
    }

    bool begin_section(const std::string &header) {
        const std::string h = trim(header);
        // Duplicates are caught within one section block only: a second [settings] block may give
        // default again, and the later value wins.
        seen.clear();
        profile = nullptr;
        const std::string lower = lower_ascii(h);
        if (lower == "settings") return section = Section::settings, true;
        if (lower == "aliases") return section = Section::aliases, true;
        // The word has seven letters, so h[7] must be the blank after it and the name starts at 8.
        // "profiles" fails this test and is reported as an unknown section.
        if (lower.rfind("profile", 0) == 0 && h.size() > 7 && (h[7] == ' ' || h[7] == '\t')) {
            const std::string name = trim(h.substr(8));
            if (name.empty()) return fail("profile without a name");
            const std::string key = lower_ascii(name);
            if (!profile_names.insert(key).second) return fail("profile '" + name + "' defined twice");
            section = Section::profile;
            // A section named like the embedded profile replaces it.
            for (auto &p : cfg.profiles) {
                if (lower_ascii(p.name) == key) {
                    // Starts from a fresh Profile so that nothing set for the embedded one leaks
                    // into the file's definition.
                    p = Profile{};
                    p.name = name;
                    profile = &p;
                    return true;
                }
            }
            cfg.profiles.push_back(Profile{});
            // Taken after push_back, which may have moved the whole vector.
            profile = &cfg.profiles.back();
            profile->name = name;
            return true;
        }
        return fail("unknown section [" + h + "]");
    }

    bool profile_key(const std::string &key, const std::string &value) {
        Profile &p = *profile;
        if (key == "transport") {
            const std::string v = lower_ascii(value);
            if (v == "smtp") p.transport = Transport::smtp;
            else if (v == "outbox") p.transport = Transport::outbox;
            else return fail("transport must be smtp or outbox");
        } else if (key == "url") {
            // The lower-case copy serves the scheme test only; the url is stored as written.
            const std::string v = lower_ascii(value);
            if (v.rfind("smtp://", 0) != 0 && v.rfind("smtps://", 0) != 0)
                return fail("url must start with smtp:// or smtps://");
            if (value.find_first_of(" \t") != std::string::npos) return fail("url holds a space");
            // The authority ends at the first '/'; a '@' in it carries a
            // login, and passwords are never read from this file.
            const size_t from = value.find("://") + 3;
            const size_t slash = value.find('/', from);
            if (value.find('@', from) < slash)
                return fail("url holds a login (user:password@); give the user with `user` and the password with "
                            "the logon, never in this file");
            p.url = value;
        } else if (key == "tls") {
            const std::string v = lower_ascii(value);
            if (v == "starttls") p.tls = TlsMode::starttls;
            else if (v == "implicit") p.tls = TlsMode::implicit;
            else if (v == "none") p.tls = TlsMode::none;
            else return fail("tls must be starttls, implicit or none");
        } else if (key == "sender") {
            auto a = parse_address(value);
            if (!a) return fail("sender is not an address");
            p.sender = *a;
        } else if (key == "auth") {
            const std::string v = lower_ascii(value);
            if (v == "required") p.auth_required = true;
            else if (v == "optional") p.auth_required = false;
            else return fail("auth must be required or optional");
        } else if (key == "ca_file") {
            // A relative path would depend on the working directory of whichever process loads the
            // file.
            if (!sys::is_absolute(value)) return fail("ca_file must be an absolute path");
            p.ca_file = value;
        } else if (key == "allow_plaintext_auth") {
            if (!parse_bool(value, p.allow_plaintext_auth)) return fail("allow_plaintext_auth must be yes or no");
        } else if (key == "user") {
            if (value.empty()) return fail("user is empty");
            for (char c : value)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return fail("user holds a control character");
            p.user = value;
        } else if (key == "timeout") {
            long t = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), t);
            // The whole value must be digits: "30s" stops at the 's' and is refused. A number too
            // large for long sets ec, and an empty value does too.
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || t < 1 || t > kMaxTimeoutS)
                return fail("timeout must be a number of seconds from 1 to 3600");
            p.timeout_s = t;
        } else if (key == "directory") {
            if (!sys::is_absolute(value)) return fail("directory must be an absolute path");
            p.directory = value;
        } else {
            return fail("unknown key '" + key + "'");
        }
        return true;
    }

    bool line(const std::string &raw) {
        // Counted before any test, so blank and comment lines keep the numbers in error messages
        // in step with the file.
        ++line_no;
        const std::string l = trim(raw);
        if (l.empty() || l[0] == ';' || l[0] == '#') return true;
        if (l.front() == '[') {
            // Comments are not stripped from headers, so "[aliases] ; mine" fails here.
            if (l.back() != ']') return fail("unterminated section header");
            return begin_section(l.substr(1, l.size() - 2));
        }
        // Splits at the first '=', so a value may hold further ones.
        const size_t eq = l.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        const std::string key = lower_ascii(trim(l.substr(0, eq)));
        // The comment must go while the quotes are still there. For "a ; b" in quotes followed by
        // ; note, the quoted semicolon is kept, the note is cut, and the value becomes a ; b.
        const std::string value = unquote(trim(strip_comment(l.substr(eq + 1))));
        if (key.empty()) return fail("empty key");
        if (section == Section::none) return fail("key outside a section");
        if (!seen.insert(key).second) return fail("'" + key + "' given twice");
        switch (section) {
        case Section::settings:
            if (key != "default") return fail("unknown key '" + key + "'");
            if (value.empty()) return fail("default is empty");
            // Not looked up yet, because the profile may be defined further down; finish does
            // that.
            cfg.default_profile = value;
            return true;
        case Section::aliases:
            // The parse is only a check: the alias keeps the address text as written, under its
            // lower-case key.
            if (!parse_address(value)) return fail("alias '" + key + "' is not an address");
            cfg.aliases[key] = value;
            return true;
        case Section::profile:
            return profile_key(key, value);
        case Section::none:
            break;
        }
        return fail("key outside a section");
    }

    bool fail_file(const std::string &what) {
        error = what;
        return false;
    }

    // Must run after the last line, since url, tls and transport may come in any order within a
    // profile.
    bool finish() {
        for (const auto &p : cfg.profiles) {
            if (p.transport != Transport::smtp) continue;
            const std::string where = "profile '" + p.name + "': ";
            if (p.url.empty()) return fail_file(where + "smtp needs a url");
            const bool smtps = lower_ascii(p.url).rfind("smtps://", 0) == 0;
            if (smtps && p.tls != TlsMode::starttls && p.tls != TlsMode::implicit)
                return fail_file(where + "an smtps:// url always uses TLS");
            if (!smtps && p.tls == TlsMode::implicit)
                return fail_file(where + "implicit TLS needs an smtps:// url");
        }
        if (!cfg.find(cfg.default_profile)) return fail_file("default names no profile: " + cfg.default_profile);
        for (auto &p : cfg.profiles)
            if (p.transport == Transport::smtp && lower_ascii(p.url).rfind("smtps://", 0) == 0)
                p.tls = TlsMode::implicit;
        return true;
    }
};

} // namespace

// The pointer leads into profiles and is good only until that vector changes. Returns null when no
// name matches.
const Profile *Config::find(const std::string &name) const {
    const std::string key = lower_ascii(name);
    for (const auto &p : profiles)
        if (lower_ascii(p.name) == key) return &p;
    return nullptr;
}

bool parse_config(const std::string &text, Config &out, std::string &error) {
    // Old content is dropped even if parsing then fails; after a false result out holds whatever
    // was read up to the error.
    out = Config{};
    out.profiles.push_back(embedded_outbox());
    Parser parser{out, error};
    // A UTF-8 byte-order mark, as editors on Windows write it.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The "<=" lets an empty text, or one ending in a line break, yield a last empty line, which
    // the parser skips.
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!parser.line(line)) return false;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return parser.finish();
}

std::string default_config_path() {
    const std::string dir = sys::config_dir();
    if (dir.empty()) return {};
    return dir + "/batchmail/mapi-profiles.ini";
}

bool load_config(Config &out, std::string &error) {
    std::string path;
    bool must_exist = false;
    if (auto v = sys::env("BATCHMAIL_MAPI_PROFILES"); v && !v->empty()) {
        path = *v;
        // A file named by the environment must exist, while the default file may be missing. An
        // empty variable counts as unset.
        must_exist = true;
    } else {
        path = default_config_path();
    }
    std::string text;
    // With no config directory there is no path to try, which is handled like a missing default
    // file.
    const sys::IoResult r = path.empty() ? sys::IoResult::not_found : sys::read_file(path, text);
    if (r == sys::IoResult::not_found && !must_exist) {
        out = Config{};
        out.profiles.push_back(embedded_outbox());
        return true;
    }
    if (r != sys::IoResult::ok) {
        error = "cannot read the profiles file " + path;
        return false;
    }
    // Exactly 1048576 bytes still pass.
    if (text.size() > kMaxConfigBytes) {
        error = "the profiles file " + path + " is too large";
        return false;
    }
    if (!parse_config(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    out.source = path;
    return true;
}

// The profile's own directory wins, then the environment, then the state directory. A relative
// path in the variable is passed over without an error. An empty result means no place was found,
// and outbox_deliver turns it into a failure.
std::string outbox_directory(const Profile &p) {
    if (!p.directory.empty()) return p.directory;
    if (auto v = sys::env("BATCHMAIL_MAPI_OUTBOX"); v && sys::is_absolute(*v)) return *v;
    const std::string state = sys::state_dir();
    if (state.empty()) return {};
    return state + "/batchmail/outbox";
}

} // namespace mapi
