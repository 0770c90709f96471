/* Conics: circles, arcs and ellipses. */
#ifndef GEOKERN_CONIC_H
#define GEOKERN_CONIC_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Conic queries ---- */


/* ---- Circle and arc construction ---- */

/* Circles and arcs from the points a designer places. Curve outputs are
 * exact rational quadratic BspCurve records whose arrays the caller
 * supplies: a whole circle needs GK_CIRCLE_CURVE_POLES poles and weights and
 * GK_CIRCLE_CURVE_KNOTS knots; an arc (every curve of MAarr3ptconstr,
 * MAarr2ptconstr, MAarcsmptconstr, MAar3ptconstr and MAarcptangconstr) needs
 * GK_ARC_CURVE_POLES poles and weights and GK_ARC_CURVE_KNOTS knots; a
 * rectangle GK_RECT_CURVE_POLES poles and GK_RECT_CURVE_KNOTS knots. Several
 * curves are a plain array of BspCurve records. A normal is the normal of the
 * circle's plane; its length does not matter. Circle records (ConicRec) are
 * written in their first 21 doubles only: start_angle and sweep_angle stay
 * untouched. Outputs must not share storage with inputs. Codes:
 *   MAZDIV    collinear or coincident defining points (nothing written)
 *   MAINVALID no orientation can be built (a zero normal): the circle is
 *             still produced, with the identity orientation (world xy plane)
 *   MANOSOLN  the radius is smaller than half the distance of the points
 *   MADGNRT   collinear input that still gives an arc; a flat rectangle
 *   MAFAIL    the kernel's arc builder failed */
#define GK_CIRCLE_CURVE_POLES 7
#define GK_CIRCLE_CURVE_KNOTS 10
#define GK_ARC_CURVE_POLES 9
#define GK_ARC_CURVE_KNOTS 12
#define GK_RECT_CURVE_POLES 5
#define GK_RECT_CURVE_KNOTS 7

/* The circle through pts[0], pts[1], pts[2] (P0, P1, P2): the centre is the
 * meeting point of the perpendicular bisectors of P0P2 and P0P1 in the plane
 * of the points, the radius |P0 - centre|. Angle 0 lies at P0 and the circle
 * turns from P0 towards P2 (local z = (P0 - centre) x (P2 - centre) made
 * unit); when P0 and P2 are diametrically opposite the frame comes from P0
 * and P1 instead. MAZDIV, circle untouched, when the points are collinear
 * or coincide (also when the bisectors are parallel to within 4.5e-8 rad,
 * where the circle would be unbounded, or a point is not finite).
 * MAINVALID when no frame can be built: the circle holds the centre and
 * radius with the identity orientation. True only with MASUCC. */
GK_API int16_t GK_CDECL MAcrconstr(StatusWord *st, const Point3 pts[3], ConicRec *circle);

/* MAcrconstr (sharing the status word) delivered as a curve of
 * GK_CIRCLE_CURVE_POLES poles starting at P0. MAZDIV: curve untouched;
 * MAINVALID: the identity-oriented circle is still delivered. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAcr3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve);

/* The circle of `radius` about `centre` in the plane with normal `normal`:
 * orientation is the local-to-world form of the rotation that turns the
 * normal onto +z (MAzrotmx). A zero or non-finite normal: MAINVALID, the
 * identity orientation, false; the record is still written. True with
 * MASUCC otherwise. */
GK_API int16_t GK_CDECL MAcrrcsconstr(StatusWord *st, const double *radius, const Point3 *centre,
                                      const Point3 *normal, ConicRec *circle);

/* MAcrrcsconstr delivered as a curve (GK_CIRCLE_CURVE_POLES poles). Same
 * codes and result; the curve is written in both cases. */
GK_API int16_t GK_CDECL MAcrrcconstr(StatusWord *st, const double *radius, const Point3 *centre,
                                     const Point3 *normal, BspCurve *curve);

/* The circle about `centre` through `point`, in the plane with normal
 * `normal`, starting at `point` (radius |point - centre|). When the point is
 * the centre or the normal is parallel to the radius, the frame is that of
 * the normal alone (MAzrotmx); when the normal is zero too, MAINVALID and
 * the identity orientation (the curve is still written, result false).
 * True with MASUCC otherwise. */
GK_API int16_t GK_CDECL MAcrcptconstr(StatusWord *st, const Point3 *centre, const Point3 *point,
                                      const Point3 *normal, BspCurve *curve);

/* The circle with the diameter ends[0] - ends[1], in the plane with normal
 * `normal`: centre the midpoint, radius |centre - ends[0]|, frame as
 * MAcrrcsconstr (same codes and result). */
GK_API int16_t GK_CDECL MAcrdconstr(StatusWord *st, const Point3 ends[2], const Point3 *normal,
                                    BspCurve *curve);

/* The two circles of `radius` through p0 and p1 in the plane with normal
 * `normal`. With h = |p1 - p0| / 2, d = sqrt(r^2 - h^2), m the midpoint and
 * w = d unit(normal x (p1 - p0)): centres[0] = m + w, centres[1] = m - w
 * (equal when r = h), curves[0] and curves[1] the circles about them
 * (MAcrrcconstr, sharing the status word; the second is built only when
 * the first returns true, otherwise curves[1] stays untouched).
 * MAZDIV, nothing written, when h <= 1e-15 (or not a number) or the normal
 * is zero or parallel to p1 - p0; MANOSOLN, nothing written, when r < h.
 * Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAcrr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0,
                                       const Point3 *p1, const Point3 *normal, BspCurve curves[2],
                                       Point3 centres[2]);

/* The minor and the major arc of `radius` about pts[1] (C) from the
 * direction of pts[0] (S) to the direction of pts[2] (E): each starts at
 * C + r unit(S - C) and ends where the ray from C through E meets the
 * circle. arcs[0] is the arc of at most a half turn, turning about
 * *normal1 = unit((S - C) x (E - C)); arcs[1] the rest of the circle,
 * turning about *normal2 = -*normal1. `normal` is read only when S, C and E
 * are collinear: then the arcs lie in the plane through S and C with that
 * normal, the status is MADGNRT, and both arcs are half circles when E
 * lies on the opposite side of C, full circles when E lies on the ray
 * through S (or equals S); if even that plane cannot be built (zero
 * normal, S = C = E, ...) both arcs have sweep 0 in the world xy frame and
 * the result is false. Failures of the curve conversion are not reported.
 * Result: true when a frame was built (MASUCC, or MADGNRT with a
 * substitute frame). */
GK_API int16_t GK_CDECL MAarr3ptconstr(StatusWord *st, const double *radius, const Point3 pts[3],
                                       const Point3 *normal, BspCurve arcs[2], Point3 *normal1,
                                       Point3 *normal2);

/* The four arcs of `radius` from p0 to p1 in the plane with normal
 * `normal`: centres[0] and centres[1] as MAcrr2ptconstr (same MAZDIV and
 * MANOSOLN cases, nothing written), then arcs[0], arcs[1] (minor, major)
 * about centres[0] with normals[0], normals[1], and arcs[2], arcs[3] about
 * centres[1] with normals[2], normals[3], each pair by MAarr3ptconstr
 * (p0, centre, p1) sharing the status word; the second pair only when the
 * first call returns true. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAarr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0,
                                       const Point3 *p1, const Point3 *normal, BspCurve arcs[4],
                                       Point3 centres[2], Point3 normals[4]);

/* MAarr3ptconstr with the radius |start - centre|: the minor and the major
 * arc about `centre` from `start` to the direction of `end`. Codes of
 * MAarr3ptconstr (shared). Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAarcsmptconstr(StatusWord *st, const Point3 *centre, const Point3 *start,
                                        const Point3 *end, const Point3 *normal, BspCurve arcs[2],
                                        Point3 *normal1, Point3 *normal2);

/* The arc from pts[0] through pts[1] to pts[2], built by the kernel
 * (BSarc3pts; at most GK_ARC_CURVE_POLES poles). MAFAIL, curve untouched,
 * when the kernel refuses (collinear or coincident points, a point not
 * finite). Result: the kernel's. */
GK_API int16_t GK_CDECL MAar3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve);

/* The arc about `centre` from `start`, radius |start - centre|, turning by
 * `angle` radians about `normal` (counter-clockwise seen from the normal's
 * tip for a positive angle, clockwise for a negative one), built by the
 * kernel (BSprepcarc). Angles within 1e-10 of a multiple of a quarter turn
 * put the end point exactly on the frame's axes; an angle of 0 or of a full
 * turn gives the full circle. MAFAIL when a kernel step fails (zero normal,
 * normal parallel to the radius, start at the centre, input not finite);
 * the curve is then untouched. Result: the last kernel call's. */
GK_API int16_t GK_CDECL MAarcptangconstr(StatusWord *st, const Point3 *centre, const Point3 *start,
                                         const double *angle, const Point3 *normal, BspCurve *curve);

/* The rectangle with opposite corners p0 and p1 and one side through p0
 * along `dir`: the closed polygon p0, q1, p1, q3, p0 with q1 the foot of p1
 * on the line p0 + t dir and q3 = p0 + p1 - q1, as an order-2 curve of
 * GK_RECT_CURVE_POLES poles and GK_RECT_CURVE_KNOTS knots. MADGNRT when the
 * rectangle is flat (q1 equals p0 or p1; also for a zero dir); the curve is
 * still built. Always true. */
GK_API int16_t GK_CDECL MA2ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *dir,
                                      BspCurve *curve);

/* MA2ptrcconstr with the side direction p2 - p0. Always true. */
GK_API int16_t GK_CDECL MA3ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                                      BspCurve *curve);

/* The line from p to p + (m[8], m[9], m[10]), the first three elements of
 * the third row of m (for a world-to-local matrix, the local z axis),
 * written through line's pointers (they may point at p). True, MASUCC. */
GK_API int16_t GK_CDECL MAbrlnconstr(StatusWord *st, const Point3 *p, const double *m, LineRec *line);


/* ---- Ellipse construction ---- */

/* Ellipses from a centre C, the end A of one axis and a further point P of
 * the curve. The axis towards A becomes semi_axis1 (the local x axis),
 * whichever axis is longer; P lies in the local xy plane on the positive y
 * side. Curve outputs need GK_CIRCLE_CURVE_POLES poles and weights and
 * GK_CIRCLE_CURVE_KNOTS knots for the whole ellipse, GK_ARC_CURVE_POLES,
 * GK_ARC_CURVE_KNOTS for the quarter and half arcs. Codes:
 *   MAINVALID C, A and P collinear: the frame is that of A - C alone
 *             (MAxrotmx); semi_axis2 is then 0 (P within the first axis) or
 *             MANOSOLN follows; the result is false, a curve is still built
 *   MANOSOLN  no ellipse with that axis passes through P (|x0| >= a in the
 *             local frame), or A equals C; no curve is built
 *   MADGNRT   semi_axis2 came out exactly 0 (informational, true) */

/* The ellipse with centre C, semi_axis1 a = |A - C| along A - C, through P:
 * with (x0, y0) the local coordinates of P, semi_axis2 = |y0 a| /
 * sqrt(a^2 - x0^2), so that x0^2/a^2 + y0^2/b^2 = 1. Writes the first 21
 * doubles: MANOSOLN with |x0| >= a leaves semi_axis2 untouched (centre,
 * semi_axis1 and orientation are written); MANOSOLN with A = C writes only
 * the centre. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAelconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                   ConicRec *ellipse);

/* MAelconstr (sharing the status word) delivered as the whole ellipse,
 * starting at A. Result: MAelconstr's; the curve is untouched on MANOSOLN. */
GK_API int16_t GK_CDECL MAelcsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                      BspCurve *curve);

/* The whole ellipse with the axis ends[0] - ends[1]: C their midpoint, A =
 * ends[1]. As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAelsmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve);

/* The quarter of the MAelconstr ellipse from A towards P's side (start 0,
 * sweep pi/2). As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAeacsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                      BspCurve *curve);

/* The half ellipse from ends[0] through P's side to ends[1]: C the
 * midpoint, A = ends[0], start 0, sweep pi. As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAeasmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve);

/* The quarter ellipse from A to P whose centre C is the foot of P on the
 * line through A and B (so P ends the second axis): MAeacsmconstr(C, A, P)
 * sharing the status word. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAeasmpsmconstr(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *p,
                                        BspCurve *curve);


/* ---- Projections onto conics ---- */


/* ---- Conics to B-spline curves ---- */


/* ---- B-spline curves to conics ---- */


/* ---- Arc transformation ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_CONIC_H */
