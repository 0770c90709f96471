// Point transforms (plain, weighted, by matrix type), transforms of a line
// and a placed box, and the rectangular / cylindrical / spherical
// conversions.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/frame.hpp"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "linalg/xform_detail.hpp"

namespace {

using geokern::detail::Frame;

// The sixteen elements of a Matrix4 held in locals, so that writing the
// output points can never change the matrix being applied.
struct Mat {
    double m[16];
    explicit Mat(const double *M) noexcept {
        for (int i = 0; i < 16; ++i) m[i] = M[i];
    }
    // Exact test of the perspective row against (0, 0, 0, 1).
    bool affine() const noexcept { return m[12] == 0.0 && m[13] == 0.0 && m[14] == 0.0 && m[15] == 1.0; }
};

}  // namespace

extern "C" {

int16_t MAptsxform(StatusWord *st, const int32_t *n, const double *M, const Point3 *P, Point3 *Q) {
    Frame f(st);
    const int32_t count = *n;
    const Mat a(M);
    const double m0 = a.m[0], m1 = a.m[1], m2 = a.m[2], m3 = a.m[3];
    const double m4 = a.m[4], m5 = a.m[5], m6 = a.m[6], m7 = a.m[7];
    const double m8 = a.m[8], m9 = a.m[9], m10 = a.m[10], m11 = a.m[11];
    if (a.affine()) {
        for (int32_t i = 0; i < count; ++i) {
            const double x = P[i].x;
            const double y = P[i].y;
            const double z = P[i].z;
            const double xo = m0 * x + m1 * y + m2 * z + m3;
            const double yo = m4 * x + m5 * y + m6 * z + m7;
            const double zo = m8 * x + m9 * y + m10 * z + m11;
            Q[i].x = xo;
            Q[i].y = yo;
            Q[i].z = zo;
        }
        return f.success_bit();
    }
    const double m12 = a.m[12], m13 = a.m[13], m14 = a.m[14], m15 = a.m[15];
#if defined(__SSE2__)
    // (x', y') and (z', w) side by side in the two lanes of two registers:
    // each lane forms its sum in the order of the scalar formula and divides
    // by its own w, so the results are those of the scalar formulas bit for
    // bit. Points go in pairs, so that the two z' / w share one division.
    const __m128d a0 = _mm_set_pd(m4, m0), a1 = _mm_set_pd(m5, m1);
    const __m128d a2 = _mm_set_pd(m6, m2), a3 = _mm_set_pd(m7, m3);
    const __m128d b0 = _mm_set_pd(m12, m8), b1 = _mm_set_pd(m13, m9);
    const __m128d b2 = _mm_set_pd(m14, m10), b3 = _mm_set_pd(m15, m11);
    struct Image {
        __m128d xy, zw;
        double w;
    };
    const auto image = [&](const Point3 &p) noexcept {
        const __m128d x = _mm_set1_pd(p.x);
        const __m128d y = _mm_set1_pd(p.y);
        const __m128d z = _mm_set1_pd(p.z);
        Image r;
        r.zw = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, y)), _mm_mul_pd(b2, z)), b3);
        r.xy = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, x), _mm_mul_pd(a1, y)), _mm_mul_pd(a2, z)), a3);
        r.w = _mm_cvtsd_f64(_mm_unpackhi_pd(r.zw, r.zw));
        return r;
    };
    // One point on its own: unwritten at infinity, undivided for w = 1.
    const auto put = [&](const Image &r, Point3 &q) noexcept {
        if (r.w == 0.0) {
            f.set(MAINVALID);  // a point at infinity; the rest go on
            return;
        }
        if (r.w == 1.0) {
            _mm_storeu_pd(&q.x, r.xy);
            _mm_store_sd(&q.z, r.zw);
            return;
        }
        const __m128d ww = _mm_set1_pd(r.w);
        _mm_storeu_pd(&q.x, _mm_div_pd(r.xy, ww));
        _mm_store_sd(&q.z, _mm_div_sd(r.zw, ww));
    };
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        // Both points are read before either is written (Q may be P).
        const Image r0 = image(P[i]);
        const Image r1 = image(P[i + 1]);
        if (r0.w == 0.0 || r0.w == 1.0 || r1.w == 0.0 || r1.w == 1.0) {
            put(r0, Q[i]);
            put(r1, Q[i + 1]);
            continue;
        }
        _mm_storeu_pd(&Q[i].x, _mm_div_pd(r0.xy, _mm_set1_pd(r0.w)));
        _mm_storeu_pd(&Q[i + 1].x, _mm_div_pd(r1.xy, _mm_set1_pd(r1.w)));
        const __m128d zz = _mm_div_pd(_mm_unpacklo_pd(r0.zw, r1.zw), _mm_unpackhi_pd(r0.zw, r1.zw));
        _mm_store_sd(&Q[i].z, zz);
        _mm_storeh_pd(&Q[i + 1].z, zz);
    }
    if (i < count) put(image(P[i]), Q[i]);
#else
    for (int32_t i = 0; i < count; ++i) {
        const double x = P[i].x;
        const double y = P[i].y;
        const double z = P[i].z;
        const double w = m12 * x + m13 * y + m14 * z + m15;
        if (w == 0.0) {
            // A point at infinity: reported, left unwritten, the rest go on.
            f.set(MAINVALID);
            continue;
        }
        const double xo = m0 * x + m1 * y + m2 * z + m3;
        const double yo = m4 * x + m5 * y + m6 * z + m7;
        const double zo = m8 * x + m9 * y + m10 * z + m11;
        if (w == 1.0) {
            Q[i] = Point3{xo, yo, zo};
        } else {
            Q[i] = Point3{xo / w, yo / w, zo / w};
        }
    }
#endif
    return f.success_bit();
}

int16_t MArptsxform(StatusWord *st, const int32_t *n, const int16_t *rational, const double *W, const double *M,
                    const Point3 *P, Point3 *Q) {
    Frame f(st);
    if (*rational == 0) {
        (void)MAptsxform(f.word(), n, M, P, Q);
        return f.success_bit();
    }
    const int32_t count = *n;
    const Mat a(M);
    const double *m = a.m;
    const bool affine = a.affine();
    for (int32_t i = 0; i < count; ++i) {
        const double X = P[i].x;
        const double Y = P[i].y;
        const double Z = P[i].z;
        const double w = W[i];
        if (affine) {
            const double xo = m[0] * X + m[1] * Y + m[2] * Z + m[3] * w;
            const double yo = m[4] * X + m[5] * Y + m[6] * Z + m[7] * w;
            const double zo = m[8] * X + m[9] * Y + m[10] * Z + m[11] * w;
            Q[i] = Point3{xo, yo, zo};
            continue;
        }
        const double h = m[12] * X + m[13] * Y + m[14] * Z + m[15] * w;
        if (h == 0.0) {
            f.set(MAINVALID);
            continue;
        }
        const double xo = m[0] * X + m[1] * Y + m[2] * Z + m[3] * w;
        const double yo = m[4] * X + m[5] * Y + m[6] * Z + m[7] * w;
        const double zo = m[8] * X + m[9] * Y + m[10] * Z + m[11] * w;
        if (h == 1.0) {
            Q[i] = Point3{w * xo, w * yo, w * zo};
        } else {
            Q[i] = Point3{w * (xo / h), w * (yo / h), w * (zo / h)};
        }
    }
    return f.success_bit();
}

int16_t MAoptsxform(StatusWord *st, const int32_t *n, const int16_t *type, const double *M, const Point3 *P,
                    Point3 *Q) {
    Frame f(st);
    const int16_t code = *type;
    if (code < 0 || code > 7) return f.set(MABADARG).success_bit();
    const int32_t count = *n;
    const Mat a(M);
    const double *m = a.m;
    for (int32_t i = 0; i < count; ++i) {
        const double x = P[i].x;
        const double y = P[i].y;
        const double z = P[i].z;
        Point3 r{x, y, z};
        switch (code) {
            case 0: r = Point3{m[0] * x + m[1] * y, m[4] * x + m[5] * y, z}; break;
            case 1: r = Point3{m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7], z}; break;
            case 2: break;
            case 3: r = Point3{m[0] * x, m[5] * y, m[10] * z}; break;
            case 5: r = Point3{x + m[3], y + m[7], z + m[11]}; break;
            case 6: r = Point3{m[0] * x + m[3], m[5] * y + m[7], m[10] * z + m[11]}; break;
            default:  // 4 and 7: the affine formula
                r = Point3{m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                           m[8] * x + m[9] * y + m[10] * z + m[11]};
                break;
        }
        if (code == 4) {
            const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
            if (w == 0.0) {
                // Unlike MAptsxform: reported as MAFAIL, the undivided point kept.
                f.set(MAFAIL);
            } else if (w != 1.0) {
                r = Point3{r.x / w, r.y / w, r.z / w};
            }
        }
        Q[i] = r;
    }
    return f.success_bit();
}

int16_t MAlnxform(StatusWord *st, const LineRec *L, const double *M, LineRec *L2) {
    Frame f(st);
    Point3 pts[2] = {*L->start, *L->end};
    const int32_t two = 2;
    const int16_t ok = MAptsxform(f.word(), &two, M, pts, pts);
    *L2->start = pts[0];
    *L2->end = pts[1];
    return f.own_flag(ok != 0);
}

int16_t MAlbxform(StatusWord *st, const LocalBoxRec *B, const double *M, LocalBoxRec *B2) {
    Frame f(st);
    double placement[16];
    double moved[16];
    const Mat by(M);
    for (int i = 0; i < 16; ++i) placement[i] = B->xform[i];
    const Point3 low = B->low;
    const Point3 high = B->high;
    const int16_t four = 4;
    // Multiplied into locals, so B2 may be B (or overlap M).
    (void)MAmulmx(f.word(), &four, &four, &four, by.m, placement, moved);
    for (int i = 0; i < 16; ++i) B2->xform[i] = moved[i];
    B2->low = low;
    B2->high = high;
    return f.exactly_success();
}

int16_t MAcylrec(StatusWord *st, const double *c, Point3 *p) {
    Frame f(st);
    const double r = c[0];
    const double theta = c[1];
    const double z = c[2];
    double s = 0.0;
    double co = 1.0;
    if (MAsincos(f.word(), &theta, &s, &co) != 0 && f.succeeded()) *p = Point3{r * co, r * s, z};
    return f.exactly_success();
}

int16_t MAreccyl(StatusWord *st, const Point3 *p, double *c) {
    Frame f(st);
    const double x = p->x;
    const double y = p->y;
    const double z = p->z;
    // The radius is taken on x, y brought to ordinary size by an exact power
    // of two, so x^2 + y^2 neither overflows nor underflows; the angle only
    // depends on their ratio.
    const int e = geokern::detail::rescale_exponent(geokern::detail::max_abs(x, y));
    const double xs = std::ldexp(x, -e);
    const double ys = std::ldexp(y, -e);
    const double q = xs * xs + ys * ys;
    const double r = std::ldexp(MAsqrt(f.word(), &q), e);
    const double theta = r != 0.0 ? MAatan2(f.word(), &ys, &xs) : 0.0;
    c[0] = r;
    c[1] = theta;
    c[2] = z;
    return f.exactly_success();
}

int16_t MAsphrec(StatusWord *st, const double *s, Point3 *p) {
    Frame f(st);
    const double rho = s[0];
    const double theta = s[1];
    const double phi = s[2];
    double st_ = 0.0, ct = 1.0, sp = 0.0, cp = 1.0;
    // A failed theta step ends the routine with its code: the phi call would
    // store MASUCC over it.
    (void)MAsincos(f.word(), &theta, &st_, &ct);
    if (!f.succeeded()) return f.exactly_success();
    (void)MAsincos(f.word(), &phi, &sp, &cp);
    if (f.succeeded()) *p = Point3{rho * sp * ct, rho * sp * st_, rho * cp};
    return f.exactly_success();
}

int16_t MArecsph(StatusWord *st, const Point3 *p, double *s) {
    Frame f(st);
    // Taken on p brought to ordinary size by an exact power of two, so the
    // length neither overflows nor underflows; the angles only depend on
    // ratios.
    const int e = geokern::detail::rescale_exponent(geokern::detail::max_abs(*p));
    const Point3 ps = geokern::detail::scaled(*p, e);
    double rs = 0.0;
    (void)MAlenvc(f.word(), &ps, &rs);
    s[0] = std::ldexp(rs, e);
    if (rs == 0.0) {
        s[1] = 0.0;
        s[2] = 0.0;
        return f.exactly_success();
    }
    const double cz = ps.z / rs;
    s[2] = MAacos(f.word(), &cz);
    if (f.succeeded()) s[1] = MAatan2(f.word(), &ps.y, &ps.x);
    return f.exactly_success();
}

}  // extern "C"
