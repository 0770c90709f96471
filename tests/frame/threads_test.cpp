// Eight threads at once through the solvers and their callbacks, the heap
// path of MAinvmx and its out-of-memory path, failing calls that trace (one
// of them past the trace log's capacity), and the routines that lower or
// raise the kernel's tolerances for the calling thread. Each thread's record
// of results, statuses, traces, allocation counts and tolerances must equal,
// bit for bit, the record of the same work done alone on the loading thread.
// Built to run under ThreadSanitizer as well (the tsan preset).
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 12;
constexpr double kTwoPi = 6.283185307179586;

// Everything a thread observed, as text: doubles by their bits.
class Record {
public:
    void bits(const char *what, double v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        add(what, u);
    }
    void add(const char *what, uint64_t v) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %016llx", what, static_cast<unsigned long long>(v));
        lines_.emplace_back(buf);
    }
    // Called with the routine's result and the address of its status word:
    // the word is read only once the call has been made.
    void call(const char *what, int16_t result, const StatusWord *st) {
        add(what, (static_cast<uint64_t>(static_cast<uint16_t>(result)) << 32) | *st);
    }
    // The calling thread's trace since the last call, then cleared.
    void trace() {
        add("trace count", static_cast<uint64_t>(BSdbgtracecount()));
        add("trace dropped", static_cast<uint64_t>(BSdbgtracedropped()));
        for (int32_t i = 0; i < BSdbgtracecount(); ++i) {
            uint32_t code = 0;
            const char *name = nullptr;
            if (BSdbgtraceget(i, &code, &name) != 0) lines_.push_back(std::string("trace ") + name + " " +
                                                                       std::to_string(code));
        }
        BSdbgtraceclear();
    }
    void point(const char *what, const Point3 &p) {
        bits(what, p.x);
        bits(what, p.y);
        bits(what, p.z);
    }
    void curve(const char *what, const BspCurve &c) {
        add(what, static_cast<uint64_t>(c.pole_count) << 32 | static_cast<uint32_t>(c.knot_count));
        for (int32_t i = 0; i < c.pole_count && i < 16; ++i) point(what, c.poles[i]);
        for (int32_t i = 0; i < c.knot_count && i < 20; ++i) bits(what, c.knots[i]);
        if (c.is_rational != 0)
            for (int32_t i = 0; i < c.pole_count && i < 16; ++i) bits(what, c.weights[i]);
    }
    void conic(const char *what, const ConicRec &c) {
        const double *d = &c.semi_axis1;
        for (int i = 0; i < 23; ++i) bits(what, d[i]);
    }
    const std::vector<std::string> &lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// ---- callbacks: each reads only its own user data ----

struct Scalar {
    double root2;        // f(x) = x^2 - root2
    int fail_on = -1;    // 0-based call that returns false
    int flat_from = -1;  // calls from here on report f' = 0 (secant fallback)
    int calls = 0;
};

int16_t GK_CDECL deriv_fn(void *user, double *x, double *f, double *d) {
    auto *s = static_cast<Scalar *>(user);
    const int call = s->calls++;
    if (call == s->fail_on) return 0;
    *f = *x * *x - s->root2;
    *d = s->flat_from >= 0 && call >= s->flat_from ? 0.0 : 2.0 * *x;
    return 1;
}

int16_t GK_CDECL scalar_fn(void *user, double *x, double *f) {
    auto *s = static_cast<Scalar *>(user);
    const int call = s->calls++;
    if (call == s->fail_on) return 0;
    *f = std::cos(*x) - s->root2 * *x;
    return 1;
}

// x^2 + y^2 = r^2, y = x (r from user).
int16_t GK_CDECL system_fn(void *user, const int16_t *, const int16_t *, double *x, double *F, double *J) {
    const double r = *static_cast<const double *>(user);
    F[0] = x[0] * x[0] + x[1] * x[1] - r * r;
    F[1] = x[1] - x[0];
    J[0] = 2.0 * x[0];
    J[1] = 2.0 * x[1];
    J[2] = -1.0;
    J[3] = 1.0;
    return 1;
}

// Residuals of a line y = a + b t through three points (user: a shift),
// NaN for the first call when asked.
struct Lsq {
    double shift;
    bool nan_first;
    int calls = 0;
};
int16_t GK_CDECL lsq_fn(void *user, double *x, const int16_t *flag, double *F, double *J, double *S) {
    auto *l = static_cast<Lsq *>(user);
    const double t[3] = {0.0, 1.0, 2.0};
    const double y[3] = {l->shift, l->shift + 1.1, l->shift + 1.9};
    for (int i = 0; i < 3; ++i) F[i] = x[0] + x[1] * t[i] - y[i];
    if (l->nan_first && l->calls == 0) F[1] = std::nan("");
    ++l->calls;
    if (*flag == 1) {
        for (int i = 0; i < 3; ++i) {
            J[2 * i] = 1.0;
            J[2 * i + 1] = t[i];
        }
        for (int i = 0; i < 4; ++i) S[i] = 0.0;
    }
    return 1;
}

ConicRec arc_of(double a, double b, double start, double sweep) {
    ConicRec c{};
    c.semi_axis1 = a;
    c.semi_axis2 = b;
    c.centre = {0.5, -0.25, 2.0};
    // A rotation about z by 0.3 (columns: local x, y, z).
    const double cs = std::cos(0.3), sn = std::sin(0.3);
    c.orientation[0] = cs;
    c.orientation[1] = -sn;
    c.orientation[4] = sn;
    c.orientation[5] = cs;
    c.orientation[10] = 1.0;
    c.orientation[15] = 1.0;
    c.start_angle = start;
    c.sweep_angle = sweep;
    return c;
}

struct CurveRoom {
    Point3 poles[GK_MAARTOBC_MAX_POLES]{};
    double knots[GK_MAARTOBC_MAX_KNOTS]{};
    double weights[GK_MAARTOBC_MAX_WEIGHTS]{};
    BspCurve c{};
    CurveRoom() {
        c.poles = poles;
        c.knots = knots;
        c.weights = weights;
    }
};

// The tolerances the calling thread sees.
void tolerances(Record &r) {
    const BSparametersRec *p = BSgetpars();
    r.bits("tol zero_length", p->zero_length);
    r.bits("tol dist_tol", p->dist_tol);
    r.bits("tol arclen_tol", p->arclen_tol);
}

// One round of work for thread `k`: inputs differ by thread and round.
void round_of(int k, int round, Record &r) {
    const double v = 1.0 + 0.125 * k + 0.01 * round;
    StatusWord st = 0;

    // MAnewraphson: plain, through the secant fallback, and failing.
    for (int flat_from : {-1, 1}) {
        Scalar s{v};
        s.flat_from = flat_from;
        const double x0 = 1.0 + v, tol = 1e-13;
        const int32_t maxit = 60;
        double x = 0.0;
        r.call("newraphson", MAnewraphson(&st, &x0, &tol, &maxit, &s, deriv_fn, &x), &st);
        r.bits("newraphson x", x);
    }
    {
        Scalar s{v};
        s.fail_on = 2;
        const double x0 = 3.0, tol = 1e-13;
        const int32_t maxit = 60;
        double x = -1.0;
        r.call("newraphson fail", MAnewraphson(&st, &x0, &tol, &maxit, &s, deriv_fn, &x), &st);
        r.bits("newraphson fail x", x);
    }
    // MAsecant: converging, and a callback that fails.
    for (int fail_on : {-1, 3}) {
        Scalar s{v};
        s.fail_on = fail_on;
        const double a = 0.0, b = 1.0, tol = 1e-14;
        const int32_t maxit = 50;
        double x = -1.0;
        r.call("secant", MAsecant(&st, &a, &b, &tol, &maxit, &s, scalar_fn, &x), &st);
        r.bits("secant x", x);
    }
    // MAnewton: converging, and out of steps.
    for (int16_t maxit : {int16_t{40}, int16_t{1}}) {
        const int16_t n = 2, m = 2;
        const double x0[2] = {v, 0.5 * v}, tol = 1e-12;
        double F[2] = {}, J[4] = {}, W[6] = {}, x[2] = {};
        double rad = 2.0 * v;
        r.call("newton", MAnewton(&st, &n, &m, x0, &tol, &maxit, system_fn, F, J, &rad, W, x), &st);
        r.bits("newton x0", x[0]);
        r.bits("newton x1", x[1]);
    }
    // MAqnewton: bounded fit, and one whose first residual is NaN.
    for (bool nan_first : {false, true}) {
        Lsq l{v, nan_first};
        const int16_t m = 3, n = 2;
        const double x0[2] = {0.0, 0.0}, lo[2] = {-10.0, -10.0}, hi[2] = {10.0, 0.9};
        const int16_t periodic[2] = {0, 0};
        const double tol[2] = {1e-14, 1e-3};
        const int32_t maxit = 30;
        double x[2] = {};
        r.call("qnewton", MAqnewton(&st, &m, &n, x0, lo, hi, periodic, tol, &maxit, lsq_fn, &l, x), &st);
        r.bits("qnewton x0", x[0]);
        r.bits("qnewton x1", x[1]);
    }
    r.trace();

    // MAinvmx on 12 rows (heap work space): regular, singular, no memory.
    {
        const int16_t n = 12;
        std::vector<double> A(144), X(144, 0.0);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) A[12 * i + j] = (i == j ? 4.0 + v : 0.0) + 1.0 / (1.0 + i + j + k);
        int64_t a0 = 0, f0 = 0, a1 = 0, f1 = 0;
        BSdbgallocstats(&a0, &f0);
        r.call("invmx", MAinvmx(&st, &n, A.data(), X.data()), &st);
        for (double e : X) r.bits("invmx X", e);
        for (int i = 0; i < 12; ++i) A[12 * i + 7] = 0.0;  // a zero column
        r.call("invmx singular", MAinvmx(&st, &n, A.data(), X.data()), &st);
        BSdbgfailallocs(1);
        std::vector<double> Y(144, -1.0);
        r.call("invmx nomem", MAinvmx(&st, &n, A.data(), Y.data()), &st);
        r.bits("invmx nomem untouched", Y[0]);
        BSdbgfailallocs(0);
        BSdbgallocstats(&a1, &f1);
        r.add("invmx allocations", static_cast<uint64_t>(a1 - a0));
        r.add("invmx frees", static_cast<uint64_t>(f1 - f0));
    }
    r.trace();

    // MApyarea on 40 coincident points: more traces than the log keeps.
    {
        std::vector<Point3> pts(40, Point3{v, 1.0, 0.0});
        const PointSeq pg{40, pts.data()};
        double area = -1.0;
        r.call("pyarea", MApyarea(&st, &pg, &area), &st);
        r.bits("pyarea area", area);
    }
    r.trace();

    // Conics to curves and back, small enough that each routine lowers the
    // distance tolerance for the call, and large ones that do not.
    for (double size : {3e-6 * v, 2.0 * v}) {
        const ConicRec arc = arc_of(size, 0.75 * size, 0.2 + 0.01 * round, 2.5);
        CurveRoom cv;
        r.call("artobc", MAartobc(&st, &arc, &cv.c), &st);
        r.curve("artobc curve", cv.c);
        tolerances(r);
        ConicRec e{}, back{};
        r.call("bctoel", MAbctoel(&st, &cv.c, &e), &st);
        r.conic("bctoel", e);
        r.call("bctoar", MAbctoar(&st, &cv.c, &back), &st);
        r.conic("bctoar", back);
        tolerances(r);
        // A curve of order 2 cannot be a conic: fails and traces.
        CurveRoom line;
        line.c.order = 2;
        line.c.pole_count = 2;
        line.c.knot_count = 4;
        line.poles[1] = {size, 0.0, 0.0};
        line.knots[2] = line.knots[3] = 1.0;
        r.call("bctoel line", MAbctoel(&st, &line.c, &e), &st);
        r.trace();

        // MAbcarclen: a coarse tolerance raises the thread's parameter and
        // leaves it raised, a fine one lowers it for the call only.
        const double u_end = 0.75;
        for (double tol : {1e-3 * size * (1 + k), 1e-9 * size}) {
            double length = -1.0;
            r.call("bcarclen", MAbcarclen(&st, &cv.c, &tol, nullptr, &u_end, &length), &st);
            r.bits("bcarclen length", length);
            tolerances(r);
        }
        // Not finite: fails before the kernel is asked, and traces.
        ConicRec bad = arc;
        bad.semi_axis1 = std::nan("");
        r.call("artobc nan", MAartobc(&st, &bad, &cv.c), &st);
    }
    r.trace();
}

void run_thread(int k, Record &r) {
    BSdbgtraceclear();
    for (int round = 0; round < kRounds; ++round) round_of(k, round, r);
    tolerances(r);
}

// A start line for the threads, so that they run at the same time. (Not
// std::latch: the MinGW run time's atomic wait can miss the wake-up.)
class StartLine {
public:
    explicit StartLine(int parties) : left_(parties) {}
    void arrive_and_wait() {
        std::unique_lock<std::mutex> lock(m_);
        if (--left_ == 0) {
            cv_.notify_all();
            return;
        }
        cv_.wait(lock, [this] { return left_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int left_;
};

TEST(Threads, EightThreadsMatchTheSingleThreadedRun) {
    // Alone, on the loading thread (the exported record itself), each
    // thread's work from the defaults.
    std::vector<Record> alone(kThreads);
    for (int k = 0; k < kThreads; ++k) {
        BSresetpars();
        run_thread(k, alone[k]);
    }
    BSresetpars();
    const BSparametersRec before = BSparameters;

    std::vector<Record> together(kThreads);
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([k, &start, &together] {
            start.arrive_and_wait();
            run_thread(k, together[k]);
        });
    }
    for (auto &t : threads) t.join();

    for (int k = 0; k < kThreads; ++k) {
        SCOPED_TRACE("thread " + std::to_string(k));
        const auto &a = alone[k].lines();
        const auto &b = together[k].lines();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "entry " << i;
    }
    // The other threads' changes stayed their own.
    EXPECT_EQ(std::memcmp(&before, &BSparameters, sizeof before), 0);
}

// The work itself is worth comparing: the traces and tolerance changes it
// is meant to produce are there (so an empty or constant record cannot pass).
TEST(Threads, TheWorkTracesAndChangesTolerances) {
    BSresetpars();
    Record r;
    round_of(0, 0, r);
    const auto &l = r.lines();
    auto has = [&l](const std::string &s) {
        for (const auto &x : l)
            if (x == s) return true;
        return false;
    };
    char buf[64];
    std::snprintf(buf, sizeof buf, "invmx nomem %016llx", static_cast<unsigned long long>(MANOMEMORY));
    EXPECT_TRUE(has(buf));
    EXPECT_TRUE(has("trace MAinvmx " + std::to_string(MAZDIV)));
    EXPECT_TRUE(has("trace MAsecant " + std::to_string(MAZDIV)));
    EXPECT_TRUE(has("trace MApyarea " + std::to_string(MAINVALID)));
    EXPECT_TRUE(has("trace MAbctoel " + std::to_string(MAFAIL)));
    EXPECT_TRUE(has("trace MAartobc " + std::to_string(MAFAIL)));
    // The coarse arc-length tolerance stays raised on this thread.
    EXPECT_GT(BSgetpars()->arclen_tol, 1e-10);
    BSresetpars();
    EXPECT_EQ(BSgetpars()->arclen_tol, 1e-10);
}

// A thread other than the loading one that changes a tolerance works on its
// own copy: the loading thread and a third thread keep theirs.
TEST(Threads, AToleranceChangedOnAThreadStaysOnIt) {
    BSresetpars();
    int32_t rc = -1;
    BSchangepar(&rc, BSPAR_ARCLEN_TOL, 1e-6);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_EQ(BSparameters.arclen_tol, 1e-6);  // loading thread: the record itself
    EXPECT_EQ(BSgetpars(), &BSparameters);

    double seen_first = 0.0, own = 0.0, after_reset = 0.0, seen_other = 0.0;
    const BSparametersRec *first_rec = nullptr;
    std::thread t([&] {
        seen_first = BSgetpars()->arclen_tol;  // no change yet: the shared record
        first_rec = BSgetpars();
        int32_t trc = -1;
        BSchgdeppar(1e-3, &trc);
        BSchangepar(&trc, BSPAR_ARCLEN_TOL, 1e-4);
        own = BSgetpars()->arclen_tol;
        if (BSgetpars()->dist_tol != 1e-3) own = -1.0;
        BSresetpars();
        after_reset = BSgetpars()->arclen_tol;
    });
    t.join();
    std::thread u([&] { seen_other = BSgetpars()->dist_tol; });
    u.join();
    EXPECT_EQ(seen_first, 1e-6);
    EXPECT_EQ(first_rec, &BSparameters);
    EXPECT_EQ(own, 1e-4);
    EXPECT_EQ(after_reset, 1e-10);
    EXPECT_EQ(seen_other, 1e-8);
    EXPECT_EQ(BSparameters.arclen_tol, 1e-6);
    EXPECT_EQ(BSparameters.dist_tol, 1e-8);
    BSresetpars();
}

}  // namespace
