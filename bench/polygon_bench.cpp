// Point in polygon: geokern's MAptinpg beside a plain even-odd crossing
// test and OpenCASCADE's CSLib_Class2d, on star-shaped polygons of 10, 100
// and 1000 vertices in the plane z = 0, with the same query points.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/linear.h"

#if defined(GK_HAVE_OCCT)
#include <CSLib_Class2d.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Pnt2d.hxx>
#endif

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-9;     // boundary tolerance of every classifier
constexpr int kQueries = 1024;    // query points per polygon

// For n vertices poly holds n + 1 points, 11 for n = 10. The loops over edges depend on that
// repeated point.
struct Scene {
    std::vector<Point3> poly;     // closed: last vertex repeats the first
    std::vector<Point3> queries;  // none within 1e-6 of the boundary
};

// Smallest distance from (x, y) to any edge. Successive vertices must differ, or the division by
// the squared edge length breaks down.
double boundary_distance(const std::vector<Point3> &v, double x, double y) {
    double best = INFINITY;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const double ax = v[i].x, ay = v[i].y, dx = v[i + 1].x - ax, dy = v[i + 1].y - ay;
        double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
        // Clamping moves the foot of the perpendicular back onto the edge. For the edge
        // (0,0)-(2,0) and the point (3,1), t = 1.5 becomes 1 and the distance is hypot(1, 1),
        // about 1.41.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::fmin(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

// Builds the scene for n on first use and returns the cached one afterwards. Adding another size
// may reallocate the cache, so a returned reference must not be held across a call with a new n.
const Scene &scene(int n) {
    static std::vector<std::pair<int, Scene>> cache;
    for (const auto &[k, s] : cache) {
        if (k == n) return s;
    }
    std::mt19937_64 rng(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    Scene s;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        // Angles rise steadily and radii stay between 0.5 and 1, so each ray from the origin meets
        // the outline once and the edges cannot cross.
        const double r = 0.5 + 0.5 * u01(rng);
        s.poly.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
    s.poly.push_back(s.poly.front());
    while (static_cast<int>(s.queries.size()) < kQueries) {
        // The square reaches 1.1 each way, past the largest radius, so queries fall both inside
        // and outside. Points too near an edge are redrawn, because there the classifiers could
        // rightly differ.
        const double x = 2.2 * u01(rng) - 1.1, y = 2.2 * u01(rng) - 1.1;
        if (boundary_distance(s.poly, x, y) > 1e-6) s.queries.push_back({x, y, 0.0});
    }
    cache.emplace_back(n, std::move(s));
    return cache.back().second;
}

int16_t geokern_position(const BspCurve &pg, const Point3 &q) {
    StatusWord st = 0;
    // Zero is a value even_odd does not return, so a call that leaves pos untouched shows up as a
    // disagreement in agree.
    int16_t pos = 0;
    const double tol = kTol;
    (void)MAptinpg(&st, &q, &pg, &tol, &pos);
    return pos;
}

// Presents the polygon as a curve of order 2, that is degree 1, whose poles are the vertices. The
// curve borrows the scene's points, so the scene must outlive it.
BspCurve as_curve(const Scene &s) {
    BspCurve c{};
    c.order = 2;
    c.pole_count = static_cast<int32_t>(s.poly.size());
    c.poles = const_cast<Point3 *>(s.poly.data());
    return c;
}

// The textbook crossing-number test: the reference a caller would write.
int16_t even_odd(const std::vector<Point3> &v, const Point3 &q) {
    bool in = false;
    // j starts at the last distinct vertex and then trails i. With 10 vertices the pairs are
    // (0,9), (1,0) up to (9,8), and the repeated end point is skipped.
    for (size_t i = 0, j = v.size() - 2; i + 1 < v.size(); j = i++) {
        // A vertex exactly at q.y counts as not above, so an outline passing through that height
        // there is counted once. Horizontal edges fail this test, which keeps the divisor below
        // nonzero.
        if ((v[i].y > q.y) != (v[j].y > q.y) &&
            q.x < (v[j].x - v[i].x) * (q.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
            in = !in;
        }
    }
    return in ? 1 : -1;
}

// The answers agree once, outside the timed loops.
bool agree(int n) {
    const Scene &s = scene(n);
    const BspCurve pg = as_curve(s);
    for (const Point3 &q : s.queries) {
        if (geokern_position(pg, q) != even_odd(s.poly, q)) return false;
    }
    return true;
}

void BM_PointInPolygon_Geokern(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    // This check also builds and caches the scene before timing starts.
    if (!agree(n)) {
        state.SkipWithError("MAptinpg disagrees with the even-odd reference");
        return;
    }
    const Scene &s = scene(n);
    const BspCurve pg = as_curve(s);
    for (auto _ : state) {
        for (const Point3 &q : s.queries) benchmark::DoNotOptimize(geokern_position(pg, q));
    }
    // One pass classifies every query, so the reported rate is per point and can be compared
    // across polygon sizes.
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_PointInPolygon_EvenOdd(benchmark::State &state) {
    const Scene &s = scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const Point3 &q : s.queries) benchmark::DoNotOptimize(even_odd(s.poly, q));
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

BENCHMARK(BM_PointInPolygon_Geokern)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_PointInPolygon_EvenOdd)->Arg(10)->Arg(100)->Arg(1000);

#if defined(GK_HAVE_OCCT)
void BM_PointInPolygon_Occt(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const Scene &s = scene(n);
    // Takes only the n distinct vertices, in OCCT's 1-based array, leaving out the repeated last
    // point.
    TColgp_Array1OfPnt2d pts(1, n);  // OCCT closes the polygon itself
    // Starting from infinities lets the first vertex set the bounding box that the classifier is
    // given.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int i = 0; i < n; ++i) {
        const Point3 &p = s.poly[static_cast<size_t>(i)];
        pts.SetValue(i + 1, gp_Pnt2d(p.x, p.y));
        lo[0] = std::fmin(lo[0], p.x), lo[1] = std::fmin(lo[1], p.y);
        hi[0] = std::fmax(hi[0], p.x), hi[1] = std::fmax(hi[1], p.y);
    }
    // The classifier is built once, so the loop below times its queries and not its setup.
    const CSLib_Class2d cls(pts, kTol, kTol, lo[0], lo[1], hi[0], hi[1]);
    for (const Point3 &q : s.queries) {
        // OCCT answers 1 inside, -1 outside, 0 on the boundary.
        if (cls.SiDans(gp_Pnt2d(q.x, q.y)) != even_odd(s.poly, q)) {
            state.SkipWithError("CSLib_Class2d disagrees with the even-odd reference");
            return;
        }
    }
    for (auto _ : state) {
        for (const Point3 &q : s.queries) benchmark::DoNotOptimize(cls.SiDans(gp_Pnt2d(q.x, q.y)));
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PointInPolygon_Occt)->Arg(10)->Arg(100)->Arg(1000);
#endif

}  // namespace
