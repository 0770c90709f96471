/* Vectors, matrices and transforms. */
#ifndef GEOKERN_LINALG_H
#define GEOKERN_LINALG_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Vector operations and angles ---- */

/* r = a + b, component by component. r may be a or b. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAaddvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/* r = a - b, component by component. r may be a or b. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAsubvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/* r = s v. r may be v. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAscalvc(StatusWord *st, const double *s, const Point3 *v, Point3 *r);

/* d = a . b, summed x, y, z. Always true, MASUCC on any input; never traces. */
GK_API int16_t GK_CDECL MAdotvc(StatusWord *st, const Point3 *a, const Point3 *b, double *d);

/* r = a x b = (a.y b.z - b.y a.z, a.z b.x - b.z a.x, b.y a.x - a.y b.x).
 * When all three components are exactly 0.0 (parallel or zero vectors) the
 * status is the informational MADGNRT, with no trace; the result is still
 * true. Each component is written as soon as it is computed, so r must not
 * overlap a or b. */
GK_API int16_t GK_CDECL MAcrossvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/* Triple product d = a . (b x c). A zero b x c gives d = 0 and MASUCC.
 * Always true. */
GK_API int16_t GK_CDECL MAtrprdvc(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *c,
                                  double *d);

/* d = sqrt(x^2 + y^2 + z^2) through MAsqrt. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAlenvc(StatusWord *st, const Point3 *v, double *d);

/* r = v / |v|. A vector of length exactly 0.0 gives MAZDIV and false, with
 * r not written. r may be v. True only with MASUCC. */
GK_API int16_t GK_CDECL MAunitvc(StatusWord *st, const Point3 *v, Point3 *r);

/* r = s v / |v|: the point at signed distance s from the origin along v.
 * The zero vector gives MAZDIV (from MAunitvc, which also traces) and
 * false; r then holds s times its previous contents. r may be v. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAptonvc(StatusWord *st, const Point3 *v, const double *s, Point3 *r);

/* The signed angle from u to v, in [0, 2 pi). With c = u x v, the sine
 * |c| / (|u| |v|) is taken negative when c.x + c.y < -1e-10, or when
 * |c.x + c.y| < 1e-10 and c.z < -1e-10; the cosine is u.v / (|u| |v|).
 * a->angle is MAatan2(sine, cosine); a->sine and a->cosine are the two
 * quotients themselves. In the xy plane a counter-clockwise turn (seen from
 * +z) gives [0, pi], a clockwise turn (pi, 2 pi); parallel vectors give 0,
 * opposite ones pi.
 * Status: MAZDIV when u or v has length exactly 0.0 (or the product of the
 * lengths underflows to 0.0): a is not written. MAFAIL when the arc tangent
 * does not succeed: a->angle holds its value, sine and cosine are written.
 * Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAang2vc(StatusWord *st, const Point3 *u, const Point3 *v, AngleRec *a);

/* The angle at vertex p2 from p1 - p2 to p3 - p2, as MAang2vc (shared
 * status, same codes and outputs). True when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang3pt(StatusWord *st, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                                 AngleRec *a);

/* The angle from v to pb - pa, as MAang2vc (shared status, same codes and
 * outputs). True when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang2ptvc(StatusWord *st, const Point3 *pa, const Point3 *pb, const Point3 *v,
                                   AngleRec *a);

/* The acute angle, in [0, pi/2], between two lines, each given by the first
 * two poles of a curve (pole 0 to pole 1; order, knots and weights are not
 * read). a->sine and a->cosine are those of the final angle. Codes of
 * MAang2vc (shared status; on its failure a holds what MAang2vc left);
 * MABADARG when a curve has fewer than two poles (a not written). True
 * when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang2ln(StatusWord *st, const BspCurve *l1, const BspCurve *l2, AngleRec *a);

/* The angle from u to v turning right-handedly about the reference normal
 * n, in [0, 2 pi): the unsigned angle in (0, pi), replaced by 2 pi minus it
 * when (u x v) . n < 0.
 * MADGNRT (informational, true) with *angle = 0.0 when u, v or u x v has
 * length exactly 0.0, so parallel and opposite vectors both give 0.0.
 * Codes of MAatan2 otherwise. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MArang2vc(StatusWord *st, const Point3 *u, const Point3 *v, const Point3 *n,
                                  double *angle);
/* ---- Matrix algebra ---- */

/* General matrices are arrays of doubles row after row: element (i, j) of
 * an m x n matrix is at index i n + j. Sizes are 16-bit; the caller supplies
 * arrays of the stated sizes. A zero or negative size makes the routines
 * below do nothing (they still succeed). */

/* C = A + B, all m x n. C may be A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAaddmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                const double *B, double *C);

/* C = A - B, all m x n. C may be A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAsubmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                const double *B, double *C);

/* C = s A, both m x n. C may be A. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAscalmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *s,
                                 const double *A, double *C);

/* C (m x p) = A (m x n) B (n x p). Each element is summed from 0.0 over
 * k = 0 .. n-1 in increasing order and stored at once, so C must not
 * overlap A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAmulmx(StatusWord *st, const int16_t *m, const int16_t *n, const int16_t *p,
                                const double *A, const double *B, double *C);

/* B = transpose of the n x n matrix A. B may be A (transposition in place)
 * but must not otherwise overlap it. True, MASUCC. */
GK_API int16_t GK_CDECL MAtrnmx(StatusWord *st, const int16_t *n, const double *A, double *B);

/* B (n x m) = transpose of A (m x n), through the kernel's BStrans_mat.
 * MABADARG when the kernel refuses (m or n below 1): B untouched. A and B
 * must not overlap unless they are the same square matrix. Result: bit 0
 * of the status. */
GK_API int16_t GK_CDECL MArtrnmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                 double *B);

/* X = inverse of the n x n matrix A, by MAgauss with B = I. Work space is on
 * the stack up to 10 rows and comes from BSdbgalloc above that (released
 * before return on every path). Codes of MAgauss (a singular matrix gives
 * MAZDIV, or MABADARG beyond its limit of pivot-less columns), then X is
 * unspecified; MANOMEMORY when the work buffer cannot be had (X untouched).
 * n <= 0 does nothing. X may be A. True only with MASUCC. */
GK_API int16_t GK_CDECL MAinvmx(StatusWord *st, const int16_t *n, const double *A, double *X);

/* M = the 4 x 4 identity. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAidmx(StatusWord *st, double *M);

/* M = translation by t: the identity with M[3] = t.x, M[7] = t.y,
 * M[11] = t.z. True, MASUCC. */
GK_API int16_t GK_CDECL MAtrlmx(StatusWord *st, const Point3 *t, double *M);

/* R = inverse of the scaling in M: diag(1/M[0], 1/M[5], 1/M[10], 1), every
 * other element 0.0; the rest of M (off-diagonal terms, translation,
 * perspective row) is ignored. MAZDIV when M[0], M[5] or M[10] is 0.0: R
 * is not written. R may be M. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAinvscmx(StatusWord *st, const double *M, double *R);

/* Classifies the 4 x 4 transform M by exact comparisons of its elements
 * with 0.0 and 1.0: 0 planar linear map (m1 or m4 non-zero), 1 planar map
 * with translation in x or y but not z, 2 identity, 3 axis scaling without
 * translation, 4 perspective (last row not 0 0 0 1), 5 translation in z
 * and in x or y, 6 scaling with translation in z and in x or y, 7 any
 * other transform (a translation along z alone is 7). Always true. */
GK_API int16_t GK_CDECL MAtypemx(StatusWord *st, const double *M, int16_t *code);
/* ---- Rotation, reflection, projection and frame matrices ---- */


/* ---- Point transforms and coordinate conversions ---- */


GK_EXTERN_C_END

#endif /* GEOKERN_LINALG_H */
