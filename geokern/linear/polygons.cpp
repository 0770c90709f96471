// Point sequences as polygons, line strings and point sets: containment in a
// planar polygon and in a placed box, coplanarity with a plane, polygon
// area, closest points and range boxes.
#include <algorithm>
#include <cmath>

#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::dist2_yzx;
using geokern::detail::dot_yzx;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::sub;
using geokern::detail::within;

// Values MAptinpg stores in *pos.
constexpr int16_t kInside = 1;
constexpr int16_t kOnBoundary = 0;
constexpr int16_t kOutside = -1;

// The polygon's vertices are mapped into the local frame in chunks of this
// many points; consecutive chunks share one point so that no edge is lost.
constexpr int32_t kChunk = 50;

constexpr int16_t kFour = 4;  // order of the placement matrices
constexpr int32_t kOne = 1;

// The relation of the points to the plane: 1 while every squared distance
// is within tol^2. Returns MAFAIL when a distance cannot be computed.
StatusWord points_in_plane(const Point3 *pts, int32_t count, const PlaneRec *plane, double tol,
                           int16_t *rel) noexcept {
    *rel = 1;
    const double tol2 = tol * tol;
    // Stops at the first point off the plane. An empty sequence leaves the relation at 1, and when
    // a distance fails the relation is still 1, so the returned status has to be checked first.
    for (int32_t i = 0; i < count; ++i) {
        StatusWord local = MASUCC;
        double d2 = 0.0;
        if (MAptpl2dis(&local, &pts[i], plane, &d2) == 0) return MAFAIL;
        // The negated test makes a NaN distance count as off the plane.
        if (!(d2 <= tol2)) {
            *rel = -1;
            break;
        }
    }
    return MASUCC;
}

// Crossings of the local ray x = 0, y >= 0 by the polygon's edges, with the
// rules for vertices on the ray: an edge ending on the ray counts, and the
// next edge, starting there, counts again only when the boundary turns back
// to the side it came from, so a crossing vertex counts once and a touching
// vertex twice. An edge lying on the ray's line leaves lastx alone, so the
// edge after it is judged against the side the boundary came from.
struct RayCount {
    // x of the last boundary point known to be off the ray's line; its sign is the side the
    // boundary came from.
    double lastx = 0.0;
    int64_t crossings = 0;

    void edge(const Point3 &a, const Point3 &b) noexcept {
        // An edge parallel to the ray has no single crossing, and the division below would be by
        // zero.
        if (b.x == a.x) {
            if (!is_exact_zero(a.x)) lastx = a.x;
            return;
        }
        // Parameter along the edge at which x becomes 0, and the height y there. The edge
        // (-2,1)-(2,3) gives s = 2/4 = 0.5 and y = 2, which is on the ray and counts.
        const double s = -a.x / (b.x - a.x);
        const double y = a.y + (b.y - a.y) * s;
        if (s > 1.0 || s < 0.0) {
            lastx = a.x;
        } else if (s == 1.0) {
            if (y >= 0.0) ++crossings;
            lastx = a.x;
        } else if (s == 0.0) {
            // The edge arriving at this vertex has already counted it. Coming from x = -1 and
            // leaving to x = 1 gives a negative product and no second count; going back to x = -1
            // gives a positive one, so the touch adds two and leaves the parity as it was.
            if (b.x * lastx > 0.0 && y >= 0.0) ++crossings;
        } else {
            if (y >= 0.0) ++crossings;
            lastx = b.x;
        }
    }
};

}  // namespace

extern "C" {

int16_t MApyinpl(StatusWord *st, const PointSeq *pts, const PlaneRec *plane, const double *tol, int16_t *rel) {
    Frame f(st);
    if (points_in_plane(pts->points, pts->count, plane, *tol, rel) != MASUCC) return f.set(MAFAIL).own_flag(false);
    return f.own_flag(true);
}

// Turns the box into its outline points and asks whether they are all within tol of the plane. The
// buffer has room for 10 points, and outline.count is read back after MApyfrlb has filled it.
int16_t MAlbinpl(StatusWord *st, const LocalBoxRec *box, const PlaneRec *plane, const double *tol, int16_t *rel) {
    Frame f(st);
    Point3 pts[10];
    PointSeq outline{0, pts};
    StatusWord local = MASUCC;
    if (MApyfrlb(&local, box, &outline) == 0) return f.set(MAFAIL).own_flag(false);
    if (points_in_plane(pts, outline.count, plane, *tol, rel) != MASUCC) return f.set(MAFAIL).own_flag(false);
    return f.own_flag(true);
}

// Counts how often a ray from pt crosses the polygon's edges in the polygon's plane; an odd count
// means inside. Cheaper or special answers come first: no poles, outside the pole box, no plane,
// near a vertex or an edge. Edges are taken between consecutive poles, so the last pole must
// repeat the first for the boundary to be closed.
int16_t MAptinpg(StatusWord *st, const Point3 *pt, const BspCurve *pg, const double *tol, int16_t *pos) {
    Frame f(st);
    const int32_t count = pg->pole_count;
    const Point3 *poles = pg->poles;
    const double tol2 = *tol * *tol;
    const Point3 q = *pt;
    if (count < 1) {
        *pos = kOutside;
        f.set(MADGNRT);
        return f.own_flag(true);
    }

    // Quick rejection against the pole box.
    StatusWord local = MASUCC;
    Point3 lo{};
    Point3 hi{};
    (void)MAcubepy(&local, pg, &lo, &hi);
    int16_t meets = 1;
    (void)MA2cuberel(&local, &q, &q, &lo, &hi, tol, &meets);
    // The box test is given tol as well, so that a point just outside the box can still be
    // reported as on the boundary.
    if (meets == 0) {
        *pos = kOutside;
        return f.own_flag(true);
    }

    // The polygon's plane; without one the vertices are a point or a line.
    PointSeq seq{count, pg->poles};
    Point3 plane_point{};
    Point3 normal{};
    PlaneRec plane{&plane_point, &normal};
    local = MASUCC;
    (void)MAdetplane(&local, poles, &seq, tol, &plane);
    // Without a plane there is no interior, so the answer is either on the boundary or outside,
    // decided by the distance to the line string.
    if (local == MAZDIV) {
        double d2 = 0.0;
        StatusWord l2 = MASUCC;
        (void)MAptpy2dis(&l2, &q, &seq, &d2);
        *pos = d2 <= tol2 ? kOnBoundary : kOutside;
        f.set(MADGNRT);
        return f.own_flag(true);
    }
    // A polygon that is not quite flat is still handled, using the plane that was found.
    if (local != MASUCC && local != MANONPLANAR) return f.set(MAFAIL).own_flag(false);

    // Local frame: origin at the query point, z along the normal.
    double R[16];
    double Rt[16];
    double W[16];
    local = MASUCC;
    if (MAzrotmx(&local, &normal, R) == 0) return f.set(MAFAIL).own_flag(false);
    (void)MAtrnmx(&local, &kFour, R, Rt);
    (void)MAwclsmx(&local, &q, Rt, W);

    // Settled before the frame is turned: a first vertex at the query point would sit at the local
    // origin, and no turn about z could move it off the ray's line.
    if (dist2_yzx(q, poles[0]) <= tol2) {
        *pos = kOnBoundary;
        return f.own_flag(true);
    }
    Point3 first{};
    if (MAptsxform(&local, &kOne, W, &poles[0], &first) == 0) return f.set(MAFAIL).own_flag(false);
    if (is_exact_zero(first.x)) {
        // Turn the frame a quarter about z so that the first vertex is off
        // the ray's line and the vertex rules start from a known side.
        const double quarter[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The product goes into a separate array because W is one of its factors. The turn maps
        // (x,y) to (-y,x), so a first vertex at (0,3) moves to (-3,0).
        double turned[16];
        (void)MAmulmx(&local, &kFour, &kFour, &kFour, quarter, W, turned);
        std::copy(turned, turned + 16, W);
    }

    RayCount ray;
    double last_z = first.z;
    const Point3 origin{0.0, 0.0, 0.0};
    Point3 buf[kChunk];
    // The step is one less than the chunk size, so the last point of a chunk is the first of the
    // next. With 120 poles the chunks start at 0, 49 and 98 and hold 50, 50 and 22 points, which
    // makes 49 + 49 + 21 = 119 edges.
    for (int32_t start = 0; start < count - 1; start += kChunk - 1) {
        const int32_t n = std::min(kChunk, count - start);
        if (MAptsxform(&local, &n, W, &poles[start], buf) == 0) return f.set(MAFAIL).own_flag(false);
        for (int32_t i = 0; i + 1 < n; ++i) {
            const Point3 &a = buf[i];
            const Point3 &b = buf[i + 1];
            last_z = a.z;
            const LineRec edge{&buf[i], &buf[i + 1]};
            double d2 = 0.0;
            StatusWord l2 = MASUCC;
            (void)MAptls2dis(&l2, &origin, &edge, &d2);
            // The edge test comes before the crossing count, so a point within tol of the boundary
            // gets the same answer whichever way rounding moves the crossing.
            if (d2 <= tol2) {
                *pos = kOnBoundary;
                return f.own_flag(true);
            }
            ray.edge(a, b);
        }
    }
    // An odd count merely says that the point lies inside when seen along the normal. The query
    // point is the local origin, so a vertex's z is its height from the polygon's plane, and that
    // must be within tol too.
    if (ray.crossings % 2 == 0) {
        *pos = kOutside;
    } else {
        *pos = std::fabs(last_z) <= *tol ? kInside : kOutside;
    }
    return f.own_flag(true);
}

// Maps pt into the box's own frame, where the faces are axis-parallel. The result is true for a
// point in the box grown by tol, and flag is 1 when it lies on a face. Since tol is applied in
// that frame, any scaling in xform scales it as well.
int16_t MAptinlb(StatusWord *st, const Point3 *pt, const LocalBoxRec *box, const double *tol, int16_t *flag) {
    Frame f(st);
    *flag = 0;
    double inv[16];
    StatusWord local = MASUCC;
    if (MAinvmx(&local, &kFour, box->xform, inv) == 0) return f.set(MAZDIV).own_flag(false);
    Point3 p{};
    local = MASUCC;
    if (MAptsxform(&local, &kOne, inv, pt, &p) == 0) return f.set(MAFAIL).own_flag(false);
    const double t = *tol;
    const Point3 &lo = box->low;
    const Point3 &hi = box->high;
    if (!(within(p.x, lo.x - t, hi.x + t) && within(p.y, lo.y - t, hi.y + t) && within(p.z, lo.z - t, hi.z + t))) {
        return f.own_flag(false);
    }
    // Distance to the nearest of the six face planes. It can stand for the faces themselves
    // because the point is already known to be within the grown box. For a box from 0 to 10 in
    // each axis and tol 0.1, (10.05,5,5) gives 0.05 and sets the flag, while (5,5,5) gives 5 and
    // does not.
    const double nearest = std::min({std::fabs(lo.x - p.x), std::fabs(lo.y - p.y), std::fabs(lo.z - p.z),
                                     std::fabs(hi.x - p.x), std::fabs(hi.y - p.y), std::fabs(hi.z - p.z)});
    if (nearest <= t) *flag = 1;
    return f.own_flag(true);
}

// Maps the vertices into a frame in the polygon's plane and sums the cross products of neighbours
// there. The last point is taken to repeat the first and is skipped. When the call fails, area
// stays 0.
int16_t MApyarea(StatusWord *st, const PointSeq *pg, double *area) {
    Frame f(st);
    *area = 0.0;
    const int32_t count = pg->count;
    // A closed polygon needs three distinct vertices and the repeat.
    if (count < 4) return f.set(MAINVALID).success_bit();
    const Point3 *p = pg->points;
    double M[16];
    bool framed = false;
    // The first three vertices may be collinear, so later ones are tried as the third point until
    // a frame can be built.
    for (int32_t k = 2; k <= count - 2 && !framed; ++k) {
        StatusWord local = MASUCC;
        framed = MA3protmx(&local, &p[0], &p[1], &p[k], M) != 0;
    }
    if (!framed) return f.set(MAINVALID).success_bit();
    // Fills the translation column with minus the rotated first vertex, so that vertex maps to the
    // origin. This keeps the products small for a polygon far from the world origin.
    M[3] = -(M[0] * p[0].x + M[1] * p[0].y + M[2] * p[0].z);
    M[7] = -(M[4] * p[0].x + M[5] * p[0].y + M[6] * p[0].z);
    M[11] = -(M[8] * p[0].x + M[9] * p[0].y + M[10] * p[0].z);

    StatusWord local = MASUCC;
    Point3 q01[2];
    const int32_t two = 2;
    if (MAptsxform(&local, &two, M, p, q01) == 0) return f.set(MAFAIL).success_bit();
    const Point3 q0 = q01[0];
    Point3 prev = q01[1];
    // Each term is twice the signed area of a triangle with the local origin. A square of side 2,
    // given as 5 points, adds 0 + 4 + 4 + 0 = 8, which halves to 4. The sign depends on the
    // direction of travel, hence the absolute value at the end.
    double sum = q0.x * prev.y - q0.y * prev.x;
    for (int32_t i = 2; i <= count - 2; ++i) {
        Point3 q{};
        if (MAptsxform(&local, &kOne, M, &p[i], &q) == 0) return f.set(MAFAIL).success_bit();
        sum += prev.x * q.y - prev.y * q.x;
        prev = q;
    }
    // Closes the polygon from the last distinct vertex back to the first.
    sum += prev.x * q0.y - prev.y * q0.x;
    *area = std::fabs(sum) * 0.5;
    return f.success_bit();
}

// Projects pt onto the segments in turn and keeps the nearest foot. The index is 1-based and names
// the segment, with seg_t the position on it. Empty input fails with the outputs untouched.
int16_t MAptpyproj(StatusWord *st, const Point3 *pt, const PointSeq *ls, Point3 *closest, double *seg_t,
                   int32_t *index) {
    Frame f(st);
    const int32_t count = ls->count;
    Point3 *p = ls->points;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    if (count == 1) {
        *closest = p[0];
        *seg_t = 0.0;
        *index = 1;
        f.set(MADGNRT);
        return f.own_flag(true);
    }
    // Copied because closest is written inside the loop and may share storage with pt.
    const Point3 q = *pt;
    double best = 0.0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const LineRec seg{&p[i], &p[i + 1]};
        Point3 foot{};
        double t = 0.0;
        if (MAptlsproj(f.word(), &q, &seg, &foot, &t) == 0) return f.own_flag(false);
        // A repeated point makes a zero-length segment and leaves MADGNRT in the word; that is no
        // concern for the line string as a whole.
        f.reset();
        const double d = dist2_yzx(q, foot);
        // Of equal distances the earlier segment wins, so a shared vertex is reported as t = 1 on
        // the segment that ends there. For (0,0,0), (4,0,0), (4,4,0) and pt (5,0,0) the answer is
        // index 1 with t = 1.
        if (i == 0 || best > d) {
            best = d;
            *closest = foot;
            *seg_t = t;
            *index = i + 1;
            // No later segment can be nearer than zero.
            if (is_exact_zero(d)) break;
        }
    }
    return f.own_flag(true);
}

// A single point works too, since MAptpyproj then returns that point. When the projection fails,
// d2 is not written.
int16_t MAptpy2dis(StatusWord *st, const Point3 *pt, const PointSeq *ls, double *d2) {
    Frame f(st);
    Point3 closest{};
    double t = 0.0;
    int32_t index = 0;
    if (MAptpyproj(f.word(), pt, ls, &closest, &t, &index) == 0) return f.own_flag(false);
    *d2 = dist2_yzx(*pt, closest);
    return f.own_flag(true);
}

int16_t MAlnpyproj(StatusWord *st, const LineRec *line, const PointSeq *ls, Point3 *on_line, Point3 *on_ls,
                   double *line_t, double *seg_t, int32_t *index) {
    Frame f(st);
    const int32_t count = ls->count;
    Point3 *p = ls->points;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    // A single point becomes a zero-length segment, which MAlnlsproj handles without a separate
    // branch here.
    const LineRec seg0{&p[0], count < 2 ? &p[0] : &p[1]};
    // The first segment writes directly to the outputs and sets the distance to beat; later ones
    // use local results, copied out when strictly nearer.
    if (MAlnlsproj(f.word(), line, &seg0, on_line, on_ls, line_t, seg_t) == 0) return f.own_flag(false);
    double best = dist2_yzx(*on_line, *on_ls);
    *index = 1;
    for (int32_t i = 1; i + 1 < count; ++i) {
        const LineRec seg{&p[i], &p[i + 1]};
        StatusWord local = MASUCC;
        Point3 a{};
        Point3 b{};
        double t = 0.0;
        double s = 0.0;
        if (MAlnlsproj(&local, line, &seg, &a, &b, &t, &s) == 0) {
            f.set(local);
            return f.own_flag(false);
        }
        const double d = dist2_yzx(a, b);
        if (best > d) {
            best = d;
            *on_line = a;
            *on_ls = b;
            *line_t = t;
            *seg_t = s;
            *index = i + 1;
            // The reported status belongs to the winning segment, so a parallel or degenerate one
            // that loses leaves no trace.
            f.set(local);
        }
    }
    return f.own_flag(true);
}

// Returns the first of the nearest points, with a 1-based index. Squared distances 1, 4, 1 give
// index 1 and MAMULTSOLN; 4, 4, 1 give index 3 without it.
int16_t MAptpsproj(StatusWord *st, const Point3 *pt, const PointSeq *ps, Point3 *nearest, int32_t *index) {
    Frame f(st);
    const int32_t count = ps->count;
    const Point3 *p = ps->points;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    const Point3 q = *pt;
    int32_t best_i = 0;
    double best = dist2_yzx(q, p[0]);
    for (int32_t i = 1; i < count; ++i) {
        const double d = dist2_yzx(q, p[i]);
        if (d == best) {
            f.set(MAMULTSOLN);
        } else if (d < best) {
            best = d;
            best_i = i;
            // A strictly nearer point makes the earlier tie irrelevant.
            f.reset();
        }
    }
    *nearest = p[best_i];
    *index = best_i + 1;
    return f.own_flag(true);
}

int16_t MAlnpsproj(StatusWord *st, const LineRec *line, const PointSeq *ps, Point3 *on_line, Point3 *nearest,
                   double *line_t, int32_t *index) {
    Frame f(st);
    const int32_t count = ps->count;
    const Point3 *p = ps->points;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    const Point3 s = *line->start;
    const Point3 d = sub(*line->end, s);
    const double len2 = dot_yzx(d, d);
    StatusWord local = MASUCC;
    // Without a direction the line is reduced to its start point. The search uses the local word,
    // so the caller gets MADGNRT here even when several points are equally near.
    if (!(len2 > 0.0)) {
        (void)MAptpsproj(&local, &s, ps, nearest, index);
        *line_t = 0.0;
        *on_line = s;
        f.set(MADGNRT);
        return f.own_flag(true);
    }
    int32_t best_i = 0;
    double best = 0.0;
    double best_t = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        Point3 foot{};
        double t = 0.0;
        (void)MAptlnproj(&local, &p[i], line, &foot, &t);
        const double dd = dist2_yzx(p[i], foot);
        if (i == 0) {
            best = dd;
            best_t = t;
        } else if (dd == best) {
            // Equal distance from the line is enough for a tie, even if the points lie far apart
            // along it or on opposite sides.
            f.set(MAMULTSOLN);
        } else if (dd < best) {
            best = dd;
            best_t = t;
            best_i = i;
            f.reset();
        }
    }
    // The point is copied and the foot recomputed from the kept parameter before any output is
    // stored, so the outputs may share storage with the inputs.
    const Point3 chosen = p[best_i];
    Point3 foot{};
    (void)MAptattparm(&local, &best_t, line, &foot);
    *nearest = chosen;
    *index = best_i + 1;
    *line_t = best_t;
    *on_line = foot;
    return f.own_flag(true);
}

int16_t MApyextents(StatusWord *st, const PointSeq *pts, Point3 *low, Point3 *high) {
    Frame f(st);
    const int32_t count = pts->count;
    const Point3 *p = pts->points;
    if (count < 1) return f.set(MAZDIV).own_flag(false);
    // Starting from the first point rather than from extreme values makes a single point give a
    // box of zero size.
    Point3 lo = p[0];
    Point3 hi = p[0];
    for (int32_t i = 1; i < count; ++i) {
        if (p[i].x < lo.x) lo.x = p[i].x;
        if (p[i].y < lo.y) lo.y = p[i].y;
        if (p[i].z < lo.z) lo.z = p[i].z;
        if (p[i].x > hi.x) hi.x = p[i].x;
        if (p[i].y > hi.y) hi.y = p[i].y;
        if (p[i].z > hi.z) hi.z = p[i].z;
    }
    *low = lo;
    *high = hi;
    return f.own_flag(true);
}

// Box of the poles, not of the curve itself; with positive weights the curve lies inside it,
// because a B-spline stays within the convex hull of its poles.
int16_t MAcubepy(StatusWord *st, const BspCurve *curve, Point3 *low, Point3 *high) {
    Frame f(st);
    const int32_t count = curve->pole_count;
    if (count <= 0) return f.set(MAZDIV).own_flag(false);
    const bool rational = curve->is_rational != 0;
    const Point3 *p = curve->poles;
    const double *w = curve->weights;
    // Rational poles are stored multiplied by their weight and have to be divided before
    // comparison: (6,4,2) with weight 2 is the point (3,2,1). The weights must be non-zero and are
    // not read for a non-rational curve.
    auto cartesian = [&](int32_t i) noexcept -> Point3 {
        if (!rational) return p[i];
        return {p[i].x / w[i], p[i].y / w[i], p[i].z / w[i]};
    };
    Point3 lo = cartesian(0);
    Point3 hi = lo;
    for (int32_t i = 1; i < count; ++i) {
        const Point3 c = cartesian(i);
        if (c.x < lo.x) lo.x = c.x;
        if (c.y < lo.y) lo.y = c.y;
        if (c.z < lo.z) lo.z = c.z;
        if (c.x > hi.x) hi.x = c.x;
        if (c.y > hi.y) hi.y = c.y;
        if (c.z > hi.z) hi.z = c.z;
    }
    *low = lo;
    *high = hi;
    return f.own_flag(true);
}

}  // extern "C"
