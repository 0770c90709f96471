// Message reporting, the batch-mode test, the quiet flag and the slots.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "hostutil/hostutil.h"

namespace {

// The length of each slot, 0 to 58 (0 for slots that hold nothing).
constexpr std::array<int, 59> kLengths = {
    0,  2,  4, 4, 2, 2, 100, 12, 12, 12, 12, 2, 15, 4, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0,
    4,  8,  8, 4, 8, 8, 8,   8,  8,  8,  8,  8, 8,  12, 2, 4, 100, 2, 2, 2, 2, 2, 2, 8, 2, 2, 2, 2, 2,
};

// Tests the numbered slots, the quiet flag, the message forms and the routing of reports. Slots
// and flag live in process-wide storage, so the tests that change them write zeros back at the
// end. The forms are observed through the log file named by MSGFORMS_LOG. Reporting settles its
// mode once per process, so each of those cases starts the probe program anew and compares its
// standard output and its form log.
TEST(SlotAccess, EachSlotHoldsExactlyItsLength) {
    const int16_t write = 2;
    const int16_t read = 1;
    // The range runs past both ends of the table: for -1, 59 and 60 the expected length is 0, so a
    // read must leave the buffer alone.
    for (int k = -1; k <= 60; ++k) {
        const auto n = static_cast<int16_t>(k);
        SCOPED_TRACE(n);
        const int len = n >= 0 && n <= 58 ? kLengths[static_cast<size_t>(n)] : 0;
        // Different fill bytes tell copied data from untouched data: a slot of length 4 must give
        // four 0xAB bytes and then 124 of 0xCD. The buffers exceed the longest slot, 100 bytes, so
        // a copy that runs too far is seen.
        std::vector<unsigned char> in(128, 0xAB);
        slot_access(&n, in.data(), &write);
        std::vector<unsigned char> out(128, 0xCD);
        slot_access(&n, out.data(), &read);
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(out[static_cast<size_t>(i)], i < len ? 0xAB : 0xCD) << "byte " << i;
        }
        // Back to zero, so that slot 49 keeps reports on standard output.
        std::vector<unsigned char> zero(128, 0);
        slot_access(&n, zero.data(), &write);
    }
}

TEST(SlotAccess, StartsZeroedAndIgnoresOtherDirections) {
    const int16_t slot = 12;
    const int16_t read = 1;
    std::vector<unsigned char> out(15, 0xCD);
    slot_access(&slot, out.data(), &read);
    EXPECT_EQ(out, std::vector<unsigned char>(15, 0));
    // Only 1 (read) and 2 (write) are directions. For others neither side may change: the buffer
    // keeps its 0x11 bytes and the slot its zeros.
    for (const int16_t dir : {int16_t{0}, int16_t{3}, int16_t{-1}}) {
        std::vector<unsigned char> in(15, 0x11);
        slot_access_forward(&slot, in.data(), &dir);
        EXPECT_EQ(in, std::vector<unsigned char>(15, 0x11));
        slot_access(&slot, out.data(), &read);
        EXPECT_EQ(out, std::vector<unsigned char>(15, 0));
    }
    const int16_t write = 2;
    std::vector<unsigned char> in(15, 0x22);
    // Written through the forwarding call and read back through the direct one, which shows that
    // both reach the same storage.
    slot_access_forward(&slot, in.data(), &write);
    slot_access(&slot, out.data(), &read);
    EXPECT_EQ(out, in);
    std::vector<unsigned char> zero(15, 0);
    slot_access(&slot, zero.data(), &write);
}

TEST(QuietFlag, KeepsTheValueItWasGiven) {
    // Starting from 99 proves that the read stores a value, even when the flag is 0.
    int16_t v = 99;
    quiet_flag(0, &v);
    EXPECT_EQ(v, 0);
    // The flag keeps the number itself; 7 is not reduced to 1.
    int16_t seven = 7;
    quiet_flag(1, &seven);
    quiet_flag(0, &v);
    EXPECT_EQ(v, 7);
    int16_t zero = 0;
    quiet_flag(1, &zero);
    quiet_flag(0, &v);
    EXPECT_EQ(v, 0);
    quiet_flag(0, nullptr);
}

TEST(MessageForms, EachFormCarriesItsTitle) {
    gktest::ScratchDir dir;
    struct Case {
        const char *title;
        int32_t (*show)(const char *);
    } cases[] = {
        {"NOTE", show_note_form},
        {"FATAL", show_fatal_form},
        {"WARNING", show_warning_form},
        {"WARNING", show_message_form},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const std::string log = dir.file(std::string(c.title) + ".log");
        gktest::set_env("MSGFORMS_LOG", log);
        EXPECT_EQ(c.show("form text"), 0);
        // Cleared before the scratch directory goes away, so that later forms do not log to a path
        // inside it.
        gktest::unset_env("MSGFORMS_LOG");
        const std::string shown = gktest::file_bytes(log);
        EXPECT_EQ(shown.rfind(std::string("+-- ") + c.title + " ", 0), 0u) << shown;
        EXPECT_NE(shown.find("| form text"), std::string::npos) << shown;
    }
}

// report_message in a process of its own, with ENVIRONMENT as given.
TEST(ReportMessage, BatchModeFramesOnStandardOutputAndSlot49SwitchesToTheForm) {
    struct Case {
        const char *name;
        const char *environment;  // null: unset
        const char *slot49;
        std::vector<std::string> actions;
        std::string out;
        bool form;
    } cases[] = {
        {"batch", "BATCH", "0", {"say:hello"}, "\n\nhello\n\n", false},
        {"batch ignores slot 49", "BATCH", "1", {"say:hello"}, "\n\nhello\n\n", false},
        {"interactive", nullptr, "0", {"say:hello"}, "\n\nhello\n\n", false},
        {"interactive with slot 49", nullptr, "1", {"say:hello"}, "", true},
        {"lower-case batch is not batch", "batch", "1", {"say:hello"}, "", true},
        {"the first answer stays", nullptr, "1", {"say:hello", "env:BATCH", "say:again"}, "", true},
        {"the first batch answer stays", "BATCH", "1", {"say:hello", "unenv", "say:again"},
         "\n\nhello\n\n\n\nagain\n\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        gktest::ScratchDir dir;
        gktest::Environment env{{"MSGFORMS_LOG", dir.file("form.log")}};
        if (c.environment != nullptr) env["ENVIRONMENT"] = c.environment;
        // The probe expects the value for slot 49 first and then the actions, which it carries out
        // in order.
        std::vector<std::string> args{c.slot49};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        const auto r = gktest::run_child(REPORT_PROBE, args, env, dir.str());
        // The probe exits with 2 on arguments it does not know and 3 when opening a file fails;
        // its output would mean nothing then.
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        const std::string form = gktest::file_bytes(dir.file("form.log"));
        if (c.form) {
            EXPECT_EQ(form.rfind("+-- WARNING ", 0), 0u) << form;
            EXPECT_NE(form.find("| hello"), std::string::npos) << form;
            // Among the cases that use the form, only the one with several actions says "again".
            // That text must reach the form too, although ENVIRONMENT has become BATCH by then.
            EXPECT_EQ(form.find("again") != std::string::npos, c.actions.size() > 1) << form;
        } else {
            EXPECT_EQ(form, "");
        }
    }
}

}  // namespace
