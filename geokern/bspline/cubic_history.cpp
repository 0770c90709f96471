// Cubic spline history and Bezier form.
