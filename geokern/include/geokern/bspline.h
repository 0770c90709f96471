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


GK_EXTERN_C_END

#endif /* GEOKERN_BSPLINE_H */
