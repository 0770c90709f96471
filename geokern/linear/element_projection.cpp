// Projections between linear elements: a point or an infinite line against
// a bounded planar face (a closed polygon) and against a placed box taken
// as its six faces.
#include <cmath>
#include <cstdint>
#include <limits>

#include "geokern/linalg.h"
#include "geokern/linear.h"

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::dist2;
using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::same_point;

// Plane fit and containment of a point's foot in a face: the foot lies in
// the face's plane by construction, so only rounding separates them.
constexpr double kPointFaceTol = 1.0e-15;
// Far from the origin that rounding exceeds 1e-15: a foot computed at
// coordinates of size X is off the plane (and the containment test's own
// frame off its point) by some units of eps X. The tolerance is then this
// many units, or an interior foot would count as outside the face.
constexpr double kPointFaceUlps = 64.0;
// Plane fit, crossing and containment for a line against a face.
constexpr double kLineFaceTol = 5.0e-5;
// Squared distance at which a point on the line touches the face, and the
// margin within which two squared distances of edge ends count as equal.
constexpr double kCoincident2 = 1.0e-15;

constexpr int16_t kOutside = -1;
constexpr int32_t kOne = 1;

// The ten corners of a box in local coordinates: the bottom rectangle
// (x0,y0), (x1,y0), (x1,y1), (x0,y1), closed, at z0, then the same at z1.
constexpr int kCorners = 10;
constexpr int kBottomCorners = 5;
constexpr int kFaces = 6;
constexpr int kFacePoints = 5;
// The six faces as closed corner sequences: bottom, top, side y0, side y1,
// side x1, side x0. Opposite faces follow each other and share a normal.
constexpr int kFaceCorners[kFaces][kFacePoints] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {0, 1, 6, 5, 0},
                                                   {3, 2, 7, 8, 3}, {1, 2, 7, 6, 1}, {0, 3, 8, 5, 0}};
// Faces before which the shared normal is cleared, to be fitted afresh.
constexpr bool kFitsNormal[kFaces] = {true, false, true, false, true, false};

// The kernel's tolerances A (lengths below it count as zero) and B (its
// second distance tolerance), read at every call.
double tolerance_a() noexcept { return BSgetpars()->zero_length; }
double tolerance_b() noexcept { return BSgetpars()->dist_tol2; }

// The face's plane: the first point with the caller's normal (as a unit
// vector), or for a zero normal the plane MAplfrpy fits with `tol`, whose
// normal is written back. False when there is no plane.
bool face_plane(const PointSeq *face, Point3 *normal, double tol, Point3 &origin, Point3 &unit) noexcept {
    if (face->count < 1) return false;
    StatusWord local = MASUCC;
    if (is_exact_zero(*normal)) {
        PlaneRec fitted{&origin, &unit};
        if (MAplfrpy(&local, face, &tol, &fitted) == 0) return false;
        *normal = unit;
        return true;
    }
    origin = face->points[0];
    return MAunitvc(&local, normal, &unit) != 0;
}

// 1e-15, or the rounding of the largest coordinate of the point and the
// face where that is larger.
double point_face_tolerance(const Point3 &p, const PointSeq *face) noexcept {
    double big = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
    for (int32_t i = 0; i < face->count; ++i) {
        const Point3 &q = face->points[i];
        big = std::fmax(big, std::fmax(std::fabs(q.x), std::fmax(std::fabs(q.y), std::fabs(q.z))));
    }
    return std::fmax(kPointFaceTol, kPointFaceUlps * std::numeric_limits<double>::epsilon() * big);
}

// The face polygon as the order-2 curve MAptinpg reads (poles only).
BspCurve polygon_curve(const PointSeq *face) noexcept {
    BspCurve pg{};
    pg.order = 2;
    pg.pole_count = face->count;
    pg.poles = face->points;
    return pg;
}

// The ten corners of the box (the bottom five for `bottom_only`) mapped to
// world coordinates. False when the placement sends one to infinity.
bool box_corners(const LocalBoxRec *box, bool bottom_only, Point3 (&world)[kCorners]) noexcept {
    const double x0 = box->low.x, y0 = box->low.y, z0 = box->low.z;
    const double x1 = box->high.x, y1 = box->high.y, z1 = box->high.z;
    const Point3 local[kCorners] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}};
    const int32_t n = bottom_only ? kBottomCorners : kCorners;
    StatusWord st = MASUCC;
    return MAptsxform(&st, &n, box->xform, local, world) != 0;
}

void face_polygon(const Point3 (&world)[kCorners], int face, Point3 (&poly)[kFacePoints]) noexcept {
    for (int i = 0; i < kFacePoints; ++i) poly[i] = world[kFaceCorners[face][i]];
}

// One candidate answer of the line-and-face search.
struct LineAnswer {
    Point3 on_line{};
    Point3 on_face{};
    double t = 0.0;
    double s = 0.0;
    StatusWord code = MASUCC;
};

}  // namespace

extern "C" {

int16_t MAptbplproj(StatusWord *st, const Point3 *pt, const PointSeq *face, Point3 *normal, Point3 *closest) {
    Frame f(st);
    const Point3 p = *pt;
    const double tol = point_face_tolerance(p, face);
    Point3 origin{};
    Point3 unit{};
    if (!face_plane(face, normal, tol, origin, unit)) return f.set(MAFAIL).success_bit();
    const PlaneRec plane{&origin, &unit};
    StatusWord local = MASUCC;
    Point3 foot{};
    if (MAptplproj(&local, &p, &plane, &foot) == 0) return f.set(MAFAIL).success_bit();
    const BspCurve pg = polygon_curve(face);
    int16_t pos = kOutside;
    local = MASUCC;
    if (MAptinpg(&local, &foot, &pg, &tol, &pos) == 0) return f.set(MAFAIL).success_bit();
    if (pos != kOutside) {
        *closest = foot;
        return f.success_bit();
    }
    double seg_t = 0.0;
    int32_t index = 0;
    local = MASUCC;
    if (MAptpyproj(&local, &p, face, closest, &seg_t, &index) == 0) return f.set(MAFAIL).success_bit();
    return f.success_bit();
}

int16_t MAlnbplproj(StatusWord *st, const LineRec *line, const PointSeq *face, Point3 *normal, Point3 *on_line,
                    Point3 *on_face, double *t, int16_t *hit) {
    Frame f(st);
    *hit = 0;
    Point3 origin{};
    Point3 unit{};
    if (!face_plane(face, normal, kLineFaceTol, origin, unit)) return f.set(MAFAIL).success_bit();
    const PlaneRec plane{&origin, &unit};
    const BspCurve pg = polygon_curve(face);
    const Point3 start = *line->start;
    StatusWord local = MASUCC;

    if (same_point(start, *line->end)) {
        Point3 foot{};
        if (MAptplproj(&local, &start, &plane, &foot) == 0) return f.set(MAFAIL).success_bit();
        int16_t pos = kOutside;
        local = MASUCC;
        if (MAptinpg(&local, &foot, &pg, &kLineFaceTol, &pos) == 0) return f.set(MAFAIL).success_bit();
        if (pos == kOutside) {
            double seg_t = 0.0;
            int32_t index = 0;
            local = MASUCC;
            if (MAptpyproj(&local, &start, face, on_face, &seg_t, &index) == 0) return f.set(MAFAIL).success_bit();
            *on_line = start;
            *t = 0.0;
            return f.success_bit();
        }
        *on_line = start;
        *on_face = foot;
        if (dist2(start, foot) <= kCoincident2) *hit = 1;
        *t = 0.0;
        return f.set(MADGNRT).success_bit();
    }

    Point3 cross_pt{};
    double cross_t = 0.0;
    local = MASUCC;
    (void)MAlnplisect(&local, line, &plane, &kLineFaceTol, &cross_pt, &cross_t);
    if (local == MASUCC) {
        int16_t pos = kOutside;
        local = MASUCC;
        if (MAptinpg(&local, &cross_pt, &pg, &kLineFaceTol, &pos) == 0) return f.set(MAFAIL).success_bit();
        if (pos != kOutside) {
            *on_line = cross_pt;
            *on_face = cross_pt;
            *t = cross_t;
            *hit = 1;
            return f.success_bit();
        }
        double seg_t = 0.0;
        int32_t index = 0;
        local = MASUCC;
        if (MAlnpyproj(&local, line, face, on_line, on_face, t, &seg_t, &index) == 0) {
            return f.set(MAFAIL).success_bit();
        }
        return f.success_bit();
    }

    // The line is parallel to the plane. Every edge is a candidate; the
    // nearest wins, the earlier on a tie. The line has many closest points
    // when an edge runs parallel to it, when its closest point on an edge
    // lies inside the edge (the line passes over the face), or when more
    // than two edge ends (one vertex counts twice) share the least distance.
    const int32_t count = face->count;
    if (count < 2) return f.set(MAFAIL).success_bit();
    LineAnswer slot[2];
    int best = 0;
    double best_d = 0.0;
    int32_t vertex_hits = 0;
    bool parallel = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int free_slot = 1 - best;
        LineAnswer &a = slot[free_slot];
        const LineRec edge{&face->points[i], &face->points[i + 1]};
        local = MASUCC;
        if (MAlnlsproj(&local, line, &edge, &a.on_line, &a.on_face, &a.t, &a.s) == 0) {
            return f.set(MAFAIL).success_bit();
        }
        if (local == MAPARALLEL || (a.s > 0.0 && a.s < 1.0)) parallel = true;
        const double d = dist2(a.on_line, a.on_face);
        if (i == 0 || best_d >= d) {
            if (i == 0 || best_d > d) best = free_slot;
            if (i > 0 && best_d - d > kCoincident2) vertex_hits = 0;
            best_d = d;
            if (a.s == 0.0 || a.s == 1.0) ++vertex_hits;
        }
    }
    const LineAnswer &b = slot[best];
    *on_line = b.on_line;
    *on_face = b.on_face;
    *t = b.t;
    // The line lies on the face where it meets the boundary.
    if (best_d <= kCoincident2) *hit = 1;
    if (parallel || vertex_hits > 2) f.set(MAPARALLEL);
    return f.success_bit();
}

int16_t MAptlbproj(StatusWord *st, const Point3 *pt, const LocalBoxRec *box, Point3 *closest) {
    Frame f(st);
    const Point3 p = *pt;
    StatusWord local = MASUCC;
    if (same_point(box->low, box->high)) {
        if (MAptsxform(&local, &kOne, box->xform, &box->low, closest) == 0) return f.set(MAFAIL).success_bit();
        return f.set(MADGNRT).success_bit();
    }
    Point3 world[kCorners];
    if (!box_corners(box, false, world)) return f.set(MAFAIL).success_bit();

    Point3 normal{};
    bool found = false;
    double best_d = 0.0;
    Point3 best{};
    for (int face = 0; face < kFaces; ++face) {
        if (kFitsNormal[face]) normal = {0.0, 0.0, 0.0};
        Point3 poly[kFacePoints];
        face_polygon(world, face, poly);
        const PointSeq seq{kFacePoints, poly};
        Point3 q{};
        local = MASUCC;
        if (MAptbplproj(&local, &p, &seq, &normal, &q) == 0) continue;
        const double d = dist2(p, q);
        if (!found) {
            found = true;
            best = q;
            best_d = d;
        } else if (d < best_d) {
            best = q;
            best_d = d;
            f.reset();
        } else if (d == best_d && !same_point(q, best)) {
            f.set(MAMULTSOLN);
        }
    }
    if (!found) return f.set(MAFAIL).success_bit();
    *closest = best;
    return f.success_bit();
}

int16_t MAlnlbproj(StatusWord *st, const LineRec *line, const LocalBoxRec *box, Point3 *on_line, Point3 *on_box,
                   double *t) {
    Frame f(st);
    const double tol_a = tolerance_a();
    const double tol_b = tolerance_b();
    const Point3 start = *line->start;
    const double line2 = dist2(start, *line->end);
    const Point3 &lo = box->low;
    const Point3 &hi = box->high;
    const double diag2 = dist2(lo, hi);
    StatusWord local = MASUCC;

    if (std::fabs(line2) < tol_b) {
        if (MAptlbproj(f.word(), &start, box, on_box) == 0) return f.set(MAFAIL).success_bit();
        *on_line = start;
        *t = 0.0;
        if (f.succeeded()) f.set(MADGNRT);
        return f.success_bit();
    }
    if (std::fabs(diag2) < tol_a) {
        if (MAptsxform(&local, &kOne, box->xform, &lo, on_box) == 0) return f.set(MAFAIL).success_bit();
        local = MASUCC;
        if (MAptlnproj(&local, on_box, line, on_line, t) == 0) return f.set(MAFAIL).success_bit();
        return f.set(MADGNRT).success_bit();
    }
    const bool thin_x = std::fabs(lo.x - hi.x) < tol_a;
    const bool thin_y = std::fabs(lo.y - hi.y) < tol_a;
    const bool thin_z = std::fabs(lo.z - hi.z) < tol_a;
    if (static_cast<int>(thin_x) + static_cast<int>(thin_y) + static_cast<int>(thin_z) >= 2) {
        // The box is a segment: its two mapped corners bound it.
        Point3 ends[2] = {lo, hi};
        const int32_t two = 2;
        if (MAptsxform(&local, &two, box->xform, ends, ends) == 0) return f.set(MAFAIL).success_bit();
        const LineRec seg{&ends[0], &ends[1]};
        double s = 0.0;
        local = MASUCC;
        if (MAlnlsproj(&local, line, &seg, on_line, on_box, t, &s) == 0) {
            f.set(local);
        }
        return f.success_bit();
    }

    const bool flat = lo.z == hi.z;
    Point3 world[kCorners];
    if (!box_corners(box, flat, world)) return f.set(MAFAIL).success_bit();
    const int faces = flat ? 1 : kFaces;
    Point3 normal{};
    bool found = false;
    LineAnswer sel;
    double best_d = 0.0;
    for (int face = 0; face < faces; ++face) {
        if (kFitsNormal[face]) normal = {0.0, 0.0, 0.0};
        Point3 poly[kFacePoints];
        face_polygon(world, face, poly);
        const PointSeq seq{kFacePoints, poly};
        LineAnswer a;
        int16_t hit = 0;
        if (MAlnbplproj(&a.code, line, &seq, &normal, &a.on_line, &a.on_face, &a.t, &hit) == 0) continue;
        const double d = dist2(a.on_line, a.on_face);
        if (!found) {
            found = true;
            sel = a;
            best_d = d;
        } else if (d < best_d) {
            sel = a;
            best_d = d;
            f.set(a.code);
        } else if (std::fabs(best_d - d) < tol_b && f.succeeded()) {
            if (a.code == MASUCC) {
                if (dist2(a.on_line, sel.on_line) >= tol_b || dist2(a.on_face, sel.on_face) >= tol_b) {
                    f.set(MAMULTSOLN);
                }
            } else {
                sel = a;
                f.set(a.code);
            }
        }
    }
    if (!found) return f.set(MAFAIL).success_bit();
    *on_line = sel.on_line;
    *on_box = sel.on_face;
    *t = sel.t;
    return f.success_bit();
}

int16_t MAlnlb2dis(StatusWord *st, const LineRec *line, const LocalBoxRec *box, double *d2) {
    Frame f(st);
    Point3 on_line{};
    Point3 on_box{};
    double t = 0.0;
    StatusWord local = MASUCC;
    if (MAlnlbproj(&local, line, box, &on_line, &on_box, &t) == 0) return f.set(MAFAIL).own_flag(false);
    *d2 = dist2(on_line, on_box);
    return f.own_flag(true);
}

}  // extern "C"
