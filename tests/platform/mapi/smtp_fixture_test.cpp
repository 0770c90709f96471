// The test SMTP server itself: what a client sends is what the spool shows,
// and its AUTH, TLS and refusal options behave as the tests of the mail
// provider and of batchmail expect.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cstdlib>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "smtp_fixture.hpp"

namespace {

using gktest::SmtpServerConfig;
using gktest::SmtpTestServer;

// A bare libcurl client sends one fixed MIME message to a test server, and the tests check
// libcurl's result code and what the server recorded. Each send_raw call makes its own connection,
// and read_upload feeds it the message through an Upload that remembers the position between
// callbacks. The servers are built per test or per table row, so no test sees another's mail. The
// last test runs the server script as a command wrapper instead and reads back the environment its
// child saw.
struct Upload {
    // Not owned: the string must outlive the transfer.
    const std::string *data;
    size_t pos = 0;
};

// libcurl calls this until it returns 0, which ends the message. With 10 bytes left and room for
// 16 it returns 10, then 0 on the next call.
size_t read_upload(char *buf, size_t size, size_t n, void *user) {
    auto *u = static_cast<Upload *>(user);
    // pos never passes the end of the data, so the unsigned subtraction cannot wrap.
    const size_t len = std::min(size * n, u->data->size() - u->pos);
    u->data->copy(buf, len, u->pos);
    u->pos += len;
    return len;
}

// Defaults describe a plain send without login, so a test names just the fields that differ. An
// empty user means no credentials are set, whatever the password holds.
struct Send {
    std::string user{}, password{};
    bool starttls = false;
    std::string rcpt = "rcpt@example.org";
};

// Sends `message` with plain libcurl (no provider involved).
CURLcode send_raw(const SmtpTestServer &server, const Send &s, const std::string &message) {
    CURL *c = curl_easy_init();
    // curl_slist_append copies the string, so the temporary may die here. The list itself is not
    // copied by the option below and has to live until the transfer is over.
    curl_slist *rcpt = curl_slist_append(nullptr, ("<" + s.rcpt + ">").c_str());
    Upload up{&message};
    curl_easy_setopt(c, CURLOPT_URL, server.url().c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<sender@example.org>");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    // libcurl verifies the server certificate by default, so a TLS server needs its own CA passed
    // in.
    if (!server.ca_file().empty()) curl_easy_setopt(c, CURLOPT_CAINFO, server.ca_file().c_str());
    // CURLUSESSL_ALL makes the transfer fail when TLS cannot be had, instead of going on in clear
    // text. The "not offered" row below depends on that. The option is variadic and expects a
    // long, hence the cast.
    if (s.starttls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!s.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
    }
    // Blocks until the transfer ends, so the local Upload and a temporary message string at the
    // call site stay valid throughout.
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    return rc;
}

// An attachment holding every byte value, NUL and bare CR included.
std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// The line with the leading dot forces the client to double that dot in transit, and the encoded
// subject and file name make the parser decode both. The base64 part has to match all_bytes().
const char kMessage[] =
    "From: Sender <sender@example.org>\r\n"
    "To: rcpt@example.org\r\n"
    "Subject: =?utf-8?q?R=C3=A9sultat?=\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "note line\r\n"
    ".leading dot\r\n"
    "--b\r\n"
    "Content-Type: application/octet-stream\r\n"
    "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sult.txt\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\n"
    "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\r\n"
    "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\r\n"
    "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\r\n"
    "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==\r\n"
    "--b--\r\n";

TEST(SmtpFixture, StartTlsWithAuthSavesAndParsesTheMessage) {
    SmtpTestServer server({.auth_user = "jdoe", .auth_password = "s3cret", .starttls = true});
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_FALSE(server.ca_file().empty());
    ASSERT_EQ(send_raw(server, {.user = "jdoe", .password = "s3cret", .starttls = true}, kMessage), CURLE_OK);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    const auto &m = got[0];
    EXPECT_EQ(m.raw, kMessage); // libcurl's dot-stuffing undone by the server
    // The envelope addresses are recorded without the angle brackets that send_raw puts around
    // them.
    EXPECT_EQ(m.mail_from, "sender@example.org");
    EXPECT_EQ(m.rcpt_to, std::vector<std::string>{"rcpt@example.org"});
    EXPECT_EQ(m.auth_user, "jdoe");
    EXPECT_TRUE(m.tls);
    EXPECT_EQ(m.subject, "R\xC3\xA9sultat");
    EXPECT_EQ(m.body, "note line\r\n.leading dot"); // the last CR-LF belongs to the boundary
    EXPECT_EQ(m.defects, "");
    // The size is asserted first because the next lines index element 0.
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].name, "r\xC3\xA9sult.txt");
    EXPECT_EQ(m.attachments[0].type, "application/octet-stream");
    EXPECT_EQ(m.attachments[0].data, all_bytes());
}

TEST(SmtpFixture, RefusalsLeaveTheSpoolEmpty) {
    struct Case {
        const char *name;
        SmtpServerConfig config;
        Send send;
        // The code shows how the refusal surfaces in libcurl, not which one it was: a missing
        // login and a refused recipient both give CURLE_SEND_ERROR.
        CURLcode expected;
    };
    const Case cases[] = {
        {"wrong password", {.auth_user = "jdoe", .auth_password = "s3cret", .starttls = true},
         {.user = "jdoe", .password = "wrong", .starttls = true}, CURLE_LOGIN_DENIED},
        {"auth required, none sent", {.auth_user = "jdoe", .auth_password = "s3cret", .starttls = true},
         {.starttls = true}, CURLE_SEND_ERROR},
        {"refused recipient", {.refuse = {"nobody@example.org"}}, {.rcpt = "nobody@example.org"},
         CURLE_SEND_ERROR},
        {"refused data", {.refuse_data = true}, {}, CURLE_WEIRD_SERVER_REPLY},
        {"starttls required by the client, not offered", {}, {.starttls = true}, CURLE_USE_SSL_FAILED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per row means an empty result cannot hide mail left by another row.
        SmtpTestServer server(c.config);
        ASSERT_TRUE(server.running()) << server.error();
        EXPECT_EQ(send_raw(server, c.send, kMessage), c.expected);
        EXPECT_TRUE(server.received().empty());
    }
}

TEST(SmtpFixture, ImplicitTlsWithoutAuth) {
    SmtpTestServer server({.implicit_tls = true});
    ASSERT_TRUE(server.running()) << server.error();
    // rfind with position 0 can match at the start only, so this is a prefix test. The smtps
    // scheme alone selects TLS, which is why the send below leaves starttls off.
    EXPECT_EQ(server.url().rfind("smtps://127.0.0.1:", 0), 0u);
    ASSERT_EQ(send_raw(server, {}, kMessage), CURLE_OK);
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].tls);
    EXPECT_EQ(got[0].auth_user, "");
}

// Started outside the test, the server hands the command its address in the
// environment and ends with the command's exit status.
TEST(SmtpFixture, WrapperModePassesTheAddressAndTheExitStatus) {
    gktest::TempDir dir;
    // The single quotes keep the outer shell from expanding the SMTP_TEST variables; the inner sh
    // expands them once the server has set them. Exit status 7 is reached only if the CA file
    // exists and is not empty, since a failing test -s gives a different status.
    const std::string cmd = std::string(GK_PYTHON3) + " " + GK_SMTP_SERVER_SCRIPT + " --spool " + dir / "spool" +
                            " --starttls -- sh -c 'printf \"%s %s %s\" \"$SMTP_TEST_URL\" \"$SMTP_TEST_SPOOL\" "
                            "\"$SMTP_TEST_CA\" > " + dir / "env" + "; test -s \"$SMTP_TEST_CA\" && exit 7' > /dev/null";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, and WEXITSTATUS has meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    const std::string env = gktest::read_file(dir / "env");
    EXPECT_EQ(env.rfind("smtp://127.0.0.1:", 0), 0u) << env;
    // Appended, not prepended: GCC 12 misreads the insertion at the front of
    // "literal" + std::string as an overlapping copy (GCC bug 105329).
    std::string spool_word = " ";
    // Blanks on both sides make the search match the whole middle word of the printf output, not a
    // longer path that contains it.
    spool_word += dir / "spool";
    spool_word += " ";
    EXPECT_NE(env.find(spool_word), std::string::npos) << env;
}

} // namespace
