// The provider's text handling: addresses accepted only when plain, header
// values that cannot break a header line, "ANSI" to UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text.hpp"

namespace {

// Fixed inputs go through the four mapi text functions and the whole result is compared, so a
// partly cleaned string fails as surely as an untouched one. The functions treat bad input in two
// ways: an address is refused outright, while header and body text are repaired and returned. No
// state passes between the tests, and they can run in any order.
TEST(MapiText, ParseAddress) {
    struct Case {
        const char *name;
        std::string in;
        // An empty optional means refused. Comparing optionals checks both presence and value, so
        // a stripped prefix or blank must be gone from the result.
        std::optional<std::string> out;
    };
    const Case cases[] = {
        {"plain", "jdoe@example.org", "jdoe@example.org"},
        {"smtp prefix", "SMTP:jdoe@example.org", "jdoe@example.org"},
        {"smtp prefix, any case, spaces", "  smtp: jdoe@example.org ", "jdoe@example.org"},
        {"dot-atom with tag", "first.last+tag@mail.example.org", "first.last+tag@mail.example.org"},
        {"single-label domain", "root@localhost", "root@localhost"},
        {"crlf injection", "a@example.org\r\nRCPT TO:<b@example.org>", std::nullopt},
        {"nul-free control inside", "a@exa\tmple.org", std::nullopt},
        {"angle brackets", "<a@example.org>", std::nullopt},
        {"display form", "Jo <a@example.org>", std::nullopt},
        {"space in local part", "a b@example.org", std::nullopt},
        {"two at signs", "a@b@example.org", std::nullopt},
        {"no at sign", "jdoe", std::nullopt},
        {"empty", "", std::nullopt},
        {"prefix only", "SMTP:", std::nullopt},
        {"empty local part", "@example.org", std::nullopt},
        {"leading dot", ".a@example.org", std::nullopt},
        {"double dot", "a..b@example.org", std::nullopt},
        {"empty domain label", "a@example..org", std::nullopt},
        {"hyphen at label edge", "a@-example.org", std::nullopt},
        {"non-ASCII", "j\xC3\xB6rg@example.org", std::nullopt},
        {"local part of 64", std::string(64, 'a') + "@example.org", std::string(64, 'a') + "@example.org"},
        {"local part of 65", std::string(65, 'a') + "@example.org", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapi::parse_address(c.in), c.out);
    }
}

// One control character becomes one space: CR-LF leaves two spaces, while the two-byte sequence C2
// 85 is one character and leaves one. A string that is not valid UTF-8 is read as Windows-1252
// instead, which is why C0 AF turns into two letters.
TEST(MapiText, HeaderTextHasNoControlCharacters) {
    struct Case {
        const char *name;
        // A raw pointer, unlike std::string, lets the first row pass null.
        const char *in;
        std::string out;
    };
    // Literals such as "\x7F" "c" are split because a hex escape takes in each hex digit that
    // follows it; unsplit, the c would become part of the escape.
    const Case cases[] = {
        {"null", nullptr, ""},
        {"header injection", "Results\r\nBcc: evil@example.org", "Results  Bcc: evil@example.org"},
        {"tab and DEL", "a\tb\x7F" "c", "a b c"},
        {"UTF-8 kept", "R\xC3\xA9sultat \xE2\x82\xAC", "R\xC3\xA9sultat \xE2\x82\xAC"},
        {"UTF-8 C1 control", "a\xC2\x85" "b", "a b"},
        {"Windows-1252", "R\xE9sultat \x80 \x93x\x94", "R\xC3\xA9sultat \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"Windows-1252 unassigned byte", "a\x81" "b", "a b"},
        {"overlong UTF-8 read as Windows-1252", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapi::header_text(c.in), c.out);
    }
}

TEST(MapiText, BodyTextLineEnds) {
    // CR-LF, a lone CR and a lone LF each count as one line end, so the final "\n\r\n" yields two.
    EXPECT_EQ(mapi::body_text("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
    // The tab survives here, whereas header_text turns it into a space.
    EXPECT_EQ(mapi::body_text("caf\xE9\tx"), "caf\xC3\xA9\tx");
    EXPECT_EQ(mapi::body_text(nullptr), "");
}

TEST(MapiText, LastComponent) {
    EXPECT_EQ(mapi::last_component("C:\\TEMP\\rvqbatch.txt"), "rvqbatch.txt");
    // Both separators count and the last one wins, here the slash after b.
    EXPECT_EQ(mapi::last_component("/tmp/a\\b/c.txt"), "c.txt");
    EXPECT_EQ(mapi::last_component("plain"), "plain");
    EXPECT_EQ(mapi::last_component("dir/"), "");
}

} // namespace
