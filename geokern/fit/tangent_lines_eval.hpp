// The residual functions of the tangent-line fitting routines: for each
// routine, F (or f) and its exact Jacobian (or f') in the curve parameters,
// in the forms the solvers call. Pure apart from the status word each
// function is handed in its user data; no state of their own, so calls from
// several threads are safe.
//
// Notation, for curve i at parameter u_i: P_i the point, T_i = C_i'(u_i),
// A_i = C_i''(u_i), t_i = T_i / |T_i|, e_i = d t_i / d u_i. D is the vector
// between the points, d = D / |D| and g_i = d d / d u_i.
#ifndef GEOKERN_FIT_TANGENT_LINES_EVAL_HPP
#define GEOKERN_FIT_TANGENT_LINES_EVAL_HPP

#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/records.h"
#include "geokern/solve.h"
#include "geokern/status.h"

#include "frame/numeric.hpp"

namespace geokern::detail {

// User data of the two-curve functions. `st` is a word of the routine's
// own; each call stores MASUCC there first and its failure code, if any.
struct LinePairData {
    StatusWord *st;
    const BspCurve *curve1;
    const BspCurve *curve2;
    double cos1;  // cosine of the angle of the first angle condition
    double cos2;  // cosine of the angle of the second (MAulabcabc only)
    double lo[2];
    double hi[2];
    int16_t periodic[2];
};

// User data of the point functions. `st` is the routine's own status word;
// `frac` is the restart fraction the range rule spends across all calls of
// one routine call.
struct LinePointData {
    StatusWord *st;
    const Point3 *q;
    const BspCurve *curve;
    double cos;  // cosine of the adjusted angle (MAulatobc only)
    double lo;
    double hi;
    int16_t periodic;
    double frac;
};

// Point, derivatives and unit tangent of a curve at one parameter.
struct CurveJet {
    Point3 p;
    Point3 T;
    Point3 A;
    double len;  // |T|
    Point3 t;    // unit tangent
    Point3 e;    // its derivative
};

// The derivative of unit(V) when V changes by dv (len = |V|, or -|V| with
// dv = T for a V that changes by -T). len is never zero here.
inline Point3 unit_derivative(StatusWord *st, const Point3 &v, double len, const Point3 &dv) noexcept {
    Point3 r{};
    (void)MAuvc1derivative(st, &v, &len, &dv, &r);
    return r;
}

// The pieces of a jet, each storing MAFAIL when its evaluation fails; a
// first derivative of zero length stores MAZDIV.
inline bool first_derivative(StatusWord *st, const BspCurve *c, double u, CurveJet &j) noexcept {
    if (MAbcu1derivative(st, c, &u, &j.T) == 0) {
        *st = MAFAIL;
        return false;
    }
    j.len = std::sqrt(norm2(j.T));
    if (is_exact_zero(j.len)) {
        *st = MAZDIV;
        return false;
    }
    return true;
}

inline bool second_derivative(StatusWord *st, const BspCurve *c, double u, CurveJet &j) noexcept {
    if (MAbcu2derivative(st, c, &u, &j.A) == 0) {
        *st = MAFAIL;
        return false;
    }
    return true;
}

inline bool curve_point(StatusWord *st, const BspCurve *c, double u, CurveJet &j) noexcept {
    const int16_t geometric = 0;
    double w = 0.0;
    if (MAbcueval(st, c, &geometric, &u, &j.p, &w) == 0) {
        *st = MAFAIL;
        return false;
    }
    return true;
}

// t and e from T, |T| and A.
inline void unit_tangent(StatusWord *st, CurveJet &j) noexcept {
    j.t = scale(j.T, 1.0 / j.len);
    j.e = unit_derivative(st, j.T, j.len, j.A);
}

// A failed evaluation leaves zero residuals and a zero Jacobian, so that a
// solver which does not look at the answer meets a singular system at its
// next step instead of stepping on stale values.
inline int16_t failed_evaluation(double *F, double *J, int count_f, int count_j) noexcept {
    for (int i = 0; i < count_f; ++i) F[i] = 0.0;
    for (int i = 0; i < count_j; ++i) J[i] = 0.0;
    return 0;
}

// Brings x = (u1, u2) into the curves' ranges (a fresh restart fraction per
// call), then both jets: T1, T2, A1, A2, P1, P2, each only after the one
// before succeeded.
inline bool pair_jets(const LinePairData &d, double *x, CurveJet &j1, CurveJet &j2) noexcept {
    StatusWord *st = d.st;
    *st = MASUCC;
    const int32_t count = 2;
    double frac[2] = {0.0, 0.0};
    if (MAuadjust(st, x, &count, d.periodic, d.lo, d.hi, frac, x) == 0) {
        *st = MAFAIL;
        return false;
    }
    if (!first_derivative(st, d.curve1, x[0], j1) || !first_derivative(st, d.curve2, x[1], j2)) return false;
    if (!second_derivative(st, d.curve1, x[0], j1) || !second_derivative(st, d.curve2, x[1], j2)) return false;
    if (!curve_point(st, d.curve1, x[0], j1) || !curve_point(st, d.curve2, x[1], j2)) return false;
    unit_tangent(st, j1);
    unit_tangent(st, j2);
    return true;
}

// The unit chord d = unit(P1 - P2) and its derivatives g1, g2 (dD/du1 = T1,
// dD/du2 = -T2). Coincident points store MAZDIV.
struct UnitChord {
    Point3 d;
    Point3 g1;
    Point3 g2;
};

inline bool unit_chord(StatusWord *st, const CurveJet &j1, const CurveJet &j2, UnitChord &c) noexcept {
    const Point3 D = sub(j1.p, j2.p);
    const double len = std::sqrt(norm2(D));
    if (is_exact_zero(len)) {
        *st = MAZDIV;
        return false;
    }
    c.d = scale(D, 1.0 / len);
    c.g1 = unit_derivative(st, D, len, j1.T);
    c.g2 = unit_derivative(st, D, -len, j2.T);
    return true;
}

// Angle alpha1 with curve 1 and alpha2 with curve 2:
//   F = (t1.d - cos1, t2.d - cos2),
//   J = [[e1.d + t1.g1, t1.g2], [t2.g1, e2.d + t2.g2]].
inline int16_t GK_CDECL ulabcabc_eval(void *user, const int16_t *, const int16_t *, double *x, double *F,
                                      double *J) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    UnitChord c{};
    if (!pair_jets(d, x, a, b) || !unit_chord(d.st, a, b, c)) return failed_evaluation(F, J, 2, 4);
    F[0] = dot(a.t, c.d) - d.cos1;
    F[1] = dot(b.t, c.d) - d.cos2;
    J[0] = dot(a.e, c.d) + dot(a.t, c.g1);
    J[1] = dot(a.t, c.g2);
    J[2] = dot(b.t, c.g1);
    J[3] = dot(b.e, c.d) + dot(b.t, c.g2);
    return 1;
}

// Perpendicular to curve 1, angle with curve 2: F = (t1.d, t2.d - cos1),
// the Jacobian of ulabcabc_eval.
inline int16_t GK_CDECL ulpbcabc_eval(void *user, const int16_t *, const int16_t *, double *x, double *F,
                                      double *J) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    UnitChord c{};
    if (!pair_jets(d, x, a, b) || !unit_chord(d.st, a, b, c)) return failed_evaluation(F, J, 2, 4);
    F[0] = dot(a.t, c.d);
    F[1] = dot(b.t, c.d) - d.cos1;
    J[0] = dot(a.e, c.d) + dot(a.t, c.g1);
    J[1] = dot(a.t, c.g2);
    J[2] = dot(b.t, c.g1);
    J[3] = dot(b.e, c.d) + dot(b.t, c.g2);
    return 1;
}

// Tangent to curve 1, angle with curve 2: F = (|t1 x d|^2, t2.d - cos1),
//   dF1/du1 = 2 (t1 x d).(e1 x d + t1 x g1), dF1/du2 = 2 (t1 x d).(t1 x g2).
inline int16_t GK_CDECL ultbcabc_eval(void *user, const int16_t *, const int16_t *, double *x, double *F,
                                      double *J) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    UnitChord c{};
    if (!pair_jets(d, x, a, b) || !unit_chord(d.st, a, b, c)) return failed_evaluation(F, J, 2, 4);
    const Point3 td = cross(a.t, c.d);
    F[0] = norm2(td);
    F[1] = dot(b.t, c.d) - d.cos1;
    J[0] = 2.0 * dot(td, add(cross(a.e, c.d), cross(a.t, c.g1)));
    J[1] = 2.0 * dot(td, cross(a.t, c.g2));
    J[2] = dot(b.t, c.g1);
    J[3] = dot(b.e, c.d) + dot(b.t, c.g2);
    return 1;
}

// Perpendicular to both curves, D = P2 - P1 not normalised:
//   F = (D.t1, D.t2),
//   J = [[D.e1 - T1.t1, T2.t1], [-T1.t2, D.e2 + T2.t2]];
// the least-squares form, with a zero second-order term.
inline int16_t GK_CDECL ulp2bc_eval(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    if (!pair_jets(d, x, a, b)) {
        if (*flag == 1) (void)failed_evaluation(S, J, 4, 4);
        return failed_evaluation(F, J, 2, 0);
    }
    const Point3 D = sub(b.p, a.p);
    F[0] = dot(D, a.t);
    F[1] = dot(D, b.t);
    if (*flag != 1) return 1;
    J[0] = dot(D, a.e) - dot(a.T, a.t);
    J[1] = dot(b.T, a.t);
    J[2] = -dot(a.T, b.t);
    J[3] = dot(D, b.e) + dot(b.T, b.t);
    for (int i = 0; i < 4; ++i) S[i] = 0.0;
    return 1;
}

// Tangent to both curves, D = P2 - P1: F = (|t1 x t2|^2, |D x t1|^2),
//   dF1/du1 = 2 (t1 x t2).(e1 x t2), dF1/du2 = 2 (t1 x t2).(t1 x e2),
//   dF2/du1 = 2 (D x t1).(D x e1)   (the -T1 x t1 term vanishes),
//   dF2/du2 = 2 (D x t1).(T2 x t1).
inline int16_t GK_CDECL ult2bc_eval(void *user, const int16_t *, const int16_t *, double *x, double *F, double *J) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    if (!pair_jets(d, x, a, b)) return failed_evaluation(F, J, 2, 4);
    const Point3 D = sub(b.p, a.p);
    const Point3 tt = cross(a.t, b.t);
    const Point3 dt = cross(D, a.t);
    F[0] = norm2(tt);
    F[1] = norm2(dt);
    J[0] = 2.0 * dot(tt, cross(a.e, b.t));
    J[1] = 2.0 * dot(tt, cross(a.t, b.e));
    J[2] = 2.0 * dot(dt, cross(D, a.e));
    J[3] = 2.0 * dot(dt, cross(b.T, a.t));
    return 1;
}

// Tangent to curve 1 (t1 perpendicular to t2), perpendicular to curve 2,
// D = P2 - P1: F = (t1.t2, D.t2),
//   J = [[e1.t2, t1.e2], [-T1.t2, T2.t2 + D.e2]].
inline int16_t GK_CDECL ultbcpbc_eval(void *user, const int16_t *, const int16_t *, double *x, double *F,
                                      double *J) {
    const auto &d = *static_cast<const LinePairData *>(user);
    CurveJet a{};
    CurveJet b{};
    if (!pair_jets(d, x, a, b)) return failed_evaluation(F, J, 2, 4);
    const Point3 D = sub(b.p, a.p);
    F[0] = dot(a.t, b.t);
    F[1] = dot(D, b.t);
    J[0] = dot(a.e, b.t);
    J[1] = dot(a.t, b.e);
    J[2] = -dot(a.T, b.t);
    J[3] = dot(b.T, b.t) + dot(D, b.e);
    return 1;
}

// The jet at u (brought into range with the persistent restart fraction;
// a spent fraction stores MAFAIL) and V = Q - P (toward_q) or P - Q with
// its length: a zero tangent stores MAZDIV, a zero V MABADARG.
struct PointChord {
    Point3 v;  // unit(V)
    Point3 g;  // d v / d u
};

inline bool point_jet(LinePointData &d, double *u, bool toward_q, CurveJet &j, PointChord &c) noexcept {
    StatusWord *st = d.st;
    *st = MASUCC;
    const int32_t count = 1;
    if (MAuadjust(st, u, &count, &d.periodic, &d.lo, &d.hi, &d.frac, u) == 0) {
        *st = MAFAIL;
        return false;
    }
    if (!curve_point(st, d.curve, *u, j)) return false;
    if (!first_derivative(st, d.curve, *u, j)) return false;
    if (!second_derivative(st, d.curve, *u, j)) return false;
    const Point3 V = toward_q ? sub(*d.q, j.p) : sub(j.p, *d.q);
    const double len = std::sqrt(norm2(V));
    if (is_exact_zero(len)) {
        *st = MABADARG;
        return false;
    }
    unit_tangent(st, j);
    c.v = scale(V, 1.0 / len);
    // V = Q - P changes by -T, V = P - Q by T.
    c.g = unit_derivative(st, V, toward_q ? -len : len, j.T);
    return true;
}

inline int16_t failed_point(double *f, double *df) noexcept {
    *f = 0.0;
    *df = 0.0;
    return 0;
}

// From Q at an angle with the curve, v = unit(Q - P): f = t.v - cos,
// f' = e.v + t.g.
inline int16_t GK_CDECL ulatobc_eval(void *user, double *u, double *f, double *df) {
    auto &d = *static_cast<LinePointData *>(user);
    CurveJet j{};
    PointChord c{};
    if (!point_jet(d, u, true, j, c)) return failed_point(f, df);
    *f = dot(j.t, c.v) - d.cos;
    *df = dot(j.e, c.v) + dot(j.t, c.g);
    return 1;
}

// From Q perpendicular to the curve, v = unit(P - Q): f = t.v,
// f' = e.v + t.g.
inline int16_t GK_CDECL ulptobc_eval(void *user, double *u, double *f, double *df) {
    auto &d = *static_cast<LinePointData *>(user);
    CurveJet j{};
    PointChord c{};
    if (!point_jet(d, u, false, j, c)) return failed_point(f, df);
    *f = dot(j.t, c.v);
    *df = dot(j.e, c.v) + dot(j.t, c.g);
    return 1;
}

// From Q tangent to the curve, v = unit(P - Q): f = |t x v|^2,
// f' = 2 (t x v).(e x v + t x g).
inline int16_t GK_CDECL ulttobc_eval(void *user, double *u, double *f, double *df) {
    auto &d = *static_cast<LinePointData *>(user);
    CurveJet j{};
    PointChord c{};
    if (!point_jet(d, u, false, j, c)) return failed_point(f, df);
    const Point3 tv = cross(j.t, c.v);
    *f = norm2(tv);
    *df = 2.0 * dot(tv, add(cross(j.e, c.v), cross(j.t, c.g)));
    return 1;
}

}  // namespace geokern::detail

#endif  // GEOKERN_FIT_TANGENT_LINES_EVAL_HPP
