// The profiles file: what a valid file gives, and the mistakes it refuses
// instead of guessing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "profiles.hpp"

namespace {

// One text packs the accepted syntax together: CRLF and LF line ends, comment and blank lines,
// quoted and bare values, and mixed case in names and values. Each check below depends on one of
// these forms, so keep the form when editing the text.
TEST(MapiProfiles, ValidFile) {
    const std::string text =
        "; mail profiles\r\n"
        "[settings]\n"
        "default = Work\n"
        "\n"
        "[profile work]\n"
        "transport = SMTP\n"
        "url = smtps://mail.example.org:465\n"
        "sender = \"batch@example.org\"\n"
        "auth = required\n"
        "user = jdoe\n"
        "ca_file = /etc/ssl/ca.pem\n"
        "timeout = 15 ; seconds\n"
        "[profile lan]\n"
        "transport = smtp\n"
        "url = smtp://127.0.0.1:2525\n"
        "tls = none\n"
        "allow_plaintext_auth = yes\n"
        "sender = SMTP:lan@example.org\n"
        "[profile outbox]\n"
        "transport = outbox\n"
        "directory = \"/var/spool/a ;b\" # quoted\n"
        "[aliases]\n"
        "JDoe = SMTP:John.Doe@example.org\n";
    mapi::Config cfg;
    std::string error;
    ASSERT_TRUE(mapi::parse_config(text, cfg, error)) << error;
    EXPECT_EQ(cfg.default_profile, "Work");
    ASSERT_EQ(cfg.profiles.size(), 3u); // the outbox section replaced the embedded one

    // Profile names match without regard to case: the section says "work", the default says "Work"
    // and this lookup says "WORK". The default itself keeps the spelling of the file.
    const mapi::Profile *work = cfg.find("WORK");
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->transport, mapi::Transport::smtp);
    EXPECT_EQ(work->url, "smtps://mail.example.org:465");
    EXPECT_EQ(work->tls, mapi::TlsMode::implicit);
    EXPECT_EQ(work->sender, "batch@example.org");
    EXPECT_TRUE(work->auth_required);
    EXPECT_FALSE(work->allow_plaintext_auth);
    EXPECT_EQ(work->user, "jdoe");
    EXPECT_EQ(work->ca_file, "/etc/ssl/ca.pem");
    // The value on that line is "15 ; seconds", so the trailing comment has to be cut off before
    // the number is read.
    EXPECT_EQ(work->timeout_s, 15);

    const mapi::Profile *lan = cfg.find("lan");
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ(lan->tls, mapi::TlsMode::none);
    EXPECT_TRUE(lan->allow_plaintext_auth);
    EXPECT_FALSE(lan->auth_required);
    // The "SMTP:" prefix is dropped from a sender, while the alias checked at the end keeps its
    // prefix.
    EXPECT_EQ(lan->sender, "lan@example.org");

    const mapi::Profile *outbox = cfg.find("outbox");
    ASSERT_NE(outbox, nullptr);
    EXPECT_EQ(outbox->transport, mapi::Transport::outbox);
    // Inside quotes a semicolon is data; the # after the closing quote starts a comment. Cutting
    // at the first ; or # would give a broken path.
    EXPECT_EQ(mapi::outbox_directory(*outbox), "/var/spool/a ;b");

    ASSERT_EQ(cfg.aliases.count("jdoe"), 1u);
    EXPECT_EQ(cfg.aliases.at("jdoe"), "SMTP:John.Doe@example.org");
}

TEST(MapiProfiles, AByteOrderMarkIsSkippedAndAnAtAfterThePathIsNoLogin) {
    mapi::Config cfg;
    std::string error;
    ASSERT_TRUE(mapi::parse_config("\xEF\xBB\xBF[settings]\ndefault = s\n[profile s]\ntransport = smtp\n"
                                   "url = smtp://mail.example.com/helo@name\n",
                                   cfg, error))
        << error;
    ASSERT_NE(cfg.find("s"), nullptr);
    EXPECT_EQ(cfg.default_profile, "s");
}

// An empty text is no error: the config then still names a default profile, and that profile is an
// outbox.
TEST(MapiProfiles, EmptyFileKeepsTheEmbeddedOutbox) {
    mapi::Config cfg;
    std::string error;
    ASSERT_TRUE(mapi::parse_config("", cfg, error)) << error;
    const mapi::Profile *p = cfg.find(cfg.default_profile);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->transport, mapi::Transport::outbox);
}

TEST(MapiProfiles, RefusedFiles) {
    struct Case {
        const char *name;
        const char *text;
        const char *error; // part of the message
    };
    // Some rows need their exact bytes. The bare CR in the injected sender does not end the line
    // for the parser, so the whole value reaches the address check. "10s" starts with a valid
    // number and is still refused.
    const Case cases[] = {
        {"unknown section", "[general]\n", "line 1: unknown section"},
        {"a password is never read from the file", "[profile s]\npassword = x\n", "line 2: unknown key 'password'"},
        {"no equals sign", "[settings]\ndefault\n", "line 2: expected key = value"},
        {"key outside a section", "default = outbox\n", "line 1: key outside a section"},
        {"duplicate key", "[profile s]\ntransport = smtp\ntransport = outbox\n", "line 3: 'transport' given twice"},
        {"duplicate profile", "[profile a]\n[profile A]\n", "line 2: profile 'A' defined twice"},
        {"unterminated header", "[settings\n", "line 1: unterminated section header"},
        {"bad transport", "[profile s]\ntransport = uucp\n", "transport must be smtp or outbox"},
        {"url of another protocol", "[profile s]\nurl = file:///etc/passwd\n", "url must start with smtp://"},
        {"a password in the url", "[profile s]\nurl = smtp://jdoe:pw@mail.example.com:587\n", "line 2: url holds a login"},
        {"a user in the url", "[profile s]\nurl = smtps://jdoe@mail.example.com\n", "line 2: url holds a login"},
        {"sender not an address", "[profile s]\nsender = batch\n", "sender is not an address"},
        {"sender with injection", "[profile s]\nsender = a@example.org\rRCPT TO:<b@example.org>\n",
         "sender is not an address"},
        {"timeout zero", "[profile s]\ntimeout = 0\n", "timeout must be"},
        {"timeout not a number", "[profile s]\ntimeout = 10s\n", "timeout must be"},
        {"relative ca file", "[profile s]\nca_file = ca.pem\n", "ca_file must be an absolute path"},
        {"relative outbox", "[profile s]\ndirectory = outbox\n", "directory must be an absolute path"},
        {"alias not an address", "[aliases]\njdoe = John Doe\n", "alias 'jdoe' is not an address"},
        {"default names nothing", "[settings]\ndefault = nowhere\n", "default names no profile: nowhere"},
        {"smtp without url", "[profile s]\ntransport = smtp\n", "profile 's': smtp needs a url"},
        {"smtps without TLS", "[profile s]\ntransport = smtp\nurl = smtps://h\ntls = none\n",
         "an smtps:// url always uses TLS"},
        {"implicit TLS on smtp://", "[profile s]\ntransport = smtp\nurl = smtp://h\ntls = implicit\n",
         "implicit TLS needs an smtps:// url"},
    };
    for (const auto &c : cases) {
        // The checks in this loop do not stop the test, so one run reports every failing row by
        // its name.
        SCOPED_TRACE(c.name);
        mapi::Config cfg;
        std::string error;
        EXPECT_FALSE(mapi::parse_config(c.text, cfg, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace

namespace {

// The example file in the public header is a valid profiles file.
TEST(MapiProfiles, HeaderExampleParses) {
    std::ifstream in(MAPI_PUBLIC_HEADER);
    ASSERT_TRUE(in) << MAPI_PUBLIC_HEADER;
    std::string text, line;
    bool inside = false;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can only match at the start of the line, which makes
        // this a "starts with" test.
        if (line.rfind(" *   [settings]", 0) == 0) inside = true;
        if (!inside) continue;
        // A bare " *" ends the example. A blank line written that way inside the example would cut
        // the text short there.
        if (line == " *") break;
        // Drops the comment's leading " * ", so " *   [settings]" becomes "  [settings]" and the
        // parser has to accept indented lines. The minimum matters for shorter lines, because
        // substr throws when its start lies past the end.
        text += line.substr(std::min<size_t>(line.size(), 3)) + "\n";
    }
    // Guards against a header whose layout changed: an empty or shortened text could still parse
    // and would hide that the example was not read.
    ASSERT_NE(text.find("[aliases]"), std::string::npos) << text;
    mapi::Config cfg;
    std::string error;
    ASSERT_TRUE(mapi::parse_config(text, cfg, error)) << error << "\n" << text;
    const mapi::Profile *work = cfg.find(cfg.default_profile);
    ASSERT_NE(work, nullptr);
    // These values mirror the example in the header, so a change to the example has to be repeated
    // here.
    EXPECT_EQ(work->url, "smtp://mail.example.com:587");
    EXPECT_EQ(work->sender, "batch@example.com");
    EXPECT_EQ(work->timeout_s, 60);
    EXPECT_EQ(cfg.aliases.at("jdoe"), "John.Doe@example.com");
}

} // namespace
