// Arc transformation: the image of an arc or ellipse under an affine map,
// again as a conic record, with its new principal axes and the angles that
// trace the image of the arc in the same direction.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/conic.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;

// Input sweeps within this of 0 or of a whole turn keep that sweep exactly:
// the image's end points coincide there and cannot tell the sweep apart.
constexpr double kSweepSnap = 1e-6;
// An image whose short principal semi-axis is below this fraction of the long
// one is flat: what is left of the short axis is the rounding of the map
// (some 1e-16 of the long axis times the map's condition), and its direction
// is noise that must not orient the record.
constexpr double kFlatRatio = 1e-12;

const int16_t kDim4 = 4;

const int32_t kOnePoint = 1;

bool finite_record(const ConicRec &c) {
    if (!std::isfinite(c.semi_axis1) || !std::isfinite(c.semi_axis2) || !geokern::detail::is_finite(c.centre) ||
        !std::isfinite(c.start_angle) || !std::isfinite(c.sweep_angle)) {
        return false;
    }
    for (double m : c.orientation) {
        if (!std::isfinite(m)) return false;
    }
    return true;
}

// T applied to one point; false for a point that T sends to infinity.
bool map_point(const double *T, const Point3 &p, Point3 *q) {
    StatusWord ps;
    *q = p;
    return MAptsxform(&ps, &kOnePoint, T, &p, q) != 0;
}

// The world point p in the frame (centre c, local-to-world rotation R).
Point3 into_frame(const double *R, const Point3 &c, const Point3 &p) {
    StatusWord ps;
    Matrix4 rt;
    (void)MAtrnmx(&ps, &kDim4, R, rt);
    Point3 d;
    (void)MAsubvc(&ps, &p, &c, &d);
    Point3 q = d;
    (void)MAptsxform(&ps, &kOnePoint, rt, &d, &q);
    return q;
}

// A ratio of a coordinate to a semi-axis, for the arc sine or cosine: rounding
// can carry an end point of a segment a hair beyond its end.
double unit_ratio(double num, double den) {
    const double r = num / den;
    if (r > 1.0) return 1.0;
    if (r < -1.0) return -1.0;
    return r;
}

// Parametric angle in [0, 2 pi) of the local point q of the ellipse (a, b).
double angle_of(const Point3 &q, double a, double b) {
    StatusWord ps;
    const double y = q.y / b;
    const double x = q.x / a;
    return MAatan2(&ps, &y, &x);
}

bool on_arc(double angle, double start, double sweep) {
    StatusWord ps;
    return MAangonar(&ps, &angle, &start, &sweep) != 0;
}

}  // namespace

extern "C" {

// Image of the arc under T. The new principal axes come from MAnewaxes: X, Y
// on the input ellipse map to the ends X', Y' of the image's axes, so the
// image is centre' + (X' - centre') cos t' + (Y' - centre') sin t'. Its angles
// come from the images of the arc's ends and midpoint; a flat image is a
// segment and a point image a single point.
int16_t MAarxform(StatusWord *st, const ConicRec *arc, const double *T, ConicRec *image) {
    Frame f(st);
    ConicRec in = *arc;
    Matrix4 tm;
    for (int i = 0; i < 16; ++i) tm[i] = T[i];
    const bool zero_a = is_exact_zero(in.semi_axis1);
    const bool zero_b = is_exact_zero(in.semi_axis2);
    // A record with one zero semi-axis is a segment, and so is its image
    // (or a point): it is mapped as one. The principal axes of an ellipse put
    // in its place would mix the two axes under a shear.
    const bool collapsed = zero_a != zero_b;

    StatusWord ps;
    Point3 X;
    Point3 Y;
    double t = 0.0;
    if (collapsed) {
        const double quarter = kHalfPi;
        (void)MAangptel(&ps, &t, &in, &X);
        (void)MAangptel(&ps, &quarter, &in, &Y);
    } else {
        if (zero_a) in.semi_axis1 = 1.0;
        if (zero_b) in.semi_axis2 = 1.0;
        (void)MAnewaxes(&ps, &X, &t, &Y, &in, tm);
    }
    Point3 ends[2];
    (void)MAarendpts(&ps, &in, ends);
    Point3 c2;
    Point3 X2;
    Point3 Y2;
    Point3 S2;
    Point3 E2;
    if (!map_point(tm, in.centre, &c2) || !map_point(tm, X, &X2) || !map_point(tm, Y, &Y2) ||
        !map_point(tm, ends[0], &S2) || !map_point(tm, ends[1], &E2)) {
        return f.set(MAINVALID).success_or({MADGNRT, MAMULTSOLN});
    }

    ConicRec out = in;
    out.centre = c2;
    Point3 xa;
    Point3 ya;
    (void)MAsubvc(&ps, &X2, &c2, &xa);
    (void)MAsubvc(&ps, &Y2, &c2, &ya);
    double a2 = 0.0;
    double b2 = 0.0;
    (void)MAlenvc(&ps, &xa, &a2);
    (void)MAlenvc(&ps, &ya, &b2);
    const double long_axis = a2 > b2 ? a2 : b2;
    const double short_axis = a2 > b2 ? b2 : a2;
    bool flat = collapsed || short_axis <= kFlatRatio * long_axis;
    if (!flat) {
        Matrix4 w2l;
        if (MA3protmx(f.word(), &c2, &X2, &Y2, w2l) != 0) {
            (void)MAtrnmx(&ps, &kDim4, w2l, out.orientation);
        } else if (f.code() == MAZDIV) {
            flat = true;
        } else {
            return f.success_or({MADGNRT, MAMULTSOLN});
        }
    }
    if (flat) {
        // A flat image. Its short principal axis is zero only up to the
        // rounding of the map; the segment lies along the long one.
        Matrix4 m;
        if (!is_exact_zero(a2) && a2 >= b2) {
            b2 = 0.0;
            if (MAxrotmx(&ps, &xa, m) == 0) return f.set(MAFAIL).success_or({MADGNRT, MAMULTSOLN});
            (void)MAtrnmx(&ps, &kDim4, m, out.orientation);
            f.set(MADGNRT);
        } else if (!is_exact_zero(b2)) {
            a2 = 0.0;
            if (MAyrotmx(&ps, &ya, m) == 0) return f.set(MAFAIL).success_or({MADGNRT, MAMULTSOLN});
            (void)MAtrnmx(&ps, &kDim4, m, out.orientation);
            f.set(MADGNRT);
        } else {
            f.set(MAMULTSOLN);
        }
    }
    out.semi_axis1 = a2;
    out.semi_axis2 = b2;

    if (f.code() == MAMULTSOLN) {
        out.start_angle = 0.0;
        out.sweep_angle = 0.0;
    } else if (f.code() == MADGNRT) {
        // The segment centre' +- (semi-axis) along one local axis. The input
        // parameters t1, t1 + pi map to its two ends; which of them the input
        // arc passes decides how the image folds back over the segment.
        const Point3 s3 = into_frame(out.orientation, c2, S2);
        const Point3 e3 = into_frame(out.orientation, c2, E2);
        const bool along_y = !is_exact_zero(b2);
        double s = 0.0;
        double e = 0.0;
        double t1 = t;
        if (along_y) {
            const double rs = unit_ratio(s3.y, b2);
            const double re = unit_ratio(e3.y, b2);
            s = MAasin(&ps, &rs);
            e = MAasin(&ps, &re);
            t1 = t + kHalfPi;
        } else {
            const double rs = unit_ratio(s3.x, a2);
            const double re = unit_ratio(e3.x, a2);
            s = MAacos(&ps, &rs);
            e = MAacos(&ps, &re);
        }
        const double t2 = t1 + kPi;
        const bool on1 = on_arc(t1, in.start_angle, in.sweep_angle);
        const bool on2 = on_arc(t2, in.start_angle, in.sweep_angle);
        const double s_plus = along_y && s < 0.0 ? s + kTwoPi : s;
        const double s_back = along_y ? kPi - s : kTwoPi - s;
        double start = 0.0;
        double sweep = 0.0;
        if (on1 && on2) {
            if (e > s) {
                start = s_back;
                sweep = s + kTwoPi - e;
            } else {
                start = s_plus;
                sweep = e + kTwoPi - s;
            }
        } else if (on1) {
            if (along_y) {
                start = s_plus;
                sweep = kPi - s - e;
            } else {
                start = kTwoPi - s;
                sweep = e + s;
            }
        } else if (on2) {
            if (along_y) {
                start = kPi - s;
                sweep = e + s + kPi;
            } else {
                start = s;
                sweep = kTwoPi - s - e;
            }
        } else if (e > s) {
            start = s_plus;
            sweep = e - s;
        } else {
            start = s_back;
            sweep = s - e;
        }
        out.start_angle = start;
        out.sweep_angle = sweep;
    } else {
        const double mid = in.start_angle + in.sweep_angle / 2.0;
        Point3 M;
        (void)MAangptel(&ps, &mid, &in, &M);
        Point3 M2;
        if (!map_point(tm, M, &M2)) return f.set(MAINVALID).success_or({MADGNRT, MAMULTSOLN});
        const Point3 s3 = into_frame(out.orientation, c2, S2);
        const Point3 e3 = into_frame(out.orientation, c2, E2);
        const Point3 m3 = into_frame(out.orientation, c2, M2);
        const double start = angle_of(s3, a2, b2);
        double sweep = 0.0;
        const double w = in.sweep_angle;
        if (-kSweepSnap < w && w < kSweepSnap) {
            sweep = 0.0;
        } else if (kTwoPi - kSweepSnap < w && w < kTwoPi + kSweepSnap) {
            sweep = kTwoPi;
        } else {
            const double ea = angle_of(e3, a2, b2);
            const double ma = angle_of(m3, a2, b2);
            const double d = ea - start;
            if (ea > start) {
                sweep = start < ma && ma < ea ? d : d - kTwoPi;
            } else {
                sweep = ea < ma && ma < start ? d : d + kTwoPi;
            }
        }
        out.start_angle = start;
        out.sweep_angle = sweep;
    }

    if (zero_a) out.semi_axis1 = 0.0;
    if (zero_b) out.semi_axis2 = 0.0;
    // Angles beyond the reach of the sine and cosine (or a map that
    // overflows) leave no image to describe.
    if (!finite_record(out)) return f.set(MAFAIL).success_or({MADGNRT, MAMULTSOLN});
    *image = out;
    return f.success_or({MADGNRT, MAMULTSOLN});
}

}  // extern "C"
