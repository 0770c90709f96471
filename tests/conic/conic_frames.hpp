// Conic records in random placements for the conic tests, and the geometry
// of a record written out independently of the library: the point at an
// angle, world to local, random rotations.
#ifndef GK_TESTS_CONIC_CONIC_FRAMES_HPP
#define GK_TESTS_CONIC_CONIC_FRAMES_HPP

#include <cmath>
#include <random>

#include "geokern/records.h"

namespace conictest {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

// The rotation Rz(a) Rx(b) Rz(c) as an orientation (columns local x, y, z).
inline void rotation(double a, double b, double c, double *m) {
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const double r[3][3] = {{ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb},
                            {sa * cc + ca * cb * sc, -sa * sc + ca * cb * cc, -ca * sb},
                            {sb * sc, sb * cc, cb}};
    for (int i = 0; i < 16; ++i) m[i] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[4 * i + j] = r[i][j];
    m[15] = 1.0;
}

// A conic record with its frame turned by rotation(ra, rb, rc).
inline ConicRec conic(double a, double b, Point3 centre = {0.0, 0.0, 0.0}, double start = 0.0,
                      double sweep = kTwoPi, double ra = 0.0, double rb = 0.0, double rc = 0.0) {
    ConicRec c{};
    c.semi_axis1 = a;
    c.semi_axis2 = b;
    c.centre = centre;
    rotation(ra, rb, rc, c.orientation);
    c.start_angle = start;
    c.sweep_angle = sweep;
    return c;
}

// Column j of the orientation.
inline Point3 axis(const ConicRec &c, int j) {
    return {c.orientation[j], c.orientation[4 + j], c.orientation[8 + j]};
}

inline Point3 point_at(const ConicRec &c, double t) {
    const double x = c.semi_axis1 * std::cos(t);
    const double y = c.semi_axis2 * std::sin(t);
    const double *m = c.orientation;
    return {c.centre.x + m[0] * x + m[1] * y, c.centre.y + m[4] * x + m[5] * y, c.centre.z + m[8] * x + m[9] * y};
}

inline Point3 local_of(const ConicRec &c, const Point3 &p) {
    const double d[3] = {p.x - c.centre.x, p.y - c.centre.y, p.z - c.centre.z};
    const double *m = c.orientation;
    return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
            m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}

inline Point3 world_of(const ConicRec &c, const Point3 &q) {
    const double *m = c.orientation;
    return {c.centre.x + m[0] * q.x + m[1] * q.y + m[2] * q.z, c.centre.y + m[4] * q.x + m[5] * q.y + m[6] * q.z,
            c.centre.z + m[8] * q.x + m[9] * q.y + m[10] * q.z};
}

inline double dist2(const Point3 &a, const Point3 &b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline double dist(const Point3 &a, const Point3 &b) { return std::sqrt(dist2(a, b)); }

// A conic with semi-axes in [lo, hi], centre in [-5, 5]^3 and a random
// orientation.
inline ConicRec random_conic(std::mt19937_64 &rng, double lo = 0.3, double hi = 4.0) {
    std::uniform_real_distribution<double> ax(lo, hi), pos(-5.0, 5.0), ang(0.0, kTwoPi);
    ConicRec c = conic(ax(rng), ax(rng), {pos(rng), pos(rng), pos(rng)});
    rotation(ang(rng), ang(rng), ang(rng), c.orientation);
    return c;
}

}  // namespace conictest

#endif  // GK_TESTS_CONIC_CONIC_FRAMES_HPP
