// B-spline curves to conics.
