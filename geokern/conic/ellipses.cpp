// Ellipse construction.
