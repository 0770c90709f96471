// Cubic spline history and Bezier form: a smooth cubic through a stream of
// points, one segment at a time, with Akima tangents from a sliding window
// of six points.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::scale;
using geokern::detail::sub;

constexpr int kChords = 5;

// Akima's weighted mean of the slopes b and c either side of a point, the
// weights being the changes of slope beyond them: w1 = |b - a| weighs c,
// w2 = |e - c| weighs b, so a corner on one side leans the tangent towards
// the straighter side. Equal neighbours (w1 + w2 = 0) give the plain mean.
double akima(double a, double b, double c, double e) noexcept {
    const double w1 = std::fabs(b - a);
    const double w2 = std::fabs(e - c);
    const double sum = w1 + w2;
    if (is_exact_zero(sum)) return (b + c) / 2.0;
    return (w1 * c + w2 * b) / sum;
}

Point3 akima(const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &e) noexcept {
    return {akima(a.x, b.x, c.x, e.x), akima(a.y, b.y, c.y, e.y), akima(a.z, b.z, c.z, e.z)};
}

// The unit chord direction (q - p) / d, or the zero vector for a chord of
// length exactly 0.0.
Point3 slope(const Point3 &p, const Point3 &q, double d) noexcept {
    if (is_exact_zero(d)) return {0.0, 0.0, 0.0};
    return scale(sub(q, p), 1.0 / d);
}

// Hermite coefficients (cubic, quadratic, linear, constant) in the chord
// length L of one coordinate: through a at 0 and b at d with slopes ta, tb.
void hermite(double a, double b, double ta, double tb, double d, double *row) noexcept {
    double c3 = 0.0;
    double c2 = 0.0;
    if (!is_exact_zero(d)) {
        const double s = (b - a) / d;
        // Divided twice rather than by d^2, which can underflow for a chord
        // whose own length does not.
        c3 = (ta + tb - 2.0 * s) / d / d;
        c2 = (3.0 * s - 2.0 * ta - tb) / d;
    }
    row[0] = c3;
    row[1] = c2;
    row[2] = ta;
    row[3] = a;
}

// Bezier poles of a cubic from its power coefficients in t, ascending:
// b0 = a0, b1 = a0 + a1/3, b2 = a0 + 2 a1/3 + a2/3, b3 = a0 + a1 + a2 + a3.
constexpr double kPowerToBezier[16] = {1.0, 0.0,       0.0,       0.0,  //
                                       1.0, 1.0 / 3.0, 0.0,       0.0,  //
                                       1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0,  //
                                       1.0, 1.0,       1.0,       1.0};

constexpr double kBezierKnots[8] = {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0};

}  // namespace

extern "C" {

int16_t MAcsgenhist(StatusWord *st, const Point3 points[6], double lengths[5], Point3 slopes[5],
                    Point3 tangents[2]) {
    Frame f(st);
    for (int i = 0; i < kChords; ++i) (void)MA2ptdis(f.word(), &points[i], &points[i + 1], &lengths[i]);
    f.reset();
    for (int i = 0; i < kChords; ++i) slopes[i] = slope(points[i], points[i + 1], lengths[i]);
    tangents[0] = akima(slopes[0], slopes[1], slopes[2], slopes[3]);
    tangents[1] = akima(slopes[1], slopes[2], slopes[3], slopes[4]);
    return f.always_true();
}

int16_t MAcsupdhist(StatusWord *st, const Point3 *last, const Point3 *next, double lengths[5], Point3 slopes[5],
                    Point3 tangents[2]) {
    Frame f(st);
    const Point3 p = *last;
    const Point3 q = *next;
    for (int i = 0; i + 1 < kChords; ++i) lengths[i] = lengths[i + 1];
    (void)MA2ptdis(f.word(), &p, &q, &lengths[kChords - 1]);
    f.reset();
    for (int i = 0; i + 1 < kChords; ++i) slopes[i] = slopes[i + 1];
    slopes[kChords - 1] = slope(p, q, lengths[kChords - 1]);
    tangents[0] = tangents[1];
    tangents[1] = akima(slopes[1], slopes[2], slopes[3], slopes[4]);
    return f.always_true();
}

int16_t MAcspoly(StatusWord *st, const Point3 ends[2], const double lengths[5], const Point3 tangents[2],
                 double coeffs[12]) {
    Frame f(st);
    const Point3 a = ends[0];
    const Point3 b = ends[1];
    const Point3 ta = tangents[0];
    const Point3 tb = tangents[1];
    const double d = lengths[2];
    hermite(a.x, b.x, ta.x, tb.x, d, coeffs);
    hermite(a.y, b.y, ta.y, tb.y, d, coeffs + 4);
    hermite(a.z, b.z, ta.z, tb.z, d, coeffs + 8);
    return f.always_true();
}

int16_t MAcstobez(StatusWord *st, const double coeffs[12], const double *d, BspCurve *curve) {
    Frame f(st);
    const double dd = *d;
    // Power coefficients in t = L / d, ascending, one column per coordinate.
    double power[12];
    for (int c = 0; c < 3; ++c) {
        const double *row = coeffs + 4 * c;
        power[0 + c] = row[3];
        power[3 + c] = row[2] * dd;
        power[6 + c] = row[1] * dd * dd;
        power[9 + c] = row[0] * dd * dd * dd;
    }
    double bez[12];
    const int16_t four = 4;
    const int16_t three = 3;
    if (MAmulmx(f.word(), &four, &four, &three, kPowerToBezier, power, bez) == 0) {
        return f.set(MAFAIL).own_flag(false);
    }
    curve->order = 4;
    curve->is_periodic = 0;
    curve->is_nonuniform = 0;
    curve->pole_count = 4;
    curve->knot_count = 8;
    curve->is_rational = 0;
    curve->is_planar = 0;
    curve->is_closed = 0;
    curve->boundary_count = 0;
    for (int i = 0; i < 4; ++i) curve->poles[i] = {bez[3 * i], bez[3 * i + 1], bez[3 * i + 2]};
    for (int i = 0; i < 8; ++i) curve->knots[i] = kBezierKnots[i];
    return f.own_flag(true);
}

}  // extern "C"
