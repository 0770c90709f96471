// Matrix arithmetic on general m x n arrays and the 4 x 4 helpers every
// transform relies on: identity, translation, inverse scaling, classifier.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "geokern/linalg.h"
#include "geokern/solve.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;

// Up to this many rows the inverse works in a buffer on the stack; larger
// matrices take theirs from the kernel's allocator.
constexpr int kStackInverseRows = 10;
// Identity plus elimination work: 3 n^2 doubles.
constexpr int kStackInverseDoubles = 3 * kStackInverseRows * kStackInverseRows;

// The comparison has no tolerance: a diagonal entry of 1.0000000000000002 is not one, so a
// nearly-identity matrix is classified as a scaling, never as the identity.
constexpr bool is_exact_one(double x) noexcept { return x == 1.0; }

// Number of elements of an m x n matrix, or 0 when either size is not
// positive (the routines then do nothing).
constexpr std::ptrdiff_t element_count(int16_t m, int16_t n) noexcept {
    if (m <= 0 || n <= 0) return 0;
    return static_cast<std::ptrdiff_t>(m) * static_cast<std::ptrdiff_t>(n);
}

// Picks the narrowest form MAoptsxform can apply without dropping a term that matters: 0 mixes x
// and y, 1 adds an x, y shift, 2 is the identity, 3 a diagonal scaling, 5 a pure shift, 6 scaling
// plus shift. Code 4 means the last row is not (0, 0, 0, 1) and is tested first because the other
// codes ignore that row. Code 7 is the full affine formula and takes whatever fits nowhere else.
int16_t classify(const double *M) noexcept {
    if (!is_exact_one(M[15]) || !is_exact_zero(M[12]) || !is_exact_zero(M[13]) || !is_exact_zero(M[14])) {
        return 4;
    }
    if (!is_exact_zero(M[8]) || !is_exact_zero(M[9])) return 7;
    const bool planar_mix = !is_exact_zero(M[1]) || !is_exact_zero(M[4]);
    // Shifts are sorted by which components are nonzero. With an identity 3x3 block, (2, 0, 0)
    // gives 1, (2, 0, 3) gives 5, and (0, 0, 3) skips this branch and ends as 7.
    if (!is_exact_zero(M[3]) || !is_exact_zero(M[7])) {
        if (is_exact_zero(M[11])) {
            if (!is_exact_zero(M[2]) || !is_exact_zero(M[6]) || !is_exact_one(M[10])) return 7;
            return 1;
        }
        if (!is_exact_zero(M[2]) || !is_exact_zero(M[6]) || planar_mix) return 7;
        if (!is_exact_one(M[0]) || !is_exact_one(M[5]) || !is_exact_one(M[10])) return 6;
        return 5;
    }
    if (!is_exact_zero(M[2]) || !is_exact_zero(M[6]) || !is_exact_zero(M[11])) return 7;
    if (!is_exact_one(M[10])) return planar_mix ? 7 : 3;
    if (planar_mix) return 0;
    if (!is_exact_one(M[0]) || !is_exact_one(M[5])) return 3;
    return 2;
}

}  // namespace

extern "C" {

// Each element is read before the same index is written, so C may be exactly A or B.
int16_t MAaddmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A, const double *B,
                double *C) {
    Frame f(st);
    const std::ptrdiff_t count = element_count(*m, *n);
    for (std::ptrdiff_t i = 0; i < count; ++i) C[i] = A[i] + B[i];
    return f.always_true();
}

int16_t MAsubmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A, const double *B,
                double *C) {
    Frame f(st);
    const std::ptrdiff_t count = element_count(*m, *n);
    for (std::ptrdiff_t i = 0; i < count; ++i) C[i] = A[i] - B[i];
    return f.always_true();
}

// The factor is copied before the loop, so s may point into C.
int16_t MAscalmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *s, const double *A,
                 double *C) {
    Frame f(st);
    const double k = *s;
    const std::ptrdiff_t count = element_count(*m, *n);
    for (std::ptrdiff_t i = 0; i < count; ++i) C[i] = k * A[i];
    return f.always_true();
}

// Row-major product of an m x n and an n x p matrix. C is written while A and B are still being
// read, so it must not overlap either one; MAlbxform multiplies into a local for this reason. A
// non-positive inner size leaves C untouched instead of zeroing it.
int16_t MAmulmx(StatusWord *st, const int16_t *m, const int16_t *n, const int16_t *p, const double *A,
                const double *B, double *C) {
    Frame f(st);
    const std::ptrdiff_t rows = *m, inner = *n, cols = *p;
    if (rows <= 0 || inner <= 0 || cols <= 0) return f.always_true();
    for (std::ptrdiff_t i = 0; i < rows; ++i) {
        for (std::ptrdiff_t j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (std::ptrdiff_t k = 0; k < inner; ++k) sum += A[i * inner + k] * B[k * cols + j];
            C[i * cols + j] = sum;
        }
    }
    return f.always_true();
}

int16_t MAtrnmx(StatusWord *st, const int16_t *n, const double *A, double *B) {
    Frame f(st);
    const std::ptrdiff_t size = *n;
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        B[i * size + i] = A[i * size + i];
        for (std::ptrdiff_t j = i + 1; j < size; ++j) {
            // Both mirrored elements are read before either is written, so
            // B may be A.
            const double upper = A[i * size + j];
            const double lower = A[j * size + i];
            B[i * size + j] = lower;
            B[j * size + i] = upper;
        }
    }
    return f.exactly_success();
}

// The spline library reports through its own code, so any failure there is turned into MABADARG
// here.
int16_t MArtrnmx(StatusWord *st, const int16_t *m, const int16_t *n, const double *A, double *B) {
    Frame f(st);
    int32_t rc = BSSUCC;
    BStrans_mat(static_cast<int32_t>(*m), static_cast<int32_t>(*n), A, B, &rc);
    if (rc != BSSUCC) f.set(MABADARG);
    return f.success_bit();
}

int16_t MAinvmx(StatusWord *st, const int16_t *n, const double *A, double *X) {
    Frame f(st);
    const int16_t size = *n;
    if (size <= 0) return f.exactly_success();

    const std::size_t nn = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    double stack_work[kStackInverseDoubles];
    double *work = stack_work;
    void *heap = nullptr;
    if (size > kStackInverseRows) {
        // n^2 * 24 bytes can exceed a 32-bit size_t for the largest 16-bit n.
        constexpr std::uint64_t kBytesPerElement = 3 * sizeof(double);
        const std::uint64_t bytes = static_cast<std::uint64_t>(nn) * kBytesPerElement;
        // For n = 32767 the request is 25768230936 bytes. If that does not fit size_t, heap stays
        // null and the next line reports MANOMEMORY.
        if (bytes <= std::numeric_limits<std::size_t>::max()) heap = BSdbgalloc(static_cast<std::size_t>(bytes));
        if (heap == nullptr) return f.set(MANOMEMORY).exactly_success();
        work = static_cast<double *>(heap);
    }

    // The identity takes the first n^2 doubles and elimination the 2 n^2 after it: for n = 4,
    // elements 0 to 15 and 16 to 47.
    double *identity = work;
    double *elimination = work + nn;
    for (std::size_t i = 0; i < nn; ++i) identity[i] = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size); ++i) identity[i * static_cast<std::size_t>(size) + i] = 1.0;

    (void)MAgauss(f.word(), &size, &size, A, identity, X, elimination);

    BSdbgfree(heap);
    return f.exactly_success();
}

int16_t MAidmx(StatusWord *st, double *M) {
    Frame f(st);
    // Indices 0, 5, 10 and 15 are the diagonal of a row-major 4 x 4.
    for (int i = 0; i < 16; ++i) M[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return f.always_true();
}

// M is filled with the identity before t is read, so t must not lie inside M.
int16_t MAtrlmx(StatusWord *st, const Point3 *t, double *M) {
    Frame f(st);
    StatusWord local = MASUCC;
    (void)MAidmx(&local, M);
    M[3] = t->x;
    M[7] = t->y;
    M[11] = t->z;
    return f.exactly_success();
}

// Reads only the three diagonal scales, so shifts and off-diagonal terms are ignored. Scales 2, 4,
// 5 give 0.5, 0.25, 0.2. They are copied and tested before R is written, so R may be M and stays
// unchanged on a zero scale.
int16_t MAinvscmx(StatusWord *st, const double *M, double *R) {
    Frame f(st);
    const double sx = M[0], sy = M[5], sz = M[10];
    if (is_exact_zero(sx) || is_exact_zero(sy) || is_exact_zero(sz)) return f.set(MAZDIV).success_bit();
    for (int i = 0; i < 16; ++i) R[i] = 0.0;
    R[0] = 1.0 / sx;
    R[5] = 1.0 / sy;
    R[10] = 1.0 / sz;
    R[15] = 1.0;
    return f.success_bit();
}

int16_t MAtypemx(StatusWord *st, const double *M, int16_t *code) {
    Frame f(st);
    *code = classify(M);
    return f.always_true();
}

}  // extern "C"
