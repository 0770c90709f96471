/* Vectors, matrices and transforms. */
#ifndef GEOKERN_LINALG_H
#define GEOKERN_LINALG_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Vector operations and angles ---- */

/** r = a + b, component by component. r may be a or b. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAaddvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/** r = a - b, component by component. r may be a or b. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAsubvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/** r = s v. r may be v. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAscalvc(StatusWord *st, const double *s, const Point3 *v, Point3 *r);

/** d = a . b, summed x, y, z. Always true, MASUCC on any input; never traces. */
GK_API int16_t GK_CDECL MAdotvc(StatusWord *st, const Point3 *a, const Point3 *b, double *d);

/** r = a x b = (a.y b.z - b.y a.z, a.z b.x - b.z a.x, b.y a.x - a.y b.x).
 * When all three components are exactly 0.0 (parallel or zero vectors) the
 * status is the informational MADGNRT, with no trace; the result is still
 * true. Each component is written as soon as it is computed, so r must not
 * overlap a or b. */
GK_API int16_t GK_CDECL MAcrossvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r);

/** Triple product d = a . (b x c). A zero b x c gives d = 0 and MASUCC.
 * Always true. */
GK_API int16_t GK_CDECL MAtrprdvc(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *c,
                                  double *d);

/** d = sqrt(x^2 + y^2 + z^2) through MAsqrt. When the sum of squares would
 * overflow (components above about 1e154) or fall below the smallest
 * normal double (components below about 1e-154), it is taken on v scaled by
 * an exact power of two and the length scaled back, so every finite vector
 * has its length (infinite only beyond the largest double); other vectors
 * give the plain formula bit for bit. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAlenvc(StatusWord *st, const Point3 *v, double *d);

/** r = v / |v|, divided on the rescaled vector of MAlenvc where its squares
 * overflow or underflow, so every finite non-zero vector has its unit
 * vector. The zero vector gives MAZDIV and false, with r not written. r may
 * be v. True only with MASUCC. */
GK_API int16_t GK_CDECL MAunitvc(StatusWord *st, const Point3 *v, Point3 *r);

/** r = s v / |v|: the point at signed distance s from the origin along v.
 * The zero vector gives MAZDIV (from MAunitvc, which also traces) and
 * false; r then holds s times its previous contents. r may be v. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAptonvc(StatusWord *st, const Point3 *v, const double *s, Point3 *r);

/** The signed angle from u to v, in [0, 2 pi). With c = u x v, the sine
 * |c| / (|u| |v|) is taken negative when c.x + c.y < -1e-10, or when
 * |c.x + c.y| < 1e-10 and c.z < -1e-10; the cosine is u.v / (|u| |v|).
 * a->angle is MAatan2(sine, cosine); a->sine and a->cosine are the two
 * quotients themselves. In the xy plane a counter-clockwise turn (seen from
 * +z) gives [0, pi], a clockwise turn (pi, 2 pi); parallel vectors give 0,
 * opposite ones pi. Where the products or lengths of u and v would overflow
 * or underflow, the angle is taken on u and v each scaled by an exact power
 * of two, with the 1e-10 of the sense rule scaled alike (it applies to the
 * vectors as given); otherwise the plain formulas are used bit for bit.
 * Status: MAZDIV when u or v is the zero vector: a is not written. MAFAIL when the arc tangent
 * does not succeed: a->angle holds its value, sine and cosine are written.
 * Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAang2vc(StatusWord *st, const Point3 *u, const Point3 *v, AngleRec *a);

/** The angle at vertex p2 from p1 - p2 to p3 - p2, as MAang2vc (shared
 * status, same codes and outputs). True when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang3pt(StatusWord *st, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                                 AngleRec *a);

/** The angle from v to pb - pa, as MAang2vc (shared status, same codes and
 * outputs). True when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang2ptvc(StatusWord *st, const Point3 *pa, const Point3 *pb, const Point3 *v,
                                   AngleRec *a);

/** The acute angle, in [0, pi/2], between two lines, each given by the first
 * two poles of a curve (pole 0 to pole 1; order, knots and weights are not
 * read). a->sine and a->cosine are those of the final angle. Codes of
 * MAang2vc (shared status; on its failure a holds what MAang2vc left);
 * MABADARG when a curve has fewer than two poles (a not written). True
 * when MAang2vc succeeds. */
GK_API int16_t GK_CDECL MAang2ln(StatusWord *st, const BspCurve *l1, const BspCurve *l2, AngleRec *a);

/** The angle from u to v turning right-handedly about the reference normal
 * n, in [0, 2 pi): the unsigned angle in (0, pi), replaced by 2 pi minus it
 * when (u x v) . n < 0; over- and underflowing vectors as in MAang2vc.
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

/** C = A + B, all m x n. C may be A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAaddmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                const double *B, double *C);

/** C = A - B, all m x n. C may be A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAsubmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                const double *B, double *C);

/** C = s A, both m x n. C may be A. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAscalmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *s,
                                 const double *A, double *C);

/** C (m x p) = A (m x n) B (n x p). Each element is summed from 0.0 over
 * k = 0 .. n-1 in increasing order and stored at once, so C must not
 * overlap A or B. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAmulmx(StatusWord *st, const int16_t *m, const int16_t *n, const int16_t *p,
                                const double *A, const double *B, double *C);

/** B = transpose of the n x n matrix A. B may be A (transposition in place)
 * but must not otherwise overlap it. True, MASUCC. */
GK_API int16_t GK_CDECL MAtrnmx(StatusWord *st, const int16_t *n, const double *A, double *B);

/** B (n x m) = transpose of A (m x n), through the kernel's BStrans_mat.
 * MABADARG when the kernel refuses (m or n below 1): B untouched. A and B
 * must not overlap unless they are the same square matrix. Result: bit 0
 * of the status. */
GK_API int16_t GK_CDECL MArtrnmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A,
                                 double *B);

/** X = inverse of the n x n matrix A, by MAgauss with B = I. Work space is on
 * the stack up to 10 rows and comes from BSdbgalloc above that (released
 * before return on every path). Codes of MAgauss (a singular matrix gives
 * MAZDIV, or MABADARG beyond its limit of pivot-less columns), then X is
 * unspecified; MANOMEMORY when the work buffer cannot be had (X untouched).
 * n <= 0 does nothing. X may be A. True only with MASUCC. */
GK_API int16_t GK_CDECL MAinvmx(StatusWord *st, const int16_t *n, const double *A, double *X);

/** M = the 4 x 4 identity. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAidmx(StatusWord *st, double *M);

/** M = translation by t: the identity with M[3] = t.x, M[7] = t.y,
 * M[11] = t.z. True, MASUCC. */
GK_API int16_t GK_CDECL MAtrlmx(StatusWord *st, const Point3 *t, double *M);

/** R = inverse of the scaling in M: diag(1/M[0], 1/M[5], 1/M[10], 1), every
 * other element 0.0; the rest of M (off-diagonal terms, translation,
 * perspective row) is ignored. MAZDIV when M[0], M[5] or M[10] is 0.0: R
 * is not written. R may be M. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAinvscmx(StatusWord *st, const double *M, double *R);

/** Classifies the 4 x 4 transform M by exact comparisons of its elements
 * with 0.0 and 1.0: 0 planar linear map (m1 or m4 non-zero), 1 planar map
 * with translation in x or y but not z, 2 identity, 3 axis scaling without
 * translation, 4 perspective (last row not 0 0 0 1), 5 translation in z
 * and in x or y, 6 scaling with translation in z and in x or y, 7 any
 * other transform (a translation along z alone is 7). Always true. */
GK_API int16_t GK_CDECL MAtypemx(StatusWord *st, const double *M, int16_t *code);
/* ---- Rotation, reflection, projection and frame matrices ---- */

/* Matrices are Matrix4 (16 doubles, row after row; points are column
 * vectors, translation in M[3], M[7], M[11]). A local-to-world frame has the
 * local axes as the columns of its 3x3 block. Every constructor below builds
 * its matrix in local storage and writes M only at the end, so M may be the
 * same storage as any matrix input; a constructor that fails leaves M
 * unwritten. No routine checks that a normal is unit or a frame
 * orthonormal; the result is then not the named transform. */

/** Rotation by `angle` radians about `axis` through the origin, right-handed
 * (counter-clockwise seen from the axis tip). The axis need not be unit.
 * MAZDIV when the axis has length 0 or is not finite; MAFAIL when the angle
 * is not finite (no sine and cosine). True only with MASUCC. */
GK_API int16_t GK_CDECL MArotmx(StatusWord *st, const Point3 *axis, const double *angle, double *M);

/** Rotation by `angle` about the line through `p` along `axis`: MArotmx with
 * the translation p - R p. Codes of MArotmx (shared status: on failure both
 * routines trace). True only with MASUCC. */
GK_API int16_t GK_CDECL MAgrotmx(StatusWord *st, const Point3 *axis, const Point3 *p, const double *angle,
                                 double *M);

/** The rotation that turns the direction of v onto +x (+y, +z): about e x v
 * (e the axis) by minus the angle between them. When v is parallel to the
 * axis: the identity for a positive component, the half turn diag(-1, -1, 1,
 * 1) (MAyrotmx: diag(1, -1, -1, 1), MAzrotmx: diag(-1, 1, -1, 1)) for a
 * negative one. MAzrotmx counts v as parallel to z when the squared length
 * of e x v, of v as given, is not above 1.401298464324817e-45 (so a v
 * whose x and y are both that small and whose z is 0 has no direction).
 * MAZDIV for the zero vector, such a v, or a v that is not finite (M
 * unwritten); no other code. True only with MASUCC. */
GK_API int16_t GK_CDECL MAxrotmx(StatusWord *st, const Point3 *v, double *M);
/** The rotation that turns the direction of v onto +y; as MAxrotmx. */
GK_API int16_t GK_CDECL MAyrotmx(StatusWord *st, const Point3 *v, double *M);
/** The rotation that turns the direction of v onto +z; as MAxrotmx. */
GK_API int16_t GK_CDECL MAzrotmx(StatusWord *st, const Point3 *v, double *M);

/** Reflection in the plane through the origin with unit normal n:
 * I - 2 n n^T in the 3x3 block, M[15] = 1, all else 0. The normal is used as
 * given. True, MASUCC. */
GK_API int16_t GK_CDECL MArefmx(StatusWord *st, const Point3 *n, double *M);

/** Reflection in the plane `pl` (unit normal): MArefmx of its normal with the
 * translation p - R p, p the plane's point. True, MASUCC. */
GK_API int16_t GK_CDECL MAgrefmx(StatusWord *st, const PlaneRec *pl, double *M);

/** Scaling about the fixed point p along the axes of the frame F, whose 3x3
 * block R has the axes as rows. s holds four doubles (sx, sy, sz, sw); with
 * S = diag(sx, sy, sz) the 3x3 block of M is R^T S R, the translation
 * sw p - R^T S R p, the last row (0, 0, 0, sw). With sw = 1 M maps x to
 * p + R^T S R (x - p). True, MASUCC. */
GK_API int16_t GK_CDECL MAgscamx(StatusWord *st, const double *F, const Point3 *p, const double *s,
                                 double *M);

/** Orthogonal projection onto the plane `pl` (unit normal n, point p): M maps
 * x to x - n (n . (x - p)). True, MASUCC. */
GK_API int16_t GK_CDECL MAplpromx(StatusWord *st, const PlaneRec *pl, double *M);

/** World-to-local rotation of the frame of three points: local x along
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

/** Local-to-world matrix of the frame F placed at the origin o: a copy of F
 * with M[3], M[7], M[11] replaced by o. Always true, MASUCC. */
GK_API int16_t GK_CDECL MAlswcmx(StatusWord *st, const Point3 *o, const double *F, double *M);

/** World-to-local matrix of the frame F placed at o: the transpose of F's 3x3
 * block, translation -(F^T o), last row 0 0 0 1. For an orthonormal F it is
 * the inverse of MAlswcmx(o, F). Always true, MASUCC. */
GK_API int16_t GK_CDECL MAwclsmx(StatusWord *st, const Point3 *o, const double *F, double *M);

/** Where the image of the conic C under T has its principal axes. With a, b
 * the semi-axes of C and g0, g1 the first two columns of T . orientation:
 * E = (b^2 |g1|^2 - a^2 |g0|^2) / 2, F = (g0 . g1) a b, tol = 1e-10 max(a, b).
 * *t = 0 when |F| < tol (or F is exactly 0), pi/4 when |E| < tol, else
 * atan(F / -E) / 2. P and Q are the points of C itself (world coordinates)
 * at parametric angles t and t + pi/2; their images under T end the
 * transformed conic's principal semi-axes. Reads the first 21 doubles of C.
 * Always true, MASUCC. */
GK_API int16_t GK_CDECL MAnewaxes(StatusWord *st, Point3 *P, double *t, Point3 *Q, const ConicRec *C,
                                  const double *T);

/** Gram-Schmidt orthonormalisation with rejection of the m vectors of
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

/** Q[i] = M applied to P[i]. When the last row of M is exactly (0, 0, 0, 1)
 * the affine formula is used; otherwise w = M[12] x + M[13] y + M[14] z +
 * M[15] and the point is divided by w (unless w is exactly 1.0). A point
 * with w exactly 0.0 (at infinity) stores MAINVALID and its Q[i] is not
 * written; the other points are still transformed. Result: bit 0 of the
 * status, so one point at infinity makes it false. */
GK_API int16_t GK_CDECL MAptsxform(StatusWord *st, const int32_t *n, const double *M, const Point3 *P,
                                   Point3 *Q);

/** Transforms the weighted points P (coordinates multiplied by the weights
 * W, one per point) and weights the results again with the unchanged input
 * weight: Q[i] = w (M (X/w, 1)) in Cartesian terms. With *rational 0 it is
 * MAptsxform(n, M, P, Q) (shared status) and W is not read. A point whose
 * homogeneous weight h = M[12] X + M[13] Y + M[14] Z + M[15] w is exactly 0.0
 * stores MAINVALID and is not written. W is never written. Result: bit 0 of
 * the status. */
GK_API int16_t GK_CDECL MArptsxform(StatusWord *st, const int32_t *n, const int16_t *rational,
                                    const double *W, const double *M, const Point3 *P, Point3 *Q);

/** MAptsxform through the fast path of the MAtypemx code *type, which the
 * routine trusts (a code that does not describe M gives the fast path's
 * answer): 0 (m0 x + m1 y, m4 x + m5 y, z); 1 the same plus (m3, m7) in x
 * and y; 2 a copy; 3 (m0 x, m5 y, m10 z); 5 (x + m3, y + m7, z + m11);
 * 6 (m0 x + m3, m5 y + m7, m10 z + m11); 7 the affine formula; 4 the affine
 * formula divided by w unless w is 1.0 - a point with w exactly 0.0 stores
 * MAFAIL and keeps the undivided affine point. A type outside 0 to 7
 * stores MABADARG and writes no point. Result: bit 0 of the status. */
GK_API int16_t GK_CDECL MAoptsxform(StatusWord *st, const int32_t *n, const int16_t *type, const double *M,
                                    const Point3 *P, Point3 *Q);

/** The line L transformed by M into the points of L2 (whose two pointers the
 * caller sets; they may point at L's points). Both points go through
 * MAptsxform together (shared status); a point at infinity stores MAINVALID
 * and its L2 point receives the untransformed input point. True when
 * MAptsxform succeeds. */
GK_API int16_t GK_CDECL MAlnxform(StatusWord *st, const LineRec *L, const double *M, LineRec *L2);

/** The placed box B moved by M: B2's placement is M . (B's placement) by
 * MAmulmx (shared status), its corners are B's. B2 may be B. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MAlbxform(StatusWord *st, const LocalBoxRec *B, const double *M, LocalBoxRec *B2);

/** Cylindrical c = (r, theta, z) (theta in radians from +x toward +y) to
 * rectangular p = (r cos theta, r sin theta, z). p may overlay c. True only
 * with MASUCC. */
GK_API int16_t GK_CDECL MAcylrec(StatusWord *st, const double *c, Point3 *p);

/** Rectangular p to cylindrical c = (r, theta, z): r = sqrt(x^2 + y^2),
 * theta = MAatan2(y, x) in [0, 2 pi), or 0.0 on the z axis; z copied. c may
 * overlay p. True only with MASUCC. */
GK_API int16_t GK_CDECL MAreccyl(StatusWord *st, const Point3 *p, double *c);

/** Spherical s = (rho, theta, phi) (azimuth theta from +x toward +y, polar
 * angle phi from +z) to rectangular p = (rho sin phi cos theta,
 * rho sin phi sin theta, rho cos phi). p may overlay s. An angle that
 * MAsincos cannot reduce (NaN, infinite, or beyond 2^31 turns) ends the
 * routine with its MAFAIL, p unwritten. True only with MASUCC. */
GK_API int16_t GK_CDECL MAsphrec(StatusWord *st, const double *s, Point3 *p);

/** Rectangular p to spherical s = (rho, theta, phi): rho = |p|, written
 * first; the origin gives (0, 0, 0). Otherwise phi = MAacos(z / rho) in
 * [0, pi], then theta = MAatan2(y, x) in [0, 2 pi). A point on the z axis
 * (x = y = 0) ends with MAFAIL from the arc tangent, theta = 0.0 and rho,
 * phi correct. If rounding puts |z / rho| above 1 the arc cosine fails:
 * MAFAIL, phi = 0.0 and theta unwritten. s may overlay p. True only with
 * MASUCC. */
GK_API int16_t GK_CDECL MArecsph(StatusWord *st, const Point3 *p, double *s);

GK_EXTERN_C_END

#endif /* GEOKERN_LINALG_H */
