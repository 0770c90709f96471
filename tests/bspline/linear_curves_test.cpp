// Linear elements as B-spline curves.
#include <gtest/gtest.h>
