// The curve fixture lives in tests/support/curve_fixture.hpp; this name is
// kept for suites that include it by its old path.
#include "curve_fixture.hpp"
