// Classification of point sets: coincident, collinear, planar or not.
#include <cmath>

#include "splinecore/splinecore.h"
#include "vec.hpp"

using splinecore::detail::V3;

namespace {

// Running maximum of the lengths |v| of a sequence of vectors, the first of
// equal lengths kept, as `if (|v| > best) best = |v|` over all of them.
// Where v and the best so far are of ordinary size (largest component in
// [2^-500, 2^500], or zero) their lengths are the square roots of their
// sums of squares, and the square root never reverses an order: a sum not
// above the best one's cannot give a greater length, so its square root is
// not taken. Every other vector takes the length itself.
class Farthest {
public:
    // Whether |v| beats `best` (then stored in it).
    bool beats(const V3 &v, double &best) noexcept {
        const double s = v.x * v.x + v.y * v.y + v.z * v.z;
        // With a best of middling size, a sum not above its sum loses
        // whatever v is: v cannot be large (its sum would be larger), and a
        // tiny v is far shorter than the best.
        if (best_middling_ && !(s > best_sum_)) return false;
        const bool plain = ordinary(v);
        if (plain && best_plain_ && !(s > best_sum_)) return false;
        const double d = v.norm();
        if (!(d > best)) return false;
        best = d;
        best_sum_ = s;
        best_plain_ = plain;
        best_middling_ = plain && s >= kMiddlingSumFrom && s <= kMiddlingSumTo;
        return true;
    }

private:
    static bool ordinary(const V3 &v) noexcept {
        const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
        const double m = ax > ay ? (ax > az ? ax : az) : (ay > az ? ay : az);
        return m == 0.0 || (m <= kOrdinaryAbove && m >= kOrdinaryBelow);
    }
    // The range in which the kernel's length is the plain square root.
    static constexpr double kOrdinaryAbove = 0x1p500;
    static constexpr double kOrdinaryBelow = 0x1p-500;

    // Sums of squares of a best whose length no vector outside the ordinary
    // range can tie: far above 3 (2^-500)^2, far below (2^500)^2.
    static constexpr double kMiddlingSumFrom = 0x1p-990;
    static constexpr double kMiddlingSumTo = 0x1p1000;

    double best_sum_ = 0.0;  // sum of squares of the best, whose length 0.0 starts
    bool best_plain_ = true;
    bool best_middling_ = false;
};

}  // namespace

extern "C" {

void BSptlnplan(int32_t count, int16_t rational, const Point3 *points, const double *weights,
                int32_t *kind, Point3 *vector, int32_t *rc) {
    *rc = BSSUCC;
    if (count < 1 || points == nullptr || (rational != 0 && weights == nullptr)) {
        *rc = BSINARG;
        return;
    }
    auto at = [&](int32_t i) {
        V3 p = V3::of(points[i]);
        if (rational != 0) p = p / weights[i];
        return p;
    };
    // A zero or non-finite weight, or a point that is not finite, refuses the
    // set before anything is written.
    auto valid = [&](int32_t i, V3 &p) {
        if (rational != 0 && (weights[i] == 0.0 || !std::isfinite(weights[i]))) return false;
        p = at(i);
        return p.finite();
    };
    const double tol = BSgetpars()->dist_tol;
    V3 p0{};
    if (!valid(0, p0)) {
        *rc = BSINARG;
        return;
    }
    // Checked for validity, the point farthest from the first (the first of
    // equals) and Newell's normal of the closed polygon for the orientation
    // below, all in one pass.
    int32_t ia = 0;
    double da = 0.0;
    Farthest far_a;
    V3 newell{0.0, 0.0, 0.0};
    const V3 a0 = p0 - p0;
    V3 prev = a0;
    for (int32_t i = 1; i < count; ++i) {
        V3 pi{};
        if (!valid(i, pi)) {
            *rc = BSINARG;
            return;
        }
        const V3 w = pi - p0;
        newell = newell + prev.cross(w);
        prev = w;
        if (far_a.beats(w, da)) ia = i;
    }
    newell = newell + prev.cross(a0);
    if (!(da > tol)) {
        *kind = 1;
        *vector = Point3{0.0, 0.0, 0.0};
        return;
    }
    const V3 dir = (at(ia) - p0) / da;
    // The point farthest from the line p0 + t dir.
    int32_t ib = 0;
    double db = 0.0;
    Farthest far_b;
    for (int32_t i = 1; i < count; ++i) {
        const V3 w = at(i) - p0;
        if (far_b.beats(w - dir * w.dot(dir), db)) ib = i;
    }
    if (!(db > tol)) {
        *kind = 2;
        *vector = dir.pt();
        return;
    }
    V3 n = dir.cross(at(ib) - p0);
    n = n / n.norm();
    if (n.dot(newell) < 0.0) n = n * -1.0;
    double dmax = 0.0;
    for (int32_t i = 1; i < count; ++i) {
        // fmax without the call: dmax is never NaN, and a NaN distance
        // leaves it alone as fmax would.
        const double d = std::fabs((at(i) - p0).dot(n));
        dmax = d > dmax ? d : dmax;
    }
    *kind = dmax > tol ? 4 : 3;
    *vector = n.pt();
}

}  // extern "C"
