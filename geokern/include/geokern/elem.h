/* Elementary functions: square root, sine and cosine, arc functions, exponential, logarithm, power, polynomial evaluation, angle units. */
#ifndef GEOKERN_ELEM_H
#define GEOKERN_ELEM_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Elementary functions ---- */

/* The library's own elementary functions. Each reduces its argument to a
 * small interval and sums a fixed truncated series through MAevalpoly; the
 * square root makes five Newton steps from a linear first guess. They are
 * accurate to a few units in the last place, not correctly rounded; where a
 * function is accurate in absolute rather than relative terms it says so.
 * Results are the same on every platform (plain double arithmetic).
 *
 * All arguments are pointers; `st` is output only and receives MASUCC
 * (0x08008009) unless a code below applies. The routines that return a
 * double return the function value; the status word carries the outcome.
 * On every failing return the routine traces its code and its own name
 * through BSdbgrc once. A not-a-number argument is refused with MAFAIL and
 * gives a not-a-number result where no other value is stated. */

/** Polynomial of degree n at x by Horner's rule:
 * p = a[0] x^n + a[1] x^(n-1) + ... + a[n].
 * x in; n in, the degree; a in, n + 1 coefficients, highest power first;
 * p out. Always returns true. A negative degree names no coefficient: p is
 * 0.0, `a` is not read and the status MABADARG. */
GK_API int16_t GK_CDECL MAevalpoly(StatusWord *st, const double *x, const int16_t *n, const double *a,
                                   double *p);

/** Absolute value |x|. No failing case. */
GK_API double GK_CDECL MAdabs(StatusWord *st, const double *x);

/** Degrees to radians: r = d * 0.017453292519943295. d in, r out (may be the
 * same double). Always returns true. */
GK_API int16_t GK_CDECL MAdegrad(StatusWord *st, const double *d, double *r);

/** Radians to degrees: d = r * 57.29577951308232. r in, d out (may be the
 * same double). Always returns true. */
GK_API int16_t GK_CDECL MAraddeg(StatusWord *st, const double *r, double *d);

/** Square root of x.
 * x = 0.0 returns 0.0; x < 0.0 returns x itself with MANEGSQRT; positive
 * infinity returns 1.844674352395373e19 with MASUCC. The relative error
 * grows by up to about 0.3 units in the last place per decimal order of
 * magnitude away from 1 (the scaling by powers of 100), to some 90 units at
 * the ends of the double range. Not-a-number: MAFAIL, NaN. */
GK_API double GK_CDECL MAsqrt(StatusWord *st, const double *x);

/** Sine and cosine of x (radians) at once. x in; s, c out
 * (distinct; either may be the double x points to).
 * The argument is reduced modulo the double 2pi = 6.283185307179586, so for
 * large |x| the results follow that fixed period; both are accurate in
 * absolute terms (a few 1e-16, plus the rounding of the reduction, up to one
 * unit in the last place of x). Always returns true.
 * |x| of 2^31 * 2pi (about 1.349e10) or more, infinities and not-a-number
 * lie beyond the reduction: s and c are NaN and the status MAFAIL (the
 * result is still true). */
GK_API int16_t GK_CDECL MAsincos(StatusWord *st, const double *x, double *s, double *c);

/** Sine of x (radians), through MAsincos with the same status word; its
 * codes and accuracy. A refused argument traces MAsincos, then MAsin. */
GK_API double GK_CDECL MAsin(StatusWord *st, const double *x);

/** Cosine of x (radians), through MAsincos with the same status word; its
 * codes and accuracy. A refused argument traces MAsincos, then MAcos. */
GK_API double GK_CDECL MAcos(StatusWord *st, const double *x);

/** Arc tangent of x in (-pi/2, pi/2); +-infinity give +-pi/2 (1.5707963267948966).
 * Not-a-number: MAFAIL, NaN. */
GK_API double GK_CDECL MAatan(StatusWord *st, const double *x);

/** Polar angle of the point (x, y) in [0, 2pi); note y comes first.
 * Both 0.0 (of either sign): MAFAIL, 0.0. On the axes the angle is exact:
 * 0, pi/2, pi, 3pi/2. Otherwise the arc tangent of y/x (through MAatan with
 * the same status word) placed in its quadrant; when y/x underflows to zero
 * the angle is 0.0 for x > 0 and pi for x < 0. Both infinite: MAatan's
 * MAFAIL and NaN (traced by MAatan, then MAatan2). Not-a-number in either:
 * MAFAIL, NaN. */
GK_API double GK_CDECL MAatan2(StatusWord *st, const double *y, const double *x);

/** Arc sine of x in [-pi/2, pi/2], as the arc tangent of x / sqrt(1 - x^2).
 * |x| > 1: MAFAIL, 0.0. x = +-1 and 0 give +-pi/2 and 0 exactly. Accurate in
 * absolute terms near +-1 (as the problem itself is). Not-a-number: MAFAIL,
 * NaN. */
GK_API double GK_CDECL MAasin(StatusWord *st, const double *x);

/** Arc cosine of x in [0, pi], as the arc tangent of sqrt(1 - x^2) / x (plus
 * pi for x < 0). |x| > 1: MAFAIL, 0.0. x = 1, -1, 0 give 0, pi, pi/2
 * exactly. Accurate in absolute terms near +-1. Not-a-number: MAFAIL, NaN. */
GK_API double GK_CDECL MAacos(StatusWord *st, const double *x);

/** Exponential e^x.
 * x >= 709.782712893384 (and +infinity): MAOVFLW, 3.4028234663852886e38.
 * x <= -710.4758600739439 (and -infinity): 0.0 with MASUCC; underflow is not
 * reported, and results far into the subnormal range lose digits down to
 * 0.0. The relative error grows with |x|, to a few hundred units in the last
 * place near +-700. Not-a-number: MAFAIL, NaN. */
GK_API double GK_CDECL MAexp(StatusWord *st, const double *x);

/** Natural logarithm of x.
 * x <= 0.0 (and -infinity): MAFAIL, 0.0. x = 1.0 gives 0.0; +infinity gives
 * 709.782712893384 with MASUCC. Accurate in absolute terms (about 1e-16)
 * near x = 1, in relative terms elsewhere. Not-a-number: MAFAIL, NaN. */
GK_API double GK_CDECL MAlog(StatusWord *st, const double *x);

/** Power b^e for a positive base, as MAexp(e * MAlog(b)) with the same status
 * word (an overflow leaves MAOVFLW, traced by MAexp, then MApower).
 * e = 0.0: 1.0 when b > 0, else MAFAIL, 0.0. b < 0.0: MAFAIL, 0.0.
 * b = 0.0: 0.0 for e > 0, MAFAIL and 0.0 for e < 0. Otherwise a
 * not-a-number base or exponent: MAFAIL, NaN; an infinite exponent with base
 * 1 leaves MAexp's MAFAIL and NaN. The relative error is that of MAexp plus
 * |e| times the absolute error of MAlog(b). */
GK_API double GK_CDECL MApower(StatusWord *st, const double *b, const double *e);

GK_EXTERN_C_END

#endif /* GEOKERN_ELEM_H */
