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
 * semi-axes 0 give the centre twice. MADGNRT when exactly one semi-axis
 * is 0 and the sweep is 0 (from MAangonar). MABADARG when both semi-axes
 * are non-zero: false, both points (0, 0, 0). True otherwise. */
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
 * above 1e-15). MAFAIL from MAatan or MAsincos (not-finite record): false;
 * low, high and angles hold the coordinates before the failing one, the
 * failing one and those after it are unwritten. True otherwise. */
GK_API int16_t GK_CDECL MAelextents(StatusWord *st, const ConicRec *ellipse, Point3 *low, Point3 *high,
                                    double angles[6]);

/** Axis-aligned box of the arc: the ellipse's box when all six extreme
 * angles lie on the arc, otherwise the box of the extremes on it and the
 * two end points. Codes of MAelextents, MAarendpts and MApyextents
 * (shared). True only with MASUCC. */
GK_API int16_t GK_CDECL MAarextents(StatusWord *st, const ConicRec *arc, Point3 *low, Point3 *high);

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

/** The circle through pts[0], pts[1], pts[2] (P0, P1, P2): the centre is the
 * meeting point of the perpendicular bisectors of P0P2 and P0P1 in the plane
 * of the points, the radius |P0 - centre|. Angle 0 lies at P0 and the circle
 * turns from P0 towards P2 (local z = (P0 - centre) x (P2 - centre) made
 * unit); when P0 and P2 are diametrically opposite the frame comes from P0
 * and P1 instead. MAZDIV, circle untouched, when the points are collinear
 * or coincide, or so nearly collinear that the circle is unbounded to
 * working precision (the triangle's angles at P0 and at P2 both within
 * about 4.5e-8 rad of 0 or pi), or a point is not finite.
 * MAINVALID when no frame can be built: the circle holds the centre and
 * radius with the identity orientation. True only with MASUCC. */
GK_API int16_t GK_CDECL MAcrconstr(StatusWord *st, const Point3 pts[3], ConicRec *circle);

/** MAcrconstr (sharing the status word) delivered as a curve of
 * GK_CIRCLE_CURVE_POLES poles starting at P0. MAZDIV: curve untouched;
 * MAINVALID: the identity-oriented circle is still delivered. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAcr3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve);

/** The circle of `radius` about `centre` in the plane with normal `normal`:
 * orientation is the local-to-world form of the rotation that turns the
 * normal onto +z (MAzrotmx). A zero or non-finite normal: MAINVALID, the
 * identity orientation, false; the record is still written. True with
 * MASUCC otherwise. */
GK_API int16_t GK_CDECL MAcrrcsconstr(StatusWord *st, const double *radius, const Point3 *centre,
                                      const Point3 *normal, ConicRec *circle);

/** MAcrrcsconstr delivered as a curve (GK_CIRCLE_CURVE_POLES poles). Same
 * codes and result; the curve is written in both cases. */
GK_API int16_t GK_CDECL MAcrrcconstr(StatusWord *st, const double *radius, const Point3 *centre,
                                     const Point3 *normal, BspCurve *curve);

/** The circle about `centre` through `point`, in the plane with normal
 * `normal`, starting at `point` (radius |point - centre|). When the point is
 * the centre or the normal is parallel to the radius, the frame is that of
 * the normal alone (MAzrotmx); when the normal is zero too, MAINVALID and
 * the identity orientation (the curve is still written, result false).
 * True with MASUCC otherwise. */
GK_API int16_t GK_CDECL MAcrcptconstr(StatusWord *st, const Point3 *centre, const Point3 *point,
                                      const Point3 *normal, BspCurve *curve);

/** The circle with the diameter ends[0] - ends[1], in the plane with normal
 * `normal`: centre the midpoint, radius |centre - ends[0]|, frame as
 * MAcrrcsconstr (same codes and result). */
GK_API int16_t GK_CDECL MAcrdconstr(StatusWord *st, const Point3 ends[2], const Point3 *normal,
                                    BspCurve *curve);

/** The two circles of `radius` through p0 and p1 in the plane with normal
 * `normal`. With h = |p1 - p0| / 2, d = sqrt(r^2 - h^2), m the midpoint and
 * w = d unit(normal x (p1 - p0)): centres[0] = m + w, centres[1] = m - w
 * (equal when r = h), curves[0] and curves[1] the circles about them
 * (MAcrrcconstr, sharing the status word; the second is built only when
 * the first returns true, otherwise curves[1] stays untouched).
 * MAZDIV, nothing written, when h <= 1e-15 (or not a number) or the normal
 * is zero or parallel to p1 - p0; MANOSOLN, nothing written, when r < h,
 * or r is not finite or so large (above about 1e154) that r^2 overflows.
 * Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAcrr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0,
                                       const Point3 *p1, const Point3 *normal, BspCurve curves[2],
                                       Point3 centres[2]);

/** The minor and the major arc of `radius` about pts[1] (C) from the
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

/** The four arcs of `radius` from p0 to p1 in the plane with normal
 * `normal`: centres[0] and centres[1] as MAcrr2ptconstr (same MAZDIV and
 * MANOSOLN cases, nothing written), then arcs[0], arcs[1] (minor, major)
 * about centres[0] with normals[0], normals[1], and arcs[2], arcs[3] about
 * centres[1] with normals[2], normals[3], each pair by MAarr3ptconstr
 * (p0, centre, p1) sharing the status word; the second pair only when the
 * first call returns true. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAarr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0,
                                       const Point3 *p1, const Point3 *normal, BspCurve arcs[4],
                                       Point3 centres[2], Point3 normals[4]);

/** MAarr3ptconstr with the radius |start - centre|: the minor and the major
 * arc about `centre` from `start` to the direction of `end`. Codes of
 * MAarr3ptconstr (shared). Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAarcsmptconstr(StatusWord *st, const Point3 *centre, const Point3 *start,
                                        const Point3 *end, const Point3 *normal, BspCurve arcs[2],
                                        Point3 *normal1, Point3 *normal2);

/** The arc from pts[0] through pts[1] to pts[2], built by the kernel
 * (BSarc3pts; at most GK_ARC_CURVE_POLES poles). MAFAIL, curve untouched,
 * when the kernel refuses (collinear or coincident points, a point not
 * finite). Result: the kernel's. */
GK_API int16_t GK_CDECL MAar3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve);

/** The arc about `centre` from `start`, radius |start - centre|, turning by
 * `angle` radians about `normal` (counter-clockwise seen from the normal's
 * tip for a positive angle, clockwise for a negative one), built by the
 * kernel (BSprepcarc). Angles within 1e-10 of a multiple of a quarter turn
 * put the end point exactly on the frame's axes; an angle of 0 or of a full
 * turn gives the full circle. MAFAIL when a kernel step fails (zero normal,
 * normal parallel to the radius, start at the centre, input not finite);
 * the curve is then untouched. Result: the last kernel call's. */
GK_API int16_t GK_CDECL MAarcptangconstr(StatusWord *st, const Point3 *centre, const Point3 *start,
                                         const double *angle, const Point3 *normal, BspCurve *curve);

/** The rectangle with opposite corners p0 and p1 and one side through p0
 * along `dir`: the closed polygon p0, q1, p1, q3, p0 with q1 the foot of p1
 * on the line p0 + t dir and q3 = p0 + p1 - q1, as an order-2 curve of
 * GK_RECT_CURVE_POLES poles and GK_RECT_CURVE_KNOTS knots. MADGNRT when the
 * rectangle is flat (q1 equals p0 or p1; also for a zero dir); the curve is
 * still built. Always true. */
GK_API int16_t GK_CDECL MA2ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *dir,
                                      BspCurve *curve);

/** MA2ptrcconstr with the side direction p2 - p0. Always true. */
GK_API int16_t GK_CDECL MA3ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                                      BspCurve *curve);

/** The line from p to p + (m[8], m[9], m[10]), the first three elements of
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

/** The ellipse with centre C, semi_axis1 a = |A - C| along A - C, through P:
 * with (x0, y0) the local coordinates of P, semi_axis2 = |y0 a| /
 * sqrt(a^2 - x0^2), so that x0^2/a^2 + y0^2/b^2 = 1. Writes the first 21
 * doubles: MANOSOLN with |x0| >= a leaves semi_axis2 untouched (centre,
 * semi_axis1 and orientation are written); MANOSOLN with A = C writes only
 * the centre. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAelconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                   ConicRec *ellipse);

/** MAelconstr (sharing the status word) delivered as the whole ellipse,
 * starting at A. Result: MAelconstr's; the curve is untouched on MANOSOLN. */
GK_API int16_t GK_CDECL MAelcsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                      BspCurve *curve);

/** The whole ellipse with the axis ends[0] - ends[1]: C their midpoint, A =
 * ends[1]. As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAelsmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve);

/** The quarter of the MAelconstr ellipse from A towards P's side (start 0,
 * sweep pi/2). As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAeacsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p,
                                      BspCurve *curve);

/** The half ellipse from ends[0] through P's side to ends[1]: C the
 * midpoint, A = ends[0], start 0, sweep pi. As MAelcsmconstr. */
GK_API int16_t GK_CDECL MAeasmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve);

/** The quarter ellipse from A to P whose centre C is the foot of P on the
 * line through A and B (so P ends the second axis): MAeacsmconstr(C, A, P)
 * sharing the status word. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAeasmpsmconstr(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *p,
                                        BspCurve *curve);


/* ---- Projections onto conics ---- */

/* Nearest points of conics to points and lines. Points and lines are in
 * world coordinates except where a routine says otherwise; the local frame
 * of a conic is p = transpose(orientation) (P - centre). A conic counts as a
 * circle when its semi-axes are equal or differ by less than 1e-14 of
 * semi_axis1. Lines are infinite, P(t) = start + t (end - start); solution i
 * of a line routine is the pair (line point i, conic point i) at line
 * parameter i. Input that is not finite (a point, line, record field) gives
 * MAFAIL with no solution. Output arrays must not share storage with the
 * inputs. */

/** Room for the candidates of MAptelroots. */
#define GK_MAPTELROOTS_CANDIDATES 8
/** Room for the solutions of the point and line projections. */
#define GK_CONIC_PROJ_SOLUTIONS 2

/** Feet of the normals from p (in the ellipse's local frame) to the ellipse
 * x^2/a^2 + y^2/b^2 = 1 (a = semi_axis1, b = semi_axis2), in pairs, z = 0:
 * in general position the pairs (x, +-y) for each real root x of the
 * normal-foot quartic in x, ascending (roots beyond +-a give the vertex
 * twice); on the local x axis the vertices (+-a, 0), then the pair at
 * x = p.x a^2 / (a^2 - b^2) when it lies within the ellipse (else a vertex
 * twice); on the local y axis likewise with (0, +-b); at the centre the four
 * vertices. Points with |p.x p.y| / max(a, b)^2 <= 1e-15 count as on an
 * axis. The candidates need not include only minima; MAptelproj picks.
 *   n     out  number of candidates, even, 2 to 8 (0 on failure)
 *   cand  out  room for GK_MAPTELROOTS_CANDIDATES points (local frame)
 * MAFAIL when the root finder fails or finds no real root, and for a zero
 * ellipse (both semi-axes 0) or input that is not finite: n = 0, false.
 * True otherwise, MASUCC. */
GK_API int16_t GK_CDECL MAptelroots(StatusWord *st, const Point3 *p, const ConicRec *ellipse, int16_t *n,
                                    Point3 *cand);

/** The point(s) of the ellipse or circle nearest to P (21 doubles read).
 *   n    out  1; 2 when P lies exactly on a symmetry line of an ellipse and
 *             the mirror image of the nearest point is as near (the centre
 *             of an ellipse gives the two ends of its minor axis); -1 for a
 *             point on the axis of a circle
 *   sol  out  room for GK_CONIC_PROJ_SOLUTIONS points
 * Circles in closed form. A point on the axis of a circle (local x = y = 0):
 * sol[0] = the point at angle 0, n = -1, MAINFSOLN, false. A conic with a
 * zero semi-axis: the nearest point of the segment it collapses to (the
 * centre for both zero), MADGNRT, true. MAFAIL (n = 0, false) when
 * MAptelroots fails or for input that is not finite. True otherwise. */
GK_API int16_t GK_CDECL MAptelproj(StatusWord *st, const Point3 *P, const ConicRec *ellipse, int16_t *n,
                                   Point3 *sol);

/** The point(s) of the arc (23 doubles read) nearest to P.
 *   n    out  number of solutions: 1; 2 when both end points are exactly
 *             equally near and no point inside the arc is nearer, or the
 *             whole ellipse's two nearest points both lie on the arc; -1 for
 *             a point on the axis of a circular arc
 *   sol  out  room for GK_CONIC_PROJ_SOLUTIONS points (the start end first)
 * A true ellipse with a partial sweep: the nearest of the end points and the
 * normal feet on the arc. Otherwise the whole conic's nearest points that lie
 * on the arc, else the nearer end point. A zero sweep gives the start point
 * and MADGNRT; a zero semi-axis the nearest point of the collapsed segment
 * (the centre for both zero) and MADGNRT; both true. A point on the axis of
 * a circular arc: sol[0] = the start point, n = -1, MAINFSOLN, false.
 * MAFAIL (n = 0, false) when a candidate's angle cannot be found, the root
 * finder fails, an end angle lies beyond the reach of MAsincos, or for input
 * that is not finite. True otherwise. */
GK_API int16_t GK_CDECL MAptarproj(StatusWord *st, const Point3 *P, const ConicRec *arc, int16_t *n,
                                   Point3 *sol);

/** Extrema of the distance between the infinite line and the ellipse (21
 * doubles read): the ellipse points where the distance to the line is
 * stationary, found as the real roots of a quartic in the ellipse's
 * unit-scaled local frame, with their feet on the line.
 *   ln_min, el_min  out  line and ellipse points of the minima (room for 2)
 *   ln_max, el_max  out  line and ellipse points of the maxima (room for 2)
 *   par             out  line parameters (room for 4): n_min of the minima,
 *                        then n_max of the maxima
 *   n_min, n_max    out  1 or 2 each (a second minimum and maximum among the
 *                        remaining stationary points, when there are any
 *                        distinct from the first minimum)
 * Both semi-axes 0: one minimum, the centre and its foot, MAINVALID; one
 * semi-axis 0: one minimum, the nearest pair of line and collapsed segment,
 * MAINVALID; no maxima. A line of zero length: the minima are those of
 * MAptelproj for `start` (n_min 1 or 2), paired with `start` and parameter
 * 0, no maxima, MADGNRT. A quartic without real roots: the points at
 * ordinates b' and 0 stand in, MAPARALLEL (the line comes to no extremum).
 * MAFAIL for a failed point projection, no usable candidate (also a line
 * too far away for the quartic's coefficients to be finite), or input that
 * is not finite (counts 0). Result: bit 0 of the final status (MAINVALID
 * gives false with its minimum written). */
GK_API int16_t GK_CDECL MAlnelextrema(StatusWord *st, const LineRec *line, const ConicRec *ellipse,
                                      Point3 *ln_min, Point3 *ln_max, double *par, Point3 *el_min,
                                      Point3 *el_max, int16_t *n_min, int16_t *n_max);

/** Nearest pair(s) between the infinite line and the ellipse: the minima of
 * MAlnelextrema; with two, both stay when their squared distances differ by
 * less than 1e-7, else only the nearer (n = 1).
 *   ln_pts, el_pts  out  room for 2 points each;  par  out  room for 2
 *   n               out  1 or 2 (0 on failure)
 * MADGNRT for a degenerate ellipse (MAlnelextrema's MAINVALID) or a line of
 * zero length; MAPARALLEL passed on; both true. MAFAIL, n = 0, false when
 * MAlnelextrema fails. */
GK_API int16_t GK_CDECL MAlnelproj(StatusWord *st, const LineRec *line, const ConicRec *ellipse, Point3 *ln_pts,
                                   Point3 *el_pts, double *par, int16_t *n);

/** Nearest pair(s) between the infinite line and the arc (23 doubles read):
 * those of MAlnelproj whose ellipse point lies on the arc; when none does,
 * the nearest of the stationary points of the distance that lie on the arc
 * if it is nearer than both ends by more than 1e-7 in squared distance,
 * otherwise the arc end nearer to the line (both ends, n = 2, when they are
 * equally near within 1e-7 in squared distance and distinct by 1e-7 in a
 * coordinate).
 *   ln_pts, ar_pts  out  room for 2 points each;  par  out  room for 2
 *   n               out  1 or 2 (0 on failure)
 * A zero semi-axis: the nearest pair of line and collapsed segment, n = 1,
 * MADGNRT, true. The codes of MAlnelproj (shared; a failure gives false with
 * its status); MAFAIL for input that is not finite or end angles beyond the
 * reach of MAsincos. */
GK_API int16_t GK_CDECL MAlnarproj(StatusWord *st, const LineRec *line, const ConicRec *arc, Point3 *ln_pts,
                                   Point3 *ar_pts, double *par, int16_t *n);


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
 * MAFAIL for a semi-axis that is not finite (the kernel untouched) and
 * for any kernel error (other not-finite fields, an arc the kernel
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
 * (pts->count n + 1 or n + 2; room for GK_MAPYFRAR_POINTS(n)); a step
 * longer than the sweep gives the two end points. An arc with
 * a zero semi-axis gives the end points of its MAdegenar segment (count 2,
 * or 3 with the first repeated for the full conic) and MADGNRT.
 * MAINVALID for a step of exactly 0 and MABADARG for a step count that is
 * not finite or not below 2^31 - 2: false, only the start point written
 * (count 1). MAFAIL when the start angle is beyond the reach of MAsincos,
 * MAINVALID when a projective orientation sends the start point to
 * infinity: false. True otherwise. */
GK_API int16_t GK_CDECL MApyfrar(StatusWord *st, const ConicRec *arc, const double *step, PointSeq *pts);

/* ---- B-spline curves to conics ---- */

/* The conic a rational quadratic curve traces, recognised by the kernel's
 * conic analysis (BSconicprp) with its distance tolerance (BSparameters
 * offset 96) lowered for the call when the curve is small, and put back on
 * every path. The tolerance is the calling thread's (BSgetpars): kernel
 * work on other threads never sees the lowered value. The curve is in/out: a rational
 * curve's poles are divided by their weights and multiplied back during the
 * call (which may change them in the last unit). */

/** The whole ellipse or circle of `curve`: centre, semi-axes and orientation
 * (the first 21 doubles of `ellipse` are written). Local x points to the end
 * of the first axis (for a circle to the curve's first pole, so angle 0 is
 * the curve's start); local z is the normal of the poles' plane, turned to
 * follow the curve from its first pole to its second.
 * MADGNRT, true, for a degenerate conic (a semi-axis below
 * BSparameters.zero_length): the analysis' centre and semi-axes with the
 * identity orientation, or for a segment one whose local x runs along it.
 * MAFAIL, false, when the kernel does not take the curve as an ellipse
 * (order other than 3, a parabola or hyperbola, spans on different conics, a
 * malformed curve), when a frame cannot be built, or when the kernel refuses
 * its tolerance; the record is then partly written. True otherwise. */
GK_API int16_t GK_CDECL MAbctoel(StatusWord *st, BspCurve *curve, ConicRec *ellipse);

/** The arc of `curve` (all 23 doubles written): the ellipse of MAbctoel with
 * start_angle (in [0, 2 pi), or its negation) and a positive sweep_angle
 * such that the record traces the curve from its start to its end in the
 * curve's own direction; when the curve runs clockwise about MAbctoel's
 * normal the local y and z axes are negated. A closed curve gives the sweep
 * 2 pi. MADGNRT, false, for a degenerate conic (the record as MAbctoel
 * leaves it). MAFAIL, false, when MAbctoel, the end points or the midpoint
 * fail; the record is then partly written. True otherwise, MASUCC. */
GK_API int16_t GK_CDECL MAbctoar(StatusWord *st, BspCurve *curve, ConicRec *arc);


/* ---- Arc transformation ---- */

/** The image of the arc or ellipse under the affine (or, through MAptsxform,
 * projective) map T, as a conic record (23 doubles read and written; image
 * may be arc). The image's principal axes come from MAnewaxes, its centre is
 * T(centre), its start angle that of the image of the start point in
 * [0, 2 pi), and its signed sweep runs from there through the image of the
 * arc's midpoint to the image of its end; input sweeps within 1e-6 of 0 or
 * 2 pi give 0 or 2 pi. An input with one zero semi-axis is a segment and
 * is mapped as one (a flat image, below); with both 0 the semi-axes are
 * computed as 1.0 and both output semi-axes set to 0.
 * MADGNRT, true, when the image is flat (its short principal semi-axis is
 * at most 1e-12 of the long one, or MA3protmx finds no frame, which leaves
 * MA3protmx's trace of MAZDIV): a segment along the long axis, the short
 * semi-axis 0, and start and sweep that trace the image of the arc along it
 * from the image of its start to the image of its end. MAMULTSOLN, true,
 * when the image is a single point: both semi-axes 0, start and sweep 0, the
 * input's orientation. MAINVALID, false, when T sends a point of the
 * construction to infinity; MAFAIL, false, for an image that is not finite
 * (an input that is not, angles beyond the reach of MAsincos); image
 * untouched in both. True with MASUCC otherwise. */
GK_API int16_t GK_CDECL MAarxform(StatusWord *st, const ConicRec *arc, const double *T, ConicRec *image);


GK_EXTERN_C_END

#endif /* GEOKERN_CONIC_H */
