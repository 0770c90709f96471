// The call frame: entry store, one trace per failing exit, and the result
// rules, on small routines written the way every exported routine is.
#include <gtest/gtest.h>

#include "frame/frame.hpp"
#include "trace_log.hpp"

namespace {

using geokern::detail::Frame;
using gktest::TraceEntry;
using gktest::TraceLog;

// An inner routine that fails with `code` when asked to.
int16_t inner(StatusWord *st, StatusWord code) {
    Frame f(st, "MAinner");
    if (code != MASUCC) f.set(code);
    return f.exactly_success();
}

// An outer routine sharing its status word with the inner one.
int16_t outer_shared(StatusWord *st, StatusWord code) {
    Frame f(st, "MAouter");
    if (!inner(f.word(), code)) return f.exactly_success();
    return f.exactly_success();
}

// An outer routine with a private word that turns any failure into MAFAIL.
int16_t outer_private(StatusWord *st, StatusWord code) {
    Frame f(st, "MAouter");
    StatusWord local = 0;
    if (!inner(&local, code)) return f.set(MAFAIL).exactly_success();
    return f.exactly_success();
}

TEST(Frame, SuccessLeavesExactlyMasuccAndNoTrace) {
    TraceLog log;
    StatusWord st = 0xDEADBEEF;  // previous contents never matter
    EXPECT_EQ(outer_shared(&st, MASUCC), 1);
    EXPECT_EQ(st, 0x08008009u);
    EXPECT_EQ(log.count(), 0);
}

TEST(Frame, SharedFailureTracesInnerThenOuterWithTheSameCode) {
    TraceLog log;
    StatusWord st = MASUCC;
    EXPECT_EQ(outer_shared(&st, MAZDIV), 0);
    EXPECT_EQ(st, MAZDIV);
    const std::vector<TraceEntry> want{{MAZDIV, "MAinner"}, {MAZDIV, "MAouter"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Frame, PrivateFailureTracesCalleeThenTheTranslatedCode) {
    TraceLog log;
    StatusWord st = MASUCC;
    EXPECT_EQ(outer_private(&st, MAZDIV), 0);
    EXPECT_EQ(st, MAFAIL);
    const std::vector<TraceEntry> want{{MAZDIV, "MAinner"}, {MAFAIL, "MAouter"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Frame, InformationalCodeIsNeverTracedButFailsExactlySuccess) {
    TraceLog log;
    StatusWord st = MASUCC;
    EXPECT_EQ(outer_shared(&st, MADGNRT), 0);
    EXPECT_EQ(st, MADGNRT);
    EXPECT_EQ(log.count(), 0);
}

struct RuleCase {
    const char *name;
    StatusWord code;
    int16_t always_true, exactly, listed, bit, not_fail;
};

TEST(Frame, ResultRules) {
    const RuleCase cases[] = {
        {"success", MASUCC, 1, 1, 1, 1, 1},
        {"listed informational", MADGNRT, 1, 0, 1, 1, 1},
        {"unlisted informational", MAPARALLEL, 1, 0, 0, 1, 1},
        {"MAFAIL", MAFAIL, 1, 0, 0, 0, 0},
        {"other failure", MAZDIV, 1, 0, 0, 0, 1},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool failing = (c.code & 1u) == 0u;
        StatusWord st = 0;
        TraceLog log;
        Frame f(&st, "MArule");
        f.set(c.code);
        EXPECT_EQ(f.always_true(), c.always_true);
        EXPECT_EQ(f.exactly_success(), c.exactly);
        EXPECT_EQ(f.success_or({MADGNRT, MAMULTSOLN}), c.listed);
        EXPECT_EQ(f.success_bit(), c.bit);
        EXPECT_EQ(f.not_mafail(), c.not_fail);
        EXPECT_EQ(f.own_flag(true), 1);
        EXPECT_EQ(f.value(2.5), 2.5);
        // Seven exits were taken; each traces once when the code fails.
        EXPECT_EQ(log.count(), failing ? 7 : 0);
        EXPECT_EQ(st, c.code);
    }
}

}  // namespace
