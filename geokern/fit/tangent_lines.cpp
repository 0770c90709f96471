// Line segments tangent to, perpendicular to or at an angle with one or two
// curves: Newton iterations on the curve parameters from the caller's start
// values, wrapped in one schedule of tolerances.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/elem.h"
#include "geokern/fit.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

#include "bspline/curve_detail.hpp"
#include "fit/tangent_lines_eval.hpp"
#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::curve_header_ok;
using geokern::detail::dot;
using geokern::detail::Frame;
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::LinePairData;
using geokern::detail::LinePointData;
using geokern::detail::sub;
using geokern::detail::u_max_of;
using geokern::detail::u_min_of;
using geokern::detail::ulabcabc_eval;
using geokern::detail::ulatobc_eval;
using geokern::detail::ulp2bc_eval;
using geokern::detail::ulpbcabc_eval;
using geokern::detail::ulptobc_eval;
using geokern::detail::ult2bc_eval;
using geokern::detail::ultbcabc_eval;
using geokern::detail::ultbcpbc_eval;
using geokern::detail::ulttobc_eval;

// Tolerance below which a curve's closing tangents count as parallel, so
// that its parameter wraps around.
constexpr double kCyclicTol = 1e-6;
// The schedule: a first tolerance, grown tenfold while nothing converges
// and shrunk tenfold while refinements still converge, inside (floor,
// ceiling). Ending with 1000 stops the schedule and keeps the last success.
constexpr double kFirstTol = 1e-8;
constexpr double kTolFloor = 1e-13;
constexpr double kTolCeiling = 1e-3;
constexpr double kTolFactor = 10.0;
constexpr double kTolStop = 1000.0;
// Newton steps of the first solve and of each refinement.
constexpr int16_t kFirstLimit = 50;
constexpr int16_t kRefineLimit = 10;
// The step tolerance of the least-squares member, refined with its residual
// tolerance.
constexpr double kFirstStepTol = 1e-10;

const int16_t kGeometric = 0;
const int16_t kTwo = 2;

// Both curve records usable before any knot is read.
bool headers_ok(const BspCurve *c1, const BspCurve *c2) noexcept {
    return curve_header_ok(*c1) && (c2 == nullptr || curve_header_ok(*c2));
}

// The angle rule: of alpha and pi - alpha, the one whose cosine has the
// sign of t.D0 (alpha itself when the dot product is zero or alpha is a
// right angle). Its cosine through MAcos on the routine's word.
double rule_cosine(Frame &f, double alpha, double dot_t_d0) noexcept {
    const bool flip = (alpha < kHalfPi && dot_t_d0 < 0.0) || (alpha > kHalfPi && dot_t_d0 > 0.0);
    const double chosen = flip ? kPi - alpha : alpha;
    return MAcos(f.word(), &chosen);
}

// The unit start chord D0 = unit(from - to); false for coincident points.
bool start_chord(const Point3 &from, const Point3 &to, Point3 &d0) noexcept {
    StatusWord local = MASUCC;
    const Point3 D = sub(from, to);
    return MAunitvc(&local, &D, &d0) != 0;
}

bool geometric_point(const BspCurve *c, double u, Point3 &p) noexcept {
    StatusWord local = MASUCC;
    double w = 0.0;
    return MAbcueval(&local, c, &kGeometric, &u, &p, &w) != 0;
}

// Outcome of a schedule: whether some solve converged, the status of the
// last solver call, and the parameters (the last success, else the start).
struct Outcome {
    bool solved = false;
    StatusWord last = MASUCC;
    double x[2] = {0.0, 0.0};
};

// The schedule around one solver: `attempt(local, x)` runs it once from
// o.x with the current tolerance and limit, its answer in x (N parameters).
// A success keeps x, shrinks `tol` (and, through `tighten`, any tolerance
// refined with it) and sets the refinement limit; before the first success
// the tolerance grows; a failure after one stops the schedule.
template <int N, class Limit, class Attempt, class Tighten>
void run_schedule(Outcome &o, double &tol, Limit &limit, Attempt attempt, Tighten tighten) noexcept {
    while (kTolFloor < tol && tol < kTolCeiling) {
        StatusWord local = MASUCC;
        double x[N];
        for (int i = 0; i < N; ++i) x[i] = o.x[i];
        if (attempt(local, x)) {
            o.solved = true;
            for (int i = 0; i < N; ++i) o.x[i] = x[i];
            tighten();
            tol = tol / kTolFactor;
            limit = kRefineLimit;
        } else if (!o.solved) {
            tol = tol * kTolFactor;
        } else {
            tol = kTolStop;
        }
        o.last = local;
    }
}

// MAnewton (2 x 2) under the schedule.
Outcome solve_pair(SolverSystemFn fn, LinePairData &data, double u1, double u2) noexcept {
    Outcome o;
    o.x[0] = u1;
    o.x[1] = u2;
    double tol = kFirstTol;
    int16_t limit = kFirstLimit;
    double F[2] = {};
    double J[4] = {};
    double W[6] = {};
    run_schedule<2>(
        o, tol, limit,
        [&](StatusWord &local, double *x) {
            return MAnewton(&local, &kTwo, &kTwo, o.x, &tol, &limit, fn, F, J, &data, W, x) != 0;
        },
        [] {});
    return o;
}

// MAqnewton (2 residuals, 2 unknowns) under the schedule, run on the
// residual tolerance; a success also refines the step tolerance.
Outcome solve_pair_lsq(LinePairData &data, double u1, double u2) noexcept {
    Outcome o;
    o.x[0] = u1;
    o.x[1] = u2;
    double tol[2] = {kFirstStepTol, kFirstTol};
    int32_t limit = kFirstLimit;
    run_schedule<2>(
        o, tol[1], limit,
        [&](StatusWord &local, double *x) {
            return MAqnewton(&local, &kTwo, &kTwo, o.x, data.lo, data.hi, data.periodic, tol, &limit, ulp2bc_eval,
                             &data, x) != 0;
        },
        [&] { tol[0] = tol[0] / kTolFactor; });
    return o;
}

// MAnewraphson under the schedule (a step tolerance).
Outcome solve_point(SolverDerivFn fn, LinePointData &data, double u) noexcept {
    Outcome o;
    o.x[0] = u;
    double tol = kFirstTol;
    int32_t limit = kFirstLimit;
    run_schedule<1>(
        o, tol, limit,
        [&](StatusWord &local, double *x) { return MAnewraphson(&local, o.x, &tol, &limit, &data, fn, x) != 0; },
        [] {});
    return o;
}

// The user data of the two-curve members, with the cyclic flags from
// MAbccyclic on the routine's word; false (its code standing) when one of
// them fails.
bool pair_data(Frame &f, const BspCurve *c1, const BspCurve *c2, StatusWord *eval_word, LinePairData &d) noexcept {
    int16_t cyc1 = 0;
    int16_t cyc2 = 0;
    if (MAbccyclic(f.word(), c1, &kCyclicTol, &cyc1) == 0) return false;
    if (MAbccyclic(f.word(), c2, &kCyclicTol, &cyc2) == 0) return false;
    d.st = eval_word;
    d.curve1 = c1;
    d.curve2 = c2;
    d.lo[0] = u_min_of(*c1);
    d.lo[1] = u_min_of(*c2);
    d.hi[0] = u_max_of(*c1);
    d.hi[1] = u_max_of(*c2);
    d.periodic[0] = cyc1;
    d.periodic[1] = cyc2;
    return true;
}

// Writes the parameters (always, or only when solved), then either the
// failure code of an unsolved schedule or the segment P1 -> P2 between the
// solved points.
int16_t finish_pair(Frame &f, const LinePairData &d, const Outcome &o, bool always_write, double *u1, double *u2,
                    BspCurve *seg) noexcept {
    if (always_write) {
        *u1 = o.x[0];
        *u2 = o.x[1];
    }
    if (!o.solved) return f.set(o.last == MAFAIL ? MANOSOLN : MAFAIL).exactly_success();
    Point3 p1{};
    Point3 p2{};
    // A solution whose points cannot be evaluated is no solution: the
    // members that write their parameters only when solved leave them.
    if (!geometric_point(d.curve1, o.x[0], p1) || !geometric_point(d.curve2, o.x[1], p2)) {
        return f.set(MAFAIL).exactly_success();
    }
    *u1 = o.x[0];
    *u2 = o.x[1];
    (void)MA2pttobc(f.word(), &p1, &p2, seg);
    return f.exactly_success();
}

// The one-point members after their start checks: the schedule, then the
// parameter (always written) and, when solved, the segment Q -> P, built on
// a private word so that the routine's word keeps what the last evaluation
// left there. `unsolved` maps the last solver status to the routine's code;
// 0 keeps the code the last evaluation stored.
int16_t solve_and_finish_point(Frame &f, SolverDerivFn fn, LinePointData &data, double u0, double *u_out,
                               BspCurve *seg, StatusWord (*unsolved)(StatusWord)) noexcept {
    const Outcome o = solve_point(fn, data, u0);
    *u_out = o.x[0];
    if (!o.solved) {
        const StatusWord code = unsolved(o.last);
        if (code != 0) f.set(code);
        return f.exactly_success();
    }
    Point3 p{};
    if (!geometric_point(data.curve, o.x[0], p)) return f.set(MAFAIL).exactly_success();
    StatusWord local = MASUCC;
    const Point3 q = *data.q;
    (void)MA2pttobc(&local, &q, &p, seg);
    return f.exactly_success();
}

// Iteration limit: no solution; anything else: no usable derivative.
StatusWord unsolved_nosoln_or_zdiv(StatusWord last) noexcept { return last == MAFAIL ? MANOSOLN : MAZDIV; }

// As above, except that a failed evaluation keeps its own code.
StatusWord unsolved_perpendicular(StatusWord last) noexcept {
    if (last == MAFAIL) return MANOSOLN;
    if (last == MANOSOLN) return MAZDIV;
    return 0;
}

// The point members' user data; the cyclic flag from MAbccyclic on the
// routine's word.
bool point_data(Frame &f, const BspCurve *c, const Point3 *q, LinePointData &d) noexcept {
    int16_t cyc = 0;
    if (MAbccyclic(f.word(), c, &kCyclicTol, &cyc) == 0) return false;
    d.st = f.word();
    d.q = q;
    d.curve = c;
    d.cos = 0.0;
    d.lo = u_min_of(*c);
    d.hi = u_max_of(*c);
    d.periodic = cyc;
    d.frac = 0.0;
    return true;
}

// The start checks of MAulpbcabc and MAultbcabc: P1 at u1, P2 and t2 at u2,
// the cyclic flags, the unit start chord and the angle rule on alpha2.
int16_t angle_at_second(Frame &f, SolverSystemFn fn, const BspCurve *c1, const BspCurve *c2, const double *u1,
                        const double *u2, const double *alpha2, double *u1_out, double *u2_out, BspCurve *seg) {
    if (!headers_ok(c1, c2)) return f.set(MABADARG).exactly_success();
    Point3 p1{};
    double w = 0.0;
    if (MAbcueval(f.word(), c1, &kGeometric, u1, &p1, &w) == 0) return f.exactly_success();
    Point3 p2{};
    Point3 t2{};
    if (MAuvctnbc(f.word(), c2, u2, &p2, &t2) == 0) return f.exactly_success();
    StatusWord eval_word = MASUCC;
    LinePairData d{};
    if (!pair_data(f, c1, c2, &eval_word, d)) return f.exactly_success();
    Point3 d0{};
    if (!start_chord(p1, p2, d0)) return f.set(MAZDIV).exactly_success();
    d.cos1 = rule_cosine(f, *alpha2, dot(t2, d0));
    if (!f.succeeded()) return f.exactly_success();
    const Outcome o = solve_pair(fn, d, *u1, *u2);
    return finish_pair(f, d, o, false, u1_out, u2_out, seg);
}

// The start checks of the members with no angle: the cyclic flags only.
int16_t no_angle_pair(Frame &f, SolverSystemFn fn, const BspCurve *c1, const BspCurve *c2, const double *u1,
                      const double *u2, bool always_write, double *u1_out, double *u2_out, BspCurve *seg) {
    if (!headers_ok(c1, c2)) return f.set(MABADARG).exactly_success();
    StatusWord eval_word = MASUCC;
    LinePairData d{};
    if (!pair_data(f, c1, c2, &eval_word, d)) return f.exactly_success();
    const Outcome o = fn != nullptr ? solve_pair(fn, d, *u1, *u2) : solve_pair_lsq(d, *u1, *u2);
    return finish_pair(f, d, o, always_write, u1_out, u2_out, seg);
}

}  // namespace

extern "C" {

// Segment P1 -> P2 between C1(u1) and C2(u2) making the angle alpha1 with
// the tangent of curve 1 and alpha2 with that of curve 2: t_i.d = cos(alpha_i)
// with d = unit(P1 - P2), each alpha taken as alpha or pi - alpha to agree
// with the start chord.
int16_t MAulabcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                   const double *u2, const double *alpha1, const double *alpha2, double *u1_out, double *u2_out,
                   BspCurve *seg) {
    Frame f(st);
    if (!headers_ok(curve1, curve2)) return f.set(MABADARG).exactly_success();
    Point3 p1{};
    Point3 t1{};
    Point3 p2{};
    Point3 t2{};
    if (MAuvctnbc(f.word(), curve1, u1, &p1, &t1) == 0) return f.exactly_success();
    if (MAuvctnbc(f.word(), curve2, u2, &p2, &t2) == 0) return f.exactly_success();
    StatusWord eval_word = MASUCC;
    LinePairData d{};
    if (!pair_data(f, curve1, curve2, &eval_word, d)) return f.exactly_success();
    Point3 d0{};
    if (!start_chord(p1, p2, d0)) return f.set(MAZDIV).exactly_success();
    d.cos1 = rule_cosine(f, *alpha1, dot(t1, d0));
    if (!f.succeeded()) return f.exactly_success();
    d.cos2 = rule_cosine(f, *alpha2, dot(t2, d0));
    if (!f.succeeded()) return f.exactly_success();
    const Outcome o = solve_pair(ulabcabc_eval, d, *u1, *u2);
    return finish_pair(f, d, o, true, u1_out, u2_out, seg);
}

// Perpendicular to curve 1 and at alpha2 with curve 2: t1.d = 0,
// t2.d = cos(alpha2), d = unit(P1 - P2).
int16_t MAulpbcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                   const double *u2, const double *alpha2, double *u1_out, double *u2_out, BspCurve *seg) {
    Frame f(st);
    return angle_at_second(f, ulpbcabc_eval, curve1, curve2, u1, u2, alpha2, u1_out, u2_out, seg);
}

// Tangent to curve 1 and at alpha2 with curve 2: |t1 x d|^2 = 0,
// t2.d = cos(alpha2), d = unit(P1 - P2).
int16_t MAultbcabc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                   const double *u2, const double *alpha2, double *u1_out, double *u2_out, BspCurve *seg) {
    Frame f(st);
    return angle_at_second(f, ultbcabc_eval, curve1, curve2, u1, u2, alpha2, u1_out, u2_out, seg);
}

// The common perpendicular: D.t1 = D.t2 = 0 with D = P2 - P1, by bounded
// least squares.
int16_t MAulp2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                 const double *u2, double *u1_out, double *u2_out, BspCurve *seg) {
    Frame f(st);
    return no_angle_pair(f, nullptr, curve1, curve2, u1, u2, true, u1_out, u2_out, seg);
}

// The common tangent: |t1 x t2|^2 = |D x t1|^2 = 0 with D = P2 - P1.
int16_t MAult2bc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                 const double *u2, double *u1_out, double *u2_out, BspCurve *seg) {
    Frame f(st);
    return no_angle_pair(f, ult2bc_eval, curve1, curve2, u1, u2, true, u1_out, u2_out, seg);
}

// Tangent to curve 1, perpendicular to curve 2: t1.t2 = D.t2 = 0 with
// D = P2 - P1 (tangent to curve 1 when both curves lie in one plane).
int16_t MAultbcpbc(StatusWord *st, const BspCurve *curve1, const BspCurve *curve2, const double *u1,
                   const double *u2, double *u1_out, double *u2_out, BspCurve *seg) {
    Frame f(st);
    return no_angle_pair(f, ultbcpbc_eval, curve1, curve2, u1, u2, false, u1_out, u2_out, seg);
}

// From Q at alpha with the curve's tangent: t.v = cos(alpha), v =
// unit(Q - P), alpha or pi - alpha as the start chord agrees.
int16_t MAulatobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u, const double *alpha,
                  double *u_out, BspCurve *seg) {
    Frame f(st);
    if (!headers_ok(curve, nullptr)) return f.set(MABADARG).exactly_success();
    LinePointData d{};
    if (!point_data(f, curve, q, d)) return f.exactly_success();
    Point3 p{};
    Point3 t{};
    if (MAuvctnbc(f.word(), curve, u, &p, &t) == 0) return f.exactly_success();
    Point3 d0{};
    if (!start_chord(*q, p, d0)) return f.set(MAZDIV).exactly_success();
    d.cos = rule_cosine(f, *alpha, dot(t, d0));
    if (!f.succeeded()) return f.exactly_success();
    return solve_and_finish_point(f, ulatobc_eval, d, *u, u_out, seg, unsolved_nosoln_or_zdiv);
}

// From Q perpendicular to the curve: t.v = 0 with v = unit(P - Q). A
// polyline is answered on the segment that holds the start parameter.
int16_t MAulptobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u, double *u_out,
                  BspCurve *seg) {
    Frame f(st);
    if (!headers_ok(curve, nullptr)) return f.set(MABADARG).exactly_success();
    if (curve->order == 2 && curve->is_rational == 0) {
        const double u0 = *u;
        *u_out = u0;
        int32_t j = 0;
        double frac = 0.0;
        if (MAutoparms(f.word(), curve, &u0, &j, &frac) == 0) return f.set(MAFAIL).exactly_success();
        // Below u_min or above u_max of an unclamped knot vector the knot
        // interval has no segment of the curve.
        if (j < 1 || j > curve->pole_count - 1) return f.set(MAFAIL).exactly_success();
        Point3 a = curve->poles[j];
        Point3 b = curve->poles[j - 1];
        const LineRec line{&a, &b};
        (void)MAlptols(f.word(), &line, q, seg);
        return f.exactly_success();
    }
    LinePointData d{};
    if (!point_data(f, curve, q, d)) return f.exactly_success();
    return solve_and_finish_point(f, ulptobc_eval, d, *u, u_out, seg, unsolved_perpendicular);
}

// From Q tangent to the curve: |t x v|^2 = 0 with v = unit(P - Q).
int16_t MAulttobc(StatusWord *st, const BspCurve *curve, const Point3 *q, const double *u, double *u_out,
                  BspCurve *seg) {
    Frame f(st);
    if (!headers_ok(curve, nullptr)) return f.set(MABADARG).exactly_success();
    LinePointData d{};
    if (!point_data(f, curve, q, d)) return f.exactly_success();
    return solve_and_finish_point(f, ulttobc_eval, d, *u, u_out, seg, unsolved_nosoln_or_zdiv);
}

}  // extern "C"
