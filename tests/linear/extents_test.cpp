// Extents and composite curves.
#include <gtest/gtest.h>
