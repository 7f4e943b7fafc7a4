// The analysis-table wizards offscreen: which reports the trees offer, what each page refuses, the file
// chosen in the view, and a package published by one copy of the sample task and loaded into another.
#include "transport/ui/ApkWizards.h"

#include "packages/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "transport/Apk.h"
#include "transport/PackageReportFile.h"
#include "winkit/ui/FileView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace qs::transport::ui {
namespace {

namespace fsys = std::filesystem;
namespace ts = qs::test;

// Builds a one-cell analysis report with the task as its owner, sets its name, kind and the two
// captions, and hands it to the task as a report; it is on disk only after the caller saves the
// task.
void AddSheet(api::TTask& task, const std::string& name, std::uint8_t kind, const std::string& caption,
              const std::string& alias)
{
    auto sheet = api::MakeOwned<api::TcalcRpf>(&task);
    sheet->Name = name;
    sheet->Kind = kind;
    sheet->DetailName = caption;
    sheet->Alias = alias;
    sheet->SetGridSize(1, 1);
    sheet->DefinitionChanged = 1;
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(sheet)));
}

// Flattens a two-level tree into the texts of its second-level nodes, group after group, leaving
// out the group nodes, so {"S", "视"} means S is the first leaf and 视 the second even when they sit
// in different groups.
std::vector<std::string> NodeTexts(const QTreeWidget* tree)
{
    std::vector<std::string> texts;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            texts.push_back(tree->topLevelItem(g)->child(i)->text(0).toStdString());
    return texts;
}

// Each test gets the sample task built in `from` and copied whole into `to`, so source and target
// start as two copies of the same task; only the source then gets the sheets S and T.
class ApkWizardsTest : public ts::QtAppTest {
protected:
    void SetUp() override
    {
        Install(app);
        packages::Install(app);
        sample::MakeSampleTask(from.Str());
        // The copy is made before the sheets are added, so the target lacks S and T, which the
        // load test relies on when it checks what joined the target.
        fsys::copy(from.Path(), to.Path(),
                   fsys::copy_options::recursive | fsys::copy_options::overwrite_existing);
        source = api::TTask::Open(from.Str() + "TASK.PRJ", true);
        // S has a detail caption but no alias, and T has an alias but no detail caption; the
        // caption cases below expect S as "固定表" or "S" and T as "T" or "视".
        AddSheet(*source, "S", api::rkFormatCal, "固定表", "");
        AddSheet(*source, "T", api::rkView, "", "视");
        // The task is marked modified before SaveAll so the two new sheets are written before any
        // wizard reads the task.
        source->Modified = true;
        source->SaveAll();
        target = api::TTask::Open(to.Str() + "TASK.PRJ", true);
    }

    ts::TempDir from, to, out, tmp;
    // Temporary files the wizards make go into a folder the test owns; this member is built before
    // `app`, so the variable is already set when the application starts.
    ts::ScopedEnv tmpdir{"TMPDIR", tmp.Path().string()};
    App app;
    // Scripted message boxes: Messages() keeps the texts shown, AnswerMessage queues the answer to
    // the next question.
    ts::ScriptedUi& ui = ts::InstallScriptedUi();
    std::unique_ptr<api::TTask> source, target;
};

// The publish tree holds the analysis reports only; the caption choice re-captions them (an empty text
// falls back to the name) and keeps the checks; each page refuses what it must; an existing package is
// replaced only when confirmed; the package holds the checked reports and the note.
TEST_F(ApkWizardsTest, PublishWizard)
{
    TfrmPublishAPK wizard(*source);
    EXPECT_EQ(wizard.PageName(), "pg_SelectRpf");
    EXPECT_EQ(NodeTexts(wizard.reports->Tree()), (std::vector<std::string>{"S", "视"}));
    // Unchecks the second leaf (T, shown as "视"); CheckedNames must stay {"S"} after every caption
    // change, which shows the checks survive the re-captioning.
    wizard.reports->Tree()->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);
    const struct {
        TReportCaption caption;
        std::vector<std::string> texts;
    } captions[] = {{rcName, {"S", "T"}}, {rcDetail, {"固定表", "视"}}, {rcAlias, {"S", "视"}}};
    for (const auto& c : captions) {
        wizard.reports->SetCaption(c.caption);
        EXPECT_EQ(NodeTexts(wizard.reports->Tree()), c.texts);
        EXPECT_EQ(wizard.reports->CheckedNames(), (std::vector<std::string>{"S"}));
    }
    wizard.reports->CheckAll(false);
    // With nothing checked, Next shows the refusal and stays on the first page.
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择待发布的分析表！");
    EXPECT_EQ(wizard.PageName(), "pg_SelectRpf");
    wizard.reports->CheckAll(true);
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "pg_Note");
    wizard.memNote->setPlainText(QStringLiteral("第一版"));
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "pg_sltdir");

    // old.APK holds the three bytes "old", so its size tells afterwards whether a declined
    // overwrite left it alone.
    std::ofstream(out.Path() / "old.APK") << "old";
    std::ofstream(out.Path() / "other.txt") << "x";
    wizard.SetHomeFolder(out.Path().string());
    EXPECT_FALSE(wizard.btnUp->isEnabled());
    const struct {
        const char* file;
        const char* name;
    } picks[] = {{"other.txt", ""}, {"old.APK", "old"}};
    for (const auto& p : picks) {
        wizard.edtName->clear();
        for (QTreeWidgetItem* item : wizard.fileView->findItems(QString::fromUtf8(p.file), Qt::MatchExactly))
            wizard.fileView->setCurrentItem(item);
        EXPECT_EQ(wizard.edtName->text().toStdString(), p.name) << p.file;
    }
    // A name of blanks only counts as empty and is refused.
    wizard.edtName->setText(QStringLiteral("  "));
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请输入文件名！");
    // The package later read is old.APK, so the name "old.zip" ends up targeting the existing
    // package and the overwrite question is asked.
    wizard.edtName->setText(QStringLiteral("old.zip"));
    // Answering No keeps the page and the old file (still 3 bytes).
    ui.AnswerMessage(qs::ui::Answer::No);
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "pg_sltdir");
    EXPECT_EQ(fsys::file_size(out.Path() / "old.APK"), 3u);
    ui.AnswerMessage(qs::ui::Answer::Yes);
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "pg_progress");
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    EXPECT_FALSE(wizard.btnCancel->isEnabled());
    // Every queued answer was used, so exactly the expected questions were asked.
    EXPECT_TRUE(ui.AllAnswered());

    // The package is read with the other copy of the task, as a second installation would read it.
    TLoadApk reader(*target, (out.Path() / "old.APK").string());
    reader.Open();
    EXPECT_EQ(reader.Header.Note, "第一版");
    // The header lists the checked reports by name, joined by commas: both were checked, so "S,T".
    EXPECT_EQ(reader.Header.rpfs, "S,T");
}

// The load wizard: nothing chosen is refused; an opened package tells what it holds; none checked is
// refused; the checked report joins the task, the other does not.
TEST_F(ApkWizardsTest, LoadWizard)
{
    TApkHeader header;
    header.Note = "说明";
    header.rpfs = "S,T";
    const std::string package = out.Str() + "分析.APK";
    // Published directly, without the wizard and without progress objects.
    PublishApk(*source, header, package, nullptr, nullptr);

    TFormLoadAnalysis wizard(*target);
    // Next before a package is chosen is refused on the "file" page.
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择要装入的分析表文件包！");
    EXPECT_EQ(wizard.PageName(), "file");
    wizard.OpenPackage(package);
    const std::string info = wizard.memInfo->toPlainText().toStdString();
    // The info text counts the reports and gives one line per kind with its count and names.
    EXPECT_NE(info.find("包含2张分析表"), std::string::npos) << info;
    EXPECT_NE(info.find("固定统计分析表(1):S"), std::string::npos) << info;
    EXPECT_NE(info.find("视图表(1):T"), std::string::npos) << info;
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "report");
    EXPECT_EQ(wizard.memNote->toPlainText().toStdString(), "说明");
    EXPECT_EQ(NodeTexts(wizard.reports->Tree()), (std::vector<std::string>{"S", "视"}));
    wizard.reports->CheckAll(false);
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择待装入的分析表！");
    // Only the second leaf (T) is checked, so T must join the target and S must not.
    wizard.reports->Tree()->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "progress");
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    // The catalogue is opened before the lookups below.
    target->ReportCatalogue->OpenAll();
    EXPECT_NE(target->FindReport("T"), nullptr);
    EXPECT_EQ(target->FindReport("S"), nullptr);
}

}  // namespace
}  // namespace qs::transport::ui
