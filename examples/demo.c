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

/* Vectors, a rotation, and a small linear system. */
static void demo_linear_algebra(void) {
    StatusWord st;
    Point3 a = {1.0, 2.0, 2.0}, b = {0.0, 0.0, 3.0}, n, u;
    AngleRec ang;
    double angle = 1.5707963267948966, M[16];
    const double A[9] = {2.0, 1.0, 1.0, 1.0, 3.0, 2.0, 1.0, 0.0, 0.0};
    const double B[3] = {4.0, 5.0, 6.0};
    double X[3], W[12];
    int16_t order = 3, rhs = 1;
    int32_t count = 1;
    Point3 q;

    printf("  vectors and matrices:\n");
    (void)MAcrossvc(&st, &a, &b, &n);
    printf("    (1,2,2) x (0,0,3) = (%g, %g, %g)\n", n.x, n.y, n.z);
    (void)MAunitvc(&st, &a, &u);
    printf("    unit (1,2,2) = (%.17g, %.17g, %.17g)\n", u.x, u.y, u.z);
    (void)MAang2vc(&st, &a, &b, &ang);
    printf("    angle between them: %.17g rad (cos %.17g)\n", ang.angle, ang.cosine);
    (void)MArotmx(&st, &b, &angle, M);
    (void)MAptsxform(&st, &count, M, &a, &q);
    printf("    (1,2,2) turned a quarter about z: (%.17g, %.17g, %.17g)  status 0x%08X\n", q.x, q.y, q.z,
           (unsigned)st);
    if (MAgauss(&st, &order, &rhs, A, B, X, W)) {
        printf("    2x+y+z=4, x+3y+2z=5, x=6  ->  x=%.17g y=%.17g z=%.17g\n", X[0], X[1], X[2]);
    }
}

/* Roots of a quartic and a Newton-Raphson solve of x^3 = 2. */
static int16_t GK_CDECL cube_minus_two(void *user, double *x, double *f, double *d) {
    (void)user;
    *f = *x * *x * *x - 2.0;
    *d = 3.0 * *x * *x;
    return 1;
}

static void demo_solvers(void) {
    StatusWord st;
    const double quartic[5] = {-6.0, 1.0, 5.0, -1.0, 1.0};
    double roots[5], x0 = 1.0, tol = 1e-14, x;
    int16_t degree = 4, k = 0, i;
    int32_t maxit = 50;

    printf("  solvers:\n");
    /* (x - 1)(x + 1)(x^2 - x + 6): real roots -1 and 1. */
    if (MArpoly(&st, &degree, quartic, &k, roots)) {
        printf("    real roots of x^4 - x^3 + 5x^2 + x - 6:");
        for (i = 0; i < k; ++i) printf(" %.17g", roots[i]);
        printf("\n");
    }
    if (MAnewraphson(&st, &x0, &tol, &maxit, NULL, cube_minus_two, &x)) {
        printf("    cube root of 2 by Newton-Raphson: %.17g\n", x);
    }
}

/* Points, lines and a polygon. */
static void demo_geometry(void) {
    StatusWord st;
    Point3 p0 = {0.0, 0.0, 0.0}, p1 = {10.0, 0.0, 0.0}, q0 = {5.0, -5.0, 1.0}, q1 = {5.0, 5.0, 1.0};
    Point3 pt = {3.0, 4.0, 0.0}, foot, at;
    LineRec l1 = {&p0, &p1}, l2 = {&q0, &q1};
    double t = 0.0, t1 = 0.0, t2 = 0.0, tol = 1.5, area = 0.0;
    Point3 square[5] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
    PointSeq pg = {5, square};
    double knots[7] = {0, 0, 1, 2, 3, 4, 4};
    BspCurve outline = {2, 0, 0, 5, square, 7, knots, 0, NULL, 1, 1, 0, NULL};
    Point3 inside = {1.0, 3.0, 0.0};
    double ptol = 1e-9;
    int16_t pos = 0;

    printf("  points, lines and polygons:\n");
    (void)MAptlnproj(&st, &pt, &l1, &foot, &t);
    printf("    foot of (3,4,0) on the x axis: (%g, %g, %g) at t = %g\n", foot.x, foot.y, foot.z, t);
    if (MA2lnisect(&st, &l1, &l2, &tol, &at, &t1, &t2)) {
        printf("    lines 1 apart meet within 1.5 near (%g, %g, %g), t1 = %g, t2 = %g\n", at.x, at.y, at.z, t1, t2);
    }
    (void)MApyarea(&st, &pg, &area);
    printf("    area of the 4 x 4 square: %g\n", area);
    (void)MAptinpg(&st, &inside, &outline, &ptol, &pos);
    printf("    (1,3,0) in the square: %s\n", pos == 1 ? "inside" : pos == 0 ? "on the boundary" : "outside");
}

/* A quadratic B-spline: a point on it and the point nearest to a query. */
static void demo_bspline(void) {
    StatusWord st;
    Point3 poles[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
    BspCurve c = {3, 0, 0, 4, poles, 7, knots, 0, NULL, 1, 0, 0, NULL};
    Point3 p, query = {2.0, 3.0, 0.0}, foot;
    double u = 0.5, w = 0.0, tol = 1e-12;
    int16_t mode = 0;

    printf("  B-spline curves:\n");
    if (MAbcueval(&st, &c, &mode, &u, &p, &w)) {
        printf("    quadratic curve at u = 0.5: (%.17g, %.17g, %.17g)\n", p.x, p.y, p.z);
    }
    if (MAptbcproj(&st, &query, &c, &tol, &foot, &u)) {
        printf("    nearest point to (2,3,0): (%.17g, %.17g, %.17g) at u = %.17g\n", foot.x, foot.y, foot.z, u);
    }
}

int main(void) {
    printf("geokern demo\n");
    printf("  status codes: MASUCC 0x%08X, MAZDIV 0x%08X\n", (unsigned)MASUCC, (unsigned)MAZDIV);
    printf("  kernel distance tolerance: %g\n", BSparameters.dist_tol);
    demo_elementary();
    demo_linear_algebra();
    demo_solvers();
    demo_geometry();
    demo_bspline();
    return 0;
}
