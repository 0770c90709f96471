// Exact circular arcs as rational quadratic B-spline curves.
#include <cmath>

#include "kmath.hpp"
#include "splinecore/splinecore.h"
#include "vec.hpp"

using splinecore::detail::V3;
namespace km = splinecore::detail::km;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 2.220446049250313e-16;
// An end direction within this angle of the start direction closes the
// circle: far below any arc a caller can mean, far above the rounding of an
// end point snapped onto the start.
constexpr double kFullTurnAngle = 1e-13;

}  // namespace

extern "C" {

int16_t BSprepcarc(int32_t *rc, const Point3 *start, const Point3 *centre, const Point3 *end,
                   const Point3 *normal, BspCurve *curve, double *sweep, double *radius) {
    *rc = BSSUCC;
    const V3 s = V3::of(*start), c0 = V3::of(*centre), e = V3::of(*end), nv = V3::of(*normal);
    if (!s.finite() || !c0.finite() || !e.finite() || !nv.finite()) {
        *rc = BSINARG;
        return 0;
    }
    const double ln = nv.norm();
    if (!(ln > 0.0)) {
        *rc = BSDGENRAT;
        return 0;
    }
    const V3 n = nv / ln;
    // The circle that the start point traces about the axis through the
    // centre along the normal.
    const V3 c = c0 + n * (s - c0).dot(n);
    const V3 rs = s - c;
    const double r = rs.norm();
    if (!(r > BSgetpars()->zero_length)) {
        *rc = BSDGENRAT;
        return 0;
    }
    const V3 ex = rs / r;
    const V3 ey = n.cross(ex);
    const V3 re = e - c;
    const double px = re.dot(ex), py = re.dot(ey);
    const double pe = km::hypot(px, py);
    if (!(pe > BSgetpars()->zero_length) || !(pe > 64.0 * kEps * re.norm())) {
        *rc = BSDGENRAT;  // the end gives no direction about the axis
        return 0;
    }
    double theta = km::atan2(py, px);
    if (theta < 0.0) theta += 2.0 * kPi;
    const bool full = theta <= kFullTurnAngle || theta >= 2.0 * kPi - kFullTurnAngle;
    if (full) theta = 2.0 * kPi;
    // Segments of at most a quarter turn, of equal angle.
    int nseg = static_cast<int>(std::ceil(theta / (0.5 * kPi) - 1e-12));
    if (nseg < 1) nseg = 1;
    if (nseg > 4) nseg = 4;
    const double delta = theta / nseg;
    const double wm = km::cos(0.5 * delta);
    // The end point: on the circle in the end's direction (the start itself
    // for a full circle).
    const V3 q = full ? s : c + (ex * px + ey * py) * (r / pe);
    V3 ends[5];
    ends[0] = s;
    for (int i = 1; i < nseg; ++i) {
        const double a = delta * i;
        ends[i] = c + (ex * km::cos(a) + ey * km::sin(a)) * r;
    }
    ends[nseg] = q;
    for (int i = 0; i < nseg; ++i) {
        // Middle pole on the bisector at r / cos(delta / 2), formed from the
        // two end points so each segment is symmetric about it.
        const V3 mid = c + ((ends[i] - c) + (ends[i + 1] - c)) / (2.0 * wm * wm);
        curve->poles[2 * i] = ends[i].pt();
        curve->poles[2 * i + 1] = (mid * wm).pt();
        curve->weights[2 * i] = 1.0;
        curve->weights[2 * i + 1] = wm;
    }
    curve->poles[2 * nseg] = ends[nseg].pt();
    curve->weights[2 * nseg] = 1.0;
    double *t = curve->knots;
    int m = 0;
    for (int j = 0; j < 3; ++j) t[m++] = 0.0;
    for (int i = 1; i < nseg; ++i) {
        const double v = static_cast<double>(i) / nseg;
        t[m++] = v;
        t[m++] = v;
    }
    for (int j = 0; j < 3; ++j) t[m++] = 1.0;
    curve->order = 3;
    curve->is_periodic = 0;
    curve->is_nonuniform = nseg > 1 ? 1 : 0;
    curve->pole_count = 2 * nseg + 1;
    curve->knot_count = 2 * nseg + 4;
    curve->is_rational = 1;
    curve->is_planar = 1;
    curve->is_closed = full ? 1 : 0;
    curve->boundary_count = 0;
    if (sweep != nullptr) *sweep = theta;
    if (radius != nullptr) *radius = r;
    return 1;
}

int16_t BSarc3pts(int32_t *rc, const Point3 *p1, const Point3 *p2, const Point3 *p3,
                  BspCurve *curve) {
    *rc = BSSUCC;
    const V3 a = V3::of(*p1), b = V3::of(*p2), c = V3::of(*p3);
    if (!a.finite() || !b.finite() || !c.finite()) {
        *rc = BSINARG;
        return 0;
    }
    // Circumcentre relative to p3: with u = p1 - p3, v = p2 - p3,
    // centre = p3 + ((|u|^2 v - |v|^2 u) x (u x v)) / (2 |u x v|^2).
    const V3 u = a - c, v = b - c;
    const V3 uv = u.cross(v);
    const double luv = uv.norm();
    const double scale = u.norm() * v.norm();
    if (!(luv > 64.0 * kEps * scale) || !(luv > 0.0) || (a - b).norm() <= BSgetpars()->zero_length) {
        *rc = BSDGENRAT;  // collinear or coincident points give no circle
        return 0;
    }
    const V3 num = (v * u.dot(u) - u * v.dot(v)).cross(uv);
    const V3 centre = c + num / (2.0 * luv * luv);
    // Travel p1 -> p2 -> p3 is counter-clockwise about this normal.
    const V3 normal = (b - a).cross(c - b);
    const Point3 cp = centre.pt(), np = normal.pt();
    return BSprepcarc(rc, p1, &cp, p3, &np, curve, nullptr, nullptr);
}

void BSangarctou(const double *arc_angle, double angle, double *par, int32_t *rc) {
    *rc = BSSUCC;
    const double big = *arc_angle;
    if (!std::isfinite(big) || !std::isfinite(angle) || !(big > 0.0) || big > kPi) {
        *rc = BSINARG;
        return;
    }
    const double slack = 64.0 * kEps * big;
    if (angle < -slack || angle > big + slack) {
        *rc = BSINARG;
        return;
    }
    if (angle <= 0.0) {
        *par = 0.0;
        return;
    }
    if (angle >= big) {
        *par = 1.0;
        return;
    }
    // For the arc with weights 1, cos(alpha), 1 (alpha = big / 2) the point
    // at parameter u has turned phi with
    //     tan(phi / 2) = u sin(alpha) / ((1 - u) + u cos(alpha)),
    // so u = T / (sin(alpha) + T (1 - cos(alpha))), T = tan(phi / 2).
    const double al = 0.5 * big;
    const double tt = km::tan(0.5 * angle);
    const double u = tt / (km::sin(al) + tt * (1.0 - km::cos(al)));
    *par = std::fmin(1.0, std::fmax(0.0, u));
}

}  // extern "C"
