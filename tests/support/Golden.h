// Written outputs compared byte for byte with committed reference files. QS_UPDATE_GOLDEN=1 in the
// environment rewrites the references instead (on purpose only: the diff is then reviewed and committed).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {

// Byte ranges [first, last] that may differ (a date written into a header, say).
using IgnoredBytes = std::vector<std::pair<std::size_t, std::size_t>>;

// Fails the current test at the first byte that differs from the reference file (or at a size that does).
void CompareWithGolden(const std::string& written, const std::string& referencePath,
                       const IgnoredBytes& ignored = {});

}  // namespace qs::test
