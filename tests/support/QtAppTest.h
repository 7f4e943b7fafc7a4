// Test suites that need a QApplication: one is made for the suite and goes with it (offscreen, as the
// test main sets the platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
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

// Runs act on the modal dialog of class D once it shows (polled from the event loop that its exec() runs),
// so that a test can drive a dialog opened by the code under test; fails the test when none shows.
template <class D>
void WhenModalShown(std::function<void(D&)> act)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, tries, poll]() {
        if (auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            act(*dialog);
            *poll = nullptr;  // breaks the cycle
        } else if (++*tries < 500) {
            QTimer::singleShot(10, *poll);
        } else {
            ADD_FAILURE() << "no dialog showed";
            *poll = nullptr;
        }
    };
    QTimer::singleShot(0, *poll);
}

}  // namespace qs::test
