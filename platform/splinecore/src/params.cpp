// The kernel's tolerance record and the two routines that change it.
//
// The exported record belongs to the thread that loaded the kernel: its
// changes go to BSparameters itself, as every reader at a fixed offset
// expects. Any other thread that changes a value gets a record of its own,
// copied from BSparameters at its first change; from then on the kernel's
// accessor BSgetpars() gives that thread its own record, and its changes
// never reach other threads. A thread that changes nothing reads the
// exported record.
#include <cmath>
#include <cstddef>
#include <thread>

#include "splinecore/splinecore.h"

static_assert(offsetof(BSparametersRec, zero_length) == 8);
static_assert(offsetof(BSparametersRec, dist_tol2) == 16);
static_assert(offsetof(BSparametersRec, sq_length_tol) == 40);
static_assert(offsetof(BSparametersRec, dist_tol) == 96);
static_assert(offsetof(BSparametersRec, arclen_tol) == 120);
static_assert(sizeof(BSparametersRec) == BSPAR_COUNT * sizeof(double));

namespace {

constexpr BSparametersRec kDefaults = [] {
    BSparametersRec p{};
    p.zero_length = 1e-12;
    p.dist_tol2 = 1e-10;
    p.sq_length_tol = 1e-20;
    p.dist_tol = 1e-8;
    p.arclen_tol = 1e-10;
    return p;
}();

// The thread that ran the kernel's static initialisation (the loading thread).
const std::thread::id g_owner = std::this_thread::get_id();

thread_local BSparametersRec t_own{};
thread_local bool t_has_own = false;

// The record the calling thread's changes go to.
BSparametersRec &writable() {
    if (std::this_thread::get_id() == g_owner) return BSparameters;
    if (!t_has_own) {
        t_own = BSparameters;
        t_has_own = true;
    }
    return t_own;
}

double *slot(BSparametersRec &rec, int32_t number) { return reinterpret_cast<double *>(&rec) + number; }

}  // namespace

extern "C" {

BSparametersRec BSparameters = kDefaults;

const BSparametersRec *BSgetpars(void) { return t_has_own ? &t_own : &BSparameters; }

void BSchangepar(int32_t *rc, int32_t number, double value) {
    *rc = BSSUCC;
    if (number < 0 || number >= BSPAR_COUNT || !std::isfinite(value) || value < 0.0) {
        *rc = BSINARG;
        return;
    }
    *slot(writable(), number) = value;
}

void BSchgdeppar(double value, int32_t *rc) {
    *rc = BSSUCC;
    if (!std::isfinite(value) || !(value > 0.0)) {
        *rc = BSINARG;
        return;
    }
    writable().dist_tol = value;
}

void BSresetpars(void) { writable() = kDefaults; }

}  // extern "C"
