// The curve fixture of every suite that builds curves, the library's and
// the kernel's: curves owned by the tests, random clamped curves, circles,
// and the one reference evaluation of points and derivatives, from the
// Cox-de Boor basis functions, written independently of the de Boor
// triangles of the library and of the kernel.
#ifndef GK_TESTS_SUPPORT_CURVE_FIXTURE_HPP
#define GK_TESTS_SUPPORT_CURVE_FIXTURE_HPP

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geokern/records.h"
#include "trace_log.hpp"

namespace bstest {

// Sentinel slots after each array of an output record where a test checks
// that nothing is written past the documented size.
inline constexpr size_t kGuardSlots = 4;

// A BspCurve with arrays of its own. Geometric poles are weighted on the
// way in when weights are given.
struct Curve {
    std::vector<Point3> poles;
    std::vector<double> knots;
    std::vector<double> weights;
    std::vector<double> bounds;
    BspCurve c{};

    Curve() = default;
    Curve(int k, const std::vector<Point3> &geo, const std::vector<double> &kn, const std::vector<double> &w = {}) {
        set(k, geo, kn, w);
    }
    Curve(const Curve &) = delete;
    Curve &operator=(const Curve &) = delete;

    void set(int k, const std::vector<Point3> &geo, const std::vector<double> &kn, const std::vector<double> &w = {}) {
        poles = geo;
        knots = kn;
        weights = w;
        for (size_t i = 0; i < w.size(); ++i) poles[i] = {geo[i].x * w[i], geo[i].y * w[i], geo[i].z * w[i]};
        c = BspCurve{};
        c.order = static_cast<int16_t>(k);
        c.pole_count = static_cast<int32_t>(geo.size());
        c.knot_count = static_cast<int32_t>(kn.size());
        c.poles = poles.data();
        c.knots = knots.data();
        c.is_rational = w.empty() ? 0 : 1;
        c.weights = w.empty() ? nullptr : weights.data();
        c.is_nonuniform = 1;
    }

    // An output record with room for n poles, m knots, n weights and nb
    // boundary values, all sentinels; `guard` more sentinels follow each
    // array, so that writes past the documented sizes show.
    static void room(Curve &o, size_t n, size_t m, size_t nb = 0, size_t guard = 0) {
        const double s = gktest::kSentinel;
        o.poles.assign(n + guard, Point3{s, s, s});
        o.knots.assign(m + guard, s);
        o.weights.assign(n + guard, s);
        o.bounds.assign(nb + guard, s);
        o.c = BspCurve{};
        o.c.order = -1;
        o.c.poles = o.poles.data();
        o.c.knots = o.knots.data();
        o.c.weights = o.weights.data();
        o.c.boundaries = o.bounds.data();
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

    double umin() const { return knots[static_cast<size_t>(c.order - 1)]; }
    double umax() const { return knots[static_cast<size_t>(c.pole_count)]; }
};

inline double umin(const BspCurve &c) { return c.knots[c.order - 1]; }
inline double umax(const BspCurve &c) { return c.knots[c.pole_count]; }

// Values and derivatives 0..2 of the geometric curve at u, from the basis
// functions N_{i,k} and their derivatives by the recursion on the order.
// The basis of order 1 is 1 on [t_i, t_{i+1}); u_max belongs to the last
// non-empty span below it, as it does for the library.
struct Jet {
    Point3 p, d1, d2;
    double w;
};

inline Jet reference_jet(const BspCurve &c, double u) {
    const int k = c.order;
    const int n = c.pole_count;
    const double *t = c.knots;
    const double umax = t[n];
    int last_span = n - 1;
    while (last_span > 0 && !(t[last_span] < t[last_span + 1])) --last_span;
    const int nk = n + k;
    // b[d][o][i]: d-th derivative of N_{i,o}, for i = 0 .. nk - o - 1.
    auto at = [](std::vector<double> &v, int i) -> double & { return v[static_cast<size_t>(i)]; };
    std::vector<std::vector<double>> b[3];
    for (auto &bd : b) bd.assign(static_cast<size_t>(k + 1), std::vector<double>(static_cast<size_t>(nk), 0.0));
    for (int i = 0; i + 1 < nk; ++i) {
        const bool in = u == umax ? i == last_span : (t[i] <= u && u < t[i + 1]);
        at(b[0][1], i) = in ? 1.0 : 0.0;
    }
    for (int o = 2; o <= k; ++o) {
        const auto so = static_cast<size_t>(o);
        for (int i = 0; i <= nk - o - 1; ++i) {
            const double l = t[i + o - 1] - t[i];
            const double r = t[i + o] - t[i + 1];
            const double nl = at(b[0][so - 1], i);
            const double nr = at(b[0][so - 1], i + 1);
            double v = 0.0;
            if (l != 0.0) v += (u - t[i]) / l * nl;
            if (r != 0.0) v += (t[i + o] - u) / r * nr;
            at(b[0][so], i) = v;
            for (int d = 1; d <= 2; ++d) {
                double dv = 0.0;
                if (l != 0.0) dv += (o - 1) * at(b[d - 1][so - 1], i) / l;
                if (r != 0.0) dv -= (o - 1) * at(b[d - 1][so - 1], i + 1) / r;
                at(b[d][so], i) = dv;
            }
        }
    }
    double a[3][4] = {};
    for (int i = 0; i < n; ++i) {
        const double w = c.is_rational != 0 ? c.weights[i] : 1.0;
        const Point3 &p = c.poles[i];
        for (int d = 0; d <= 2; ++d) {
            const double nb = at(b[d][static_cast<size_t>(k)], i);
            a[d][0] += nb * p.x;
            a[d][1] += nb * p.y;
            a[d][2] += nb * p.z;
            a[d][3] += nb * w;
        }
    }
    Jet j{};
    const double W = a[0][3], W1 = a[1][3], W2 = a[2][3];
    double p[3], d1[3], d2[3];
    for (int x = 0; x < 3; ++x) {
        p[x] = a[0][x] / W;
        d1[x] = (a[1][x] - W1 * p[x]) / W;
        d2[x] = (a[2][x] - 2.0 * W1 * d1[x] - W2 * p[x]) / W;
    }
    j.p = {p[0], p[1], p[2]};
    j.d1 = {d1[0], d1[1], d1[2]};
    j.d2 = {d2[0], d2[1], d2[2]};
    j.w = W;
    return j;
}

// The point of the curve at u (u_min <= u <= u_max).
inline Point3 reference_point(const BspCurve &c, double u) { return reference_jet(c, u).p; }

inline double norm(const Point3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline double dist(const Point3 &a, const Point3 &b) { return norm({a.x - b.x, a.y - b.y, a.z - b.z}); }

// The 7-pole full circle of radius r about the origin in the xy-plane.
inline void full_circle(Curve &o, double r) {
    const double h = std::sqrt(3.0);
    o.set(3,
          {{r, 0, 0}, {r, h * r, 0}, {-0.5 * r, 0.5 * h * r, 0}, {-2 * r, 0, 0},
           {-0.5 * r, -0.5 * h * r, 0}, {r, -h * r, 0}, {r, 0, 0}},
          {0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1}, {1, 0.5, 1, 0.5, 1, 0.5, 1});
}

// Quarter circle of radius r from (r, 0) to (0, r).
inline void quarter_circle(Curve &o, double r) {
    o.set(3, {{r, 0, 0}, {r, r, 0}, {0, r, 0}}, {0, 0, 0, 1, 1, 1}, {1, std::sqrt(0.5), 1});
}

// A random clamped curve of order k on [lo, hi]: poles in [-10, 10]^3,
// interior knots that may repeat up to order - 1 times, and, when
// rational, weights in [0.5, 2]. With `even`, the distinct interior knots
// lie near evenly spaced values (no span much shorter than the others), so
// the curve's speed stays within a small multiple of the pole spread.
inline void random_curve(Curve &out, std::mt19937 &rng, int k, int extra_poles, bool rational, double lo = 0.0,
                         double hi = 1.0, bool even = false) {
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> wdist(0.5, 2.0);
    const int n = k + extra_poles;
    std::vector<double> interior;
    while (static_cast<int>(interior.size()) < n - k) {
        const double v = lo + (hi - lo) * (0.05 + 0.9 * unit(rng));
        const int mult = std::min(n - k - static_cast<int>(interior.size()),
                                  unit(rng) < 0.25 ? 1 + static_cast<int>(unit(rng) * (k - 1)) : 1);
        for (int m = 0; m < std::max(1, std::min(mult, k - 1)); ++m) interior.push_back(v);
    }
    interior.resize(static_cast<size_t>(n - k));
    std::sort(interior.begin(), interior.end());
    if (even && !interior.empty()) {
        // Distinct values in order, moved to jittered even positions.
        std::vector<double> distinct;
        for (double v : interior) {
            if (distinct.empty() || v != distinct.back()) distinct.push_back(v);
        }
        const double gap = (hi - lo) / static_cast<double>(distinct.size() + 1);
        std::vector<double> moved(distinct.size());
        for (size_t i = 0; i < moved.size(); ++i) {
            moved[i] = lo + gap * (static_cast<double>(i) + 1.0 + 0.25 * (2.0 * unit(rng) - 1.0));
        }
        for (double &v : interior) {
            v = moved[static_cast<size_t>(std::find(distinct.begin(), distinct.end(), v) - distinct.begin())];
        }
    }
    std::vector<double> kn(static_cast<size_t>(k), lo);
    kn.insert(kn.end(), interior.begin(), interior.end());
    kn.insert(kn.end(), static_cast<size_t>(k), hi);
    std::vector<Point3> geo(static_cast<size_t>(n));
    for (auto &p : geo) p = {coord(rng), coord(rng), coord(rng)};
    std::vector<double> w;
    if (rational) {
        w.resize(static_cast<size_t>(n));
        for (auto &x : w) x = wdist(rng);
    }
    out.set(k, geo, kn, w);
}

}  // namespace bstest

#endif  // GK_TESTS_SUPPORT_CURVE_FIXTURE_HPP
