// Small value types of the kernel: 3-vectors and homogeneous 4-points.
#ifndef SPLINECORE_SRC_VEC_HPP
#define SPLINECORE_SRC_VEC_HPP

#include <cmath>

#include "kmath.hpp"
#include "splinecore/splinecore.h"

namespace splinecore::detail {

struct V3 {
    double x, y, z;
    static V3 of(const Point3 &p) { return {p.x, p.y, p.z}; }
    Point3 pt() const { return Point3{x, y, z}; }
    V3 operator+(const V3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    V3 operator/(double s) const { return {x / s, y / s, z / s}; }
    double dot(const V3 &o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(const V3 &o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // Euclidean length without overflow or underflow on the way.
    double norm() const { return km::hypot(x, y, z); }
    bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

// A homogeneous point (w x, w y, w z, w).
struct V4 {
    double x, y, z, w;
    V4 operator+(const V4 &o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    V4 operator-(const V4 &o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    V4 operator*(double s) const { return {x * s, y * s, z * s, w * s}; }
    V3 xyz() const { return {x, y, z}; }
    V3 project() const { return {x / w, y / w, z / w}; }
};

// a (1 - t) + b t, the affine combination of knot insertion.
inline V4 lerp(const V4 &a, const V4 &b, double t) { return a * (1.0 - t) + b * t; }

}  // namespace splinecore::detail

#endif  // SPLINECORE_SRC_VEC_HPP
