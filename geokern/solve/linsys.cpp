// Gaussian elimination with partial pivoting for several right-hand sides.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geokern/solve.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;

// Capacity of the list of columns that found no pivot. A system with more
// rank deficiency than this is refused rather than recorded past the list.
constexpr int kMaxPivotlessColumns = 20;

// From this many right-hand sides on, the back substitution runs along the
// rows of X rather than down its columns (fewer gain nothing from it).
constexpr std::ptrdiff_t kRowWiseFrom = 5;

constexpr double magnitude(double x) noexcept { return x < 0.0 ? -x : x; }

// The row operations of the elimination, element by element and each
// element on its own, so that two lanes of SSE2 give the results of the
// scalar loop bit for bit.

// r[c] = r[c] - p[c] * f for c in [from, to).
inline void subtract_multiple(double *r, const double *p, double f, std::ptrdiff_t from, std::ptrdiff_t to) noexcept {
    std::ptrdiff_t c = from;
#if defined(__SSE2__)
    const __m128d ff = _mm_set1_pd(f);
    for (; c + 1 < to; c += 2) {
        _mm_storeu_pd(r + c, _mm_sub_pd(_mm_loadu_pd(r + c), _mm_mul_pd(_mm_loadu_pd(p + c), ff)));
    }
#endif
    for (; c < to; ++c) r[c] -= p[c] * f;
}

// The same for two rows at once, sharing the loads of p.
inline void subtract_multiples(double *r1, double *r2, const double *p, double f1, double f2, std::ptrdiff_t from,
                               std::ptrdiff_t to) noexcept {
    std::ptrdiff_t c = from;
#if defined(__SSE2__)
    const __m128d ff1 = _mm_set1_pd(f1);
    const __m128d ff2 = _mm_set1_pd(f2);
    for (; c + 1 < to; c += 2) {
        const __m128d pc = _mm_loadu_pd(p + c);
        _mm_storeu_pd(r1 + c, _mm_sub_pd(_mm_loadu_pd(r1 + c), _mm_mul_pd(pc, ff1)));
        _mm_storeu_pd(r2 + c, _mm_sub_pd(_mm_loadu_pd(r2 + c), _mm_mul_pd(pc, ff2)));
    }
#endif
    for (; c < to; ++c) {
        r1[c] -= p[c] * f1;
        r2[c] -= p[c] * f2;
    }
}

// s[c] = the sum, from 0.0, of w[l] * X(l, c) over l from `last` down to
// `first`, each column's terms in that order, for c in [0, count); X has
// rows of `count` doubles. Eight columns at a time stay in registers.
inline void column_sums(double *s, const double *w, const double *X, std::ptrdiff_t count, std::ptrdiff_t first,
                        std::ptrdiff_t last) noexcept {
    std::ptrdiff_t c = 0;
#if defined(__SSE2__)
    for (; c + 7 < count; c += 8) {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd(), a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
        for (std::ptrdiff_t l = last; l >= first; --l) {
            const __m128d wl = _mm_set1_pd(w[l]);
            const double *xl = X + l * count + c;
            a0 = _mm_add_pd(a0, _mm_mul_pd(wl, _mm_loadu_pd(xl)));
            a1 = _mm_add_pd(a1, _mm_mul_pd(wl, _mm_loadu_pd(xl + 2)));
            a2 = _mm_add_pd(a2, _mm_mul_pd(wl, _mm_loadu_pd(xl + 4)));
            a3 = _mm_add_pd(a3, _mm_mul_pd(wl, _mm_loadu_pd(xl + 6)));
        }
        _mm_storeu_pd(s + c, a0);
        _mm_storeu_pd(s + c + 2, a1);
        _mm_storeu_pd(s + c + 4, a2);
        _mm_storeu_pd(s + c + 6, a3);
    }
    for (; c + 1 < count; c += 2) {
        __m128d a = _mm_setzero_pd();
        for (std::ptrdiff_t l = last; l >= first; --l) {
            a = _mm_add_pd(a, _mm_mul_pd(_mm_set1_pd(w[l]), _mm_loadu_pd(X + l * count + c)));
        }
        _mm_storeu_pd(s + c, a);
    }
#endif
    for (; c < count; ++c) {
        double a = 0.0;
        for (std::ptrdiff_t l = last; l >= first; --l) a += w[l] * X[l * count + c];
        s[c] = a;
    }
}

// r[c] = r[c] / d for c in [from, to).
inline void divide_by(double *r, double d, std::ptrdiff_t from, std::ptrdiff_t to) noexcept {
    std::ptrdiff_t c = from;
#if defined(__SSE2__)
    const __m128d dd = _mm_set1_pd(d);
    for (; c + 1 < to; c += 2) _mm_storeu_pd(r + c, _mm_div_pd(_mm_loadu_pd(r + c), dd));
#endif
    for (; c < to; ++c) r[c] /= d;
}

// The elimination for an order and a number of right-hand sides given at
// run time (kN = kM = 0) or, for the small systems of the transforms, known
// to the compiler (the same steps, unrolled).
template <std::ptrdiff_t kN, std::ptrdiff_t kM>
int16_t eliminate(Frame &f, std::ptrdiff_t n_given, std::ptrdiff_t m_given, const double *A, const double *B,
                  double *X, double *W) noexcept {
    const std::ptrdiff_t order = kN > 0 ? kN : n_given;
    const std::ptrdiff_t rhs = kM > 0 ? kM : m_given;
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
        if (pivot != 1.0) divide_by(prow, pivot, j + 1, width);
        std::ptrdiff_t l = r + 1;
        for (; l + 1 < order; l += 2) {
            double *lrow1 = W + l * width;
            double *lrow2 = lrow1 + width;
            subtract_multiples(lrow1, lrow2, prow, lrow1[j], lrow2[j], j + 1, width);
        }
        if (l < order) {
            double *lrow = W + l * width;
            subtract_multiple(lrow, prow, lrow[j], j + 1, width);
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
    // Each X(j, c) is the right-hand side minus the sum, from 0.0, of
    // W(row, l) X(l, c) over l from n - 1 down to j + 1.
    if (rhs < kRowWiseFrom) {
        // Few right-hand sides: one after the other.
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
    // Many: all together, row after row of X, so that the sums run along
    // contiguous rows; row j of X first gathers its sums (the same terms in
    // the same order), then becomes the right-hand side minus them.
    int next_free = pivotless_count;
    std::ptrdiff_t row = pivot_rows - 1;
    for (std::ptrdiff_t j = order - 1; j >= 0; --j) {
        double *xj = X + j * rhs;
        if (next_free > 0 && pivotless[next_free - 1] == j) {
            for (std::ptrdiff_t c = 0; c < rhs; ++c) xj[c] = 0.0;
            --next_free;
            continue;
        }
        const double *wrow = W + row * width;
        column_sums(xj, wrow, X, rhs, j + 1, order - 1);
        for (std::ptrdiff_t c = 0; c < rhs; ++c) xj[c] = wrow[order + c] - xj[c];
        --row;
    }
    return f.exactly_success();
}

}  // namespace

extern "C" {

int16_t MAgauss(StatusWord *st, const int16_t *n, const int16_t *m, const double *A, const double *B,
                double *X, double *W) {
    Frame f(st);
    const std::ptrdiff_t order = *n;
    const std::ptrdiff_t rhs = *m;
    if (order <= 0 || rhs <= 0) return f.exactly_success();
    if (order == 3 && rhs == 1) return eliminate<3, 1>(f, order, rhs, A, B, X, W);
    if (order == 3 && rhs == 3) return eliminate<3, 3>(f, order, rhs, A, B, X, W);
    if (order == 4 && rhs == 1) return eliminate<4, 1>(f, order, rhs, A, B, X, W);
    if (order == 4 && rhs == 4) return eliminate<4, 4>(f, order, rhs, A, B, X, W);
    return eliminate<0, 0>(f, order, rhs, A, B, X, W);
}

}  // extern "C"
