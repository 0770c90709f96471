/* geokern demo: calls the library through its C interface on built-in
 * inputs and prints what it computed. */
#include <stdio.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

int main(void) {
    printf("geokern demo\n");
    printf("  status codes: MASUCC 0x%08X, MAZDIV 0x%08X\n", (unsigned)MASUCC, (unsigned)MAZDIV);
    printf("  kernel distance tolerance: %g\n", BSparameters.dist_tol);
    return 0;
}
