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

/** Squared distance |b - a|^2 (summed y, z, x). Always true, MASUCC; no trace
 * call. */
GK_API int16_t GK_CDECL MA2pt2dis(StatusWord *st, const Point3 *a, const Point3 *b, double *d2);

/** Distance |b - a|. Always true, MASUCC. */
GK_API int16_t GK_CDECL MA2ptdis(StatusWord *st, const Point3 *a, const Point3 *b, double *d);

/** Foot of the perpendicular from `pt` to the infinite line: t = d.w / d.d
 * with d = end - start, w = pt - start (d.d summed y, z, x), foot = start +
 * t d. A degenerate line gives foot = start, t = 0.0 and MADGNRT. Always
 * true; MASUCC or MADGNRT. */
GK_API int16_t GK_CDECL MAptlnproj(StatusWord *st, const Point3 *pt, const LineRec *line, Point3 *foot,
                                   double *t);

/** Squared distance from `pt` to the infinite line (|foot - pt|^2, summed y,
 * z, x). Result and status of MAptlnproj (MADGNRT: distance to start). */
GK_API int16_t GK_CDECL MAptln2dis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d2);

/** Distance from `pt` to the infinite line. Result and status of MAptln2dis. */
GK_API int16_t GK_CDECL MAptlndis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d);

/** Closest point of the segment to `pt`: the foot of MAptlnproj clamped to
 * the segment; t not greater than 0.0 gives start and t = 0.0 exactly, t not
 * less than 1.0 gives end and t = 1.0 exactly. Always true; MASUCC or
 * MADGNRT (degenerate segment: start, t = 0.0). */
GK_API int16_t GK_CDECL MAptlsproj(StatusWord *st, const Point3 *pt, const LineRec *seg, Point3 *foot,
                                   double *t);

/** Squared distance from `pt` to the segment. Result and status of
 * MAptlsproj. */
GK_API int16_t GK_CDECL MAptls2dis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d2);

/** Distance from `pt` to the segment. Result and status of MAptls2dis. */
GK_API int16_t GK_CDECL MAptlsdis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d);

/** Closest points of two infinite lines: p1 = start1 + t1 u on line1 and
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

/** Squared distance between two infinite lines (parallel and degenerate lines
 * included). True; the final status is MASUCC. */
GK_API int16_t GK_CDECL MA2ln2dis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d2);

/** Distance between two infinite lines. True; the final status is MASUCC. */
GK_API int16_t GK_CDECL MA2lndis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d);

/** Intersection of two infinite lines within `tol`: the closest points of
 * MA2lnproj; p1 (on line1), t1 and t2 are written. True when their squared
 * distance is at most tol^2, with the status of MA2lnproj (collinear lines
 * meet with MAPARALLEL); otherwise (a NaN distance included) false with
 * MAFAIL, the outputs holding the closest points found. */
GK_API int16_t GK_CDECL MA2lnisect(StatusWord *st, const LineRec *line1, const LineRec *line2,
                                   const double *tol, Point3 *p1, double *t1, double *t2);

/** Closest points of two segments: the infinite-line answer of MA2lnproj
 * when both parameters lie in [0, 1]; otherwise the best of the four end
 * point projections, in the order seg1.start onto seg2, seg2.start onto
 * seg1, seg1.end onto seg2, seg2.end onto seg1 (the first of equal
 * distances wins). Always true; the status of MA2lnproj (MASUCC, MAPARALLEL
 * or MADGNRT). */
GK_API int16_t GK_CDECL MA2lsproj(StatusWord *st, const LineRec *seg1, const LineRec *seg2, Point3 *p1,
                                  Point3 *p2, double *t1, double *t2);

/** Intersection of two segments within `tol`, as MA2lnisect on the closest
 * points of MA2lsproj. */
GK_API int16_t GK_CDECL MA2lsisect(StatusWord *st, const LineRec *seg1, const LineRec *seg2,
                                   const double *tol, Point3 *p1, double *t1, double *t2);

/** Closest points of an infinite line (p, parameter t) and a segment (q,
 * parameter s in [0, 1]). When the line solution falls outside the segment,
 * or the two are parallel, q is the segment end it passed (start when
 * parallel) and p, t its projection onto the line. Always true; the status
 * of MA2lnproj (MASUCC, MAPARALLEL or MADGNRT). */
GK_API int16_t GK_CDECL MAlnlsproj(StatusWord *st, const LineRec *line, const LineRec *seg, Point3 *p,
                                   Point3 *q, double *t, double *s);

/** The two lines parallel to `line` at `dist`, offset by +-dist n with
 * n = unit(unit(ref) x unit(end - start)): out1 = line + dist n, out2 =
 * line - dist n, written through their point pointers. MAZDIV (nothing
 * written) when ref is parallel to the line or either has zero length. True
 * only when the final status is MASUCC. */
GK_API int16_t GK_CDECL MAlnoffset(StatusWord *st, const LineRec *line, const double *dist, const Point3 *ref,
                                   LineRec *out1, LineRec *out2);

/** The point at a signed distance along a line. For `pt` on the line: the
 * point at *sign x *dist from it, positive towards end; for a point off the
 * line, measured along the direction from start towards pt. MAFAIL for a
 * degenerate line, MAZDIV when the direction has no length (result not
 * written then). True only when the final status is MASUCC. */
GK_API int16_t GK_CDECL MAptalln(StatusWord *st, const LineRec *line, const Point3 *pt, const int16_t *sign,
                                 const double *dist, Point3 *result);

/** Line of `length` from `origin` at `angle` (radians) to the local x axis of
 * `orient`: end = origin + orient (length cos angle, length sin angle, 0),
 * the vector mapped as a point (a translation in orient is applied too).
 * Writes out->start and out->end. True only when the final status is
 * MASUCC (a perspective orient with weight 0 gives MAINVALID). */
GK_API int16_t GK_CDECL MAlalpt(StatusWord *st, const Point3 *origin, const double *length,
                                const double *angle, const double *orient, LineRec *out);

/** Segment curve of `length` from `origin` (meant to lie on `line`) at
 * `angle` to the line, in the xy plane of the frame `orient` placed at
 * origin: the line's direction seen in that frame (the foot of local
 * (1, 0, 0) on the mapped line, or (0, 1, 0) when that foot is the origin)
 * is turned by the angle about local z. `curve` needs 2 poles and 4 knots
 * (MA2pttobc). Always true; the status of the last step. */
GK_API int16_t GK_CDECL MAlalnlfpt(StatusWord *st, const LineRec *line, const Point3 *origin,
                                   const double *angle, const double *length, const double *orient,
                                   BspCurve *curve);

/** As MAlalnlfpt (length 10), then pole 1 becomes the foot of `target` on
 * the line through the two poles, so the segment ends abreast of target.
 * True only when that projection leaves MASUCC. */
GK_API int16_t GK_CDECL MAlalnfpt(StatusWord *st, const LineRec *line, const Point3 *origin,
                                  const Point3 *target, const double *angle, const double *orient,
                                  BspCurve *curve);

/** Bisector of two lines that meet within `tol` at P (MA2lnisect, the point
 * on line1): bis->start = P, bis->end = P + unit(end1 - P) + unit(end2 - P).
 * An end point that coincides with P contributes a zero vector (MAunitvc
 * traces MAZDIV) and the bisector follows the other line; the status then
 * ends as MASUCC. False with MAFAIL when the lines stay farther apart than
 * tol (bis->start then holds the closest point on line1). */
GK_API int16_t GK_CDECL MAangbis(StatusWord *st, const LineRec *line1, const LineRec *line2,
                                 const double *tol, LineRec *bis);

/** Unit perpendicular from `pt`: out->start = pt, out->end = pt + unit(n)
 * with n = unit(ref) x unit(end - start). MAZDIV (nothing written) when ref
 * is parallel to the line or either has zero length. True only when the
 * final status is MASUCC. */
GK_API int16_t GK_CDECL MAlpfrln(StatusWord *st, const LineRec *line, const Point3 *pt, const Point3 *ref,
                                 LineRec *out);

/** The point start + t (end - start), component by component, no clamping.
 * Always true, MASUCC. */
GK_API int16_t GK_CDECL MAptattparm(StatusWord *st, const double *t, const LineRec *line, Point3 *pt);


/* ---- Planes ---- */

/* Planes are PlaneRec: the plane through `point` with normal `normal`.
 * The projection and distance routines need a unit normal (they build the
 * projection matrix I - n n^T); the line intersections accept any non-zero
 * normal. Output PlaneRec and LineRec records come with their point
 * pointers set by the caller; the routines write through them. */

/** Foot of the perpendicular from `pt` on the plane (unit normal): pt mapped
 * by MAplpromx's matrix. `foot` may be `pt`. MAFAIL when the projection
 * matrix cannot be built. True only with MASUCC. */
GK_API int16_t GK_CDECL MAptplproj(StatusWord *st, const Point3 *pt, const PlaneRec *plane, Point3 *foot);

/** The matrix M of the parallel projection along `d` onto the plane through
 * p with unit normal n: M maps x to x - d (n . (x - p)) / (n . d). It is
 * built as T(p) B A T(-p), B with the columns u, v, 0 of a unit frame (u, v)
 * in the plane and A the inverse of the basis (u, v, d).
 * False, with M the identity, and:
 *   MAZDIV     the normal has zero length (no frame in the plane), or d is
 *              parallel to the plane (n . d exactly 0.0) while p + d lies off
 *              the plane by rounding;
 *   MAINVALID  d parallel to the plane with p + d on it, or a basis whose
 *              inverse has a zero or non-finite denominator (NaN or infinite
 *              input included).
 * True with MASUCC otherwise. */
GK_API int16_t GK_CDECL MApapromx(StatusWord *st, const Point3 *d, const PlaneRec *plane, double *M);

/** Squared distance |pt - foot|^2 from `pt` to the plane (unit normal).
 * Codes of MAptplproj (shared status; *d2 not written on failure). True
 * only with MASUCC. */
GK_API int16_t GK_CDECL MAptpl2dis(StatusWord *st, const Point3 *pt, const PlaneRec *plane, double *d2);

/** Distance from `pt` to the plane (unit normal): the square root of
 * MAptpl2dis (whose codes it leaves). True only with MASUCC. */
GK_API int16_t GK_CDECL MAptpldis(StatusWord *st, const Point3 *pt, const PlaneRec *plane, double *d);

/** Intersection of the infinite line P(t) = start + t (end - start) with the
 * plane (any non-zero normal): t = ((point - start) . n) / ((end - start) . n)
 * and *pt = P(t), status MASUCC, whenever the denominator is not exactly
 * 0.0. A line parallel to the plane whose start lies within `tol` of it
 * (distance, unit normal) gives t = 0.0, *pt = start and MAPARALLEL; farther
 * away MANOSOLN, with *pt and *t untouched. True for MASUCC and MAPARALLEL. */
GK_API int16_t GK_CDECL MAlnplisect(StatusWord *st, const LineRec *line, const PlaneRec *plane,
                                    const double *tol, Point3 *pt, double *t);

/** Closest points of an infinite line and a plane (unit normal): where the
 * line meets the plane, both points are the intersection (MASUCC; a line in
 * the plane exactly: start, t = 0.0, MAPARALLEL). A parallel line off the
 * plane gives *on_line = start, t = 0.0, *on_plane = the foot of start and
 * MAPARALLEL. True unless the foot cannot be computed (MAFAIL). */
GK_API int16_t GK_CDECL MAlnplproj(StatusWord *st, const LineRec *line, const PlaneRec *plane, Point3 *on_line,
                                   Point3 *on_plane, double *t);

/** Intersection of the segment (0 <= t <= 1) with the plane: MAlnplisect
 * (shared status, same codes), then an intersection before the start (after
 * the end) is accepted as the start, t = 0.0 (the end, t = 1.0) when that end
 * point lies strictly closer than `tol` to the plane; otherwise MANOSOLN
 * (*pt and *t then hold the line's intersection). True for MASUCC and
 * MAPARALLEL. */
GK_API int16_t GK_CDECL MAlsplisect(StatusWord *st, const LineRec *seg, const PlaneRec *plane,
                                    const double *tol, Point3 *pt, double *t);

/** The order-2 curve from `pt` to its foot on the segment (MA2pttobc:
 * `curve` needs room for 2 poles and 4 knots). MANOSOLN, curve untouched,
 * when the foot on the infinite line falls outside 0 <= t <= 1 (or t is
 * NaN). A degenerate segment has its start as the foot. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAlptols(StatusWord *st, const LineRec *seg, const Point3 *pt, BspCurve *curve);

/** The plane of the points: the exact plane of MAdetplane when the kernel
 * finds them planar (MASUCC), else the least-squares plane of MAlsqrpl
 * (unit normal), kept in *plane even when a point lies farther than `tol`
 * from it, which stores MANONPLANAR. A fit that fails leaves its code (its
 * MAFAIL turned into MAINVALID: fewer than 3 points). Result: bit 0 of the
 * status. */
GK_API int16_t GK_CDECL MAplfrpy(StatusWord *st, const PointSeq *pts, const double *tol, PlaneRec *plane);

/** Whether the plane meets the placed box: *rel = 1 when it cuts one of the
 * nine segments of the box's outline (MApyfrlb), else, by *mode, one of the
 * four side-face diagonals from outline point r to point r + 6 (r = 0..3):
 * mode 3 the whole infinite diagonal line, mode 1 the diagonal and its
 * extension below the bottom (t <= 0), mode 2 the diagonal and its
 * extension above the top (t >= 1), any other mode the diagonal itself;
 * *rel = 0 otherwise. Intersections are taken with tolerance 1e-15.
 * MAFAIL (with *rel = 0) when the outline cannot be mapped (a placement
 * with a point at infinity). True only with MASUCC. */
GK_API int16_t GK_CDECL MApllbrel(StatusWord *st, const PlaneRec *plane, const LocalBoxRec *box,
                                  const int16_t *mode, int16_t *rel);

/** The plane through the pts->count points starting at `first`, classified
 * by the kernel (BSptlnplan, its own tolerances; `tol` is not used):
 *   planar      *plane = (first point, the kernel's unit normal); MASUCC.
 *   coincident  MAZDIV; plane written with a zero normal.
 *   collinear   MAZDIV; plane written with a unit vector orthogonal to the
 *               line (BSorthovec).
 *   not planar  MANONPLANAR; plane written with the normal of the kernel's
 *               best triangle.
 *   MAFAIL      the kernel refuses (a count below 1, a non-finite
 *               coordinate) or finds no orthogonal vector: plane untouched.
 * A count below 1 never reads the points. True only for a planar set. */
GK_API int16_t GK_CDECL MAdetplane(StatusWord *st, const Point3 *first, const PointSeq *pts, const double *tol,
                                   PlaneRec *plane);

/** Least-squares plane of the pts->count points starting at `first`, from
 * the normal equations of z = a x + b y + c (normal unit(a, b, -1), point
 * (0, 0, c)), or when that system is singular of x = a y + b z + c
 * (unit(-1, a, b), (c, 0, 0)), or else of y = a x + b z + c (unit(a, -1, b),
 * (0, c, 0)). Each system is solved about the centroid of the points
 * (MAgauss on the centred normal equations, refined on its residuals), so
 * the fit holds far from the origin and for thin point sets. A system counts
 * as singular when its solution is not finite or when its two free
 * coordinates are dependent over the points as far as rounding can tell:
 * the determinant of their centred moments is within a few n eps of zero
 * relative to its scale, or the spread across the fitted direction is
 * within the rounding noise of the coordinates (a few eps of the largest).
 * MAFAIL for fewer than 3 points (none read); all three singular: MANOSOLN
 * when every point lies within `tol` of the first (coincident points),
 * MAINVALID otherwise; the plane is untouched on failure. Result: bit 0 of
 * the status. */
GK_API int16_t GK_CDECL MAlsqrpl(StatusWord *st, const Point3 *first, const PointSeq *pts, const double *tol,
                                 PlaneRec *plane);

/** Centroid of the *n points at `pts`: their coordinate sums divided by n.
 * MAZDIV for n = 0 and MABADARG for n < 0, *c untouched and no point read.
 * True only with MASUCC. */
GK_API int16_t GK_CDECL MAptscentroid(StatusWord *st, const Point3 *pts, const int32_t *n, Point3 *c);


/* ---- Polygons and line strings ---- */

/* Point sequences (PointSeq) read as line strings, closed polygons (the last
 * point repeats the first and is counted) or point sets. Indices returned
 * are 1-based. A count of 0 or less never reads the points. Three-valued
 * positions are 1 inside, 0 on the boundary (within the tolerance), -1
 * outside. */

/** *rel = 1 when every point lies within `tol` of the plane (unit normal),
 * -1 at the first point that does not (a NaN distance counts as not
 * within); no points give 1. MAFAIL when a distance cannot be computed
 * (*rel then as far as it got). True unless MAFAIL. */
GK_API int16_t GK_CDECL MApyinpl(StatusWord *st, const PointSeq *pts, const PlaneRec *plane, const double *tol,
                                 int16_t *rel);

/** MApyinpl for the 10 outline points of the placed box (MApyfrlb). MAFAIL
 * when the outline or a distance cannot be computed. True unless MAFAIL. */
GK_API int16_t GK_CDECL MAlbinpl(StatusWord *st, const LocalBoxRec *box, const PlaneRec *plane,
                                 const double *tol, int16_t *rel);

/** Position of `pt` relative to the closed polygon whose vertices are the
 * poles of the order-2 curve `pg` (the last pole equal to the first; knots
 * and weights are not read, except that a rational curve's pole box is that
 * of its Cartesian points):
 *   -1  outside the pole box grown by `tol`; or off the polygon's plane by
 *       more than `tol`; or outside the polygon by the even-odd rule;
 *    0  within `tol` of a vertex or an edge;
 *    1  inside, within `tol` of the plane.
 * The plane is the kernel's (MAdetplane; for vertices that are not planar,
 * the plane of its best triangle). The crossings are counted along a ray in
 * the plane from the projection of `pt`; a vertex on the ray counts once
 * where the boundary crosses over and twice where it touches and turns
 * back; an edge lying on the ray counts as such a vertex, judged by the
 * sides of its two neighbours. Coincident or collinear vertices (and a polygon with no poles):
 * *pos is 0 within `tol` of the vertices taken as a line string, -1
 * otherwise, status MADGNRT, true. MAFAIL when the kernel cannot classify
 * the vertices (a non-finite coordinate) or a transform fails; *pos is then
 * unspecified. True otherwise. */
GK_API int16_t GK_CDECL MAptinpg(StatusWord *st, const Point3 *pt, const BspCurve *pg, const double *tol,
                                 int16_t *pos);

/** Whether `pt` lies in the placed box grown by `tol` on every side: the
 * result itself (status MASUCC either way). *flag = 1 when the point is in
 * the box and within `tol` of one of its six face planes, else 0.
 * False with MAZDIV when the placement cannot be inverted, MAFAIL when the
 * point cannot be mapped (*flag 0 in both). */
GK_API int16_t GK_CDECL MAptinlb(StatusWord *st, const Point3 *pt, const LocalBoxRec *box, const double *tol,
                                 int16_t *flag);

/** Area of the closed polygon (count points, the last repeating the first),
 * by the shoelace formula in the frame of points 0, 1 and the first later
 * vertex k (2 <= k <= count - 2) that spans a plane with them (MA3protmx);
 * for vertices that are not planar it is the area of the polygon projected
 * on that frame. *area = 0.0 and MAINVALID when no such vertex exists
 * (collinear or coincident vertices, fewer than 4 points); MAFAIL when a
 * point cannot be mapped. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MApyarea(StatusWord *st, const PointSeq *pg, double *area);

/** Closest point of the line string to `pt`: the nearest of the segment
 * projections (MAptlsproj), the earlier segment on a tie. Writes the point,
 * the parameter on its segment (0 to 1) and the segment's index (1-based:
 * segment i joins points i-1 and i). One point: that point, 0.0, index 1 and
 * MADGNRT. MAZDIV, outputs untouched, for count < 1. True otherwise, with
 * MASUCC (degenerate segments do not change it). */
GK_API int16_t GK_CDECL MAptpyproj(StatusWord *st, const Point3 *pt, const PointSeq *ls, Point3 *closest,
                                   double *seg_t, int32_t *index);

/** Squared distance from `pt` to the line string: MAptpyproj (shared status,
 * its codes and result; *d2 not written when it fails). */
GK_API int16_t GK_CDECL MAptpy2dis(StatusWord *st, const Point3 *pt, const PointSeq *ls, double *d2);

/** Closest points of the infinite line and the line string: the best of the
 * segment projections (MAlnlsproj), the earlier segment on a tie; a single
 * point is treated as a segment of zero length. Writes the point on the
 * line and its parameter, the point on the line string, its segment
 * parameter and segment index (1-based). The status is that of the best
 * segment (MASUCC, MAPARALLEL or MADGNRT). MAZDIV, outputs untouched, for
 * count < 1. True otherwise. */
GK_API int16_t GK_CDECL MAlnpyproj(StatusWord *st, const LineRec *line, const PointSeq *ls, Point3 *on_line,
                                   Point3 *on_ls, double *line_t, double *seg_t, int32_t *index);

/** The point of the set nearest to `pt` and its index (1-based). Several at
 * the same least distance: the first of them, MAMULTSOLN. MAZDIV, outputs
 * untouched, for count < 1. True otherwise (MASUCC or MAMULTSOLN). */
GK_API int16_t GK_CDECL MAptpsproj(StatusWord *st, const Point3 *pt, const PointSeq *ps, Point3 *nearest,
                                   int32_t *index);

/** The point of the set nearest to the infinite line, its index (1-based),
 * the foot on the line and its parameter. Several at the same least
 * distance: the first of them, MAMULTSOLN. A degenerate line: the point
 * nearest to its start (MAptpsproj), *on_line = start, *line_t = 0.0 and
 * MADGNRT. MAZDIV, outputs untouched, for count < 1. True otherwise. */
GK_API int16_t GK_CDECL MAlnpsproj(StatusWord *st, const LineRec *line, const PointSeq *ps, Point3 *on_line,
                                   Point3 *nearest, double *line_t, int32_t *index);

/** Range box of the points: the smallest and largest x, y and z (a NaN
 * coordinate never replaces a value). MAZDIV, low and high untouched, for
 * count < 1. True otherwise, MASUCC. */
GK_API int16_t GK_CDECL MApyextents(StatusWord *st, const PointSeq *pts, Point3 *low, Point3 *high);

/** Range box of the poles of `curve` (of a rational curve, of its Cartesian
 * points: each weighted pole divided by its weight, the weights not
 * tested). MAZDIV, low and high untouched, when pole_count <= 0. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAcubepy(StatusWord *st, const BspCurve *curve, Point3 *low, Point3 *high);


/* ---- Projections between linear elements ---- */

/* Faces are closed polygons (PointSeq: the last point repeats the first and
 * is counted) with a normal. The face's plane is the first point with that
 * normal (any length; it is used as a unit vector), or, when the caller's
 * normal is all zero, the plane MAplfrpy fits to the polygon, whose unit
 * normal is then written back into *normal. Containment in the face is
 * MAptinpg on the polygon. Placed boxes (LocalBoxRec) are treated as their
 * six faces, in the order bottom (z0), top (z1), side y0, side y1, side x1,
 * side x0; each pair of opposite faces shares the normal fitted to the
 * first of them. Two tolerances are read from the kernel's BSparameters at
 * every call: A, its zero length (offset 8), and B, its second distance
 * tolerance (offset 16). Point3 outputs must not share storage with the
 * inputs. */

/** The point of the face nearest to `pt`: the foot Q of `pt` on the face's
 * plane when MAptinpg (tolerance 1e-15) finds it inside or on the boundary,
 * else the nearest point of the polygon taken as a line string
 * (MAptpyproj). The plane fit and the containment test use the tolerance
 * 1e-15 (or, where the coordinates are so large that their rounding
 * exceeds it, a few units of that rounding).
 *   normal   in/out  the face normal; all zero: fitted and written back
 *   closest  out     the nearest point
 * Status: MASUCC; MAFAIL when the plane cannot be fitted (the normal is
 * then left zero), the foot cannot be computed or tested, or the polygon
 * has no point (closest unspecified). Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAptbplproj(StatusWord *st, const Point3 *pt, const PointSeq *face, Point3 *normal,
                                    Point3 *closest);

/** Closest points of the infinite line P(t) = start + t (end - start) and
 * the face, with the tolerance 5e-5 for the plane fit, the intersection
 * and the containment:
 *   - a line of zero length (start equal to end): on_line = start, t = 0.0,
 *     on_face the foot of start on the plane when it is in the face
 *     (*hit = 1 when foot and start are within a squared distance of
 *     1e-15; status MADGNRT), else the nearest point of the polygon to start
 *     (status MASUCC);
 *   - a line crossing the plane inside the face (or on its boundary): both
 *     points are the crossing, *hit = 1; crossing it outside: the closest
 *     points of the line and the polygon's edges (MAlnpyproj), *hit = 0;
 *   - a line parallel to the plane (MAlnplisect finds no single crossing):
 *     the closest pair over the polygon's edges (MAlnlsproj, the earlier
 *     edge on a tie), status MAPARALLEL when an edge is parallel to the
 *     line, when the closest point of an edge lies inside it, or when more
 *     than two edge ends share the least distance (to 1e-15): the line
 *     then has many closest points; *hit = 1 when the pair found is within
 *     a squared distance of 1e-15 (the line lies on the face), else 0.
 *   normal   in/out  as MAptbplproj
 *   on_line, on_face out  the two points;  t  out  the parameter of on_line
 *   hit      out     1 when the line meets the face, else 0
 * Status: MASUCC, MAPARALLEL, MADGNRT; MAFAIL when the plane cannot be
 * fitted or a containment test or projection fails (outputs partly
 * written). Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAlnbplproj(StatusWord *st, const LineRec *line, const PointSeq *face, Point3 *normal,
                                    Point3 *on_line, Point3 *on_face, double *t, int16_t *hit);

/** The point of the placed box's surface nearest to `pt`: the best of the
 * six face projections (MAptbplproj). The first face's answer is kept
 * unless a later one is strictly nearer (status back to MASUCC); a later
 * answer at exactly the same squared distance at another point stores
 * MAMULTSOLN (a point at the centre of a cube: the bottom face's answer).
 * A box with low equal to high is a point: `low` mapped by the placement,
 * status MADGNRT.
 * Status: MASUCC, MAMULTSOLN, MADGNRT; MAFAIL when the corners cannot be
 * mapped (a placement with a point at infinity) or no face gives an
 * answer. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAptlbproj(StatusWord *st, const Point3 *pt, const LocalBoxRec *box, Point3 *closest);

/** Closest points of the infinite line P(t) = start + t (end - start) and
 * the placed box's surface, with the tolerances A and B:
 *   - a line whose squared length is below B: MAptlbproj of start (its
 *     status, MASUCC turned into MADGNRT), on_line = start, t = 0.0;
 *   - a box whose squared diagonal is below A (a point): `low` mapped by
 *     the placement and its foot on the line (MAptlnproj), MADGNRT;
 *   - a box with at least two of its three extents below A (a segment):
 *     the closest points of the line and the segment from mapped `low` to
 *     mapped `high` (MAlnlsproj), MASUCC;
 *   - otherwise the best of the face answers of MAlnbplproj (the bottom
 *     face alone when z0 equals z1 exactly): the first face's answer is
 *     taken (with MASUCC), a strictly nearer later one replaces it with its
 *     status; a later one within B of the best distance, while the status
 *     is MASUCC, stores MAMULTSOLN when it is MASUCC itself and either of
 *     its points lies at a squared distance of at least B from the
 *     selected one, or becomes the selected answer with its informational
 *     status (such as MAPARALLEL) otherwise.
 *   on_line, on_box  out  the two points;  t  out  the parameter of on_line
 * Status: MASUCC, MAMULTSOLN, MADGNRT, MAPARALLEL; MAFAIL when the
 * placement cannot map the corners or no face gives an answer (outputs
 * unspecified). Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAlnlbproj(StatusWord *st, const LineRec *line, const LocalBoxRec *box, Point3 *on_line,
                                   Point3 *on_box, double *t);

/** Squared distance between the infinite line and the placed box's
 * surface: |on_line - on_box|^2 of MAlnlbproj (private status). True with
 * MASUCC; false with MAFAIL when MAlnlbproj fails (*d2 not written). */
GK_API int16_t GK_CDECL MAlnlb2dis(StatusWord *st, const LineRec *line, const LocalBoxRec *box, double *d2);


/* ---- Clipping and box relations ---- */

/* Range boxes are two Point3 arguments, the low corner (smallest x, y, z)
 * then the high corner. The lines here are infinite: P(t) = start +
 * t (end - start) with any t. */

/** Whether two range boxes overlap once each is grown by tol / 2 on every
 * side: *rel = 1 (touching counts), 0 apart. Always true, MASUCC. */
GK_API int16_t GK_CDECL MA2cuberel(StatusWord *st, const Point3 *low_a, const Point3 *high_a,
                                   const Point3 *low_b, const Point3 *high_b, const double *tol, int16_t *rel);

/** Whether the infinite line passes through the box grown by `tol` on every
 * side (bounds inclusive): *rel = 1, else -1 (a line of zero length gives
 * -1). Always true, MASUCC. */
GK_API int16_t GK_CDECL MAlncuberel(StatusWord *st, const LineRec *line, const Point3 *low,
                                    const Point3 *high, const double *tol, int16_t *rel);

/** The part of the infinite line inside the box: the segment from the least
 * to the greatest parameter at which the line crosses a face plane of the
 * box within the box widened by 1e-10 times its largest edge (every face
 * is tried, so a line through an edge or a corner keeps its entry and its
 * exit). A line that only
 * touches the box gives two equal points. `clip`'s points are written only
 * on success and may be the line's own points. MAZDIV for a line of zero
 * length, MANOSOLN when the line misses the box. True only with MASUCC. */
GK_API int16_t GK_CDECL MAlncbclip(StatusWord *st, const LineRec *line, const Point3 *low, const Point3 *high,
                                   LineRec *clip);

/** MAlncbclip that also writes the entry and exit parameters. A line of zero
 * length whose start lies in the widened box is no error: both parameters
 * 0.0, clip = copies of start and end, MADGNRT. MANOSOLN when the line
 * misses the box; outputs are written only on success. True for MASUCC and
 * MADGNRT. */
GK_API int16_t GK_CDECL MAtlncbclip(StatusWord *st, const LineRec *line, const Point3 *low, const Point3 *high,
                                    double *t_entry, double *t_exit, LineRec *clip);

/** Points MApyfrlb writes: the outline of a placed box. */
#define GK_MAPYFRLB_POINTS 10

/** The 10-point outline of the placed box in world coordinates: the bottom
 * rectangle (local z = low.z), closed, then the top one (z = high.z), each
 * walked (x0,y0), (x0,y1), (x1,y1), (x1,y0), (x0,y0), with low = (x0,y0,z0)
 * and high = (x1,y1,z1), all mapped by the placement. outline->points needs
 * room for GK_MAPYFRLB_POINTS (10) points; outline->count is set to 10. A
 * placement that maps a corner to infinity (MAptsxform's MAINVALID) ends
 * with MAFAIL; that corner then holds its local coordinates. True unless
 * MAFAIL. */
GK_API int16_t GK_CDECL MApyfrlb(StatusWord *st, const LocalBoxRec *box, PointSeq *outline);


/* ---- Extents and composite curves ---- */

/* Range boxes (low corner, high corner) of the placed solids, and the
 * conversions between placed boxes, curve prisms and scaled conic records.
 * The extents routines map the solid's points to world coordinates in
 * chunks of 100 and update the box chunk by chunk; when a chunk cannot be
 * mapped (a point sent to infinity by a projective placement) they stop
 * with MAINVALID and low, high keep the box of the chunks already taken. */

/** Range box of the placed box: its 10-point world outline (MApyfrlb), then
 * MApyextents. MAFAIL, low and high untouched, when the outline cannot be
 * built. True otherwise. */
GK_API int16_t GK_CDECL MAlbextents(StatusWord *st, const LocalBoxRec *box, Point3 *low, Point3 *high);

/** Range box of the profile points of the prism mapped by its placement and,
 * when height is not exactly 0.0, of the same points raised by height along
 * local z. MAZDIV, low and high untouched, for a prism without profile
 * points (count < 1). MAINVALID when a point cannot be mapped. Result: that
 * of the last chunk mapping (true unless MAZDIV or MAINVALID). */
GK_API int16_t GK_CDECL MArpextents(StatusWord *st, const PolyPrismRec *prism, Point3 *low, Point3 *high);

/** Range box of the curve's poles mapped by the placement, as MArpextents.
 * The poles of a rational curve count as their Cartesian points (each
 * weighted pole divided by its weight), raised by height in the sweep.
 * A curve without poles (pole_count < 1) gives true, MASUCC, with low and
 * high untouched. MAINVALID when a pole cannot be mapped (also for a zero
 * weight). Result: that of the last chunk mapping. */
GK_API int16_t GK_CDECL MAcpextents(StatusWord *st, const CurvePrismRec *prism, Point3 *low, Point3 *high);

/** Poles and knots MAcpfrlb writes in prism->curve: the closed order-2
 * profile of the five bottom corners. */
#define GK_MACPFRLB_POLES 5
#define GK_MACPFRLB_KNOTS 7

/** The curve prism equivalent to the placed box: a frame on the box's bottom
 * face (local x along the bottom edge W4 -> W3 of the outline, the bottom
 * face in the local xy plane, origin at the face's centre), the closed
 * order-2 profile of the five bottom corners in that frame (prism->curve
 * needs room for GK_MACPFRLB_POLES poles and GK_MACPFRLB_KNOTS knots; its
 * weights pointer becomes null) and height the local z of the top corner
 * above W0 (its sign follows the frame found). MAFAIL when the outline,
 * the frame, the centre or the profile cannot be built (a box flat in x or
 * y); the prism is then partly written.
 * True only with MASUCC. */
GK_API int16_t GK_CDECL MAcpfrlb(StatusWord *st, const LocalBoxRec *box, CurvePrismRec *prism);

/** The curve prism moved by the transformation T: a new rotation from T's
 * images of the local axes (MA3protmx, else MAxrotmx of the x axis image,
 * else MAyrotmx of the y axis image, else the input's rotation unchanged),
 * placed at T's image of the origin; the poles are carried from the old
 * local frame to the new one (weighted poles keep their weights), height
 * is the new local z of the top point above the first pole. The curve's
 * header, knots, weights (rational curves) and 2 boundary_count boundary
 * values are copied into out's arrays, which must be as large as the
 * input's. out may be prism itself. MAZDIV for a curve without poles;
 * MAINVALID when a point cannot be mapped (also for a zero first weight);
 * out is then partly written. True only with MASUCC. */
GK_API int16_t GK_CDECL MAcpxform(StatusWord *st, const CurvePrismRec *prism, const double *T,
                                  CurvePrismRec *out);

/** Scales a conic record to unit size. kind 5: a ConicRec circle or ellipse
 * (21 doubles), kind 7: a ConicRec arc (23 doubles), kind 4: a ConeRec
 * (radius1 and radius2 as the lengths). A *scale not greater than 0.0 (or
 * not a number) is replaced by 1 / the larger of the two lengths; a
 * positive one is used as given. `scaled` gets the lengths times the scale
 * and copies of the other fields; M = diag(s, s, s, 1). MAINVALID when the
 * larger length is exactly 0.0: *scale = 1.0 and all outputs are written
 * with it, false. MABADARG for another kind: nothing written, false.
 * scaled may be record. True otherwise. */
GK_API int16_t GK_CDECL MAscalcp(StatusWord *st, const void *record, const int16_t *kind, double *scale,
                                 double *M, void *scaled);


GK_EXTERN_C_END

#endif /* GEOKERN_LINEAR_H */
