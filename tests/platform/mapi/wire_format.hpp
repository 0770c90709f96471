// What every message of the mail provider must look like on the wire.
#ifndef GK_TESTS_PLATFORM_WIRE_FORMAT_HPP
#define GK_TESTS_PLATFORM_WIRE_FORMAT_HPP

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// What every message must look like on the wire: 7-bit, CR-LF line ends
// only, lines within the SMTP limit, the standard headers, no Bcc.
inline void expect_wire_format(const std::string &raw) {
    constexpr size_t kMaxLine = 998;
    size_t line = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        ASSERT_TRUE(c != 0 && c < 0x80) << "byte " << i;
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n') << "bare CR at " << i;
        }
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
            line = 0;
        } else {
            ASSERT_LE(++line, kMaxLine + 1);
        }
    }
    std::string head = "\r\n" + raw.substr(0, raw.find("\r\n\r\n") + 2);
    for (char &ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char *h : {"\r\ndate: ", "\r\nmessage-id: <", "\r\nmime-version: 1.0\r\n", "\r\nfrom: ",
                          "\r\nto: ", "\r\nsubject: "})
        EXPECT_NE(head.find(h), std::string::npos) << h;
    EXPECT_EQ(head.find("\r\nbcc:"), std::string::npos);
}

} // namespace

#endif
