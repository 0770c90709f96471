// The MIME writer of the Windows provider (message_plain.cpp), read back by
// Python's email package: every header, the note and each attachment must
// come out as they went in, without a parser complaint.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "message.hpp"
#include "smtp_fixture.hpp"

namespace {

using mapi::Attachment;
using mapi::MessageParts;
using mapi::Recipient;
using mapi::RecipientKind;

// Each message is built, saved to a scratch file and parsed again, and the parsed fields are
// compared with the parts that went in. The raw bytes are handed back beside the parsed mail
// because a leaked Bcc address, a bare LF or an overlong line would not show in the fields. The
// table varies subject, note and attachments, while sender and recipients stay the same.
gktest::ReceivedMail round_trip(const MessageParts &parts, std::string &raw) {
    // EXPECT, since a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(mapi::build_message_plain(parts, raw));
    gktest::TempDir dir;
    const std::string path = dir / "message.eml";
    // Binary mode stops Windows from adding a CR to each LF. The temporary stream closes at the
    // end of this statement, so the file is complete before it is parsed.
    std::ofstream(path, std::ios::binary) << raw;
    return gktest::parse_message_file(path);
}

// Meant for text with LF line ends only: "a\nb" becomes "a\r\nb", but an existing CR-LF would gain
// a second CR.
std::string crlf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(MessagePlain, EveryPartReadsBackAsWritten) {
    std::string all_bytes;
    for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
    // Too long for a single encoded word, so the pieces must join again without a lost or added
    // blank.
    const std::string long_utf8_subject = "R\xC3\xA9sultats du lot \xE2\x9C\x93 " + std::string(80, 'x') + " \xC3\xA9t\xC3\xA9";
    struct Case {
        const char *name;
        std::string subject, body;
        std::vector<Attachment> files;
    } cases[] = {
        {"ascii, no attachment", "Batch results for nightly", "line 1\nline 2\n", {}},
        {"long ascii subject", std::string(120, 's'), "x", {}},
        {"utf-8 subject and note", long_utf8_subject, "caf\xC3\xA9 = " + std::string(200, 'q') + " \n.dot\n", {}},
        {"binary attachment", "s", "note", {{"rvqbatch.txt", all_bytes}}},
        {"two attachments, utf-8 name", "s", "", {{"r\xC3\xA9sum\xC3\xA9 1.txt", "a\r\nb\r\n"}, {"empty.bin", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageParts parts;
        // The quotes inside the name must be escaped in the From header, as the expected value
        // below shows.
        parts.from_display = "Batch \"Server\"";
        parts.from_address = "batch@example.com";
        parts.recipients = {{"Ops", "ops@example.org", RecipientKind::to},
                            {"", "cc@example.org", RecipientKind::cc},
                            {"", "hidden@example.org", RecipientKind::bcc}};
        parts.subject = c.subject;
        parts.body = c.body;
        parts.attachments = c.files;
        std::string raw;
        const gktest::ReceivedMail m = round_trip(parts, raw);
        EXPECT_EQ(m.defects, "");
        EXPECT_EQ(m.subject, c.subject);
        EXPECT_EQ(m.from, "\"Batch \\\"Server\\\"\" <batch@example.com>");
        EXPECT_EQ(m.to, "Ops <ops@example.org>");
        EXPECT_EQ(m.cc, "cc@example.org");
        EXPECT_EQ(raw.find("hidden@"), std::string::npos) << "a Bcc recipient appears in the message";
        const std::string want_body = crlf(c.body) + (c.body.empty() || c.body.back() == '\n' ? "" : "\r\n");
        EXPECT_EQ(m.body, want_body);
        ASSERT_EQ(m.attachments.size(), c.files.size());
        for (size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(m.attachments[i].name, c.files[i].name);
            EXPECT_EQ(m.attachments[i].type, "application/octet-stream");
            EXPECT_EQ(m.attachments[i].data, c.files[i].data);
        }
        // Every line ends in CR-LF, is 7-bit and no longer than 998 bytes.
        size_t line = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Without the cast, a signed char above 0x7F would be negative and pass.
            ASSERT_LT(static_cast<unsigned char>(raw[i]), 0x80u) << "at byte " << i;
            if (raw[i] == '\n') {
                ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at byte " << i;
                line = 0;
            } else {
                // The CR is counted too, which leaves at most 997 bytes before it.
                ASSERT_LE(++line, 998u);
            }
        }
    }
}

} // namespace
