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

namespace {

constexpr const char *kServiceName = "Orvanta Batch Server";
constexpr const char *kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char *kCopyFile = "rvqbatch.txt";
// Windows' flag of a service that may interact with the desktop.
constexpr uint32_t kInteractiveProcess = 0x100;
// Size of the buffer the Type value is read into.
constexpr DWORD kValueBuffer = 1024;
// Longest copy name, subject and note text.
constexpr size_t kCopyNameMax = 255;
constexpr size_t kSubjectMax = 255;
constexpr size_t kNoteMax = 511;

// True when the service is installed and its Type has the interactive bit.
bool service_interacts_with_desktop(const char *service) {
    HKEY machine = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &machine) != ERROR_SUCCESS) return false;
    const std::string subkey = std::string(kServicesKey) + service;
    HKEY key = nullptr;
    if (RegOpenKeyExA(machine, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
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

// True when OpenFile failed because the full path of arg does not fit the
// OFSTRUCT.
bool full_path_too_long(const char *arg, const OFSTRUCT &of) {
#ifdef _WIN32
    (void)of;
    const DWORD n = GetFullPathNameA(arg, 0, nullptr, nullptr);
    return n > OFS_MAXPATHNAME;  // n counts the terminating NUL
#else
    (void)arg;
    return of.nErrCode == ERROR_FILENAME_EXCED_RANGE;
#endif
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

// Resolves an entry point of the provider to its pointer type.
template <typename Fn>
Fn entry(HMODULE lib, const char *name) {
    // GetProcAddress returns a generic function pointer; the provider's
    // interface fixes the real type.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(lib, name)));
}

}  // namespace

int main(int argc, char **argv) {
    const char *arg = argc > 1 ? argv[1] : nullptr;
    bool have_file = true;
    OFSTRUCT of;
    std::memset(&of, 0, sizeof of);

    // 1-2: the file to attach.
    if (arg == nullptr) {
        std::fputs("Error - No file name specified for mailing.\n", stdout);
        have_file = false;
    }
    if (have_file && (arg[0] == '\0' || OpenFile(arg, &of, OF_EXIST) == HFILE_ERROR)) {
        if (arg[0] != '\0' && full_path_too_long(arg, of)) {
            std::printf("Error - The full path of %s is longer than %d characters.\n", arg, OFS_MAXPATHNAME - 1);
        }
        std::printf("%s does not exist\n", arg);
        have_file = false;
    }

    // 3: the batch service must be allowed to interact with the desktop.
    if (!service_interacts_with_desktop(kServiceName)) {
        std::fputs(" Unable to send mail. ", stdout);
        std::printf(" %s can not interact with desktop. ", kServiceName);
        std::fputs(" Reload Batch Services and select Interact With Desktop option.\n", stdout);
        return 2;
    }

    // 4: convert in place and copy under the name the recipient sees.
    std::string copy_name;
    bool copied = false;
    if (have_file) {
        const std::string candidate = std::string(temp_directory()) + kCopyFile;
        convert_to_crlf(arg);
        if (candidate.size() > kCopyNameMax) {
            std::printf("Error - The copy %s would be longer than %zu characters; no copy is made.\n",
                        candidate.c_str(), kCopyNameMax);
        } else if (CopyFileA(of.szPathName, candidate.c_str(), FALSE)) {
            copy_name = candidate;
            copied = true;
        }
        if (!copied) copy_name = arg;
    }

    // 5-6: recipient, login, password.
    const char *recipient = std::getenv("RVQ_MAIL_RECIPIENT");
    if (recipient == nullptr) {
        std::fputs("Error - RVQ_MAIL_RECIPIENT environment variable undefined. Unable to mail batch results.\n",
                   stdout);
        return 1;
    }
    const char *login = std::getenv("RVQ_MAIL_LOGIN");
    const char *password = nullptr;
    const bool login_mode = login != nullptr;
    if (login_mode) {
        password = std::getenv("RVQ_MAIL_PASSWORD");
        if (password == nullptr) std::fputs("Information - RVQ_MAIL_PASSWORD environment variable is undefined.\n", stdout);
    } else {
        std::fputs("Information - RVQ_MAIL_LOGIN environment variable is undefined. Will try to use active mail session.\n",
                   stdout);
    }

    // 7: subject.
    std::string subject;
    if (const char *req = std::getenv("QSUB_REQNAME")) {
        subject = std::string("Batch results for ") + req;
    } else {
        subject = copy_name;
    }
    shorten(subject, kSubjectMax);

    // 8: progress. The password itself is never shown.
    std::printf("Sending %s to %s\n", copy_name.c_str(), recipient[0] != '\0' ? recipient : "<unspecified>");
    if (login_mode && login[0] != '\0') std::printf("Login name is %s\n", login);
    if (password != nullptr && password[0] != '\0') std::fputs("Password was specified \n", stdout);
    std::fflush(stdout);

    // 9: the provider.
    HMODULE lib = LoadLibraryA("MAPI32.DLL");
    if (lib == nullptr) return 3;
    const auto send_mail = entry<LPMAPISENDMAIL>(lib, "MAPISendMail");
    const auto logon = entry<LPMAPILOGON>(lib, "MAPILogon");
    const auto logoff = entry<LPMAPILOGOFF>(lib, "MAPILogoff");
    if (send_mail == nullptr || logon == nullptr || logoff == nullptr) {
        const char *missing = send_mail == nullptr ? "MAPISendMail" : logon == nullptr ? "MAPILogon" : "MAPILogoff";
        std::printf("Error - MAPI32.DLL has no entry point %s.\n", missing);
        FreeLibrary(lib);
        return 3;
    }

    // 10: note text.
    std::string note;
    if (have_file) {
        note = std::string(" The attached text file was originally named ") + arg +
               ". This message was produced by the RVQ mail utility.";
    } else if (arg != nullptr) {
        note = std::string(" Error - Unable to attach ") + arg + ". This message was produced by the RVQ mail utility.";
    } else {
        note = " Error - No file to attach. This message was produced by the RVQ mail utility.";
    }
    shorten(note, kNoteMax);

    // 11: the records.
    std::vector<char> subject_text = text(subject);
    std::vector<char> note_text = text(note);
    std::vector<char> recipient_text = text(recipient);
    std::vector<char> path_text = text(of.szPathName);
    std::vector<char> copy_text = text(copy_name);

    MapiRecipDesc recip;
    std::memset(&recip, 0, sizeof recip);
    recip.ulReserved = 0;
    recip.ulRecipClass = MAPI_TO;
    recip.lpszName = recipient_text.data();
    recip.lpszAddress = nullptr;
    recip.ulEIDSize = 0;
    recip.lpEntryID = nullptr;

    MapiFileDesc file;
    std::memset(&file, 0, sizeof file);
    file.ulReserved = 0;
    file.flFlags = 0;
    file.nPosition = 0;
    file.lpszPathName = path_text.data();
    file.lpszFileName = copy_text.data();
    file.lpFileType = nullptr;

    MapiMessage message;
    std::memset(&message, 0, sizeof message);
    message.ulReserved = 0;
    message.lpszSubject = subject_text.data();
    message.lpszNoteText = note_text.data();
    message.lpszMessageType = nullptr;
    message.lpszDateReceived = nullptr;
    message.lpszConversationID = nullptr;
    message.flFlags = 0;
    message.lpOriginator = nullptr;
    message.nRecipCount = 1;
    message.lpRecips = &recip;
    message.nFileCount = have_file ? 1 : 0;
    message.lpFiles = &file;

    // 12-13: a session: the shared one, else our own with the login.
    LHANDLE session = 0;
    if (logon(0, nullptr, nullptr, 0, 0, &session) != SUCCESS_SUCCESS) {
        if (!login_mode) {
            std::fputs("Error - RVQ_MAIL_LOGIN is undefined and no active mail session.\n", stdout);
            FreeLibrary(lib);
            return 1;
        }
        std::vector<char> login_text = text(login);
        std::vector<char> password_text = text(password != nullptr ? password : "");
        const ULONG rc = logon(0, login_text.data(), password != nullptr ? password_text.data() : nullptr,
                               MAPI_NEW_SESSION, 0, &session);
        // The password leaves our memory as soon as the provider has it.
        std::fill(password_text.begin(), password_text.end(), '\0');
        if (rc != SUCCESS_SUCCESS) {
            std::fputs("Error - RVQ_MAIL_LOGIN environment variable was unable to create a mail session.\n", stdout);
            FreeLibrary(lib);
            return 1;
        }
    }

    // 14: the message.
    const ULONG sent = send_mail(session, 0, &message, 0, 0);
    if (sent != SUCCESS_SUCCESS) {
        std::printf("Unable to send the message, error %lu.\n", static_cast<unsigned long>(sent));
    } else {
        std::fputs("Message was sent.\n", stdout);
    }

    // 15-16: log off where we logged on, release, delete our copy.
    if (login_mode) logoff(session, 0, 0, 0);
    FreeLibrary(lib);
    std::fflush(stdout);
    if (copied) remove_file_if_present(copy_name.c_str());
    return 0;
}
