// Polynomial evaluation, absolute value and angle units.
#include <cmath>

#include "elem/elem_tables.hpp"
#include "frame/frame.hpp"
#include "geokern/elem.h"

using geokern::detail::Frame;
namespace tab = geokern::detail::elem;

extern "C" {

// Horner's scheme, highest power first: a holds *n + 1 coefficients. With a = {2, 3, 4} and x = 5,
// acc runs 2, 13, 69.
int16_t GK_CDECL MAevalpoly(StatusWord *st, const double *x, const int16_t *n, const double *a, double *p) {
    Frame f(st);
    const int16_t degree = *n;
    // Refusal leaves by the same exit as success, so the status word tells this 0.0 from a
    // computed one.
    if (degree < 0) {
        *p = 0.0;
        return f.set(MABADARG).always_true();
    }
    const double xv = *x;
    double acc = a[0];
    for (int i = 1; i <= degree; ++i) {
        acc = acc * xv + a[i];
    }
    *p = acc;
    return f.always_true();
}

double GK_CDECL MAdabs(StatusWord *st, const double *x) {
    Frame f(st);
    return f.value(std::fabs(*x));
}

// The input is read before the result is stored, so d and r may be the same address.
int16_t GK_CDECL MAdegrad(StatusWord *st, const double *d, double *r) {
    Frame f(st);
    *r = *d * tab::kDegToRad;
    return f.always_true();
}

int16_t GK_CDECL MAraddeg(StatusWord *st, const double *r, double *d) {
    Frame f(st);
    *d = *r * tab::kRadToDeg;
    return f.always_true();
}

}  // extern "C"
