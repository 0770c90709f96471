/* B-spline curves. */
#ifndef GEOKERN_BSPLINE_H
#define GEOKERN_BSPLINE_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Evaluation and derivatives ---- */


/* ---- Polynomial and knot forms ---- */


/* ---- Splitting and restructuring ---- */


/* ---- Linear elements as B-spline curves ---- */


/* ---- Curve properties ---- */


/* ---- Cubic spline history and Bezier form ---- */


/* ---- Projections onto B-spline curves ---- */


/* ---- Segments as B-spline curves ---- */

/* The segment from p0 to p1 as an order-2 curve: order 2, pole_count 2,
 * knot_count 4, knots 0, 0, 1, 1, poles p0, p1, is_periodic 0,
 * is_nonuniform 0, is_rational 0, weights null, is_planar 1, is_closed 0
 * (also for two equal points), boundary_count 0. The caller's header must
 * point `poles` at room for 2 points and `knots` at room for 4 doubles; that
 * capacity is not checked. The points may lie in the curve's own pole
 * array. True only when the status is MASUCC (it always is). */
GK_API int16_t GK_CDECL MA2pttobc(StatusWord *st, const Point3 *p0, const Point3 *p1, BspCurve *curve);

/* The segment start -> end of `seg` as an order-2 curve: MA2pttobc on the
 * caller's status word; its result. */
GK_API int16_t GK_CDECL MAlstobc(StatusWord *st, const LineRec *seg, BspCurve *curve);


GK_EXTERN_C_END

#endif /* GEOKERN_BSPLINE_H */
