/* splinecore: the B-spline kernel under geokern.
 *
 * The kernel provides the failure trace that every geokern routine reports
 * to, the heap allocator of the few routines that need one, the tolerance
 * record BSparameters, and the curve operations geokern builds on.
 *
 * Conventions: `rc` is a pointer to a 32-bit return code, 0 on success
 * (BSSUCC) and non-zero on failure; routines marked "bool" also return a
 * 16-bit boolean (1 true). Arguments are by pointer unless marked by value.
 * Nothing here prints unless SPLINECORE_TRACE is set in the environment.
 */
#ifndef SPLINECORE_SPLINECORE_H
#define SPLINECORE_SPLINECORE_H

#include <stddef.h>
#include <stdint.h>

#include "geokern/records.h"

#if defined(_WIN32)
#  if defined(SPLINECORE_BUILDING)
#    define SC_API __declspec(dllexport)
#  else
#    define SC_API __declspec(dllimport)
#  endif
#else
#  define SC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Return codes ---- */

#define BSSUCC      0  /* success */
#define BSINARG     1  /* an argument outside what the routine accepts */
#define BSDGENRAT   2  /* degenerate geometry: coincident or collinear points, zero vector */
#define BSNOMEMORY  3  /* a work buffer could not be allocated */
#define BSNOCONV    4  /* an iteration did not converge within its limit */
#define BSNOTCONIC  5  /* the curve is not a conic within the tolerances */
#define BSOUTRANGE  6  /* a parameter outside the curve's range */
#define BSNOTMEET   7  /* two curves to be joined do not meet */
#define BSNOTELLIPSE 8 /* a conic that is not an ellipse (parabola, hyperbola) */

/* ---- Tolerances ----
 *
 * BSparameters is one exported record of doubles. geokern reads it at
 * fixed byte offsets, so the layout below is frozen. The defaults suit
 * models in millimetres up to a few kilometres:
 *
 *   offset   8  zero_length     1e-12  lengths below it count as zero
 *   offset  16  dist_tol2       1e-10  second, finer distance tolerance
 *   offset  40  sq_length_tol   1e-20  squared lengths below it count as zero
 *                                      (the square of zero_length's scale
 *                                      times 1e-8, so nearly parallel axes
 *                                      still give a frame)
 *   offset  96  dist_tol        1e-8   the kernel's distance tolerance: two
 *                                      points closer than this coincide;
 *                                      conic recognition and arc building
 *                                      work to it
 *   offset 120  arclen_tol      1e-10  relative accuracy of arc lengths
 *                                      (parameter number 15)
 *
 * Parameter number i (0 to 31) is the double at byte offset 8 i; numbers 1,
 * 2, 5, 12 and 15 are the tolerances above, the others are spare and hold
 * 0.0. Change values only through BSchangepar and BSchgdeppar. */
typedef struct BSparametersRec {
    double spare0;        /* offset   0 */
    double zero_length;   /* offset   8 */
    double dist_tol2;     /* offset  16 */
    double spare3;        /* offset  24 */
    double spare4;        /* offset  32 */
    double sq_length_tol; /* offset  40 */
    double spare6_11[6];  /* offsets 48 to 88 */
    double dist_tol;      /* offset  96 */
    double spare13_14[2]; /* offsets 104, 112 */
    double arclen_tol;    /* offset 120 */
    double spare16_31[16];/* offsets 128 to 248 */
} BSparametersRec;

#define BSPAR_ZERO_LENGTH   1
#define BSPAR_DIST_TOL2     2
#define BSPAR_SQ_LENGTH_TOL 5
#define BSPAR_DIST_TOL      12
#define BSPAR_ARCLEN_TOL    15
#define BSPAR_COUNT         32

/* The kernel's tolerances, shared by the whole process. */
SC_API extern BSparametersRec BSparameters;

/* Sets parameter `number` (0 to BSPAR_COUNT-1) to `value`. A number out of
 * range, or a value that is not finite or is negative, leaves the record
 * unchanged and sets *rc to BSINARG. */
SC_API void BSchangepar(int32_t *rc, int32_t number, double value);

/* Sets the distance tolerance (offset 96) to `value`; refuses a value that
 * is not finite or not positive with BSINARG. */
SC_API void BSchgdeppar(double value, int32_t *rc);

/* Restores every parameter to its default (for tests and embedders). */
SC_API void BSresetpars(void);

/* ---- Failure trace ----
 *
 * geokern calls BSdbgrc once for every failing return of an exported
 * routine, innermost routine first. The kernel records each call in a log
 * of the calling thread (the first BSDBG_LOG_CAP entries are kept, the
 * count goes on), passes it to the thread's sink when one is installed,
 * and prints "splinecore: <name> failed with status 0x<code>" to standard
 * error when the environment variable SPLINECORE_TRACE is set to a value
 * other than "0". The result is always 0. */
SC_API int32_t BSdbgrc(uint32_t code, const char *name);

#define BSDBG_LOG_CAP 64

typedef void (*BSdbgsink)(uint32_t code, const char *name, void *context);

/* Installs `sink` (null: none) for the calling thread. */
SC_API void BSdbgsetsink(BSdbgsink sink, void *context);
/* Empties the calling thread's trace log. */
SC_API void BSdbgtraceclear(void);
/* Number of BSdbgrc calls on this thread since the last clear. */
SC_API int32_t BSdbgtracecount(void);
/* Entry `index` of this thread's log (0 is the oldest). Returns 0 and leaves
 * the outputs untouched when the entry was not kept. `name` points to the
 * caller's constant string. */
SC_API int16_t BSdbgtraceget(int32_t index, uint32_t *code, const char **name);

/* ---- Allocation ----
 *
 * BSdbgalloc returns a buffer aligned for any double (and for
 * max_align_t), or null when `bytes` is 0 or memory is short. BSdbgfree
 * takes null. The calling thread's counts of successful allocations and of
 * frees of non-null buffers can be read, and the next `count` allocations
 * of the calling thread can be made to fail, so tests can prove both the
 * heap path and its out-of-memory path. */
SC_API void *BSdbgalloc(size_t bytes);
SC_API void BSdbgfree(void *buffer);
SC_API void BSdbgallocstats(int64_t *allocations, int64_t *frees);
SC_API void BSdbgfailallocs(int32_t count);

/* ---- Vectors and matrices ---- */

/* B (n x m) = transpose of A (m x n), both stored row after row. A and B
 * must not overlap unless they are the same array of a square matrix.
 * m or n below 1 gives BSINARG and leaves B untouched. */
SC_API void BStrans_mat(int32_t m, int32_t n, const double *a, double *b, int32_t *rc);

/* result = a x b. bool: always true; result may alias a or b. */
SC_API int16_t BScrossp(int32_t *rc, const Point3 *a, const Point3 *b, Point3 *result);

/* Euclidean distance between a and b. */
SC_API double BSdistptpt(int32_t *rc, const Point3 *a, const Point3 *b);

/* Distance between the geometric points of two weighted poles: the poles
 * are stored multiplied by their weights. A zero weight gives BSINARG and 0. */
SC_API double BSdistwpwp(int32_t *rc, const Point3 *p1, const double *w1,
                         const Point3 *p2, const double *w2);

/* A unit vector orthogonal to `v`: v crossed with the coordinate axis along
 * which v is smallest, normalised. A vector shorter than zero_length gives
 * BSDGENRAT and leaves `result` untouched. */
SC_API void BSorthovec(int32_t *rc, const Point3 *v, Point3 *result);

/* ---- Polynomial roots ---- */

#define BSRPOLY_MAX_DEGREE 20

/* All complex roots of the real polynomial
 *     coef[0] + coef[1] x + ... + coef[d] x^d,   d = *degree.
 * bool: 1 on success.
 *
 * in   coef    d + 1 finite doubles, lowest power first; coef[d] != 0
 *              (the caller drops vanishing leading coefficients)
 * in   degree  d, 0 to BSRPOLY_MAX_DEGREE (20)
 * out  re, im  room for d doubles each: the real and imaginary parts of the
 *              d roots
 *
 * Every root is listed as often as its multiplicity. A root the kernel
 * finds to be real has an imaginary part of exactly 0.0; the others come in
 * conjugate pairs (x, +y), (x, -y), next to each other, y > 0. Order: the
 * real roots in ascending order, then the pairs by ascending real part and
 * ascending |y|.
 *
 * Method: degree 1 and 2 in closed form (the quadratic's discriminant with
 * fma-recovered rounding errors, so real and complex are told apart
 * exactly when the coefficients allow); degree 3 and above by Aberth-Ehrlich
 * iteration in long double from starting circles of the Newton polygon,
 * each root stopped once |p| is below its rounding-error bound. A root
 * counts as real when its inclusion disc (twice the Newton radius
 * d |p / p'|, widened by the rounding bound) meets the real axis, unless it
 * is needed as the conjugate partner of a complex root; a pair straddling
 * the axis within that radius, such as the two approximations of a double
 * real root, is reported as two real roots. Exact zero roots (vanishing low
 * coefficients) are reported as 0.0 exactly.
 *
 * Return codes: BSSUCC; BSINARG for a degree above 20, a zero leading
 * coefficient or a coefficient that is not finite; BSDGENRAT for degree -1
 * (the zero polynomial, of which every number is a root); BSNOCONV when the
 * iteration breaks down (a root outside the range of double). Degree 0 gives
 * no roots and 1. On failure 0 is returned and re, im are untouched. */
SC_API int16_t BSrpoly(int32_t *rc, const double *coef, const int16_t *degree, double *re,
                       double *im);

/* ---- Planarity of point sets ---- */

/* Classifies `count` points (count >= 1) by the distance tolerance dist_tol
 * (BSparameters offset 96):
 *   *kind 1  coincident: all points within dist_tol of the first;
 *            *vector = (0, 0, 0)
 *   *kind 2  collinear: all within dist_tol of one line; *vector = its unit
 *            direction, from the first point towards the point farthest
 *            from it
 *   *kind 3  planar: all within dist_tol of one plane; *vector = its unit
 *            normal
 *   *kind 4  not planar; *vector = the unit normal of the plane through the
 *            first point, the point farthest from it and the point farthest
 *            from that line (the best-conditioned triangle of the set)
 * The normal of kinds 3 and 4 is oriented by the right-hand rule along the
 * sequence (its dot product with the Newell normal of the points taken as a
 * polygon is not negative), so a counter-clockwise polygon seen from above
 * has an upward normal.
 *
 * in   count     number of points, by value
 * in   rational  non-zero: `points` are weighted poles and `weights` holds
 *                count weights (each point is divided by its weight);
 *                zero: `weights` is not read and may be null
 * in   points    count points
 * out  kind, vector as above
 * out  rc        BSSUCC; BSINARG for count < 1, a zero or non-finite weight
 *                or a non-finite coordinate (kind and vector untouched) */
SC_API void BSptlnplan(int32_t count, int16_t rational, const Point3 *points,
                       const double *weights, int32_t *kind, Point3 *vector, int32_t *rc);

#ifdef __cplusplus
}
#endif

#endif /* SPLINECORE_SPLINECORE_H */
