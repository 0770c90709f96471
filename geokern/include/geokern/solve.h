/* Numerical solvers: linear systems, nonlinear equations, polynomial roots. */
#ifndef GEOKERN_SOLVE_H
#define GEOKERN_SOLVE_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Linear systems ---- */

/* Solves A X = B for m right-hand sides at once by Gaussian elimination
 * with partial pivoting (no tolerance: only an exactly zero column maximum
 * counts as singular).
 *   n  in   order of A;   m  in   number of right-hand sides
 *   A  in   n x n, row after row;   B  in   n x m
 *   X  out  n x m;   W  work  n (n + m) doubles, the eliminated system after
 * A and B are never modified; X may be A or B.
 * Status:
 *   MASUCC     every column had a pivot; X is the solution.
 *   MAINVALID  A is singular but the system is consistent; X is a particular
 *              solution with 0.0 in the unknowns of the pivot-less columns.
 *   MAZDIV     A is singular and some right-hand side is inconsistent; X is
 *              not written.
 *   MABADARG   more than 20 columns without a pivot; X is not written.
 * n <= 0 or m <= 0 does nothing (MASUCC). True only with MASUCC. */
GK_API int16_t GK_CDECL MAgauss(StatusWord *st, const int16_t *n, const int16_t *m, const double *A,
                                const double *B, double *X, double *W);
/* ---- Nonlinear equation solvers ---- */


/* ---- Polynomial roots ---- */

/* The real roots of a0 x^d + a1 x^(d-1) + ... + ad (highest power first,
 * the order of MAevalpoly). Vanishing leading coefficients are dropped; the
 * kernel's root finder BSrpoly then finds every complex root, and the roots
 * whose imaginary part is exactly 0.0 are kept, in the kernel's order
 * (ascending), a multiple root as often as its multiplicity.
 *
 * out  st  MASUCC; MAFAIL when *d > 20 (the kernel is not called), when the
 *          kernel reports an error (among others for the zero polynomial,
 *          of which every number is a root, and for non-finite
 *          coefficients)
 * in   d   nominal degree, at most 20
 * in   a   *d + 1 coefficients
 * out  k   number of real roots (0 when the routine fails; 0 for a non-zero
 *          constant)
 * out  r   room for *d doubles: the real roots; untouched on failure
 * Result: the kernel's boolean; false whenever the status is MAFAIL. */
GK_API int16_t GK_CDECL MArpoly(StatusWord *st, const int16_t *d, const double *a, int16_t *k,
                                double *r);


GK_EXTERN_C_END

#endif /* GEOKERN_SOLVE_H */
