/* Numerical solvers: linear systems, nonlinear equations, polynomial roots. */
#ifndef GEOKERN_SOLVE_H
#define GEOKERN_SOLVE_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Linear systems ---- */


/* ---- Nonlinear equation solvers ---- */


/* ---- Polynomial roots ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_SOLVE_H */
