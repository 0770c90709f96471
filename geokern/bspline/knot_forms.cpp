// Polynomial and knot forms.
