// TEMPORARY: declarations of routines of other families until they land.
#ifndef GEOKERN_LINALG_PENDING_DECLS_HPP
#define GEOKERN_LINALG_PENDING_DECLS_HPP
#include "geokern/export.h"
#include "geokern/records.h"
#include "geokern/status.h"
// Gives callers C-linkage prototypes for vector routines and for three matrix routines defined in
// matrices.cpp. Arguments go by pointer with the status word first. C linkage does not encode
// parameter types in the symbol, so a prototype that drifts from its definition can still link and
// then misread its arguments; change both together.
GK_EXTERN_C_BEGIN
GK_API int16_t GK_CDECL MAsubvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);
GK_API int16_t GK_CDECL MAdotvc(StatusWord *st, const Point3 *a, const Point3 *b, double *d);
GK_API int16_t GK_CDECL MAcrossvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);
GK_API int16_t GK_CDECL MAlenvc(StatusWord *st, const Point3 *v, double *d);
GK_API int16_t GK_CDECL MAunitvc(StatusWord *st, const Point3 *v, Point3 *r);
GK_API int16_t GK_CDECL MAang2vc(StatusWord *st, const Point3 *u, const Point3 *v, AngleRec *a);
GK_API int16_t GK_CDECL MAsubmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                const double *B, double *C);
GK_API int16_t GK_CDECL MAmulmx(StatusWord *st, const int16_t *m, const int16_t *n, const int16_t *p,
                                const double *A, const double *B, double *C);
GK_API int16_t GK_CDECL MAidmx(StatusWord *st, double *M);
GK_EXTERN_C_END
#endif
