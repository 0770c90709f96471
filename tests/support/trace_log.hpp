// Test helpers over the kernel's per-thread failure trace.
#ifndef GK_TESTS_TRACE_LOG_HPP
#define GK_TESTS_TRACE_LOG_HPP

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "geokern/status_names.h"
#include "splinecore/splinecore.h"

namespace gktest {

struct TraceEntry {
    uint32_t code;
    std::string name;
    bool operator==(const TraceEntry &) const = default;
};

// A failing comparison of traces prints {MAunitvc, MAZDIV (0x08018344)}.
inline void PrintTo(const TraceEntry &e, std::ostream *os) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(e.code));
    const char *name = gk_status_name(e.code);
    *os << "{" << e.name << ", " << (name != nullptr ? name : "?") << " (" << hex << ")}";
}

// Clears the calling thread's trace on construction; entries() then lists
// every BSdbgrc call made since, oldest first.
class TraceLog {
public:
    TraceLog() { BSdbgtraceclear(); }
    ~TraceLog() { BSdbgtraceclear(); }
    TraceLog(const TraceLog &) = delete;
    TraceLog &operator=(const TraceLog &) = delete;

    void clear() { BSdbgtraceclear(); }
    int32_t count() const { return BSdbgtracecount(); }
    std::vector<TraceEntry> entries() const {
        std::vector<TraceEntry> out;
        for (int32_t i = 0; i < BSdbgtracecount(); ++i) {
            uint32_t code = 0;
            const char *name = nullptr;
            if (BSdbgtraceget(i, &code, &name) != 0) {
                out.push_back({code, name != nullptr ? name : ""});
            }
        }
        return out;
    }
};

// Sentinel for outputs that must stay untouched.
inline constexpr double kSentinel = -7.25e300;

}  // namespace gktest

#endif  // GK_TESTS_TRACE_LOG_HPP
