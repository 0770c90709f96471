// Extents and composite curves: range boxes of the placed solids, the curve
// prism of a placed box, a curve prism moved by a matrix, and conic records
// scaled to unit size.
#include <algorithm>
#include <array>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;

// Points mapped to world coordinates per step; the scratch sequence carries
// the running box in its first two slots, so it holds two more.
constexpr int32_t kChunk = 100;
constexpr int32_t kCarried = 2;
using Scratch = std::array<Point3, kChunk + kCarried>;

constexpr int16_t kFour = 4;  // order of the placement matrices
constexpr int32_t kOne = 1;
constexpr int32_t kOutlinePoints = 10;  // the outline of a placed box

// Kinds of record MAscalcp takes.
constexpr int16_t kKindCone = 4;
constexpr int16_t kKindConic = 5;
constexpr int16_t kKindArc = 7;

// Updates low and high from the n mapped points in slots 2 onwards. The
// first chunk starts the box at its first point; later chunks carry the box
// so far in slots 0 and 1.
void take_chunk(Scratch &s, int32_t n, bool first, Point3 *low, Point3 *high) noexcept {
    if (first) {
        s[0] = s[kCarried];
        s[1] = s[kCarried];
    } else {
        s[0] = *low;
        s[1] = *high;
    }
    StatusWord local = MASUCC;
    const PointSeq seq{n + kCarried, s.data()};
    (void)MApyextents(&local, &seq, low, high);
}

// The 3x3 block of a placement as a 4x4 rotation: translation zero, last
// row 0 0 0 1.
void rotation_part(const double *F, double *R) noexcept {
    for (int i = 0; i < 16; ++i) R[i] = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) R[4 * r + c] = F[4 * r + c];
    }
    R[15] = 1.0;
}

}  // namespace

extern "C" {

int16_t MAlbextents(StatusWord *st, const LocalBoxRec *box, Point3 *low, Point3 *high) {
    Frame f(st);
    std::array<Point3, kOutlinePoints> outline{};
    PointSeq seq{0, outline.data()};
    StatusWord local = MASUCC;
    if (MApyfrlb(&local, box, &seq) == 0) return f.set(MAFAIL).own_flag(false);
    local = MASUCC;
    (void)MApyextents(&local, &seq, low, high);
    return f.own_flag(true);
}

// The solid's points are the profile points p and, for a non-zero height,
// p + (0, 0, height), all mapped by xform; the box grows chunk by chunk.
int16_t MArpextents(StatusWord *st, const PolyPrismRec *prism, Point3 *low, Point3 *high) {
    Frame f(st);
    const int32_t count = prism->count;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    const double height = prism->height;
    Scratch s{};
    bool mapped = false;
    const int passes = is_exact_zero(height) ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t start = 0, n = 0; start < count; start += n) {
            n = std::min(kChunk, count - start);
            const Point3 *src = prism->points + start;
            Point3 *dst = s.data() + kCarried;
            if (pass == 1) {
                for (int32_t i = 0; i < n; ++i) dst[i] = Point3{src[i].x, src[i].y, src[i].z + height};
                src = dst;
            }
            mapped = MAptsxform(f.word(), &n, prism->xform, src, dst) != 0;
            if (!mapped) return f.own_flag(false);
            take_chunk(s, n, pass == 0 && start == 0, low, high);
        }
    }
    return f.own_flag(mapped);
}

// As MArpextents on the curve's poles. A rational pole is stored as
// (w x, w y, w z); it is mapped with its weight (raised by w height in the
// sweep) and divided by the weight, so the box is that of the Cartesian
// points.
int16_t MAcpextents(StatusWord *st, const CurvePrismRec *prism, Point3 *low, Point3 *high) {
    Frame f(st);
    const BspCurve &c = prism->curve;
    const int32_t count = c.pole_count;
    const int16_t rational = c.is_rational != 0 ? 1 : 0;
    const double height = prism->height;
    Scratch s{};
    bool mapped = true;
    const int passes = is_exact_zero(height) ? 1 : 2;
    for (int pass = 0; pass < passes && count > 0; ++pass) {
        for (int32_t start = 0, n = 0; start < count; start += n) {
            n = std::min(kChunk, count - start);
            const Point3 *src = c.poles + start;
            const double *w = rational != 0 ? c.weights + start : nullptr;
            Point3 *dst = s.data() + kCarried;
            if (rational != 0) {
                // A zero weight is a pole at infinity.
                for (int32_t i = 0; i < n; ++i) {
                    if (is_exact_zero(w[i])) return f.set(MAINVALID).own_flag(false);
                }
            }
            if (pass == 1) {
                for (int32_t i = 0; i < n; ++i) {
                    const double lift = rational != 0 ? height * w[i] : height;
                    dst[i] = Point3{src[i].x, src[i].y, src[i].z + lift};
                }
                src = dst;
            }
            mapped = MArptsxform(f.word(), &n, &rational, w, prism->xform, src, dst) != 0;
            if (!mapped) return f.own_flag(false);
            if (rational != 0) {
                for (int32_t i = 0; i < n; ++i) dst[i] = geokern::detail::scale(dst[i], 1.0 / w[i]);
            }
            take_chunk(s, n, pass == 0 && start == 0, low, high);
        }
    }
    return f.own_flag(mapped);
}

// Outline W0..W9 of the box; the frame has x along W4 -> W3 (W4 = W0) and
// the bottom face in its xy plane, its origin where the bottom diagonals
// W0-W2 and W1-W3 cross.
int16_t MAcpfrlb(StatusWord *st, const LocalBoxRec *box, CurvePrismRec *prism) {
    Frame f(st);
    std::array<Point3, kOutlinePoints> W{};
    PointSeq outline{0, W.data()};
    {
        StatusWord local = MASUCC;
        if (MApyfrlb(&local, box, &outline) == 0) return f.set(MAFAIL).exactly_success();
    }
    double M[16];
    const int tries[3] = {2, 1, 0};
    bool framed = false;
    for (int k : tries) {
        if (MA3protmx(f.word(), &W[4], &W[3], &W[static_cast<size_t>(k)], M) != 0) {
            framed = true;
            break;
        }
    }
    if (!framed) return f.set(MAFAIL).exactly_success();
    double R[16];
    (void)MAtrnmx(f.word(), &kFour, M, R);

    Point3 origin{}, other{};
    double t1 = 0.0, t2 = 0.0;
    const LineRec d02{&W[0], &W[2]};
    const LineRec d13{&W[1], &W[3]};
    (void)MA2lnproj(f.word(), &d02, &d13, &origin, &other, &t1, &t2);
    if (!f.succeeded()) return f.set(MAFAIL).exactly_success();

    double toLocal[16];
    (void)MAwclsmx(f.word(), &origin, R, toLocal);
    std::array<Point3, 6> L{};
    const int32_t six = 6;
    if (MAptsxform(f.word(), &six, toLocal, W.data(), L.data()) == 0) return f.set(MAFAIL).exactly_success();
    prism->height = L[5].z;
    (void)MAlswcmx(f.word(), &origin, R, prism->xform);

    const PointSeq bottom{5, L.data()};
    StatusWord local = MASUCC;
    if (MApytobc(&local, &bottom, &prism->curve) == 0) return f.set(MAFAIL).exactly_success();
    return f.exactly_success();
}

// With T the transformation and F = prism->xform (local to world), the new
// frame has its axes from T's images of F's axes and its origin at T O. The
// poles go from the old local frame to the new one by B = W T F, W the new
// frame's world-to-local matrix.
int16_t MAcpxform(StatusWord *st, const CurvePrismRec *prism, const double *T, CurvePrismRec *out) {
    Frame f(st);
    const BspCurve in = prism->curve;  // header and array pointers; arrays are read in place
    if (in.pole_count < 1) return f.set(MAZDIV).exactly_success();
    double F[16];
    for (int i = 0; i < 16; ++i) F[i] = prism->xform[i];
    const double height = prism->height;

    // Images of the axis columns, the origin and (0, 0, 0).
    std::array<Point3, 4> P{Point3{F[0], F[4], F[8]}, Point3{F[1], F[5], F[9]}, Point3{F[3], F[7], F[11]},
                            Point3{0.0, 0.0, 0.0}};
    std::array<Point3, 4> Q{};
    const int32_t four = 4;
    if (MAptsxform(f.word(), &four, T, P.data(), Q.data()) == 0) return f.exactly_success();
    const Point3 &Tx = Q[0];
    const Point3 &Ty = Q[1];
    const Point3 TO = Q[2];
    const Point3 &T0 = Q[3];
    const Point3 dx = geokern::detail::sub(Tx, T0);
    const Point3 dy = geokern::detail::sub(Ty, T0);

    double M[16];
    double R[16];
    if (MA3protmx(f.word(), &T0, &Tx, &Ty, M) != 0 || MAxrotmx(f.word(), &dx, M) != 0 ||
        MAyrotmx(f.word(), &dy, M) != 0) {
        (void)MAtrnmx(f.word(), &kFour, M, R);
    } else {
        // No direction survives T: the old rotation is kept.
        rotation_part(F, R);
    }
    f.reset();

    double W[16], WT[16], B[16];
    (void)MAwclsmx(f.word(), &TO, R, W);
    (void)MAmulmx(f.word(), &kFour, &kFour, &kFour, W, T, WT);
    (void)MAmulmx(f.word(), &kFour, &kFour, &kFour, WT, F, B);

    Point3 top{in.poles[0].x, in.poles[0].y, height};
    if (in.is_rational != 0) {
        const double w0 = in.weights[0];
        if (is_exact_zero(w0)) return f.set(MAINVALID).exactly_success();
        top.x /= w0;
        top.y /= w0;
    }
    Point3 top_new{};
    if (MAptsxform(f.word(), &kOne, B, &top, &top_new) == 0) return f.exactly_success();

    const int16_t rational = in.is_rational != 0 ? 1 : 0;
    const int32_t n = in.pole_count;
    if (MArptsxform(f.word(), &n, &rational, in.weights, B, in.poles, out->curve.poles) == 0) {
        return f.exactly_success();
    }

    BspCurve &o = out->curve;
    o.order = in.order;
    o.is_periodic = in.is_periodic;
    o.is_nonuniform = in.is_nonuniform;
    o.pole_count = in.pole_count;
    o.knot_count = in.knot_count;
    o.is_rational = in.is_rational;
    o.is_planar = in.is_planar;
    o.is_closed = in.is_closed;
    o.boundary_count = in.boundary_count;
    if (o.knots != in.knots) std::copy_n(in.knots, std::max(in.knot_count, int32_t{0}), o.knots);
    if (rational != 0 && o.weights != in.weights) std::copy_n(in.weights, n, o.weights);
    const int32_t nb = 2 * static_cast<int32_t>(std::max(in.boundary_count, int16_t{0}));
    if (nb > 0 && o.boundaries != in.boundaries) std::copy_n(in.boundaries, nb, o.boundaries);
    out->height = top_new.z;
    (void)MAlswcmx(f.word(), &TO, R, out->xform);
    return f.exactly_success();
}

// The record's two lengths (semi-axes, or the frustum's radii) times s,
// every other field copied; M = diag(s, s, s, 1).
int16_t MAscalcp(StatusWord *st, const void *record, const int16_t *kind, double *scale, double *M,
                 void *scaled) {
    Frame f(st);
    const int16_t k = *kind;
    if (k != kKindCone && k != kKindConic && k != kKindArc) return f.set(MABADARG).own_flag(false);

    double len1 = 0.0, len2 = 0.0;
    ConicRec conic{};
    ConeRec cone{};
    if (k == kKindCone) {
        cone = *static_cast<const ConeRec *>(record);
        len1 = cone.radius1;
        len2 = cone.radius2;
    } else {
        // A whole conic is 21 doubles: the angles are neither read nor written.
        const auto *src = static_cast<const ConicRec *>(record);
        conic.semi_axis1 = src->semi_axis1;
        conic.semi_axis2 = src->semi_axis2;
        conic.centre = src->centre;
        std::copy_n(src->orientation, 16, conic.orientation);
        if (k == kKindArc) {
            conic.start_angle = src->start_angle;
            conic.sweep_angle = src->sweep_angle;
        }
        len1 = conic.semi_axis1;
        len2 = conic.semi_axis2;
    }

    double s = *scale;
    bool ok = true;
    if (!(s > 0.0)) {
        const double size = std::max(len1, len2);
        if (is_exact_zero(size)) {
            f.set(MAINVALID);
            ok = false;
            s = 1.0;
        } else {
            s = 1.0 / size;
        }
    }
    *scale = s;
    for (int i = 0; i < 16; ++i) M[i] = 0.0;
    M[0] = s;
    M[5] = s;
    M[10] = s;
    M[15] = 1.0;

    if (k == kKindCone) {
        cone.radius1 = len1 * s;
        cone.radius2 = len2 * s;
        *static_cast<ConeRec *>(scaled) = cone;
    } else {
        auto *dst = static_cast<ConicRec *>(scaled);
        dst->semi_axis1 = len1 * s;
        dst->semi_axis2 = len2 * s;
        dst->centre = conic.centre;
        std::copy_n(conic.orientation, 16, dst->orientation);
        if (k == kKindArc) {
            dst->start_angle = conic.start_angle;
            dst->sweep_angle = conic.sweep_angle;
        }
    }
    return f.own_flag(ok);
}

}  // extern "C"
