// Conics to B-spline curves.
#include <gtest/gtest.h>
