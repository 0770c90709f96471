// The kernel's tolerance record is one object for the whole process: a
// change made inside splinecore is seen by the caller, which reads the
// exported record directly, and by geokern, which reads it from its own
// code (on Windows: data imported from splinecore.dll into both modules).
#include <gtest/gtest.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

namespace {

TEST(KernelData, EveryModuleSeesTheOneToleranceRecord) {
    BSresetpars();
    // Unit edge directions whose cross product has a squared length of
    // about 1e-4: a plane by default, none below a tolerance of 1e-2.
    const Point3 p0{0.0, 0.0, 0.0}, p1{1.0, 0.0, 0.0}, p2{1.0, 0.01, 0.0};
    double m[16] = {};
    StatusWord st = 0;
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, m), 1);
    EXPECT_EQ(st, MASUCC);

    int32_t rc = -1;
    BSchangepar(&rc, BSPAR_SQ_LENGTH_TOL, 1e-2);
    ASSERT_EQ(rc, BSSUCC);
    EXPECT_EQ(BSparameters.sq_length_tol, 1e-2);
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, m), 0);
    EXPECT_EQ(st, MAZDIV);

    BSresetpars();
    EXPECT_EQ(BSparameters.sq_length_tol, 1e-20);
    EXPECT_EQ(MA3protmx(&st, &p0, &p1, &p2, m), 1);
    EXPECT_EQ(st, MASUCC);
}

} // namespace
