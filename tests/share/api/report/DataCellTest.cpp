// Data cells: typed input normalised per type, value checks, the markers, display formats and the
// property keys.
#include <gtest/gtest.h>

#include "lib/ShortOption.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/WorkbookSeam.h"
#include "tests/support/MessageOf.h"
#include "tests/support/api/DataCellFixture.h"

namespace qs::api {
namespace {

using test::CountingHub;
using test::MessageOf;

class DataCellTest : public ::testing::Test {
protected:
    // A one-by-one grid gives Cell() its single main cell at row 0, column 0.
    DataCellTest() { m_report.SetGridSize(1, 1); }
    // Drops the data cell before GetDataCell, so no setting from an earlier case carries over.
    // Each test uses a returned reference only until its next Cell() call.
    TDataCell& Cell(std::uint8_t type, int width = 10, int decimals = 0)
    {
        TMainCell& mc = *m_report.GetCell(0, 0)->MainCell();
        mc.DataCell.reset();
        TDataCell& dc = *mc.GetDataCell();
        dc.DataType = type;
        dc.Width = static_cast<std::uint8_t>(width);
        dc.Decimals = static_cast<std::uint8_t>(decimals);
        return dc;
    }
    TcalcRpf m_report{nullptr};
};

TEST_F(DataCellTest, ParseInputPerType)
{
    struct Case {
        std::uint8_t type;
        int width, decimals;
        const char* in;
        bool valid;
        const char* out;
    };
    // With width 8 and 2 decimals, separators are dropped and the fraction is padded, so "1,234.5"
    // gives "1234.50". Integers round, so "12.6" gives "13". A bare year is filled out to the
    // first day of its first month. Text is cut on whole characters, so width 3 keeps only the
    // first of two characters that need 4 bytes.
    const Case cases[] = {
        {dtN, 8, 2, "1,234.5", true, "1234.50"},
        {dtN, 8, 2, "12345.67", true, "12345.67"},
        {dtN, 8, 2, "123456.7", true, "123456.70"},  // fits width + 1; SetText then refuses it
        {dtN, 8, 2, "1e3", false, ""},
        {dtI, 5, 0, "12.6", true, "13"},
        {dtL, 1, 0, "是", true, "T"},
        {dtL, 1, 0, "否", true, "F"},
        {dtL, 1, 0, "×", true, "F"},
        {dtL, 1, 0, "T", true, ""},  // not one of the words: empty, which is valid
        {dtD, 8, 0, "2024-12-25", true, "20241225"},
        {dtD, 8, 0, "2024-1-5", false, "20241501"},    // one-digit month and day run together
        {dtD, 8, 0, "2024.12.25", false, "20240002"},  // ".1" reads as month 0, "2." as day 2
        {dtD, 8, 0, "2024", true, "20240101"},
        {dtC, 4, 0, "中文字", true, "中文"},  // cut on whole characters at 4 GBK bytes
        {dtC, 3, 0, "中文", true, "中"},
        {dtN, 8, 2, "#Err", true, ""},
        {dtN, 8, 2, "#越界", true, ""},
    };
    for (const Case& c : cases) {
        TDataCell& dc = Cell(c.type, c.width, c.decimals);
        std::string out;
        // Invalid input still leaves a partial result in out, as the two date cases show, so
        // validity and output are checked for every case.
        EXPECT_EQ(dc.ParseInput(c.in, out), c.valid) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST_F(DataCellTest, CheckValueAndNumberFit)
{
    // With width 8 and 2 decimals, the point and the two decimals leave five integer digits, so
    // "123456" fails while "-1234" fits. With no decimals all eight places are digits, and any
    // fraction fails.
    EXPECT_TRUE(IsNumberFit("12345.67", 8, 2));
    EXPECT_FALSE(IsNumberFit("123456.7", 8, 2));
    EXPECT_TRUE(IsNumberFit("-1234", 8, 2));
    EXPECT_FALSE(IsNumberFit("123456", 8, 2));
    EXPECT_TRUE(IsNumberFit("12345678", 8, 0));
    EXPECT_FALSE(IsNumberFit("1.5", 8, 0));

    std::string reason;
    TDataCell& c = Cell(dtC, 4);
    // CheckValue gives its reason through the out parameter. SetText throws with the general
    // invalid-value text, a CRLF, then that same reason.
    EXPECT_FALSE(c.CheckValue("中文字", reason));
    EXPECT_EQ(reason, "表元值超过预设的数据长度！");
    EXPECT_EQ(MessageOf([&] { c.SetText("中文字"); }), "无效的表元值：\r\n表元值超过预设的数据长度！");
    TDataCell& d = Cell(dtD);
    // A month of 13 is refused with the general text alone and no reason line.
    EXPECT_EQ(MessageOf([&] { d.SetText("20241301"); }), "无效的表元值！");
    TDataCell& l = Cell(dtL, 1);
    // SetText keeps "T" as given, whereas ParseInput turns the bare letter into an empty value.
    l.SetText("T");
    EXPECT_EQ(l.Value, "T");
    EXPECT_TRUE(Cell(dtI).IsValidValue("-12"));
    EXPECT_FALSE(Cell(dtI).IsValidValue("1.5"));
}

TEST_F(DataCellTest, MarkersShowAndClearTheValue)
{
    TDataCell& n = Cell(dtN, 12, 2);
    // A marker only changes the shown text. The value stays empty, so Modified is not raised.
    n.SetValue(kRangeMarker);
    EXPECT_EQ(n.DisplayText, "#越界");
    EXPECT_EQ(m_report.Modified, 0);  // an empty cell stays unchanged
    // SetText normalises the value to the cell's two decimals and counts as an edit.
    n.SetText("12.5");
    EXPECT_EQ(n.Value, "12.50");
    EXPECT_EQ(m_report.Modified, 1);
    // Reset so that the next check sees only what the marker does.
    m_report.Modified = 0;
    // The error marker empties a value that was set, and that counts as a change.
    n.SetValue(kErrMarker);
    EXPECT_EQ(n.DisplayText, "#Err");
    EXPECT_EQ(n.Value, "");
    EXPECT_EQ(m_report.Modified, 1);
}

TEST_F(DataCellTest, TypedValuesAreAnnounced)
{
    // An App must exist before a seam can be installed on App::Instance().
    App app;
    int count = 0;
    // The hub counts into count. The count ends at 1 because only the accepted SetText is
    // announced.
    InstallSeam<IWorkbookSeam>(App::Instance(), std::make_unique<CountingHub>(count));
    TDataCell& n = Cell(dtN, 12, 2);
    n.SetText("1");
    EXPECT_THROW(n.SetText("x"), Exception);  // refused values are not announced
    n.SetValue("2");                          // nor are values set by calculation
    EXPECT_EQ(count, 1);
}

TEST_F(DataCellTest, DisplayFormats)
{
    TDataCell& n = Cell(dtN, 12, 2);
    // With separators and a prefix, 1234567.891 is rounded to two decimals, grouped by thousands
    // and given the prefix. An empty value gets no prefix.
    n.Havesprt = 1;
    n.Prefix = "￥";
    EXPECT_EQ(n.FormatValue("1234567.891"), "￥1,234,567.89");
    EXPECT_EQ(n.FormatValue(""), "");
    TDataCell& l = Cell(dtL, 1);
    // Logic format 3 shows a true value as a check mark.
    l.LogicFormat = 3;
    l.SetText("T");
    EXPECT_EQ(l.DisplayText, "√");
    const char* patterns[] = {"2024年03月09日", "2024年03月", "03月09日",  "2024-03-09",
                              "2024.03.09",     "03-09-2024", "03/09/2024"};
    // Each DateFormat from 0 to 6 must turn the same stored value into patterns[f].
    for (int f = 0; f <= 6; ++f) {
        TDataCell& d = Cell(dtD);
        d.DateFormat = static_cast<std::uint8_t>(f);
        EXPECT_EQ(d.FormatForDisplay("20240309", false), patterns[f]) << f;
    }
    TDataCell& i = Cell(dtI);
    i.Havesprt = 1;
    // A value that already holds separators comes back unchanged and is not grouped twice.
    EXPECT_EQ(i.FormatValue("1,234,567"), "1,234,567");
}

TEST_F(DataCellTest, PropertiesAndAssign)
{
    TDataCell& n = Cell(dtN, 12, 2);
    n.swoption = 1;
    n.dataRange = "@>0";
    n.autoGetPre = 0;
    // SaveProps writes the fields into the main cell's Props option text, with flags as "true" or
    // "false".
    n.SaveProps();
    const std::string props = m_report.GetCell(0, 0)->MainCell()->Props;
    EXPECT_EQ(lib::GetOpt(props, "swoption"), "true");
    EXPECT_EQ(lib::GetOpt(props, "autoGetPre"), "false");
    // The fields are changed before LoadProps, so getting the saved values back proves the round
    // trip.
    n.swoption = 2;
    n.dataRange.clear();
    n.autoGetPre = 1;
    n.LoadProps();
    EXPECT_EQ(n.swoption, 1);
    EXPECT_EQ(n.dataRange, "@>0");
    EXPECT_EQ(n.autoGetPre, 0);

    n.id = 7;
    n.FormulaExp = {"a", "b"};
    n.isAutoSum = 1;
    n.Value = "5";
    // Clone keeps format fields such as width and the auto-sum flag but resets id, formula and
    // value.
    auto copy = n.Clone(nullptr);
    EXPECT_EQ(copy->Width, 12);
    EXPECT_TRUE(copy->IsAutoSum());
    EXPECT_EQ(copy->id, 0);
    EXPECT_TRUE(copy->FormulaExp.Zz.empty());
    EXPECT_TRUE(copy->Value.empty());
}

}  // namespace
}  // namespace qs::api
