// Layout checks of the public records: field order and widths are fixed
// because callers outside the library build these records.
#include <cstddef>
#include <type_traits>

#include "geokern/records.h"
#include "geokern/status.h"

namespace {

// Turns a change in the checked record sizes and field offsets into a build error and leaves no
// code to run. Records made of doubles are measured in doubles, while pointer-bearing ones are
// measured through kPtr, where any width other than 8 takes the 4-byte figures.
constexpr std::size_t kPtr = sizeof(void *);

static_assert(sizeof(StatusWord) == 4);
static_assert(sizeof(Point3) == 3 * sizeof(double));
static_assert(sizeof(Matrix4) == 16 * sizeof(double));
static_assert(sizeof(AngleRec) == 3 * sizeof(double));
// Two leading doubles, centre (3), orientation (16) and two from start_angle on give 2 + 3 + 16 +
// 2 = 23, so no padding fits.
static_assert(sizeof(ConicRec) == 23 * sizeof(double));
static_assert(offsetof(ConicRec, centre) == 2 * sizeof(double));
static_assert(offsetof(ConicRec, orientation) == 5 * sizeof(double));
static_assert(offsetof(ConicRec, start_angle) == 21 * sizeof(double));
static_assert(sizeof(ConeRec) == 24 * sizeof(double));
static_assert(offsetof(ConeRec, centre2) == 5 * sizeof(double));
static_assert(offsetof(ConeRec, orientation) == 8 * sizeof(double));

static_assert(sizeof(LineRec) == 2 * kPtr);
static_assert(sizeof(PlaneRec) == 2 * kPtr);
static_assert(offsetof(PointSeq, points) == kPtr);  // int32 then a pointer, naturally aligned
static_assert(offsetof(LocalBoxRec, low) == 16 * sizeof(double));
static_assert(offsetof(LocalBoxRec, high) == 19 * sizeof(double));
static_assert(sizeof(LocalBoxRec) == 22 * sizeof(double));
static_assert(offsetof(PolyPrismRec, count) == 128);

// BspCurve: 16-bit order and flags, 32-bit counts, pointers.
static_assert(offsetof(BspCurve, order) == 0);
// Three 16-bit fields end at byte 6, so two padding bytes precede pole_count at 8.
static_assert(offsetof(BspCurve, is_periodic) == 2);
static_assert(offsetof(BspCurve, is_nonuniform) == 4);
static_assert(offsetof(BspCurve, pole_count) == 8);
// pole_count ends at 12; an 8-byte pointer must skip to 16, a 4-byte one follows directly.
static_assert(offsetof(BspCurve, poles) == (kPtr == 8 ? 16 : 12));
static_assert(offsetof(BspCurve, knot_count) == (kPtr == 8 ? 24 : 16));
static_assert(offsetof(BspCurve, knots) == (kPtr == 8 ? 32 : 20));
static_assert(offsetof(BspCurve, is_rational) == (kPtr == 8 ? 40 : 24));
static_assert(offsetof(BspCurve, weights) == (kPtr == 8 ? 48 : 28));
static_assert(offsetof(BspCurve, is_planar) == (kPtr == 8 ? 56 : 32));
static_assert(offsetof(BspCurve, is_closed) == (kPtr == 8 ? 58 : 34));
static_assert(offsetof(BspCurve, boundary_count) == (kPtr == 8 ? 60 : 36));
static_assert(offsetof(BspCurve, boundaries) == (kPtr == 8 ? 64 : 40));
static_assert(sizeof(BspCurve) == (kPtr == 8 ? 72 : 44));
static_assert(offsetof(CurvePrismRec, curve) == 128);

static_assert(offsetof(BspSurface, u_pole_count) == 12);
static_assert(offsetof(BspSurface, v_pole_count) == 16);
static_assert(offsetof(BspSurface, poles) == (kPtr == 8 ? 24 : 20));
static_assert(offsetof(BspSurface, is_rational) == (kPtr == 8 ? 64 : 40));
// Neither 90 nor 58 is a multiple of 4, so a naturally aligned 32-bit count could not sit here,
// unlike the curve's at 60 or 36.
static_assert(offsetof(BspSurface, boundary_count) == (kPtr == 8 ? 90 : 58));

// Standard layout keeps offsetof well defined; trivial copying duplicates the pointers, not the
// arrays behind them.
static_assert(std::is_standard_layout_v<BspCurve> && std::is_trivially_copyable_v<BspCurve>);

}  // namespace
