// Cubic spline history and Bezier form.
#include <gtest/gtest.h>
