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

struct ThreadTrace {
    TraceEntry entries[BSDBG_LOG_CAP];
    int32_t count = 0;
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
    if (t.count < BSDBG_LOG_CAP) {
        t.entries[t.count] = TraceEntry{code, name};
    }
    if (t.count < INT32_MAX) {
        ++t.count;
    }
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

void BSdbgtraceclear(void) { g_trace.count = 0; }

int32_t BSdbgtracecount(void) { return g_trace.count; }

int16_t BSdbgtraceget(int32_t index, uint32_t *code, const char **name) {
    const ThreadTrace &t = g_trace;
    if (index < 0 || index >= t.count || index >= BSDBG_LOG_CAP) {
        return 0;
    }
    *code = t.entries[index].code;
    *name = t.entries[index].name;
    return 1;
}

}  // extern "C"
