/*
 * Checks that installing the UI library into an empty App registers a progress port and a wait
 * window, and that the wait window is a TfmWait.
 */
#include "lib/ui/Install.h"

#include "lib/ProgressPort.h"
#include "lib/WaitWindow.h"
#include "lib/ui/TaskWaitForm.h"
#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

class LibUiInstall : public test::QtAppTest {};

TEST_F(LibUiInstall, FillsTheProgressPortAndTheWaitWindow)
{
    App app;
    EXPECT_EQ(app.Find<IProgressPort>(), nullptr);
    EXPECT_EQ(app.Find<IWaitWindow>(), nullptr);
    lib::ui::Install(app);
    EXPECT_NE(app.Find<IProgressPort>(), nullptr);
    EXPECT_NE(dynamic_cast<TfmWait*>(app.Find<IWaitWindow>()), nullptr);
}

}  // namespace
}  // namespace qs::lib
