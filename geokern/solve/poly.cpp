// Real roots of a real polynomial, over the kernel's complex root finder.
#include "geokern/solve.h"

#include <cstdint>

#include "frame/frame.hpp"
#include "splinecore/splinecore.h"

namespace {

// Working storage: the reversed coefficients and the kernel's roots.
constexpr int kMaxDegree = 20;

}  // namespace

extern "C" {

int16_t MArpoly(StatusWord *st, const int16_t *d, const double *a, int16_t *k, double *r) {
    geokern::detail::Frame f(st);
    *k = 0;
    const int deg = *d;
    if (deg > kMaxDegree) return f.set(MAFAIL).own_flag(false);
    double c[kMaxDegree + 1];
    double re[kMaxDegree + 1];
    double im[kMaxDegree + 1];
    for (int i = 0; i <= deg; ++i) c[i] = a[deg - i];
    int16_t e = static_cast<int16_t>(deg);
    while (e >= 0 && c[e] == 0.0) --e;
    int32_t rc = BSSUCC;
    const int16_t ok = BSrpoly(&rc, c, &e, re, im);
    if (rc != BSSUCC) return f.set(MAFAIL).own_flag(false);
    int16_t n = 0;
    for (int i = 0; i < e; ++i) {
        if (im[i] == 0.0) r[n++] = re[i];
    }
    *k = n;
    return f.own_flag(ok != 0);
}

}  // extern "C"
