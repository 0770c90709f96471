// Points, infinite lines and segments: distances, closest points,
// intersections within a tolerance, offsets, lines at an angle, bisectors.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/bspline.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

namespace {

using geokern::detail::along_plain;
using geokern::detail::dist2_yzx;
using geokern::detail::dot_yzx;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::within;

// Squared cosine of the angle between two lines at or above which they count
// as parallel: angles below about 4.5e-8 rad, where the closest-point system
// loses all significant digits.
constexpr double kParallelCos2 = 0.999999999999998;
// Length of the provisional segment MAlalnfpt builds before moving its end
// abreast of the target; any non-zero length gives the same direction.
constexpr double kProvisionalLength = 10.0;

}  // namespace

extern "C" {

// Leaves the root out, so callers with a tolerance compare this value with the squared tolerance,
// as MA2lnisect does. Points (1,2,0) and (4,6,0) give 9 + 16 = 25.
int16_t MA2pt2dis(StatusWord *st, const Point3 *a, const Point3 *b, double *d2) {
    Frame f(st);
    *d2 = dist2_yzx(*a, *b);
    return f.always_true();
}

// The squared distance is stored in *d first and then replaced by its root, so *d is both input
// and output of MAsqrt.
int16_t MA2ptdis(StatusWord *st, const Point3 *a, const Point3 *b, double *d) {
    Frame f(st);
    (void)MA2pt2dis(f.word(), a, b, d);
    *d = MAsqrt(f.word(), d);
    return f.always_true();
}

// Projects pt onto the unbounded line with t = (d . w) / |d|^2, where d runs from start to end and
// w from start to pt. The parameter counts in line lengths and is not clamped. For the line
// (0,0,0)-(4,0,0) and pt (1,3,0), d . w = 4 and len2 = 16, so t = 0.25 and the foot is (1,0,0).
int16_t MAptlnproj(StatusWord *st, const Point3 *pt, const LineRec *line, Point3 *foot, double *t) {
    Frame f(st);
    // The start is copied and both difference vectors are formed before foot is written, so foot
    // may share storage with pt or with an end point of the line.
    const Point3 s = *line->start;
    Point3 d;
    Point3 w;
    (void)MAsubvc(f.word(), line->end, &s, &d);
    (void)MAsubvc(f.word(), pt, &s, &w);
    const double len2 = dot_yzx(d, d);
    if (len2 > 0.0) {
        const double tt = dot_yzx(d, w) / len2;
        *foot = along_plain(s, tt, d);
        *t = tt;
    } else {
        // Zero length (or not comparable): answer with the start point.
        f.set(MADGNRT);
        *foot = s;
        *t = 0.0;
    }
    return f.always_true();
}

// A line of zero length still yields a distance, because the foot is then its start point; the
// MADGNRT from the projection stays in the word to tell the caller.
int16_t MAptln2dis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d2) {
    Frame f(st);
    const Point3 p = *pt;
    Point3 foot;
    double t = 0.0;
    const int16_t r = MAptlnproj(f.word(), &p, line, &foot, &t);
    *d2 = dist2_yzx(p, foot);
    return f.own_flag(r != 0);
}

int16_t MAptlndis(StatusWord *st, const Point3 *pt, const LineRec *line, double *d) {
    Frame f(st);
    double d2 = 0.0;
    const int16_t r = MAptln2dis(f.word(), pt, line, &d2);
    StatusWord own = MASUCC;  // keeps the projection's status in the caller's word
    *d = MAsqrt(&own, &d2);
    return f.own_flag(r != 0);
}

// Takes the foot on the unbounded line and pulls it back to an end of the segment when the
// parameter leaves 0 to 1. On (0,0,0)-(4,0,0) the point (6,3,0) has t = 24/16 = 1.5, so the answer
// is (4,0,0) with t = 1. This is the closest point because the distance grows steadily along the
// line away from the foot.
int16_t MAptlsproj(StatusWord *st, const Point3 *pt, const LineRec *seg, Point3 *foot, double *t) {
    Frame f(st);
    Point3 ft;
    double tt = 0.0;
    const int16_t r = MAptlnproj(f.word(), pt, seg, &ft, &tt);
    if (r != 0) {
        // Negated so that a NaN parameter also ends at the start point. Copying the stored end
        // point instead of evaluating start + t * d keeps the clamped result free of rounding.
        if (!(tt > 0.0)) {
            ft = *seg->start;
            tt = 0.0;
        } else if (!(tt < 1.0)) {
            ft = *seg->end;
            tt = 1.0;
        }
    }
    *foot = ft;
    *t = tt;
    return f.own_flag(r != 0);
}

// Measures to the clamped foot: the point (6,3,0) against the segment (0,0,0)-(4,0,0) gives 4 + 9
// = 13, where MAptln2dis would give 9.
int16_t MAptls2dis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d2) {
    Frame f(st);
    const Point3 p = *pt;
    Point3 foot;
    double t = 0.0;
    const int16_t r = MAptlsproj(f.word(), &p, seg, &foot, &t);
    *d2 = dist2_yzx(p, foot);
    return f.own_flag(r != 0);
}

int16_t MAptlsdis(StatusWord *st, const Point3 *pt, const LineRec *seg, double *d) {
    Frame f(st);
    double d2 = 0.0;
    const int16_t r = MAptls2dis(f.word(), pt, seg, &d2);
    // A separate word as in MAptlndis, so that the root does not overwrite a MADGNRT from the
    // projection.
    StatusWord own = MASUCC;
    *d = MAsqrt(&own, &d2);
    return f.own_flag(r != 0);
}

// Finds t1 and t2 for which the vector w + t1*u - t2*v joining the two points is perpendicular to
// both directions. With the dot products named below this means d + t1*a - t2*b = 0 and e + t1*b -
// t2*c = 0. Lines of zero length and parallel lines have no unique solution and are answered by
// projecting one point onto the other line.
int16_t MA2lnproj(StatusWord *st, const LineRec *line1, const LineRec *line2, Point3 *p1, Point3 *p2,
                  double *t1, double *t2) {
    Frame f(st);
    const Point3 s1 = *line1->start;
    const Point3 e1 = *line1->end;
    const Point3 s2 = *line2->start;
    const Point3 e2 = *line2->end;
    const Point3 u{e1.x - s1.x, e1.y - s1.y, e1.z - s1.z};
    const Point3 w{s1.x - s2.x, s1.y - s2.y, s1.z - s2.z};
    const Point3 v{e2.x - s2.x, e2.y - s2.y, e2.z - s2.z};
    // The dot products report into a word of their own, leaving the caller's word to the
    // projections and the codes set below.
    StatusWord dot_st = MASUCC;
    double d = 0.0, b = 0.0, e = 0.0, c = 0.0, a = 0.0;
    (void)MAdotvc(&dot_st, &u, &w, &d);
    (void)MAdotvc(&dot_st, &v, &u, &b);
    (void)MAdotvc(&dot_st, &v, &w, &e);
    (void)MAdotvc(&dot_st, &v, &v, &c);
    (void)MAdotvc(&dot_st, &u, &u, &a);

    int16_t result = 1;
    // The second line is a single point, so that point is projected onto the first line; if the
    // first is a point too, both starts are returned with parameters 0.
    if (is_exact_zero(c)) {
        *p2 = s2;
        *t2 = 0.0;
        if (is_exact_zero(a)) {
            *p1 = s1;
            *t1 = 0.0;
        } else {
            result = MAptlnproj(f.word(), &s2, line1, p1, t1);
        }
        // Set after the projection, which works on the same word.
        f.set(MADGNRT);
        return f.own_flag(result != 0);
    }
    if (is_exact_zero(a)) {
        *p1 = s1;
        *t1 = 0.0;
        result = MAptlnproj(f.word(), &s1, line2, p2, t2);
        f.set(MADGNRT);
        return f.own_flag(result != 0);
    }
    // This is minus the squared length of u x v, so it is zero for parallel directions and
    // otherwise negative apart from rounding. The ratio b*b / ac tested below is the squared
    // cosine of the angle between the lines.
    const double D = b * b - a * c;
    const double ac = a * c;
    // ac can only vanish by underflow; the ratio would then be infinite.
    const bool parallel = is_exact_zero(D) || is_exact_zero(ac) || !(std::fabs(b * b / ac) < kParallelCos2);
    // Each point of line1 is equally far from line2 here, so the start of line1 is chosen.
    // MA2ln2dis and MAlnlsproj look for the MAPARALLEL code, so it has to be set after the
    // projection.
    if (parallel) {
        *p1 = s1;
        *t1 = 0.0;
        result = MAptlnproj(f.word(), &s1, line2, p2, t2);
        f.set(MAPARALLEL);
        return f.own_flag(result != 0);
    }
    // Eliminating t2 from the two conditions gives t1, and the second condition then gives t2. For
    // (0,0,0)-(2,0,0) and (1,-1,3)-(1,1,3): a = c = 4, b = 0, d = -2, e = 2 and D = -16, so t1 =
    // -8/-16 = 0.5 and t2 = 2/4 = 0.5. The points are (1,0,0) and (1,0,3).
    const double tt1 = (c * d - e * b) / D;
    const double tt2 = (tt1 * b + e) / c;
    *t1 = tt1;
    *t2 = tt2;
    *p1 = along_plain(s1, tt1, u);
    *p2 = along_plain(s2, tt2, v);
    return f.own_flag(true);
}

// Parallel lines need no special treatment: the pair MA2lnproj picks for them spans the constant
// gap, so the notice is dropped and the distance taken as usual.
int16_t MA2ln2dis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d2) {
    Frame f(st);
    Point3 q1;
    Point3 q2;
    double t1 = 0.0;
    double t2 = 0.0;
    int16_t r = MA2lnproj(f.word(), line1, line2, &q1, &q2, &t1, &t2);
    if (r != 0) {
        if (f.code() == MAPARALLEL) f.reset();
        // Shares the word, which so ends as MASUCC whatever the lines were.
        r = MA2pt2dis(f.word(), &q1, &q2, d2);
    }
    return f.own_flag(r != 0);
}

int16_t MA2lndis(StatusWord *st, const LineRec *line1, const LineRec *line2, double *d) {
    Frame f(st);
    double d2 = 0.0;
    const int16_t r = MA2ln2dis(f.word(), line1, line2, &d2);
    *d = MAsqrt(f.word(), &d2);
    return f.own_flag(r != 0);
}

// The lines count as meeting when their closest points are at most tol apart, and the point
// returned is the one on line1, not a midpoint. The outputs are written before the test, so after
// MAFAIL they still hold the closest point and parameters. Parallel lines within tol succeed with
// the start of line1.
int16_t MA2lnisect(StatusWord *st, const LineRec *line1, const LineRec *line2, const double *tol, Point3 *p1,
                   double *t1, double *t2) {
    Frame f(st);
    Point3 q2;
    const int16_t r = MA2lnproj(f.word(), line1, line2, p1, &q2, t1, t2);
    if (r != 0) {
        // Measured under a scratch word, so that a parallel or degenerate notice from the
        // projection survives a successful test.
        StatusWord scratch = MASUCC;
        double d2 = 0.0;
        (void)MA2pt2dis(&scratch, p1, &q2, &d2);
        // Written so that a NaN distance or tolerance fails rather than meets.
        if (!(d2 <= *tol * *tol)) return f.set(MAFAIL).own_flag(false);
    }
    return f.own_flag(r != 0);
}

int16_t MA2lsproj(StatusWord *st, const LineRec *seg1, const LineRec *seg2, Point3 *p1, Point3 *p2,
                  double *t1, double *t2) {
    Frame f(st);
    (void)MA2lnproj(f.word(), seg1, seg2, p1, p2, t1, t2);
    // When the closest points of the unbounded lines lie on both segments they are the answer.
    // Otherwise the minimum has at least one segment end in it, because the squared distance is a
    // convex function of the two parameters, and comparing the four ends is enough.
    if (within(*t1, 0.0, 1.0) && within(*t2, 0.0, 1.0)) return f.always_true();

    // Each end point onto the other segment, in the order A, B, C, D; the
    // first of equal distances wins.
    struct Candidate {
        Point3 from;
        Point3 q;
        double s;
        double d2;
    };
    Candidate c[4] = {{*seg1->start, {}, 0.0, 0.0},
                      {*seg2->start, {}, 0.0, 0.0},
                      {*seg1->end, {}, 0.0, 0.0},
                      {*seg2->end, {}, 0.0, 0.0}};
    // Pairs each candidate with the opposite segment; the order must match that of c and the cases
    // of the switch below.
    const LineRec *onto[4] = {seg2, seg1, seg2, seg1};
    int best = 0;
    for (int i = 0; i < 4; ++i) {
        StatusWord scratch = MASUCC;
        (void)MAptlsproj(&scratch, &c[i].from, onto[i], &c[i].q, &c[i].s);
        c[i].d2 = dist2_yzx(c[i].from, c[i].q);
        if (c[i].d2 < c[best].d2) best = i;
    }
    const Candidate &k = c[best];
    // Unpacks the winner so that p1 and t1 belong to seg1 whichever segment supplied the end
    // point. For (0,0,0)-(1,0,0) and (3,1,0)-(3,2,0) the squared distances are 10, 5, 5 and 8; B
    // wins the tie, giving p2 = (3,1,0), t2 = 0, p1 = (1,0,0) and t1 = 1.
    switch (best) {
    case 0:  // A: start of seg1
        *p1 = k.from;
        *t1 = 0.0;
        *p2 = k.q;
        *t2 = k.s;
        break;
    case 1:  // B: start of seg2
        *p2 = k.from;
        *t2 = 0.0;
        *p1 = k.q;
        *t1 = k.s;
        break;
    case 2:  // C: end of seg1
        *p1 = k.from;
        *t1 = 1.0;
        *p2 = k.q;
        *t2 = k.s;
        break;
    default:  // D: end of seg2
        *p2 = k.from;
        *t2 = 1.0;
        *p1 = k.q;
        *t1 = k.s;
        break;
    }
    return f.always_true();
}

// Applies the test of MA2lnisect to the clamped closest points, so segments whose lines cross
// beyond their ends fail unless the remaining gap is within tol.
int16_t MA2lsisect(StatusWord *st, const LineRec *seg1, const LineRec *seg2, const double *tol, Point3 *p1,
                   double *t1, double *t2) {
    Frame f(st);
    Point3 q2;
    const int16_t r = MA2lsproj(f.word(), seg1, seg2, p1, &q2, t1, t2);
    if (r != 0) {
        StatusWord scratch = MASUCC;
        double d2 = 0.0;
        (void)MA2pt2dis(&scratch, p1, &q2, &d2);
        if (!(d2 <= *tol * *tol)) return f.set(MAFAIL).own_flag(false);
    }
    return f.own_flag(r != 0);
}

// Clamps on the segment's side alone; t may take any value. Moving q to a segment end makes the
// old point on the line stale, so that end is projected onto the line again.
int16_t MAlnlsproj(StatusWord *st, const LineRec *line, const LineRec *seg, Point3 *p, Point3 *q, double *t,
                   double *s) {
    Frame f(st);
    (void)MA2lnproj(f.word(), line, seg, p, q, t, s);
    // Parallel: every point of the segment is as close; take its start.
    if (f.code() == MAPARALLEL) *s = -1.0;
    // The second projection uses this word, so the code left by MA2lnproj, such as MAPARALLEL, is
    // still what the caller sees.
    StatusWord scratch = MASUCC;
    if (*s < 0.0) {
        const Point3 end_point = *seg->start;
        *q = end_point;
        *s = 0.0;
        (void)MAptlnproj(&scratch, &end_point, line, p, t);
    } else if (*s > 1.0) {
        const Point3 end_point = *seg->end;
        *q = end_point;
        *s = 1.0;
        (void)MAptlnproj(&scratch, &end_point, line, p, t);
    }
    return f.always_true();
}

// Builds a line from pt of unit length, perpendicular to both the given line and ref, by way of a
// cross product. For a line along x and ref along z it runs along y.
int16_t MAlpfrln(StatusWord *st, const LineRec *line, const Point3 *pt, const Point3 *ref, LineRec *out) {
    Frame f(st);
    const Point3 p = *pt;
    StatusWord scratch = MASUCC;
    Point3 dir;
    Point3 d;
    Point3 r;
    Point3 n;
    Point3 un;
    (void)MAsubvc(&scratch, line->end, line->start, &dir);
    // Both vectors are normalised before the cross product, so its length is the sine of the angle
    // between them and does not depend on the input lengths. A zero-length line or a zero ref ends
    // here with out untouched.
    if (!MAunitvc(&scratch, &dir, &d) || !MAunitvc(&scratch, ref, &r)) return f.set(MAZDIV).exactly_success();
    (void)MAcrossvc(&scratch, &r, &d, &n);
    // No perpendicular is defined when ref runs along the line.
    if (scratch == MADGNRT || !MAunitvc(&scratch, &n, &un)) return f.set(MAZDIV).exactly_success();
    Point3 end;
    (void)MAaddvc(f.word(), &p, &un, &end);
    *out->start = p;
    *out->end = end;
    return f.exactly_success();
}

// Shifts the line by dist to both sides along the direction from MAlpfrln. A line along x with ref
// along z and dist 2 gives one copy at y = 2 and one at y = -2.
int16_t MAlnoffset(StatusWord *st, const LineRec *line, const double *dist, const Point3 *ref, LineRec *out1,
                   LineRec *out2) {
    Frame f(st);
    // The unit offset direction as the perpendicular from the origin, so it
    // comes back exactly rather than as a difference of two points.
    const Point3 origin{0.0, 0.0, 0.0};
    Point3 base;
    Point3 n;
    LineRec perp{&base, &n};
    if (!MAlpfrln(f.word(), line, &origin, ref, &perp)) return f.exactly_success();
    // Both ends are copied and the four results computed before anything is stored, so either
    // output may share its points with the input line.
    const Point3 s = *line->start;
    const Point3 e = *line->end;
    Point3 o;
    Point3 s_plus, e_plus, s_minus, e_minus;
    (void)MAscalvc(f.word(), dist, &n, &o);
    (void)MAaddvc(f.word(), &s, &o, &s_plus);
    (void)MAaddvc(f.word(), &e, &o, &e_plus);
    (void)MAsubvc(f.word(), &s, &o, &s_minus);
    (void)MAsubvc(f.word(), &e, &o, &e_minus);
    *out1->start = s_plus;
    *out1->end = e_plus;
    *out2->start = s_minus;
    *out2->end = e_minus;
    return f.exactly_success();
}

// Moves pt by sign * dist along the line, positive towards its end. The step is taken on the ray
// from start through pt, so pt is expected to lie on the line; the projection serves to tell on
// which side of start it is.
int16_t MAptalln(StatusWord *st, const LineRec *line, const Point3 *pt, const int16_t *sign, const double *dist,
                 Point3 *result) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 e = *line->end;
    const Point3 p = *pt;
    Point3 foot;
    double t = 0.0;
    (void)MAptlnproj(f.word(), &p, line, &foot, &t);
    if (f.code() == MADGNRT) return f.set(MAFAIL).exactly_success();
    const double signed_dist = static_cast<double>(*sign) * *dist;
    Point3 v;
    double len = 0.0;
    // At the start point the vector to pt gives no direction, so the line's own direction is used.
    if (is_exact_zero(t)) {
        (void)MAsubvc(f.word(), &e, &s, &v);
        len = signed_dist;
    } else {
        (void)MAsubvc(f.word(), &p, &s, &v);
        (void)MAlenvc(f.word(), &v, &len);
        // Before the start, the ray points against the line, so a forward step shortens it. On
        // (0,0,0)-(10,0,0) with a step of 2, pt (-3,0,0) gives 3 - 2 = 1 and the result (-1,0,0);
        // pt (3,0,0) gives 5 and (5,0,0).
        len = t < 0.0 ? len - signed_dist : len + signed_dist;
    }
    Point3 u;
    if (!MAunitvc(f.word(), &v, &u)) return f.exactly_success();
    Point3 offset;
    Point3 r;
    (void)MAscalvc(f.word(), &len, &u, &offset);
    (void)MAaddvc(f.word(), &s, &offset, &r);
    *result = r;
    return f.exactly_success();
}

int16_t MAlalpt(StatusWord *st, const Point3 *origin, const double *length, const double *angle,
                const double *orient, LineRec *out) {
    Frame f(st);
    const Point3 o = *origin;
    double sn = 0.0;
    double cs = 0.0;
    (void)MAsincos(f.word(), angle, &sn, &cs);
    // The vector is built in the local xy plane, turned by orient and then added to the origin.
    // With an identity orient, length 2 and a quarter turn, the end is the origin plus (0,2,0).
    Point3 v{*length * cs, *length * sn, 0.0};
    const int32_t one = 1;
    (void)MAptsxform(f.word(), &one, orient, &v, &v);
    // Added under a word of its own, so that a failed mapping still shows.
    StatusWord scratch = MASUCC;
    Point3 end;
    (void)MAaddvc(&scratch, &o, &v, &end);
    *out->start = o;
    *out->end = end;
    return f.exactly_success();
}

// Works in a local frame placed at origin: the line's direction is found there, turned by angle
// about local z, scaled to length and mapped back, and the result is stored as a two-pole curve.
int16_t MAlalnlfpt(StatusWord *st, const LineRec *line, const Point3 *origin, const double *angle,
                   const double *length, const double *orient, BspCurve *curve) {
    Frame f(st);
    const Point3 o = *origin;
    double sn = 0.0;
    double cs = 0.0;
    (void)MAsincos(f.word(), angle, &sn, &cs);
    const double rot[16] = {cs, -sn, 0.0, 0.0, sn, cs, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

    double to_local[16];
    (void)MAwclsmx(f.word(), &o, orient, to_local);
    Point3 pts[2] = {*line->start, *line->end};
    const int32_t two = 2;
    const int32_t one = 1;
    (void)MAptsxform(f.word(), &two, to_local, pts, pts);

    // The line's direction in the local frame, oriented towards local +x.
    const LineRec local{&pts[0], &pts[1]};
    // The foot of (1,0,0) is read as a vector from the local origin, which is a direction of the
    // line only if the line passes through origin. A local line along (1,1,0) gives (0.5,0.5,0). A
    // line at right angles to x gives the zero vector, for which +y is substituted.
    const Point3 unit_x{1.0, 0.0, 0.0};
    Point3 dir;
    double t = 0.0;
    double len = 0.0;
    (void)MAptlnproj(f.word(), &unit_x, &local, &dir, &t);
    (void)MAlenvc(f.word(), &dir, &len);
    if (is_exact_zero(len)) dir = Point3{0.0, 1.0, 0.0};

    (void)MAptsxform(f.word(), &one, rot, &dir, &dir);
    Point3 u;
    Point3 scaled;
    (void)MAunitvc(f.word(), &dir, &u);
    (void)MAscalvc(f.word(), length, &u, &scaled);
    double to_world[16];
    Point3 end;
    (void)MAlswcmx(f.word(), &o, orient, to_world);
    (void)MAptsxform(f.word(), &one, to_world, &scaled, &end);
    (void)MA2pttobc(f.word(), &o, &end, curve);
    return f.always_true();
}

// Draws the angled line with a provisional length, then moves its end to the foot of target on it.
// A provisional line (0,0,0)-(10,0,0) and target (4,7,0) give t = 0.4 and the end (4,0,0). The
// foot is not clamped, so the line may also run backwards from origin.
int16_t MAlalnfpt(StatusWord *st, const LineRec *line, const Point3 *origin, const Point3 *target,
                  const double *angle, const double *orient, BspCurve *curve) {
    Frame f(st);
    const Point3 tg = *target;
    (void)MAlalnlfpt(f.word(), line, origin, angle, &kProvisionalLength, orient, curve);
    const LineRec through{&curve->poles[0], &curve->poles[1]};
    Point3 foot;
    double t = 0.0;
    (void)MAptlnproj(f.word(), &tg, &through, &foot, &t);
    curve->poles[1] = foot;
    return f.exactly_success();
}

// Adds the unit vectors from the intersection P towards the two line ends; equal lengths make the
// sum halve the angle. Directions (1,0,0) and (0,1,0) put the end at P + (1,1,0). The bisector's
// length thus varies with the angle and shrinks to zero for opposite directions.
int16_t MAangbis(StatusWord *st, const LineRec *line1, const LineRec *line2, const double *tol, LineRec *bis) {
    Frame f(st);
    double t1 = 0.0;
    double t2 = 0.0;
    // The intersection is written straight into bis->start, so that point may have changed even
    // when this fails.
    if (!MA2lnisect(f.word(), line1, line2, tol, bis->start, &t1, &t2)) return f.set(MAFAIL).own_flag(false);
    const Point3 p = *bis->start;
    // The caller's word again: a zero vector (an end point at P) is traced by
    // MAunitvc and left at zero, and the following calls store MASUCC.
    Point3 e1;
    Point3 e2;
    Point3 w;
    Point3 end;
    (void)MAsubvc(f.word(), line1->end, &p, &e1);
    (void)MAunitvc(f.word(), &e1, &e1);
    (void)MAsubvc(f.word(), line2->end, &p, &e2);
    (void)MAunitvc(f.word(), &e2, &e2);
    (void)MAaddvc(f.word(), &e1, &e2, &w);
    (void)MAaddvc(f.word(), &p, &w, &end);
    *bis->end = end;
    return f.own_flag(true);
}

// Evaluates start + (end - start) * t without clamping: on (2,0,0)-(6,0,0), t = 1.5 gives (8,0,0).
// The ends are copied first, so pt may be one of them.
int16_t MAptattparm(StatusWord *st, const double *t, const LineRec *line, Point3 *pt) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 e = *line->end;
    const double tt = *t;
    *pt = Point3{s.x + (e.x - s.x) * tt, s.y + (e.y - s.y) * tt, s.z + (e.z - s.z) * tt};
    return f.always_true();
}

}  // extern "C"
