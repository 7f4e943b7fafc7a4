// Test suites that need a QApplication: one is made for the suite and goes with it (offscreen, as the
// test main sets the platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace qs::test {

// Base: the fixture that the suite builds on besides the application.
template <class Base = ::testing::Test>
class QtAppTestOf : public Base {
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

using QtAppTest = QtAppTestOf<>;

}  // namespace qs::test
