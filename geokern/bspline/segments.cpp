// Straight segments as order-2 B-spline curves.
#include <cstdint>

#include "frame/frame.hpp"
#include "geokern/bspline.h"

namespace {

using geokern::detail::Frame;

// The clamped knot vector of a single linear span on [0, 1].
constexpr double kSegmentKnots[4] = {0.0, 0.0, 1.0, 1.0};

}  // namespace

extern "C" {

int16_t MA2pttobc(StatusWord *st, const Point3 *p0, const Point3 *p1, BspCurve *curve) {
    Frame f(st);
    // Read both points first: they may lie in the curve's own pole array.
    const Point3 a = *p0;
    const Point3 b = *p1;
    curve->order = 2;
    curve->is_periodic = 0;
    curve->is_nonuniform = 0;
    curve->pole_count = 2;
    curve->knot_count = 4;
    curve->is_rational = 0;
    curve->weights = nullptr;
    curve->is_planar = 1;
    curve->is_closed = 0;
    curve->boundary_count = 0;
    curve->poles[0] = a;
    curve->poles[1] = b;
    for (int i = 0; i < 4; ++i) curve->knots[i] = kSegmentKnots[i];
    return f.exactly_success();
}

// Leaves the status entirely to MA2pttobc, which never fails.
int16_t MAlstobc(StatusWord *st, const LineRec *seg, BspCurve *curve) {
    return MA2pttobc(st, seg->start, seg->end, curve);
}

}  // extern "C"
