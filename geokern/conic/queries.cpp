// Conic queries: end points, angles on arcs and of points, the segment a
// collapsed arc degenerates to, area and axis-aligned extents.
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/conic.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

namespace {

using geokern::detail::add;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;
using geokern::detail::wrap_down;
using geokern::detail::wrap_up;

// 3 pi / 2, the angle of the negative local y axis.
constexpr double kThreeHalfPi = 4.71238898038469;
// The segment boundaries of the three-segment circle: 2 pi / 3 and 4 pi / 3,
// and the parameter offsets 1/3 and 2/3 of its second and third segment.
constexpr double kTwoThirdsPi = 2.0943951023931953;
constexpr double kFourThirdsPi = 4.1887902047863905;
constexpr double kOneThird = 0.3333333333333333;
constexpr double kTwoThirds = 0.6666666666666666;
// A coefficient of a world coordinate in cos t and sin t at most this large
// counts as zero: the coordinate does not vary along the ellipse.
constexpr double kExtentCoefTol = 1e-15;
// Turns added or removed one at a time before the reduction switches to a
// remainder: up to here the result is the one repeated additions give, bit
// for bit; beyond, the loop would be long (or, for 1e300 and infinities,
// endless) and the remainder is exact.
constexpr int kTurnSteps = 16;

// x raised by whole turns while it is below lo: into [lo, lo + 2 pi]. A
// value that is not finite has no angle and gives NaN.
double turns_up(double x, double lo) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < kTurnSteps && x < lo; ++i) x += kTwoPi;
    return x < lo ? wrap_up(x, lo, kTwoPi) : x;
}

// x lowered by whole turns while it is above hi: into [hi - 2 pi, hi].
double turns_down(double x, double hi) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < kTurnSteps && x > hi; ++i) x -= kTwoPi;
    return x > hi ? wrap_down(x, hi, kTwoPi) : x;
}

// The local point (a cos t, b sin t, 0) of the conic; the status of MAsincos
// goes to `st`.
Point3 local_point(StatusWord *st, const ConicRec &c, double t) {
    double s = 0.0;
    double co = 0.0;
    (void)MAsincos(st, &t, &s, &co);
    return Point3{c.semi_axis1 * co, c.semi_axis2 * s, 0.0};
}

// Local point to world: orientation applied, centre added. A point the
// orientation sends to infinity keeps its local place (moved by the centre).
Point3 to_world(StatusWord *st, const ConicRec &c, const Point3 &local) {
    const int32_t one = 1;
    Point3 q = local;
    (void)MAptsxform(st, &one, c.orientation, &local, &q);
    return add(q, c.centre);
}

}  // namespace

extern "C" {

int16_t MAarendpts(StatusWord *st, const ConicRec *arc, Point3 ends[2]) {
    Frame f(st);
    const ConicRec c = *arc;
    StatusWord trig = MASUCC;
    const Point3 local[2] = {local_point(&trig, c, c.start_angle),
                             local_point(&trig, c, c.start_angle + c.sweep_angle)};
    ends[0] = local[0];
    ends[1] = local[1];
    // An angle beyond the reach of MAsincos has no point.
    if (!geokern::detail::status_ok(trig)) return f.set(MAFAIL).own_flag(false);
    const int32_t two = 2;
    Point3 world[2] = {local[0], local[1]};
    if (MAptsxform(f.word(), &two, c.orientation, local, world) == 0) {
        return f.set(MAFAIL).own_flag(false);
    }
    ends[0] = add(world[0], c.centre);
    ends[1] = add(world[1], c.centre);
    return f.own_flag(true);
}

// d = angle - start is on the arc when, brought by whole turns into the
// sweep's half-range ([0, 2 pi] or [-2 pi, 0]), it is no farther from 0 than
// the sweep.
int16_t MAangonar(StatusWord *st, double *angle, double *start, const double *sweep) {
    Frame f(st);
    const double w = *sweep;
    if (w == kTwoPi) return f.own_flag(true);
    if (is_exact_zero(w)) {
        f.set(MADGNRT);
        double s = turns_up(*start, 0.0);
        double a = turns_up(*angle, 0.0);
        s = turns_down(s, kTwoPi);
        a = turns_down(a, kTwoPi);
        *start = s;
        *angle = a;
        return f.own_flag(s == a);
    }
    double d = *angle - *start;
    if (!std::isfinite(d)) return f.own_flag(false);
    if (w > 0.0) {
        d = d < 0.0 ? turns_up(d, 0.0) : turns_down(d, kTwoPi);
        return f.own_flag(d <= w);
    }
    d = d > 0.0 ? turns_down(d, 0.0) : turns_up(d, -kTwoPi);
    return f.own_flag(w <= d);
}

// The segment of an arc whose ellipse has a zero semi-axis: the span of the
// arc's end points along the remaining axis, widened to the axis end the arc
// passes over.
int16_t MAdegenar(StatusWord *st, const ConicRec *arc, const LineRec *seg) {
    Frame f(st);
    const ConicRec c = *arc;
    *seg->start = Point3{0.0, 0.0, 0.0};
    *seg->end = Point3{0.0, 0.0, 0.0};
    StatusWord priv = MASUCC;
    const Point3 ps = local_point(&priv, c, c.start_angle);
    const Point3 pe = local_point(&priv, c, c.start_angle + c.sweep_angle);
    const bool zero1 = is_exact_zero(c.semi_axis1);
    const bool zero2 = is_exact_zero(c.semi_axis2);
    Point3 lo{0.0, 0.0, 0.0};
    Point3 hi{0.0, 0.0, 0.0};
    // Whether the arc passes over parametric angle t (shared word: a zero
    // sweep leaves MADGNRT).
    auto passes = [&](double t) {
        double s = c.start_angle;
        double sw = c.sweep_angle;
        return MAangonar(f.word(), &t, &s, &sw) != 0;
    };
    if (is_exact_zero(c.start_angle) && c.sweep_angle == kTwoPi) {
        if (zero1) {
            lo.y = -c.semi_axis2;
            hi.y = c.semi_axis2;
        } else if (zero2) {
            lo.x = -c.semi_axis1;
            hi.x = c.semi_axis1;
        }
    } else if (zero1 && zero2) {
        // Both points stay at the origin.
    } else if (zero1) {
        lo.y = std::fmin(ps.y, pe.y);
        hi.y = std::fmax(ps.y, pe.y);
        if (passes(kHalfPi)) hi.y = std::fmax(hi.y, c.semi_axis2);
        if (passes(kThreeHalfPi)) lo.y = std::fmin(lo.y, -c.semi_axis2);
    } else if (zero2) {
        lo.x = std::fmin(ps.x, pe.x);
        hi.x = std::fmax(ps.x, pe.x);
        if (passes(0.0)) hi.x = std::fmax(hi.x, c.semi_axis1);
        if (passes(kPi)) lo.x = std::fmin(lo.x, -c.semi_axis1);
    } else {
        return f.set(MABADARG).own_flag(false);
    }
    // Private word: the transforms must not overwrite a MADGNRT of the
    // angle tests.
    *seg->start = to_world(&priv, c, lo);
    *seg->end = to_world(&priv, c, hi);
    return f.own_flag(true);
}

int16_t MAangstand(StatusWord *st, const double *angle, double *out) {
    Frame f(st);
    double a = *angle;
    if (!std::isfinite(a)) {
        a = std::numeric_limits<double>::quiet_NaN();
    } else if (a >= kTwoPi) {
        for (int i = 0; i < kTurnSteps && a >= kTwoPi; ++i) a -= kTwoPi;
        if (a >= kTwoPi) a = std::fmod(a, kTwoPi);
    } else {
        a = turns_up(a, 0.0);
        // -1e-20 + 2 pi rounds to 2 pi, which is the angle 0.
        if (a == kTwoPi) a = 0.0;
    }
    *out = a;
    return f.always_true();
}

// The full circle as three rational quadratic 120-degree segments with
// weights 1, 0.5, 1: the point at segment parameter s has
//     x = (1 - s - s^2 / 2) / (1 - s + s^2),
// so the angle x within a segment has s solving
//     (c + 0.5) s^2 + (1 - c) s + (c - 1) = 0,  c = cos x,
// whose root in [0, 1] is the one wanted (the other is negative).
int16_t MAangtou(StatusWord *st, const double *angle, double *u) {
    Frame f(st);
    double a = 0.0;
    (void)MAangstand(f.word(), angle, &a);
    double x = a;
    double offset = 0.0;
    if (a < kTwoThirdsPi) {
        x = a;
    } else if (a < kFourThirdsPi) {
        x = a - kTwoThirdsPi;
        offset = kOneThird;
    } else {
        x = a - kFourThirdsPi;
        offset = kTwoThirds;
    }
    double s = 0.0;
    double c = 0.0;
    (void)MAsincos(f.word(), &x, &s, &c);
    if (!f.ok()) return f.set(MAFAIL).exactly_success();
    const int16_t degree = 2;
    const double coef[3] = {c + 0.5, 1.0 - c, c - 1.0};
    int16_t k = 0;
    double roots[2] = {0.0, 0.0};
    if (MArpoly(f.word(), &degree, coef, &k, roots) == 0 || k < 1) {
        return f.set(MAFAIL).exactly_success();
    }
    double root = roots[0];
    if (root < 0.0 || root > 1.0) {
        if (k < 2) return f.set(MAFAIL).exactly_success();
        root = roots[1];
    }
    *u = root * kOneThird + offset;
    return f.exactly_success();
}

int16_t MAangptel(StatusWord *st, const double *angle, const ConicRec *conic, Point3 *pt) {
    Frame f(st);
    const ConicRec &c = *conic;
    const Point3 local = local_point(f.word(), c, *angle);
    *pt = to_world(f.word(), c, local);
    f.reset();
    return f.always_true();
}

// The angle t with (x, y) = (a cos t, b sin t) up to scale:
// atan2(y / b, x / a); with one semi-axis zero only that axis's coordinate
// carries the angle.
int16_t MAptangel(StatusWord *st, const Point3 *pt, const ConicRec *conic, double *angle) {
    Frame f(st);
    const double a = conic->semi_axis1;
    const double b = conic->semi_axis2;
    const Point3 p = *pt;
    if (!is_exact_zero(a) && !is_exact_zero(b)) {
        const double y = p.y / b;
        const double x = p.x / a;
        *angle = MAatan2(f.word(), &y, &x);
    } else if (!is_exact_zero(a)) {
        const double x = p.x / a;
        *angle = MAacos(f.word(), &x);
        if (f.succeeded()) f.set(MADGNRT);
    } else if (!is_exact_zero(b)) {
        const double y = p.y / b;
        *angle = MAasin(f.word(), &y);
        if (f.succeeded()) f.set(MADGNRT);
    } else {
        f.set(MAZDIV);
    }
    return f.success_or({MADGNRT});
}

int16_t MAptwcangel(StatusWord *st, const Point3 *pt, const ConicRec *conic, double *angle) {
    Frame f(st);
    Point3 diff{0.0, 0.0, 0.0};
    (void)MAsubvc(f.word(), pt, &conic->centre, &diff);
    const int16_t dim = 4;
    double inv[16];
    (void)MAtrnmx(f.word(), &dim, conic->orientation, inv);
    const int32_t one = 1;
    Point3 local = diff;
    (void)MAptsxform(f.word(), &one, inv, &diff, &local);
    f.reset();
    return f.own_flag(MAptangel(f.word(), &local, conic, angle) != 0);
}

int16_t MAptonar(StatusWord *st, const Point3 *pt, ConicRec *arc) {
    Frame f(st);
    double m[16];
    (void)MAwclsmx(f.word(), &arc->centre, arc->orientation, m);
    const int32_t one = 1;
    Point3 local = *pt;
    (void)MAptsxform(f.word(), &one, m, pt, &local);
    if (!f.ok()) return f.own_flag(false);
    StatusWord own = MASUCC;
    double angle = 0.0;
    if (MAptangel(&own, &local, arc, &angle) != 0) {
        const double sweep = arc->sweep_angle;
        return f.own_flag(MAangonar(f.word(), &angle, &arc->start_angle, &sweep) != 0);
    }
    if (own != MAZDIV) return f.own_flag(false);
    // Both semi-axes zero: the arc is its centre.
    f.set(MADGNRT);
    Point3 a{0.0, 0.0, 0.0};
    Point3 b{0.0, 0.0, 0.0};
    const LineRec seg{&a, &b};
    StatusWord priv = MASUCC;
    (void)MAdegenar(&priv, arc, &seg);
    double d2 = 1.0;
    (void)MAptls2dis(&priv, pt, &seg, &d2);
    return f.own_flag(is_exact_zero(d2));
}

int16_t MAelarea(StatusWord *st, const ConicRec *ellipse, double *area) {
    Frame f(st);
    *area = ellipse->semi_axis2 * ellipse->semi_axis1 * kPi;
    return f.always_true();
}

int16_t MAeltoar(StatusWord *st, const ConicRec *ellipse, ConicRec *arc) {
    Frame f(st);
    // Only the 21 doubles of an ellipse are read (the caller may pass no
    // more), all before any write, since arc may be ellipse.
    const double a = ellipse->semi_axis1;
    const double b = ellipse->semi_axis2;
    const Point3 centre = ellipse->centre;
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = ellipse->orientation[i];
    arc->semi_axis1 = a;
    arc->semi_axis2 = b;
    arc->centre = centre;
    for (int i = 0; i < 16; ++i) arc->orientation[i] = m[i];
    arc->start_angle = 0.0;
    arc->sweep_angle = kTwoPi;
    return f.exactly_success();
}

// World coordinate k along the ellipse is c_k + A cos t + B sin t, whose
// derivative -A sin t + B cos t vanishes at t1 = atan(B / A) and t1 + pi.
int16_t MAelextents(StatusWord *st, const ConicRec *ellipse, Point3 *low, Point3 *high, double angles[6]) {
    Frame f(st);
    const ConicRec &e = *ellipse;
    const double centre[3] = {e.centre.x, e.centre.y, e.centre.z};
    double lo[3] = {0.0, 0.0, 0.0};
    double hi[3] = {0.0, 0.0, 0.0};
    auto put = [&](int k, double vlo, double tlo, double vhi, double thi) {
        lo[k] = vlo;
        hi[k] = vhi;
        angles[2 * k] = tlo;
        angles[2 * k + 1] = thi;
    };
    // On a failure at coordinate k the box keeps the coordinates before it.
    auto fail_at = [&](int k) {
        if (k > 0) {
            low->x = lo[0];
            high->x = hi[0];
        }
        if (k > 1) {
            low->y = lo[1];
            high->y = hi[1];
        }
        return f.set(MAFAIL).own_flag(false);
    };
    for (int k = 0; k < 3; ++k) {
        const double ck = centre[k];
        const double A = e.orientation[4 * k] * e.semi_axis1;
        const double B = e.orientation[4 * k + 1] * e.semi_axis2;
        if (std::fabs(A) <= kExtentCoefTol && std::fabs(B) <= kExtentCoefTol) {
            put(k, ck, 0.0, ck, 0.0);
        } else if (std::fabs(A) <= kExtentCoefTol) {
            const double fv = ck + B;  // at pi/2
            const double gv = ck - B;  // at 3 pi/2
            if (gv > fv) {
                put(k, fv, kHalfPi, gv, kThreeHalfPi);
            } else {
                put(k, gv, kThreeHalfPi, fv, kHalfPi);
            }
        } else {
            const double ratio = B / A;
            double t1 = MAatan(f.word(), &ratio);
            if (!f.ok()) return fail_at(k);
            double t2 = t1 + kPi;
            double s1 = 0.0, c1 = 0.0, s2 = 0.0, c2 = 0.0;
            (void)MAsincos(f.word(), &t1, &s1, &c1);
            if (f.ok()) (void)MAsincos(f.word(), &t2, &s2, &c2);
            if (!f.ok()) return fail_at(k);
            const double x1 = ck + A * c1 + B * s1;
            const double x2 = ck + A * c2 + B * s2;
            if (x2 > x1) {
                put(k, x1, t1, x2, t2);
            } else {
                put(k, x2, t2, x1, t1);
            }
        }
    }
    *low = Point3{lo[0], lo[1], lo[2]};
    *high = Point3{hi[0], hi[1], hi[2]};
    return f.own_flag(true);
}

int16_t MAarextents(StatusWord *st, const ConicRec *arc, Point3 *low, Point3 *high) {
    Frame f(st);
    double angles[6];
    if (MAelextents(f.word(), arc, low, high, angles) == 0) return f.exactly_success();
    Point3 pts[8];
    int32_t n = 0;
    for (double t : angles) {
        StatusWord own = MASUCC;
        double s = arc->start_angle;
        const double sweep = arc->sweep_angle;
        if (MAangonar(&own, &t, &s, &sweep) != 0) {
            (void)MAangptel(&own, &t, arc, &pts[n]);
            ++n;
        }
    }
    if (n == 6) return f.exactly_success();
    if (MAarendpts(f.word(), arc, &pts[n]) == 0) return f.exactly_success();
    const PointSeq seq{n + 2, pts};
    (void)MApyextents(f.word(), &seq, low, high);
    return f.exactly_success();
}

}  // extern "C"
