// Circles tangent to two curves (radius given) or three curves (radius
// found), and the arc through the three tangent points: Newton iterations
// on the curve parameters from the projections of the caller's points.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "geokern/fit.h"
#include "geokern/linalg.h"
#include "geokern/solve.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::add;
using geokern::detail::cross;
using geokern::detail::dot;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::norm2;
using geokern::detail::scale;
using geokern::detail::sub;

// Components above this are scaled down by it before products are formed,
// so that cross products, lengths and the Newton coefficients stay finite.
constexpr double kBig = 1.0e10;
// Residual tolerances of the start projections of two and three curves.
constexpr double kPairProjTol = 0.001;
constexpr double kTripleProjTol = 1.0e-5;
// The machine epsilon: in-plane normals and start chords shorter than it,
// and dot products below it, count as zero in the three-curve iteration.
constexpr double kTiny = 2.220446049250313e-16;
// Pass limits of the two- and three-curve iterations.
constexpr int kPairPasses = 31;
constexpr int kTriplePasses = 35;
// The step both parameters take when the two-curve system is singular.
constexpr double kSingularNudge = 0.01;

const int16_t kGeometric = 0;

double max_abs(const Point3 &v) noexcept { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

// |v|, formed from v / 1e10 when a component exceeds 1e10.
double guarded_length(const Point3 &v) noexcept {
    if (max_abs(v) > kBig) return kBig * std::sqrt(norm2(scale(v, 1.0 / kBig)));
    return std::sqrt(norm2(v));
}

// The operand as used in a cross product: divided by 1e10 when a component
// exceeds 1e10 (only directions are taken from these products).
Point3 cross_operand(const Point3 &v) noexcept { return max_abs(v) > kBig ? scale(v, 1.0 / kBig) : v; }

// The offset direction of a curve in the plane with normal n, and its
// derivative: with t = n x C'(u) and w = n x C''(u) = dt/du,
//     dir = t / |t|,   ddir = (w |t| - t k) / |t|^2,   k = (t . w) / |t|.
// C' and C'' are divided together by 1e10 when either has a component above
// 1e10, which leaves both quantities unchanged.
struct Offset {
    Point3 dir;
    Point3 ddir;
    double len;  // |t| of the (possibly scaled) t
};

Offset offset_of(const Point3 &n, const Point3 &d1, const Point3 &d2) noexcept {
    const double s = (max_abs(d1) > kBig || max_abs(d2) > kBig) ? 1.0 / kBig : 1.0;
    const Point3 nn = cross_operand(n);
    const Point3 t = cross(nn, scale(d1, s));
    const Point3 w = cross(nn, scale(d2, s));
    Offset o{};
    o.len = guarded_length(t);
    if (is_exact_zero(o.len)) return o;
    const double k = dot(t, w) / o.len;
    o.dir = scale(t, 1.0 / o.len);
    o.ddir = scale(sub(scale(w, o.len), scale(t, k)), 1.0 / (o.len * o.len));
    return o;
}

// Keeps a parameter in [0, 1] before its increment is applied: a step
// beyond 1 goes halfway to 1 instead, one below 0 halfway to 0.
void bounded_step(double &u, double &d) noexcept {
    if (u + d > 1.0) {
        u = (u + 1.0) / 2.0;
        d = 0.0;
    } else if (u + d < 0.0) {
        u = u / 2.0;
        d = 0.0;
    }
    u = u + d;
}

// +1 when the in-plane normal points toward the other foot point.
double side_pair(const Point3 &dir_t, const Point3 &toward) noexcept { return dot(dir_t, toward) < 0.0 ? -1.0 : 1.0; }
double side_triple(const Point3 &t, const Point3 &toward) noexcept { return dot(t, toward) >= kTiny ? 1.0 : -1.0; }

// The unit vector from a toward b; false when shorter than `floor`
// (exactly zero: floor 0 with a strict test).
bool toward(const Point3 &a, const Point3 &b, double floor, Point3 &u) noexcept {
    const Point3 d = sub(b, a);
    const double l = guarded_length(d);
    if (floor == 0.0 ? is_exact_zero(l) : !(l >= floor)) return false;
    u = scale(d, 1.0 / l);
    return true;
}

// The curve's point, first and second derivatives at u, on the routine's
// word (each callee traces its own failure).
struct Jet {
    Point3 p;
    Point3 d1;
    Point3 d2;
};

bool derivatives(StatusWord *st, const BspCurve *c, double u, Jet &j) noexcept {
    return MAbcu1derivative(st, c, &u, &j.d1) != 0 && MAbcu2derivative(st, c, &u, &j.d2) != 0;
}

bool point_at(StatusWord *st, const BspCurve *c, double u, Point3 &p) noexcept {
    double w = 0.0;
    return MAbcueval(st, c, &kGeometric, &u, &p, &w) != 0;
}

// The 3x3 rotation of M applied to v (M has no translation).
Point3 rotate(const double *M, const Point3 &v) noexcept {
    return {M[0] * v.x + M[1] * v.y + M[2] * v.z, M[4] * v.x + M[5] * v.y + M[6] * v.z,
            M[8] * v.x + M[9] * v.y + M[10] * v.z};
}

bool within(const Point3 &v, double tol) noexcept {
    return std::fabs(v.x) <= tol && std::fabs(v.y) <= tol && std::fabs(v.z) <= tol;
}

// The three-curve iteration in the frame where the circle's plane is
// z = 0. The caller's curves are evaluated where they are and their points
// and derivatives rotated by M, which is the same as rotating the curves
// themselves but leaves them untouched.
struct Triple {
    const BspCurve *c[3];
    const double *M;
};

bool rotated_jet(StatusWord *st, const Triple &t, int i, double u, Jet &j) noexcept {
    Jet w{};
    if (!derivatives(st, t.c[i], u, w) || !point_at(st, t.c[i], u, w.p)) return false;
    j.p = rotate(t.M, w.p);
    j.d1 = rotate(t.M, w.d1);
    j.d2 = rotate(t.M, w.d2);
    return true;
}

// 2 D . dD over the components of a mismatch function: x alone, or y and z.
double row_x(const Point3 &D, const Point3 &dD) noexcept { return 2.0 * D.x * dD.x; }
double row_yz(const Point3 &D, const Point3 &dD) noexcept { return 2.0 * (D.y * dD.y + D.z * dD.z); }

// Outcome of the three-curve iteration, in the rotated frame.
struct Circle3 {
    double u[3];
    double r;
    Point3 centre;
};

// Own flag of the iteration; its codes stand in the routine's word.
bool solve_triple(Frame &f, const Triple &t, const Point3 *const pts[3], double tol, Circle3 &out) noexcept {
    StatusWord *st = f.word();
    const Point3 z{0.0, 0.0, 1.0};
    double u[3] = {};
    Point3 feet[3] = {};
    Point3 local_pts[3] = {};
    for (int i = 0; i < 3; ++i) {
        Point3 foot{};
        if (MAptbcproj(st, pts[i], t.c[i], &kTripleProjTol, &foot, &u[i]) == 0) return false;
        feet[i] = rotate(t.M, foot);
        local_pts[i] = rotate(t.M, *pts[i]);
    }
    double s1 = 1.0, s2a = 1.0, s2b = 1.0, s3 = 1.0;
    double r = 0.0;
    for (int pass = 0; pass < kTriplePasses; ++pass) {
        Jet j[3];
        Offset o[3];
        for (int i = 0; i < 3; ++i) {
            if (!rotated_jet(st, t, i, u[i], j[i])) return false;
            o[i] = offset_of(z, j[i].d1, j[i].d2);
            if (!(o[i].len >= kTiny)) {
                f.set(MAFAIL);
                return false;
            }
        }
        if (pass == 0) {
            Point3 d12{}, d21{}, d23{}, d32{};
            if (!toward(feet[0], feet[1], kTiny, d12) || !toward(feet[1], feet[0], kTiny, d21) ||
                !toward(feet[1], feet[2], kTiny, d23) || !toward(feet[2], feet[1], kTiny, d32)) {
                f.set(MAFAIL);
                return false;
            }
            s1 = side_triple(o[0].dir, d12);
            s2a = side_triple(o[1].dir, d21);
            s2b = side_triple(o[1].dir, d23);
            s3 = side_triple(o[2].dir, d32);
            const Point3 centroid = scale(add(add(local_pts[0], local_pts[1]), local_pts[2]), 1.0 / 3.0);
            r = guarded_length(sub(local_pts[0], centroid));
        }
        const Point3 c1 = add(j[0].p, scale(o[0].dir, s1 * r));
        const Point3 c2a = add(j[1].p, scale(o[1].dir, s2a * r));
        const Point3 c2b = add(j[1].p, scale(o[1].dir, s2b * r));
        const Point3 c3 = add(j[2].p, scale(o[2].dir, s3 * r));
        const Point3 Da = sub(c1, c2a);
        const Point3 Db = sub(c3, c2b);
        if (within(Da, tol) && within(Db, tol)) {
            // Curve 2 offset toward curve 1 and toward curve 3 on opposite
            // sides gives two circles, each tangent to two curves only; the
            // answer stands only when both centres of curve 2 agree.
            if (!within(sub(c2a, c2b), tol)) {
                f.set(MAFAIL);
                return false;
            }
            for (int i = 0; i < 3; ++i) out.u[i] = u[i];
            out.r = r;
            out.centre = c1;
            return true;
        }
        // Newton on Dax^2, Day^2 + Daz^2, Dbx^2, Dby^2 + Dbz^2 in
        // (u1, u2, u3, r); each row 2 D . dD over its components.
        const Point3 a1 = add(j[0].d1, scale(o[0].ddir, s1 * r));
        const Point3 a2 = scale(add(j[1].d1, scale(o[1].ddir, s2a * r)), -1.0);
        const Point3 ar = sub(scale(o[0].dir, s1), scale(o[1].dir, s2a));
        const Point3 b2 = scale(add(j[1].d1, scale(o[1].ddir, s2b * r)), -1.0);
        const Point3 b3 = add(j[2].d1, scale(o[2].ddir, s3 * r));
        const Point3 br = sub(scale(o[2].dir, s3), scale(o[1].dir, s2b));
        const double A[16] = {row_x(Da, a1),  row_x(Da, a2),  0.0,           row_x(Da, ar),
                              row_yz(Da, a1), row_yz(Da, a2), 0.0,           row_yz(Da, ar),
                              0.0,            row_x(Db, b2),  row_x(Db, b3), row_x(Db, br),
                              0.0,            row_yz(Db, b2), row_yz(Db, b3), row_yz(Db, br)};
        const double B[4] = {-(Da.x * Da.x), -(Da.y * Da.y + Da.z * Da.z), -(Db.x * Db.x),
                             -(Db.y * Db.y + Db.z * Db.z)};
        double X[4] = {};
        double W[20] = {};
        const int16_t four = 4;
        const int16_t one = 1;
        if (MAgauss(st, &four, &one, A, B, X, W) == 0) {
            // A singular but consistent system still gives a step.
            if (f.code() != MAINVALID) return false;
            f.reset();
        }
        for (int i = 0; i < 3; ++i) bounded_step(u[i], X[i]);
        r = r + X[3];
    }
    f.set(MAFAIL);
    return false;
}

}  // namespace

extern "C" {

// The circle of radius r in the plane with normal n tangent to C1 and C2:
// with ti = n x Ci'(ui) and the offset centres ci = Ci(ui) + si r ti / |ti|
// (si: the side toward the other curve's start foot), Newton steps on
// Dx^2 and Dy^2 + Dz^2 of D = c1 - c2 until every |D component| is at most
// the kernel's zero length.
int16_t MAct2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const Point3 *p1, const Point3 *p2,
                const double *radius, const Point3 *normal, const int32_t *reserved, double u[2],
                BspCurve *circle) {
    Frame f(st);
    (void)reserved;
    const double r = *radius;
    const Point3 n = *normal;
    Point3 q1{};
    Point3 q2{};
    double u1 = 0.0;
    double u2 = 0.0;
    if (MAptbcproj(f.word(), p1, curve1, &kPairProjTol, &q1, &u1) == 0) return f.own_flag(false);
    if (MAptbcproj(f.word(), p2, curve2, &kPairProjTol, &q2, &u2) == 0) return f.own_flag(false);
    const double zero_length = BSgetpars()->zero_length;
    double d1 = 0.0;
    double d2 = 0.0;
    double s1 = 1.0;
    double s2 = 1.0;
    for (int pass = 0; pass < kPairPasses; ++pass) {
        Jet j1{};
        Jet j2{};
        if (!derivatives(f.word(), curve1, u1, j1) || !derivatives(f.word(), curve2, u2, j2)) return f.own_flag(false);
        const Offset o1 = offset_of(n, j1.d1, j1.d2);
        const Offset o2 = offset_of(n, j2.d1, j2.d2);
        if (is_exact_zero(o1.len) || is_exact_zero(o2.len)) return f.set(MAFAIL).own_flag(false);
        if (pass == 0) {
            Point3 d12{};
            Point3 d21{};
            if (!toward(q1, q2, 0.0, d12) || !toward(q2, q1, 0.0, d21)) return f.set(MAFAIL).own_flag(false);
            s1 = side_pair(o1.dir, d12);
            s2 = side_pair(o2.dir, d21);
        }
        const Point3 X1 = add(j1.d1, scale(o1.ddir, s1 * r));
        const Point3 X2 = scale(add(j2.d1, scale(o2.ddir, s2 * r)), -1.0);
        if (!point_at(f.word(), curve1, u1, j1.p) || !point_at(f.word(), curve2, u2, j2.p)) return f.own_flag(false);
        const Point3 c1 = add(j1.p, scale(o1.dir, s1 * r));
        const Point3 D = sub(c1, add(j2.p, scale(o2.dir, s2 * r)));
        if (within(D, zero_length)) {
            StatusWord local = MASUCC;
            (void)MAcrrcconstr(&local, &r, &c1, &n, circle);
            u[0] = u1;
            u[1] = u2;
            f.set(MASUCC);
            return f.own_flag(true);
        }
        double a11 = 2.0 * D.x * X1.x;
        double a12 = 2.0 * D.x * X2.x;
        double a21 = 2.0 * (D.y * X1.y + D.z * X1.z);
        double a22 = 2.0 * (D.y * X2.y + D.z * X2.z);
        double b1 = D.x * D.x;
        double b2 = D.y * D.y + D.z * D.z;
        const double biggest = std::fmax(std::fmax(std::fmax(std::fabs(a11), std::fabs(a12)),
                                                   std::fmax(std::fabs(a21), std::fabs(a22))),
                                         std::fmax(std::fabs(b1), std::fabs(b2)));
        if (biggest > kBig) {
            a11 /= kBig;
            a12 /= kBig;
            a21 /= kBig;
            a22 /= kBig;
            b1 /= kBig;
            b2 /= kBig;
        }
        const double det = a11 * a22 - a12 * a21;
        if (is_exact_zero(det)) {
            // No Newton step: nudge both parameters and repeat the last one.
            u1 += kSingularNudge;
            u2 += kSingularNudge;
        } else {
            d1 = (b2 * a12 - b1 * a22) / det;
            d2 = (b1 * a21 - a11 * b2) / det;
        }
        bounded_step(u1, d1);
        bounded_step(u2, d2);
    }
    return f.set(MAFAIL).own_flag(false);
}

// The circle in the plane with normal n tangent to C1, C2 and C3 near the
// feet of P1, P2, P3, its radius found with the tangent points. In the frame
// that turns n onto +z: the offset centres c1, c2 (twice, toward curve 1 and
// toward curve 3) and c3 must meet, Da = c1 - c2a = 0 and Db = c3 - c2b = 0,
// solved by Newton steps in (u1, u2, u3, r) until every component is at
// most *tol.
int16_t MAct3bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const BspCurve *curve3,
                const Point3 *p1, const Point3 *p2, const Point3 *p3, const Point3 *normal, const double *tol,
                double u[3], BspCurve *circle, double *radius, Point3 *centre) {
    Frame f(st);
    double M[16];
    if (MAzrotmx(f.word(), normal, M) == 0) return f.own_flag(false);
    const Triple t{{curve1, curve2, curve3}, M};
    const Point3 *const pts[3] = {p1, p2, p3};
    Circle3 c{};
    if (!solve_triple(f, t, pts, *tol, c)) return f.own_flag(false);

    // The radius of a circle whose offsets all point away from the curves'
    // chosen sides comes out negative; the circle is the one of |r|.
    const double r = std::fabs(c.r);
    const Point3 z{0.0, 0.0, 1.0};
    StatusWord local = MASUCC;
    (void)MAcrrcconstr(&local, &r, &c.centre, &z, circle);
    // Back to world coordinates with the transpose of M.
    double Mt[16];
    const int16_t four = 4;
    (void)MAtrnmx(&local, &four, M, Mt);
    const int32_t count = circle->pole_count;
    (void)MArptsxform(&local, &count, &circle->is_rational, circle->weights, Mt, circle->poles, circle->poles);
    for (int i = 0; i < 3; ++i) u[i] = c.u[i];
    *radius = r;
    *centre = rotate(Mt, c.centre);
    f.set(MASUCC);
    return f.own_flag(true);
}

// The arc of the MAct3bc circle from the first tangent point through the
// second to the third.
int16_t MAat3bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const BspCurve *curve3,
                const Point3 *p1, const Point3 *p2, const Point3 *p3, const Point3 *normal, const double *tol,
                double u[3], BspCurve *arc, double *radius, Point3 *centre) {
    Frame f(st);
    Point3 poles[GK_CIRCLE_CURVE_POLES];
    double knots[GK_CIRCLE_CURVE_KNOTS];
    double weights[GK_CIRCLE_CURVE_POLES];
    BspCurve circle{};
    circle.poles = poles;
    circle.knots = knots;
    circle.weights = weights;
    if (MAct3bc(f.word(), curve1, curve2, curve3, p1, p2, p3, normal, tol, u, &circle, radius, centre) == 0) {
        return f.exactly_success();
    }
    const BspCurve *curves[3] = {curve1, curve2, curve3};
    Point3 pts[3];
    for (int i = 0; i < 3; ++i) {
        if (!point_at(f.word(), curves[i], u[i], pts[i])) return f.exactly_success();
    }
    (void)MAar3ptconstr(f.word(), pts, arc);
    return f.exactly_success();
}

}  // extern "C"
