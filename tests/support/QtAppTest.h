// Test suites that need a QApplication: one is made for the suite and goes with it (offscreen, as the
// test main sets the platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace qs::test {

class QtAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "quillstack_tests";
        static char* argv[] = {name, nullptr};
        TheApplication() = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { TheApplication().reset(); }

private:
    static std::unique_ptr<QApplication>& TheApplication()
    {
        static std::unique_ptr<QApplication> app;
        return app;
    }
};

}  // namespace qs::test
