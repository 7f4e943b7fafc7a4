/*
 * Tests the helpers that act on a QWizard through one of its TWizardPage pages: focusing the
 * finish button, enabling cancel, setting the title, jumping to a chosen page, and one shared
 * image list. The fixture builds a shown, active wizard of three pages.
 */
#include "winkit/ui/WizardPages.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWizard>

namespace qs::winkit {
namespace {

class WizardPages : public test::QtAppTest {
protected:
    WizardPages()
    {
        // Page ids equal their index in pages, so WizardGotoPage(..., 2) targets pages[2].
        for (int i = 0; i < 3; ++i) wizard.setPage(i, pages[i] = new TWizardPage);
        wizard.show();
        // Focus checks need an active window; without this, hasFocus would stay false.
        QApplication::setActiveWindow(&wizard);
    }
    App m_app;
    QWizard wizard;
    TWizardPage* pages[3];
};

TEST_F(WizardPages, ButtonsAndTitle)
{
    FocusFinishButton(*pages[0]);  // not shown on the first page: nothing
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->hasFocus());
    EnableCancelButton(*pages[0], false);
    EXPECT_FALSE(wizard.button(QWizard::CancelButton)->isEnabled());
    SetWizardTitle(*pages[0], "数据发布");
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("数据发布"));
}

TEST_F(WizardPages, APageSendsTheWizardToTheNextPageItChose)
{
    WizardGotoPage(*pages[0], 2);
    EXPECT_EQ(wizard.currentId(), 0);  // only after the present event
    // qWait runs the event loop so that the queued jump is carried out.
    QTest::qWait(10);
    EXPECT_EQ(wizard.currentId(), 2);
    FocusFinishButton(*pages[2]);
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->hasFocus());
    WizardGotoPage(*pages[2], 0);  // back to a page passed already
    QTest::qWait(10);
    EXPECT_EQ(wizard.currentId(), 0);
}

TEST_F(WizardPages, OneImageListOfFiveImages)
{
    const auto& images = GetWizardImageList();
    // A second call returns the same address: the list is shared rather than rebuilt.
    EXPECT_EQ(&GetWizardImageList(), &images);
    ASSERT_EQ(images.size(), 5u);
    for (const QPixmap& image : images) EXPECT_EQ(image.size(), QSize(16, 16));
    // The last two entries must have different contents.
    EXPECT_NE(images[3].toImage(), images[4].toImage());
}

}  // namespace
}  // namespace qs::winkit
