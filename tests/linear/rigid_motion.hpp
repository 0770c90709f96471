// A rigid motion for the linear-element tests, written independently of the
// library's transforms: rotation about an axis, then a translation.
#ifndef GK_TESTS_LINEAR_RIGID_MOTION_HPP
#define GK_TESTS_LINEAR_RIGID_MOTION_HPP

#include <algorithm>
#include <cmath>

#include "geokern/records.h"

namespace lintest {

// Rotation by `angle` about `axis` (normalised here), then the shift.
struct RigidMotion {
    double R[9];
    Point3 t;
    RigidMotion(Point3 axis, double angle, Point3 shift) : t(shift) {
        const double l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        const double x = axis.x / l, y = axis.y / l, z = axis.z / l;
        const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
        const double r[9] = {c + x * x * k,     x * y * k - z * s, x * z * k + y * s,
                             y * x * k + z * s, c + y * y * k,     y * z * k - x * s,
                             z * x * k - y * s, z * y * k + x * s, c + z * z * k};
        std::copy(r, r + 9, R);
    }
    // Local to world.
    Point3 operator()(const Point3 &p) const {
        return {R[0] * p.x + R[1] * p.y + R[2] * p.z + t.x, R[3] * p.x + R[4] * p.y + R[5] * p.z + t.y,
                R[6] * p.x + R[7] * p.y + R[8] * p.z + t.z};
    }
    Point3 to_world(const Point3 &p) const { return (*this)(p); }
    // World to local: the transposed rotation of p - t.
    Point3 to_local(const Point3 &p) const {
        const Point3 q{p.x - t.x, p.y - t.y, p.z - t.z};
        return {R[0] * q.x + R[3] * q.y + R[6] * q.z, R[1] * q.x + R[4] * q.y + R[7] * q.z,
                R[2] * q.x + R[5] * q.y + R[8] * q.z};
    }
    // The motion as a 4 x 4 matrix, row by row.
    void fill(double *M) const {
        const double m[16] = {R[0], R[1], R[2], t.x, R[3], R[4], R[5], t.y, R[6], R[7], R[8], t.z, 0, 0, 0, 1};
        std::copy(m, m + 16, M);
    }
};

}  // namespace lintest

#endif  // GK_TESTS_LINEAR_RIGID_MOTION_HPP
