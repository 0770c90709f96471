/* Linear and planar geometry: points, lines, planes, polygons, line strings, boxes and prisms. */
#ifndef GEOKERN_LINEAR_H
#define GEOKERN_LINEAR_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Points and lines ---- */


/* ---- Planes ---- */


/* ---- Polygons and line strings ---- */


/* ---- Projections between linear elements ---- */


/* ---- Clipping and box relations ---- */


/* ---- Extents and composite curves ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_LINEAR_H */
