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

/* Matrices are Matrix4 (16 doubles, row after row; points are column
 * vectors, translation in M[3], M[7], M[11]). A local-to-world frame has the
 * local axes as the columns of its 3x3 block. Every constructor below builds
 * its matrix in local storage and writes M only at the end, so M may be the
 * same storage as any matrix input; a constructor that fails leaves M
 * unwritten. No routine checks that a normal is unit or a frame
 * orthonormal; the result is then not the named transform. */

/* Rotation by `angle` radians about `axis` through the origin, right-handed
 * (counter-clockwise seen from the axis tip). The axis need not be unit.
 * MAZDIV when the axis has length 0 or is not finite; MAFAIL when the angle
 * is not finite (no sine and cosine). True only with MASUCC. */
GK_API int16_t GK_CDECL MArotmx(StatusWord *st, const Point3 *axis, const double *angle, double *M);

/* Rotation by `angle` about the line through `p` along `axis`: MArotmx with
 * the translation p - R p. Codes of MArotmx (shared status: on failure both
 * routines trace). True only with MASUCC. */
GK_API int16_t GK_CDECL MAgrotmx(StatusWord *st, const Point3 *axis, const Point3 *p, const double *angle,
                                 double *M);

/* The rotation that turns the direction of v onto +x (+y, +z): about e x v
 * (e the axis) by minus the angle between them. When v is parallel to the
 * axis: the identity for a positive component, the half turn diag(-1, -1, 1,
 * 1) (MAyrotmx: diag(1, -1, -1, 1), MAzrotmx: diag(-1, 1, -1, 1)) for a
 * negative one. MAzrotmx counts v as parallel to z when the squared length
 * of e x v is not above 1.401298464324817e-45.
 * MAZDIV for the zero vector, or a v that is not finite (M unwritten); no
 * other code. True only with MASUCC. */
GK_API int16_t GK_CDECL MAxrotmx(StatusWord *st, const Point3 *v, double *M);
GK_API int16_t GK_CDECL MAyrotmx(StatusWord *st, const Point3 *v, double *M);
GK_API int16_t GK_CDECL MAzrotmx(StatusWord *st, const Point3 *v, double *M);

/* Reflection in the plane through the origin with unit normal n:
 * I - 2 n n^T in the 3x3 block, M[15] = 1, all else 0. The normal is used as
 * given. True, MASUCC. */
GK_API int16_t GK_CDECL MArefmx(StatusWord *st, const Point3 *n, double *M);

/* Reflection in the plane `pl` (unit normal): MArefmx of its normal with the
 * translation p - R p, p the plane's point. True, MASUCC. */
GK_API int16_t GK_CDECL MAgrefmx(StatusWord *st, const PlaneRec *pl, double *M);

/* Scaling about the fixed point p along the axes of the frame F, whose 3x3
 * block R has the axes as rows. s holds four doubles (sx, sy, sz, sw); with
 * S = diag(sx, sy, sz) the 3x3 block of M is R^T S R, the translation
 * sw p - R^T S R p, the last row (0, 0, 0, sw). With sw = 1 M maps x to
 * p + R^T S R (x - p). True, MASUCC. */
GK_API int16_t GK_CDECL MAgscamx(StatusWord *st, const double *F, const Point3 *p, const double *s,
                                 double *M);

/* Orthogonal projection onto the plane `pl` (unit normal n, point p): M maps
 * x to x - n (n . (x - p)). True, MASUCC. */
GK_API int16_t GK_CDECL MAplpromx(StatusWord *st, const PlaneRec *pl, double *M);

/* World-to-local rotation of the frame of three points: local x along
 * p0 -> p1, the local xy plane through p2, z = x cross (p2 - p0) made unit.
 * M has the unit axes x, y, z as rows, zero translation and last row
 * 0 0 0 1; p0 itself is not part of M.
 * MAZDIV (M unwritten) when the points do not span a plane: two of them
 * coincide, they are collinear, the squared length of the cross product of
 * the two unit edge directions is below the kernel's squared-length
 * tolerance (BSparameters.sq_length_tol), or a point is not finite.
 * True only with MASUCC. */
GK_API int16_t GK_CDECL MA3protmx(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *p2,
                                  double *M);

/* Local-to-world matrix of the frame F placed at the origin o: a copy of F
 * with M[3], M[7], M[11] replaced by o. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAlswcmx(StatusWord *st, const Point3 *o, const double *F, double *M);

/* World-to-local matrix of the frame F placed at o: the transpose of F's 3x3
 * block, translation -(F^T o), last row 0 0 0 1. For an orthonormal F it is
 * the inverse of MAlswcmx(o, F). Always true, MASUCC. */
GK_API int16_t GK_CDECL MAwclsmx(StatusWord *st, const Point3 *o, const double *F, double *M);

/* Where the image of the conic C under T has its principal axes. With a, b
 * the semi-axes of C and g0, g1 the first two columns of T . orientation:
 * E = (b^2 |g1|^2 - a^2 |g0|^2) / 2, F = (g0 . g1) a b, tol = 1e-10 max(a, b).
 * *t = 0 when |F| < tol (or F is exactly 0), pi/4 when |E| < tol, else
 * atan(F / -E) / 2. P and Q are the points of C itself (world coordinates)
 * at parametric angles t and t + pi/2; their images under T end the
 * transformed conic's principal semi-axes. Reads the first 21 doubles of C.
 * Always true, MASUCC. */
GK_API int16_t GK_CDECL MAnewaxes(StatusWord *st, Point3 *P, double *t, Point3 *Q, const ConicRec *C,
                                  const double *T);

/* Gram-Schmidt orthonormalisation with rejection of the m vectors of
 * dimension n in V (element j of vector i at V[i n + j]). The first vector
 * whose squared length exceeds 1.0e-30 becomes row 0 of U, made unit; each
 * later vector has its components along the accepted rows removed
 * (coefficients from the unreduced vector), is dropped when the squared
 * length left is not above 1.0e-30, made unit, and rejected when its dot
 * product with an accepted row reaches 0.1 in magnitude. *k is the number of
 * rows accepted (rows 0 .. k-1 of U); rows from k on hold leftovers.
 * Vectors that are not finite are dropped; vectors too large to square are
 * brought to ordinary size first (exactly, by a power of two).
 * MAZDIV when no vector qualifies (also for m <= 0 or n <= 0): *k = 0 and
 * U untouched. U (room for m n doubles) must not overlap V. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAgrmscht(StatusWord *st, const int16_t *m, const int16_t *n, const double *V,
                                  double *U, int16_t *k);

/* ---- Point transforms and coordinate conversions ---- */

/* Point arrays are *n consecutive Point3; a count of 0 or less transforms
 * nothing and succeeds. The three array transforms and MAlnxform read all
 * coordinates of a point before writing it, so Q may be P (in place). */

/* Q[i] = M applied to P[i]. When the last row of M is exactly (0, 0, 0, 1)
 * the affine formula is used; otherwise w = M[12] x + M[13] y + M[14] z +
 * M[15] and the point is divided by w (unless w is exactly 1.0). A point
 * with w exactly 0.0 (at infinity) stores MAINVALID and its Q[i] is not
 * written; the other points are still transformed. Result: bit 0 of the
 * status, so one point at infinity makes it false. */
GK_API int16_t GK_CDECL MAptsxform(StatusWord *st, const int32_t *n, const double *M, const Point3 *P,
                                   Point3 *Q);

/* Transforms the weighted points P (coordinates multiplied by the weights
 * W, one per point) and weights the results again with the unchanged input
 * weight: Q[i] = w (M (X/w, 1)) in Cartesian terms. With *rational 0 it is
 * MAptsxform(n, M, P, Q) (shared status) and W is not read. A point whose
 * homogeneous weight h = M[12] X + M[13] Y + M[14] Z + M[15] w is exactly 0.0
 * stores MAINVALID and is not written. W is never written. Result: bit 0 of
 * the status. */
GK_API int16_t GK_CDECL MArptsxform(StatusWord *st, const int32_t *n, const int16_t *rational,
                                    const double *W, const double *M, const Point3 *P, Point3 *Q);

/* MAptsxform through the fast path of the MAtypemx code *type, which the
 * routine trusts (a code that does not describe M gives the fast path's
 * answer): 0 (m0 x + m1 y, m4 x + m5 y, z); 1 the same plus (m3, m7) in x
 * and y; 2 a copy; 3 (m0 x, m5 y, m10 z); 5 (x + m3, y + m7, z + m11);
 * 6 (m0 x + m3, m5 y + m7, m10 z + m11); 7 the affine formula; 4 the affine
 * formula divided by w unless w is 1.0 - a point with w exactly 0.0 stores
 * MAFAIL and keeps the undivided affine point. A type outside 0 to 7
 * stores MABADARG and writes no point. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAoptsxform(StatusWord *st, const int32_t *n, const int16_t *type, const double *M,
                                    const Point3 *P, Point3 *Q);

/* The line L transformed by M into the points of L2 (whose two pointers the
 * caller sets; they may point at L's points). Both points go through
 * MAptsxform together (shared status); a point at infinity stores MAINVALID
 * and its L2 point receives the untransformed input point. True when
 * MAptsxform succeeds. */
GK_API int16_t GK_CDECL MAlnxform(StatusWord *st, const LineRec *L, const double *M, LineRec *L2);

/* The placed box B moved by M: B2's placement is M . (B's placement) by
 * MAmulmx (shared status), its corners are B's. B2 may be B. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAlbxform(StatusWord *st, const LocalBoxRec *B, const double *M, LocalBoxRec *B2);

/* Cylindrical c = (r, theta, z) (theta in radians from +x toward +y) to
 * rectangular p = (r cos theta, r sin theta, z). p may overlay c. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAcylrec(StatusWord *st, const double *c, Point3 *p);

/* Rectangular p to cylindrical c = (r, theta, z): r = sqrt(x^2 + y^2),
 * theta = MAatan2(y, x) in [0, 2 pi), or 0.0 on the z axis; z copied. c may
 * overlay p. True only with MASUCC. */
GK_API int16_t GK_CDECL MAreccyl(StatusWord *st, const Point3 *p, double *c);

/* Spherical s = (rho, theta, phi) (azimuth theta from +x toward +y, polar
 * angle phi from +z) to rectangular p = (rho sin phi cos theta,
 * rho sin phi sin theta, rho cos phi). p may overlay s. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAsphrec(StatusWord *st, const double *s, Point3 *p);

/* Rectangular p to spherical s = (rho, theta, phi): rho = |p|, written
 * first; the origin gives (0, 0, 0). Otherwise phi = MAacos(z / rho) in
 * [0, pi], then theta = MAatan2(y, x) in [0, 2 pi). A point on the z axis
 * (x = y = 0) ends with MAFAIL from the arc tangent, theta = 0.0 and rho,
 * phi correct. If rounding puts |z / rho| above 1 the arc cosine fails:
 * MAFAIL, phi = 0.0 and theta unwritten. s may overlay p. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MArecsph(StatusWord *st, const Point3 *p, double *s);

GK_EXTERN_C_END

#endif /* GEOKERN_LINALG_H */
