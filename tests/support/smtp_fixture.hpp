// The test SMTP server (tests/support/smtp_server.py) seen from C++: start
// and stop it from a test on Linux, and read back what it received.
//
// read_spool() works wherever the spool directory is visible, also when the
// server was started outside the test (a wrapper script passing
// SMTP_TEST_PORT, SMTP_TEST_URL, SMTP_TEST_SPOOL and SMTP_TEST_CA in the
// environment); SmtpTestServer itself needs POSIX process calls.
#ifndef GK_TESTS_SMTP_FIXTURE_HPP
#define GK_TESTS_SMTP_FIXTURE_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gktest {

struct SmtpServerConfig {
    std::string auth_user{};       // empty: the server offers no AUTH
    std::string auth_password{};   // passed to the server through its environment
    bool auth_optional = false;    // accept mail without AUTH although AUTH is offered
    bool auth_plaintext = false;   // offer AUTH before TLS
    bool starttls = false;         // offer STARTTLS (self-signed certificate, see ca_file())
    bool require_starttls = false; // refuse commands before STARTTLS
    bool implicit_tls = false;     // TLS from the first byte (smtps://)
    std::vector<std::string> refuse{}; // recipients answered with 550
    bool refuse_data = false;      // answer the end of DATA with 554
};

struct ReceivedAttachment {
    std::string name; // decoded file name
    std::string type; // content type, e.g. "application/octet-stream"
    std::string data; // decoded bytes
};

// One message as the server saved it; header values and the body are the
// text Python's email package decoded (UTF-8).
struct ReceivedMail {
    std::string raw;       // bytes received after DATA, dot-unstuffed
    std::string mail_from; // envelope sender
    std::vector<std::string> rcpt_to;
    std::string auth_user; // empty without AUTH
    bool tls = false;
    std::string subject, from, to, cc, body;
    std::string defects;   // the parser's complaints; empty for a clean message
    std::vector<ReceivedAttachment> attachments;
};

// Every message saved in a spool directory, oldest first.
std::vector<ReceivedMail> read_spool(const std::string &spool);

// A server started outside the test (smtp_server.py -- <test>, or
// gk_add_smtp_test() in CMake), as its environment describes it; nullopt
// when SMTP_TEST_URL or SMTP_TEST_SPOOL is unset.
struct ExternalSmtpServer {
    std::string url;     // SMTP_TEST_URL
    std::string spool;   // SMTP_TEST_SPOOL
    std::string ca_file; // SMTP_TEST_CA, empty without TLS
    std::vector<ReceivedMail> received() const { return read_spool(spool); }
};
std::optional<ExternalSmtpServer> external_smtp_server();

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);

#ifndef _WIN32
// A server on 127.0.0.1 for the lifetime of the object, in a private
// temporary directory removed at the end. When it could not start,
// running() is false and error() says why.
class SmtpTestServer {
public:
    explicit SmtpTestServer(const SmtpServerConfig &config = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    bool running() const { return pid_ > 0; }
    const std::string &error() const { return error_; }
    uint16_t port() const { return port_; }
    std::string url() const;               // smtp://127.0.0.1:PORT or smtps://...
    const std::string &ca_file() const { return ca_file_; } // empty without TLS
    const std::string &spool() const { return spool_; }
    std::vector<ReceivedMail> received() const { return read_spool(spool_); }
    void stop();                           // idempotent

private:
    int pid_ = -1;
    uint16_t port_ = 0;
    bool implicit_tls_ = false;
    std::string dir_, spool_, ca_file_, error_;
};

// What the server's parser makes of a message file (an outbox delivery,
// say): the fields of ReceivedMail that come from the message itself. The
// envelope fields stay empty; `defects` says "cannot parse" when the parser
// could not run.
ReceivedMail parse_message_file(const std::string &path);

// A port on 127.0.0.1 where nothing listens (bound, then released).
uint16_t unused_port();

// A fresh private directory under the temporary directory, removed with
// its contents by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
#endif

} // namespace gktest

#endif
