/*
 * Tests the rules for cell editors. They decide which editor kind a data cell gets from its type,
 * enum items, code flag and code group, and whether a drop button shows. They also decide which
 * keys leave the editor for its owner, where the editor sits over its cell, and which value a list
 * choice stores. One more rule refuses number texts that do not fit the cell's width and decimals.
 * The fixture writes two GBK code files into a temp folder and loads them into the task's code
 * dictionary, so the rules see a flat group and a two-level group.
 */
#include "winkit/EditorRules.h"

#include "platform/encoding/Gbk.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/CodeDictionary.h"
#include "tests/support/api/DataCellFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

using Key = EditorKey;

// A task whose dictionary has the flat group "性别" and the two-level group "行业".
class EditorRules : public test::TaskReportFixture {
protected:
    // The first line of each code file gives its level lengths. 性别 has one level of length 1; 行业
    // has two levels of length 2 ("01", then "0101").
    EditorRules()
    {
        dir.WriteFile("性别.COD", enc::Utf8ToGbk("1\r\n1\t男\r\n2\t女\r\n"));
        dir.WriteFile("行业.COD", enc::Utf8ToGbk("2\t2\r\n01\t农业\r\n0101\t水稻\r\n02\t工业\r\n"));
        // Loading has to come after both files are written, because the dictionary reads whatever
        // the folder holds at this point.
        task.CodeDictionary->LoadFromFolder(dir.Str());
    }
};

// Cell() is reused, so each case sets every field the rule reads. Type L, D and M decide on their
// own, and so do enum items on a C cell, even when it also has a code group. For a coded C cell,
// the flat group gives a list, or a check tree when the display format is 3. The two-level group
// and an unknown group ("没有") both give a code tree.
TEST_F(EditorRules, EditorKindsFollowTheFirstMatchingRule)
{
    struct Case {
        std::uint8_t type;
        std::vector<std::string> items;
        std::uint8_t codeInput;
        std::string group;
        std::uint8_t format;
        TEditorKind kind;
    };
    const std::vector<Case> cases = {
        {api::dtL, {}, 1, "行业", 0, ekList},      {api::dtD, {}, 0, "", 0, ekDate},
        {api::dtM, {"a"}, 0, "", 0, ekMemo},       {api::dtC, {"a", "b"}, 1, "行业", 3, ekList},
        {api::dtC, {}, 0, "行业", 3, ekEdit},      {api::dtN, {}, 1, "", 0, ekEdit},
        {api::dtC, {}, 1, "性别", 3, ekCheckTree}, {api::dtC, {}, 1, "性别", 0, ekList},
        {api::dtC, {}, 1, "行业", 0, ekCodeTree},  {api::dtC, {}, 1, "没有", 0, ekCodeTree},
    };
    for (const Case& c : cases) {
        api::TDataCell& cell = Cell();
        cell.DataType = c.type;
        cell.Enums = c.items;
        cell.CodeInput = c.codeInput;
        cell.CodeName = c.group;
        cell.CodeDisplayFormat = c.format;
        EXPECT_EQ(EditorKindOfCell(cell, task.CodeDictionary.get()), c.kind) << int(c.type) << c.group;
    }
}

// CellEdit is reset in every case because the last case leaves edit settings on the shared cell.
// Lists, dates and coded C cells get a drop button, while memo and number cells do not. Edit mode
// 1 removes the button from a coded cell.
TEST_F(EditorRules, DropButtonsForListsTreesAndDatesWithoutABox)
{
    struct Case {
        std::uint8_t type;
        std::uint8_t codeInput;
        int editMode;  // -1: no edit settings
        bool shown;
    };
    const std::vector<Case> cases = {
        {api::dtL, 0, -1, true},  {api::dtD, 0, -1, true}, {api::dtM, 0, -1, false},
        {api::dtN, 0, -1, false}, {api::dtC, 1, -1, true}, {api::dtC, 1, 1, false},  // shown as a box
    };
    for (const Case& c : cases) {
        api::TDataCell& cell = Cell();
        cell.DataType = c.type;
        cell.CodeInput = c.codeInput;
        cell.CodeName = c.codeInput ? "行业" : "";
        cell.CellEdit.reset();
        if (c.editMode >= 0) {
            cell.CellEdit = std::make_unique<api::TCellEditInfo>();
            cell.CellEdit->Mode = static_cast<std::uint8_t>(c.editMode);
        }
        EXPECT_EQ(ShowsDropButton(*cell.MainCell, task.CodeDictionary.get()), c.shown) << int(c.type);
    }
    // Setting UseSubstitute on the report removes the button from a list cell that would otherwise
    // show one.
    report.UseSubstitute = true;  // a report that does not let the cell be edited
    Cell().DataType = api::dtL;
    Cell().CellEdit.reset();
    EXPECT_FALSE(ShowsDropButton(*Cell().MainCell, task.CodeDictionary.get()));
}

// Outside a plain edit box, Return, Escape and Tab leave the editor, while arrows and Delete stay.
// In an edit box, a selection keeps arrows and Tab inside. Without a selection, Left leaves only
// at caret 0 and Right only at 6. Up leaves at caret 2 but not at 3, and Down at 4 but not at 3.
// Delete leaves only with Ctrl. A memo keeps Return.
TEST(EditorKeys, KeysThatLeaveTheEditorGoToTheOwner)
{
    // Text "ab\r\ncd" (6 characters, lines of 2 and 2).
    auto edit = [](int caret, bool selection = false, bool ctrl = false, TEditorKind kind = ekEdit) {
        // The fields are the kind, whether there is a selection, the caret, the text length 6, the
        // two line lengths of 2, and Ctrl.
        return EditorKeyState{kind, selection, caret, 6, 2, 2, ctrl};
    };
    struct Case {
        Key key;
        EditorKeyState state;
        bool toOwner;
    };
    const std::vector<Case> cases = {
        {Key::Return, {ekList}, true},
        {Key::Escape, {ekDate}, true},
        {Key::Tab, {ekCodeTree}, true},
        {Key::Left, {ekList}, false},
        {Key::Delete, {ekCheckTree}, false},
        {Key::Left, edit(0, true), false},
        {Key::Right, edit(6, true), false},
        {Key::Tab, edit(3, true), false},
        {Key::Tab, edit(3), true},
        {Key::Escape, edit(3), true},
        {Key::Return, edit(3), true},
        {Key::Return, edit(3, false, false, ekMemo), false},
        {Key::Left, edit(0), true},
        {Key::Left, edit(1), false},
        {Key::Right, edit(6), true},
        {Key::Right, edit(5), false},
        {Key::Up, edit(2), true},
        {Key::Up, edit(3), false},
        {Key::Down, edit(4), true},
        {Key::Down, edit(3), false},
        {Key::Delete, edit(3), false},
        {Key::Delete, edit(3, false, true), true},
        {Key::Other, edit(0), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(KeyGoesToOwner(cases[i].key, cases[i].state), cases[i].toOwner) << i;
}

// Edit boxes start 2 pixels in from the cell's left (12). Alignment 1 puts a 14-high text at 60 -
// 14 = 46, and alignment 2 puts its top at 20 + 13 = 33. Text taller than the cell fills the cell.
// Memo and date editors cover the cell exactly. A 24- or 25-high list window starts at 28, so an
// odd leftover pixel goes above.
TEST(EditorPlace, EditorsSitOverTheirCell)
{
    const qs::ui::TRect cell{10, 20, 110, 60};  // 40 high
    struct Case {
        TEditorKind kind;
        int align, textHeight, windowHeight;
        qs::ui::TRect expected;
    };
    const std::vector<Case> cases = {
        {ekEdit, 0, 14, 0, {12, 20, 110, 60}},  {ekEdit, 2, 14, 0, {12, 33, 110, 48}},
        {ekEdit, 1, 14, 0, {12, 46, 110, 60}},  {ekEdit, 2, 50, 0, {12, 20, 110, 60}},
        {ekMemo, 2, 14, 0, {10, 20, 110, 60}},  {ekDate, 1, 14, 0, {10, 20, 110, 60}},
        {ekList, 0, 14, 24, {10, 28, 110, 52}}, {ekCodeTree, 0, 14, 25, {10, 28, 110, 53}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceEditor(c.kind, cell, c.align, c.textHeight, c.windowHeight), c.expected) << int(c.kind);
}

// Style 3 lists "×/√" and style 0 lists "否/是". Item 1 stores "T", item 0 stores "F", and -1 stores
// "". For a code list, the code before the space is stored. In check-tree format 3 the comma list
// passes through unchanged.
TEST_F(EditorRules, ListTextsAndValues)
{
    EXPECT_EQ(LogicalItems(3), (std::vector<std::string>{"×", "√"}));
    EXPECT_EQ(LogicalItems(0), (std::vector<std::string>{"否", "是"}));
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtL;
    EXPECT_EQ(ListValueOf(cell, 1, "√"), "T");
    EXPECT_EQ(ListValueOf(cell, 0, "×"), "F");
    EXPECT_EQ(ListValueOf(cell, -1, ""), "");
    EXPECT_EQ(LogicalItemOf("T"), 1);
    EXPECT_EQ(LogicalItemOf("x"), -1);
    cell.DataType = api::dtC;
    cell.CodeInput = 1;
    cell.CodeName = "性别";
    EXPECT_EQ(ListValueOf(cell, 0, "1 男"), "1");
    cell.CodeDisplayFormat = 3;
    EXPECT_EQ(ListValueOf(cell, 0, "1,2"), "1,2");
}

TEST_F(EditorRules, ANumberCellSaysWhatItHolds)
{
    api::TDataCell& cell = Cell();
    struct Case {
        api::TCellDataType type;
        int width, decimals;
        const char* text;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {api::dtN, 8, 2, "12345.6", "该表元最多能容纳5位整数和2位小数！"},
        {api::dtN, 6, 0, "1234567", "该表元最多能容纳6位整数！"},
        {api::dtI, 4, 2, "12345", "该表元最多能容纳4位整数！"},
        {api::dtN, 8, 2, "12a", "请输入数值！"},
    };
    for (const Case& c : cases) {
        cell.DataType = c.type;
        cell.Width = static_cast<std::uint8_t>(c.width);
        cell.Decimals = static_cast<std::uint8_t>(c.decimals);
        EXPECT_EQ(NumberRefusal(cell, c.text), c.refusal) << c.text;
    }
}

}  // namespace
}  // namespace qs::winkit
