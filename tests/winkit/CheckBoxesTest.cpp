// The check-box and radio-button boxes of code and logical cells, over a task whose code group is a
// small hand-made ".COD" file, and how a box draws.
#include "winkit/CheckBoxes.h"

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

using test::MessageOf;

// Each test gets a fresh temporary folder, App, task and one-cell report named BB1, with the code
// group "编号" loaded from that folder into the task's code dictionary.
class CheckBoxes : public ::testing::Test {
protected:
    CheckBoxes()
    {
        task.FileName = dir.Str() + "TASK.PRJ";
        report.Name = "BB1";
        report.SetGridSize(1, 1);
        // A flat group of codes two characters long (the first line), "01 名01" to "80 名80".
        std::string lines = "2\r\n";
        // Each code gets a line such as "07\t名07\r\n", so the group holds 80 codes in order.
        for (int i = 1; i <= 80; ++i) lines += Code(i) + "\t名" + Code(i) + "\r\n";
        // The text is converted from UTF-8 to GBK before it is written, and the cells below look
        // the group up by the file's stem, 编号.
        dir.WriteFile("编号.COD", enc::Utf8ToGbk(lines));
        task.CodeDictionary->LoadFromFolder(dir.Path().string());
    }

    // The single data cell of the report's only grid cell; every helper and test works on this
    // same cell.
    api::TDataCell& Cell() { return *report.GetCell(0, 0)->MainCell()->GetDataCell(); }
    // Pads to two digits: 5 gives "05", while 42 stays "42".
    static std::string Code(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

    // Reconfigures that same cell as a code cell ('C', with code input on) or a logical cell (any
    // other letter) with the given edit mode, replacing any earlier edit info.
    api::TDataCell& BoxCell(char type, int mode, bool onlyChecked = false)
    {
        api::TDataCell& cell = Cell();
        cell.DataType = type == 'C' ? api::dtC : api::dtL;
        cell.Width = 250;
        cell.CodeInput = type == 'C' ? 1 : 0;
        cell.CodeName = "编号";
        cell.CellEdit = std::make_unique<api::TCellEditInfo>();
        cell.CellEdit->Mode = static_cast<std::uint8_t>(mode);
        cell.CellEdit->OnlyShowChecked = onlyChecked;
        return cell;
    }

    // Members are built in declaration order, so the folder exists before the constructor writes
    // to it and task exists before report takes its address.
    test::TempDir dir;
    App app;
    api::TTask task;
    api::TcalcRpf report{&task};
};

TEST_F(CheckBoxes, CodeBoxShowsAtMost51CodesAndKeepsTheOthersInItsValue)
{
    api::TDataCell& cell = BoxCell('C', 1);
    TCodeCheckGroupbox box(cell);
    // Of the 80 codes, only the first 51 get buttons, indexed 0 to 50.
    ASSERT_EQ(box.Group().Count(), 51);
    EXPECT_EQ(box.Group().Buttons()[50].Caption, "51");  // the cell shows codes by default
    // "02" is the second code, so button 1 is checked; "70" has no button.
    box.SetText("02,70");
    EXPECT_TRUE(box.Group().IsChecked(1));
    // Button 3 is "04"; the rebuilt value lists the codes in order and is written through to the
    // cell.
    box.ButtonClicked(3);
    EXPECT_EQ(box.Text(), "02,04,70");  // 70 has no button and stays
    EXPECT_EQ(cell.GetValue(), "02,04,70");
    box.ButtonClicked(1);
    EXPECT_EQ(cell.GetValue(), "04,70");
}

TEST_F(CheckBoxes, CodeBoxInRadioModeMovesTheCheck)
{
    api::TDataCell& cell = BoxCell('C', 2);
    TCodeCheckGroupbox box(cell);
    EXPECT_TRUE(box.Group().RadioMode());
    box.ButtonClicked(0);
    EXPECT_EQ(cell.GetValue(), "01");
    // The cell is set directly to "80", so any rewrite by the next click would show as "01".
    cell.SetText("80");    // a change would show here
    box.ButtonClicked(0);  // checked already: no change
    EXPECT_EQ(cell.GetValue(), "80");
    box.ButtonClicked(2);
    EXPECT_EQ(cell.GetValue(), "03");
}

TEST_F(CheckBoxes, OnlyCheckedCodesKeepTheirButtonsUntilAnotherValue)
{
    api::TDataCell& cell = BoxCell('C', 1, true);
    TCodeCheckGroupbox box(cell);
    // With only checked codes shown and an empty value, there are no buttons.
    EXPECT_EQ(box.Group().Count(), 0);
    box.SetText("01,03");
    ASSERT_EQ(box.Group().Count(), 2);
    // Unchecking "01" removes it from the value, yet its button stays until SetText brings in a
    // new value.
    box.ButtonClicked(0);
    EXPECT_EQ(cell.GetValue(), "03");
    EXPECT_EQ(box.Group().Count(), 2);
    box.SetText("05");
    EXPECT_EQ(box.Group().Count(), 1);
}

TEST_F(CheckBoxes, BindingRefusesOtherCellsAndMissingGroups)
{
    // Mode 0 has no box, and a code cell does not bind to the logical box; each refusal's message
    // is checked.
    EXPECT_EQ(MessageOf([&] { TCodeCheckGroupbox box(BoxCell('C', 0)); }),
              "can not bind to TCodeCheckGroupbox");
    EXPECT_EQ(MessageOf([&] { TBoolCheckbox box(BoxCell('C', 1)); }), "can not bind to TBoolCheckbox");
    api::TDataCell& cell = BoxCell('C', 1);
    cell.CodeName = "无此表";
    EXPECT_EQ(MessageOf([&] { TCodeCheckGroupbox box(cell); }), "没有找到代码组:无此表");
}

TEST_F(CheckBoxes, LogicalBoxChecksByTheDisplayPair)
{
    api::TDataCell& cell = BoxCell('L', 2);
    TBoolCheckbox box(cell);
    ASSERT_EQ(box.Group().Count(), 2);
    EXPECT_EQ(box.Group().Buttons()[0].Caption, "是");
    // In radio mode, "T" or the caption "是" checks the first button and "F" the second; an empty
    // value checks neither.
    const struct {
        const char* value;
        bool first, second;
    } cases[] = {{"T", true, false}, {"F", false, true}, {"", false, false}, {"是", true, false}};
    for (const auto& c : cases) {
        box.SetText(c.value);
        EXPECT_EQ(box.Group().IsChecked(0), c.first) << c.value;
        EXPECT_EQ(box.Group().IsChecked(1), c.second) << c.value;
    }
    box.ButtonClicked(1);
    EXPECT_EQ(cell.GetValue(), "F");
    box.ButtonClicked(0);
    EXPECT_EQ(cell.GetValue(), "T");

    // Mode 1 gives a single button captioned with the whole display pair.
    TBoolCheckbox single(BoxCell('L', 1));
    ASSERT_EQ(single.Group().Count(), 1);
    EXPECT_EQ(single.Group().Buttons()[0].Caption, "是,否");
}

TEST_F(CheckBoxes, CheckedBoxesDrawACheckMark)
{
    TBoolCheckbox box(BoxCell('L', 1));
    box.SetText("T");
    test::RecordingCanvas canvas;
    // Painted for output with both factors at 1.0; a checked box draws its mark as two lines,
    // while an unchecked one draws none.
    box.Paint(canvas, qs::ui::TRect{0, 0, 200, 30}, kBoxForOutput, 1.0F, 1.0F);
    EXPECT_EQ(canvas.All("line").size(), 2u);
    box.SetText("F");
    test::RecordingCanvas unchecked;
    box.Paint(unchecked, qs::ui::TRect{0, 0, 200, 30}, kBoxForOutput, 1.0F, 1.0F);
    EXPECT_TRUE(unchecked.All("line").empty());
}

TEST_F(CheckBoxes, RegisteredClassesServeTheirCells)
{
    api::TFormatedBoxClassCollection registry;
    RegisterCheckBoxClasses(registry);
    const api::IFormatedBoxClass* code = registry.FindFormatedBoxClass(BoxCell('C', 2));
    ASSERT_NE(code, nullptr);
    // Cell() is the cell BoxCell has just reconfigured, so each class creates its box on a cell it
    // serves.
    EXPECT_NE(dynamic_cast<TCodeCheckGroupbox*>(code->CreateBox(Cell()).get()), nullptr);
    const api::IFormatedBoxClass* logical = registry.FindFormatedBoxClass(BoxCell('L', 1));
    ASSERT_NE(logical, nullptr);
    EXPECT_NE(dynamic_cast<TBoolCheckbox*>(logical->CreateBox(Cell()).get()), nullptr);
    EXPECT_EQ(registry.FindFormatedBoxClass(BoxCell('L', 0)), nullptr);
}

TEST_F(CheckBoxes, PaintsGlyphsAndCaptionsIntoTheCell)
{
    TBoolCheckbox box(BoxCell('L', 2));
    box.SetText("T");
    // Focus is set on button 0, yet painting for output draws no focus frame.
    box.Group().SetFocusIndex(0);
    test::RecordingCanvas canvas;
    box.Paint(canvas, qs::ui::TRect{100, 50, 300, 80}, kBoxForOutput, 1.0F, 1.0F);
    const auto texts = canvas.All("textout");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "是");
    EXPECT_EQ(texts[1].text, "否");
    EXPECT_GE(texts[0].from.X, 100);            // moved by the cell's origin
    EXPECT_EQ(canvas.All("fill").size(), 4u);   // the cell, the two buttons and the checked radio's dot
    EXPECT_EQ(canvas.All("frame").size(), 2u);  // two glyphs, no focus mark on output
}

}  // namespace
}  // namespace qs::winkit
