// Gaussian elimination with partial pivoting for several right-hand sides.
#include <cstddef>
#include <cstdint>

#include "geokern/solve.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;

// Capacity of the list of columns that found no pivot. A system with more
// rank deficiency than this is refused rather than recorded past the list.
constexpr int kMaxPivotlessColumns = 20;

constexpr double magnitude(double x) noexcept { return x < 0.0 ? -x : x; }

}  // namespace

extern "C" {

int16_t MAgauss(StatusWord *st, const int16_t *n, const int16_t *m, const double *A, const double *B,
                double *X, double *W) {
    Frame f(st);
    const std::ptrdiff_t order = *n;
    const std::ptrdiff_t rhs = *m;
    if (order <= 0 || rhs <= 0) return f.exactly_success();
    const std::ptrdiff_t width = order + rhs;

    // W row i: row i of A, then row i of B.
    for (std::ptrdiff_t i = 0; i < order; ++i) {
        double *row = W + i * width;
        for (std::ptrdiff_t c = 0; c < order; ++c) row[c] = A[i * order + c];
        for (std::ptrdiff_t c = 0; c < rhs; ++c) row[order + c] = B[i * rhs + c];
    }

    std::ptrdiff_t pivotless[kMaxPivotlessColumns];
    int pivotless_count = 0;

    std::ptrdiff_t r = 0;  // next pivot row
    for (std::ptrdiff_t j = 0; j < order; ++j) {
        double largest = 0.0;
        std::ptrdiff_t k = r;
        for (std::ptrdiff_t i = r; i < order; ++i) {
            const double a = magnitude(W[i * width + j]);
            if (a > largest) {
                largest = a;
                k = i;
            }
        }
        if (is_exact_zero(largest)) {
            if (pivotless_count == kMaxPivotlessColumns) return f.set(MABADARG).exactly_success();
            pivotless[pivotless_count++] = j;
            continue;
        }
        double *prow = W + r * width;
        if (k != r) {
            double *krow = W + k * width;
            for (std::ptrdiff_t c = 0; c < width; ++c) {
                const double t = prow[c];
                prow[c] = krow[c];
                krow[c] = t;
            }
        }
        // The pivot element keeps its value: column j is never read again.
        const double pivot = prow[j];
        if (pivot != 1.0) {
            for (std::ptrdiff_t c = width - 1; c > j; --c) prow[c] /= pivot;
        }
        for (std::ptrdiff_t l = r + 1; l < order; ++l) {
            double *lrow = W + l * width;
            const double factor = lrow[j];
            for (std::ptrdiff_t c = j + 1; c < width; ++c) lrow[c] -= prow[c] * factor;
        }
        ++r;
    }

    if (pivotless_count > 0) f.set(MAINVALID);

    // The last p rows kept no pivot: their right-hand sides must vanish.
    const std::ptrdiff_t pivot_rows = order - pivotless_count;
    for (std::ptrdiff_t c = 0; c < rhs; ++c) {
        for (std::ptrdiff_t i = pivot_rows; i < order; ++i) {
            if (!is_exact_zero(W[i * width + order + c])) return f.set(MAZDIV).exactly_success();
        }
    }

    // Back substitution; the pivot rows are already divided by their pivots.
    for (std::ptrdiff_t c = 0; c < rhs; ++c) {
        int next_free = pivotless_count;  // entries still to meet, from the end
        std::ptrdiff_t row = pivot_rows - 1;
        for (std::ptrdiff_t j = order - 1; j >= 0; --j) {
            if (next_free > 0 && pivotless[next_free - 1] == j) {
                X[j * rhs + c] = 0.0;
                --next_free;
                continue;
            }
            const double *wrow = W + row * width;
            double sum = 0.0;
            for (std::ptrdiff_t l = order - 1; l > j; --l) sum += wrow[l] * X[l * rhs + c];
            X[j * rhs + c] = wrow[order + c] - sum;
            --row;
        }
    }
    return f.exactly_success();
}

}  // extern "C"
