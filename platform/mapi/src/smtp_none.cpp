// The SMTP transport of builds without libcurl: profiles that name it are
// refused at send time, the outbox still works.
#include "mapi/simple_mapi.h"
#include "transport.hpp"

namespace mapi {

uint32_t smtp_send(const Profile &, const Credentials &, const std::string &, const std::vector<std::string> &,
                   const std::string &, std::string &detail) {
    detail = "smtp: this build has no SMTP transport";
    return MAPI_E_NOT_SUPPORTED;
}

} // namespace mapi
