// Extents and composite curves.
