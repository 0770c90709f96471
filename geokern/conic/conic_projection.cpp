// Projections onto conics.
