/* geokern: 2D/3D geometry through a flat C interface.
 *
 * Every routine takes the caller's StatusWord first and every other argument
 * by pointer, and returns a 16-bit boolean (1 true, 0 false) or, for eleven
 * elementary functions, a double. A failing routine leaves its code in the
 * status word and reports it once to the kernel's trace (BSdbgrc).
 */
#ifndef GEOKERN_GEOKERN_H
#define GEOKERN_GEOKERN_H

#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/status_names.h"
#include "geokern/records.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/solve.h"
#include "geokern/linear.h"
#include "geokern/conic.h"
#include "geokern/bspline.h"
#include "geokern/fit.h"

#endif /* GEOKERN_GEOKERN_H */
