// Conics to B-spline curves.
