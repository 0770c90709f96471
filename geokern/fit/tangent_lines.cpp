// Tangent-constrained fitting.
