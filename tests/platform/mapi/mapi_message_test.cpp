// The message writer, read back by an independent MIME parser. Built twice:
// against the GMime writer and against the built-in one of builds without
// GMime, with the same expectations.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "message.hpp"
#include "smtp_fixture.hpp"
#include "wire_format.hpp"

namespace {

using mapi::Attachment;
using mapi::MessageParts;
using mapi::Recipient;
using mapi::RecipientKind;

// Builds messages from a table of cases, writes each to a file and compares what the parser reads
// back with the parts that went in. Notes are given with bare LF and expected back with CRLF,
// while attachment bytes must return unchanged. Each case also passes its raw text to the shared
// wire format check.
std::string crlf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        // Input must use bare LF, since a CRLF already present would come out as CR CR LF.
        if (c == '\n') out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

// Gives 512 bytes, including NUL, a lone LF (10) and a lone CR (13), so any text conversion of the
// attachment would change the data.
std::string every_byte_twice() {
    std::string s;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// A failed build is recorded without stopping, as the fatal ASSERT macros cannot be used in a
// function that returns a value. The temporary stream closes at the end of its statement, so the
// file is complete before it is parsed.
gktest::ReceivedMail write_and_parse(const MessageParts &parts, const gktest::TempDir &dir) {
    std::string raw;
    EXPECT_TRUE(mapi::build_message(parts, raw));
    const std::string path = dir / "message.eml";
    std::ofstream(path, std::ios::binary) << raw;
    return gktest::parse_message_file(path);
}

TEST(MapiMessage, ReadBackByAnotherParser) {
    struct Case {
        const char *name;
        MessageParts parts;
        // These are matched as substrings, and an empty one matches any header.
        std::string from, to, cc; // parts the parsed header must hold
    };
    const std::string long_utf8_subject =
        "R\xC3\xA9sultats du traitement par lots \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
        "et une longue suite de mots pour d\xC3\xA9passer une ligne";
    // The d after \xA9 is spelled \x64 because a hex escape takes in every hex digit that follows
    // it.
    const Case cases[] = {
        {"ASCII, no attachment",
         {"", "batch@example.org", {{"", "rcpt@example.org", RecipientKind::to}}, "Batch results for job42",
          " The attached text file was originally named /jobs/r.txt.", {}},
         "batch@example.org", "rcpt@example.org", ""},
        {"UTF-8 everywhere, long lines, trailing spaces",
         {"Serveur \xC3\xA9\x64ition", "batch@example.org",
          {{"J\xC3\xB6rg", "joerg@example.org", RecipientKind::to},
           {"Ops \"night\" \\ team", "ops@example.org", RecipientKind::cc},
           {"Hidden", "hidden@example.org", RecipientKind::bcc}},
          long_utf8_subject,
          "caf\xC3\xA9 \nline with trailing space \n" + std::string(300, 'x') + "\n=3D literal\n.\nend",
          {{"r\xC3\xA9sum\xC3\xA9 \"final\".txt", every_byte_twice()}}},
         "Serveur \xC3\xA9\x64ition", "J\xC3\xB6rg <joerg@example.org>", "\"Ops \\\"night\\\" \\\\ team\" <ops@example.org>"},
        {"empty note and subject, empty attachment, two attachments",
         {"", "batch@example.org", {{"", "rcpt@example.org", RecipientKind::to}}, "", "",
          {{"empty.bin", ""}, {"a\\b;c.txt", "data\r\n.\r\n"}}},
         "batch@example.org", "rcpt@example.org", ""},
        {"note ending in a line break, with an attachment",
         {"", "batch@example.org", {{"", "rcpt@example.org", RecipientKind::to}}, "=?not encoded?=",
          "two lines\nand a break\n", {{"rvqbatch.txt", "x"}}},
         "batch@example.org", "rcpt@example.org", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file name is fixed, so each case gets its own directory.
        gktest::TempDir dir;
        const auto m = write_and_parse(c.parts, dir);
        EXPECT_EQ(m.defects, "");
        EXPECT_EQ(m.subject, c.parts.subject);
        // A message of one part ends with a line end of its own; in a
        // multipart the last one belongs to the boundary.
        const std::string &note = c.parts.body;
        // "end" without attachments would come back as "end" plus CRLF, whereas "and a break\n"
        // with an attachment gains nothing beyond its own converted break.
        const bool final_break = c.parts.attachments.empty() && !note.empty() && note.back() != '\n';
        EXPECT_EQ(m.body, crlf(note) + (final_break ? "\r\n" : ""));
        EXPECT_NE(m.from.find(c.from), std::string::npos) << m.from;
        EXPECT_NE(m.to.find(c.to), std::string::npos) << m.to;
        EXPECT_NE(m.cc.find(c.cc), std::string::npos) << m.cc;
        // Searches the whole raw message, so a bcc address may not appear in the headers or in the
        // plain text of the body.
        EXPECT_EQ(m.raw.find("hidden@"), std::string::npos);
        // Fatal on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(m.attachments.size(), c.parts.attachments.size());
        for (size_t i = 0; i < m.attachments.size(); ++i) {
            EXPECT_EQ(m.attachments[i].name, c.parts.attachments[i].name);
            EXPECT_EQ(m.attachments[i].type, "application/octet-stream");
            // Comparing inside EXPECT_TRUE makes a failure print the index instead of the binary
            // contents.
            EXPECT_TRUE(m.attachments[i].data == c.parts.attachments[i].data) << i;
        }
        expect_wire_format(m.raw);
    }
}

} // namespace
