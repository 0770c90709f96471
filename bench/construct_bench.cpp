// Circle through three points: geokern's MAcrconstr (the circle record)
// and MAcr3ptconstr (the circle as a rational curve) beside OpenCASCADE's
// GC_MakeCircle (a Geom_Circle handle) and gce_MakeCirc (the plain gp_Circ
// it is built on), on the same triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/conic.h"

#if defined(GK_HAVE_OCCT)
#include <GC_MakeCircle.hxx>
#include <Geom_Circle.hxx>
#include <gce_MakeCirc.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

// One timed iteration runs through all triples, so the item counts multiply the iterations by this
// number to give a rate per circle.
constexpr int kTriples = 1024;
// Agreement of centres and radii, relative to the circle's size and place.
constexpr double kAgree = 1e-10;

// The points form a plain array so that t.p can be passed straight to the geokern constructors.
struct Triple {
    Point3 p[3];
};

// Triangles with every angle above about 10 degrees, sizes 0.1 to 100,
// placed within 1000 of the origin.
const std::vector<Triple> &triples() {
    // Built on the first call and then shared, so every benchmark in the run works on the same
    // triangles and none pays for the generation in its timed loop.
    static const std::vector<Triple> all = [] {
        std::mt19937_64 rng(2026);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<Triple> out;
        // Rejection sampling: candidates are drawn until enough pass the angle test, so the number
        // of draws is not fixed but the number of triples is.
        while (static_cast<int>(out.size()) < kTriples) {
            // Spreads sizes evenly over the powers of ten: u = -1 gives 0.1, u = 0 about 3.16 and
            // u = 1 gives 100.
            const double size = std::pow(10.0, 1.5 * u(rng) + 0.5);
            const Point3 o{1000 * u(rng), 1000 * u(rng), 1000 * u(rng)};
            Triple t{};
            for (Point3 &q : t.p) q = {o.x + size * u(rng), o.y + size * u(rng), o.z + size * u(rng)};
            bool good = true;
            for (int i = 0; i < 3; ++i) {
                // Each corner in turn becomes a, with the other two following cyclically; for i =
                // 2 the corners are p[2], p[0], p[1].
                const Point3 &a = t.p[i], &b = t.p[(i + 1) % 3], &c = t.p[(i + 2) % 3];
                const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
                const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
                const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
                // The length of the cross product over the product of the side lengths is the sine
                // of the angle at a.
                const double s = std::sqrt((cx * cx + cy * cy + cz * cz) / ((ux * ux + uy * uy + uz * uz) *
                                                                           (vx * vx + vy * vy + vz * vz)));
                // The arcsine of 0.17 is about 9.8 degrees. The sine also falls towards 180
                // degrees, so nearly straight corners are refused too. Coincident points give 0/0,
                // and the negated test rejects that NaN.
                if (!(s > 0.17)) good = false;
            }
            if (good) out.push_back(t);
        }
        return out;
    }();
    return all;
}

bool geokern_circle(const Triple &t, ConicRec &c) {
    StatusWord st = 0;
    return MAcrconstr(&st, t.p, &c) != 0;
}

// Rounding error follows the largest number involved, which is often a coordinate and not the
// radius. A circle of radius 5 with a coordinate of 900 gets scale 900 and so a tolerance of 9e-8.
double scale_of(const Triple &t, double r) {
    double s = r;
    for (const Point3 &q : t.p) s = std::max({s, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    return s;
}

// Every point at the radius from the centre.
bool on_circle(const Triple &t, const Point3 &centre, double r) {
    const double tol = kAgree * scale_of(t, r);
    for (const Point3 &q : t.p) {
        // Written as a negated comparison so that a NaN centre or radius fails the check.
        if (!(std::fabs(std::hypot(q.x - centre.x, q.y - centre.y, q.z - centre.z) - r) <= tol)) return false;
    }
    return true;
}

// Every triple is checked once before timing, and the first miss ends the benchmark with an error.
// The radius is read from semi_axis1.
void BM_CircleThreePoints_Geokern(benchmark::State &state) {
    const std::vector<Triple> &ts = triples();
    for (const Triple &t : ts) {
        ConicRec c{};
        if (!geokern_circle(t, c) || !on_circle(t, c.centre, c.semi_axis1)) {
            state.SkipWithError("MAcrconstr misses a defining point");
            return;
        }
    }
    ConicRec c{};
    for (auto _ : state) {
        for (const Triple &t : ts) {
            benchmark::DoNotOptimize(geokern_circle(t, c));
            // Makes the compiler treat the record as read after each call, so the writes to c
            // cannot be dropped although the next call overwrites them.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kTriples);
}
BENCHMARK(BM_CircleThreePoints_Geokern);

void BM_CircleThreePointsCurve_Geokern(benchmark::State &state) {
    const std::vector<Triple> &ts = triples();
    // The curve record points at these local arrays, so the checks can read the result from poles
    // directly. Three quadratic segments sharing their end poles need 2 * 3 + 1 = 7 poles, and 7 +
    // 3 = 10 knots at order 3.
    Point3 poles[7];
    double knots[10], weights[7];
    BspCurve curve{};
    curve.poles = poles;
    curve.knots = knots;
    curve.weights = weights;
    for (const Triple &t : ts) {
        StatusWord st = 0;
        ConicRec c{};
        // The segment end poles (0, 2, 4, 6, weight 1) lie on the circle,
        // the first at the first point.
        bool good = MAcr3ptconstr(&st, t.p, &curve) != 0 && geokern_circle(t, c) &&
                    std::hypot(poles[0].x - t.p[0].x, poles[0].y - t.p[0].y, poles[0].z - t.p[0].z) <=
                        kAgree * scale_of(t, c.semi_axis1);
        // Steps over the odd poles, which are the inner control poles of the segments and do not
        // lie on the circle. The loop stops at the first failure.
        for (int i = 0; i < 7 && good; i += 2) {
            // The pole is repeated three times so that on_circle can test a single point; the
            // tolerance then follows that pole's coordinates and the radius.
            const Triple end{{poles[i], poles[i], poles[i]}};
            good = on_circle(end, c.centre, c.semi_axis1);
        }
        if (!good) {
            state.SkipWithError("MAcr3ptconstr's curve is not the circle through the points");
            return;
        }
    }
    for (auto _ : state) {
        for (const Triple &t : ts) {
            StatusWord st = 0;
            benchmark::DoNotOptimize(MAcr3ptconstr(&st, t.p, &curve));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kTriples);
}
BENCHMARK(BM_CircleThreePointsCurve_Geokern);

#if defined(GK_HAVE_OCCT)
gp_Pnt pnt(const Point3 &p) { return gp_Pnt(p.x, p.y, p.z); }

// Both peers against geokern's record: same centre and radius.
bool occt_agrees(const Triple &t, const gp_Circ &circ) {
    ConicRec c{};
    // The reference is computed afresh from the same triple, and a failure there counts as
    // disagreement.
    if (!geokern_circle(t, c)) return false;
    const gp_Pnt &o = circ.Location();
    const double tol = kAgree * scale_of(t, c.semi_axis1);
    return std::fabs(circ.Radius() - c.semi_axis1) <= tol &&
           std::hypot(o.X() - c.centre.x, o.Y() - c.centre.y, o.Z() - c.centre.z) <= tol;
}

void BM_CircleThreePoints_OcctGC(benchmark::State &state) {
    const std::vector<Triple> &ts = triples();
    for (const Triple &t : ts) {
        GC_MakeCircle mk(pnt(t.p[0]), pnt(t.p[1]), pnt(t.p[2]));
        // IsDone comes first because Value raises an exception when the construction failed.
        if (!mk.IsDone() || !occt_agrees(t, mk.Value()->Circ())) {
            state.SkipWithError("GC_MakeCircle disagrees with MAcrconstr");
            return;
        }
    }
    for (auto _ : state) {
        for (const Triple &t : ts) {
            GC_MakeCircle mk(pnt(t.p[0]), pnt(t.p[1]), pnt(t.p[2]));
            // The handle belongs to mk, so each pass creates and releases a Geom_Circle on the
            // heap, and both costs are in the timing.
            benchmark::DoNotOptimize(mk.Value().get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTriples);
}
BENCHMARK(BM_CircleThreePoints_OcctGC);

void BM_CircleThreePoints_OcctGce(benchmark::State &state) {
    const std::vector<Triple> &ts = triples();
    for (const Triple &t : ts) {
        gce_MakeCirc mk(pnt(t.p[0]), pnt(t.p[1]), pnt(t.p[2]));
        if (!mk.IsDone() || !occt_agrees(t, mk.Value())) {
            state.SkipWithError("gce_MakeCirc disagrees with MAcrconstr");
            return;
        }
    }
    for (auto _ : state) {
        for (const Triple &t : ts) {
            gce_MakeCirc mk(pnt(t.p[0]), pnt(t.p[1]), pnt(t.p[2]));
            // Copies the circle out as a value, so this variant involves no Geom_Circle handle,
            // unlike the GC_MakeCircle loop.
            gp_Circ circ = mk.Value();
            benchmark::DoNotOptimize(circ);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTriples);
}
BENCHMARK(BM_CircleThreePoints_OcctGce);
#endif

}  // namespace
