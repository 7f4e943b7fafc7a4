#include "packages/DataSplit.h"
#include "packages/FilePrefix.h"
#include "share/api/task/TaskOption.h"
#include "tests/packages/PackageFixture.h"

#include <filesystem>
#include <set>
#include <sstream>

namespace qs::packages::test {
namespace {

using lib::TMyInterfacedObject;

TEST(DataSplit, FileNamePatternByImportPrefix)
{
    struct Case {
        std::string prefix;
        std::int32_t code;
        bool sdms;
        std::string bbq, pattern;
    };
    const Case cases[] = {
        {"", 0, false, "2025----", "2025----(%s).QYD"},
        {"ZS", kPrefixZS, false, "2025----", "ZS2025----(%s).QYD"},
        {"KT", kPrefixKT, true, "20250301", "KT20250301(%s).QYD"},
        {"KT", kPrefixKT, false, "20250301", "KT2503%s.txt"},
        {"DB", kPrefixDB, false, "2025----", "DB25--%s.txt"},
        {"PG", kPrefixPG, false, "20250301", "PG25%s.txt"},
        {"WB", kPrefixWB, false, "20250301", "WB2503A%s.txt"},
        {"WB", kPrefixWB, false, "20250309", "WB2503F%s.txt"},  // at most the sixth letter
        {"XB", kPrefixXB, false, "20250309", "XB2503I%s.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFilePattern(c.prefix, c.code, c.sdms, c.bbq), c.pattern) << c.prefix;
}

class DataSplitRun : public PackageFixture {
protected:
    // The units each written file holds, as the independent reader finds them, by file name.
    std::map<std::string, std::set<std::string>> Written(const std::string& folder)
    {
        std::map<std::string, std::set<std::string>> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::set<std::string>& units = files[entry.path().filename().string()];
            std::istringstream facts(ReadBack(entry.path().string()));
            for (std::string line; std::getline(facts, line);)
                if (line.rfind("unit|", 0) == 0) units.insert(line.substr(5, line.find('|', 5) - 5));
        }
        return files;
    }
};

TEST_F(DataSplitRun, OneFilePerSubordinateAndASummarySubordinatesWholeSubtree)
{
    m_task.Option->UpLoadErrUserMode = 2;
    const std::string folder = File("split");
    std::filesystem::create_directories(folder);
    const std::string& reg = m_sample.Units[0].UserId;
    // A summary subordinate with a summary unit and a base unit below it, the base one two levels down.
    lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
    struct Added {
        const char *id, *btype, *upid;
    };
    for (const Added& a :
         {Added{"320100000000090", "9", reg.c_str()}, Added{"320100000000091", "9", "320100000000090"}}) {
        ASSERT_TRUE(xxb->AppendRecord(kBbq, a.id, a.btype, "汇总"));
        xxb->SetUpid(a.upid);
    }
    ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[3].UserId, "0"));
    xxb->SetUpid("320100000000091");

    TDataSplite split(m_facade, TMyInterfacedObject::Create<TRecordingProgress>(), folder);
    EXPECT_EQ(split.Run(), 3);
    const auto files = Written(folder);
    const std::map<std::string, std::set<std::string>> want = {
        {"2025----(" + m_sample.Units[1].UserId + ").QYD", {m_sample.Units[1].UserId}},
        {"2025----(" + m_sample.Units[2].UserId + ").QYD", {m_sample.Units[2].UserId}},
        {"2025----(320100000000090).QYD", {"320100000000091", m_sample.Units[3].UserId}},
    };
    EXPECT_EQ(files, want);
}

TEST_F(DataSplitRun, NoSubordinatesNoFile)
{
    m_task.RegInfo->UserId = m_sample.Units[3].UserId;
    const std::string folder = File("none");
    std::filesystem::create_directories(folder);
    TDataSplite split(m_facade, nullptr, folder);
    EXPECT_EQ(split.Run(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace qs::packages::test
