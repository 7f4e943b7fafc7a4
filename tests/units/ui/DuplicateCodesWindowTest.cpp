/*
 * Exercises the duplicate-code window on four XXB records in "main", all under one period. Each
 * record carries a tax-authority mark in cell B2. One pair shares a name ("甲厂") and has the marks
 * 10 and 01. The other pair shares only the trailing code part. The tests check the tab the window
 * opens on, the count labels and the ticks. They also check saving the list as GBK lines with CR
 * LF, and deleting the ticked unit, which merges the marks into the unit that stays.
 */
#include "units/ui/DuplicateCodesWindow.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/api/units/SameUnitFixture.h"

#include "lib/Stream.h"
#include "platform/encoding/Gbk.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace qs::units::ui {
namespace {

namespace su = sameunit;
// The period key that every record and CurrentBbq use.
constexpr char kPeriod[] = "2500----";

// Two units of one enterprise (same name, marks "10" and "01") and a pair with nothing in common but the
// code part, their tax-authority mark in the telephone cell.
class DuplicateCodesWindowTest : public qs::test::QtAppTestOf<su::test::SameUnitTest> {
protected:
    DuplicateCodesWindowTest()
    {
        // Makes B2 the tax-authority cell, so the values written to B2 below are read as marks.
        task.TaxAuthorityCell = task.GetXxbReport()->FindDataCellByName("B2");
        const std::vector<std::array<std::string, 3>> units = {{"110101000777", "甲厂", "10"},
                                                               {"110202000777", "甲厂", "01"},
                                                               {"120101000888", "乙厂", "10"},
                                                               {"330101000888", "丙厂", "01"}};
        for (const auto& u : units) AddRecord("main", "XXB", kPeriod, u[0], "0", u[1]);
        auto table = OpenTable("main", "XXB");
        // Seeks each record by period, code and "0", sets its mark and flushes. Flush must return
        // 0.
        for (const auto& u : units) {
            EXPECT_TRUE(api::SeekRecordKey(*table->Table(), kPeriod, u[0], "0"));
            api::RecSetField(*table->Table(), "B2", u[2]);
            EXPECT_EQ(table->Table()->Flush(), 0);
        }
        table.reset();
        task.CurrentBbq = kPeriod;
    }
    std::string LastMessage() const
    {
        const auto messages = scripted->Messages();
        return messages.empty() ? std::string() : messages.back();
    }
};

TEST_F(DuplicateCodesWindowTest, TheListShowsTheClassesTicksAllButTheKeptUnitAndSavesItsLines)
{
    // The third argument supplies the extra column captions; "甲(B1)" appears as the header of
    // column 1. The first tab holds the same-name pair: two of the four duplicated units.
    TFrmListUniqueQYID2 form(task, su::ScanDuplicateCodes(task, {}, nullptr), {"甲(B1)"});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ZEPH重码企业列表"));
    EXPECT_EQ(form.Tabs()->tabText(0), QStringLiteral("可自动处理的企业"));
    EXPECT_EQ(form.Tabs()->currentIndex(), 0);
    EXPECT_EQ(form.TotalLabel()->text(), QStringLiteral("共有4户企业代码出现重码"));
    EXPECT_EQ(form.CurrentLabel()->text(), QStringLiteral("当前有2户重码"));
    QAbstractItemModel* model = form.View(0)->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("代码(名称)"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("甲(B1)"));
    // The unit with the greatest mark stays unticked.
    for (int r = 0; r < 2; ++r) {
        // Of the marks "10" and "01", the unit marked "10" has the greater mark, so it is kept and
        // left unticked.
        const bool keep = form.Rows(0)[static_cast<std::size_t>(r)].Mark == "10";
        EXPECT_EQ(model->data(model->index(r, 0), Qt::CheckStateRole).toInt(),
                  keep ? Qt::Unchecked : Qt::Checked);
    }
    // "其他" is empty: its commands are off.
    form.ShowTab(2);
    EXPECT_EQ(form.CurrentLabel()->text(), QStringLiteral("当前有0户重码"));
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    form.ShowTab(1);
    EXPECT_TRUE(form.DeleteButton()->isEnabled());

    // Saved lines: the caption and the cells joined by tabs, in GBK with CR LF; Yes opens the file.
    const std::string file = dir.Str() + "list.txt";
    std::string opened;
    form.OpenFile = [&](const std::string& f) { opened = f; };
    scripted->AnswerText(file);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.SaveToFile();
    EXPECT_EQ(LastMessage(), "已成功保存到" + file + ",要立即查看吗?");
    EXPECT_EQ(opened, file);
    std::string expected;
    // The file must equal DuplicateListLines of tab 1, each line followed by CR LF once decoded
    // from GBK. It must include that tab's code "120101000888".
    for (const std::string& line : su::DuplicateListLines(form.Rows(1))) expected += line + "\r\n";
    EXPECT_EQ(enc::GbkToUtf8(lib::ReadFileToString(file)), expected);
    EXPECT_NE(expected.find("120101000888"), std::string::npos);
}

TEST_F(DuplicateCodesWindowTest, DeletingTheTickedUnitMergesTheMarksAndReportsTheCounts)
{
    TFrmListUniqueQYID2 form(task, su::ScanDuplicateCodes(task, {}, nullptr), {});
    // No leaves both rows. Yes deletes the ticked unit and changes the kept one, which empties the
    // tab and turns Delete off.
    scripted->AnswerMessage(qs::ui::Answer::No);
    form.DeleteChecked();
    EXPECT_EQ(LastMessage(), "你确定删除勾选的报表户吗?");
    EXPECT_EQ(form.Rows(0).size(), 2u);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.DeleteChecked();
    EXPECT_EQ(LastMessage(), "共删除1户,修改1户!");
    EXPECT_TRUE(form.Rows(0).empty());
    EXPECT_EQ(form.CurrentLabel()->text(), QStringLiteral("当前有0户重码"));
    EXPECT_FALSE(form.DeleteButton()->isEnabled());
    // The unit that stayed carries both marks, as the independent reader sees it.
    const datasets::test::TDatasetRows rows = datasets::test::ReadDataset(Folder("main"));
    const auto& xxb = rows.at("XXB");
    EXPECT_EQ(xxb.count(datasets::test::RowKey(kPeriod, "110202000777", "0")), 0u);
    const auto kept = xxb.find(datasets::test::RowKey(kPeriod, "110101000777", "0"));
    ASSERT_NE(kept, xxb.end());
    // The kept record's B2 is now "11": the marks "10" and "01" combined.
    EXPECT_NE(kept->second.begin()->find(";B2=11;"), std::string::npos) << *kept->second.begin();
}

}  // namespace
}  // namespace qs::units::ui
