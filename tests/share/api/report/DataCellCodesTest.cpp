// Data cells that take codes of a code group (checks, typed "code name" input, the shown forms) and the
// values of calculation sheets, which live in the main cell's property text per report period.
#include <gtest/gtest.h>

#include "lib/ShortOption.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/storage/CodeDictionary.h"
#include "tests/support/MessageOf.h"
#include "tests/support/api/DataCellFixture.h"

namespace qs::api {
namespace {

using test::MessageOf;

// The group "行业" in the fixed-length format with levels of 2 and 2: 01 and 02 at the top, 0101 and 0102
// under 01; 02's name begins with "~"; 03 has no name.
class DataCellCodes : public test::TaskReportFixture {
protected:
    DataCellCodes()
    {
        dir.WriteFile("行业.COD",
                      enc::Utf8ToGbk("2\t2\r\n01\t农业\r\n0101\t水稻\r\n0102\t小麦\r\n02\t~工业\r\n03\r\n"));
        task.CodeDictionary->LoadFromFolder(dir.Str());
    }
    TDataCell& CodeCell(int mode = 0, int col = 0)
    {
        TDataCell& c = Cell(col);
        c.DataType = dtC;
        c.Width = 20;
        c.CodeInput = 1;
        c.CodeName = "行业";
        c.CellEdit = std::make_unique<TCellEditInfo>();
        c.CellEdit->Mode = static_cast<std::uint8_t>(mode);
        return c;
    }
};

TEST_F(DataCellCodes, CodesAreShownByTheDisplayFormat)
{
    struct Case {
        int format;
        const char* value;
        const char* shown;
    };
    const Case cases[] = {
        {0, "01", "01"},        {1, "01", "农业"},
        {2, "01", "01 农业"},   {3, "01", "农业 01"},
        {4, "01", "01(农业)"},  {5, "01", "农业(01)"},
        {9, "01", "农业(01)"},  {2, "01,0101", "01 农业,0101 水稻"},
        {1, "02", "~工业"},     {2, "02", "~02 工业"},
        {5, "02", "~工业(02)"}, {1, "03", "03"},
        {1, "99", "99"},  // a blank result shows the code
    };
    for (const Case& c : cases) {
        TDataCell& cell = CodeCell();
        cell.CodeDisplayFormat = static_cast<std::uint8_t>(c.format);
        EXPECT_EQ(cell.FormatForDisplay(c.value, false), c.shown) << c.format << " " << c.value;
    }
    // The shown form is what the sheet gets, within prefix and suffix.
    TDataCell& cell = CodeCell();
    cell.CodeDisplayFormat = 1;
    cell.Prefix = "[";
    cell.Suffix = "]";
    cell.SetText("0102");
    EXPECT_EQ(cell.Value, "0102");
    EXPECT_EQ(cell.DisplayText, "[小麦]");
}

TEST_F(DataCellCodes, CodesMustBelongToTheGroup)
{
    struct Case {
        int mode;
        bool leafOnly;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {0, false, "01", true},     {0, false, "0101", true},      {0, false, "99", false},
        {0, true, "01", false},     {0, true, "0101", true},       {0, false, "", true},
        {0, false, "01,02", false},  // one code in this mode
        {1, false, "01,02", true},  {3, false, "0101,0102", true}, {2, false, "01,02", false},
        {1, false, "01,99", false}, {1, true, "0101,01", false},
    };
    for (const Case& c : cases) {
        TDataCell& cell = CodeCell(c.mode);
        cell.OnlyAcceptLeaf = c.leafOnly ? 1 : 0;
        std::string reason;
        EXPECT_EQ(cell.CheckValue(c.text, reason), c.valid) << c.mode << " " << c.text;
        EXPECT_EQ(reason, c.valid ? "" : "无效的代码值！") << c.text;
    }
    TDataCell& cell = CodeCell();
    EXPECT_EQ(MessageOf([&] { cell.SetText("99"); }), "无效的表元值：\r\n无效的代码值！");
    EXPECT_EQ(cell.Value, "");

    // A group that the dictionary lacks is an error, not an invalid value.
    cell.CodeName = "无此组";
    EXPECT_EQ(MessageOf([&] { cell.SetText("01"); }), "没有找到代码组:无此组");
    // Without the code-input flag the group is not consulted.
    cell.CodeInput = 0;
    EXPECT_TRUE(cell.IsValidValue("01"));
}

TEST_F(DataCellCodes, AutomaticTotalsRefuseCodesThatAreSummedInto)
{
    TDataCell& hz = CodeCell(0, 1);
    report.HzCodeCell = report.GetCell(0, 1)->MainCell();
    TDataCell& cell = CodeCell();
    for (std::uint8_t subTotals : {0, 1}) {
        report.D2SubHJ = subTotals;
        EXPECT_EQ(cell.IsValidCode("01"), subTotals == 0) << int(subTotals);
        EXPECT_TRUE(cell.IsValidCode("0101"));  // leaves are never summed into
    }
    // Only cells of the HZ code cell's group.
    hz.CodeName = "其他";
    EXPECT_TRUE(cell.IsValidCode("01"));
}

TEST_F(DataCellCodes, TypedCodeAndNameBecomeTheCode)
{
    struct Case {
        int format;
        int mode;
        const char* typed;
        bool valid;
        const char* normalized;
    };
    const Case cases[] = {
        {2, 0, "01 农业", true, "01"},
        {5, 0, "水稻(0101)", true, "0101"},
        {4, 0, "0102(小麦)", true, "0102"},
        {1, 0, "小麦", true, "0102"},
        {0, 0, "0101", true, "0101"},
        {2, 0, "09 无", true, ""},  // not in the group: no code
        {2, 1, "01 农业,0101 水稻", true, "01,0101"},
    };
    for (const Case& c : cases) {
        TDataCell& cell = CodeCell(c.mode);
        cell.CodeDisplayFormat = static_cast<std::uint8_t>(c.format);
        std::string out;
        EXPECT_EQ(cell.ParseInput(c.typed, out), c.valid) << c.typed;
        EXPECT_EQ(out, c.normalized) << c.typed;
    }
}

// ---- values of calculation sheets ----

class CalcSheetValues : public test::TaskReportFixture {
protected:
    CalcSheetValues() { report.Kind = rkFormatCal; }
    std::string Prop(const char* key) { return lib::GetOpt(report.GetCell(0, 0)->MainCell()->Props, key); }
};

TEST_F(CalcSheetValues, EachPeriodKeepsItsOwnValue)
{
    TDataCell& cell = Cell();
    cell.DataType = dtN;
    cell.Width = 10;
    cell.Decimals = 1;
    cell.SetValue("5.0");
    EXPECT_EQ(Prop("2024----"), "5.0");
    EXPECT_EQ(Prop("Value"), "5.0");

    task.CurrentBbq = "2025----";
    EXPECT_EQ(cell.GetValue(), "");
    cell.SetValue("7.0");
    EXPECT_EQ(cell.GetDisplayValue(), "7.0");
    task.CurrentBbq = "2024----";
    EXPECT_EQ(cell.GetValue(), "5.0");
    EXPECT_EQ(cell.GetDisplayValue(), "5.0");

    // An evaluation error stored for the period reads as no value.
    lib::PutOpt(report.GetCell(0, 0)->MainCell()->Props, "2024----", kErrMarker);
    EXPECT_EQ(cell.GetValue(), "");

    // Clearing empties the current period only.
    task.CurrentBbq = "2025----";
    cell.ClearValue();
    EXPECT_EQ(Prop("2025----"), "");
    EXPECT_EQ(Prop("Value"), "7.0");

    // Without a current period the value is the one under "Value".
    task.CurrentBbq.clear();
    EXPECT_EQ(cell.GetValue(), "7.0");
    cell.Value.clear();
    cell.LoadValueFromProps();
    EXPECT_EQ(cell.Value, "7.0");
    EXPECT_EQ(cell.DisplayText, "7.0");
}

}  // namespace
}  // namespace qs::api
