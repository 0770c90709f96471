// Arc transformation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "conic_frames.hpp"
#include "geokern/conic.h"
#include "point_checks.hpp"
#include "trace_log.hpp"

namespace {

using conictest::axis;
using conictest::conic;
using conictest::dist;
using conictest::kHalfPi;
using conictest::kPi;
using conictest::kTwoPi;
using conictest::point_at;
using conictest::random_conic;
using gktest::expect_point;

// Takes T in row-major order with the translation in T[3], T[7] and T[11]. The bottom row is
// ignored, so the result is right only for affine maps whose last row is 0 0 0 1.
Point3 apply(const double *T, const Point3 &p) {
    return {T[0] * p.x + T[1] * p.y + T[2] * p.z + T[3], T[4] * p.x + T[5] * p.y + T[6] * p.z + T[7],
            T[8] * p.x + T[9] * p.y + T[10] * p.z + T[11]};
}

// Clears all 16 entries first, so callers may pass an uninitialised array and then set single
// entries for a shift, a shear or a projective row.
void diag(double sx, double sy, double sz, double *T) {
    for (int i = 0; i < 16; ++i) T[i] = 0.0;
    T[0] = sx;
    T[5] = sy;
    T[10] = sz;
    T[15] = 1.0;
}

// Fills the top three rows, translation included, and fixes the last row at 0 0 0 1, which is what
// apply relies on.
void random_affine(std::mt19937_64 &rng, double *T) {
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int i = 0; i < 12; ++i) T[i] = u(rng);
    T[12] = T[13] = T[14] = 0.0;
    T[15] = 1.0;
}

// An affine map sends the point at eccentric angle t of the input to the
// point at eccentric angle +-t + const of the image, so the output traced at
// each fraction of its sweep is the image of the input at that fraction.
TEST(MAarxform, RandomAffineMapsAgreeWithMappedPoints) {
    std::mt19937_64 rng(61);
    std::uniform_real_distribution<double> st(-8.0, 8.0), sw(-kTwoPi + 0.01, kTwoPi - 0.01);
    for (int k = 0; k < 300; ++k) {
        ConicRec arc = random_conic(rng);
        arc.start_angle = st(rng);
        // Every tenth arc is an exact full turn, a value the random range stops short of by 0.01
        // on both sides.
        arc.sweep_angle = k % 10 == 0 ? kTwoPi : sw(rng);
        if (std::fabs(arc.sweep_angle) < 1e-3) arc.sweep_angle = 0.5;
        double T[16];
        random_affine(rng, T);
        ConicRec out;
        StatusWord s = 0;
        ASSERT_EQ(MAarxform(&s, &arc, T, &out), 1) << k;
        ASSERT_EQ(s, MASUCC) << k;
        EXPECT_GE(out.start_angle, 0.0);
        // Input starts run from -8 to 8, so this checks that the result is brought back into one
        // turn, with 2 pi itself excluded.
        EXPECT_LT(out.start_angle, kTwoPi);
        // Orthonormal frame, principal semi-axes.
        const Point3 x = axis(out, 0), y = axis(out, 1);
        EXPECT_NEAR(x.x * y.x + x.y * y.y + x.z * y.z, 0.0, 1e-9);
        double scale = 0.0;
        for (int i = 0; i < 12; ++i) scale = std::max(scale, std::fabs(T[i]));
        // The error allowance grows with the size of the image: a largest entry of 2 and a largest
        // semi-axis of 5 give 1e-8 * 10 + 1e-9 = 1.01e-7.
        const double tol = 1e-8 * scale * std::max(arc.semi_axis1, arc.semi_axis2) + 1e-9;
        // The inner fractions matter for full turns, where 0 and 1 are the same point and 0.5 is
        // the same in either direction; 0.2 and 0.7 expose a sweep of the wrong sign.
        for (double lam : {0.0, 0.2, 0.5, 0.7, 1.0}) {
            const Point3 want = apply(T, point_at(arc, arc.start_angle + lam * arc.sweep_angle));
            const Point3 got = point_at(out, out.start_angle + lam * out.sweep_angle);
            EXPECT_LT(dist(got, want), tol) << k << " at " << lam;
        }
    }
}

TEST(MAarxform, Table) {
    double id[16], twice[16], mirror[16];
    diag(1.0, 1.0, 1.0, id);
    diag(2.0, 2.0, 2.0, twice);
    diag(-1.0, 1.0, 1.0, mirror);
    // The negative start makes the expected value 2 pi - 1, about 5.283, while the sweep of 2.5
    // must stay as it is.
    ConicRec arc = conic(3.0, 1.0, {1.0, 2.0, 3.0}, -1.0, 2.5);
    // A tilted frame makes sure the identity and scaling rows don't depend on axes aligned with
    // the coordinates.
    conictest::rotation(0.4, 0.9, 0.1, arc.orientation);
    struct Case {
        const char *name;
        ConicRec in;
        const double *T;
        double a, b, start, sweep;
    } cases[] = {
        {"identity", arc, id, 3.0, 1.0, kTwoPi - 1.0, 2.5},
        {"scale by 2", arc, twice, 6.0, 2.0, kTwoPi - 1.0, 2.5},
        {"mirror of the quarter circle", conic(1.0, 1.0, {0.0, 0.0, 0.0}, 0.0, kHalfPi), mirror, 1.0, 1.0, 0.0,
         kHalfPi},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConicRec out;
        StatusWord st = 0;
        ASSERT_EQ(MAarxform(&st, &c.in, c.T, &out), 1);
        EXPECT_EQ(st, MASUCC);
        EXPECT_NEAR(out.semi_axis1, c.a, 1e-12);
        EXPECT_NEAR(out.semi_axis2, c.b, 1e-12);
        EXPECT_NEAR(out.start_angle, c.start, 1e-12);
        EXPECT_NEAR(out.sweep_angle, c.sweep, 1e-12);
        // The centre must move like any other point, so scaling by 2 takes (1, 2, 3) to (2, 4, 6).
        expect_point(out.centre, apply(c.T, c.in.centre), 1e-12);
    }
    // The mirrored quarter runs from (-1, 0, 0) to (0, 1, 0) about -z.
    ConicRec out;
    StatusWord st = 0;
    const ConicRec q = conic(1.0, 1.0, {0.0, 0.0, 0.0}, 0.0, kHalfPi);
    ASSERT_EQ(MAarxform(&st, &q, mirror, &out), 1);
    // A circle has no preferred axes, so this pins the choice: the first axis is the image of the
    // old one and the start stays 0. With the second axis still (0, 1, 0), the cross product gives
    // (0, 0, -1), which is why the sweep can stay positive under a mirror.
    expect_point(axis(out, 0), {-1.0, 0.0, 0.0}, 1e-15);
    expect_point(axis(out, 2), {0.0, 0.0, -1.0}, 1e-15);
}

// The output may be the input record itself.
TEST(MAarxform, InPlace) {
    double T[16];
    std::mt19937_64 rng(3);
    random_affine(rng, T);
    ConicRec arc = conic(2.0, 1.0, {0.5, 0.0, 0.0}, 0.3, 1.7);
    ConicRec separate;
    StatusWord st = 0;
    // The separate result has to be computed first, since the next call overwrites its own input.
    ASSERT_EQ(MAarxform(&st, &arc, T, &separate), 1);
    ASSERT_EQ(MAarxform(&st, &arc, T, &arc), 1);
    // The byte comparison demands identical results down to the last bit. As separate starts
    // uninitialised, it also needs the call to fill the whole record.
    EXPECT_EQ(std::memcmp(&arc, &separate, sizeof arc), 0);
}

// The segment record `out` traces the image of the arc under T: from the
// image of its start to the image of its end, over the same stretch of the
// segment (the extremes along the direction v of the image line).
void expect_traces_segment_image(const ConicRec &arc, const double *T, const ConicRec &out, const Point3 &v,
                                 double scale) {
    // Either semi-axis may be the zero one, but it must be exactly zero, not merely small.
    EXPECT_TRUE(out.semi_axis1 == 0.0 || out.semi_axis2 == 0.0);
    const double tol = 1e-7 * (scale + 1.0);
    const Point3 s_img = apply(T, point_at(arc, arc.start_angle));
    const Point3 e_img = apply(T, point_at(arc, arc.start_angle + arc.sweep_angle));
    EXPECT_LT(dist(point_at(out, out.start_angle), s_img), tol);
    EXPECT_LT(dist(point_at(out, out.start_angle + out.sweep_angle), e_img), tol);
    // v is not normalised, so these positions are stretched by its length; the final tolerances
    // are multiplied by vn to match.
    auto along = [&](const Point3 &p) { return p.x * v.x + p.y * v.y + p.z * v.z; };
    double lo_in = 1e300, hi_in = -1e300, lo_out = 1e300, hi_out = -1e300;
    // The end points alone are not enough, because the motion along a segment can turn back
    // between them: a cosine swept from -60 to 60 degrees starts and ends at 0.5 but reaches 1.
    // Sampling can miss such a turn by half a step, at most 0.00157 radians, an error of about
    // 1.2e-6 of the half-length and well inside the 1e-5 allowed below.
    for (int i = 0; i <= 2000; ++i) {
        const double a = along(apply(T, point_at(arc, arc.start_angle + arc.sweep_angle * i / 2000)));
        const double b = along(point_at(out, out.start_angle + out.sweep_angle * i / 2000));
        lo_in = std::min(lo_in, a);
        hi_in = std::max(hi_in, a);
        lo_out = std::min(lo_out, b);
        hi_out = std::max(hi_out, b);
    }
    const double vn = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    EXPECT_NEAR(lo_out, lo_in, 1e-5 * scale * vn + 1e-9);
    EXPECT_NEAR(hi_out, hi_in, 1e-5 * scale * vn + 1e-9);
}

// Flat images of maps of rank one, p -> o + (n . p) v.
TEST(MAarxform, FlatImagesTraceTheMappedArc) {
    std::mt19937_64 rng(67);
    std::uniform_real_distribution<double> st(-8.0, 8.0), sw(-kTwoPi, kTwoPi), u(-1.0, 1.0);
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE(k);
        ConicRec arc = random_conic(rng);
        arc.start_angle = st(rng);
        arc.sweep_angle = sw(rng);
        const Point3 n{u(rng), u(rng), u(rng)}, v{u(rng), u(rng), u(rng)}, o{u(rng), u(rng), u(rng)};
        // Row i of the linear part is component i of v times n, and the last column is o, so apply
        // yields o + (n . p) v and the whole image lies on one line along v.
        double T[16] = {v.x * n.x, v.x * n.y, v.x * n.z, o.x, v.y * n.x, v.y * n.y, v.y * n.z, o.y,
                        v.z * n.x, v.z * n.y, v.z * n.z, o.z, 0.0,       0.0,       0.0,       1.0};
        ConicRec out;
        StatusWord s = 0;
        ASSERT_EQ(MAarxform(&s, &arc, T, &out), 1);
        // A collapsed image still returns 1; only the status word tells it apart from an ordinary
        // result.
        ASSERT_EQ(s, MADGNRT);
        // This bounds the half-length of the image segment: the dot product with n grows a
        // semi-axis by at most the length of n, and v then stretches it by its own length.
        const double scale = std::max(arc.semi_axis1, arc.semi_axis2) * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) *
                             std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        expect_traces_segment_image(arc, T, out, v, scale);
    }
}

// An arc with one zero semi-axis is a segment: under any affine map its image
// is the segment through the images of its points.
TEST(MAarxform, CollapsedArcsUnderAffineMaps) {
    std::mt19937_64 rng(71);
    std::uniform_real_distribution<double> st(-8.0, 8.0), sw(-kTwoPi, kTwoPi);
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        ConicRec arc = random_conic(rng);
        (k % 2 == 0 ? arc.semi_axis1 : arc.semi_axis2) = 0.0;
        arc.start_angle = st(rng);
        arc.sweep_angle = sw(rng);
        double T[16];
        random_affine(rng, T);
        ConicRec out;
        StatusWord s = 0;
        ASSERT_EQ(MAarxform(&s, &arc, T, &out), 1);
        ASSERT_EQ(s, MADGNRT);
        // The image line runs along T applied to the non-zero axis.
        const int j = k % 2 == 0 ? 1 : 0;
        // Even k cleared semi_axis1, which leaves axis 1 as the direction of the segment; odd k
        // leaves axis 0.
        const Point3 ax = axis(arc, j);
        // The translation entries are left out because a direction does not shift.
        const Point3 v{T[0] * ax.x + T[1] * ax.y + T[2] * ax.z, T[4] * ax.x + T[5] * ax.y + T[6] * ax.z,
                       T[8] * ax.x + T[9] * ax.y + T[10] * ax.z};
        double scale = 0.0;
        for (int i = 0; i < 12; ++i) scale = std::max(scale, std::fabs(T[i]));
        expect_traces_segment_image(arc, T, out, v, scale * std::max(arc.semi_axis1, arc.semi_axis2));
    }
}

TEST(MAarxform, DegenerateCases) {
    // The log spans all the calls below, so the final comparison also proves that the degenerate
    // but successful calls wrote no entries.
    gktest::TraceLog log;
    double flat_y[16], point[16];
    diag(1.0, 0.0, 1.0, flat_y);
    diag(0.0, 0.0, 0.0, point);
    // With a zero linear part and this shift, every point lands on (4, 0, 0).
    point[3] = 4.0;

    ConicRec out;
    StatusWord st = 0;
    const ConicRec circle = conic(1.0, 1.0);
    EXPECT_EQ(MAarxform(&st, &circle, flat_y, &out), 1);
    EXPECT_EQ(st, MADGNRT);
    // Dropping y squashes the unit circle to a segment of half-length 1, which must be reported on
    // the first axis.
    EXPECT_NEAR(out.semi_axis1, 1.0, 1e-15);
    EXPECT_EQ(out.semi_axis2, 0.0);

    ConicRec seg = conic(2.0, 0.0, {0.0, 0.0, 0.0}, 0.2, 1.0);
    const ConicRec seg_copy = seg;
    double id[16];
    diag(1.0, 1.0, 1.0, id);
    EXPECT_EQ(MAarxform(&st, &seg, id, &out), 1);
    EXPECT_EQ(out.semi_axis2, 0.0);
    EXPECT_NEAR(out.semi_axis1, 2.0, 1e-15);
    // The input record must not be changed when the output is a different one.
    EXPECT_EQ(std::memcmp(&seg, &seg_copy, sizeof seg), 0);

    const ConicRec arc = conic(2.0, 1.0, {1.0, 1.0, 1.0}, 0.4, 1.0);
    EXPECT_EQ(MAarxform(&st, &arc, point, &out), 1);
    // A single point fits any frame, so this case has its own status; the angles are zeroed and
    // the orientation is carried over from the input.
    EXPECT_EQ(st, MAMULTSOLN);
    EXPECT_EQ(out.semi_axis1, 0.0);
    EXPECT_EQ(out.semi_axis2, 0.0);
    EXPECT_EQ(out.start_angle, 0.0);
    EXPECT_EQ(out.sweep_angle, 0.0);
    expect_point(out.centre, {4.0, 0.0, 0.0});
    EXPECT_EQ(std::memcmp(out.orientation, arc.orientation, sizeof out.orientation), 0);

    // A projective map that sends the centre to infinity.
    double proj[16];
    diag(1.0, 1.0, 1.0, proj);
    // The bottom row becomes 1 0 0 0, so the homogeneous weight equals x, which is 0 at the
    // circle's centre.
    proj[12] = 1.0;
    proj[15] = 0.0;
    // Filled with known contents, so the comparison after the call shows that a failure leaves the
    // output record alone.
    ConicRec untouched = arc;
    EXPECT_EQ(MAarxform(&st, &circle, proj, &untouched), 0);
    EXPECT_EQ(st, MAINVALID);
    EXPECT_EQ(std::memcmp(&untouched, &arc, sizeof arc), 0);
    // The order is part of the check: the inner routine reports first, then the caller that passes
    // the failure on.
    EXPECT_EQ(log.entries(), (std::vector<gktest::TraceEntry>{{MAINVALID, "MAptsxform"}, {MAINVALID, "MAarxform"}}));
}

// Hostile values in any field give a defined answer: a true result never
// carries a record that is not finite.
TEST(MAarxform, HostileInputNeverAnswersWithNonFiniteRecords) {
    // Besides NaN and the infinities, 1e300 is finite but its square overflows, and the square of
    // 1e-300 underflows to zero.
    const double bad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, 1e-300, 0.0};
    for (int field = 0; field < 6; ++field) {
        for (double v : bad) {
            SCOPED_TRACE(::testing::Message() << "field " << field << " value " << v);
            ConicRec c = conic(2.0, 1.0, {0.5, 0.5, 0.0}, 0.3, 2.0);
            double T[16];
            diag(1.0, 2.0, 3.0, T);
            // The shear keeps the map from being purely diagonal, so the image axes need not stay
            // perpendicular.
            T[1] = 0.5;
            switch (field) {
                case 0: c.semi_axis1 = v; break;
                case 1: c.centre.y = v; break;
                case 2: c.orientation[4] = v; break;
                case 3: c.start_angle = v; break;
                case 4: c.sweep_angle = v; break;
                default: T[6] = v; break;
            }
            ConicRec out;
            StatusWord st = 0;
            // Refusing the input is an acceptable answer; the check applies only when the call
            // claims a result.
            if (MAarxform(&st, &c, T, &out) == 0) continue;
            // Views the record as 23 consecutive doubles. The count is tied to the layout of
            // ConicRec and must follow it if fields are added, or the new ones go unchecked.
            double d[23];
            std::memcpy(d, &out, sizeof d);
            for (int i = 0; i < 23; ++i) EXPECT_TRUE(std::isfinite(d[i])) << i;
        }
    }
}

}  // namespace
