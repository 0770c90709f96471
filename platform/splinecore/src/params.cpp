// The kernel's tolerance record and the two routines that change it.
#include <cmath>
#include <cstddef>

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

double *slot(int32_t number) { return reinterpret_cast<double *>(&BSparameters) + number; }

}  // namespace

extern "C" {

BSparametersRec BSparameters = kDefaults;

void BSchangepar(int32_t *rc, int32_t number, double value) {
    *rc = BSSUCC;
    if (number < 0 || number >= BSPAR_COUNT || !std::isfinite(value) || value < 0.0) {
        *rc = BSINARG;
        return;
    }
    *slot(number) = value;
}

void BSchgdeppar(double value, int32_t *rc) {
    *rc = BSSUCC;
    if (!std::isfinite(value) || !(value > 0.0)) {
        *rc = BSINARG;
        return;
    }
    BSparameters.dist_tol = value;
}

void BSresetpars(void) { BSparameters = kDefaults; }

}  // extern "C"
