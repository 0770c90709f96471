// Points, lines and segments against planes; the oblique projection
// matrix; planes from point sets, exact and least squares; a plane against
// a placed box; the centroid of a point set.
#include <cmath>

#include "geokern/bspline.h"
#include "geokern/elem.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::cross;
using geokern::detail::dot;
using geokern::detail::is_exact_zero;
using geokern::detail::sub;

// Below this length e x n is too short to give a well-conditioned first
// axis in the plane, and the second candidate axis is taken instead.
constexpr double kAxisMinLength = 1.0e-6;

// The plane-against-box test treats a segment as meeting the plane when it
// lies in it to this distance.
constexpr double kBoxPlaneTol = 1.0e-15;

// The least-squares systems are solved about the centroid, where
// u - mu = a (v - mv) + b (w - mw) needs only the centred second moments of
// v and w. Such a system counts as singular when its determinant
// cvv cww - cvw^2 is no larger than what rounding can leave of a zero one:
// the moments are summed with compensation, so each carries a relative
// error of a few eps whatever the number of points (kMomentRound), and
// each centred coordinate an absolute one of a few eps times the largest
// coordinate (kCoordNoise), so a spread across the fitted direction below
// that noise is no information. The elimination alone only detects an
// exactly zero pivot, which rounding hides.
constexpr double kEps = 2.220446049250313e-16;
constexpr double kMomentRound = 8.0;
constexpr double kCoordNoise = 8.0;

// Kernel classifications of BSptlnplan.
constexpr int32_t kCoincident = 1;
constexpr int32_t kCollinear = 2;
constexpr int32_t kNonPlanar = 4;

constexpr int16_t kModeBelow = 1;  // diagonals extended below the bottom
constexpr int16_t kModeAbove = 2;  // diagonals extended above the top
constexpr int16_t kModeLine = 3;   // the whole infinite diagonals

constexpr int16_t kFour = 4;  // order of the 4x4 products

void identity(double *M) noexcept {
    StatusWord local = MASUCC;
    (void)MAidmx(&local, M);
}

// One row of the inverse of the basis: v / (w . v), or false when the
// denominator is zero or not finite (a singular or undefined basis).
bool inverse_row(const Point3 &v, const Point3 &w, double *row) noexcept {
    const double den = dot(w, v);
    if (is_exact_zero(den) || !std::isfinite(den)) return false;
    row[0] = v.x / den;
    row[1] = v.y / den;
    row[2] = v.z / den;
    row[3] = 0.0;
    return true;
}

// Whether the centred second moments of two coordinates determine the fit
// of the third against them; noise2 the squared rounding noise of the
// centred coordinates summed over the points.
bool determined(double cvv, double cww, double cvw, double noise2) noexcept {
    const double scale = cvv * cww;
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    const double det = scale - cvw * cvw;
    return det > kMomentRound * kEps * scale && det > noise2 * (cvv + cww);
}

// A sum whose rounding errors are collected exactly (Neumaier's two-sum)
// and added back at the end: its error stays a few eps of the sum of the
// magnitudes, not n eps.
struct CompensatedSum {
    double s = 0.0;
    double c = 0.0;
    void add(double x) noexcept {
        const double t = s + x;
        c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
        s = t;
    }
    double value() const noexcept { return s + c; }
};

// Solves [cvv cvw; cvw cww] (a, b) = (cvu, cwu) with MAgauss. True when the
// solution is unique and finite.
bool solve2(double cvv, double cww, double cvw, double cvu, double cwu, double (&x)[2]) noexcept {
    StatusWord local = MASUCC;
    const int16_t n = 2;
    const int16_t m = 1;
    const double A[4] = {cvv, cvw, cvw, cww};
    const double b[2] = {cvu, cwu};
    double work[6];
    if (MAgauss(&local, &n, &m, A, b, x, work) == 0) return false;
    return std::isfinite(x[0]) && std::isfinite(x[1]);
}

// The centred least-squares fit u - mu = a (v - mv) + b (w - mw) over the
// points, coordinates picked by the member pointers. The normal equations
// square the conditioning of a thin point set, so the solution is refined
// on its own residuals (kRefineSteps fixed steps, then more while a
// correction is still above kRefineSettled of the solution, up to
// kMaxRefineSteps: a system just above the singularity test gains only a
// few bits a step), which brings a plane held by exact points back to the
// rounding of the points themselves.
constexpr int kRefineSteps = 2;
constexpr int kMaxRefineSteps = 40;
constexpr double kRefineSettled = 4.0 * kEps;

bool fit_centred(const Point3 *pts, int32_t count, const Point3 &mean, double Point3::*u, double Point3::*v,
                 double Point3::*w, double cvv, double cww, double cvw, double cvu, double cwu,
                 double (&x)[2]) noexcept {
    if (!solve2(cvv, cww, cvw, cvu, cwu, x)) return false;
    for (int step = 0; step < kMaxRefineSteps; ++step) {
        double rv = 0.0, rw = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const double dv = pts[i].*v - mean.*v;
            const double dw = pts[i].*w - mean.*w;
            const double r = (pts[i].*u - mean.*u) - x[0] * dv - x[1] * dw;
            rv += dv * r;
            rw += dw * r;
        }
        double dx[2] = {};
        if (!solve2(cvv, cww, cvw, rv, rw, dx)) break;
        x[0] += dx[0];
        x[1] += dx[1];
        const double size = std::fmax(std::fabs(x[0]), std::fabs(x[1]));
        const double change = std::fmax(std::fabs(dx[0]), std::fabs(dx[1]));
        if (step + 1 >= kRefineSteps && !(change > kRefineSettled * size)) break;
    }
    return std::isfinite(x[0]) && std::isfinite(x[1]);
}

bool unit(const Point3 &v, Point3 *u) noexcept {
    StatusWord local = MASUCC;
    return MAunitvc(&local, &v, u) != 0;
}

}  // namespace

extern "C" {

int16_t MAptplproj(StatusWord *st, const Point3 *pt, const PlaneRec *plane, Point3 *foot) {
    Frame f(st);
    double M[16];
    if (MAplpromx(f.word(), plane, M) == 0) return f.set(MAFAIL).exactly_success();
    const int32_t one = 1;
    (void)MAptsxform(f.word(), &one, M, pt, foot);
    return f.exactly_success();
}

int16_t MAptpl2dis(StatusWord *st, const Point3 *pt, const PlaneRec *plane, double *d2) {
    Frame f(st);
    Point3 foot{};
    if (MAptplproj(f.word(), pt, plane, &foot) == 0) return f.exactly_success();
    StatusWord local = MASUCC;
    (void)MA2pt2dis(&local, pt, &foot, d2);
    return f.exactly_success();
}

int16_t MAptpldis(StatusWord *st, const Point3 *pt, const PlaneRec *plane, double *d) {
    Frame f(st);
    double d2 = 0.0;
    if (MAptpl2dis(f.word(), pt, plane, &d2) == 0) return f.exactly_success();
    StatusWord local = MASUCC;
    *d = MAsqrt(&local, &d2);
    return f.exactly_success();
}

int16_t MApapromx(StatusWord *st, const Point3 *d, const PlaneRec *plane, double *M) {
    Frame f(st);
    const Point3 n = *plane->normal;
    const Point3 p = *plane->point;
    const Point3 dir = *d;

    StatusWord local = MASUCC;
    Point3 u = cross({1.0, 0.0, 0.0}, n);
    double len = 0.0;
    (void)MAlenvc(&local, &u, &len);
    if (len < kAxisMinLength) u = cross({1.0, 1.0, 0.0}, n);
    local = MASUCC;
    if (MAunitvc(&local, &u, &u) == 0) {
        identity(M);
        return f.set(local).own_flag(false);
    }
    Point3 v = cross(n, u);
    local = MASUCC;
    if (MAunitvc(&local, &v, &v) == 0) {
        identity(M);
        return f.set(local).own_flag(false);
    }

    const double q = dot(n, dir);
    if (is_exact_zero(q)) {
        // d is parallel to the plane: no projection along it exists. Off the
        // plane by rounding only, p + d shows a normal too short to tell.
        const Point3 pd{p.x + dir.x, p.y + dir.y, p.z + dir.z};
        double dist2 = 0.0;
        local = MASUCC;
        (void)MAptpl2dis(&local, &pd, plane, &dist2);
        identity(M);
        return f.set(is_exact_zero(dist2) ? MAINVALID : MAZDIV).own_flag(false);
    }

    double A[16] = {};
    if (!inverse_row(cross(v, dir), u, &A[0]) || !inverse_row(cross(u, dir), v, &A[4]) ||
        !inverse_row(cross(u, v), dir, &A[8])) {
        identity(M);
        return f.set(MAINVALID).own_flag(false);
    }
    A[15] = 1.0;
    const double B[16] = {u.x, v.x, 0.0, 0.0, u.y, v.y, 0.0, 0.0, u.z, v.z, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    double Tp[16];
    double Tm[16];
    const Point3 minus_p{-p.x, -p.y, -p.z};
    local = MASUCC;
    (void)MAtrlmx(&local, &p, Tp);
    (void)MAtrlmx(&local, &minus_p, Tm);
    double AT[16];
    double BAT[16];
    (void)MAmulmx(&local, &kFour, &kFour, &kFour, A, Tm, AT);
    (void)MAmulmx(&local, &kFour, &kFour, &kFour, B, AT, BAT);
    (void)MAmulmx(&local, &kFour, &kFour, &kFour, Tp, BAT, M);
    return f.own_flag(true);
}

int16_t MAlnplisect(StatusWord *st, const LineRec *line, const PlaneRec *plane, const double *tol, Point3 *pt,
                    double *t) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 w = sub(*plane->point, s);
    const Point3 d = sub(*line->end, s);
    const double num = dot(w, *plane->normal);
    const double den = dot(d, *plane->normal);
    StatusWord local = MASUCC;
    if (!is_exact_zero(den)) {
        const double tt = num / den;
        (void)MAptattparm(&local, &tt, line, pt);
        *t = tt;
        return f.success_or({MAPARALLEL});
    }
    double dist = 0.0;
    (void)MAptpldis(&local, &s, plane, &dist);
    if (*tol < dist) return f.set(MANOSOLN).success_or({MAPARALLEL});
    *t = 0.0;
    *pt = s;
    f.set(MAPARALLEL);
    return f.success_or({MAPARALLEL});
}

int16_t MAlnplproj(StatusWord *st, const LineRec *line, const PlaneRec *plane, Point3 *on_line, Point3 *on_plane,
                   double *t) {
    Frame f(st);
    const double exact = 0.0;
    StatusWord local = MASUCC;
    if (MAlnplisect(&local, line, plane, &exact, on_line, t) != 0) {
        *on_plane = *on_line;
        f.set(local);
        return f.own_flag(true);
    }
    const Point3 s = *line->start;
    if (MAptplproj(f.word(), &s, plane, on_plane) == 0) return f.own_flag(false);
    *on_line = s;
    *t = 0.0;
    f.set(MAPARALLEL);
    return f.own_flag(true);
}

int16_t MAlsplisect(StatusWord *st, const LineRec *seg, const PlaneRec *plane, const double *tol, Point3 *pt,
                    double *t) {
    Frame f(st);
    if (MAlnplisect(f.word(), seg, plane, tol, pt, t) == 0) return f.success_or({MAPARALLEL});
    if (std::isnan(*t)) return f.set(MANOSOLN).success_or({MAPARALLEL});
    const double tol2 = *tol * *tol;
    const Point3 *end = nullptr;
    double end_t = 0.0;
    if (*t < 0.0) {
        end = seg->start;
    } else if (*t > 1.0) {
        end = seg->end;
        end_t = 1.0;
    }
    if (end != nullptr) {
        const Point3 e = *end;
        double d2 = 0.0;
        StatusWord local = MASUCC;
        (void)MAptpl2dis(&local, &e, plane, &d2);
        if (!(tol2 > d2)) return f.set(MANOSOLN).success_or({MAPARALLEL});
        *pt = e;
        *t = end_t;
    }
    return f.success_or({MAPARALLEL});
}

int16_t MAlptols(StatusWord *st, const LineRec *seg, const Point3 *pt, BspCurve *curve) {
    Frame f(st);
    Point3 foot{};
    double t = 0.0;
    StatusWord local = MASUCC;
    (void)MAptlnproj(&local, pt, seg, &foot, &t);
    if (!(t >= 0.0 && t <= 1.0)) return f.set(MANOSOLN).exactly_success();
    const Point3 from = *pt;
    (void)MA2pttobc(f.word(), &from, &foot, curve);
    return f.exactly_success();
}

int16_t MAdetplane(StatusWord *st, const Point3 *first, const PointSeq *pts, const double *tol,
                   PlaneRec *plane) {
    Frame f(st);
    (void)tol;  // the kernel applies its own tolerances
    const int32_t count = pts->count;
    if (count < 1) return f.set(MAFAIL).own_flag(false);
    int32_t kind = 0;
    Point3 vec{};
    int32_t rc = 0;
    BSptlnplan(count, 0, first, nullptr, &kind, &vec, &rc);
    if (rc != 0) return f.set(MAFAIL).own_flag(false);
    bool planar = true;
    if (kind == kCollinear) {
        Point3 ortho{};
        int32_t rc2 = 0;
        BSorthovec(&rc2, &vec, &ortho);
        if (rc2 != 0) return f.set(MAFAIL).own_flag(false);
        vec = ortho;
    }
    if (kind == kCoincident || kind == kCollinear) {
        f.set(MAZDIV);
        planar = false;
    } else if (kind == kNonPlanar) {
        f.set(MANONPLANAR);
        planar = false;
    }
    const Point3 origin = *first;
    *plane->normal = vec;
    *plane->point = origin;
    return f.own_flag(planar);
}

int16_t MAlsqrpl(StatusWord *st, const Point3 *first, const PointSeq *pts, const double *tol, PlaneRec *plane) {
    Frame f(st);
    const int32_t count = pts->count;
    if (count < 3) return f.set(MAFAIL).success_bit();
    const double n = static_cast<double>(count);
    // The centroid, corrected by the mean of the first residuals, so that
    // a coordinate shared by all points is its own mean exactly.
    double sx = 0.0, sy = 0.0, sz = 0.0, big = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const Point3 &q = first[i];
        sx += q.x;
        sy += q.y;
        sz += q.z;
        big = std::fmax(big, std::fmax(std::fabs(q.x), std::fmax(std::fabs(q.y), std::fabs(q.z))));
    }
    Point3 mean{sx / n, sy / n, sz / n};
    double rx = 0.0, ry = 0.0, rz = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const Point3 q = sub(first[i], mean);
        rx += q.x;
        ry += q.y;
        rz += q.z;
    }
    mean = Point3{mean.x + rx / n, mean.y + ry / n, mean.z + rz / n};
    CompensatedSum sxx, syy, szz, sxy, sxz, syz;
    for (int32_t i = 0; i < count; ++i) {
        const Point3 q = sub(first[i], mean);
        sxx.add(q.x * q.x);
        syy.add(q.y * q.y);
        szz.add(q.z * q.z);
        sxy.add(q.x * q.y);
        sxz.add(q.x * q.z);
        syz.add(q.y * q.z);
    }
    const double cxx = sxx.value(), cyy = syy.value(), czz = szz.value();
    const double cxy = sxy.value(), cxz = sxz.value(), cyz = syz.value();
    const double noise = kCoordNoise * kEps * big;
    const double noise2 = n * noise * noise;
    double x[2] = {};
    Point3 normal{};
    Point3 origin{};
    bool solved = false;
    // z = a x + b y + c
    if (determined(cxx, cyy, cxy, noise2) &&
        fit_centred(first, count, mean, &Point3::z, &Point3::x, &Point3::y, cxx, cyy, cxy, cxz, cyz, x)) {
        solved = unit({x[0], x[1], -1.0}, &normal);
        origin = {0.0, 0.0, mean.z - x[0] * mean.x - x[1] * mean.y};
    }
    // x = a y + b z + c
    if (!solved && determined(cyy, czz, cyz, noise2) &&
        fit_centred(first, count, mean, &Point3::x, &Point3::y, &Point3::z, cyy, czz, cyz, cxy, cxz, x)) {
        solved = unit({-1.0, x[0], x[1]}, &normal);
        origin = {mean.x - x[0] * mean.y - x[1] * mean.z, 0.0, 0.0};
    }
    // y = a x + b z + c
    if (!solved && determined(cxx, czz, cxz, noise2) &&
        fit_centred(first, count, mean, &Point3::y, &Point3::x, &Point3::z, cxx, czz, cxz, cxy, cyz, x)) {
        solved = unit({x[0], -1.0, x[1]}, &normal);
        origin = {0.0, mean.y - x[0] * mean.x - x[1] * mean.z, 0.0};
    }
    if (!solved) {
        // Coincident points have no plane at all; any other set whose three
        // systems are singular is spread along a line.
        f.set(MANOSOLN);
        const double tol2 = *tol * *tol;
        const Point3 p0 = first[0];
        for (int32_t i = 1; i < count; ++i) {
            double d2 = 0.0;
            StatusWord local = MASUCC;
            (void)MA2pt2dis(&local, &first[i], &p0, &d2);
            if (d2 > tol2) {
                f.set(MAINVALID);
                break;
            }
        }
        return f.success_bit();
    }
    *plane->normal = normal;
    *plane->point = origin;
    return f.success_bit();
}

int16_t MAplfrpy(StatusWord *st, const PointSeq *pts, const double *tol, PlaneRec *plane) {
    Frame f(st);
    StatusWord local = MASUCC;
    if (MAdetplane(&local, pts->points, pts, tol, plane) != 0) return f.success_bit();
    local = MASUCC;
    if (MAlsqrpl(&local, pts->points, pts, tol, plane) == 0) {
        f.set(local == MAFAIL ? MAINVALID : local);
        return f.success_bit();
    }
    const double tol2 = *tol * *tol;
    for (int32_t i = 0; i < pts->count; ++i) {
        double d2 = 0.0;
        local = MASUCC;
        (void)MAptpl2dis(&local, &pts->points[i], plane, &d2);
        if (tol2 < d2) {
            f.set(MANONPLANAR);
            break;
        }
    }
    return f.success_bit();
}

int16_t MApllbrel(StatusWord *st, const PlaneRec *plane, const LocalBoxRec *box, const int16_t *mode,
                  int16_t *rel) {
    Frame f(st);
    *rel = 0;
    Point3 pts[10];
    PointSeq outline{0, pts};
    StatusWord local = MASUCC;
    if (MApyfrlb(&local, box, &outline) == 0) return f.set(MAFAIL).exactly_success();
    const double tol = kBoxPlaneTol;
    Point3 hit{};
    double t = 0.0;
    for (int r = 0; r < 9 && *rel == 0; ++r) {
        const LineRec seg{&pts[r], &pts[r + 1]};
        local = MASUCC;
        if (MAlnplisect(&local, &seg, plane, &tol, &hit, &t) != 0 && t >= 0.0 && t <= 1.0) *rel = 1;
    }
    for (int r = 0; r < 4 && *rel == 0; ++r) {
        const LineRec diag{&pts[r], &pts[r + 6]};
        local = MASUCC;
        if (MAlnplisect(&local, &diag, plane, &tol, &hit, &t) == 0) continue;
        if (*mode == kModeLine || (t >= 0.0 && t <= 1.0) || (*mode == kModeBelow && t <= 0.0) ||
            (*mode == kModeAbove && t >= 1.0)) {
            *rel = 1;
        }
    }
    return f.exactly_success();
}

int16_t MAptscentroid(StatusWord *st, const Point3 *pts, const int32_t *n, Point3 *c) {
    Frame f(st);
    const int32_t count = *n;
    if (count == 0) return f.set(MAZDIV).exactly_success();
    if (count < 0) return f.set(MABADARG).exactly_success();
    Point3 sum{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < count; ++i) {
        sum.x += pts[i].x;
        sum.y += pts[i].y;
        sum.z += pts[i].z;
    }
    const double dn = static_cast<double>(count);
    *c = {sum.x / dn, sum.y / dn, sum.z / dn};
    return f.exactly_success();
}

}  // extern "C"
