// Gaussian elimination: solutions, row exchanges, the eliminated work
// matrix, singular systems and their codes, and a sweep against an
// independent solver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/solve.h"
#include "status_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

using Mat = std::vector<double>;

// Everything one call leaves behind, copied out so that a test can check it after the call's own
// log has gone. `ok` is the returned flag and `st` the status word; they are kept apart because
// each is checked separately.
struct Solve {
    int16_t ok;
    StatusWord st;
    Mat X, W;
    std::vector<TraceEntry> trace;
};

// Sizes come from n unknowns and m right-hand sides, stored by rows: X is n x m, W is n x (n + m),
// room for A with B beside it. The products are taken in int, and the minimum of one element gives
// orders such as 0 or -5 a real buffer whose sentinel can be checked.
Solve solve(int16_t n, int16_t m, const Mat &A, const Mat &B) {
    TraceLog log;
    Solve s{};
    s.X.assign(static_cast<std::size_t>(std::max(n * m, 1)), kSentinel);
    s.W.assign(static_cast<std::size_t>(std::max(n * (n + m), 1)), kSentinel);
    const Mat A0 = A, B0 = B;
    // A start value that none of the expected codes should match, so a call that never wrote its
    // status would fail the comparison.
    s.st = 0xDEADBEEF;
    s.ok = MAgauss(&s.st, &n, &m, A.data(), B.data(), s.X.data(), s.W.data());
    s.trace = log.entries();
    EXPECT_EQ(A, A0) << "A is never modified";
    EXPECT_EQ(B, B0) << "B is never modified";
    return s;
}

// One system with its expected outcome. A non-empty X does not imply success: a singular but
// consistent system reports MAINVALID and still delivers a solution.
struct Case {
    const char *name;
    int16_t n, m;
    Mat A, B;
    StatusWord code;
    Mat X;  // empty: X untouched
};

TEST(Gauss, Table) {
    // Unknowns without a pivot come out as 0. In the middle-column case 4x + 8y + z = 5, 2x + 4y +
    // 3z = 5 and x + 2y + 2z = 3 give x = z = 1 with y = 0; changing the last 3 to 4 contradicts
    // the other two rows, hence MAZDIV.
    const Case cases[] = {
        {"identity", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, MASUCC,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"row exchange", 2, 1, {0, 1, 1, 0}, {2, 3}, MASUCC, {3, 2}},
        {"two right-hand sides", 2, 2, {2, 4, 1, 3}, {6, 2, 5, 1}, MASUCC, {-1, 1, 2, 0}},
        {"pivot of the largest magnitude", 3, 1, {1, 1, 1, -4, 2, 1, 2, -1, 3}, {6, 3, 9}, MASUCC, {1, 2, 3}},
        // Column 1 is twice column 0: no pivot there.
        {"singular consistent, middle column", 3, 1, {4, 8, 1, 2, 4, 3, 1, 2, 2}, {5, 5, 3}, MAINVALID, {1, 0, 1}},
        {"singular inconsistent", 3, 1, {4, 8, 1, 2, 4, 3, 1, 2, 2}, {5, 5, 4}, MAZDIV, {}},
        {"singular consistent, last column", 2, 1, {1, 1, 1, 1}, {2, 2}, MAINVALID, {2, 0}},
        {"singular inconsistent 2 x 2", 2, 1, {1, 1, 1, 1}, {2, 3}, MAZDIV, {}},
        // Columns 0 = 1 and 2 = 3: two pivot-less columns, met in order.
        {"two pivot-less columns", 4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2}, {5, 5, 7, 7}, MAINVALID,
         {3, 0, 2, 0}},
        {"one of two right-hand sides inconsistent", 4, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2},
         {5, 5, 5, 5, 7, 7, 7, 8}, MAZDIV, {}},
        {"zero matrix, zero right-hand side", 3, 1, Mat(9, 0.0), {0, 0, 0}, MAINVALID, {0, 0, 0}},
        {"zero matrix, non-zero right-hand side", 3, 1, Mat(9, 0.0), {0, 1, 0}, MAZDIV, {}},
        {"first column empty", 2, 1, {0, 2, 0, 4}, {2, 4}, MAINVALID, {0, 1}},
        {"nearly singular is solved as it is", 2, 1, {1, 1, 1, 1 + 0x1p-40}, {2, 2 + 0x1p-40}, MASUCC, {1, 1}},
        {"empty system", 0, 1, {}, {}, MASUCC, {}},
        {"negative order", -5, 1, {}, {}, MASUCC, {}},
        {"no right-hand side", 2, 0, {1, 0, 0, 1}, {}, MASUCC, {}},
        {"negative right-hand sides", 2, -3, {1, 0, 0, 1}, {}, MASUCC, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Solve s = solve(c.n, c.m, c.A, c.B);
        EXPECT_EQ(s.st, c.code);
        // Only MASUCC returns 1; MAINVALID returns 0 even though X has been filled.
        EXPECT_EQ(s.ok, c.code == MASUCC ? 1 : 0);
        if (c.code == MASUCC) {
            EXPECT_TRUE(s.trace.empty());
        } else {
            EXPECT_EQ(s.trace, (std::vector<TraceEntry>{{c.code, "MAgauss"}}));
        }
        // An empty X covers both contradictory systems and those with no unknowns or no right-hand
        // sides.
        if (c.X.empty()) {
            for (double x : s.X) EXPECT_EQ(x, kSentinel);
        } else {
            // Must be an ASSERT, since the loop below indexes both vectors by the expected size.
            ASSERT_EQ(s.X.size(), c.X.size());
            for (std::size_t i = 0; i < c.X.size(); ++i) EXPECT_NEAR(s.X[i], c.X[i], 1e-14) << i;
        }
        // With nothing to solve, the work matrix must be left alone as well as X.
        if (c.n <= 0 || c.m <= 0) {
            for (double w : s.W) EXPECT_EQ(w, kSentinel);
        }
    }
}

TEST(Gauss, EliminatedWorkMatrix) {
    // The pivot element keeps its value, the rest of its row is divided by
    // it, and the column below it is not cleared.
    const Solve a = solve(2, 1, {2, 4, 1, 3}, {6, 5});
    // Row 0 is 2 4 | 6, kept as 2, 2, 3. Row 1 keeps its 1, then 3 - 1 * 2 = 1 and 5 - 1 * 3 = 2,
    // divided by the pivot 1.
    EXPECT_EQ(a.W, (Mat{2, 2, 3, 1, 1, 2}));
    // Equal magnitudes: the first row keeps the pivot (no exchange).
    const Solve b = solve(2, 1, {1, 2, -1, 3}, {3, 2});
    EXPECT_EQ(b.W, (Mat{1, 2, 3, -1, 5, 1}));
    EXPECT_EQ(b.X, (Mat{1, 1}));
    // A larger magnitude further down is exchanged up, whole rows.
    const Solve c = solve(2, 1, {1, 2, -4, 4}, {2, 4});
    // After the exchange -4 4 | 4 becomes -4, -1, -1; the other row gives 2 + 1 = 3 and 2 + 1 = 3,
    // the latter divided to 1.
    EXPECT_EQ(c.W, (Mat{-4, -1, -1, 1, 3, 1}));
    EXPECT_EQ(c.X, (Mat{0, 1}));
}

// Calls MAgauss directly, because the helper above uses a separate X and insists that B is
// unchanged.
TEST(Gauss, SolutionMayOverwriteTheRightHandSide) {
    // A and B are copied into W before X is written.
    const int16_t n = 2, m = 1;
    const Mat A{0, 1, 1, 0};
    Mat BX{2, 3};
    Mat W(6);
    StatusWord st = 0;
    EXPECT_EQ(MAgauss(&st, &n, &m, A.data(), BX.data(), BX.data(), W.data()), 1);
    EXPECT_EQ(BX, (Mat{3, 2}));
}

TEST(Gauss, RankDeficiencyBeyondTheColumnListIsRefused) {
    // Up to 20 pivot-less columns are recorded; the 21st is refused before
    // anything is written past the list, and X stays untouched.
    for (int16_t n : {int16_t{20}, int16_t{21}, int16_t{40}}) {
        SCOPED_TRACE(n);
        const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        // A zero matrix has n pivot-less columns, and the zero right-hand side keeps it
        // consistent, so MABADARG can only come from the column limit.
        const Solve s = solve(n, 1, Mat(nn, 0.0), Mat(static_cast<std::size_t>(n), 0.0));
        if (n == 20) {
            EXPECT_STATUS(s.st, MAINVALID);
            for (double x : s.X) EXPECT_EQ(x, 0.0);
        } else {
            EXPECT_STATUS(s.st, MABADARG);
            EXPECT_EQ(s.ok, 0);
            EXPECT_EQ(s.trace, (std::vector<TraceEntry>{{MABADARG, "MAgauss"}}));
            for (double x : s.X) EXPECT_EQ(x, kSentinel);
        }
    }
    // Rank 1 out of 30: 29 pivot-less columns.
    const int16_t n = 30;
    Mat A(900);
    // Every row is a multiple of 1 2 3 1 2 3 ..., and these small integers eliminate exactly, so
    // rounding cannot leave a false pivot.
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) A[static_cast<std::size_t>(i * 30 + j)] = (i + 1.0) * (j % 3 + 1.0);
    const Solve s = solve(n, 1, A, Mat(30, 0.0));
    EXPECT_STATUS(s.st, MABADARG);
    for (double x : s.X) EXPECT_EQ(x, kSentinel);
}

// ---- against an independent solver ----

// Gauss-Jordan with complete pivoting in long double: a different algorithm
// and a wider format, so agreement is not a restatement.
std::vector<long double> reference_solve(int n, int m, const Mat &A, const Mat &B) {
    const auto N = static_cast<std::size_t>(n), M = static_cast<std::size_t>(m);
    std::vector<long double> a(A.begin(), A.end()), b(B.begin(), B.end());
    // col[k] is the original unknown now standing in column k.
    std::vector<std::size_t> col(N);
    for (std::size_t i = 0; i < N; ++i) col[i] = i;
    for (std::size_t k = 0; k < N; ++k) {
        std::size_t pr = k, pc = k;
        for (std::size_t i = k; i < N; ++i)
            for (std::size_t j = k; j < N; ++j)
                if (std::fabs(a[i * N + j]) > std::fabs(a[pr * N + pc])) pr = i, pc = j;
        for (std::size_t j = 0; j < N; ++j) std::swap(a[k * N + j], a[pr * N + j]);
        for (std::size_t j = 0; j < M; ++j) std::swap(b[k * M + j], b[pr * M + j]);
        for (std::size_t i = 0; i < N; ++i) std::swap(a[i * N + k], a[i * N + pc]);
        // Column exchanges reorder the unknowns, so each must be recorded; row exchanges only
        // reorder equations and need no record.
        std::swap(col[k], col[pc]);
        // Copied first, because the division below overwrites the pivot itself.
        const long double p = a[k * N + k];
        for (std::size_t j = 0; j < N; ++j) a[k * N + j] /= p;
        for (std::size_t j = 0; j < M; ++j) b[k * M + j] /= p;
        // Clears the column above the pivot as well as below, which makes back substitution
        // unnecessary.
        for (std::size_t i = 0; i < N; ++i) {
            if (i == k) continue;
            // Saved before the loop, which turns this very element into zero at j = k.
            const long double f = a[i * N + k];
            for (std::size_t j = 0; j < N; ++j) a[i * N + j] -= f * a[k * N + j];
            for (std::size_t j = 0; j < M; ++j) b[i * M + j] -= f * b[k * M + j];
        }
    }
    // Puts the rows back in the original order: with col = {1, 0}, row 0 of b is unknown 1.
    std::vector<long double> x(N * M);
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t j = 0; j < M; ++j) x[col[k] * M + j] = b[k * M + j];
    return x;
}

TEST(Gauss, AgreesWithAnIndependentSolve) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(424242);
    std::normal_distribution<double> g(0.0, 1.0);
    for (int n : {1, 2, 3, 5, 8, 17, 50}) {
        for (int m : {1, 3}) {
            SCOPED_TRACE(testing::Message() << n << " x " << n << ", " << m << " right-hand sides");
            const auto nn = static_cast<std::size_t>(n * n), nm = static_cast<std::size_t>(n * m);
            Mat A(nn), B(nm);
            for (double &a : A) a = g(rng);
            // Moves the matrix away from singularity: at n = 50 about 14.1 is added, while the
            // eigenvalues of such a random matrix lie roughly within 7.1 of zero.
            for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i * n + i)] += 2.0 * std::sqrt(double(n));
            for (double &b : B) b = 100.0 * g(rng);
            const Solve s = solve(static_cast<int16_t>(n), static_cast<int16_t>(m), A, B);
            ASSERT_STATUS(s.st, MASUCC);
            const std::vector<long double> x = reference_solve(n, m, A, B);
            for (std::size_t i = 0; i < nm; ++i) {
                // The tolerance is absolute near zero and relative for large values: 1e-12 at x =
                // 0, about 1e-10 at x = 100.
                EXPECT_NEAR(s.X[i], static_cast<double>(x[i]), 1e-12 * (1.0 + std::fabs(static_cast<double>(x[i]))))
                    << i;
            }
        }
    }
}

}  // namespace
