#include "platform/ui/qt/Install.h"

#include "platform/base/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtUserInteraction.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

namespace qs::ui {
namespace {

class QtInstall : public test::QtAppTest {};

TEST_F(QtInstall, FillsThePortsOfTheQtLayer)
{
    App app;
    EXPECT_ANY_THROW(Port());
    EXPECT_ANY_THROW(ImageService());
    qt::Install(app);
    EXPECT_NE(dynamic_cast<QtUserInteraction*>(&Port()), nullptr);
    EXPECT_NO_THROW(ImageService());
}

TEST_F(QtInstall, OnlyIntoTheCurrentApp)
{
    App outer;
    App inner;
    EXPECT_ANY_THROW(qt::Install(outer));
}

}  // namespace
}  // namespace qs::ui
