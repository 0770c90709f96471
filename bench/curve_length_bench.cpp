// Total arc length at equal accuracy: geokern's MAbctotlen beside
// OpenCASCADE (GCPnts_AbscissaPoint::Length) and SISL (s1240) on the same
// curves, each asked for the same absolute accuracy E.
//
// Curves (first argument): 0 a full circle of radius 30 (7-pole rational
// form, exact length 60 pi); 1 a clamped space cubic of 40 uniform spans;
// 2 a rational quintic of 20 spans, weights in [0.5, 2]. Poles lie in
// [-10, 10]^3, so the lengths are a few hundred. Second argument: the
// exponent of E (6: 1e-6, 9: 1e-9; SISL at 1e-6 only, see sisl_args).
//
// MAbctotlen is handed E itself. The peers' tolerances mean something else
// (relative for OpenCASCADE, a geometric resolution for SISL), so each peer
// gets the loosest of E / L, E / (10 L), ... (OpenCASCADE) or E, E / 10, ...
// (SISL) whose answer is within E of the reference; a peer that reaches E
// with none of them is skipped with an error. Every answer is checked
// against the reference before the timed loop. The reference is GSL's
// adaptive Gauss-Kronrod quadrature of the speed (from MAbcu1derivative)
// span by span, at 1e-13 relative; for the circle it is checked against 60 pi.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/bspline.h"
#include "splinecore/splinecore.h"

#include "peer_curves.hpp"

#if defined(GK_HAVE_GSL)
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#endif
#if defined(GK_HAVE_SISL)
#include <sisl.h>
#endif
#if defined(GK_HAVE_OCCT)
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#endif

namespace {

constexpr double kPi = 3.141592653589793;
// Accuracy of the reference quadrature, relative to the length: far below
// the finest accuracy asked (1e-9 on lengths of a few hundred).
constexpr double kReferenceRel = 1e-13;
// Tolerance steps tried on each peer, each ten times finer.
constexpr int kPeerSteps = 5;

struct TestCurve {
    std::vector<Point3> poles;  // weighted when rational
    std::vector<double> knots;
    std::vector<double> weights;
    BspCurve c{};
    double reference = -1.0;
};

void finish(TestCurve &t, int k) {
    t.c.order = static_cast<int16_t>(k);
    t.c.pole_count = static_cast<int32_t>(t.poles.size());
    t.c.knot_count = static_cast<int32_t>(t.knots.size());
    t.c.poles = t.poles.data();
    t.c.knots = t.knots.data();
    t.c.is_rational = t.weights.empty() ? 0 : 1;
    t.c.weights = t.weights.empty() ? nullptr : t.weights.data();
}

void random_curve(TestCurve &t, int k, int spans, bool rational, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::uniform_real_distribution<double> wd(0.5, 2.0);
    const int n = spans + k - 1;
    for (int i = 0; i < n; ++i) {
        const double w = rational ? wd(rng) : 1.0;
        t.poles.push_back({coord(rng) * w, coord(rng) * w, coord(rng) * w});
        if (rational) t.weights.push_back(w);
    }
    t.knots.assign(static_cast<size_t>(k), 0.0);
    for (int i = 1; i < spans; ++i) t.knots.push_back(i);
    t.knots.insert(t.knots.end(), static_cast<size_t>(k), static_cast<double>(spans));
    finish(t, k);
}

void circle(TestCurve &t) {
    const double r = 30.0, h = std::sqrt(3.0);
    const Point3 geo[7] = {{r, 0, 0},   {r, h * r, 0},           {-0.5 * r, 0.5 * h * r, 0}, {-2 * r, 0, 0},
                           {-0.5 * r, -0.5 * h * r, 0}, {r, -h * r, 0}, {r, 0, 0}};
    t.weights = {1, 0.5, 1, 0.5, 1, 0.5, 1};
    for (int i = 0; i < 7; ++i) {
        const double w = t.weights[static_cast<size_t>(i)];
        t.poles.push_back({geo[i].x * w, geo[i].y * w, geo[i].z * w});
    }
    t.knots = {0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1};
    finish(t, 3);
}

#if defined(GK_HAVE_GSL)
double speed(double u, void *p) {
    const auto *c = static_cast<const BspCurve *>(p);
    StatusWord st = 0;
    Point3 d{};
    MAbcu1derivative(&st, c, &u, &d);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Span by span with GSL's adaptive 61-point Gauss-Kronrod rule; negative
// when GSL does not reach the accuracy.
double reference_length(const BspCurve &c) {
    gsl_set_error_handler_off();
    gsl_integration_workspace *ws = gsl_integration_workspace_alloc(1000);
    gsl_function f{&speed, const_cast<BspCurve *>(&c)};
    double sum = 0.0;
    bool ok = true;
    for (int i = c.order - 1; i < c.pole_count; ++i) {
        if (!(c.knots[i] < c.knots[i + 1])) continue;
        double r = 0.0, err = 0.0;
        const int status = gsl_integration_qag(&f, c.knots[i], c.knots[i + 1], 0.0, kReferenceRel, 1000,
                                               GSL_INTEG_GAUSS61, ws, &r, &err);
        // Rounding can keep GSL from certifying the last digits; its own
        // error estimate must still be within ten times the target.
        ok = ok && (status == GSL_SUCCESS || (status == GSL_EROUND && err <= 10.0 * kReferenceRel * r));
        sum += r;
    }
    gsl_integration_workspace_free(ws);
    return ok ? sum : -1.0;
}
#endif

// The curve of the first argument with its reference length; false (and an
// error on the state) when there is no trustworthy reference.
bool make_curve(benchmark::State &state, TestCurve &t) {
    const int which = static_cast<int>(state.range(0));
    if (which == 0) {
        circle(t);
    } else if (which == 1) {
        random_curve(t, 4, 40, false, 7);
    } else {
        random_curve(t, 6, 20, true, 11);
    }
#if defined(GK_HAVE_GSL)
    t.reference = reference_length(t.c);
    if (t.reference < 0.0) {
        state.SkipWithError("no reference length (GSL did not converge)");
        return false;
    }
    if (which == 0 && std::fabs(t.reference - 60.0 * kPi) > kReferenceRel * 60.0 * kPi * 10.0) {
        state.SkipWithError("reference quadrature misses the circle's length");
        return false;
    }
    return true;
#else
    if (which == 0) {
        t.reference = 60.0 * kPi;
        return true;
    }
    state.SkipWithError("reference length needs GSL");
    return false;
#endif
}

double accuracy(const benchmark::State &state) { return std::pow(10.0, -static_cast<double>(state.range(1))); }

void report(benchmark::State &state, double len, const TestCurve &t, double peer_tol) {
    state.counters["err"] = std::fabs(len - t.reference);
    state.counters["tol"] = peer_tol;
    state.SetItemsProcessed(state.iterations());
}

void BM_TotalLength_Geokern(benchmark::State &state) {
    TestCurve t;
    if (!make_curve(state, t)) return;
    const double e = accuracy(state);
    const double unused = 0.0;
    BSresetpars();
    double len = 0.0;
    StatusWord st = 0;
    if (MAbctotlen(&st, &t.c, &e, &unused, &len) == 0 || !(std::fabs(len - t.reference) <= e)) {
        state.SkipWithError("MAbctotlen misses the accuracy asked");
        BSresetpars();
        return;
    }
    for (auto _ : state) {
        MAbctotlen(&st, &t.c, &e, &unused, &len);
        benchmark::DoNotOptimize(len);
    }
    report(state, len, t, e);
    BSresetpars();
}

#if defined(GK_HAVE_OCCT)
Handle(Geom_BSplineCurve) to_occt(const TestCurve &t) {
    return bench_peers::to_occt(t.c, t.poles, t.weights, t.knots);
}

void BM_TotalLength_Occt(benchmark::State &state) {
    TestCurve t;
    if (!make_curve(state, t)) return;
    const double e = accuracy(state);
    const Handle(Geom_BSplineCurve) g = to_occt(t);
    const GeomAdaptor_Curve ad(g);
    const double u0 = g->FirstParameter(), u1 = g->LastParameter();
    double tol = e / t.reference;
    double len = 0.0;
    bool met = false;
    for (int step = 0; step < kPeerSteps; ++step) {
        len = GCPnts_AbscissaPoint::Length(ad, u0, u1, tol);
        met = std::fabs(len - t.reference) <= e;
        if (met) break;
        tol /= 10.0;
    }
    if (!met) {
        state.SkipWithError("GCPnts_AbscissaPoint::Length does not reach the accuracy");
        return;
    }
    for (auto _ : state) {
        len = GCPnts_AbscissaPoint::Length(ad, u0, u1, tol);
        benchmark::DoNotOptimize(len);
    }
    report(state, len, t, tol);
}
#endif

#if defined(GK_HAVE_SISL)
void BM_TotalLength_Sisl(benchmark::State &state) {
    TestCurve t;
    if (!make_curve(state, t)) return;
    const double e = accuracy(state);
    SISLCurve *sc = bench_peers::to_sisl(t.c, t.poles, t.weights, t.knots);
    double tol = e;
    double len = 0.0;
    bool met = false;
    for (int step = 0; step < kPeerSteps; ++step) {
        int stat = 0;
        s1240(sc, tol, &len, &stat);
        met = stat >= 0 && std::fabs(len - t.reference) <= e;
        if (met) break;
        tol /= 10.0;
    }
    if (!met) {
        state.SkipWithError("s1240 does not reach the accuracy");
        freeCurve(sc);
        return;
    }
    for (auto _ : state) {
        int stat = 0;
        s1240(sc, tol, &len, &stat);
        benchmark::DoNotOptimize(len);
    }
    report(state, len, t, tol);
    freeCurve(sc);
}
#endif

void length_args(benchmark::internal::Benchmark *b) {
    for (int curve : {0, 1, 2}) {
        for (int exponent : {6, 9}) b->Args({curve, exponent});
    }
}

// s1240 needs seconds per curve for 1e-9 (and its calibration tries
// several tolerances), so it is timed at 1e-6 only.
void sisl_args(benchmark::internal::Benchmark *b) {
    for (int curve : {0, 1, 2}) b->Args({curve, 6});
}

}  // namespace

BENCHMARK(BM_TotalLength_Geokern)->Apply(length_args)->Unit(benchmark::kMicrosecond);
#if defined(GK_HAVE_OCCT)
BENCHMARK(BM_TotalLength_Occt)->Apply(length_args)->Unit(benchmark::kMicrosecond);
#endif
#if defined(GK_HAVE_SISL)
BENCHMARK(BM_TotalLength_Sisl)->Apply(sisl_args)->Unit(benchmark::kMicrosecond);
#endif
