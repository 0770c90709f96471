// batchmail run as a child process with a controlled environment, against a
// recording Simple MAPI provider: its messages, exit codes, the records it
// hands to the provider and what it leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using gktest::file_bytes;
using gktest::put_file;

namespace {

constexpr const char *kRegistryHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr const char *kServiceKey =
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server]\r\n";
constexpr const char *kInfoNoLogin =
    "Information - RVQ_MAIL_LOGIN environment variable is undefined. Will try to use active mail session.\n";
// Starts with a full stop because it is joined directly to a file name, as in "named result.txt" +
// ". This message".
constexpr const char *kSignature = ". This message was produced by the RVQ mail utility.";
constexpr const char *kPassword = "Zq9-never-shown-77";
#ifdef _WIN32
constexpr const char *kProviderName = "MAPI32.DLL";
#else
// The name of the file on disk here; the program's own messages say MAPI32.DLL on this system too.
constexpr const char *kProviderName = "libmapi32.so";
#endif

// Gives the two lowercase digits per byte that the recording provider writes as file.bytes, so a
// line feed is "0a". Bytes are taken as unsigned, which keeps c >> 4 within the 16 digits.
std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (const unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

#ifdef _WIN32
// The real registry holds the batch service, allowed to interact with the
// desktop (what an installation of the batch server leaves behind).
void install_service_key() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server", 0, nullptr,
                        0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The same Type value that SetUp writes into test.reg: 0x10 for an own process and 0x100 for
    // interaction with the desktop.
    const DWORD type = 0x110;
    RegSetValueExA(key, "Type", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&type), sizeof type);
    RegCloseKey(key);
}
#endif

// Each test works on its own installation: a copy of batchmail in bin with the recording provider
// beside it. SetUp leaves a state in which a plain run mails through the shared session and ends
// with exit code 0. A test changes env, the registry or the provider first, then calls run() and
// reads the outcome from the output, the log and the disk.
class Mailer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto *d : {"bin", "home", "tmp", "work"}) fs::create_directory(root.path() / d);
        // batchmail as installed: the provider (here the recording one) and
        // the default registry beside the program.
        bin = root.path() / "bin";
        exe = (bin / fs::path(BATCHMAIL).filename()).string();
        fs::copy_file(BATCHMAIL, exe);
        // Read when BATCHMAIL_REGISTRY is not set, as in AFreshInstallsRegistryLetsTheServiceMail;
        // the fixture otherwise points that variable at test.reg.
        fs::copy_file(DEFAULT_REGISTRY, bin / "batchmail.reg");
#ifdef _WIN32
        fs::copy_file(MSGFORMS_LIBRARY, bin / fs::path(MSGFORMS_LIBRARY).filename());
#endif
        provider(FAKE_MAPI);
#ifdef _WIN32
        install_service_key();
#endif
        // The provider logs the full path it is given and the tests compare it as text, so links
        // are resolved and the separators made the system's own here.
        work = fs::canonical(root.path() / "work").make_preferred().string();
        tmp = root.file("tmp");
        registry(std::string(kServiceKey) + "\"Type\"=dword:00000110\r\n");
        // RVQ_MAIL_LOGIN, RVQ_MAIL_PASSWORD and QSUB_REQNAME are left out: by default the run uses
        // the shared session, prints the no-login information and takes the copy's name as
        // subject. Tests that want another case add them.
        env = {
            {"HOME", root.file("home")},
            {"TEMP", tmp},
            {"BATCHMAIL_REGISTRY", root.file("test.reg")},
            {"FAKE_MAPI_LOG", root.file("mapi.log")},
            {"FAKE_MAPI_SHARED", "1"},
            {"RVQ_MAIL_RECIPIENT", "ops@example.com"},
        };
    }

    // Puts library beside batchmail as its Simple MAPI provider.
    void provider(const std::string &library) {
        // SetUp has already put a provider there, so a test that calls this again needs the
        // overwrite; copy_file would otherwise fail.
        fs::copy_file(library, bin / kProviderName, fs::copy_options::overwrite_existing);
    }

    void registry(const std::string &body) { put_file(root.file("test.reg"), kRegistryHeader + body); }

    gktest::ChildResult run(const std::vector<std::string> &args) {
        return gktest::run_child(exe, args, env, root.str(), work);
    }

    // A result file in the work directory; returns its full path.
    std::string result_file(const std::string &name, const std::string &bytes) {
        const std::string path = (fs::path(work) / name).make_preferred().string();
        put_file(path, bytes);
        return path;
    }

    // The provider's log: its lines, and the value of the first "key=".
    std::vector<std::string> calls() const {
        // Keeps the lines that start with logon, send or logoff, in the order written. A send
        // counts twice, once for the call and once for its "send rc=", so a mailing through the
        // shared session without a login gives three entries.
        std::vector<std::string> lines;
        std::istringstream in(file_bytes(root.file("mapi.log")));
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("logon ", 0) == 0 || l.rfind("send ", 0) == 0 || l.rfind("logoff ", 0) == 0) {
                lines.push_back(l);
            }
        }
        return lines;
    }
    std::string field(const std::string &key) const {
        std::istringstream in(file_bytes(root.file("mapi.log")));
        for (std::string l; std::getline(in, l);) {
            // The '=' is part of the match, so "file" does not find file.path. The value ends at
            // the line feed: of a recorded text with line breaks just the first line comes back.
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        }
        return "(no " + key + ")";
    }
    // Joined with a backslash on every system, for that is how batchmail names the copy to the
    // provider, in both the subject and the attachment name.
    std::string copy_name() const { return tmp + "\\rvqbatch.txt"; }
    // The copy name as the progress line shows it: with this system's
    // separators.
    std::string shown_copy_name() const {
        std::string s = copy_name();
#ifndef _WIN32
        for (char &c : s) {
            if (c == '\\') c = '/';
        }
#endif
        return s;
    }
    std::string sent_line() const { return "Sending " + shown_copy_name() + " to ops@example.com\n"; }

    gktest::ScratchDir root;
    fs::path bin;
    std::string exe, work, tmp;
    gktest::Environment env;
};

// Expected line for a logon without credentials: no name, no password, no flags. A logon by name
// has flags=2 instead, which asks for a new session.
const std::string kSharedLogon = "logon profile=(null) password=(null) flags=0 ui=0 reserved=0 rc=0";
const std::string kSend = "send session=20753 ui=0 flags=0 reserved=0";  // the shared session 0x5111
const std::string kSendOwn = "send session=1057 ui=0 flags=0 reserved=0";  // a session of its own 0x421

TEST_F(Mailer, MailsTheConvertedFileThroughTheSharedSession) {
    // Four shapes of line end: a plain LF, two CRs before the LF, an empty line and none at all.
    // Runs of CR and LF at the end of a line shrink to one CR-LF, while the empty line survives.
    const std::string path = result_file("result.txt", "line 1\nline 2\r\r\n\nend");
    const std::string converted = "line 1\r\nline 2\r\n\r\nend\r\n";
    const auto r = run({"result.txt", "ignored extra argument"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kInfoNoLogin + sent_line() + "Message was sent.\n");
    EXPECT_EQ(r.err, "");
    // No logoff here: a run without a login leaves the shared session open.
    EXPECT_EQ(calls(), (std::vector<std::string>{kSharedLogon, kSend, "send rc=0"}));
    EXPECT_EQ(field("msg.ulReserved"), "0");
    EXPECT_EQ(field("msg.subject"), "\"" + copy_name() + "\"");
    EXPECT_EQ(field("msg.note"), "\" The attached text file was originally named result.txt" + std::string(kSignature) + "\"");
    EXPECT_EQ(field("msg.others"), "(null)(null)(null) flags=0 originator=(null)");
    EXPECT_EQ(field("msg.nRecipCount"), "1");
    EXPECT_EQ(field("recip"), "reserved 0 class 1 address (null) eid 0 (null)");
    EXPECT_EQ(field("recip.name"), "\"ops@example.com\"");
    EXPECT_EQ(field("msg.nFileCount"), "1");
    EXPECT_EQ(field("file"), "reserved 0 flags 0 position 0 type (null)");
    // Path and name differ: the path is the converted input, from which the data is read, and the
    // name is that of the copy, which is what the recipient is shown.
    EXPECT_EQ(field("file.path"), "\"" + path + "\"");
    EXPECT_EQ(field("file.name"), "\"" + copy_name() + "\"");
    EXPECT_EQ(field("file.bytes"), hex(converted));
    // Recorded during the send, so the copy exists while the provider works and is deleted after
    // that.
    EXPECT_EQ(field("file.copy_exists"), "1");
    // The input stays, converted; the copy is gone.
    EXPECT_EQ(file_bytes(path), converted);
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(Mailer, TheRequestNameMakesTheSubject) {
    result_file("result.txt", "x\n");
    env["QSUB_REQNAME"] = "nightly-42";
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(field("msg.subject"), "\"Batch results for nightly-42\"");
}

TEST_F(Mailer, LongSubjectsAndNotesAreShortenedBetweenCharacters) {
    const std::string prefix = "Batch results for ";  // 18 bytes
    // The limit is 255 bytes. 18 + 237 fills it; 18 + 236 leaves one byte, too little for the
    // two-byte character, so the subject ends at 254; 18 + 235 + 2 fits exactly.
    struct Case {
        const char *name;
        std::string request;
        std::string subject;
    } cases[] = {
        {"ascii", std::string(300, 'r'), prefix + std::string(237, 'r')},
        // "\xc3\xa9" (e acute) would be cut after its first byte.
        {"utf-8", std::string(236, 'r') + "\xc3\xa9" + "tail", prefix + std::string(236, 'r')},
        {"fits", std::string(235, 'r') + "\xc3\xa9", prefix + std::string(235, 'r') + "\xc3\xa9"},
    };
    // A long argument with a short full path.
    result_file("r.txt", "x\n");
    std::string name;
    // 480 bytes of "./" and 5 of "r.txt" make a name of 485 bytes that still resolves to a file in
    // the work directory.
    for (int i = 0; i < 240; ++i) name += "./";
    name += "r.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The provider appends to its log and field() returns the first match, so without this
        // each case would read the answers of the first.
        fs::remove(root.file("mapi.log"));
        env["QSUB_REQNAME"] = c.request;
        ASSERT_EQ(run({name}).exit_code, 0);
        EXPECT_EQ(field("msg.subject"), "\"" + c.subject + "\"");
#ifdef _WIN32
        // OpenFile of Windows refuses an argument this long, whatever its full path.
        const std::string note = " Error - Unable to attach " + name + kSignature;
#else
        const std::string note = " The attached text file was originally named " + name + kSignature;
#endif
        // The note is cut at 511 bytes. The usual text before the name takes 45, so 466 of the
        // name's 485 bytes remain and the signature is lost; with the shorter Windows text of 26
        // the name just fits.
        EXPECT_EQ(field("msg.note"), "\"" + note.substr(0, 511) + "\"");
    }
}

TEST_F(Mailer, LoginModeUsesTheSharedSessionWhenThereIsOneAndLogsItOff) {
    result_file("result.txt", "x\n");
    env["RVQ_MAIL_LOGIN"] = "jdoe";
    // Defined but empty: no notice about an undefined password, no "Password was specified" line,
    // and the shared session is still tried first.
    env["RVQ_MAIL_PASSWORD"] = "";
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, sent_line() + "Login name is jdoe\nMessage was sent.\n");
    // With a login given the session is logged off at the end, even the shared one; without a
    // login it is not.
    EXPECT_EQ(calls(), (std::vector<std::string>{kSharedLogon, kSend, "send rc=0",
                                                 "logoff session=20753 ui=0 flags=0 reserved=0"}));
}

TEST_F(Mailer, AGivenPasswordIsUsedEvenWhenASharedSessionExists) {
    // The shared session cannot carry the credentials: they would be
    // silently dropped.
    result_file("result.txt", "x\n");
    env["FAKE_MAPI_EXPECT_PASSWORD"] = kPassword;
    env["RVQ_MAIL_LOGIN"] = "jdoe";
    env["RVQ_MAIL_PASSWORD"] = kPassword;
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, sent_line() + "Login name is jdoe\nPassword was specified \nMessage was sent.\n");
    // One logon in all: with a password the shared session is not even tried. The provider logs
    // "expected" in place of the password, and session 1057 is used for both the send and the
    // logoff.
    EXPECT_EQ(calls(), (std::vector<std::string>{"logon profile=\"jdoe\" password=expected flags=2 ui=0 reserved=0 rc=0",
                                                 kSendOwn, "send rc=0", "logoff session=1057 ui=0 flags=0 reserved=0"}));
}

TEST_F(Mailer, LoginModeOpensASessionOfItsOwnWithTheLogin) {
    result_file("result.txt", "x\n");
    env["FAKE_MAPI_SHARED"] = "0";
    env["FAKE_MAPI_EXPECT_PASSWORD"] = kPassword;
    env["RVQ_MAIL_LOGIN"] = "jdoe";
    env["RVQ_MAIL_PASSWORD"] = kPassword;
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "logon profile=\"jdoe\" password=expected flags=2 ui=0 reserved=0 rc=0", kSendOwn,
                           "send rc=0", "logoff session=1057 ui=0 flags=0 reserved=0"}));
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);
}

TEST_F(Mailer, LoginWithoutPasswordSaysSoAndPassesNone) {
    result_file("result.txt", "x\n");
    env["FAKE_MAPI_SHARED"] = "0";
    env["RVQ_MAIL_LOGIN"] = "jdoe";
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "Information - RVQ_MAIL_PASSWORD environment variable is undefined.\n" + sent_line() +
                         "Login name is jdoe\nMessage was sent.\n");
    // Guards the index below. Entry 0 is the failed try at the shared session, entry 1 the logon
    // by name with a null password.
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(calls()[1], "logon profile=\"jdoe\" password=(null) flags=2 ui=0 reserved=0 rc=0");
}

TEST_F(Mailer, ExitCodesOneAndTheirMessages) {
    struct Case {
        const char *name;
        gktest::Environment set;
        std::vector<std::string> unset;
        int exit_code;
        std::string last_line;
    } cases[] = {
        {"no recipient", {}, {"RVQ_MAIL_RECIPIENT"}, 1,
         "Error - RVQ_MAIL_RECIPIENT environment variable undefined. Unable to mail batch results.\n"},
        {"no shared session, no login", {{"FAKE_MAPI_SHARED", "0"}}, {}, 1,
         "Error - RVQ_MAIL_LOGIN is undefined and no active mail session.\n"},
        {"the login fails", {{"FAKE_MAPI_SHARED", "0"}, {"FAKE_MAPI_LOGON_RC", "3"}, {"RVQ_MAIL_LOGIN", "jdoe"}}, {},
         1, "Error - RVQ_MAIL_LOGIN environment variable was unable to create a mail session.\n"},
        {"the send fails", {{"FAKE_MAPI_SEND_RC", "14"}}, {}, 0, "Unable to send the message, error 14.\n"},
        {"the send fails with a large code", {{"FAKE_MAPI_SEND_RC", "4294967295"}}, {}, 0,
         "Unable to send the message, error 4294967295.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = result_file("result.txt", "a\nb\n");
        fs::remove(root.file("mapi.log"));
        // Put back right after the run, so settings such as FAKE_MAPI_SHARED=0 do not leak into
        // the next case.
        auto saved = env;
        for (const auto &[k, v] : c.set) env[k] = v;
        for (const auto &k : c.unset) env.erase(k);
        const auto r = run({"result.txt"});
        env = saved;
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        ASSERT_GE(r.out.size(), c.last_line.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.last_line.size()), c.last_line) << r.out;
        // Converted in every case: the conversion comes before the checks of recipient and
        // session, so even exit code 1 leaves the file changed.
        EXPECT_EQ(file_bytes(path), "a\r\nb\r\n");
        // Only a normal end deletes the copy.
        EXPECT_EQ(fs::exists(tmp + "/rvqbatch.txt"), c.exit_code != 0);
        // A copy left by a case with exit code 1 would let the next such case pass without making
        // its own.
        fs::remove(tmp + "/rvqbatch.txt");
    }
}

TEST_F(Mailer, AnEmptyRecipientIsShownAsUnspecifiedAndPassedOn) {
    result_file("result.txt", "x\n");
    // Defined but empty is not the undefined recipient that ends with exit code 1: the mail is
    // still tried, and the provider is left to judge the name.
    env["RVQ_MAIL_RECIPIENT"] = "";
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Sending " + shown_copy_name() + " to <unspecified>\n"), std::string::npos) << r.out;
    EXPECT_EQ(field("recip.name"), "\"\"");
}

TEST_F(Mailer, WithoutAFileTheMessageSaysWhy) {
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string first_line;
        std::string note;
    } cases[] = {
        {"no argument", {}, "Error - No file name specified for mailing.\n",
         " Error - No file to attach" + std::string(kSignature)},
        {"missing file", {"missing.txt"}, "missing.txt does not exist\n",
         " Error - Unable to attach missing.txt" + std::string(kSignature)},
        {"empty argument", {""}, " does not exist\n", " Error - Unable to attach " + std::string(kSignature)},
        {"a directory", {"."}, ". does not exist\n", " Error - Unable to attach ." + std::string(kSignature)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root.file("mapi.log"));
        const auto r = run(c.args);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The two spaces after Sending enclose the empty name of a copy that was not made. The
        // mail still goes out, with the reason in its text and exit code 0.
        EXPECT_EQ(r.out, c.first_line + kInfoNoLogin + "Sending  to ops@example.com\nMessage was sent.\n");
        EXPECT_EQ(field("msg.nFileCount"), "0");
        EXPECT_EQ(field("msg.subject"), "\"\"");
        EXPECT_EQ(field("msg.note"), "\"" + c.note + "\"");
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST_F(Mailer, AFullPathBeyond127CharactersIsRefusedWithAMessage) {
    // Built up to at least 120 characters; the separator and result-file.txt add 16, so the full
    // path has 136 or more and exceeds 127 wherever the scratch directory lies.
    fs::path dir = work;
    while (dir.string().size() < 120) dir /= "d";
    fs::create_directories(dir);
    const std::string rel = fs::relative(dir / "result-file.txt", work).string();
    put_file((dir / "result-file.txt").string(), "x\n");
    const auto r = run({rel});
    ASSERT_EQ(r.exit_code, 0);
    // The message of the system first, then why.
    EXPECT_EQ(r.out.rfind(rel + " does not exist\nError - The full path of " + rel + " is longer than 127 characters.\n",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(field("msg.nFileCount"), "0");
    EXPECT_EQ(file_bytes((dir / "result-file.txt").string()), "x\n");
}

TEST_F(Mailer, AFileWithADollarInItsNameIsConvertedAndMailedByItsOwnName) {
    // Were the name expanded like a shell variable, batchmail would look for jobelsewhere.txt; the
    // listing of the work directory below shows that no such file, and no temporary one, was left
    // there.
    env["GKTEST_NAME"] = "elsewhere";
    const std::string path = result_file("job$GKTEST_NAME.txt", "one\ntwo\n");
    const auto r = run({"job$GKTEST_NAME.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(file_bytes(path), "one\r\ntwo\r\n");
    EXPECT_EQ(field("file.path"), "\"" + path + "\"");
    EXPECT_EQ(field("file.bytes"), hex("one\r\ntwo\r\n"));
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(work)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"job$GKTEST_NAME.txt"});
}

TEST_F(Mailer, WhenNoCopyCanBeMadeTheFileIsMailedUnderItsOwnNameAndKept) {
    const std::string path = result_file("result.txt", "x\n");
    fs::create_directory(tmp + "/rvqbatch.txt");  // the copy cannot be written
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, kInfoNoLogin + std::string("Sending result.txt to ops@example.com\nMessage was sent.\n"));
    EXPECT_EQ(field("file.name"), "\"result.txt\"");
    EXPECT_EQ(field("msg.subject"), "\"result.txt\"");
    // The input must survive the clean-up: here the attachment name is the input's own name, so
    // deleting it as the copy would destroy the result.
    EXPECT_EQ(file_bytes(path), "x\r\n");
    EXPECT_TRUE(fs::is_directory(tmp + "/rvqbatch.txt"));
}

TEST_F(Mailer, ControlCharactersOfTheEnvironmentAreShownEscaped) {
    result_file("result.txt", "x\n");
    env["FAKE_MAPI_SHARED"] = "0";
    env["RVQ_MAIL_RECIPIENT"] = "ops@example.com\r\nBcc: victim@example.com";
    env["RVQ_MAIL_LOGIN"] = "jdoe\x1b[2J";
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Sending " + shown_copy_name() + " to ops@example.com\\r\\nBcc: victim@example.com\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Login name is jdoe\\x1b[2J\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // The provider still gets the value as it is, to refuse it.
    EXPECT_EQ(field("recip.name"), "\"ops@example.com\r");
}

TEST_F(Mailer, HelpAndVersionAreAnsweredAndAFileMayStillBeNamedLikeThem) {
    const auto help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: batchmail FILE\n", 0), 0u) << help.out;
    for (const char *word : {"RVQ_MAIL_RECIPIENT", "RVQ_MAIL_LOGIN", "RVQ_MAIL_PASSWORD", "QSUB_REQNAME",
                             "BATCHMAIL_MAPI_DEBUG", "BATCHMAIL_MAPI_PROFILES", "mapi-profiles.ini", "[profile work]",
                             "\n  3  "}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const auto version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("batchmail ", 0), 0u) << version.out;
    EXPECT_FALSE(fs::exists(root.file("mapi.log"))) << "an option was mailed";

    // A file really named --help.
    const std::string path = result_file("--help", "x\n");
    // The directory in front keeps the argument from being taken for the option, while the file it
    // names is still --help.
    const auto r = run({"./--help"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(file_bytes(path), "x\r\n");
    EXPECT_EQ(field("msg.nFileCount"), "1");
}

TEST_F(Mailer, AnUnusableTemporaryDirectoryIsSaidAndTheFileMailedAsItIs) {
    const std::string path = result_file("result.txt", "a\nb\n");
    // A plain file as temporary directory: nothing can be created beneath it. TMP is set to it as
    // well, so that variable offers no usable directory either.
    put_file(root.file("plain"), "");
    env["TEMP"] = root.file("plain");
    env["TMP"] = root.file("plain");
    const auto r = run({"result.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("Information - result.txt was not converted to CR-LF line ends; it is mailed as it is.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(file_bytes(path), "a\nb\n");
    EXPECT_EQ(field("file.bytes"), hex("a\nb\n"));
}

#ifndef _WIN32
TEST_F(Mailer, AResultFileThatIsNotARegularFileIsNeitherReadNorAttached) {
    const std::string fifo = (fs::path(work) / "result.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &arg : {std::string("result.fifo"), std::string("/dev/zero")}) {
        SCOPED_TRACE(arg);
        fs::remove(root.file("mapi.log"));
        // Returns: nothing waits for a writer or copies for ever.
        const auto r = run({arg});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(r.out.rfind("Error - " + arg + " is not a regular file; it is neither converted nor attached.\n", 0),
                  0u)
            << r.out;
        EXPECT_EQ(field("msg.nFileCount"), "0");
        EXPECT_EQ(field("msg.note"), "\" Error - Unable to attach " + arg + kSignature + "\"");
        EXPECT_TRUE(fs::is_empty(tmp));
    }
    // It must not be replaced by a converted regular file of the same name.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(Mailer, AResultFileReachedThroughTheUsersOwnLinkInASharedDirectoryIsConverted) {
    const fs::path shared = root.path() / "shared";
    fs::create_directory(shared);
    // Writable for everyone with the sticky bit, like /tmp. Set by chmod since the umask narrows
    // what create_directory asks for.
    chmod(shared.c_str(), 01777);
    const std::string target = result_file("result.txt", "a\nb\n");
    fs::create_symlink(target, shared / "result.txt");
    const auto r = run({(shared / "result.txt").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(file_bytes(target), "a\r\nb\r\n");
    EXPECT_EQ(field("file.bytes"), hex("a\r\nb\r\n"));
    // The conversion must go through the link to its target; a new file renamed over the link
    // would turn it into a regular file.
    EXPECT_TRUE(fs::is_symlink(shared / "result.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(tmp)) << "a temporary file was left";
}
#endif

#ifndef _WIN32  // the registry file of the stand-ins; Windows has the real one
TEST_F(Mailer, AHugeRegistryFileIsRefusedWithItsReason) {
    std::string body = std::string(kServiceKey) + "\"Type\"=dword:00000110\r\n";
    // 17 MiB of ';', a comment in this format, after a key that would pass the check: the size
    // alone, above the limit of 16 MiB, causes the refusal.
    body.append(size_t{17} << 20, ';');
    registry(body);
    const std::string path = result_file("result.txt", "a\n");
    const auto r = run({"result.txt"});
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_NE(r.out.find("Reason - the registry file " + root.file("test.reg") +
                         " is larger than 16 MiB and is not read\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(file_bytes(path), "a\n");
}

TEST_F(Mailer, TheBatchServiceMustBeAllowedToInteractWithTheDesktop) {
    const std::string refused =
        " Unable to send mail.  Orvanta Batch Server can not interact with desktop. "
        " Reload Batch Services and select Interact With Desktop option.\n";
    const std::string no_key = "Reason - the registry " + root.file("test.reg") +
                               " has no key HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server\n";
    // Type needs the bit 0x100: 0x110 and 0x120 have it, 0x10 does not. The bytes 10,01 are 0x0110
    // with the low byte first, so two bytes are enough and one cannot hold the bit. The last value
    // starts with the same 10,01 but is 1102 bytes long, and is refused for its size.
    struct Case {
        const char *name;
        std::string registry;  // null content: no registry file
        int exit_code;
        std::string reason;    // the line after the refusal
    } cases[] = {
        {"interactive own process", std::string(kServiceKey) + "\"Type\"=dword:00000110\r\n", 0, ""},
        {"interactive shared process", std::string(kServiceKey) + "\"Type\"=dword:00000120\r\n", 0, ""},
        {"not interactive", std::string(kServiceKey) + "\"Type\"=dword:00000010\r\n", 2, ""},
        {"no Type value", std::string(kServiceKey) + "\"Start\"=dword:00000002\r\n", 2, ""},
        {"service not installed",
         "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Other]\r\n\"Type\"=dword:00000110\r\n", 2,
         no_key},
        {"a two-byte value", std::string(kServiceKey) + "\"Type\"=hex:10,01\r\n", 0, ""},
        {"a one-byte value", std::string(kServiceKey) + "\"Type\"=hex:10\r\n", 2, ""},
        {"a value too large to read", std::string(kServiceKey) + "\"Type\"=hex:" + [] {
             std::string h = "10,01";
             for (int i = 0; i < 1100; ++i) h += ",00";
             return h;
         }() + "\r\n", 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        registry(c.registry);
        const std::string path = result_file("result.txt", "a\nb\n");
        const auto r = run({"result.txt"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        if (c.exit_code == 2) {
            EXPECT_EQ(r.out, refused + c.reason);
            EXPECT_EQ(file_bytes(path), "a\nb\n") << "touched before the service check";
        } else {
            EXPECT_EQ(file_bytes(path), "a\r\nb\r\n");
        }
        EXPECT_TRUE(fs::is_empty(tmp));
    }
    env["BATCHMAIL_REGISTRY"] = root.file("no-such.reg");
    EXPECT_EQ(run({"result.txt"}).exit_code, 2);
    // The missing file name is reported before the service check, the refusal after it.
    const auto r = run({});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "Error - No file name specified for mailing.\n" + refused + "Reason - there is no registry file " +
                         root.file("no-such.reg") + "\n");
}

TEST_F(Mailer, AFreshInstallsRegistryLetsTheServiceMail) {
    result_file("result.txt", "x\n");
    env.erase("BATCHMAIL_REGISTRY");
    const auto r = run({"result.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

#endif

TEST_F(Mailer, ExitCodeThreeWhenTheProviderCannotBeUsed) {
    // An empty library takes the provider away and points BATCHMAIL_MAPI_LIBRARY at a file that
    // does not exist, so the reason names a known path. Otherwise the variable is erased again, as
    // the case before may have set it.
    struct Case {
        const char *name;
        std::string library;  // empty: none
        std::string message;
    } cases[] = {
#ifndef _WIN32  // wine always has a MAPI32.DLL of its own
        // Which library was tried, and why it failed.
        {"no provider", "",
         "Error - The Simple MAPI library MAPI32.DLL cannot be loaded.\nReason - " + root.file("no-such-mapi.so") +
             ": cannot open shared object file: No such file or directory\n"},
#endif
        {"an entry point missing", FAKE_MAPI_PARTIAL, "Error - MAPI32.DLL has no entry point MAPILogoff.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root.file("mapi.log"));
        const std::string path = result_file("result.txt", "a\n");
        if (c.library.empty()) {
            fs::remove(bin / kProviderName);
            env["BATCHMAIL_MAPI_LIBRARY"] = root.file("no-such-mapi.so");  // nor an installed one
        } else {
            env.erase("BATCHMAIL_MAPI_LIBRARY");
            provider(c.library);
        }
        const auto r = run({"result.txt"});
        EXPECT_EQ(r.exit_code, 3);
        // The provider is loaded after the file is converted and the Sending line printed, so both
        // have happened by the time the run ends with 3.
        EXPECT_EQ(r.out, kInfoNoLogin + sent_line() + c.message);
        // A library lacking MAPILogoff is refused before its logon is called, so the missing entry
        // point cannot turn up halfway through a mailing.
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(file_bytes(path), "a\r\n");
        fs::remove(tmp + "/rvqbatch.txt");
    }
}

#ifndef _WIN32
TEST_F(Mailer, AProviderThatIsNoLibraryIsNamedWithTheLoadersReason) {
    put_file((bin / kProviderName).string(), std::string(4096, 'j'));
    result_file("result.txt", "a\n");
    const auto r = run({"result.txt"});
    EXPECT_EQ(r.exit_code, 3);
    // The dynamic loader's words follow the path of the file it tried. The check covers the
    // beginning of the output, so what comes after the reason is left open.
    const std::string said = kInfoNoLogin + sent_line() +
                             "Error - The Simple MAPI library MAPI32.DLL cannot be loaded.\nReason - " +
                             (bin / kProviderName).string() + ": invalid ELF header";
    EXPECT_EQ(r.out.rfind(said, 0), 0u) << r.out;
}
#endif

}  // namespace
