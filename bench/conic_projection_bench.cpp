// Nearest point of an ellipse to a point: geokern's MAptelproj beside
// OpenCASCADE's Extrema_ExtPElC on the same ellipses and points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/conic.h"

#if defined(GK_HAVE_OCCT)
#include <Extrema_ExtPElC.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

constexpr int kQueries = 1000;
constexpr double kTwoPi = 6.283185307179586;
// Relative agreement of the two nearest distances required before timing.
constexpr double kAgreeRel = 1e-9;

// The rotation Rz(a) Rx(b) Rz(c) as an orientation (columns local x, y, z).
void rotation(double a, double b, double c, double *m) {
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

struct Query {
    ConicRec ellipse;
    Point3 point;
};

// Ellipses of semi-axes 0.5 to 5 in random placements, with points inside,
// near and far outside, off the plane.
const std::vector<Query> &queries() {
    static const std::vector<Query> q = [] {
        std::mt19937_64 rng(2024);
        std::uniform_real_distribution<double> ax(0.5, 5.0), pos(-10.0, 10.0), ang(0.0, kTwoPi), u(-1.0, 1.0);
        std::vector<Query> out(kQueries);
        for (int i = 0; i < kQueries; ++i) {
            ConicRec &e = out[static_cast<size_t>(i)].ellipse;
            e = ConicRec{};
            e.semi_axis1 = ax(rng);
            e.semi_axis2 = ax(rng);
            e.centre = {pos(rng), pos(rng), pos(rng)};
            rotation(ang(rng), ang(rng), ang(rng), e.orientation);
            const double r = 3.0 * std::max(e.semi_axis1, e.semi_axis2);
            const double l[3] = {r * u(rng), r * u(rng), u(rng)};
            const double *m = e.orientation;
            out[static_cast<size_t>(i)].point = {e.centre.x + m[0] * l[0] + m[1] * l[1] + m[2] * l[2],
                                                 e.centre.y + m[4] * l[0] + m[5] * l[1] + m[6] * l[2],
                                                 e.centre.z + m[8] * l[0] + m[9] * l[1] + m[10] * l[2]};
        }
        return out;
    }();
    return q;
}

double geokern_nearest2(const Query &q) {
    StatusWord st = 0;
    int16_t n = 0;
    Point3 sol[GK_CONIC_PROJ_SOLUTIONS];
    if (MAptelproj(&st, &q.point, &q.ellipse, &n, sol) == 0 || n < 1) return -1.0;
    const double dx = sol[0].x - q.point.x, dy = sol[0].y - q.point.y, dz = sol[0].z - q.point.z;
    return dx * dx + dy * dy + dz * dz;
}

#if defined(GK_HAVE_OCCT)
// OpenCASCADE wants the major axis first: the record's local y becomes its
// x direction when semi_axis2 is the longer.
gp_Elips occt_ellipse(const ConicRec &e) {
    const double *m = e.orientation;
    const gp_Dir x(m[0], m[4], m[8]), y(m[1], m[5], m[9]), z(m[2], m[6], m[10]);
    const gp_Pnt c(e.centre.x, e.centre.y, e.centre.z);
    if (e.semi_axis1 >= e.semi_axis2) return gp_Elips(gp_Ax2(c, z, x), e.semi_axis1, e.semi_axis2);
    return gp_Elips(gp_Ax2(c, z, y), e.semi_axis2, e.semi_axis1);
}

double occt_nearest2(const gp_Elips &el, const Point3 &p) {
    Extrema_ExtPElC ext;
    ext.Perform(gp_Pnt(p.x, p.y, p.z), el, 1e-12, 0.0, kTwoPi);
    if (!ext.IsDone() || ext.NbExt() < 1) return -1.0;
    double best = ext.SquareDistance(1);
    for (int i = 2; i <= ext.NbExt(); ++i) best = std::min(best, ext.SquareDistance(i));
    return best;
}

// The nearest distances agree for every query (checked once, outside the
// timed loops).
bool agree() {
    const auto &qs = queries();
    for (const Query &q : qs) {
        const double g = geokern_nearest2(q);
        const double o = occt_nearest2(occt_ellipse(q.ellipse), q.point);
        if (g < 0.0 || o < 0.0 || std::fabs(std::sqrt(g) - std::sqrt(o)) > kAgreeRel * (std::sqrt(o) + 1.0)) {
            return false;
        }
    }
    return true;
}

void BM_PointEllipse_Occt(benchmark::State &state) {
    if (!agree()) {
        state.SkipWithError("MAptelproj and Extrema_ExtPElC disagree on a nearest distance");
        return;
    }
    const auto &qs = queries();
    std::vector<gp_Elips> els;
    els.reserve(qs.size());
    for (const Query &q : qs) els.push_back(occt_ellipse(q.ellipse));
    for (auto _ : state) {
        for (size_t i = 0; i < qs.size(); ++i) benchmark::DoNotOptimize(occt_nearest2(els[i], qs[i].point));
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PointEllipse_Occt);
#else
// Without the peer every query must at least be answered.
bool agree() {
    for (const Query &q : queries()) {
        if (geokern_nearest2(q) < 0.0) return false;
    }
    return true;
}
#endif

void BM_PointEllipse_Geokern(benchmark::State &state) {
    if (!agree()) {
        state.SkipWithError("MAptelproj disagrees with Extrema_ExtPElC or gives no answer");
        return;
    }
    const auto &qs = queries();
    for (auto _ : state) {
        for (const Query &q : qs) benchmark::DoNotOptimize(geokern_nearest2(q));
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PointEllipse_Geokern);

}  // namespace
