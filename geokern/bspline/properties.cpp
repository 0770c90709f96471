// Curve properties.
