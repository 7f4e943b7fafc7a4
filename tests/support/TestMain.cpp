#include "tests/support/UserEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

// Defined in SanitizerOptions.cpp; named here so that the linker keeps them in every test program.
extern "C" const char* __asan_default_options();
extern "C" const char* __lsan_default_suppressions();

int main(int argc, char** argv)
{
    [[maybe_unused]] volatile auto keepOptions = &__asan_default_options;
    [[maybe_unused]] volatile auto keepSuppressions = &__lsan_default_suppressions;
    // Widgets are tested headless; number texts must not depend on the machine's locale.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::setlocale(LC_ALL, "C");
    // Whatever the environment it was started from, no test reaches the user's own files.
    const qs::test::UserEnvironment user;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
