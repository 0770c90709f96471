// The Simple MAPI provider against a real SMTP server on 127.0.0.1 and a
// real Maildir outbox: what arrives is parsed back by an independent MIME
// parser (Python's email package, in the server fixture).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "mapi/simple_mapi.h"
#include "smtp_fixture.hpp"
#include "wire_format.hpp"

namespace fs = std::filesystem;
using gktest::ReceivedMail;
using gktest::SmtpServerConfig;
using gktest::SmtpTestServer;

namespace {

// The password is an unusual string because a later test searches output and files for it, where a
// common word could match by chance.
constexpr char kPassword[] = "pw-9f3Kq7Zx";
constexpr char kUser[] = "jdoe";
constexpr char kSender[] = "batch@example.org";
constexpr char kRecipient[] = "rcpt@example.org";

// Sets environment variables for one test and puts the old values back.
class Env {
public:
    // A variable that did not exist before is removed again, not set to an empty string, since a
    // program can tell the two apart.
    ~Env() {
        for (const auto &[name, old] : saved_) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void set(const std::string &name, const std::string &value) {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string &name) {
        remember(name);
        unsetenv(name.c_str());
    }

private:
    void remember(const std::string &name) {
        // Only the first change of a name is recorded. Tests that write the profiles file twice
        // set the same variable twice, and the second call would otherwise save the test's own
        // value as the old one.
        if (saved_.count(name)) return;
        // The value is copied at once, because the pointer from getenv may become invalid at the
        // next setenv.
        const char *v = std::getenv(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// A message as batchmail fills it: one recipient by name, one attachment.
struct Mail {
    std::string subject = "Batch results for job42";
    // The leading space is part of the data: the received body is compared with this text exactly,
    // so it must not be trimmed on the way.
    std::string note = " The attached text file was originally named /jobs/result.txt. "
                       "This message was produced by the RVQ mail utility.";
    std::string recipient = kRecipient;
    // When unset, the descriptor carries a null address and the provider has only the name to work
    // with, either a plain address or an alias.
    std::optional<std::string> address;
    ULONG recip_class = MAPI_TO;
    std::optional<std::string> path; // attachment file; none when unset
    // A Windows path, of which the receiver should see only the last part, "rvqbatch.txt".
    std::string file_name = "C:\\TEMP\\rvqbatch.txt";
};

// Takes the mail by value because the MAPI structures hold non-const pointers. They point into
// this copy and into the locals below, which all live until the call returns.
ULONG send_mail(LHANDLE session, Mail m) {
    MapiRecipDesc recip{0, m.recip_class, m.recipient.data(), m.address ? m.address->data() : nullptr, 0, nullptr};
    MapiFileDesc file{0, 0, 0, m.path ? m.path->data() : nullptr, m.file_name.data(), nullptr};
    // The originator is null here, so the sender comes from the profile. Without a path the file
    // count is 0, although the pointer to the descriptor is still passed.
    MapiMessage msg{0, m.subject.data(), m.note.data(), nullptr, nullptr, nullptr, 0, nullptr,
                    1, &recip, m.path ? 1u : 0u, &file};
    return MAPISendMail(session, 0, &msg, 0, 0);
}

// Bytes a careless transport would damage: NUL, bare CR and LF, lines that
// are a single dot, every byte value, no final line end.
std::string tricky_bytes() {
    std::string s = "first line\r\n.\r\n..two dots\r\nbare\rcr\nlf\n";
    // Appended on its own because a NUL inside a literal would end the string given to the +=
    // operator.
    s.push_back('\0');
    s += "after nul\r\n.";
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    s += "\r\n.\r\nlast";
    return s;
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty string matches at every
// position.
std::string replace_all(std::string s, const std::string &from, const std::string &to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// Replaces the value of the header line that starts with "\r\n" + name.
std::string mask_header(std::string raw, const std::string &name) {
    // Works on the first match and replaces up to the next CRLF. In "\r\nDate: Mon\r\n" with the
    // name "Date: " the match is at 0, the value starts at 0 + 2 + 6 = 8, and "Mon" becomes "X".
    // The match is case-sensitive, and a missing header leaves the text as it was.
    const size_t at = raw.find("\r\n" + name);
    if (at != std::string::npos) {
        const size_t value = at + 2 + name.size();
        raw.replace(value, raw.find("\r\n", value) - value, "X");
    }
    return raw;
}

// Opening the stream empties an existing file, which lets a test overwrite its profiles or its
// attachment with new content.
void write_file(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

class MapiSend : public testing::Test {
protected:
    // Gives each test an empty home and removes the variables that steer the provider, so the
    // settings of whoever runs the tests cannot change a result. Tests then set only what they
    // need.
    void SetUp() override {
        ASSERT_FALSE(home_.path().empty());
        env_.set("HOME", home_.path());
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "BATCHMAIL_MAPI_OUTBOX", "BATCHMAIL_MAPI_DEBUG",
                              "BATCHMAIL_MAPI_PROFILES"})
            env_.unset(v);
        attachment_ = home_ / "result.txt";
        write_file(attachment_, tricky_bytes());
    }

    // Has to run before the logon that should see the text. One test rewrites the file between two
    // logons and expects the second to follow the new content, so the provider must not keep an
    // earlier reading.
    void profiles(const std::string &text) {
        write_file(home_ / "profiles.ini", text);
        env_.set("BATCHMAIL_MAPI_PROFILES", home_ / "profiles.ini");
    }

    // A default SMTP profile for `server`, with extra lines.
    void smtp_profile(const SmtpTestServer &server, const std::string &extra = "") {
        std::string text = "[settings]\ndefault = test\n[profile test]\ntransport = smtp\n";
        text += "url = " + server.url() + "\nsender = " + kSender + "\n";
        if (!server.ca_file().empty()) text += "ca_file = " + server.ca_file() + "\n";
        // The extra text comes right after the keys of [profile test], so it can add keys to that
        // profile or open a section of its own. The aliases stay last, because keys placed after
        // them would be read as aliases. The alias "ops" serves the recipient test.
        profiles(text + extra + "[aliases]\nops = SMTP:ops@example.org\n");
    }

    Mail mail_with_attachment() const {
        Mail m;
        m.path = attachment_;
        return m;
    }

    // A null name asks for the shared session with no flags; any name asks for a new session. The
    // name may be a user for the default profile or, as with "box" further down, the name of a
    // profile. The casts are needed because the MAPI signature takes non-const strings.
    ULONG logon(const char *name, const char *password, LHANDLE &h) {
        return MAPILogon(0, const_cast<char *>(name), const_cast<char *>(password), name ? MAPI_NEW_SESSION : 0, 0,
                         &h);
    }

    // Declared before env_, so it is destroyed after it: the variables get their old values back
    // while the directory they named still has its owner.
    gktest::TempDir home_;
    Env env_;
    std::string attachment_;
};

// Compares a parsed message with what was sent. The sender is searched as a part of the From
// header, which may also hold a display name; the outbox test passes just "@" because it cannot
// know the local user and host.
void expect_batch_mail(const ReceivedMail &m, const Mail &sent, const std::string &attachment,
                       const std::string &from = kSender) {
    EXPECT_EQ(m.defects, "");
    EXPECT_EQ(m.subject, sent.subject);
    EXPECT_EQ(m.body, sent.note);
    EXPECT_NE(m.from.find(from), std::string::npos) << m.from;
    // Stops this helper before it indexes an empty list, but only the helper: the calling test
    // goes on.
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].name, "rvqbatch.txt");
    EXPECT_EQ(m.attachments[0].data, attachment);
    expect_wire_format(m.raw);
}

TEST_F(MapiSend, PlainSmtpToLoopbackThroughTheSharedSession) {
    SmtpTestServer server;
    ASSERT_TRUE(server.running()) << server.error();
    smtp_profile(server, "tls = none\n");
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
    const Mail m = mail_with_attachment();
    EXPECT_EQ(send_mail(h, m), SUCCESS_SUCCESS);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mail_from, kSender);
    EXPECT_EQ(got[0].rcpt_to, std::vector<std::string>{kRecipient});
    // An empty user shows that the shared session sent its mail without logging in.
    EXPECT_EQ(got[0].auth_user, "");
    EXPECT_NE(got[0].to.find(kRecipient), std::string::npos);
    expect_batch_mail(got[0], m, tricky_bytes());
}

TEST_F(MapiSend, LoginOverTls) {
    struct Case {
        const char *name;
        SmtpServerConfig server;
        const char *profile;
    };
    const Case cases[] = {
        {"STARTTLS", {.auth_user = kUser, .auth_password = kPassword, .starttls = true, .require_starttls = true},
         "tls = starttls\nauth = required\n"},
        {"implicit TLS", {.auth_user = kUser, .auth_password = kPassword, .implicit_tls = true}, "auth = required\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row keeps the count of received mails at one.
        SmtpTestServer server(c.server);
        ASSERT_TRUE(server.running()) << server.error();
        smtp_profile(server, c.profile);
        LHANDLE h = 0;
        // The profile needs a login: the shared session is refused, so a
        // caller falls back to its own login.
        EXPECT_EQ(logon(nullptr, nullptr, h), MAPI_E_LOGIN_FAILURE);
        // The refused logon above must not spoil this one, which uses the same profile and now
        // brings the user and password.
        ASSERT_EQ(logon(kUser, kPassword, h), SUCCESS_SUCCESS);
        const Mail m = mail_with_attachment();
        EXPECT_EQ(send_mail(h, m), SUCCESS_SUCCESS);
        EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);
        const auto got = server.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].auth_user, kUser);
        EXPECT_TRUE(got[0].tls);
        expect_batch_mail(got[0], m, tricky_bytes());
    }
}

// Every failure leaves nothing at the server and says why in its code.
TEST_F(MapiSend, FailuresDeliverNothing) {
    struct Case {
        const char *name;
        SmtpServerConfig server;
        const char *profile;
        const char *login; // null: the shared session
        const char *password;
        Mail mail;
        ULONG expected;
    };
    // Shared by the rows that need a server with STARTTLS and a login. A profile text of "" in the
    // table leaves out the tls key, and the row for a server without STARTTLS shows that the
    // client then insists on it.
    const SmtpServerConfig tls_auth{.auth_user = kUser, .auth_password = kPassword, .starttls = true};
    Mail refused;
    refused.recipient = "nobody@example.org";
    Mail missing;
    missing.path = "/nonexistent/dir/result.txt";
    Mail directory;
    // A path that exists but is no regular file, to be reported like a missing attachment.
    directory.path = "/";
    Mail unknown_name;
    unknown_name.recipient = "John Doe";
    Mail injected;
    injected.recipient = "rcpt@example.org\r\nRCPT TO:<evil@example.org>";
    Mail injected_address;
    injected_address.address = "SMTP:rcpt@example.org>\r\nRCPT TO:<evil@example.org";
    Mail empty_name;
    empty_name.recipient = "";
    Mail bad_class;
    // MAPI_ORIG marks the sender of a message, so it is no valid class in the recipient list.
    bad_class.recip_class = MAPI_ORIG;
    const Case cases[] = {
        {"wrong password", tls_auth, "", kUser, "wrong", {}, MAPI_E_LOGIN_FAILURE},
        {"server demands a login the session lacks", tls_auth, "", nullptr, nullptr, {}, MAPI_E_LOGIN_FAILURE},
        {"password given, server offers no AUTH", {.starttls = true}, "", kUser, kPassword, {},
         MAPI_E_LOGIN_FAILURE},
        {"client requires STARTTLS, server lacks it", {}, "", nullptr, nullptr, {}, MAPI_E_FAILURE},
        {"recipient refused", {.refuse = {"nobody@example.org"}}, "tls = none\n", nullptr, nullptr, refused,
         MAPI_E_UNKNOWN_RECIPIENT},
        {"data refused", {.refuse_data = true}, "tls = none\n", nullptr, nullptr, {}, MAPI_E_FAILURE},
        {"missing attachment", {}, "tls = none\n", nullptr, nullptr, missing, MAPI_E_ATTACHMENT_NOT_FOUND},
        {"attachment is a directory", {}, "tls = none\n", nullptr, nullptr, directory, MAPI_E_ATTACHMENT_NOT_FOUND},
        {"name that is no alias", {}, "tls = none\n", nullptr, nullptr, unknown_name, MAPI_E_UNKNOWN_RECIPIENT},
        {"injected recipient name", {}, "tls = none\n", nullptr, nullptr, injected, MAPI_E_UNKNOWN_RECIPIENT},
        {"injected recipient address", {}, "tls = none\n", nullptr, nullptr, injected_address,
         MAPI_E_UNKNOWN_RECIPIENT},
        {"empty recipient", {}, "tls = none\n", nullptr, nullptr, empty_name, MAPI_E_UNKNOWN_RECIPIENT},
        {"originator class as recipient", {}, "tls = none\n", nullptr, nullptr, bad_class, MAPI_E_BAD_RECIPTYPE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.server);
        ASSERT_TRUE(server.running()) << server.error();
        smtp_profile(server, c.profile);
        LHANDLE h = 0;
        // The logon succeeds in every row, even with a wrong password, because that only shows
        // once the server is asked. The expected code therefore always comes from the send.
        ASSERT_EQ(logon(c.login, c.password, h), SUCCESS_SUCCESS);
        EXPECT_EQ(send_mail(h, c.mail), c.expected);
        // A failed send leaves the session open, so it still has to be closed, and closing it
        // succeeds.
        EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);
        EXPECT_TRUE(server.received().empty());
    }
}

TEST_F(MapiSend, ServerDown) {
    // Written out by hand because smtp_profile needs a running server to take the url from. Here
    // the url points to a port where nobody listens, and the send has to report a network failure,
    // not the general one.
    profiles(std::string("[settings]\ndefault = t\n[profile t]\ntransport = smtp\ntls = none\nsender = ") + kSender +
             "\nurl = smtp://127.0.0.1:" + std::to_string(gktest::unused_port()) + "\n");
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
    EXPECT_EQ(send_mail(h, mail_with_attachment()), MAPI_E_NETWORK_FAILURE);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);
}

TEST_F(MapiSend, PasswordWithoutTlsOnlyWhenTheProfileAllowsIt) {
    // This server would accept a password without TLS, so the refusal below can only come from the
    // client and its profile.
    SmtpTestServer server({.auth_user = kUser, .auth_password = kPassword, .auth_plaintext = true});
    ASSERT_TRUE(server.running()) << server.error();
    smtp_profile(server, "tls = none\n");
    LHANDLE h = 0;
    // Refused at the logon already, before any mail exists, so the password has no chance to go
    // over the unencrypted connection.
    EXPECT_EQ(logon(kUser, kPassword, h), MAPI_E_LOGIN_FAILURE);

    smtp_profile(server, "tls = none\nallow_plaintext_auth = yes\n");
    ASSERT_EQ(logon(kUser, kPassword, h), SUCCESS_SUCCESS);
    EXPECT_EQ(send_mail(h, Mail{}), SUCCESS_SUCCESS);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);
    const auto got = server.received();
    // Counts the mails of both halves of the test: the refused logon added none.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].auth_user, kUser);
    EXPECT_FALSE(got[0].tls);
}

// Subject, names and attachment names pass as text, never as header lines;
// Windows-1252 arrives as the same characters; names resolve through the
// aliases; Bcc stays out of the headers.
TEST_F(MapiSend, HeadersAndRecipients) {
    SmtpTestServer server;
    ASSERT_TRUE(server.running()) << server.error();
    smtp_profile(server, "tls = none\n");
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);

    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so it shows
    // which table the conversion uses. CR and LF each become one space, which is why the expected
    // subject has two spaces before "Bcc:".
    std::string subject = "R\xE9sultat \x80 5\r\nBcc: evil@example.org";
    // Mixes a bare LF with a line that is a single dot. The LF has to arrive as CRLF, and the dot
    // must neither end the SMTP data nor arrive doubled.
    std::string note = "line one\nline two\r\n.\r\nend";
    std::string file_name = "C:\\TEMP\\r\xE9sum\xE9\r\n.txt";
    std::string path = attachment_;
    // Resolves through the alias "ops" that smtp_profile writes, so the alias lookup has to ignore
    // case.
    std::string ops = "Ops";
    std::string cc_name = "Carl\r\nX-Injected: 1";
    std::string cc_addr = "SMTP:carl@example.org";
    std::string bcc = "hidden@example.org";
    std::string orig = "Batch\nServer";
    MapiRecipDesc recips[] = {
        {0, MAPI_TO, ops.data(), nullptr, 0, nullptr},
        {0, MAPI_CC, cc_name.data(), cc_addr.data(), 0, nullptr},
        {0, MAPI_BCC, bcc.data(), nullptr, 0, nullptr},
        {0, MAPI_TO, ops.data(), nullptr, 0, nullptr}, // twice: one envelope recipient
    };
    // Only a name and no address: the name should show in the From header, with its line feed
    // turned into a space.
    MapiRecipDesc originator{0, MAPI_ORIG, orig.data(), nullptr, 0, nullptr};
    MapiFileDesc file{0, 0, 0, path.data(), file_name.data(), nullptr};
    MapiMessage msg{0, subject.data(), note.data(), nullptr, nullptr, nullptr, 0, &originator, 4, recips, 1, &file};
    ASSERT_EQ(MAPISendMail(h, 0, &msg, 0, 0), SUCCESS_SUCCESS);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    const ReceivedMail &m = got[0];
    EXPECT_EQ(m.defects, "");
    // Envelope recipients keep the order of the array, and the second "Ops" adds nothing. The Bcc
    // recipient has to be here, since the envelope is the only place that carries it.
    EXPECT_EQ(m.rcpt_to, (std::vector<std::string>{"ops@example.org", "carl@example.org", "hidden@example.org"}));
    EXPECT_EQ(m.subject, "R\xC3\xA9sultat \xE2\x82\xAC 5  Bcc: evil@example.org");
    EXPECT_EQ(m.body, "line one\r\nline two\r\n.\r\nend");
    EXPECT_NE(m.to.find("ops@example.org"), std::string::npos) << m.to;
    EXPECT_NE(m.cc.find("carl@example.org"), std::string::npos) << m.cc;
    EXPECT_NE(m.from.find("Batch Server"), std::string::npos) << m.from;
    EXPECT_EQ(m.raw.find("hidden@"), std::string::npos);
    // The search includes the line end before the name because the text itself may stay as part of
    // the Cc name; only a header line of its own would be wrong. The Bcc check below works the
    // same way, as the subject does contain "Bcc:".
    EXPECT_EQ(m.raw.find("\r\nX-Injected:"), std::string::npos);
    EXPECT_EQ(m.raw.find("\r\nBcc:"), std::string::npos);
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].name, "r\xC3\xA9sum\xC3\xA9  .txt");
    EXPECT_EQ(m.attachments[0].data, tricky_bytes());
    expect_wire_format(m.raw);
}

TEST_F(MapiSend, LargeAttachment) {
    SmtpTestServer server;
    ASSERT_TRUE(server.running()) << server.error();
    smtp_profile(server, "tls = none\n");
    std::string big;
    // 3 << 20 is 3145728 bytes, or 3 MiB.
    constexpr size_t kBytes = 3 << 20;
    big.reserve(kBytes);
    uint32_t x = 12345;
    while (big.size() < kBytes) {
        // A fixed seed gives the same bytes in every run, so a failure can be repeated. The
        // unsigned arithmetic wraps at 32 bits by definition, and the top byte is taken because
        // the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        big.push_back(static_cast<char>(x >> 24));
    }
    write_file(attachment_, big);
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
    EXPECT_EQ(send_mail(h, mail_with_attachment()), SUCCESS_SUCCESS);
    MAPILogoff(h, 0, 0, 0);
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].attachments.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(got[0].attachments[0].data == big);
}

// The error code keeps a directory that does not exist from throwing; the result is then an empty
// list. The order of the entries is unspecified, so callers check the count before they use the
// first one.
std::vector<fs::path> files_in(const fs::path &dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    return out;
}

// With no profiles file and an empty home, the shared session delivers into
// the default outbox, created on the way.
TEST_F(MapiSend, OutboxDefaultOnAnEmptyHome) {
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
    const Mail m = mail_with_attachment();
    ASSERT_EQ(send_mail(h, m), SUCCESS_SUCCESS);
    EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);

    // Without a state home variable the outbox lies below .local/state in the home directory.
    const fs::path box = fs::path(home_.path()) / ".local/state/batchmail/outbox";
    // Maildir delivery writes a file in tmp and moves it to new when complete, so a file left here
    // would be an unfinished delivery.
    EXPECT_TRUE(files_in(box / "tmp").empty());
    EXPECT_TRUE(fs::is_directory(box / "cur"));
    const auto delivered = files_in(box / "new");
    ASSERT_EQ(delivered.size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(delivered[0].c_str(), &st), 0);
    // The mask drops the file type bits. Only the owner may read or write the mail.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const ReceivedMail parsed = gktest::parse_message_file(delivered[0].string());
    expect_batch_mail(parsed, m, tricky_bytes(), "@"); // the local user at this host
    EXPECT_NE(parsed.to.find(kRecipient), std::string::npos);
}

TEST_F(MapiSend, OutboxDirectorySettings) {
    struct Case {
        const char *name;
        // Together the rows fix an order: the directory in a profile wins over the outbox
        // variable, which wins over the state home. In the profile texts "@" stands for the home
        // directory, as it is not known before the test runs.
        std::map<std::string, std::string> env; // values relative to the home, "" for none
        std::string profile;
        std::string expected; // relative to the home
    };
    const Case cases[] = {
        {"state home", {{"XDG_STATE_HOME", "state"}}, "", "state/batchmail/outbox"},
        {"outbox variable", {{"BATCHMAIL_MAPI_OUTBOX", "box"}, {"XDG_STATE_HOME", "state"}}, "", "box"},
        {"profile directory", {{"BATCHMAIL_MAPI_OUTBOX", "box"}}, "[profile outbox]\ndirectory = @/dir\n", "dir"},
        {"profile file under the configuration home", {{"XDG_CONFIG_HOME", "conf"}},
         "[settings]\ndefault = o\n[profile o]\ntransport = outbox\ndirectory = @/from-conf\n", "from-conf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gktest::TempDir home;
        // Lives for one row, so the variables of a row are undone before the next row starts. It
        // hides the fixture's env_ only inside the loop.
        Env env;
        env.set("HOME", home.path());
        for (const auto &[k, v] : c.env) env.set(k, home / v);
        if (!c.profile.empty()) {
            const std::string text = replace_all(c.profile, "@", home.path());
            // This row tests the default place of the profiles file, so the text goes below the
            // configuration home and the variable naming a file stays unset, as SetUp left it.
            // With the variable set, the row would not show that the default place is searched.
            if (c.env.count("XDG_CONFIG_HOME")) {
                fs::create_directories(home / "conf/batchmail");
                write_file(home / "conf/batchmail/mapi-profiles.ini", text);
            } else {
                write_file(home / "p.ini", text);
                env.set("BATCHMAIL_MAPI_PROFILES", home / "p.ini");
            }
        }
        LHANDLE h = 0;
        ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
        EXPECT_EQ(send_mail(h, Mail{}), SUCCESS_SUCCESS);
        EXPECT_EQ(MAPILogoff(h, 0, 0, 0), SUCCESS_SUCCESS);
        EXPECT_EQ(files_in(fs::path(home / c.expected) / "new").size(), 1u);
    }
}

// Built once: the outbox copy and the SMTP copy differ only in the values
// unique to each message.
TEST_F(MapiSend, BothTransportsCarryTheSameMessage) {
    SmtpTestServer server;
    ASSERT_TRUE(server.running()) << server.error();
    const Mail m = mail_with_attachment();
    // Boundary, Date and Message-ID are unique to each message.
    auto masked = [](std::string raw) {
        // The boundary is cut from its header and replaced everywhere, since it returns in the
        // delimiter lines between the parts. The 10 skips the length of boundary=" and the value
        // runs to the next quote.
        const size_t b = raw.find("boundary=\"");
        if (b != std::string::npos)
            raw = replace_all(raw, raw.substr(b + 10, raw.find('"', b + 10) - b - 10), "B");
        // The CRLF put in front lets a header on the very first line match too. Message-ID appears
        // in two spellings because the search minds the case.
        return mask_header(mask_header(mask_header("\r\n" + raw, "Date: "), "Message-Id: "), "Message-ID: ");
    };

    // The extra text opens a second profile behind the default one. Its sender is the same, or the
    // From headers would differ. The / binds tighter than the +, so the path is joined before the
    // strings are.
    smtp_profile(server, "tls = none\n[profile box]\ntransport = outbox\ndirectory = " + home_ / "box" +
                             "\nsender = " + kSender + "\n");
    LHANDLE h = 0;
    ASSERT_EQ(logon(nullptr, nullptr, h), SUCCESS_SUCCESS);
    ASSERT_EQ(send_mail(h, m), SUCCESS_SUCCESS);
    MAPILogoff(h, 0, 0, 0);
    // Here the name selects the profile "box" and is no user name, hence no password.
    ASSERT_EQ(logon("box", nullptr, h), SUCCESS_SUCCESS);
    ASSERT_EQ(send_mail(h, m), SUCCESS_SUCCESS);
    MAPILogoff(h, 0, 0, 0);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    const auto boxed = files_in(fs::path(home_ / "box") / "new");
    ASSERT_EQ(boxed.size(), 1u);
    EXPECT_EQ(masked(gktest::read_file(boxed[0].string())), masked(got[0].raw));
}

TEST_F(MapiSend, SessionHandles) {
    LHANDLE a = 0, b = 0;
    ASSERT_EQ(logon(nullptr, nullptr, a), SUCCESS_SUCCESS);
    ASSERT_EQ(logon("someone", "pw", b), SUCCESS_SUCCESS); // a login for the default outbox
    // Both sessions are open at this point, so their handles have to differ.
    EXPECT_NE(a, b);
    EXPECT_EQ(MAPILogoff(a, 0, 0, 0), SUCCESS_SUCCESS);
    // A handle is dead after its logoff: closing it again and sending with it both report an
    // invalid session, while b goes on working.
    EXPECT_EQ(MAPILogoff(a, 0, 0, 0), MAPI_E_INVALID_SESSION);
    EXPECT_EQ(send_mail(a, Mail{}), MAPI_E_INVALID_SESSION);
    EXPECT_EQ(send_mail(b, Mail{}), SUCCESS_SUCCESS);
    EXPECT_EQ(send_mail(0, Mail{}), SUCCESS_SUCCESS); // a session for this call only
    // No message at all is a general failure. A zeroed message, as next, is well formed but names
    // nobody, which gives the recipient error. A count of 1 with a null array is a general failure
    // again.
    EXPECT_EQ(MAPISendMail(b, 0, nullptr, 0, 0), MAPI_E_FAILURE);
    MapiMessage none{};
    EXPECT_EQ(MAPISendMail(b, 0, &none, 0, 0), MAPI_E_UNKNOWN_RECIPIENT);
    MapiMessage no_array{};
    no_array.nRecipCount = 1;
    EXPECT_EQ(MAPISendMail(b, 0, &no_array, 0, 0), MAPI_E_FAILURE);
    EXPECT_EQ(MAPILogoff(b, 0, 0, 0), SUCCESS_SUCCESS);
    // Without a place to store the handle, the logon has to fail.
    EXPECT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, nullptr), MAPI_E_FAILURE);
    // Two files: one from session b and one from the call with handle 0. The failed calls must
    // have left nothing.
    EXPECT_EQ(files_in(fs::path(home_.path()) / ".local/state/batchmail/outbox/new").size(), 2u);
}

TEST_F(MapiSend, BadProfilesFileRefusesTheLogon) {
    // An arbitrary value that the last check expects back, since a failed logon must not touch the
    // caller's handle.
    LHANDLE h = 12345;
    // A file that is named but missing is an error. Falling back to the default outbox would hide
    // the mistake and put mail where nobody looks for it.
    env_.set("BATCHMAIL_MAPI_PROFILES", home_ / "missing.ini");
    EXPECT_EQ(logon(nullptr, nullptr, h), MAPI_E_FAILURE);
    profiles("[profile x]\ntransport = smtp\n");
    EXPECT_EQ(logon(nullptr, nullptr, h), MAPI_E_FAILURE);
    EXPECT_EQ(h, 12345u);
}

// Packs three bytes into 24 bits and reads them as four groups of six; missing bytes become "=".
// For "M" (0x4D) the first two groups are 19 and 16, which gives "TQ==".
std::string base64(const std::string &in) {
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // The cast to unsigned char comes first because a plain char may be signed, and bytes from
        // 0x80 up would then set the higher bits as well.
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        out.push_back(t[(v >> 18) & 63]);
        out.push_back(t[(v >> 12) & 63]);
        out.push_back(i + 1 < in.size() ? t[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < in.size() ? t[v & 63] : '=');
    }
    return out;
}

// The password reaches the server's AUTH exchange and nothing else: not the
// diagnostics (asked for), not the message, not any file.
TEST_F(MapiSend, PasswordNeverWrittenOrPrinted) {
    // The password as it is, and in the two forms that AUTH LOGIN and AUTH PLAIN put on the wire.
    // PLAIN encodes NUL, user, NUL, password; the NULs are built by count, because a "\0" literal
    // would convert to an empty string.
    const std::string secrets[] = {kPassword, base64(kPassword),
                                   base64(std::string(1, '\0') + kUser + std::string(1, '\0') + kPassword)};
    env_.set("BATCHMAIL_MAPI_DEBUG", "1");
    struct Case {
        const char *name;
        SmtpServerConfig server;
        const char *profile;
        const char *password;
        // When the logon is refused nothing is sent, and the send code stays 0 in the table as in
        // the run.
        ULONG logon_code, send_code;
    };
    const SmtpServerConfig tls_auth{.auth_user = kUser, .auth_password = kPassword, .starttls = true};
    const Case cases[] = {
        {"sent", tls_auth, "", kPassword, SUCCESS_SUCCESS, SUCCESS_SUCCESS},
        {"refused", tls_auth, "", "pw-wrong-Zx", SUCCESS_SUCCESS, MAPI_E_LOGIN_FAILURE},
        {"no AUTH offered", {.starttls = true}, "", kPassword, SUCCESS_SUCCESS, MAPI_E_LOGIN_FAILURE},
        {"no TLS", {}, "tls = none\n", kPassword, MAPI_E_LOGIN_FAILURE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.server);
        ASSERT_TRUE(server.running()) << server.error();
        smtp_profile(server, c.profile);
        // Started once the server is up, so the output of starting it stays out of the captured
        // text.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LHANDLE h = 0;
        const ULONG lc = logon(kUser, c.password, h);
        const ULONG sc = lc == SUCCESS_SUCCESS ? send_mail(h, mail_with_attachment()) : 0;
        if (lc == SUCCESS_SUCCESS) MAPILogoff(h, 0, 0, 0);
        // Both captures end before the first check, so a failing check can print its message
        // normally.
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(lc, c.logon_code);
        EXPECT_EQ(sc, c.send_code);
        // The failing rows have to produce a diagnostic. Otherwise the search for the password
        // would pass just because there was no output to search.
        if (c.logon_code != SUCCESS_SUCCESS || c.send_code != SUCCESS_SUCCESS) {
            EXPECT_NE(out.find("mapi32: "), std::string::npos) << out;
        }
        for (const auto &s : secrets) EXPECT_EQ(out.find(s), std::string::npos) << out;
        // Covers the provider's side, with its profiles and anything it may have written at home,
        // and the server's spool directory.
        for (const auto *root : {&home_.path(), &server.spool()}) {
            for (const auto &e : fs::recursive_directory_iterator(*root)) {
                if (!e.is_regular_file()) continue;
                const std::string data = gktest::read_file(e.path().string());
                for (const auto &s : secrets) EXPECT_EQ(data.find(s), std::string::npos) << e.path();
            }
        }
    }
}

} // namespace
