/* The records in which geometry travels between geokern and its callers.
 *
 * All records are plain C structures of doubles, fixed-width integers, flags
 * and pointers, in a fixed field order with the natural alignment of the
 * platform. The caller owns every record and every array a record points
 * to; no routine allocates or frees any of them.
 */
#ifndef GEOKERN_RECORDS_H
#define GEOKERN_RECORDS_H

#include <stdint.h>

/** A point or a vector: three consecutive doubles. */
typedef struct Point3 {
    double x;
    double y;
    double z;
} Point3;

/** A 4x4 matrix stored row after row: element (r, c) is at index 4r + c.
 * Points transform as column vectors (x, y, z, 1); the translation is in
 * elements 3, 7 and 11, the perspective row in 12 to 15. Routines take
 * matrices as pointers to their first double. */
typedef double Matrix4[16];

/** Result of the angle routines: the angle in radians, its sine and cosine. */
typedef struct AngleRec {
    double angle;
    double sine;
    double cosine;
} AngleRec;

/** An infinite line or a segment: P(t) = start + t (end - start); a segment
 * is 0 <= t <= 1. The caller points both members at storage of its own;
 * routines that produce a line write through them. */
typedef struct LineRec {
    Point3 *start;
    Point3 *end;
} LineRec;

/** An unbounded plane through `point` with normal `normal`. Projection and
 * distance routines expect a unit normal. */
typedef struct PlaneRec {
    Point3 *point;
    Point3 *normal;
} PlaneRec;

/** An ordered sequence of `count` points: a polygon (closed: the last point
 * repeats the first and is counted), a line string or a point set. */
typedef struct PointSeq {
    int32_t count;
    Point3 *points;
} PointSeq;

/** A box placed in space: `xform` maps the local box [low, high] to world. */
typedef struct LocalBoxRec {
    Matrix4 xform;
    Point3 low;
    Point3 high;
} LocalBoxRec;

/** A profile of `count` local points, swept by `height` along local z
 * (0.0: the profile alone), placed by `xform`. */
typedef struct PolyPrismRec {
    Matrix4 xform;
    int32_t count;
    Point3 *points;
    double height;
} PolyPrismRec;

/** A B-spline curve, polynomial or rational, open or periodic.
 *
 * order k (2 to 16) = degree + 1; pole_count n >= k; knot_count = k + n.
 * The curve is defined on [knots[k-1], knots[n]] (u_min, u_max). A rational
 * curve stores each pole multiplied by its weight (w x, w y, w z) and reads
 * `weights` (n values); a non-rational curve never touches `weights`.
 * `boundaries` holds `boundary_count` pairs of parameter values. Flags are
 * tested as zero / non-zero and written as 0 or 1. */
typedef struct BspCurve {
    int16_t order;
    int16_t is_periodic;
    int16_t is_nonuniform;
    int32_t pole_count;
    Point3 *poles;
    int32_t knot_count;
    double *knots;
    int16_t is_rational;
    double *weights;
    int16_t is_planar;
    int16_t is_closed;
    int16_t boundary_count;
    double *boundaries;
} BspCurve;

/** A B-spline profile curve in local coordinates swept by `height` along
 * local z, placed by `xform`. */
typedef struct CurvePrismRec {
    Matrix4 xform;
    BspCurve curve;
    double height;
} CurvePrismRec;

/** A circle, ellipse or arc of either: 23 doubles.
 *
 * The point at parametric angle t is
 *     centre + orientation * (semi_axis1 cos t, semi_axis2 sin t, 0).
 * `orientation` is a rotation (local x, y and normal in columns 0, 1, 2;
 * zero translation; last row 0 0 0 1). The arc runs from start_angle over
 * the signed sweep_angle; a full conic has start 0 and sweep exactly 2 pi.
 * Routines on whole circles and ellipses read and write only the first 21
 * doubles. */
typedef struct ConicRec {
    double semi_axis1;
    double semi_axis2;
    Point3 centre;
    Matrix4 orientation;
    double start_angle;
    double sweep_angle;
} ConicRec;

/** A circular frustum: two parallel circles sharing one orientation. */
typedef struct ConeRec {
    double radius1;
    Point3 centre1;
    double radius2;
    Point3 centre2;
    Matrix4 orientation;
} ConeRec;

/** A B-spline surface: the pattern of BspCurve in a u and a v direction.
 * Poles are stored with u varying fastest. */
typedef struct BspSurface {
    int16_t u_order;
    int16_t v_order;
    int16_t u_is_periodic;
    int16_t v_is_periodic;
    int16_t u_is_nonuniform;
    int16_t v_is_nonuniform;
    int32_t u_pole_count;
    int32_t v_pole_count;
    Point3 *poles;
    int32_t u_knot_count;
    double *u_knots;
    int32_t v_knot_count;
    double *v_knots;
    int16_t is_rational;
    double *weights;
    int16_t is_planar;
    int16_t u_is_closed;
    int16_t v_is_closed;
    int16_t spare;      /* never written by geokern */
    int16_t spare_flag; /* written as 1 by the frustum conversion */
    int16_t boundary_count;
    void *boundaries;
} BspSurface;

#endif /* GEOKERN_RECORDS_H */
