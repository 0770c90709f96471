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
 * 0.0. Change values only through BSchangepar and BSchgdeppar.
 *
 * Threads: the exported record is the one of the thread that loaded the
 * kernel; its changes are made in BSparameters itself. Any other thread
 * that changes a value works on a record of its own from then on (a copy of
 * BSparameters taken at its first change), which no other thread sees.
 * BSgetpars() gives the record of the calling thread; the kernel and
 * geokern read their tolerances only through it. Set process-wide values
 * from the loading thread before other threads use the kernel. */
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

/** The kernel's tolerances: those of the loading thread, and of every thread
 * that has changed none. */
SC_API extern BSparametersRec BSparameters;

/** The tolerance record of the calling thread: its own once it has changed
 * a value on a thread other than the loading one, BSparameters otherwise. */
SC_API const BSparametersRec *BSgetpars(void);

/** Sets parameter `number` (0 to BSPAR_COUNT-1) of the calling thread's
 * record (above) to `value`. A number out of
 * range, or a value that is not finite or is negative, leaves the record
 * unchanged and sets *rc to BSINARG. */
SC_API void BSchangepar(int32_t *rc, int32_t number, double value);

/** Sets the distance tolerance (offset 96) of the calling thread's record
 * to `value`; refuses a value that
 * is not finite or not positive with BSINARG. */
SC_API void BSchgdeppar(double value, int32_t *rc);

/** Restores every parameter of the calling thread's record to its default
 * (for tests and embedders). */
SC_API void BSresetpars(void);

/* ---- Failure trace ----
 *
 * geokern calls BSdbgrc once for every failing return of an exported
 * routine, innermost routine first. The kernel records each call in a log
 * of the calling thread (the most recent BSDBG_LOG_CAP entries are kept,
 * the count goes on and the older entries are counted as dropped),
 * passes it to the thread's sink when one is installed, and prints
 * "splinecore: <name> failed with status 0x<code> (<code name>)" to
 * standard error when the environment variable SPLINECORE_TRACE is set to
 * a value other than "0" (the code's name, from geokern/status_names.h,
 * only for the library's codes). The result is always 0. */
SC_API int32_t BSdbgrc(uint32_t code, const char *name);

#define BSDBG_LOG_CAP 64

typedef void (*BSdbgsink)(uint32_t code, const char *name, void *context);

/** Installs `sink` (null: none) for the calling thread. */
SC_API void BSdbgsetsink(BSdbgsink sink, void *context);
/** Empties the calling thread's trace log. */
SC_API void BSdbgtraceclear(void);
/** Number of BSdbgrc calls on this thread since the last clear. */
SC_API int32_t BSdbgtracecount(void);
/** Number of those calls whose entries were dropped to keep the most recent
 * BSDBG_LOG_CAP: BSdbgtracecount() - BSDBG_LOG_CAP, or 0. */
SC_API int32_t BSdbgtracedropped(void);
/** Entry `index` of this thread's log: call number `index` since the last
 * clear, 0 the oldest. Returns 0 and leaves the outputs untouched when that
 * call was not kept (only the last BSDBG_LOG_CAP are). `name` points to the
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

/** B (n x m) = transpose of A (m x n), both stored row after row. A and B
 * must not overlap unless they are the same array of a square matrix.
 * m or n below 1 gives BSINARG and leaves B untouched. */
SC_API void BStrans_mat(int32_t m, int32_t n, const double *a, double *b, int32_t *rc);

/** result = a x b. bool: always true; result may alias a or b. */
SC_API int16_t BScrossp(int32_t *rc, const Point3 *a, const Point3 *b, Point3 *result);

/** Euclidean distance between a and b. */
SC_API double BSdistptpt(int32_t *rc, const Point3 *a, const Point3 *b);

/** Distance between the geometric points of two weighted poles: the poles
 * are stored multiplied by their weights. A zero weight gives BSINARG and 0. */
SC_API double BSdistwpwp(int32_t *rc, const Point3 *p1, const double *w1,
                         const Point3 *p2, const double *w2);

/** A unit vector orthogonal to `v`: v crossed with the coordinate axis along
 * which v is smallest, normalised. A vector shorter than zero_length gives
 * BSDGENRAT and leaves `result` untouched. */
SC_API void BSorthovec(int32_t *rc, const Point3 *v, Point3 *result);

/* ---- Polynomial roots ---- */

#define BSRPOLY_MAX_DEGREE 20

/** All complex roots of the real polynomial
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
 * its products' rounding errors recovered exactly, so real and complex are told apart
 * exactly when the coefficients allow); degree 3 and above by Aberth-Ehrlich
 * iteration from starting circles of the Newton polygon, run in double and
 * then refined with p evaluated by compensated Horner (as accurate as twice
 * the precision, in plain double arithmetic, so every platform and every
 * x87 precision setting gives the same roots), each root stopped once |p|
 * is at the level of its rounding error. A root counts as real when its inclusion disc
 * (twice the Newton radius d |p / p'|, widened by the rounding bound)
 * meets the real axis, unless it is needed as the conjugate partner of a
 * complex root; a pair straddling the axis within that radius, such as the
 * two approximations of a double real root, is reported as two real roots.
 * Real approximations whose discs overlap (a multiple root) are replaced
 * by one value polished by Newton's iteration on the (m-1)-th derivative,
 * kept only when p vanishes there to rounding, so a real root of
 * multiplicity m comes out m times at nearly full accuracy instead of
 * spread by eps^(1/m). Exact zero roots (vanishing low coefficients) are
 * reported as 0.0 exactly.
 *
 * The variable is scaled by a power of two near the geometric mean of the
 * root moduli and the coefficients by one near the largest, exactly, so
 * that every coefficient keeps its value.
 *
 * Return codes: BSSUCC; BSINARG for a degree above 20, a zero leading
 * coefficient, a coefficient that is not finite, or coefficients so far
 * apart that no such scaling keeps all of them normal doubles (the roots
 * then lie beyond the range of double; an inner coefficient whose term
 * stays more than 2^-112 below the larger end term for every x is dropped
 * instead); BSDGENRAT for degree -1
 * (the zero polynomial, of which every number is a root); BSNOCONV when the
 * iteration breaks down (a root outside the range of double, or roots of the
 * scaled polynomial beyond 2^+-400, whose squared moduli double cannot hold). Degree 0 gives
 * no roots and 1. On failure 0 is returned and re, im are untouched. */
SC_API int16_t BSrpoly(int32_t *rc, const double *coef, const int16_t *degree, double *re,
                       double *im);

/* ---- Planarity of point sets ---- */

/** Classifies `count` points (count >= 1) by the distance tolerance dist_tol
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

/* ---- Curves: common rules ----
 *
 * Curves travel in BspCurve records (geokern/records.h). A curve the kernel
 * accepts has order 2 to 16, pole_count >= order, a finite non-decreasing
 * knot vector of order + pole_count values with u_min = knots[order-1] <
 * u_max = knots[pole_count], no knot inside the range repeated more than
 * order times, finite poles and, when rational, finite non-zero weights all
 * of one sign (poles stored multiplied by them); the order limit is that of
 * the kernel's span storage. Anything else is refused with BSINARG. A routine that writes a curve
 * fills the scalar fields and the arrays the output record points to; it
 * never replaces the pointers, writes `weights` only when the result is
 * rational, writes boundary_count 0 and never the boundaries. Output arrays
 * must not share storage with the inputs unless a routine says so. */

/* ---- Splitting, joining, knots ---- */

/** The knot tolerance of a curve: the parameter step that moves the curve by
 * at most the distance tolerance dist_tol, i.e. dist_tol over a bound of
 * the speed ((order - 1) times the largest control-polygon leg over its
 * knot span, times (w_max / w_min)^2 for a rational curve), kept between
 * 64 ulps of the knot values and 1e-6 of the parameter range. Parameters
 * closer than this are the same parameter for BScvsplit and BSarclength.
 *
 * in   order, pole_count  by value; knots, poles as in the record
 * in   weights            pole_count weights, or null for a non-rational
 *                         curve
 * out  tolerance          the knot tolerance (untouched on failure)
 * out  rc                 BSSUCC; BSINARG for a malformed curve;
 *                         BSDGENRAT for an empty parameter range */
SC_API void BScvkttol2(int16_t order, const double *knots, int32_t pole_count,
                       const Point3 *poles, const double *weights, double *tolerance,
                       int32_t *rc);

/** Splits `curve` at *par into piece1 (u_min to *par) and piece2 (*par to
 * u_max) by knot insertion; the pieces trace exactly the original geometry
 * (up to the rounding of the insertion). bool: 1 on success.
 *
 * in   curve   the curve (see the common rules)
 * in   par     the split parameter, within [u_min, u_max] widened by the
 *              knot tolerance (BScvkttol2); a parameter within that
 *              tolerance of an interior knot splits at the knot
 * out  piece1, piece2  each needs arrays of the input curve's sizes:
 *              pole_count poles, order + pole_count knots and, when
 *              rational, pole_count weights
 * in   flag    non-zero: the pieces keep the curve's parameters (piece1 on
 *              [u_min, par], piece2 on [par, u_max]); zero: each piece's
 *              knots are normalised to [0, 1]
 *
 * The pieces are clamped at the split (order-fold knot there) and meet at
 * the point of the curve at *par; their other ends keep the input's knots.
 * Closer than the knot tolerance to u_min (|par - u_min| < tolerance, the
 * test geokern's splitting applies too), piece2 is a copy of the curve and
 * piece1 the start point as a curve of `order` coincident poles on the
 * empty range [u_min, u_min] (knots all u_min, or all 0 when flag is zero);
 * likewise at u_max with the roles exchanged. Header of the pieces: the
 * input's order, is_rational, is_planar and is_nonuniform, is_periodic 0,
 * is_closed 0 (a copy keeps the input's flags).
 * rc: BSSUCC; BSINARG (malformed curve, non-finite parameter); BSOUTRANGE
 * (parameter outside the range). Outputs are untouched on failure. */
SC_API int16_t BScvsplit(int32_t *rc, const BspCurve *curve, const double *par,
                         BspCurve *piece1, BspCurve *piece2, const int16_t *flag);

/** Maps the knot vector affinely so that u_min = knots[order-1] becomes
 * exactly 0 and u_max = knots[pole_count] exactly 1; the geometry is
 * unchanged. bool: 1 on success.
 * in order, pole_count; in/out knots (order + pole_count values).
 * rc: BSSUCC; BSINARG (order < 1, pole_count < order, non-finite knot);
 * BSDGENRAT (u_max <= u_min). Knots untouched on failure. */
SC_API int16_t BSnorkts(int32_t *rc, const int16_t *order, const int32_t *pole_count,
                        double *knots);

/** Joins curve2 to the end of curve1 into `result`: the end of curve1 must
 * meet the start of curve2 within dist_tol. bool: 1 on success.
 *
 * An input that is not clamped at both ends (order-fold end knots) is
 * first clamped by knot insertion into a work buffer, so periodic curves
 * join by their parameter range [u_min, u_max]. The curve of lower order is raised to the
 * higher order first (exact degree elevation), so the result has order
 * k = max(order1, order2). curve2 is shifted in parameter to start at
 * curve1's u_max (the result runs on [u_min1, u_max1 + u_max2 - u_min2]);
 * the junction is a (k-1)-fold knot with one shared pole, placed at the
 * midpoint of the two end points. A rational input makes the result
 * rational (a non-rational one counts with weights 1); curve2's weights are
 * scaled by one constant so that its first weight equals curve1's last
 * (this leaves its geometry unchanged).
 *
 * Sizes: with n_i' = pole_count_i + (k - order_i) * spans_i (spans_i: the
 * number of non-empty knot spans of curve i; n_i' = pole_count_i when the
 * orders agree), result needs n1' + n2' - 1 poles, n1' + n2' - 1 + k
 * knots and, when rational, n1' + n2' - 1 weights. A safe bound is
 * k * (pole_count1 + pole_count2) poles and that plus k knots.
 * Header: order k, is_periodic 0, is_nonuniform 1, is_rational as above,
 * is_planar from the kernel's planarity test of the poles, is_closed when
 * the joined ends coincide within dist_tol, boundary_count 0.
 * Clamping and raising the order take work buffers from BSdbgalloc.
 * rc: BSSUCC; BSINARG (malformed curve, weights of opposite signs); BSNOTMEET (the ends are farther apart than dist_tol);
 * BSNOMEMORY. The result is untouched on failure. */
SC_API int16_t BS2cvsto1(int32_t *rc, const BspCurve *curve1, const BspCurve *curve2,
                         BspCurve *result);

/* ---- Arc length ---- */

/** Arc length of `curve` between the parameters *start and *end (either
 * order; the length is not negative), to the relative accuracy of
 * parameter 15 (arclen_tol; a value below 2.2e-14, 100 ulps, counts as
 * 2.2e-14, the rounding floor of the quadrature).
 * Method: adaptive Gauss-Kronrod 7/15 quadrature of the speed |C'(u)|,
 * span by span (the speed is smooth inside a span), each panel bisected
 * until its error estimate (QUADPACK's: |K15 - G7| times
 * min(1, (200 |K15 - G7| / resasc)^1.5), at least 50 ulps of the panel)
 * is within the tolerance of its share. Each span's speed is evaluated
 * from the span's poles with the knot reciprocals taken once. bool: 1 on success.
 * in curve; in start, end: inside [u_min, u_max] widened by the knot
 * tolerance. out len (untouched on failure).
 * rc: BSSUCC; BSINARG (malformed curve, non-finite parameter); BSOUTRANGE;
 * BSNOCONV (the evaluation budget of 2 million speeds ran out). */
SC_API int16_t BSarclength(int32_t *rc, const BspCurve *curve, const double *start,
                           const double *end, double *len);

/** The midpoint of `curve`: the point at half its arc length from u_min
 * (not the point at the middle parameter, which for an unevenly
 * parametrised curve can lie far from the middle), with its parameter.
 * Found by safeguarded Newton iteration on the arc length inside the span
 * that holds the half length, to arclen_tol times the total length. A
 * curve of no length gives the point at the middle parameter.
 * in curve; out par, point (untouched on failure).
 * rc: BSSUCC; BSINARG (malformed curve); BSNOCONV. */
SC_API void BScvmidpt(const BspCurve *curve, double *par, Point3 *point, int32_t *rc);

/** Length of the control polygon: the sum of the distances between
 * consecutive geometric poles (weighted poles divided by `weights`; pass
 * null for a non-rational curve).
 * in count (>= 1), poles (count), weights (count or null); out length.
 * rc: BSSUCC; BSINARG (count < 1, zero weight, non-finite point). */
SC_API void BScumdist(int32_t *rc, const int32_t *count, const Point3 *poles,
                      const double *weights, double *length);

/* ---- Circular arcs ---- */

/** The circular arc from *start about the axis through *centre along
 * *normal, turning counter-clockwise about the normal (right-hand rule) to
 * the direction of *end, as an exact rational quadratic curve. bool: 1 on
 * success.
 *
 * The circle is the one the start point traces about the axis (its centre
 * is the foot of the start point on the axis, i.e. *centre itself when
 * start - centre is perpendicular to the normal); the arc ends at the point
 * of that circle in the direction of *end seen from the axis, which is
 * *end itself when it lies on the circle. An end direction within 1e-13
 * rad of the start direction gives the full circle (closed at the start
 * point).
 *
 * Form: the sweep theta in (0, 2 pi] is cut into nseg = ceil(theta / (pi/2))
 * segments of equal angle (1 to 4, none over a quarter turn). Poles: the
 * segment end points on the circle and between them the middle poles at
 * r / cos(theta / (2 nseg)) on the bisectors, stored multiplied by their
 * weight cos(theta / (2 nseg)); end-point weights 1. Knots on [0, 1]:
 * 0, 0, 0, 1/nseg, 1/nseg, ..., (nseg-1)/nseg twice, 1, 1, 1.
 * Sizes: 2 nseg + 1 poles and weights and 2 nseg + 4 knots; at most 9
 * poles, 9 weights and 12 knots.
 * Header: order 3, is_rational 1, is_periodic 0, is_planar 1,
 * is_nonuniform 1 when nseg > 1 (0 for one segment), is_closed 1 for the
 * full circle, boundary_count 0.
 *
 * out  sweep   when not null: theta (radians)
 * out  radius  when not null: the radius
 * rc: BSSUCC; BSINARG (non-finite input); BSDGENRAT (zero normal, start on
 * the axis, end on the axis). The curve is untouched on failure. */
SC_API int16_t BSprepcarc(int32_t *rc, const Point3 *start, const Point3 *centre,
                          const Point3 *end, const Point3 *normal, BspCurve *curve,
                          double *sweep, double *radius);

/** The arc from p1 through p2 to p3 on their circumcircle, built by
 * BSprepcarc (same form and sizes: at most 9 poles, 9 weights, 12 knots);
 * it turns counter-clockwise about (p2 - p1) x (p3 - p2). bool: 1 on
 * success. rc: BSSUCC; BSINARG (non-finite point); BSDGENRAT for collinear
 * points, p1 = p2, or p1 = p3 (no arc is determined); curve untouched. */
SC_API int16_t BSarc3pts(int32_t *rc, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                         BspCurve *curve);

/** The parameter u in [0, 1] at which the one-segment rational quadratic arc
 * of opening *arc_angle (weights 1, cos(arc_angle / 2), 1, knots
 * 0, 0, 0, 1, 1, 1; the quarter-circle form for pi/2) has turned by `angle`
 * from its start: u = T / (sin a + T (1 - cos a)), a = arc_angle / 2,
 * T = tan(angle / 2).
 * in arc_angle (0 < arc_angle <= pi); in angle (by value, 0 to arc_angle;
 * 64 ulps beyond the ends are clamped); out par.
 * rc: BSSUCC; BSINARG otherwise (par untouched). */
SC_API void BSangarctou(const double *arc_angle, double angle, double *par, int32_t *rc);

/* ---- Frames ---- */

/** An orthonormal right-handed frame at *origin: frame[0..2] the unit x
 * axis, frame[3..5] the y axis, frame[6..8] z = x cross y (rows, world
 * coordinates).
 * flag non-zero: x points exactly towards *xpt and y is the part of
 *   (*ypt - origin) perpendicular to x (y towards the side of *ypt);
 * flag zero: y points exactly towards *ypt and x is the part of
 *   (*xpt - origin) perpendicular to y.
 * bool: 1 on success. rc: BSSUCC; BSINARG (non-finite input); BSDGENRAT
 * when a point coincides with the origin or the three are collinear
 * (frame untouched). */
SC_API int16_t BSlocalcord(int32_t *rc, const Point3 *origin, const Point3 *xpt,
                           const Point3 *ypt, const int16_t *flag, double *frame);

/** World to local: *result = F (point - origin) / scale, F the frame of
 * BSlocalcord (rows are the axes). bool: 1; BSINARG and 0 for a zero or
 * non-finite scale. result may be point. */
SC_API int16_t BSptoldtnw(int32_t *rc, const Point3 *origin, const double *frame,
                          const double *scale, const Point3 *point, Point3 *result);

/** Local to world: *result = origin + scale F^T point. bool: 1; BSINARG and
 * 0 for a non-finite scale. result may be point. */
SC_API int16_t BSptnwtold(int32_t *rc, const Point3 *origin, const double *frame,
                          const double *scale, const Point3 *point, Point3 *result);

/** Places a curve given in local coordinates in world space: each geometric
 * pole p becomes origin + scale (p.x axes[0] + p.y axes[1] + p.z axes[2])
 * (axes: the world directions of the local x, y and z axes; any three
 * vectors give the affine map). Weights, knots and the header are copied;
 * result may be curve itself (in place), otherwise it needs the input's
 * sizes. bool: 1 on success. rc: BSSUCC; BSINARG (malformed curve,
 * non-finite origin, axes or scale; result untouched). */
SC_API int16_t BScvntoo(int32_t *rc, const Point3 *origin, const Point3 axes[3],
                        const double *scale, const BspCurve *curve, BspCurve *result);

/** Normalises the end weights of a rational curve to 1 without changing its
 * geometry or its parameter range: the Mobius reparametrisation
 *     mu = sigma / (lambda + (1 - lambda) sigma),  lambda = (w_last/w_first)^(1/(order-1)),
 * (mu, sigma the old and new parameters scaled to [0, 1]) moves the knots
 * and multiplies weight i by prod_{j=1..order-1} (lambda + (1 - lambda)
 * sigma(t[i+j])), then one common factor makes the first weight 1; poles
 * are rescaled with their weights. A non-rational curve is copied.
 * result may be curve itself; otherwise it needs the input's sizes.
 * rc: BSSUCC; BSINARG (malformed curve; an unclamped rational curve whose
 * end weights differ; result untouched). */
SC_API void BSchgcvewts(const BspCurve *curve, BspCurve *result, int32_t *rc);

/* ---- Conic analysis ---- */

#define BSCONIC_PARABOLA  6
#define BSCONIC_HYPERBOLA 7
#define BSCONIC_ELLIPSE   8  /* also the degenerate ellipses: a point, a segment */
#define BSCONIC_CIRCLE    9

/** Recognises the conic that carries a rational quadratic curve (order 3).
 * Each knot span is taken as a rational Bezier piece with weights
 * w0, w1, w2; its shape factor w1^2 / (w0 w2) tells ellipse (< 1),
 * parabola (within 1e-12 of 1) or hyperbola (> 1), and the centre and
 * axes follow from the implicit equation tau1^2 = 4 (w1^2 / (w0 w2)) tau0
 * tau2 in the barycentric coordinates of its control triangle. Every span
 * must carry the same conic (centre, semi-axes, plane and axis within
 * dist_tol); collinear control points (within dist_tol) make the
 * degenerate ellipse: a segment (semi_axis2 = 0, semi_axis1 half its
 * length, centre its midpoint, the axis along it) or a point (both 0).
 *
 * out kind        BSCONIC_CIRCLE (9): semi-axes within dist_tol of each
 *                 other; BSCONIC_ELLIPSE (8): an ellipse, or degenerate
 *                 as above; BSCONIC_PARABOLA (6), BSCONIC_HYPERBOLA (7):
 *                 written with rc BSNOTELLIPSE and no other output
 * out centre      the centre
 * out semi_axis1  the semi-major axis (for a circle the radius)
 * out semi_axis2  the semi-minor axis
 * The six further outputs may each be null:
 * out normal      unit normal of the conic's plane, oriented by the turning
 *                 of the first span ((0, 0, 0) when degenerate)
 * out axis_dir    unit direction of the first (major) axis; for a circle
 *                 towards the curve's start point; otherwise the sense
 *                 that points towards the side of the first span's start
 * out axis_end    centre + semi_axis1 * axis_dir, the end of the first axis
 * out axis_end_again  the same point again (both positions carry it)
 * out minor_end   centre + semi_axis2 * (normal x axis_dir)
 * out start       the curve's first pole as a geometric point
 * out rc          BSSUCC; BSINARG (malformed curve); BSNOTCONIC (order
 *                 other than 3, spans on different conics, a zero middle
 *                 weight); BSNOTELLIPSE (parabola, hyperbola). Only `kind`
 *                 is written with BSNOTELLIPSE, nothing on other failures. */
SC_API void BSconicprp(const BspCurve *curve, int32_t *kind, Point3 *centre,
                       double *semi_axis1, double *semi_axis2, Point3 *normal,
                       Point3 *axis_dir, Point3 *axis_end, Point3 *axis_end_again,
                       Point3 *minor_end, Point3 *start, int32_t *rc);

#ifdef __cplusplus
}
#endif

#endif /* SPLINECORE_SPLINECORE_H */
