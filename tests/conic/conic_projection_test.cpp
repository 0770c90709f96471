// Projections onto conics.
#include <gtest/gtest.h>
