// The DBF byte reader moved to the shared test support; kept here for the tests that include it so.
#pragma once

#include "tests/support/api/RawTable.h"
