// Three-dimensional vector kernel: sums, products, lengths, unit vectors and
// the angles between vectors, lines and point triples.
#include "geokern/elem.h"
#include "geokern/linalg.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kPi;
using geokern::detail::kTwoPi;

// Sign rule of the angle between two vectors: the sum c.x + c.y of the cross
// product decides the turning sense, c.z breaks the tie; components closer
// to zero than this count as no turn at all.
constexpr double kTurnSenseTol = 1.0e-10;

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
    StatusWord local = MASUCC;
    double sq = v->x * v->x + v->y * v->y + v->z * v->z;
    *d = MAsqrt(&local, &sq);
    return f.always_true();
}

int16_t MAunitvc(StatusWord *st, const Point3 *v, Point3 *r) {
    Frame f(st);
    StatusWord local = MASUCC;
    double len = 0.0;
    (void)MAlenvc(&local, v, &len);
    if (is_exact_zero(len)) return f.set(MAZDIV).exactly_success();
    r->x = v->x / len;
    r->y = v->y / len;
    r->z = v->z / len;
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
    const AngleParts p = angle_parts(u, v);
    const double len_product = p.v_len * p.u_len;
    // The product guard only adds the case of two lengths so small that
    // their product underflows; the quotients below would be infinite.
    if (is_exact_zero(p.u_len) || is_exact_zero(p.v_len) || is_exact_zero(len_product)) {
        return f.set(MAZDIV).success_bit();
    }
    double s = p.cross_len / len_product;
    double k = p.dot / len_product;
    const double sense = p.cross.x + p.cross.y;
    if (sense < -kTurnSenseTol) {
        s = -s;
    } else if (sense > -kTurnSenseTol && sense < kTurnSenseTol && p.cross.z < -kTurnSenseTol) {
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
    const AngleParts p = angle_parts(u, v);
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
