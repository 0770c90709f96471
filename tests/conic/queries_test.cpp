// Conic queries.
#include <gtest/gtest.h>
