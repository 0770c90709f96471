// Text handling of the provider: "ANSI" strings to UTF-8, header values
// made safe, addresses checked.
#ifndef MAPI_SRC_TEXT_HPP
#define MAPI_SRC_TEXT_HPP

#include <optional>
#include <string>
#include <string_view>

namespace mapi {

// The text itself when it is valid UTF-8, else its Windows-1252 reading (the
// five unassigned bytes become the C1 controls of the same value).
std::string ansi_to_utf8(std::string_view text);

// A header value (subject, display name, file name) from a caller's string:
// UTF-8, every control character (C0, DEL, C1) replaced by a space, so that
// no caller text can end a header line. Null gives "".
std::string header_text(const char *text);

// The note text: UTF-8 with LF line ends (CR-LF and lone CR become LF; the
// message writer emits CR-LF). Null gives "".
std::string body_text(const char *text);

// An envelope address from a caller's or the profile's string: control
// characters replaced by spaces, surrounding spaces and one "SMTP:" prefix
// (any case) removed, then accepted only as a plain local@domain of
// printable ASCII (dot-atom local part, domain labels of letters, digits
// and '-'). Anything else, including what a replaced control character
// left behind, gives nullopt.
std::optional<std::string> parse_address(std::string_view text);

// True when the text, after an optional "SMTP:" prefix, holds an '@':
// it is meant as an address, not as a name to resolve.
bool looks_like_address(std::string_view text);

// The last component of a path, '/' and '\\' both separating.
std::string last_component(std::string_view path);

std::string lower_ascii(std::string_view text);
std::string trim(std::string_view text);

} // namespace mapi

#endif
