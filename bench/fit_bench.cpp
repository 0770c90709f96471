// The circle tangent to three lines: geokern's MAct3bc on the three sides of
// a triangle (as segment curves, from the midpoints of the sides) beside
// OpenCASCADE's GccAna_Circ2d3Tan on the same lines, qualified so that it
// returns the inscribed circle alone, and unqualified (all four circles,
// the inscribed one picked out).
//
// 64 fixed well-shaped triangles in the xy plane, cycled through. Before
// timing, every answer is checked against the inscribed circle computed
// directly (centre and radius to kAgreeTol); a disagreement skips the
// benchmark with an error.
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/conic.h"
#include "geokern/fit.h"

#if defined(GK_HAVE_OCCT)
#include <GccAna_Circ2d3Tan.hxx>
#include <GccEnt.hxx>
#include <GccEnt_QualifiedLin.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Dir2d.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Pnt2d.hxx>
#endif

namespace {

constexpr int kTriangles = 64;
// Agreement of the centres and radii, for triangles of size about 10.
constexpr double kAgreeTol = 1e-8;
// Convergence tolerance handed to MAct3bc: its Newton steps on squared
// mismatches halve the error per pass, so from a start about 1 off the
// 35 passes reach 1e-9 but not 1e-10. OpenCASCADE's own tolerance.
constexpr double kGkTol = 1e-9;
constexpr double kOcctTol = 1e-10;

struct Incircle {
    Point3 centre;
    double r;
};

// The three sides (a -> b, b -> c, c -> a) as order-2 curves, the midpoints
// of the sides, and the inscribed circle.
struct Tri {
    std::array<Point3, 3> v;
    std::array<std::array<Point3, 2>, 3> poles;
    std::array<std::array<double, 4>, 3> knots;
    std::array<BspCurve, 3> side{};
    std::array<Point3, 3> mid;
    Incircle in{};

    explicit Tri(const std::array<Point3, 3> &vertices) : v(vertices) {
        for (int i = 0; i < 3; ++i) {
            const Point3 &a = v[static_cast<size_t>(i)];
            const Point3 &b = v[static_cast<size_t>((i + 1) % 3)];
            poles[static_cast<size_t>(i)] = {a, b};
            knots[static_cast<size_t>(i)] = {0.0, 0.0, 1.0, 1.0};
            mid[static_cast<size_t>(i)] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        }
        for (size_t i = 0; i < 3; ++i) {
            BspCurve &c = side[i];
            c.order = 2;
            c.pole_count = 2;
            c.knot_count = 4;
            c.poles = poles[i].data();
            c.knots = knots[i].data();
        }
        const double la = len(v[1], v[2]), lb = len(v[2], v[0]), lc = len(v[0], v[1]);
        const double p = la + lb + lc;
        in.centre = {(la * v[0].x + lb * v[1].x + lc * v[2].x) / p, (la * v[0].y + lb * v[1].y + lc * v[2].y) / p,
                     0.0};
        const double h = p / 2;
        in.r = std::sqrt(h * (h - la) * (h - lb) * (h - lc)) / h;
    }
    Tri(const Tri &) = delete;
    Tri &operator=(const Tri &) = delete;

    static double len(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }
};

// Counter-clockwise triangles with vertices on a circle of radius 5 about
// a random centre, no angle below 30 degrees.
std::vector<std::unique_ptr<Tri>> make_triangles() {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> centre(-20.0, 20.0);
    std::uniform_real_distribution<double> gap(2.0 * 3.141592653589793 / 6.0, 2.0 * 3.141592653589793 / 2.0);
    std::uniform_real_distribution<double> phase(0.0, 6.283185307179586);
    std::vector<std::unique_ptr<Tri>> out;
    while (static_cast<int>(out.size()) < kTriangles) {
        const double g1 = gap(rng), g2 = gap(rng);
        const double g3 = 6.283185307179586 - g1 - g2;
        if (g3 < 2.0 * 3.141592653589793 / 6.0) continue;  // inscribed angle g / 2 >= 30 degrees
        const double cx = centre(rng), cy = centre(rng), t0 = phase(rng);
        const std::array<Point3, 3> v = {Point3{cx + 5 * std::cos(t0), cy + 5 * std::sin(t0), 0},
                                         Point3{cx + 5 * std::cos(t0 + g1), cy + 5 * std::sin(t0 + g1), 0},
                                         Point3{cx + 5 * std::cos(t0 + g1 + g2), cy + 5 * std::sin(t0 + g1 + g2), 0}};
        out.push_back(std::make_unique<Tri>(v));
    }
    return out;
}

bool agrees(const Incircle &want, const Point3 &centre, double r) {
    return std::fabs(centre.x - want.centre.x) <= kAgreeTol && std::fabs(centre.y - want.centre.y) <= kAgreeTol &&
           std::fabs(centre.z - want.centre.z) <= kAgreeTol && std::fabs(r - want.r) <= kAgreeTol;
}

struct GkCircle {
    std::array<Point3, GK_CIRCLE_CURVE_POLES> poles;
    std::array<double, GK_CIRCLE_CURVE_KNOTS> knots;
    std::array<double, GK_CIRCLE_CURVE_POLES> weights;
    BspCurve c{};
    GkCircle() {
        c.poles = poles.data();
        c.knots = knots.data();
        c.weights = weights.data();
    }
};

bool gk_solve(Tri &t, GkCircle &k, Point3 &centre, double &r) {
    const Point3 n{0, 0, 1};
    StatusWord st = 0;
    double u[3];
    return MAct3bc(&st, &t.side[0], &t.side[1], &t.side[2], &t.mid[0], &t.mid[1], &t.mid[2], &n, &kGkTol, u, &k.c, &r,
                   &centre) != 0;
}

void BM_Circ3Lines_Geokern(benchmark::State &state) {
    auto tris = make_triangles();
    GkCircle k;
    for (auto &t : tris) {
        Point3 c{};
        double r = 0.0;
        if (!gk_solve(*t, k, c, r) || !agrees(t->in, c, r)) {
            state.SkipWithError("MAct3bc does not give the inscribed circle");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Point3 c{};
        double r = 0.0;
        benchmark::DoNotOptimize(gk_solve(*tris[i], k, c, r));
        benchmark::DoNotOptimize(c);
        i = (i + 1) % tris.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Circ3Lines_Geokern);

#if defined(GK_HAVE_OCCT)
// The sides as lines directed a -> b: for a counter-clockwise triangle the
// inside lies to the left of each, which GccEnt::Enclosed selects.
std::array<gp_Lin2d, 3> occt_lines(const Tri &t) {
    std::array<gp_Lin2d, 3> l;
    for (size_t i = 0; i < 3; ++i) {
        const Point3 &a = t.v[i];
        const Point3 &b = t.v[(i + 1) % 3];
        l[i] = gp_Lin2d(gp_Pnt2d(a.x, a.y), gp_Dir2d(b.x - a.x, b.y - a.y));
    }
    return l;
}

// The solution nearest the incircle (the only one when qualified).
bool occt_solve(const std::array<gp_Lin2d, 3> &l, bool qualified, const Incircle &near, Point3 &centre, double &r) {
    const GccAna_Circ2d3Tan s = qualified ? GccAna_Circ2d3Tan(GccEnt::Enclosed(l[0]), GccEnt::Enclosed(l[1]),
                                                              GccEnt::Enclosed(l[2]), kOcctTol)
                                          : GccAna_Circ2d3Tan(GccEnt::Unqualified(l[0]), GccEnt::Unqualified(l[1]),
                                                              GccEnt::Unqualified(l[2]), kOcctTol);
    if (!s.IsDone() || s.NbSolutions() < 1) return false;
    double best = INFINITY;
    for (int j = 1; j <= s.NbSolutions(); ++j) {
        const gp_Circ2d c = s.ThisSolution(j);
        const double d = std::hypot(c.Location().X() - near.centre.x, c.Location().Y() - near.centre.y) +
                         std::fabs(c.Radius() - near.r);
        if (d < best) {
            best = d;
            centre = {c.Location().X(), c.Location().Y(), 0.0};
            r = c.Radius();
        }
    }
    return true;
}

void occt_bench(benchmark::State &state, bool qualified) {
    auto tris = make_triangles();
    std::vector<std::array<gp_Lin2d, 3>> lines;
    for (auto &t : tris) {
        lines.push_back(occt_lines(*t));
        Point3 c{};
        double r = 0.0;
        if (!occt_solve(lines.back(), qualified, t->in, c, r) || !agrees(t->in, c, r)) {
            state.SkipWithError("GccAna_Circ2d3Tan does not give the inscribed circle");
            return;
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Point3 c{};
        double r = 0.0;
        benchmark::DoNotOptimize(occt_solve(lines[i], qualified, tris[i]->in, c, r));
        benchmark::DoNotOptimize(c);
        i = (i + 1) % tris.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Circ3Lines_Occt_Enclosed(benchmark::State &state) { occt_bench(state, true); }
void BM_Circ3Lines_Occt_Unqualified(benchmark::State &state) { occt_bench(state, false); }
BENCHMARK(BM_Circ3Lines_Occt_Enclosed);
BENCHMARK(BM_Circ3Lines_Occt_Unqualified);
#endif

}  // namespace
