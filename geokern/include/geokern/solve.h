/* Numerical solvers: linear systems, nonlinear equations, polynomial roots. */
#ifndef GEOKERN_SOLVE_H
#define GEOKERN_SOLVE_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Linear systems ---- */

/** Solves A X = B for m right-hand sides at once by Gaussian elimination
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

/** The caller's functions. Each returns true (1) when it could evaluate and
 * false (0) to report a failed evaluation; `user` is the caller's own
 * pointer, handed through untouched on every call. A function may adjust
 * the iterate it is given in place (to keep it in a range); the solver then
 * goes on from the adjusted value.
 *
 * System form (MAnewton): F(x) in F (*m doubles) and the Jacobian in J,
 * k x k doubles row after row with k = min(*n, *m), J[i k + j] = dFi/dxj.
 * n and m are the solver's own arguments. */
typedef int16_t(GK_CDECL *SolverSystemFn)(void *user, const int16_t *n, const int16_t *m, double *x,
                                          double *F, double *J);
/** Scalar-derivative form (MAnewraphson): f(x) in *f and f'(x) in *d. */
typedef int16_t(GK_CDECL *SolverDerivFn)(void *user, double *x, double *f, double *d);
/** Scalar form (MAsecant): f(x) in *f. */
typedef int16_t(GK_CDECL *SolverScalarFn)(void *user, double *x, double *f);
/** Least-squares form (MAqnewton), x of n unknowns: always F(x) (m doubles);
 * when *flag is 1 also J (m x n, row after row, J[i n + j] = dFi/dxj) and S
 * (n x n), a term added to J^T J (a second-order term, or zeros). When *flag
 * is 0, J and S may be left as they are. */
typedef int16_t(GK_CDECL *SolverLsqFn)(void *user, double *x, const int16_t *flag, double *F, double *J,
                                       double *S);

/** Newton's method for the system F(x) = 0 of *m equations in *m unknowns.
 *   n      in    order handed to fn; 1 to 10
 *   m      in    unknowns and residual components; 1 to 10
 *   x0     in    start point, *m doubles (may be x)
 *   tol    in    the iteration stops when |F(x0)| <= tol (before any step) or
 *                when a step s has |s| <= tol (squared lengths against tol^2)
 *   maxit  in    iteration limit
 *   fn     in    system-form function
 *   F, J   work  *m and k x k doubles (k = min(*n, *m)), filled by fn
 *   user   in    handed to fn
 *   W      work  k (k + 1) doubles for MAgauss
 *   x      out   *m doubles: the solution; the last iterate on failure
 * Each step solves J s = -F (order k) with MAgauss on the caller's status
 * word and sets x = x + s. Only the first evaluation's answer is looked at:
 * later a failing fn is not noticed and the next step uses F and J as fn
 * left them.
 * Status and result:
 *   MASUCC     converged: true; when x0 already meets tol, the answer of fn.
 *   MABADARG   *n or *m outside 1 to 10: false, x not written.
 *   MAFAIL     no convergence within maxit steps (maxit <= 0 included): false.
 *   MAINVALID, MAZDIV  from MAgauss (singular Jacobian): false. */
GK_API int16_t GK_CDECL MAnewton(StatusWord *st, const int16_t *n, const int16_t *m, const double *x0,
                                 const double *tol, const int16_t *maxit, SolverSystemFn fn, double *F,
                                 double *J, void *user, double *W, double *x);

/** Newton-Raphson for f(x) = 0 from *x0: x <- x - f/f'. Stops when a step is
 * strictly shorter than *tol, or at once when f(x0) is exactly 0 (then
 * *x = *x0). Where f' is exactly 0 after the first step it finishes with
 * MAsecant from the previous and the current iterate (same tol and maxit,
 * the caller's status word), evaluating f through fn with a scratch
 * derivative; an evaluation failure inside that fallback is not noticed.
 *   maxit  in   Newton step limit
 *   x      out  the last Newton iterate (or the secant answer); not written
 *               when the first evaluation fails or f'(x0) = 0
 * Status (result: bit 0 of the status):
 *   MASUCC     converged.
 *   MAZDIV     fn returned false.
 *   MANOSOLN   f'(x0) is exactly 0, or the secant fallback failed.
 *   MAFAIL     no convergence within maxit steps.
 * Reentrant: fn may call MAnewraphson again, and threads may call it at the
 * same time; the function the fallback evaluates is kept per thread and
 * restored on return. */
GK_API int16_t GK_CDECL MAnewraphson(StatusWord *st, const double *x0, const double *tol,
                                     const int32_t *maxit, void *user, SolverDerivFn fn, double *x);

/** Secant method for f(x) = 0 from the start points *a and *b:
 * c = b - (b - a) f(b) / (f(b) - f(a)). Stops when |c - b| <= *tol (answer
 * c), or when two consecutive function values are exactly equal (answer the
 * older of the two points: *a when f(a) = f(b) at the start).
 *   maxit  in   limit on the evaluations of fn (the two start points count)
 *   x      out  the answer; not written on failure
 * Status (result: bit 0 of the status):
 *   MASUCC     converged.
 *   MAZDIV     fn returned false.
 *   MAFAIL     no convergence within maxit evaluations.
 * The status word is written on exit only; fn sees what the caller left. */
GK_API int16_t GK_CDECL MAsecant(StatusWord *st, const double *a, const double *b, const double *tol,
                                 const int32_t *maxit, void *user, SolverScalarFn fn, double *x);

/** Bounded least squares: minimises the sum of squares of F(x) (m residuals,
 * n unknowns) by damped Gauss-Newton steps A d = -J^T F with A = J^T J + S,
 * falling back to steepest descent d = -J^T F where MAgauss fails. Each step
 * is shortened by 0.6 up to ten times until s2(x + t d) - s2(x) + t (J^T F).d
 * <= 0. Before every evaluation each unknown is brought into [lo, hi]:
 * clamped to the bound it passed when periodic[i] is 0; otherwise moved by
 * whole periods hi - lo (an infinite value goes to the bound it passed; a
 * periodic unknown with hi <= lo is clamped). The best point evaluated is
 * kept.
 *   m, n      in   residual components and unknowns, each 1 to 10
 *   x0        in   n doubles;  lo, hi  in  n doubles each;  periodic  in  n flags
 *   tol       in   two doubles: step tolerance, residual tolerance
 *   maxit     in   iteration limit
 *   fn, user  in   least-squares-form function and its data
 *   x         out  n doubles (below)
 * Status and result:
 *   MASUCC     a Gauss-Newton step no longer than tol[0]: true, x the best
 *              point; or maxit iterations with the residual tolerance met
 *              (sum of squares <= tol[1]^2) at some point: true, x the best.
 *   MAINVALID  maxit iterations without meeting the residual tolerance
 *              (maxit <= 0 included: x = x0): false, x the best point.
 *   MAFAIL     fn returned false: false, x the current iterate (the point
 *              of the iteration, not a line-search trial); or an unknown
 *              became NaN: false, x the best point.
 *   MABADARG   m or n outside 1 to 10: false, x not written. */
GK_API int16_t GK_CDECL MAqnewton(StatusWord *st, const int16_t *m, const int16_t *n, const double *x0,
                                  const double *lo, const double *hi, const int16_t *periodic,
                                  const double tol[2], const int32_t *maxit, SolverLsqFn fn, void *user,
                                  double *x);


/* ---- Polynomial roots ---- */

/** The real roots of a0 x^d + a1 x^(d-1) + ... + ad (highest power first,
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
