// Small vector and matrix services of the kernel.
#include <cmath>

#include "splinecore/splinecore.h"

extern "C" {

void BStrans_mat(int32_t m, int32_t n, const double *a, double *b, int32_t *rc) {
    *rc = BSSUCC;
    if (m < 1 || n < 1) {
        *rc = BSINARG;
        return;
    }
    if (a == b) {
        if (m != n) {
            *rc = BSINARG;
            return;
        }
        for (int32_t i = 0; i < m; ++i) {
            for (int32_t j = i + 1; j < n; ++j) {
                const double t = b[i * n + j];
                b[i * n + j] = b[j * n + i];
                b[j * n + i] = t;
            }
        }
        return;
    }
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            b[j * m + i] = a[i * n + j];
        }
    }
}

int16_t BScrossp(int32_t *rc, const Point3 *a, const Point3 *b, Point3 *result) {
    *rc = BSSUCC;
    const Point3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *result = r;
    return 1;
}

double BSdistptpt(int32_t *rc, const Point3 *a, const Point3 *b) {
    *rc = BSSUCC;
    return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) +
                     (a->z - b->z) * (a->z - b->z));
}

double BSdistwpwp(int32_t *rc, const Point3 *p1, const double *w1, const Point3 *p2,
                  const double *w2) {
    *rc = BSSUCC;
    if (*w1 == 0.0 || *w2 == 0.0) {
        *rc = BSINARG;
        return 0.0;
    }
    const Point3 a{p1->x / *w1, p1->y / *w1, p1->z / *w1};
    const Point3 b{p2->x / *w2, p2->y / *w2, p2->z / *w2};
    int32_t inner = BSSUCC;
    return BSdistptpt(&inner, &a, &b);
}

void BSorthovec(int32_t *rc, const Point3 *v, Point3 *result) {
    *rc = BSSUCC;
    // Work on v scaled by its largest component, so that neither huge nor
    // tiny vectors overflow or underflow on the way.
    const double m = std::fmax(std::fabs(v->x), std::fmax(std::fabs(v->y), std::fabs(v->z)));
    if (!std::isfinite(m) || !(m > 0.0)) {
        *rc = BSDGENRAT;
        return;
    }
    const Point3 s{v->x / m, v->y / m, v->z / m};
    const double len = m * std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (!(len >= BSgetpars()->zero_length)) {
        *rc = BSDGENRAT;
        return;
    }
    // Crossing with the axis along which v is smallest keeps the product
    // well away from zero: its length is at least |s| sqrt(2/3).
    const double ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
    Point3 axis{0.0, 0.0, 0.0};
    if (ax <= ay && ax <= az) {
        axis.x = 1.0;
    } else if (ay <= az) {
        axis.y = 1.0;
    } else {
        axis.z = 1.0;
    }
    Point3 c{};
    int32_t inner = BSSUCC;
    BScrossp(&inner, &s, &axis, &c);
    const double cl = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    *result = Point3{c.x / cl, c.y / cl, c.z / cl};
}

}  // extern "C"
