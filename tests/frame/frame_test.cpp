// The call frame: entry store, one trace per failing exit, and the result
// rules, on small routines written the way every exported routine is.
#include <gtest/gtest.h>

#include "frame/frame.hpp"
#include "status_checks.hpp"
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
    EXPECT_STATUS(st, MAZDIV);
    const std::vector<TraceEntry> want{{MAZDIV, "MAinner"}, {MAZDIV, "MAouter"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Frame, PrivateFailureTracesCalleeThenTheTranslatedCode) {
    TraceLog log;
    StatusWord st = MASUCC;
    EXPECT_EQ(outer_private(&st, MAZDIV), 0);
    EXPECT_STATUS(st, MAFAIL);
    const std::vector<TraceEntry> want{{MAZDIV, "MAinner"}, {MAFAIL, "MAouter"}};
    EXPECT_EQ(log.entries(), want);
}

TEST(Frame, InformationalCodeIsNeverTracedButFailsExactlySuccess) {
    TraceLog log;
    StatusWord st = MASUCC;
    EXPECT_EQ(outer_shared(&st, MADGNRT), 0);
    EXPECT_STATUS(st, MADGNRT);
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

// Every code is named by the macro that defines it, and nothing else has a
// name: a value one bit away from a code is not that code.
TEST(StatusNames, EachCodeHasTheNameOfItsMacro) {
#define GK_NAMED(code) {code, #code}
    const struct {
        StatusWord code;
        const char *name;
    } codes[] = {GK_NAMED(MASUCC),    GK_NAMED(MAFAIL),     GK_NAMED(MABADARG),    GK_NAMED(MAOVFLW),
                 GK_NAMED(MANEGSQRT), GK_NAMED(MAINVALID),  GK_NAMED(MAZDIV),      GK_NAMED(MAZWEIGHT),
                 GK_NAMED(MAOUTRANGE), GK_NAMED(MAPARALLEL), GK_NAMED(MADGNRT),    GK_NAMED(MANONPLANAR),
                 GK_NAMED(MANOSOLN),  GK_NAMED(MAINFSOLN),  GK_NAMED(MAMULTSOLN), GK_NAMED(MANOMEMORY)};
#undef GK_NAMED
    for (const auto &c : codes) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(gk_status_name(c.code), nullptr);
        EXPECT_STREQ(gk_status_name(c.code), c.name);
        EXPECT_EQ(gk_status_name(c.code ^ 0x10000000u), nullptr);
    }
    EXPECT_EQ(gk_status_name(0u), nullptr);
    EXPECT_EQ(gktest::describe_status(MAZDIV), "MAZDIV (0x08018344)");
    EXPECT_EQ(gktest::describe_status(0x08018345u), "0x08018345 (not a status code)");
}

}  // namespace
