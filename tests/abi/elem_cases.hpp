// Every elementary function of the library over a fixed set of arguments,
// as text lines of exact bit patterns, e.g.
//   MAsqrt 4000000000000000 -> 3ff6a09e667f3bcd st 08008009
// (arguments, then results, the status word and, for routines that return
// a boolean, that boolean). Every build of the library must produce the
// same lines: a Linux build writes them into a table that is compiled into
// the Windows test, which computes them again and compares.
//
// The arguments are made from integers only (bit patterns, a splitmix64
// sequence, exact scalings), so both builds start from the same doubles.
// Signalling NaNs are left out: 32-bit x86 returns doubles in an x87
// register, whose load quiets them, and no computation produces one.
#ifndef GK_TESTS_ABI_ELEM_CASES_HPP
#define GK_TESTS_ABI_ELEM_CASES_HPP

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "geokern/geokern.h"

namespace gkelem {

inline uint64_t bits_of(double d) {
    uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

inline double from_bits(uint64_t u) {
    double d = 0.0;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The neighbour of d one unit in the last place away from zero (up) or
// towards zero (down); d finite and non-zero.
inline double ulp_up(double d) { return from_bits(bits_of(d) + 1); }
inline double ulp_down(double d) { return from_bits(bits_of(d) - 1); }

// splitmix64: a fixed, platform-independent sequence.
class Sequence {
public:
    explicit Sequence(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi): a 53-bit integer scaled by 2^-53, exact, then
    // one rounded multiply-add.
    double uniform(double lo, double hi) {
        const double u = static_cast<double>(next() >> 11) * 0x1p-53;
        return lo + (hi - lo) * u;
    }
    // A positive double with a random mantissa and a binary exponent in
    // [lo_exp, hi_exp], built from its bits.
    double magnitude(int lo_exp, int hi_exp) {
        const uint64_t span = static_cast<uint64_t>(hi_exp - lo_exp + 1);
        const int e = lo_exp + static_cast<int>(next() % span);
        const uint64_t mantissa = next() & 0x000FFFFFFFFFFFFFull;
        return from_bits((static_cast<uint64_t>(e + 1023) << 52) | mantissa);
    }

private:
    uint64_t state_;
};

class Lines {
public:
    void add(const char *name, std::initializer_list<double> args, std::initializer_list<double> results,
             StatusWord st, int flag = -1) {
        add_vectors(name, args, results, st, flag);
    }
    void add_vectors(const char *name, const std::vector<double> &args, const std::vector<double> &results,
                     StatusWord st, int flag = -1) {
        std::string line = name;
        for (double a : args) line += ' ' + hex(a);
        line += " ->";
        for (double r : results) line += ' ' + hex(r);
        char tail[32];
        std::snprintf(tail, sizeof tail, " st %08lx", static_cast<unsigned long>(st));
        line += tail;
        if (flag >= 0) line += flag != 0 ? " true" : " false";
        lines_.push_back(std::move(line));
    }
    const std::vector<std::string> &lines() const { return lines_; }

private:
    static std::string hex(double d) {
        char b[24];
        std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(bits_of(d)));
        return b;
    }
    std::vector<std::string> lines_;
};

// Arguments every function sees: signed zeros, the ends of the subnormal
// and normal ranges, small integers and fractions, huge values, the
// infinities and a quiet NaN.
inline std::vector<double> special_arguments() {
    const double inf = std::numeric_limits<double>::infinity();
    return {0.0,     -0.0,     from_bits(1), -from_bits(1), DBL_MIN, -DBL_MIN, 1e-300, -1e-300, 1e-8,
            -1e-8,   0.1,      -0.1,         0.5,           -0.5,    1.0,      -1.0,    2.0,     -2.0,
            3.0,     10.0,     -10.0,        100.0,         1e8,     -1e8,     1e300,   -1e300,  DBL_MAX,
            -DBL_MAX, inf,     -inf,         std::numeric_limits<double>::quiet_NaN()};
}

inline void unary(Lines &out, const char *name, double (*fn)(StatusWord *, const double *),
                  const std::vector<double> &xs) {
    for (double x : xs) {
        StatusWord st = 0;
        const double r = fn(&st, &x);
        out.add(name, {x}, {r}, st);
    }
}

inline void units(Lines &out, const char *name, int16_t (*fn)(StatusWord *, const double *, double *),
                  const std::vector<double> &xs) {
    for (double x : xs) {
        StatusWord st = 0;
        double r = 0.0;
        const int16_t ok = fn(&st, &x, &r);
        out.add(name, {x}, {r}, st, ok);
    }
}

inline std::vector<std::string> all_lines() {
    Lines out;
    const double pi = 3.141592653589793;
    const std::vector<double> specials = special_arguments();
    auto with = [&](std::vector<double> xs) {
        xs.insert(xs.begin(), specials.begin(), specials.end());
        return xs;
    };

    {   // square root: every scale, both sides of 1, negatives
        Sequence seq(1);
        std::vector<double> xs;
        for (int i = 0; i < 200; ++i) xs.push_back(seq.magnitude(-1074 + 52, 1023));
        for (int i = 0; i < 40; ++i) xs.push_back(seq.uniform(0.0, 4.0));
        for (int i = 0; i < 20; ++i) xs.push_back(-seq.magnitude(-20, 20));
        for (double v : {1.0, 100.0, 0.01}) xs.insert(xs.end(), {ulp_down(v), ulp_up(v)});
        unary(out, "MAsqrt", MAsqrt, with(xs));
    }
    {   // sine and cosine: octant boundaries and their neighbours, a wide sweep
        Sequence seq(2);
        std::vector<double> xs;
        for (int k = -16; k <= 16; ++k) {
            const double b = k * pi / 4.0;
            xs.push_back(b);
            if (b != 0.0) xs.insert(xs.end(), {ulp_down(b), ulp_up(b)});
        }
        for (int i = 0; i < 200; ++i) xs.push_back(seq.uniform(-100.0, 100.0));
        for (int i = 0; i < 30; ++i) xs.push_back(seq.uniform(-1e6, 1e6));
        xs.push_back(5.5);
        const std::vector<double> all = with(xs);
        unary(out, "MAsin", MAsin, all);
        unary(out, "MAcos", MAcos, all);
        for (double x : all) {
            StatusWord st = 0;
            double s = 0.0, c = 0.0;
            const int16_t ok = MAsincos(&st, &x, &s, &c);
            out.add("MAsincos", {x}, {s, c}, st, ok);
        }
    }
    {   // arc tangent: the table's range and the reciprocal branch
        Sequence seq(3);
        std::vector<double> xs = {11.0, 10.999, ulp_down(11.0), -11.0};
        for (int i = 0; i < 200; ++i) xs.push_back(seq.uniform(-12.0, 12.0));
        for (int i = 0; i < 60; ++i) xs.push_back((i % 2 ? -1.0 : 1.0) * seq.magnitude(-60, 60));
        unary(out, "MAatan", MAatan, with(xs));
    }
    {   // polar angle: the axes, the quadrants, a random cloud
        Sequence seq(4);
        const std::vector<double> grid = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e300, 0.5};
        for (double y : grid) {
            for (double x : grid) {
                StatusWord st = 0;
                const double r = MAatan2(&st, &y, &x);
                out.add("MAatan2", {y, x}, {r}, st);
            }
        }
        for (int i = 0; i < 200; ++i) {
            const double y = seq.uniform(-10.0, 10.0), x = seq.uniform(-10.0, 10.0);
            StatusWord st = 0;
            const double r = MAatan2(&st, &y, &x);
            out.add("MAatan2", {y, x}, {r}, st);
        }
    }
    {   // arc sine and cosine: the interval, its ends and just beyond
        Sequence seq(5);
        std::vector<double> xs = {ulp_down(1.0), ulp_up(1.0), -ulp_down(1.0), -ulp_up(1.0), 1.0000001, -1.0000001};
        for (int i = 0; i < 200; ++i) xs.push_back(seq.uniform(-1.0, 1.0));
        const std::vector<double> all = with(xs);
        unary(out, "MAasin", MAasin, all);
        unary(out, "MAacos", MAacos, all);
    }
    {   // exponential: the whole range and both limits
        Sequence seq(6);
        std::vector<double> xs;
        for (double v : {709.782712893384, -710.4758600739439, 709.0, -708.0, -745.0})
            xs.insert(xs.end(), {v, ulp_down(v), ulp_up(v)});
        for (int i = 0; i < 200; ++i) xs.push_back(seq.uniform(-750.0, 750.0));
        for (int i = 0; i < 60; ++i) xs.push_back(seq.uniform(-2.0, 2.0));
        unary(out, "MAexp", MAexp, with(xs));
    }
    {   // logarithm: every scale, subnormals, around 1
        Sequence seq(7);
        std::vector<double> xs = {ulp_down(1.0), ulp_up(1.0), from_bits(12345), from_bits(0x000FFFFFFFFFFFFFull)};
        for (int i = 0; i < 200; ++i) xs.push_back(seq.magnitude(-1022, 1023));
        for (int i = 0; i < 60; ++i) xs.push_back(seq.uniform(0.5, 2.0));
        unary(out, "MAlog", MAlog, with(xs));
    }
    {   // power: the special bases and exponents, then a random spread
        Sequence seq(8);
        const std::vector<double> bases = {0.0, -0.0, -2.0, 0.5, 1.0, 2.0, 10.0, 1e300};
        const std::vector<double> exps = {0.0, -1.0, 2.0, 0.5, -0.5, 3.0, 1e3};
        for (double b : bases) {
            for (double e : exps) {
                StatusWord st = 0;
                const double r = MApower(&st, &b, &e);
                out.add("MApower", {b, e}, {r}, st);
            }
        }
        for (int i = 0; i < 200; ++i) {
            const double b = seq.magnitude(-30, 30), e = seq.uniform(-20.0, 20.0);
            StatusWord st = 0;
            const double r = MApower(&st, &b, &e);
            out.add("MApower", {b, e}, {r}, st);
        }
    }
    {   // polynomial evaluation: degrees 0 to 12
        Sequence seq(9);
        for (int i = 0; i < 120; ++i) {
            const int16_t n = static_cast<int16_t>(i % 13);
            double a[13];
            for (double &c : a) c = seq.uniform(-5.0, 5.0);
            const double x = seq.uniform(-3.0, 3.0);
            StatusWord st = 0;
            double p = 0.0;
            const int16_t ok = MAevalpoly(&st, &x, &n, a, &p);
            out.add("MAevalpoly", {x, static_cast<double>(n), a[0], a[n]}, {p}, st, ok);
        }
    }
    {   // absolute value and angle units
        Sequence seq(10);
        std::vector<double> xs;
        for (int i = 0; i < 60; ++i) xs.push_back(seq.uniform(-1000.0, 1000.0));
        const std::vector<double> all = with(xs);
        unary(out, "MAdabs", MAdabs, all);
        units(out, "MAdegrad", MAdegrad, all);
        units(out, "MAraddeg", MAraddeg, all);
    }
    return out.lines();
}

} // namespace gkelem

#endif
