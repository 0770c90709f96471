// The kernel side by side with peer libraries on the same inputs:
//   polynomial roots  BSrpoly      vs GSL gsl_poly_complex_solve (degrees 4, 8, 20)
//   arc length        BSarclength  vs OpenCASCADE GCPnts_AbscissaPoint::Length, SISL s1240
//   splitting         BScvsplit    vs SISL s1710
// Accuracy is measured once outside the timed loop and reported as
// counters: worst root error against the known roots, relative length
// error against the exact (circle) or a tightly computed reference length.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>

#include "splinecore/splinecore.h"

#include "peer_curves.hpp"

#if defined(GK_HAVE_GSL)
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>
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

using cd = std::complex<double>;

// ---- polynomials with known roots ----

struct Poly {
    // Real roots come first, then conjugate pairs side by side; the pairing is what makes the
    // expanded coefficients real.
    std::vector<cd> roots;
    std::vector<double> coef;  // lowest power first
};

// double_root: the second real root equals the first.
Poly make_poly(int degree, bool double_root = false) {
    Poly p;
    // Well separated real roots and complex pairs of moderate size.
    const double reals[] = {-2.7, -1.1, -0.35, 0.2, 0.9, 1.6, 2.4, 3.3};
    // About a third of the roots are real. Complex roots come in pairs, so an odd remainder turns
    // one more root real: degree 4 starts with 1 real and 3 left over, and ends with 2 real and
    // one pair; degree 8 keeps 2 real and three pairs.
    int nreal = degree / 3;
    if ((degree - nreal) % 2 != 0) ++nreal;
    for (int i = 0; i < nreal; ++i) {
        // The 0.01 shift per pass through the table keeps a reused entry from repeating a root
        // exactly. With double_root, the second root is an exact copy of -2.7.
        const double r = double_root && i == 1 ? reals[0] : reals[i % 8] + 0.01 * (i / 8);
        p.roots.emplace_back(r, 0.0);
    }
    for (int i = 0; p.roots.size() < static_cast<size_t>(degree); ++i) {
        // The imaginary part cycles through 0.3, 0.55, 0.8 and 1.05, so a pair stays clear of the
        // real axis and does not collapse into a near-double real root.
        const double re = -1.5 + 0.45 * i, im = 0.3 + 0.25 * (i % 4);
        p.roots.emplace_back(re, im);
        p.roots.emplace_back(re, -im);
    }
    // The product is accumulated in long double and rounded to double once at the end, which
    // limits the error in the coefficients where that type is wider than double.
    std::vector<std::complex<long double>> c{1.0L};
    for (const cd &r : p.roots) {
        // Multiplies the polynomial so far by (x - r): each coefficient moves up one power and,
        // times -r, is added at its own power. Starting from {1}, a root of 2 gives {-2, 1}.
        std::vector<std::complex<long double>> n(c.size() + 1, 0.0L);
        for (size_t i = 0; i < c.size(); ++i) {
            n[i + 1] += c[i];
            n[i] -= c[i] * std::complex<long double>(r.real(), r.imag());
        }
        c = n;
    }
    // The imaginary parts cancel between conjugate roots up to rounding, so only the real parts
    // are kept.
    for (const auto &v : c) p.coef.push_back(static_cast<double>(v.real()));
    return p;
}

// Pairs each known root with the nearest computed root not yet taken. Because a computed root can
// be claimed once, a double root has to be found twice to score well.
double worst_error(const Poly &p, const std::vector<cd> &got) {
    std::vector<bool> used(got.size(), false);
    double worst = 0.0;
    for (const cd &t : p.roots) {
        // If nothing comparable is left, for instance when the solver returned NaN, best stays
        // infinite and the reported error is infinite too.
        double best = INFINITY;
        size_t bi = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (!used[i] && std::abs(got[i] - t) < best) {
                best = std::abs(got[i] - t);
                bi = i;
            }
        }
        used[bi] = true;
        // Relative for roots outside the unit circle, absolute inside it: an error of 2.7e-9 on
        // the root -2.7 counts as 1e-9.
        worst = std::max(worst, best / std::max(1.0, std::abs(t)));
    }
    return worst;
}

std::vector<cd> solve_bs(const Poly &p) {
    const int16_t d = static_cast<int16_t>(p.coef.size() - 1);
    std::vector<double> re(static_cast<size_t>(d)), im(static_cast<size_t>(d));
    int32_t rc = 0;
    BSrpoly(&rc, p.coef.data(), &d, re.data(), im.data());
    std::vector<cd> out;
    for (int i = 0; i < d; ++i) out.emplace_back(re[static_cast<size_t>(i)], im[static_cast<size_t>(i)]);
    return out;
}

void BM_BSrpoly(benchmark::State &state) {
    const Poly p = make_poly(static_cast<int>(state.range(0)), state.range(1) != 0);
    const int16_t d = static_cast<int16_t>(p.coef.size() - 1);
    std::vector<double> re(static_cast<size_t>(d)), im(static_cast<size_t>(d));
    for (auto _ : state) {
        int32_t rc = 0;
        benchmark::DoNotOptimize(BSrpoly(&rc, p.coef.data(), &d, re.data(), im.data()));
        // Makes the compiler assume the output arrays are read, so the writes to re and im cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
    // Solves once more into separate buffers after the loop, so the accuracy measurement adds
    // nothing to the time.
    state.counters["worst_root_err"] = worst_error(p, solve_bs(p));
}
// Arguments: degree; 1 for a double real root among the roots.
void poly_args(benchmark::internal::Benchmark *b) {
    for (int degree : {4, 8, 20}) b->Args({degree, 0});
    // A double root moves by roughly the square root of a coefficient perturbation, so rounding
    // near 1e-16 can show up as a root error near 1e-8 here.
    b->Args({4, 1});
}
BENCHMARK(BM_BSrpoly)->Apply(poly_args);

#if defined(GK_HAVE_GSL)
std::vector<cd> solve_gsl(const Poly &p, gsl_poly_complex_workspace *w) {
    const size_t n = p.coef.size();
    // GSL takes the number of coefficients n, not the degree, and writes n - 1 roots as
    // alternating real and imaginary parts. The workspace must have been allocated for the same n.
    std::vector<double> z(2 * (n - 1));
    gsl_poly_complex_solve(p.coef.data(), n, w, z.data());
    std::vector<cd> out;
    for (size_t i = 0; i + 1 < n; ++i) out.emplace_back(z[2 * i], z[2 * i + 1]);
    return out;
}

void BM_GSL_poly_complex_solve(benchmark::State &state) {
    // GSL's default handler aborts the process on an error; with it off, errors come back as
    // status codes. The setting is global and stays in force afterwards.
    gsl_set_error_handler_off();
    const Poly p = make_poly(static_cast<int>(state.range(0)), state.range(1) != 0);
    const size_t n = p.coef.size();
    gsl_poly_complex_workspace *w = gsl_poly_complex_workspace_alloc(n);
    std::vector<double> z(2 * (n - 1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(gsl_poly_complex_solve(p.coef.data(), n, w, z.data()));
        benchmark::ClobberMemory();
    }
    state.counters["worst_root_err"] = worst_error(p, solve_gsl(p, w));
    gsl_poly_complex_workspace_free(w);
}
BENCHMARK(BM_GSL_poly_complex_solve)->Apply(poly_args);
#endif

// ---- curves for arc length and splitting ----

struct TestCurve {
    std::vector<Point3> poles;  // weighted
    std::vector<double> knots;
    std::vector<double> weights;
    // Holds raw pointers into the vectors above, so a copied TestCurve would still point at the
    // source's storage, and growing a vector after make_curve could leave them dangling.
    BspCurve c{};
    double exact = -1.0;  // exact length when known
};

// 0: full circle of radius 3 (7-pole rational form); 1: a space cubic with
// interior knots.
void make_curve(int which, TestCurve *t) {
    if (which == 0) {
        // Three 120 degree arcs: the poles alternate between points on the circle and corners of
        // the circumscribed triangle, which lie 2r from the centre and carry weight cos 60 = 0.5.
        const double r = 3.0, h = std::sqrt(3.0);
        const std::vector<Point3> geo = {{r, 0, 0}, {r, h * r, 0}, {-0.5 * r, 0.5 * h * r, 0},
                                         {-2 * r, 0, 0}, {-0.5 * r, -0.5 * h * r, 0}, {r, -h * r, 0},
                                         {r, 0, 0}};
        t->weights = {1, 0.5, 1, 0.5, 1, 0.5, 1};
        for (size_t i = 0; i < geo.size(); ++i) {
            // Poles are stored already multiplied by their weights: the corner (3, 5.196) with
            // weight 0.5 becomes (1.5, 2.598).
            t->poles.push_back({geo[i].x * t->weights[i], geo[i].y * t->weights[i], 0.0});
        }
        t->knots = {0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1};
        t->exact = 2.0 * M_PI * r;
        t->c.order = 3;
        t->c.is_rational = 1;
    } else {
        t->poles = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, -1}, {5, 0, 2}, {6, 1, 0}, {8, 2, 1}};
        t->knots = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
        t->c.order = 4;
        t->c.is_rational = 0;
    }
    // Counts and pointers are taken only after the vectors are complete, since push_back may move
    // their storage. Knot count equals pole count plus order: 10 = 7 + 3 for the circle, 11 = 7 +
    // 4 for the cubic.
    t->c.pole_count = static_cast<int32_t>(t->poles.size());
    t->c.knot_count = static_cast<int32_t>(t->knots.size());
    t->c.poles = t->poles.data();
    t->c.knots = t->knots.data();
    t->c.weights = t->weights.empty() ? nullptr : t->weights.data();
}

// Stated tolerance of the timed runs, relative for the kernel and
// OpenCASCADE, absolute (geometric resolution) for SISL on curves of size ~10.
constexpr double kLenTol = 1e-10;

// The circle uses its closed form. The cubic is measured by BSarclength itself at a tolerance of
// 1e-15, so its rel_err compares against the kernel's own tighter result.
double reference_length(TestCurve &t) {
    if (t.exact > 0.0) return t.exact;
    int32_t rc = 0;
    BSchangepar(&rc, BSPAR_ARCLEN_TOL, 1e-15);
    double len = 0.0;
    const double a = 0.0, b = 1.0;
    BSarclength(&rc, &t.c, &a, &b, &len);
    BSresetpars();
    return len;
}

void BM_BSarclength(benchmark::State &state) {
    TestCurve t;
    make_curve(static_cast<int>(state.range(0)), &t);
    const double ref = reference_length(t);
    int32_t rc = 0;
    // Has to come after reference_length, which changes this same parameter and then resets it.
    BSchangepar(&rc, BSPAR_ARCLEN_TOL, kLenTol);
    const double a = 0.0, b = 1.0;
    double len = 0.0;
    for (auto _ : state) {
        BSarclength(&rc, &t.c, &a, &b, &len);
        benchmark::DoNotOptimize(len);
    }
    state.counters["rel_err"] = std::fabs(len - ref) / ref;
    // Keeps the tolerance chosen here from carrying over into benchmarks that run later in the
    // process.
    BSresetpars();
}
BENCHMARK(BM_BSarclength)->Arg(0)->Arg(1);

#if defined(GK_HAVE_OCCT)
Handle(Geom_BSplineCurve) to_occt(const TestCurve &t) {
    return bench_peers::to_occt(t.c, t.poles, t.weights, t.knots);
}

void BM_OCCT_AbscissaPoint_Length(benchmark::State &state) {
    TestCurve t;
    make_curve(static_cast<int>(state.range(0)), &t);
    const double ref = reference_length(t);
    const Handle(Geom_BSplineCurve) g = to_occt(t);
    // Conversion and adaptor are set up once, so the loop times the length computation alone.
    GeomAdaptor_Curve ad(g);
    double len = 0.0;
    for (auto _ : state) {
        len = GCPnts_AbscissaPoint::Length(ad, 0.0, 1.0, kLenTol);
        benchmark::DoNotOptimize(len);
    }
    state.counters["rel_err"] = std::fabs(len - ref) / ref;
}
BENCHMARK(BM_OCCT_AbscissaPoint_Length)->Arg(0)->Arg(1);
#endif

#if defined(GK_HAVE_SISL)
SISLCurve *to_sisl(const TestCurve &t) {
    return bench_peers::to_sisl(t.c, t.poles, t.weights, t.knots);
}

void BM_SISL_s1240(benchmark::State &state) {
    TestCurve t;
    make_curve(static_cast<int>(state.range(0)), &t);
    const double ref = reference_length(t);
    SISLCurve *sc = to_sisl(t);
    double len = 0.0;
    for (auto _ : state) {
        int stat = 0;
        s1240(sc, kLenTol, &len, &stat);
        benchmark::DoNotOptimize(len);
    }
    state.counters["rel_err"] = std::fabs(len - ref) / ref;
    freeCurve(sc);
}
BENCHMARK(BM_SISL_s1240)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// ---- splitting ----

void BM_BScvsplit(benchmark::State &state) {
    TestCurve t;
    make_curve(static_cast<int>(state.range(0)), &t);
    const size_t n = t.poles.size(), m = t.knots.size();
    // Each piece gets buffers as large as the whole curve. At u = 0.4321 the cubic's four spans
    // split into two and three, needing 5 and 6 poles by knot insertion, within the 7 available.
    std::vector<Point3> p1(n), p2(n);
    std::vector<double> k1(m), k2(m), w1(n), w2(n);
    BspCurve a{}, b{};
    a.poles = p1.data();
    a.knots = k1.data();
    a.weights = w1.data();
    b.poles = p2.data();
    b.knots = k2.data();
    b.weights = w2.data();
    // Not a knot of either curve: it falls between 1/3 and 2/3 on the circle and between 0.25 and
    // 0.5 on the cubic, so the split has to insert knots.
    const double u = 0.4321;
    const int16_t flag = 1;
    for (auto _ : state) {
        int32_t rc = 0;
        benchmark::DoNotOptimize(BScvsplit(&rc, &t.c, &u, &a, &b, &flag));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BScvsplit)->Arg(0)->Arg(1);

#if defined(GK_HAVE_SISL)
void BM_SISL_s1710(benchmark::State &state) {
    TestCurve t;
    make_curve(static_cast<int>(state.range(0)), &t);
    SISLCurve *sc = to_sisl(t);
    const double u = 0.4321;
    {
        // Both split by knot insertion: the first pieces' poles agree.
        SISLCurve *r1 = nullptr, *r2 = nullptr;
        int stat = 0;
        s1710(sc, u, &r1, &r2, &stat);
        const size_t n = t.poles.size(), m = t.knots.size();
        std::vector<Point3> p1(n), p2(n);
        std::vector<double> k1(m), k2(m), w1(n), w2(n);
        BspCurve a{}, b{};
        a.poles = p1.data();
        a.knots = k1.data();
        a.weights = w1.data();
        b.poles = p2.data();
        b.knots = k2.data();
        b.weights = w2.data();
        const int16_t flag = 1;
        int32_t rc = 0;
        BScvsplit(&rc, &t.c, &u, &a, &b, &flag);
        // A missing first piece or a different pole count starts the difference at infinity, and
        // the max below keeps it there, so the counter cannot pass for agreement.
        double diff = r1 != nullptr && r1->in == a.pole_count ? 0.0 : INFINITY;
        const bool rat = t.c.is_rational != 0;
        for (int i = 0; r1 != nullptr && i < r1->in && i < a.pole_count; ++i) {
            // SISL's rcoef holds four numbers per vertex, the weighted coordinates and the weight,
            // which matches the kernel's weighted poles; ecoef has three per vertex and serves the
            // non-rational case.
            const double *q = rat ? r1->rcoef + 4 * i : r1->ecoef + 3 * i;
            const Point3 &mine = p1[static_cast<size_t>(i)];
            diff = std::max(diff, std::hypot(q[0] - mine.x, q[1] - mine.y, q[2] - mine.z));
        }
        state.counters["max_pole_diff_vs_kernel"] = diff;
        if (r1 != nullptr) freeCurve(r1);
        if (r2 != nullptr) freeCurve(r2);
    }
    for (auto _ : state) {
        SISLCurve *r1 = nullptr, *r2 = nullptr;
        int stat = 0;
        s1710(sc, u, &r1, &r2, &stat);
        benchmark::DoNotOptimize(r1);
        // s1710 allocates new curves on each call and the caller owns them, so they are freed
        // inside the loop. The timing therefore includes allocation and release, while
        // BM_BScvsplit reuses its buffers.
        if (r1 != nullptr) freeCurve(r1);
        if (r2 != nullptr) freeCurve(r2);
    }
    freeCurve(sc);
}
BENCHMARK(BM_SISL_s1710)->Arg(0)->Arg(1);
#endif

}  // namespace
