/* Elementary functions: square root, sine and cosine, arc functions, exponential, logarithm, power, polynomial evaluation, angle units. */
#ifndef GEOKERN_ELEM_H
#define GEOKERN_ELEM_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Elementary functions ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_ELEM_H */
