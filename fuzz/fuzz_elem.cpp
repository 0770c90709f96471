// Elementary functions on arbitrary doubles, through the shared checks.
#include "harness.hpp"

namespace {

// Calls the scalar routines with arbitrary doubles and checks status codes and result ranges;
// functions that return their result store it in c.value, the others in c.result. Ranges are
// tested only on MASUCC, and a NaN would fail them, since its comparisons are false. The limits
// for MAatan and MAacos lie just above pi/2 and pi, so a result rounded to the nearest double
// still passes. MAevalpoly gets n + 1 coefficients for degree n, and a negative n must give
// MABADARG and a value of 0.
const gkfuzz::Descriptor kTable[] = {
    GK_D(MAevalpoly, Always, {
        const int16_t n = c.i16(6);
        double *p = c.out<double>();
        c.result = MAevalpoly(st, c.d1(), c.s16(n), c.ds(n + 1), p);
        c.codes({MASUCC, MABADARG});
        if (n < 0) c.expect(c.st == MABADARG && *p == 0.0, "negative degree");
    }),
    GK_D(MAdabs, Value, { c.value = MAdabs(st, c.d1()); c.codes({MASUCC}); }),
    GK_D(MAdegrad, Always, { c.result = MAdegrad(st, c.d1(), c.out<double>()); }),
    GK_D(MAraddeg, Always, { c.result = MAraddeg(st, c.d1(), c.out<double>()); }),
    GK_D(MAsqrt, Value, { c.value = MAsqrt(st, c.d1()); c.codes({MASUCC, MANEGSQRT, MAFAIL}); }),
    GK_D(MAsincos, Always, {
        c.result = MAsincos(st, c.d1(), c.out<double>(), c.out<double>());
        c.codes({MASUCC, MAFAIL});
    }),
    GK_D(MAsin, Value, { c.value = MAsin(st, c.d1()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAcos, Value, { c.value = MAcos(st, c.d1()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAatan, Value, {
        c.value = MAatan(st, c.d1());
        c.codes({MASUCC, MAFAIL});
        if (c.st == MASUCC) c.expect(std::fabs(c.value) <= 1.5707963267948968, "arc tangent out of range");
    }),
    GK_D(MAatan2, Value, {
        c.value = MAatan2(st, c.d1(), c.d1());
        c.codes({MASUCC, MAFAIL});
        if (c.st == MASUCC) c.expect(c.value >= 0.0 && c.value < 6.283185307179587, "angle out of [0, 2pi)");
    }),
    GK_D(MAasin, Value, { c.value = MAasin(st, c.d1()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MAacos, Value, {
        c.value = MAacos(st, c.d1());
        c.codes({MASUCC, MAFAIL});
        if (c.st == MASUCC) c.expect(c.value >= 0.0 && c.value <= 3.1415926535897936, "arc cosine out of range");
    }),
    GK_D(MAexp, Value, { c.value = MAexp(st, c.d1()); c.codes({MASUCC, MAFAIL, MAOVFLW}); }),
    GK_D(MAlog, Value, { c.value = MAlog(st, c.d1()); c.codes({MASUCC, MAFAIL}); }),
    GK_D(MApower, Value, { c.value = MApower(st, c.d1(), c.d1()); c.codes({MASUCC, MAFAIL, MAOVFLW}); }),
};

}  // namespace

// Has to follow kTable, which must be declared before the macro can name it.
GK_FUZZ_MAIN(kTable)
