// Three-dimensional vector kernel: sums, products, lengths, unit vectors and
// the angles between vectors, lines and point triples.
#include <cfloat>
#include <cmath>

#include "geokern/elem.h"
#include "geokern/linalg.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "linalg/xform_detail.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;
using geokern::detail::max_abs;
using geokern::detail::scaled;
using geokern::detail::unit_exponent;

// Sign rule of the angle between two vectors: the sum c.x + c.y of the cross
// product decides the turning sense, c.z breaks the tie; components closer
// to zero than this count as no turn at all.
constexpr double kTurnSenseTol = 1.0e-10;

// A vector and its length, both divided by 2^e. e is 0, and the pair is the
// vector itself and sqrt(x^2 + y^2 + z^2) through MAsqrt, unless that sum of
// squares overflows (components above about 1e154) or falls below the
// smallest normal double (components below about 1e-154, where it loses
// precision or vanishes); then the vector is first brought into [0.5, 1) by
// an exact power of two. So results in the ordinary range are those of the
// plain formula bit for bit, and only sums that overflow or underflow are
// taken on the rescaled vector.
struct ScaledLength {
    Point3 v;
    double len;
    int e;
};

ScaledLength scaled_length(const Point3 &v) noexcept {
    StatusWord local = MASUCC;
    double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    const double m = max_abs(v);
    const bool over = std::isinf(sq) && std::isfinite(m);
    const bool under = sq < DBL_MIN && m > 0.0;
    if (!over && !under) return {v, MAsqrt(&local, &sq), 0};
    const int e = unit_exponent(m);
    const Point3 w = scaled(v, e);
    double wq = w.x * w.x + w.y * w.y + w.z * w.z;
    return {w, MAsqrt(&local, &wq), e};
}

// The quantities both signed-angle routines start from, each taken through
// the exported routines under a private status word.
struct AngleParts {
    double dot;
    Point3 cross;
    double cross_len;
    double v_len;
    double u_len;
};

AngleParts angle_parts(const Point3 *u, const Point3 *v) noexcept {
    StatusWord local = MASUCC;
    AngleParts p{};
    (void)MAdotvc(&local, u, v, &p.dot);
    (void)MAcrossvc(&local, u, v, &p.cross);
    (void)MAlenvc(&local, &p.cross, &p.cross_len);
    (void)MAlenvc(&local, v, &p.v_len);
    (void)MAlenvc(&local, u, &p.u_len);
    return p;
}

// Whether the angle quotients of `p` are free of overflow and underflow:
// the dot and cross products finite and the product of the lengths a finite
// normal double. Otherwise the angle is taken on the vectors rescaled.
bool parts_in_range(const AngleParts &p) noexcept {
    const double lp = p.v_len * p.u_len;
    return std::isfinite(p.dot) && std::isfinite(p.cross.x) && std::isfinite(p.cross.y) &&
           std::isfinite(p.cross.z) && lp >= DBL_MIN && lp <= DBL_MAX;
}

// The angle parts of u and v, each divided by an exact power of two when
// the plain ones over- or underflow (only the directions count); `e` is the
// sum of the two exponents, so the plain cross product is 2^e times the one
// returned. Vectors with ordinary parts are used as they are (e = 0).
AngleParts angle_parts_in_range(const Point3 *u, const Point3 *v, int &e) noexcept {
    e = 0;
    const AngleParts plain = angle_parts(u, v);
    if (parts_in_range(plain)) return plain;
    const int eu = unit_exponent(max_abs(*u));
    const int ev = unit_exponent(max_abs(*v));
    const Point3 us = scaled(*u, eu);
    const Point3 vs = scaled(*v, ev);
    e = eu + ev;
    return angle_parts(&us, &vs);
}

}  // namespace

extern "C" {

int16_t MAaddvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r) {
    Frame f(st);
    r->x = a->x + b->x;
    r->y = a->y + b->y;
    r->z = a->z + b->z;
    return f.always_true();
}

int16_t MAsubvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r) {
    Frame f(st);
    r->x = a->x - b->x;
    r->y = a->y - b->y;
    r->z = a->z - b->z;
    return f.always_true();
}

int16_t MAscalvc(StatusWord *st, const double *s, const Point3 *v, Point3 *r) {
    Frame f(st);
    const double k = *s;
    r->x = k * v->x;
    r->y = k * v->y;
    r->z = k * v->z;
    return f.always_true();
}

int16_t MAdotvc(StatusWord *st, const Point3 *a, const Point3 *b, double *d) {
    Frame f(st);
    *d = a->x * b->x + a->y * b->y + a->z * b->z;
    return f.always_true();
}

int16_t MAcrossvc(StatusWord *st, const Point3 *a, const Point3 *b, Point3 *r) {
    Frame f(st);
    r->x = a->y * b->z - b->y * a->z;
    r->y = a->z * b->x - b->z * a->x;
    r->z = b->y * a->x - a->y * b->x;
    if (is_exact_zero(*r)) f.set(MADGNRT);
    return f.always_true();
}

int16_t MAtrprdvc(StatusWord *st, const Point3 *a, const Point3 *b, const Point3 *c, double *d) {
    Frame f(st);
    StatusWord local = MASUCC;
    Point3 bc{};
    (void)MAcrossvc(&local, b, c, &bc);
    (void)MAdotvc(&local, a, &bc, d);
    return f.always_true();
}

int16_t MAlenvc(StatusWord *st, const Point3 *v, double *d) {
    Frame f(st);
    const ScaledLength l = scaled_length(*v);
    *d = l.e == 0 ? l.len : std::ldexp(l.len, l.e);
    return f.always_true();
}

int16_t MAunitvc(StatusWord *st, const Point3 *v, Point3 *r) {
    Frame f(st);
    // Divided on the rescaled vector, so a length beyond the double range
    // (or below it) still gives the unit vector.
    const ScaledLength l = scaled_length(*v);
    if (is_exact_zero(l.len)) return f.set(MAZDIV).exactly_success();
    r->x = l.v.x / l.len;
    r->y = l.v.y / l.len;
    r->z = l.v.z / l.len;
    return f.exactly_success();
}

int16_t MAptonvc(StatusWord *st, const Point3 *v, const double *s, Point3 *r) {
    Frame f(st);
    // The unit vector lands in r; on a zero v r keeps its contents, which
    // are scaled all the same.
    (void)MAunitvc(f.word(), v, r);
    StatusWord local = MASUCC;
    (void)MAscalvc(&local, s, r, r);
    return f.exactly_success();
}

int16_t MAang2vc(StatusWord *st, const Point3 *u, const Point3 *v, AngleRec *a) {
    Frame f(st);
    int e = 0;
    const AngleParts p = angle_parts_in_range(u, v, e);
    const double len_product = p.v_len * p.u_len;
    // The product guard only adds the case of two lengths so small that
    // their product underflows; the quotients below would be infinite.
    if (is_exact_zero(p.u_len) || is_exact_zero(p.v_len) || is_exact_zero(len_product)) {
        return f.set(MAZDIV).success_bit();
    }
    double s = p.cross_len / len_product;
    double k = p.dot / len_product;
    // The sense tolerance applies to the cross product of the vectors as
    // given: on rescaled vectors it is scaled by the same power of two.
    // It stays positive, as it is for the vectors as given.
    const double tol = e == 0 ? kTurnSenseTol : std::fmax(std::ldexp(kTurnSenseTol, -e), DBL_TRUE_MIN);
    const double sense = p.cross.x + p.cross.y;
    if (sense < -tol) {
        s = -s;
    } else if (sense > -tol && sense < tol && p.cross.z < -tol) {
        s = -s;
    }
    a->angle = MAatan2(f.word(), &s, &k);
    if (!f.succeeded()) f.set(MAFAIL);
    a->sine = s;
    a->cosine = k;
    return f.success_bit();
}

int16_t MAang3pt(StatusWord *st, const Point3 *p1, const Point3 *p2, const Point3 *p3, AngleRec *a) {
    Frame f(st);
    StatusWord local = MASUCC;
    Point3 d1{}, d2{};
    (void)MAsubvc(&local, p1, p2, &d1);
    (void)MAsubvc(&local, p3, p2, &d2);
    const bool ok = MAang2vc(f.word(), &d1, &d2, a) != 0;
    return f.own_flag(ok);
}

int16_t MAang2ptvc(StatusWord *st, const Point3 *pa, const Point3 *pb, const Point3 *v, AngleRec *a) {
    Frame f(st);
    StatusWord local = MASUCC;
    Point3 d{};
    (void)MAsubvc(&local, pb, pa, &d);
    const bool ok = MAang2vc(f.word(), v, &d, a) != 0;
    return f.own_flag(ok);
}

int16_t MAang2ln(StatusWord *st, const BspCurve *l1, const BspCurve *l2, AngleRec *a) {
    Frame f(st);
    // Only poles 0 and 1 are read; a record that has fewer is refused rather
    // than read past its pole array.
    if (l1->pole_count < 2 || l2->pole_count < 2) return f.set(MABADARG).own_flag(false);
    StatusWord local = MASUCC;
    Point3 d1{}, d2{};
    (void)MAsubvc(&local, &l1->poles[1], &l1->poles[0], &d1);
    (void)MAsubvc(&local, &l2->poles[1], &l2->poles[0], &d2);
    if (!MAang2vc(f.word(), &d1, &d2, a)) return f.own_flag(false);

    // Fold the signed angle in [0, 2 pi) onto the acute angle between the
    // two undirected lines.
    double a0 = a->angle;
    if (a0 > kPi) a0 -= kPi;
    const double a1 = a0 < kPi ? kPi - a0 : a0 - kPi;
    double angle = a1 > a0 ? a0 : a1;

    a->angle = angle;
    (void)MAsincos(&local, &angle, &a->sine, &a->cosine);
    return f.own_flag(true);
}

int16_t MArang2vc(StatusWord *st, const Point3 *u, const Point3 *v, const Point3 *n, double *angle) {
    Frame f(st);
    // Only the sign of c . n is read, which the rescaling keeps.
    int scale_exp = 0;
    const AngleParts p = angle_parts_in_range(u, v, scale_exp);
    const double len_product = p.v_len * p.u_len;
    if (is_exact_zero(p.u_len) || is_exact_zero(p.v_len) || is_exact_zero(p.cross_len) ||
        is_exact_zero(len_product)) {
        f.set(MADGNRT);
        *angle = 0.0;
        return f.success_bit();
    }
    double s = p.cross_len / len_product;
    double k = p.dot / len_product;
    double t = MAatan2(f.word(), &s, &k);
    if (f.ok()) {
        StatusWord local = MASUCC;
        double e = 0.0;
        (void)MAdotvc(&local, &p.cross, n, &e);
        if (e < 0.0) t = kTwoPi - t;
    }
    *angle = t;
    return f.success_bit();
}

}  // extern "C"
