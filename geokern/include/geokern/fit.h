/* Constrained curve fitting: lines and circles tangent to or constrained by curves. */
#ifndef GEOKERN_FIT_H
#define GEOKERN_FIT_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Tangent-constrained fitting ---- */


/* ---- Circles and arcs tangent to curves ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_FIT_H */
