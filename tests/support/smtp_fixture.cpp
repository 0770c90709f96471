/*
 * Starts a Python SMTP server as a child process and turns the files it leaves on disk into C++
 * values. The two sides share no pipe: settings go in as arguments and environment variables, the
 * port comes back through a file, and each message arrives as a directory with one file per field.
 * read_spool() and parse_message_file() both end in read_message(), so spooled mail and a
 * separately parsed message follow the same layout. Everything that starts processes is compiled
 * for POSIX only, while reading a spool also works on Windows.
 */
#include "smtp_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ctime>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace fs = std::filesystem;

namespace gktest {

// A missing file and an empty one give the same result, which read_message() uses to treat absent
// fields as empty.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Blank lines are dropped, so "a\n\nb\n" gives {"a", "b"} and an empty text gives no entries.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

ReceivedMail read_message(const fs::path &dir) {
    auto field = [&](const char *name) { return read_file((dir / name).string()); };
    ReceivedMail m;
    m.raw = field("raw.eml");
    m.mail_from = field("mail_from");
    m.rcpt_to = lines_of(field("rcpt_to"));
    m.auth_user = field("auth_user");
    m.tls = field("tls") == "1";
    m.subject = field("subject");
    m.from = field("from");
    m.to = field("to");
    m.cc = field("cc");
    m.body = field("body");
    m.defects = field("defects");
    // Attachments are numbered from 0 without gaps, and the .data file decides whether one exists:
    // with att0.data and att1.data present and att2.data absent, the loop ends with two. A missing
    // .name or .type only leaves that string empty.
    for (int i = 0;; ++i) {
        const std::string base = "att" + std::to_string(i);
        if (!fs::exists(dir / (base + ".data"))) break;
        m.attachments.push_back({field((base + ".name").c_str()), field((base + ".type").c_str()),
                                 field((base + ".data").c_str())});
    }
    return m;
}

} // namespace

std::vector<ReceivedMail> read_spool(const std::string &spool) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    // With the error code given, a spool directory that cannot be opened yields an empty range,
    // hence no messages, rather than an exception.
    for (const auto &entry : fs::directory_iterator(spool, ec)) {
        const std::string name = entry.path().filename().string();
        // In-progress messages are hidden (".NNNN.tmp") until complete.
        if (entry.is_directory() && !name.empty() && name[0] != '.') dirs.push_back(entry.path());
    }
    // Directory iteration has no defined order. The names compare as text, so they follow the
    // numbers only when padded to one width: "0002" sorts before "0010", but "10" would sort
    // before "2".
    std::sort(dirs.begin(), dirs.end());
    std::vector<ReceivedMail> out;
    for (const auto &d : dirs) out.push_back(read_message(d));
    return out;
}

std::optional<ExternalSmtpServer> external_smtp_server() {
    const char *url = std::getenv("SMTP_TEST_URL");
    const char *spool = std::getenv("SMTP_TEST_SPOOL");
    // A variable that is set but empty counts as unset.
    if (!url || !*url || !spool || !*spool) return std::nullopt;
    const char *ca = std::getenv("SMTP_TEST_CA");
    return ExternalSmtpServer{url, spool, ca ? ca : ""};
}

#ifndef _WIN32

namespace {

std::string make_temp_dir(const char *prefix) {
    const char *base = std::getenv("TMPDIR");
    // mkdtemp() replaces the six X characters in place, which is why the template is copied to a
    // writable, null-terminated buffer.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

void sleep_ms(long ms) {
    // The nanosecond part must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Longest wait for the server to listen; it needs about 0.2 s.
constexpr int kStartPolls = 1000; // times kPollMs
// 1000 polls of 10 ms make the limit about 10 s.
constexpr long kPollMs = 10;

} // namespace

TempDir::TempDir() : path_(make_temp_dir("gktest-")) {}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

SmtpTestServer::SmtpTestServer(const SmtpServerConfig &config) : implicit_tls_(config.implicit_tls) {
    dir_ = make_temp_dir("smtp-fixture-");
    if (dir_.empty()) {
        error_ = "cannot create a temporary directory";
        return;
    }
    spool_ = dir_ + "/spool";
    const std::string port_file = dir_ + "/port";
    const bool tls = config.starttls || config.implicit_tls;
    if (tls) ca_file_ = dir_ + "/ca.pem";

    std::vector<std::string> args = {GK_PYTHON3, GK_SMTP_SERVER_SCRIPT, "--spool", spool_,
                                     "--port-file", port_file};
    if (!config.auth_user.empty()) args.insert(args.end(), {"--auth-user", config.auth_user});
    if (config.auth_optional) args.push_back("--auth-optional");
    if (config.auth_plaintext) args.push_back("--auth-plaintext");
    if (config.starttls) args.push_back("--starttls");
    if (config.require_starttls) args.push_back("--require-starttls");
    if (config.implicit_tls) args.push_back("--implicit-tls");
    if (tls) args.insert(args.end(), {"--cert-out", ca_file_});
    for (const auto &r : config.refuse) args.insert(args.end(), {"--refuse", r});
    if (config.refuse_data) args.push_back("--refuse-data");

    // These pointers refer to the strings inside args, so args must not grow or change from here
    // until the spawn.
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_store;
    // An inherited password entry is left out so that the one appended below is the only one the
    // server can find.
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("SMTP_SERVER_PASSWORD=", 0) != 0) env_store.emplace_back(*e);
    env_store.push_back("SMTP_SERVER_PASSWORD=" + config.auth_password);
    std::vector<char *> envp;
    for (auto &e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The port comes through the port file, so the server's standard output
    // goes nowhere: no pipe the test could block on.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = std::string("cannot run ") + GK_PYTHON3;
        return;
    }
    pid_ = pid;

    for (int i = 0; i < kStartPolls; ++i) {
        const std::string text = read_file(port_file);
        // The final newline marks the number as completely written; a partial "451" of "45123\n"
        // is read again at the next poll.
        if (!text.empty() && text.back() == '\n') {
            port_ = static_cast<uint16_t>(std::stoul(text));
            return;
        }
        int status = 0;
        // WNOHANG returns 0 while the child runs. Once this call has reaped it, pid_ is cleared so
        // that stop() cannot signal a process that later gets the same id.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the SMTP test server exited during start-up (is python3-aiosmtpd installed?)";
            return;
        }
        sleep_ms(kPollMs);
    }
    stop();
    error_ = "the SMTP test server did not start listening";
}

// The server is stopped first, so it no longer writes into the directory being removed.
SmtpTestServer::~SmtpTestServer() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// The guard also keeps -1 away from kill(), where it would address every process the user may
// signal. Waiting reaps the child; the spool stays readable until the destructor.
void SmtpTestServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string SmtpTestServer::url() const {
    return std::string(implicit_tls_ ? "smtps" : "smtp") + "://127.0.0.1:" + std::to_string(port_);
}

ReceivedMail parse_message_file(const std::string &path) {
    TempDir dir;
    const std::string into = dir / "parsed";
    std::vector<std::string> args = {GK_PYTHON3, GK_SMTP_SERVER_SCRIPT, "--parse", path, "--into", into};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    // The order matters: nothing is spawned without a directory, and pid is waited for only after
    // a successful spawn.
    if (dir.path().empty() || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ReceivedMail failed;
        failed.defects = "cannot parse";
        return failed;
    }
    // The result is built before dir goes out of scope and deletes the parsed files.
    return read_message(into);
}

uint16_t unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 9; // discard: nothing listens there on a test machine
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname() then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    uint16_t port = 9;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

#endif

} // namespace gktest
