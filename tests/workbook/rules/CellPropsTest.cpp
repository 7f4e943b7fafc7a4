// The attribute keys of cells as tables: which rows each kind of cell gets, every editable key stored
// into a real report cell and read back after the report went through its stream, the decimals check,
// the dependent rows, the code groups offered, and the multi-cell differences and writes.
#include "workbook/rules/CellProps.h"

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

using Keys = std::vector<std::string>;

// Collects each row's Name in order, so a whole row list can be compared as one key sequence.
Keys KeysOf(const TCellPropRows& rows)
{
    Keys keys;
    for (const TCellPropRow& row : rows) keys.push_back(row.Name);
    return keys;
}

// Linear search by Name. It returns a pointer into rows, valid only while that vector lives, or
// null if the key is missing, which is why callers assert before dereferencing.
const TCellPropRow* Find(const TCellPropRows& rows, const std::string& key)
{
    for (const TCellPropRow& row : rows)
        if (row.Name == key) return &row;
    return nullptr;
}

// Columns of the basic report "BB1": one data cell of each kind, then a blank and a captioned text cell.
enum Col { cI, cN, cL, cC, cD, cM, cX, cBlank, cText, cCount };

// Fixture: a task in a temporary folder with a code dictionary, the info report XXB, the basic
// report BB1 with two rows and cCount columns, and the planar report MX that a blank cell may
// link.
class CellPropsTest : public ::testing::Test {
protected:
    CellPropsTest()
    {
        task.FileName = dir.Str() + "TASK.PRJ";
        // Names the report built below as the task's XXB, which gives its string cell the extra
        // CanSetZB row.
        task.XxbName = "XXB";
        if (!task.CodeDictionary) task.CodeDictionary = std::make_unique<api::TCodeDictionary>();
        // Code groups of code lengths 4, 6 and 8.
        dir.WriteFile("A4.COD", "2\t2\r\n01\tx\r\n");
        // Written in the order A4, C8, B6, yet GetCodeGroupsForLength lists A4,B6,C8, so the
        // result does not follow the order of creation.
        dir.WriteFile("C8.COD", "2\t2\t2\t2\r\n01\tx\r\n");
        dir.WriteFile("B6.COD", "2\t2\t2\r\n01\tx\r\n");
        // Must come after the writes, since it reads the .COD files found in the folder.
        task.CodeDictionary->LoadFromFolder(dir.Str());

        // One string cell of length 20, the case "xxb string" below.
        auto xxb = sample::NewReport(task, "XXB", api::rkBasic, 1, 1);
        sample::Data(*xxb, 0, 0, api::dtC, 20);
        Add(std::move(xxb));

        auto bb = sample::NewReport(task, "BB1", api::rkBasic, 2, cCount);
        const std::uint8_t types[] = {api::dtI, api::dtN, api::dtL, api::dtC, api::dtD, api::dtM, api::dtX};
        // Row 0 holds one data cell per type, in enum order; the string cell has length 6, so only
        // the groups of length 4 and 6 fit it, and the others have length 10 with 2 decimals.
        for (int col = cI; col <= cX; ++col) sample::Data(*bb, 0, col, types[col], col == cC ? 6 : 10, 2);
        api::TDataCell& ole = *bb->GetCell(0, cX)->MainCell()->GetDataCell();
        ole.OleObject = std::make_unique<api::TRpOleContainer>(&ole);  // as the stream makes it
        sample::Text(*bb, 0, cBlank, "");
        sample::Text(*bb, 0, cText, "标题");
        // Row 1 is uniform, numeric, length 12 with 2 decimals, so the multi-cell tests start from
        // equal cells.
        for (int col = 0; col < cCount; ++col) sample::Data(*bb, 1, col, api::dtN, 12, 2);
        // A header cell whose rows are only DisplayCondition and four layout keys.
        api::THeadCell& head = bb->AddHeadCell("H1");
        head.MainCell()->Kind = api::mkText;
        head.MainCell()->Text = "表头";
        Add(std::move(bb));

        // The variable-length report a blank cell may link: a data row between a title and a total row.
        auto mx = sample::NewReport(task, "MX", api::rkPlanar, 3, 1);
        // The alias appears in the link choices as "MX 明细".
        mx->Alias = "明细";
        mx->D2KeyCells = "A2";
        sample::Text(*mx, 0, 0, "名称");
        sample::Data(*mx, 1, 0, api::dtC, 20);
        sample::Text(*mx, 2, 0, "合计");
        Add(std::move(mx));
    }

    api::TReport& Add(std::unique_ptr<api::TcalcRpf> report)
    {
        // The reference is taken before the unique_ptr moves into the task, which holds the report
        // afterwards.
        report->IndexCells();
        api::TReport& added = *report;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(report)));
        return added;
    }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    // Column first, with the row defaulting to 0: the reverse of GetCell(row, col).
    api::TCell& Cell(int col, int row = 0) { return *Report("BB1").GetCell(row, col); }
    api::THeadCell& Head() { return *Report("BB1").FindHeadCell("H1"); }

    // The report "BB1" written to its stream and read back into a new report of the task.
    std::unique_ptr<api::TcalcRpf> Reloaded()
    {
        lib::TMemoryStream stream;
        Report("BB1").SaveToStream(stream);
        // Rewound before loading; otherwise the load would start at the end of what was written.
        stream.SetPosition(0);
        // The copy belongs to the task but is never added to it, so Report("BB1") still finds the
        // original.
        auto back = std::make_unique<api::TcalcRpf>(&task);
        back->LoadFromStream(stream);
        return back;
    }

    test::TempDir dir;
    App app;
    api::TTask task;
};

// The rows that close every data and text cell's list; a header gets only the first four, after
// DisplayCondition.
const Keys kLayout = {"Font",       "HorzAlign", "VertAlign", "Ishorz", "ReturnorFillfont",
                      "PrintColor", "Borders"};

Keys Join(Keys head, const Keys& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(CellPropsTest, EachKindOfCellGetsItsRowsInOrder)
{
    // The expected lists are concatenations in display order: Dec follows base only for floats,
    // number rows belong to integer and float, and code rows only to string cells.
    const Keys base = {"FieldName", "DetailName", "DefaultValue", "FDataKind", "Len"};
    const Keys number = {"dataRange",  "AllowNull",           "autoGetPre", "Separate",
                         "NeedAdjust", "NeedAdjust.SWOption", "AutoSum"};
    const Keys tail = {"Prefix", "Suffix", "CalcConditionzzexp", "Note"};
    const Keys flags = {"AllowNull", "autoGetPre"};
    const Keys codes = {"IsMultiSel",
                        "IsMultiSel.ItemList",
                        "IsMultiSel.Allowkey",
                        "iscodeinput",
                        "iscodeinput.CodeGroup",
                        "iscodeinput.CodeStrNo",
                        "iscodeinput.CodeDisplayfmt",
                        "iscodeinput.LeafNodeOnly",
                        "iscodeinput.LastSelected"};
    const Keys link = {"LinkedPlanar", "LinkedPlanar.PrintRowcount", "LinkedPlanar._NeedHj",
                       "LinkedPlanar._SortByKeyCell"};
    struct Case {
        const char* what;
        api::TCell* cell;
        Keys keys;
    };
    const std::vector<Case> cases = {
        {"integer", &Cell(cI), Join(Join(Join(base, number), tail), kLayout)},
        {"float", &Cell(cN), Join(Join(Join(Join(base, {"Dec"}), number), tail), kLayout)},
        {"logical", &Cell(cL), Join(Join(Join(Join(base, flags), {"LogicDisplayFmt"}), tail), kLayout)},
        {"string", &Cell(cC), Join(Join(Join(Join(base, flags), tail), codes), kLayout)},
        {"date", &Cell(cD), Join(Join(Join(Join(base, flags), {"DateDisplayFmt"}), tail), kLayout)},
        {"memo", &Cell(cM), Join(Join(Join(base, flags), tail), kLayout)},
        {"ole", &Cell(cX), Join(Join(Join(Join(base, flags), tail), {"OLEdispFormat"}), kLayout)},
        {"blank text", &Cell(cBlank), Join(link, kLayout)},
        {"captioned text", &Cell(cText), kLayout},
        {"header", &Head(), {"DisplayCondition", "Font", "HorzAlign", "VertAlign", "Ishorz"}},
        {"xxb string", Report("XXB").GetCell(0, 0),
         Join(Join(Join(Join(Join(base, flags), tail), {"CanSetZB"}), codes), kLayout)},
    };
    // Compares the whole ordered list, so a missing, extra or misplaced row fails.
    for (const Case& c : cases) EXPECT_EQ(KeysOf(BuildCellPropertyRows(*c.cell)), c.keys) << c.what;
}

TEST_F(CellPropsTest, ShownValuesListsAndReadOnlyRows)
{
    const TCellPropRows rows = BuildCellPropertyRows(Cell(cN));
    struct Case {
        const char* key;
        std::string value;
        bool readOnly;
    };
    // Values are the shown texts; by default FDataKind, Len and Dec are read-only.
    const std::vector<Case> cases = {
        {"FDataKind", "浮点型", true},
        {"Len", "10", true},
        {"Dec", "2", true},
        {"AllowNull", "是", false},
        {"NeedAdjust.SWOption", "自动设置", false},
        {"PrintColor", "FFFFFF", false},
        {"Font", "宋体  12", false},
        {"HorzAlign", "居中", false},
        {"Ishorz", "横排", false},
        {"ReturnorFillfont", "缩放字体", false},
    };
    for (const Case& c : cases) {
        const TCellPropRow* row = Find(rows, c.key);
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(row->Value, c.value) << c.key;
        EXPECT_EQ(row->ReadOnly, c.readOnly) << c.key;
    }
    // The data kind row offers 8 choices.
    EXPECT_EQ(SplitPropList(Find(rows, "FDataKind")->List).size(), 8u);

    // The logical formats are quoted pairs; the value shows the pair without quotes.
    Report("BB1").GetCell(0, cL)->MainCell()->GetDataCell()->LogicFormat = 3;
    const TCellPropRows logicRows = BuildCellPropertyRows(Cell(cL));
    const TCellPropRow* logic = Find(logicRows, "LogicDisplayFmt");
    // LogicFormat 3 shows as "√,×", the quotes taken off, out of 5 offered pairs.
    EXPECT_EQ(logic->Value, "√,×");
    EXPECT_EQ(SplitPropList(logic->List).size(), 5u);

    // Decimals may be edited where numbers are kept as doubles, or in analysis reports.
    task.DbVersion = 2;
    EXPECT_FALSE(Find(BuildCellPropertyRows(Cell(cN)), "Dec")->ReadOnly);
    task.DbVersion = 1;
    Report("BB1").Kind = api::rkFormatCal;
    EXPECT_FALSE(Find(BuildCellPropertyRows(Cell(cN)), "Dec")->ReadOnly);
}

TEST_F(CellPropsTest, CodeGroupsOfAStringCellFitItsLength)
{
    // Length 6 fits A4 and B6, length 3 fits no group and gives an empty string, and length 8 fits
    // all three.
    EXPECT_EQ(GetCodeGroupsForLength(task, 6), "A4,B6");
    EXPECT_EQ(GetCodeGroupsForLength(task, 3), "");
    EXPECT_EQ(GetCodeGroupsForLength(task, 8), "A4,B6,C8");
    EXPECT_EQ(Find(BuildCellPropertyRows(Cell(cC)), "iscodeinput.CodeGroup")->List, "A4,B6");
    EXPECT_EQ(Find(BuildCellPropertyRows(Cell(cBlank)), "LinkedPlanar")->List, "MX 明细");
}

TEST_F(CellPropsTest, EveryEditableKeyIsStoredAndReadBackThroughTheReportStream)
{
    struct Case {
        int col;
        const char* key;
        std::string value;
    };
    const std::vector<Case> cases = {
        {cN, "DetailName", "销售额"},
        {cN, "Dec", "3"},
        {cN, "dataRange", "@>=0"},
        {cN, "AllowNull", "否"},
        {cN, "autoGetPre", "否"},
        {cN, "Separate", "是"},
        {cN, "NeedAdjust", "否"},
        {cN, "NeedAdjust.SWOption", "参加"},
        {cN, "AutoSum", "是"},
        {cN, "Prefix", "￥"},
        {cN, "Suffix", "元"},
        {cL, "LogicDisplayFmt", "真,假"},
        {cD, "DateDisplayFmt", "YYYY-MM-DD"},
        {cC, "IsMultiSel", "是"},
        {cC, "IsMultiSel.Allowkey", "是"},
        {cC, "iscodeinput", "是"},
        {cC, "iscodeinput.CodeGroup", "B6"},
        {cC, "iscodeinput.CodeStrNo", "2"},
        {cC, "iscodeinput.CodeDisplayfmt", "文字(代码)"},
        {cC, "iscodeinput.LeafNodeOnly", "是"},
        {cC, "iscodeinput.LastSelected", "是"},
        {cX, "OLEdispFormat", "按表元大小缩放"},
        {cBlank, "LinkedPlanar", "MX 明细"},
        {cBlank, "LinkedPlanar.PrintRowcount", "12"},
        {cBlank, "LinkedPlanar._NeedHj", "否"},
        {cBlank, "LinkedPlanar._SortByKeyCell", "是"},
        {cN, "HorzAlign", "右对齐"},
        {cN, "VertAlign", "下对齐"},
        {cN, "Ishorz", "竖排"},
        {cN, "ReturnorFillfont", "自动换行"},
        {cN, "PrintColor", "FF"},
        {cText, "HorzAlign", "左对齐"},
    };
    // The link's flags tell only once the link names its report.
    ApplyCellProperty(Cell(cBlank), *Find(BuildCellPropertyRows(Cell(cBlank)), "LinkedPlanar"), "MX 明细");
    // Each value must differ from the current one so that the write is visible; LinkedPlanar was
    // just set above and is exempt.
    for (const Case& c : cases) {
        const TCellPropRows before = BuildCellPropertyRows(Cell(c.col));
        const TCellPropRow* row = Find(before, c.key);
        ASSERT_NE(row, nullptr) << c.key;
        if (std::string(c.key) != "LinkedPlanar") {
            EXPECT_NE(row->Value, c.value) << c.key << " changes nothing";
        }
        // Writes the text through the row's key into the cell; the next line reads it back from
        // fresh rows.
        ApplyCellProperty(Cell(c.col), *row, c.value);
        EXPECT_EQ(Find(BuildCellPropertyRows(Cell(c.col)), c.key)->Value, c.value) << c.key;
    }
    for (int col : {cN, cText}) {
        api::TMainCell& main = *Cell(col).LinkedMaincell();
        // Syncs Flags with the layout of the two cells that got layout edits before the report is
        // saved.
        main.Flags = main.GetLayout().GetFlags();
    }
    // The second pass reads every case from the reloaded copy rather than from the edited cells.
    const std::unique_ptr<api::TcalcRpf> back = Reloaded();
    for (const Case& c : cases) {
        if (std::string(c.key) == "iscodeinput.LastSelected")
            continue;  // the report stream keeps no such flag
        const TCellPropRows rows = BuildCellPropertyRows(*back->GetCell(0, c.col));
        const TCellPropRow* row = Find(rows, c.key);
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_EQ(row->Value, c.value) << c.key << " after the stream";
    }
    // A colour that is no hexadecimal number is white; only "FF" reaches the model as red.
    EXPECT_EQ(back->GetCell(0, cN)->LinkedMaincell()->GetLayout().PrintColor, 0x0000FFu);
    // A non-hexadecimal text such as "..." stores white, 0xFFFFFF; "FF" above became 0x0000FF.
    TCellPropRow color = *Find(BuildCellPropertyRows(Cell(cN)), "PrintColor");
    ApplyCellProperty(Cell(cN), color, "...");
    EXPECT_EQ(Cell(cN).LinkedMaincell()->GetLayout().PrintColor, 0xFFFFFFu);
}

TEST_F(CellPropsTest, ObjectRowsStoreTheirObjects)
{
    TCellPropRows rows = BuildCellPropertyRows(Cell(cC));
    const_cast<TCellPropRow*>(Find(rows, "IsMultiSel"))->Value = "是";  // items are kept for enumerated input
    TCellPropRow& items = *const_cast<TCellPropRow*>(Find(rows, "IsMultiSel.ItemList"));
    // Object carries the typed value: a string vector for the item list, a TFont for the font.
    items.Object = std::vector<std::string>{"甲", "乙"};
    TCellPropRow& font = *const_cast<TCellPropRow*>(Find(rows, "Font"));
    font.Object = lib::TFont{"黑体", 14, lib::fsBold, 0};
    TCellPropRow& borders = *const_cast<TCellPropRow*>(Find(rows, "Borders"));
    // The Borders row already holds a shared TBorderDef; std::get throws if the variant holds
    // another type.
    auto& def = *std::get<std::shared_ptr<TBorderDef>>(borders.Object);
    def.Sides[1] = {0x0000FF, 2};  // a red 2-pixel solid top
    def.Sides[0] = {0x00FF00, 3};  // not marked changed: stays as it was
    def.Changed[1] = true;
    // Writes all rows at once; for borders, only sides marked in Changed are written.
    ApplyCellRows(Cell(cC), rows);

    const std::unique_ptr<api::TcalcRpf> back = Reloaded();
    api::TMainCell& main = *back->GetCell(0, cC)->LinkedMaincell();
    EXPECT_EQ(main.GetDataCell()->Enums, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(main.Font.Name, "黑体");
    EXPECT_EQ(main.Font.Size, 14);
    EXPECT_EQ(main.Font.Style, lib::fsBold);
    EXPECT_EQ(main.Borders[1], (lib::TBorderLine{0x0000FF, 2, lib::psSolid}));
    // Side 0 was not marked, so it matches the untouched cI cell.
    EXPECT_EQ(main.Borders[0], Cell(cI).LinkedMaincell()->Borders[0]);
    // The font shows as the name, two spaces, then the size.
    EXPECT_EQ(Find(BuildCellPropertyRows(*back->GetCell(0, cC)), "Font")->Value, "黑体  14");
}

TEST(CellPropRules, DecimalsAreAnIntegerFromZeroToFive)
{
    struct Case {
        std::string typed;
        bool ok;
        std::string after;
    };
    // CheckDecimals rewrites value in place: "7" becomes 5, while text, negatives, empty input and
    // fractions fall back to 0 with the same message.
    const std::vector<Case> cases = {
        {"0", true, "0"},    {"5", true, "5"},   {"3", true, "3"}, {"7", false, "5"},
        {"abc", false, "0"}, {"-1", false, "0"}, {"", false, "0"}, {"2.5", false, "0"},
    };
    for (const Case& c : cases) {
        std::string value = c.typed;
        const std::string error = CheckDecimals(value);
        EXPECT_EQ(error.empty(), c.ok) << c.typed;
        if (!c.ok) {
            EXPECT_EQ(error, "小数位数只能在0和5之间!") << c.typed;
        }
        EXPECT_EQ(value, c.after) << c.typed;
    }
}

TEST(CellPropRules, DependentRowsUnlockOnlyOnYes)
{
    struct Case {
        int multiSel, codeInput, adjust;
        std::vector<bool> readOnly;  // ItemList, Allowkey, five code rows, SWOption
    };
    const std::vector<Case> cases = {
        {1, 0, 0, {false, false, true, true, true, true, true, true}},
        {0, 1, 1, {true, true, false, false, false, false, false, false}},
        {-1, -1, -1, {true, true, true, true, true, true, true, true}},  // blank: the cells differ
    };
    for (const Case& c : cases) {
        // The callback answers 1, 0 or -1 for each parent key; -1 is the blank of differing cells
        // and locks every dependent row.
        const std::vector<TRowState> states = DependentRowStates([&c](std::string_view key) {
            return key == "IsMultiSel" ? c.multiSel : key == "iscodeinput" ? c.codeInput : c.adjust;
        });
        ASSERT_EQ(states.size(), c.readOnly.size());
        for (std::size_t i = 0; i < states.size(); ++i)
            EXPECT_EQ(states[i].ReadOnly, c.readOnly[i]) << states[i].Name;
    }
    // The parent key matches regardless of case; a child key is no parent.
    EXPECT_TRUE(IsDependencyParent("ISCODEINPUT"));
    EXPECT_FALSE(IsDependencyParent("IsMultiSel.ItemList"));
    // An empty value gives -1; quoted items keep their commas, so "真,假" is item 1.
    EXPECT_EQ(PropListIndex("否,是", ""), -1);
    EXPECT_EQ(PropListIndex("\"是,否\",\"真,假\"", "真,假"), 1);
}

// ---- the multi-cell dialog ----

TEST_F(CellPropsTest, SelectedCellsComeFromTheCurrentReportsFamily)
{
    api::TReport& bb = Report("BB1");
    for (int col : {cN, cI}) bb.GetCell(1, col)->LinkedMaincell()->Selected = 1;
    bb.GetCell(0, cC)->LinkedMaincell()->Selected = 1;
    Report("XXB").GetCell(0, 0)->LinkedMaincell()->Selected = 1;
    auto analysis = sample::NewReport(task, "FX", api::rkFormatCal, 1, 1);
    sample::Data(*analysis, 0, 0, api::dtN, 10);
    api::TReport& fx = Add(std::move(analysis));
    fx.GetCell(0, 0)->LinkedMaincell()->Selected = 1;

    // Cells from BB1 and XXB come back with XXB first, then BB1 row by row, not in the order they
    // were marked; FX, an analysis report, stays out.
    const std::vector<api::TCell*> cells = GetSelectedCells(task, bb);
    const std::vector<api::TCell*> expected = {Report("XXB").GetCell(0, 0), bb.GetCell(0, cC),
                                               bb.GetCell(1, cI), bb.GetCell(1, cN)};
    EXPECT_EQ(cells, expected);
    // For the analysis report, only its own selected cell is returned.
    EXPECT_EQ(GetSelectedCells(task, fx), std::vector<api::TCell*>{fx.GetCell(0, 0)});
}

TEST_F(CellPropsTest, DifferencesAmongSelectedCells)
{
    api::TReport& bb = Report("BB1");
    const auto data = [&bb](int col) { return bb.GetCell(1, col)->LinkedMaincell()->GetDataCell(); };
    struct Case {
        const char* what;
        std::function<void()> change;
        Keys keys;
    };
    // Each case makes one difference and expects exactly those keys; changing only the font colour
    // makes no key differ.
    const std::vector<Case> cases = {
        {"prefix", [&] { data(1)->Prefix = "￥"; }, {"Prefix"}},
        {"error distribution", [&] { data(1)->swoption = 0; }, {"NeedAdjust.SWOption"}},
        {"leaf and last",
         [&] { data(1)->OnlyAcceptLeaf = data(1)->LastSelected = 1; },
         {"iscodeinput.LeafNodeOnly", "iscodeinput.LastSelected"}},
        {"font colour only", [&] { bb.GetCell(1, 1)->LinkedMaincell()->Font.Color = 0xFF; }, {}},
        {"font style", [&] { bb.GetCell(1, 1)->LinkedMaincell()->Font.Style = lib::fsItalic; }, {"Font"}},
        {"note lines", [&] { data(1)->Note = {"x"}; }, {"Note"}},
        {"wrap",
         [&] { bb.GetCell(1, 1)->LinkedMaincell()->GetLayout().SetWrapOrAutofit(true); },
         {"ReturnorFillfont"}},
    };
    for (const Case& c : cases) {
        // Two fresh numeric cells, then one difference.
        for (int col : {0, 1}) {
            api::TMainCell& main = *bb.GetCell(1, col)->LinkedMaincell();
            main.DataCell.reset();
            main.Font = lib::TFont{};
            main.Layout.reset();
            sample::Data(bb, 1, col, api::dtN, 12, 2);
        }
        c.change();
        EXPECT_EQ(FindDifferingKeys({bb.GetCell(1, 0), bb.GetCell(1, 1)}, false), c.keys) << c.what;
    }
    // With a fixed cell among them only the layout counts.
    data(1)->Prefix = "x";
    const std::vector<api::TCell*> mixed = {bb.GetCell(1, 0), bb.GetCell(1, 1), bb.GetCell(0, cText)};
    EXPECT_TRUE(AnyFixCell(mixed));
    EXPECT_EQ(FindDifferingKeys(mixed, true), (Keys{"ReturnorFillfont", "Font"}));
}

TEST_F(CellPropsTest, MultiCellRowsDependOnTheReferenceCell)
{
    // With fixed cells, only the layout rows remain, with Font after ReturnorFillfont and no
    // Borders.
    EXPECT_EQ(KeysOf(BuildMultiCellRows(Cell(cN), true)),
              (Keys{"HorzAlign", "VertAlign", "Ishorz", "ReturnorFillfont", "Font", "PrintColor"}));
    const Keys numeric = KeysOf(BuildMultiCellRows(Cell(cN), false));
    // For data cells, FieldName, Dec, dataRange and autoGetPre are left out.
    EXPECT_EQ(numeric,
              (Keys{"DetailName", "DefaultValue", "FDataKind", "Len", "AllowNull", "Separate", "NeedAdjust",
                    "NeedAdjust.SWOption", "AutoSum", "Prefix", "Suffix", "CalcConditionzzexp", "Note",
                    "HorzAlign", "VertAlign", "Ishorz", "ReturnorFillfont", "Font", "PrintColor"}));
    task.DbVersion = 2;
    const TCellPropRows withDec = BuildMultiCellRows(Cell(cL), false);
    // With DbVersion 2, Dec appears even for a logical cell, and it can be edited.
    ASSERT_NE(Find(withDec, "Dec"), nullptr);  // every kind, editable
    EXPECT_FALSE(Find(withDec, "Dec")->ReadOnly);
    // A planar report adds the IsOrderCell row.
    Report("BB1").Kind = api::rkPlanar;
    const TCellPropRows planarRows = BuildMultiCellRows(Cell(cI), false);
    const TCellPropRow* order = Find(planarRows, "IsOrderCell");
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->DisplayName, "设为序号表元");
}

TEST_F(CellPropsTest, AMultiCellWriteChangesOnlyThatKeyOfEveryCell)
{
    api::TReport& bb = Report("BB1");
    std::vector<api::TCell*> cells;
    for (int col = 0; col < 5; ++col) {
        cells.push_back(bb.GetCell(1, col));
        bb.GetCell(1, col)->LinkedMaincell()->GetDataCell()->Prefix = "p" + std::to_string(col);
    }
    // Cleared so that the check below shows the writes set it again.
    bb.Modified = 0;
    const TCellPropRows rows = BuildMultiCellRows(*cells.front(), false);
    const TCellPropRow& align = *Find(rows, "HorzAlign");
    {
        // The undo group spans all five writes and closes at the end of the block.
        api::TUndoGroup undo("表元属性");
        for (api::TCell* cell : cells) ApplyMultiCellRow(*cell, align, "居中");
    }
    for (int col = 0; col < 5; ++col) {
        api::TMainCell& main = *bb.GetCell(1, col)->LinkedMaincell();
        EXPECT_EQ(main.GetLayout().HorizontalAlign, api::TLayout::haCenter);
        EXPECT_EQ(main.Flags & 3, 3);  // packed into the layout byte
        // Each cell keeps its own prefix, so only HorzAlign was written.
        EXPECT_EQ(main.GetDataCell()->Prefix, "p" + std::to_string(col));
        EXPECT_EQ(main.GetLayout().VerticalAlign, api::TLayout::vaMiddle);  // as it was
    }
    EXPECT_TRUE(bb.Modified);
    // A blank choice (the cells differed and the user left it) stores nothing.
    ApplyMultiCellRow(*cells.front(), align, "");
    EXPECT_EQ(cells.front()->LinkedMaincell()->GetLayout().HorizontalAlign, api::TLayout::haCenter);
}

}  // namespace
}  // namespace qs::workbook
