// The row actions of the main window on the sample task's variable-length report P1 (two product rows per
// unit and period) and its fixed report B1: what each leaves in the tables, read back from the files.
#include "tests/app/area/AreaWindow.h"
#include "tests/support/api/RawTable.h"

#include "lib/NumberText.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/FormulaSeam.h"
#include "workbook/ui/D2Grid.h"

#include <QAction>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

// Each test opens its own main window through Open, which also fills p1File, nameField and
// quantityField. Products reads those back from the file on disk, so it needs Open to have run and
// sees only what a save or a close has written.
class RowActions : public AreaWindow {
protected:
    // The window on the unit's data of the later period, P1 shown.
    std::unique_ptr<shell::ui::TMainForm> Open(std::size_t unit, const std::string& report = "P1")
    {
        auto form = std::make_unique<shell::ui::TMainForm>("Q");
        form->SetAppParam(Request(unit));
        form->show();
        form->ApplyAppParam();
        // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a void function;
        // the early return below hands the task-less window back so the caller's ASSERT_NE stops
        // the test.
        EXPECT_NE(form->Task(), nullptr) << testing::PrintToString(scripted->Messages());
        if (!form->Task()) return form;
        // The file and field names are always P1's, even when another report such as B1 is shown,
        // so Products stays usable in every test.
        form->ShowReport(*form->Task()->FindReport(report));
        p1File = form->Task()->FindReport("P1")->GetDataTableFileName();
        nameField = form->Task()->FindReport("P1")->FindDataCell("A2")->GetDbFieldName();
        quantityField = form->Task()->FindReport("P1")->FindDataCell("B2")->GetDbFieldName();
        return form;
    }
    // Takes the grid of whichever sheet ShowReport last made active; this assumes the book, the
    // sheet and the grid all exist.
    static workbook::TRpDBGrid& Grid(shell::ui::TMainForm& form)
    {
        return *form.Area()->Book()->ActiveSheet()->Grid();
    }
    // The product names of a unit's live rows of the later period (ISHJ "0"), sorted; the quantity of its
    // total row through total.
    std::vector<std::string> Products(const std::string& unit, double* total = nullptr) const
    {
        // The bytes are read afresh on each call, so unsaved edits in the open window never show
        // here.
        const TRawTable raw(test::ReadFileBytes(p1File));
        std::vector<std::string> names;
        for (const std::string& record : raw.Records) {
            // Only undeleted records of the later period and the given unit count; every other
            // record is skipped.
            if (TRawTable::Deleted(record) || raw.Text(record, "BBQ") != sample.Periods[1] ||
                raw.Text(record, "USERID") != unit)
                continue;
            // ISHJ "0" marks a detail row; any other value is taken as the total row, and if there
            // were several, the last one read sets *total. Names are stored in GBK and decoded
            // here.
            if (raw.Text(record, "ISHJ") == "0")
                names.push_back(enc::GbkToUtf8(raw.Text(record, nameField)));
            else if (total)
                *total = std::stod(raw.Text(record, quantityField));
        }
        // Sorted, so comparisons ignore the order of the records in the file.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns the messages after the first before ones; before must not exceed the current count.
    std::vector<std::string> MessagesSince(std::size_t before) const
    {
        const std::vector<std::string> all = scripted->Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    std::string p1File, nameField, quantityField;
};

struct TDeleteCase {
    const char* name;
    const char* action;
    std::vector<int> selected;         // the grid rows selected before the action
    int currentRow;                    // the grid's current row
    std::optional<ui::Answer> answer;  // the answer to the one question asked
    const char* question;              // "" when none is asked
    std::vector<int> kept;             // the rows (0, 1) left afterwards
};

// Runs LeaveTheRowsTheUserKept once for each TDeleteCase listed in the instantiation below.
class RowDeletions : public RowActions, public testing::WithParamInterface<TDeleteCase> {};

TEST_P(RowDeletions, LeaveTheRowsTheUserKept)
{
    const TDeleteCase& c = GetParam();
    const std::string unit = sample.Units[1].UserId;
    std::vector<std::string> rowNames;
    std::size_t before = 0;
    {
        // The window lives only inside this block, so its close has run before the file is read
        // back.
        auto form = Open(1);
        ASSERT_NE(form->Task(), nullptr);
        workbook::TRpDBGrid& grid = Grid(*form);
        // Two rows, matching the two products per unit and period of the sample's P1.
        ASSERT_EQ(grid.Dataview().Count(), 2);
        for (int row = 0; row < 2; ++row) {
            std::string text;
            grid.GetCellText(row, 0, text);
            // The grid's texts are padded to the field width, hence the trim; rowNames keeps grid
            // order so kept indices can refer to it.
            rowNames.push_back(lib::Trim(text));
        }
        ASSERT_EQ(Products(unit), (std::vector<std::string>{std::min(rowNames[0], rowNames[1]),
                                                            std::max(rowNames[0], rowNames[1])}));
        // The selection holds record numbers from GetRecNo, not grid row indices.
        grid.SetCurrentCell(c.currentRow, 0);
        for (int row : c.selected) grid.Selection().Add(grid.GetRecNo(row));
        // The answer is queued before the action, because the question is asked inside Trigger.
        if (c.answer) scripted->AnswerMessage(*c.answer);
        // Only questions asked after this point belong to the action under test.
        before = scripted->History().size();
        form->Trigger(c.action);
        EXPECT_TRUE(scripted->AllAnswered());
        EXPECT_TRUE(form->close());
    }
    const auto& history = scripted->History();
    // An empty question means the action must ask nothing, so the history may not grow.
    if (*c.question) {
        ASSERT_GT(history.size(), before);
        EXPECT_EQ(history[before].text, c.question);
    } else {
        EXPECT_EQ(history.size(), before) << history.back().text;
    }
    std::vector<std::string> expected;
    // Maps kept grid rows to their names. For example, CurrentRow deletes row 1 and keeps {0}, so
    // only rowNames[0] may remain.
    for (int row : c.kept) expected.push_back(rowNames.at(static_cast<std::size_t>(row)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Products(unit), expected);
}

using ui::Answer;
// Each case's name field becomes the test's suffix. EmptySheetOnYes selects row 0 but still
// expects no rows left, because emptying ignores the selection.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowDeletions,
    testing::Values(
        TDeleteCase{"OneSelectedGoesUnasked", "aDeleteSelectRow", {1}, 0, std::nullopt, "", {0}},
        TDeleteCase{
            "TwoSelectedKeptOnNo", "aDeleteSelectRow", {0, 1}, 0, Answer::No, "你确实要删除选择的2条记录吗?", {0, 1}},
        TDeleteCase{
            "TwoSelectedGoOnYes", "aDeleteSelectRow", {0, 1}, 0, Answer::Yes, "你确实要删除选择的2条记录吗?", {}},
        TDeleteCase{"AllKeptOnNo", "aDeleteAllRows", {}, 0, Answer::No, "确实要删除所有数据行吗？", {0, 1}},
        TDeleteCase{"AllGoOnYes", "aDeleteAllRows", {}, 1, Answer::Yes, "确实要删除所有数据行吗？", {}},
        TDeleteCase{"CurrentRow", "aDeleteRow", {}, 1, Answer::Yes, "确实要删除吗?", {0}},
        TDeleteCase{"EmptySheetOnYes", "aEmpty", {0}, 0, Answer::Yes, "确实要清空当前表页吗?", {}},
        TDeleteCase{"EmptySheetKeptOnNo", "aEmpty", {}, 0, Answer::No, "确实要清空当前表页吗?", {0, 1}}),
    [](const testing::TestParamInfo<TDeleteCase>& param) { return std::string(param.param.name); });

// Row 1 is made current, and aSelectCurrentRow must add its record number as the only selection.
// One selected row is deleted without a question, as in OneSelectedGoesUnasked, which leaves row
// 0's product.
TEST_F(RowActions, TheCurrentRowSelectedIsWhatTheSelectionDeleteTakes)
{
    const std::string unit = sample.Units[1].UserId;
    std::string kept;
    {
        auto form = Open(1);
        ASSERT_NE(form->Task(), nullptr);
        workbook::TRpDBGrid& grid = Grid(*form);
        grid.GetCellText(0, 0, kept);
        grid.SetCurrentCell(1, 0);
        form->Trigger("aSelectCurrentRow");
        ASSERT_EQ(grid.Selection().Count(), 1);
        EXPECT_EQ(grid.Selection().Get(0), grid.GetRecNo(1));
        form->Trigger("aDeleteSelectRow");
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(Products(unit), std::vector<std::string>{lib::Trim(kept)});
}

// Unit 2 starts with two rows, so the added row lands at grid row 2. aPost stores it, and the file
// then holds the old names plus the new one.
TEST_F(RowActions, AnAddedRowIsStored)
{
    const std::string unit = sample.Units[2].UserId;
    std::vector<std::string> before;
    {
        auto form = Open(2);
        ASSERT_NE(form->Task(), nullptr);
        before = Products(unit);
        workbook::TRpDBGrid& grid = Grid(*form);
        form->Trigger("aAddRow");
        ASSERT_EQ(grid.CurRow, 2);
        grid.SetCellText(grid.CurRow, 0, "新增产品");
        grid.SetCellText(grid.CurRow, 1, "7");
        form->Trigger("aPost");
        EXPECT_TRUE(form->close());
    }
    std::vector<std::string> expected = before;
    expected.push_back("新增产品");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Products(unit), expected);
}

// Unit 0 is the summary unit. Deleting and adding must both do nothing, leave the grid count
// unchanged and show no message.
TEST_F(RowActions, ASummaryUnitsRowsAreNeitherAddedNorDeletedByHand)
{
    const std::string unit = sample.Units[0].UserId;
    std::vector<std::string> before;
    {
        auto form = Open(0);
        ASSERT_NE(form->Task(), nullptr);
        before = Products(unit);
        ASSERT_FALSE(before.empty());
        workbook::TRpDBGrid& grid = Grid(*form);
        grid.SetCurrentCell(0, 0);
        form->Trigger("aDeleteRow");
        form->Trigger("aAddRow");
        EXPECT_EQ(grid.Dataview().Count(), static_cast<int>(before.size()));
        EXPECT_TRUE(form->close());
    }
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
    EXPECT_EQ(Products(unit), before);
}

TEST_F(RowActions, CollectingGivesTheSummaryUnitEveryLowerUnitsRowsOnce)
{
    const std::string summary = sample.Units[0].UserId;
    std::vector<std::string> expected;
    double totalBefore = -1;
    {
        auto form = Open(0);
        ASSERT_NE(form->Task(), nullptr);
        for (std::size_t unit = 1; unit < sample.Units.size(); ++unit)
            for (const std::string& name : Products(sample.Units[unit].UserId)) expected.push_back(name);
        Products(summary, &totalBefore);
        // A positive total is needed so the later equality shows the total was kept, not merely
        // zero both times.
        ASSERT_GT(totalBefore, 0);
        std::sort(expected.begin(), expected.end());
        // Ensures collecting has something to change.
        ASSERT_NE(Products(summary), expected);
        // Twice: the second run replaces what the first collected.
        form->Trigger("aCollectRecords");
        form->Trigger("aCollectRecords");
        // The grid's dataview holds at most VisibleRowCount rows, so it is compared with the
        // smaller of the two counts.
        EXPECT_EQ(Grid(*form).Dataview().Count(),
                  std::min<int>(static_cast<int>(expected.size()), Grid(*form).VisibleRowCount()));
        EXPECT_TRUE(form->close());
    }
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
    // P1 shows no total row: the summary unit's total record keeps its figure.
    double total = 0;
    EXPECT_EQ(Products(summary, &total), expected);
    // The total record is left alone, because P1 shows no total row to recompute it.
    EXPECT_EQ(total, totalBefore);
}

TEST_F(RowActions, CollectingIsRefusedOrNeededNotOutsideASummaryOfItsOwnRows)
{
    {
        auto form = Open(1);
        ASSERT_NE(form->Task(), nullptr);
        const std::vector<std::string> rows = Products(sample.Units[1].UserId);
        const std::size_t before = scripted->Messages().size();
        form->Trigger("aCollectRecords");
        // Unit 1 is not a summary unit: exactly one refusal message appears, and its rows stay as
        // they were.
        EXPECT_EQ(MessagesSince(before), std::vector<std::string>{"只有汇总节点才能\"罗列的下级数据行\"!"});
        EXPECT_TRUE(form->close());
        EXPECT_EQ(Products(sample.Units[1].UserId), rows);
    }
    // The registered summary unit of a report summed by copying every row holds them already.
    auto form = Open(0);
    ASSERT_NE(form->Task(), nullptr);
    // Setting the gather type in memory only makes collecting unnecessary for this window; the
    // unit's rows must come out unchanged.
    form->Task()->FindReport("P1")->D2GatherType = 1;
    const std::vector<std::string> rows = Products(sample.Units[0].UserId);
    form->Trigger("aCollectRecords");
    EXPECT_TRUE(form->close());
    EXPECT_EQ(Products(sample.Units[0].UserId), rows);
}

// Emptying a fixed sheet: only Yes empties it, as one undo step that gives the values back.
TEST_F(RowActions, EmptyingAFixedSheetIsOneUndoStepAfterYes)
{
    auto form = Open(1, "B1");
    ASSERT_NE(form->Task(), nullptr);
    api::TReport& b1 = *form->Area()->ActiveReport();
    ASSERT_EQ(b1.Name, "B1");
    std::vector<std::string> values;
    for (api::TDataCell* cell : b1.DataCells) values.push_back(cell->Value);
    ASSERT_TRUE(std::any_of(values.begin(), values.end(), [](const std::string& v) { return !v.empty(); }));
    // Each Yes on aEmpty must add exactly one undo step; a No adds none.
    const int undoBefore = api::GetUndoFactory().UndoCount();

    scripted->AnswerMessage(ui::Answer::No);
    form->Trigger("aEmpty");
    EXPECT_EQ(api::GetUndoFactory().UndoCount(), undoBefore);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(b1.DataCells[i]->Value, values[i]);

    scripted->AnswerMessage(ui::Answer::Yes);
    form->Trigger("aEmpty");
    EXPECT_EQ(api::GetUndoFactory().UndoCount(), undoBefore + 1);
    // Every data cell is cleared, not only the selected one.
    for (api::TDataCell* cell : b1.DataCells) EXPECT_EQ(cell->Value, "") << cell->GetDbFieldName();
    EXPECT_TRUE(b1.Modified);

    // One Undo restores all values at once, which shows the emptying was a single step.
    api::GetUndoFactory().Undo();
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(b1.DataCells[i]->Value, values[i]);
    EXPECT_TRUE(scripted->AllAnswered());
}

// The default value comes back into the selected cell of a fixed sheet and into the current cell of a
// variable-length one; a cell without a default keeps its value.
TEST_F(RowActions, TheDefaultValueComesBackIntoTheCurrentCell)
{
    auto form = Open(1, "B1");
    ASSERT_NE(form->Task(), nullptr);
    api::TReport& b1 = *form->Area()->ActiveReport();
    api::TDataCell* cell = TypedCell(b1);
    ASSERT_NE(cell, nullptr);
    api::TDataCell* other = nullptr;
    // other is a main data cell with no formula and no compiled default; when several qualify, the
    // last one wins.
    for (api::TDataCell* data : b1.DataCells)
        if (data != cell && data->MainCell && data->FormulaExp.Zz.empty() && data->DefaultExp.Hz.empty())
            other = data;
    ASSERT_NE(other, nullptr);
    cell->DefaultExp.Zz = "500+25";
    // The default works through its compiled form Hz, which is why it is compiled here; an empty
    // result would mean the formula did not compile.
    cell->DefaultExp.Hz = Seam<api::IFormulaSeam>().CompileFormula(b1, "B1", cell->DefaultExp.Zz);
    ASSERT_FALSE(cell->DefaultExp.Hz.empty());
    TypeInto(*form, *cell, "1");
    ASSERT_EQ(lib::StrToDoubleDef(cell->Value, 0), 1);
    form->Trigger("aSetDefaultValue");
    // The typed 1 is replaced by the default 500+25, which is 525.
    EXPECT_EQ(lib::StrToDoubleDef(cell->Value, 0), 525);

    const std::string kept = other->Value;
    form->Area()->SelectCell(*other->MainCell->GetCell());
    form->Trigger("aSetDefaultValue");
    // A cell without a default keeps its value when the action runs on it.
    EXPECT_EQ(other->Value, kept);

    api::TReport& p1 = *form->Task()->FindReport("P1");
    api::TDataCell* quantity = p1.FindDataCell("B2");
    quantity->DefaultExp.Zz = "9";
    quantity->DefaultExp.Hz = Seam<api::IFormulaSeam>().CompileFormula(p1, "B2", quantity->DefaultExp.Zz);
    form->ShowReport(p1);
    workbook::TRpDBGrid& grid = Grid(*form);
    // A negative index would mean the quantity cell is not a grid column.
    const int col = grid.ColumnIndexOf(quantity->MainCell);
    ASSERT_GE(col, 0);
    grid.SetCurrentCell(0, col);
    form->Trigger("aSetDefaultValue");
    std::string text;
    grid.GetCellText(0, col, text);
    // On a variable-length sheet, the current cell at row 0 in the quantity column takes the
    // default 9.
    EXPECT_EQ(lib::StrToDoubleDef(lib::Trim(text), 0), 9);
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
}

}  // namespace
}  // namespace qs::app
