// Curve records with arbitrary headers and contents, their arrays sized
// exactly as the header claims: evaluation, derivatives, tangents, end
// points, reversal and point projection never read or write outside them.
#include <cstdlib>
#include <vector>

#include "fuzz_input.hpp"
#include "geokern/geokern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    gkfuzz::Input in(data, size);
    BspCurve c{};
    c.order = in.take<int16_t>();
    c.pole_count = static_cast<int32_t>(in.take<uint8_t>() % 40);
    c.knot_count = static_cast<int32_t>(in.take<uint8_t>() % 60);
    c.is_rational = static_cast<int16_t>(in.take<uint8_t>() & 1);
    c.is_periodic = static_cast<int16_t>(in.take<uint8_t>() & 1);
    std::vector<Point3> poles(static_cast<size_t>(c.pole_count));
    std::vector<double> knots(static_cast<size_t>(c.knot_count));
    std::vector<double> weights(static_cast<size_t>(c.pole_count));
    for (Point3 &p : poles) p = Point3{in.take<double>(), in.take<double>(), in.take<double>()};
    // Knots non-decreasing, as a caller gives them; contents otherwise free.
    double acc = 0.0;
    for (double &k : knots) {
        acc += static_cast<double>(in.take<uint8_t>() % 4);
        k = acc;
    }
    for (double &w : weights) w = 0.25 + static_cast<double>(in.take<uint8_t>()) / 64.0;
    c.poles = poles.data();
    c.knots = knots.data();
    c.weights = c.is_rational != 0 ? weights.data() : nullptr;
    const double u = in.take<double>();
    const int16_t mode = static_cast<int16_t>(in.take<uint8_t>() & 1);

    StatusWord st = 0;
    Point3 p{}, d{}, t{}, e0{}, e1{};
    double w = 0.0;
    (void)MAbcueval(&st, &c, &mode, &u, &p, &w);
    (void)MAbcu1derivative(&st, &c, &u, &d);
    (void)MAbcu2derivative(&st, &c, &u, &d);
    (void)MAuvctnbc(&st, &c, &u, &p, &t);
    (void)MAbcendpts(&st, &c, &e0, &e1);

    std::vector<Point3> rpoles(poles.size());
    std::vector<double> rknots(knots.size());
    std::vector<double> rweights(weights.size());
    BspCurve rev{};
    rev.poles = rpoles.data();
    rev.knots = rknots.data();
    rev.weights = rweights.data();
    (void)MAbcrevparm(&st, &c, &rev);

    const Point3 q{in.take<double>(), in.take<double>(), in.take<double>()};
    const double tol = 1e-9;
    Point3 foot{};
    double uf = 0.0;
    (void)MAptbcproj(&st, &q, &c, &tol, &foot, &uf);
    return 0;
}
