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


/* ---- Ellipse construction ---- */


/* ---- Projections onto conics ---- */


/* ---- Conics to B-spline curves ---- */


/* ---- B-spline curves to conics ---- */


/* ---- Arc transformation ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_CONIC_H */
