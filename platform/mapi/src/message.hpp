// The MIME message both transports carry, built once.
#ifndef MAPI_SRC_MESSAGE_HPP
#define MAPI_SRC_MESSAGE_HPP

#include <string>
#include <vector>

namespace mapi {

enum class RecipientKind { to, cc, bcc };

struct Recipient {
    std::string display; // UTF-8 display name, control characters already replaced; may be empty
    std::string address; // checked local@domain
    RecipientKind kind = RecipientKind::to;
};

struct Attachment {
    std::string name; // UTF-8 file name, control characters already replaced
    std::string data; // the file's bytes
};

struct MessageParts {
    std::string from_display;
    std::string from_address;
    std::vector<Recipient> recipients;
    std::string subject; // UTF-8, control characters already replaced
    std::string body;    // UTF-8 with LF line ends
    std::vector<Attachment> attachments;
};

// Serialises the message: Date, Message-ID (in the sender's domain), From,
// To, Cc (never Bcc), Subject (RFC 2047 when not ASCII), MIME-Version; the
// note as text/plain (quoted-printable when it is not plain 7-bit text)
// alone or, with attachments, first of a multipart/mixed whose other parts
// are application/octet-stream in base64 named by Content-Disposition
// (RFC 2231 when not ASCII). Every line ends in CR-LF and every byte is
// 7-bit. False only when GMime fails.
bool build_message(const MessageParts &parts, std::string &out);

} // namespace mapi

#endif
