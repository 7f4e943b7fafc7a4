/*
 * Tests splitting a task's data into files per subordinate unit. SplitFilePattern builds a file
 * name pattern from an import prefix, its code, a flag and the period. TDataSplite writes one file
 * for each unit under the registered unit, and a summary subordinate's file carries its whole
 * subtree. TdataSplitByQuery does this for the base units a query list names in its unit-code
 * column, with one folder per subordinate. A subordinate code that names a path is refused, and
 * the query run leaves its output folder unchanged when refused or cancelled.
 */
#include "packages/DataSplit.h"
#include "packages/FilePrefix.h"
#include "packages/Texts.h"
#include "share/api/task/TaskOption.h"
#include "tests/packages/PackageFixture.h"

#include <filesystem>
#include <fstream>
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
    // With no prefix, or with the flag set, the pattern is prefix, period, then (%s).QYD.
    // Otherwise each prefix has its own short form: for KT and 20250301 the flag gives
    // KT20250301(%s).QYD, while without it the result is KT2503%s.txt.
    for (const Case& c : cases)
        EXPECT_EQ(SplitFilePattern(c.prefix, c.code, c.sdms, c.bbq), c.pattern) << c.prefix;
}

class DataSplitRun : public PackageFixture {
protected:
    // Maps each written file, by path relative to folder, to the set of unit codes inside it.
    std::map<std::string, std::set<std::string>> Written(const std::string& folder)
    {
        return UnitsPerFile(folder);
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
    // Adds two summary units (type "9"): 090 under the registered unit and 091 under 090.
    for (const Added& a :
         {Added{"320100000000090", "9", reg.c_str()}, Added{"320100000000091", "9", "320100000000090"}}) {
        ASSERT_TRUE(xxb->AppendRecord(kBbq, a.id, a.btype, "汇总"));
        xxb->SetUpid(a.upid);
    }
    ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[3].UserId, "0"));
    // Moving the third unit under 091 puts it two levels below 090.
    xxb->SetUpid("320100000000091");

    TDataSplite split(m_facade, TMyInterfacedObject::Create<TRecordingProgress>(), folder);
    // Three files are written. Units 1 and 2 each get their own. 090's file holds 091 and the
    // third unit but not 090 itself.
    EXPECT_EQ(split.Run(), 3);
    const auto files = Written(folder);
    const std::map<std::string, std::set<std::string>> want = {
        {"2025----(" + m_sample.Units[1].UserId + ").QYD", {m_sample.Units[1].UserId}},
        {"2025----(" + m_sample.Units[2].UserId + ").QYD", {m_sample.Units[2].UserId}},
        {"2025----(320100000000090).QYD", {"320100000000091", m_sample.Units[3].UserId}},
    };
    EXPECT_EQ(files, want);
}

// A subordinate whose code names a path (stored before loading refused such codes): the split stops
// with the file's name, and nothing is written outside the folder chosen.
TEST_F(DataSplitRun, ASubordinateCodeThatNamesAPathWritesNothingOutsideTheFolder)
{
    m_task.Option->UpLoadErrUserMode = 2;
    const std::string folder = File("split/a/b/c");
    std::filesystem::create_directories(folder);
    lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
    ASSERT_TRUE(xxb->AppendRecord(kBbq, "/../../../idpath-x", "0", "路径"));
    xxb->SetUpid(m_sample.Units[0].UserId);
    TDataSplite split(m_facade, nullptr, folder);
    try {
        split.Run();
        ADD_FAILURE() << "the code was taken as a path";
    } catch (const Exception& e) {
        // The refusal names the whole file name built from the code, and the exact text is
        // compared.
        EXPECT_STREQ(e.what(), "unsafe file name: 2025----(/../../../idpath-x).QYD");
    }
    // Directories may exist anywhere under split, but every file must sit directly in the chosen
    // folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(File("split")))
        EXPECT_TRUE(entry.is_directory() || entry.path().parent_path() == folder) << entry.path();
}

TEST_F(DataSplitRun, NoSubordinatesNoFile)
{
    // Registered as the third unit, which has nothing below it. Run returns 0 and writes no file.
    m_task.RegInfo->UserId = m_sample.Units[3].UserId;
    const std::string folder = File("none");
    std::filesystem::create_directories(folder);
    TDataSplite split(m_facade, nullptr, folder);
    EXPECT_EQ(split.Run(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A query list over the task: its second column lists unit codes through the indicator "ID()".
class QuerySplitRun : public DataSplitRun {
protected:
    void SetUp() override
    {
        DataSplitRun::SetUp();
        m_task.Option->UpLoadErrUserMode = 2;
        // The query list starts with no codes. List builds it again over the same file with the
        // codes a test needs.
        m_query = MakeQueryList(m_task, File("QL1.DBF"), {});
    }

    void List(const std::vector<std::string>& codes)
    {
        // The old list is released before a new one is made over the same file.
        m_query.reset();
        m_query = MakeQueryList(m_task, File("QL1.DBF"), codes);
    }

    // Adds a unit of the period to the information table.
    void AddUnit(const std::string& id, const char* btype, const std::string& upid, const std::string& name)
    {
        lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
        ASSERT_TRUE(xxb->AppendRecord(kBbq, id, btype, name));
        xxb->SetUpid(upid);
    }

    // The head lines of a written file.
    static std::string Heads(const std::string& file)
    {
        // Keeps only the lines that start with "head|" and strips that prefix. The rfind at
        // position 0 is a starts-with test.
        std::istringstream facts(ReadBack(file));
        std::string heads;
        for (std::string line; std::getline(facts, line);)
            if (line.rfind("head|", 0) == 0) heads += line.substr(5) + "\n";
        return heads;
    }

    std::unique_ptr<api::TcalcRpf> m_query;
};

TEST_F(QuerySplitRun, ListedBaseUnitsGroupedBySubordinateOneFolderEach)
{
    const std::string& reg = m_sample.Units[0].UserId;
    const std::string& first = m_sample.Units[1].UserId;
    const std::string& third = m_sample.Units[3].UserId;
    // A summary subordinate with a summary unit below it and the third unit two levels down; a base unit
    // whose upper chain breaks, and two whose chain runs in a circle.
    AddUnit("320100000000090", "9", reg, "第一分局");
    AddUnit("320100000000091", "9", "320100000000090", "第一所");
    // 077 sits under 099, which is not in the table. 081 and 082 are each other's upper unit, and
    // 083 hangs under that circle.
    AddUnit("320100000000077", "0", "320100000000099", "断链企业");
    AddUnit("320100000000081", "9", "320100000000082", "圈一");
    AddUnit("320100000000082", "9", "320100000000081", "圈二");
    AddUnit("320100000000083", "0", "320100000000081", "圈中企业");
    lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
    ASSERT_TRUE(xxb->Locate(kBbq, third, "0"));
    xxb->SetUpid("320100000000091");
    // Listed: the first unit twice, the third, a summary unit, an unknown code, the broken and circular ones.
    List({first, third, first, "320100000000091", "999", "", "320100000000077", "320100000000083"});

    const std::string folder = File("byquery");
    std::filesystem::create_directories(folder);
    TdataSplitByQuery split(*m_query, TMyInterfacedObject::Create<TRecordingProgress>(), folder);
    EXPECT_EQ(split.Run(), 2);
    const auto files = UnitsPerFile(folder);
    // The folder is named by the subordinate's code, and the file name starts with the query
    // list's name, QL1.
    const std::string firstFile = first + "/QL1_2025----(" + first + ").QYD";
    const std::string summaryFile = "320100000000090/QL1_2025----(320100000000090).QYD";
    const std::map<std::string, std::set<std::string>> want = {{firstFile, {first}}, {summaryFile, {third}}};
    EXPECT_EQ(files, want);
    // The head names the subordinate as the sender, as an upper unit of its own.
    const std::string summaryHead = Heads(folder + "/" + summaryFile);
    EXPECT_NE(summaryHead.find("userid|320100000000090"), std::string::npos) << summaryHead;
    EXPECT_NE(summaryHead.find("username|第一分局"), std::string::npos) << summaryHead;
    EXPECT_NE(summaryHead.find("btype|9"), std::string::npos) << summaryHead;
    // A summary subordinate is the sender, with its own code, name and type 9 and "--" as its
    // upper unit.
    EXPECT_NE(summaryHead.find("upid|--"), std::string::npos) << summaryHead;
    EXPECT_NE(Heads(folder + "/" + firstFile).find("btype|0"), std::string::npos);
}

TEST_F(QuerySplitRun, RefusalsAndCancelsLeaveTheOutputFolderAsItWas)
{
    List({m_sample.Units[1].UserId, m_sample.Units[2].UserId});
    const std::string folder = File("kept");
    const std::string old =
        folder + "/" + m_sample.Units[1].UserId + "/QL1_2025----(" + m_sample.Units[1].UserId + ").QYD";
    std::filesystem::create_directories(std::filesystem::path(old).parent_path());
    {
        std::ofstream(old) << "earlier";
    }
    // The folder must still hold just the earlier file and its folder, with the earlier text as
    // its first line.
    const auto unchanged = [&] {
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 2u);  // the earlier file and its folder
        std::ifstream in(old);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "earlier");
    };

    // Cancelled while the second file is written.
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>(2);
    TdataSplitByQuery cancelled(*m_query, progress, folder);
    try {
        cancelled.Run();
        ADD_FAILURE() << "the cancel did not stop the run";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "cancel");
    }
    // The progress was checked at least twice, so the run got as far as the second file before it
    // stopped.
    EXPECT_GE(progress->checks, 2);
    unchanged();

    // A list without a unit-code column.
    m_query->DataCells[1]->Indicator.reset();
    TdataSplitByQuery refused(*m_query, nullptr, folder);
    try {
        refused.Run();
        ADD_FAILURE() << "no unit-code column accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), texts::kNoUnitCodeCell);
    }
    unchanged();

    // Then a run that succeeds replaces the earlier file.
    m_query->DataCells[1]->Indicator = std::make_unique<api::TZb>();
    // "userid()" is accepted as the unit-code indicator, as the last test shows for "UserId()".
    static_cast<api::TZb&>(*m_query->DataCells[1]->Indicator).Expression = "userid()";
    TdataSplitByQuery split(*m_query, nullptr, folder);
    EXPECT_EQ(split.Run(), 2);
    // The successful run replaces the earlier file with the first unit's data.
    EXPECT_EQ(UnitsPerFile(folder).at(std::filesystem::relative(old, folder).string()),
              std::set<std::string>{m_sample.Units[1].UserId});
}

// A listed unit under a subordinate whose code names a path: refused by name, the output folder as it was.
TEST_F(QuerySplitRun, ASubordinateCodeThatNamesAPathWritesNothing)
{
    const std::string bad = "/../../../idpath-x";
    AddUnit(bad, "9", m_sample.Units[0].UserId, "路径");
    lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
    ASSERT_TRUE(xxb->Locate(kBbq, m_sample.Units[1].UserId, "0"));
    // The first listed unit now sits under the subordinate whose code names a path.
    xxb->SetUpid(bad);
    List({m_sample.Units[1].UserId, m_sample.Units[2].UserId});
    const std::string folder = File("q/a/b/c");
    std::filesystem::create_directories(folder);
    TdataSplitByQuery split(*m_query, nullptr, folder);
    try {
        split.Run();
        ADD_FAILURE() << "the code was taken as a path";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), ("unsafe file name: QL1_2025----(" + bad + ").QYD").c_str());
    }
    // Only directories may remain under q: no file is written anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(File("q")))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(QuerySplitRun, UnitCodeColumnIsTheFirstIdIndicator)
{
    struct Case {
        const char *first, *second;
        int want;  // the data cell found, -1 none
    };
    // The first cell whose whole expression is id() or userid() wins, whatever the letter case.
    // "id" without parentheses, "id ()" with a blank, and id() inside another call do not count.
    // In the first case the second cell's ID() gives 1. In the second case both cells match and
    // the first, 0, wins.
    const Case cases[] = {
        {"username()", "ID()", 1},
        {"UserId()", "id()", 0},
        {"id", "id ()", -1},
        {"sum(id())", "", -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 2; ++i) {
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = i == 0 ? c.first : c.second;
            m_query->DataCells[static_cast<std::size_t>(i)]->Indicator = std::move(zb);
        }
        api::TDataCell* found = QueryUnitCodeCell(*m_query);
        EXPECT_EQ(found, c.want < 0 ? nullptr : m_query->DataCells[static_cast<std::size_t>(c.want)])
            << c.first;
    }
}

}  // namespace
}  // namespace qs::packages::test
