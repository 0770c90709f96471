// Curve evaluation, first derivatives and point projection: geokern's
// MAbcueval, MAbcu1derivative and MAptbcproj beside SISL (s1221, s1953) and
// OpenCASCADE (BSplCLib::D0/D1, GeomAPI_ProjectPointOnCurve) on the same
// clamped cubic and quintic curves of 10 and 100 uniform spans.
//
// Arguments: order, spans. Evaluation benchmarks cycle through 1024 fixed
// parameters; projection benchmarks through 64 fixed points and report the
// mean distance found ("dist"), so a faster peer that finds farther points
// shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/bspline.h"

#if defined(GK_HAVE_SISL)
#include <sisl.h>
#endif
#if defined(GK_HAVE_OCCT)
#include <BSplCLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#endif

namespace {

// Agreement required of the peers' points and derivatives, relative to
// the pole size (10), checked once before timing.
constexpr double kAgreeTol = 1e-10;
// Parameters per curve. The check against a peer walks them all before timing, and the timed loops
// cycle through them by index.
constexpr int kParams = 1024;
// Fewer than kParams because one projection costs far more than one evaluation and each benchmark
// first runs the whole set untimed to get its mean distance.
constexpr int kQueries = 64;
// Residual tolerance handed to MAptbcproj.
constexpr double kProjTol = 1e-10;

// One curve with its test data. c only borrows the storage of poles and knots, so neither vector
// may grow or be replaced once c is filled. Moving a TestCurve keeps the buffers and so the
// pointers, but a copy's c would still point into the source.
struct TestCurve {
    int k = 0;
    int spans = 0;
    std::vector<Point3> poles;
    std::vector<double> knots;
    BspCurve c{};
    std::vector<double> params;
    std::vector<Point3> queries;
};

// Clamped uniform knots 0 .. spans, poles in [-10, 10]^3.
TestCurve make_curve(int k, int spans) {
    // Everything random is drawn from one generator in a fixed order: poles, then parameters, then
    // queries. All benchmarks with the same order and spans therefore see the same data within one
    // build, and a changed draw count shifts whatever is drawn after it.
    TestCurve t;
    t.k = k;
    t.spans = spans;
    // A clamped curve with single interior knots has spans + k - 1 poles. For k = 4 and 10 spans
    // that is 13 poles and 13 + 4 = 17 knots, which matches the vector built below: 4 zeros, the
    // knots 1 to 9, and 4 tens.
    const int n = spans + k - 1;
    // The seed differs for each pair that curve_args registers: 410, 500, 610 and 700.
    std::mt19937_64 rng(static_cast<std::uint64_t>(100 * k + spans));
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    t.poles.resize(static_cast<std::size_t>(n));
    // A braced list evaluates its elements left to right, so x, y and z take their draws in a
    // defined order.
    for (Point3 &p : t.poles) p = {coord(rng), coord(rng), coord(rng)};
    t.knots.assign(static_cast<std::size_t>(k), 0.0);
    for (int i = 1; i < spans; ++i) t.knots.push_back(i);
    t.knots.insert(t.knots.end(), static_cast<std::size_t>(k), static_cast<double>(spans));
    t.c.order = static_cast<int16_t>(k);
    t.c.pole_count = n;
    t.c.knot_count = n + k;
    // Set only after both vectors have their final size, since a later reallocation would leave
    // these pointers dangling.
    t.c.poles = t.poles.data();
    t.c.knots = t.knots.data();
    t.c.is_nonuniform = 0;
    // The distribution is half open, so parameters stay inside the knot range 0 to spans and the
    // upper end itself is not aimed at.
    std::uniform_real_distribution<double> par(0.0, spans);
    for (int i = 0; i < kParams; ++i) t.params.push_back(par(rng));
    // The query box reaches 2 beyond the pole box on every side. Since a curve of this kind stays
    // within the hull of its poles, some queries can lie clearly outside it and others among its
    // spans.
    std::uniform_real_distribution<double> q(-12.0, 12.0);
    for (int i = 0; i < kQueries; ++i) t.queries.push_back({q(rng), q(rng), q(rng)});
    return t;
}

// Takes the second point as three raw doubles because SISL delivers its results that way; the
// other callers copy their point into such an array first.
double dist(const Point3 &a, const double *b) {
    return std::sqrt((a.x - b[0]) * (a.x - b[0]) + (a.y - b[1]) * (a.y - b[1]) + (a.z - b[2]) * (a.z - b[2]));
}

// Untimed helper for the agreement checks. The status word is not passed on, so callers judge the
// result only by comparing the point with a peer's.
Point3 gk_point(const TestCurve &t, double u) {
    StatusWord st = 0;
    const int16_t mode = 0;
    Point3 p{};
    double w = 0.0;
    MAbcueval(&st, &t.c, &mode, &u, &p, &w);
    return p;
}

// Counterpart of gk_point for the first derivative, used by the same checks when der is 1.
Point3 gk_deriv(const TestCurve &t, double u) {
    StatusWord st = 0;
    Point3 d{};
    MAbcu1derivative(&st, &t.c, &u, &d);
    return d;
}

// Projection with geokern; returns the distance found.
double gk_project(const TestCurve &t, const Point3 &p) {
    StatusWord st = 0;
    Point3 foot{};
    double u = 0.0;
    MAptbcproj(&st, &p, &t.c, &kProjTol, &foot, &u);
    // The distance is measured from the returned foot point, not by evaluating the curve at u, so
    // the figure judges the point a caller would receive.
    const double q[3] = {p.x, p.y, p.z};
    return dist(foot, q);
}

// Times the call alone: the curve and parameters are built before the loop, and the outputs are
// reused. The comparison with the peers' points runs in the peers' own benchmarks, not here.
void BM_Eval_Geokern(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int16_t mode = 0;
    StatusWord st = 0;
    Point3 p{};
    double w = 0.0;
    std::size_t i = 0;
    for (auto _ : state) {
        MAbcueval(&st, &t.c, &mode, &t.params[i], &p, &w);
        benchmark::DoNotOptimize(p);
        // Wraps from 1023 back to 0, so the number of iterations need not be a multiple of the
        // parameter count.
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Deriv1_Geokern(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    StatusWord st = 0;
    Point3 d{};
    std::size_t i = 0;
    for (auto _ : state) {
        MAbcu1derivative(&st, &t.c, &t.params[i], &d);
        benchmark::DoNotOptimize(d);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

#if defined(GK_HAVE_SISL)
// Owns a SISL curve for the length of a scope. The destructor frees it, so copying is deleted; two
// owners would free the same curve twice.
struct SislCurve {
    SISLCurve *curve = nullptr;
    explicit SislCurve(const TestCurve &t) {
        // newCurve takes pointers to non-const doubles, hence the local copy of the knots from the
        // const TestCurve.
        std::vector<double> knots = t.knots;
        std::vector<double> coef;
        for (const Point3 &p : t.poles) coef.insert(coef.end(), {p.x, p.y, p.z});
        // Kind 1 is a polynomial B-spline and 3 is the dimension. The last argument makes SISL
        // copy both arrays, which is essential here because knots and coef die when the
        // constructor returns.
        curve = newCurve(t.c.pole_count, t.k, knots.data(), coef.data(), 1, 3, 1);
    }
    ~SislCurve() { freeCurve(curve); }
    SislCurve(const SislCurve &) = delete;
    SislCurve &operator=(const SislCurve &) = delete;
};

// Point (der 0) or first derivative (der 1) with s1221.
bool sisl_eval(SISLCurve *c, int der, double u, int &left, double out[3]) {
    // s1221 writes the position first and then each derivative up to der, three doubles apiece.
    // Six places are enough for der 0 or 1, and a higher der would overrun the array.
    double d[6];
    int stat = 0;
    s1221(c, der, u, &left, d, &stat);
    // Skips the blocks before the wanted one: der 0 reads d[0] to d[2], der 1 reads d[3] to d[5].
    for (int j = 0; j < 3; ++j) out[j] = d[3 * der + j];
    // SISL reports errors as negative and warnings as positive values, so a warning still counts
    // as success. The caller may use out only when this is true.
    return stat >= 0;
}

bool sisl_agrees(const TestCurve &t, SISLCurve *c, int der) {
    // s1221 keeps the knot interval it found in left and starts its next search there, so the
    // variable lives across the calls.
    int left = 0;
    for (double u : t.params) {
        double v[3];
        if (!sisl_eval(c, der, u, left, v)) return false;
        const Point3 ours = der == 0 ? gk_point(t, u) : gk_deriv(t, u);
        // Points may differ by 1e-10 * 10 = 1e-9. Derivatives grow with the degree and get 10 * k
        // times that, 4e-8 for order 4 and 6e-8 for order 6. The negated comparison also rejects a
        // NaN distance.
        if (!(dist(ours, v) <= kAgreeTol * 10.0 * (der == 0 ? 1.0 : 10.0 * t.k))) return false;
    }
    return true;
}

// The nearest of s1953's closest points and the two end points.
double sisl_project(const TestCurve &t, SISLCurve *c, const Point3 &p) {
    double q[3] = {p.x, p.y, p.z};
    int npt = 0;
    int ncrv = 0;
    double *par = nullptr;
    SISLIntcurve **crv = nullptr;
    int stat = 0;
    s1953(c, q, 3, 1e-15, kProjTol, &npt, &par, &ncrv, &crv, &stat);
    // On a clamped curve the first and last poles are the curve's end points, so no evaluation is
    // needed. They also give best a finite start when no closest point is reported.
    double best = std::min(dist(t.poles.front(), q), dist(t.poles.back(), q));
    int left = 0;
    for (int i = 0; i < npt; ++i) {
        double v[3];
        if (sisl_eval(c, 0, par[i], left, v)) {
            const Point3 pv{v[0], v[1], v[2]};
            best = std::min(best, dist(pv, q));
        }
    }
    // s1953 allocates both result arrays and leaves them to the caller. The interval curves must
    // be freed one by one before the array that holds their pointers.
    std::free(par);
    for (int i = 0; i < ncrv; ++i) freeIntcurve(crv[i]);
    std::free(crv);
    return best;
}

void BM_Eval_Sisl(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SislCurve s(t);
    // No return is needed: once an error is set before the loop, Google Benchmark does not enter
    // the timed loop.
    if (!sisl_agrees(t, s.curve, 0)) state.SkipWithError("s1221 and MAbcueval disagree");
    int left = 0;
    double v[3];
    std::size_t i = 0;
    for (auto _ : state) {
        sisl_eval(s.curve, 0, t.params[i], left, v);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Deriv1_Sisl(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SislCurve s(t);
    if (!sisl_agrees(t, s.curve, 1)) state.SkipWithError("s1221 and MAbcu1derivative disagree");
    int left = 0;
    double v[3];
    std::size_t i = 0;
    for (auto _ : state) {
        sisl_eval(s.curve, 1, t.params[i], left, v);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The first pass over the queries is untimed and yields the mean distance; the loop then times the
// same function, including the evaluation of the points found and the release of SISL's arrays.
void BM_Project_Sisl(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SislCurve s(t);
    double total = 0.0;
    for (const Point3 &q : t.queries) total += sisl_project(t, s.curve, q);
    state.counters["dist"] = total / kQueries;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sisl_project(t, s.curve, t.queries[i]));
        i = (i + 1) % t.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
#endif

#if defined(GK_HAVE_OCCT)
// The same curve in OpenCASCADE's form, whose arrays here count from 1 and store each distinct
// knot once with a multiplicity. The arrays stay as members because the BSplCLib calls read them
// directly, while curve serves the calls that need a Geom object.
struct OcctCurve {
    TColgp_Array1OfPnt poles;
    TColStd_Array1OfReal knots;
    TColStd_Array1OfInteger mults;
    int degree;
    Handle(Geom_BSplineCurve) curve;
    explicit OcctCurve(const TestCurve &t)
        : poles(1, t.c.pole_count), knots(1, t.spans + 1), mults(1, t.spans + 1), degree(t.k - 1) {
        for (int i = 0; i < t.c.pole_count; ++i) {
            const Point3 &p = t.poles[static_cast<std::size_t>(i)];
            poles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
        }
        for (int i = 0; i <= t.spans; ++i) {
            knots.SetValue(i + 1, i);
            // The end knots carry the clamping. For order 4 and 10 spans the multiplicities sum to
            // 4 + 9 + 4 = 17, the length of the flat knot vector in TestCurve.
            mults.SetValue(i + 1, i == 0 || i == t.spans ? t.k : 1);
        }
        curve = new Geom_BSplineCurve(poles, knots, mults, degree);
    }
};

bool occt_agrees(const TestCurve &t, const OcctCurve &o, int der) {
    for (double u : t.params) {
        gp_Pnt p;
        gp_Vec v;
        if (der == 0) {
            // Index 0 hands over no known knot span, so finding the span is part of the work, and
            // null weights mean a non-rational curve.
            BSplCLib::D0(u, 0, o.degree, false, o.poles, nullptr, o.knots, &o.mults, p);
        } else {
            BSplCLib::D1(u, 0, o.degree, false, o.poles, nullptr, o.knots, &o.mults, p, v);
        }
        const double theirs[3] = {der == 0 ? p.X() : v.X(), der == 0 ? p.Y() : v.Y(), der == 0 ? p.Z() : v.Z()};
        const Point3 ours = der == 0 ? gk_point(t, u) : gk_deriv(t, u);
        if (!(dist(ours, theirs) <= kAgreeTol * 10.0 * (der == 0 ? 1.0 : 10.0 * t.k))) return false;
    }
    return true;
}

// The end points are compared separately because the projection looks for perpendicular feet, and
// the nearest point can be an end without one.
double occt_project(const TestCurve &t, const OcctCurve &o, const Point3 &p) {
    const double q[3] = {p.x, p.y, p.z};
    double best = std::min(dist(t.poles.front(), q), dist(t.poles.back(), q));
    GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p.x, p.y, p.z), o.curve);
    // LowerDistance raises an exception when there is no solution, so the count has to be tested
    // first.
    if (proj.NbPoints() > 0) best = std::min(best, proj.LowerDistance());
    return best;
}

void BM_Eval_OcctBSplCLib(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const OcctCurve o(t);
    if (!occt_agrees(t, o, 0)) state.SkipWithError("BSplCLib::D0 and MAbcueval disagree");
    gp_Pnt p;
    std::size_t i = 0;
    for (auto _ : state) {
        BSplCLib::D0(t.params[i], 0, o.degree, false, o.poles, nullptr, o.knots, &o.mults, p);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Uses the same curve and parameters as the BSplCLib benchmark but goes through the curve object,
// so the two timings show what that layer adds.
void BM_Eval_OcctGeomCurve(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const OcctCurve o(t);
    if (!occt_agrees(t, o, 0)) state.SkipWithError("BSplCLib::D0 and MAbcueval disagree");
    gp_Pnt p;
    std::size_t i = 0;
    for (auto _ : state) {
        o.curve->D0(t.params[i], p);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Deriv1_OcctBSplCLib(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const OcctCurve o(t);
    if (!occt_agrees(t, o, 1)) state.SkipWithError("BSplCLib::D1 and MAbcu1derivative disagree");
    gp_Pnt p;
    gp_Vec v;
    std::size_t i = 0;
    for (auto _ : state) {
        // D1 delivers the point along with the derivative, so this timing covers both, as s1221
        // does with der 1.
        BSplCLib::D1(t.params[i], 0, o.degree, false, o.poles, nullptr, o.knots, &o.mults, p, v);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % t.params.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Project_Occt(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const OcctCurve o(t);
    double total = 0.0;
    for (const Point3 &q : t.queries) total += occt_project(t, o, q);
    state.counters["dist"] = total / kQueries;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(occt_project(t, o, t.queries[i]));
        i = (i + 1) % t.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
#endif

// Relative margin by which geokern's distance may exceed the best peer's on
// a query before its nearest point counts as not the nearest.
constexpr double kNearestMargin = 1e-9;

// Geokern's nearest points are checked against every peer's on every query
// before the timed loop: a farther point is a wrong answer, and the
// benchmark stops with an error instead of timing it.
void BM_Project_Geokern(benchmark::State &state) {
    const TestCurve t = make_curve(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double total = 0.0;
    std::vector<double> mine;
    for (const Point3 &q : t.queries) {
        mine.push_back(gk_project(t, q));
        total += mine.back();
    }
    state.counters["dist"] = total / kQueries;
    // Infinity stands for no peer result. In a build without peers it stays there, and the
    // comparison below can reject nothing.
    std::vector<double> peer(t.queries.size(), HUGE_VAL);
#if defined(GK_HAVE_SISL)
    {
        // The block frees the peer's curve before the timed loop starts.
        SislCurve s(t);
        for (std::size_t i = 0; i < t.queries.size(); ++i) {
            peer[i] = std::min(peer[i], sisl_project(t, s.curve, t.queries[i]));
        }
    }
#endif
#if defined(GK_HAVE_OCCT)
    {
        const OcctCurve o(t);
        for (std::size_t i = 0; i < t.queries.size(); ++i) {
            peer[i] = std::min(peer[i], occt_project(t, o, t.queries[i]));
        }
    }
#endif
    double peer_total = 0.0;
    for (std::size_t i = 0; i < t.queries.size(); ++i) {
        // The relative part scales with the distance, and the absolute part keeps a usable margin
        // when the peer's distance is near zero. For a peer distance of 5 the limit is 5 + 5e-9 +
        // 1e-9.
        if (mine[i] > peer[i] * (1.0 + kNearestMargin) + kNearestMargin) {
            const std::string why = "MAptbcproj found a point farther than a peer's nearest: query " +
                                    std::to_string(i) + " " + std::to_string(mine[i]) + " > " +
                                    std::to_string(peer[i]);
            state.SkipWithError(why.c_str());
            return;
        }
        peer_total += peer[i];
    }
    // Without a peer the sum is infinite, and the counter is left out rather than reported as
    // infinity.
    if (std::isfinite(peer_total)) state.counters["peer_dist"] = peer_total / kQueries;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gk_project(t, t.queries[i]));
        i = (i + 1) % t.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The first argument is the order, one more than the degree, so 4 is cubic and 6 is quintic. The
// benchmarks read it as range(0) and the spans as range(1), giving pole counts of 13, 103, 15 and
// 105.
void curve_args(benchmark::internal::Benchmark *b) {
    for (int k : {4, 6}) {
        for (int spans : {10, 100}) b->Args({k, spans});
    }
}

}  // namespace

// Registration order is run order, so each geokern benchmark is followed by its peers on the same
// task.
BENCHMARK(BM_Eval_Geokern)->Apply(curve_args);
#if defined(GK_HAVE_SISL)
BENCHMARK(BM_Eval_Sisl)->Apply(curve_args);
#endif
#if defined(GK_HAVE_OCCT)
BENCHMARK(BM_Eval_OcctBSplCLib)->Apply(curve_args);
BENCHMARK(BM_Eval_OcctGeomCurve)->Apply(curve_args);
#endif
BENCHMARK(BM_Deriv1_Geokern)->Apply(curve_args);
#if defined(GK_HAVE_SISL)
BENCHMARK(BM_Deriv1_Sisl)->Apply(curve_args);
#endif
#if defined(GK_HAVE_OCCT)
BENCHMARK(BM_Deriv1_OcctBSplCLib)->Apply(curve_args);
#endif
BENCHMARK(BM_Project_Geokern)->Apply(curve_args);
#if defined(GK_HAVE_SISL)
BENCHMARK(BM_Project_Sisl)->Apply(curve_args);
#endif
#if defined(GK_HAVE_OCCT)
BENCHMARK(BM_Project_Occt)->Apply(curve_args);
#endif
