// Delivery into a Maildir: the message appears in new/ complete or not at
// all, under a name no other delivery uses.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

#include "mapi/simple_mapi.h"
#include "sysdeps.hpp"
#include "transport.hpp"

namespace mapi {

namespace {

// Results without a MAPI code of their own, such as exists, become the general failure.
uint32_t io_code(sys::IoResult r) {
    switch (r) {
    case sys::IoResult::ok:
        return SUCCESS_SUCCESS;
    case sys::IoResult::disk_full:
        return MAPI_E_DISK_FULL;
    case sys::IoResult::access_denied:
        return MAPI_E_ACCESS_DENIED;
    default:
        return MAPI_E_FAILURE;
    }
}

// The host name as a Maildir name component: letters, digits, '-' and '.'.
std::string safe_host() {
    std::string h = sys::host_name();
    // Replacing '/' matters most, as it would split the file name into directories: "build/01"
    // becomes "build_01".
    for (char &c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            c = '_';
    return h.empty() ? std::string("localhost") : h;
}

// time.M<usec>P<pid>Q<count>R<random>.host: unique across processes (pid),
// calls (count) and machines sharing the directory (host).
std::string unique_name() {
    // Atomic, so threads delivering at the same moment still get different counts.
    static std::atomic<uint64_t> count{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::random_device rd;
    const uint64_t r = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    char buf[160];
    // Microseconds are padded to six digits: 5000042 gives "5.M000042". The longest result is 88
    // characters, well within buf.
    std::snprintf(buf, sizeof buf, "%lld.M%06lldP%lluQ%lluR%016llx.", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000), static_cast<unsigned long long>(sys::process_id()),
                  static_cast<unsigned long long>(++count), static_cast<unsigned long long>(r));
    return buf + safe_host();
}

} // namespace

// On success sets file and leaves detail alone; on failure sets detail and leaves file alone.
uint32_t outbox_deliver(const std::string &directory, const std::string &message, std::string &detail,
                        std::string &file) {
    if (directory.empty()) {
        detail = "outbox: no home or state directory";
        return MAPI_E_FAILURE;
    }
    // All three directories are made before the first write, and the first failure ends the
    // delivery.
    for (const char *sub : {"/tmp", "/new", "/cur"}) {
        const sys::IoResult r = sys::make_dirs(directory + sub);
        if (r != sys::IoResult::ok) {
            detail = "outbox: cannot create " + directory + sub;
            return io_code(r);
        }
    }
    constexpr int kNameAttempts = 8; // a clash needs the same pid, count and random value
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = unique_name();
        const std::string tmp = directory + "/tmp/" + name;
        const sys::IoResult w = sys::write_new_file_synced(tmp, message);
        // Only a name clash is worth another round with a fresh name; other errors would not be
        // cured by one.
        if (w == sys::IoResult::exists) continue;
        if (w != sys::IoResult::ok) {
            detail = "outbox: cannot write " + tmp;
            return io_code(w);
        }
        // The name stays the same in tmp/ and new/, so a reader of new/ meets the file only once
        // it has been written in full.
        const sys::IoResult m = sys::rename_synced(tmp, directory + "/new/" + name);
        if (m != sys::IoResult::ok) {
            // Leaves no stray file in tmp/. The result reported is that of the failed move, not of
            // this removal.
            sys::remove_file(tmp);
            detail = "outbox: cannot move " + tmp + " into new/";
            return io_code(m);
        }
        file = directory + "/new/" + name;
        return SUCCESS_SUCCESS;
    }
    detail = "outbox: no unique file name";
    return MAPI_E_FAILURE;
}

} // namespace mapi
