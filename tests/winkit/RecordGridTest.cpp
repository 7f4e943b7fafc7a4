// The record grid's rules over a real table, without a window: typing and storing, the key table's moves
// that post the row being left, blank rows and empty rows, inserts, deletes with their question, the
// selection by mouse, failures while storing or posting, repainting and the painting of the cells.
#include "winkit/RecordGrid.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/MessageOf.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/api/RecordTableFixture.h"
#include "tests/winkit/RecordPageText.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

using test::MessageOf;

// The grid with a window and an editor that only record what the grid asks of them. Rows are 30 pixels
// high and columns 80 wide; the window is three rows high.
class HeadlessGrid : public TRecordGrid {
public:
    struct Invalid {
        ui::TRect rect;  // {0, 0, 0, 0}: the whole window
        bool erase;
    };
    std::vector<Invalid> invalid;
    int height = 90;
    bool editorShown = false;
    std::string editorText;
    ui::TRect editorRect;
    int gridFocus = 0;
    int editorFocus = 0;
    std::vector<ui::TPoint> editorClicks;

    bool readOnly = false;
    bool editable = true;
    std::map<int, std::string> defaults;
    std::string refused;  // a value the columns refuse
    int rowHeight = 30;

    bool IsReadOnly() override { return readOnly; }
    bool CanEdit(int, int) override { return editable; }
    void GetColumnDefault(int col, std::string& text) override
    {
        const auto found = defaults.find(col);
        text = found == defaults.end() ? std::string() : found->second;
    }
    bool IsValidValue(int, int, const std::string& text) override
    {
        return refused.empty() || text != refused;
    }
    int RowHeight() override { return rowHeight; }

    // What typing a text does: the grid opens the editor, which then types the character itself.
    void Type(const std::string& text)
    {
        if (TypeText(text, false)) editorText += text;
    }

protected:
    void InvalidateArea(const ui::TRect& rect, bool erase) override { invalid.push_back({rect, erase}); }
    void InvalidateAll(bool erase) override { invalid.push_back({{}, erase}); }
    void UpdateNow() override {}
    void TakeFocus() override { ++gridFocus; }
    int GridClientHeight() override { return height; }
    void ShowEditor(const ui::TRect& rect, const std::string& text) override
    {
        editorShown = true;
        editorRect = rect;
        editorText = text;
    }
    std::string EditorText() override { return editorText; }
    void SetEditorText(const std::string& text) override { editorText = text; }
    void HideEditor() override { editorShown = false; }
    void FocusEditor() override { ++editorFocus; }
    void ClickEditor(ui::TPoint point) override { editorClicks.push_back(point); }
};

class RecordGrid : public test::RecordTableFixture {
protected:
    // The grid over a new table of that many records, sized: its page holds the first three, the first
    // cell is current.
    HeadlessGrid& Grid(int records)
    {
        MakeTable(records);
        grid.SetDataset(table.get());
        grid.UpdatePageSize();
        grid.Refresh();
        grid.MoveToCell(0, 0);
        grid.Modified = false;
        return grid;
    }
    // Clears every cell of a row as the user would, with the Delete key.
    void ClearRow(int row)
    {
        for (int col = 0; col < grid.ColCount(); ++col) {
            grid.MoveToCell(row, col);
            grid.HandleKey(GridKey::Delete, false);
        }
    }
    std::string Page() { return PageCodes(grid.Dataview()); }
    static ui::TPoint CenterOf(int row, int col) { return {col * 80 + 40, row * 30 + 15}; }

    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
    HeadlessGrid grid;
};

TEST_F(RecordGrid, AnEmptyTableTakesItsFirstRecordByTyping)
{
    Grid(0);
    EXPECT_EQ(grid.RowCount(), 1);  // one empty row
    grid.Type("7");
    EXPECT_TRUE(grid.Editing);
    EXPECT_EQ(grid.editorText, "7");
    grid.HandleKey(GridKey::Tab, false);  // stores the edit: a blank record takes it
    EXPECT_FALSE(grid.Editing);
    EXPECT_EQ(Page(), "-");
    EXPECT_TRUE(grid.Modified);
    EXPECT_EQ(TableRows(), "");
    grid.HandleKey(GridKey::Down, false);  // leaving the row posts it, and a blank row follows
    EXPECT_EQ(TableRows(), "7/");
    EXPECT_EQ(Page(), "7 -");
    EXPECT_EQ(grid.CurRow, 1);
    EXPECT_EQ(grid.CurCol, 0);
    grid.HandleKey(GridKey::Up, false);  // the blank row left empty goes without a question
    EXPECT_EQ(Page(), "7");
    EXPECT_EQ(grid.CurRow, 0);
    EXPECT_TRUE(ui.History().empty());
}

TEST_F(RecordGrid, TypingOpensTheEditorOnlyWhereTheCellMayBeEdited)
{
    Grid(2);
    EXPECT_TRUE(grid.TypeText("a", false));  // one character: the editor types it itself
    EXPECT_EQ(grid.editorText, "");
    grid.EndEdit(true);
    EXPECT_FALSE(grid.TypeText("甲乙", true));  // an input method's word arrives whole
    EXPECT_EQ(grid.editorText, "甲乙");
    grid.EndEdit(true);
    grid.editable = false;
    EXPECT_FALSE(grid.TypeText("b", false));
    EXPECT_FALSE(grid.Editing);
    EXPECT_EQ(Page(), "01 02");
}

TEST_F(RecordGrid, EnterInTheLastColumnGoesOnToANewRowOnlyFromAFilledOne)
{
    Grid(2);
    grid.MoveToCell(1, 1);
    grid.HandleKey(GridKey::Enter, false);
    EXPECT_EQ(Page(), "01 02 -");
    EXPECT_EQ(grid.CurRow, 2);
    EXPECT_EQ(grid.CurCol, 0);
    grid.HandleKey(GridKey::Enter, false);  // one column right
    EXPECT_EQ(grid.CurCol, 1);
    grid.HandleKey(GridKey::Enter, false);  // the last column of an empty last row: nothing
    EXPECT_EQ(grid.CurRow, 2);
    EXPECT_EQ(grid.CurCol, 1);
    EXPECT_EQ(Page(), "01 02 -");
}

TEST_F(RecordGrid, DownOnTheBottomRowScrollsThenAppends)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        Grid(4);
        grid.readOnly = readOnly;
        grid.MoveToCell(2, 1);
        grid.HandleKey(GridKey::Down, false);  // one record more below
        EXPECT_EQ(Page(), "02 03 04");
        EXPECT_EQ(grid.CurRow, 2);
        grid.HandleKey(GridKey::Down, false);  // the table's end
        EXPECT_EQ(Page(), readOnly ? "02 03 04" : "03 04 -");
        EXPECT_EQ(grid.CurRow, 2);
        EXPECT_EQ(grid.CurCol, readOnly ? 1 : 0);
        EXPECT_EQ(grid.Modified, !readOnly);
        grid.Modified = false;
    }
}

TEST_F(RecordGrid, PagingAndJumpsPostTheRowBeingLeft)
{
    Grid(10);
    grid.SetCellText(0, 1, "x");
    grid.HandleKey(GridKey::PageDown, false);
    EXPECT_EQ(Page(), "04 05 06");
    EXPECT_EQ(grid.CurRow, 2);
    EXPECT_EQ(TableRows().substr(0, 6), "01/x 0");
    grid.HandleKey(GridKey::End, true);
    EXPECT_EQ(Page(), "08 09 10");
    grid.HandleKey(GridKey::PageUp, false);
    EXPECT_EQ(Page(), "05 06 07");
    EXPECT_EQ(grid.CurRow, 0);
    grid.HandleKey(GridKey::Home, true);
    EXPECT_EQ(Page(), "01 02 03");
    grid.HandleKey(GridKey::End, false);
    EXPECT_EQ(grid.CurCol, 1);
    grid.HandleKey(GridKey::Home, false);
    EXPECT_EQ(grid.CurCol, 0);
    grid.HandleKey(GridKey::Left, false);  // nothing left of column 0
    EXPECT_EQ(grid.CurCol, 0);
}

// Leaving a row whose texts are all empty.
struct EmptyRowCase {
    const char* name;
    GridKey key;  // Other: the grid posts the row (as a click elsewhere does)
    std::optional<ui::Answer> answer;
    const char* table;
    const char* page;
    bool modified;  // a blank row followed
};

class RecordGridEmptyRows : public RecordGrid, public ::testing::WithParamInterface<EmptyRowCase> {};

TEST_P(RecordGridEmptyRows, DeleteAStoredRecordOnlyWhenTheUserSaysSo)
{
    const EmptyRowCase& c = GetParam();
    Grid(3);
    ClearRow(1);
    if (c.answer) ui.AnswerMessage(*c.answer);
    if (c.key == GridKey::Other)
        grid.PostRow();
    else
        grid.HandleKey(c.key, false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"确实要删除吗?"}));
    EXPECT_EQ(TableRows(), c.table);
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(grid.Modified, c.modified);
}

const EmptyRowCase kEmptyRowCases[] = {
    {"DownYes", GridKey::Down, ui::Answer::Yes, "01/n01 03/n03", "01 03 -", true},
    {"DownNo", GridKey::Down, ui::Answer::No, "01/n01 02/n02 03/n03", "01 02 03", false},
    {"UpYes", GridKey::Up, ui::Answer::Yes, "01/n01 03/n03", "01 03", false},
    {"UpNo", GridKey::Up, ui::Answer::No, "01/n01 02/n02 03/n03", "01 02 03", false},
    {"PostYes", GridKey::Other, ui::Answer::Yes, "01/n01 03/n03", "01 03", false},
    {"PostNo", GridKey::Other, ui::Answer::No, "01/n01 02/n02 03/n03", "01 02 03", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordGridEmptyRows, ::testing::ValuesIn(kEmptyRowCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RecordGrid, ANewRowHoldingOnlyDefaultsIsNeverPosted)
{
    Grid(2);
    grid.defaults[1] = "默认";
    grid.MoveToCell(1, 0);
    grid.HandleKey(GridKey::Down, false);
    EXPECT_EQ(Page(), "01 02 -");
    std::string text;
    grid.GetCellText(2, 1, text);
    EXPECT_EQ(text, "默认");
    EXPECT_TRUE(grid.IsRowEmpty(2));
    grid.HandleKey(GridKey::Up, false);
    EXPECT_EQ(Page(), "01 02");
    EXPECT_EQ(TableRows(), "01/n01 02/n02");
    // With a value of its own it is posted, default and all.
    grid.HandleKey(GridKey::Down, false);
    grid.SetCellText(2, 0, "03");
    grid.HandleKey(GridKey::Up, false);
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/默认");
    // A stored record that holds the default is not empty.
    grid.SetCellText(2, 0, "");
    EXPECT_FALSE(grid.IsRowEmpty(2));
    EXPECT_TRUE(ui.History().empty());
}

TEST_F(RecordGrid, DeleteClearsACellAndCtrlDeleteAsksFirst)
{
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(answer == ui::Answer::Yes ? "yes" : "no");
        Grid(3);
        grid.MoveToCell(1, 1);
        grid.HandleKey(GridKey::Delete, false);
        std::string text;
        grid.GetCellText(1, 1, text);
        EXPECT_EQ(text, "");
        EXPECT_TRUE(grid.Modified);
        ui.AnswerMessage(answer);
        grid.HandleKey(GridKey::Delete, true);
        EXPECT_EQ(TableRows(), answer == ui::Answer::Yes ? "01/n01 03/n03" : "01/n01 02/n02 03/n03");
        grid.Modified = false;
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(RecordGrid, EscapeDropsTheEditThenTheRowsChanges)
{
    Grid(3);
    grid.MoveToCell(0, 1);
    grid.HandleKey(GridKey::F2, false);
    EXPECT_EQ(grid.editorText, "n01");
    grid.editorText = "typed";
    grid.HandleKey(GridKey::Escape, false);
    EXPECT_FALSE(grid.Editing);
    std::string text;
    grid.GetCellText(0, 1, text);
    EXPECT_EQ(text, "n01");
    // A stored row is read again.
    grid.SetCellText(0, 1, "changed");
    grid.HandleKey(GridKey::Escape, false);
    grid.GetCellText(0, 1, text);
    EXPECT_EQ(text, "n01");
    // A new row goes.
    grid.HandleKey(GridKey::Insert, false);
    EXPECT_EQ(Page(), "- 01 02");
    grid.SetCellText(0, 0, "09");
    grid.HandleKey(GridKey::Escape, false);
    EXPECT_EQ(Page(), "01 02 03");
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/n03");
}

TEST_F(RecordGrid, EscapeDropsARowWhoseRecordWentAway)
{
    Grid(3);
    grid.Dataview().GetRecord(1).RecNo = 99;
    grid.MoveToCell(1, 0);
    grid.HandleKey(GridKey::Escape, false);
    EXPECT_EQ(Page(), "01 03");
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/n03");
}

struct InsertCase {
    const char* name;
    bool before;
    int row;
    bool readOnly;
    bool emptyRow;  // the current row is a blank one
    bool inserted;
    const char* page;
    int curRow;
};

class RecordGridInserts : public RecordGrid, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(RecordGridInserts, PutABlankRowBesideAFilledOne)
{
    const InsertCase& c = GetParam();
    Grid(5);
    grid.readOnly = c.readOnly;
    grid.MoveToCell(c.row, 1);
    if (c.emptyRow) grid.Dataview().InsertBlank(c.row);
    EXPECT_EQ(grid.InsertRow(c.before), c.inserted);
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(grid.CurRow, c.curRow);
    EXPECT_EQ(grid.CurCol, c.inserted ? 0 : 1);
    EXPECT_EQ(grid.Modified, c.inserted);
}

const InsertCase kInsertCases[] = {
    {"Before", true, 1, false, false, true, "01 - 02", 1},
    {"After", false, 0, false, false, true, "01 - 02", 1},
    {"BeforeTheBottomRow", true, 2, false, false, true, "02 - 03", 1},
    {"AfterTheBottomRow", false, 2, false, false, true, "02 03 -", 2},
    {"NotBesideAnEmptyRow", true, 1, false, true, false, "01 - 02", 1},
    {"NotWhenReadOnly", true, 1, true, false, false, "01 02 03", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordGridInserts, ::testing::ValuesIn(kInsertCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RecordGrid, InsertPostsTheChangedRowFirst)
{
    Grid(3);
    grid.MoveToCell(1, 1);
    grid.SetCellText(1, 1, "edited");
    ASSERT_TRUE(grid.InsertRow(false));
    EXPECT_EQ(TableRows(), "01/n01 02/edited 03/n03");
    EXPECT_EQ(Page(), "02 - 03");
    EXPECT_EQ(grid.CurRow, 1);
}

TEST_F(RecordGrid, AppendRowAddsABlankRowAfterTheTablesLastRecord)
{
    Grid(5);
    EXPECT_TRUE(grid.AppendRow());
    EXPECT_EQ(Page(), "04 05 -");
    EXPECT_EQ(grid.CurRow, 2);
    EXPECT_EQ(grid.CurCol, 0);
    EXPECT_TRUE(grid.Modified);
    grid.HandleKey(GridKey::Up, false);  // the blank row goes; the gap is filled from above
    EXPECT_EQ(Page(), "03 04 05");
    grid.readOnly = true;
    EXPECT_FALSE(grid.AppendRow());
    EXPECT_EQ(Page(), "03 04 05");
}

TEST_F(RecordGrid, TheMouseSelectsRowsAndPostsTheRowBeingLeft)
{
    Grid(3);
    grid.MouseUp(CenterOf(2, 0), false);  // a release without a press in the grid only takes the focus
    EXPECT_EQ(grid.gridFocus, 1);
    EXPECT_EQ(grid.CurRow, 0);
    grid.SetCellText(0, 1, "clicked");
    grid.MouseDown();
    grid.MouseUp(CenterOf(1, 0), true);
    EXPECT_EQ(TableRows(), "01/clicked 02/n02 03/n03");
    grid.MouseUp(CenterOf(2, 1), true);
    EXPECT_TRUE(grid.IsRowSelected(1));
    EXPECT_TRUE(grid.IsRowSelected(2));
    EXPECT_EQ(grid.CurRow, 2);
    EXPECT_EQ(grid.CurCol, 1);
    grid.SelectAtPoint(CenterOf(1, 0));  // on a selected row the selection stays
    EXPECT_EQ(grid.Selection().Count(), 2);
    grid.MouseUp(CenterOf(1, 0), true);  // Ctrl toggles
    EXPECT_FALSE(grid.IsRowSelected(1));
    grid.SelectAtPoint(CenterOf(0, 0));  // elsewhere it goes
    EXPECT_EQ(grid.Selection().Count(), 0);
    grid.MouseUp(CenterOf(1, 1), true);
    grid.MouseUp(CenterOf(0, 0), false);  // a plain click empties it
    EXPECT_EQ(grid.Selection().Count(), 0);
    grid.SelectCurrentRow();
    EXPECT_TRUE(grid.IsRowSelected(0));
    // Blank rows have no record to select.
    grid.Dataview().InsertBlank(0);
    grid.SelectRow(0, true);
    EXPECT_EQ(grid.Selection().Count(), 1);
}

TEST_F(RecordGrid, ADoubleClickEditsTheCellWithTheCaretWhereTheUserClicked)
{
    Grid(3);
    grid.EditAtPoint({100, 45});
    EXPECT_TRUE(grid.Editing);
    EXPECT_EQ(grid.CurRow, 1);
    EXPECT_EQ(grid.CurCol, 1);
    EXPECT_EQ(grid.editorText, "n02");
    EXPECT_EQ(grid.editorRect, (ui::TRect{81, 31, 160, 60}));
    EXPECT_EQ(grid.editorClicks, (std::vector<ui::TPoint>{{100, 45}}));
    grid.EditAtPoint({100, 200});  // below the rows: the edit is stored and nothing more happens
    EXPECT_FALSE(grid.Editing);
}

TEST_F(RecordGrid, ABoxsChangeIsPostedAtOnce)
{
    Grid(3);
    grid.BoxChanged(1, 1, "boxed");
    EXPECT_EQ(TableRows(), "01/n01 02/boxed 03/n03");
    EXPECT_FALSE(grid.Modified);
    EXPECT_EQ(grid.CurRow, 1);
}

TEST_F(RecordGrid, ARefusedValueKeepsTheEditOpen)
{
    Grid(3);
    grid.refused = "bad";
    grid.HandleKey(GridKey::F2, false);
    grid.editorText = "bad";
    EXPECT_THROW(grid.HandleKey(GridKey::Tab, false), EAbort);
    EXPECT_TRUE(grid.Editing);
    EXPECT_TRUE(grid.editorShown);
    EXPECT_EQ(grid.CurCol, 0);
    EXPECT_EQ(grid.editorFocus, 1);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].caption, "提示");
    EXPECT_EQ(ui.History()[0].text, "无效的表元值！");
    EXPECT_EQ(MessageOf([&] { grid.SetCellText(0, 0, "bad"); }), "无效的表元值！");
}

TEST_F(RecordGrid, APostThatCannotReachItsRecordWritesNothingAndKeepsTheChanges)
{
    Grid(3);
    grid.SetCellText(1, 1, "lost");
    grid.Dataview().GetRecord(1).RecNo = 99;
    grid.MoveToCell(1, 1);
    EXPECT_THROW(grid.PostRow(), EAbort);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"error:1111"}));
    EXPECT_EQ(ui.History()[0].caption, "提示");
    EXPECT_TRUE(grid.Modified);
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/n03");
    std::string text;
    grid.GetCellText(1, 1, text);
    EXPECT_EQ(text, "lost");
}

TEST_F(RecordGrid, TheCurrentCellChangesThroughOneEvent)
{
    Grid(3);
    std::vector<std::string> seen;
    grid.OnSelectCell = [&](TRecordGrid&, int row, int col) {
        seen.push_back(std::to_string(row) + "," + std::to_string(col));
    };
    grid.HandleKey(GridKey::Right, false);
    grid.HandleKey(GridKey::Right, false);  // the last column: no move
    grid.MoveToCell(0, 1);                  // the same cell still tells
    grid.HandleKey(GridKey::Down, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"0,1", "0,1", "1,1"}));
}

TEST_F(RecordGrid, RowsThatVanishAreErased)
{
    Grid(3);
    api::TRpDataset other(engine);
    other.OpenFile(table->FileNameOverride);
    for (int recNo : {2, 3}) {
        ASSERT_TRUE(other.GotoRecNo(recNo));
        other.LockAndDelete();
        other.Unlock();
    }
    grid.invalid.clear();
    grid.Refresh();
    EXPECT_EQ(Page(), "01");
    ASSERT_EQ(grid.invalid.size(), 2u);
    EXPECT_EQ(grid.invalid[0].rect, (ui::TRect{0, 30, 161, 91}));
    EXPECT_TRUE(grid.invalid[0].erase);
    EXPECT_EQ(grid.invalid[1].rect, ui::TRect{});
    EXPECT_FALSE(grid.invalid[1].erase);
    // One cell of the last row and column takes its outer borders along.
    grid.invalid.clear();
    grid.InvalidateCell(0, 1);
    ASSERT_EQ(grid.invalid.size(), 1u);
    EXPECT_EQ(grid.invalid[0].rect, (ui::TRect{80, 0, 161, 31}));
}

TEST_F(RecordGrid, PaintingDrawsTheCellsUnderTheClipAndTheCurrentCellFrame)
{
    Grid(3);
    test::RecordingCanvas whole;
    grid.PaintCells(whole, {0, 0, 160, 90});
    std::vector<std::string> texts;
    for (const auto& call : whole.All("textout")) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"01", "n01", "02", "n02", "03", "n03"}));
    EXPECT_EQ(whole.All("fill").size(), 6u);
    const auto frames = whole.All("rectangle");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].pen.Mode, ui::TPenMode::NotXor);

    test::RecordingCanvas lower;
    grid.PaintCells(lower, {90, 35, 150, 55});  // inside the second row's second cell
    texts.clear();
    for (const auto& call : lower.All("textout")) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"n02"}));

    grid.HandleKey(GridKey::F2, false);
    test::RecordingCanvas editing;
    grid.PaintCells(editing, {0, 0, 160, 90});
    EXPECT_TRUE(editing.All("rectangle").empty());  // no frame while the editor covers the cell
}

TEST_F(RecordGrid, ZeroSizesDivideNothing)
{
    Grid(3);
    grid.rowHeight = 0;
    grid.height = 0;
    grid.UpdatePageSize();
    EXPECT_EQ(grid.VisibleRowCount(), 1);
    EXPECT_EQ(grid.Dataview().Capacity(), 1);
    int col = -1, row = -1;
    grid.CellAtPoint({500, 500}, col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 500);
    test::RecordingCanvas canvas;
    grid.PaintCells(canvas, {0, 0, 100, 100});
    grid.HandleKey(GridKey::Down, false);
    grid.HandleKey(GridKey::PageDown, false);
    EXPECT_EQ(Page(), "03");
}

}  // namespace
}  // namespace qs::winkit
