// The clipboard texts of sheets as tables of cases: quoting, lines and pieces, grid records; pasting a
// text over a small report (hidden rows, invalid pieces, numbers, codes) and clearing a range with an
// embedded document.
#include "workbook/rules/SheetClip.h"

#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/OleContainer.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/OleContainer.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::workbook {
namespace {

TEST(ClipText, QuotingAndUnquotingTakeTextsThereAndBack)
{
    struct Case {
        std::string text;
        std::string clip;
        std::string back;  // what a paste of the clip text gives
    };
    // Line breaks and double quotes force quoting, with inner quotes doubled. A lone quote and a
    // tab stay unquoted. Unquoting turns each quoted LF back into CRLF.
    const std::vector<Case> cases = {
        {"", "\"\"", ""},
        {"abc", "abc", "abc"},
        {"a\r\nb", "\"a\nb\"", "a\r\nb"},
        {"a\nb", "\"a\nb\"", "a\r\nb"},  // a lone LF is quoted too, so it never ends a pasted row
        {"\"x\"", "\"\"x\"\"", "\"x\""},
        {"\"", "\"", "\""},
        {"1\t2", "1\t2", "1\t2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClipQuote(c.text), c.clip) << c.text;
        EXPECT_EQ(UnquoteClipPiece(ClipQuote(c.text)), c.back) << c.text;
    }
}

TEST(ClipText, LinesEndAtCrLfOrAtALineFeedOutsideQuotes)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line ends at CRLF or at an LF outside quotes. An unclosed quote ends at the next LF, and
    // leading blank lines give empty strings.
    const std::vector<Case> cases = {
        {"a\tb\r\nc\td\r\n", {"a\tb", "c\td"}},
        {"a\tb\nc\td\n", {"a\tb", "c\td"}},
        {"\"x\ny\"\tz\r\nw", {"\"x\ny\"\tz", "w"}},
        {"1\t\"p\nq\"\n2", {"1\t\"p\nq\"", "2"}},
        {"\"open\nrest", {"\"open", "rest"}},  // a quote that never closes does not swallow the rows
        {"last", {"last"}},
        {"\r\n\r\nx", {"", "", "x"}},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.text;
        std::vector<std::string> lines;
        while (!rest.empty()) lines.push_back(TakeClipLine(rest));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    std::string_view line = "a\t\tb\t";
    std::vector<std::string> pieces;
    while (!line.empty()) pieces.push_back(TakeClipPiece(line));
    // A trailing tab does not produce an empty last piece, but two tabs in a row give one.
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));
}

TEST(ClipText, GridRecordsCarryTheSkipColumn)
{
    struct Case {
        std::vector<TClipField> fields;
        bool emptyNumbers;
        std::string option;
        std::string text;
    };
    // Line breaks inside a text are removed, an empty text becomes a space, and with emptyNumbers
    // a number becomes a space too. The last column is the first character of the option text, or
    // "0" when the option is empty.
    const std::vector<Case> cases = {
        {{{"甲\r\n乙", false}, {"", false}, {"12", true}}, false, "1  ", "甲乙\t \t12\t1\r\n"},
        {{{"甲", false}, {"12", true}}, true, "", "甲\t \t0\r\n"},
        {{{"x", false}}, false, "01", "x\t0\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(GridRecordClipText(c.fields, c.emptyNumbers, c.option), c.text);
}

// A report of four rows: numbers in the first two columns and text in the third; the third row holds a
// code-input text in the second column; every number starts as 9 and every text as "old".
struct TGrid {
    TGrid()
    {
        report = sample::NewReport(task, "G", api::rkBasic, 4, 3);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                // Column 2, and the cell at row 2, column 1, hold texts; every other cell is a
                // number with no decimals.
                const bool text = c == 2 || (r == 2 && c == 1);
                sample::Data(*report, r, c, text ? api::dtC : api::dtN, text ? 30 : 10, 0);
            }
        Cell(2, 1).SetCodeInput(true);  // without a code dictionary any code is taken
        task.CodeDictionary.reset();
        report->IndexCells();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) Cell(r, c).SetValue(Cell(r, c).IsNumeric() ? "9" : "old");
    }
    api::TDataCell& Cell(int r, int c) const { return *report->GetCell(r, c)->MainCell()->GetDataCell(); }
    // Numbers compared as numbers, so that the stored form does not matter.
    std::vector<std::string> Values() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < 4; ++r) {
            std::string row;
            for (int c = 0; c < 3; ++c) {
                api::TDataCell& cell = Cell(r, c);
                const std::string value = cell.GetValue();
                // A numeric value that does not parse shows as -1, and an empty number shows as an
                // empty string.
                row += (c ? "|" : "") + (cell.IsNumeric() && !value.empty()
                                             ? lib::FormatNumberPlain(0, lib::StrToDoubleDef(value, -1))
                                             : value);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The report is built on this task, which the grid owns.
    api::TTask task;
    std::unique_ptr<api::TcalcRpf> report;
};

class PasteReport : public ::testing::Test {
protected:
    App app;
};

TEST_F(PasteReport, TextsSpreadOverTheCellsFromTheSelection)
{
    struct Case {
        const char* name;
        std::string text;
        // at gives the column first and then the row.
        api::TCellRange at;  // col, row
        int hiddenRow;       // -1: none
        std::vector<std::string> values;
    };
    const std::string untouched = "9|9|old";
    const std::vector<Case> cases = {
        {"two rows", "1\t2\tabc\r\n3\t4\tdef\r\n", {0, 0, 1, 1}, -1, {"1|2|abc", "3|4|def", "9|old|old", untouched}},
        {"line feeds", "1\t2\n3\t4\n", {0, 0, 1, 1}, -1, {"1|2|old", "3|4|old", "9|old|old", untouched}},
        {"two-line text", "\"a\nb\"\r\n", {2, 0, 1, 1}, -1, {"9|9|a\r\nb", untouched, "9|old|old", untouched}},
        {"invalid piece", "x\t5\r\n", {0, 0, 1, 1}, -1, {"9|5|old", untouched, "9|old|old", untouched}},
        {"hidden row", "1\r\n2\r\n3\r\n", {0, 0, 1, 1}, 1, {"1|9|old", untouched, "2|old|old", "3|9|old"}},
        {"numbers trimmed", " 7 \t 8\r\n", {0, 3, 1, 1}, -1, {untouched, untouched, "9|old|old", "7|8|old"}},
        {"code and name", "01(北京)\r\n", {1, 2, 1, 1}, -1, {untouched, untouched, "9|01|old", untouched}},
        {"empty text", "\"\"\t\"\"\r\n", {1, 0, 1, 1}, -1, {"9||", untouched, "9|old|old", untouched}},
        {"short line", "5\r\n", {0, 0, 1, 1}, -1, {"5|9|old", untouched, "9|old|old", untouched}},
        {"past the grid", "1\t2\t3\t4\r\n", {1, 3, 1, 1}, -1, {untouched, untouched, "9|old|old", "9|1|2"}},
    };
    for (const Case& c : cases) {
        // Each case pastes into a fresh grid, so no case sees the values of the one before.
        TGrid fresh;
        if (c.hiddenRow >= 0) fresh.report->RowHeights[static_cast<std::size_t>(c.hiddenRow)] = 3;
        const auto written = PasteIntoReport(*fresh.report, c.at, c.text);
        EXPECT_EQ(fresh.Values(), c.values) << c.name;
        // Every cell the paste reports as written must have a data cell.
        for (api::TMainCell* main : written) EXPECT_TRUE(main->GetDataCell()) << c.name;
    }
}

TEST_F(PasteReport, ACopiedRangePastesBackUnchanged)
{
    TGrid grid;
    api::TReport* report = grid.report.get();
    auto Cell = [&grid](int r, int c) -> api::TDataCell& { return grid.Cell(r, c); };
    auto Values = [&grid] { return grid.Values(); };
    Cell(0, 2).SetValue("第一行\r\n第二行");
    Cell(1, 2).SetValue("");
    Cell(1, 0).SetValue("123");
    // The range starts at column 0, row 0 and covers 2 rows by 3 columns. Its text ends in CRLF,
    // and the two-line text appears quoted with a single LF.
    const std::string text = RangeClipText(*report, {0, 0, 2, 3});
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text.find("\"第一行\n第二行\""), std::string::npos);
    const std::vector<std::string> before = Values();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) Cell(r, c).SetValue(Cell(r, c).IsNumeric() ? "1" : "x");
    PasteIntoReport(*report, {0, 0, 1, 1}, text);
    EXPECT_EQ(Values(), before);
    // One cell alone: its text without a line break.
    EXPECT_EQ(RangeClipText(*report, {2, 1, 1, 1}), "\"\"");
}

TEST_F(PasteReport, EmbeddedDocumentsAreNeitherCopiedNorClearedUnasked)
{
    TGrid grid;
    api::TReport* report = grid.report.get();
    auto Cell = [&grid](int r, int c) -> api::TDataCell& { return grid.Cell(r, c); };
    auto Values = [&grid] { return grid.Values(); };
    api::TDataCell& ole = Cell(3, 2);
    ole.DataType = api::dtX;
    ole.OleObject = std::make_unique<api::TRpOleContainer>(&ole);
    ui::TOleContainer site;
    site.SetObject("chart.bmp", "BM picture");
    std::string stream;
    site.SaveToStream(stream);
    ole.OleObject->SetObjectStream(stream);
    // RangeClipText must throw on a range that holds the embedded document, with the
    // kOleNoClipboard message.
    try {
        RangeClipText(*report, {0, 3, 1, 3});
        ADD_FAILURE() << "an OLE cell was copied";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), kOleNoClipboard);
    }
    // Without the flag, the two number cells of row 3 are cleared to empty and the embedded
    // document stays.
    const auto cleared = ClearReportRange(*report, {0, 3, 1, 3}, false);
    EXPECT_EQ(cleared.size(), 2u);
    EXPECT_FALSE(ole.OleObject->IsEmpty());
    EXPECT_EQ(Values()[3], "||" + ole.GetValue());
    // With the flag set, clearing that cell empties the embedded document.
    ClearReportRange(*report, {2, 3, 1, 1}, true);
    EXPECT_TRUE(ole.OleObject->IsEmpty());
}

}  // namespace
}  // namespace qs::workbook
