// batchmail: rewrites a batch job's result file with CR-LF line ends and
// mails it, as an attachment, to the recipient named in the environment,
// through Simple MAPI. Reports on standard output; exit codes:
//   0 normal end (also when the message could not be sent)
//   1 no recipient, or no usable mail session
//   2 the batch service may not interact with the desktop
//   3 the Simple MAPI library cannot be loaded or lacks an entry point
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostutil/hostutil.h"
#include "mapi/simple_mapi.h"
#include "win32/win32.h"

#ifndef BATCHMAIL_VERSION
#define BATCHMAIL_VERSION "unknown"
#endif

namespace {

constexpr const char *kServiceName = "Orvanta Batch Server";
constexpr const char *kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char *kCopyFile = "rvqbatch.txt";
constexpr const char *kProvider = "MAPI32.DLL";
constexpr const char *kSignature = ". This message was produced by the RVQ mail utility.";
// Windows' flag of a service that may interact with the desktop.
constexpr uint32_t kInteractiveProcess = 0x100;
// Size of the buffer the Type value is read into.
constexpr DWORD kValueBuffer = 1024;
// Longest copy name, subject and note text.
constexpr size_t kCopyNameMax = 255;
constexpr size_t kSubjectMax = 255;
constexpr size_t kNoteMax = 511;
// Longest reason shown for a failure of the provider or the platform.
constexpr size_t kReasonMax = 1024;

constexpr const char *kUsage =
    "Usage: batchmail FILE\n"
    "       batchmail --help | --version\n"
    "\n"
    "Rewrites FILE, a batch job's result file, with CR-LF line ends and mails it as an\n"
    "attachment through the Simple MAPI library MAPI32.DLL (libmapi32.so on POSIX\n"
    "systems) to the recipient named in the environment. A file named like an option\n"
    "is given with its directory: batchmail ./--help\n"
    "\n"
    "Environment:\n"
    "  RVQ_MAIL_RECIPIENT    the recipient (required): an address, or a name of the\n"
    "                        [aliases] of the mail profiles\n"
    "  RVQ_MAIL_LOGIN        a mail profile or login name; without it the shared mail\n"
    "                        session is used\n"
    "  RVQ_MAIL_PASSWORD     the password of the login; never shown. With a password\n"
    "                        batchmail logs on with it instead of using the shared session\n"
    "  QSUB_REQNAME          the batch request name, for the subject\n"
    "  TEMP, TMP             the temporary directory of the conversion and the copy\n"
    "  ENVIRONMENT           BATCH: messages of the file operations on standard output\n"
    "  BATCHMAIL_MAPI_PROFILES  the mail profiles file (default below)\n"
    "  BATCHMAIL_MAPI_OUTBOX    the local outbox (default $XDG_STATE_HOME/batchmail/outbox,\n"
    "                        ~/.local/state/...; %LOCALAPPDATA%\\batchmail\\outbox on Windows)\n"
    "  BATCHMAIL_MAPI_DEBUG=1   the mail library also writes every failure's reason on\n"
    "                        standard error, as \"mapi32: <reason>\"\n"
    "  BATCHMAIL_MAPI_LIBRARY   the mail library to load (POSIX systems)\n"
    "  BATCHMAIL_REGISTRY       the registry file of the batch service (POSIX systems;\n"
    "                        default batchmail.reg beside the program)\n"
    "\n"
    "Exit codes:\n"
    "  0  normal end, also when the message could not be sent (the reason is shown)\n"
    "  1  no recipient, or no usable mail session\n"
    "  2  the batch service \"Orvanta Batch Server\" may not interact with the desktop\n"
    "  3  the Simple MAPI library cannot be loaded or lacks an entry point\n"
    "\n"
    "Mail profiles are read from $XDG_CONFIG_HOME/batchmail/mapi-profiles.ini\n"
    "(~/.config/batchmail/mapi-profiles.ini; %APPDATA%\\batchmail\\mapi-profiles.ini on\n"
    "Windows). Without that file mail goes into the local outbox. Passwords never go\n"
    "into the file. An example:\n"
    "\n"
    "  [settings]\n"
    "  default = work\n"
    "\n"
    "  [profile work]\n"
    "  transport = smtp\n"
    "  url = smtp://mail.example.com:587\n"
    "  tls = starttls\n"
    "  auth = required\n"
    "  sender = batch@example.com\n"
    "\n"
    "  [aliases]\n"
    "  ops = operations@example.com\n";

// Text from the environment or the command line as it is shown: control
// characters escaped (\r, \n, \t, \xHH), so that no value can forge or
// hide a line of the report.
std::string shown(const char *s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (s == nullptr) return out;
    for (; *s != '\0'; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
std::string shown(const std::string &s) { return shown(s.c_str()); }

// The platform's words for its last failure, "" when it has none.
std::string platform_reason() {
    char why[kReasonMax];
    w32_last_error_text(why, sizeof why);
    return why;
}

// Shortens s to at most max bytes, never inside a UTF-8 sequence (a cut
// sequence would turn the rest of the text into another encoding).
void shorten(std::string &s, size_t max) {
    if (s.size() <= max) return;
    // s[n] is the first byte dropped; while it continues a sequence, the
    // cut moves back to that sequence's lead byte.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

// A writable NUL-terminated copy of s, for the LPSTR fields of the records.
std::vector<char> text(const std::string &s) { return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1); }

// The words for a registry call that failed with rc: the platform's own
// when it has some (the registry file of the POSIX stand-ins says what is
// wrong with it), else the system's text for rc.
std::string registry_reason(LONG rc) {
    std::string why = platform_reason();
    if (why.empty()) {
        SetLastError(static_cast<DWORD>(rc));
        why = platform_reason();
    }
    return why;
}

// True when the service is installed and its Type has the interactive bit.
// When the registry cannot tell, why says so.
bool service_interacts_with_desktop(const char *service, std::string &why) {
    // The registry calls leave no error of their own on Windows.
    SetLastError(ERROR_SUCCESS);
    HKEY machine = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &machine);
    if (rc != ERROR_SUCCESS) {
        why = registry_reason(rc);
        return false;
    }
    const std::string subkey = std::string(kServicesKey) + service;
    HKEY key = nullptr;
    rc = RegOpenKeyExA(machine, subkey.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        why = registry_reason(rc);
        RegCloseKey(machine);
        return false;
    }
    // Zero-filled, so a value shorter than 4 bytes reads as its own bytes
    // followed by zeros, never as what lies beyond them.
    std::vector<BYTE> data(kValueBuffer, 0);
    DWORD size = kValueBuffer;
    bool interacts = false;
    if (RegQueryValueExA(key, "Type", nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS) {
        uint32_t type = 0;
        for (DWORD i = 0; i < 4 && i < size; ++i) type |= static_cast<uint32_t>(data[i]) << (8 * i);
        interacts = (type & kInteractiveProcess) != 0;
    }
    RegCloseKey(key);
    RegCloseKey(machine);
    return interacts;
}

// The provider library, released on every way out of main.
class ProviderLibrary {
public:
    ProviderLibrary() : lib_(LoadLibraryA(kProvider)) {}
    ~ProviderLibrary() {
        if (lib_ != nullptr) FreeLibrary(lib_);
    }
    ProviderLibrary(const ProviderLibrary &) = delete;
    ProviderLibrary &operator=(const ProviderLibrary &) = delete;
    bool loaded() const { return lib_ != nullptr; }

    // An entry point of the provider as its pointer type; null when missing.
    template <typename Fn>
    Fn entry(const char *name) const {
        // GetProcAddress returns a generic function pointer; the provider's
        // interface fixes the real type.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(lib_, name)));
    }

private:
    HMODULE lib_;
};

// The three calls of Simple MAPI and, when the provider has it, its reason
// call.
struct Provider {
    LPMAPISENDMAIL send_mail = nullptr;
    LPMAPILOGON logon = nullptr;
    LPMAPILOGOFF logoff = nullptr;
    LPBATCHMAILLASTREASON last_reason = nullptr;

    // The provider's words for its last call, "" when it gives none.
    std::string reason() const {
        if (last_reason == nullptr) return {};
        std::vector<char> buf(kReasonMax, '\0');
        last_reason(buf.data(), static_cast<ULONG>(buf.size()));
        return buf.data();
    }
};

// Prints "<prefix><reason>" when there is a reason.
void print_reason(const char *prefix, const std::string &reason) {
    if (!reason.empty()) std::printf("%s%s\n", prefix, shown(reason).c_str());
}

// The file to attach, as the argument names it.
struct ResultFile {
    const char *arg = nullptr;
    bool present = false;   // there is a file to attach
    OFSTRUCT of{};          // its resolved path
    std::string copy_name;  // what the recipient sees
    bool copied = false;    // copy_name is a copy of our own, deleted at the end
};

// Finds the file to attach: an existing regular file by its full path.
ResultFile find_result_file(const char *arg) {
    ResultFile f;
    f.arg = arg;
    if (arg == nullptr) {
        std::fputs("Error - No file name specified for mailing.\n", stdout);
        return f;
    }
    if (arg[0] == '\0' || OpenFile(arg, &f.of, OF_EXIST) == HFILE_ERROR) {
        std::printf("%s does not exist\n", shown(arg).c_str());
        // Why, after the message: GetFullPathNameA counts the terminating
        // NUL when asked for the size.
        if (arg[0] != '\0' && GetFullPathNameA(arg, 0, nullptr, nullptr) > OFS_MAXPATHNAME) {
            std::printf("Error - The full path of %s is longer than %d characters.\n", shown(arg).c_str(),
                        OFS_MAXPATHNAME - 1);
        }
        return f;
    }
    // A FIFO would make the conversion wait for ever and a device such as
    // /dev/zero would never end: neither is read.
    if (w32_file_kind(f.of.szPathName) != W32_KIND_REGULAR) {
        std::printf("Error - %s is not a regular file; it is neither converted nor attached.\n", shown(arg).c_str());
        return f;
    }
    f.present = true;
    return f;
}

// Converts the file in place and copies it under the name the recipient
// sees; without a copy the file goes under its own name.
void prepare_attachment(ResultFile &f) {
    if (!f.present) return;
    const std::string candidate = std::string(temp_directory()) + kCopyFile;
    if (convert_to_crlf(f.arg) != 0) {
        std::printf("Information - %s was not converted to CR-LF line ends; it is mailed as it is.\n",
                    shown(f.arg).c_str());
    }
    if (candidate.size() > kCopyNameMax) {
        std::printf("Error - The copy %s would be longer than %zu characters; no copy is made.\n",
                    shown(candidate).c_str(), kCopyNameMax);
    } else if (CopyFileA(f.of.szPathName, candidate.c_str(), FALSE)) {
        f.copy_name = candidate;
        f.copied = true;
    }
    if (!f.copied) f.copy_name = f.arg;
}

struct Login {
    const char *name = nullptr;      // RVQ_MAIL_LOGIN; null: no login mode
    const char *password = nullptr;  // RVQ_MAIL_PASSWORD
    bool mode() const { return name != nullptr; }
    bool has_password() const { return password != nullptr && password[0] != '\0'; }
};

Login read_login() {
    Login l;
    l.name = std::getenv("RVQ_MAIL_LOGIN");
    if (l.mode()) {
        l.password = std::getenv("RVQ_MAIL_PASSWORD");
        if (l.password == nullptr) std::fputs("Information - RVQ_MAIL_PASSWORD environment variable is undefined.\n", stdout);
    } else {
        std::fputs("Information - RVQ_MAIL_LOGIN environment variable is undefined. Will try to use active mail session.\n",
                   stdout);
    }
    return l;
}

std::string make_subject(const ResultFile &f) {
    std::string subject;
    if (const char *req = std::getenv("QSUB_REQNAME")) {
        subject = std::string("Batch results for ") + req;
    } else {
        subject = f.copy_name;
    }
    shorten(subject, kSubjectMax);
    return subject;
}

std::string make_note(const ResultFile &f) {
    std::string note;
    if (f.present) {
        note = std::string(" The attached text file was originally named ") + f.arg + kSignature;
    } else if (f.arg != nullptr) {
        note = std::string(" Error - Unable to attach ") + f.arg + kSignature;
    } else {
        note = std::string(" Error - No file to attach") + kSignature;
    }
    shorten(note, kNoteMax);
    return note;
}

// The progress lines. The password itself is never shown.
void print_progress(const ResultFile &f, const char *recipient, const Login &login) {
    std::vector<char> where = text(f.copy_name);
    w32_native_separators(where.data());
    std::printf("Sending %s to %s\n", shown(where.data()).c_str(),
                recipient[0] != '\0' ? shown(recipient).c_str() : "<unspecified>");
    if (login.mode() && login.name[0] != '\0') std::printf("Login name is %s\n", shown(login.name).c_str());
    if (login.has_password()) std::fputs("Password was specified \n", stdout);
    std::fflush(stdout);
}

// Looks up the entry points; false, with the message, when one is missing.
bool bind_provider(const ProviderLibrary &lib, Provider &p) {
    p.send_mail = lib.entry<LPMAPISENDMAIL>("MAPISendMail");
    p.logon = lib.entry<LPMAPILOGON>("MAPILogon");
    p.logoff = lib.entry<LPMAPILOGOFF>("MAPILogoff");
    p.last_reason = lib.entry<LPBATCHMAILLASTREASON>("BatchmailLastReason");
    if (p.send_mail != nullptr && p.logon != nullptr && p.logoff != nullptr) return true;
    const char *missing = p.send_mail == nullptr ? "MAPISendMail" : p.logon == nullptr ? "MAPILogon" : "MAPILogoff";
    std::printf("Error - %s has no entry point %s.\n", kProvider, missing);
    return false;
}

// A mail session: the shared one, else our own with the login. A password
// given is used: then the session is our own from the start, since the
// shared one cannot carry it. False, with the messages, when there is none.
bool open_session(const Provider &p, const Login &login, LHANDLE &session) {
    if (!login.has_password()) {
        if (p.logon(0, nullptr, nullptr, 0, 0, &session) == SUCCESS_SUCCESS) {
            print_reason("Information - ", p.reason());
            return true;
        }
        if (!login.mode()) {
            std::fputs("Error - RVQ_MAIL_LOGIN is undefined and no active mail session.\n", stdout);
            print_reason("Reason - ", p.reason());
            return false;
        }
    }
    std::vector<char> login_text = text(login.name);
    std::vector<char> password_text = text(login.password != nullptr ? login.password : "");
    const ULONG rc = p.logon(0, login_text.data(), login.password != nullptr ? password_text.data() : nullptr,
                             MAPI_NEW_SESSION, 0, &session);
    // The password leaves our memory as soon as the provider has it.
    std::fill(password_text.begin(), password_text.end(), '\0');
    if (rc != SUCCESS_SUCCESS) {
        std::fputs("Error - RVQ_MAIL_LOGIN environment variable was unable to create a mail session.\n", stdout);
        print_reason("Reason - ", p.reason());
        return false;
    }
    print_reason("Information - ", p.reason());
    return true;
}

// Sends the message and says how it went.
void send_message(const Provider &p, LHANDLE session, const ResultFile &f, const char *recipient) {
    std::vector<char> subject_text = text(make_subject(f));
    std::vector<char> note_text = text(make_note(f));
    std::vector<char> recipient_text = text(recipient);
    std::vector<char> path_text = text(f.of.szPathName);
    std::vector<char> copy_text = text(f.copy_name);

    MapiRecipDesc recip{};
    recip.ulRecipClass = MAPI_TO;
    recip.lpszName = recipient_text.data();

    MapiFileDesc file{};
    file.lpszPathName = path_text.data();
    file.lpszFileName = copy_text.data();

    MapiMessage message{};
    message.lpszSubject = subject_text.data();
    message.lpszNoteText = note_text.data();
    message.nRecipCount = 1;
    message.lpRecips = &recip;
    message.nFileCount = f.present ? 1 : 0;
    message.lpFiles = &file;

    const ULONG sent = p.send_mail(session, 0, &message, 0, 0);
    if (sent != SUCCESS_SUCCESS) {
        std::printf("Unable to send the message, error %lu.\n", static_cast<unsigned long>(sent));
        print_reason("Reason - ", p.reason());
    } else {
        std::fputs("Message was sent.\n", stdout);
        print_reason("Information - ", p.reason());
    }
}

// Loads the provider, opens a session, sends and logs off; the exit code.
// The library is released before the return, whatever the way out.
int mail(const ResultFile &file, const char *recipient, const Login &login) {
    const ProviderLibrary lib;
    if (!lib.loaded()) {
        std::printf("Error - The Simple MAPI library %s cannot be loaded.\n", kProvider);
        print_reason("Reason - ", platform_reason());
        return 3;
    }
    Provider provider;
    if (!bind_provider(lib, provider)) return 3;

    LHANDLE session = 0;
    if (!open_session(provider, login, session)) return 1;
    send_message(provider, session, file, recipient);
    // Logged off where logged on, also on the shared session.
    if (login.mode()) provider.logoff(session, 0, 0, 0);
    return 0;
}

// True when the only argument asks for the usage or the version, which
// are then printed.
bool answered_option(const char *arg) {
    if (arg == nullptr) return false;
    if (std::strcmp(arg, "--help") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("batchmail %s\n", BATCHMAIL_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    const char *arg = argc > 1 ? argv[1] : nullptr;
    if (answered_option(arg)) return 0;

    ResultFile file = find_result_file(arg);

    std::string why;
    if (!service_interacts_with_desktop(kServiceName, why)) {
        std::fputs(" Unable to send mail. ", stdout);
        std::printf(" %s can not interact with desktop. ", kServiceName);
        std::fputs(" Reload Batch Services and select Interact With Desktop option.\n", stdout);
        print_reason("Reason - ", why);
        return 2;
    }

    prepare_attachment(file);

    const char *recipient = std::getenv("RVQ_MAIL_RECIPIENT");
    if (recipient == nullptr) {
        std::fputs("Error - RVQ_MAIL_RECIPIENT environment variable undefined. Unable to mail batch results.\n",
                   stdout);
        return 1;
    }
    const Login login = read_login();
    print_progress(file, recipient, login);

    const int code = mail(file, recipient, login);
    std::fflush(stdout);
    // Only a normal end deletes the copy; the others leave it to be looked at.
    if (code == 0 && file.copied) remove_file_if_present(file.copy_name.c_str());
    return code;
}
