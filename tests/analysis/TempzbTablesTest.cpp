// Temporary indicator tables over the showcase task: merging a query list's rows, the TAB exchange files
// (read back here byte by byte, as another program would), and writing values back into the basic tables.
#include "analysis/TempzbTables.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "tests/analysis/TempzbFixture.h"
#include "tests/support/api/RawTable.h"

namespace qs::analysis {
namespace {

using TempzbTest = test::TempzbFixture;

TEST(TempzbEscaping, BackslashPairsAndOtherCharacters)
{
    struct TCase {
        std::string Text, Escaped;
    };
    const TCase cases[] = {
        {"a\tb", "a\\tb"}, {"line1\r\nline2", "line1\\r\\nline2"}, {"c:\\dir", "c:\\\\dir"},
        {"\\t", "\\\\t"},  {"plain 文字", "plain 文字"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EscapeTabText(c.Text), c.Escaped);
        EXPECT_EQ(UnescapeTabText(c.Escaped), c.Text);
    }
    // What a person may type into the file by hand: a backslash before any other character stays, as does
    // one at the end; no character 0 ever appears.
    const TCase typed[] = {{"a\\qb", "a\\qb"}, {"end\\", "end\\"}, {"\\\\\\x", "\\\\x"}};
    for (const TCase& c : typed) {
        EXPECT_EQ(UnescapeTabText(c.Text), c.Escaped) << c.Text;
        EXPECT_EQ(UnescapeTabText(c.Text).find('\0'), std::string::npos);
    }
}

TEST_F(TempzbTest, TextFilesRoundTripAwkwardValues)
{
    api::TReport& table = AddTable("tempzb_0", true);
    const std::vector<std::vector<std::string>> rows = {
        {"320100001", "名称\t带制表符", "12", "第一行\r\n第二行"},
        {"320100002", "c:\\路径\\文件", "0", "斜杠\\n不是换行"},
        {"320500003", "普通", "7", ""},
    };
    for (const auto& row : rows) AddRow(table, row);
    ASSERT_EQ(table.MainTable->Table()->Path().find(dir.Str()), 0u);  // kept inside the task's tempzb folder

    const std::string out = dir.Str() + "out/";
    std::filesystem::create_directories(out);
    TTempzbExportSettings settings;
    settings.Folder = out;
    settings.PrefixLength = 4;
    const std::vector<std::string> files = ExportTempzbText(table, settings);
    ASSERT_EQ(files, (std::vector<std::string>{out + "3201.TXT", out + "3205.TXT"}));

    // The bytes as another program reads them: GBK, TAB between fields, CR LF after each line.
    EXPECT_EQ(ReadBytes(files[0]), enc::Utf8ToGbk("单位代码\t单位名称\t从业人数\t备注\r\n"
                                                  "320100001\t名称\\t带制表符\t12\t第一行\\r\\n第二行\r\n"
                                                  "320100002\tc:\\\\路径\\\\文件\t0\t斜杠\\\\n不是换行\r\n"));
    EXPECT_EQ(ReadBytes(files[1]),
              enc::Utf8ToGbk("单位代码\t单位名称\t从业人数\t备注\r\n320500003\t普通\t7\t\r\n"));

    // Back into an emptied table: the same rows, unchanged.
    api::TReport& copy = AddTable("tempzb_1", true);
    EXPECT_EQ(ImportTempzbText(copy, files[0]), 2);
    EXPECT_EQ(ImportTempzbText(copy, files[1]), 1);
    EXPECT_EQ(Rows(copy), rows);
    // Importing again updates rows by unit code, appending none.
    EXPECT_EQ(ImportTempzbText(copy, files[0]), 2);
    EXPECT_EQ(Rows(copy), rows);
}

TEST_F(TempzbTest, AHeaderOfTheWrongWidthIsRefusedBeforeAnyRow)
{
    api::TReport& table = AddTable("tempzb_0", true);
    AddRow(table, {"320100001", "甲", "1", ""});
    const std::string headers[] = {"a\tb\tc\r\n", "a\tb\tc\td\te\r\n", "\r\n"};
    for (const std::string& header : headers) {
        const std::string file = dir.Str() + "bad.txt";
        lib::WriteFileAtomic(file, header + "320100009\t乙\t2\t\r\n");
        try {
            ImportTempzbText(table, file);
            ADD_FAILURE() << "accepted: " << header;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "导入数据失败！\r\n" + file + "\r\n文件结构不合法！");
        }
        EXPECT_EQ(Rows(table).size(), 1u);
    }
}

// Several files in one run: a row one file appended is found by the next; a refused file stops the run
// with the files before it kept and none of its own rows read.
TEST_F(TempzbTest, SeveralFilesShareTheirRowsAndStopAtARefusedOne)
{
    api::TReport& table = AddTable("tempzb_0", true);
    AddRow(table, {"320100001", "甲", "1", ""});
    const std::string header = "单位代码\t单位名称\t从业人数\t备注\r\n";
    const std::string first = dir.Str() + "a.txt", second = dir.Str() + "b.txt", bad = dir.Str() + "c.txt";
    lib::WriteFileAtomic(first, enc::Utf8ToGbk(header + "320100002\t乙\t2\t\r\n320100001\t甲一\t11\t\r\n"));
    lib::WriteFileAtomic(second, enc::Utf8ToGbk(header + "320100002\t乙二\t22\tx\r\n320100003\t丙\t3\t\r\n"));
    lib::WriteFileAtomic(bad, enc::Utf8ToGbk("单位代码\t单位名称\r\n320100004\t丁\r\n"));
    EXPECT_EQ(ImportTempzbTexts(table, {first, second}), 4);
    const std::vector<std::vector<std::string>> merged = {
        {"320100001", "甲一", "11", ""}, {"320100002", "乙二", "22", "x"}, {"320100003", "丙", "3", ""}};
    EXPECT_EQ(Rows(table), merged);

    lib::WriteFileAtomic(second, enc::Utf8ToGbk(header + "320100005\t戊\t5\t\r\n"));
    EXPECT_THROW(ImportTempzbTexts(table, {second, bad, first}), Exception);
    std::vector<std::vector<std::string>> kept = merged;
    kept.push_back({"320100005", "戊", "5", ""});
    EXPECT_EQ(Rows(table), kept);
}

TEST_F(TempzbTest, ManyRowsMergeAcrossFilesAndARefusedRowLeavesNoTrace)
{
    // Enough unit codes that the import's index of codes grows several times while the rows come in.
    api::TReport& table = AddTable("tempzb_0", true);
    AddRow(table, {"330000000", "原有", "7", ""});
    auto code = [](int n) { return std::to_string(330000000 + n); };
    const std::string header = "单位代码\t单位名称\t从业人数\t备注\r\n";
    std::string first = header, second = header;
    std::vector<std::vector<std::string>> expected{{"330000000", "原有", "7", ""}};
    for (int n = 1; n <= 300; ++n) {
        first += code(n) + "\t单位" + std::to_string(n) + "\t" + std::to_string(n) + "\t\r\n";
        expected.push_back({code(n), "单位" + std::to_string(n), std::to_string(n), ""});
    }
    // The second file changes every seventh row, the row that was there before, and adds one.
    for (int n = 0; n <= 300; n += 7) {
        second += code(n) + "\t改" + std::to_string(n) + "\t" + std::to_string(1000 + n) + "\tx\r\n";
        expected[static_cast<std::size_t>(n)] = {code(n), "改" + std::to_string(n), std::to_string(1000 + n),
                                                 "x"};
    }
    second += code(301) + "\t新\t1\t\r\n";
    expected.push_back({code(301), "新", "1", ""});
    const std::string a = dir.Str() + "a.txt", b = dir.Str() + "b.txt";
    lib::WriteFileAtomic(a, enc::Utf8ToGbk(first));
    lib::WriteFileAtomic(b, enc::Utf8ToGbk(second));
    EXPECT_EQ(ImportTempzbTexts(table, {a, b}), 300 + 44);
    EXPECT_EQ(Rows(table), expected);

    // A new row whose number is no number is refused whole: the rows before it stay, and the same code
    // given again later makes one row.
    lib::WriteFileAtomic(a,
                         enc::Utf8ToGbk(header + code(302) + "\t甲\t2\t\r\n" + code(303) + "\t乙\t二\t\r\n"));
    EXPECT_THROW(ImportTempzbTexts(table, {a}), Exception);
    expected.push_back({code(302), "甲", "2", ""});
    EXPECT_EQ(Rows(table), expected);
    lib::WriteFileAtomic(
        b, enc::Utf8ToGbk(header + code(303) + "\t乙\t3\t\r\n" + code(303) + "\t乙二\t4\t\r\n"));
    EXPECT_EQ(ImportTempzbTexts(table, {b}), 2);
    expected.push_back({code(303), "乙二", "4", ""});
    EXPECT_EQ(Rows(table), expected);
}

TEST_F(TempzbTest, ExportFilesSplitByPrefixAndColumnWithCleanNames)
{
    api::TReport& table = AddTable("tempzb_0", true);
    AddRow(table, {"320100001", "甲", "1", "a/b"});
    AddRow(table, {"320100002", "乙", "2", "a/b"});
    AddRow(table, {"320100003", "丙", "3", "..\\..\\x"});
    AddRow(table, {"320100004", "丁", "4", ""});
    const std::string out = dir.Str() + "out/";
    std::filesystem::create_directories(out);
    TTempzbExportSettings settings{out, 6, table.DataCells[3]};
    const std::vector<std::string> files = ExportTempzbText(table, settings);
    EXPECT_EQ(files, (std::vector<std::string>{out + "320100_a_b.TXT", out + "320100_.._.._x.TXT",
                                               out + "320100.TXT"}));
    for (const std::string& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;

    struct TCase {
        std::string Folder;
        int Prefix;
        std::string Message;
    };
    const TCase refused[] = {
        {" ", 6, "导出路径不能为空!"},
        {out + "none", 6, "导出路径：" + out + "none不存在!"},
        {out, 0, "单位代码前n位必须>0小于20"},
        {out, 21, "单位代码前n位必须>0小于20"},
    };
    for (const TCase& c : refused)
        EXPECT_EQ(CheckTempzbExportSettings(table, {c.Folder, c.Prefix, nullptr}), c.Message);
}

TEST_F(TempzbTest, ImportFromAListMergesByUnitCode)
{
    api::TReport& table = AddTable("tempzb_0", true);
    api::TReport& list = AddTable("Query9", false);
    AddRow(list, {"320100001", "甲", "1", ""});
    AddRow(list, {"320100002", "乙", "2", ""});
    ASSERT_TRUE(ImportTempzbFromReport(table, list));
    list.MainTable->Table()->Go(1);
    list.DataCells[2]->WriteValueToDataset(*list.MainTable->Table(), "10");
    ASSERT_EQ(list.MainTable->Table()->Flush(), 0);
    AddRow(list, {"320100003", "丙", "3", ""});
    ASSERT_TRUE(ImportTempzbFromReport(table, list));
    EXPECT_EQ(Rows(table),
              (std::vector<std::vector<std::string>>{
                  {"320100001", "甲", "10", ""}, {"320100002", "乙", "2", ""}, {"320100003", "丙", "3", ""}}));

    // A list of another shape is no source.
    api::TReport& other = AddPlanar("P9", false);
    EXPECT_FALSE(IsTempzbCompatible(table, other));
    EXPECT_FALSE(ImportTempzbFromReport(table, other));
}

TEST_F(TempzbTest, WriteBackChangesExistingRecordsOnly)
{
    api::TReport& xxb = *task.GetXxbReport();
    xbase::Table& info = *xxb.MainTable->Table();
    const std::string present = test::Enterprise(1);
    {
        api::TTablePosition keep(info, api::kMainIndexTag);
        ASSERT_TRUE(api::SeekRecordKey(info, task.CurrentBbq, present, "0"));
    }
    const std::string absent = "999999999";
    const std::int64_t records = info.RecCount();

    api::TReport& table = AddTable("tempzb_0", true);
    AddRow(table, {present, "改过的名称", "321", "备注"});
    AddRow(table, {absent, "不存在", "5", ""});
    EXPECT_GT(WriteBackTempzb(table), 0);

    api::TTablePosition keep(info, api::kMainIndexTag);
    ASSERT_TRUE(api::SeekRecordKey(info, task.CurrentBbq, present, "0"));
    EXPECT_EQ(lib::Trim(xxb.FindDataCell("B1")->GetFieldText(info)), "改过的名称");
    EXPECT_EQ(lib::Trim(xxb.FindDataCell("B3")->GetFieldText(info)), "321");
    EXPECT_FALSE(api::SeekRecordKey(info, task.CurrentBbq, absent, "0"));
    EXPECT_EQ(info.RecCount(), records);
}

// The program-wide collection over the showcase task: tables built from a query list, found again after a
// reload, renamed and deleted with their files.
class TempzbCollection : public TempzbTest {
protected:
    // The unit codes of the data table as its bytes say, without the table engine.
    static std::vector<std::string> RawCodes(api::TReport& table)
    {
        const std::string file = table.GetDataTableFileName();
        table.MainTable.reset();  // everything flushed and the file closed
        const app::TRawTable raw(ReadBytes(file));
        std::vector<std::string> codes;
        for (const std::string& record : raw.Records)
            if (!app::TRawTable::Deleted(record))
                codes.push_back(raw.Text(record, table.DataCells[0]->GetDbFieldName()) + "|" +
                                raw.Text(record, "USERID") + "|" + raw.Text(record, "BBQ"));
        return codes;
    }
};

TEST_F(TempzbCollection, BuildSaveReloadRenameDelete)
{
    api::TReport& list = AddTable("Query9", false);
    AddRow(list, {"320100001", "甲", "1", ""});
    AddRow(list, {"320100002", "乙", "2", ""});
    TTempzbTables& tables = GetTempzbTables();
    tables.SetTask(&task);
    EXPECT_EQ(tables.Count(), 0u);

    TTempzbTables::TItem& built = tables.Build(list, "调整一");
    api::TReport& table = *built.Report;
    EXPECT_EQ(table.Name, "tempzb_0");
    EXPECT_EQ(table.Alias, "调整一");
    EXPECT_EQ(tables.IndexOfReportName("TEMPZB_0"), 0);
    EXPECT_EQ(tables.CheckName("调整一"), "调整一已存在!");
    EXPECT_THROW(tables.Build(list, "调整一"), Exception);
    const std::string folder = tables.Folder();
    EXPECT_TRUE(std::filesystem::exists(folder + "tempzb_0.rpf"));
    EXPECT_EQ(RawCodes(table),
              (std::vector<std::string>{"320100001|Addition|1900----", "320100002|Addition|1900----"}));
    EXPECT_EQ(tables.Build(list, "调整二").Report->Name, "tempzb_1");
    ASSERT_EQ(tables.CompatibleWith(list).size(), 2u);

    // A damaged definition and a report of another kind in the folder are left out of the reload.
    lib::WriteFileAtomic(folder + "broken.rpf", "not a report");
    api::TReport& planar = AddPlanar("P9", false);
    planar.SaveToFile(folder + "p9.rpf");
    tables.SetTask(nullptr);
    tables.SetTask(&task);
    ASSERT_EQ(tables.Count(), 2u);
    ASSERT_NE(tables.Find("调整一"), nullptr);
    api::TReport& reloaded = *tables.Find("调整一")->Report;
    reloaded.OpenDataTable();
    EXPECT_EQ(Rows(reloaded), Rows(list));

    // Renaming: blank and taken names refused, its own name accepted, the new name saved.
    TTempzbTables::TItem& first = *tables.Find("调整一");
    EXPECT_EQ(tables.CheckRename(first, "  "), "名称不能为空!");
    EXPECT_EQ(tables.CheckRename(first, "调整二"), "调整二已经存在!");
    EXPECT_EQ(tables.CheckRename(first, "调整一"), "");
    tables.Rename(first, " 新名称 ");
    tables.SetTask(nullptr);
    tables.SetTask(&task);
    ASSERT_NE(tables.Find("新名称"), nullptr);
    EXPECT_EQ(tables.Find("调整一"), nullptr);

    // Deleting removes the definition, the data table and its index.
    const std::string reportName = tables.Find("新名称")->Report->Name;
    tables.Delete("新名称");
    EXPECT_EQ(tables.Find("新名称"), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(enc::SameText(entry.path().stem().string(), reportName)) << entry.path();
    EXPECT_NE(tables.Find("调整二"), nullptr);
}

}  // namespace
}  // namespace qs::analysis
