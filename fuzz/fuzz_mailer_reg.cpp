// The .reg reader of the POSIX registry stand-ins on arbitrary file text
// (UTF-8, UTF-16LE, continuations, deletions): RegOpenKeyExA and
// RegQueryValueExA answer with their documented codes, a value's size query,
// an exactly sized read and a read one byte short agree with each other
// and with a second open, a short read leaves the buffer untouched, and the
// registry file is never changed and nothing is written beside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_mailer_support.hpp"
#include "win32/win32.h"

namespace {

using fuzzmail::check;

std::string g_dir;
std::string g_file;

const char *const kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\Orvanta Batch Server";

struct Read {
    LONG rc;
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Read &) const = default;
};

// One value read the way a careful caller does: its size, then exactly that
// many bytes, then one byte short of it.
Read read_value(HKEY key, const char *name) {
    Read r{};
    DWORD type = 0xDEADBEEF;
    DWORD size = 0;
    r.rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    check(r.rc == ERROR_SUCCESS || r.rc == ERROR_FILE_NOT_FOUND, "a size query gave an undocumented code");
    if (r.rc != ERROR_SUCCESS) {
        check(type == 0xDEADBEEF, "a missing value wrote its type");
        return r;
    }
    // Sizes are the file's: hex(4): and hex(1): give DWORD and string
    // values of any length, as they do on Windows.
    r.type = type;

    std::vector<BYTE> exact(size);
    DWORD got = size;
    DWORD type2 = 0;
    check(RegQueryValueExA(key, name, nullptr, &type2, exact.data(), &got) == ERROR_SUCCESS,
          "an exactly sized read failed");
    check(got == size && type2 == type, "an exactly sized read disagrees with the size query");
    r.data = exact;

    if (size > 0) {
        // (At least one byte, so that a one-byte value is not asked with a
        // null buffer, which is a size query.)
        std::vector<BYTE> shorter(size > 1 ? size - 1 : 1, 0xA5);
        DWORD room = size - 1;
        check(RegQueryValueExA(key, name, nullptr, nullptr, shorter.data(), &room) == ERROR_MORE_DATA,
              "a short read did not ask for more room");
        check(room == size, "a short read did not give the size needed");
        for (BYTE b : shorter) check(b == 0xA5, "a short read wrote into the buffer");
    }
    return r;
}

// The first key header of the text below HKEY_LOCAL_MACHINE, as a subkey.
std::string key_in(const std::string &text) {
    const std::string root = "[HKEY_LOCAL_MACHINE\\";
    const size_t b = text.find(root);
    if (b == std::string::npos) return {};
    const size_t e = text.find_first_of("]\r\n", b);
    if (e == std::string::npos) return text.substr(b + root.size());
    return text.substr(b + root.size(), e - b - root.size());
}

// The first quoted name of the text.
std::string name_in(const std::string &text) {
    const size_t b = text.find('"');
    if (b == std::string::npos) return {};
    const size_t e = text.find('"', b + 1);
    return e == std::string::npos ? std::string{} : text.substr(b + 1, e - b - 1);
}

std::vector<Read> read_key(const std::string &subkey, const std::vector<std::string> &names) {
    std::vector<Read> reads;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key);
    check(rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND, "RegOpenKeyExA gave an undocumented code");
    if (rc != ERROR_SUCCESS) {
        check(key == nullptr, "a failed open gave a handle");
        reads.push_back({rc, 0, {}});
        return reads;
    }
    check(key != nullptr, "an open gave no handle");
    for (const auto &n : names) reads.push_back(read_value(key, n.c_str()));
    reads.push_back(read_value(key, nullptr));
    check(RegCloseKey(key) == ERROR_SUCCESS, "RegCloseKey failed");
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzmail::silence_reports();
    g_dir = fuzzmail::make_work_dir("reg");
    g_file = g_dir + "/batchmail.reg";
    setenv("BATCHMAIL_REGISTRY", g_file.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    fuzzmail::write_file(g_file, text);

    const std::vector<std::string> names = {"Type", "DisplayName", "", name_in(text)};
    const std::vector<std::string> keys = {kServiceKey, key_in(text)};
    for (const auto &k : keys) {
        if (k.empty()) continue;
        const auto first = read_key(k, names);
        check(read_key(k, names) == first, "a second open of the same file reads other values");
    }
    // Keys differ only in case: the same key.
    std::string upper = kServiceKey;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    check(read_key(upper, names) == read_key(kServiceKey, names), "key names are not compared without case");

    std::string after;
    check(fuzzmail::read_file(g_file, after) && after == text, "reading the registry changed its file");
    check(fuzzmail::list_dir(g_dir) == std::set<std::string>{"batchmail.reg"}, "a file appeared beside the registry");
    return 0;
}
