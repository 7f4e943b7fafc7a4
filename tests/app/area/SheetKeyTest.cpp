// The sheets show the records of the key that the main window makes current, whichever way it changes.
#include "tests/app/area/AreaWindow.h"
#include "tests/support/api/RawTable.h"

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAction>
#include <QTableView>
#include <QTest>

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class SheetKey : public AreaWindow, public testing::WithParamInterface<bool> {};

// A period change on a fixed report, then typing and saving: every other record stays as it was, byte for
// byte, and the new period's record differs from what it held only in the typed field and in the fields
// its formulas compute from it. Before, the sheet kept the earlier period's figures and the save wrote them
// all over the new period's record.
TEST_P(SheetKey, APeriodChangeShowsAndSavesThatPeriodsRecords)
{
    const bool inTree = GetParam();
    std::string path, fieldName;
    std::vector<std::string> calculated;  // the fields of formula cells
    std::map<std::string, std::string> before;
    const std::string unit = sample.Units[1].UserId, btype = sample.Units[1].Btype;
    const std::string shownKey = sample.Periods[1] + "|" + unit + "|" + btype;
    const std::string newKey = sample.Periods[0] + "|" + unit + "|" + btype;
    const auto number = [](const std::string& text) {
        return static_cast<double>(lib::StrToDoubleDef(lib::Trim(text), -1));
    };
    {
        shell::ui::TMainForm form("Q");
        form.SetAppParam(Request(1));  // the later period
        form.show();
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr) << testing::PrintToString(scripted->Messages());
        api::TReport* report = form.Area()->ActiveReport();
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->Name, "B1");
        path = report->GetDataTableFileName();
        before = TRawTable(test::ReadFileBytes(path)).ByKey();
        ASSERT_TRUE(before.count(shownKey) && before.count(newKey));
        ASSERT_NE(before[shownKey], before[newKey]);  // the periods hold different figures
        for (api::TDataCell* data : report->DataCells)
            if (data && !data->FormulaExp.Zz.empty()) calculated.push_back(data->GetDbFieldName());
        if (inTree) {
            ASSERT_TRUE(form.ShowUnitTree());
        }

        api::TDataCell* cell = TypedCell(*report);
        ASSERT_NE(cell, nullptr);
        fieldName = cell->GetDbFieldName();
        const TRawTable raw(test::ReadFileBytes(path));
        const double heldBefore = number(raw.Text(before[newKey], fieldName));
        ASSERT_NE(heldBefore, number(raw.Text(before[shownKey], fieldName)));

        form.SelectPeriod(0);
        ASSERT_EQ(form.Task()->CurrentBbq, sample.Periods[0]);
        ASSERT_EQ(form.Task()->CurrentUserid, unit);
        EXPECT_EQ(form.TreeShown(), inTree);
        // The sheet shows the new period's figure.
        EXPECT_EQ(number(cell->GetValueText()), heldBefore);

        TypeInto(form, *cell, "4321");
        form.UpdateActionStates();
        ASSERT_TRUE(form.Action("aPost")->isEnabled());
        form.Action("aPost")->trigger();
        EXPECT_TRUE(form.close());
    }
    const TRawTable after(test::ReadFileBytes(path));
    std::map<std::string, std::string> records = after.ByKey();
    ASSERT_EQ(records.size(), before.size());
    for (const auto& [key, record] : before) {
        if (key == newKey) continue;
        EXPECT_EQ(records[key], record) << key;  // every other record, the shown period's among them
    }
    // The new period's record: the typed field holds the typed value; the other fields are as they were,
    // but for what the formulas compute.
    EXPECT_EQ(number(after.Text(records[newKey], fieldName)), 4321);
    std::string expected = before[newKey];
    const std::string& written = records[newKey];
    calculated.push_back(fieldName);
    for (const std::string& name : calculated) {
        const TRawTable::TField& field = after.Field(name);
        const auto at = static_cast<std::size_t>(field.Offset), width = static_cast<std::size_t>(field.Width);
        expected.replace(at, width, written.substr(at, width));
    }
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
}

// In a new period without units there is no report set to type into: the sheet says so.
TEST_F(AreaWindow, TypingWithoutACurrentUnitSaysWhy)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.show();
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    scripted->AnswerText(std::string("2026----"));
    form.Trigger("aAddBBQ");
    ASSERT_EQ(form.Task()->CurrentBbq, "2026----");
    ASSERT_EQ(form.UnitGrid()->model()->rowCount(), 0);
    ASSERT_TRUE(form.Task()->CurrentUserid.empty());
    workbook::TRpSheet* sheet = form.Area()->Book()->ActiveSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(&sheet->Area(), "5");
    EXPECT_FALSE(sheet->IsEditing());
    ASSERT_FALSE(scripted->Messages().empty());
    EXPECT_EQ(scripted->Messages().back(), "请先点击工具栏上的“录入”按钮增加一套报表！");
}

INSTANTIATE_TEST_SUITE_P(ListAndTree, SheetKey, testing::Bool(), [](const testing::TestParamInfo<bool>& param) {
    return param.param ? "Tree" : "List";
});

}  // namespace
}  // namespace qs::app
