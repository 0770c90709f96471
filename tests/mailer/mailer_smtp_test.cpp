// batchmail with the real Simple MAPI provider: through the test SMTP
// server (started outside this program, which finds it through
// SMTP_TEST_URL, SMTP_TEST_SPOOL and SMTP_TEST_CA) and into the outbox.
//   MailerProvider.*  needs no server
//   SmtpPlain.*       a server without TLS or AUTH that refuses
//                     refused@example.com
//   SmtpTls.*         a server that requires STARTTLS and AUTH by the user
//                     "batch" with the password in MAILER_TEST_PASSWORD
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "smtp_fixture.hpp"

namespace fs = std::filesystem;
using gktest::file_bytes;
using gktest::put_file;

namespace {

// Registry text for the batch service that gets batchmail past its service check: 0x110 is the
// own-process type 0x10 plus the interactive bit 0x100. With the key missing or the bit clear, a
// run ends with exit code 2 before any mail is made.
constexpr const char *kRegistry =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server]\r\n"
    "\"Type\"=dword:00000110\r\n";

// A result file with what tends to break mail: NUL bytes, bare CRs, a line
// holding only a dot, a line longer than one read, bytes above 127.
std::string awkward_result() {
    std::string s = "Batch job 42\nstatus: ok\r\n.\n..\n";
    // The explicit length 9 counts the NUL and the line feed (3 + 1 + 4 + 1); built from the bare
    // literal, the string would stop at the NUL after "nul".
    s += std::string("nul\0here\n", 9);
    s += "bare\rcr\n";
    // Longer than the 1023 bytes converted() takes at a time, so this line comes out as two, of
    // 1023 and 477 bytes, each with its own CR-LF.
    s += std::string(1500, 'w') + "\n";
    for (int i = 128; i < 256; ++i) s += static_cast<char>(i);
    s += "\nno final line end";
    return s;
}

// The same text as batchmail converts it.
std::string converted(const std::string &in) {
    // Takes the input in pieces that end after a line feed or at 1023 bytes, strips the CRs and
    // LFs from the end of a piece and adds one CR-LF. So "a\r\r\n" becomes "a\r\n", a CR inside a
    // line stays, a last line without an end gains one, and empty input stays empty.
    std::string out, piece;
    size_t i = 0;
    while (i < in.size()) {
        piece.clear();
        // The limit may fall just before a line feed: a line of exactly 1023 bytes fills one
        // piece, and its line feed then forms a piece of its own, which adds an empty line.
        while (i < in.size() && piece.size() < 1023) {
            piece += in[i++];
            if (piece.back() == '\n') break;
        }
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
        out += piece + "\r\n";
    }
    return out;
}

#ifndef _WIN32
// Encodes without line breaks, so the caller must take the breaks out of the mail text before
// searching it for the result. Three bytes make four characters: "Man" is 0x4d616e, split into 19,
// 22, 5 and 46, which gives "TWFu".
std::string base64(const std::string &in) {
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes. After the loop zero, one or two bytes remain.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                           static_cast<unsigned char>(in[i + 2]);
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    // One byte left gives two characters and two pad signs: "M" becomes "TQ==". Two bytes left
    // give three and one: "Ma" becomes "TWE=".
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}
#endif

std::string env_or_empty(const char *name) {
    const char *v = std::getenv(name);
    return v == nullptr ? "" : v;
}

// Runs the built batchmail in a scratch directory of the test's own. SetUp prepares everything but
// a mail profile; a test may add one with profile() or through env, then calls run_on(), which
// hands over env as it stands at that moment.
class RealProvider : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto *d : {"home", "tmp", "work"}) fs::create_directory(root.path() / d);
        work = fs::canonical(root.path() / "work").string();
        put_file(root.file("test.reg"), kRegistry);
        env = {
            {"HOME", root.file("home")},
            {"TEMP", root.file("tmp")},
            {"BATCHMAIL_REGISTRY", root.file("test.reg")},
            {"RVQ_MAIL_RECIPIENT", "ops@example.com"},
            {"QSUB_REQNAME", "nightly-42"},
        };
    }

    // A profiles file whose default profile is the one given.
    void profile(const std::string &body) {
        put_file(root.file("profiles.ini"), "[settings]\ndefault = test\n\n[profile test]\n" + body);
        env["BATCHMAIL_MAPI_PROFILES"] = root.file("profiles.ini");
    }

    // Replaces result.txt in the work directory with bytes and passes the bare name, which the
    // child resolves from its working directory; the mail text quotes that name as given.
    gktest::ChildResult run_on(const std::string &bytes) {
        put_file(work + "/result.txt", bytes);
        return gktest::run_child(BATCHMAIL, {"result.txt"}, env, root.str(), work);
    }

    // Returns the whole string when it is shorter than n; the subtraction would otherwise wrap
    // round and substr would throw.
    static std::string tail(const std::string &s, size_t n) { return s.size() < n ? s : s.substr(s.size() - n); }
    // The line printed right after the line `line` (given with its line
    // feed): the reason added to a message of the system.
    static std::string line_after(const std::string &out, const std::string &line) {
        const size_t at = out.find(line);
        if (at == std::string::npos) return "(no line " + line + ")";
        const size_t from = at + line.size();
        const size_t end = out.find('\n', from);
        return out.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

    gktest::ScratchDir root;
    std::string work;
    gktest::Environment env;
};

// The server this program was started with; the tests of a server suite
// fail (not skip) without it, since their ctest entry always provides it.
class Server : public RealProvider {
protected:
    void SetUp() override {
        RealProvider::SetUp();
        url = env_or_empty("SMTP_TEST_URL");
        spool = gktest::native_path(env_or_empty("SMTP_TEST_SPOOL"));
        ASSERT_FALSE(url.empty() || spool.empty()) << "run through the ctest entry that starts the SMTP server";
        // The spool may already hold mail from earlier tests, so the count taken here marks where
        // this test's mail begins.
        before = gktest::read_spool(spool).size();
    }
    // Reads the spool again on each call and drops as many messages as there were at the start.
    // This relies on read_spool() listing the older mail first.
    std::vector<gktest::ReceivedMail> new_mail() const {
        auto all = gktest::read_spool(spool);
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
        return all;
    }
    // Checks one mail against the bytes the result file held before the run. The ASSERT inside
    // ends just this helper, so the caller goes on with its own checks even after it fails.
    void expect_delivered(const gktest::ReceivedMail &m, const std::string &bytes) {
        EXPECT_EQ(m.rcpt_to, std::vector<std::string>{"ops@example.com"});
        EXPECT_EQ(m.subject, "Batch results for nightly-42");
        EXPECT_NE(m.body.find("The attached text file was originally named result.txt. This message was produced "
                              "by the RVQ mail utility."),
                  std::string::npos)
            << m.body;
        ASSERT_EQ(m.attachments.size(), 1u);
        EXPECT_EQ(m.attachments[0].name, "rvqbatch.txt");
        EXPECT_EQ(m.attachments[0].data, converted(bytes));
        EXPECT_EQ(file_bytes(work + "/result.txt"), converted(bytes));
        EXPECT_TRUE(fs::is_empty(root.file("tmp"))) << "the copy was not deleted";
        EXPECT_EQ(m.defects, "");
    }
    std::string url, spool;
    size_t before = 0;
};

using SmtpPlain = Server;
using SmtpTls = Server;
using MailerProvider = RealProvider;

TEST_F(SmtpPlain, TheSharedSessionMailsTheConvertedFile) {
    profile("transport = smtp\nurl = " + url + "\ntls = none\nsender = batch@example.com\ntimeout = 20\n");
    const std::string bytes = awkward_result();
    const auto r = run_on(bytes);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(tail(r.out, 18), "Message was sent.\n") << r.out;
    const auto mail = new_mail();
    ASSERT_EQ(mail.size(), 1u);
    expect_delivered(mail[0], bytes);
    EXPECT_FALSE(mail[0].tls);
    EXPECT_EQ(mail[0].mail_from, "batch@example.com");
}

// A refused recipient becomes Simple MAPI error 14 (unknown recipient) for the send. The run still
// ends with exit code 0 and deletes its copy, so the failure shows in the output but not in the
// exit code.
TEST_F(SmtpPlain, ARefusedRecipientIsReportedAndStillEndsNormally) {
    profile("transport = smtp\nurl = " + url + "\ntls = none\nsender = batch@example.com\ntimeout = 20\n");
    env["RVQ_MAIL_RECIPIENT"] = "refused@example.com";
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string reason = line_after(r.out, "Unable to send the message, error 14.\n");
    EXPECT_EQ(reason.rfind("Reason - smtp: " + url + ": ", 0), 0u) << r.out;
    EXPECT_NE(reason.find("; the server said: 550 5.1.1 <refused@example.com>: recipient address rejected"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(new_mail().empty());
    EXPECT_TRUE(fs::is_empty(root.file("tmp")));
}

TEST_F(SmtpPlain, AProfileWithAByteOrderMarkIsRead) {
    // Written directly, since profile() puts [settings] first and the three mark bytes must lead
    // the file. The escape \xBF ends at the bracket, which is no hexadecimal digit.
    put_file(root.file("profiles.ini"), "\xEF\xBB\xBF[settings]\ndefault = test\n\n[profile test]\ntransport = smtp\nurl = " +
                                            url + "\ntls = none\nsender = batch@example.com\ntimeout = 20\n");
    env["BATCHMAIL_MAPI_PROFILES"] = root.file("profiles.ini");
    const auto r = run_on("x\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(new_mail().size(), 1u) << r.out;
}

TEST_F(SmtpPlain, APasswordInTheProfileUrlIsRefusedAndNeverShown) {
    profile("transport = smtp\nurl = smtp://batch:Secret-In-Url-9@" + url.substr(std::string("smtp://").size()) +
            "\ntls = none\nsender = batch@example.com\ntimeout = 20\n");
    const auto r = run_on("x\n");
    // Refused at the logon, hence exit code 1 and not a failed send with exit code 0.
    // RVQ_MAIL_LOGIN is not set, so the message is the one for the shared session.
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(line_after(r.out, "Error - RVQ_MAIL_LOGIN is undefined and no active mail session.\n"),
              "Reason - " + root.file("profiles.ini") +
                  ": line 6: url holds a login (user:password@); give the user with `user` and the password with the "
                  "logon, never in this file")
        << r.out;
    EXPECT_EQ(r.out.find("Secret-In-Url-9"), std::string::npos);
    EXPECT_EQ(r.err.find("Secret-In-Url-9"), std::string::npos);
    EXPECT_TRUE(new_mail().empty());
}

TEST_F(SmtpPlain, ARecipientWithALineBreakIsRefusedAndShownEscaped) {
    profile("transport = smtp\nurl = " + url + "\ntls = none\nsender = batch@example.com\ntimeout = 20\n");
    // The progress line shows the CR and the LF as the escapes \r and \n, while the reason shows a
    // space for each, which is why two spaces stand before Bcc there.
    env["RVQ_MAIL_RECIPIENT"] = "ops@example.com\r\nBcc: victim@example.com";
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find(" to ops@example.com\\r\\nBcc: victim@example.com\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(line_after(r.out, "Unable to send the message, error 14.\n"),
              "Reason - unknown recipient 'ops@example.com  Bcc: victim@example.com'")
        << r.out;
    EXPECT_TRUE(new_mail().empty());
}

TEST_F(SmtpTls, CredentialsGivenAreUsedWhenTheProfileLeavesAuthAtItsDefault) {
    const std::string password = env_or_empty("MAILER_TEST_PASSWORD");
    ASSERT_FALSE(password.empty());
    // No auth key here: the server insists on AUTH, so delivery proves that the login and password
    // from the environment were used without it.
    profile("transport = smtp\nurl = " + url + "\ntls = starttls\nca_file = " +
            gktest::native_path(env_or_empty("SMTP_TEST_CA")) + "\nsender = batch@example.com\ntimeout = 20\n");
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = password;
    const auto r = run_on("x\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(tail(r.out, 18), "Message was sent.\n") << r.out;
    const auto mail = new_mail();
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].auth_user, "batch");
    EXPECT_TRUE(mail[0].tls);
}

TEST_F(SmtpTls, LoginModeAuthenticatesOverStarttlsAndNeverShowsThePassword) {
    const std::string password = env_or_empty("MAILER_TEST_PASSWORD");
    // Needed for the checks below: find() with an empty string returns 0, so an unset password
    // would look as if it had been shown.
    ASSERT_FALSE(password.empty());
    profile("transport = smtp\nurl = " + url + "\ntls = starttls\nca_file = " + gktest::native_path(env_or_empty("SMTP_TEST_CA")) +
            "\nauth = required\nsender = batch@example.com\ntimeout = 20\n");
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = password;
    const std::string bytes = awkward_result();
    const auto r = run_on(bytes);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Login name is batch\nPassword was specified \nMessage was sent.\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
    const auto mail = new_mail();
    ASSERT_EQ(mail.size(), 1u);
    expect_delivered(mail[0], bytes);
    EXPECT_TRUE(mail[0].tls);
    EXPECT_EQ(mail[0].auth_user, "batch");
    EXPECT_EQ(mail[0].raw.find(password), std::string::npos);
}

// The password is refused with a 535 reply while the message is being sent, not at the logon. So
// the outcome is Simple MAPI error 3 (login failure) and exit code 0, not the exit code 1 of a
// failed logon.
TEST_F(SmtpTls, AWrongPasswordFailsTheSendNotTheRun) {
    profile("transport = smtp\nurl = " + url + "\ntls = starttls\nca_file = " + gktest::native_path(env_or_empty("SMTP_TEST_CA")) +
            "\nauth = required\nsender = batch@example.com\ntimeout = 20\n");
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = "not-the-password";
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string reason = line_after(r.out, "Unable to send the message, error 3.\n");
    EXPECT_EQ(reason.rfind("Reason - smtp: " + url + ": ", 0), 0u) << r.out;
    EXPECT_NE(reason.find("; the server said: 535 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not-the-password"), std::string::npos);
    EXPECT_TRUE(new_mail().empty());
}

TEST_F(SmtpTls, AServerTheProfileDoesNotTrustGetsNeitherPasswordNorMessage) {
    // A certificate for the same names from another key: not the server's.
    const std::string password = env_or_empty("MAILER_TEST_PASSWORD");
    ASSERT_FALSE(password.empty());
    // Login and password are the right ones, so the certificate check is what must stop this send;
    // error 2 is the general failure of Simple MAPI.
    profile("transport = smtp\nurl = " + url + "\ntls = starttls\nca_file = " + gktest::native_path(UNTRUSTED_CA) +
            "\nauth = required\nsender = batch@example.com\ntimeout = 20\n");
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = password;
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string reason = line_after(r.out, "Unable to send the message, error 2.\n");
    EXPECT_EQ(reason.rfind("Reason - smtp: ", 0), 0u) << r.out;
    EXPECT_NE(reason.find("certificate"), std::string::npos) << r.out;
    EXPECT_TRUE(new_mail().empty());
}

TEST_F(MailerProvider, ADownServerFailsTheSendNotTheRun) {
    // Port 1 on the loopback interface: nothing listens there.
    profile("transport = smtp\nurl = smtp://127.0.0.1:1\ntls = none\nsender = batch@example.com\ntimeout = 5\n");
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string reason = line_after(r.out, "Unable to send the message, error 23.\n");
    EXPECT_EQ(reason.rfind("Reason - smtp: smtp://127.0.0.1:1: ", 0), 0u) << r.out;
    // The first letter is left out so that both "Connection refused" and "connection refused"
    // match.
    EXPECT_NE(reason.find("onnection refused"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(root.file("tmp")));
}

TEST_F(MailerProvider, AProfileThatNeedsALoginGivesNoSharedSession) {
    // Nothing listens at this address, yet the reason is about the login: the profile is judged at
    // the logon, before a connection matters.
    profile("transport = smtp\nurl = smtp://127.0.0.1:1\ntls = starttls\nauth = required\n"
            "sender = batch@example.com\n");
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(line_after(r.out, "Error - RVQ_MAIL_LOGIN is undefined and no active mail session.\n"),
              "Reason - profile 'test' needs a login and a password")
        << r.out;
}

TEST_F(MailerProvider, AFaultyProfilesFileIsNamedWithItsLine) {
    // Written out in full: port is the sixth line, counting the empty third one.
    put_file(root.file("profiles.ini"), "[settings]\ndefault = test\n\n[profile test]\ntransport = smtp\nport = 25\n");
    env["BATCHMAIL_MAPI_PROFILES"] = root.file("profiles.ini");
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = "not-shown-Pw-1";
    const auto r = run_on("x\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(line_after(r.out, "Error - RVQ_MAIL_LOGIN environment variable was unable to create a mail session.\n"),
              "Reason - " + gktest::native_path(root.file("profiles.ini")) + ": line 6: unknown key 'port'")
        << r.out;
    EXPECT_EQ(r.out.find("not-shown-Pw-1"), std::string::npos);
}

TEST_F(MailerProvider, APasswordTheOutboxHasNoUseForIsSaidToBeUnused) {
    env["BATCHMAIL_MAPI_OUTBOX"] = gktest::native_path(root.file("outbox"));
    env["RVQ_MAIL_LOGIN"] = "batch";
    env["RVQ_MAIL_PASSWORD"] = "unused-Pw-2";
    const auto r = run_on("x\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(line_after(r.out, "Password was specified \n"),
              "Information - profile 'outbox' delivers into a local outbox; the password is not used")
        << r.out;
    EXPECT_NE(r.out.find("Message was sent.\nInformation - the message is in the local outbox "), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("unused-Pw-2"), std::string::npos);
}

#ifndef _WIN32  // the outbox under the home directory of a POSIX user
TEST_F(MailerProvider, AnEmptyHomeMailsIntoTheOutbox) {
    // No profiles, no settings: the provider beside batchmail and its
    // embedded outbox under the home directory.
    const std::string bytes = awkward_result();
    const auto r = run_on(bytes);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const fs::path outbox = root.path() / "home/.local/state/batchmail/outbox";
    ASSERT_TRUE(fs::is_directory(outbox / "new")) << r.out;
    std::vector<fs::path> messages;
    for (const auto &e : fs::directory_iterator(outbox / "new")) messages.push_back(e.path());
    ASSERT_EQ(messages.size(), 1u);
    // Where the message went, and why there.
    const std::string where = "Message was sent.\nInformation - the message is in the local outbox " +
                              messages[0].string() + "; no mail profile is configured\n";
    EXPECT_EQ(tail(r.out, where.size()), where) << r.out;
    EXPECT_TRUE(fs::is_empty(outbox / "tmp"));
    const std::string raw = file_bytes(messages[0].string());
    EXPECT_NE(raw.find("Subject: Batch results for nightly-42\r\n"), std::string::npos);
    EXPECT_NE(raw.find("ops@example.com"), std::string::npos);
    EXPECT_NE(raw.find("rvqbatch.txt"), std::string::npos);
    // Base64 in mail is wrapped into lines; with CR and LF removed the attachment becomes one run
    // that the unbroken output of base64() can match.
    std::string flat;
    for (const char c : raw) {
        if (c != '\r' && c != '\n') flat += c;
    }
    EXPECT_NE(flat.find(base64(converted(bytes))), std::string::npos) << "attachment bytes differ";
    EXPECT_TRUE(fs::is_empty(root.file("tmp")));
}
#endif

}  // namespace
