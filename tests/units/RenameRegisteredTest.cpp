// A changed registration carried into the sample task's data, read back with an independent reader: the
// cases of a renamed, re-coded, colliding, re-kinded and first registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/UnitsTestRead.h"
#include "units/RenameRegistered.h"

namespace qs::units {
namespace {

// "TABLE BBQ|USERID|BTYPE" -> "UPID=..;USERNAME=.." (the information table) or "" (the others).
using TFacts = std::map<std::string, std::string>;

// Returns the value of field `name` in a line shaped "A=..;B=..;..", or "" when the field is
// absent. A field after the first is found through its leading ';', so "XUPID=" never matches
// "UPID". The first field is matched only at the line's start. For "UPID=--;USERNAME=x": UPID
// gives substr(5, 7 - 5) = "--", and USERNAME starts at 7 + 8 + 2 = 17 and runs to the end, giving
// "x".
std::string Field(const std::string& line, const std::string& name)
{
    const auto at = line.find(";" + name + "=");
    if (at == std::string::npos)
        return line.rfind(name + "=", 0) == 0 ? line.substr(name.size() + 1, line.find(';') - name.size() - 1)
                                              : "";
    const auto from = at + name.size() + 2;
    return line.substr(from, line.find(';', from) - from);
}

// A code that gets a second top-level record in the first period only. A registration moving to it
// therefore collides in that period but not in the second one.
constexpr char kTaken[] = "320100000000005";

class RenameRegisteredTest : public ::testing::Test {
protected:
    // Builds the task folder that every case copies. In every period's information table and in
    // the unit list, the top unit gets upper code "--", and the first period gets the extra kTaken
    // record. All of it is flushed or posted before any case copies the folder.
    RenameRegisteredTest()
    {
        qs::test::InstallScriptedUi();
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        // The registered summary unit is the top of every period and the root of the list.
        xbase::Table& xxb = *task.FindReport("XXB")->CurrentTable->Table();
        for (const std::string& bbq : sample.Periods) {
            // Positions the table on the top unit's summary record of that period, so RecSetUpid
            // writes into that record. The test requires each Flush to return 0.
            EXPECT_TRUE(api::SeekRecordKey(xxb, bbq, Top(), "9"));
            api::RecSetUpid(xxb, "--");
            EXPECT_EQ(xxb.Flush(), 0);
        }
        api::TUserList& list = task.GetUserList();
        EXPECT_TRUE(list.Locate(Top(), "9"));
        list.SetUpid("--");
        list.Post();
        task.UserList.reset();  // written out before each case copies the folder
        // A second top record in the first period, holding a code the registration may move to.
        api::AppendKeyRecord(&xxb, sample.Periods[0], kTaken, "9", "另一顶层", "--");
        EXPECT_EQ(xxb.Flush(), 0);
    }
    std::string Top() const { return sample.Units[0].UserId; }
    std::string Base() const { return sample.Units[1].UserId; }

    // Reads the task's dataset folder from the files. Keys of the information table keep only UPID
    // and USERNAME. Every other table's key maps to "", so only its presence is compared.
    // Unit-list entries are added as "LIST id|kind". When a key has several lines, the last one
    // read wins.
    static TFacts Read(api::TTask& t)
    {
        TFacts facts;
        const std::string folder =
            std::filesystem::path(t.FindReport("XXB")->CurrentTable->Table()->Path()).parent_path().string();
        for (const auto& [key, lines] : qs::test::ReadDatasetFolder(folder)) {
            // Decides by the "XXB " key prefix whether the record's fields are kept.
            const bool xxb = key.rfind("XXB ", 0) == 0;
            for (const std::string& rest : lines)
                facts[key] = xxb ? "UPID=" + Field(rest, "UPID") + ";USERNAME=" + Field(rest, "USERNAME") : "";
        }
        for (const auto& f : qs::test::ReadUnitListFile(t.GetUserListFileName()))
            facts["LIST " + f[0] + "|" + f[1]] = "UPID=" + f[2] + ";USERNAME=" + f[3];
        return facts;
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(RenameRegisteredTest, CasesOfAChangedRegistration)
{
    const std::string p0 = sample.Periods[0], p1 = sample.Periods[1];
    struct TCase {
        std::string name;
        TRegisteredUnit now, was;
        // Facts that must hold afterwards ("" value: the key exists), and keys that must be gone.
        std::map<std::string, std::string> present;
        std::set<std::string> gone;
    };
    const std::string top = Top(), base = Base(), oldName = sample.Units[0].UserName;
    // Each case gives the registration now, then as it was. "summary code" moves the top unit and
    // re-points the base unit's upper code. "new code taken" leaves the first period's old record
    // beside kTaken and moves only the second period. "base to summary" re-points a former base
    // unit. "first registration" has an empty former code and must not create X1's record.
    const std::vector<TCase> cases = {
        {"name only",
         {"--", top, "新名称", "9"},
         {"--", top, oldName, "9"},
         {{"XXB " + p0 + "|" + top + "|9", "UPID=--;USERNAME=新名称"},
          {"XXB " + p1 + "|" + top + "|9", "UPID=--;USERNAME=新名称"},
          {"LIST " + top + "|9", "UPID=--;USERNAME=新名称"},
          {"B1 " + p0 + "|" + top + "|9", ""}},
         {}},
        {"summary code",
         {"--", "320100000000002", oldName, "9"},
         {"--", top, oldName, "9"},
         {{"XXB " + p0 + "|320100000000002|9", "UPID=--;USERNAME=" + oldName},
          {"XXB " + p1 + "|" + base + "|0", "UPID=320100000000002;USERNAME=" + sample.Units[1].UserName},
          {"B1 " + p0 + "|320100000000002|9", ""},
          {"P1 " + p1 + "|320100000000002|9", ""},
          {"LIST 320100000000002|9", "UPID=--;USERNAME=" + oldName},
          {"LIST " + base + "|0", "UPID=320100000000002;USERNAME=" + sample.Units[1].UserName}},
         {"XXB " + p0 + "|" + top + "|9", "B1 " + p1 + "|" + top + "|9", "LIST " + top + "|9"}},
        {"new code taken",
         {"--", kTaken, oldName, "9"},
         {"--", top, oldName, "9"},
         {{"XXB " + p0 + "|" + top + "|9", "UPID=--;USERNAME=" + oldName},
          {"XXB " + p0 + "|" + kTaken + "|9", "UPID=--;USERNAME=" + oldName},
          {"XXB " + p1 + "|" + kTaken + "|9", "UPID=--;USERNAME=" + oldName}},
         {"XXB " + p1 + "|" + top + "|9"}},
        {"base to summary",
         {"--", "320100000000003", oldName, "9"},
         {top, base, oldName, "0"},
         {{"XXB " + p0 + "|" + base + "|0", "UPID=320100000000003;USERNAME=" + sample.Units[1].UserName},
          {"XXB " + p0 + "|" + top + "|9", "UPID=--;USERNAME=" + oldName},
          {"B1 " + p0 + "|" + base + "|0", ""}},
         {}},
        {"first registration", {"--", "X1", "甲", "9"}, {"", "", "", "9"}, {}, {"XXB " + p0 + "|X1|9"}},
    };
    // Each case runs on a fresh copy of the prepared folder, so no case sees another's changes.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        qs::test::TempDir fresh;
        std::filesystem::copy(dir.Str() + "task", fresh.Str() + "task",
                              std::filesystem::copy_options::recursive);
        api::TTask t;
        t.LoadFromFolder(fresh.Str() + "task", true);
        t.OpenReportTables(t.Reports);
        t.LoadBbqList();
        RenameRegisteredUnit(t, c.now, c.was, nullptr);
        const TFacts facts = Read(t);
        for (const auto& [key, value] : c.present) {
            // ASSERT ends the whole test on a missing key, so facts.at below is reached only for
            // keys that exist.
            ASSERT_TRUE(facts.count(key)) << key;
            EXPECT_EQ(facts.at(key), value) << "at " << key;
        }
        // Keys the change must have removed, such as the old code's records after a move.
        for (const std::string& key : c.gone) EXPECT_FALSE(facts.count(key)) << key;
    }
}

}  // namespace
}  // namespace qs::units
