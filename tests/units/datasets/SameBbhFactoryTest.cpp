#include "units/datasets/SameBbhFactory.h"

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/ExportData.h"

#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/RegisterInfo.h"

#include <fstream>

namespace qs::units::datasets::test {
namespace {

namespace stdfs = std::filesystem;

class SameBbhTest : public DatasetTest {
protected:
    SameBbhTest()
    {
        // A third period without the second base unit, a unit whose code changes case between periods and a
        // unit missing in the middle period.
        for (std::size_t u : {0u, 1u, 3u})
            AddRecord("main", "XXB", "2026----", sample.Units[u].UserId, sample.Units[u].Btype,
                      sample.Units[u].UserName, sample.Units[u].Upid);
        AddRecord("main", "XXB", "2024----", "abc1", "0");
        AddRecord("main", "XXB", "2025----", "ABC1", "0");
        AddRecord("main", "XXB", "2026----", "Abc1", "0");
        AddRecord("main", "XXB", "2024----", "MID", "0");
        AddRecord("main", "XXB", "2026----", "MID", "0");
    }

    // The keys of the information table of a dataset.
    std::set<std::string> InfoKeys(const std::string& dataset)
    {
        std::set<std::string> keys;
        TDatasetRows rows = ReadDataset(Folder(dataset));
        for (const auto& entry : rows["XXB"]) keys.insert(entry.first);
        return keys;
    }

    // What the test expects: the units (code upper-cased, kind) in every period, written for each period.
    std::set<std::string> Intersection(const std::vector<std::string>& periods)
    {
        std::map<std::string, std::set<std::string>> units;  // period -> "CODE|kind"
        for (const std::string& key : InfoKeys("main")) {
            const auto bar1 = key.find('|'), bar2 = key.rfind('|');
            units[key.substr(0, bar1)].insert(enc::AsciiUpper(key.substr(bar1 + 1, bar2 - bar1 - 1)) +
                                              key.substr(bar2));
        }
        std::set<std::string> common = units[periods.front()];
        for (const std::string& p : periods)
            std::erase_if(common, [&](const std::string& u) { return !units[p].contains(u); });
        std::set<std::string> keys;
        for (const std::string& p : periods)
            for (const std::string& u : common) keys.insert(p + "|" + u);
        return keys;
    }
};

TEST_F(SameBbhTest, TheDatasetHoldsTheUnitsPresentInEveryChosenPeriod)
{
    const std::vector<std::vector<std::string>> choices = {
        {"2024----"},
        {"2024----", "2025----"},
        {"2024----", "2025----", "2026----"},
        {"2026----", "2024----"},
        {"2025----", "2026----"},
    };
    for (const auto& periods : choices) {
        SCOPED_TRACE(periods.size());
        BuildSameBbhDataset(task, "同户1", periods);
        const std::set<std::string> keys = InfoKeys("同户1");
        EXPECT_EQ(keys, Intersection(periods));
        EXPECT_EQ(keys.count(periods.front() + "|ABC1|0"), 1u) << "the code is stored upper-cased";
    }
    EXPECT_TRUE(api::ReadBoolValue(Folder("同户1") + "/Userinfo.ini", "SameBBH", false));
    EXPECT_TRUE(api::IsSameBbhDataset(task.GetDataPath(), "同户1"));
    // The middle period without "MID" drops it; only the information table is written.
    EXPECT_EQ(InfoKeys("同户1").count("2026----|MID|0"), 0u);
    EXPECT_EQ(ReadDataset(Folder("同户1")).size(), 1u);
}

TEST_F(SameBbhTest, AnEmptyPeriodIsNamedAndTheDatasetStaysAsItWas)
{
    BuildSameBbhDataset(task, "同户1", {"2024----", "2025----"});
    const TDatasetRows before = ReadDataset(Folder("同户1"));
    std::string message;
    try {
        BuildSameBbhDataset(task, "同户1", {"2024----", "2030----"});
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "报表期" + task.BbqToCaption("2030----") + "没有报表户，无法生成同户数据集！");
    EXPECT_EQ(ReadDataset(Folder("同户1")), before);
}

TEST_F(SameBbhTest, TheLinkedDatasetIsTheSourceAndACopyRebuildsOverAllItsPeriods)
{
    stdfs::create_directories(task.GetDataPath() + "同户2");
    std::ofstream(task.GetDataPath() + "同户2/Userinfo.ini") << "SameBBH=true\r\nLinkedDataset=nowhere\r\n";
    std::string message;
    try {
        BuildSameBbhDataset(task, "同户2", {"2024----"});
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "关联数据集:nowhere不存在!");

    // Linked to "L", which holds only the first period: a copy into the same-unit dataset rebuilds it
    // from "L" over every period "L" has, whatever the copy was for.
    CopyDataset(task, selected, "L", ooOverwrite);
    std::ofstream(task.GetDataPath() + "同户2/Userinfo.ini") << "SameBBH=true\r\nLinkedDataset=L\r\n";
    PutOn(1, 0);
    CopyDataset(task, selected, "同户2", ooOverwrite);
    EXPECT_EQ(InfoKeys("同户2"), InfoKeys("L"));
    EXPECT_EQ(api::ReadNameValue(Folder("同户2") + "/Userinfo.ini", "LinkedDataset"), "L");
}

}  // namespace
}  // namespace qs::units::datasets::test
