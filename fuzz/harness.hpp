// The table-driven harness shared by every fuzz target.
//
// A target is a table of descriptors, one per exported routine: its name,
// its result rule and a function that decodes the routine's inputs from the
// fuzzer's bytes, calls it and adds any checks of its own (outputs that
// must stay untouched on failure, bounds on counts it writes). The first
// byte of the input picks the descriptor; the common code then checks what
// holds for every routine of the library:
//   - the status word is one of the sixteen codes (and one of the codes the
//     descriptor lists, where the routine's contract lists them);
//   - the result follows the routine's result rule;
//   - a failing status leaves the trace entry (code, own name) as the last
//     one; a success leaves no entry of the routine's own name;
//   - every buffer taken from the kernel's allocator is given back;
//   - with allocations forced to fail, the same holds (and the descriptor
//     checks MANOMEMORY where the routine itself allocates).
// Every array handed to a routine is a heap block of exactly the size its
// count claims, so AddressSanitizer reports any access beyond it; output
// arrays are filled with a sentinel byte so that "not written" can be
// checked.
#ifndef GK_FUZZ_HARNESS_HPP
#define GK_FUZZ_HARNESS_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "fuzz_input.hpp"
#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

namespace gkfuzz {

enum class Rule {
    Always,      // 1 whatever the status
    Exactly,     // 1 exactly when the status is MASUCC
    SuccessOr,   // 1 for MASUCC and the listed informational codes
    SuccessBit,  // bit 0 of the status
    NotMafail,   // 1 unless the status is MAFAIL
    OwnFail,     // own flag: 0 or 1, and 0 whenever the status is a failure
    Answer,      // the result is an answer (0 or 1), not a success flag
    Value,       // the routine returns a double
};

inline constexpr StatusWord kCodes[] = {MASUCC,    MAFAIL,    MABADARG,   MAOVFLW,     MANEGSQRT, MAINVALID,
                                        MAZDIV,    MAZWEIGHT, MAOUTRANGE, MAPARALLEL,  MADGNRT,   MANONPLANAR,
                                        MANOSOLN,  MAINFSOLN, MAMULTSOLN, MANOMEMORY};

inline constexpr uint8_t kSentinelByte = 0xA5;

[[noreturn]] inline void fail(const char *routine, const char *what, StatusWord st) {
    std::fprintf(stderr, "gkfuzz: %s: %s (status 0x%08X)\n", routine, what, static_cast<unsigned>(st));
    std::abort();
}

class Ctx {
public:
    Ctx(const uint8_t *data, size_t size, const char *name) : in_(data, size), name_(name) {}

    StatusWord st = 0;
    const char *name() const { return name_; }

    // ---- scalars -------------------------------------------------------
    uint8_t byte() { return in_.take<uint8_t>(); }
    bool flag() { return (byte() & 1) != 0; }

    // A double: raw bits, a value at an edge of the double range, or a small
    // value on a grid (so that equal, coincident and parallel inputs occur).
    double d() {
        static constexpr double kInf = std::numeric_limits<double>::infinity();
        static const double special[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         2.0,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         -std::numeric_limits<double>::quiet_NaN(),
                                         kInf,
                                         -kInf,
                                         std::numeric_limits<double>::min(),
                                         std::numeric_limits<double>::denorm_min(),
                                         -std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         -std::numeric_limits<double>::max(),
                                         1e308,
                                         1e154,
                                         -1e154,
                                         1e-308,
                                         1e-15,
                                         1e-7,
                                         3.141592653589793,
                                         6.283185307179586,
                                         -6.283185307179586,
                                         1.5707963267948966,
                                         6.283185307179585,
                                         1.3e10,
                                         709.8,
                                         -745.2,
                                         1e-300,
                                         1e300,
                                         100.0};
        const uint8_t sel = byte();
        switch (sel & 3u) {
        case 0: return in_.take<double>();
        case 1: return special[(sel >> 2) % (sizeof special / sizeof special[0])];
        default: return static_cast<double>(static_cast<int8_t>(byte())) / 4.0;
        }
    }
    // A count: mostly small, sometimes at or beyond the edges.
    int32_t count(int32_t small_max) {
        const uint8_t sel = byte();
        if ((sel & 7u) != 0) return static_cast<int32_t>(byte() % static_cast<uint32_t>(small_max + 1));
        static const int32_t edge[] = {0, -1, 1, 2, -32768, 25, 21, 11, 10, 100, 101};
        return edge[(sel >> 3) % (sizeof edge / sizeof edge[0])];
    }
    int16_t i16(int32_t small_max) { return static_cast<int16_t>(count(small_max)); }
    // An order: 2 to 5 mostly, 1 to 17 often, the extremes of int16 rarely.
    int16_t order() {
        const uint8_t sel = byte();
        if ((sel & 3u) != 0) return static_cast<int16_t>(2 + (sel >> 2) % 4);
        static const int16_t edge[] = {1, 16, 17, 0, -1, 6, 7, 32767, -32768, 3};
        return edge[(sel >> 2) % (sizeof edge / sizeof edge[0])];
    }

    // ---- exact-size heap arrays ------------------------------------------
    template <typename T>
    T *block(int64_t n) {
        const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
        auto owner = std::make_unique<Block>();
        owner->bytes = count * sizeof(T);
        owner->mem.reset(new unsigned char[owner->bytes > 0 ? owner->bytes : 0]);
        T *p = reinterpret_cast<T *>(owner->mem.get());
        blocks_.push_back(std::move(owner));
        return p;
    }
    double *ds(int64_t n) {
        double *p = block<double>(n);
        for (int64_t i = 0; i < n; ++i) p[i] = d();
        return p;
    }
    double *dv(double v) {
        double *p = block<double>(1);
        *p = v;
        return p;
    }
    double *d1() { return ds(1); }
    Point3 *pts(int64_t n) {
        Point3 *p = block<Point3>(n);
        for (int64_t i = 0; i < n; ++i) p[i] = Point3{d(), d(), d()};
        return p;
    }
    Point3 *pt() { return pts(1); }
    int16_t *s16(int16_t v) {
        int16_t *p = block<int16_t>(1);
        *p = v;
        return p;
    }
    int32_t *s32(int32_t v) {
        int32_t *p = block<int32_t>(1);
        *p = v;
        return p;
    }
    // An output array of n T, every byte the sentinel.
    template <typename T>
    T *out(int64_t n = 1) {
        T *p = block<T>(n);
        if (n > 0) std::memset(static_cast<void *>(p), kSentinelByte, static_cast<size_t>(n) * sizeof(T));
        return p;
    }
    // True when the n T at p still hold the sentinel in every byte.
    template <typename T>
    static bool untouched(const T *p, int64_t n = 1) {
        if (n <= 0) return true;
        const auto *b = reinterpret_cast<const unsigned char *>(p);
        for (size_t i = 0; i < static_cast<size_t>(n) * sizeof(T); ++i) {
            if (b[i] != kSentinelByte) return false;
        }
        return true;
    }

    // ---- records ---------------------------------------------------------
    // A 4x4 matrix: arbitrary, the identity, a translation, a permutation or
    // the identity with a few elements replaced.
    double *mx4() {
        double *m = block<double>(16);
        const uint8_t sel = byte();
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
        switch (sel % 5u) {
        case 0:
            for (int i = 0; i < 16; ++i) m[i] = d();
            break;
        case 1: break;
        case 2:
            m[3] = d(), m[7] = d(), m[11] = d();
            break;
        case 3: {  // a rotation by quarter turns: axes permuted, signs flipped
            const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
            const int *p = perm[byte() % 6u];
            const uint8_t s = byte();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) m[4 * r + c] = 0.0;
            for (int c = 0; c < 3; ++c) m[4 * p[c] + c] = ((s >> c) & 1u) != 0 ? -1.0 : 1.0;
            break;
        }
        default: {
            const int k = byte() % 5u;
            for (int i = 0; i < k; ++i) m[byte() % 16u] = d();
        }
        }
        return m;
    }
    LineRec *line() {
        LineRec *l = block<LineRec>(1);
        l->start = pt();
        l->end = flag() ? pt() : copy(*l->start);
        return l;
    }
    LineRec *outline2() {
        LineRec *l = block<LineRec>(1);
        l->start = out<Point3>();
        l->end = out<Point3>();
        return l;
    }
    PlaneRec *plane() {
        PlaneRec *p = block<PlaneRec>(1);
        p->point = pt();
        p->normal = pt();
        return p;
    }
    PlaneRec *outplane() {
        PlaneRec *p = block<PlaneRec>(1);
        p->point = out<Point3>();
        p->normal = out<Point3>();
        return p;
    }
    Point3 *copy(const Point3 &q) {
        Point3 *p = block<Point3>(1);
        *p = q;
        return p;
    }
    // A sequence of `count` points; with `closed` the last repeats the first.
    PointSeq *seq(int32_t small_max, bool closed = false) {
        PointSeq *s = block<PointSeq>(1);
        s->count = count(small_max);
        s->points = pts(s->count);
        // Repeats make coincident and collinear runs likely.
        for (int32_t i = 1; i < s->count; ++i) {
            const uint8_t r = byte();
            if (r < 48) s->points[i] = s->points[i - 1];
            else if (r < 64) s->points[i] = s->points[0];
        }
        if (closed && s->count > 1) s->points[s->count - 1] = s->points[0];
        return s;
    }
    PointSeq *outseq(int64_t n) {
        PointSeq *s = block<PointSeq>(1);
        std::memset(static_cast<void *>(s), kSentinelByte, sizeof *s);
        s->points = out<Point3>(n);
        return s;
    }
    LocalBoxRec *lbox() {
        LocalBoxRec *b = block<LocalBoxRec>(1);
        std::memcpy(b->xform, mx4(), sizeof b->xform);
        b->low = Point3{d(), d(), d()};
        b->high = flag() ? Point3{d(), d(), d()} : b->low;
        return b;
    }
    ConicRec *conic(bool whole = false) {
        // A whole conic is handed over as 21 doubles, as a caller may do.
        ConicRec *c = whole ? reinterpret_cast<ConicRec *>(block<double>(21)) : block<ConicRec>(1);
        c->semi_axis1 = d();
        c->semi_axis2 = flag() ? c->semi_axis1 : d();
        c->centre = Point3{d(), d(), d()};
        const double *m = mx4();
        if (flag()) {
            for (int i = 0; i < 16; ++i) c->orientation[i] = m[i];
        } else {  // keep the record's invariants: zero translation, last row 0 0 0 1
            for (int i = 0; i < 16; ++i) c->orientation[i] = (i == 3 || i == 7 || i == 11 || i >= 12) ? 0.0 : m[i];
            c->orientation[15] = 1.0;
        }
        if (!whole) {
            c->start_angle = d();
            c->sweep_angle = d();
        }
        return c;
    }
    ConicRec *outconic(bool whole = false) {
        return whole ? reinterpret_cast<ConicRec *>(out<double>(21)) : out<ConicRec>();
    }

    // A curve record. With `wellformed` the counts agree (knot_count =
    // order + pole_count, order 2 to 16, pole_count >= order); otherwise the
    // counts are free (order 1 and 17, one pole, a wrong knot count) and the
    // arrays are sized by what the record claims. Knots are non-decreasing,
    // clamped or not; weights may be zero or negative.
    BspCurve *curve(bool wellformed) {
        BspCurve *c = block<BspCurve>(1);
        std::memset(static_cast<void *>(c), 0, sizeof *c);
        if (wellformed) {
            c->order = static_cast<int16_t>(2 + byte() % 15u);
            if (byte() < 200) c->order = static_cast<int16_t>(2 + c->order % 3);
            c->pole_count = c->order + static_cast<int32_t>(byte() % 8u);
            c->knot_count = c->order + c->pole_count;
        } else {
            c->order = order();
            c->pole_count = flag() ? (c->order > 0 && c->order < 18 ? c->order + static_cast<int32_t>(byte() % 6u) : 3)
                                   : count(20);
            const int32_t right = (c->order > 0 && c->order < 18 && c->pole_count >= 0) ? c->order + c->pole_count : 4;
            const uint8_t k = byte();
            c->knot_count = k < 200 ? right : (k < 230 ? right + static_cast<int32_t>(k % 3u) - 1 : count(40));
        }
        c->is_periodic = static_cast<int16_t>((byte() % 8u) == 0 ? 1 : 0);
        c->is_rational = static_cast<int16_t>(flag() ? 1 : 0);
        c->is_planar = static_cast<int16_t>(flag() ? 1 : 0);
        c->is_closed = static_cast<int16_t>(flag() ? 1 : 0);
        c->is_nonuniform = 0;
        c->poles = pts(c->pole_count);
        for (int32_t i = 1; i < c->pole_count; ++i) {
            if (byte() < 40) c->poles[i] = c->poles[i - 1];
        }
        c->knots = block<double>(c->knot_count);
        knots(c->knots, c->knot_count, c->order);
        if (c->is_rational != 0) {
            c->weights = block<double>(c->pole_count);
            for (int32_t i = 0; i < c->pole_count; ++i) {
                const uint8_t w = byte();
                c->weights[i] = w < 128 ? 1.0 : (w < 160 ? 0.0 : (w < 176 ? -1.0 : (w < 192 ? 0.5 : d())));
            }
        } else {
            c->weights = nullptr;
        }
        c->boundary_count = static_cast<int16_t>(byte() % 3u);
        c->boundaries = ds(2 * c->boundary_count);
        return c;
    }
    // Fills n knots: clamped on [0, 1] with interior knots on a grid, a
    // uniform unclamped run, or free non-decreasing values from d().
    void knots(double *k, int32_t n, int16_t ord) {
        if (n <= 0) return;
        const uint8_t sel = byte();
        if (sel < 160) {
            const int32_t o = ord > 0 ? ord : 1;
            for (int32_t i = 0; i < n; ++i) {
                if (i < o) k[i] = 0.0;
                else if (i >= n - o) k[i] = 1.0;
                else k[i] = static_cast<double>(byte() % 9u) / 8.0;
            }
            // interior grid values sorted
            for (int32_t i = 1; i < n; ++i)
                if (k[i] < k[i - 1]) k[i] = k[i - 1];
        } else if (sel < 200) {
            for (int32_t i = 0; i < n; ++i) k[i] = static_cast<double>(i);
        } else {
            double acc = d();
            for (int32_t i = 0; i < n; ++i) {
                const double step = byte() < 64 ? 0.0 : std::fabs(d());
                k[i] = acc;
                acc += step;
            }
        }
    }
    // An output curve whose arrays hold `poles` poles and weights, `knots`
    // knots and `bvals` boundary values; header and arrays sentinel-filled.
    BspCurve *outcurve(int64_t poles, int64_t knots_n, int64_t bvals = 0) {
        BspCurve *c = out<BspCurve>();
        c->poles = out<Point3>(poles);
        c->knots = out<double>(knots_n);
        c->weights = out<double>(poles);
        c->boundaries = out<double>(bvals);
        return c;
    }
    // `n` output curves side by side, each with arrays of its own.
    BspCurve *outcurves(int n, int64_t poles, int64_t knots_n) {
        BspCurve *cs = out<BspCurve>(n);
        for (int i = 0; i < n; ++i) {
            cs[i].poles = out<Point3>(poles);
            cs[i].knots = out<double>(knots_n);
            cs[i].weights = out<double>(poles);
            cs[i].boundaries = out<double>(0);
        }
        return cs;
    }
    // An output curve sized like `in` (its claimed counts).
    BspCurve *outlike(const BspCurve *in) {
        return outcurve(in->pole_count, std::max<int64_t>(in->knot_count, int64_t{in->order} + in->pole_count),
                        2 * int64_t{in->boundary_count});
    }
    // An output curve of outcurve() that nothing was written to: its
    // scalar fields and its arrays still hold the sentinel.
    static bool curve_untouched(const BspCurve *c, int64_t poles, int64_t knots_n) {
        return untouched(&c->order) && untouched(&c->pole_count) && untouched(&c->knot_count) &&
               untouched(&c->is_rational) && untouched(c->poles, poles) && untouched(c->knots, knots_n);
    }
    static bool record_ok(const BspCurve *c) {
        return c->order >= 2 && c->order <= 16 && c->pole_count >= c->order &&
               c->knot_count == c->order + c->pole_count;
    }

    // ---- per-routine checks ----------------------------------------------
    void expect(bool ok, const char *what) const {
        if (!ok) fail(name_, what, st);
    }
    // The status must be one of these codes.
    void codes(std::initializer_list<StatusWord> allowed) const {
        for (StatusWord c : allowed) {
            if (st == c) return;
        }
        fail(name_, "status outside the codes its contract lists", st);
    }
    bool failed() const { return (st & 1u) == 0; }

    // Informational codes accepted by a SuccessOr rule.
    std::vector<StatusWord> accepted;
    int16_t result = 0;
    double value = 0.0;
    // Set by a descriptor when the inputs of this call are outside the
    // routine's contract in a way the contract leaves undefined; the common
    // checks are then skipped (sanitizers still watch).
    bool outside = false;
    // How many kernel allocations were made to fail for this call.
    int32_t forced_alloc_failures = 0;

private:
    struct Block {
        std::unique_ptr<unsigned char[]> mem;
        size_t bytes = 0;
    };
    Input in_;
    const char *name_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

// With GKFUZZ_DUMP set, prints a curve record in full (to turn a finding
// into a regression test).
inline void dump(const char *what, const BspCurve *c) {
    if (std::getenv("GKFUZZ_DUMP") == nullptr) return;
    std::fprintf(stderr, "%s: order %d poles %d knots %d rational %d periodic %d\n  knots", what, c->order, c->pole_count,
                 c->knot_count, c->is_rational, c->is_periodic);
    for (int32_t i = 0; i < c->knot_count; ++i) std::fprintf(stderr, " %.17g", c->knots[i]);
    std::fprintf(stderr, "\n  poles");
    for (int32_t i = 0; i < c->pole_count; ++i)
        std::fprintf(stderr, " {%.17g, %.17g, %.17g}", c->poles[i].x, c->poles[i].y, c->poles[i].z);
    if (c->is_rational != 0) {
        std::fprintf(stderr, "\n  weights");
        for (int32_t i = 0; i < c->pole_count; ++i) std::fprintf(stderr, " %.17g", c->weights[i]);
    }
    std::fprintf(stderr, "\n");
}

struct Descriptor {
    const char *name;
    Rule rule;
    void (*call)(Ctx &);
};

inline void check_common(const Descriptor &d, Ctx &c) {
    bool known = false;
    for (StatusWord k : kCodes) known = known || (c.st == k);
    if (!known) fail(d.name, "status is not one of the library's codes", c.st);

    const bool ok = (c.st & 1u) != 0;
    if (d.rule != Rule::Value) {
        int16_t want = -1;
        switch (d.rule) {
        case Rule::Always: want = 1; break;
        case Rule::Exactly: want = c.st == MASUCC ? 1 : 0; break;
        case Rule::SuccessOr: {
            want = c.st == MASUCC ? 1 : 0;
            for (StatusWord a : c.accepted) want = (c.st == a) ? 1 : want;
            break;
        }
        case Rule::SuccessBit: want = ok ? 1 : 0; break;
        case Rule::NotMafail: want = c.st == MAFAIL ? 0 : 1; break;
        case Rule::OwnFail:
            if (c.result != 0 && c.result != 1) fail(d.name, "result is neither 0 nor 1", c.st);
            if (!ok && c.result != 0) fail(d.name, "true result with a failing status", c.st);
            break;
        case Rule::Answer:
            if (c.result != 0 && c.result != 1) fail(d.name, "result is neither 0 nor 1", c.st);
            break;
        case Rule::Value: break;
        }
        if (want >= 0 && c.result != want) fail(d.name, "result does not follow the result rule", c.st);
    }

    const int32_t n = BSdbgtracecount();
    uint32_t code = 0;
    const char *who = nullptr;
    const bool have_last = n > 0 && BSdbgtraceget(n - 1, &code, &who) != 0;
    if (!ok) {
        if (!have_last) fail(d.name, "failure without a trace entry", c.st);
        if (code != c.st || who == nullptr || std::strcmp(who, d.name) != 0) {
            std::fprintf(stderr, "gkfuzz: last trace entry 0x%08X %s\n", static_cast<unsigned>(code),
                         who != nullptr ? who : "(null)");
            fail(d.name, "the last trace entry is not the routine's own name with its final code", c.st);
        }
    } else {
        // A success (or an informational code) never traces the routine's
        // own name; callees with a private status word may have traced.
        for (int32_t i = n > BSDBG_LOG_CAP ? n - BSDBG_LOG_CAP : 0; i < n; ++i) {
            if (BSdbgtraceget(i, &code, &who) != 0 && who != nullptr && std::strcmp(who, d.name) == 0)
                fail(d.name, "a success that traced the routine's own name", c.st);
        }
    }
}

// Runs the descriptor picked by the first byte. A second byte may ask for
// the next few kernel allocations to fail.
inline int run(const Descriptor *table, size_t n, const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const Descriptor &d = table[data[0] % n];
    const uint8_t fail_sel = data[1];
    Ctx c(data + 2, size - 2, d.name);
    int64_t a0 = 0, f0 = 0, a1 = 0, f1 = 0;
    BSdbgtraceclear();
    BSdbgallocstats(&a0, &f0);
    const int32_t forced = fail_sel < 32 ? 1 + fail_sel % 3 : 0;
    c.st = 0x5A5A5A5Au;  // the previous contents never matter
    if (forced > 0) BSdbgfailallocs(forced);
    c.forced_alloc_failures = forced;
    const BSparametersRec kernel_before = BSparameters;
    d.call(c);
    BSdbgfailallocs(0);
    // Only the arc-length routines may leave the kernel's tolerances changed.
    const bool may_raise = std::strcmp(d.name, "MAbcarclen") == 0 || std::strcmp(d.name, "MAbctotlen") == 0;
    if (!may_raise && std::memcmp(&kernel_before, &BSparameters, sizeof kernel_before) != 0)
        fail(d.name, "the kernel's tolerances were not restored", c.st);
    BSparameters = kernel_before;
    BSdbgallocstats(&a1, &f1);
    if (a1 - a0 != f1 - f0) fail(d.name, "kernel allocations and frees differ", c.st);
    if (!c.outside) check_common(d, c);
    BSdbgtraceclear();
    return 0;
}

}  // namespace gkfuzz

// One descriptor: the routine's name (traced), its rule and the body that
// decodes, calls and checks; `c` is the context, `st` the status pointer.
#define GK_D(NAME, RULE, ...)                                                                   \
    gkfuzz::Descriptor {                                                                        \
        #NAME, gkfuzz::Rule::RULE, [](gkfuzz::Ctx & c) {                                       \
            StatusWord *st = &c.st;                                                             \
            (void)st;                                                                           \
            __VA_ARGS__;                                                                        \
        }                                                                                       \
    }

#define GK_FUZZ_MAIN(TABLE)                                                                     \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {                  \
        return gkfuzz::run(TABLE, sizeof(TABLE) / sizeof(TABLE[0]), data, size);                \
    }

#endif  // GK_FUZZ_HARNESS_HPP
