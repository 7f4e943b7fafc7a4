// The task book's select-all button in the running program: in the query state it shows and hides the
// query-by-example bar and selects nothing; otherwise it selects the whole sheet and back.
#include "tests/app/area/AreaWindow.h"

#include "analysis/ui/QbeWindows.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/CellRange.h"

#include <QCoreApplication>
#include <QEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class QbeActions : public AreaWindow {
protected:
    void Open(shell::ui::TMainForm& form)
    {
        form.SetAppParam(Request(1));
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr);
    }
    // The bar is there and shown (one closed goes with the deferred deletes).
    static bool BarShown()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        analysis::ui::TfrmQBEOption* bar = analysis::ui::FindQBEOptionForm();
        return bar && bar->isVisible();
    }
};

TEST_F(QbeActions, TheSelectAllButtonTogglesTheBarOnlyInTheQueryState)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    workbook::TTaskBook* book = form.Area()->Book();
    ASSERT_NE(book, nullptr);
    ASSERT_NE(book->ActiveSheet(), nullptr);
    api::TReport& shown = *book->ActiveSheet()->Report();
    QToolButton& button = book->SelectAllButton();

    form.Trigger("aQuery");
    ASSERT_EQ(form.Task()->BrowseMode, 1);
    book->SetSelectAllButtonState(false);  // as the action updater does
    EXPECT_EQ(S(button.toolTip()), "显示/隐藏示例查询窗口");
    EXPECT_FALSE(button.isCheckable());
    ASSERT_TRUE(BarShown());
    const api::TCellRange before = shown.Selection;
    for (const bool expected : {false, true, false}) {
        button.click();
        EXPECT_EQ(BarShown(), expected);
        EXPECT_EQ(form.Task()->BrowseMode, 1);  // the query state stays
        EXPECT_TRUE(shown.Selection == before);
    }

    form.Trigger("aQuery");  // leaving the query state
    ASSERT_EQ(form.Task()->BrowseMode, 0);
    book->SetSelectAllButtonState(false);
    EXPECT_EQ(S(button.toolTip()), "全选/取消全选");
    EXPECT_TRUE(button.isCheckable());
    for (const bool whole : {true, false}) {
        button.click();
        EXPECT_EQ(shown.Selection == shown.GetScrollRange(), whole);
        EXPECT_EQ(button.isChecked(), whole);
        EXPECT_FALSE(BarShown());
    }
}

}  // namespace
}  // namespace qs::app
