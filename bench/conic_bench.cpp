// Conics to exact rational B-spline curves: geokern's MAartobc and MAeltobc
// beside OpenCASCADE's GeomConvert::CurveToBSplineCurve of the same trimmed
// circle or ellipse (or the whole ellipse), placed in one tilted frame.
//
// Arguments of the arc benchmarks: sweep in degrees (30: one segment; 200:
// three; 360: the closed form), and 1 for an ellipse (semi-axes 3 and 1.5),
// 0 for a circle (radius 2). The peer's curve object is built once, as it
// lives in a model; only the conversion is timed. Before timing, both
// curves are sampled and every sample must lie on the conic within the
// arc's sweep, and both must start and end at the same points.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/bspline.h"
#include "geokern/conic.h"

#if defined(GK_HAVE_OCCT)
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Agreement required of both curves with the analytic conic, relative to
// the size of the coordinates (about 10), checked once before timing.
constexpr double kAgreeTol = 1e-12;
constexpr int kSamples = 257;
constexpr double kStart = 0.4;

// The placed frame: local x, y and normal, orthonormal, and the centre.
struct Frame3 {
    Point3 x{0.6, 0.8, 0.0};
    Point3 y{-0.48, 0.36, 0.8};
    Point3 z{0.64, -0.48, 0.6};
    Point3 c{5.0, -3.0, 7.0};
};

ConicRec make_conic(double a, double b, double sweep) {
    const Frame3 f;
    ConicRec r{};
    r.semi_axis1 = a;
    r.semi_axis2 = b;
    r.centre = f.c;
    const Point3 cols[3] = {f.x, f.y, f.z};
    for (int j = 0; j < 3; ++j) {
        r.orientation[j] = cols[j].x;
        r.orientation[4 + j] = cols[j].y;
        r.orientation[8 + j] = cols[j].z;
    }
    r.orientation[15] = 1.0;
    r.start_angle = kStart;
    r.sweep_angle = sweep;
    return r;
}

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether p lies on the conic (radially and in its plane) at an angle within
// [start, start + sweep]; the full sweep takes every angle.
bool on_arc(const ConicRec &c, const Point3 &p) {
    const Frame3 f;
    const Point3 d{p.x - c.centre.x, p.y - c.centre.y, p.z - c.centre.z};
    const double lx = dot(d, f.x) / c.semi_axis1, ly = dot(d, f.y) / c.semi_axis2, lz = dot(d, f.z);
    const double scale = 10.0;
    if (std::fabs(std::hypot(lx, ly) - 1.0) * c.semi_axis2 > kAgreeTol * scale) return false;
    if (std::fabs(lz) > kAgreeTol * scale) return false;
    if (c.sweep_angle >= kTwoPi) return true;
    double t = std::atan2(ly, lx) - c.start_angle;
    while (t < -1e-9) t += kTwoPi;
    return t <= c.sweep_angle + 1e-9;
}

Point3 conic_point(const ConicRec &c, double t) {
    const Frame3 f;
    const double u = c.semi_axis1 * std::cos(t), v = c.semi_axis2 * std::sin(t);
    return {c.centre.x + u * f.x.x + v * f.y.x, c.centre.y + u * f.x.y + v * f.y.y, c.centre.z + u * f.x.z + v * f.y.z};
}

bool close(const Point3 &a, const Point3 &b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) <= 10.0 * kAgreeTol;
}

// A curve samples the arc: all points on it, first and last at its ends.
bool samples_arc(const ConicRec &c, double u0, double u1, const std::function<Point3(double)> &at) {
    for (int i = 0; i < kSamples; ++i) {
        if (!on_arc(c, at(u0 + (u1 - u0) * i / (kSamples - 1)))) return false;
    }
    const double end = c.sweep_angle >= kTwoPi ? c.start_angle : c.start_angle + c.sweep_angle;
    return close(at(u0), conic_point(c, c.start_angle)) && close(at(u1), conic_point(c, end));
}

struct GkCurve {
    std::vector<Point3> poles = std::vector<Point3>(GK_MAARTOBC_MAX_POLES);
    std::vector<double> knots = std::vector<double>(GK_MAARTOBC_MAX_KNOTS);
    std::vector<double> weights = std::vector<double>(GK_MAARTOBC_MAX_WEIGHTS);
    BspCurve c{};
    GkCurve() {
        c.poles = poles.data();
        c.knots = knots.data();
        c.weights = weights.data();
    }
    Point3 at(double u) const {
        StatusWord st = 0;
        const int16_t mode = 0;
        Point3 p{};
        double w = 0.0;
        MAbcueval(&st, &c, &mode, &u, &p, &w);
        return p;
    }
    bool samples(const ConicRec &r) const {
        return samples_arc(r, knots[static_cast<std::size_t>(c.order - 1)],
                           knots[static_cast<std::size_t>(c.pole_count)], [this](double u) { return at(u); });
    }
};

ConicRec arc_of(const benchmark::State &state) {
    const double sweep = state.range(0) == 360 ? kTwoPi : static_cast<double>(state.range(0)) * kPi / 180.0;
    return state.range(1) != 0 ? make_conic(3.0, 1.5, sweep) : make_conic(2.0, 2.0, sweep);
}

void BM_ArToBc_Geokern(benchmark::State &state) {
    const ConicRec arc = arc_of(state);
    GkCurve out;
    StatusWord st = 0;
    if (MAartobc(&st, &arc, &out.c) == 0 || !out.samples(arc)) {
        state.SkipWithError("MAartobc does not give the arc");
        return;
    }
    for (auto _ : state) {
        MAartobc(&st, &arc, &out.c);
        benchmark::DoNotOptimize(out.poles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ElToBc_Geokern(benchmark::State &state) {
    const ConicRec el = make_conic(3.0, 1.5, kTwoPi);
    ConicRec from0 = el;
    from0.start_angle = 0.0;
    GkCurve out;
    StatusWord st = 0;
    MAeltobc(&st, &el, &out.c);
    if (st != MASUCC || !out.samples(from0)) {
        state.SkipWithError("MAeltobc does not give the ellipse");
        return;
    }
    for (auto _ : state) {
        MAeltobc(&st, &el, &out.c);
        benchmark::DoNotOptimize(out.poles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ArToBc_Geokern)->Args({30, 0})->Args({200, 0})->Args({360, 0})->Args({30, 1})->Args({200, 1});
BENCHMARK(BM_ElToBc_Geokern);

#if defined(GK_HAVE_OCCT)

gp_Ax2 occt_frame() {
    const Frame3 f;
    return gp_Ax2(gp_Pnt(f.c.x, f.c.y, f.c.z), gp_Dir(f.z.x, f.z.y, f.z.z), gp_Dir(f.x.x, f.x.y, f.x.z));
}

Handle(Geom_Curve) occt_conic(const ConicRec &c) {
    if (c.semi_axis1 == c.semi_axis2) return new Geom_Circle(occt_frame(), c.semi_axis1);
    return new Geom_Ellipse(occt_frame(), c.semi_axis1, c.semi_axis2);
}

bool occt_samples(const ConicRec &c, const Handle(Geom_BSplineCurve) & bs) {
    if (bs.IsNull()) return false;
    return samples_arc(c, bs->FirstParameter(), bs->LastParameter(), [&bs](double u) {
        const gp_Pnt p = bs->Value(u);
        return Point3{p.X(), p.Y(), p.Z()};
    });
}

void BM_ArToBc_Occt(benchmark::State &state) {
    const ConicRec arc = arc_of(state);
    const Handle(Geom_TrimmedCurve) trimmed =
        new Geom_TrimmedCurve(occt_conic(arc), arc.start_angle, arc.start_angle + arc.sweep_angle);
    if (!occt_samples(arc, GeomConvert::CurveToBSplineCurve(trimmed))) {
        state.SkipWithError("CurveToBSplineCurve does not give the arc");
        return;
    }
    for (auto _ : state) {
        Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(trimmed);
        benchmark::DoNotOptimize(bs.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ElToBc_Occt(benchmark::State &state) {
    ConicRec el = make_conic(3.0, 1.5, kTwoPi);
    el.start_angle = 0.0;
    const Handle(Geom_Curve) whole = occt_conic(el);
    if (!occt_samples(el, GeomConvert::CurveToBSplineCurve(whole))) {
        state.SkipWithError("CurveToBSplineCurve does not give the ellipse");
        return;
    }
    for (auto _ : state) {
        Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(whole);
        benchmark::DoNotOptimize(bs.get());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ArToBc_Occt)->Args({30, 0})->Args({200, 0})->Args({360, 0})->Args({30, 1})->Args({200, 1});
BENCHMARK(BM_ElToBc_Occt);

#endif

}  // namespace
