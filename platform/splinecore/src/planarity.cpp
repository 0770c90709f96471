// Classification of point sets: coincident, collinear, planar or not.
#include <cmath>

#include "splinecore/splinecore.h"
#include "vec.hpp"

using splinecore::detail::V3;

extern "C" {

// Reports kind 1 for coincident points, 2 for collinear, 3 for planar and 4 for neither; vector is
// zero, the unit line direction, or the unit normal for both 3 and 4. When rc is BSINARG, kind and
// vector are left unwritten.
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
    // Checks every point before the first result is formed; the weight test must precede at(i),
    // which divides by that weight. Negative weights pass.
    for (int32_t i = 0; i < count; ++i) {
        if (rational != 0 && (weights[i] == 0.0 || !std::isfinite(weights[i]))) {
            *rc = BSINARG;
            return;
        }
        if (!at(i).finite()) {
            *rc = BSINARG;
            return;
        }
    }
    const double tol = BSgetpars()->dist_tol;
    const V3 p0 = at(0);
    // The point farthest from the first.
    int32_t ia = 0;
    double da = 0.0;
    for (int32_t i = 1; i < count; ++i) {
        const double d = (at(i) - p0).norm();
        if (d > da) {
            da = d;
            ia = i;
        }
    }
    // A single point also ends here, since da stays 0.
    if (!(da > tol)) {
        *kind = 1;
        *vector = Point3{0.0, 0.0, 0.0};
        return;
    }
    const V3 dir = (at(ia) - p0) / da;
    // The point farthest from the line p0 + t dir.
    int32_t ib = 0;
    double db = 0.0;
    for (int32_t i = 1; i < count; ++i) {
        const V3 w = at(i) - p0;
        const double d = (w - dir * w.dot(dir)).norm();
        if (d > db) {
            db = d;
            ib = i;
        }
    }
    if (!(db > tol)) {
        *kind = 2;
        *vector = dir.pt();
        return;
    }
    // With dir of unit length, the cross product's length is the distance db, already above tol,
    // so the division has a non-zero divisor.
    V3 n = dir.cross(at(ib) - p0);
    n = n / n.norm();
    // Orientation along the sequence: Newell's normal of the closed polygon.
    V3 newell{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < count; ++i) {
        const V3 a = at(i) - p0;
        const V3 b = at((i + 1) % count) - p0;
        newell = newell + a.cross(b);
    }
    // For the square (0,0), (1,0), (1,1), (0,1), ia is 2 and ib is 1, so n starts as -z; newell is
    // (0,0,2), and n flips to +z, counterclockwise.
    if (n.dot(newell) < 0.0) n = n * -1.0;
    double dmax = 0.0;
    for (int32_t i = 1; i < count; ++i) dmax = std::fmax(dmax, std::fabs((at(i) - p0).dot(n)));
    *kind = dmax > tol ? 4 : 3;
    *vector = n.pt();
}

}  // extern "C"
