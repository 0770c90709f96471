// Gaussian elimination and inversion: geokern's MAgauss and MAinvmx beside
// Eigen's PartialPivLU on the same matrices, orders 3, 4, 10 and 50.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "geokern/linalg.h"
#include "geokern/solve.h"

#if defined(GK_HAVE_EIGEN)
#include <Eigen/Dense>
#endif

namespace {

using Mat = std::vector<double>;

// Agreement required between the two libraries' answers (relative to the
// size of the entries), checked once before timing.
constexpr double kAgreeTol = 1e-10;

// One linear system AX = B. n is an int16_t because its address goes straight to the geokern
// calls, which take the order by pointer.
struct System {
    int16_t n;
    Mat A, B;  // A n x n, B n x 1, row after row
};

// The same well-conditioned system for every benchmark of one order.
System make_system(int n) {
    // Seeding from the order alone makes each call for one n return identical entries, so every
    // library is timed on the same numbers.
    std::mt19937_64 rng(static_cast<std::uint64_t>(1000 + n));
    std::normal_distribution<double> g(0.0, 1.0);
    System s{static_cast<int16_t>(n), Mat(static_cast<std::size_t>(n * n)), Mat(static_cast<std::size_t>(n))};
    for (double &a : s.A) a = g(rng);
    // Entries of unit variance give eigenvalues up to about sqrt(n) in size, so a diagonal shift
    // of twice that keeps the matrix well away from singular. For n = 4 it adds 4.0.
    for (int i = 0; i < n; ++i) s.A[static_cast<std::size_t>(i * n + i)] += 2.0 * std::sqrt(double(n));
    for (double &b : s.B) b = g(rng);
    return s;
}

// Solves once outside the timed loops. An empty result means MAgauss failed; callers rely on that,
// since a successful answer has n entries.
Mat gauss(const System &s) {
    const int16_t one = 1;
    // The workspace has room for the matrix plus one right-hand column: 12 doubles for n = 3.
    Mat X(s.B.size()), W(static_cast<std::size_t>(s.n * (s.n + 1)));
    StatusWord st = 0;
    MAgauss(&st, &s.n, &one, s.A.data(), s.B.data(), X.data(), W.data());
    return st == MASUCC ? X : Mat{};
}

Mat inverse(const System &s) {
    Mat X(s.A.size());
    StatusWord st = 0;
    MAinvmx(&st, &s.n, s.A.data(), X.data());
    return st == MASUCC ? X : Mat{};
}

void BM_Gauss_Geokern(benchmark::State &state) {
    const System s = make_system(static_cast<int>(state.range(0)));
    // No return is needed after SkipWithError here, because the library then leaves the loop body
    // unrun.
    if (gauss(s).empty()) state.SkipWithError("MAgauss failed");
    const int16_t one = 1;
    // Answer and workspace are allocated once, ahead of the loop, so allocation in this function
    // is not timed.
    Mat X(s.B.size()), W(static_cast<std::size_t>(s.n * (s.n + 1)));
    StatusWord st = 0;
    for (auto _ : state) {
        MAgauss(&st, &s.n, &one, s.A.data(), s.B.data(), X.data(), W.data());
        // Exposing the buffer and then clobbering memory makes the compiler carry out the stores
        // of every pass.
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Inverse_Geokern(benchmark::State &state) {
    const System s = make_system(static_cast<int>(state.range(0)));
    if (inverse(s).empty()) state.SkipWithError("MAinvmx failed");
    Mat X(s.A.size());
    StatusWord st = 0;
    for (auto _ : state) {
        MAinvmx(&st, &s.n, s.A.data(), X.data());
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

#if defined(GK_HAVE_EIGEN)
using EMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using EVec = Eigen::VectorXd;

// Compares entry by entry in storage order, so both sides must use the same layout and theirs must
// hold at least ours.size() values.
bool agrees(const Mat &ours, const double *theirs) {
    if (ours.empty()) return false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // The bound is absolute near zero and relative for large entries: 1e-10 at 0, 4e-10 at 3.
        // Writing it as a negated <= makes a NaN on either side count as disagreement.
        if (!(std::fabs(ours[i] - theirs[i]) <= kAgreeTol * (1.0 + std::fabs(theirs[i])))) return false;
    }
    return true;
}

void BM_Gauss_EigenPartialPivLU(benchmark::State &state) {
    const System s = make_system(static_cast<int>(state.range(0)));
    // The maps view the vectors in s without copying, so s has to outlive them. EMat is row-major
    // to match how A is stored.
    const Eigen::Map<const EMat> A(s.A.data(), s.n, s.n);
    const Eigen::Map<const EVec> b(s.B.data(), s.n);
    EVec x = A.partialPivLu().solve(b);
    if (!agrees(gauss(s), x.data())) state.SkipWithError("MAgauss and Eigen disagree");
    for (auto _ : state) {
        // The factorisation is rebuilt in every pass, so elimination and solve are timed together.
        // x already has its size from the checked solve.
        x = A.partialPivLu().solve(b);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Inverse_EigenPartialPivLU(benchmark::State &state) {
    const System s = make_system(static_cast<int>(state.range(0)));
    const Eigen::Map<const EMat> A(s.A.data(), s.n, s.n);
    EMat X = A.partialPivLu().inverse();
    if (!agrees(inverse(s), X.data())) state.SkipWithError("MAinvmx and Eigen disagree");
    for (auto _ : state) {
        X = A.partialPivLu().inverse();
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The peer at its best for the fixed orders: Eigen's fixed-size inverse
// (closed-form cofactors for 3 and 4), the matrix held in a fixed-size type.
template <int N>
void BM_Inverse_EigenFixed(benchmark::State &state) {
    const System s = make_system(N);
    using FMat = Eigen::Matrix<double, N, N, Eigen::RowMajor>;
    // Copies the entries into storage whose size is known at compile time, instead of viewing the
    // vector.
    const FMat A = Eigen::Map<const FMat>(s.A.data());
    FMat X = A.inverse();
    if (!agrees(inverse(s), X.data())) state.SkipWithError("MAinvmx and Eigen disagree");
    for (auto _ : state) {
        // Letting A's address escape, together with the clobber below, stops the compiler from
        // computing the inverse once and reusing it.
        benchmark::DoNotOptimize(A.data());
        X = A.inverse();
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
#endif

}  // namespace

BENCHMARK(BM_Gauss_Geokern)->Arg(3)->Arg(4)->Arg(10)->Arg(50);
#if defined(GK_HAVE_EIGEN)
BENCHMARK(BM_Gauss_EigenPartialPivLU)->Arg(3)->Arg(4)->Arg(10)->Arg(50);
#endif
BENCHMARK(BM_Inverse_Geokern)->Arg(3)->Arg(4)->Arg(10)->Arg(50);
#if defined(GK_HAVE_EIGEN)
BENCHMARK(BM_Inverse_EigenPartialPivLU)->Arg(3)->Arg(4)->Arg(10)->Arg(50);
// The order is a template argument, so there is no Arg; the explicit name supplies the "/3" suffix
// that Arg gives the others.
BENCHMARK(BM_Inverse_EigenFixed<3>)->Name("BM_Inverse_EigenFixed/3");
BENCHMARK(BM_Inverse_EigenFixed<4>)->Name("BM_Inverse_EigenFixed/4");
#endif
