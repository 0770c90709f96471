// Range boxes against boxes and infinite lines (overlap, passage, clipping)
// and the outline of a placed box.
#include <algorithm>
#include <cmath>

#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::Frame;
using geokern::detail::along_guarded;
using geokern::detail::is_exact_zero;
using geokern::detail::sub;
using geokern::detail::within;

// The clipping routines accept a face crossing within the box widened by
// this fraction of its largest edge, so that a crossing computed with
// rounding still lies in the face it was computed for.
constexpr double kClipWidening = 1.0e-10;

// Every face crossing is kept, one per face plane: a line through an edge
// or a corner meets several faces at its entry (or exit) parameter, so a
// shorter list can fill up before the exit face is tried.
constexpr int kMaxCrossings = 6;

// The parameters at which the line crosses the face planes of [low, high]
// inside the widened box.
struct Crossings {
    double t[kMaxCrossings] = {};
    int n = 0;

    bool full() const noexcept { return n >= kMaxCrossings; }
    double min() const noexcept {
        double m = t[0];
        for (int i = 1; i < n; ++i) {
            if (t[i] < m) m = t[i];
        }
        return m;
    }
    double max() const noexcept {
        double m = t[0];
        for (int i = 1; i < n; ++i) {
            if (t[i] > m) m = t[i];
        }
        return m;
    }
};

struct ClipBox {
    Point3 lo;  // acceptance box
    Point3 hi;
};

ClipBox acceptance_box(const Point3 &low, const Point3 &high) noexcept {
    const Point3 e = sub(high, low);
    const double g = kClipWidening * std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
    return {{low.x - g, low.y - g, low.z - g}, {high.x + g, high.y + g, high.z + g}};
}

bool in_box(const Point3 &p, const ClipBox &b) noexcept {
    return within(p.x, b.lo.x, b.hi.x) && within(p.y, b.lo.y, b.hi.y) && within(p.z, b.lo.z, b.hi.z);
}

double coord(const Point3 &p, int k) noexcept { return k == 0 ? p.x : (k == 1 ? p.y : p.z); }

void try_face(Crossings &c, const Point3 &s, const Point3 &d, int k, double face, const ClipBox &b) noexcept {
    if (c.full()) return;
    const double t = (face - coord(s, k)) / coord(d, k);
    if (in_box(along_guarded(s, t, d), b)) c.t[c.n++] = t;
}

// Face crossings in the fixed order: the x faces, the y faces, the z faces,
// low before high.
Crossings collect_crossings(const Point3 &s, const Point3 &d, const Point3 &low, const Point3 &high) noexcept {
    const ClipBox b = acceptance_box(low, high);
    Crossings c;
    for (int k = 0; k < 3; ++k) {
        if (is_exact_zero(coord(d, k))) continue;
        try_face(c, s, d, k, coord(low, k), b);
        try_face(c, s, d, k, coord(high, k), b);
    }
    return c;
}

void write_segment(LineRec *clip, const Point3 &s, const Point3 &d, double t0, double t1) noexcept {
    const Point3 a = along_guarded(s, t0, d);
    const Point3 e = along_guarded(s, t1, d);
    *clip->start = a;
    *clip->end = e;
}

}  // namespace

extern "C" {

int16_t MA2cuberel(StatusWord *st, const Point3 *low_a, const Point3 *high_a, const Point3 *low_b,
                   const Point3 *high_b, const double *tol, int16_t *rel) {
    Frame f(st);
    const double h = *tol / 2.0;
    const bool apart = low_b->x - h > high_a->x + h || low_b->y - h > high_a->y + h ||
                       high_a->z + h < low_b->z - h || low_a->x - h > high_b->x + h ||
                       low_a->y - h > high_b->y + h || low_a->z - h > high_b->z + h;
    *rel = apart ? 0 : 1;
    return f.own_flag(true);
}

int16_t MAlncuberel(StatusWord *st, const LineRec *line, const Point3 *low, const Point3 *high,
                    const double *tol, int16_t *rel) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 d = sub(*line->end, s);
    const double g = *tol;
    const Point3 gl{low->x - g, low->y - g, low->z - g};
    const Point3 gh{high->x + g, high->y + g, high->z + g};
    *rel = -1;
    for (int k = 0; k < 3; ++k) {
        const double dk = coord(d, k);
        if (is_exact_zero(dk)) continue;
        const int k1 = (k + 1) % 3;
        const int k2 = (k + 2) % 3;
        const double faces[2] = {coord(gl, k), coord(gh, k)};
        for (double face : faces) {
            const Point3 p = along_guarded(s, (face - coord(s, k)) / dk, d);
            if (within(coord(p, k1), coord(gl, k1), coord(gh, k1)) &&
                within(coord(p, k2), coord(gl, k2), coord(gh, k2))) {
                *rel = 1;
                return f.own_flag(true);
            }
        }
    }
    return f.own_flag(true);
}

int16_t MAlncbclip(StatusWord *st, const LineRec *line, const Point3 *low, const Point3 *high, LineRec *clip) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 d = sub(*line->end, s);
    if (is_exact_zero(d)) return f.set(MAZDIV).exactly_success();
    const Crossings c = collect_crossings(s, d, *low, *high);
    if (c.n == 0) return f.set(MANOSOLN).exactly_success();
    write_segment(clip, s, d, c.min(), c.max());
    return f.exactly_success();
}

int16_t MAtlncbclip(StatusWord *st, const LineRec *line, const Point3 *low, const Point3 *high, double *t_entry,
                    double *t_exit, LineRec *clip) {
    Frame f(st);
    const Point3 s = *line->start;
    const Point3 e = *line->end;
    const Point3 d = sub(e, s);
    if (is_exact_zero(d)) {
        if (!in_box(s, acceptance_box(*low, *high))) return f.set(MANOSOLN).success_or({MADGNRT});
        *t_entry = 0.0;
        *t_exit = 0.0;
        *clip->start = s;
        *clip->end = e;
        f.set(MADGNRT);
        return f.success_or({MADGNRT});
    }
    const Crossings c = collect_crossings(s, d, *low, *high);
    if (c.n == 0) return f.set(MANOSOLN).success_or({MADGNRT});
    const double t0 = c.min();
    const double t1 = c.max();
    write_segment(clip, s, d, t0, t1);
    *t_entry = t0;
    *t_exit = t1;
    return f.success_or({MADGNRT});
}

int16_t MApyfrlb(StatusWord *st, const LocalBoxRec *box, PointSeq *outline) {
    Frame f(st);
    constexpr int32_t kOutlinePoints = 10;
    const double x0 = box->low.x, y0 = box->low.y, z0 = box->low.z;
    const double x1 = box->high.x, y1 = box->high.y, z1 = box->high.z;
    const Point3 local[kOutlinePoints] = {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0},
                                          {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}};
    Point3 *out = outline->points;
    for (int32_t i = 0; i < kOutlinePoints; ++i) out[i] = local[i];
    outline->count = kOutlinePoints;
    // A corner at infinity leaves a local point in the outline; that is no
    // outline the caller can use, so it is reported as a failure.
    if (MAptsxform(f.word(), &kOutlinePoints, box->xform, out, out) == 0) f.set(MAFAIL);
    return f.not_mafail();
}

}  // extern "C"
