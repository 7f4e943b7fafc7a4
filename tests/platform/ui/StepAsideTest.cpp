/*
 * Checks TStepAside. While one is alive, a shown dialog is hidden and no longer the active modal
 * widget, so a nested event loop is blocked by nothing. When it ends, the dialog is shown and
 * modal again, and its own exec loop is still running. A dialog closed meanwhile stays closed, a
 * window never shown is left hidden, and Return brings the window back early.
 */
#include "platform/ui/qt/StepAside.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

namespace {

class StepAside : public qs::test::QtAppTest {
protected:
    // Runs events for a moment, as a nested editor's own loop would.
    static void RunNestedLoop()
    {
        QEventLoop nested;
        // The timer ends the nested loop after 20 ms, as a nested editor's loop would end.
        QTimer::singleShot(20, &nested, &QEventLoop::quit);
        nested.exec();
    }
};

TEST_F(StepAside, ADialogSteppingAsideKeepsItsLoopAndBlocksNothingMeanwhile)
{
    QWidget sheet;
    sheet.show();
    QDialog dialog;
    bool hiddenMeanwhile = false;
    bool blockedNothing = false;
    bool backAfter = false;
    // A zero timer fires only once dialog.exec has started its loop, so the step aside happens
    // inside it.
    QTimer::singleShot(0, &dialog, [&] {
        {
            qs::ui::TStepAside aside(&dialog);
            hiddenMeanwhile = !dialog.isVisible();
            blockedNothing = QApplication::activeModalWidget() == nullptr;
            RunNestedLoop();
        }
        // Checked after the TStepAside has gone out of scope.
        backAfter = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        // Accepted only if the dialog's loop is still running.
        QTimer::singleShot(0, &dialog, &QDialog::accept);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(blockedNothing);
    EXPECT_TRUE(backAfter);
}

TEST_F(StepAside, ADialogClosedWhileAsideStaysClosed)
{
    QDialog dialog;
    bool shownAfter = true;
    QTimer::singleShot(0, &dialog, [&] {
        {
            qs::ui::TStepAside aside(&dialog);
            // Rejected while hidden: exec must still return Rejected, and leaving the scope must
            // not show it again.
            dialog.reject();
            RunNestedLoop();
        }
        shownAfter = dialog.isVisible();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(shownAfter);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StepAside, AWindowNotShownIsLeftAlone)
{
    QWidget window;
    {
        qs::ui::TStepAside aside(&window);
    }
    EXPECT_FALSE(window.isVisible());
    window.show();
    {
        qs::ui::TStepAside aside(&window);
        EXPECT_FALSE(window.isVisible());
        // Return shows the window at once, and the destructor then leaves it visible.
        aside.Return();
        EXPECT_TRUE(window.isVisible());
    }
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
