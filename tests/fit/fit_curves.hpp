// Input curves of the fitting tests with a known geometry: straight
// segments and circular arcs, each one span on [0, 1].
#ifndef GK_TESTS_FIT_FIT_CURVES_HPP
#define GK_TESTS_FIT_FIT_CURVES_HPP

#include <cmath>

#include "bspline_fixture.hpp"
#include "geokern/records.h"

namespace fittest {

// The straight segment from a to b, order 2.
inline void segment(bstest::Curve &out, Point3 a, Point3 b) { out.set(2, {a, b}, {0, 0, 1, 1}, {}); }

// A circular arc of radius r about c in the plane z = c.z, from angle a0 to
// a1 (less than a half turn), one rational quadratic span on [0, 1].
inline void arc(bstest::Curve &out, Point3 c, double r, double a0, double a1) {
    const double half = 0.5 * (a1 - a0);
    const double mid = 0.5 * (a0 + a1);
    const double rm = r / std::cos(half);
    out.set(3,
            {{c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.z},
             {c.x + rm * std::cos(mid), c.y + rm * std::sin(mid), c.z},
             {c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z}},
            {0, 0, 0, 1, 1, 1}, {1.0, std::cos(half), 1.0});
}

}  // namespace fittest

#endif  // GK_TESTS_FIT_FIT_CURVES_HPP
