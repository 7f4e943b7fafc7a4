// The update-script editor "定义数据复制脚本" driven offscreen, and the relation window opening it.
#include "units/ui/ScriptEditor.h"
#include "units/ui/TaskRelationWindows.h"

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/ui/DropOnto.h"
#include "units/scripts/ScriptEditing.h"
#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

namespace qs::units::ui::script_editor_test {
namespace {

namespace stdfs = std::filesystem;
namespace texts = scripts::texts;

// The script as it would be written (couples, sources and cells in order).
std::string Dump(scripts::TUpdateScript& script) { return scripts::ScriptText(script); }

// Loads the sample task twice, into a source and a destination folder, so both sides have the same
// report codes. The formula engine is installed for the editor's formula checks.
class ScriptEditorTest : public qs::test::QtAppTest {
protected:
    ScriptEditorTest() : scripted(qs::test::InstallScriptedUi())
    {
        formula::Install(app);
        qs::test::LoadSampleTask(source, srcFolder);
        qs::test::LoadSampleTask(dest, dstFolder);
    }

    // Chooses a source and a destination report by name and presses ">".
    static void Couple(TfrmDefineScript& editor, const std::string& src, const std::string& dst)
    {
        QListWidget& s = editor.SourceReports();
        for (int i = 0; i < s.count(); ++i)
            if (s.item(i)->data(Qt::UserRole).toString().toStdString() == src) s.setCurrentRow(i);
        QTreeWidget& d = editor.DestReports();
        for (int i = 0; i < d.topLevelItemCount(); ++i)
            if (d.topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString() == dst)
                d.setCurrentItem(d.topLevelItem(i));
        editor.AddCoupleButton().click();
    }

    // The source line of a destination report's couple.
    static QTreeWidgetItem* SourceLine(TfrmDefineScript& editor, const std::string& dst, int index)
    {
        // Source lines are the children of a destination report's top-level item. An index past
        // its children yields nullptr.
        QTreeWidget& d = editor.DestReports();
        for (int i = 0; i < d.topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = d.topLevelItem(i);
            if (top->data(0, Qt::UserRole).toString().toStdString() == dst && index < top->childCount())
                return top->child(index);
        }
        return nullptr;
    }

    // The selection is cleared first, so rows chosen by an earlier call do not stay selected.
    static void SelectRows(QTreeWidget& list, std::initializer_list<int> rows)
    {
        list.clearSelection();
        for (int r : rows) list.topLevelItem(r)->setSelected(true);
    }

    // Every report paired by code and every cell by field name.
    static void PairEverything(TfrmDefineScript& editor)
    {
        editor.AutoReportsMenu().actions().at(0)->trigger();
        editor.AllCellsMenu().actions().at(2)->trigger();
    }

    // The dir member comes first because the default initializers of srcFolder and dstFolder call
    // dir.Str() while members are being built.
    qs::test::TempDir dir;
    App app;
    // This is the scripted UI that InstallScriptedUi returns. It holds queued answers and the
    // history of messages shown.
    qs::test::ScriptedUi& scripted;
    std::string srcFolder = dir.Str() + "src.QVF";
    std::string dstFolder = dir.Str() + "dst.QVF";
    api::TTask source, dest;
};

TEST_F(ScriptEditorTest, CancellingTheCellPageLeavesTheCoupleAsItWas)
{
    // Passing false to ClickSourceLine opens the cell page for that source line. Cancel leaves the
    // page without keeping any cell change made there.
    TfrmDefineScript editor(source, dest, dir.Str() + "none.script");
    Couple(editor, "B1", "B1");
    Couple(editor, "B2", "B1");
    scripts::TReportCouple* couple = editor.Script().FindCouple("B1");
    ASSERT_NE(couple, nullptr);
    ASSERT_EQ(couple->Sources.size(), 2u);
    editor.ClickSourceLine(SourceLine(editor, "B1", 0), false);
    ASSERT_EQ(editor.Page(), TfrmDefineScript::pgDefineCell);
    EXPECT_TRUE(editor.CancelButton().isHidden());
    // The caption joins the source task's caption, "--", the source report's title and " 表元:".
    EXPECT_EQ(editor.SourceCellsCaption().text().toStdString(),
              source.Caption + "--" + source.FindReport("B1")->GetTitle(2) + " 表元:");
    const std::string before = Dump(editor.Script());
    // Map two source cells downwards from the first destination cell, then a formula run and an unmap.
    SelectRows(editor.SourceCells(), {0, 1});
    SelectRows(editor.DestCells(), {0});
    editor.MapButton().click();
    EXPECT_EQ(couple->FindCellCouple("B2")->SrcExpr, "B2");
    EXPECT_FALSE(editor.DestCells().topLevelItem(0)->text(1).isEmpty()) << "the mapping is drawn";
    SelectRows(editor.DestCells(), {0, 1, 2});
    // The "$" in the formula becomes each destination's own row. On B3, "B$*2" is stored as
    // "=B3*2" and drawn as "公式:B3*2".
    editor.FormulaBox().setText(QStringLiteral("B$*2"));
    editor.FormulaButton().click();
    EXPECT_EQ(couple->FindCellCouple("B3")->SrcExpr, "=B3*2");
    EXPECT_EQ(editor.DestCells().topLevelItem(2)->text(1).toStdString(), "公式:B3*2");
    editor.FormulaBox().clear();
    // Clicking a formula cell puts its formula into the box, without the leading "=".
    editor.DestCells().itemClicked(editor.DestCells().topLevelItem(1), 0);
    EXPECT_EQ(editor.FormulaBox().text().toStdString(), "B2*2") << "a formula cell fills the box";
    SelectRows(editor.DestCells(), {1});
    editor.UnmapButton().click();
    EXPECT_EQ(couple->FindCellCouple("B2"), nullptr);
    ASSERT_NE(Dump(editor.Script()), before);

    // The couple returns to the snapshot taken on entering the page, and the report page's Cancel
    // shows again.
    editor.CellCancelButton().click();
    EXPECT_EQ(editor.Page(), TfrmDefineScript::pgDefineReport);
    EXPECT_FALSE(editor.CancelButton().isHidden());
    EXPECT_EQ(Dump(editor.Script()), before);
}

// Dragging a source report onto a destination report couples them as ">" does, and source cells dropped on a
// destination cell map from there down; a drop of something else changes nothing.
TEST_F(ScriptEditorTest, DroppingOnTheDestinationListsPairsLikeTheButton)
{
    TfrmDefineScript editor(source, dest, dir.Str() + "none.script");
    editor.show();
    QListWidget& s = editor.SourceReports();
    QTreeWidget& d = editor.DestReports();
    const auto row = [](QListWidget& list, const std::string& name) {
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->data(Qt::UserRole).toString().toStdString() == name) return i;
        return -1;
    };
    const auto destItem = [&](const std::string& name) -> QTreeWidgetItem* {
        for (int i = 0; i < d.topLevelItemCount(); ++i)
            if (d.topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString() == name)
                return d.topLevelItem(i);
        return nullptr;
    };
    s.setCurrentRow(row(s, "B2"));
    ASSERT_NE(destItem("B3"), nullptr);
    // The drop made with false as the last argument is refused, and no couple is made.
    EXPECT_FALSE(qs::test::DropOnto(s, d, d.indexFromItem(destItem("B3")), false));
    EXPECT_EQ(editor.Script().FindCouple("B3"), nullptr);
    EXPECT_TRUE(qs::test::DropOnto(s, d, d.indexFromItem(destItem("B3"))));
    scripts::TReportCouple* couple = editor.Script().FindCouple("B3");
    ASSERT_NE(couple, nullptr);
    EXPECT_NE(couple->FindSource("B2"), nullptr);

    Couple(editor, "B1", "B1");
    editor.ClickSourceLine(SourceLine(editor, "B1", 0), false);
    ASSERT_EQ(editor.Page(), TfrmDefineScript::pgDefineCell);
    scripts::TReportCouple* cells = editor.Script().FindCouple("B1");
    SelectRows(editor.SourceCells(), {0, 1});
    SelectRows(editor.DestCells(), {2});  // the drop chooses its own row
    EXPECT_TRUE(qs::test::DropOnto(editor.SourceCells(), editor.DestCells(),
                                   editor.DestCells().indexFromItem(editor.DestCells().topLevelItem(0))));
    ASSERT_NE(cells->FindCellCouple("B2"), nullptr);
    EXPECT_EQ(cells->FindCellCouple("B2")->SrcExpr, "B2");
    EXPECT_FALSE(editor.DestCells().topLevelItem(0)->text(1).isEmpty()) << "the mapping is drawn";
}

// Mapping is refused when the source and destination counts differ. A logical formula is refused
// for a number cell. OK still returns to the report page.
TEST_F(ScriptEditorTest, CellPageRefusalsAreShownAndOkReturns)
{
    TfrmDefineScript editor(source, dest, dir.Str() + "none.script");
    Couple(editor, "B1", "B1");
    editor.ClickSourceLine(SourceLine(editor, "B1", 0), false);
    // Two sources onto three destinations.
    SelectRows(editor.SourceCells(), {0, 1});
    SelectRows(editor.DestCells(), {0, 1, 2});
    editor.MapButton().click();
    EXPECT_EQ(scripted.Messages().back(), texts::kCountsDiffer);
    // A logical formula for a number cell.
    SelectRows(editor.DestCells(), {0});
    editor.FormulaBox().setText(QStringLiteral("B1>0"));
    editor.FormulaButton().click();
    EXPECT_EQ(scripted.Messages().back(), texts::kNeedNumberFormula);
    EXPECT_EQ(editor.Script().FindCouple("B1")->FindCellCouple("B1"), nullptr);
    editor.CellOkButton().click();
    EXPECT_EQ(editor.Page(), TfrmDefineScript::pgDefineReport);
}

TEST_F(ScriptEditorTest, FinishSavesOnlyACompleteScript)
{
    // The script file sits in folders that do not yet exist. Finish creates them when it saves.
    const std::string file = dir.Str() + "new/folder/x.script";
    TfrmDefineScript editor(source, dest, file);
    Couple(editor, "B1", "B1");
    // Refused reports and a second couple of the same pair.
    Couple(editor, "P1", "B2");
    EXPECT_EQ(scripted.Messages().back(), texts::kTypesDiffer);
    Couple(editor, "B1", "B1");
    EXPECT_EQ(scripted.Messages().back(), texts::kSameCoupleExists);
    // No couple of the information report: the three-line error, nothing written.
    editor.FinishButton().click();
    EXPECT_EQ(scripted.Messages().back(), texts::kScriptNotComplete);
    EXPECT_FALSE(stdfs::exists(file));
    EXPECT_NE(editor.result(), QDialog::Accepted);

    PairEverything(editor);
    // After everything is paired, the first source line of B1 shows a mark in column 1.
    EXPECT_FALSE(SourceLine(editor, "B1", 0)->icon(1).isNull()) << "the mark of a source with enough cells";
    editor.FinishButton().click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_TRUE(stdfs::exists(file));
    scripts::TUpdateScript back;
    back.LoadFromFile(file);
    // The saved file records both tasks' GUIDs. Binding the tasks with SetTasks lets the loaded
    // script be dumped and compared.
    EXPECT_EQ(back.Header.SrcGuid, source.RegInfo->Guid);
    EXPECT_EQ(back.Header.DstGuid, dest.RegInfo->Guid);
    back.SetTasks(&source, &dest);
    EXPECT_EQ(Dump(back), Dump(editor.Script()));
    // Pairing everything gives one couple for each destination report.
    EXPECT_EQ(back.Couples.size(), dest.Reports.size());

    // Opened again on the file, the editor shows what was saved.
    TfrmDefineScript again(source, dest, file);
    EXPECT_EQ(Dump(again.Script()), Dump(back));
}

TEST_F(ScriptEditorTest, RemovingSourceLinesAsksFirst)
{
    // Passing true to ClickSourceLine asks before removing that source line, and No leaves both
    // lines in place.
    TfrmDefineScript editor(source, dest, dir.Str() + "none.script");
    Couple(editor, "B1", "B1");
    Couple(editor, "B2", "B1");
    scripted.AnswerMessage(qs::ui::Answer::No);
    editor.ClickSourceLine(SourceLine(editor, "B1", 1), true);
    EXPECT_EQ(editor.Script().FindCouple("B1")->Sources.size(), 2u);
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    editor.ClickSourceLine(SourceLine(editor, "B1", 1), true);
    EXPECT_EQ(editor.Script().FindCouple("B1")->Sources.size(), 1u);
    // The last source goes with its couple.
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    editor.ClickSourceLine(SourceLine(editor, "B1", 0), true);
    EXPECT_EQ(editor.Script().FindCouple("B1"), nullptr);
    EXPECT_EQ(editor.Page(), TfrmDefineScript::pgDefineReport);
    // AllAnswered checks that every queued answer was used, so each removal asked once.
    EXPECT_TRUE(scripted.AllAnswered());
}

TEST_F(ScriptEditorTest, HandEditingReplacesTheReportSection)
{
    TfrmDefineScript editor(source, dest, dir.Str() + "none.script");
    PairEverything(editor);
    const std::string whole = Dump(editor.Script());
    // The hand-editing page shows the couples as text, hides Cancel and does not show the
    // "<report>" tag.
    editor.EditScriptButton().click();
    ASSERT_EQ(editor.Page(), TfrmDefineScript::pgEditScript);
    EXPECT_TRUE(editor.CancelButton().isHidden());
    const QString text = editor.ScriptEdit().toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("destrpt=XXB;type=xxb;srcRptCount=1\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<report>")));
    // Only the XXB couple left, written without the last line end: taken.
    const QString xxbOnly = text.left(text.indexOf(QStringLiteral("destrpt="), 1)).trimmed();
    editor.ScriptEdit().setPlainText(xxbOnly);
    editor.ScriptOkButton().click();
    ASSERT_EQ(editor.Page(), TfrmDefineScript::pgDefineReport) << testing::PrintToString(scripted.Messages());
    ASSERT_EQ(editor.Script().Couples.size(), 1u);
    EXPECT_EQ(editor.Script().Couples[0]->DestReport, "XXB");

    // The whole text back with B1's cell line emptied: refused, the couples before B1 stay.
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line after "srcrpt=B1" is B1's cell line, and clearing it makes the definition bad.
    const int b1 = static_cast<int>(lines.indexOf(QStringLiteral("srcrpt=B1")));
    ASSERT_GT(b1, 0);
    lines[b1 + 1].clear();
    editor.EditScriptButton().click();
    editor.ScriptEdit().setPlainText(lines.join(QLatin1Char('\n')));
    // The bad text is refused and the page stays open. The script keeps the single couple from the
    // last accepted edit.
    editor.ScriptOkButton().click();
    EXPECT_EQ(scripted.Messages().back(), texts::kBadDefinition);
    EXPECT_EQ(editor.Page(), TfrmDefineScript::pgEditScript);
    EXPECT_EQ(editor.Script().Couples.size(), 1u);
    // Mended, it loads.
    editor.ScriptEdit().setPlainText(text);
    editor.ScriptOkButton().click();
    EXPECT_EQ(editor.Page(), TfrmDefineScript::pgDefineReport);
    EXPECT_EQ(Dump(editor.Script()), whole);
}

TEST_F(ScriptEditorTest, AnUnreadableFileOpensAnEmptyEditor)
{
    const std::string file = dir.Str() + "bad.script";
    // The file holds only the start of a script, so loading it shows a message and leaves the
    // editor with no couples.
    lib::WriteFileAtomic(file, "<script>\r\n<report>\r\ndestrpt=B1;type=basic;srcRptCount=1\r\n");
    TfrmDefineScript editor(source, dest, file);
    ASSERT_FALSE(scripted.Messages().empty());
    EXPECT_TRUE(editor.Script().Couples.empty());
    // Rejecting the editor leaves the file's bytes exactly as they were written.
    editor.reject();
    EXPECT_EQ(lib::LoadFileToStr(file), "<script>\r\n<report>\r\ndestrpt=B1;type=basic;srcRptCount=1\r\n");
}

// Both sample tasks are registered under their GUID and major version, so the relation window can
// offer the source task.
class RelationEditorTest : public ScriptEditorTest {
protected:
    RelationEditorTest()
    {
        api::GetRpTaskRegMgr().RegisterTask(source.RegInfo->Guid, source.RegInfo->MajorVersion, "1", "源",
                                            source.FileName);
        api::GetRpTaskRegMgr().RegisterTask(dest.RegInfo->Guid, dest.RegInfo->MajorVersion, "1", "本",
                                            dest.FileName);
    }

    // The relation window of the open (destination) task through its first page.
    void ToScriptPage(TfrmDefineCopy& window)
    {
        window.Tasks().setCurrentIndex(0);
        window.NextButton().click();
    }

    // Script files are read from the destination task's "source" folder and then from the source
    // task's "dest" folder. A relation installed in both tasks gives two entries.
    std::vector<std::string> Stored() const
    {
        std::vector<std::string> bytes;
        for (const auto& f : scripts::ListScriptFiles(scripts::ScriptFolder(dest.GetTaskPath(), "source")))
            bytes.push_back(lib::LoadFileToStr(f));
        for (const auto& f : scripts::ListScriptFiles(scripts::ScriptFolder(srcFolder, "dest")))
            bytes.push_back(lib::LoadFileToStr(f));
        return bytes;
    }
};

TEST_F(RelationEditorTest, DefiningByHandInstallsInBothTasksAndAnExistingRelationOpensTheEditorOnACopy)
{
    {
        TfrmDefineCopy window(dest);
        ToScriptPage(window);
        ASSERT_EQ(window.Page(), 1) << testing::PrintToString(scripted.Messages());
        EXPECT_TRUE(window.ByHand().isEnabled());
        window.ByHand().setChecked(true);
        bool shown = false;
        // WhenModalShown runs the lambda once the editor is shown modally, standing in for the
        // user at the dialog.
        qs::test::WhenModalShown<TfrmDefineScript>([&](TfrmDefineScript& editor) {
            shown = true;
            EXPECT_TRUE(editor.Script().Couples.empty()) << "a new relation starts empty";
            PairEverything(editor);
            editor.FinishButton().click();
        });
        window.DefineButton().click();
        EXPECT_TRUE(shown);
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    const std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    // Defining by hand writes the same script into both tasks.
    EXPECT_EQ(stored[0], stored[1]);

    // Again: the editor opens on a copy of the stored script; cancelling leaves both files unchanged.
    TfrmDefineCopy window(dest);
    bool shown = false;
    // The editor opens on a copy of the stored script. Removing a couple and cancelling sends the
    // window back to page 0 with both files unchanged.
    qs::test::WhenModalShown<TfrmDefineScript>([&](TfrmDefineScript& editor) {
        shown = true;
        EXPECT_EQ(editor.Script().Couples.size(), dest.Reports.size());
        editor.Script().RemoveCouple("B1");
        editor.CancelButton().click();
    });
    ToScriptPage(window);
    EXPECT_TRUE(shown);
    EXPECT_EQ(window.Page(), 0) << "back on the task page";
    EXPECT_EQ(Stored(), stored);
    // Finished this time: the changed script replaces both copies.
    qs::test::WhenModalShown<TfrmDefineScript>([&](TfrmDefineScript& editor) {
        editor.Script().FindCouple("B1")->UnmapDest("B3");
        editor.FinishButton().click();
    });
    window.NextButton().click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const std::vector<std::string> changed = Stored();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], changed[1]);
    EXPECT_NE(changed[0], stored[0]);
    scripts::TUpdateScript back;
    // The reloaded script no longer maps B3 in B1's couple, which shows the change reached the
    // stored file.
    back.LoadFromFile(scripts::ListScriptFiles(scripts::ScriptFolder(dest.GetTaskPath(), "source")).at(0));
    EXPECT_EQ(back.FindCouple("B1")->FindCellCouple("B3"), nullptr);
}

}  // namespace
}  // namespace qs::units::ui::script_editor_test
