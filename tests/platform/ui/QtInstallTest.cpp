/*
 * Checks the Qt layer's install step: qt::Install sets the user-interaction port and the image
 * service of the current App, refuses an App that is not the current one, and loading Qt's
 * translations turns the texts of Qt's own widgets Chinese.
 */
#include "platform/ui/qt/Install.h"

#include "platform/base/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtUserInteraction.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

namespace qs::ui {
namespace {

class QtInstall : public test::QtAppTest {};

TEST_F(QtInstall, FillsThePortsOfTheQtLayer)
{
    App app;
    // Before installing, neither port is set and both accessors throw.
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
    // inner was created last, so outer is no longer the current App.
    EXPECT_ANY_THROW(qt::Install(outer));
}

// The buttons and dialogs that Qt draws itself speak Chinese once the translations are loaded.
TEST_F(QtInstall, QtsOwnTextsAreLoadedInChinese)
{
    struct TUnload {
        // Removes and deletes every translator under the application object, so the loaded texts
        // do not reach later tests, even when an ASSERT ends this one early.
        ~TUnload()
        {
            for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        }
    } unload;
    const auto cancelText = [] {
        return QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
    };
    // Baseline: still untranslated, so the later check shows that the loading changed it.
    EXPECT_FALSE(cancelText().contains(QStringLiteral("取消")));
    ASSERT_TRUE(qt::LoadQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_TRUE(cancelText().contains(QStringLiteral("取消"))) << cancelText().toStdString();
    EXPECT_TRUE(box.button(QDialogButtonBox::Yes)->text().contains(QStringLiteral("是")));
    EXPECT_TRUE(box.button(QDialogButtonBox::No)->text().contains(QStringLiteral("否")));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
}

}  // namespace
}  // namespace qs::ui
