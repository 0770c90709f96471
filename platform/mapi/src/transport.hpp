// The two ways a message leaves the provider. Both return a Simple MAPI
// code and fill `detail` with a diagnostic that never holds a credential.
#ifndef MAPI_SRC_TRANSPORT_HPP
#define MAPI_SRC_TRANSPORT_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "profiles.hpp"

namespace mapi {

struct Credentials {
    std::string user;
    std::string password;
    bool present() const { return !user.empty() && !password.empty(); }
};

// Hands `message` (CR-LF lines, not dot-stuffed) to the profile's SMTP
// server for `recipients`. With credentials the login must succeed over TLS
// (or over plain text when the profile allows it) before any data is sent.
uint32_t smtp_send(const Profile &profile, const Credentials &creds, const std::string &sender,
                   const std::vector<std::string> &recipients, const std::string &message, std::string &detail);

// Delivers `message` into the Maildir `directory` (created with tmp/, new/
// and cur/ when missing): written under tmp/, flushed, moved into new/.
// `file` receives the path of the delivered message.
uint32_t outbox_deliver(const std::string &directory, const std::string &message, std::string &detail,
                        std::string &file);

} // namespace mapi

#endif
