// The code-group editor driven offscreen over a folder of group files: adding and renaming groups, the grid
// refusing bad rows, the text view's checks, switching groups with a pending change, locating codes,
// imports (another task, a text file, the library), the library copy and the caption dialog.
#include "workbook/ui/CodeGroupDialogs.h"
#include "workbook/ui/CodeGroupEditor.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

using Lines = std::vector<std::string>;

// Each test gets a folder with two group files. HY has structure "2\t2", two segments of 2, and
// four codes of four digits; CP has structure "3" and one code. QUILLSTACK_HOME is unset, and the
// structure dialog is fed from the structures queue.
class CodeEditor : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        // Every code has the full length of its structure, as the editor's rules ask.
        SaveGroupFile(Folder() + "HY.COD", {"2\t2", "0100\t农业", "0101\t种植", "0200\t工业", "0201\t采矿"});
        SaveGroupFile(Folder() + "CP.COD", {"3", "001\t米"});
    }
    std::string Folder() const { return dir.Str(); }
    // Opens an editor over the group folder and a separate task folder. Each call to the structure
    // dialog takes the next queued name and lengths, in order, and an empty queue answers as if
    // cancelled.
    std::unique_ptr<TFormEditCode> Open()
    {
        auto editor = std::make_unique<TFormEditCode>(Folder(), task.Str());
        editor->RunStructureDialog = [this](std::string& name, std::vector<int>& lengths) {
            if (structures.empty()) return false;
            name = structures.front().first;
            lengths = structures.front().second;
            structures.erase(structures.begin());
            return true;
        };
        return editor;
    }
    // The cell is made current before its text is set, so a later move elsewhere counts as leaving
    // this row and runs the row checks.
    static void Type(TFormEditCode& e, int row, int col, const char* text)
    {
        e.Grid->setCurrentCell(row, col);
        e.Grid->item(row, col)->setText(QString::fromUtf8(text));
    }
    Lines FileLines(const std::string& name) { return LoadGroupFile(Folder() + name + ".COD"); }

    App app;
    // Unset for the test and restored when the fixture ends.
    test::ScopedEnv home{"QUILLSTACK_HOME", std::nullopt};
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    test::TempDir task;
    std::vector<std::pair<std::string, std::vector<int>>> structures;
};

// The list is sorted by name, so CP is item 0 although HY was written first.
TEST_F(CodeEditor, GroupsAreAddedRenamedAndDeleted)
{
    auto e = Open();
    ASSERT_EQ(e->GroupList->count(), 2);
    EXPECT_EQ(e->GroupList->item(0)->text(), QStringLiteral("CP"));
    EXPECT_EQ(e->PanelText(2), "当前代码结构：3");

    // The first entry is refused because a group named HY exists, the name check ignoring case.
    // The second makes DQ with structure 3-2-1, written to disk only by Save.
    structures = {{"hy", {4}}, {"DQ", {3, 2, 1}}};
    e->AddGroup();
    EXPECT_EQ(ui->Messages().back(), "hy 已存在！");
    e->AddGroup();
    EXPECT_EQ(e->GroupList->count(), 3);
    EXPECT_EQ(e->GroupList->currentItem()->text(), QStringLiteral("DQ"));
    EXPECT_EQ(e->PanelText(1), kUnsaved);
    EXPECT_EQ(e->PanelText(2), "当前代码结构：3-2-1");
    EXPECT_FALSE(std::filesystem::exists(dir / "DQ.COD"));
    ASSERT_TRUE(e->Save());
    // A new group's file holds just its structure line, lengths joined by tabs.
    EXPECT_EQ(FileLines("DQ"), Lines{"3\t2\t1"});
    EXPECT_EQ(e->PanelText(1), kSaved);

    // Renaming moves the file and its caption file and takes the new structure.
    WriteCaptionLines(Folder() + "DQ.COD", DefaultCodeCaptions());
    structures = {{"DQ2", {2}}};
    e->ChangeGroup();
    EXPECT_FALSE(std::filesystem::exists(dir / "DQ.COD"));
    EXPECT_TRUE(std::filesystem::exists(dir / "DQ2.CO$"));
    EXPECT_EQ(FileLines("DQ2"), Lines{"2"});
    structures = {{"HY", {2}}};
    // Renaming onto an existing group raises and leaves DQ2 in place.
    EXPECT_THROW(e->ChangeGroup(), Exception);  // onto another group's name
    EXPECT_TRUE(std::filesystem::exists(dir / "DQ2.COD"));

    // Answered before the call, since deleting asks first; both of the group's files go and the
    // first group becomes current.
    ui->AnswerMessage(qs::ui::Answer::Yes);
    e->DeleteGroup();
    EXPECT_EQ(ui->Messages().back(), "您是否要删除代码组 \"DQ2\" ?");
    EXPECT_FALSE(std::filesystem::exists(dir / "DQ2.COD"));
    EXPECT_FALSE(std::filesystem::exists(dir / "DQ2.CO$"));
    EXPECT_EQ(e->GroupList->count(), 2);
    EXPECT_EQ(e->CurrentGroup(), 0);
}

TEST_F(CodeEditor, TheGridRefusesToLeaveABadRow)
{
    auto e = Open();
    // Group 1 is HY; its four codes fill four grid rows, the structure line having no row.
    ASSERT_TRUE(e->SelectGroup(1));  // HY
    ASSERT_EQ(e->Grid->rowCount(), 4);
    e->AddRow();
    ASSERT_EQ(e->Grid->rowCount(), 5);
    // A code without a text: leaving the row is refused.
    Type(*e, 4, 1, "0202");
    e->Grid->setCurrentCell(4, 2);
    EXPECT_EQ(e->Grid->currentRow(), 4);
    e->Grid->setCurrentCell(0, 1);
    EXPECT_EQ(ui->Messages().back(), "文字串至少有一项不为空!");
    EXPECT_EQ(e->Grid->currentRow(), 4);
    EXPECT_EQ(e->PanelText(1), kUnsaved);
    // The same code as another row: even moving within the row is refused.
    Type(*e, 4, 1, "0201");
    e->Grid->setCurrentCell(4, 2);
    EXPECT_EQ(ui->Messages().back(), "代码\"0201\"已存在！");
    EXPECT_EQ(e->Grid->currentColumn(), 1);
    // A good row commits when the selection moves, re-sorted.
    Type(*e, 4, 1, "0102");
    Type(*e, 4, 2, "林业");
    e->Grid->setCurrentCell(0, 1);
    EXPECT_EQ(e->PanelText(1), kSaved);
    EXPECT_EQ(e->Grid->item(2, 1)->text(), QStringLiteral("0102"));
    ASSERT_TRUE(e->Save());
    EXPECT_EQ(FileLines("HY"),
              (Lines{"2\t2", "0100\t农业", "0101\t种植", "0102\t林业", "0200\t工业", "0201\t采矿"}));

    // Deleting a row asks first; clearing keeps the structure.
    e->Grid->setCurrentCell(0, 1);
    ui->AnswerMessage(qs::ui::Answer::Yes);
    e->DeleteRow();
    EXPECT_EQ(ui->Messages().back(), "您是否要删除第1个代码？");
    EXPECT_EQ(e->Grid->rowCount(), 4);
    ui->AnswerMessage(qs::ui::Answer::Yes);
    // Clearing leaves only the structure line, and one grid row.
    e->ClearRows();
    EXPECT_EQ(ui->Messages().back(), "您是否要清空代码组\"HY\"的所有代码?");
    EXPECT_EQ(e->Groups().Groups()[1].Lines, Lines{"2\t2"});
    EXPECT_EQ(e->Grid->rowCount(), 1);
}

// A structure of 3-2-1 asks for codes of 6 characters; "00101" has 5, so leaving the text view is
// refused. The view stays on text, with the offending line selected and the blank line ignored.
TEST_F(CodeEditor, TheTextViewChecksBeforeItIsLeft)
{
    structures = {{"DQ", {3, 2, 1}}};
    auto e = Open();
    e->AddGroup();
    e->Views->setCurrentIndex(TFormEditCode::vText);
    ASSERT_EQ(e->CurrentView(), TFormEditCode::vText);
    EXPECT_EQ(e->PanelText(0), kViewText);
    e->Memo->setPlainText(QStringLiteral("3\t2\t1\n\n00101\t省"));
    e->Views->setCurrentIndex(TFormEditCode::vTree);
    EXPECT_EQ(ui->Messages().back(), "第1个代码不符合结构(长度为：6位)！");
    EXPECT_EQ(e->CurrentView(), TFormEditCode::vText);
    EXPECT_EQ(e->Memo->textCursor().selectedText(), QStringLiteral("00101\t省"));
    e->Memo->setPlainText(QStringLiteral("3\t2\t1\n001011\t省\n001010\t市"));
    e->Views->setCurrentIndex(TFormEditCode::vTree);
    EXPECT_EQ(e->CurrentView(), TFormEditCode::vTree);
    // Leaving the text view writes the group sorted by code, so 001010 comes before 001011.
    EXPECT_EQ(FileLines("DQ"), (Lines{"3\t2\t1", "001010\t市", "001011\t省"}));
    EXPECT_GT(e->Tree->topLevelItemCount(), 0);
}

// With a pending change, Cancel refuses the switch and keeps group 1. No switches and reloads the
// group from its file, while Yes saves before switching.
TEST_F(CodeEditor, SwitchingGroupsWithAChangeAsks)
{
    auto e = Open();
    ASSERT_TRUE(e->SelectGroup(1));
    Type(*e, 0, 2, "改过");
    ASSERT_TRUE(e->IsModified());
    ui->AnswerMessage(qs::ui::Answer::Cancel);
    EXPECT_FALSE(e->SelectGroup(0));
    EXPECT_EQ(ui->History().back().caption, "请确定");
    EXPECT_EQ(ui->Messages().back(), "代码组 \"HY\" 已经改动，是否保存？");
    EXPECT_EQ(e->CurrentGroup(), 1);
    ui->AnswerMessage(qs::ui::Answer::No);
    EXPECT_TRUE(e->SelectGroup(0));
    EXPECT_EQ(FileLines("HY")[1], "0100\t农业");
    EXPECT_EQ(e->Groups().Groups()[1].Lines[1], "0100\t农业");  // restored from the file

    ASSERT_TRUE(e->SelectGroup(1));
    Type(*e, 0, 2, "改过");
    ui->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(e->SelectGroup(0));
    EXPECT_EQ(FileLines("HY")[1], "0100\t改过");
}

// Cancel keeps the window open and No closes it. Destroying the editor writes the group once more,
// as it was read, so the file is unchanged.
TEST_F(CodeEditor, ClosingWithAChangeAsks)
{
    auto e = Open();
    e->show();
    ASSERT_TRUE(e->SelectGroup(1));
    Type(*e, 0, 2, "改过");
    ui->AnswerMessage(qs::ui::Answer::Cancel);
    EXPECT_FALSE(e->close());
    EXPECT_TRUE(e->isVisible());
    ui->AnswerMessage(qs::ui::Answer::No);
    EXPECT_TRUE(e->close());
    EXPECT_FALSE(e->isVisible());
    e.reset();  // the group is written once more on the way out: as it was read
    EXPECT_EQ(FileLines("HY")[1], "0100\t农业");
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(CodeEditor, LocatingByPrefixOrSuffix)
{
    auto e = Open();
    ASSERT_TRUE(e->SelectGroup(1));
    struct Case {
        const char* pattern;
        int row;
    };
    // Each pattern is answered through the input dialog, with the search restarting from row 0.
    for (const Case& c : std::vector<Case>{{" 01", 1}, {"02", 2}, {"0201", 3}}) {
        e->Grid->setCurrentCell(0, 1);
        ui->AnswerValues(std::vector<std::string>{c.pattern});
        e->LocateCode();
        EXPECT_EQ(e->Grid->currentRow(), c.row) << c.pattern;
    }
    ui->AnswerValues(std::vector<std::string>{"09"});
    e->LocateCode();
    EXPECT_EQ(ui->Messages().back(), "没找到与 \"09\" 匹配的代码！");
    // In the tree view the same search selects the tree item instead of a grid row.
    e->Views->setCurrentIndex(TFormEditCode::vTree);
    ui->AnswerValues(std::vector<std::string>{" 01"});
    e->LocateCode();
    ASSERT_NE(e->Tree->currentItem(), nullptr);
    EXPECT_TRUE(e->Tree->currentItem()->text(0).startsWith(QStringLiteral("0101")));
}

// The other task keeps its groups in _Resource: a valid HY and a BAD whose structure line "x" is
// no number.
TEST_F(CodeEditor, ImportsExportsAndTheLibrary)
{
    test::TempDir other;
    std::filesystem::create_directories(other / "_Resource");
    SaveGroupFile(other.Str() + "_Resource/HY.COD", {"1", "9\t外"});
    SaveGroupFile(other.Str() + "_Resource/BAD.COD", {"x", "9\t外"});
    auto e = Open();
    e->RunTaskFileDialog = [&] { return other.Str() + "TASK.PRJ"; };
    e->RunSelectFiles = [&](const std::string& folder, std::vector<std::string>& files,
                            const std::string& caption) {
        EXPECT_EQ(caption, kChooseCodeCaption);
        files = ListGroupFiles(folder);
        return true;
    };
    // HY already exists, so the two imports become HY_1 and HY_2. BAD is skipped, leaving four
    // groups: CP, HY and the two copies.
    e->ImportFromTask();
    e->ImportFromTask();
    EXPECT_EQ(FileLines("HY_1"), (Lines{"1", "9\t外"}));
    EXPECT_EQ(FileLines("HY_2"), (Lines{"1", "9\t外"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "BAD.COD"));
    EXPECT_EQ(e->GroupList->count(), 4);
    // A task cannot import its own groups.
    e->RunTaskFileDialog = [&] { return task.Str() + "TASK.PRJ"; };
    e->RunSelectFiles = [](const std::string&, std::vector<std::string>&, const std::string&) {
        ADD_FAILURE() << "no selection for the task's own folder";
        return false;
    };
    e->ImportFromTask();

    // A text file: not a code file raises; an existing name asks before overwriting.
    const std::string text = other.Str() + "CP.txt";
    SaveGroupFile(text, {"3", "002\t面", "001\t米"});
    EXPECT_THROW(e->ImportGroupFile(other.Str() + "_Resource/BAD.COD", true), Exception);
    ui->AnswerMessage(qs::ui::Answer::No);
    EXPECT_FALSE(e->ImportGroupFile(text, true));
    EXPECT_EQ(ui->Messages().back(), "代码组:\"CP\"已存在,要强行覆盖吗?");
    ui->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(e->ImportGroupFile(text, true));
    EXPECT_EQ(FileLines("CP"), (Lines{"3", "001\t米", "002\t面"}));
    EXPECT_EQ(e->GroupList->currentItem()->text(), QStringLiteral("CP"));

    // The library: stored, asked about before overwriting, taken back under the name.
    test::TempDir install;
    test::ScopedEnv libHome("QUILLSTACK_HOME", install.Str());
    e->StoreToLibrary();
    EXPECT_EQ(ui->Messages().back(), "代码组\"CP\"保存成功！");
    EXPECT_EQ(LoadGroupFile(install.Str() + "sysCode/CP.COD"), FileLines("CP"));
    ui->AnswerMessage(qs::ui::Answer::No);
    e->StoreToLibrary();
    EXPECT_EQ(ui->Messages().back(), "系统代码组:\"CP\"已存在,要强行覆盖吗?");
    SaveGroupFile(install.Str() + "sysCode/ZZ.COD", {"1", "z\t末"});
    e->RunSelectFiles = [&](const std::string& folder, std::vector<std::string>& files,
                            const std::string& caption) {
        EXPECT_EQ(caption, kSysCodeCaption);
        files = {folder + "ZZ.COD"};
        return true;
    };
    e->TakeFromLibrary();
    EXPECT_EQ(FileLines("ZZ"), (Lines{"1", "z\t末"}));

    // Export to a text file, not viewed.
    ui->AnswerText(other.Str() + "out.txt");
    ui->AnswerMessage(qs::ui::Answer::No);
    e->ExportToText();
    EXPECT_EQ(LoadGroupFile(other.Str() + "out.txt"), FileLines("ZZ"));
    EXPECT_EQ(ui->Messages().back(),
              "已成功保存代码组\"ZZ\"到文件：\r\n" + other.Str() + "out.txt\r\n您是否要立即查看？");
}

TEST_F(CodeEditor, CaptionsOfTheGroup)
{
    // A caption file of 11 lines counts as absent, so the column header keeps its default.
    SaveGroupFile(Folder() + "CP.CO$", Lines(11, "短"));
    auto e = Open();
    EXPECT_EQ(e->Grid->horizontalHeaderItem(2)->text(),
              QStringLiteral("主文字串"));  // a short file counts as absent
    e->RunCaptionDialog = [](std::vector<std::string>& lines) {
        TFormEditCodeCaption dialog(lines);
        EXPECT_EQ(dialog.CaptionGrid->item(2, 0)->text(), QStringLiteral("主文字串"));
        dialog.CaptionGrid->item(2, 0)->setText(QString());
        EXPECT_FALSE(dialog.Accept());
        EXPECT_EQ(dialog.CaptionGrid->currentRow(), 2);
        dialog.CaptionGrid->item(2, 0)->setText(QStringLiteral("名称"));
        dialog.LevelGrid->item(0, 0)->setText(QStringLiteral(" 大类 "));
        EXPECT_TRUE(dialog.Accept());
        lines = dialog.Lines;
        return true;
    };
    e->EditTitles();
    EXPECT_EQ(ui->Messages().back(), "主文字串 不能为空！");
    EXPECT_EQ(e->Grid->horizontalHeaderItem(2)->text(), QStringLiteral("名称"));
    const Lines lines = ReadCaptionLines(Folder() + "CP.COD");
    EXPECT_EQ(lines[12], "code.levelName=大类,,,,,,,,,");
}

TEST_F(CodeEditor, TheSmallDialogs)
{
    // The name edit drops "#" and "_", and the structure edit drops letters. OK stays disabled
    // until both have text.
    TSettingForm setting;
    EXPECT_FALSE(setting.OkButton->isEnabled());
    QTest::keyClicks(setting.NameEdit, QStringLiteral("a#b_c"));
    EXPECT_EQ(setting.NameEdit->text(), QStringLiteral("abc"));
    EXPECT_FALSE(setting.OkButton->isEnabled());
    QTest::keyClicks(setting.StructEdit, QStringLiteral("3-x2-0"));
    EXPECT_EQ(setting.StructEdit->text(), QStringLiteral("3-2-0"));
    EXPECT_TRUE(setting.OkButton->isEnabled());
    // A zero segment is reported and cuts the structure there: "3-2-0" gives the lengths {3, 2},
    // and the dialog still ends accepted.
    setting.Accept();
    EXPECT_EQ(ui->Messages().back(), kZeroSegment);
    EXPECT_EQ(setting.Lengths, (std::vector<int>{3, 2}));
    EXPECT_EQ(setting.result(), QDialog::Accepted);

    // The chooser lists the folder's groups sorted, CP then HY, and its memo shows the current
    // group's structure.
    Tsysycodeform select(Folder(), "");
    EXPECT_EQ(select.windowTitle(), QStringLiteral("系统代码"));
    ASSERT_EQ(select.List->count(), 2);
    EXPECT_TRUE(select.Memo->toPlainText().startsWith(QStringLiteral("结构:3\n")));
    select.List->setCurrentRow(1);
    EXPECT_TRUE(select.Memo->toPlainText().startsWith(QStringLiteral("结构:2-2\n")));
    // With nothing checked, accepting is refused with a message; checking one item gives a single
    // chosen path.
    select.CheckAll(false);
    EXPECT_FALSE(select.Accept());
    EXPECT_EQ(ui->Messages().back(), kChooseOneCode);
    select.List->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(select.Accept());
    ASSERT_EQ(select.Chosen.size(), 1U);
    EXPECT_EQ(std::filesystem::path(select.Chosen[0]).filename(), "HY.COD");
}

}  // namespace
}  // namespace qs::workbook
