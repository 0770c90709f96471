/* B-spline curves. */
#ifndef GEOKERN_BSPLINE_H
#define GEOKERN_BSPLINE_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Evaluation and derivatives ---- */

/* Common to the routines of this section.
 *
 * Curve record: order k (2 to 16), pole_count n >= k and knot_count = k + n
 * are checked before any array is read; a record outside these limits gives
 * MABADARG and false, with nothing written. The curve is defined on
 * [u_min, u_max] = [knots[k-1], knots[n]].
 *
 * Parameter: *u is never modified. A value below u_min is evaluated at
 * u_min, one above u_max at u_max. The span is the first i in k-1 .. n with
 * knots[i] <= u < knots[i+1], so a parameter on an interior knot belongs to
 * the span that starts there; u_max itself is evaluated in the last span
 * (also when the knots of an unclamped, periodic vector continue beyond
 * it). MAOUTRANGE, with false and nothing written, when no span holds the
 * clamped parameter: a NaN parameter, a malformed knot vector, or a curve
 * flagged periodic whose knots end clamped at u_max (there, at u_max).
 *
 * Rational curves store their poles multiplied by the weights; the
 * homogeneous curve has the control points (w x, w y, w z, w). */

/** The point of `curve` at *u by de Boor's algorithm in four components.
 *   mode    in   1: the homogeneous point (w x, w y, w z) and its weight w in
 *                *weight (1.0 on a non-rational curve); any other value: the
 *                geometric point; *weight is then written only for a
 *                non-rational curve (1.0)
 *   point   out  the point;  weight  out  see mode
 * Status: MASUCC; MABADARG, MAOUTRANGE (see above); MAZWEIGHT when a
 * geometric point is asked of a rational curve whose combined weight at u is
 * exactly 0.0 (the point at infinity): point not written. Own flag: true
 * only with MASUCC. */
GK_API int16_t GK_CDECL MAbcueval(StatusWord *st, const BspCurve *curve, const int16_t *mode,
                                  const double *u, Point3 *point, double *weight);

/** The first derivative C'(u) of the geometric curve. Non-rational: that of
 * MAbcu1dsup. Rational: with the homogeneous point Pw, w (MAbcueval, mode 1)
 * and their derivatives Pw', w' (MAbcu1dsup), (Pw' w - Pw w') / w^2.
 * Status (shared with the callees, each of which traces too): MASUCC;
 * MABADARG, MAOUTRANGE; MAZWEIGHT when the combined weight at u is exactly
 * 0.0. Own flag: true only with MASUCC; `d1` not written on failure. */
GK_API int16_t GK_CDECL MAbcu1derivative(StatusWord *st, const BspCurve *curve, const double *u,
                                         Point3 *d1);

/** The second derivative C''(u) of the geometric curve. Rational:
 * ((Pw'' w - Pw w'') w^2 - 2 w w' (Pw' w - Pw w')) / w^4 from MAbcueval
 * (mode 1), MAbcu1dsup and MAbcu2dsup. Status and result as
 * MAbcu1derivative. */
GK_API int16_t GK_CDECL MAbcu2derivative(StatusWord *st, const BspCurve *curve, const double *u,
                                         Point3 *d2);

/** First derivative of the homogeneous curve: (w x, w y, w z)' in `d1` and
 * w' in *dw (0.0 on a non-rational curve). At an interior knot, the
 * derivative of the span that starts there. Status: MASUCC; MABADARG,
 * MAOUTRANGE (outputs not written). Own flag. */
GK_API int16_t GK_CDECL MAbcu1dsup(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d1,
                                   double *dw);

/** Second derivative of the homogeneous curve: (w x, w y, w z)'' in `d2` and
 * w'' in *dw (0.0 on a non-rational curve); zero on an order-2 curve.
 * Status and result as MAbcu1dsup. */
GK_API int16_t GK_CDECL MAbcu2dsup(StatusWord *st, const BspCurve *curve, const double *u, Point3 *d2,
                                   double *dw);

/** The derivative of the unit vector V / |V| when V changes by V':
 *     r = V' / L - ((V . V') / L^3) V     with the length L = *len
 * (callers pass L = |V|, or L = -|V| with V' = T for a vector that changes
 * by -T). A length of exactly 0.0 gives MAZDIV and false, r not written.
 * r may be v or dv. True only with MASUCC. */
GK_API int16_t GK_CDECL MAuvc1derivative(StatusWord *st, const Point3 *v, const double *len,
                                         const Point3 *dv, Point3 *r);

/** The geometric point at *u and the unit tangent C'(u) / |C'(u)|, each step
 * only after the one before succeeded (MAbcueval, MAbcu1derivative,
 * MAunitvc, shared status). Status: MASUCC; the codes of MAbcueval and
 * MAbcu1derivative; MAZDIV for a zero derivative (tangent not written). Own
 * flag: true only with MASUCC. */
GK_API int16_t GK_CDECL MAuvctnbc(StatusWord *st, const BspCurve *curve, const double *u, Point3 *point,
                                  Point3 *tangent);

/** The unit principal normal at *u. With D1 = C'(u), D2 = C''(u):
 *   curved (|D2| != 0): unit(D2 |D1| - ((D1 . D2) / |D1|) D1), the direction
 *     in which the unit tangent turns; D2 parallel to D1 gives MAZDIV;
 *   straight (|D2| exactly 0): unit(unit(ref) x unit(D1)), through MAlpfrln
 *     on the line from C(u) to C(u) + D1; `ref` is used only here.
 * Status: MASUCC; the codes of the derivatives (shared); MAFAIL when |D1| is
 * exactly 0, or in the straight case when the point cannot be evaluated or
 * `ref` is zero or parallel to D1; MAZDIV (above). `normal` not written on
 * failure. Own flag: true only with MASUCC. */
GK_API int16_t GK_CDECL MAuvcnrbc(StatusWord *st, const BspCurve *curve, const double *u, const Point3 *ref,
                                  Point3 *normal);

/** The geometric points at u_min and u_max. MASUCC only when both
 * evaluations succeed (private status); otherwise MAFAIL, and the points are
 * unspecified. True only with MASUCC. */
GK_API int16_t GK_CDECL MAbcendpts(StatusWord *st, const BspCurve *curve, Point3 *start, Point3 *end);

/** The curve's midpoint as the kernel defines it (BScvmidpt: the point at
 * half the arc length). MABADARG for a record outside the limits above;
 * MAFAIL when the kernel refuses the curve or does not converge (mid
 * untouched either way). True only with MASUCC. */
GK_API int16_t GK_CDECL MAbcmidpt(StatusWord *st, const BspCurve *curve, Point3 *mid);

/** *count geometric points at evenly spaced parameters from *u_start to
 * *u_end: u_i = i step + u_start with step = (u_end - u_start) / (count - 1),
 * the last at u_end itself (a count of 1 gives the point at u_start). They are written to
 * seq->points, which the caller sizes for *count points; seq->count
 * receives the number of points attempted. The walk stops at the first
 * failing evaluation (shared status; the points before it are written).
 * Status: MASUCC; MABADARG for *count < 1 (seq->count = 0, nothing else
 * written); the codes of MAbcueval. True only with MASUCC. */
GK_API int16_t GK_CDECL MAbcpyeval(StatusWord *st, const BspCurve *curve, const double *u_start,
                                   const double *u_end, const int32_t *count, PointSeq *seq);

/* ---- Polynomial and knot forms ---- */

/* Expanded and unexpanded forms. A curve of order k with n interior knots
 * (strictly inside (0, 1)) has the full knot vector of 2k + n knots: k
 * leading knots, the interior knots, k trailing knots; clamped: 0 and 1
 * repeated k times; periodic: 0 at index k - 1, 1 at index k + n and the
 * knots beyond continuing the interior knots with period 1. A closed
 * polygon of n poles (the last repeats the first) expands to the periodic
 * pole array of its n - 1 distinct poles with h1 = k/2 - 1 (rounded down
 * k/2) poles wrapped from its end in front and k - 1 - h1 from its start
 * behind: k + n - 2 poles. Orders and flags are 16-bit, counts 32-bit. */

/** Output doubles of MAbcucoeffs: k per coordinate row, 3 rows (4 when
 * rational). */
#define GK_BCUCOEFFS_SIZE(order, rational) ((rational) ? 4 * (order) : 3 * (order))
/** Knots written by MAbcukexpand: 2k + n. */
#define GK_BCUKEXPAND_KNOTS(order, n) (2 * (order) + (n))
/** Interior knots written by MAbcukunexpand: m - 2k. */
#define GK_BCUKUNEXPAND_KNOTS(order, m) ((m) - 2 * (order))
/** Poles (and weights) written by MAbcupexpand: k + n - 2. */
#define GK_BCUPEXPAND_POLES(order, n) ((order) + (n) - 2)
/** Poles (and weights) written by MAbcupunexpand: N - k + 2. */
#define GK_BCUPUNEXPAND_POLES(order, N) ((N) - (order) + 2)

/** Power-basis coefficients of a single Bezier span of order k: with
 * p = k - 1 and t in [0, 1] over the span, the coefficient of t^(p-j) is
 * sum_{i=0}^{p-j} (-1)^(p-j-i) C(p, p-j) C(p-j, i) P_i. Written as one row
 * of k doubles per coordinate (x, y, z, and for a rational curve the
 * weight), each row from t^(k-1) down to the constant term; the rows of a
 * rational curve are the homogeneous numerators (w x, w y, w z) and the
 * weight polynomial. Only the first k poles (and weights) are read.
 *   curve   in   one Bezier span, for example a piece of MAbcbezsplit
 *   coeffs  out  GK_BCUCOEFFS_SIZE(order, is_rational) doubles
 * Status: MASUCC; MAFAIL for an order outside 2 to 16, MABADARG for fewer
 * poles than the order (nothing written). Own flag. */
GK_API int16_t GK_CDECL MAbcucoeffs(StatusWord *st, const BspCurve *curve, double *coeffs);

/** The full knot vector of order *order with the *n interior knots, in the
 * clamped (*periodic 0) or periodic (non-zero) form above; writes
 * 2k + n knots (GK_BCUKEXPAND_KNOTS) and that count to *knot_count. Fewer
 * interior knots than k - 1 still give the periodic continuation.
 * `knots` may be `interior` (expanded in place; it then needs room for
 * 2k + n values).
 * Status: MASUCC; MABADARG (false, nothing written) for an order below 1,
 * a negative n, or a knot count beyond the 32-bit range. True otherwise. */
GK_API int16_t GK_CDECL MAbcukexpand(StatusWord *st, const int16_t *order, const int16_t *periodic,
                                     const int32_t *n, const double *interior, int32_t *knot_count,
                                     double *knots);

/** The interior knots of a full knot vector of *knot_count = m knots and
 * order k: knots k to m - k - 1, their count m - 2k in *n
 * (GK_BCUKUNEXPAND_KNOTS). `interior` may be `knots` (in place).
 * Status: MASUCC; MABADARG (false, nothing written) for an order below 1
 * or fewer than 2k knots. True otherwise. */
GK_API int16_t GK_CDECL MAbcukunexpand(StatusWord *st, const int16_t *order, const int32_t *knot_count,
                                       const double *knots, int32_t *n, double *interior);

/** The periodic pole array of the closed polygon of *n poles (the last
 * repeating the first) for order k, as described above: k + n - 2 poles
 * (GK_BCUPEXPAND_POLES) and their count in *pole_count; with *rational
 * non-zero the weights the same way. For order 4 the polygon A, B, C, D, A
 * gives D, A, B, C, D, A, B. `poles_out` may be `poles` and `weights_out`
 * `weights` (in place, with room for the result).
 * Status: MASUCC; MABADARG (false, nothing written) for an order below 2,
 * fewer than 2 polygon poles, or a count beyond the 32-bit range. True
 * otherwise. */
GK_API int16_t GK_CDECL MAbcupexpand(StatusWord *st, const int16_t *order, const int16_t *rational,
                                     const int32_t *n, const Point3 *poles, const double *weights,
                                     int32_t *pole_count, Point3 *poles_out, double *weights_out);

/** The closed polygon of a periodic pole array of *pole_count = N poles and
 * order k: n = N - k + 2 poles (GK_BCUPUNEXPAND_POLES), pole i being input
 * pole h1 + i, so the last equals the first; the weights likewise when
 * *rational is non-zero. The outputs may be the inputs (in place).
 * Status: MASUCC; MABADARG (false, nothing written) for an order below 2 or
 * fewer than k poles. True otherwise. */
GK_API int16_t GK_CDECL MAbcupunexpand(StatusWord *st, const int16_t *order, const int16_t *rational,
                                       const int32_t *pole_count, const Point3 *poles, const double *weights,
                                       int32_t *n, Point3 *poles_out, double *weights_out);

/** Interior knots written by MAbcuuniform: N - k clamped, N - 2 periodic. */
#define GK_BCUUNIFORM_KNOTS(order, periodic, N) ((periodic) ? (N) - 2 : (N) - (order))

/** Evenly spaced interior knots for *pole_count = N poles of order k:
 * n = N - k (clamped, *periodic 0) or n = N - 2 (periodic; N counts the
 * closed polygon with its repeated last pole), interior knot i =
 * (i + 1) / (n + 1) for i = 0 .. n - 1.
 * Status: MASUCC; MAFAIL when n would be negative, MABADARG when it would
 * exceed the 32-bit range (an order far below 1); n and the knots are then
 * not written. Own flag. */
GK_API int16_t GK_CDECL MAbcuuniform(StatusWord *st, const int16_t *order, const int16_t *periodic,
                                     const int32_t *pole_count, int32_t *n, double *interior);

/** A size figure of a surface record, for the callers that use it:
 *   boundary_count + counts[0] + counts[1]
 *   + 5 max(u_pole_count, v_pole_count) + (sum of the boundary point counts)
 *   + 17 max(u_order, v_order) + 68.
 * `boundaries` holds boundary_count entries of 8 bytes each, each beginning
 * with a 32-bit point count (read only when boundary_count > 0).
 * Status: MASUCC; MABADARG (false, *size not written) when the figure lies
 * outside the 32-bit range. True otherwise. */
GK_API int16_t GK_CDECL MAbssize(StatusWord *st, const BspSurface *surface, const int32_t counts[2],
                                 int32_t *size);


/* ---- Splitting and restructuring ---- */

/** Copies `curve` into `copy`: order, is_periodic, is_nonuniform, pole_count,
 * knot_count, is_rational, is_planar, is_closed, boundary_count and the
 * contents of poles (pole_count), knots (order + pole_count), weights
 * (pole_count, only for a rational curve) and boundaries
 * (2 boundary_count). The array pointers of `copy` are kept; the caller
 * sizes them. Copying a record onto itself does nothing. A record outside
 * order 2 to 16, pole_count >= order, knot_count = order + pole_count is
 * not copied (nothing written) and leaves MABADARG. Always true. */
GK_API int16_t GK_CDECL MAbccopy(StatusWord *st, const BspCurve *curve, BspCurve *copy);

/** The same curve with its parameter direction reversed: `rev` at v is
 * `curve` at u_max - v, on [0, u_max - u_min]. Poles (and weights) come in
 * reverse order, each knot t becomes u_max - t in reverse order, and each
 * boundary value likewise, so a pair (a, b) becomes (u_max - b, u_max - a).
 * The scalar fields are copied as by MAbccopy; `rev` needs the sizes of
 * `curve` and may be `curve` itself (in place).
 * Status: MASUCC; MABADARG for a record outside order 2 to 16,
 * pole_count >= order, knot_count = order + pole_count (nothing written).
 * True only with MASUCC. */
GK_API int16_t GK_CDECL MAbcrevparm(StatusWord *st, const BspCurve *curve, BspCurve *rev);

/** The Bezier piece of the knot span that starts at the knot value *u, on
 * [0, 1], and the knot value that ends the span. Walk a curve span by span
 * by starting at u_min and feeding *next back in until MAZDIV.
 *   u      in   u_min or an interior knot value, u_min <= *u < u_max
 *   piece  out  order poles (and weights), 2 order knots (0 order times,
 *               then 1); pole_count = order, knot_count = 2 order,
 *               is_rational and is_planar copied, is_periodic,
 *               is_nonuniform, is_closed and boundary_count 0; a null
 *               weights pointer when the curve is not rational. A clamped
 *               curve of a single span is copied with its knots mapped to
 *               [0, 1] (nothing written when `piece` is `curve`).
 *   next   out  the first knot value above *u (written before the piece)
 * Status: MASUCC; MAZDIV when *u is not below u_max (or NaN): the end of
 * the walk, nothing written; MAFAIL when *u is not a knot value or lies
 * below u_min (next then written when *u is a knot, the piece not);
 * MABADARG for a record outside order 2 to 16, pole_count >= order,
 * knot_count = order + pole_count. Own flag: true only with MASUCC. */
GK_API int16_t GK_CDECL MAbcbezsplit(StatusWord *st, const BspCurve *curve, const double *u,
                                     BspCurve *piece, double *next);

/** Cuts `curve` at *u with the kernel (BScvsplit, parameters kept), then maps
 * the knots of each meaningful piece to [0, 1] (BSnorkts).
 *   which  out  0: both pieces; 2: *u within the kernel's knot tolerance
 *               (BScvkttol2) of u_min, only piece2 is meaningful (piece1 is
 *               the start point); 1: within it of u_max, only piece1
 *   piece1, piece2  out  arrays of the input curve's sizes each (pole_count
 *               poles and weights, order + pole_count knots)
 * Status: MASUCC; MABADARG for a record outside order 2 to 16,
 * pole_count >= order, knot_count = order + pole_count (nothing written);
 * MAFAIL when the kernel refuses the curve or the parameter or cannot
 * normalise a piece. Own flag: true only with MASUCC. */
GK_API int16_t GK_CDECL MAbcusplit(StatusWord *st, const BspCurve *curve, const double *u, int16_t *which,
                                   BspCurve *piece1, BspCurve *piece2);

/** Room MAbcconcat may need in `joined` for curves of orders k1, k2 and
 * pole counts n1, n2: max(k1, k2) (n1 + n2) poles (and weights, when
 * either curve is rational), that many plus max(k1, k2) knots. */
#define GK_MABCCONCAT_ORDER(k1, k2) ((k1) > (k2) ? (k1) : (k2))
#define GK_MABCCONCAT_POLES(k1, n1, k2, n2) (GK_MABCCONCAT_ORDER(k1, k2) * ((n1) + (n2)))
#define GK_MABCCONCAT_KNOTS(k1, n1, k2, n2) (GK_MABCCONCAT_POLES(k1, n1, k2, n2) + GK_MABCCONCAT_ORDER(k1, k2))

/** Joins `second` to the end of `first` with the kernel (BS2cvsto1), which
 * fixes the sizes `joined` needs (at most max order times the sum of the
 * pole counts, plus that order in knots: GK_MABCCONCAT_POLES and
 * GK_MABCCONCAT_KNOTS). MABADARG and false, with nothing
 * written, when either record is outside order 2 to 16, pole_count >= order,
 * knot_count = order + pole_count. MAFAIL when the kernel reports a non-zero
 * return code (the ends do not meet, a curve is not clamped or malformed).
 * Result: the kernel's boolean. */
GK_API int16_t GK_CDECL MAbcconcat(StatusWord *st, const BspCurve *first, const BspCurve *second,
                                   BspCurve *joined);

/** Whether the curve closes on itself smoothly: *cyclic = 1 for a periodic
 * curve; 0 for a curve not flagged is_closed; otherwise, with the end
 * derivatives T0 = C'(u_min), T1 = C'(u_max), 1 when |T0 x T1| is exactly 0
 * or below *tol max(|T0|, |T1|) (tangents parallel in either sense), else 0.
 * Status: MASUCC; MAFAIL when an end derivative cannot be evaluated
 * (*cyclic not written). True only with MASUCC. */
GK_API int16_t GK_CDECL MAbccyclic(StatusWord *st, const BspCurve *curve, const double *tol, int16_t *cyclic);

/* ---- Linear elements as B-spline curves ---- */

/* Every curve built here is an order-2, non-rational, open curve:
 * is_periodic 0, is_nonuniform 0, is_rational 0, weights null,
 * boundary_count 0. The caller's header points `poles` and `knots` at room
 * for the sizes below; that capacity is not checked. */

/** Poles and knots a polyline curve of `count` points needs. */
#define GK_MAPYTOBC_POLES(count) ((count) < 2 ? 2 : (count))
#define GK_MAPYTOBC_KNOTS(count) (GK_MAPYTOBC_POLES(count) + 2)

/** The polyline through the seq->count points as an order-2 curve whose knots
 * are even in the point index: point i (from 0) of n sits at parameter
 * i / (n - 1); knots 0, 0, 1/(n-1), ..., (n-2)/(n-1), 1, 1; pole_count n,
 * knot_count n + 2. is_closed is 1 when the first and last points are
 * exactly equal; is_planar is 0 only when the plane test (MAdetplane,
 * tolerance 1e-9, private status) finds the points not coplanar, 1 for any
 * other outcome (coincident, collinear, planar, refused).
 *   seq    in   the points (seq->count of them; may not share storage with
 *               the curve's arrays)
 *   curve  out  GK_MAPYTOBC_POLES(n) poles, GK_MAPYTOBC_KNOTS(n) knots
 * Status:
 *   MASUCC     n >= 2.
 *   MADGNRT    n = 1: a two-pole segment of zero length on [0, 1] (both
 *              poles the point, is_closed 1); the result is still true.
 *   MAZDIV     n < 1: nothing written.
 *   MABADARG   n above INT32_MAX - 2 (the knot count would not fit):
 *              nothing written.
 * True for MASUCC and MADGNRT. */
GK_API int16_t GK_CDECL MApytobc(StatusWord *st, const PointSeq *seq, BspCurve *curve);

/** MApytobc for points the caller knows to be coplanar: no plane test,
 * is_planar is always 1. Sizes, status and result as MApytobc. */
GK_API int16_t GK_CDECL MAplpytobc(StatusWord *st, const PointSeq *seq, BspCurve *curve);

/** The unit tangent segment at the foot of `pt` on `curve`: with u the
 * parameter of the nearest point P (MAptbcproj, tolerance 1e-5) and T the
 * unit tangent there (MAuvctnbc), the segment P -> P + T (MA2pttobc).
 *   seg  out  2 poles, 4 knots (knots 0, 0, 1, 1; is_planar 1)
 * Status: MASUCC; MAFAIL when the projection or the tangent fails (each
 * callee has traced its own code; seg not written). True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAltfrbc(StatusWord *st, const BspCurve *curve, const Point3 *pt, BspCurve *seg);

/** The unit segment from `pt` along unit(T x N), where T is the unit tangent
 * of `curve` at the foot of `pt` (MAptbcproj, tolerance 1e-4; MAuvctnbc):
 * perpendicular both to the curve's tangent there and to `normal`. The
 * segment starts at `pt` itself, not at the foot.
 *   seg  out  2 poles, 4 knots (as MAltfrbc)
 * Status: MASUCC; MAFAIL when the projection or the tangent fails; MAZDIV
 * when T x N is the zero vector (N zero or parallel to T) or cannot be made
 * a unit vector; seg not written on failure. True only with MASUCC. */
GK_API int16_t GK_CDECL MAlpfrbc(StatusWord *st, const BspCurve *curve, const Point3 *pt, const Point3 *normal,
                                 BspCurve *seg);


/* ---- Curve properties ---- */

/** Arc length of `curve` from u_min to *u_end, computed by the kernel
 * (BSarclength) to the absolute accuracy *tol. The kernel works to a
 * relative accuracy (its parameter 15), so *tol is first turned into one,
 * tol / L with L the length of the control polygon (never shorter than
 * the curve). When that is coarser than the kernel's current value the
 * kernel's parameter is raised to it and stays raised (BSchangepar); when
 * it is finer the parameter is lowered for this call only and restored,
 * so the length always meets *tol. A tolerance of 0.0 or below asks for
 * the kernel's finest accuracy; a NaN tolerance uses its current one. The
 * parameter is the calling thread's (BSgetpars): on the thread that loaded
 * the kernel that is BSparameters, on another thread its own record.
 *   tol     in   absolute accuracy of the length
 *   unused  in   not read
 *   u_end   in   end parameter, within the curve's range
 *   length  out  the arc length (not written on failure)
 * Status: MASUCC; MAFAIL for a record outside order 2 to 16,
 * pole_count >= order, knot_count = order + pole_count, and when the
 * kernel refuses the tolerance, the curve or the parameter, or does not
 * converge. Own flag: the kernel's boolean. */
GK_API int16_t GK_CDECL MAbcarclen(StatusWord *st, const BspCurve *curve, const double *tol, const double *unused,
                                   const double *u_end, double *length);

/** Total arc length of `curve`: MAbcarclen (private status) to u_max.
 * Status: MASUCC; MAFAIL when MAbcarclen fails. Own flag. */
GK_API int16_t GK_CDECL MAbctotlen(StatusWord *st, const BspCurve *curve, const double *tol, const double *unused,
                                   double *length);

/** Whether every pole of `curve` lies within *tol of the plane (unit
 * normal): MApyinpl on the geometric poles (a rational curve's weighted
 * poles divided by their weights, in working storage; the curve is never
 * written). *rel = 1 when all are within, -1 otherwise (a zero weight gives
 * a pole at infinity, which is not within).
 * Status: MASUCC; MAFAIL when a distance cannot be computed (*rel then as
 * far as it got). Always true. */
GK_API int16_t GK_CDECL MAbcinpl(StatusWord *st, const BspCurve *curve, const PlaneRec *plane, const double *tol,
                                 int16_t *rel);

/** Centre, semi-axes and the end of the major axis of the ellipse (or
 * circle) that carries the first span of a rational quadratic curve. With
 * the span's weights w0, w1, w2 and geometric control points P0, P1, P2:
 * k = w0 w2 / (4 w1^2), a = P0 - P1, b = P2 - P1, centre =
 * P1 + (2k / (4k - 1)) (a + b); the squared inverse semi-axes are the roots
 * of a quadratic in the Gram matrix of a and b.
 *   centre      out  the centre
 *   semi_major, semi_minor  out  the semi-axes
 *   axis_point  out  centre + semi_major along the major axis; for a circle
 *                    P0
 * Status: MASUCC; MADGNRT, result true, for coincident control points (both
 * semi-axes 0, axis_point P0) or a degenerate conic (semi_minor 0,
 * axis_point P0, or P2 when P0 is the centre, at distance semi_major);
 * MAFAIL for a curve that is not rational of order 3, a span that cannot be
 * extracted (MAbcbezsplit), a middle weight with w1^2 <= 1e-15, an end
 * weight of exactly 0.0, a parabola (|4k - 1| < 1e-10) or a failure of the
 * root finder (outputs unspecified).
 * A hyperbola's span gives values of no meaning. Own flag. */
GK_API int16_t GK_CDECL MAbcelprops(StatusWord *st, const BspCurve *curve, Point3 *centre, double *semi_major,
                                    double *semi_minor, Point3 *axis_point);


/* ---- Cubic spline history and Bezier form ---- */

/* A sliding history of six consecutive points P0 .. P5 (kept by the
 * caller) is described by the chord lengths d_i = |P_{i+1} - P_i|, the unit
 * chord directions m_i = (P_{i+1} - P_i) / d_i (the zero vector for a chord
 * of length exactly 0.0), i = 0 .. 4, and the tangents at P2 and P3 by
 * Akima's rule: for the four slopes a, b, c, e around a point, coordinate
 * by coordinate, with w1 = |b - a| and w2 = |e - c|, the tangent is
 * (w1 c + w2 b) / (w1 + w2), or (b + c) / 2 when w1 + w2 is exactly 0.0.
 * Tangents are derivatives with respect to chord length. */

/** Sizes of the history arrays: points, chord lengths and slopes, tangents;
 * the doubles MAcspoly writes; the poles and knots MAcstobez writes. */
#define GK_CSHIST_POINTS 6
#define GK_CSHIST_CHORDS 5
#define GK_CSHIST_TANGENTS 2
#define GK_MACSPOLY_COEFFS 12
#define GK_MACSTOBEZ_POLES 4
#define GK_MACSTOBEZ_KNOTS 8

/** Starts a history from the six points: lengths[5], slopes[5] and the
 * tangents at P2 (from m0 .. m3) and P3 (from m1 .. m4). Always true,
 * MASUCC. */
GK_API int16_t GK_CDECL MAcsgenhist(StatusWord *st, const Point3 points[6], double lengths[5], Point3 slopes[5],
                                    Point3 tangents[2]);

/** Slides the history by one point: lengths and slopes move down by one,
 * the new chord from `last` (the current P5) to `next` becomes the fifth,
 * tangents[0] takes tangents[1] and tangents[1] is the Akima tangent of
 * slopes 1 .. 4. The result equals MAcsgenhist on the points shifted by
 * one. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAcsupdhist(StatusWord *st, const Point3 *last, const Point3 *next, double lengths[5],
                                    Point3 slopes[5], Point3 tangents[2]);

/** The Hermite cubic of the middle segment in the chord-length parameter
 * L in [0, d], d = lengths[2]: for each coordinate, with start A, end B,
 * tangents tA, tB and s = (B - A) / d, the coefficients (cubic, quadratic,
 * linear, constant) = ((tA + tB - 2 s) / d^2, (3 s - 2 tA - tB) / d, tA, A);
 * the first two are 0.0 when d is exactly 0.0. The cubic passes through A
 * at 0 and B at d with the derivatives tA and tB.
 *   ends      in   the two points A, B (consecutive)
 *   lengths   in   the five chord lengths;  tangents  in  tA, tB
 *   coeffs    out  12 doubles: the x, y and z rows
 * Always true, MASUCC. */
GK_API int16_t GK_CDECL MAcspoly(StatusWord *st, const Point3 ends[2], const double lengths[5],
                                 const Point3 tangents[2], double coeffs[12]);

/** The cubic of MAcspoly as a cubic Bezier curve on [0, 1] (t = L / d):
 * order 4, pole_count 4, knot_count 8, knots 0, 0, 0, 0, 1, 1, 1, 1,
 * is_rational 0 (the weights pointer is left as it is), is_periodic,
 * is_nonuniform, is_planar, is_closed and boundary_count 0.
 *   coeffs  in   12 doubles as written by MAcspoly;  d  in  the chord length
 *   curve   out  room for 4 poles and 8 knots
 * Status: MASUCC. Own flag. */
GK_API int16_t GK_CDECL MAcstobez(StatusWord *st, const double coeffs[12], const double *d, BspCurve *curve);


/* ---- Projections onto B-spline curves ---- */

/** The point of `curve` nearest to `pt` and its parameter.
 * Polyline curves (order 2, not rational) are projected exactly by
 * MAptpyproj (shared status; `tol` unused): segment j at fraction t gives
 * u = knots[j] + t (knots[j+1] - knots[j]). Other curves: 101 samples over
 * the range, the exact projection onto their polyline as the start of the
 * bounded Newton solver MAqnewton (parameter step tolerance 1e-15, residual
 * tolerance *tol, 20 iterations; a periodic curve's parameter wraps). When
 * the solver does not converge, up to four more passes sample a window of
 * +-5 steps around the start; after the last one its best point is taken.
 * The result is never farther from `pt` than the nearest sample, nor than
 * the curve's corners (interior knots of multiplicity order - 1 or more,
 * where the distance has no stationary point for the solver to find).
 *   tol   in   residual tolerance (the distance below which a point counts
 *              as lying on the curve)
 *   foot  out  the nearest point;  u  out  its parameter in [u_min, u_max]
 * Status: MASUCC; MABADARG for a record outside order 2 to 16,
 * pole_count >= order, knot_count = order + pole_count; the codes of
 * MAptpyproj and MAbcueval (shared); MAFAIL when the solver's evaluation
 * of the curve fails. Outputs unspecified on failure. Own flag. */
GK_API int16_t GK_CDECL MAptbcproj(StatusWord *st, const Point3 *pt, const BspCurve *curve, const double *tol,
                                   Point3 *foot, double *u);

/** The nearest points of the infinite line L(s) = start + s (end - start)
 * and `curve`. Polyline curves: MAlnpyproj (shared status, which may leave
 * MAPARALLEL or MADGNRT; `tol` unused). Other curves: as MAptbcproj with
 * 201 samples, the sample nearest to the line (MAlnpsproj) as the start
 * (u0, s0), and MAqnewton over (u, s), s unbounded in practice (step
 * tolerance max(|s0| 1e-15, 1e-15)). The result is never farther apart
 * than the nearest sample, or a corner of the curve, and its foot on the
 * line.
 *   on_line, on_curve  out  the two points;  s, u  out  their parameters
 * Status: MASUCC; MABADARG (record, as MAptbcproj); the codes of the
 * polyline routines and MAbcueval (shared); MAFAIL when the solver's
 * evaluation fails. Own flag. */
GK_API int16_t GK_CDECL MAlnbcproj(StatusWord *st, const LineRec *line, const BspCurve *curve, const double *tol,
                                   Point3 *on_line, Point3 *on_curve, double *s, double *u);

/** Keeps the iterates of a fitting iteration in range. For each of the *n
 * unknowns, with range = hi - lo:
 *   x > 100 range or x < -100 range (absolute limits): a restart at
 *     hi - frac range (lo + frac range), frac += 0.2; with frac >= 1.0
 *     spent: MAFAIL, x_out not written;
 *   x < lo: periodic -> moved up by whole ranges into [lo, hi); else lo;
 *   x > hi: periodic -> moved down by whole ranges into (lo, hi]; else hi;
 *   otherwise x_out is not written (callers pass x_out = x).
 * A periodic unknown whose range is not finite and positive is held at its
 * bounds. A NaN iterate or bound: MAFAIL, x_out not written. The loop over
 * the unknowns goes on after a failure.
 *   x, lo, hi in  n doubles; periodic in n flags; frac in/out n restart
 *   fractions; x_out out n doubles (may be x). True only with MASUCC. */
GK_API int16_t GK_CDECL MAuadjust(StatusWord *st, const double *x, const int32_t *n, const int16_t *periodic,
                                  const double *lo, const double *hi, double *frac, double *x_out);

/** Segment number and fraction of parameter *u on a polyline curve (order 2,
 * not rational): u = u_max gives segment pole_count - 1 and fraction 1.0;
 * otherwise the first i with knots[i] <= u < knots[i+1] and
 * (u - knots[i]) / (knots[i+1] - knots[i]), so segments count from 1 on a
 * clamped curve. Status: MASUCC; MABADARG for another kind of curve or a
 * record outside order 2 to 16, pole_count >= order, knot_count = order +
 * pole_count; MAOUTRANGE when no knot interval holds *u. Outputs not
 * written on failure. True only with MASUCC. */
GK_API int16_t GK_CDECL MAutoparms(StatusWord *st, const BspCurve *curve, const double *u, int32_t *segment,
                                   double *fraction);

/* ---- Segments as B-spline curves ---- */

/** Poles and knots the segment curve of MA2pttobc and MAlstobc needs. */
#define GK_MA2PTTOBC_POLES 2
#define GK_MA2PTTOBC_KNOTS 4

/** The segment from p0 to p1 as an order-2 curve: order 2, pole_count 2,
 * knot_count 4, knots 0, 0, 1, 1, poles p0, p1, is_periodic 0,
 * is_nonuniform 0, is_rational 0, weights null, is_planar 1, is_closed 0
 * (also for two equal points), boundary_count 0. The caller's header must
 * point `poles` at room for 2 points and `knots` at room for 4 doubles; that
 * capacity is not checked. The points may lie in the curve's own pole
 * array. True only when the status is MASUCC (it always is). */
GK_API int16_t GK_CDECL MA2pttobc(StatusWord *st, const Point3 *p0, const Point3 *p1, BspCurve *curve);

/** The segment start -> end of `seg` as an order-2 curve: MA2pttobc on the
 * caller's status word; its result. */
GK_API int16_t GK_CDECL MAlstobc(StatusWord *st, const LineRec *seg, BspCurve *curve);


GK_EXTERN_C_END

#endif /* GEOKERN_BSPLINE_H */
