/*
 * Checks TSameBbhCalcFactory, which loads the chosen periods of a dataset, matches each unit
 * across them and can import the matched units into a same-unit dataset; the calls must come in
 * the order LoadPeriods, Find, ImportResults. A table of cases writes units for each period
 * through WritePeriods and compares the exact and suspected groups with what is expected. An exact
 * match takes units before the legal-person rule sees them, and that rule takes them before the
 * name rule does. Further tests check the short-code count in the log and the errors for a missing
 * dataset or target. They also check that an import which is cancelled or killed at a commit step
 * leaves either the old dataset or the complete new one.
 */
#include "units/sameunit/SameBbhCalc.h"

#include "tests/support/api/units/SameUnitFixture.h"

#include "units/sameunit/Texts.h"

#include "platform/base/Error.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/RegisterInfo.h"

#include <algorithm>
#include <fstream>

namespace qs::units::sameunit::test {
namespace {

namespace stdfs = std::filesystem;

// One detection case, with units listed per period from oldest to newest. The legal-person rule
// pairs codes whose characters after the sixth agree, and scope is how many leading characters
// must also agree (0 any, 2 the province, 4 the city). The flags switch the legal-person and name
// rules on, and the expected groups are "code>code" chains from the earliest period to the latest.
struct TDetectCase {
    std::string what;
    std::vector<std::vector<TCaseUnit>> periods;
    int scope = 2;
    bool byLegal = true;
    bool byName = true;
    std::vector<std::string> exact;  // groups as Groups() writes them, sorted
    std::vector<std::string> suspected;
};

TEST_F(SameUnitTest, TheRulesMatchInOrderAndEachSeesOnlyWhatEarlierRulesLeft)
{
    const std::vector<TDetectCase> cases = {
        {"an exact match is never suspected, although its name matches too",
         {{{"110101000001", "甲厂"}, {"110101000002", "乙厂"}},
          {{"110101000001", "甲厂"}, {"120101000009", "乙厂"}}},
         2,
         true,
         true,
         {"110101000001>110101000001"},
         {"110101000002>120101000009"}},
        {"scope 0: any province",
         {{{"110101777001", "A"}}, {{"220202777001", "B"}}},
         0,
         true,
         false,
         {},
         {"110101777001>220202777001"}},
        {"scope 2: the province must agree",
         {{{"110101777001", "A"}, {"330101888001", "C"}}, {{"220202777001", "B"}, {"339999888001", "D"}}},
         2,
         true,
         false,
         {},
         {"330101888001>339999888001"}},
        {"scope 4: the city must agree",
         {{{"330101888001", "C"}, {"440101999001", "E"}},
          {{"339999888001", "D"}, {"440101999001X", "F"}, {"440101000000", "G"}, {"440299999001", "H"}}},
         4,
         true,
         false,
         {},
         {}},
        {"an exact match first leaves nothing for the legal-person rule",
         {{{"440101999001", "E"}}, {{"440102999001", "F"}, {"440101999001", "G"}}},
         4,
         true,
         false,
         {"440101999001>440101999001"},
         {}},
        {"scope 4: another city of the province",
         {{{"440101999001", "E"}}, {{"440201999001", "F"}, {"440101555001", "G"}}},
         4,
         true,
         false,
         {},
         {}},
        {"scope 2: the same units, another city of the province",
         {{{"440101999001", "E"}}, {{"440201999001", "F"}, {"440101555001", "G"}}},
         2,
         true,
         false,
         {},
         {"440101999001>440201999001"}},
        {"scope 4: the same city",
         {{{"440101999001", "E"}}, {{"440199999001", "F"}}},
         4,
         true,
         false,
         {},
         {"440101999001>440199999001"}},
        {"two units of one name in a period: one is matched",
         {{{"500001111", "同名厂"}, {"500002222", "同名厂"}}, {{"600003333", "同名厂"}}},
         2,
         false,
         true,
         {},
         {"?>600003333"}},
        {"summary units never take part",
         {{{"700001", "汇总", "9"}, {"700002000123", "丙"}},
          {{"700001", "汇总", "9"}, {"710002000123", "丙"}}},
         0,
         true,
         true,
         {},
         {"700002000123>710002000123"}},
        {"codes of six characters or fewer are left out of the legal-person rule",
         {{{"810000", "丁"}, {"8200", "戊"}}, {{"830000", "己"}, {"8400", "庚"}}},
         0,
         true,
         false,
         {},
         {}},
        {"a unit missing in a middle period is not matched",
         {{{"910101000001", "辛"}}, {{"920101000077", "壬"}}, {{"910101000001", "辛"}}},
         0,
         true,
         true,
         {},
         {}},
        {"three periods, the latest code everywhere",
         {{{"930101000001", "癸"}}, {{"930101000002", "癸"}}, {{"930101000003", "癸"}}},
         0,
         false,
         true,
         {},
         {"930101000001>930101000002>930101000003"}},
        {"the legal-person rule before the name rule",
         {{{"940101000001", "一"}, {"940101000002", "二"}}, {{"950101000001", "二"}, {"960101000002", "一"}}},
         0,
         true,
         true,
         {},
         {"940101000001>950101000001", "940101000002>960101000002"}},
    };
    // The year advances by each case's period count, so every case writes into periods of its own
    // and sees no units from earlier cases.
    int year = 2100;
    for (const TDetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSameBbhOption option;
        option.Periods = WritePeriods(year, c.periods);
        year += static_cast<int>(c.periods.size());
        // The periods are passed newest first; the is_sorted check below shows that the search
        // sorts option.Periods in place.
        std::reverse(option.Periods.begin(), option.Periods.end());  // sorted by the search
        option.Scope = c.scope;
        option.ByLegalCode = c.byLegal;
        option.ByName = c.byName;
        TSameBbhCalcFactory factory(task, option, progress);
        factory.LoadPeriods();
        factory.Find();
        EXPECT_TRUE(std::is_sorted(option.Periods.begin(), option.Periods.end()));
        EXPECT_EQ(Groups(factory.Exact()), c.exact);
        // Where one period has two units of the same name, either may be the one matched. An
        // expected "?>" therefore replaces the first code found: "500001111>600003333" and
        // "500002222>600003333" both become "?>600003333".
        std::vector<std::string> suspected = Groups(factory.Suspected());
        // "?" stands for either of two units that cannot be told apart.
        for (std::size_t i = 0; i < suspected.size() && i < c.suspected.size(); ++i)
            if (c.suspected[i].starts_with("?>"))
                suspected[i] = "?" + suspected[i].substr(suspected[i].find('>'));
        EXPECT_EQ(suspected, c.suspected);
        // Every base unit is in exactly one list: matched, or left among all units.
        for (std::size_t p = 0; p < c.periods.size(); ++p) {
            // Only kind "0" units count, so summary units of kind "9" are in none of the three
            // lists. The sum per period must equal this count, which means no unit is lost or
            // listed twice.
            std::size_t base = 0;
            for (const TCaseUnit& u : c.periods[p]) base += u.Kind == "0";
            EXPECT_EQ(factory.AllUnits()[p].Users.size() + factory.Exact()[p].Users.size() +
                          factory.Suspected()[p].Users.size(),
                      base);
        }
    }
}

TEST_F(SameUnitTest, ShortCodesAreCountedInTheLog)
{
    TSameBbhOption option;
    option.Periods =
        WritePeriods(2200, {{{"810000", "丁"}, {"8200", "戊"}, {"810000123", "x"}}, {{"830000", "己"}}});
    option.Scope = 0;
    option.ByName = false;
    TSameBbhCalcFactory factory(task, option, progress);
    factory.LoadPeriods();
    factory.Find();
    // 810000, 8200 and 830000 have six characters or fewer and are skipped; 810000123 has nine
    // characters and is not.
    EXPECT_EQ(factory.ShortCodesSkipped(), 3);
    EXPECT_NE(
        std::find(progress->log.begin(), progress->log.end(), std::string(texts::kShortCodesBefore) + "3户!"),
        progress->log.end());
    // The log opens with an empty line, then the scan of period 2200 and its total of three units;
    // the short-code line comes later.
    EXPECT_EQ(progress->log.front(), "");
    EXPECT_EQ(progress->log[1], "正在扫描2200");
    EXPECT_EQ(progress->log[2], "扫描完成,共3户!");
}

TEST_F(SameUnitTest, AMissingDatasetCannotBeSearchedNorImportedInto)
{
    TSameBbhOption option;
    option.Dataset = "nowhere";
    option.Periods = {"2024----"};
    // Constructing the factory for a missing dataset raises nothing; the failure comes from
    // LoadPeriods.
    TSameBbhCalcFactory missing(task, option, progress);
    try {
        missing.LoadPeriods();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "数据集无法打开!");
    }
    option.Dataset = "main";
    TSameBbhCalcFactory factory(task, option, progress);
    factory.LoadPeriods();
    factory.Find();
    try {
        // Importing needs the target same-unit dataset to exist already, and the failure must not
        // leave a folder of that name behind.
        factory.ImportResults("同户X");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "找不到同户集:同户X");
    }
    EXPECT_FALSE(stdfs::exists(task.GetDataPath() + "同户X"));
}

// The imported dataset as the independent reader sees it: its information table's keys, and the names.
class ImportTest : public SameUnitTest {
protected:
    // After WriteImportPeriods, 同户1 already holds an information table, which the cancel test
    // relies on; note.txt is an extra file that the import must keep.
    ImportTest()
    {
        periods = WriteImportPeriods();
        std::ofstream(Folder("同户1") + "/note.txt") << "kept";
    }

    void Run(TSameBbhCalcFactory& factory)
    {
        factory.LoadPeriods();
        factory.Find();
        factory.ImportResults("同户1");
    }

    std::map<std::string, std::string> Imported() { return ImportedNames("同户1"); }

    // Every period should hold exactly the two matched units under their latest codes, each key
    // "period|code|kind" mapped to the unit's name.
    std::map<std::string, std::string> Expected() const
    {
        std::map<std::string, std::string> names;
        for (const std::string& p : periods) {
            names[p + "|110101000001|0"] = "甲厂";
            names[p + "|130101000044|0"] = "乙厂";
        }
        return names;
    }

    std::vector<std::string> periods;
};

TEST_F(ImportTest, EveryRecordOfAMatchedUnitCarriesTheLatestCode)
{
    TSameBbhOption option;
    option.Periods = periods;
    TSameBbhCalcFactory factory(task, option, progress);
    Run(factory);
    EXPECT_EQ(Imported(), Expected());
    // The rest of the folder stays: the dataset is still a same-unit dataset with its other files.
    EXPECT_TRUE(api::IsSameBbhDataset(task.GetDataPath(), "同户1"));
    std::ifstream note(Folder("同户1") + "/note.txt");
    std::string kept;
    note >> kept;
    EXPECT_EQ(kept, "kept");
}

TEST_F(ImportTest, ACancelledImportLeavesTheOldTable)
{
    const auto before = datasets::test::ReadDataset(Folder("同户1"));
    ASSERT_FALSE(before.at("XXB").empty());
    TSameBbhOption option;
    option.Periods = periods;
    TSameBbhCalcFactory factory(task, option, progress);
    factory.LoadPeriods();
    factory.Find();
    // cancelAtStep is set three progress steps past the current count, so the progress object
    // cancels once ImportResults is running, which ends in ECancelException.
    progress->cancelAtStep = progress->steps + 3;  // inside the import
    EXPECT_THROW(factory.ImportResults("同户1"), lib::ECancelException);
    EXPECT_EQ(datasets::test::ReadDataset(Folder("同户1")), before);
    // After the cancel, nothing whose name starts with '.' may remain in the data folder.
    for (const auto& entry : stdfs::directory_iterator(task.GetDataPath()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(ImportTest, AKillLeavesTheOldDatasetOrTheNew)
{
    const auto before = datasets::test::ReadDataset(Folder("同户1"));
    TSameBbhOption option;
    option.Periods = periods;
    auto work = [&] {
        // The child process runs the factory with no progress object.
        TSameBbhCalcFactory factory(task, option, nullptr);
        Run(factory);
    };
    for (int step = 0; step < 3; ++step) {
        // StepHook is called with each commit step number; killing the child at step 0, 1 or 2
        // simulates a crash at that point of the replacement.
        datasets::TDatasetReplacement::StepHook() = [step](int at) {
            if (at == step) ::raise(SIGKILL);
        };
        // RunChild gives -1 for a child that was killed.
        EXPECT_EQ(datasets::test::RunChild(work, {}, false), -1);
        datasets::TDatasetReplacement::StepHook() = nullptr;
        // The hook is cleared before the parent touches any dataset, and RecoverDatasetFolders
        // then settles the replacement that was cut short.
        datasets::RecoverDatasetFolders(task.GetDataPath());
        const bool isOld = datasets::test::ReadDataset(Folder("同户1")) == before;
        const bool isNew = Imported() == Expected();
        EXPECT_TRUE(isOld || isNew) << "killed at commit step " << step;
        // Until the new table is in place the old one comes back.
        EXPECT_EQ(isNew, step == 2) << "killed at commit step " << step;
        // Back to the old content for the next round.
        if (isNew) {
            // MakeSameUnitDataset restores the old content so that the next step starts from the
            // same state, as the check against before confirms.
            MakeSameUnitDataset("同户1");
            ASSERT_EQ(datasets::test::ReadDataset(Folder("同户1")), before);
        }
    }
}

}  // namespace
}  // namespace qs::units::sameunit::test
