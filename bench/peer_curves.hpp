// A kernel curve handed to the peer libraries of the curve benchmarks:
// the same poles, weights and knots as an OpenCASCADE Geom_BSplineCurve
// and as a SISL curve. Poles are stored weighted when the curve is rational
// (as the kernel keeps them); weights are read only then.
#pragma once

#include <cstddef>
#include <vector>

#include "splinecore/splinecore.h"

#if defined(GK_HAVE_SISL)
#include <sisl.h>
#endif
#if defined(GK_HAVE_OCCT)
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace bench_peers {

#if defined(GK_HAVE_OCCT)
// OpenCASCADE wants unweighted poles and the knots as distinct values with
// multiplicities.
inline Handle(Geom_BSplineCurve) to_occt(const BspCurve &c, const std::vector<Point3> &poles_in,
                                         const std::vector<double> &weights_in,
                                         const std::vector<double> &knot_vector) {
    const int n = c.pole_count;
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int i = 0; i < n; ++i) {
        const double w = c.is_rational != 0 ? weights_in[static_cast<size_t>(i)] : 1.0;
        const Point3 &p = poles_in[static_cast<size_t>(i)];
        poles.SetValue(i + 1, gp_Pnt(p.x / w, p.y / w, p.z / w));
        weights.SetValue(i + 1, w);
    }
    std::vector<double> distinct;
    std::vector<int> mult;
    for (double v : knot_vector) {
        if (!distinct.empty() && distinct.back() == v) {
            ++mult.back();
        } else {
            distinct.push_back(v);
            mult.push_back(1);
        }
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(distinct.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, distinct[i]);
        mults.SetValue(static_cast<int>(i) + 1, mult[i]);
    }
    const int degree = c.order - 1;
    if (c.is_rational != 0) return new Geom_BSplineCurve(poles, weights, knots, mults, degree);
    return new Geom_BSplineCurve(poles, knots, mults, degree);
}
#endif

#if defined(GK_HAVE_SISL)
// SISL takes the weighted poles as they are, the weight appended to each
// (kind 2) when rational; it copies the arrays. The caller frees the curve
// with freeCurve.
inline SISLCurve *to_sisl(const BspCurve &c, const std::vector<Point3> &poles,
                          const std::vector<double> &weights, const std::vector<double> &knot_vector) {
    const int n = c.pole_count, k = c.order;
    const bool rat = c.is_rational != 0;
    std::vector<double> knots(knot_vector);
    std::vector<double> coef;
    for (int i = 0; i < n; ++i) {
        const Point3 &p = poles[static_cast<size_t>(i)];
        coef.insert(coef.end(), {p.x, p.y, p.z});
        if (rat) coef.push_back(weights[static_cast<size_t>(i)]);
    }
    return newCurve(n, k, knots.data(), coef.data(), rat ? 2 : 1, 3, 1);
}
#endif

}  // namespace bench_peers
