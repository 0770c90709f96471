// The point of a curve nearest to a point, the nearest points of a curve
// and a line, and the parameter helpers of the fitting iterations.
#include <cmath>
#include <cstdint>

#include "geokern/bspline.h"
#include "geokern/linalg.h"
#include "geokern/linear.h"
#include "geokern/solve.h"

#include "bspline/curve_detail.hpp"
#include "frame/frame.hpp"
#include "frame/numeric.hpp"

namespace {

using geokern::detail::along_plain;
using geokern::detail::curve_header_ok;
using geokern::detail::dist2;
using geokern::detail::dot;
using geokern::detail::Frame;
using geokern::detail::norm2;
using geokern::detail::sub;
using geokern::detail::u_max_of;
using geokern::detail::u_min_of;
using geokern::detail::wrap_down;
using geokern::detail::wrap_up;

// Samples of one pass: 100 (200) equal steps over the current window.
constexpr int kPointSteps = 100;
constexpr int kLineSteps = 200;
// Samples per knot span the first pass needs at least: the squared distance
// on one span of an order-k curve has at most 2k - 3 stationary points, and
// order-many samples per span keep every basin of a minimum apart from its
// neighbours' on the curves callers use. A curve with more spans than the
// fixed samples cover this way is sampled in several windows of 100 (200)
// steps each; curves with fewer spans keep the single window.
constexpr int32_t kMaxWindows = 64;
// On such a curve every local minimum of the sampled distance is a rival
// seed when its distance less the gap to its farther neighbour sample is at
// most the least sampled distance: the nearest point lies within that gap
// of a sample of its basin. Each window's own polyline seed is a rival too.
// The solver settles near ties between distant passes of the curve. At
// most this many rivals are kept (the nearest ones).
constexpr int32_t kMaxRivals = 128;

// The rival seeds of a pass over several windows.
struct Rivals {
    double u[kMaxRivals];
    double s[kMaxRivals];
    double d[kMaxRivals];    // distance less the local gap
    int32_t count = 0;
    double least = HUGE_VAL; // least sampled distance
    void offer(double uu, double ss, double dd) noexcept {
        if (count < kMaxRivals) {
            u[count] = uu;
            s[count] = ss;
            d[count] = dd;
            ++count;
            return;
        }
        int32_t worst = 0;
        for (int32_t r = 1; r < count; ++r) {
            if (d[r] > d[worst]) worst = r;
        }
        if (dd < d[worst]) {
            u[worst] = uu;
            s[worst] = ss;
            d[worst] = dd;
        }
    }
    bool wanted(int32_t r) const noexcept { return d[r] <= least; }
};

// Feeds the samples of one window (distances dist[i] at parameters
// u_first + i step, i = first .. steps) to the rivals. prev carries, from
// window to window, the last two distances and the gap between the last
// two samples (HUGE_VAL before the first sample).
void scan_window(Rivals &rv, const Point3 *samples, const double *dist, const double *sline, int steps,
                 double u_first, double step, int first, double prev[3]) noexcept {
    for (int i = first; i <= steps; ++i) {
        const double d = dist[i];
        if (d < rv.least) rv.least = d;
        const double g = i > 0 ? std::sqrt(dist2(samples[i], samples[i - 1])) : HUGE_VAL;
        // prev[1] (at i - 1) is a local minimum when it is at most both of
        // its neighbours.
        if (i > 0 && prev[1] <= prev[0] && prev[1] <= d) {
            const double gap = prev[2] < HUGE_VAL && prev[2] > g ? prev[2] : g;
            rv.offer(u_first + static_cast<double>(i - 1) * step, sline != nullptr ? sline[i - 1] : 0.0,
                     prev[1] - gap);
        }
        prev[0] = prev[1];
        prev[1] = d;
        prev[2] = g;
    }
}

// Zoom passes after a solver run that did not converge, and the half width
// of the next window in steps of the current one.
constexpr int kPasses = 5;
constexpr double kZoomSteps = 5.0;
// The solver stops once its Gauss-Newton step is this short: below the
// resolution of any parameter of order 1.
constexpr double kStepTol = 1e-15;
constexpr int32_t kMaxIterations = 20;
// The largest single-precision magnitude: the line parameter's bounds,
// unbounded in practice.
constexpr double kUnbounded = 3.4028234663852886e38;

const int16_t kGeometric = 0;

struct PointData {
    const BspCurve *curve;
    const Point3 *point;
};

struct LineData {
    const BspCurve *curve;
    const LineRec *line;
};

bool point_at(const BspCurve *c, double u, Point3 &p) noexcept {
    StatusWord local = MASUCC;
    double w = 0.0;
    return MAbcueval(&local, c, &kGeometric, &u, &p, &w) != 0;
}

// F = C(u) - P; J = C'(u); S = F . C''(u): with these J^T J + S and J^T F
// are the exact Newton terms for minimising |C(u) - P|^2 / 2.
int16_t GK_CDECL ptbcproj_eval(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    const auto *d = static_cast<const PointData *>(user);
    Point3 c{};
    if (!point_at(d->curve, x[0], c)) return 0;
    const Point3 r = sub(c, *d->point);
    F[0] = r.x;
    F[1] = r.y;
    F[2] = r.z;
    if (*flag != 1) return 1;
    StatusWord local = MASUCC;
    Point3 d1{};
    Point3 d2{};
    if (MAbcu1derivative(&local, d->curve, x, &d1) == 0) return 0;
    if (MAbcu2derivative(&local, d->curve, x, &d2) == 0) return 0;
    J[0] = d1.x;
    J[1] = d1.y;
    J[2] = d1.z;
    S[0] = dot(r, d2);
    return 1;
}

// x = (u, s): F = C(u) - L(s); row i of J is (C'_i(u), start_i - end_i);
// S = [[F . C''(u), 0], [0, 0]].
int16_t GK_CDECL lnbcproj_eval(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    const auto *d = static_cast<const LineData *>(user);
    Point3 c{};
    if (!point_at(d->curve, x[0], c)) return 0;
    const Point3 &a = *d->line->start;
    const Point3 &b = *d->line->end;
    const double s = x[1];
    const Point3 l = along_plain(a, s, sub(b, a));
    const Point3 r = sub(c, l);
    F[0] = r.x;
    F[1] = r.y;
    F[2] = r.z;
    if (*flag != 1) return 1;
    StatusWord local = MASUCC;
    Point3 d1{};
    Point3 d2{};
    if (MAbcu1derivative(&local, d->curve, x, &d1) == 0) return 0;
    if (MAbcu2derivative(&local, d->curve, x, &d2) == 0) return 0;
    J[0] = d1.x;
    J[1] = a.x - b.x;
    J[2] = d1.y;
    J[3] = a.y - b.y;
    J[4] = d1.z;
    J[5] = a.z - b.z;
    S[0] = dot(r, d2);
    S[1] = 0.0;
    S[2] = 0.0;
    S[3] = 0.0;
    return 1;
}

// The parameter of fraction t on segment j (1-based) of a polyline curve.
double polyline_parameter(const BspCurve &c, int32_t j, double t) noexcept {
    return c.knots[j] + t * (c.knots[j + 1] - c.knots[j]);
}

bool is_polyline(const BspCurve &c) noexcept { return c.order == 2 && c.is_rational == 0; }

// Calls visit(t) for each interior knot value t at which the curve may
// have a corner (multiplicity order - 1 or more). There the distance has
// no stationary point for the solver to find, so the knot itself is a
// candidate for the nearest point.
template <class Visit>
void for_each_corner(const BspCurve &c, Visit visit) noexcept {
    const int32_t k = c.order;
    const int32_t n = c.pole_count;
    const double lo = u_min_of(c);
    const double hi = u_max_of(c);
    int32_t i = k;
    while (i < n) {
        int32_t run = 1;
        while (i + run < n && c.knots[i + run] == c.knots[i]) ++run;
        if (run >= k - 1 && lo < c.knots[i] && c.knots[i] < hi) visit(c.knots[i]);
        i += run;
    }
}

double clamp_to(double u, double lo, double hi) noexcept { return u < lo ? lo : (u > hi ? hi : u); }

// Windows of `steps` samples the first pass needs for `order` samples on
// each non-empty knot span: 1 while the spans are few.
int32_t windows_for(const BspCurve &c, int32_t steps) noexcept {
    int32_t spans = 0;
    for (int32_t i = c.order - 1; i < c.pole_count; ++i) {
        if (c.knots[i + 1] > c.knots[i]) ++spans;
    }
    const int64_t want = static_cast<int64_t>(spans) * c.order;
    const int64_t w = (want + steps - 1) / steps;
    return w < 1 ? 1 : (w > kMaxWindows ? kMaxWindows : static_cast<int32_t>(w));
}

}  // namespace

extern "C" {

int16_t MAptbcproj(StatusWord *st, const Point3 *pt, const BspCurve *curve, const double *tol, Point3 *foot,
                   double *u) {
    Frame f(st);
    const BspCurve &c = *curve;
    if (!curve_header_ok(c)) return f.set(MABADARG).own_flag(false);
    if (is_polyline(c)) {
        const PointSeq seq{c.pole_count, c.poles};
        double t = 0.0;
        int32_t j = 0;
        const bool ok = MAptpyproj(f.word(), pt, &seq, foot, &t, &j) != 0;
        if (ok) *u = polyline_parameter(c, j, t);
        return f.own_flag(ok);
    }

    const double umin = u_min_of(c);
    const double umax = u_max_of(c);
    const int16_t m = 3;
    const int16_t n = 1;
    const int16_t periodic = c.is_periodic != 0 ? 1 : 0;
    const double tols[2] = {kStepTol, *tol};
    const int32_t maxit = kMaxIterations;
    PointData data{curve, pt};

    Point3 samples[kPointSteps + 1];
    double a = umin;
    int32_t windows = windows_for(c, kPointSteps);
    double step = (umax - umin) / (static_cast<double>(kPointSteps) * windows);
    double x = umin;
    // The nearest sample seen: the answer is never farther than it.
    double best_u = umin;
    double best_d2 = HUGE_VAL;
    Rivals rv;
    double dists[kPointSteps + 1];
    double prev[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    for (int pass = 0; pass < kPasses; ++pass) {
        // Window by window over the pass's samples, each window starting at
        // the last sample of the one before (the parameters accumulate over
        // the whole pass); the nearest polyline point over all windows, the
        // first of equal ones, seeds the solver.
        double ui = a;
        double wa = a;
        double last_u = a;
        double u0 = a;
        double seed_d2 = HUGE_VAL;
        for (int32_t win = 0; win < windows; ++win) {
            const int first = win == 0 ? 0 : 1;
            if (win > 0) samples[0] = samples[kPointSteps];
            for (int i = first; i <= kPointSteps; ++i) {
                double w = 0.0;
                if (MAbcueval(f.word(), curve, &kGeometric, &ui, &samples[i], &w) == 0) return f.own_flag(false);
                const double d2 = dist2(samples[i], *pt);
                dists[i] = std::sqrt(d2);
                if (d2 < best_d2) {
                    best_d2 = d2;
                    best_u = clamp_to(ui, umin, umax);
                }
                last_u = ui;
                ui += step;
            }
            const PointSeq seq{kPointSteps + 1, samples};
            Point3 near{};
            double t = 0.0;
            int32_t j = 0;
            if (MAptpyproj(f.word(), pt, &seq, &near, &t, &j) == 0) return f.own_flag(false);
            const double d2 = dist2(near, *pt);
            if (windows > 1) {
                scan_window(rv, samples, dists, nullptr, kPointSteps, wa, step, first, prev);
                rv.offer(static_cast<double>(j - 1) * step + t * step + wa, 0.0, -HUGE_VAL);
            }
            if (d2 < seed_d2) {
                seed_d2 = d2;
                u0 = static_cast<double>(j - 1) * step + t * step + wa;
            }
            wa = last_u;
        }
        if (windows > 1 && prev[1] <= prev[0]) rv.offer(last_u, 0.0, prev[1] - prev[2]);
        windows = 1;
        StatusWord qs = MASUCC;
        const bool solved = MAqnewton(&qs, &m, &n, &u0, &umin, &umax, &periodic, tols, &maxit, ptbcproj_eval,
                                      &data, &x) != 0;
        if (solved) break;
        if (qs == MAFAIL) return f.set(MAFAIL).own_flag(false);
        const double b = u0 + kZoomSteps * step < umax ? u0 + kZoomSteps * step : umax;
        a = u0 - kZoomSteps * step > umin ? u0 - kZoomSteps * step : umin;
        step = (b - a) / kPointSteps;
    }
    Point3 p{};
    if (!(point_at(curve, x, p) && dist2(p, *pt) <= best_d2)) x = best_u;
    double x_d2 = point_at(curve, x, p) ? dist2(p, *pt) : HUGE_VAL;
    for (int32_t r = 0; r < rv.count; ++r) {
        if (!rv.wanted(r)) continue;
        double xr = rv.u[r];
        StatusWord qs = MASUCC;
        (void)MAqnewton(&qs, &m, &n, &rv.u[r], &umin, &umax, &periodic, tols, &maxit, ptbcproj_eval, &data, &xr);
        if (qs == MAFAIL) return f.set(MAFAIL).own_flag(false);
        if (point_at(curve, xr, p) && dist2(p, *pt) < x_d2) {
            x_d2 = dist2(p, *pt);
            x = xr;
        }
    }
    for_each_corner(c, [&](double t) {
        Point3 q{};
        if (point_at(curve, t, q) && dist2(q, *pt) < x_d2) {
            x_d2 = dist2(q, *pt);
            x = t;
        }
    });
    *u = x;
    double w = 0.0;
    return f.own_flag(MAbcueval(f.word(), curve, &kGeometric, &x, foot, &w) != 0);
}

int16_t MAlnbcproj(StatusWord *st, const LineRec *line, const BspCurve *curve, const double *tol, Point3 *on_line,
                   Point3 *on_curve, double *s, double *u) {
    Frame f(st);
    const BspCurve &c = *curve;
    if (!curve_header_ok(c)) return f.set(MABADARG).own_flag(false);
    if (is_polyline(c)) {
        const PointSeq seq{c.pole_count, c.poles};
        double t = 0.0;
        int32_t j = 0;
        const bool ok = MAlnpyproj(f.word(), line, &seq, on_line, on_curve, s, &t, &j) != 0;
        if (ok) *u = polyline_parameter(c, j, t);
        return f.own_flag(ok);
    }

    const double umin = u_min_of(c);
    const double umax = u_max_of(c);
    const int16_t m = 3;
    const int16_t n = 2;
    const int16_t periodic[2] = {static_cast<int16_t>(c.is_periodic != 0 ? 1 : 0), 0};
    const double lo[2] = {umin, -kUnbounded};
    const double hi[2] = {umax, kUnbounded};
    const int32_t maxit = kMaxIterations;
    LineData data{curve, line};
    const Point3 &la = *line->start;
    const Point3 &lb = *line->end;
    const Point3 ldir = sub(lb, la);
    auto line_point = [&](double sv) { return along_plain(la, sv, ldir); };

    Point3 samples[kLineSteps + 1];
    double a = umin;
    int32_t windows = windows_for(c, kLineSteps);
    double step = (umax - umin) / (static_cast<double>(kLineSteps) * windows);
    double x[2] = {umin, 0.0};
    // The sample nearest to the line over all passes, with its foot.
    double best[2] = {umin, 0.0};
    double best_d2 = HUGE_VAL;
    Rivals rv;
    double dists[kLineSteps + 1];
    double feet[kLineSteps + 1];
    double prev[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    const double dir2 = norm2(ldir);
    for (int pass = 0; pass < kPasses; ++pass) {
        // Window by window as in MAptbcproj: the sample nearest to the line
        // over all windows (the first of equal ones) seeds the solver.
        double ui = a;
        double wa = a;
        double last_u = a;
        double u0 = a;
        double s0 = 0.0;
        double seed_d2 = HUGE_VAL;
        const bool several = windows > 1;
        for (int32_t win = 0; win < windows; ++win) {
            const int first = win == 0 ? 0 : 1;
            if (win > 0) samples[0] = samples[kLineSteps];
            for (int i = first; i <= kLineSteps; ++i) {
                double w = 0.0;
                if (MAbcueval(f.word(), curve, &kGeometric, &ui, &samples[i], &w) == 0) return f.own_flag(false);
                if (windows > 1) {
                    feet[i] = dir2 > 0.0 ? dot(sub(samples[i], la), ldir) / dir2 : 0.0;
                    dists[i] = std::sqrt(dist2(samples[i], line_point(feet[i])));
                }
                last_u = ui;
                ui += step;
            }
            const PointSeq seq{kLineSteps + 1, samples};
            Point3 wl{};
            Point3 wc{};
            double ws = 0.0;
            double t = 0.0;
            int32_t j = 0;
            // One window: the nearest sample. Several (a curve of many
            // spans, which a line passes close to in many places): the
            // nearest point of the sample polyline, whose segments see a
            // close pass that falls between two samples.
            if (several) {
                if (MAlnpyproj(f.word(), line, &seq, &wl, &wc, &ws, &t, &j) == 0) return f.own_flag(false);
            } else if (MAlnpsproj(f.word(), line, &seq, &wl, &wc, &ws, &j) == 0) {
                return f.own_flag(false);
            }
            const double d2 = dist2(wc, wl);
            if (several) {
                scan_window(rv, samples, dists, feet, kLineSteps, wa, step, first, prev);
                rv.offer(static_cast<double>(j - 1) * step + t * step + wa, ws, -HUGE_VAL);
            }
            if (d2 < seed_d2) {
                seed_d2 = d2;
                u0 = static_cast<double>(j - 1) * step + t * step + wa;
                s0 = ws;
                *on_line = wl;
                *on_curve = wc;
            }
            wa = last_u;
        }
        if (several && prev[1] <= prev[0]) rv.offer(last_u, feet[kLineSteps], prev[1] - prev[2]);
        windows = 1;
        *s = s0;
        if (seed_d2 < best_d2) {
            best_d2 = seed_d2;
            best[0] = clamp_to(u0, umin, umax);
            best[1] = s0;
        }
        const double x0[2] = {u0, s0};
        const double scaled = std::fabs(s0 * kStepTol);
        const double tols[2] = {s0 == 0.0 || scaled < kStepTol ? kStepTol : scaled, *tol};
        StatusWord qs = MASUCC;
        const bool solved =
            MAqnewton(&qs, &m, &n, x0, lo, hi, periodic, tols, &maxit, lnbcproj_eval, &data, x) != 0;
        if (solved) break;
        if (qs == MAFAIL) return f.set(MAFAIL).own_flag(false);
        const double b = u0 + kZoomSteps * step < umax ? u0 + kZoomSteps * step : umax;
        a = u0 - kZoomSteps * step > umin ? u0 - kZoomSteps * step : umin;
        step = (b - a) / kLineSteps;
    }
    Point3 p{};
    if (!(point_at(curve, x[0], p) && dist2(p, line_point(x[1])) <= best_d2)) {
        x[0] = best[0];
        x[1] = best[1];
    }
    double x_d2 = point_at(curve, x[0], p) ? dist2(p, line_point(x[1])) : HUGE_VAL;
    for (int32_t r = 0; r < rv.count; ++r) {
        if (!rv.wanted(r)) continue;
        const double s0 = rv.s[r];
        const double scaled = std::fabs(s0 * kStepTol);
        const double tols[2] = {s0 == 0.0 || scaled < kStepTol ? kStepTol : scaled, *tol};
        const double x0[2] = {rv.u[r], s0};
        double xr[2] = {rv.u[r], s0};
        StatusWord qs = MASUCC;
        (void)MAqnewton(&qs, &m, &n, x0, lo, hi, periodic, tols, &maxit, lnbcproj_eval, &data, xr);
        if (qs == MAFAIL) return f.set(MAFAIL).own_flag(false);
        if (point_at(curve, xr[0], p) && dist2(p, line_point(xr[1])) < x_d2) {
            x_d2 = dist2(p, line_point(xr[1]));
            x[0] = xr[0];
            x[1] = xr[1];
        }
    }
    for_each_corner(c, [&](double t) {
        Point3 q{};
        if (!point_at(curve, t, q)) return;
        const double sq = dir2 > 0.0 ? dot(sub(q, la), ldir) / dir2 : 0.0;
        const double d2 = dist2(q, line_point(sq));
        if (d2 < x_d2) {
            x_d2 = d2;
            x[0] = t;
            x[1] = sq;
        }
    });
    *u = x[0];
    *s = x[1];
    double w = 0.0;
    if (MAbcueval(f.word(), curve, &kGeometric, &x[0], on_curve, &w) == 0) return f.own_flag(false);
    *on_line = line_point(x[1]);
    return f.own_flag(true);
}

int16_t MAuadjust(StatusWord *st, const double *x, const int32_t *n, const int16_t *periodic, const double *lo,
                  const double *hi, double *frac, double *x_out) {
    Frame f(st);
    constexpr double kRunaway = 100.0;  // ranges beyond which an iterate restarts
    constexpr double kRestartStep = 0.2;
    for (int32_t i = 0; i < *n; ++i) {
        const double xi = x[i];
        const double l = lo[i];
        const double h = hi[i];
        const double range = h - l;
        if (std::isnan(xi) || std::isnan(range)) {
            f.set(MAFAIL);
            continue;
        }
        // A period is usable only when it is finite and positive; otherwise
        // a periodic unknown is held at its bound like any other.
        const bool wraps = periodic[i] != 0 && range > 0.0 && std::isfinite(range);
        if (xi > kRunaway * range) {
            if (frac[i] >= 1.0) {
                f.set(MAFAIL);
                continue;
            }
            x_out[i] = h - frac[i] * range;
            frac[i] += kRestartStep;
        } else if (xi < -kRunaway * range) {
            if (frac[i] >= 1.0) {
                f.set(MAFAIL);
                continue;
            }
            x_out[i] = l + frac[i] * range;
            frac[i] += kRestartStep;
        } else if (xi < l) {
            x_out[i] = wraps ? wrap_up(xi, l, range) : l;
        } else if (xi > h) {
            x_out[i] = wraps ? wrap_down(xi, h, range) : h;
        }
    }
    return f.exactly_success();
}

int16_t MAutoparms(StatusWord *st, const BspCurve *curve, const double *u, int32_t *segment, double *fraction) {
    Frame f(st);
    const BspCurve &c = *curve;
    if (!is_polyline(c) || !curve_header_ok(c)) return f.set(MABADARG).exactly_success();
    const double uu = *u;
    if (uu == u_max_of(c)) {
        *segment = c.pole_count - 1;
        *fraction = 1.0;
        return f.exactly_success();
    }
    for (int32_t i = 0; i <= c.knot_count - 2; ++i) {
        if (c.knots[i] <= uu && uu < c.knots[i + 1]) {
            *segment = i;
            *fraction = (uu - c.knots[i]) / (c.knots[i + 1] - c.knots[i]);
            return f.exactly_success();
        }
    }
    // Outside the knot vector no segment holds the parameter.
    return f.set(MAOUTRANGE).exactly_success();
}

}  // extern "C"
