/*
 * Tests sending a monthly task's data into a quarterly task that has the same reports. The fixture
 * builds two showcase tasks and loads the first as the source at month "202402--". It switches the
 * second task to quarters, saves it to its file and deletes that task's data folder, so the send
 * creates the tables. The first test checks that every number field sent equals the sum over the
 * quarter's three months, that a second send changes nothing, and that planar reports are skipped.
 * The second test checks the two refusals and that no data moved.
 */
#include "units/datasets/LongerPeriod.h"

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/Texts.h"

#include "lib/BbqRange.h"
#include "lib/NumFormat.h"
#include "lib/RpBbq.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"

#include <cmath>

namespace qs::units::datasets::test {
namespace {

namespace stdfs = std::filesystem;

// Field -> value of one record line of the reader.
std::map<std::string, std::string> Fields(const std::string& line)
{
    // Pieces are split at ';' and then at the first '=', and pieces without '=' are skipped. For
    // "A=1;B=2", the pieces "A=1" (ending at 3) and "B=2" (ending at size 7) are parsed, after
    // which at becomes 8 and the loop stops.
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(';', at), line.size());
        const std::string pair = line.substr(at, end - at);
        if (const auto eq = pair.find('='); eq != std::string::npos)
            fields[pair.substr(0, eq)] = pair.substr(eq + 1);
        at = end + 1;
    }
    return fields;
}

// The monthly showcase task sends into a quarterly task of the same reports.
class LongerPeriodTest : public ::testing::Test {
protected:
    LongerPeriodTest()
    {
        // The scripted UI is installed before any code that might ask the user something.
        qs::test::InstallScriptedUi();
        sample::MakeShowcaseTask(dir.Str() + "month");
        source.LoadFromFolder(dir.Str() + "month", true);
        source.OpenReportTables(source.Reports);
        source.CurrentBbq = "202402--";
        sample::MakeShowcaseTask(dir.Str() + "quarter");
        {
            api::TTask quarter;
            quarter.LoadFromFolder(dir.Str() + "quarter", true);
            // The change is saved because SendToLongerPeriod reads the destination from its file.
            quarter.BbqType = lib::bkQuarter;
            quarter.SaveToFile(quarter.FileName);
            dataDir = quarter.GetDataPath() + "main";
            quarterFile = quarter.FileName;
        }
        stdfs::remove_all(dataDir);
        // This is the quarter that contains the source's current month.
        quarterPeriod = lib::ParentBbq(lib::bkMonth, lib::bkQuarter, "202402--");
    }

    // Report -> field names of its number cells.
    std::map<std::string, std::vector<std::string>> NumberFields()
    {
        std::map<std::string, std::vector<std::string>> fields;
        for (api::TReportItem& item : source.Reports) {
            api::TReport* r = item.Object.get();
            // Planar reports are skipped, matching the check that they are not sent. Names are
            // upper-cased to match the table names ReadDataset uses.
            if (!r || r->IsPlanar()) continue;
            for (api::TDataCell* cell : r->DataCells)
                if (cell->GetTypeChar() == 'N' || cell->GetTypeChar() == 'I')
                    fields[enc::AsciiUpper(r->Name)].push_back(enc::AsciiUpper(cell->GetDbFieldName()));
        }
        return fields;
    }

    qs::test::TempDir dir;
    App app;
    api::TTask source;
    std::string dataDir, quarterFile, quarterPeriod;
};

TEST_F(LongerPeriodTest, TheQuarterHoldsTheSumOfItsMonthsAndSendingTwiceEqualsOnce)
{
    // A unit that reports only in the second month.
    {
        api::TRpDataset& xxb = *source.GetXxbReport()->MainTable;
        // This unit exists only in the second month, so its quarter record must come from that
        // month alone.
        api::AppendKeyRecord(xxb.Table(), "202402--", "ONLY2", "0", "二月新户", "320000000000000");
        ASSERT_EQ(xxb.Table()->Flush(), 0);
    }
    SendToLongerPeriod(source, quarterFile);
    const TDatasetRows once = ReadDataset(dataDir);
    SendToLongerPeriod(source, quarterFile);
    EXPECT_EQ(ReadDataset(dataDir), once);

    const TDatasetRows months = ReadDataset(source.GetDataPath() + "main");
    std::vector<std::string> shortPeriods;
    ASSERT_TRUE(lib::ListSubBbqs(lib::bkQuarter, lib::bkMonth, quarterPeriod, shortPeriods));
    ASSERT_EQ(shortPeriods.size(), 3u);
    int checked = 0;
    for (const auto& [report, fields] : NumberFields()) {
        const auto sentTable = once.find(report);
        if (sentTable == once.end()) continue;
        for (const auto& [key, rows] : sentTable->second) {
            ASSERT_EQ(rows.size(), 1u) << report << " " << key;
            // The unit part keeps the leading '|', so month + unit forms that month's key.
            const std::string unit = key.substr(key.find('|'));
            const auto sent = Fields(*rows.begin());
            for (const std::string& field : fields) {
                double sum = 0;
                for (const std::string& month : shortPeriods) {
                    const auto t = months.find(report);
                    if (t == months.end()) continue;
                    const auto k = t->second.find(month + unit);
                    if (k == t->second.end()) continue;
                    // A missing table, a missing month record or an unparsable value each add 0.
                    sum += static_cast<double>(lib::TextToFloatDef(Fields(*k->second.begin())[field], 0));
                }
                EXPECT_NEAR(static_cast<double>(lib::TextToFloatDef(sent.at(field), 0)), sum, 1e-6)
                    << report << " " << key << " " << field;
                ++checked;
            }
        }
    }
    // This guards against the loops passing without comparing any fields.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(once.at("XXB").count(quarterPeriod + "|ONLY2|0"), 1u);
    // Variable-length reports are not sent.
    for (api::TReportItem& item : source.Reports) {
        if (item.Object && item.Object->IsPlanar()) {
            EXPECT_FALSE(once.contains(enc::AsciiUpper(item.Name)));
        }
    }
}

TEST_F(LongerPeriodTest, RefusesOtherPeriodKindsAndOtherStructures)
{
    // A monthly destination has no longer periods than the monthly source.
    std::string message;
    try {
        // Monthly to monthly has no longer period, so the send is refused.
        SendToLongerPeriod(source, source.FileName);
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "报表期不兼容!");
    {
        api::TTask quarter;
        quarter.LoadFromFolder(dir.Str() + "quarter", true);
        // Dropping the last report makes the two structures differ.
        quarter.Reports.pop_back();
        quarter.SaveToFile(quarter.FileName);
    }
    message.clear();
    try {
        SendToLongerPeriod(source, quarterFile);
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "源任务和目的任务数据结构不相同!");
    // Either no XXB table was created, or it holds no rows.
    EXPECT_FALSE(stdfs::exists(dataDir + "/XXB.Dbf") && !ReadDataset(dataDir).empty()) << "no data moved";
}

}  // namespace
}  // namespace qs::units::datasets::test
