/* Vectors, matrices and transforms. */
#ifndef GEOKERN_LINALG_H
#define GEOKERN_LINALG_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Vector operations and angles ---- */


/* ---- Matrix algebra ---- */


/* ---- Rotation, reflection, projection and frame matrices ---- */


/* ---- Point transforms and coordinate conversions ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_LINALG_H */
