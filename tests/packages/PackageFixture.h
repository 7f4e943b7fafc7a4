// The package fixture is shared with the transport tests; it lives in tests/support/packages.
#pragma once

#include "tests/support/packages/PackageFixture.h"
