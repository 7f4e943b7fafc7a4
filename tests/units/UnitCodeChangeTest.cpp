// The current unit's code change over the sample task: the refusals of new codes, and the change read back
// by an independent reader (every report's records of the old code are the new code's, in every period
// or only the current one; a second run changes nothing; in a task with tax-authority datasets the ones
// the unit's attribute names follow).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/UnitsTestRead.h"
#include "units/Texts.h"
#include "units/UnitCodeChange.h"

namespace qs::units {
namespace {

// "TABLE BBQ|USERID|BTYPE" -> the sorted record lines of that key.
using TRows = qs::test::TRowsByKey;

constexpr char kNewCode[] = "320100000000021";

class UnitCodeChangeTest : public ::testing::Test {
protected:
    UnitCodeChangeTest()
    {
        qs::test::InstallScriptedUi();
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        qs::test::PutSampleTaskOn(task, sample, 1, 1);
    }
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }

    TRows ReadAll()
    {
        return qs::test::ReadDatasetFolder(
            std::filesystem::path(task.FindReport("XXB")->CurrentTable->Table()->Path()).parent_path().string());
    }
    // The rows expected once the unit's code of the periods became the new code.
    TRows Renamed(const TRows& before, const std::vector<std::string>& periods)
    {
        TRows after;
        for (const auto& [key, lines] : before) {
            std::string newKey = key;
            std::multiset<std::string> newLines = lines;
            for (const std::string& bbq : periods) {
                const std::string oldPart = " " + bbq + "|" + Unit(1) + "|0";
                if (key.size() < oldPart.size() ||
                    key.compare(key.size() - oldPart.size(), oldPart.size(), oldPart))
                    continue;
                newKey = key.substr(0, key.size() - oldPart.size()) + " " + bbq + "|" + kNewCode + "|0";
                newLines.clear();
                for (std::string line : lines) {
                    line.replace(line.find("USERID=" + Unit(1)), 7 + Unit(1).size(),
                                 std::string("USERID=") + kNewCode);
                    newLines.insert(line);
                }
            }
            after[newKey].insert(newLines.begin(), newLines.end());
        }
        return after;
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(UnitCodeChangeTest, NewCodesAreCheckedAgainstTheListAndThePeriod)
{
    task.RegInfo = std::make_unique<api::TRegisterInfo>();
    task.RegInfo->UserId = "REG001";
    task.RegInfo->UpId = "REGUP";
    struct TCase {
        std::string code, upid, refusal;
    };
    const std::vector<TCase> cases = {
        {Unit(1), Unit(0), ""},                        // nothing changed
        {kNewCode, Unit(0), ""},                       // a free code
        {Unit(2), Unit(0), texts::kUnitExists},        // taken in the current period
        {Unit(1), Unit(2), texts::kUpperNotSummary},   // a base unit of the list
        {Unit(1), "NOSUCH", texts::kUpperNotSummary},  // nowhere
        {Unit(1), "REG001", ""},                       // the registered unit
        {"REG001", "REGUP", ""},                       // becomes the registered unit
        {kNewCode, "REGUP", texts::kUpperNotSummary},  // only the registered unit may hang there
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckCurrentUnitCodes(task, c.code, c.upid), c.refusal) << c.code << " under " << c.upid;
    std::filesystem::remove(task.GetUserListFileName());
    EXPECT_EQ(CheckCurrentUnitCodes(task, Unit(1), "REG001"), "") << "accepted without a unit list";
}

TEST_F(UnitCodeChangeTest, RecordsMoveToTheNewCodeInTheChosenPeriods)
{
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all);
        qs::test::PutSampleTaskOn(task, sample, 1, 1);
        const TRows before = ReadAll();
        ChangeCurrentUnitCode(task, all, Unit(0), kNewCode);
        EXPECT_EQ(task.CurrentUserid, kNewCode);
        const std::vector<std::string> periods =
            all ? sample.Periods : std::vector<std::string>{sample.Periods[1]};
        const TRows after = ReadAll();
        EXPECT_EQ(after, Renamed(before, periods));
        // Running again from the old code finds nothing left to move.
        task.CurrentUserid = Unit(1);
        ChangeCurrentUnitCode(task, all, Unit(0), kNewCode);
        EXPECT_EQ(ReadAll(), after);
        // Back for the next case.
        task.CurrentUserid = kNewCode;
        ChangeCurrentUnitCode(task, true, Unit(0), Unit(1));
        EXPECT_EQ(ReadAll(), before);
    }
}

// In a task with tax-authority datasets the unit's attribute names the tax-authority datasets whose records
// follow the code with the main dataset's; the others keep the old code.
TEST_F(UnitCodeChangeTest, TheAttributeNamesTheTaxAuthorityDatasetsThatFollow)
{
    task.TaskTag = "SD01";
    task.RegInfo = std::make_unique<api::TRegisterInfo>();
    task.RegInfo->UserId = "000000";
    task.TaxAuthorityCell = task.GetXxbReport()->FindDataCellByName("B2");  // stands in for the attribute
    ASSERT_NE(task.TaxAuthorityCell, nullptr);
    ASSERT_TRUE(task.HasTaxAuthorityDatasets());
    struct TCase {
        std::size_t unit;
        std::string attribute, newCode;
    };
    const std::vector<TCase> cases = {
        {1, "011", kNewCode},           // national and local
        {3, "1", "320100000000023"},    // read as "001": local
        {2, "100", "320100000000022"},  // foreign
        {3, "", "320100000000033"},     // none: the main dataset only
    };
    // The tax-authority datasets start as copies of the main one.
    const std::string mainFolder =
        std::filesystem::path(task.FindReport("XXB")->CurrentTable->Table()->Path()).parent_path().string();
    task.CloseDatasetTables();
    std::map<std::string, std::string> folders = {{"main", mainFolder}};
    for (const auto which : {api::TTaxDataset::National, api::TTaxDataset::Local, api::TTaxDataset::Foreign}) {
        const std::string folder = api::GetTaxDatasetPath(task, which);
        for (const auto& entry : std::filesystem::directory_iterator(mainFolder))
            std::filesystem::copy(entry.path(), folder, std::filesystem::copy_options::overwrite_existing);
        folders[std::string(api::kTaxDatasetNames[static_cast<std::size_t>(which)])] = folder;
    }
    api::OpenTaxDatasets(task, false);  // as opening the task does
    std::map<std::string, TRows> expected;
    for (const auto& [name, folder] : folders) expected[name] = qs::test::ReadDatasetFolder(folder);

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Every period's record of the unit carries the attribute.
        ASSERT_TRUE(qs::test::PutSampleTaskOn(task, sample, c.unit, 1));
        api::TRpDataset& xxb = *task.GetXxbReport()->CurrentTable;
        for (const std::string& bbq : sample.Periods)
            if (api::SeekRecordKey(*xxb.Table(), bbq, Unit(c.unit), "0"))
                task.SetTaxAuthorityText(xxb, c.attribute);
        ASSERT_EQ(xxb.Table()->Flush(), 0);
        expected["main"] = qs::test::ReadDatasetFolder(mainFolder);
        ASSERT_TRUE(qs::test::PutSampleTaskOn(task, sample, c.unit, 1));
        ASSERT_EQ(task.GetCurrentTaxAuthorityText(), c.attribute);
        const std::string places = api::TTask::TaxMaskPlaces(c.attribute);
        const std::map<std::string, bool> follows = {
            {"main", true}, {"外税", places[0] == '1'}, {"国税", places[1] == '1'}, {"地税", places[2] == '1'}};
        const std::string oldCode = task.CurrentUserid;
        ChangeCurrentUnitCode(task, true, Unit(0), c.newCode);
        for (const auto& [name, folder] : folders) {
            SCOPED_TRACE(name);
            if (follows.at(name)) expected[name] = qs::test::MovedRows(expected[name], oldCode, c.newCode);
            EXPECT_EQ(qs::test::ReadDatasetFolder(folder), expected[name]);
        }
        // The next case of the same unit starts from its old code again.
        task.CurrentUserid = c.newCode;
        ChangeCurrentUnitCode(task, true, Unit(0), oldCode);
        for (const auto& [name, folder] : folders)
            if (follows.at(name)) expected[name] = qs::test::MovedRows(expected[name], c.newCode, oldCode);
    }
    for (const auto& [name, folder] : folders)
        EXPECT_EQ(qs::test::ReadDatasetFolder(folder), expected[name]) << name;
}

}  // namespace
}  // namespace qs::units
