// The result windows over the sample task, whose B2 fails: the audit window of one report with its
// details, marks and note, a batch over the unit's reports with the check-all window, re-audit, saving
// the lines, and the viewer of a batch's message lines.
#include "audit/ui/FormAudit.h"
#include "audit/ui/FormCheckAll.h"
#include "audit/ui/Install.h"
#include "audit/ui/ViewAuditResult.h"

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/AuditNoteFixture.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <fstream>

namespace qs::audit::ui {
namespace {

std::string Text(const QString& text) { return text.toStdString(); }

class AuditWindows : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        Install(app);
        seam = dynamic_cast<TAuditWindowsSeam*>(&Seam<api::IAuditSeam>());
        ASSERT_NE(seam, nullptr);
        test::WriteAuditNoteSheet(home.Str());  // notes go to the shared note sheet
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
        lib::SysConfig().WriteString("AuditFileDir", dir.Str() + "results");
    }
    void TearDown() override { seam->ResetAuditWindow(task); }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    int Mark(const std::string& report, const std::string& cell)
    {
        return Report(report).FindCell(cell)->MainCell()->Mark;
    }
    // The task book's audit of one report, shown as it shows it.
    void AuditAndShow(const std::string& name, bool batch)
    {
        seam->ShowAuditResults(task, Report(name), seam->AuditReportItems(task, Report(name), 0), batch);
    }
    std::vector<std::string> ListTexts(const QListWidget& list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i) texts.push_back(Text(list.item(i)->text()));
        return texts;
    }

    test::TempDir home;
    test::ScopedEnv program{"QUILLSTACK_HOME", home.Str()};
    App app;
    test::ScriptedUi* ui = nullptr;
    TAuditWindowsSeam* seam = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(AuditWindows, OneReportsFailureWithItsDetailsMarksAndNote)
{
    EXPECT_FALSE(seam->IsAuditWindowShown(task));
    AuditAndShow("B1", false);  // passes: nothing to show
    EXPECT_FALSE(seam->IsAuditWindowShown(task));

    AuditAndShow("B2", false);
    TFormAudit& window = seam->AuditWindow();
    ASSERT_TRUE(seam->IsAuditWindowShown(task));
    EXPECT_EQ(Text(window.windowTitle()), "审核结果：B2");
    EXPECT_EQ(ListTexts(window.List()),
              std::vector<std::string>{"▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2"});
    EXPECT_EQ(window.SelectedIndex(), 0);
    // A chosen line opens the details.
    EXPECT_TRUE(window.DetailsButton().isChecked());
    EXPECT_TRUE(window.DetailPanel().isVisible());
    const std::string memo = Text(window.DetailMemo().toPlainText());
    EXPECT_TRUE(memo.starts_with("审核公式：\n  B1<=B1->B3*0.2\n审核提示：\n  B2(")) << memo;
    EXPECT_NE(memo.find("详细信息：\n利润总额=1290"), std::string::npos) << memo;
    // The note invites an explanation.
    EXPECT_TRUE(window.NoteMemo().isVisible());
    EXPECT_FALSE(window.NoteMemo().isReadOnly());
    EXPECT_EQ(Text(window.NoteMemo().toPlainText()),
              "如果您的数据核实后为实际数据，请在此处说明未通过审核的原因");
    // The cells the failed formula read in its report are marked as a logic failure.
    EXPECT_EQ(Mark("B2", "B1"), 2);

    // Hiding the details takes the panel away; a double click brings it back.
    window.DetailsButton().click();
    EXPECT_FALSE(window.DetailPanel().isVisible());
    Q_EMIT window.List().itemDoubleClicked(window.List().item(0));
    EXPECT_TRUE(window.DetailPanel().isVisible());

    // Closing clears the marks and the lines.
    seam->ResetAuditWindow(task);
    EXPECT_FALSE(seam->IsAuditWindowShown(task));
    EXPECT_EQ(window.Records().Count(), 0);
    EXPECT_EQ(window.List().count(), 0);
    EXPECT_EQ(Mark("B2", "B1"), 0);
}

TEST_F(AuditWindows, ATypedNoteIsKeptWhenTheLineIsLeftAndShownByTheNextAudit)
{
    AuditAndShow("B2", false);
    TFormAudit& window = seam->AuditWindow();
    window.NoteMemo().setPlainText(QStringLiteral("已核实，数据属实"));  // as typed: the memo is changed
    window.close();                                                      // leaving the window saves it
    EXPECT_FALSE(window.isVisible());
    AuditAndShow("B2", false);
    EXPECT_EQ(Text(window.NoteMemo().toPlainText()), "已核实，数据属实");
    EXPECT_GT(window.Records().GetItem(0)->NoteRecNo, 0);
}

TEST_F(AuditWindows, WithoutANoteStoreTheMemoTakesNoTyping)
{
    task.Option->NeedAuditNote = false;
    AuditAndShow("B2", false);
    TFormAudit& window = seam->AuditWindow();
    EXPECT_FALSE(window.NoteMemo().isVisible());
    EXPECT_TRUE(window.NoteMemo().isReadOnly());
    EXPECT_EQ(window.Records().GetItem(0)->Note,
              "如果您的数据核实后为实际数据，请在此处说明未通过审核的原因");
}

TEST_F(AuditWindows, TheRowsLineOfAListReportTakesNoNote)
{
    api::TReportAudit rows;
    rows.FailedCodes = "1";
    rows.FailedRowKeys = {"水泥"};
    seam->ShowAuditResults(task, Report("P1"), rows, false);
    TFormAudit& window = seam->AuditWindow();
    ASSERT_EQ(window.List().count(), 1);
    EXPECT_EQ(Text(window.List().item(0)->text()), "P1至少有一行变长表数据没有通过审核!(水泥)");
    EXPECT_FALSE(window.NoteMemo().isVisible());
    EXPECT_EQ(Text(window.NoteMemo().toPlainText()), "");
}

TEST_F(AuditWindows, ABatchCollectsTheUnitsReportsAndListsThemInTheCheckAllWindow)
{
    Report("B1").FindDataCell("B2")->Value = "3000";  // B1 fails too
    seam->ResetAuditWindow(task);
    AuditAndShow("B1", true);
    AuditAndShow("B2", true);
    TFormAudit& window = seam->AuditWindow();
    TFormCheckAll& checkAll = seam->CheckAllWindow();
    EXPECT_TRUE(window.Batch());
    EXPECT_EQ(ListTexts(checkAll.List()), (std::vector<std::string>{"B1", "B2"}));
    const std::vector<std::string> lines = ListTexts(window.List());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines.front().starts_with("▲B1：")) << lines.front();
    EXPECT_TRUE(lines.back().starts_with("▲B2：")) << lines.back();
    EXPECT_TRUE(checkAll.isVisible());
    EXPECT_EQ(checkAll.geometry().size(), QSize(350, 200));
    EXPECT_TRUE(checkAll.windowFlags() & Qt::WindowStaysOnTopHint);

    // Closing the check-all window only hides it.
    checkAll.close();
    EXPECT_FALSE(checkAll.isVisible());
    EXPECT_EQ(checkAll.List().count(), 2);

    // A single report's audit afterwards shows that report alone.
    AuditAndShow("B2", false);
    EXPECT_FALSE(window.Batch());
    for (const std::string& line : ListTexts(window.List())) EXPECT_TRUE(line.starts_with("▲B2：")) << line;
}

TEST_F(AuditWindows, ReauditClosesTheWindowWhenNoLineIsLeft)
{
    int runs = 0;
    TFormAudit::SetReauditHandler([&] {
        ++runs;
        const api::TReportAudit audit = seam->AuditReportItems(task, Report("B2"), 0);
        if (!audit.Items.empty()) seam->ShowAuditResults(task, Report("B2"), audit, false);
    });
    AuditAndShow("B2", false);
    TFormAudit& window = seam->AuditWindow();
    window.findChild<QPushButton*>("BitBtn2")->click();  // still failing: the window stays
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.List().count(), 1);

    // Without the failing item's level the audit passes and the window goes.
    task.AuditLevelScope.reset(3);
    TFormAudit::SetReauditHandler([&] {
        ++runs;
        if (seam->AuditReportItems(task, Report("B2"), 0).Items.empty()) seam->ResetAuditWindow(task);
    });
    window.findChild<QPushButton*>("BitBtn2")->click();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Mark("B2", "B1"), 0);
    TFormAudit::SetReauditHandler({});
}

TEST_F(AuditWindows, SavingTheLinesAppendsOrReplacesAsTheUserAnswers)
{
    AuditAndShow("B2", false);
    TFormAudit& window = seam->AuditWindow();
    const std::string line = "▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2\r\n";
    const std::string file = dir.Str() + "saved.txt";
    struct Case {
        bool exists;
        qs::ui::Answer answer;
        std::string before, after;
    };
    const Case cases[] = {
        {false, qs::ui::Answer::No, "", line},
        {true, qs::ui::Answer::Yes, "旧\r\n", "旧\r\n" + line},
        {true, qs::ui::Answer::No, "旧\r\n", line},  // the file is replaced
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (c.exists) std::ofstream(file, std::ios::binary) << enc::Utf8ToGbk(c.before);
        ui->AnswerText(file);
        if (c.exists) ui->AnswerMessage(c.answer);
        window.SaveLines();
        EXPECT_TRUE(ui->AllAnswered());
        EXPECT_EQ(lib::LoadFileToStr(file), enc::Utf8ToGbk(c.after));
        EXPECT_TRUE(window.isVisible());  // back after the file dialog
    }
    // The file dialog opens in the result folder, made when missing.
    EXPECT_TRUE(std::filesystem::is_directory(dir.Str() + "results"));
    ui->AnswerText(std::nullopt);  // cancelled: nothing is written
    std::filesystem::remove(file);
    window.SaveLines();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AuditWindows, TheViewerShowsABatchsMessageLines)
{
    std::string label, memo;
    seam->SetViewerRunner([&](TfmViewAuditResult& viewer) {
        label = Text(viewer.Label().text());
        memo = Text(viewer.Memo().toPlainText());
        EXPECT_EQ(Text(viewer.windowTitle()), "审核结果");
    });
    seam->ShowAuditMessages(task, "共有1套报表没有通过审核!", {"###1（一）###", "B2：错"});
    EXPECT_EQ(label, "共有1套报表没有通过审核!");
    EXPECT_EQ(memo, "###1（一）###\nB2：错");
}

}  // namespace
}  // namespace qs::audit::ui
