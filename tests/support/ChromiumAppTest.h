// The base of suites whose windows start Qt WebEngine (Chromium): the program prepared for Chromium
// (tests/support/Chromium.h) and one QApplication for the suite, shared OpenGL contexts set before it.
#pragma once

#include "tests/support/Chromium.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace qs::test {

class ChromiumAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PrepareChromium();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "quillstack_tests";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }

private:
    static inline std::unique_ptr<QApplication> s_app;
};

}  // namespace qs::test
