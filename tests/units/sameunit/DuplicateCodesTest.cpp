/*
 * Checks the duplicate-code scan of one period, the deletion of ticked duplicates with their
 * tax-authority marks merged, the mark merge itself, the error when nothing is found and the
 * matching of units against an enterprise list. The fixture writes fourteen units into the main
 * dataset's information table, stores each unit's mark in cell B2, names B2 as the tax-authority
 * cell and makes the period current, which is the period the scan reads. The deletion tests pass
 * one class's rows from ScanDuplicateCodes to DeleteCheckedUnits, which edits that vector in
 * place. They then read the table back through Stored and compare it with marks.
 */
#include "units/sameunit/DuplicateCodes.h"

#include "tests/support/api/units/SameUnitFixture.h"

#include "units/sameunit/Texts.h"

#include "lib/IntList.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <fstream>

namespace qs::units::sameunit::test {
namespace {

// The one period every fixture unit is written into; Stored keeps only keys that begin with it.
constexpr char kPeriod[] = "2500----";

// One fixture unit: its code, name and kind, and the mark written to its B2 cell; kind "9" is used
// for the summary units the scan leaves out.
struct TMarkedUnit {
    std::string Code, Name, Kind, Mark;
};

// Units of one period whose tax-authority mark is the telephone cell.
class DuplicateCodesTest : public SameUnitTest {
protected:
    DuplicateCodesTest()
    {
        // B2 becomes the tax-authority cell before any scan, so the marks written below are the
        // ones that grouping and merging compare.
        task.TaxAuthorityCell = task.GetXxbReport()->FindDataCellByName("B2");
        const std::vector<TMarkedUnit> units = {
            {"110101000777", "甲厂", "0", "10"},  // automatic: same name, marks differ, one province
            {"110202000777", "甲厂", "0", "01"},
            {"120101000888", "乙厂", "0", "10"},  // suspected: names and marks differ
            {"330101000888", "丙厂", "0", "01"},
            {"130101000999", "丁厂", "0", "1"},  // other: same name and mark
            {"130102000999", "丁厂", "0", "1"},
            {"140101abc123", "戊厂", "0", "1"},  // other: the part agrees ignoring case, the mark too
            {"140102ABC123", "己厂", "0", "1"},
            {"170101000555", "庚厂", "0", "10"},  // automatic, marks of different lengths
            {"170102000555", "庚厂", "0", "1"},
            {"150000", "短甲", "0", "1"},  // no code part
            {"160000", "短乙", "0", "0"},
            {"180101000444", "汇总", "9", "1"},  // summary units take no part
            {"180102000444", "汇总", "9", "0"},
        };
        for (const TMarkedUnit& u : units) {
            AddRecord("main", "XXB", kPeriod, u.Code, u.Kind, u.Name);
            marks[u.Code] = u.Mark;
        }
        // AddRecord leaves B2 unset, so each record is sought again by period, code and kind, and
        // its mark is written and flushed one by one; a Flush result of 0 counts as success.
        auto table = OpenTable("main", "XXB");
        for (const TMarkedUnit& u : units) {
            EXPECT_TRUE(api::SeekRecordKey(*table->Table(), kPeriod, u.Code, u.Kind));
            api::RecSetField(*table->Table(), "B2", u.Mark);
            EXPECT_EQ(table->Table()->Flush(), 0);
        }
        table.reset();
        // The scan works on the current period; NoGroupsIsSaid switches it to get an empty result.
        task.CurrentBbq = kPeriod;
    }

    // "code:group:keep:ticked" per row.
    static std::vector<std::string> Rows(const std::vector<TDuplicateUnit>& rows)
    {
        std::vector<std::string> out;
        for (const TDuplicateUnit& r : rows)
            out.push_back(r.Code + ":" + std::to_string(r.Group) + ":" + (r.Keep ? "K" : "-") +
                          (r.Ticked ? "T" : "-"));
        return out;
    }

    // The information records of the period as the independent reader sees them: code -> B2.
    std::map<std::string, std::string> Stored()
    {
        // Keys look like "2500----|110101000777|0": the code runs from offset 9, just past the
        // eight-character period and its bar, up to the last bar, and the value is the text after
        // ";B2=" up to the next semicolon.
        std::map<std::string, std::string> stored;
        datasets::test::TDatasetRows rows = datasets::test::ReadDataset(Folder("main"));
        for (const auto& [key, lines] : rows["XXB"]) {
            if (!key.starts_with(kPeriod)) continue;
            for (const std::string& line : lines) {
                const auto at = line.find(";B2=");
                stored[key.substr(9, key.rfind('|') - 9)] =
                    line.substr(at + 4, line.find(';', at + 1) - at - 4);
            }
        }
        return stored;
    }

    // Code to mark as written by the fixture; the deletion tests copy it and apply the expected
    // deletions and merges to the copy.
    std::map<std::string, std::string> marks;
};

TEST_F(DuplicateCodesTest, GroupsAreFiledByClassAndTheGreatestMarkStays)
{
    // Groups are ordered by the code part after the first six characters, so 000555 comes before
    // 000777. Within a group the unit with the greater mark is kept and the others are ticked:
    // "10" beats "01" and "1", and where marks are equal the first unit is kept. Short codes and
    // summary units appear in no class.
    const TDuplicateClasses classes = ScanDuplicateCodes(task, {}, progress);
    // Groups in the order of their code parts, numbered within their class.
    EXPECT_EQ(Rows(classes[dcAutomatic]),
              (std::vector<std::string>{"170101000555:0:K-", "170102000555:0:-T", "110101000777:1:K-",
                                        "110202000777:1:-T"}));
    EXPECT_EQ(Rows(classes[dcSuspected]),
              (std::vector<std::string>{"120101000888:0:K-", "330101000888:0:-T"}));
    // 140101abc123 and 140102ABC123 form a group because their code parts are compared ignoring
    // case.
    EXPECT_EQ(Rows(classes[dcOther]), (std::vector<std::string>{"130101000999:0:K-", "130102000999:0:-T",
                                                                "140101abc123:1:K-", "140102ABC123:1:-T"}));
    // The lines: a blank one before each further group.
    EXPECT_EQ(
        DuplicateListLines(classes[dcAutomatic]),
        (std::vector<std::string>{
            DuplicateRowCaption(classes[dcAutomatic][0]), DuplicateRowCaption(classes[dcAutomatic][1]), "",
            DuplicateRowCaption(classes[dcAutomatic][2]), DuplicateRowCaption(classes[dcAutomatic][3])}));
    // A caption is the formatted mark, a colon, the code and the name in parentheses.
    EXPECT_EQ(DuplicateRowCaption(classes[dcAutomatic][2]),
              task.FormatTaxAuthorityValue("10") + ":110101000777(甲厂)");
}

TEST_F(DuplicateCodesTest, DeletingMergesTheMarksIntoTheUnitThatStays)
{
    TDuplicateClasses classes = ScanDuplicateCodes(task, {}, progress);
    std::vector<TDuplicateUnit>& rows = classes[dcAutomatic];
    // Ticked 110202000777 and 170102000555 are deleted, and only 110101000777 is rewritten, with
    // its "10" merged with the deleted "01" into "11". The group of 170101000555 would merge "10"
    // with "1"; the lengths differ, so nothing is written for it and its row survives with a note
    // while the other rows are removed.
    const TDeleteCounts counts = DeleteCheckedUnits(task, rows);
    EXPECT_EQ(counts.Deleted, 2);
    EXPECT_EQ(counts.Modified, 1);
    std::map<std::string, std::string> expected = marks;
    expected.erase("110202000777");
    expected.erase("170102000555");
    expected["110101000777"] = "11";  // "10" and "01"
    EXPECT_EQ(Stored(), expected);
    // Marks of different lengths give no merge: the kept unit keeps its own mark, and its row stays to say so.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Code, "170101000555");
    EXPECT_EQ(rows[0].Note, texts::kMarksDiffer);
}

TEST_F(DuplicateCodesTest, AGroupTickedWholeIsDeletedWithoutAMark)
{
    TDuplicateClasses classes = ScanDuplicateCodes(task, {}, progress);
    std::vector<TDuplicateUnit>& rows = classes[dcSuspected];
    // With every row of the group ticked, no unit stays to take a merged mark, so both records go,
    // none is modified and the row list ends empty.
    for (TDuplicateUnit& row : rows) row.Ticked = true;
    const TDeleteCounts counts = DeleteCheckedUnits(task, rows);
    EXPECT_EQ(counts.Deleted, 2);
    EXPECT_EQ(counts.Modified, 0);
    std::map<std::string, std::string> expected = marks;
    expected.erase("120101000888");
    expected.erase("330101000888");
    EXPECT_EQ(Stored(), expected);
    EXPECT_TRUE(rows.empty());
}

TEST(MergeMarks, PositionByPosition)
{
    struct Case {
        std::optional<std::string> merged;
        std::string mark;
        std::optional<std::string> result;
    };
    // MergeMarks combines marks position by position, where a '1' on either side gives '1': "100"
    // with "001" gives "101". An empty side yields the other mark, marks of different lengths
    // yield no result, and a merge that already has no result stays without one.
    const std::vector<Case> cases = {
        {"", "01", "01"},
        {"10", "", "10"},
        {"10", "01", "11"},
        {"100", "001", "101"},
        {"000", "000", "000"},
        {"10", "1", std::nullopt},
        {std::nullopt, "1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MergeMarks(c.merged, c.mark), c.result) << c.mark;
}

TEST_F(DuplicateCodesTest, NoGroupsIsSaid)
{
    // The fixture's first sample period holds no duplicate codes, so the scan throws instead of
    // returning empty classes.
    task.CurrentBbq = sample.Periods[0];
    try {
        ScanDuplicateCodes(task, {}, progress);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "没有重码的企业!");
    }
}

TEST_F(DuplicateCodesTest, TheUnitsOfAnotherAuthoritysListFillTheUnitFilter)
{
    const std::string file = dir.Str() + "list.txt";
    {
        // Binary mode keeps the explicit CRLF endings and the GBK bytes exactly as written.
        std::ofstream out(file, std::ios::binary);
        for (const char* line :
             {"# 注释\t甲厂\tx\t0", "", "990101000888\t某厂\tx\t0",  // the code part of 乙 and 丙
              "990101000777\t别名\tx\t1",                            // fourth field "1": ignored
              "000000\t丁厂\tx\t0",                                  // the name of 丁 (code part empty)
              "990101ABC123\t别名\tx\t00"})                          // "00" is not "0"
            out << enc::Utf8ToGbk(line) << "\r\n";
    }
    // Lines starting with '#', blank lines and lines whose fourth field is not exactly "0" are
    // skipped, which leaves the 000888 code and the name 丁厂.
    const std::vector<TListEnterprise> list = ReadEnterpriseList(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Name, "丁厂");
    // Four units match: 120101000888 and 330101000888 by code part, and the two 丁厂 units by name.
    // 000000 has an empty code part, which matches neither of the short codes 150000 and 160000.
    EXPECT_EQ(MatchUnitsAgainstList(task, list, progress), 4);
    std::set<std::string> matched;
    auto table = OpenTable("main", "XXB");
    // The matched units are left as record numbers in QueryRecNos; each one is visited to read its
    // code.
    for (int i = 0; i < task.QueryRecNos->Count(); ++i) {
        ASSERT_GT(api::DbfGoRecord(*table->Table(), task.QueryRecNos->Get(i)), 0);
        matched.insert(api::RecGetUserid(*table->Table()));
    }
    EXPECT_EQ(matched,
              (std::set<std::string>{"120101000888", "330101000888", "130101000999", "130102000999"}));
    EXPECT_EQ(EnterpriseListTitle(task), "") << "not a key tax-source task";
}

}  // namespace
}  // namespace qs::units::sameunit::test
