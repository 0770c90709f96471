// Circle and arc construction.
#include <gtest/gtest.h>
