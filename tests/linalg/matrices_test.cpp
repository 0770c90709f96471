// General matrix arithmetic, inversion and the 4 x 4 helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/linalg.h"
#include "splinecore/splinecore.h"
#include "status_checks.hpp"
#include "trace_log.hpp"

namespace {

using gktest::kSentinel;
using gktest::TraceEntry;
using gktest::TraceLog;

using Mat = std::vector<double>;

// ---- element-wise routines and the product ----

TEST(MatrixArithmetic, ElementWiseTable) {
    // Both inputs are 2 x 3 in row order. Cases with smaller sizes reuse the same buffers, so they
    // also show that m and n, not the buffer length, limit what is processed.
    const Mat A{1, 2, 3, 4, 5, 6};
    const Mat B{0.5, -1, 2, 8, 0, -6};
    struct Case {
        const char *name;
        int16_t m, n;
        Mat sum, diff, scaled;  // empty: nothing may be written
    } const cases[] = {
        {"2 x 3", 2, 3, {1.5, 1, 5, 12, 5, 0}, {0.5, 3, 1, -4, 5, 12}, {-2, -4, -6, -8, -10, -12}},
        {"1 x 2 reads only its elements", 1, 2, {1.5, 1}, {0.5, 3}, {-2, -4}},
        {"zero rows", 0, 3, {}, {}, {}},
        {"negative columns", 2, -3, {}, {}, {}},
    };
    const double s = -2.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        // Each routine gets a fresh buffer of six sentinels, whatever the case size. In the 1 x 2
        // case elements 2 to 5 must still hold the sentinel, which catches writes past m * n. The
        // empty expectations of the zero and negative sizes demand that nothing is written,
        // although the call still returns 1 with MASUCC.
        auto run = [&](const char *what, auto call, const Mat &want) {
            SCOPED_TRACE(what);
            Mat C(6, kSentinel);
            StatusWord st = 0;
            EXPECT_EQ(call(&st, C.data()), 1);
            EXPECT_STATUS(st, MASUCC);
            for (std::size_t i = 0; i < C.size(); ++i) EXPECT_EQ(C[i], i < want.size() ? want[i] : kSentinel) << i;
        };
        run("add", [&](StatusWord *st, double *C) { return MAaddmx(st, &c.m, &c.n, A.data(), B.data(), C); }, c.sum);
        run("sub", [&](StatusWord *st, double *C) { return MAsubmx(st, &c.m, &c.n, A.data(), B.data(), C); }, c.diff);
        run("scale", [&](StatusWord *st, double *C) { return MAscalmx(st, &c.m, &c.n, &s, A.data(), C); }, c.scaled);
        // Empty or negative sizes count as ordinary success here, so they must not leave a trace
        // entry either.
        EXPECT_EQ(log.count(), 0);
    }
}

// Covers the three ways of sharing a buffer: the output is the first operand of the sum, the
// second operand of the difference, and the only matrix of the scaling. The difference is B - C
// written over C, so its first element is 10 - 1 = 9, and the scaling then halves that to 4.5.
TEST(MatrixArithmetic, ElementWiseOutputMayBeAnInput) {
    const int16_t m = 2, n = 2;
    StatusWord st = 0;
    Mat A{1, 2, 3, 4};
    const Mat B{10, 20, 30, 40};
    MAaddmx(&st, &m, &n, A.data(), B.data(), A.data());
    EXPECT_EQ(A, (Mat{11, 22, 33, 44}));
    Mat C{1, 1, 1, 1};
    MAsubmx(&st, &m, &n, B.data(), C.data(), C.data());
    EXPECT_EQ(C, (Mat{9, 19, 29, 39}));
    const double s = 0.5;
    MAscalmx(&st, &m, &n, &s, C.data(), C.data());
    EXPECT_EQ(C, (Mat{4.5, 9.5, 14.5, 19.5}));
}

// A is m x n, B is n x p and the result is m x p, all in row order. In the 2 x 3 by 3 x 2 case the
// first element is 1 * 7 + 2 * 9 + 3 * 11 = 58. An inner size of zero leaves C untouched: the
// routine does not fill it with the zeros of an empty sum.
TEST(MatrixArithmetic, ProductTable) {
    struct Case {
        const char *name;
        int16_t m, n, p;
        Mat A, B, want;  // want empty: C untouched
    } const cases[] = {
        {"2 x 3 by 3 x 1", 2, 3, 1, {1, 2, 3, 4, 5, 6}, {1, 0, -1}, {-2, -2}},
        {"2 x 3 by 3 x 2", 2, 3, 2, {1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {58, 64, 139, 154}},
        {"1 x 2 by 2 x 3", 1, 2, 3, {2, -1}, {1, 2, 3, 4, 5, 6}, {-2, -1, 0}},
        // Summed in increasing k from 0.0: 1e16 + 1 - 1e16 is 0, not 1.
        {"summation order", 1, 3, 1, {1e16, 1, -1e16}, {1, 1, 1}, {0}},
        {"zero inner size", 2, 0, 2, {1, 2}, {3, 4}, {}},
        {"negative rows", -1, 2, 2, {1, 2}, {3, 4, 5, 6}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Mat C(6, kSentinel);
        StatusWord st = 0;
        EXPECT_EQ(MAmulmx(&st, &c.m, &c.n, &c.p, c.A.data(), c.B.data(), C.data()), 1);
        EXPECT_STATUS(st, MASUCC);
        // Elements beyond m * p must keep the sentinel, so a 2 x 1 product may change only the
        // first two of the six.
        for (std::size_t i = 0; i < C.size(); ++i) EXPECT_EQ(C[i], i < c.want.size() ? c.want[i] : kSentinel) << i;
    }
}

TEST(MatrixTranspose, SquareInPlaceAndOutOfPlace) {
    const int16_t n = 3;
    const Mat A{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Mat At{1, 4, 7, 2, 5, 8, 3, 6, 9};
    StatusWord st = 0;
    Mat B(9, kSentinel);
    EXPECT_EQ(MAtrnmx(&st, &n, A.data(), B.data()), 1);
    EXPECT_STATUS(st, MASUCC);
    EXPECT_EQ(B, At);
    // With one buffer for input and output, the element pairs across the diagonal have to be
    // exchanged; plain copying would overwrite values still to be read.
    Mat C = A;
    EXPECT_EQ(MAtrnmx(&st, &n, C.data(), C.data()), 1);
    EXPECT_EQ(C, At);
    // Order zero is a success that writes nothing. MArtrnmx differs: the next test expects a zero
    // row count to fail with MABADARG.
    const int16_t zero = 0;
    Mat D(9, kSentinel);
    EXPECT_EQ(MAtrnmx(&st, &zero, A.data(), D.data()), 1);
    EXPECT_EQ(D, Mat(9, kSentinel));
}

TEST(MatrixTranspose, RectangularThroughTheKernel) {
    const int16_t m = 2, n = 3;
    const Mat A{1, 2, 3, 4, 5, 6};
    StatusWord st = 0;
    Mat B(6, kSentinel);
    EXPECT_EQ(MArtrnmx(&st, &m, &n, A.data(), B.data()), 1);
    EXPECT_STATUS(st, MASUCC);
    // The result is 3 x 2, so element (i, j) of A moves from i * 3 + j to j * 2 + i. The value 2
    // goes from index 1 to index 2.
    EXPECT_EQ(B, (Mat{1, 4, 2, 5, 3, 6}));

    // The log starts after the successful call, and the comparison below wants exactly one entry,
    // the one for the rejected row count.
    TraceLog log;
    const int16_t zero = 0;
    Mat C(6, kSentinel);
    EXPECT_EQ(MArtrnmx(&st, &zero, &n, A.data(), C.data()), 0);
    EXPECT_STATUS(st, MABADARG);
    EXPECT_EQ(C, Mat(6, kSentinel));
    EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MABADARG, "MArtrnmx"}}));
}

// ---- inversion ----

Mat multiply(const Mat &A, const Mat &B, int n) {
    Mat C(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j) C[static_cast<std::size_t>(i * n + j)] += A[static_cast<std::size_t>(i * n + k)] * B[static_cast<std::size_t>(k * n + j)];
    return C;
}

// Random matrix with a dominant diagonal of mixed signs (condition number
// a few units), rows shuffled so that elimination must exchange rows.
Mat well_conditioned(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Mat A(static_cast<std::size_t>(n * n));
    for (double &a : A) a = u(rng);
    // Adding n + 1 with alternating sign keeps the matrix invertible. For n = 3 each diagonal
    // element has magnitude at least 4 - 1 = 3, while the other two in its row add up to at most
    // 2, so the diagonal strictly dominates.
    for (int i = 0; i < n; ++i) A[static_cast<std::size_t>(i * n + i)] += (i % 2 ? -1.0 : 1.0) * (n + 1.0);
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i;
    // Reordering rows leaves the singular values alone, so the shuffled matrix is as well
    // conditioned as A, but its large elements are generally no longer on the diagonal.
    std::shuffle(perm.begin(), perm.end(), rng);
    Mat P(A.size());
    // Row i of P is row perm[i] of A, copied as n consecutive elements.
    for (int i = 0; i < n; ++i)
        std::copy_n(&A[static_cast<std::size_t>(perm[static_cast<std::size_t>(i)] * n)], n, &P[static_cast<std::size_t>(i * n)]);
    return P;
}

// The expected inverses are worked out by hand. The 2 x 2 matrix has determinant 4 * 6 - 7 * 2 =
// 10, giving {6, -7, -2, 4} / 10. The permutation matrix starts with a zero pivot, and its inverse
// is its transpose. In the triangular case the corner element is (1 * 2 - 0 * 4) / 64 = 0.03125.
TEST(MatrixInverse, SmallCases) {
    struct Case {
        const char *name;
        int16_t n;
        Mat A, want;
    } const cases[] = {
        {"1 x 1", 1, {4}, {0.25}},
        {"2 x 2", 2, {4, 7, 2, 6}, {0.6, -0.7, -0.2, 0.4}},
        {"permutation needs row exchanges", 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {"upper triangular", 3, {2, 1, 0, 0, 4, 2, 0, 0, 8}, {0.5, -0.125, 0.03125, 0, 0.25, -0.0625, 0, 0, 0.125}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        StatusWord st = 0;
        Mat X(c.want.size(), kSentinel);
        EXPECT_EQ(MAinvmx(&st, &c.n, c.A.data(), X.data()), 1);
        EXPECT_STATUS(st, MASUCC);
        // Values such as 0.6 and -0.7 have no exact binary form, so a small tolerance replaces
        // equality.
        for (std::size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(X[i], c.want[i], 1e-15) << i;
        EXPECT_EQ(log.count(), 0);
    }
}

// The same 2 x 2 matrix as above, now with A as both source and destination.
TEST(MatrixInverse, InPlace) {
    const int16_t n = 2;
    Mat A{4, 7, 2, 6};
    StatusWord st = 0;
    EXPECT_EQ(MAinvmx(&st, &n, A.data(), A.data()), 1);
    const Mat want{0.6, -0.7, -0.2, 0.4};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(A[i], want[i], 1e-15);
}

TEST(MatrixInverse, InverseTimesMatrixIsIdentity) {
    std::mt19937_64 rng(20261222);
    // The sizes 10 and 11 lie on either side of the change from stack to heap storage that the
    // next test pins down; 50 goes well beyond it.
    for (int n : {3, 4, 10, 11, 50}) {
        SCOPED_TRACE(n);
        for (int trial = 0; trial < 3; ++trial) {
            const Mat A = well_conditioned(n, rng);
            const int16_t size = static_cast<int16_t>(n);
            Mat X(A.size(), kSentinel);
            StatusWord st = 0;
            // ASSERT stops the test here on failure, because the products below would otherwise be
            // formed from sentinels.
            ASSERT_EQ(MAinvmx(&st, &size, A.data(), X.data()), 1);
            // Multiplying from both sides checks X as a left and as a right inverse; rounding
            // affects the two residuals differently.
            const Mat XA = multiply(X, A, n), AX = multiply(A, X, n);
            double worst = 0.0;
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    const double id = i == j ? 1.0 : 0.0;
                    const std::size_t k = static_cast<std::size_t>(i * n + j);
                    // Only the largest deviation from the identity is kept, so a failure reports
                    // one number per trial instead of up to 2 * n * n messages.
                    worst = std::max({worst, std::fabs(XA[k] - id), std::fabs(AX[k] - id)});
                }
            }
            EXPECT_LT(worst, 1e-13);
        }
    }
}

TEST(MatrixInverse, HeapAboveTenRowsGivesTheStackResult) {
    // An 11 x 11 block diagonal matrix diag(A10, 3): elimination never mixes
    // the last row into the block, so the block of its inverse must be the
    // 10 x 10 inverse bit for bit.
    std::mt19937_64 rng(7);
    const Mat A10 = well_conditioned(10, rng);
    Mat A11(121, 0.0);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) A11[static_cast<std::size_t>(i * 11 + j)] = A10[static_cast<std::size_t>(i * 10 + j)];
    // Index 120 is 10 * 11 + 10, the last diagonal element; the rest of the last row and column
    // stays zero.
    A11[120] = 3.0;

    const int16_t ten = 10, eleven = 11;
    int64_t a0 = 0, f0 = 0, a1 = 0, f1 = 0, a2 = 0, f2 = 0;
    Mat X10(100), X11(121);
    StatusWord st = 0;
    // The counters are read before, between and after the two inversions. Differences isolate each
    // call, so whatever ran earlier in the process does not matter.
    BSdbgallocstats(&a0, &f0);
    ASSERT_EQ(MAinvmx(&st, &ten, A10.data(), X10.data()), 1);
    BSdbgallocstats(&a1, &f1);
    ASSERT_EQ(MAinvmx(&st, &eleven, A11.data(), X11.data()), 1);
    BSdbgallocstats(&a2, &f2);

    EXPECT_EQ(a1 - a0, 0) << "10 rows work on the stack";
    EXPECT_EQ(f1 - f0, 0);
    EXPECT_EQ(a2 - a1, 1) << "11 rows take one heap buffer";
    EXPECT_EQ(f2 - f1, 1) << "and give it back";
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            // Bitwise agreement is asked for on purpose: both storage paths must perform the same
            // arithmetic in the same order, so a tolerance would hide a divergence.
            EXPECT_EQ(X11[static_cast<std::size_t>(i * 11 + j)], X10[static_cast<std::size_t>(i * 10 + j)]) << i << "," << j;
        }
        // The first check covers column 10 and the second row 10, whose elements start at 10 * 11
        // = 110. The zeros of the block structure must survive exactly.
        EXPECT_EQ(X11[static_cast<std::size_t>(i * 11 + 10)], 0.0);
        EXPECT_EQ(X11[static_cast<std::size_t>(110 + i)], 0.0);
    }
    EXPECT_DOUBLE_EQ(X11[120], 1.0 / 3.0);
}

TEST(MatrixInverse, Failures) {
    struct Case {
        const char *name;
        int16_t n;
        Mat A;
        // Passed to BSdbgfailallocs before the call; 0 leaves allocation working and 1 makes the
        // heap buffer of an 11 x 11 inversion fail.
        int32_t failing_allocs;
        StatusWord code;
        std::vector<TraceEntry> trace;
        // Set just for the out of memory case. The singular cases leave it false, so callers must
        // not count on X after MAZDIV.
        bool x_untouched;
    };
    Mat singular11(121, 0.0);
    for (int i = 0; i < 11; ++i) {
        // Row i is (i + 1) times the row 1, 2, ..., 11, so the matrix has rank one and cannot be
        // inverted.
        for (int j = 0; j < 11; ++j) singular11[static_cast<std::size_t>(i * 11 + j)] = (i + 1.0) * (j + 1.0);
    }
    Mat regular11(121, 0.0);
    // The step of 12 follows the diagonal of an 11 x 11 matrix, since i * 11 + i = i * 12.
    for (int i = 0; i < 11; ++i) regular11[static_cast<std::size_t>(i * 12)] = 2.0;
    // Trace entries run from the innermost routine outwards: a singular matrix is reported by
    // MAgauss and then by MAinvmx. A failed allocation happens in MAinvmx itself, so it leaves one
    // entry.
    const Case cases[] = {
        {"singular on the stack", 2, {1, 2, 2, 4}, 0, MAZDIV, {{MAZDIV, "MAgauss"}, {MAZDIV, "MAinvmx"}}, false},
        {"zero matrix", 3, Mat(9, 0.0), 0, MAZDIV, {{MAZDIV, "MAgauss"}, {MAZDIV, "MAinvmx"}}, false},
        {"singular on the heap", 11, singular11, 0, MAZDIV, {{MAZDIV, "MAgauss"}, {MAZDIV, "MAinvmx"}}, false},
        {"out of memory", 11, regular11, 1, MANOMEMORY, {{MANOMEMORY, "MAinvmx"}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraceLog log;
        int64_t a0 = 0, f0 = 0, a1 = 0, f1 = 0;
        BSdbgallocstats(&a0, &f0);
        BSdbgfailallocs(c.failing_allocs);
        Mat X(c.A.size(), kSentinel);
        StatusWord st = 0;
        EXPECT_EQ(MAinvmx(&st, &c.n, c.A.data(), X.data()), 0);
        // Failure injection is switched off straight after the call, so that it cannot reach later
        // cases or other tests.
        BSdbgfailallocs(0);
        BSdbgallocstats(&a1, &f1);
        EXPECT_EQ(st, c.code);
        EXPECT_EQ(log.entries(), c.trace);
        // Holds for the stack and heap cases alike, and shows that the singular exit from the heap
        // path also releases its buffer.
        EXPECT_EQ(a1 - a0, f1 - f0) << "every buffer taken is given back";
        if (c.x_untouched) {
            EXPECT_EQ(X, Mat(c.A.size(), kSentinel));
        }
    }
}

// Single doubles are enough for A and X because nothing may be read or written. The order -32768
// is the extreme of int16_t, whose negation does not fit in that type.
TEST(MatrixInverse, NonPositiveOrderDoesNothing) {
    for (int16_t n : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
        SCOPED_TRACE(n);
        const double A = 2.0;
        double X = kSentinel;
        StatusWord st = 0;
        EXPECT_EQ(MAinvmx(&st, &n, &A, &X), 1);
        EXPECT_STATUS(st, MASUCC);
        EXPECT_EQ(X, kSentinel);
    }
}

// ---- 4 x 4 helpers ----

TEST(Matrix4, IdentityAndTranslation) {
    StatusWord st = 0;
    Mat M(16, kSentinel);
    EXPECT_EQ(MAidmx(&st, M.data()), 1);
    EXPECT_EQ(M, (Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const Point3 t{1.5, -2, 3};
    Mat T(16, kSentinel);
    EXPECT_EQ(MAtrlmx(&st, &t, T.data()), 1);
    EXPECT_STATUS(st, MASUCC);
    // The translation sits in the last column, at indices 3, 7 and 11, so these matrices act on
    // column vectors.
    EXPECT_EQ(T, (Mat{1, 0, 0, 1.5, 0, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1}));
}

TEST(Matrix4, InverseScaling) {
    StatusWord st = 0;
    // The corner value 3 is ignored as well: the result has 1 there, not 1/3. The factors 2, 4 and
    // 8 have exact reciprocals, which allows the comparison with ==.
    Mat M{2, 9, 9, 5, 9, 4, 9, 6, 9, 9, 8, 7, 9, 9, 9, 3};  // everything off the diagonal is ignored
    Mat R(16, kSentinel);
    EXPECT_EQ(MAinvscmx(&st, M.data(), R.data()), 1);
    EXPECT_STATUS(st, MASUCC);
    const Mat want{0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, 0, 0, 0, 1};
    EXPECT_EQ(R, want);
    EXPECT_EQ(MAinvscmx(&st, M.data(), M.data()), 1);  // R may be M
    EXPECT_EQ(M, want);

    // Each of the three factors is zeroed in turn. Q must stay untouched even when only the last
    // one is zero, so all three have to be tested before the first write.
    for (int zero_at : {0, 5, 10}) {
        SCOPED_TRACE(zero_at);
        TraceLog log;
        Mat S{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1};
        S[static_cast<std::size_t>(zero_at)] = 0.0;
        Mat Q(16, kSentinel);
        EXPECT_EQ(MAinvscmx(&st, S.data(), Q.data()), 0);
        EXPECT_STATUS(st, MAZDIV);
        EXPECT_EQ(Q, Mat(16, kSentinel));
        EXPECT_EQ(log.entries(), (std::vector<TraceEntry>{{MAZDIV, "MAinvscmx"}}));
    }
}

TEST(Matrix4, TypeCodes) {
    const double c = std::cos(0.3), s = std::sin(0.3);
    // Starts from the identity and overwrites the listed elements, so each table row names just
    // what sets its matrix apart.
    auto with = [](std::initializer_list<std::pair<int, double>> changes) {
        Mat M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (auto [i, v] : changes) M[static_cast<std::size_t>(i)] = v;
        return M;
    };
    // The table fixes which pattern wins. A last row other than 0 0 0 1 gives 4 even if there is a
    // translation. Changes confined to the x, y block give 0, or 1 with an x or y translation,
    // while pure diagonal scaling gives 3 and scaling with translation gives 6. Combinations that
    // fit none of the special patterns give 7, among them a translation along z alone.
    struct Case {
        const char *name;
        Mat M;
        int16_t code;
    } const cases[] = {
        {"identity", with({}), 2},
        {"translation x y z", with({{3, 1}, {7, 2}, {11, 3}}), 5},
        {"translation z only is general", with({{11, 3}}), 7},
        {"translation x only", with({{3, 1}}), 1},
        {"translation y with rotation about z", with({{7, 4}, {0, c}, {1, -s}, {4, s}, {5, c}}), 1},
        {"translation x with z scaled", with({{3, 1}, {10, 2}}), 7},
        {"translation x with z row coupled", with({{3, 1}, {6, 0.5}}), 7},
        {"uniform scaling", with({{0, 2}, {5, 2}, {10, 2}}), 3},
        {"scaling in x only", with({{0, 2}}), 3},
        {"scaling in z only", with({{10, 2}}), 3},
        {"scaling and translation", with({{0, 2}, {5, 2}, {10, 2}, {3, 1}, {11, 1}}), 6},
        {"translation x z with y scaled", with({{5, 3}, {3, 1}, {11, 1}}), 6},
        {"translation x z with rotation", with({{3, 1}, {11, 1}, {0, c}, {1, -s}, {4, s}, {5, c}}), 7},
        {"rotation about z", with({{0, c}, {1, -s}, {4, s}, {5, c}}), 0},
        {"shear in x y", with({{4, 0.5}}), 0},
        {"rotation about z with z scaled", with({{0, c}, {1, -s}, {4, s}, {5, c}, {10, 3}}), 7},
        {"rotation about x", with({{5, c}, {6, -s}, {9, s}, {10, c}}), 7},
        {"x depends on z", with({{2, 0.5}}), 7},
        {"perspective m14", with({{14, 0.5}}), 4},
        {"perspective m12", with({{12, -1}}), 4},
        {"weight m15", with({{15, 2}}), 4},
        {"perspective wins over translation", with({{3, 1}, {13, 1}}), 4},
        {"not a number is never equal", with({{15, std::nan("")}}), 4},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        StatusWord st = 0;
        // No expected code is -1, so a routine that returned 1 without storing a code would fail.
        int16_t code = -1;
        EXPECT_EQ(MAtypemx(&st, k.M.data(), &code), 1);
        EXPECT_STATUS(st, MASUCC);
        EXPECT_EQ(code, k.code);
    }
}

}  // namespace
