// Circle and arc construction.
