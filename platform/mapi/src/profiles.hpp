// Mail profiles: the INI file that names them, the embedded outbox
// profile, and what a logon resolves to.
#ifndef MAPI_SRC_PROFILES_HPP
#define MAPI_SRC_PROFILES_HPP

#include <map>
#include <string>
#include <vector>

namespace mapi {

enum class Transport { smtp, outbox };
enum class TlsMode { starttls, implicit, none };

struct Profile {
    std::string name;
    Transport transport = Transport::outbox;
    std::string sender;             // envelope and From address; may be empty
    // smtp
    std::string url;                // smtp://host[:port][/helo] or smtps://...
    TlsMode tls = TlsMode::starttls;
    std::string ca_file;
    bool auth_required = false;
    bool allow_plaintext_auth = false;
    std::string user;               // AUTH user when it is not the login name
    long timeout_s = 60;
    // outbox
    std::string directory;          // empty: the default outbox directory
};

struct Config {
    std::vector<Profile> profiles;
    std::string default_profile = "outbox";
    std::map<std::string, std::string> aliases; // lower-case name -> address text
    std::string source;                         // the file read; empty for the embedded outbox alone
    const Profile *find(const std::string &name) const; // case-insensitive
};

// Parses the text of a profiles file into `out` (which starts with the
// embedded outbox profile). False with a message naming the line for
// unknown sections or keys, malformed lines, duplicate keys, bad values,
// and a `default` that names no profile.
bool parse_config(const std::string &text, Config &out, std::string &error);

// The configuration of this process: the file named by
// BATCHMAIL_MAPI_PROFILES (which must exist), else the default file when it
// exists, else the embedded outbox alone.
bool load_config(Config &out, std::string &error);

// The default file: <config dir>/batchmail/mapi-profiles.ini.
std::string default_config_path();

// The directory an outbox profile delivers into: its `directory`, else
// BATCHMAIL_MAPI_OUTBOX, else <state dir>/batchmail/outbox. Empty when
// none can be found.
std::string outbox_directory(const Profile &p);

} // namespace mapi

#endif
