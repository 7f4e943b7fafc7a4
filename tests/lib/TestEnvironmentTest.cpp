// Every test program starts with the user's folders out of reach, whatever the environment it was started
// from (ctest starts it with every variable of the README set).
#include "tests/support/UserEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(TestEnvironment, TheUsersFoldersAreOutOfReach)
{
    for (const char* name : qs::test::UserEnvironment::kCleared)
        EXPECT_EQ(std::getenv(name), nullptr) << name;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const std::string prefix = (std::filesystem::temp_directory_path() / "qs-test-user-").string();
    EXPECT_EQ(std::string(config).rfind(prefix, 0), 0u) << config;
}

}  // namespace
