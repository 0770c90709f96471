// Curves owned by the test, and an independent de Boor evaluation to check
// the kernel's results against.
#ifndef GK_TESTS_PLATFORM_CURVE_FIXTURE_HPP
#define GK_TESTS_PLATFORM_CURVE_FIXTURE_HPP

#include <cmath>
#include <string>
#include <vector>

#include "geokern/records.h"
#include "trace_log.hpp"

namespace sctest {

// A BspCurve with its own arrays; `extra` sentinel slots follow each array
// so writes past the documented sizes show.
struct OwnedCurve {
    std::vector<Point3> poles;
    std::vector<double> knots;
    std::vector<double> weights;
    BspCurve c{};

    OwnedCurve() = default;
    OwnedCurve(const OwnedCurve &) = delete;
    OwnedCurve &operator=(const OwnedCurve &) = delete;

    // Output record with room for n poles and m knots (and n weights),
    // followed by `extra` sentinels.
    static void make_room(OwnedCurve &o, size_t n, size_t m, size_t extra = 4) {
        const double s = gktest::kSentinel;
        o.poles.assign(n + extra, Point3{s, s, s});
        o.knots.assign(m + extra, s);
        o.weights.assign(n + extra, s);
        o.c = BspCurve{};
        o.c.order = -1;
        o.c.poles = o.poles.data();
        o.c.knots = o.knots.data();
        o.c.weights = o.weights.data();
    }
    // True when every slot from index n (poles, weights) and m (knots) on
    // still holds the sentinel.
    bool untouched_from(size_t n, size_t m) const {
        const double s = gktest::kSentinel;
        for (size_t i = n; i < poles.size(); ++i) {
            if (poles[i].x != s || poles[i].y != s || poles[i].z != s) return false;
        }
        for (size_t i = n; i < weights.size(); ++i) {
            if (weights[i] != s) return false;
        }
        for (size_t i = m; i < knots.size(); ++i) {
            if (knots[i] != s) return false;
        }
        return true;
    }
};

// Fills `o` with a curve from geometric poles (weighted on the way when
// weights are given).
inline void set_curve(OwnedCurve &o, int k, const std::vector<Point3> &geo,
                      const std::vector<double> &knots, const std::vector<double> &w = {}) {
    o.poles = geo;
    o.knots = knots;
    o.weights = w;
    if (!w.empty()) {
        for (size_t i = 0; i < geo.size(); ++i) {
            o.poles[i] = {geo[i].x * w[i], geo[i].y * w[i], geo[i].z * w[i]};
        }
    }
    o.c = BspCurve{};
    o.c.order = static_cast<int16_t>(k);
    o.c.pole_count = static_cast<int32_t>(geo.size());
    o.c.knot_count = static_cast<int32_t>(knots.size());
    o.c.poles = o.poles.data();
    o.c.knots = o.knots.data();
    o.c.is_rational = w.empty() ? 0 : 1;
    o.c.weights = w.empty() ? nullptr : o.weights.data();
    o.c.is_nonuniform = 1;
}

// de Boor's algorithm in homogeneous coordinates, written independently of
// the kernel: the point of c at u (u_min <= u <= u_max).
inline Point3 deboor(const BspCurve &c, double u) {
    const int k = c.order;
    const int n = c.pole_count;
    const double *t = c.knots;
    int l = k - 1;
    for (int i = k - 1; i < n; ++i) {
        if (t[i] <= u && t[i] < t[i + 1]) l = i;
    }
    double d[16][4];
    for (int j = 0; j < k; ++j) {
        const int i = l - k + 1 + j;
        const double w = c.is_rational != 0 ? c.weights[i] : 1.0;
        d[j][0] = c.poles[i].x;
        d[j][1] = c.poles[i].y;
        d[j][2] = c.poles[i].z;
        d[j][3] = w;
    }
    for (int r = 1; r < k; ++r) {
        for (int j = k - 1; j >= r; --j) {
            const int i = l - k + 1 + j;
            const double a = (u - t[i]) / (t[i + k - r] - t[i]);
            for (int q = 0; q < 4; ++q) d[j][q] = (1.0 - a) * d[j - 1][q] + a * d[j][q];
        }
    }
    return {d[k - 1][0] / d[k - 1][3], d[k - 1][1] / d[k - 1][3], d[k - 1][2] / d[k - 1][3]};
}

inline double dist(const Point3 &a, const Point3 &b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline double umin(const BspCurve &c) { return c.knots[c.order - 1]; }
inline double umax(const BspCurve &c) { return c.knots[c.pole_count]; }

// The 7-pole full circle of radius r about the origin in the xy-plane.
inline void full_circle(OwnedCurve &o, double r) {
    const double h = std::sqrt(3.0);
    set_curve(o, 3,
              {{r, 0, 0}, {r, h * r, 0}, {-0.5 * r, 0.5 * h * r, 0}, {-2 * r, 0, 0},
               {-0.5 * r, -0.5 * h * r, 0}, {r, -h * r, 0}, {r, 0, 0}},
              {0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1}, {1, 0.5, 1, 0.5, 1, 0.5, 1});
}

// Quarter circle of radius r from (r, 0) to (0, r).
inline void quarter_circle(OwnedCurve &o, double r) {
    set_curve(o, 3, {{r, 0, 0}, {r, r, 0}, {0, r, 0}}, {0, 0, 0, 1, 1, 1},
              {1, std::sqrt(0.5), 1});
}

}  // namespace sctest

#endif  // GK_TESTS_PLATFORM_CURVE_FIXTURE_HPP
