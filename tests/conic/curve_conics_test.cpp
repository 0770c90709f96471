// B-spline curves to conics.
#include <gtest/gtest.h>
