/* Conics: circles, arcs and ellipses. */
#ifndef GEOKERN_CONIC_H
#define GEOKERN_CONIC_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Conic queries ---- */

/* Conics are ConicRec: the point at parametric angle t is
 *     centre + orientation (semi_axis1 cos t, semi_axis2 sin t, 0);
 * an arc runs from start_angle over the signed sweep_angle. 2 pi is the
 * double 6.283185307179586; a full conic has start 0 and sweep exactly 2 pi.
 * The informational MADGNRT (bit 0 set, never traced) marks a zero sweep, a
 * zero semi-axis or an angle found from one semi-axis only. */

/** Start point (angle start_angle) and end point (start_angle + sweep_angle)
 * of the arc, in world coordinates: ends[0] the start, ends[1] the end.
 * MAFAIL when the orientation cannot carry the points (a projective last
 * row that sends one to infinity): false, both points in local
 * coordinates; MAFAIL too for an angle beyond the reach of MAsincos
 * (points NaN). True otherwise. */
GK_API int16_t GK_CDECL MAarendpts(StatusWord *st, const ConicRec *arc, Point3 ends[2]);

/** Whether *angle lies on the arc from *start over *sweep (end points
 * included), all in radians. With d = angle - start brought into [0, 2 pi]
 * (sweep > 0) or [-2 pi, 0] (sweep < 0) by whole turns: on the arc when
 * d <= sweep, resp. sweep <= d. A sweep of exactly 2 pi holds every angle;
 * a sweep larger than 2 pi in magnitude too. A sweep of exactly 0 stores
 * MADGNRT and reduces *start and *angle in place by whole turns into
 * [0, 2 pi] (the only case that writes); the angle is on the arc when the
 * two reduced values are equal. Reduction takes bounded time for any
 * input: a not-finite d is never on the arc (except for the full sweep),
 * and a not-finite value reduced in place becomes NaN.
 * Result: on the arc (not a success flag); MASUCC or MADGNRT. */
GK_API int16_t GK_CDECL MAangonar(StatusWord *st, double *angle, double *start, const double *sweep);

/** The segment an arc with a zero semi-axis collapses to, in world
 * coordinates, written through seg->start and seg->end (caller storage).
 * The full conic along local y gives (0, -semi_axis2)..(0, semi_axis2),
 * along x (-semi_axis1, 0)..(semi_axis1, 0); a partial arc gives the span
 * of its end points widened to the axis end it passes (MAangonar); both
 * semi-axes 0 give the centre twice. MADGNRT when the sweep is 0.
 * MABADARG when both semi-axes are non-zero: false, both points (0, 0, 0).
 * True otherwise. */
GK_API int16_t GK_CDECL MAdegenar(StatusWord *st, const ConicRec *arc, const LineRec *seg);

/** *out = *angle reduced by whole turns of 2 pi into [0, 2 pi). A tiny
 * negative angle whose sum with 2 pi rounds to 2 pi gives 0. Not-finite
 * angles give NaN. Always true, MASUCC. out may be angle. */
GK_API int16_t GK_CDECL MAangstand(StatusWord *st, const double *angle, double *out);

/** The parameter u in [0, 1] of the angle on the full circle written as the
 * rational quadratic curve of three 120-degree segments (each a third of
 * [0, 1], weights 1, 0.5, 1; the form of MAeltobc): the angle, made
 * standard, picks its segment; the segment's parameter s solves
 * (c + 0.5) s^2 + (1 - c) s + (c - 1) = 0, c the cosine of the angle within
 * the segment (MArpoly). 0 gives 0, 2 pi/3 gives 1/3, 4 pi/3 gives 2/3.
 * MAFAIL (from MAsincos or MArpoly; a not-finite angle) leaves *u
 * unwritten. True only with MASUCC. */
GK_API int16_t GK_CDECL MAangtou(StatusWord *st, const double *angle, double *u);

/** The world point of the conic at parametric angle *angle. The codes of the
 * routines it calls are dropped (an angle beyond the reach of MAsincos
 * gives NaN coordinates): always true, MASUCC. */
GK_API int16_t GK_CDECL MAangptel(StatusWord *st, const double *angle, const ConicRec *conic, Point3 *pt);

/** Parametric angle of the local point pt (the conic's own frame; z is not
 * read): MAatan2(y / semi_axis2, x / semi_axis1) in [0, 2 pi). The point
 * need not lie on the conic. With semi_axis2 = 0 the angle is
 * MAacos(x / semi_axis1) in [0, pi]; with semi_axis1 = 0 it is
 * MAasin(y / semi_axis2) in [-pi/2, pi/2]; both store MADGNRT.
 * MAZDIV when both are 0 (angle unwritten); MAFAIL from MAatan2 (point at
 * the centre), MAacos or MAasin (beyond the segment's ends): false.
 * True with MASUCC or MADGNRT. */
GK_API int16_t GK_CDECL MAptangel(StatusWord *st, const Point3 *pt, const ConicRec *conic, double *angle);

/** MAptangel of a world point, first carried into the conic's local frame
 * (subtract centre, apply the transposed orientation). Codes and result of
 * MAptangel. */
GK_API int16_t GK_CDECL MAptwcangel(StatusWord *st, const Point3 *pt, const ConicRec *conic, double *angle);

/** Whether the parametric angle of the world point pt lies within the arc's
 * sweep (an angular test: the point need not lie on the curve), by
 * MAangonar with the record's own start_angle, so a zero sweep stores
 * MADGNRT and writes the reduced start angle back into the record. An arc
 * with both semi-axes 0 stores MADGNRT and answers whether pt is exactly its
 * centre. A point whose angle cannot be found (at the centre, beyond a
 * collapsed arc's segment) answers false with MASUCC. */
GK_API int16_t GK_CDECL MAptonar(StatusWord *st, const Point3 *pt, ConicRec *arc);

/** Area semi_axis1 semi_axis2 pi of the ellipse (no check of sign).
 * Always true, MASUCC. Reads 21 doubles. */
GK_API int16_t GK_CDECL MAelarea(StatusWord *st, const ConicRec *ellipse, double *area);

/** The full arc of the ellipse: semi-axes, centre and orientation copied
 * (21 doubles read), start_angle 0, sweep_angle 2 pi (23 written). arc may
 * be ellipse. True, MASUCC. */
GK_API int16_t GK_CDECL MAeltoar(StatusWord *st, const ConicRec *ellipse, ConicRec *arc);

/** Axis-aligned box of the whole ellipse (21 doubles read). World
 * coordinate k is c_k + A cos t + B sin t (A = orientation[k][0]
 * semi_axis1, B = orientation[k][1] semi_axis2); its extremes lie at
 * t1 = atan(B / A) and t1 + pi. angles (6 doubles, out) receive the
 * parametric angles of the minimum and maximum of x, then y, then z (not
 * reduced; 0 and 0 for a coordinate that does not vary, |A| and |B| not
 * above 1e-15). MAFAIL from MAatan or MAsincos (not-finite record): false,
 * the coordinates from the failing one on unwritten. True otherwise. */
GK_API int16_t GK_CDECL MAelextents(StatusWord *st, const ConicRec *ellipse, Point3 *low, Point3 *high,
                                    double angles[6]);

/** Axis-aligned box of the arc: the ellipse's box when all six extreme
 * angles lie on the arc, otherwise the box of the extremes on it and the
 * two end points. Codes of MAelextents, MAarendpts and MApyextents
 * (shared). True only with MASUCC. */
GK_API int16_t GK_CDECL MAarextents(StatusWord *st, const ConicRec *arc, Point3 *low, Point3 *high);

/* ---- Circle and arc construction ---- */


/* ---- Ellipse construction ---- */


/* ---- Projections onto conics ---- */


/* ---- Conics to B-spline curves ---- */

/** Room MAartobc needs in the output curve: the full conic has 7 poles and
 * 10 knots; a partial arc of a quarter turn or more is the kernel's arc of
 * up to four segments (BSprepcarc). */
#define GK_MAARTOBC_MAX_POLES 9
#define GK_MAARTOBC_MAX_KNOTS 12
#define GK_MAARTOBC_MAX_WEIGHTS 9

/** The arc as an exact rational quadratic curve (order 3, poles stored
 * multiplied by their weights, end weights 1), in world coordinates,
 * written into the arrays `curve` points to (sizes above); `boundaries`
 * is set to null. The curve starts at the arc's start point and turns in
 * the sweep's direction to its end point:
 *   - max(semi-axes) |sweep| below 1e-10: 3 coincident poles at the
 *     point (semi_axis1, 0, 0) of the local frame, knots 0 0 0 1 1 1;
 *   - |sweep| within 1e-10 of 2 pi: the full conic (7 poles, 10 knots,
 *     weights 1 0.5 1 0.5 1 0.5 1), counter-clockwise from start_angle
 *     whatever the sweep's sign, is_closed 1;
 *   - |sweep| of pi/4 or more: the kernel's circular arc (BSprepcarc)
 *     scaled to the ellipse; end points on a quarter turn are exact;
 *   - smaller sweeps: one segment (3 poles, 6 knots).
 * A semi-axis below 1e-10 (the other above) collapses the curve onto the
 * other axis. For the call the kernel's distance tolerance is lowered to
 * 0.001 times the smaller working semi-axis (when that is smaller and
 * positive) and restored on every path.
 * MAFAIL for any kernel error (not-finite record, an arc the kernel
 * refuses, a failed tolerance change or restore): false, the curve
 * unspecified. True otherwise. curve must not share storage with arc. */
GK_API int16_t GK_CDECL MAartobc(StatusWord *st, const ConicRec *arc, BspCurve *curve);

/** Room MAeltobc writes in the output curve. */
#define GK_MAELTOBC_POLES 7
#define GK_MAELTOBC_KNOTS 10
#define GK_MAELTOBC_WEIGHTS 7

/** The whole ellipse or circle (21 doubles read) as the exact rational
 * quadratic curve of three 120-degree segments, from the end of the local
 * x axis counter-clockwise about the local z axis: local weighted poles
 * (a, 0), 0.5 (a, sqrt3 b), (-a/2, sqrt3 b/2), 0.5 (-2a, 0),
 * (-a/2, -sqrt3 b/2), 0.5 (a, -sqrt3 b), (a, 0), knots
 * 0 0 0 1/3 1/3 2/3 2/3 1 1 1, weights 1 0.5 1 0.5 1 0.5 1; is_closed 1,
 * is_nonuniform 1, boundary_count 0 (`boundaries` untouched). The status is
 * that of MAptsxform on the poles (MAINVALID for a projective orientation
 * that sends a pole to infinity; that pole keeps its local place moved by
 * the centre). Always true. */
GK_API int16_t GK_CDECL MAeltobc(StatusWord *st, const ConicRec *ellipse, BspCurve *curve);

/** Room MAcntobs writes in the output surface. */
#define GK_MACNTOBS_POLES 14
#define GK_MACNTOBS_U_KNOTS 10
#define GK_MACNTOBS_V_KNOTS 4
#define GK_MACNTOBS_WEIGHTS 14

/** The frustum as the ruled rational surface between its two circles:
 * u order 3 (the MAeltobc form of each circle, 7 poles a row, knots
 * 0 0 0 1/3 1/3 2/3 2/3 1 1 1), v order 2 (knots 0 0 1 1); the first row
 * of poles and weights is circle 1, the second circle 2. Header: u_closed
 * 1, u_is_nonuniform 1, rational 1, spare_flag 1, boundary_count 0; `spare`
 * and `boundaries` untouched. Status and result of the second MAeltobc
 * (always true). */
GK_API int16_t GK_CDECL MAcntobs(StatusWord *st, const ConeRec *cone, BspSurface *surface);

/** Number of points MApyfrar writes for n = floor(|sweep / step|) steps. */
#define GK_MAPYFRAR_POINTS(n) ((n) + 2)

/** Points of the arc at equal steps of the parametric angle, from the start
 * point on: n = floor(|sweep / step|) steps of |step| in the sweep's
 * direction, then the end point when n |step| differs from |sweep|
 * (pts->count n + 1 or n + 2; room for GK_MAPYFRAR_POINTS(n)). An arc with
 * a zero semi-axis gives the end points of its MAdegenar segment (count 2,
 * or 3 with the first repeated for the full conic) and MADGNRT.
 * MAINVALID for a step of exactly 0 and MABADARG for a step count that is
 * not finite or not below 2^31 - 2: false, only the start point written
 * (count 1). MAFAIL when the start angle is beyond the reach of MAsincos:
 * false. True otherwise. */
GK_API int16_t GK_CDECL MApyfrar(StatusWord *st, const ConicRec *arc, const double *step, PointSeq *pts);

/* ---- B-spline curves to conics ---- */


/* ---- Arc transformation ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_CONIC_H */
