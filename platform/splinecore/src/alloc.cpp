// The kernel's allocator, with per-thread accounting so that tests can see
// heap paths and force their out-of-memory branches.
#include <cstdlib>

#include "splinecore/splinecore.h"

namespace {

struct AllocStats {
    int64_t allocations = 0;
    int64_t frees = 0;
    int32_t fail_next = 0;
};

thread_local AllocStats g_stats;

}  // namespace

extern "C" {

void *BSdbgalloc(size_t bytes) {
    if (bytes == 0) {
        return nullptr;
    }
    if (g_stats.fail_next > 0) {
        --g_stats.fail_next;
        return nullptr;
    }
    // malloc's result is aligned for max_align_t, hence for double.
    void *p = std::malloc(bytes);
    if (p != nullptr) {
        ++g_stats.allocations;
    }
    return p;
}

void BSdbgfree(void *buffer) {
    if (buffer == nullptr) {
        return;
    }
    ++g_stats.frees;
    std::free(buffer);
}

void BSdbgallocstats(int64_t *allocations, int64_t *frees) {
    *allocations = g_stats.allocations;
    *frees = g_stats.frees;
}

void BSdbgfailallocs(int32_t count) { g_stats.fail_next = count > 0 ? count : 0; }

}  // extern "C"
