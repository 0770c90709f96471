/* Constrained curve fitting: lines and circles tangent to or constrained by curves. */
#ifndef GEOKERN_FIT_H
#define GEOKERN_FIT_H

#include <stdint.h>
#include "geokern/export.h"
#include "geokern/status.h"
#include "geokern/records.h"

GK_EXTERN_C_BEGIN

/* ---- Tangent-constrained fitting ---- */

/* Common to the routines of this section.
 *
 * Each finds the curve parameters at which a straight segment meets its
 * conditions, by Newton iterations from the caller's start parameters
 * (MAnewton; MAqnewton for MAulp2bc; MAnewraphson for the point members),
 * and builds the segment as an order-2 curve with MA2pttobc: `seg` needs
 * room for 2 poles and 4 knots. Notation: for curve i at parameter u_i,
 * P_i = C_i(u_i) and t_i the unit tangent there; for the two-curve members
 * D is the chord between the points.
 *
 * Schedule: a first solve with tolerance 1e-8 and 50 steps; while it fails
 * the tolerance grows tenfold (to 1e-4 at most); once one converges, the
 * answer is refined with tolerances a tenth of the last and 10 steps each,
 * down to 1e-13, keeping the last solve that converged.
 *
 * Iterates are kept in the curves' ranges [u_min, u_max] by MAuadjust: a
 * cyclic curve (MAbccyclic with tolerance 1e-6: periodic, or closed with
 * parallel end tangents) wraps around, any other stops at its bound.
 * Angles are in radians; an angle condition alpha stands for whichever of
 * alpha and pi - alpha agrees with the chord between the start points (so
 * the sense of a curve's parameter does not matter).
 *
 * Status, common to all:
 *   MASUCC     solved; the segment and the parameters are written.
 *   MABADARG   a curve record outside order 2 to 16, pole_count >= order,
 *              knot_count = order + pole_count: nothing written.
 *   the codes of MAuvctnbc, MAbcueval, MAbccyclic or MAcos when a start
 *              evaluation fails (nothing written); MAZDIV from the angle
 *              members when the start points coincide (nothing written).
 *   MANOSOLN   not solved, and the last solve ran out of steps (MAulp2bc:
 *              a failed evaluation).
 *   MAFAIL     two-curve members: not solved otherwise (a singular
 *              Jacobian; MAulp2bc: a residual never small enough).
 * Parameters written "always" hold the start parameters when not solved.
 * The segment is written only when solved. True only with MASUCC. */

/** Poles and knots the segment of every routine of this section needs. */
#define GK_MAUL_SEG_POLES 2
#define GK_MAUL_SEG_KNOTS 4

/** The segment P1 -> P2 that makes the angle alpha1 with curve 1 and alpha2
 * with curve 2: t1 . d = cos alpha1, t2 . d = cos alpha2, d = unit(P1 - P2).
 *   curve1, curve2  in;  u1, u2  in  start parameters
 *   alpha1, alpha2  in   the angles (alpha = pi/2 on both: a common
 *                        perpendicular)
 *   u1_out, u2_out  out  the parameters; always written once the start
 *                        checks pass
 *   seg             out  the segment */
GK_API int16_t GK_CDECL MAulabcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                   const double *u1, const double *u2, const double *alpha1,
                                   const double *alpha2, double *u1_out, double *u2_out, BspCurve *seg);

/** The segment P1 -> P2 perpendicular to curve 1 and at alpha2 with curve 2:
 * t1 . d = 0, t2 . d = cos alpha2, d = unit(P1 - P2). The parameters are
 * written only when solved. */
GK_API int16_t GK_CDECL MAulpbcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                   const double *u1, const double *u2, const double *alpha2, double *u1_out,
                                   double *u2_out, BspCurve *seg);

/** The segment P1 -> P2 tangent to curve 1 and at alpha2 with curve 2:
 * |t1 x d|^2 = 0, t2 . d = cos alpha2, d = unit(P1 - P2). The parameters
 * are written only when solved. */
GK_API int16_t GK_CDECL MAultbcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                   const double *u1, const double *u2, const double *alpha2, double *u1_out,
                                   double *u2_out, BspCurve *seg);

/** The common perpendicular P1 -> P2 of the two curves: D . t1 = D . t2 = 0
 * with D = P2 - P1, by bounded least squares (MAqnewton, step tolerance
 * 1e-10 refined with the residual tolerance). No angle, no start checks
 * beyond the cyclic flags. The parameters are always written once the
 * records pass. */
GK_API int16_t GK_CDECL MAulp2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                 const double *u1, const double *u2, double *u1_out, double *u2_out,
                                 BspCurve *seg);

/** The common tangent P1 -> P2: |t1 x t2|^2 = 0 and |D x t1|^2 = 0 with
 * D = P2 - P1 (parallel tangents along the chord). Two parallel straight
 * curves off each other have no solution (MAFAIL or MANOSOLN). The
 * parameters are always written once the records pass. */
GK_API int16_t GK_CDECL MAult2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                 const double *u1, const double *u2, double *u1_out, double *u2_out,
                                 BspCurve *seg);

/** The segment P1 -> P2 with t1 . t2 = 0 and D . t2 = 0, D = P2 - P1:
 * perpendicular to curve 2, and tangent to curve 1 when both curves lie in
 * one plane. The parameters are written only when solved. */
GK_API int16_t GK_CDECL MAultbcpbc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                   const double *u1, const double *u2, double *u1_out, double *u2_out,
                                   BspCurve *seg);

/* Common to the three point members: the segment runs from the given point
 * Q to P = C(u). Each evaluation of the iteration stores its outcome in the
 * routine's status word, which keeps what the last one left:
 *   MAZDIV     a zero tangent;  MABADARG  C(u) = Q;  MAFAIL  an iterate
 *              that ran away too often (or a curve evaluation failed).
 * So a refinement that fails inside an evaluation leaves that code and the
 * result false, with the segment of the last converged solve built and
 * its parameter written. Not solved: MANOSOLN after running out of steps,
 * otherwise MAZDIV (MAulptobc: MAZDIV when the derivative vanished at the
 * start, else the evaluation's own code). The parameter is always written
 * once the start checks pass. */

/** From Q at alpha with the curve: t . v = cos alpha with v = unit(Q - P).
 * Start checks: the cyclic flag, P and t at the start u, Q != P there
 * (MAZDIV), the angle rule. */
GK_API int16_t GK_CDECL MAulatobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u,
                                  const double *alpha, double *u_out, BspCurve *seg);

/** From Q perpendicular to the curve: t . v = 0 with v = unit(P - Q).
 * A polyline (order 2, not rational) is answered directly on the segment
 * that holds the start u (MAutoparms): the perpendicular from Q to its foot
 * on that segment (MAlptols), u_out = *u unchanged; MANOSOLN (segment not
 * written) when the foot falls outside it, MAFAIL when *u lies in no
 * segment of the curve. */
GK_API int16_t GK_CDECL MAulptobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u,
                                  double *u_out, BspCurve *seg);

/** From Q tangent to the curve: |t x v|^2 = 0 with v = unit(P - Q). */
GK_API int16_t GK_CDECL MAulttobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u,
                                  double *u_out, BspCurve *seg);


/* ---- Circles and arcs tangent to curves ---- */

/* Common to the routines of this section.
 *
 * The curves lie in one plane, the plane of the circle, given by its normal
 * n (any length), and their parameters run over [0, 1]: every iterate is
 * kept there (a step beyond 1 goes halfway to 1, one below 0 halfway to 0).
 * The iterations start from the feet of the caller's points on the curves
 * (MAptbcproj) and offset each tangent point along the in-plane normal
 * t = n x C'(u) by the radius, to the side of the other curves' start feet;
 * the circle's centre is where the offsets meet. They are Newton steps on
 * the squared components of the centre mismatch, without line search: a
 * start far from the tangency may not converge within the pass limit.
 * The caller's curves are only read.
 *
 * Codes: MAFAIL for a degenerate configuration (an in-plane normal of zero
 * length, coincident start feet) and for no convergence within the pass
 * limit; the codes of MAptbcproj, MAbcueval, MAbcu1derivative,
 * MAbcu2derivative and MAgauss when they fail (shared status). Every
 * output is unspecified on failure. */

/** The circle of radius *radius in the plane with normal n tangent to
 * curve1 and curve2 near p1 and p2: with the offset centres
 * c_i = C_i(u_i) + s_i r t_i / |t_i|, Newton steps on D.x^2 and
 * D.y^2 + D.z^2 of D = c1 - c2 (in world coordinates), at most 31 passes,
 * until every component of D is at most the kernel's zero length
 * (BSparameters.zero_length). A pass whose system is singular moves both
 * parameters by 0.01 and repeats the previous step.
 *   curve1, curve2  in   the curves;  p1, p2  in  points near the tangency
 *   radius          in   the circle's radius;  normal  in  n
 *   reserved        in   not used
 *   u               out  u[0], u[1]: the tangent parameters
 *   circle          out  the circle (MAcrrcconstr): GK_CIRCLE_CURVE_POLES
 *                        poles and weights, GK_CIRCLE_CURVE_KNOTS knots
 * Status: MASUCC; MAFAIL (zero normal, a zero derivative, coincident
 * start feet, no convergence); the codes of the callees. Own flag: true
 * only with MASUCC. */
GK_API int16_t GK_CDECL MAct2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                const Point3 *p1, const Point3 *p2, const double *radius,
                                const Point3 *normal, const int32_t *reserved, double u[2], BspCurve *circle);

/** The circle in the plane with normal n tangent to curve1, curve2 and
 * curve3 near p1, p2, p3, its radius found with the tangent points. In the
 * frame that turns n onto +z (MAzrotmx), curve 2 is offset toward curve 1
 * (c2a) and toward curve 3 (c2b); Newton steps in (u1, u2, u3, r) on the
 * squared components of c1 - c2a and c3 - c2b (MAgauss; a singular but
 * consistent system gives its particular solution), at most 35 passes,
 * from r = |p1 - centroid(p1, p2, p3)|, until every component is at most
 * *tol. When the two offsets of curve 2 lie on opposite sides, the answer
 * would be two circles, each tangent to two curves only: that gives
 * MAFAIL.
 *   tol     in   tolerance on the centre mismatch
 *   u       out  u[0..2]: the tangent parameters
 *   circle  out  the circle (GK_CIRCLE_CURVE_POLES poles and weights,
 *                GK_CIRCLE_CURVE_KNOTS knots), in world coordinates
 *   radius  out  its radius (not negative);  centre  out  its centre
 * Status: MASUCC; MAZDIV for a zero or non-finite normal; MAFAIL (above);
 * the codes of the callees. Own flag: true only with MASUCC. */
GK_API int16_t GK_CDECL MAct3bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                const BspCurve *curve3, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                                const Point3 *normal, const double *tol, double u[3], BspCurve *circle,
                                double *radius, Point3 *centre);

/** MAct3bc (sharing the status word), delivering the arc from the first
 * tangent point C1(u[0]) through the second to the third (MAar3ptconstr):
 * `arc` needs GK_ARC_CURVE_POLES poles and weights and GK_ARC_CURVE_KNOTS
 * knots. u, radius and centre as MAct3bc. Status: that of MAct3bc; the
 * codes of MAbcueval; MAFAIL when the kernel cannot build the arc. True
 * only with MASUCC. */
GK_API int16_t GK_CDECL MAat3bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2,
                                const BspCurve *curve3, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                                const Point3 *normal, const double *tol, double u[3], BspCurve *arc,
                                double *radius, Point3 *centre);


GK_EXTERN_C_END

#endif /* GEOKERN_FIT_H */
