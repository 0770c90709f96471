// Real roots of arbitrary polynomials up to degree 20: no crash or hang,
// at most d roots, and on success every root is finite.
#include <cmath>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "geokern/geokern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    gkfuzz::Input in(data, size);
    const int16_t d = static_cast<int16_t>(in.take<uint8_t>() % 22);  // 21: refused
    double a[22] = {};
    for (int i = 0; i <= d && i < 22; ++i) a[i] = in.take<double>();
    double r[22];
    int16_t k = -1;
    StatusWord st = 0;
    const int16_t ok = MArpoly(&st, &d, a, &k, r);
    if (ok != 0) {
        if (k < 0 || k > d) std::abort();
        for (int i = 0; i < k; ++i) {
            if (!std::isfinite(r[i])) std::abort();
        }
    }
    return 0;
}
