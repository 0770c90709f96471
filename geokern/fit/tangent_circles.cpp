// Circles and arcs tangent to curves.
