// batchmail.exe on Windows against the real registry and the real DLL
// search: the batch-service check (exit code 2) for each shape of the
// service's Type value, and a provider that cannot be loaded (exit code 3).
// The registry key is shared with the other batchmail tests (ctest keeps
// them apart with a resource lock); every case leaves it as the setup step
// made it: the service allowed to interact with the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char *kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server";
constexpr const char *kRefused =
    " Unable to send mail.  Orvanta Batch Server can not interact with desktop. "
    " Reload Batch Services and select Interact With Desktop option.\n";

// The service key as a case wants it: absent, or holding one Type value of
// the given registry type and bytes (none: the key without Type).
struct ServiceState {
    bool installed = true;
    DWORD type = REG_DWORD;
    std::vector<BYTE> data;
};

bool set_service(const ServiceState &s) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kServiceKey);
    if (!s.installed) return true;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = ERROR_SUCCESS;
    if (!s.data.empty())
        rc = RegSetValueExA(key, "Type", 0, s.type, s.data.data(), static_cast<DWORD>(s.data.size()));
    else
        rc = RegSetValueExA(key, "Start", 0, REG_DWORD, std::vector<BYTE>{2, 0, 0, 0}.data(), 4);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::vector<BYTE> dword(DWORD v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

class BatchService : public ::testing::Test {
protected:
    void SetUp() override {
        // batchmail as installed, with the recording provider as MAPI32.DLL.
        bin = root.path() / "bin";
        fs::create_directory(bin);
        fs::create_directory(root.path() / "tmp");
        fs::create_directory(root.path() / "work");
        exe = (bin / "batchmail.exe").string();
        fs::copy_file(BATCHMAIL, exe);
        fs::copy_file(MSGFORMS_LIBRARY, bin / "msgforms.dll");
        fs::copy_file(FAKE_MAPI, bin / "MAPI32.DLL");
        work = (root.path() / "work").string();
        gktest::put_file(work + "\\result.txt", "a\nb\n");
        env = {
            {"TEMP", root.file("tmp")},
            {"FAKE_MAPI_LOG", root.file("mapi.log")},
            {"FAKE_MAPI_SHARED", "1"},
            {"RVQ_MAIL_RECIPIENT", "ops@example.com"},
        };
    }
    void TearDown() override { set_service({true, REG_DWORD, dword(0x110)}); }

    gktest::ChildResult run() { return gktest::run_child(exe, {"result.txt"}, env, root.str(), work); }

    gktest::ScratchDir root;
    fs::path bin;
    std::string exe, work;
    gktest::Environment env;
};

TEST_F(BatchService, MailsOnlyWhenTheServiceMayInteractWithTheDesktop) {
    const std::vector<BYTE> big = [] {
        std::vector<BYTE> v(1100, 0);
        v[0] = 0x10;
        v[1] = 0x01;
        return v;
    }();
    struct Case {
        const char *name;
        ServiceState state;
        int exit_code;
    } cases[] = {
        {"interactive own process", {true, REG_DWORD, dword(0x110)}, 0},
        {"interactive shared process", {true, REG_DWORD, dword(0x120)}, 0},
        {"not interactive", {true, REG_DWORD, dword(0x10)}, 2},
        {"no Type value", {true, REG_DWORD, {}}, 2},
        {"service not installed", {false, REG_DWORD, {}}, 2},
        {"a two-byte binary value", {true, REG_BINARY, {0x10, 0x01}}, 0},
        {"a one-byte binary value", {true, REG_BINARY, {0x10}}, 2},
        {"a value larger than the buffer", {true, REG_BINARY, big}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(set_service(c.state));
        fs::remove(root.file("mapi.log"));
        gktest::put_file(work + "\\result.txt", "a\nb\n");
        const auto r = run();
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        if (c.exit_code == 2) {
            // A service the registry does not know gets the system's reason
            // on one more line.
            const std::string refused = kRefused;
            const std::string reason = r.out.substr(std::min(r.out.size(), refused.size()));
            EXPECT_EQ(r.out.substr(0, refused.size()), refused);
            if (!c.state.installed) {
                EXPECT_EQ(reason.rfind("Reason - ", 0), 0u) << r.out;
                EXPECT_EQ(reason.find('\n'), reason.size() - 1) << r.out;
            } else {
                EXPECT_EQ(reason, "") << r.out;
            }
            EXPECT_FALSE(fs::exists(root.file("mapi.log"))) << "the provider was loaded";
            EXPECT_EQ(gktest::file_bytes(work + "\\result.txt"), "a\nb\n") << "the file was touched";
        } else {
            EXPECT_NE(r.out.find("Message was sent.\n"), std::string::npos) << r.out;
        }
    }
}

TEST_F(BatchService, ExitCodeThreeWhenNoProviderCanBeLoaded) {
    fs::remove(bin / "MAPI32.DLL");
    // (The test runs with wine's own MAPI32 disabled, which would claim to
    // have sent.)
    const auto r = run();
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_EQ(r.out.find("Message was sent"), std::string::npos) << r.out;
    EXPECT_EQ(gktest::file_bytes(work + "\\result.txt"), "a\r\nb\r\n");
}

} // namespace
