// Circles and arcs tangent to curves.
#include <gtest/gtest.h>
