// The mail profiles reader on arbitrary text: parse_config either accepts
// and gives a configuration that keeps every rule a logon relies on (the
// default profile exists, smtp profiles have a usable url without a login
// in it, TLS agrees with the url, values in range, names unique), or
// refuses with a message; reading the same text from a file through
// load_config gives the same answer, and the file stays as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz_mailer_support.hpp"
#include "profiles.hpp"
#include "text.hpp"

namespace {

using fuzzmail::check;

std::string g_dir;
std::string g_file;

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

void check_config(const mapi::Config &cfg) {
    check(!cfg.profiles.empty(), "no profile at all");
    check(cfg.find(cfg.default_profile) != nullptr, "the default names no profile");
    std::set<std::string> names;
    for (const auto &p : cfg.profiles) {
        check(!p.name.empty(), "a profile without a name");
        check(names.insert(mapi::lower_ascii(p.name)).second, "two profiles of one name");
        check(cfg.find(p.name) == &p, "find does not give the profile of its name");
        check(p.timeout_s >= 1 && p.timeout_s <= 3600, "a timeout out of range");
        for (char c : p.user)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in a user name");
        if (!p.sender.empty()) check(mapi::parse_address(p.sender).has_value(), "a sender that is no address");
        if (p.transport != mapi::Transport::smtp) continue;
        const std::string url = mapi::lower_ascii(p.url);
        const bool smtps = starts_with(url, "smtps://");
        check(smtps || starts_with(url, "smtp://"), "an smtp profile without an smtp url");
        check(p.url.find_first_of(" \t") == std::string::npos, "a space in a url");
        const size_t from = p.url.find("://") + 3;
        check(p.url.find('@', from) >= p.url.find('/', from), "a login in a url");
        check(smtps ? p.tls == mapi::TlsMode::implicit : p.tls != mapi::TlsMode::implicit,
              "TLS disagrees with the url");
    }
    for (const auto &[alias, address] : cfg.aliases) {
        check(!alias.empty() && alias == mapi::lower_ascii(alias), "an alias key not in lower case");
        check(mapi::parse_address(address).has_value(), "an alias that is no address");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_dir = fuzzmail::make_work_dir("profiles");
    g_file = g_dir + "/mapi-profiles.ini";
    setenv("BATCHMAIL_MAPI_PROFILES", g_file.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    mapi::Config cfg;
    std::string error;
    const bool ok = mapi::parse_config(text, cfg, error);
    if (ok) {
        check_config(cfg);
    } else {
        check(!error.empty(), "a refusal without a message");
    }

    // A file above the reader's limit (1 MiB) is refused unread.
    if (size > (1u << 20)) return 0;
    fuzzmail::write_file(g_file, text);
    mapi::Config loaded;
    std::string load_error;
    const bool load_ok = mapi::load_config(loaded, load_error);
    check(load_ok == ok, "the file and the text are read differently");
    if (ok) {
        check(loaded.source == g_file, "the configuration does not name its file");
        check(loaded.profiles.size() == cfg.profiles.size() && loaded.default_profile == cfg.default_profile &&
                  loaded.aliases == cfg.aliases,
              "the file and the text give different configurations");
    } else {
        check(load_error == g_file + ": " + error, "the file's refusal differs from the text's");
    }
    std::string after;
    check(fuzzmail::read_file(g_file, after) && after == text, "reading the profiles changed their file");
    check(fuzzmail::list_dir(g_dir) == std::set<std::string>{"mapi-profiles.ini"},
          "a file appeared beside the profiles");
    return 0;
}
