// Conics as exact rational quadratic B-spline curves, the circular frustum
// as a ruled rational surface, and arcs as polylines of equal angular steps.
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/conic.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::add;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kHalfPi;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;
using geokern::detail::scale;
using geokern::detail::sub;

// Semi-axes, sweeps and arc lengths below this count as zero in the arc
// conversion; it is also how close an angle must come to a quarter turn for
// its end point to be placed exactly on an axis.
constexpr double kArcTol = 1e-10;
// The kernel builds the arc to a distance tolerance of this fraction of the
// smaller working radius, so small arcs are not taken for points.
constexpr double kKernelTolFraction = 0.001;
// Sweeps below an eighth of a turn are cut from one quarter-circle segment;
// larger ones come from the kernel's arc builder.
constexpr double kEighthTurn = 0.7853981633974483;
constexpr double kThreeHalfPi = 4.71238898038469;
// The full circle as three 120-degree segments: knots and weights, and the
// unit poles stored multiplied by their weights.
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kHalfSqrt3 = 0.8660254037844386;
constexpr double kFullKnots[10] = {0.0, 0.0, 0.0, 0.3333333333333333, 0.3333333333333333,
                                   0.6666666666666666, 0.6666666666666666, 1.0, 1.0, 1.0};
constexpr double kFullWeights[7] = {1.0, 0.5, 1.0, 0.5, 1.0, 0.5, 1.0};
constexpr Point3 kFullUnitPoles[7] = {{1.0, 0.0, 0.0},         {0.5, kHalfSqrt3, 0.0},   {-0.5, kHalfSqrt3, 0.0},
                                      {-1.0, 0.0, 0.0},        {-0.5, -kHalfSqrt3, 0.0}, {0.5, -kHalfSqrt3, 0.0},
                                      {1.0, 0.0, 0.0}};
constexpr double kSegmentKnots[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
// A step count at or beyond this does not fit the point count n + 2.
constexpr double kMaxPolylineSteps = 2147483645.0;

// Header of a rational quadratic curve of n poles written by this file.
void rational_quadratic_header(BspCurve &c, int32_t n, int16_t nonuniform, int16_t closed) {
    c.order = 3;
    c.is_periodic = 0;
    c.is_nonuniform = nonuniform;
    c.pole_count = n;
    c.knot_count = n + 3;
    c.is_rational = 1;
    c.is_planar = 1;
    c.is_closed = closed;
    c.boundary_count = 0;
    c.boundaries = nullptr;
}

// The local end point of the arc at angle t on the circle of radius r,
// exact on the axes when t lies within kArcTol of a quarter turn.
Point3 snapped_point(double t, double r) {
    auto near = [t](double q) { return std::fabs(t - q) < kArcTol; };
    if (near(0.0) || near(kTwoPi)) return {r, 0.0, 0.0};
    if (near(kHalfPi)) return {0.0, r, 0.0};
    if (near(kPi)) return {-r, 0.0, 0.0};
    if (near(kThreeHalfPi)) return {0.0, -r, 0.0};
    return {r * std::cos(t), r * std::sin(t), 0.0};
}

// Rotation of a local point by angle s about the local z axis.
Point3 rotate_z(const Point3 &p, double cs, double sn) { return {p.x * cs - p.y * sn, p.x * sn + p.y * cs, p.z}; }

enum class AxisMode { general, x_collapsed, y_collapsed };

void collapse(BspCurve &c, AxisMode mode) {
    if (mode == AxisMode::general) return;
    for (int32_t i = 0; i < c.pole_count; ++i) {
        if (mode == AxisMode::x_collapsed) c.poles[i].x = 0.0;
        else c.poles[i].y = 0.0;
    }
}

// The end angle s + w lowered by whole turns while it exceeds 2 pi, in
// bounded time (a remainder beyond a few turns; NaN when not finite).
double end_angle(double e) {
    if (!std::isfinite(e)) return std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 16 && e > kTwoPi; ++i) e -= kTwoPi;
    return e > kTwoPi ? geokern::detail::wrap_down(e, kTwoPi, kTwoPi) : e;
}

// The arc of the record in the output curve, in world space, weights not yet
// normalised. Returns false on a kernel error. `normalise` tells whether the
// output holds a curve whose weights are to be normalised: the full conic
// once placed, a partial arc once built (even when its placement failed).
bool build_arc(const ConicRec &arc, double r1, double r2, AxisMode mode, const Point3 axes[3], BspCurve &out,
               bool &normalise) {
    const double a = arc.semi_axis1;
    const double b = arc.semi_axis2;
    const double s = arc.start_angle;
    const double w = arc.sweep_angle;
    const double one = 1.0;
    int32_t rc = BSSUCC;
    normalise = false;
    if (std::fmax(a, b) * std::fabs(w) < kArcTol) {
        // No length: the start of the local x axis, three times.
        Point3 poles[3] = {{a, 0.0, 0.0}, {a, 0.0, 0.0}, {a, 0.0, 0.0}};
        double knots[6];
        double weights[3] = {1.0, 1.0, 1.0};
        for (int i = 0; i < 6; ++i) knots[i] = kSegmentKnots[i];
        BspCurve local{};
        local.poles = poles;
        local.knots = knots;
        local.weights = weights;
        rational_quadratic_header(local, 3, 1, 0);
        out.boundaries = nullptr;
        return BScvntoo(&rc, &arc.centre, axes, &one, &local, &out) != 0 && rc == BSSUCC;
    }
    if (std::fabs(std::fabs(w) - kTwoPi) < kArcTol) {
        // The whole conic, counter-clockwise from angle s.
        Point3 poles[7];
        double knots[10];
        double weights[7];
        const bool turned = !is_exact_zero(s);
        const double cs = turned ? std::cos(s) : 1.0;
        const double sn = turned ? std::sin(s) : 0.0;
        for (int i = 0; i < 7; ++i) {
            const Point3 u = turned ? rotate_z(kFullUnitPoles[i], cs, sn) : kFullUnitPoles[i];
            poles[i] = {u.x * r1, u.y * r2, u.z};
            weights[i] = kFullWeights[i];
        }
        for (int i = 0; i < 10; ++i) knots[i] = kFullKnots[i];
        BspCurve local{};
        local.poles = poles;
        local.knots = knots;
        local.weights = weights;
        rational_quadratic_header(local, 7, 1, 1);
        collapse(local, mode);
        out.boundaries = nullptr;
        normalise = BScvntoo(&rc, &arc.centre, axes, &one, &local, &out) != 0 && rc == BSSUCC;
        return normalise;
    }
    if (std::fabs(w) >= kEighthTurn) {
        // The kernel's circle of radius r1 from angle s to s + w, turning
        // about +z for a positive sweep and about -z for a negative one.
        const Point3 start = snapped_point(s, r1);
        const Point3 end = snapped_point(end_angle(s + w), r1);
        const Point3 origin{0.0, 0.0, 0.0};
        const Point3 normal{0.0, 0.0, w >= 0.0 ? 1.0 : -1.0};
        if (BSprepcarc(&rc, &start, &origin, &end, &normal, &out, nullptr, nullptr) == 0 || rc != BSSUCC) {
            return false;
        }
        out.boundaries = nullptr;
    } else {
        // One quarter-circle segment in the sweep's direction, cut at the
        // parameter u where it has turned |w|: one de Casteljau step on the
        // weighted poles keeps [0, u].
        const double sg = w < 0.0 ? -1.0 : 1.0;
        const double wm = std::sqrt(2.0) * 0.5;
        Point3 p[3] = {{r1, 0.0, 0.0}, {r1, sg * r1, 0.0}, {0.0, sg * r1, 0.0}};
        if (!is_exact_zero(s)) {
            const double cs = std::cos(s);
            const double sn = std::sin(s);
            for (Point3 &q : p) q = rotate_z(q, cs, sn);
        }
        p[1] = scale(p[1], wm);
        const double quarter = kHalfPi;
        double u = 0.0;
        BSangarctou(&quarter, std::fabs(w), &u, &rc);
        if (rc != BSSUCC) return false;
        const double m = u;
        const double l = 1.0 - u;
        const double w0 = 1.0, w1 = wm, w2 = 1.0;
        const Point3 q1 = add(scale(p[0], l), scale(p[1], m));
        const Point3 q2 = add(scale(p[1], l), scale(p[2], m));
        out.poles[0] = p[0];
        out.poles[1] = q1;
        out.poles[2] = add(scale(q1, l), scale(q2, m));
        const double nw1 = l * w0 + m * w1;
        out.weights[0] = w0;
        out.weights[1] = nw1;
        out.weights[2] = l * nw1 + m * (l * w1 + m * w2);
        for (int i = 0; i < 6; ++i) out.knots[i] = kSegmentKnots[i];
        rational_quadratic_header(out, 3, 0, 0);
    }
    // The circle of radius r1 scaled to the ellipse along local y.
    const double ys = r2 / r1;
    for (int32_t i = 0; i < out.pole_count; ++i) out.poles[i].y *= ys;
    collapse(out, mode);
    normalise = true;
    return BScvntoo(&rc, &arc.centre, axes, &one, &out, &out) != 0 && rc == BSSUCC;
}

}  // namespace

extern "C" {

// The arc a (cos t, b sin t) for t from s over w, built on a circle of
// radius R1 and scaled along local y by R2 / R1, then placed by the record's
// frame. The kernel's distance tolerance is lowered for the call so that the
// arc builder does not take a small arc for a point.
int16_t MAartobc(StatusWord *st, const ConicRec *arc, BspCurve *curve) {
    Frame f(st);
    const ConicRec c = *arc;
    const double a = c.semi_axis1;
    const double b = c.semi_axis2;
    // A semi-axis that is not a number or infinite has no curve; the tests
    // below would otherwise take it for an arc of no length beside a tiny
    // other axis.
    if (!std::isfinite(a) || !std::isfinite(b)) return f.set(MAFAIL).own_flag(false);
    AxisMode mode = AxisMode::general;
    double r1 = a;
    double r2 = b;
    double t = std::fmin(a, b) * kKernelTolFraction;
    if (a < kArcTol && b > kArcTol) {
        mode = AxisMode::x_collapsed;
        r1 = r2 = b;
        t = b * kKernelTolFraction;
    } else if (b < kArcTol && a > kArcTol) {
        mode = AxisMode::y_collapsed;
        r1 = r2 = a;
        t = a * kKernelTolFraction;
    }
    const double kept = BSgetpars()->dist_tol;
    // A tolerance of zero or below has no meaning to the kernel (which
    // refuses it); such arcs are points, built without it.
    const bool lower = t < kept && t > 0.0;
    int32_t rc = BSSUCC;
    bool ok = true;
    if (lower) {
        BSchgdeppar(t, &rc);
        if (rc != BSSUCC) ok = false;
    }
    if (ok) {
        const Point3 axes[3] = {{c.orientation[0], c.orientation[4], c.orientation[8]},
                                {c.orientation[1], c.orientation[5], c.orientation[9]},
                                {c.orientation[2], c.orientation[6], c.orientation[10]}};
        bool normalise = false;
        ok = build_arc(c, r1, r2, mode, axes, *curve, normalise);
        if (normalise) {
            BSchgcvewts(curve, curve, &rc);
            if (rc != BSSUCC) ok = false;
        }
    }
    if (lower) {
        BSchgdeppar(kept, &rc);
        if (rc != BSSUCC) ok = false;
    }
    if (!ok) f.set(MAFAIL);
    return f.own_flag(ok);
}

// The whole ellipse as three 120-degree rational quadratic segments: with
// a, b the semi-axes the local control points are (a, 0), (a, sqrt3 b),
// (-a/2, sqrt3 b/2), (-2a, 0), ... with the middle ones weighted 0.5.
int16_t MAeltobc(StatusWord *st, const ConicRec *ellipse, BspCurve *curve) {
    Frame f(st);
    const double a = ellipse->semi_axis1;
    const double b = ellipse->semi_axis2;
    const Point3 centre = ellipse->centre;
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = ellipse->orientation[i];
    BspCurve &c = *curve;
    c.order = 3;
    c.is_periodic = 0;
    c.is_nonuniform = 1;
    c.is_rational = 1;
    c.pole_count = 7;
    c.knot_count = 10;
    c.is_planar = 1;
    c.is_closed = 1;
    c.boundary_count = 0;
    const Point3 local[7] = {{a, 0.0, 0.0},
                             {a, kSqrt3 * b, 0.0},
                             {-a / 2.0, kSqrt3 * b / 2.0, 0.0},
                             {-2.0 * a, 0.0, 0.0},
                             {-a / 2.0, -kSqrt3 * b / 2.0, 0.0},
                             {a, -kSqrt3 * b, 0.0},
                             {a, 0.0, 0.0}};
    for (int i = 0; i < 7; ++i) c.poles[i] = local[i];
    (void)MAptsxform(f.word(), &c.pole_count, m, c.poles, c.poles);
    for (int i = 0; i < 7; ++i) c.poles[i] = add(c.poles[i], centre);
    for (int i = 0; i < 10; ++i) c.knots[i] = kFullKnots[i];
    for (int i = 0; i < 7; ++i) c.weights[i] = kFullWeights[i];
    for (int i = 1; i < 7; i += 2) c.poles[i] = scale(c.poles[i], kFullWeights[i]);
    return f.always_true();
}

// The frustum as the surface ruled linearly in v between its two circles,
// each in the form of MAeltobc.
int16_t MAcntobs(StatusWord *st, const ConeRec *cone, BspSurface *surface) {
    Frame f(st);
    const ConeRec k = *cone;
    BspSurface &s = *surface;
    ConicRec circle{};
    for (int i = 0; i < 16; ++i) circle.orientation[i] = k.orientation[i];
    BspCurve row{};
    row.poles = s.poles;
    row.knots = s.u_knots;
    row.weights = s.weights;
    circle.semi_axis1 = circle.semi_axis2 = k.radius1;
    circle.centre = k.centre1;
    (void)MAeltobc(f.word(), &circle, &row);
    const int32_t n = row.pole_count;
    circle.semi_axis1 = circle.semi_axis2 = k.radius2;
    circle.centre = k.centre2;
    row.poles = s.poles + n;
    row.weights = s.weights + n;
    const bool ok = MAeltobc(f.word(), &circle, &row) != 0;
    s.u_order = 3;
    s.v_order = 2;
    s.u_is_periodic = 0;
    s.v_is_periodic = 0;
    s.u_is_nonuniform = 1;
    s.v_is_nonuniform = 0;
    s.u_pole_count = row.pole_count;
    s.v_pole_count = 2;
    s.u_knot_count = row.knot_count;
    s.v_knot_count = 4;
    s.v_knots[0] = 0.0;
    s.v_knots[1] = 0.0;
    s.v_knots[2] = 1.0;
    s.v_knots[3] = 1.0;
    s.is_rational = 1;
    s.is_planar = 0;
    s.u_is_closed = 1;
    s.v_is_closed = 0;
    s.spare_flag = 1;
    s.boundary_count = 0;
    return f.own_flag(ok);
}

// Points of a (cos t, b sin t) at t = s, s + sigma, s + 2 sigma, ...: the
// local step map advancing t by sigma is
//     (x, y) -> (cos sigma x - (a/b) sin sigma y, (b/a) sin sigma x + cos sigma y),
// conjugated into world space by the orientation.
int16_t MApyfrar(StatusWord *st, const ConicRec *arc, const double *step, PointSeq *pts) {
    Frame f(st);
    const ConicRec c = *arc;
    const double a = c.semi_axis1;
    const double b = c.semi_axis2;
    const double s = c.start_angle;
    const double w = c.sweep_angle;
    Point3 *out = pts->points;
    if (is_exact_zero(a) || is_exact_zero(b)) {
        const LineRec seg{&out[0], &out[1]};
        if (MAdegenar(f.word(), &c, &seg) == 0) return f.own_flag(false);
        f.set(MADGNRT);
        pts->count = 2;
        if (is_exact_zero(s) && w == kTwoPi) {
            out[2] = out[0];
            pts->count = 3;
        }
        return f.own_flag(true);
    }
    const int32_t one = 1;
    auto world_point = [&](double t) {
        const Point3 local{a * MAcos(f.word(), &t), b * MAsin(f.word(), &t), 0.0};
        Point3 q = local;
        StatusWord own = MASUCC;
        (void)MAptsxform(&own, &one, c.orientation, &local, &q);
        if (!geokern::detail::status_ok(own)) f.set(own);
        return add(q, c.centre);
    };
    out[0] = world_point(s);
    pts->count = 1;
    if (!f.ok()) return f.own_flag(false);
    const double h = *step;
    if (is_exact_zero(h)) return f.set(MAINVALID).own_flag(false);
    const double steps = std::fabs(w / h);
    if (!(steps < kMaxPolylineSteps)) return f.set(MABADARG).own_flag(false);
    const auto n = static_cast<int32_t>(steps);
    const bool final_point = std::fabs(n * h) != std::fabs(w);
    // The step map is built only when a step is taken: a step longer than
    // the sweep (even one beyond the reach of the sine) gives the two ends.
    if (n > 0) {
        const double sigma = w < 0.0 ? -std::fabs(h) : std::fabs(h);
        const double cs = MAcos(f.word(), &sigma);
        const double sn = MAsin(f.word(), &sigma);
        if (!f.ok()) return f.own_flag(false);
        const double S[16] = {cs, -(a / b) * sn, 0.0, 0.0, (b / a) * sn, cs, 0.0, 0.0,
                              0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
        const int16_t dim = 4;
        double rt[16];
        double tmp[16];
        double W[16];
        (void)MAtrnmx(f.word(), &dim, c.orientation, rt);
        (void)MAmulmx(f.word(), &dim, &dim, &dim, c.orientation, S, tmp);
        (void)MAmulmx(f.word(), &dim, &dim, &dim, tmp, rt, W);
        for (int32_t i = 1; i <= n; ++i) {
            const Point3 d = sub(out[i - 1], c.centre);
            Point3 q = d;
            (void)MAptsxform(f.word(), &one, W, &d, &q);
            out[i] = add(q, c.centre);
        }
    }
    pts->count = n + 1;
    if (final_point) {
        out[n + 1] = world_point(s + w);
        pts->count = n + 2;
    }
    return f.own_flag(f.ok());
}

}  // extern "C"
