// The helpers of generated sheets: file names and type codes, the reset of generated cells, inserting rows
// and columns beside merged areas, the print layout, and turning a sheet back into its floating template.
#include "analysis/SheetHelpers.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "analysis/FilterOption.h"
#include "analysis/Objects.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Layout.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

TEST(SheetNames, FileNamesAndTypeCodes)
{
    // MakeValidFileName turns each of the characters shown here (slash, space, backslash, colon,
    // star, question mark, bar, quote, angle brackets) into one underscore, so eight unwanted
    // characters give eight underscores and the length is kept.
    EXPECT_EQ(MakeValidFileName("a/b c"), "a_b_c");
    EXPECT_EQ(MakeValidFileName("\\:*?|\"<>"), "________");
    EXPECT_FALSE(IsCleanFileName("a/b c"));
    EXPECT_TRUE(IsCleanFileName("a_b_c"));
    struct Case {
        const char* name;
        int code;
    };
    // The names are matched with their exact spelling and case: "RpType_View" gives 8 while
    // "rptype_view" falls through to 0 like any unknown name; note the mixed "RPType_" and
    // "RpType_" prefixes.
    const Case cases[] = {{"basic", 0},
                          {"planar", 1},
                          {"RPType_FormatCal", 2},
                          {"RPType_Cal", 3},
                          {"xxb", 4},
                          {"RpType_QueryList", 5},
                          {"RpType_HoriList", 6},
                          {"RpType_FloatFormatCal", 7},
                          {"RpType_View", 8},
                          {"rptype_view", 0},
                          {"other", 0}};
    for (const Case& c : cases) EXPECT_EQ(ReportTypeCode(c.name), c.code) << c.name;
    EXPECT_EQ(ClsidPlusOne("Quillstack.Publish"), "");
}

TEST(SheetCorner, LinesAndLabelsFromTheOptionText)
{
    // Lists that held something are replaced; a position beyond 16 bits keeps its low word.
    std::vector<lib::TCellLine> lines(3);
    std::vector<lib::TBiasLabelInfo> labels(4);
    // The option text holds semicolon-separated key=value pairs; BiasCnt and LabelCnt set how many
    // entries each list ends with, replacing the three lines and four labels it held before.
    ReadBiasLabelInfo(
        "BiasCnt=2;Bias0=4660;Bias1=70000;LabelCnt=2;Label0HorzRate=0.25;Label0VertRate=0.75;"
        "Label1HorzRate=x;",
        lines, labels);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Scrip, 4660);
    // 70000 is 0x11170, so its low word is 0x1170, that is 4464.
    EXPECT_EQ(lines[1].Scrip, 70000 & 0xFFFF);
    for (const lib::TCellLine& line : lines) {
        EXPECT_EQ(line.Line.Color, 0);
        EXPECT_EQ(line.Line.Width, 1);
        EXPECT_EQ(line.Line.Style, lib::psSolid);
    }
    ASSERT_EQ(labels.size(), 2u);
    // A rate that is not a number, like Label1HorzRate=x, reads as 0, and so does the missing
    // Label1VertRate.
    EXPECT_EQ(labels[0], (lib::TBiasLabelInfo{"", 0.25, 0.75}));
    EXPECT_EQ(labels[1], (lib::TBiasLabelInfo{"", 0, 0}));  // not a number, and absent
    // Empty text carries no counts, so both lists end empty.
    ReadBiasLabelInfo("", lines, labels);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(labels.empty());
}

class SheetHelpers : public test::Showcase {
protected:
    // The report is built by the sample builder and handed to the task; the returned reference
    // points into the object the task now owns.
    api::TReport& AddSheet(const std::string& name, int kind, int rows, int cols)
    {
        auto owned = sample::NewReport(task, name, kind, rows, cols);
        api::TReport& sheet = *owned;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        return sheet;
    }
    static api::TMainCell& Main(api::TReport& r, int row, int col)
    {
        return *r.GetCell(row, col)->MainCell();
    }
};

// The calculation order "calc list || evaluation sequence": each helper adds to its own side once.
TEST(CalcOrder, NamesJoinTheirSideOnce)
{
    struct Case {
        const char* order;
        const char* name;
        const char* calcList;
        const char* sequence;
    };
    // The calc list is the side before "||" and the sequence the side after it. The calc list
    // appends the name, the sequence puts it first, and each name is followed by a space. A name
    // already on that side, in either case ("a2" for "A2"), is not added again. The calc list adds
    // no "||" where there was none, but the sequence side creates one.
    const Case cases[] = {
        {"", "A2", "A2 ", "||A2 "},
        {"||", "A2", "A2 ||", "||A2 "},
        {"B1 ||C3 ", "A2", "B1 A2 ||C3 ", "B1 ||A2 C3 "},
        {"a2 ||", "A2", "a2 ||", "a2 ||A2 "},
        {"||a2 ", "A2", "A2 ||a2 ", "||a2 "},
        {"B1 ", "A2", "B1 A2 ", "B1 ||A2 "},
    };
    for (const Case& c : cases) {
        std::string calc = c.order;
        AddToCalcCellList(calc, c.name);
        EXPECT_EQ(calc, c.calcList) << "calc list of \"" << c.order << "\"";
        std::string sequence = c.order;
        PutInFrontOfSequence(sequence, c.name);
        EXPECT_EQ(sequence, c.sequence) << "sequence of \"" << c.order << "\"";
        // Even where the sequence holds only "a2", the lookup for "A2" finds it, so the position
        // search ignores case as well.
        EXPECT_GE(EvalSequencePosition(sequence, c.name), 0);
    }
}

TEST_F(SheetHelpers, GeneratedCellsAreResetByType)
{
    api::TReport& sheet = AddSheet("G", api::rkFormatCal, 2, 4);
    struct Case {
        std::uint8_t type;
        int width, decimals;
        std::uint8_t flags;
    };
    // Width, decimals and flags after the reset, by data type: logical 7/0/15, numeric 12/2/14,
    // integer 7/0/14, character 20/0/13.
    const Case cases[] = {
        {api::dtL, 7, 0, 15}, {api::dtN, 12, 2, 14}, {api::dtI, 7, 0, 14}, {api::dtC, 20, 0, 13}};
    for (const Case& c : cases) {
        api::TDataCell& data = sample::Data(sheet, 0, 0, c.type, 7, 3);
        data.Prefix = "p";
        data.DetailName = "d";
        data.SetCodeInput(true);
        // Flags start at 1; the numeric result 14 lacks bit 0, so the reset overwrites the flags
        // rather than adding to them.
        Main(sheet, 0, 0).Flags = 1;
        ResetRpfCell(*sheet.GetCell(0, 0), "head", false);
        EXPECT_EQ(data.Width, c.width) << int(c.type);
        EXPECT_EQ(data.Decimals, c.decimals) << int(c.type);
        EXPECT_EQ(Main(sheet, 0, 0).Flags, c.flags) << int(c.type);
        EXPECT_EQ(data.Prefix, "");
        EXPECT_EQ(data.DetailName, "");
        EXPECT_EQ(data.IsCodeInput(), c.type != api::dtC) << int(c.type);
        EXPECT_EQ(Main(sheet, 0, 0).Font.Size, 11);
    }
    // On a text cell the reset puts the given heading in place of the old text.
    sample::Text(sheet, 1, 0, "old");
    ResetRpfCell(*sheet.GetCell(1, 0), "head", false);
    EXPECT_EQ(Main(sheet, 1, 0).Text, "head");
    // MakeFixedCell turns a data cell into a fixed text cell with the caption and wrapping on.
    MakeFixedCell(*sheet.GetCell(0, 1), "caption");
    EXPECT_TRUE(Main(sheet, 0, 1).IsFixCell());
    EXPECT_EQ(Main(sheet, 0, 1).Text, "caption");
    EXPECT_TRUE(Main(sheet, 0, 1).GetLayout().Wrap);
    MakeFixedCell(*sheet.GetCell(0, 1), "again");  // a text cell keeps its text
    EXPECT_EQ(Main(sheet, 0, 1).Text, "caption");
}

TEST_F(SheetHelpers, InsertedRowsJoinOrStartAreas)
{
    // Column A rows 2 and 3 (1-based) are one merged area.
    api::TReport& sheet = AddSheet("M", api::rkFormatCal, 4, 2);
    for (int r = 0; r < 4; ++r) sample::Data(sheet, r, 1, api::dtN, 9, 1);
    sample::Text(sheet, 1, 0, "merged");
    // The range is column, row, row count, column count: column A, rows 1 and 2 (0-based).
    sheet.MergeArea({0, 1, 2, 1});
    sheet.IndexCells();
    // Taken before inserting, so the new data cell's id can be checked as the next one.
    const int ids = sheet.MaxCellUniqueId;

    // Row 2 lies inside the area (rows 1 and 2), so afterwards the area spans rows 1 to 3.
    InsertRpfRow(sheet, 2);  // inside the area: the new cell joins it
    sheet.IndexCells();
    ASSERT_EQ(sheet.RowCount, 5);
    EXPECT_EQ(sheet.GetCell(3, 0)->AreaMain(), sheet.GetCell(1, 0)->MainCell());
    EXPECT_EQ(sheet.GetCell(2, 0)->AreaMain(), sheet.GetCell(1, 0)->MainCell());
    // Its neighbour in column B starts an area of its own with the format of the row pushed down.
    api::TDataCell* inserted = Main(sheet, 2, 1).GetDataCell();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->Width, 9);
    EXPECT_EQ(inserted->id, ids + 1);
    // Cells below the insertion carry their new row index, 3 moving to 4.
    EXPECT_EQ(sheet.GetCell(4, 1)->Row, 4);

    // Row 1 is the area's top row, so the new row holds its own one-row area with the text
    // "merged", and the old area moves down to rows 2 to 4.
    InsertRpfRow(sheet, 1);  // at the top of the area: a one-row area with the area's format
    sheet.IndexCells();
    EXPECT_TRUE(sheet.GetCell(1, 0)->IsMaincell());
    EXPECT_EQ(Main(sheet, 1, 0).Text, "merged");
    EXPECT_EQ(sheet.GetCell(4, 0)->AreaMain(), sheet.GetCell(2, 0)->MainCell());

    // The new column B copies the width 9 data cell of the column pushed right, and the cells to
    // its right are renumbered.
    InsertRpfCol(sheet, 1);
    sheet.IndexCells();
    ASSERT_EQ(sheet.ColCount, 3);
    EXPECT_EQ(Main(sheet, 0, 1).GetDataCell()->Width, 9);
    EXPECT_EQ(sheet.GetCell(0, 2)->Col, 2);
}

TEST_F(SheetHelpers, PrintLayoutByKindOfSheet)
{
    api::TReport& hori = AddSheet("H", api::rkHoriList, 3, 6);
    hori.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(hori.Kind, hori);
    dynamic_cast<THoriList&>(*hori.AnalyseObj).BlockStartCol = 2;
    // For a horizontal list, the fixed columns come from the analysis object's block start column,
    // here 2; no rows are fixed, and a sheet with 6 columns against 3 rows is printed landscape.
    SetPrintLayout(hori);
    EXPECT_EQ(hori.PrintOption.FixColCount, 2);
    EXPECT_EQ(hori.PrintOption.FixRowCount, 0);
    EXPECT_EQ(hori.PrintOption.MultiPage, 1);
    EXPECT_EQ(hori.PrintOption.Orient, 1);  // wider than high

    api::TReport& tall = AddSheet("T", api::rkFormatCal, 40, 2);
    // For this 40 x 2 sheet, the fixed column and row counts equal the sheet's own counts, and
    // taller than wide gives portrait.
    SetPrintLayout(tall);
    EXPECT_EQ(tall.PrintOption.FixColCount, 2);
    EXPECT_EQ(tall.PrintOption.FixRowCount, 40);
    EXPECT_EQ(tall.PrintOption.Orient, 0);
}

TEST_F(SheetHelpers, ASheetTurnsBackIntoItsTemplateKeepingItsFilter)
{
    api::TReport& sheet = AddSheet("FL", api::rkFormatCal, 2, 2);
    sample::Text(sheet, 0, 0, "template");
    sheet.IndexCells();
    sheet.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet.Kind, sheet);
    // Without a saved floating copy, the restore returns false and leaves the sheet alone.
    EXPECT_FALSE(RestoreFloatReport(sheet));  // no copy

    // The copy's folder need not exist in the fresh task folder, so it is created before saving.
    std::filesystem::create_directories(std::filesystem::path(FloatCopyFileName(sheet)).parent_path());
    sheet.SaveToFile(FloatCopyFileName(sheet));
    ASSERT_TRUE(HasFloatCopy(sheet));
    sample::Text(sheet, 0, 0, "expanded");
    FilterOf(*sheet.AnalyseObj)->Filter.Zz = "B1>0";
    // The restore reloads the template text but keeps the name and the filter set on the analysis
    // object just before. It also writes the report file and marks the definition changed.
    ASSERT_TRUE(RestoreFloatReport(sheet));
    EXPECT_EQ(Main(sheet, 0, 0).Text, "template");
    EXPECT_EQ(sheet.Name, "FL");
    ASSERT_TRUE(sheet.GetAnalyseObj());
    EXPECT_EQ(FilterOf(*sheet.GetAnalyseObj())->Filter.Zz, "B1>0");
    EXPECT_TRUE(std::filesystem::exists(sheet.GetFileName()));
    EXPECT_EQ(sheet.DefinitionChanged, 1);

    // A damaged copy is refused before the sheet changes.
    std::filesystem::resize_file(FloatCopyFileName(sheet), 10);
    sample::Text(sheet, 0, 0, "kept");
    EXPECT_THROW(RestoreFloatReport(sheet), std::exception);
    EXPECT_EQ(Main(sheet, 0, 0).Text, "kept");
}

TEST_F(SheetHelpers, PeriodsSharingTheCurrentMonth)
{
    task.BbqList = {"202301--", "202302--", "202401--", "202402--", "202412--"};
    task.CurrentBbq = "202402--";
    struct Case {
        std::uint8_t type;
        std::vector<std::string> expected;
    };
    // Appended behind what the list held.
    const Case cases[] = {{1, {"kept", "202302--", "202402--"}}, {0, {"kept"}}};
    // Type 1 adds the periods whose month equals the current one (02): 202302 and 202402,
    // including the current period, but not 202401 or 202412. Type 0 adds nothing.
    for (const Case& c : cases) {
        task.BbqType = c.type;
        std::vector<std::string> list{"kept"};
        SamePeriods(task, list);
        EXPECT_EQ(list, c.expected) << int{c.type};
    }
}

// A task book in which every report has an open sheet that counts how often it forgot its changes.
class ForgettingBook : public api::ITaskBook, public api::TAbsentWorkbookSeam {
public:
    // ForgetChanges only counts calls; every other sheet operation does nothing.
    class Sheet : public api::IRpSheet {
    public:
        api::TReport* Report() const override { return Shown; }
        void InvalidateCell(api::TMainCell&) override {}
        void RefreshData(int) override {}
        void Repaint(bool) override {}
        void ForgetChanges() override { ++Forgotten; }
        api::TReport* Shown = nullptr;
        int Forgotten = 0;
    };
    // map operator[] creates a sheet on first lookup, so each report asked for gets one, kept
    // under its address; the bool is ignored.
    api::IRpSheet* FindSheet(api::TReport& report, bool) override
    {
        Sheet& sheet = Sheets[&report];
        sheet.Shown = &report;
        return &sheet;
    }
    api::IRpSheet* GetActiveSheet() override { return nullptr; }
    void RepaintActiveSheet() override {}
    api::ITaskBook* GetTaskBook() override { return this; }
    std::map<api::TReport*, Sheet> Sheets;
};

TEST_F(SheetHelpers, ClearingTheModifiedMarksAlsoClearsThoseOfOpenTables)
{
    // InstallSeam returns the installed seam as its interface, so it is cast back to reach the
    // sheets it records.
    auto& book =
        static_cast<ForgettingBook&>(InstallSeam<api::IWorkbookSeam>(app, std::make_unique<ForgettingBook>()));
    api::TReport& planar = AddPlanar("PL", false);
    api::TReport& fixed = AddSheet("JB", api::rkBasic, 2, 2);
    api::TReport& list = AddSheet("QL", api::rkQueryList, 2, 2);
    // The null entry checks that SetReportsModified skips empty slots.
    const std::vector<api::TReport*> reports{&planar, &fixed, nullptr, &list};
    SetReportsModified(true, reports);
    for (api::TReport* r : {&planar, &fixed, &list}) EXPECT_EQ(r->Modified, 1) << r->Name;
    EXPECT_EQ(book.Sheets[&planar].Forgotten, 0);
    // Clearing the marks makes the planar report's open sheet forget its changes once, while the
    // basic and query list sheets are not asked; setting the marks forgot nothing.
    SetReportsModified(false, reports);
    for (api::TReport* r : {&planar, &fixed, &list}) EXPECT_EQ(r->Modified, 0) << r->Name;
    EXPECT_EQ(book.Sheets[&planar].Forgotten, 1);
    EXPECT_EQ(book.Sheets[&fixed].Forgotten, 0);
    EXPECT_EQ(book.Sheets[&list].Forgotten, 0);
}

}  // namespace
}  // namespace qs::analysis
