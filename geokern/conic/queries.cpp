// Conic queries.
