// Projections onto conics: the points of an ellipse, circle or arc nearest
// to a point, and the extrema of the distance between a line and an ellipse
// or arc. Ellipses are solved exactly through quartics, circles in closed
// form; arcs keep the whole conic's candidates that lie on their sweep.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/conic.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kTwoPi;

// |X Y| (scaled coordinates) at or below which the point counts as lying on
// a symmetry axis of the ellipse, where the normal-foot quartic degenerates.
constexpr double kOnAxisTol = 1e-15;
// Relative difference of the semi-axes below which an ellipse is a circle:
// a few units in the last place, where the quartic has a double root pair.
constexpr double kCircleRelTol = 1e-14;
// Leading quartic coefficient of the line-ellipse extremum search below
// which the degree drops (the unit-scaled coefficients are of order 1).
constexpr double kLeadingCoefTol = 1e-12;
// Slack on |y| <= b' for roots of that quartic pushed out by rounding.
constexpr double kRootSlack = 0.0001;
// Sum of squared distances (ellipse points and their line feet, unit
// scale) at or below which two extremum candidates are the same.
constexpr double kSameCandidate2 = 0.0001;
// Squared distances of two nearest pairs closer than this are equally near.
constexpr double kEqualDist2 = 1e-7;
// Coordinate difference from which two solutions count as distinct.
constexpr double kDistinctCoord = 1e-7;

const int16_t kDim4 = 4;
const int32_t kOnePoint = 1;

bool finite_point(const Point3 &p) { return geokern::detail::is_finite(p); }

bool finite_conic(const ConicRec &c) {
    if (!std::isfinite(c.semi_axis1) || !std::isfinite(c.semi_axis2) || !finite_point(c.centre)) return false;
    for (double m : c.orientation) {
        if (!std::isfinite(m)) return false;
    }
    return true;
}

bool finite_line(const LineRec &ln) { return finite_point(*ln.start) && finite_point(*ln.end); }

// The whole ellipse or circle of a block of which only the first 21 doubles
// (semi-axes, centre, orientation) may be read, as the full arc.
ConicRec whole_conic(const ConicRec *e) {
    ConicRec c;
    c.semi_axis1 = e->semi_axis1;
    c.semi_axis2 = e->semi_axis2;
    c.centre = e->centre;
    for (int i = 0; i < 16; ++i) c.orientation[i] = e->orientation[i];
    c.start_angle = 0.0;
    c.sweep_angle = kTwoPi;
    return c;
}

// The conic counts as a circle: equal semi-axes, or within kCircleRelTol.
bool is_circle(double a, double b) {
    if (a == b) return true;
    return !is_exact_zero(a) && std::fabs(a - b) / a < kCircleRelTol;
}

// World point to the conic's local frame: transpose(orientation) (P - centre).
Point3 to_local(const ConicRec &c, const Point3 &p) {
    StatusWord ps;
    Matrix4 rt;
    (void)MAtrnmx(&ps, &kDim4, c.orientation, rt);
    Point3 d;
    (void)MAsubvc(&ps, &p, &c.centre, &d);
    Point3 q = d;
    (void)MAptsxform(&ps, &kOnePoint, rt, &d, &q);
    return q;
}

// Local point to world: orientation q + centre.
Point3 to_world(const ConicRec &c, const Point3 &q) {
    StatusWord ps;
    Point3 r = q;
    (void)MAptsxform(&ps, &kOnePoint, c.orientation, &q, &r);
    (void)MAaddvc(&ps, &r, &c.centre, &r);
    return r;
}

double sqrt_clamped(double x) {
    StatusWord ps;
    const double r = x > 0.0 ? x : 0.0;
    return MAsqrt(&ps, &r);
}

// The ordinate of the ellipse point of abscissa x (|x| <= A):
// sqrt(B^2 - B^2 x^2 / A^2), a radicand pushed below zero by rounding
// counting as zero; a zero A gives B.
double ordinate(double x, double A, double B) {
    if (is_exact_zero(A)) return B;
    return sqrt_clamped(B * B - B * B * x * x / (A * A));
}

// The power of two nearest below the conic's size s > 0, as its reciprocal:
// distances compared in these units neither overflow nor underflow for
// conics of any size, and compare exactly as the plain ones wherever those
// are in range, since scaling by a power of two is exact.
double unit_of(double s) { return std::ldexp(1.0, -std::ilogb(s)); }

// Squared distance between a and b in the units of unit_of (the difference
// is taken first, so far-off coordinates do not overflow when scaled).
double dist2_in_units(const Point3 &a, const Point3 &b, double unit) {
    StatusWord ps;
    const Point3 d = geokern::detail::scale(geokern::detail::sub(a, b), unit);
    const Point3 origin{0.0, 0.0, 0.0};
    double d2 = 0.0;
    (void)MA2pt2dis(&ps, &d, &origin, &d2);
    return d2;
}

// Local point of the arc at parametric angle t.
Point3 local_at(const ConicRec &c, double t) {
    StatusWord ps;
    double s = 0.0;
    double co = 0.0;
    (void)MAsincos(&ps, &t, &s, &co);
    return {c.semi_axis1 * co, c.semi_axis2 * s, 0.0};
}

// The stationary points of the distance between a line (unit direction u
// in world coordinates) and the ellipse c with non-zero semi-axes, in the
// ellipse's local frame scaled to unit size (a' = a/s, b' = b/s). With Q0
// the line's point nearest the centre and d the negated local direction, the
// ellipse points where the line's perpendicular is normal to the ellipse have
// ordinates y that are the real roots of a quartic built from c1..c5 below,
// and abscissas +-(a'/b') sqrt(b'^2 - y^2); both signs are candidates, since
// squaring lost which one is stationary.
struct LineEllipseCandidates {
    Point3 cand[8];   // candidate ellipse points, scaled local frame
    Point3 foot[8];   // their feet on the line, same frame
    double dist2[8];  // squared distances between the two
    int count = 0;
    bool parallel = false;  // no real root: stand-ins at ordinates b' and 0
    Matrix4 back;           // scaled local frame to world, before adding the centre
};

void line_ellipse_candidates(const LineRec &line, const Point3 &u, const ConicRec &c, LineEllipseCandidates *out) {
    StatusWord ps;
    // Local frame scaled to unit size.
    double scale = 0.0;
    Matrix4 sm;
    ConicRec unit;
    const int16_t kind = 5;
    (void)MAscalcp(&ps, &c, &kind, &scale, sm, &unit);
    const double ap = unit.semi_axis1;
    const double bp = unit.semi_axis2;
    Point3 F;
    double tf = 0.0;
    (void)MAptlnproj(&ps, &c.centre, &line, &F, &tf);
    Point3 q0 = to_local(c, F);
    (void)MAscalvc(&ps, &scale, &q0, &q0);
    Matrix4 rt;
    (void)MAtrnmx(&ps, &kDim4, c.orientation, rt);
    // The direction is rotated only: rt carries no translation.
    Point3 v = u;
    (void)MAptsxform(&ps, &kOnePoint, rt, &u, &v);
    Point3 q1;
    (void)MAaddvc(&ps, &q0, &v, &q1);
    Point3 d;
    (void)MAsubvc(&ps, &q0, &q1, &d);
    double L2 = 0.0;
    (void)MAdotvc(&ps, &d, &d, &L2);
    double qd = 0.0;
    (void)MAdotvc(&ps, &q0, &d, &qd);
    const double e = -qd;
    const double a2 = ap * ap;
    const double b2 = bp * bp;
    const double x0 = q0.x;
    const double y0 = q0.y;
    const double dx = d.x;
    const double dy = d.y;
    const double r = ap / bp;
    const double c1 = a2 * r * dx * dx + (b2 - a2) * r * L2 - ap * bp * dy * dy;
    const double c2 = ap * bp * (y0 * L2 + dy * e);
    const double c3 = -2.0 * a2 * dx * dy;
    const double c4 = -a2 * (L2 * x0 + dx * e);
    const double c5 = a2 * b2 * dx * dy;
    const double coef[5] = {c1 * c1 + c3 * c3, 2.0 * c3 * c4 - 2.0 * c1 * c2,
                            2.0 * c3 * c5 + c4 * c4 + c2 * c2 - b2 * c1 * c1, 2.0 * b2 * c1 * c2 + 2.0 * c4 * c5,
                            c5 * c5 - b2 * c2 * c2};
    for (double cf : coef) {
        // A line too far from the ellipse for the quartic's range: no
        // candidate, rather than the stand-ins of a quartic without roots.
        if (!std::isfinite(cf)) return;
    }
    int16_t degree = 4;
    const double *lead = coef;
    if (std::fabs(coef[0]) < kLeadingCoefTol) {
        degree = 3;
        lead = coef + 1;
        if (std::fabs(coef[1]) < kLeadingCoefTol) {
            degree = 2;
            lead = coef + 2;
        }
    }
    double roots[4];
    int16_t k = 0;
    StatusWord rs;
    if (MArpoly(&rs, &degree, lead, &k, roots) == 0 || k <= 0) {
        // No real root (or nothing the root finder can use, such as a line
        // along the axis of a circle): the line comes to no extremum.
        roots[0] = bp;
        roots[1] = 0.0;
        k = 2;
        out->parallel = true;
    }

    Point3 *cand = out->cand;
    Point3 *foot = out->foot;
    double *dist2 = out->dist2;
    int count = 0;
    const LineRec local_line{&q0, &q1};
    for (int16_t i = 0; i < k && i < 4; ++i) {
        double y = roots[i];
        if (!(std::fabs(y) <= bp + kRootSlack)) continue;
        if (y > bp) y = bp;
        if (y < -bp) y = -bp;
        const double x = r * sqrt_clamped(b2 - y * y);
        cand[count] = {x, y, 0.0};
        cand[count + 1] = {-x, y, 0.0};
        for (int j = count; j < count + 2; ++j) {
            double t = 0.0;
            (void)MAptlnproj(&ps, &cand[j], &local_line, &foot[j], &t);
            (void)MA2pt2dis(&ps, &cand[j], &foot[j], &dist2[j]);
        }
        count += 2;
    }
    out->count = count;
    Matrix4 inv;
    (void)MAinvscmx(&ps, sm, inv);
    (void)MAmulmx(&ps, &kDim4, &kDim4, &kDim4, c.orientation, inv, out->back);
}

// A candidate of line_ellipse_candidates in world coordinates.
Point3 candidate_world(const LineEllipseCandidates &lc, const ConicRec &c, int j) {
    StatusWord ps;
    Point3 w = lc.cand[j];
    (void)MAptsxform(&ps, &kOnePoint, lc.back, &lc.cand[j], &w);
    (void)MAaddvc(&ps, &w, &c.centre, &w);
    return w;
}

// The nearest pair between the line and the arc c among the stationary points
// of their distance that lie on the arc (for a line of zero length, the arc's
// nearest point to it); returns its squared distance, or +infinity when there
// is none. Writes the line point, the arc point and the line parameter.
double nearest_interior(const LineRec &line, const ConicRec &c, Point3 *foot, Point3 *pt, double *t) {
    StatusWord ps;
    double best = HUGE_VAL;
    Point3 dir;
    (void)MAsubvc(&ps, line.end, line.start, &dir);
    Point3 u;
    if (MAunitvc(&ps, &dir, &u) == 0) {
        Point3 sol[2];
        int16_t n = 0;
        if (MAptarproj(&ps, line.start, &c, &n, sol) == 0 || n < 1) return best;
        *foot = *line.start;
        *pt = sol[0];
        *t = 0.0;
        (void)MA2pt2dis(&ps, foot, pt, &best);
        return best;
    }
    LineEllipseCandidates lc;
    line_ellipse_candidates(line, u, c, &lc);
    for (int j = 0; j < lc.count; ++j) {
        const Point3 w = candidate_world(lc, c, j);
        const Point3 q = to_local(c, w);
        double ang = 0.0;
        if (MAptangel(&ps, &q, &c, &ang) == 0) continue;
        double start = c.start_angle;
        if (MAangonar(&ps, &ang, &start, &c.sweep_angle) == 0) continue;
        Point3 fw;
        double tw = 0.0;
        (void)MAptlnproj(&ps, &w, &line, &fw, &tw);
        double d2 = 0.0;
        (void)MA2pt2dis(&ps, &w, &fw, &d2);
        if (d2 < best) {
            best = d2;
            *foot = fw;
            *pt = w;
            *t = tw;
        }
    }
    return best;
}

}  // namespace

extern "C" {

// Feet of the normals from p (local frame) to x^2/a^2 + y^2/b^2 = 1. In units
// of s = max(a, b) the foot abscissas solve
//   D^2 x^4 - 2 A2 X D x^3 + (A2 B2 Y^2 + A2^2 X^2 - A2 D^2) x^2
//     + 2 A2^2 X D x - A2^3 X^2 = 0,   D = A2 - B2,
// each root giving the pair (x, +-y) on the ellipse. On a symmetry axis the
// quartic degenerates and the feet are written down directly.
int16_t MAptelroots(StatusWord *st, const Point3 *p, const ConicRec *ellipse, int16_t *n, Point3 *cand) {
    Frame f(st);
    *n = 0;
    const double a = ellipse->semi_axis1;
    const double b = ellipse->semi_axis2;
    const double s = a > b ? a : b;
    if (!finite_point(*p) || !std::isfinite(a) || !std::isfinite(b) || !(s > 0.0)) {
        return f.set(MAFAIL).own_flag(false);
    }
    const double A = a / s;
    const double B = b / s;
    const double X = p->x / s;
    const double Y = p->y / s;
    const double A2 = A * A;
    const double B2 = B * B;
    const double D = A2 - B2;

    int16_t count = 0;
    auto pair = [&](double x1, double y1, double x2, double y2) {
        cand[count++] = {x1, y1, 0.0};
        cand[count++] = {x2, y2, 0.0};
    };
    // The feet (x, +-y) of abscissa x, or a vertex twice when x lies beyond it.
    auto abscissa_pair = [&](double x) {
        if (x > A) {
            pair(A, 0.0, A, 0.0);
        } else if (x < -A) {
            pair(-A, 0.0, -A, 0.0);
        } else {
            const double y = ordinate(x, A, B);
            pair(x, y, x, -y);
        }
    };

    if (std::fabs(X * Y) > kOnAxisTol) {
        const double coef[5] = {D * D, -2.0 * A2 * X * D, A2 * B2 * Y * Y + A2 * A2 * X * X - A2 * D * D,
                                2.0 * A2 * A2 * X * D, -A2 * A2 * A2 * X * X};
        const int16_t degree = 4;
        int16_t k = 0;
        double roots[4];
        StatusWord ps;
        if (MArpoly(&ps, &degree, coef, &k, roots) == 0 || k <= 0) {
            return f.set(MAFAIL).own_flag(false);
        }
        for (int16_t i = 0; i < k && i < 4; ++i) abscissa_pair(roots[i]);
    } else if (std::fabs(X) > kOnAxisTol) {
        // On the local x axis: the two vertices, and the feet of abscissa
        // X A2 / D when that lies within the ellipse (never for a circle).
        pair(A, 0.0, -A, 0.0);
        abscissa_pair(is_exact_zero(D) ? X * HUGE_VAL : X * A2 / D);
    } else if (std::fabs(Y) > kOnAxisTol) {
        pair(0.0, B, 0.0, -B);
        const double yc = is_exact_zero(D) ? Y * HUGE_VAL : -B2 * Y / D;
        if (yc > B) {
            pair(0.0, B, 0.0, B);
        } else if (yc < -B) {
            pair(0.0, -B, 0.0, -B);
        } else {
            const double xc = ordinate(yc, B, A);
            pair(xc, yc, -xc, yc);
        }
    } else {
        pair(A, 0.0, -A, 0.0);
        pair(0.0, B, 0.0, -B);
    }
    for (int16_t i = 0; i < count; ++i) {
        cand[i].x *= s;
        cand[i].y *= s;
    }
    *n = count;
    return f.own_flag(true);
}

// Nearest point(s) of an ellipse or circle to the world point P, in the
// conic's local frame: closed form for a circle, the segment for a collapsed
// ellipse, otherwise the nearest of the normal feet of MAptelroots, with the
// mirror image as a second solution when P lies on a symmetry line.
int16_t MAptelproj(StatusWord *st, const Point3 *P, const ConicRec *ellipse, int16_t *n, Point3 *sol) {
    Frame f(st);
    const ConicRec c = whole_conic(ellipse);
    *n = 0;
    if (!finite_point(*P) || !finite_conic(c)) return f.set(MAFAIL).own_flag(false);
    const Point3 p = to_local(c, *P);
    const double a = c.semi_axis1;
    const double b = c.semi_axis2;
    int16_t count = 1;
    Point3 q[2] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    bool ok = true;

    if (is_circle(a, b)) {
        if (is_exact_zero(a)) {
            f.set(MADGNRT);
        } else if (!is_exact_zero(p.x) || !is_exact_zero(p.y)) {
            // Bring the direction to ordinary size first when its squared
            // length would underflow or overflow.
            Point3 dir{p.x, p.y, 0.0};
            const double len2 = p.x * p.x + p.y * p.y;
            if (!(len2 > 0.0) || !std::isfinite(len2)) {
                const double m = std::fmax(std::fabs(p.x), std::fabs(p.y));
                dir = {p.x / m, p.y / m, 0.0};
            }
            StatusWord ps;
            Point3 u{0.0, 0.0, 0.0};
            (void)MAunitvc(&ps, &dir, &u);
            q[0] = {a * u.x, a * u.y, 0.0};
        } else {
            q[0] = {a, 0.0, 0.0};
            count = -1;
            f.set(MAINFSOLN);
            ok = false;
        }
    } else if (is_exact_zero(a) || is_exact_zero(b)) {
        // A collapsed ellipse: the segment along its other axis.
        Point3 e0 = is_exact_zero(a) ? Point3{0.0, b, 0.0} : Point3{a, 0.0, 0.0};
        Point3 e1 = is_exact_zero(a) ? Point3{0.0, -b, 0.0} : Point3{-a, 0.0, 0.0};
        const LineRec seg{&e0, &e1};
        double t = 0.0;
        StatusWord ps;
        ok = MAptlsproj(&ps, &p, &seg, &q[0], &t) != 0;
        f.set(MADGNRT);
    } else {
        int16_t k = 0;
        Point3 cand[8];
        StatusWord ps;
        if (MAptelroots(&ps, &p, &c, &k, cand) == 0 || k <= 0) {
            return f.set(MAFAIL).own_flag(false);
        }
        const double unit = unit_of(std::fmax(std::fabs(a), std::fabs(b)));
        int16_t best = 0;
        double best_d2 = dist2_in_units(cand[0], p, unit);
        for (int16_t i = 1; i < k; ++i) {
            const double d2 = dist2_in_units(cand[i], p, unit);
            if (d2 < best_d2) {
                best_d2 = d2;
                best = i;
            }
        }
        q[0] = cand[best];
        const bool px0 = is_exact_zero(p.x);
        const bool py0 = is_exact_zero(p.y);
        if (px0 && py0) {
            q[1] = {-q[0].x, -q[0].y, 0.0};
            count = 2;
        } else if (px0 && !is_exact_zero(q[0].x)) {
            q[1] = {-q[0].x, q[0].y, 0.0};
            count = 2;
        } else if (py0 && !is_exact_zero(q[0].y)) {
            q[1] = {q[0].x, -q[0].y, 0.0};
            count = 2;
        }
    }
    const int16_t mapped = count < 0 ? 1 : count;
    for (int16_t i = 0; i < mapped; ++i) sol[i] = to_world(c, q[i]);
    *n = count;
    return f.own_flag(ok);
}

// Nearest point(s) of an arc to the world point P: the whole conic's nearest
// points that lie on the sweep, else the nearer end. For a true ellipse with
// a partial sweep every normal foot on the arc competes with both ends, since
// the nearest foot of the whole ellipse may lie off the arc while another
// one lies on it.
int16_t MAptarproj(StatusWord *st, const Point3 *P, const ConicRec *arc, int16_t *n, Point3 *sol) {
    Frame f(st);
    const ConicRec c = *arc;
    *n = 0;
    if (!finite_point(*P) || !finite_conic(c) || !std::isfinite(c.start_angle) || !std::isfinite(c.sweep_angle)) {
        return f.set(MAFAIL).own_flag(false);
    }
    const double a = c.semi_axis1;
    const double b = c.semi_axis2;
    StatusWord ps;

    if (is_exact_zero(c.sweep_angle)) {
        Point3 ends[2];
        (void)MAarendpts(&ps, &c, ends);
        if (!finite_point(ends[0])) return f.set(MAFAIL).own_flag(false);
        sol[0] = ends[0];
        *n = 1;
        return f.set(MADGNRT).own_flag(true);
    }
    if (is_exact_zero(a) || is_exact_zero(b)) {
        if (is_exact_zero(a) && is_exact_zero(b)) {
            sol[0] = c.centre;
        } else {
            Point3 e0{0.0, 0.0, 0.0};
            Point3 e1{0.0, 0.0, 0.0};
            const LineRec seg{&e0, &e1};
            (void)MAdegenar(&ps, &c, &seg);
            double t = 0.0;
            (void)MAptlsproj(&ps, P, &seg, &sol[0], &t);
        }
        *n = 1;
        return f.set(MADGNRT).own_flag(true);
    }

    const double unit = unit_of(std::fmax(std::fabs(a), std::fabs(b)));
    // A sweep of exactly a whole turn covers the whole conic from any start,
    // so its symmetric second solutions stand.
    const bool whole_turn = c.sweep_angle == kTwoPi;
    if (!is_circle(a, b) && !whole_turn) {
        const Point3 p = to_local(c, *P);
        int16_t k = 0;
        Point3 cand[8];
        if (MAptelroots(&ps, &p, &c, &k, cand) == 0 || k <= 0) return f.set(MAFAIL).own_flag(false);
        const Point3 s_loc = local_at(c, c.start_angle);
        const Point3 e_loc = local_at(c, c.start_angle + c.sweep_angle);
        // End angles beyond the reach of the sine and cosine give no ends.
        if (!finite_point(s_loc) || !finite_point(e_loc)) return f.set(MAFAIL).own_flag(false);
        const double ds = dist2_in_units(s_loc, p, unit);
        const double de = dist2_in_units(e_loc, p, unit);
        Point3 best = de < ds ? e_loc : s_loc;
        double best_d2 = de < ds ? de : ds;
        for (int16_t i = 0; i < k; ++i) {
            double ang = 0.0;
            if (MAptangel(&ps, &cand[i], &c, &ang) == 0) return f.set(MAFAIL).own_flag(false);
            double start = c.start_angle;
            if (MAangonar(&ps, &ang, &start, &c.sweep_angle) == 0) continue;
            const double d2 = dist2_in_units(cand[i], p, unit);
            if (d2 < best_d2) {
                best_d2 = d2;
                best = cand[i];
            }
        }
        sol[0] = to_world(c, best);
        *n = 1;
        return f.own_flag(true);
    }

    int16_t k = 0;
    Point3 whole[2];
    StatusWord es;
    const int16_t got = MAptelproj(&es, P, &c, &k, whole);
    Point3 ends[2];
    (void)MAarendpts(&ps, &c, ends);
    if (!finite_point(ends[0]) || !finite_point(ends[1])) return f.set(MAFAIL).own_flag(false);
    if (es == MAINFSOLN) {
        sol[0] = ends[0];
        *n = -1;
        return f.set(MAINFSOLN).own_flag(false);
    }
    if (got == 0 || !geokern::detail::status_ok(es)) return f.set(MAFAIL).own_flag(false);
    int16_t kept = 0;
    for (int16_t i = 0; i < k && i < 2; ++i) {
        const Point3 q = to_local(c, whole[i]);
        double ang = 0.0;
        if (MAptangel(&ps, &q, &c, &ang) == 0) continue;
        double start = c.start_angle;
        if (MAangonar(&ps, &ang, &start, &c.sweep_angle) != 0) sol[kept++] = whole[i];
    }
    if (kept == 0) {
        const double ds = dist2_in_units(*P, ends[0], unit);
        const double de = dist2_in_units(*P, ends[1], unit);
        if (ds == de) {
            sol[0] = ends[0];
            sol[1] = ends[1];
            kept = 2;
        } else {
            sol[0] = de < ds ? ends[1] : ends[0];
            kept = 1;
        }
    }
    *n = kept;
    return f.own_flag(true);
}

// Extrema of the distance between the line and the ellipse: the nearest and
// farthest of the stationary candidates of line_ellipse_candidates, and a
// second pair among the candidates distinct from the nearest.
int16_t MAlnelextrema(StatusWord *st, const LineRec *line, const ConicRec *ellipse, Point3 *ln_min,
                      Point3 *ln_max, double *par, Point3 *el_min, Point3 *el_max, int16_t *n_min,
                      int16_t *n_max) {
    Frame f(st);
    *n_min = 0;
    *n_max = 0;
    const ConicRec c = whole_conic(ellipse);
    if (!finite_line(*line) || !finite_conic(c)) return f.set(MAFAIL).success_bit();
    const double a = c.semi_axis1;
    const double b = c.semi_axis2;
    StatusWord ps;

    if (is_exact_zero(a) && is_exact_zero(b)) {
        el_min[0] = c.centre;
        (void)MAptlnproj(&ps, &c.centre, line, &ln_min[0], &par[0]);
        *n_min = 1;
        return f.set(MAINVALID).success_bit();
    }
    if (is_exact_zero(a) || is_exact_zero(b)) {
        ConicRec whole;
        (void)MAeltoar(&ps, &c, &whole);
        Point3 e0{0.0, 0.0, 0.0};
        Point3 e1{0.0, 0.0, 0.0};
        const LineRec seg{&e0, &e1};
        (void)MAdegenar(&ps, &whole, &seg);
        double s = 0.0;
        (void)MAlnlsproj(&ps, line, &seg, &ln_min[0], &el_min[0], &par[0], &s);
        *n_min = 1;
        return f.set(MAINVALID).success_bit();
    }

    Point3 dir;
    (void)MAsubvc(&ps, line->end, line->start, &dir);
    Point3 u;
    if (MAunitvc(&ps, &dir, &u) == 0) {
        int16_t k = 0;
        Point3 q[2];
        StatusWord es;
        (void)MAptelproj(&es, line->start, &c, &k, q);
        if (!geokern::detail::status_ok(es) && es != MAINFSOLN) return f.set(MAFAIL).success_bit();
        if (k < 0) k = 1;
        for (int16_t i = 0; i < k && i < 2; ++i) {
            el_min[i] = q[i];
            ln_min[i] = *line->start;
            par[i] = 0.0;
        }
        *n_min = k;
        return f.set(MADGNRT).success_bit();
    }

    LineEllipseCandidates lc;
    line_ellipse_candidates(*line, u, c, &lc);
    if (lc.parallel) f.set(MAPARALLEL);
    const int count = lc.count;
    const Point3 *cand = lc.cand;
    const Point3 *foot = lc.foot;
    const double *dist2 = lc.dist2;
    // No usable candidate is a failure also when the line was found
    // parallel (the stand-in points may not be finite either).
    if (count == 0) return f.set(MAFAIL).success_bit();

    int imin = 0;
    int imax = 0;
    for (int j = 1; j < count; ++j) {
        if (dist2[j] < dist2[imin]) imin = j;
        if (dist2[j] > dist2[imax]) imax = j;
    }
    int sel_min[2] = {imin, -1};
    int sel_max[2] = {imax, -1};
    int nsel = 1;
    if (count > 2) {
        auto same_as_min = [&](int j) {
            double d1 = 0.0;
            double d2 = 0.0;
            StatusWord ws;
            (void)MA2pt2dis(&ws, &cand[j], &cand[imin], &d1);
            (void)MA2pt2dis(&ws, &foot[j], &foot[imin], &d2);
            return d1 + d2 <= kSameCandidate2;
        };
        for (int j = 0; j < count; ++j) {
            if (j == imin || j == imax || same_as_min(j)) continue;
            if (nsel == 1) {
                sel_min[1] = j;
                sel_max[1] = j;
                nsel = 2;
                continue;
            }
            if (dist2[j] < dist2[sel_min[1]]) sel_min[1] = j;
            if (dist2[j] > dist2[sel_max[1]]) sel_max[1] = j;
        }
    }

    auto world = [&](int j) { return candidate_world(lc, c, j); };
    for (int i = 0; i < nsel; ++i) {
        el_min[i] = world(sel_min[i]);
        el_max[i] = world(sel_max[i]);
    }
    for (int i = 0; i < nsel; ++i) (void)MAptlnproj(&ps, &el_min[i], line, &ln_min[i], &par[i]);
    for (int i = 0; i < nsel; ++i) (void)MAptlnproj(&ps, &el_max[i], line, &ln_max[i], &par[nsel + i]);
    *n_min = static_cast<int16_t>(nsel);
    *n_max = static_cast<int16_t>(nsel);
    return f.success_bit();
}

// Nearest pair(s) between the line and the ellipse: the minima of
// MAlnelextrema, the second one kept only when it is as near as the first.
int16_t MAlnelproj(StatusWord *st, const LineRec *line, const ConicRec *ellipse, Point3 *ln_pts, Point3 *el_pts,
                   double *par, int16_t *n) {
    Frame f(st);
    *n = 0;
    Point3 ln_max[2];
    Point3 el_max[2];
    Point3 ln_min[2];
    Point3 el_min[2];
    double pars[4];
    int16_t n_min = 0;
    int16_t n_max = 0;
    StatusWord es;
    (void)MAlnelextrema(&es, line, ellipse, ln_min, ln_max, pars, el_min, el_max, &n_min, &n_max);
    if (es == MAINVALID) {
        f.set(MADGNRT);
    } else if (!geokern::detail::status_ok(es) || n_min <= 0) {
        return f.set(MAFAIL).own_flag(false);
    } else {
        f.set(es);
    }
    int16_t count = n_min > 2 ? 2 : n_min;
    if (count == 2) {
        double d0 = 0.0;
        double d1 = 0.0;
        StatusWord ps;
        (void)MA2pt2dis(&ps, &ln_min[0], &el_min[0], &d0);
        (void)MA2pt2dis(&ps, &ln_min[1], &el_min[1], &d1);
        if (!(std::fabs(d0 - d1) < kEqualDist2)) {
            if (d0 > d1) {
                ln_min[0] = ln_min[1];
                el_min[0] = el_min[1];
                pars[0] = pars[1];
            }
            count = 1;
        }
    }
    for (int16_t i = 0; i < count; ++i) {
        ln_pts[i] = ln_min[i];
        el_pts[i] = el_min[i];
        par[i] = pars[i];
    }
    *n = count;
    return f.own_flag(true);
}

// Nearest pair(s) between the line and an arc: the whole ellipse's nearest
// pairs whose ellipse point lies on the sweep; else the nearer arc end, unless
// a stationary point of the distance on the arc is nearer still (a line
// skew to the ellipse's plane can have a second local minimum there).
int16_t MAlnarproj(StatusWord *st, const LineRec *line, const ConicRec *arc, Point3 *ln_pts, Point3 *ar_pts,
                   double *par, int16_t *n) {
    Frame f(st);
    *n = 0;
    const ConicRec c = *arc;
    if (!finite_line(*line) || !finite_conic(c) || !std::isfinite(c.start_angle) || !std::isfinite(c.sweep_angle)) {
        return f.set(MAFAIL).own_flag(false);
    }
    StatusWord ps;
    if (is_exact_zero(c.semi_axis1) || is_exact_zero(c.semi_axis2)) {
        Point3 e0{0.0, 0.0, 0.0};
        Point3 e1{0.0, 0.0, 0.0};
        const LineRec seg{&e0, &e1};
        (void)MAdegenar(&ps, &c, &seg);
        double s = 0.0;
        (void)MAlnlsproj(&ps, line, &seg, &ln_pts[0], &ar_pts[0], &par[0], &s);
        *n = 1;
        return f.set(MADGNRT).own_flag(true);
    }
    Point3 lp[2];
    Point3 ep[2];
    double tp[2];
    int16_t k = 0;
    if (MAlnelproj(f.word(), line, &c, lp, ep, tp, &k) == 0) return f.own_flag(false);
    int16_t kept = 0;
    for (int16_t i = 0; i < k && i < 2; ++i) {
        const Point3 q = to_local(c, ep[i]);
        double ang = 0.0;
        if (MAptangel(&ps, &q, &c, &ang) == 0) continue;
        double start = c.start_angle;
        if (MAangonar(&ps, &ang, &start, &c.sweep_angle) == 0) continue;
        ln_pts[kept] = lp[i];
        ar_pts[kept] = ep[i];
        par[kept] = tp[i];
        ++kept;
    }
    if (kept == 0) {
        const double ts = c.start_angle;
        const double te = c.start_angle + c.sweep_angle;
        const Point3 sl{c.semi_axis1 * MAcos(&ps, &ts), c.semi_axis2 * MAsin(&ps, &ts), 0.0};
        const Point3 el{c.semi_axis1 * MAcos(&ps, &te), c.semi_axis2 * MAsin(&ps, &te), 0.0};
        const Point3 S = to_world(c, sl);
        const Point3 E = to_world(c, el);
        if (!finite_point(S) || !finite_point(E)) return f.set(MAFAIL).own_flag(false);
        Point3 fs;
        Point3 fe;
        double us = 0.0;
        double ue = 0.0;
        (void)MAptlnproj(&ps, &S, line, &fs, &us);
        (void)MAptlnproj(&ps, &E, line, &fe, &ue);
        double ds = 0.0;
        double de = 0.0;
        (void)MA2pt2dis(&ps, &S, &fs, &ds);
        (void)MA2pt2dis(&ps, &E, &fe, &de);
        ln_pts[0] = fs;
        ar_pts[0] = S;
        par[0] = us;
        kept = 1;
        Point3 fi;
        Point3 I;
        double ui = 0.0;
        const double di = nearest_interior(*line, c, &fi, &I, &ui);
        if (di < (ds < de ? ds : de) - kEqualDist2) {
            // The whole ellipse's nearest points are off the arc, but another
            // stationary point on it is nearer than both ends.
            ln_pts[0] = fi;
            ar_pts[0] = I;
            par[0] = ui;
        } else if (std::fabs(de - ds) >= kEqualDist2) {
            if (de <= ds) {
                ln_pts[0] = fe;
                ar_pts[0] = E;
                par[0] = ue;
            }
        } else {
            auto differs = [](double p, double q) { return std::fabs(p - q) >= kDistinctCoord; };
            const bool distinct = (differs(fs.x, fe.x) && differs(S.x, E.x)) ||
                                  (differs(fs.y, fe.y) && differs(S.y, E.y)) ||
                                  (differs(fs.z, fe.z) && differs(S.z, E.z));
            if (distinct) {
                ln_pts[1] = fe;
                ar_pts[1] = E;
                par[1] = ue;
                kept = 2;
            }
        }
    }
    *n = kept;
    return f.own_flag(true);
}

}  // extern "C"
