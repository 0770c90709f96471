/* Linear and planar geometry: points, lines, planes, polygons, line strings, boxes and prisms. */
#ifndef GEOKERN_LINEAR_H
#define GEOKERN_LINEAR_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Points and lines ---- */

/* Lines and segments are LineRec: P(t) = start + t (end - start); a segment
 * is 0 <= t <= 1. A line whose squared length (end - start).(end - start) is
 * not greater than 0.0 is degenerate (no tolerance). Two informational
 * codes leave bit 0 set, make no trace call and keep a true result where a
 * routine answers with its status bit or its own flag:
 *   MADGNRT     a line had zero length; a fallback answer is given
 *   MAPARALLEL  two lines are parallel; one closest pair of the many is given
 * Point3 outputs must not share storage with the inputs. */

/* Squared distance |b - a|^2 (summed y, z, x). Always true, MASUCC; no trace
 * call. */
GK_API int16_t GK_CDECL MA2pt2dis(StatusWord *st, const Point3 *a, const Point3 *b, double *d2);

/* Distance |b - a|. Always true, MASUCC. */
GK_API int16_t GK_CDECL MA2ptdis(StatusWord *st, const Point3 *a, const Point3 *b, double *d);

/* Foot of the perpendicular from `pt` to the infinite line: t = d.w / d.d
 * with d = end - start, w = pt - start (d.d summed y, z, x), foot = start +
 * t d. A degenerate line gives foot = start, t = 0.0 and MADGNRT. Always
 * true; MASUCC or MADGNRT. */
GK_API int16_t GK_CDECL MAptlnproj(StatusWord *st, const Point3 *pt, const LineRec *line, Point3 *foot,
                                   double *t);

/* Squared distance from `pt` to the infinite line (|foot - pt|^2, summed y,
 * z, x). Result and status of MAptlnproj (MADGNRT: distance to start). */
GK_API int16_t GK_CDECL MAptln2dis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d2);

/* Distance from `pt` to the infinite line. Result and status of MAptln2dis. */
GK_API int16_t GK_CDECL MAptlndis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d);

/* Closest point of the segment to `pt`: the foot of MAptlnproj clamped to
 * the segment; t not greater than 0.0 gives start and t = 0.0 exactly, t not
 * less than 1.0 gives end and t = 1.0 exactly. Always true; MASUCC or
 * MADGNRT (degenerate segment: start, t = 0.0). */
GK_API int16_t GK_CDECL MAptlsproj(StatusWord *st, const Point3 *pt, const LineRec *seg, Point3 *foot,
                                   double *t);

/* Squared distance from `pt` to the segment. Result and status of
 * MAptlsproj. */
GK_API int16_t GK_CDECL MAptls2dis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d2);

/* Distance from `pt` to the segment. Result and status of MAptls2dis. */
GK_API int16_t GK_CDECL MAptlsdis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d);

/* Closest points of two infinite lines: p1 = start1 + t1 u on line1 and
 * p2 = start2 + t2 v on line2. Always true, with the status:
 *   MASUCC      the unique pair.
 *   MAPARALLEL  the squared cosine of the angle between the lines is not
 *               less than 0.999999999999998 (about 4.5e-8 rad): p1 = start1,
 *               t1 = 0.0, p2 and t2 the projection of p1 onto line2.
 *   MADGNRT     line2 degenerate: p2 = start2, t2 = 0.0, p1 and t1 the
 *               projection of p2 onto line1 (start1 and 0.0 when line1 is
 *               degenerate too); line1 degenerate: p1 = start1, t1 = 0.0,
 *               p2 and t2 the projection of p1 onto line2. */
GK_API int16_t GK_CDECL MA2lnproj(StatusWord *st, const LineRec *line1, const LineRec *line2, Point3 *p1,
                                  Point3 *p2, double *t1, double *t2);

/* Squared distance between two infinite lines (parallel and degenerate lines
 * included). True; the final status is MASUCC. */
GK_API int16_t GK_CDECL MA2ln2dis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d2);

/* Distance between two infinite lines. True; the final status is MASUCC. */
GK_API int16_t GK_CDECL MA2lndis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d);

/* Intersection of two infinite lines within `tol`: the closest points of
 * MA2lnproj; p1 (on line1), t1 and t2 are written. True when their squared
 * distance is at most tol^2, with the status of MA2lnproj (collinear lines
 * meet with MAPARALLEL); otherwise (a NaN distance included) false with
 * MAFAIL, the outputs holding the closest points found. */
GK_API int16_t GK_CDECL MA2lnisect(StatusWord *st, const LineRec *line1, const LineRec *line2,
                                   const double *tol, Point3 *p1, double *t1, double *t2);

/* Closest points of two segments: the infinite-line answer of MA2lnproj
 * when both parameters lie in [0, 1]; otherwise the best of the four end
 * point projections, in the order seg1.start onto seg2, seg2.start onto
 * seg1, seg1.end onto seg2, seg2.end onto seg1 (the first of equal
 * distances wins). Always true; the status of MA2lnproj (MASUCC, MAPARALLEL
 * or MADGNRT). */
GK_API int16_t GK_CDECL MA2lsproj(StatusWord *st, const LineRec *seg1, const LineRec *seg2, Point3 *p1,
                                  Point3 *p2, double *t1, double *t2);

/* Intersection of two segments within `tol`, as MA2lnisect on the closest
 * points of MA2lsproj. */
GK_API int16_t GK_CDECL MA2lsisect(StatusWord *st, const LineRec *seg1, const LineRec *seg2,
                                   const double *tol, Point3 *p1, double *t1, double *t2);

/* Closest points of an infinite line (p, parameter t) and a segment (q,
 * parameter s in [0, 1]). When the line solution falls outside the segment,
 * or the two are parallel, q is the segment end it passed (start when
 * parallel) and p, t its projection onto the line. Always true; the status
 * of MA2lnproj (MASUCC, MAPARALLEL or MADGNRT). */
GK_API int16_t GK_CDECL MAlnlsproj(StatusWord *st, const LineRec *line, const LineRec *seg, Point3 *p,
                                   Point3 *q, double *t, double *s);

/* The two lines parallel to `line` at `dist`, offset by +-dist n with
 * n = unit(unit(ref) x unit(end - start)): out1 = line + dist n, out2 =
 * line - dist n, written through their point pointers. MAZDIV (nothing
 * written) when ref is parallel to the line or either has zero length. True
 * only when the final status is MASUCC. */
GK_API int16_t GK_CDECL MAlnoffset(StatusWord *st, const LineRec *line, const double *dist, const Point3 *ref,
                                   LineRec *out1, LineRec *out2);

/* The point at a signed distance along a line. For `pt` on the line: the
 * point at *sign x *dist from it, positive towards end; for a point off the
 * line, measured along the direction from start towards pt. MAFAIL for a
 * degenerate line, MAZDIV when the direction has no length (result not
 * written then). True only when the final status is MASUCC. */
GK_API int16_t GK_CDECL MAptalln(StatusWord *st, const LineRec *line, const Point3 *pt, const int16_t *sign,
                                 const double *dist, Point3 *result);

/* Line of `length` from `origin` at `angle` (radians) to the local x axis of
 * `orient`: end = origin + orient (length cos angle, length sin angle, 0),
 * the vector mapped as a point (a translation in orient is applied too).
 * Writes out->start and out->end. True only when the final status is
 * MASUCC (a perspective orient with weight 0 gives MAINVALID). */
GK_API int16_t GK_CDECL MAlalpt(StatusWord *st, const Point3 *origin, const double *length,
                                const double *angle, const double *orient, LineRec *out);

/* Segment curve of `length` from `origin` (meant to lie on `line`) at
 * `angle` to the line, in the xy plane of the frame `orient` placed at
 * origin: the line's direction seen in that frame (the foot of local
 * (1, 0, 0) on the mapped line, or (0, 1, 0) when that foot is the origin)
 * is turned by the angle about local z. `curve` needs 2 poles and 4 knots
 * (MA2pttobc). Always true; the status of the last step. */
GK_API int16_t GK_CDECL MAlalnlfpt(StatusWord *st, const LineRec *line, const Point3 *origin,
                                   const double *angle, const double *length, const double *orient,
                                   BspCurve *curve);

/* As MAlalnlfpt (length 10), then pole 1 becomes the foot of `target` on
 * the line through the two poles, so the segment ends abreast of target.
 * True only when that projection leaves MASUCC. */
GK_API int16_t GK_CDECL MAlalnfpt(StatusWord *st, const LineRec *line, const Point3 *origin,
                                  const Point3 *target, const double *angle, const double *orient,
                                  BspCurve *curve);

/* Bisector of two lines that meet within `tol` at P (MA2lnisect, the point
 * on line1): bis->start = P, bis->end = P + unit(end1 - P) + unit(end2 - P).
 * An end point that coincides with P contributes a zero vector (MAunitvc
 * traces MAZDIV) and the bisector follows the other line; the status then
 * ends as MASUCC. False with MAFAIL when the lines stay farther apart than
 * tol (bis->start then holds the closest point on line1). */
GK_API int16_t GK_CDECL MAangbis(StatusWord *st, const LineRec *line1, const LineRec *line2,
                                 const double *tol, LineRec *bis);

/* Unit perpendicular from `pt`: out->start = pt, out->end = pt + unit(n)
 * with n = unit(ref) x unit(end - start). MAZDIV (nothing written) when ref
 * is parallel to the line or either has zero length. True only when the
 * final status is MASUCC. */
GK_API int16_t GK_CDECL MAlpfrln(StatusWord *st, const LineRec *line, const Point3 *pt, const Point3 *ref,
                                 LineRec *out);

/* The point start + t (end - start), component by component, no clamping.
 * Always true, MASUCC. */
GK_API int16_t GK_CDECL MAptattparm(StatusWord *st, const double *t, const LineRec *line, Point3 *pt);


/* ---- Planes ---- */


/* ---- Polygons and line strings ---- */


/* ---- Projections between linear elements ---- */


/* ---- Clipping and box relations ---- */


/* ---- Extents and composite curves ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_LINEAR_H */
