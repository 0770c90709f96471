// Arc transformation.
#include <gtest/gtest.h>
