// Projections between linear elements: faces and boxes.
#include <gtest/gtest.h>
