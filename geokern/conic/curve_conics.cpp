// B-spline curves to conics: the ellipse, circle or arc that a rational
// quadratic curve traces, recognised by the kernel's conic analysis and
// rebuilt as a conic record with its frame and angles.
#include <cmath>
#include <cstdint>

#include "frame/frame.hpp"
#include "frame/numeric.hpp"
#include "geokern/bspline.h"
#include "geokern/conic.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "splinecore/splinecore.h"

namespace {

using geokern::detail::Frame;
using geokern::detail::is_exact_zero;
using geokern::detail::kTwoPi;

// Control-polygon length times this is the distance tolerance the conic
// analysis of a small curve works to (the kernel's own suits large models).
constexpr double kRelDistTol = 1e-8;
// Tolerances below this are not worth setting: they would sit at the
// rounding level of coordinates of order 1.
constexpr double kMinDistTol = 1e-14;
// The arc routine works to a thousandth of the first control leg ...
constexpr double kArcLegFraction = 1.0 / 1000.0;
// ... unless that is below this floor.
constexpr double kMinArcDistTol = 1e-12;
// Planarity tolerance handed to the plane fit of the poles: the double next
// above 1e-14.
constexpr double kPlaneTol = 1.0000000000000002e-14;
// A start angle this close to a whole turn is the angle 0.
constexpr double kFullTurnSnap = 1e-10;
// The middle point farther than this (squared) from the end of a curve of
// zero sweep shows a closed curve: the full conic.
constexpr double kClosedMid2 = 1e-15;
// End angles closer than this are the same angle: the ends of a closed curve
// that differ by rounding, a hair to either side of each other. (A true arc
// this short has control points within the kernel's tolerance of a line and
// is a degenerate conic, so it never gets here.)
constexpr double kClosedSweep = 1e-10;

const int16_t kDim4 = 4;

void set_identity(double *m) {
    StatusWord ps;
    (void)MAidmx(&ps, m);
}

// Divides (mult = false) or multiplies (mult = true) every pole of a rational
// curve by its weight in place.
void weigh_poles(BspCurve *curve, bool mult) {
    if (curve->is_rational == 0 || curve->weights == nullptr) return;
    for (int32_t i = 0; i < curve->pole_count; ++i) {
        const double w = curve->weights[i];
        if (is_exact_zero(w)) continue;
        Point3 &p = curve->poles[i];
        if (mult) {
            p = {p.x * w, p.y * w, p.z * w};
        } else {
            p = {p.x / w, p.y / w, p.z / w};
        }
    }
}

// Lowers the kernel's distance tolerance for the length of one call and puts
// the saved value back when it ends, on every path.
class DistTolScope {
public:
    DistTolScope() : saved_(BSgetpars()->dist_tol) {}
    ~DistTolScope() {
        if (lowered_) restore();
    }
    DistTolScope(const DistTolScope &) = delete;
    DistTolScope &operator=(const DistTolScope &) = delete;

    double saved() const { return saved_; }
    bool lowered() const { return lowered_; }
    // Sets the tolerance to t; false when the kernel refuses it.
    bool lower(double t) {
        int32_t rc = BSSUCC;
        BSchgdeppar(t, &rc);
        if (rc != BSSUCC) return false;
        lowered_ = true;
        return true;
    }
    // Puts the saved value back; false when the kernel refuses.
    bool restore() {
        int32_t rc = BSSUCC;
        BSchgdeppar(saved_, &rc);
        lowered_ = false;
        return rc == BSSUCC;
    }

private:
    double saved_;
    bool lowered_ = false;
};

// The frame of a recognised ellipse or circle: local x towards the axis end
// `axis_end`, local z the normal of the poles' plane turned to follow the
// curve from its first pole to its second.
bool build_orientation(BspCurve *curve, const Point3 &centre, const Point3 &axis_end, double *orientation) {
    StatusWord ps;
    Point3 xd;
    (void)MAsubvc(&ps, &axis_end, &centre, &xd);
    Point3 x;
    if (MAunitvc(&ps, &xd, &x) == 0) return false;
    if (curve->pole_count < 2) return false;

    weigh_poles(curve, false);
    Point3 plane_point{0.0, 0.0, 0.0};
    Point3 normal{0.0, 0.0, 0.0};
    PlaneRec plane{&plane_point, &normal};
    const PointSeq pts{curve->pole_count, curve->poles};
    (void)MAdetplane(&ps, curve->poles, &pts, &kPlaneTol, &plane);
    Point3 r0;
    Point3 r1;
    (void)MAsubvc(&ps, &curve->poles[0], &centre, &r0);
    (void)MAsubvc(&ps, &curve->poles[1], &centre, &r1);
    Point3 n0{0.0, 0.0, 0.0};
    int32_t rc = BSSUCC;
    const int16_t crossed = BScrossp(&rc, &r0, &r1, &n0);
    weigh_poles(curve, true);
    if (crossed == 0) return false;

    double turn = 0.0;
    (void)MAdotvc(&ps, &normal, &n0, &turn);
    if (turn < 0.0) normal = {-normal.x, -normal.y, -normal.z};
    Point3 y;
    (void)MAcrossvc(&ps, &normal, &x, &y);
    Point3 ypt;
    (void)MAaddvc(&ps, &centre, &y, &ypt);
    Matrix4 w2l;
    if (MA3protmx(&ps, &centre, &axis_end, &ypt, w2l) == 0) return false;
    (void)MAtrnmx(&ps, &kDim4, w2l, orientation);
    return true;
}

}  // namespace

extern "C" {

// The whole ellipse or circle of a rational quadratic curve: centre, semi-axes
// and frame. The kernel analysis runs with its distance tolerance lowered to
// 1e-8 of the control polygon's length for small curves.
int16_t MAbctoel(StatusWord *st, BspCurve *curve, ConicRec *ellipse) {
    Frame f(st);
    bool ok = true;
    DistTolScope tol;
    const double zero_len = BSgetpars()->zero_length;

    double length = 0.0;
    int32_t rc = BSSUCC;
    BScumdist(&rc, &curve->pole_count, curve->poles, curve->is_rational != 0 ? curve->weights : nullptr, &length);
    const double t = rc == BSSUCC ? length * kRelDistTol : 0.0;
    if (t < tol.saved() && t > kMinDistTol && !tol.lower(t)) {
        f.set(MAFAIL);
        ok = false;
    }

    if (ok) {
        int32_t kind = 0;
        Point3 normal;
        Point3 axis_dir;
        Point3 axis_end;
        Point3 axis_end_again{0.0, 0.0, 0.0};
        Point3 minor_end;
        Point3 start;
        rc = BSSUCC;
        BSconicprp(curve, &kind, &ellipse->centre, &ellipse->semi_axis1, &ellipse->semi_axis2, &normal, &axis_dir,
                   &axis_end, &axis_end_again, &minor_end, &start, &rc);
        Point3 A = axis_end_again;
        if (rc != BSSUCC) {
            f.set(MAFAIL);
            ok = false;
        } else if (kind == BSCONIC_CIRCLE) {
            ellipse->semi_axis2 = ellipse->semi_axis1;
            A = curve->poles[0];
            if (curve->is_rational != 0 && curve->weights != nullptr && !is_exact_zero(curve->weights[0])) {
                const double w = curve->weights[0];
                A = {A.x / w, A.y / w, A.z / w};
            }
            if (ellipse->semi_axis1 < zero_len) {
                set_identity(ellipse->orientation);
                f.set(MADGNRT);
            }
        } else if (kind == BSCONIC_ELLIPSE) {
            if (ellipse->semi_axis1 < zero_len && ellipse->semi_axis2 < zero_len) {
                set_identity(ellipse->orientation);
                f.set(MADGNRT);
            } else if (ellipse->semi_axis2 < zero_len) {
                // A segment: local x along it, so that the record's points
                // centre + semi_axis1 cos t x lie on the segment.
                StatusWord ps;
                Point3 v;
                (void)MAsubvc(&ps, &A, &ellipse->centre, &v);
                Matrix4 m;
                if (MAxrotmx(&ps, &v, m) != 0) {
                    (void)MAtrnmx(&ps, &kDim4, m, ellipse->orientation);
                } else {
                    set_identity(ellipse->orientation);
                }
                f.set(MADGNRT);
            }
        }
        if (ok && f.succeeded() && !build_orientation(curve, ellipse->centre, A, ellipse->orientation)) {
            f.set(MAFAIL);
            ok = false;
        }
    }

    if (tol.lowered() && !tol.restore()) {
        f.set(MAFAIL);
        ok = false;
    }
    return f.own_flag(ok);
}

// The arc of a rational quadratic curve: the ellipse of MAbctoel, the start
// and end angles of the curve's end points and the sweep between them, run
// in the curve's own direction (the midpoint decides; the frame's y and z
// are flipped when the record would trace the other way round).
int16_t MAbctoar(StatusWord *st, BspCurve *curve, ConicRec *arc) {
    Frame f(st);
    f.set(MAFAIL);
    bool ok = false;
    DistTolScope tol;

    double t = 0.0;
    if (curve->pole_count >= 2) {
        int32_t rc = BSSUCC;
        const double leg = curve->is_rational != 0 && curve->weights != nullptr
                               ? BSdistwpwp(&rc, &curve->poles[0], &curve->weights[0], &curve->poles[1],
                                            &curve->weights[1])
                               : BSdistptpt(&rc, &curve->poles[0], &curve->poles[1]);
        t = rc == BSSUCC ? leg * kArcLegFraction : 0.0;
    }

    do {
        if (tol.saved() > t && t > kMinArcDistTol && !tol.lower(t)) break;
        StatusWord es;
        if (MAbctoel(&es, curve, arc) == 0) break;
        if (es == MADGNRT) {
            f.set(MADGNRT);
            break;
        }
        Point3 S;
        Point3 E;
        StatusWord ps;
        if (MAbcendpts(&ps, curve, &S, &E) == 0) break;
        double start = 0.0;
        double end = 0.0;
        if (MAptwcangel(&ps, &S, arc, &start) == 0 || MAptwcangel(&ps, &E, arc, &end) == 0) break;
        if (std::fabs(std::fabs(start) - kTwoPi) < kFullTurnSnap) start = 0.0;
        double sweep = 0.0;
        if (start > end) {
            sweep = end + (kTwoPi - start);
        } else if (!is_exact_zero(end)) {
            sweep = end - start;
        }
        arc->start_angle = start;
        arc->sweep_angle = sweep;

        const double u_mid = (curve->knots[curve->order - 1] + curve->knots[curve->pole_count]) / 2.0;
        const int16_t geometric = 0;
        Point3 M;
        double w = 1.0;
        if (MAbcueval(&ps, curve, &geometric, &u_mid, &M, &w) == 0) break;
        f.reset();
        ok = true;

        double me2 = 0.0;
        (void)MA2pt2dis(&ps, &M, &E, &me2);
        if (std::fabs(arc->sweep_angle) < kClosedSweep && me2 > kClosedMid2) arc->sweep_angle = kTwoPi;
        if (MAptonar(&ps, &M, arc) == 0) {
            arc->sweep_angle = kTwoPi - arc->sweep_angle;
            arc->start_angle = -arc->start_angle;
            for (int r = 0; r < 3; ++r) {
                arc->orientation[4 * r + 1] = -arc->orientation[4 * r + 1];
                arc->orientation[4 * r + 2] = -arc->orientation[4 * r + 2];
            }
        }
    } while (false);

    (void)tol.restore();
    return f.own_flag(ok);
}

}  // extern "C"
