// MAptsxform over 10 000 points, affine and perspective, side by side with
// Eigen (a 4x4 matrix times a 4xN block, and a loop of Vector4d) on the same
// inputs. The results are checked to agree once, outside the timed loops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geokern/geokern.h"

#if defined(GK_HAVE_EIGEN)
#include <Eigen/Dense>
#endif

namespace {

// Sizes the input vector and the output arrays of each benchmark. It is a named object because
// MAptsxform takes the count by address.
constexpr int32_t kPoints = 10000;

// Built once and then shared read-only by the benchmarks, so that each transform works on the same
// points and matrices.
struct Inputs {
    std::vector<Point3> pts;
    double affine[16];
    double persp[16];

    Inputs() {
        // The fixed seed repeats the points from run to run. The generator's sequence is set by
        // the C++ standard but the distribution's algorithm is not, so another standard library
        // may give other points.
        std::mt19937_64 rng(2718);
        std::uniform_real_distribution<double> d(-100.0, 100.0);
        pts.resize(kPoints);
        // Braces evaluate left to right, so the three draws go to x, y and z in that order;
        // function arguments would not promise this.
        for (Point3 &p : pts) p = Point3{d(rng), d(rng), d(rng)};
        // Stored row by row, with the translation at indices 3, 7 and 11: the origin maps to (12,
        // -3.5, 7.25). The upper 3x3 part is a rotation.
        const double a[16] = {0.36, 0.48, -0.8, 12.0, -0.8, 0.6, 0.0, -3.5, 0.48, 0.64, 0.6, 7.25, 0, 0, 0, 1};
        // Weight 1e-3 x + 2e-3 y - 1e-3 z + 2 stays within [1.6, 2.4].
        const double p[16] = {0.36, 0.48, -0.8, 12.0, -0.8, 0.6, 0.0, -3.5, 0.48, 0.64, 0.6, 7.25, 1e-3, 2e-3, -1e-3, 2};
        for (int i = 0; i < 16; ++i) {
            affine[i] = a[i];
            persp[i] = p[i];
        }
    }
};

// Built on the first call and kept until the program ends, so pointers into it stay valid. Each
// benchmark reaches it before its timed loop, which keeps the construction out of the figures.
const Inputs &inputs() {
    static const Inputs in;
    return in;
}

const double *matrix(bool perspective) { return perspective ? inputs().persp : inputs().affine; }

std::vector<Point3> run_geokern(bool perspective) {
    std::vector<Point3> out(kPoints);
    StatusWord st = 0;
    (void)MAptsxform(&st, &kPoints, matrix(perspective), inputs().pts.data(), out.data());
    return out;
}

void BM_Ptsxform_Geokern(benchmark::State &state) {
    const bool perspective = state.range(0) != 0;
    const double *M = matrix(perspective);
    const Point3 *P = inputs().pts.data();
    std::vector<Point3> Q(kPoints);
    for (auto _ : state) {
        StatusWord st = 0;
        // DoNotOptimize keeps the returned value alive and ClobberMemory makes the writes to Q
        // count as observed, so the compiler cannot drop the work.
        benchmark::DoNotOptimize(MAptsxform(&st, &kPoints, M, P, Q.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Ptsxform_Geokern)->ArgName("perspective")->Arg(0)->Arg(1);

#if defined(GK_HAVE_EIGEN)

using Block = Eigen::Matrix<double, 4, Eigen::Dynamic>;

// Copied element by element because Matrix4d stores columns first by default while the source
// holds rows; a raw copy would give the transpose. For example, m[3] = 12 must land in M(0, 3).
Eigen::Matrix4d eigen_matrix(bool perspective) {
    const double *m = matrix(perspective);
    Eigen::Matrix4d M;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) M(r, c) = m[4 * r + c];
    }
    return M;
}

Block homogeneous_block() {
    Block B(4, kPoints);
    for (int32_t i = 0; i < kPoints; ++i) {
        const Point3 &p = inputs().pts[static_cast<size_t>(i)];
        B.col(i) << p.x, p.y, p.z, 1.0;
    }
    return B;
}

// The Cartesian images, as a 3xN block.
Eigen::Matrix<double, 3, Eigen::Dynamic> eigen_block_transform(const Eigen::Matrix4d &M, const Block &B,
                                                               bool perspective) {
    // Naming the type Block evaluates the product here, once. With auto it would stay an
    // unevaluated expression, used by both the coordinates and the weights below.
    const Block H = M * B;
    // The affine last row is 0 0 0 1, so the weights are 1 and need no division.
    if (!perspective) return H.topRows<3>();
    return H.topRows<3>().array().rowwise() / H.row(3).array();
}

// Agreement with MAptsxform, checked once before any timing; reports the
// largest relative difference as an error when it is not at rounding level.
bool agrees(benchmark::State &state, bool perspective, const Eigen::Matrix<double, 3, Eigen::Dynamic> &E) {
    const std::vector<Point3> G = run_geokern(perspective);
    double worst = 0.0;
    for (int32_t i = 0; i < kPoints; ++i) {
        const Point3 &g = G[static_cast<size_t>(i)];
        const double d[3] = {g.x - E(0, i), g.y - E(1, i), g.z - E(2, i)};
        for (int k = 0; k < 3; ++k) {
            // The added 1 makes this an absolute error near zero and a relative one for large
            // values: a difference of 1e-12 at E = 99 counts as 1e-14.
            const double rel = std::fabs(d[k]) / (1.0 + std::fabs(E(k, i)));
            if (rel > worst) worst = rel;
        }
    }
    if (worst > 1e-13) {
        // SkipWithError only marks the run as failed, so the callers must return on false before
        // they enter the timed loop.
        state.SkipWithError("Eigen and MAptsxform disagree");
        return false;
    }
    return true;
}

void BM_Ptsxform_EigenBlock(benchmark::State &state) {
    const bool perspective = state.range(0) != 0;
    const Eigen::Matrix4d M = eigen_matrix(perspective);
    const Block B = homogeneous_block();
    if (!agrees(state, perspective, eigen_block_transform(M, B, perspective))) return;
    Eigen::Matrix<double, 3, Eigen::Dynamic> out(3, kPoints);
    for (auto _ : state) {
        // The product block and the returned block are allocated on every pass, and that cost is
        // part of the time.
        out = eigen_block_transform(M, B, perspective);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Ptsxform_EigenBlock)->ArgName("perspective")->Arg(0)->Arg(1);

void BM_Ptsxform_EigenVector4d(benchmark::State &state) {
    const bool perspective = state.range(0) != 0;
    const Eigen::Matrix4d M = eigen_matrix(perspective);
    const std::vector<Point3> &P = inputs().pts;
    Eigen::Matrix<double, 3, Eigen::Dynamic> out(3, kPoints);
    // The same lambda fills out for the agreement check and runs in the timed loop, so the code
    // that was checked is the code that is measured.
    const auto run = [&] {
        for (int32_t i = 0; i < kPoints; ++i) {
            const Point3 &p = P[static_cast<size_t>(i)];
            const Eigen::Vector4d h = M * Eigen::Vector4d(p.x, p.y, p.z, 1.0);
            // Both branches are wrapped in Vector3d because the conditional needs one common type,
            // and the two Eigen expressions have different ones.
            out.col(i) = perspective ? Eigen::Vector3d(h.head<3>() / h(3)) : Eigen::Vector3d(h.head<3>());
        }
    };
    run();
    if (!agrees(state, perspective, out)) return;
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Ptsxform_EigenVector4d)->ArgName("perspective")->Arg(0)->Arg(1);

#endif  // GK_HAVE_EIGEN

}  // namespace
