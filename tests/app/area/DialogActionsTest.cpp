#include "tests/app/area/AreaWindow.h"

#include "lib/FileUtils.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Undo.h"
#include "shell/ui/ShellDialogs.h"
#include "workbook/ui/PickUpCells.h"
#include "workbook/ui/RpPropertyForm.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

// The dialog actions over the sample task; the dialogs that run a modal loop of their own are replaced by
// recorders, the others are found among the top-level windows and closed from a timer.
class DialogActions : public AreaWindow {
protected:
    DialogActions() : saved(AreaDialogs())
    {
        AreaDialogs().FormulaTree = [this](api::TReport* report) { Note("tree", report); };
        AreaDialogs().Evaluate = [this](api::TReport& report) { Note("evaluate", &report); };
        AreaDialogs().ScaleCells = [this](workbook::TTaskBook& book) { Note("scale", book.GetActiveReport()); };
        AreaDialogs().CodeGroupEditor = [this](api::TTask&, QWidget*) { Note("codes", nullptr); };
    }
    ~DialogActions() override { AreaDialogs() = saved; }
    void Note(const std::string& what, const api::TReport* report)
    {
        calls.push_back(what + " " + (report ? report->Name : std::string("-")));
    }
    // Opens the sample task on its first sheet for a unit that has a record in every period.
    void Open(shell::ui::TMainForm& form)
    {
        form.SetAppParam(Request(1));
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr);
        ASSERT_EQ(form.Area()->ActiveReport()->Name, "B1");
    }
    // Runs work on the first visible top-level window of type T once the action below has opened it.
    template <typename T>
    static void WhenShown(std::function<void(T&)> work)
    {
        QTimer::singleShot(0, [work] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = dynamic_cast<T*>(widget); form && form->isVisible()) {
                    work(*form);
                    return;
                }
        });
    }

    TAreaDialogs saved;
    std::vector<std::string> calls;
};

TEST_F(DialogActions, EachActionIsThereWithItsCaptionAndFollowsTheTask)
{
    const std::pair<const char*, const char*> actions[] = {{"aFormula", "公式浏览"},
                                                           {"aEvaluateFormula", "公式计算"},
                                                           {"ascaleCells", "数量级调整"},
                                                           {"aRpfprop", "报表属性"},
                                                           {"aEditCodeGroup", "代码组编辑"},
                                                           {"setCodeGroup", "设置代码组"},
                                                           {"abatchUpdateCell", "应用到其他报表期"},
                                                           {"aDefineRecodeZb", "重码检索指标定义"}};
    shell::ui::TMainForm form("Q");
    for (const auto& [name, caption] : actions) {
        QAction* action = form.Action(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text().toStdString(), caption);
        EXPECT_FALSE(action->isEnabled()) << name << " without a task";
    }
    Open(form);
    // On a basic sheet every one but the information report's own.
    for (const auto& [name, caption] : actions)
        EXPECT_EQ(form.Action(name)->isEnabled(), std::string(name) != "abatchUpdateCell") << name;
    form.ShowReport(*form.Task()->GetXxbReport());
    EXPECT_TRUE(form.Action("abatchUpdateCell")->isEnabled());
    // While a cell range search or query runs the sheet's adjustment is refused.
    form.Task()->BrowseMode = 1;
    form.Trigger("ascaleCells");
    form.Task()->BrowseMode = 0;
    form.Task()->BalanceMode = 1;
    form.Trigger("ascaleCells");
    form.Task()->BalanceMode = 0;
    EXPECT_EQ(scripted->Messages(),
              (std::vector<std::string>{"示例查询状态下,不能调整数量级!", "舍位平衡状态下,不能调整数量级!"}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DialogActions, ModalDialogsOpenOnTheShownReport)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    for (const char* name : {"aFormula", "aEvaluateFormula", "ascaleCells", "aEditCodeGroup"})
        form.Action(name)->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"tree B1", "evaluate B1", "scale B1", "codes -"}));
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
}

TEST_F(DialogActions, ReportPropertiesLeaveOneUndoStepAlsoWhenCancelled)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    api::TReport& b1 = *form.Area()->ActiveReport();
    const std::string alias = b1.Alias;
    for (const bool ok : {false, true}) {
        WhenShown<workbook::TRpPropertyForm>([ok](workbook::TRpPropertyForm& dialog) {
            dialog.AliasEdit->setText(QStringLiteral("新简称"));
            if (ok)
                dialog.ApplyAndClose();
            else
                dialog.close();
        });
        form.Trigger("aRpfprop");
        EXPECT_EQ(b1.Alias, ok ? "新简称" : alias);
        EXPECT_EQ(b1.DefinitionChanged != 0, ok);
        // Every commit starts the undo history afresh: this step is the only one.
        EXPECT_EQ(api::GetUndoFactory().UndoCount(), 1);
    }
    api::GetUndoFactory().Undo();
    EXPECT_EQ(b1.Alias, alias);
}

TEST_F(DialogActions, CodeGroupPropertiesMarkTheTaskOnlyWhenChanged)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    WhenShown<workbook::TDefCodeForm>([](workbook::TDefCodeForm& dialog) { dialog.Finish(false); });
    form.Trigger("setCodeGroup");
    EXPECT_FALSE(form.Task()->Modified);
}

TEST_F(DialogActions, UnitInformationReachesTheUnitsOtherPeriods)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    form.ShowReport(*form.Task()->GetXxbReport());
    form.Task()->SetUserNameCellText("改过的名称");
    form.Task()->GetXxbReport()->Modified = 1;
    form.Trigger("abatchUpdateCell");
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"完成"});
    const std::string userid = form.Task()->CurrentUserid;
    form.SelectPeriod(0);
    ASSERT_EQ(form.Task()->CurrentBbq, sample.Periods[0]);
    EXPECT_EQ(form.Task()->CurrentUserid, userid);
    EXPECT_EQ(form.Task()->GetUserNameCellText(), "改过的名称");
}

TEST_F(DialogActions, TheDuplicateCheckListIsPickedAndKeptInTheTasksResources)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    const std::string file = form.Task()->GetResourcePath() + "/aDefineRecodeZb.txt";
    lib::WriteFileAtomic(file, enc::Utf8ToGbk("XXB->C3\x02名称\r\n"));
    std::vector<std::string> shown;
    // Cancelled: the file stays as it was.
    WhenShown<workbook::TPickUpCellsForm>([&shown](workbook::TPickUpCellsForm& picker) {
        for (const auto& row : picker.Rows())
            if (!row.Indicator.empty()) shown.push_back(row.Indicator);
        picker.reject();
    });
    form.Trigger("aDefineRecodeZb");
    EXPECT_EQ(shown, std::vector<std::string>{"XXB->C3"});
    EXPECT_FALSE(form.Task()->Modified);
    // Accepted with a row taken away: the file holds what is left.
    WhenShown<workbook::TPickUpCellsForm>([](workbook::TPickUpCellsForm& picker) {
        picker.SelectCell(0, 2);
        picker.DeleteRow(false);
        picker.Accept();
    });
    form.Trigger("aDefineRecodeZb");
    EXPECT_TRUE(form.Task()->Modified);
    EXPECT_EQ(enc::GbkToUtf8(lib::LoadFileToStr(file)), "");
}

TEST_F(DialogActions, ClosingTheTaskEndsItsCellPicker)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    bool picked = true;
    std::vector<std::string> lines;
    QTimer::singleShot(0, [&] { form.CloseTask(false); });
    // The picker waits in its own loop until the task's closing cancels it.
    picked = workbook::PickUpCellsDlg(*form.Task()->GetXxbReport(), lines, "CDILN", false);
    EXPECT_FALSE(picked);
    EXPECT_EQ(form.Task(), nullptr);
}

TEST_F(DialogActions, FindAndReplaceWorkOnTheShownSheet)
{
    shell::ui::TMainForm form("Q");
    form.show();  // the sheet's cell editor takes typing only when shown
    Open(form);
    api::TReport& report = *form.Area()->ActiveReport();
    api::TDataCell* cell = TypedCell(report);
    ASSERT_NE(cell, nullptr);
    TypeInto(form, *cell, "98765");
    form.Area()->Book()->ActiveSheet()->SetCurrentCell(nullptr);

    form.Trigger("aReplace");
    shell::ui::TfmMyFindDialog& find = form.FindDialog();
    EXPECT_TRUE(find.isVisible());
    find.FindEdit().setText(QStringLiteral("98765"));
    find.FindButton().click();
    ASSERT_NE(report.GetSelectedCell(), nullptr);
    EXPECT_EQ(report.GetSelectedCell()->MainCell(), cell->MainCell);
    // Nothing after it: asked whether to start again from the top, and No leaves it there.
    scripted->AnswerMessage(ui::Answer::No);
    find.FindButton().click();
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"没有找到匹配的表元,要从头开始搜索吗？"});
    // A part of the text, in any case, replaced through the cell's entry.
    find.WholeWordBox().setChecked(false);
    find.FindEdit().setText(QStringLiteral("987"));
    find.ReplaceEdit().setText(QStringLiteral("1"));
    find.ReplaceButton().click();
    EXPECT_EQ(cell->GetValue(), "165.00");
    EXPECT_TRUE(form.Area()->Modified());
    // Whole cells only: "16" is no whole cell's text.
    find.WholeWordBox().setChecked(true);
    find.FindEdit().setText(QStringLiteral("16"));
    find.ReplaceAllButton().click();
    EXPECT_EQ(cell->GetValue(), "165.00");
    EXPECT_EQ(scripted->Messages().back(), "没有找到匹配的表元！");
}

}  // namespace
}  // namespace qs::app
