// Ellipse construction.
#include <gtest/gtest.h>
