// Circle and arc construction: circles through three points, of a radius
// about a centre or through two points, minor and major arcs, the kernel's
// arcs, rectangles and the line along a matrix row.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;
using geokern::detail::same_point;

constexpr int16_t kFour = 4;  // order of the frame matrices

// Half chords not above this count as two coincident points.
constexpr double kCoincidentHalfChord = 1e-15;

// Sweep angles within this of a multiple of a quarter turn put the arc's
// end point exactly on an axis of its frame.
constexpr double kQuarterSnap = 1e-10;

Point3 midpoint(const Point3 &a, const Point3 &b) noexcept {
    StatusWord local = MASUCC;
    Point3 s{};
    (void)MAaddvc(&local, &a, &b, &s);
    const double half = 0.5;
    (void)MAscalvc(&local, &half, &s, &s);
    return s;
}

double distance(const Point3 &a, const Point3 &b) noexcept {
    StatusWord local = MASUCC;
    double d = 0.0;
    (void)MA2ptdis(&local, &a, &b, &d);
    return d;
}

// The world-to-local rotation M of a frame builder as the local-to-world
// orientation of a conic.
void to_orientation(const double *M, double *orientation) noexcept {
    StatusWord local = MASUCC;
    (void)MAtrnmx(&local, &kFour, M, orientation);
}

void identity(double *orientation) noexcept {
    StatusWord local = MASUCC;
    (void)MAidmx(&local, orientation);
}

// The orientation whose local z axis is the normal (MAzrotmx, transposed),
// or the identity and false when the normal gives no rotation.
bool normal_orientation(const Point3 &normal, double *orientation) noexcept {
    StatusWord local = MASUCC;
    double M[16];
    if (MAzrotmx(&local, &normal, M) == 0) {
        identity(orientation);
        return false;
    }
    to_orientation(M, orientation);
    return true;
}

// A whole circle as a curve; the conversion's own codes are not the
// constructor's.
void circle_curve(const ConicRec &circle, BspCurve *curve) noexcept {
    StatusWord local = MASUCC;
    (void)MAeltobc(&local, &circle, curve);
}

void arc_curve(const ConicRec &arc, BspCurve *curve) noexcept {
    StatusWord local = MASUCC;
    (void)MAartobc(&local, &arc, curve);
}

// The circle of MAcrrcsconstr in a full record; false with MAINVALID in the
// frame's word when the normal gives no orientation.
bool radius_circle(Frame &f, double radius, const Point3 &centre, const Point3 &normal, ConicRec &c) noexcept {
    c.semi_axis1 = radius;
    c.semi_axis2 = radius;
    c.centre = centre;
    const bool ok = normal_orientation(normal, c.orientation);
    if (!ok) f.set(MAINVALID);
    return ok;
}

// Writes the 21 doubles of a whole circle.
void write_circle(const ConicRec &c, ConicRec *out) noexcept {
    out->semi_axis1 = c.semi_axis1;
    out->semi_axis2 = c.semi_axis2;
    out->centre = c.centre;
    for (int i = 0; i < 16; ++i) out->orientation[i] = c.orientation[i];
}

// The centres m +- w of the two circles of radius r through p0 and p1 in
// the plane with the given normal: h = |p1 - p0| / 2, d = sqrt(r^2 - h^2),
// w = d unit(normal x (p1 - p0)). MAZDIV when the points coincide or the
// normal does not fix the plane, MANOSOLN when r < h, and also when r^2
// is not finite (a radius not finite, or one whose square overflows): the
// square root would not give d.
StatusWord two_centres(double r, const Point3 &p0, const Point3 &p1, const Point3 &normal, Point3 &c1,
                       Point3 &c2) noexcept {
    const double h = distance(p0, p1) * 0.5;
    if (!(h > kCoincidentHalfChord)) return MAZDIV;
    StatusWord local = MASUCC;
    const double q = r * r - h * h;
    if (!std::isfinite(q)) return MANOSOLN;
    const double d = MAsqrt(&local, &q);
    if (local != MASUCC) return MANOSOLN;
    Point3 chord{}, across{}, unit{};
    (void)MAsubvc(&local, &p1, &p0, &chord);
    local = MASUCC;
    (void)MAcrossvc(&local, &normal, &chord, &across);
    if (local == MADGNRT) return MAZDIV;
    local = MASUCC;
    if (MAunitvc(&local, &across, &unit) == 0) return MAZDIV;
    Point3 w{};
    (void)MAscalvc(&local, &d, &unit, &w);
    const Point3 m = midpoint(p0, p1);
    (void)MAaddvc(&local, &m, &w, &c1);
    (void)MAsubvc(&local, &m, &w, &c2);
    return MASUCC;
}

// The arc's end point Q in the frame of MAarcptangconstr (origin L, x
// towards the start): at angle alpha on the circle of radius r, exact on
// the axes within kQuarterSnap of a quarter turn.
Point3 local_end(const Point3 &L, double r, double alpha) noexcept {
    const double a = std::fabs(alpha);
    const double s = alpha < 0.0 ? -1.0 : 1.0;
    auto near = [a](double target) { return std::fabs(a - target) <= kQuarterSnap; };
    if (near(0.0) || near(kTwoPi)) return {L.x + r, L.y, 0.0};
    if (near(kHalfPi)) return {L.x, L.y + s * r, 0.0};
    if (near(kPi)) return {L.x - r, L.y, 0.0};
    if (near(kPi + kHalfPi)) return {L.x, L.y - s * r, 0.0};
    return {L.x + r * std::cos(alpha), L.y + r * std::sin(alpha), 0.0};
}

// The rectangle with opposite corners p0, p1 and a side through p0 along v:
// q1 the foot of p1 on that side's line, q3 the fourth corner.
void rectangle(Frame &f, const Point3 &p0, const Point3 &p1, const Point3 &v, BspCurve *curve) noexcept {
    StatusWord local = MASUCC;
    Point3 a = p0;
    Point3 b{};
    (void)MAaddvc(&local, &p0, &v, &b);
    const LineRec side{&a, &b};
    Point3 q1{};
    double t = 0.0;
    (void)MAptlnproj(&local, &p1, &side, &q1, &t);
    double d0 = 0.0, d1 = 0.0;
    (void)MA2pt2dis(&local, &p0, &q1, &d0);
    (void)MA2pt2dis(&local, &p1, &q1, &d1);
    if (is_exact_zero(d0) || is_exact_zero(d1)) f.set(MADGNRT);
    const Point3 q3 = geokern::detail::add(geokern::detail::add(q1, geokern::detail::sub(p0, q1)),
                                           geokern::detail::sub(p1, q1));
    Point3 pts[5] = {p0, q1, p1, q3, p0};
    const PointSeq seq{5, pts};
    local = MASUCC;
    (void)MApytobc(&local, &seq, curve);
}

}  // namespace

extern "C" {

// The centre is where the perpendicular bisectors of P0P2 and P0P1 meet in
// the plane of the points (normal n = (P0 - P2) x (P0 - P1)): the lines
// m02 + t (u x n) and m01 + s (n x v). In floating point they miss each
// other by rounding, so the centre is their closest point on the first.
// The two cross at the triangle's angle at P0, whose sine is |P1P2| / 2r;
// the bisector of P1P2 crosses the first at the angle at P2, of sine
// |P0P1| / 2r. Their crossing point loses digits as 1 / sin^2 of the
// angle, so when P1P2 is the shorter of the two sides (a small angle at P0,
// P1 close to P2) the bisector of P1P2 takes the second one's place.
int16_t MAcrconstr(StatusWord *st, const Point3 pts[3], ConicRec *circle) {
    Frame f(st);
    const Point3 p0 = pts[0], p1 = pts[1], p2 = pts[2];
    StatusWord local = MASUCC;
    Point3 u{}, v{}, n{};
    (void)MAsubvc(&local, &p0, &p2, &u);
    (void)MAsubvc(&local, &p0, &p1, &v);
    (void)MAcrossvc(&local, &u, &v, &n);
    if (local == MADGNRT) return f.set(MAZDIV).exactly_success();

    Point3 d02{}, d01{};
    local = MASUCC;
    (void)MAcrossvc(&local, &u, &n, &d02);
    if (local == MADGNRT) return f.set(MAZDIV).exactly_success();
    (void)MAcrossvc(&local, &n, &v, &d01);
    if (local == MADGNRT) return f.set(MAZDIV).exactly_success();

    // The second bisector: that of P0P1, or that of P1P2 (from m12 along
    // n x (P1 - P2)) when P1P2 is the shorter side.
    Point3 w{};
    (void)MAsubvc(&local, &p1, &p2, &w);
    const bool via12 = geokern::detail::norm2(w) < geokern::detail::norm2(v);
    Point3 m2 = via12 ? midpoint(p1, p2) : midpoint(p0, p1);
    Point3 d2 = d01;
    if (via12) (void)MAcrossvc(&local, &n, &w, &d2);

    // |u x n| = |u| |n|: scaled by the power of two nearest below 1 / |n|
    // (exactly, without rounding) the bisector directions have about the
    // size of the chords, so adding them to the midpoints keeps their
    // digits whatever the size of the triangle against its distance from
    // the origin.
    const double big = std::fmax(std::fabs(n.x), std::fmax(std::fabs(n.y), std::fabs(n.z)));
    int e = 0;
    if (std::isfinite(big)) (void)std::frexp(big, &e);
    auto shrink = [e](const Point3 &d) {
        return Point3{std::ldexp(d.x, -e), std::ldexp(d.y, -e), std::ldexp(d.z, -e)};
    };
    d02 = shrink(d02);
    d2 = shrink(d2);
    Point3 m02 = midpoint(p0, p2);
    Point3 e02{}, e2{};
    (void)MAaddvc(&local, &m02, &d02, &e02);
    (void)MAaddvc(&local, &m2, &d2, &e2);

    const LineRec b02{&m02, &e02};
    const LineRec b2{&m2, &e2};
    ConicRec c{};
    Point3 other{};
    double t1 = 0.0, t2 = 0.0;
    local = MASUCC;
    (void)MA2lnproj(&local, &b02, &b2, &c.centre, &other, &t1, &t2);
    // Bisectors that count as parallel (or of no length) even at the larger
    // of the two angles belong to points that are collinear to working
    // precision: no bounded circle.
    if (local != MASUCC || !geokern::detail::is_finite(c.centre)) return f.set(MAZDIV).exactly_success();

    c.semi_axis1 = distance(p0, c.centre);
    c.semi_axis2 = c.semi_axis1;
    double M[16];
    local = MASUCC;
    if (MA3protmx(&local, &c.centre, &p0, &p2, M) != 0) {
        to_orientation(M, c.orientation);
    } else if (local = MASUCC, MA3protmx(&local, &c.centre, &p0, &p1, M) != 0) {
        to_orientation(M, c.orientation);
    } else {
        f.set(MAINVALID);
        identity(c.orientation);
    }
    write_circle(c, circle);
    return f.exactly_success();
}

int16_t MAcr3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve) {
    Frame f(st);
    ConicRec c{};
    (void)MAcrconstr(f.word(), pts, &c);
    if (f.code() == MASUCC || f.code() == MAINVALID) circle_curve(c, curve);
    return f.exactly_success();
}

int16_t MAcrrcsconstr(StatusWord *st, const double *radius, const Point3 *centre, const Point3 *normal,
                      ConicRec *circle) {
    Frame f(st);
    ConicRec c{};
    const bool ok = radius_circle(f, *radius, *centre, *normal, c);
    write_circle(c, circle);
    return f.own_flag(ok);
}

int16_t MAcrrcconstr(StatusWord *st, const double *radius, const Point3 *centre, const Point3 *normal,
                     BspCurve *curve) {
    Frame f(st);
    ConicRec c{};
    const bool ok = radius_circle(f, *radius, *centre, *normal, c);
    circle_curve(c, curve);
    return f.own_flag(ok);
}

// Angle 0 at the given point: the frame of (centre, point, centre +
// normal x (point - centre)); the normal's own frame when that has no
// extent.
int16_t MAcrcptconstr(StatusWord *st, const Point3 *centre, const Point3 *point, const Point3 *normal,
                      BspCurve *curve) {
    Frame f(st);
    ConicRec c{};
    c.centre = *centre;
    const Point3 p = *point;
    const Point3 nrm = *normal;
    c.semi_axis1 = distance(p, c.centre);
    c.semi_axis2 = c.semi_axis1;
    StatusWord local = MASUCC;
    Point3 radial{}, across{}, side{};
    (void)MAsubvc(&local, &p, &c.centre, &radial);
    (void)MAcrossvc(&local, &nrm, &radial, &across);
    (void)MAaddvc(&local, &c.centre, &across, &side);
    double M[16];
    local = MASUCC;
    bool ok = MA3protmx(&local, &c.centre, &p, &side, M) != 0;
    if (ok) {
        to_orientation(M, c.orientation);
    } else {
        ok = normal_orientation(nrm, c.orientation);
        if (!ok) f.set(MAINVALID);
    }
    circle_curve(c, curve);
    return f.own_flag(ok);
}

int16_t MAcrdconstr(StatusWord *st, const Point3 ends[2], const Point3 *normal, BspCurve *curve) {
    Frame f(st);
    Point3 e0 = ends[0], e1 = ends[1];
    const LineRec diameter{&e0, &e1};
    const double half = 0.5;
    Point3 centre{};
    StatusWord local = MASUCC;
    (void)MAptattparm(&local, &half, &diameter, &centre);
    ConicRec c{};
    const bool ok = radius_circle(f, distance(centre, e0), centre, *normal, c);
    circle_curve(c, curve);
    return f.own_flag(ok);
}

int16_t MAcrr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0, const Point3 *p1,
                       const Point3 *normal, BspCurve curves[2], Point3 centres[2]) {
    Frame f(st);
    const double r = *radius;
    const Point3 nrm = *normal;
    Point3 c1{}, c2{};
    const StatusWord code = two_centres(r, *p0, *p1, nrm, c1, c2);
    if (code != MASUCC) return f.set(code).success_bit();
    centres[0] = c1;
    centres[1] = c2;
    if (MAcrrcconstr(f.word(), &r, &c1, &nrm, &curves[0]) != 0) {
        (void)MAcrrcconstr(f.word(), &r, &c2, &nrm, &curves[1]);
    }
    return f.success_bit();
}

// Frame M of (C, S, E): x towards S, E on the positive y side, so the
// minor arc turns from S to E about M's z axis by the angle between
// S - C and E - C, and the major arc the other way, about -z, by the rest
// of the circle. Collinear points take the plane through S and C with
// the given normal.
int16_t MAarr3ptconstr(StatusWord *st, const double *radius, const Point3 pts[3], const Point3 *normal,
                       BspCurve arcs[2], Point3 *normal1, Point3 *normal2) {
    Frame f(st);
    const double r = *radius;
    const Point3 S = pts[0], C = pts[1], E = pts[2];
    const Point3 N = *normal;
    double M[16];
    double sweep1 = 0.0, sweep2 = 0.0;
    bool framed = MA3protmx(f.word(), &C, &S, &E, M) != 0;
    StatusWord local = MASUCC;
    Point3 ds{}, de{};
    (void)MAsubvc(&local, &S, &C, &ds);
    (void)MAsubvc(&local, &E, &C, &de);
    if (framed) {
        AngleRec ang{};
        local = MASUCC;
        (void)MAang2vc(&local, &ds, &de, &ang);
        const double theta = ang.angle;
        if (theta <= kPi) {
            sweep1 = theta;
            sweep2 = kTwoPi - theta;
        } else {
            sweep1 = kTwoPi - theta;
            sweep2 = theta;
        }
    } else {
        Point3 D = ds, P{};
        local = MASUCC;
        (void)MAcrossvc(&local, &N, &D, &P);
        if (local == MADGNRT) {
            (void)MAsubvc(&local, &C, &E, &D);
            local = MASUCC;
            (void)MAcrossvc(&local, &N, &D, &P);
        }
        Point3 x{}, y{};
        (void)MAaddvc(&local, &C, &D, &x);
        (void)MAaddvc(&local, &C, &P, &y);
        framed = MA3protmx(f.word(), &C, &x, &y, M) != 0;
        if (framed) {
            // E on the far side of C: half circles. E on the ray through S
            // (or at S): the arc ends where it starts, the full circle.
            double d2 = 0.0;
            (void)MA2pt2dis(&local, &S, &E, &d2);
            const bool same_ray = !is_exact_zero(ds) && !is_exact_zero(de) && geokern::detail::dot(ds, de) > 0.0;
            sweep1 = d2 > 0.0 && !same_ray ? kPi : kTwoPi;
        } else {
            identity(M);
            sweep1 = 0.0;
        }
        sweep2 = sweep1;
        f.set(MADGNRT);
    }

    ConicRec a1{}, a2{};
    a1.semi_axis1 = a1.semi_axis2 = r;
    a1.centre = C;
    a1.start_angle = 0.0;
    a1.sweep_angle = sweep1;
    to_orientation(M, a1.orientation);
    a2 = a1;
    a2.sweep_angle = sweep2;
    for (int row = 0; row < 3; ++row) {
        a2.orientation[4 * row + 1] = -a1.orientation[4 * row + 1];
        a2.orientation[4 * row + 2] = -a1.orientation[4 * row + 2];
    }
    *normal1 = Point3{a1.orientation[2], a1.orientation[6], a1.orientation[10]};
    *normal2 = Point3{a2.orientation[2], a2.orientation[6], a2.orientation[10]};
    arc_curve(a1, &arcs[0]);
    arc_curve(a2, &arcs[1]);
    return f.own_flag(framed);
}

int16_t MAarr2ptconstr(StatusWord *st, const double *radius, const Point3 *p0, const Point3 *p1,
                       const Point3 *normal, BspCurve arcs[4], Point3 centres[2], Point3 normals[4]) {
    Frame f(st);
    const double r = *radius;
    const Point3 a = *p0, b = *p1, nrm = *normal;
    Point3 c1{}, c2{};
    const StatusWord code = two_centres(r, a, b, nrm, c1, c2);
    if (code != MASUCC) return f.set(code).success_bit();
    centres[0] = c1;
    centres[1] = c2;
    const Point3 first[3] = {a, c1, b};
    if (MAarr3ptconstr(f.word(), &r, first, &nrm, &arcs[0], &normals[0], &normals[1]) != 0) {
        const Point3 second[3] = {a, c2, b};
        (void)MAarr3ptconstr(f.word(), &r, second, &nrm, &arcs[2], &normals[2], &normals[3]);
    }
    return f.success_bit();
}

int16_t MAarcsmptconstr(StatusWord *st, const Point3 *centre, const Point3 *start, const Point3 *end,
                        const Point3 *normal, BspCurve arcs[2], Point3 *normal1, Point3 *normal2) {
    Frame f(st);
    const Point3 triple[3] = {*start, *centre, *end};
    const double r = distance(triple[1], triple[0]);
    (void)MAarr3ptconstr(f.word(), &r, triple, normal, arcs, normal1, normal2);
    return f.success_bit();
}

int16_t MAar3ptconstr(StatusWord *st, const Point3 pts[3], BspCurve *curve) {
    Frame f(st);
    int32_t rc = BSSUCC;
    const bool ok = BSarc3pts(&rc, &pts[0], &pts[1], &pts[2], curve) != 0;
    if (!ok) f.set(MAFAIL);
    return f.own_flag(ok);
}

// In the kernel's frame at C with x towards S and y towards N x (S - C),
// the arc ends at angle alpha on the circle of radius |S - C|; it turns
// about N for a positive alpha and about -N for a negative one.
int16_t MAarcptangconstr(StatusWord *st, const Point3 *centre, const Point3 *start, const double *angle,
                         const Point3 *normal, BspCurve *curve) {
    Frame f(st);
    const Point3 C = *centre, S = *start, N = *normal;
    const double alpha = *angle;
    int32_t rc = BSSUCC;
    const Point3 D = geokern::detail::sub(S, C);
    Point3 T{};
    bool ok = BScrossp(&rc, &N, &D, &T) != 0 && rc == BSSUCC;
    double frame[9];
    Point3 L{};
    const double unit = 1.0;
    if (ok) {
        const Point3 towards = geokern::detail::add(C, T);
        const int16_t flag = 1;
        ok = BSlocalcord(&rc, &C, &S, &towards, &flag, frame) != 0;
    }
    if (ok) ok = BSptoldtnw(&rc, &C, frame, &unit, &C, &L) != 0;
    double r = 0.0;
    if (ok) {
        r = BSdistptpt(&rc, &S, &C);
        ok = rc == BSSUCC;
    }
    Point3 Q{};
    if (ok) {
        const Point3 q = local_end(L, r, alpha);
        ok = BSptnwtold(&rc, &C, frame, &unit, &q, &Q) != 0;
    }
    if (ok) {
        const Point3 axis = alpha < 0.0 ? geokern::detail::scale(N, -1.0) : N;
        double sweep = 0.0, rad = 0.0;
        ok = BSprepcarc(&rc, &S, &C, &Q, &axis, curve, &sweep, &rad) != 0;
    }
    if (!ok) f.set(MAFAIL);
    return f.own_flag(ok);
}

int16_t MA2ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *dir, BspCurve *curve) {
    Frame f(st);
    rectangle(f, *p0, *p1, *dir, curve);
    return f.always_true();
}

int16_t MA3ptrcconstr(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *p2, BspCurve *curve) {
    Frame f(st);
    rectangle(f, *p0, *p1, geokern::detail::sub(*p2, *p0), curve);
    return f.always_true();
}

int16_t MAbrlnconstr(StatusWord *st, const Point3 *p, const double *m, LineRec *line) {
    Frame f(st);
    const Point3 start = *p;
    const Point3 row{m[8], m[9], m[10]};
    *line->start = start;
    *line->end = geokern::detail::add(start, row);
    return f.exactly_success();
}

}  // extern "C"
