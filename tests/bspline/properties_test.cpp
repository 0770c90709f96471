// Curve properties.
#include <gtest/gtest.h>
