// Polynomial and knot forms.
#include <gtest/gtest.h>
