// Tangent-constrained fitting.
#include <gtest/gtest.h>
