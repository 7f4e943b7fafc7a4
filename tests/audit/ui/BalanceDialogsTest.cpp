// "舍位平衡设置" and "数量级调整": what each refuses, what the task takes, and the question before the
// values are divided; "舍位平衡表头设置": the cells it offers and what the report keeps.
#include "audit/ui/BalanceDialogs.h"

#include "audit/ui/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "workbook/ui/RpPropertyForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

// Each test installs a scripted UI so that message boxes are recorded in History and answered from
// a script; the task starts bare, with no reports.
class BalanceDialogs : public test::QtAppTest {
protected:
    void SetUp() override { ui = &test::InstallScriptedUi(); }

    App app;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
};

TEST_F(BalanceDialogs, SettingsRefuseACoefficientThatIsNoPlainNumber)
{
    // These are the settings the dialog starts from. A refused coefficient must leave all three of
    // them as they are.
    task.AdjustRate = 10000;
    task.ReserveredDec = 2;
    task.Adjuststr = "万元";
    const struct {
        const char* coefficient;
        bool accepted;
        double rate;
    } cases[] = {{"1e3", false, 10000}, {"abc", false, 10000}, {"1000", true, 1000}};
    for (const auto& c : cases) {
        // A fresh dialog reads the task's current rate. Only the last case is accepted, so the
        // rate is still 10000 in every round and the edit always shows "10000".
        Tadjustsetform dialog(task);
        EXPECT_EQ(dialog.AdjustEdit().text().toStdString(),
                  c.accepted ? "10000" : std::to_string(static_cast<int>(task.AdjustRate)));
        dialog.AdjustEdit().setText(QString::fromUtf8(c.coefficient));
        dialog.DecimalsEdit().setValue(3);
        dialog.UnitTextEdit().setText(QStringLiteral("千元"));
        // The message count is taken before Confirm, so each refusal must add exactly one message.
        const std::size_t shown = ui->History().size();
        dialog.Confirm();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.coefficient;
        EXPECT_EQ(task.AdjustRate, c.rate) << c.coefficient;
        // The decimals and the unit text change only when the coefficient is accepted: a refusal
        // stores none of the three fields.
        EXPECT_EQ(task.ReserveredDec, c.accepted ? 3 : 2) << c.coefficient;
        EXPECT_EQ(task.Adjuststr, c.accepted ? "千元" : "万元") << c.coefficient;
        if (!c.accepted) {
            ASSERT_EQ(ui->History().size(), shown + 1);
            EXPECT_EQ(ui->History().back().text, "计量单位调整数量级必须为数字!");
        }
    }
}

TEST_F(BalanceDialogs, TheMagnitudeMustBeANumberOtherThanZeroAndIsConfirmed)
{
    const struct {
        const char* text;
        const char* refusal;
    } refusals[] = {{"0", "怎么可以是0？"}, {"abc", "请输入数值！"}, {"", "请输入数值！"}};
    for (const auto& c : refusals) {
        TScaleForm dialog;
        dialog.show();
        dialog.activateWindow();
        // Focus is first put on the button, so finding it on Param afterwards proves that the
        // refusal moved it there.
        dialog.findChild<QWidget*>("Button1")->setFocus();
        dialog.Param().setEditText(QString::fromUtf8(c.text));
        dialog.Confirm();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(ui->History().back().text, c.refusal) << c.text;
        EXPECT_EQ(dialog.focusWidget(), &dialog.Param()) << c.text;
    }
    // A fresh dialog offers 10000 as its default text.
    TScaleForm dialog;
    EXPECT_EQ(dialog.Param().currentText().toStdString(), "10000");
    dialog.Param().setEditText(QStringLiteral("100"));
    // The question is answered No first: the dialog stays unaccepted but the question is recorded
    // with the value in it. Yes then accepts, and Value gives 100.
    ui->AnswerMessage(qs::ui::Answer::No);
    dialog.Confirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui->History().back().text, "全套任务中的报表数据将除以100，并保存到数据库中，您确定要继续吗？");
    ui->AnswerMessage(qs::ui::Answer::Yes);
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Value(), 100);
}

// A report with the header cell HH1 (fixed text), HH2 (lines), the titles A1 and B1 above the data row,
// a picture C1 and a text A2 beside the data.
class AdjustHeadDialog : public BalanceDialogs {
protected:
    // The report has 2 rows and 3 columns. Row 0 holds A1, B1 and the picture C1; row 1 holds A2
    // beside the data cells B2 and C2.
    AdjustHeadDialog() : report(sample::NewReport(task, "R1", api::rkBasic, 2, 3))
    {
        sample::Text(*report, 0, 0, "项目");
        sample::Text(*report, 0, 1, "单位：元");
        sample::Text(*report, 0, 2, "图").Kind = api::mkPicture;
        sample::Text(*report, 1, 0, "行次");
        sample::Data(*report, 1, 1, api::dtN, 12, 2);
        sample::Data(*report, 1, 2, api::dtN, 12, 2);
        // Both head cells carry the same text, but only HH1, the fixed-text kind, is expected
        // among the offered entries.
        for (const auto& [name, kind] : {std::pair{"HH1", api::mkText}, {"HH2", api::mkLines}}) {
            api::TMainCell& head = *report->AddHeadCell(name).MainCell();
            head.Kind = kind;
            head.Text = "单位:元";
        }
        // The cells are indexed once all of them exist, before any dialog reads the report.
        report->IndexCells();
    }
    // Each combo entry is rendered as "name text": the name comes from the item data, the text
    // from what the combo shows.
    static std::vector<std::string> Entries(const TAdjustDataHeadForm& dialog)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < dialog.Heads().count(); ++i)
            entries.push_back(dialog.Heads().itemData(i).toString().toStdString() + " " +
                              dialog.Heads().itemText(i).toStdString());
        return entries;
    }

    std::unique_ptr<api::TcalcRpf> report;
};

TEST_F(AdjustHeadDialog, OffersFixedTextHeadersAndKeepsTheChosenName)
{
    TAdjustDataHeadForm dialog(*report);
    EXPECT_FALSE(dialog.Heads().isEditable());
    // Head cells come first, then A1 and B1. Neither the picture C1 nor A2, which sits in the data
    // row, is offered. Nothing is selected at first.
    EXPECT_EQ(Entries(dialog), (std::vector<std::string>{"HH1 单位:元", "A1 项目", "B1 单位：元"}));
    EXPECT_EQ(dialog.Heads().currentIndex(), -1);
    const struct {
        const char* stored;
        int selected;
    } preselections[] = {{"", -1}, {"b1", 2}, {"项目", 1}, {"HH2", -1}, {"Z9", -1}};
    for (const auto& c : preselections) {
        report->AdjustDatahead = c.stored;
        EXPECT_EQ(TAdjustDataHeadForm(*report).Heads().currentIndex(), c.selected) << c.stored;
    }
    // Confirming with no selection (-1) is still accepted and stores an empty name.
    for (const int choice : {0, 2, -1}) {
        TAdjustDataHeadForm chosen(*report);
        chosen.Heads().setCurrentIndex(choice);
        chosen.Confirm();
        EXPECT_EQ(chosen.result(), QDialog::Accepted);
        EXPECT_EQ(report->AdjustDatahead, choice == 0 ? "HH1" : choice == 2 ? "B1" : "") << choice;
    }
}

TEST_F(AdjustHeadDialog, TheReportPropertyWindowOpensItAndCancelKeepsTheName)
{
    // Install registers EditAdjustHead among the property window's hooks; without it the hook
    // would be empty.
    Install(app);
    report->AdjustDatahead = "A1";
    auto& edit = workbook::PropDialogHooks().EditAdjustHead;
    ASSERT_TRUE(edit);
    // The handler runs once the dialog opens modally. Rejecting after choosing B1 must keep "A1".
    test::WhenModalShown<TAdjustDataHeadForm>([](TAdjustDataHeadForm& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "舍位平衡表头设置");
        dialog.Heads().setCurrentIndex(2);
        dialog.reject();
    });
    edit(*report);
    EXPECT_EQ(report->AdjustDatahead, "A1");
    test::WhenModalShown<TAdjustDataHeadForm>([](TAdjustDataHeadForm& dialog) {
        dialog.Heads().setCurrentIndex(2);
        dialog.Confirm();
    });
    edit(*report);
    EXPECT_EQ(report->AdjustDatahead, "B1");
}

}  // namespace
}  // namespace qs::audit::ui
