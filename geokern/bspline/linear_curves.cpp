// Linear elements as B-spline curves: polylines, and the unit tangent and
// perpendicular segments at the foot of a point on a curve.
#include <cmath>
#include <cstdint>
#include <limits>

#include "geokern/bspline.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::add;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::is_finite;
using geokern::detail::scale;

// Tolerance handed to the plane test: the distance from the plane below
// which a point counts as lying in it.
constexpr double kPlaneTol = 1e-9;
// Residual tolerances of the foot projections: the tangent segment wants a
// foot good to 1e-5, the perpendicular one only a direction (1e-4).
constexpr double kTangentFootTol = 1e-5;
constexpr double kPerpendicularFootTol = 1e-4;
// The largest point count whose knot count n + 2 still fits the record.
constexpr int32_t kMaxPolylinePoints = std::numeric_limits<int32_t>::max() - 2;

// Whether the plane test calls the points non-coplanar. Every other
// outcome (coincident, collinear, planar, refused) counts as planar.
bool plane_test_planar(const PointSeq &seq) noexcept {
    StatusWord local = MASUCC;
    Point3 point{};
    Point3 normal{};
    PlaneRec plane{&point, &normal};
    (void)MAdetplane(&local, seq.points, &seq, &kPlaneTol, &plane);
    return local != MANONPLANAR;
}

// The order-2 curve through the n points of `seq`, knots even in the point
// index: point i sits at u = i / (n - 1). A single point gives a zero-length
// two-pole segment on [0, 1] with MADGNRT.
int16_t polyline_curve(Frame &f, const PointSeq &seq, BspCurve &c, bool test_plane) noexcept {
    const int32_t n = seq.count;
    if (n < 1) return f.set(MAZDIV).success_or({MADGNRT});
    if (n > kMaxPolylinePoints) return f.set(MABADARG).success_or({MADGNRT});

    c.order = 2;
    c.pole_count = n;
    c.is_rational = 0;
    c.weights = nullptr;
    c.is_nonuniform = 0;
    c.knot_count = n + 2;
    c.boundary_count = 0;
    c.is_periodic = 0;

    const Point3 *pts = seq.points;
    StatusWord local = MASUCC;
    double d2 = 0.0;
    (void)MA2pt2dis(&local, &pts[0], &pts[n - 1], &d2);
    c.is_closed = is_exact_zero(d2) ? 1 : 0;
    c.is_planar = (!test_plane || plane_test_planar(seq)) ? 1 : 0;

    for (int32_t i = 0; i < n; ++i) c.poles[i] = pts[i];
    c.knots[0] = 0.0;
    c.knots[1] = 0.0;
    if (n == 1) {
        f.set(MADGNRT);
        c.knots[2] = 1.0;
        c.knots[3] = 1.0;
        c.poles[1] = c.poles[0];
        c.knot_count = 4;
        c.pole_count = 2;
        return f.success_or({MADGNRT});
    }
    // i / (n - 1) with the divisor formed as (n - 2) + 1.0.
    const double span_count = static_cast<double>(n - 2) + 1.0;
    for (int32_t i = 1; i <= n - 2; ++i) c.knots[i + 1] = static_cast<double>(i) / span_count;
    c.knots[n] = 1.0;
    c.knots[n + 1] = 1.0;
    return f.success_or({MADGNRT});
}

}  // namespace

extern "C" {

int16_t MApytobc(StatusWord *st, const PointSeq *seq, BspCurve *curve) {
    Frame f(st);
    return polyline_curve(f, *seq, *curve, true);
}

int16_t MAplpytobc(StatusWord *st, const PointSeq *seq, BspCurve *curve) {
    Frame f(st);
    return polyline_curve(f, *seq, *curve, false);
}

// With u the foot parameter of pt and T the unit tangent there, the segment
// C(u) -> C(u) + T.
int16_t MAltfrbc(StatusWord *st, const BspCurve *curve, const Point3 *pt, BspCurve *seg) {
    Frame f(st);
    Point3 foot{};
    double u = 0.0;
    if (MAptbcproj(f.word(), pt, curve, &kTangentFootTol, &foot, &u) == 0) return f.set(MAFAIL).exactly_success();
    Point3 p{};
    Point3 t{};
    if (MAuvctnbc(f.word(), curve, &u, &p, &t) == 0) return f.set(MAFAIL).exactly_success();
    const Point3 q = add(p, t);
    (void)MA2pttobc(f.word(), &p, &q, seg);
    f.set(MASUCC);
    return f.exactly_success();
}

// With T the unit tangent at the foot of pt, the segment pt -> pt + C for
// C = unit(T x N): normal to the curve there and to N.
int16_t MAlpfrbc(StatusWord *st, const BspCurve *curve, const Point3 *pt, const Point3 *normal, BspCurve *seg) {
    Frame f(st);
    Point3 foot{};
    double u = 0.0;
    if (MAptbcproj(f.word(), pt, curve, &kPerpendicularFootTol, &foot, &u) == 0) {
        return f.set(MAFAIL).exactly_success();
    }
    Point3 p{};
    Point3 t{};
    if (MAuvctnbc(f.word(), curve, &u, &p, &t) == 0) return f.set(MAFAIL).exactly_success();

    StatusWord local = MASUCC;
    Point3 c{};
    (void)MAcrossvc(&local, &t, normal, &c);
    if (local == MADGNRT) return f.set(MAZDIV).exactly_success();
    // A non-finite cross product (from a non-finite N) has no direction.
    // A finite one is first scaled by a power of two to a largest component
    // in [1, 2), which changes no bit of the unit vector yet keeps its length
    // from overflowing or underflowing.
    if (!is_finite(c)) return f.set(MAZDIV).exactly_success();
    const double big = std::fmax(std::fabs(c.x), std::fmax(std::fabs(c.y), std::fabs(c.z)));
    // In two halves: 2^1074 (for a subnormal component) is not a double.
    const int e = std::ilogb(big);
    c = scale(scale(c, std::ldexp(1.0, -(e / 2))), std::ldexp(1.0, -(e - e / 2)));
    Point3 dir{};
    local = MASUCC;
    if (MAunitvc(&local, &c, &dir) == 0) return f.set(MAZDIV).exactly_success();
    const Point3 start = *pt;
    const Point3 end = add(start, dir);
    local = MASUCC;
    (void)MA2pttobc(&local, &start, &end, seg);
    return f.exactly_success();
}

}  // extern "C"
