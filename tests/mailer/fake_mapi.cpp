// A Simple MAPI provider for the mailer tests that records every call and
// every field of the records it is given, one "key=value" per line, in the
// file named by FAKE_MAPI_LOG. Its answers come from the environment:
//   FAKE_MAPI_SHARED=1     a shared session exists (logon without a name)
//   FAKE_MAPI_LOGON_RC=N   result of a logon with a name (default 0)
//   FAKE_MAPI_SEND_RC=N    result of MAPISendMail (default 0)
// The password is never recorded; the log says only whether it equals
// FAKE_MAPI_EXPECT_PASSWORD. Built without MAPILogoff (FAKE_MAPI_NO_LOGOFF)
// it stands for a library that lacks an entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "mapi/simple_mapi.h"

#ifdef _WIN32
#define FAKE_API extern "C" __declspec(dllexport)
#else
#define FAKE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr LHANDLE kShared = 0x5111;
constexpr LHANDLE kOwn = 0x0421;

std::string str(const char *s) { return s == nullptr ? "(null)" : "\"" + std::string(s) + "\""; }

ULONG env_rc(const char *name) {
    const char *v = std::getenv(name);
    return v == nullptr ? 0 : static_cast<ULONG>(std::strtoul(v, nullptr, 10));
}

void log(const std::string &line) {
    const char *path = std::getenv("FAKE_MAPI_LOG");
    if (path == nullptr) return;
    std::ofstream(path, std::ios::app | std::ios::binary) << line << "\n";
}

std::string file_text(const char *path) {
    if (path == nullptr) return "(null)";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(missing)";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

FAKE_API ULONG SIMPLE_MAPI_CALL MAPILogon(ULONG_PTR ui, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved,
                         LPLHANDLE session) {
    const bool shared = profile == nullptr || profile[0] == '\0';
    ULONG rc = 0;
    if (shared) {
        const char *s = std::getenv("FAKE_MAPI_SHARED");
        rc = s != nullptr && std::strcmp(s, "1") == 0 ? SUCCESS_SUCCESS : MAPI_E_LOGIN_FAILURE;
    } else {
        rc = env_rc("FAKE_MAPI_LOGON_RC");
    }
    const char *expect = std::getenv("FAKE_MAPI_EXPECT_PASSWORD");
    std::string pw = password == nullptr ? "(null)"
                     : expect != nullptr && std::strcmp(expect, password) == 0 ? "expected"
                                                                                : "other";
    log("logon profile=" + str(profile) + " password=" + pw + " flags=" + std::to_string(flags) + " ui=" +
        std::to_string(ui) + " reserved=" + std::to_string(reserved) + " rc=" + std::to_string(rc));
    if (rc == SUCCESS_SUCCESS) *session = shared ? kShared : kOwn;
    return rc;
}

FAKE_API ULONG SIMPLE_MAPI_CALL MAPISendMail(LHANDLE session, ULONG_PTR ui, lpMapiMessage m, FLAGS flags, ULONG reserved) {
    log("send session=" + std::to_string(session) + " ui=" + std::to_string(ui) + " flags=" +
        std::to_string(flags) + " reserved=" + std::to_string(reserved));
    log("msg.ulReserved=" + std::to_string(m->ulReserved));
    log("msg.subject=" + str(m->lpszSubject));
    log("msg.note=" + str(m->lpszNoteText));
    log("msg.others=" + str(m->lpszMessageType) + str(m->lpszDateReceived) + str(m->lpszConversationID) +
        " flags=" + std::to_string(m->flFlags) + " originator=" + (m->lpOriginator == nullptr ? "(null)" : "set"));
    log("msg.nRecipCount=" + std::to_string(m->nRecipCount));
    if (m->nRecipCount > 0 && m->lpRecips != nullptr) {
        const MapiRecipDesc &r = m->lpRecips[0];
        log("recip=reserved " + std::to_string(r.ulReserved) + " class " + std::to_string(r.ulRecipClass) +
            " address " + str(r.lpszAddress) + " eid " + std::to_string(r.ulEIDSize) +
            (r.lpEntryID == nullptr ? " (null)" : " set"));
        log("recip.name=" + str(r.lpszName));
    }
    log("msg.nFileCount=" + std::to_string(m->nFileCount));
    if (m->lpFiles != nullptr && m->nFileCount > 0) {
        const MapiFileDesc &f = m->lpFiles[0];
        log("file=reserved " + std::to_string(f.ulReserved) + " flags " + std::to_string(f.flFlags) + " position " +
            std::to_string(f.nPosition) + " type " + (f.lpFileType == nullptr ? "(null)" : "set"));
        log("file.path=" + str(f.lpszPathName));
        log("file.name=" + str(f.lpszFileName));
        // What the recipient would get, and whether the copy exists now.
        std::string data = file_text(f.lpszPathName);
        std::string hex;
        for (const unsigned char c : data) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        log("file.bytes=" + hex);
        std::string copy = f.lpszFileName == nullptr ? "" : f.lpszFileName;
        for (char &c : copy) {
            if (c == '\\') c = '/';
        }
        log("file.copy_exists=" + std::string(std::ifstream(copy).good() ? "1" : "0"));
    }
    const ULONG rc = env_rc("FAKE_MAPI_SEND_RC");
    log("send rc=" + std::to_string(rc));
    return rc;
}

#ifndef FAKE_MAPI_NO_LOGOFF
FAKE_API ULONG SIMPLE_MAPI_CALL MAPILogoff(LHANDLE session, ULONG_PTR ui, FLAGS flags, ULONG reserved) {
    log("logoff session=" + std::to_string(session) + " ui=" + std::to_string(ui) + " flags=" +
        std::to_string(flags) + " reserved=" + std::to_string(reserved));
    return SUCCESS_SUCCESS;
}
#endif
