// The failure trace: a per-thread log, an optional per-thread sink and an
// optional print to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geokern/status_names.h"
#include "splinecore/splinecore.h"

namespace {

struct TraceEntry {
    uint32_t code;
    const char *name;
};

// The most recent BSDBG_LOG_CAP calls, in a ring: call number i (0 the
// first since the last clear) sits in slot i % BSDBG_LOG_CAP, so when an
// inner loop traces many times the outermost failures, the last ones made,
// are the ones kept.
struct ThreadTrace {
    TraceEntry entries[BSDBG_LOG_CAP];
    int64_t total = 0;
    BSdbgsink sink = nullptr;
    void *context = nullptr;
};

thread_local ThreadTrace g_trace;

// Read once: the environment is not expected to change under a running
// program, and getenv on every failure would be wasted work.
bool print_requested() {
    static const bool requested = [] {
        const char *v = std::getenv("SPLINECORE_TRACE");
        return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
    }();
    return requested;
}

}  // namespace

extern "C" {

int32_t BSdbgrc(uint32_t code, const char *name) {
    ThreadTrace &t = g_trace;
    t.entries[t.total % BSDBG_LOG_CAP] = TraceEntry{code, name};
    if (t.total < INT64_MAX) ++t.total;
    if (t.sink != nullptr) {
        t.sink(code, name, t.context);
    }
    if (print_requested()) {
        const char *code_name = gk_status_name(code);
        std::fprintf(stderr, "splinecore: %s failed with status 0x%08X%s%s%s\n",
                     name != nullptr ? name : "(unnamed)", static_cast<unsigned>(code),
                     code_name != nullptr ? " (" : "", code_name != nullptr ? code_name : "",
                     code_name != nullptr ? ")" : "");
    }
    return 0;
}

void BSdbgsetsink(BSdbgsink sink, void *context) {
    g_trace.sink = sink;
    g_trace.context = context;
}

void BSdbgtraceclear(void) { g_trace.total = 0; }

int32_t BSdbgtracecount(void) { return g_trace.total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(g_trace.total); }

int32_t BSdbgtracedropped(void) {
    const int64_t dropped = g_trace.total > BSDBG_LOG_CAP ? g_trace.total - BSDBG_LOG_CAP : 0;
    return dropped > INT32_MAX ? INT32_MAX : static_cast<int32_t>(dropped);
}

int16_t BSdbgtraceget(int32_t index, uint32_t *code, const char **name) {
    const ThreadTrace &t = g_trace;
    // Call numbers are addressable while the count is; past INT32_MAX calls
    // no entry can be named.
    if (t.total > INT32_MAX || index < 0 || index >= t.total || index < t.total - BSDBG_LOG_CAP) {
        return 0;
    }
    const TraceEntry &e = t.entries[index % BSDBG_LOG_CAP];
    *code = e.code;
    *name = e.name;
    return 1;
}

}  // extern "C"
