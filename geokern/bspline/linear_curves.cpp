// Linear elements as B-spline curves.
