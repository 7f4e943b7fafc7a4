// The recording progress objects of the transport tests (shared with other tests).
#pragma once

#include "tests/support/api/RecordingProgress.h"

namespace qs::transport::test {
using qs::test::TRecordingProgress;
using qs::test::TRecordingWizardProgress;
}  // namespace qs::transport::test
