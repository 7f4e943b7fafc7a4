/*
 * Compares a written byte string with a reference file, skipping the given inclusive byte ranges.
 * When QS_UPDATE_GOLDEN is exactly "1", it rewrites the reference instead.
 */
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "tests/support/TempDir.h"

namespace qs::test {

void CompareWithGolden(const std::string& written, const std::string& referencePath, const IgnoredBytes& ignored)
{
    // Any other value, such as "true", compares instead of writing.
    if (const char* update = std::getenv("QS_UPDATE_GOLDEN"); update && std::string_view(update) == "1") {
        std::ofstream(referencePath, std::ios::binary) << written;
        return;
    }
    const std::string want = ReadFileBytes(referencePath);
    // A size mismatch stops the test before the byte loop, so the indexing below never reads past
    // written.
    ASSERT_EQ(written.size(), want.size()) << referencePath;
    // The ranges are inclusive: {4, 7} skips bytes 4, 5, 6 and 7.
    const auto skipped = [&](std::size_t i) {
        return std::any_of(ignored.begin(), ignored.end(),
                           [i](const auto& r) { return i >= r.first && i <= r.second; });
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (skipped(i)) continue;
        ASSERT_EQ(written[i], want[i]) << referencePath << " byte " << i;
    }
}

}  // namespace qs::test
