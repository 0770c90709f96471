/* geokern demo: calls the library through its C interface on built-in
 * inputs and prints what it computed. */
#include <stdio.h>

#include "geokern/geokern.h"
#include "splinecore/splinecore.h"

/* The library's elementary functions on a few inputs, each with the status
 * word it left. */
static void demo_elementary(void) {
    StatusWord st;
    double x, y, s, c, b, e, v;

    printf("  elementary functions:\n");

    x = 2.0;
    v = MAsqrt(&st, &x);
    printf("    MAsqrt(%g) = %.17g  status 0x%08X\n", x, v, (unsigned)st);
    x = -4.0;
    v = MAsqrt(&st, &x);
    printf("    MAsqrt(%g) = %.17g  status 0x%08X (MANEGSQRT)\n", x, v, (unsigned)st);

    x = 5.5;
    (void)MAsincos(&st, &x, &s, &c);
    printf("    MAsincos(%g): sin %.17g, cos %.17g  status 0x%08X\n", x, s, c, (unsigned)st);

    y = -1.0;
    x = -1.0;
    v = MAatan2(&st, &y, &x);
    printf("    MAatan2(%g, %g) = %.17g (5pi/4)  status 0x%08X\n", y, x, v, (unsigned)st);

    x = 1.0;
    v = MAexp(&st, &x);
    printf("    MAexp(%g) = %.17g  status 0x%08X\n", x, v, (unsigned)st);
    x = 709.79;
    v = MAexp(&st, &x);
    printf("    MAexp(%g) = %.17g  status 0x%08X (MAOVFLW)\n", x, v, (unsigned)st);

    x = 10.0;
    v = MAlog(&st, &x);
    printf("    MAlog(%g) = %.17g  status 0x%08X\n", x, v, (unsigned)st);

    b = 2.0;
    e = 0.5;
    v = MApower(&st, &b, &e);
    printf("    MApower(%g, %g) = %.17g  status 0x%08X\n", b, e, v, (unsigned)st);
}

int main(void) {
    printf("geokern demo\n");
    printf("  status codes: MASUCC 0x%08X, MAZDIV 0x%08X\n", (unsigned)MASUCC, (unsigned)MAZDIV);
    printf("  kernel distance tolerance: %g\n", BSparameters.dist_tol);
    demo_elementary();
    return 0;
}
