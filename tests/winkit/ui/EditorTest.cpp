/*
 * Binds a TRpEditor to report cells of different data types and checks the window it builds for
 * each. Logical cells get a two-word list and code cells get a code tree. Numbers and text get a
 * single-line edit, and memo cells get a memo. The fixture writes a GBK code group file, loads it
 * into the task's code dictionary, and parents the editor to an Owner that records each key handed
 * back. Tests can then see which keys leave the edit for the sheet.
 */
#include "winkit/ui/Editor.h"

#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/api/DataCellFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

// The sheet that owns the editor: it records the keys handed back to it.
class Owner : public QWidget {
public:
    // Keys the editor passed on, in arrival order.
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class Editor : public test::QtAppTestOf<test::TaskReportFixture> {
protected:
    Editor()
    {
        // Written as GBK, the encoding the dictionary reads; it holds two top-level codes, and 01
        // has one child.
        dir.WriteFile("行业.COD", enc::Utf8ToGbk("2\t2\r\n01\t农业\r\n0101\t水稻\r\n02\t工业\r\n"));
        task.CodeDictionary->LoadFromFolder(dir.Str());
    }
    Owner owner;
    // Declared after owner, so the owner exists when the editor takes it as parent.
    TRpEditor editor{&owner};
};

TEST_F(Editor, LogicalCellsListTheirWordsAndGiveTOrF)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtL;
    // With this logic format the list shows × and √ while the cell's value stays T or F.
    cell.LogicFormat = 3;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekList);
    auto& combo = static_cast<TMyCombobox&>(*editor.GetWindow());
    EXPECT_EQ(combo.GetItemText(0), "×");
    EXPECT_EQ(combo.GetItemText(1), "√");
    combo.Combo().setCurrentIndex(1);
    // The editor turns the chosen word into the cell's T or F, and SetText turns F back into ×.
    EXPECT_EQ(editor.GetText(), "T");
    editor.SetText("F");
    EXPECT_EQ(combo.GetText(), "×");
}

TEST_F(Editor, CodeCellsGetTheirTreeOrAClearErrorForAMissingGroup)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtC;
    cell.CodeInput = 1;
    cell.CodeName = "行业";
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekCodeTree);
    auto& combo = static_cast<TTreeCombobox&>(*editor.GetWindow());
    EXPECT_EQ(combo.GetTree().Tree().topLevelItemCount(), 2);
    // SetText selects the child code in the tree even though only the two roots are at the top
    // level.
    editor.SetText("0101");
    ASSERT_NE(combo.GetTree().GetSelection(), nullptr);
    EXPECT_EQ(combo.GetTree().GetSelection()->text(0), "0101 水稻");

    // A code name missing from the dictionary makes BindCell throw with the group's name in the
    // message.
    cell.CodeName = "没有";
    EXPECT_EQ(test::MessageOf([&] { editor.BindCell(cell, task.CodeDictionary.get(), false); }),
              "不能打开代码组:没有!");
}

TEST_F(Editor, EditKeysAtTheEdgesGoBackToTheOwner)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtN;
    cell.Width = 12;
    cell.Decimals = 2;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekEdit);
    auto& edit = static_cast<TMyEdit&>(*editor.GetWindow());
    // A lone minus is not yet a number, but it is let through so a negative value can be typed.
    QTest::keyClicks(&edit.Edit(), "-");  // a minus being typed is accepted
    EXPECT_EQ(edit.GetText(), "-");
    editor.SetText("12");
    // Right at the end of the text and Return go to the owner. Left and Delete stay in the edit,
    // so Delete removes the "2" and leaves "1".
    QTest::keyClick(&edit.Edit(), Qt::Key_Right);  // caret after the last character
    QTest::keyClick(&edit.Edit(), Qt::Key_Left);   // stays in the edit
    QTest::keyClick(&edit.Edit(), Qt::Key_Delete);
    QTest::keyClick(&edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(owner.keys, (std::vector<int>{Qt::Key_Right, Qt::Key_Return}));
    EXPECT_EQ(edit.GetText(), "1");
}

TEST_F(Editor, MemoCellsGetSeveralLinesAndLeaveByTheirFirstAndLastLine)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtM;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekMemo);
    auto& edit = static_cast<TMyEdit&>(*editor.GetWindow());
    ASSERT_TRUE(edit.IsMultiLine());
    editor.SetText("ab\r\ncd");
    QTest::keyClick(&edit.Memo(), Qt::Key_Return);  // a new line, not the end of the edit
    QTest::keyClick(&edit.Memo(), Qt::Key_Down);    // in the last line: to the sheet
    edit.SetSelStart(1);
    QTest::keyClick(&edit.Memo(), Qt::Key_Up);  // in the first line: to the sheet
    EXPECT_EQ(owner.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Up}));
    // SetText left the caret at the end, so the Return added a break after "cd".
    EXPECT_EQ(editor.GetText(), "ab\r\ncd\r\n");
}

TEST_F(Editor, TheEditorTakesTheCellsFontAtTheZoomAndItsAlignment)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtN;
    cell.Width = 12;
    cell.MainCell->Font.Size = 10;
    cell.MainCell->GetLayout().HorizontalAlign = api::TLayout::haRight;
    cell.MainCell->GetLayout().VerticalAlign = api::TLayout::vaBottom;
    report.ZoomX = 2.0f;
    report.ZoomY = 1.5f;
    // The font is scaled by the smaller zoom factor: 10 points times 1.5 gives 15.
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    auto& edit = static_cast<TMyEdit&>(*editor.GetWindow());
    EXPECT_EQ(edit.GetHandle()->font().pointSize(), 15);  // the smaller factor
    EXPECT_EQ(edit.Edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The cell is 80 high. A bottom-aligned single-line edit sits on the cell's bottom edge, so
    // its top lies between 40 and 80.
    editor.PlaceEditor(qs::ui::TRect{0, 0, 100, 80});
    EXPECT_EQ(edit.GetBoundsRect().Bottom, 80);  // bottom-aligned: one line at the bottom of the cell
    EXPECT_LT(edit.GetBoundsRect().Top, 80);
    EXPECT_GT(edit.GetBoundsRect().Top, 40);
}

TEST_F(Editor, AClickPassedToTheEditorLandsWhereItPoints)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtC;
    cell.Width = 10;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    editor.PlaceEditor(qs::ui::TRect{0, 0, 100, 24});
    editor.SetVisible(true);
    owner.show();
    editor.SetText("abc");
    auto& edit = static_cast<TMyEdit&>(*editor.GetWindow());
    // SetText puts the caret after the last of the three characters.
    EXPECT_EQ(edit.GetSelStart(), 3);
    // A click at the left edge, given in the editor's coordinates, moves the caret to the start
    // once the event is delivered.
    editor.Click(QPoint(0, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.GetSelStart(), 0);
    editor.SetEditColor(Qt::yellow);
    EXPECT_EQ(edit.GetHandle()->palette().color(QPalette::Base), QColor(Qt::yellow));
}

// Stands in for the formula language: every formula compiles to itself and evaluates to the code "02".
class SubTreeFormulas : public api::TAbsentFormulaSeam {
public:
    std::vector<std::string> evaluated;
    // Returns the formula text unchanged, so the test can see which formula reached evaluation.
    std::string CompileFormula(api::TReport&, const std::string&, const std::string& formula) override
    {
        return formula;
    }
    std::string EvalCompiledText(api::TReport&, const std::string& compiled) override
    {
        evaluated.push_back(compiled);
        return "02";
    }
};

TEST_F(Editor, TheTasksSubTreeFormulaOfAGroupGivesTheCodeTheTreeStartsFrom)
{
    auto& formulas = InstallSeam<api::IFormulaSeam>(app, std::make_unique<SubTreeFormulas>());
    // The task's definition for the group carries the formula that BindCell compiles and
    // evaluates.
    task.CodeDefs.push_back(api::TCodeDef{"行业", "子树('02')", "", true});
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtC;
    cell.CodeInput = 1;
    cell.CodeName = "行业";
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    EXPECT_EQ(static_cast<SubTreeFormulas&>(formulas).evaluated, std::vector<std::string>{"子树('02')"});
    QTreeWidget& tree = static_cast<TTreeCombobox&>(*editor.GetWindow()).GetTree().Tree();
    // The tree starts from the code the formula gave, so 02 is the only top-level item.
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "02 工业");
}

}  // namespace
}  // namespace qs::winkit
