// The kernel's arc, conic and length routines over a fixed set of inputs,
// as text lines of exact bit patterns in the form of elem_cases.hpp (the
// status is the kernel's return code, the flag its boolean). These
// routines compute with the kernel's own elementary functions, so every
// build must produce the same lines; the Windows test compares them with
// the table of a native Linux build.
#ifndef GK_TESTS_ABI_KERNEL_CASES_HPP
#define GK_TESTS_ABI_KERNEL_CASES_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "elem_cases.hpp"
#include "splinecore/splinecore.h"

namespace gkelem {

// Room for the largest arc of the kernel (9 poles, 9 weights, 12 knots)
// and every curve built below.
struct CurveRoom {
    Point3 poles[16] = {};
    double weights[16] = {};
    double knots[24] = {};
    BspCurve c{};
    CurveRoom() {
        c.poles = poles;
        c.weights = weights;
        c.knots = knots;
    }
    CurveRoom(const CurveRoom &) = delete;
    CurveRoom &operator=(const CurveRoom &) = delete;
};

inline void push_point(std::vector<double> &v, const Point3 &p) { v.insert(v.end(), {p.x, p.y, p.z}); }

// Header, poles, weights and knots of a written curve.
inline void push_curve(std::vector<double> &v, const BspCurve &c) {
    v.insert(v.end(), {static_cast<double>(c.order), static_cast<double>(c.pole_count),
                       static_cast<double>(c.knot_count), static_cast<double>(c.is_closed),
                       static_cast<double>(c.is_nonuniform)});
    for (int32_t i = 0; i < c.pole_count && i < 16; ++i) {
        push_point(v, c.poles[i]);
        if (c.is_rational != 0) v.push_back(c.weights[i]);
    }
    for (int32_t i = 0; i < c.knot_count && i < 24; ++i) v.push_back(c.knots[i]);
}

inline Point3 point_in(Sequence &seq, double lo, double hi) {
    const double x = seq.uniform(lo, hi), y = seq.uniform(lo, hi), z = seq.uniform(lo, hi);
    return {x, y, z};
}

inline void add_values(Lines &out, const char *name, const std::vector<double> &args,
                       const std::vector<double> &results, int32_t rc, int flag = -1) {
    out.add_vectors(name, args, results, static_cast<StatusWord>(rc), flag);
}

inline std::vector<std::string> kernel_lines() {
    Lines out;
    BSresetpars();
    const double pi = 3.141592653589793;

    {   // arcs through three points: random triples, nearly collinear ones
        Sequence seq(101);
        for (int i = 0; i < 120; ++i) {
            Point3 p[3] = {point_in(seq, -10.0, 10.0), point_in(seq, -10.0, 10.0), point_in(seq, -10.0, 10.0)};
            if (i % 10 == 9) p[1] = {0.5 * (p[0].x + p[2].x), 0.5 * (p[0].y + p[2].y) + 1e-9, 0.5 * (p[0].z + p[2].z)};
            CurveRoom r;
            int32_t rc = 0;
            const int16_t ok = BSarc3pts(&rc, &p[0], &p[1], &p[2], &r.c);
            std::vector<double> args, res;
            for (const Point3 &q : p) push_point(args, q);
            if (ok != 0) push_curve(res, r.c);
            add_values(out, "BSarc3pts", args, res, rc, ok);
        }
    }
    {   // arcs from start, centre, end and normal: every sweep
        Sequence seq(102);
        for (int i = 0; i < 120; ++i) {
            const Point3 s = point_in(seq, -5.0, 5.0), c = point_in(seq, -5.0, 5.0), e = point_in(seq, -5.0, 5.0);
            const Point3 n = point_in(seq, -1.0, 1.0);
            CurveRoom r;
            int32_t rc = 0;
            double sweep = 0.0, radius = 0.0;
            const int16_t ok = BSprepcarc(&rc, &s, &c, &e, &n, &r.c, &sweep, &radius);
            std::vector<double> args, res;
            for (const Point3 &q : {s, c, e, n}) push_point(args, q);
            if (ok != 0) {
                push_curve(res, r.c);
                res.insert(res.end(), {sweep, radius});
            }
            add_values(out, "BSprepcarc", args, res, rc, ok);
        }
    }
    {   // angle to parameter: every opening, the ends and just beyond
        Sequence seq(103);
        std::vector<std::pair<double, double>> xs;
        for (double a : {pi / 2, pi, 1e-3}) {
            for (double t : {0.0, a, a * 0.5, ulp_up(a), -0.0}) xs.emplace_back(a, t);
        }
        for (int i = 0; i < 200; ++i) {
            const double a = seq.uniform(1e-3, pi);
            xs.emplace_back(a, seq.uniform(0.0, a));
        }
        for (const auto &[a, t] : xs) {
            double par = -1.0;
            int32_t rc = 0;
            BSangarctou(&a, t, &par, &rc);
            add_values(out, "BSangarctou", {a, t}, {par}, rc);
        }
    }
    {   // conic analysis, end-weight normalisation and arc length on arcs
        // and on their affine images (ellipse arcs)
        Sequence seq(104);
        for (int i = 0; i < 60; ++i) {
            const Point3 p1 = point_in(seq, -3.0, 3.0), p2 = point_in(seq, -3.0, 3.0), p3 = point_in(seq, -3.0, 3.0);
            CurveRoom r;
            int32_t rc = 0;
            if (BSarc3pts(&rc, &p1, &p2, &p3, &r.c) == 0) continue;
            const double stretch = 1.0 + (i % 3);
            for (int32_t k = 0; k < r.c.pole_count; ++k) r.c.poles[k].x *= stretch;
            std::vector<double> args;
            push_curve(args, r.c);

            int32_t kind = 0;
            Point3 centre{}, normal{}, axis{}, end1{}, end2{}, minor{}, start{};
            double a = 0.0, b = 0.0;
            BSconicprp(&r.c, &kind, &centre, &a, &b, &normal, &axis, &end1, &end2, &minor, &start, &rc);
            std::vector<double> res{static_cast<double>(kind), a, b};
            for (const Point3 &q : {centre, normal, axis, end1, minor}) push_point(res, q);
            add_values(out, "BSconicprp", args, res, rc);

            const double u0 = 0.0, u1 = 1.0, um = seq.uniform(0.0, 1.0);
            double len = 0.0, part = 0.0;
            const int16_t ok = BSarclength(&rc, &r.c, &u0, &u1, &len);
            (void)BSarclength(&rc, &r.c, &u0, &um, &part);
            add_values(out, "BSarclength", args, {um, len, part}, rc, ok);

            // Unequal end weights: the whole curve multiplied by a weight ramp.
            CurveRoom w;
            for (int32_t k = 0; k < r.c.pole_count; ++k) {
                const double f = 1.0 + 0.5 * k;
                r.c.poles[k] = {r.c.poles[k].x * f, r.c.poles[k].y * f, r.c.poles[k].z * f};
                r.c.weights[k] *= f;
            }
            BSchgcvewts(&r.c, &w.c, &rc);
            std::vector<double> res2;
            if (rc == BSSUCC) push_curve(res2, w.c);
            add_values(out, "BSchgcvewts", args, res2, rc);
        }
    }
    {   // polynomial roots, degrees 1 to 12
        Sequence seq(105);
        for (int i = 0; i < 120; ++i) {
            const int16_t n = static_cast<int16_t>(1 + i % 12);
            double c[13];
            for (int k = 0; k <= n; ++k) c[k] = seq.uniform(-4.0, 4.0);
            if (i % 7 == 0) c[0] = 0.0;
            double re[13] = {}, im[13] = {};
            int32_t rc = 0;
            const int16_t ok = BSrpoly(&rc, c, &n, re, im);
            std::vector<double> args(c, c + n + 1), res;
            for (int k = 0; k < n && ok != 0; ++k) res.insert(res.end(), {re[k], im[k]});
            add_values(out, "BSrpoly", args, res, rc, ok);
        }
    }
    {   // frames and orthogonal vectors: lengths through the kernel's norm
        Sequence seq(106);
        for (int i = 0; i < 60; ++i) {
            const Point3 o = point_in(seq, -5.0, 5.0), x = point_in(seq, -5.0, 5.0), y = point_in(seq, -5.0, 5.0);
            const int16_t flag = 1;
            double frame[9] = {};
            int32_t rc = 0;
            const int16_t ok = BSlocalcord(&rc, &o, &x, &y, &flag, frame);
            std::vector<double> args, res(frame, frame + 9);
            for (const Point3 &q : {o, x, y}) push_point(args, q);
            add_values(out, "BSlocalcord", args, res, rc, ok);
            Point3 v{};
            BSorthovec(&rc, &x, &v);
            std::vector<double> a2, r2;
            push_point(a2, x);
            push_point(r2, v);
            add_values(out, "BSorthovec", a2, r2, rc);
        }
    }
    return out.lines();
}

}  // namespace gkelem

#endif
