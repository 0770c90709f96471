// Ellipse construction: the ellipse of a centre, an axis end and a point,
// and the whole, half and quarter ellipses derived from it as curves.
#include <cmath>
#include <cstdint>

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

constexpr int16_t kFour = 4;  // order of the frame matrices

Point3 midpoint(const Point3 &a, const Point3 &b) noexcept {
    Point3 e0 = a, e1 = b;
    const LineRec axis{&e0, &e1};
    const double half = 0.5;
    Point3 m{};
    StatusWord local = MASUCC;
    (void)MAptattparm(&local, &half, &axis, &m);
    return m;
}

// MAelconstr under the caller's word, then the whole ellipse (sweep 0) or
// the arc from angle 0 over `sweep` as a curve, unless no ellipse exists.
int16_t ellipse_curve(Frame &f, const Point3 &c, const Point3 &a, const Point3 &p, double sweep, BspCurve *curve) {
    ConicRec e{};
    const bool ok = MAelconstr(f.word(), &c, &a, &p, &e) != 0;
    if (f.code() != MANOSOLN) {
        StatusWord local = MASUCC;
        if (is_exact_zero(sweep)) {
            (void)MAeltobc(&local, &e, curve);
        } else {
            e.start_angle = 0.0;
            e.sweep_angle = sweep;
            (void)MAartobc(&local, &e, curve);
        }
    }
    return f.own_flag(ok);
}

}  // namespace

extern "C" {

// In the frame with x along A - C and P in the xy plane, P = (x0, y0) lies
// on x^2/a^2 + y^2/b^2 = 1 with a = |A - C| when b = |y0| a / sqrt(a^2 - x0^2),
// which needs |x0| < a.
int16_t MAelconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p, ConicRec *ellipse) {
    Frame f(st);
    const Point3 C = *c, A = *a, P = *p;
    StatusWord local = MASUCC;
    double len = 0.0;
    (void)MA2ptdis(&local, &A, &C, &len);
    ellipse->centre = C;
    double M[16];
    local = MASUCC;
    if (MA3protmx(&local, &C, &A, &P, M) == 0) {
        f.set(MAINVALID);
        Point3 axis{};
        (void)MAsubvc(&local, &A, &C, &axis);
        local = MASUCC;
        if (MAxrotmx(&local, &axis, M) == 0) return f.set(MANOSOLN).success_bit();
    }
    Point3 rel{}, q{};
    (void)MAsubvc(&local, &P, &C, &rel);
    const int32_t one = 1;
    local = MASUCC;
    (void)MAptsxform(&local, &one, M, &rel, &q);
    const double x0 = q.x, y0 = q.y;
    const double t = len * len - x0 * x0;
    if (!(t > 0.0)) {
        f.set(MANOSOLN);
    } else {
        local = MASUCC;
        const double r = MAsqrt(&local, &t);
        const double b = is_exact_zero(r) ? 0.0 : std::fabs(y0 * len / r);
        if (is_exact_zero(b) && f.succeeded()) f.set(MADGNRT);
        ellipse->semi_axis2 = b;
    }
    ellipse->semi_axis1 = len;
    local = MASUCC;
    (void)MAtrnmx(&local, &kFour, M, ellipse->orientation);
    return f.success_bit();
}

int16_t MAelcsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p, BspCurve *curve) {
    Frame f(st);
    return ellipse_curve(f, *c, *a, *p, 0.0, curve);
}

int16_t MAelsmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve) {
    Frame f(st);
    const Point3 a = ends[1];
    return ellipse_curve(f, midpoint(ends[0], ends[1]), a, *p, 0.0, curve);
}

int16_t MAeacsmconstr(StatusWord *st, const Point3 *c, const Point3 *a, const Point3 *p, BspCurve *curve) {
    Frame f(st);
    return ellipse_curve(f, *c, *a, *p, kHalfPi, curve);
}

int16_t MAeasmconstr(StatusWord *st, const Point3 ends[2], const Point3 *p, BspCurve *curve) {
    Frame f(st);
    const Point3 a = ends[0];
    return ellipse_curve(f, midpoint(ends[0], ends[1]), a, *p, kPi, curve);
}

// C is the foot of P on the line A -> B, so P - C is perpendicular to the
// axis and P ends the second semi-axis.
int16_t MAeasmpsmconstr(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *p, BspCurve *curve) {
    Frame f(st);
    Point3 s = *a, e = *b;
    const Point3 P = *p;
    const LineRec axis{&s, &e};
    Point3 C{};
    double t = 0.0;
    if (MAptlnproj(f.word(), &P, &axis, &C, &t) == 0) return f.success_bit();
    const Point3 A = *a;
    (void)MAeacsmconstr(f.word(), &C, &A, &P, curve);
    return f.success_bit();
}

}  // extern "C"
