// Every elementary function on arbitrary doubles: no crash, no undefined
// behaviour, and the status word always one of the library's codes.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "geokern/geokern.h"

namespace {

void check(StatusWord st) {
    switch (st) {
    case MASUCC: case MAFAIL: case MABADARG: case MAOVFLW: case MANEGSQRT:
        return;
    default:
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    gkfuzz::Input in(data, size);
    while (!in.empty()) {
        const double x = in.take<double>();
        const double y = in.take<double>();
        StatusWord st = 0;
        double s = 0.0, c = 0.0;
        (void)MAsqrt(&st, &x); check(st);
        (void)MAsin(&st, &x); check(st);
        (void)MAcos(&st, &x); check(st);
        (void)MAsincos(&st, &x, &s, &c); check(st);
        (void)MAatan(&st, &x); check(st);
        (void)MAatan2(&st, &x, &y); check(st);
        (void)MAasin(&st, &x); check(st);
        (void)MAacos(&st, &x); check(st);
        (void)MAexp(&st, &x); check(st);
        (void)MAlog(&st, &x); check(st);
        (void)MApower(&st, &x, &y); check(st);
        (void)MAdabs(&st, &x); check(st);
        const double coeffs[3] = {x, y, x};
        const int16_t degree = static_cast<int16_t>(in.take<uint8_t>() % 3);
        double p = 0.0;
        (void)MAevalpoly(&st, &y, &degree, coeffs, &p); check(st);
    }
    return 0;
}
