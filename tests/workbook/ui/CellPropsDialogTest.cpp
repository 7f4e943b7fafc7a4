// The cell property sheet, the multi-cell dialog and the border dialog driven offscreen through their
// grids and buttons, with the desktop dialogs replaced and the questions answered by the scripted port.
#include "workbook/ui/BorderDialog.h"
#include "workbook/ui/CellPropsDialog.h"
#include "workbook/ui/MultiCellDialog.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/PropertyRows.h"
#include "winkit/ui/InplaceEditList.h"
#include "winkit/ui/PropertyView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// Each test gets a task in its own temporary folder holding one basic report, BB1, of 2 rows by 6
// columns. Row 0 has a character data cell, a numeric cell with 2 decimals and a text cell; row 1
// has six numeric cells. Members are built in declaration order, so the scripted port named in the
// initializer list is installed after dir and app exist and before the task.
class CellPropsDialogTest : public test::QtAppTest {
protected:
    CellPropsDialogTest() : ui(test::InstallScriptedUi())
    {
        task.FileName = dir.Str() + "TASK.PRJ";
        task.XxbName = "XXB";
        // The report is built fully before it is handed to the task.
        auto report = sample::NewReport(task, "BB1", api::rkBasic, 2, 6);
        sample::Data(*report, 0, 0, api::dtC, 6);
        sample::Data(*report, 0, 1, api::dtN, 12, 2);
        sample::Text(*report, 0, 2, "标题");
        for (int col = 0; col < 6; ++col) sample::Data(*report, 1, col, api::dtN, 12, 2);
        report->IndexCells();
        // Moving the unique_ptr leaves the report where it is, so this pointer still names it once
        // the task holds it; the fixture never owns it.
        bb = report.get();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(report)));
    }
    // Dereferences without a check: the row and column must name an existing cell of BB1.
    api::TCell& Cell(int row, int col) { return *bb->GetCell(row, col); }
    // Goes through the linked main cell to its data cell, so it only fits data cells; the text
    // cell at (0, 2) has none to reach.
    api::TDataCell& Data(int row, int col) { return *Cell(row, col).LinkedMaincell()->GetDataCell(); }

    // Goes to a row as a click does, opening its group first.
    static void Select(winkit::TPropertyView& view, const std::string& key)
    {
        // Rows are named by dotted keys such as "iscodeinput.CodeStrNo", and the group row is the
        // key's parent name; a key without a group row gives -1 and skips the toggle.
        const int row = view.IndexOfName(key);
        const int group = view.IndexOfName(winkit::ParentName(key));
        // Toggles only when the row is hidden, because toggling a group that is already open would
        // close it.
        if (group >= 0 && view.Rows().Row(row).Hidden) view.ToggleExpanded(group);
        // An ASSERT in a void helper ends only the helper; the test goes on and reports the
        // failing key.
        ASSERT_TRUE(view.SelectRow(row)) << key;
    }
    // Picks an item or types a value into a row, as the user does, and leaves the edit by Enter.
    static void Enter(winkit::TPropertyView& view, const std::string& key, const std::string& value)
    {
        Select(view, key);
        view.SetCurValue(value);
        view.CommitValue();
    }
    static bool IsReadOnly(const winkit::TPropertyView& view, const std::string& key)
    {
        // A row counts as locked when its kind maps to the read-only property kind.
        return winkit::PropKindOf(view.Rows().Row(view.IndexOfName(key)).Kind) == winkit::TPropKind::ReadOnly;
    }
    static void Press(winkit::TPropertyView& view, const std::string& key)
    {
        Select(view, key);
        // Runs the button of the selected row's editor, which opens whatever dialog or hook that
        // row uses.
        view.Editor()->OnButtonClick();
    }

    // Declared first, so it is destroyed last, after the task whose file lies in it.
    test::TempDir dir;
    App app;
    test::ScriptedUi& ui;
    api::TTask task;
    api::TReport* bb = nullptr;
};

// Cell (0, 0) is the character cell. Its code rows stay locked until code input is set to yes,
// while the item list stays locked because multiple selection is still off.
TEST_F(CellPropsDialogTest, CodeRowsUnlockWhenCodeInputIsChosenAndTheSheetSavesOnYes)
{
    TCellPropertyForm form(Cell(0, 0));
    form.FillRows();
    winkit::TPropertyView& view = *form.PropertyView;
    for (const char* key : {"iscodeinput.CodeGroup", "iscodeinput.CodeStrNo", "iscodeinput.CodeDisplayfmt",
                            "iscodeinput.LeafNodeOnly", "iscodeinput.LastSelected", "IsMultiSel.ItemList"})
        EXPECT_TRUE(IsReadOnly(view, key)) << key;
    Enter(view, "iscodeinput", "是");
    EXPECT_FALSE(IsReadOnly(view, "iscodeinput.CodeStrNo"));
    EXPECT_TRUE(IsReadOnly(view, "IsMultiSel.ItemList"));
    EXPECT_EQ(form.StatusBar->currentMessage().toStdString(), "使用代码");
    Enter(view, "Prefix", "￥");
    EXPECT_TRUE(form.Modified());

    // The answer is queued before close because closing with changes asks the save question at
    // once.
    ui.AnswerMessage(qs::ui::Answer::Yes);
    form.close();
    EXPECT_FALSE(form.Cancelled());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"表元某些属性已修改,要保存吗?"});
    EXPECT_TRUE(Data(0, 0).IsCodeInput());
    EXPECT_EQ(Data(0, 0).Prefix, "￥");
}

// Two ways out with a changed prefix: Escape leaves without asking, while a plain close asks and
// is declined. Each leaves the stored prefix empty.
TEST_F(CellPropsDialogTest, ClosingWithoutSavingChangesNothing)
{
    struct Case {
        const char* how;
        bool escape;
        bool asked;
    };
    for (const Case c : {Case{"escape", true, false}, Case{"declined", false, true}}) {
        TCellPropertyForm form(Cell(0, 1));
        form.FillRows();
        Enter(*form.PropertyView, "Prefix", "￥");
        // Queued only for the asking case, so AllAnswered also proves that Escape asked nothing.
        if (c.asked) ui.AnswerMessage(qs::ui::Answer::No);
        if (c.escape) {
            // A key release is sent, not a press, straight to the row editor.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(form.PropertyView->Editor(), &release);
        } else {
            form.close();
        }
        EXPECT_TRUE(form.Cancelled()) << c.how;
        EXPECT_EQ(Data(0, 1).Prefix, "") << c.how;
        EXPECT_TRUE(ui.AllAnswered()) << c.how;
    }
    // The messages gather over both passes because the scripted port belongs to the fixture.
    EXPECT_EQ(ui.Messages().size(), 1u);  // only the declined close asked
}

// With DbVersion 2 the allowed decimals are 0 to 5. Typing 7 is refused with a message: the row
// then shows the upper bound 5, while its committed value stays 2.
TEST_F(CellPropsDialogTest, DecimalsOutsideTheirRangeAreRefused)
{
    task.DbVersion = 2;
    TCellPropertyForm form(Cell(0, 1));
    form.FillRows();
    winkit::TPropertyView& view = *form.PropertyView;
    // Dec is a top-level row, so it is selected directly without opening a group.
    ASSERT_TRUE(view.SelectRow(view.IndexOfName("Dec")));
    view.SetCurValue("7");
    view.CommitValue();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"小数位数只能在0和5之间!"});
    EXPECT_EQ(view.Rows().Row(view.IndexOfName("Dec")).Value, "5");
    EXPECT_EQ(view.Rows().Row(view.IndexOfName("Dec")).Committed, "2");  // the edit was not accepted
}

// The three row dialogs are replaced. The font pick sets name and size, the memo edit returns two
// CRLF-joined lines, and the border edit changes and flags side 1 only.
TEST_F(CellPropsDialogTest, RowButtonsEditFontItemsBordersAndTheValueRange)
{
    TCellPropertyForm form(Cell(0, 0));
    form.Dialogs.PickFont = [](lib::TFont& font, QWidget*) {
        font.Name = "黑体";
        font.Size = 16;
        return true;
    };
    form.Dialogs.EditMemo = [](std::string& text, const std::string& caption, QWidget*) {
        EXPECT_EQ(caption, "枚举输入");
        text = "甲\r\n乙";
        return true;
    };
    form.Dialogs.EditBorders = [](TBorderDef& borders, QWidget*) {
        // Only sides flagged in Changed are written back; here side 1 is stored as the line {0xFF,
        // 2, psSolid}, while side 0 keeps width 0.
        borders.Sides[1] = {0xFF, 2};
        borders.Changed[1] = true;
        return true;
    };
    form.FillRows();
    winkit::TPropertyView& view = *form.PropertyView;
    Press(view, "Font");
    std::string font;
    view.GetValue("Font", font);
    // The font row's text is the name, two spaces, then the size.
    EXPECT_EQ(font, "黑体  16");
    // The item list row unlocks only once IsMultiSel is yes, so this must come before pressing it.
    Enter(view, "IsMultiSel", "是");
    Press(view, "IsMultiSel.ItemList");
    Press(view, "Borders");

    ui.AnswerMessage(qs::ui::Answer::Yes);
    form.close();
    api::TMainCell& main = *Cell(0, 0).LinkedMaincell();
    EXPECT_EQ(main.Font.Name, "黑体");
    EXPECT_EQ(Data(0, 0).Enums, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(main.Borders[1], (lib::TBorderLine{0xFF, 2, lib::psSolid}));
    EXPECT_EQ(main.Borders[0].Width, 0);  // untouched sides stay

    // The value range goes through the formula editor that is connected.
    SetEditFormulaHook([](api::TReport* report, const std::string& title, std::string& formula, char type) {
        EXPECT_NE(report, nullptr);
        EXPECT_EQ(title, "取数范围");
        EXPECT_EQ(type, 'L');
        formula = "@>=0";
        return true;
    });
    TCellPropertyForm number(Cell(0, 1));
    number.FillRows();
    Press(*number.PropertyView, "dataRange");
    SetEditFormulaHook(nullptr);
    ui.AnswerMessage(qs::ui::Answer::Yes);
    number.close();
    EXPECT_EQ(Data(0, 1).dataRange, "@>=0");
}

// Five of row 1's six cells are selected, with prefixes "a" and "b". The differing prefix shows
// blank, and Dec and dataRange are not offered. Only the changed alignment row is written, so
// visiting Prefix alters nothing.
TEST_F(CellPropsDialogTest, MultiCellDialogWritesOnlyChangedRowsToEverySelectedCell)
{
    for (int col = 0; col < 5; ++col) {
        Cell(1, col).LinkedMaincell()->Selected = 1;
        Data(1, col).Prefix = col == 0 ? "a" : "b";
    }
    TfrmMultiCellProperty form;
    form.SetTask(task, *bb);
    form.LoadRows();
    winkit::TPropertyView& view = *form.PropertyView;
    ASSERT_EQ(form.SelectedCells().size(), 5u);
    std::string prefix = "?";
    view.GetValue("Prefix", prefix);
    EXPECT_EQ(prefix, "");  // the cells differ
    EXPECT_EQ(view.IndexOfName("Dec"), -1);
    EXPECT_EQ(view.IndexOfName("dataRange"), -1);
    Enter(view, "HorzAlign", "右对齐");
    Select(view, "Prefix");  // visited, not changed

    ui.AnswerMessage(qs::ui::Answer::Yes);
    {
        // The close runs inside an undo group that ends with the block.
        api::TUndoGroup undo("表元属性");
        form.close();
    }
    EXPECT_FALSE(form.Cancelled());
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(Cell(1, col).LinkedMaincell()->GetLayout().HorizontalAlign, api::TLayout::haRight) << col;
        EXPECT_EQ(Data(1, col).Prefix, col == 0 ? "a" : "b") << col;
    }
    // Column 5 was not selected, so it keeps its centred alignment.
    EXPECT_EQ(Cell(1, 5).LinkedMaincell()->GetLayout().HorizontalAlign,
              api::TLayout::haCenter);  // not selected
}

// Selecting the text cell (0, 2) alongside a data cell leaves six rows in the view. A declined
// close and Escape each end the dialog as cancelled.
TEST_F(CellPropsDialogTest, MultiCellDialogWithAFixedCellAndItsWaysOut)
{
    Cell(0, 2).LinkedMaincell()->Selected = 1;
    Cell(1, 0).LinkedMaincell()->Selected = 1;
    {
        TfrmMultiCellProperty form;
        form.SetTask(task, *bb);
        form.LoadRows();
        EXPECT_TRUE(form.HasFixCell());
        EXPECT_EQ(form.PropertyView->Count(), 6);
        Enter(*form.PropertyView, "VertAlign", "上对齐");
        ui.AnswerMessage(qs::ui::Answer::No);
        form.close();
        EXPECT_TRUE(form.Cancelled());  // declined: nothing saved
    }
    {
        TfrmMultiCellProperty form;
        form.SetTask(task, *bb);
        form.LoadRows();
        Enter(*form.PropertyView, "VertAlign", "上对齐");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form.PropertyView->Editor(), &release);
        EXPECT_TRUE(form.Cancelled());
    }
    EXPECT_EQ(Cell(0, 2).LinkedMaincell()->GetLayout().VerticalAlign, api::TLayout::vaMiddle);  // as it was
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(CellPropsDialogTest, MultiCellItemListsAndABlankParentKeepsItsRowsLocked)
{
    // A second report of 1 row by 2 columns whose two character cells disagree on EnumInput (1 and
    // 0). The dialog therefore shows IsMultiSel blank, and the item list stays locked until it is
    // chosen.
    auto strings = sample::NewReport(task, "BB2", api::rkBasic, 1, 2);
    sample::Data(*strings, 0, 0, api::dtC, 6).EnumInput = 1;
    sample::Data(*strings, 0, 1, api::dtC, 6).EnumInput = 0;
    strings->IndexCells();
    api::TReport& two = *strings;
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(strings)));
    for (int col : {0, 1}) two.GetCell(0, col)->LinkedMaincell()->Selected = 1;

    TfrmMultiCellProperty form;
    form.SetTask(task, two);
    // The memo hook is set before LoadRows, while the rows are still being built.
    form.Dialogs.EditMemo = [](std::string& text, const std::string&, QWidget*) {
        text = "一\r\n二";
        return true;
    };
    form.LoadRows();
    winkit::TPropertyView& view = *form.PropertyView;
    EXPECT_TRUE(IsReadOnly(view, "IsMultiSel.ItemList"));  // IsMultiSel is blank
    Enter(view, "IsMultiSel", "是");
    EXPECT_FALSE(IsReadOnly(view, "IsMultiSel.ItemList"));
    Press(view, "IsMultiSel.ItemList");
    ui.AnswerMessage(qs::ui::Answer::Yes);
    form.close();
    // The edited list and EnumInput 1 reach both selected cells.
    for (int col : {0, 1}) {
        const api::TDataCell& data = *two.GetCell(0, col)->LinkedMaincell()->GetDataCell();
        EXPECT_EQ(data.Enums, (std::vector<std::string>{"一", "二"})) << col;
        EXPECT_EQ(data.EnumInput, 1) << col;
    }
}

// ---- the border dialog ----

TEST_F(CellPropsDialogTest, BorderSidesSelectStylesAndColours)
{
    // Side 1 gets colour 0x00FF00 and a value packing width 1 in its low byte with psDash shifted
    // up 8 bits; the dialog reads this back as style index 1.
    TBorderDef def(&Cell(0, 0));
    def.Sides[1] = {0x00FF00, 1 | (lib::psDash << 8)};
    TSetBorderForm form(def);
    EXPECT_EQ(form.SelectedSide(), 0);
    EXPECT_EQ(form.Side(1).StyleIndex, 1);
    EXPECT_TRUE(form.Side(3).Enabled);
    const lib::TRect inner = form.InnerRect();
    // Worked example for the third click: with Top 10 and Bottom 50, midY is 30 and adding (50 -
    // 10) / 2 gives 50, which is the bottom edge and so selects side 3.
    const int midX = (inner.Left + inner.Right) / 2;
    const int midY = (inner.Top + inner.Bottom) / 2;
    struct Click {
        lib::TIntPair at;
        int side;
    };
    for (const Click& c : {Click{{inner.Left + 2, midY}, 0}, Click{{midX, inner.Top + 1}, 1},
                           Click{{midX, midY + (inner.Bottom - inner.Top) / 2}, 3},
                           Click{{inner.Left - 5, inner.Top - 5}, 0}}) {
        form.SelectAt(c.at);
        EXPECT_EQ(form.SelectedSide(), c.side) << c.at.X << "," << c.at.Y;
    }
    // Selects the top side again before the style and colour are chosen, so both land on side 1.
    form.SelectAt({midX, inner.Top});
    form.ChooseStyle(8);
    form.OnPickColor = [](qs::ui::TColor) { return std::optional<qs::ui::TColor>(0x0000FF); };
    form.ChooseColor();
    EXPECT_EQ(def.ChangedSides(), 2);
    // The selected side is drawn in its colour with its handles.
    const QImage shot = form.PaintBox->grab().toImage();
    // The colour 0x0000FF is drawn as pure red, so its low byte holds the red part.
    EXPECT_EQ(shot.pixelColor(midX, inner.Top).rgb(), QColor(0xFF, 0, 0).rgb());
    // Accepting writes style 8 to side 1 as width 1 with psInsideFrame.
    form.accept();
    EXPECT_EQ(def.Sides[1].Width(), 1);
    EXPECT_EQ(def.Sides[1].PenStyle(), lib::psInsideFrame);
    EXPECT_EQ(def.Sides[1].Color, 0x0000FFu);

    // Opened again, the two thin lines read back as themselves.
    TSetBorderForm again(def);
    EXPECT_EQ(again.Side(1).StyleIndex, 8);
}

// Pen style 12 has no entry among the dialog's line styles. Pressing Borders then neither changes
// the form nor shows any message.
TEST_F(CellPropsDialogTest, ABorderStyleTheDialogCannotShowKeepsTheSheetOpenAndUnchanged)
{
    Cell(0, 1).LinkedMaincell()->Borders[1] = {0, 1, 12};  // pen style 12: no line style of the dialog
    TCellPropertyForm form(Cell(0, 1));
    form.FillRows();
    Press(*form.PropertyView, "Borders");  // the real dialog refuses to open, silently
    EXPECT_FALSE(form.Modified());
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(CellPropsDialogTest, ARightSideTheNeighboursRefuseIsNeitherSelectedNorWritten)
{
    bb->MergeArea({1, 0, 2, 1});  // B1:B2 reaches below A1: the right side of A1 is refused
    // The merge changes the cell layout, so the cells are indexed again before the border
    // definition reads its neighbours.
    bb->IndexCells();
    TBorderDef def(&Cell(0, 0));
    TSetBorderForm form(def);
    EXPECT_FALSE(form.Side(2).Enabled);
    const lib::TRect inner = form.InnerRect();
    form.SelectAt({inner.Right + 5, (inner.Top + inner.Bottom) / 2});
    EXPECT_EQ(form.SelectedSide(), 0);  // unchanged
    form.reject();
    EXPECT_EQ(def.ChangedSides(), 0);

    // Cancelling forgets what was chosen.
    TSetBorderForm cancelled(def);
    cancelled.ChooseStyle(6);
    cancelled.reject();
    EXPECT_EQ(def.ChangedSides(), 0);
    EXPECT_EQ(def.Sides[0], TBorderDef(&Cell(0, 0)).Sides[0]);
}

}  // namespace
}  // namespace qs::workbook
