// Rotation, reflection, scaling, projection and frame matrices; the
// principal axes of a transformed conic; Gram-Schmidt with rejection.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "linalg/xform_detail.hpp"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::difference;
using geokern::detail::direction_scaled;
using geokern::detail::is_finite;
using geokern::detail::kPi;
using geokern::detail::kQuarterPi;
using geokern::detail::kTwoPi;

constexpr double kSqrt2 = 1.4142135623730951;

// MAzrotmx counts v as parallel to z when |e x v|^2 is not above this value
// (the smallest positive single-precision number).
constexpr double kZParallelSq = 1.401298464324817e-45;

// MAgrmscht: squared lengths not above this count as zero.
constexpr double kGsZeroSq = 1.0e-30;
// MAgrmscht: a new unit row whose dot product with an accepted row reaches
// this magnitude is too close to that row to keep.
constexpr double kGsMaxCos = 0.1;

// MAnewaxes: E and F count as zero within this fraction of the larger
// semi-axis.
constexpr double kAxesRelTol = 1.0e-10;

// The kernel's squared-length tolerance is read at this byte offset of its
// parameter record; the layout is frozen.
static_assert(offsetof(BSparametersRec, sq_length_tol) == 40);

void set_identity(double R[16]) {
    for (int i = 0; i < 16; ++i) R[i] = 0.0;
    R[0] = R[5] = R[10] = R[15] = 1.0;
}

void copy16(const double *from, double *to) {
    for (int i = 0; i < 16; ++i) to[i] = from[i];
}

// Translation column p - R p, R the 3x3 block of `R`.
void set_fixed_point(double R[16], const Point3 &p) {
    R[3] = p.x - (R[0] * p.x + R[1] * p.y + R[2] * p.z);
    R[7] = p.y - (R[4] * p.x + R[5] * p.y + R[6] * p.z);
    R[11] = p.z - (R[8] * p.x + R[9] * p.y + R[10] * p.z);
}

// The rotation turning the direction of v onto the coordinate axis `axis`
// (0 x, 1 y, 2 z). It traces under the name of the routine that calls it.
int16_t axis_rotation(StatusWord *st, int axis, const Point3 *v, double *M,
                      const char *name = __builtin_FUNCTION()) {
    Frame f(st, name);
    if (!is_finite(*v)) return f.set(MAZDIV).exactly_success();
    const Point3 w = direction_scaled(*v);
    const Point3 e{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0};

    StatusWord priv = MASUCC;
    Point3 a{0.0, 0.0, 0.0};
    (void)MAcrossvc(&priv, &e, &w, &a);
    bool parallel = false;
    if (axis == 2) {
        // The tolerance is absolute, so it is applied to e x v of the vector
        // as given, not of its rescaled copy: (1e-30, 0, 0) and (1e-200, 0, 0)
        // both count as parallel to z. A square that overflows is far above it.
        StatusWord dot_st = MASUCC;
        Point3 a_in{0.0, 0.0, 0.0};
        (void)MAcrossvc(&dot_st, &e, v, &a_in);
        double a2 = 0.0;
        (void)MAdotvc(&dot_st, &a_in, &a_in, &a2);
        parallel = !(a2 > kZParallelSq);
    } else {
        parallel = priv == MADGNRT;
    }

    if (!parallel) {
        priv = MASUCC;
        AngleRec ang{0.0, 0.0, 0.0};
        if (MAang2vc(&priv, &e, &w, &ang) != 0) {
            double theta = ang.angle;
            if (theta > kPi) theta = kTwoPi - theta;
            theta = -theta;
            double R[16];
            if (MArotmx(&priv, &a, &theta, R) != 0) {
                copy16(R, M);
                return f.exactly_success();
            }
        }
        // The direction could not be measured: v has no usable direction.
        return f.set(MAZDIV).exactly_success();
    }

    const double c = axis == 0 ? w.x : axis == 1 ? w.y : w.z;
    if (c == 0.0) return f.set(MAZDIV).exactly_success();
    double R[16];
    set_identity(R);
    if (c < 0.0) {
        // A half turn about the next axis but one.
        static constexpr int kFlip[3][2] = {{0, 5}, {5, 10}, {0, 10}};
        R[kFlip[axis][0]] = -1.0;
        R[kFlip[axis][1]] = -1.0;
    }
    copy16(R, M);
    return f.exactly_success();
}

}  // namespace

extern "C" {

int16_t MArotmx(StatusWord *st, const Point3 *axis, const double *angle, double *M) {
    Frame f(st);
    const double theta = *angle;
    // Only the direction of the axis matters, so it is first brought to an
    // ordinary magnitude; its length then neither overflows nor underflows.
    const Point3 dir = direction_scaled(*axis);
    StatusWord priv = MASUCC;
    Point3 u{0.0, 0.0, 0.0};
    if (!is_finite(dir) || MAunitvc(&priv, &dir, &u) == 0) return f.set(MAZDIV).exactly_success();

    double s = 0.0;
    double c = 1.0;
    priv = MASUCC;
    if (!std::isfinite(theta) || MAsincos(&priv, &theta, &s, &c) == 0 || priv != MASUCC) {
        return f.set(MAFAIL).exactly_success();
    }
    const double t = 1.0 - c;
    const double ux = u.x;
    const double uy = u.y;
    const double uz = u.z;

    double R[16];
    R[0] = ux * ux + c * (1.0 - ux * ux);
    R[1] = uy * ux * t - uz * s;
    R[2] = ux * uz * t + uy * s;
    R[4] = uy * ux * t + uz * s;
    R[5] = uy * uy + (1.0 - uy * uy) * c;
    R[6] = uy * uz * t - ux * s;
    R[8] = ux * uz * t - uy * s;
    R[9] = uy * uz * t + ux * s;
    R[10] = uz * uz + (1.0 - uz * uz) * c;
    R[3] = R[7] = R[11] = R[12] = R[13] = R[14] = 0.0;
    R[15] = 1.0;
    copy16(R, M);
    return f.exactly_success();
}

int16_t MAgrotmx(StatusWord *st, const Point3 *axis, const Point3 *p, const double *angle, double *M) {
    Frame f(st);
    const Point3 fixed = *p;
    double R[16];
    if (MArotmx(f.word(), axis, angle, R) == 0) return f.exactly_success();
    set_fixed_point(R, fixed);
    copy16(R, M);
    return f.exactly_success();
}

int16_t MAxrotmx(StatusWord *st, const Point3 *v, double *M) { return axis_rotation(st, 0, v, M); }

int16_t MAyrotmx(StatusWord *st, const Point3 *v, double *M) { return axis_rotation(st, 1, v, M); }

int16_t MAzrotmx(StatusWord *st, const Point3 *v, double *M) { return axis_rotation(st, 2, v, M); }

int16_t MArefmx(StatusWord *st, const Point3 *n, double *M) {
    Frame f(st);
    const double nv[3] = {n->x, n->y, n->z};
    double D[16];
    for (double &d : D) d = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) D[4 * i + j] = 2.0 * nv[i] * nv[j];
    }
    StatusWord priv = MASUCC;
    const int16_t four = 4;
    double R[16];
    (void)MAidmx(&priv, R);
    (void)MAsubmx(&priv, &four, &four, R, D, R);
    copy16(R, M);
    return f.exactly_success();
}

int16_t MAgrefmx(StatusWord *st, const PlaneRec *pl, double *M) {
    Frame f(st);
    const Point3 p = *pl->point;
    const Point3 nrm = *pl->normal;
    double R[16];
    if (MArefmx(f.word(), &nrm, R) == 0) return f.exactly_success();
    set_fixed_point(R, p);
    copy16(R, M);
    return f.exactly_success();
}

int16_t MAgscamx(StatusWord *st, const double *F, const Point3 *p, const double *s, double *M) {
    Frame f(st);
    double R[9];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) R[3 * k + i] = F[4 * k + i];
    }
    const double sk[3] = {s[0], s[1], s[2]};
    const double sw = s[3];
    const Point3 q = *p;

    double out[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += sk[k] * R[3 * k + i] * R[3 * k + j];
            out[4 * i + j] = sum;
        }
    }
    out[3] = sw * q.x - (out[0] * q.x + out[1] * q.y + out[2] * q.z);
    out[7] = sw * q.y - (out[4] * q.x + out[5] * q.y + out[6] * q.z);
    out[11] = sw * q.z - (out[8] * q.x + out[9] * q.y + out[10] * q.z);
    out[12] = out[13] = out[14] = 0.0;
    out[15] = sw;
    copy16(out, M);
    return f.exactly_success();
}

int16_t MAplpromx(StatusWord *st, const PlaneRec *pl, double *M) {
    Frame f(st);
    const Point3 p = *pl->point;
    const double nv[3] = {pl->normal->x, pl->normal->y, pl->normal->z};
    double R[16];
    set_identity(R);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) R[4 * i + j] -= nv[i] * nv[j];
    }
    set_fixed_point(R, p);
    copy16(R, M);
    return f.exactly_success();
}

int16_t MA3protmx(StatusWord *st, const Point3 *p0, const Point3 *p1, const Point3 *p2, double *M) {
    Frame f(st);
    const Point3 q0 = *p0;
    const Point3 q1 = *p1;
    const Point3 q2 = *p2;
    if (!is_finite(q0) || !is_finite(q1) || !is_finite(q2)) return f.set(MAZDIV).exactly_success();

    // The edge directions alone matter; far-out or tiny edges are brought to
    // ordinary size first so that their lengths can be taken.
    const Point3 e1 = direction_scaled(difference(q1, q0));
    const Point3 e2 = direction_scaled(difference(q2, q0));
    StatusWord priv = MASUCC;
    Point3 a{0.0, 0.0, 0.0};
    Point3 b{0.0, 0.0, 0.0};
    if (MAunitvc(&priv, &e1, &a) == 0 || MAunitvc(&priv, &e2, &b) == 0) {
        return f.set(MAZDIV).exactly_success();
    }
    priv = MASUCC;
    Point3 z{0.0, 0.0, 0.0};
    (void)MAcrossvc(&priv, &a, &b, &z);
    double z2 = 0.0;
    StatusWord dot_st = MASUCC;
    (void)MAdotvc(&dot_st, &z, &z, &z2);
    // Written so that a NaN also counts as too short.
    if (priv == MADGNRT || !(z2 >= BSgetpars()->sq_length_tol)) return f.set(MAZDIV).exactly_success();

    priv = MASUCC;
    Point3 zu{0.0, 0.0, 0.0};
    Point3 ya{0.0, 0.0, 0.0};
    Point3 yu{0.0, 0.0, 0.0};
    Point3 xu{0.0, 0.0, 0.0};
    if (MAunitvc(&priv, &z, &zu) == 0) return f.set(MAZDIV).exactly_success();
    (void)MAcrossvc(&priv, &zu, &a, &ya);
    if (MAunitvc(&priv, &ya, &yu) == 0) return f.set(MAZDIV).exactly_success();
    (void)MAcrossvc(&priv, &yu, &zu, &xu);

    const double R[16] = {xu.x, xu.y, xu.z, 0.0, yu.x, yu.y, yu.z, 0.0,
                          zu.x, zu.y, zu.z, 0.0, 0.0,  0.0,  0.0,  1.0};
    copy16(R, M);
    return f.exactly_success();
}

int16_t MAlswcmx(StatusWord *st, const Point3 *o, const double *F, double *M) {
    Frame f(st);
    double R[16];
    copy16(F, R);
    R[3] = o->x;
    R[7] = o->y;
    R[11] = o->z;
    copy16(R, M);
    return f.always_true();
}

int16_t MAwclsmx(StatusWord *st, const Point3 *o, const double *F, double *M) {
    Frame f(st);
    const Point3 q = *o;
    double R[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) R[4 * i + j] = F[4 * j + i];
    }
    R[3] = -(F[0] * q.x + F[4] * q.y + F[8] * q.z);
    R[7] = -(F[1] * q.x + F[5] * q.y + F[9] * q.z);
    R[11] = -(F[2] * q.x + F[6] * q.y + F[10] * q.z);
    R[12] = R[13] = R[14] = 0.0;
    R[15] = 1.0;
    copy16(R, M);
    return f.always_true();
}

int16_t MAnewaxes(StatusWord *st, Point3 *P, double *t, Point3 *Q, const ConicRec *C, const double *T) {
    Frame f(st);
    const double a = C->semi_axis1;
    const double b = C->semi_axis2;
    const Point3 centre = C->centre;
    double O[16];
    double Tm[16];
    copy16(C->orientation, O);
    copy16(T, Tm);

    StatusWord priv = MASUCC;
    const int16_t four = 4;
    double G[16];
    (void)MAmulmx(&priv, &four, &four, &four, Tm, O, G);
    const double g00 = G[0] * G[0] + G[4] * G[4] + G[8] * G[8];
    const double g11 = G[1] * G[1] + G[5] * G[5] + G[9] * G[9];
    const double g01 = G[0] * G[1] + G[4] * G[5] + G[8] * G[9];

    const double tol = kAxesRelTol * (a > b ? a : b);
    const double E = (b * b * g11 - a * a * g00) / 2.0;
    const double Fv = g01 * a * b;

    double angle = 0.0;
    Point3 p{a, 0.0, 0.0};
    Point3 q{0.0, b, 0.0};
    // F exactly 0 is the first case too: with both semi-axes 0 the band is
    // empty and F / -E would be 0 / 0.
    if ((-tol < Fv && Fv < tol) || Fv == 0.0) {
        // The local axes already map to the principal axes.
    } else if (-tol < E && E < tol) {
        angle = kQuarterPi;
        p = Point3{a / kSqrt2, b / kSqrt2, 0.0};
        q = Point3{-a / kSqrt2, b / kSqrt2, 0.0};
    } else {
        const double ratio = Fv / (-E);
        priv = MASUCC;
        angle = MAatan(&priv, &ratio) / 2.0;
        double s = 0.0;
        double c = 1.0;
        (void)MAsincos(&priv, &angle, &s, &c);
        p = Point3{a * c, b * s, 0.0};
        q = Point3{-a * s, b * c, 0.0};
    }

    priv = MASUCC;
    const int32_t one = 1;
    (void)MAptsxform(&priv, &one, O, &p, &p);
    (void)MAptsxform(&priv, &one, O, &q, &q);
    *P = Point3{p.x + centre.x, p.y + centre.y, p.z + centre.z};
    *t = angle;
    *Q = Point3{q.x + centre.x, q.y + centre.y, q.z + centre.z};
    return f.always_true();
}

int16_t MAgrmscht(StatusWord *st, const int16_t *m, const int16_t *n, const double *V, double *U,
                  int16_t *k) {
    Frame f(st);
    const std::ptrdiff_t count = *m;
    const std::ptrdiff_t dim = *n;
    std::ptrdiff_t accepted = 0;

    // Power of two by which vector i is divided before use: vectors too
    // large to square are brought to ordinary size (exactly). -1 marks a
    // vector that is not finite, which has no direction and is dropped.
    const auto prescale = [&](std::ptrdiff_t i) -> int {
        double big = 0.0;
        for (std::ptrdiff_t j = 0; j < dim; ++j) {
            const double a = std::fabs(V[i * dim + j]);
            if (!(a <= big)) big = a;  // a NaN takes over here
        }
        if (!std::isfinite(big)) return -1;
        return big > geokern::detail::kRescaleAbove ? geokern::detail::rescale_exponent(big) : 0;
    };
    const auto elem = [&](std::ptrdiff_t i, std::ptrdiff_t j, int e) {
        return e == 0 ? V[i * dim + j] : std::ldexp(V[i * dim + j], -e);
    };
    const auto normalise_row = [&](std::ptrdiff_t r, double sq) {
        StatusWord priv = MASUCC;
        const double len = MAsqrt(&priv, &sq);
        for (std::ptrdiff_t j = 0; j < dim; ++j) U[r * dim + j] /= len;
    };

    std::ptrdiff_t i = 0;
    if (dim > 0) {
        for (; i < count; ++i) {
            const int e = prescale(i);
            if (e < 0) continue;
            double sq = 0.0;
            for (std::ptrdiff_t j = 0; j < dim; ++j) sq += elem(i, j, e) * elem(i, j, e);
            if (sq > kGsZeroSq) {
                for (std::ptrdiff_t j = 0; j < dim; ++j) U[j] = elem(i, j, e);
                normalise_row(0, sq);
                accepted = 1;
                ++i;
                break;
            }
        }
    }
    if (accepted == 0) {
        *k = 0;
        return f.set(MAZDIV).exactly_success();
    }

    for (; i < count; ++i) {
        const int e = prescale(i);
        if (e < 0) continue;
        double *row = U + accepted * dim;
        for (std::ptrdiff_t j = 0; j < dim; ++j) row[j] = elem(i, j, e);
        for (std::ptrdiff_t r = 0; r < accepted; ++r) {
            const double *ur = U + r * dim;
            double coef = 0.0;
            for (std::ptrdiff_t j = 0; j < dim; ++j) coef += ur[j] * elem(i, j, e);
            for (std::ptrdiff_t j = 0; j < dim; ++j) row[j] -= coef * ur[j];
        }
        double sq = 0.0;
        for (std::ptrdiff_t j = 0; j < dim; ++j) sq += row[j] * row[j];
        if (!(sq > kGsZeroSq)) continue;
        normalise_row(accepted, sq);
        bool keep = true;
        for (std::ptrdiff_t r = 0; r < accepted && keep; ++r) {
            const double *ur = U + r * dim;
            double d = 0.0;
            for (std::ptrdiff_t j = 0; j < dim; ++j) d += row[j] * ur[j];
            if (!(std::fabs(d) < kGsMaxCos)) keep = false;
        }
        if (keep) ++accepted;
    }
    *k = static_cast<int16_t>(accepted);
    return f.exactly_success();
}

}  // extern "C"
