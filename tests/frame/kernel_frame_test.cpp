// The kernel services geokern's frame relies on: trace log and sink,
// allocator accounting, the tolerance record and its setters, and the
// small vector services.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "splinecore/splinecore.h"
#include "trace_log.hpp"

namespace {

using gktest::TraceLog;

// Copies a double out of the global tolerance record by byte offset, so the checks pin the
// record's binary layout and not just its field names. The offset plus eight must stay inside the
// record.
double param_at(std::size_t offset) {
    double v = 0.0;
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(&BSparameters) + offset, sizeof v);
    return v;
}

TEST(KernelTrace, LogKeepsOrderAndSinkSeesEveryCall) {
    TraceLog log;
    int calls = 0;
    // The lambda captures nothing, so it converts to a plain function pointer; the counter reaches
    // it through the context argument.
    BSdbgsetsink([](uint32_t, const char *, void *ctx) { ++*static_cast<int *>(ctx); }, &calls);
    EXPECT_EQ(BSdbgrc(0x08018344u, "MAone"), 0);
    EXPECT_EQ(BSdbgrc(0x08008012u, "MAtwo"), 0);
    // The sink holds the address of a local, so it is removed before that local goes out of scope.
    BSdbgsetsink(nullptr, nullptr);
    EXPECT_EQ(calls, 2);
    const std::vector<gktest::TraceEntry> want{{0x08018344u, "MAone"}, {0x08008012u, "MAtwo"}};
    EXPECT_EQ(log.entries(), want);
}

// An inner loop that traces many times must not push out the outermost
// failure, which is traced last: the most recent entries are kept.
TEST(KernelTrace, KeepsTheMostRecentEntriesAndCountsTheDropped) {
    TraceLog log;
    for (int i = 0; i < BSDBG_LOG_CAP + 5; ++i) BSdbgrc(0x08008012u, "MAinner");
    BSdbgrc(0x08018344u, "MAouter");
    // The loop traces the capacity plus 5 and this call adds one, so 6 entries are dropped and
    // indices 6 to total - 1 stay readable.
    const int32_t total = BSDBG_LOG_CAP + 6;
    EXPECT_EQ(log.count(), total);
    EXPECT_EQ(BSdbgtracedropped(), 6);
    // These starting values show that a refused lookup writes to neither output.
    uint32_t code = 7;
    const char *name = "untouched";
    // Indices keep counting from the first trace since the last clear, so dropping entries does
    // not renumber the ones that remain.
    EXPECT_EQ(BSdbgtraceget(5, &code, &name), 0);  // dropped
    EXPECT_EQ(BSdbgtraceget(total, &code, &name), 0);
    EXPECT_EQ(BSdbgtraceget(-1, &code, &name), 0);
    EXPECT_EQ(code, 7u);
    EXPECT_STREQ(name, "untouched");
    ASSERT_EQ(BSdbgtraceget(total - 1, &code, &name), 1);
    EXPECT_EQ(code, 0x08018344u);
    EXPECT_STREQ(name, "MAouter");
    ASSERT_EQ(BSdbgtraceget(6, &code, &name), 1);  // the oldest kept
    EXPECT_STREQ(name, "MAinner");
    EXPECT_EQ(static_cast<int32_t>(log.entries().size()), BSDBG_LOG_CAP);
    log.clear();
    EXPECT_EQ(BSdbgtracedropped(), 0);
    EXPECT_EQ(BSdbgtraceget(0, &code, &name), 0);
}

TEST(KernelAlloc, CountsAndForcedFailure) {
    int64_t a0 = 0, f0 = 0, a1 = 0, f1 = 0;
    // The counters run for the whole process, so the test compares differences and not absolute
    // values.
    BSdbgallocstats(&a0, &f0);
    void *p = BSdbgalloc(100 * sizeof(double));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(double), 0u);
    BSdbgfree(p);
    BSdbgfree(nullptr);
    // One failure is armed: the next request returns null and the one after it succeeds.
    BSdbgfailallocs(1);
    EXPECT_EQ(BSdbgalloc(8), nullptr);
    void *q = BSdbgalloc(8);
    EXPECT_NE(q, nullptr);
    BSdbgfree(q);
    EXPECT_EQ(BSdbgalloc(0), nullptr);
    BSdbgallocstats(&a1, &f1);
    // Just p and q count. The forced failure, the zero-byte request and the free of null leave
    // both counters alone.
    EXPECT_EQ(a1 - a0, 2);
    EXPECT_EQ(f1 - f0, 2);
}

TEST(KernelParameters, OffsetsAndSetters) {
    // The record is global, so the test starts from the defaults and puts them back at the end.
    BSresetpars();
    EXPECT_EQ(param_at(8), 1e-12);
    EXPECT_EQ(param_at(16), 1e-10);
    EXPECT_EQ(param_at(40), 1e-20);
    EXPECT_EQ(param_at(96), 1e-8);
    EXPECT_EQ(param_at(120), 1e-10);

    int32_t rc = -1;
    // Parameter 15 shows up at byte 120, which is 15 * 8.
    BSchangepar(&rc, 15, 1e-6);
    EXPECT_EQ(rc, BSSUCC);
    EXPECT_EQ(param_at(120), 1e-6);
    BSchgdeppar(1e-5, &rc);
    EXPECT_EQ(rc, BSSUCC);
    EXPECT_EQ(param_at(96), 1e-5);

    struct Bad { const char *name; int32_t number; double value; };
    const Bad bad[] = {{"number too large", BSPAR_COUNT, 1.0}, {"negative number", -1, 1.0},
                       {"NaN", 15, std::nan("")}, {"negative value", 15, -1.0},
                       {"infinite", 15, std::numeric_limits<double>::infinity()}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        // A refused change must report BSINARG and leave the 1e-6 set above in place.
        BSchangepar(&rc, b.number, b.value);
        EXPECT_EQ(rc, BSINARG);
        EXPECT_EQ(param_at(120), 1e-6);
    }
    BSchgdeppar(0.0, &rc);
    EXPECT_EQ(rc, BSINARG);
    BSchgdeppar(std::nan(""), &rc);
    EXPECT_EQ(rc, BSINARG);
    EXPECT_EQ(param_at(96), 1e-5);
    BSresetpars();
}

TEST(KernelVectors, TransposeCrossDistances) {
    const double a[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3
    double b[6] = {};
    int32_t rc = -1;
    // Rows are stored one after another: the 4, at index 3 in row 1 and column 0, moves to index
    // 1.
    BStrans_mat(2, 3, a, b, &rc);
    EXPECT_EQ(rc, BSSUCC);
    const double want[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], want[i]);
    double sq[4] = {1, 2, 3, 4};
    // Source and destination are the same array here, so a square matrix must survive being
    // transposed in place.
    BStrans_mat(2, 2, sq, sq, &rc);
    EXPECT_EQ(sq[1], 3.0);
    EXPECT_EQ(sq[2], 2.0);
    BStrans_mat(0, 3, a, b, &rc);
    EXPECT_EQ(rc, BSINARG);

    const Point3 x{1, 0, 0}, y{0, 1, 0};
    Point3 z{};
    EXPECT_EQ(BScrossp(&rc, &x, &y, &z), 1);
    EXPECT_EQ(z.z, 1.0);
    const Point3 p{3, 4, 0};
    EXPECT_EQ(BSdistptpt(&rc, &x, &p), std::sqrt(4.0 + 16.0));
    const Point3 wp{6, 8, 0};  // (3, 4, 0) at weight 2
    const double w2 = 2.0, w1 = 1.0;
    // Weighted points carry coordinates already multiplied by their weight: (6, 8, 0) / 2 is (3,
    // 4, 0), which gives the same distance as above.
    EXPECT_DOUBLE_EQ(BSdistwpwp(&rc, &wp, &w2, &x, &w1), std::sqrt(20.0));
    EXPECT_EQ(rc, BSSUCC);
    const double w0 = 0.0;
    BSdistwpwp(&rc, &wp, &w0, &x, &w1);
    EXPECT_EQ(rc, BSINARG);
}

TEST(KernelVectors, OrthoVecIsUnitAndOrthogonal) {
    // The inputs vary in direction and scale; squaring 1e200 exceeds the range of a double.
    const Point3 cases[] = {{1, 0, 0}, {0, 0, 5}, {1e-6, 3, -2}, {1e200, 1e200, 1e200}, {-2, -2, 7}};
    for (const Point3 &v : cases) {
        Point3 r{};
        int32_t rc = -1;
        BSorthovec(&rc, &v, &r);
        ASSERT_EQ(rc, BSSUCC);
        const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1.0, 1e-15);
        EXPECT_NEAR((r.x * v.x + r.y * v.y + r.z * v.z) / len, 0.0, 1e-15);
    }
    const Point3 zero{0, 0, 0}, nan{std::nan(""), 0, 0};
    // The nines show that a degenerate input leaves the result as it was.
    Point3 r{9, 9, 9};
    int32_t rc = 0;
    BSorthovec(&rc, &zero, &r);
    EXPECT_EQ(rc, BSDGENRAT);
    BSorthovec(&rc, &nan, &r);
    EXPECT_EQ(rc, BSDGENRAT);
    EXPECT_EQ(r.x, 9.0);
}

}  // namespace
