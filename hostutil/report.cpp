// Message reporting, the batch-mode test, the quiet flag and the slot store.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostutil/hostutil.h"
#include "msgforms/msgforms.h"

namespace hostutil::detail {
namespace {

// Bytes of each slot, by number; 0 for numbers no slot has.
constexpr std::array<unsigned char, 59> kSlotLength = {
    0,                                          // 0: none
    2, 4, 4, 2, 2, 100, 12, 12, 12, 12,         // 1-10
    2, 15, 4, 2, 4, 2, 2, 2, 2, 2,              // 11-20
    2, 2, 2, 2, 2, 2, 2, 2, 0, 4,               // 21-30
    8, 8, 4, 8, 8, 8, 8, 8, 8, 8,               // 31-40
    8, 8, 12, 2, 4, 100, 2, 2, 2, 2,            // 41-50
    2, 2, 8, 2, 2, 2, 2, 2,                     // 51-58
};

// Slot that switches report_message from standard output to the form.
constexpr int16_t kFormSwitchSlot = 49;

// The store is built on the first call, each slot sized from kSlotLength and zeroed. The sizes do
// not change afterwards, and slot_access relies on them as its copy lengths.
std::vector<std::vector<unsigned char>> &slots() {
    static std::vector<std::vector<unsigned char>> store = [] {
        std::vector<std::vector<unsigned char>> s(kSlotLength.size());
        for (size_t i = 0; i < s.size(); ++i) s[i].assign(kSlotLength[i], 0);
        return s;
    }();
    return store;
}

int16_t quiet = 0;

// The three forms differ only in title and kind; the remaining arguments are the same for each of
// them.
int32_t show_form(const char *title, int32_t kind, const char *text) {
    return msgforms_message_form(1, -1, -1, title, kind, "dutch801b", 30.0, text, 2, "dutch801i", 18.0, 3, 40);
}

}  // namespace
}  // namespace hostutil::detail

extern "C" {

// Batch mode is tested first, so the slot is not read there. Outside it, slot 49 is still zero
// until slot_access writes it with direction 2, so messages go to standard output by default.
void report_message(const char *text) {
    if (text == nullptr) text = "";
    if (!is_batch_mode()) {
        // Slot 49 is 2 bytes long, the size of this variable; a longer slot would make slot_access
        // write past it.
        int16_t form = 0;
        const int16_t slot = hostutil::detail::kFormSwitchSlot;
        const int16_t read = 1;
        slot_access(&slot, &form, &read);
        if (form != 0) {
            show_warning_form(text);
            return;
        }
    }
    std::printf("\n\n%s\n\n", text);
    // Flushed at once, so the message is not held in the buffer while the program goes on or if it
    // ends abnormally.
    std::fflush(stdout);
}

int32_t is_batch_mode(void) {
    // The initializer runs once. Outside this function the first report_message can trigger it, so
    // a change to ENVIRONMENT after that has no effect.
    static const int32_t batch = [] {
        const char *env = std::getenv("ENVIRONMENT");
        return env != nullptr && std::strcmp(env, "BATCH") == 0 ? 1 : 0;
    }();
    return batch;
}

void quiet_flag(int16_t set, int16_t *value) {
    if (value == nullptr) return;
    if (set != 0) {
        hostutil::detail::quiet = *value;
    } else {
        *value = hostutil::detail::quiet;
    }
}

void slot_access(const int16_t *slot, void *buffer, const int16_t *direction) {
    auto &store = hostutil::detail::slots();
    if (slot == nullptr || buffer == nullptr || direction == nullptr) return;
    if (*slot < 0 || static_cast<size_t>(*slot) >= store.size()) return;
    auto &bytes = store[static_cast<size_t>(*slot)];
    // Slots 0 and 29 pass the range test but have no bytes, so they stop here.
    if (bytes.empty()) return;
    if (*direction == 1) {
        // The length comes from the slot alone and the caller's buffer is not measured: slot 6
        // moves 100 bytes, slot 12 moves 15.
        std::memcpy(buffer, bytes.data(), bytes.size());
    } else if (*direction == 2) {
        std::memcpy(bytes.data(), buffer, bytes.size());
    }
}

void slot_access_forward(const int16_t *slot, void *buffer, const int16_t *direction) {
    slot_access(slot, buffer, direction);
}

// Goes straight to the form without looking at batch mode or slot 49; that choice is made only in
// report_message.
int32_t show_note_form(const char *text) { return hostutil::detail::show_form("NOTE", 9, text); }

int32_t show_fatal_form(const char *text) { return hostutil::detail::show_form("FATAL", 7, text); }

int32_t show_warning_form(const char *text) { return hostutil::detail::show_form("WARNING", 3, text); }

int32_t show_message_form(const char *text) { return show_warning_form(text); }

}  // extern "C"
