// Polynomial and knot forms: the power basis of a Bezier span, full knot
// vectors from interior knots and back, periodic pole arrays from closed
// polygons and back, evenly spaced interior knots, and a size figure of a
// surface record.
#include <cstdint>
#include <cstring>
#include <limits>

#include "geokern/bspline.h"

#include "bspline/curve_detail.hpp"
#include "frame/frame.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::kMaxOrder;
using geokern::detail::kMinOrder;

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Binomial coefficients C(n, r) for n up to the largest degree, 15; the
// largest product C(p, p - j) C(p - j, i) of the conversion is 756756.
struct Binomials {
    int32_t c[kMaxOrder][kMaxOrder] = {};
    constexpr Binomials() {
        for (int n = 0; n < kMaxOrder; ++n) {
            c[n][0] = 1;
            for (int r = 1; r <= n; ++r) c[n][r] = c[n - 1][r - 1] + (r <= n - 1 ? c[n - 1][r] : 0);
        }
    }
};
constexpr Binomials kBinomials{};

// One coordinate row of the power form, t^p first: with p = k - 1 the
// coefficient of t^(p-j) is sum_{i=0}^{p-j} (-1)^(p-j-i) C(p, p-j) C(p-j, i) v_i.
template <typename Value>
void power_row(int k, Value value, double *row) noexcept {
    const int p = k - 1;
    for (int j = 0; j <= p; ++j) {
        const int q = p - j;
        double sum = 0.0;
        for (int i = 0; i <= q; ++i) {
            const int32_t c = kBinomials.c[p][q] * kBinomials.c[q][i];
            const double term = static_cast<double>(c) * value(i);
            sum += ((q - i) % 2 == 0) ? term : -term;
        }
        row[j] = sum;
    }
}

// Copies element [0, count) of `in` to [shift, shift + count) of `out`,
// last first, so that `out` may be `in` with shift >= 0.
template <typename T>
void copy_up(const T *in, int32_t count, int32_t shift, T *out) noexcept {
    for (int32_t i = count - 1; i >= 0; --i) out[shift + i] = in[i];
}

// The wrap of a periodic pole array over its n - 1 distinct entries now at
// positions h1 .. h1 + n - 2: h1 copies of the last ones in front, h2
// copies of the first ones behind. Each copy reads a position written
// before it, so a wrap longer than the polygon repeats it.
template <typename T>
void wrap_periodic(int32_t n, int32_t h1, int32_t h2, T *out) noexcept {
    for (int32_t i = 0; i < h1; ++i) out[h1 - 1 - i] = out[n + h1 - 2 - i];
    for (int32_t i = 0; i < h2; ++i) out[n - 1 + h1 + i] = out[h1 + i];
}

// Number of poles wrapped to the front of a periodic pole array of order k.
constexpr int32_t front_wrap(int32_t k) noexcept { return k / 2 - 1; }

}  // namespace

extern "C" {

int16_t MAbcucoeffs(StatusWord *st, const BspCurve *curve, double *coeffs) {
    Frame f(st);
    const int k = curve->order;
    if (k < kMinOrder || k > kMaxOrder) return f.set(MAFAIL).own_flag(false);
    if (curve->pole_count < k) return f.set(MABADARG).own_flag(false);
    const Point3 *p = curve->poles;
    power_row(k, [p](int i) { return p[i].x; }, coeffs);
    power_row(k, [p](int i) { return p[i].y; }, coeffs + k);
    power_row(k, [p](int i) { return p[i].z; }, coeffs + 2 * k);
    if (curve->is_rational != 0) {
        const double *w = curve->weights;
        power_row(k, [w](int i) { return w[i]; }, coeffs + 3 * k);
    }
    return f.own_flag(true);
}

int16_t MAbcukexpand(StatusWord *st, const int16_t *order, const int16_t *periodic, const int32_t *n,
                     const double *interior, int32_t *knot_count, double *knots) {
    Frame f(st);
    const int32_t k = *order;
    const int32_t m = *n;
    if (k < 1 || m < 0 || 2 * static_cast<int64_t>(k) + m > kInt32Max) return f.set(MABADARG).own_flag(false);
    copy_up(interior, m, k, knots);
    if (*periodic == 0) {
        for (int32_t i = 0; i < k; ++i) knots[i] = 0.0;
        for (int32_t i = 0; i < k; ++i) knots[k + m + i] = 1.0;
    } else {
        knots[k - 1] = 0.0;
        knots[k + m] = 1.0;
        for (int32_t i = 0; i <= k - 2; ++i) {
            knots[k - 2 - i] = knots[k + m - 1 - i] - 1.0;
            knots[k + m + 1 + i] = knots[k + i] + 1.0;
        }
    }
    *knot_count = 2 * k + m;
    return f.own_flag(true);
}

int16_t MAbcukunexpand(StatusWord *st, const int16_t *order, const int32_t *knot_count, const double *knots,
                       int32_t *n, double *interior) {
    Frame f(st);
    const int32_t k = *order;
    const int64_t m = static_cast<int64_t>(*knot_count) - 2 * static_cast<int64_t>(k);
    if (k < 1 || m < 0) return f.set(MABADARG).own_flag(false);
    const auto count = static_cast<int32_t>(m);
    // Forward: each value moves down, so `interior` may be `knots`.
    for (int32_t i = 0; i < count; ++i) interior[i] = knots[k + i];
    *n = count;
    return f.own_flag(true);
}

int16_t MAbcupexpand(StatusWord *st, const int16_t *order, const int16_t *rational, const int32_t *n,
                     const Point3 *poles, const double *weights, int32_t *pole_count, Point3 *poles_out,
                     double *weights_out) {
    Frame f(st);
    const int32_t k = *order;
    const int32_t m = *n;
    if (k < 2 || m < 2 || static_cast<int64_t>(k) + m - 2 > kInt32Max) return f.set(MABADARG).own_flag(false);
    const int32_t h1 = front_wrap(k);
    const int32_t h2 = k - 1 - h1;
    copy_up(poles, m - 1, h1, poles_out);
    wrap_periodic(m, h1, h2, poles_out);
    if (*rational != 0) {
        copy_up(weights, m - 1, h1, weights_out);
        wrap_periodic(m, h1, h2, weights_out);
    }
    *pole_count = k + m - 2;
    return f.own_flag(true);
}

int16_t MAbcupunexpand(StatusWord *st, const int16_t *order, const int16_t *rational, const int32_t *pole_count,
                       const Point3 *poles, const double *weights, int32_t *n, Point3 *poles_out,
                       double *weights_out) {
    Frame f(st);
    const int32_t k = *order;
    const int32_t total = *pole_count;
    if (k < 2 || total < k) return f.set(MABADARG).own_flag(false);
    const int32_t h1 = front_wrap(k);
    const int32_t count = total - (k - 2);
    // Forward: each entry moves down by h1, so the output may be the input.
    for (int32_t i = 0; i < count; ++i) poles_out[i] = poles[h1 + i];
    if (*rational != 0) {
        for (int32_t i = 0; i < count; ++i) weights_out[i] = weights[h1 + i];
    }
    *n = count;
    return f.own_flag(true);
}

int16_t MAbcuuniform(StatusWord *st, const int16_t *order, const int16_t *periodic, const int32_t *pole_count,
                     int32_t *n, double *interior) {
    Frame f(st);
    const int64_t count = static_cast<int64_t>(*pole_count) - (*periodic == 0 ? *order : 2);
    if (count < 0) return f.set(MAFAIL).own_flag(false);
    if (count > kInt32Max) return f.set(MABADARG).own_flag(false);  // an order far below 1
    const auto m = static_cast<int32_t>(count);
    const double spans = static_cast<double>(count) + 1.0;
    for (int32_t i = 0; i < m; ++i) interior[i] = static_cast<double>(i + 1) / spans;
    *n = m;
    return f.own_flag(true);
}

int16_t MAbssize(StatusWord *st, const BspSurface *surface, const int32_t counts[2], int32_t *size) {
    Frame f(st);
    // Each boundary entry is 8 bytes and starts with its 32-bit point count.
    constexpr size_t kEntryBytes = 8;
    const int32_t nb = surface->boundary_count;
    int64_t points = 0;
    const auto *entry = static_cast<const unsigned char *>(surface->boundaries);
    for (int32_t i = 0; i < nb; ++i) {
        int32_t c = 0;
        std::memcpy(&c, entry + static_cast<size_t>(i) * kEntryBytes, sizeof c);
        points += c;
    }
    const int64_t poles = surface->u_pole_count > surface->v_pole_count ? surface->u_pole_count
                                                                          : surface->v_pole_count;
    const int64_t orders = surface->u_order > surface->v_order ? surface->u_order : surface->v_order;
    const int64_t figure = static_cast<int64_t>(nb) + counts[0] + counts[1] + 5 * poles + points + 17 * orders + 68;
    if (figure > kInt32Max || figure < kInt32Min) return f.set(MABADARG).own_flag(false);
    *size = static_cast<int32_t>(figure);
    return f.own_flag(true);
}

}  // extern "C"
