// Tax text files: the names, header and report lines, and a file of two units loaded into the fixture.
#include "packages/LoadData.h"
#include "packages/TaxText.h"
#include "packages/Texts.h"
#include "tests/packages/PackageFixture.h"

#include <algorithm>
#include <fstream>

namespace qs::packages::test {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;

TEST(TaxText, NamesGiveThePeriodAndTheUnit)
{
    struct Case {
        const char* name;
        const char* bbq;
        const char* unit;
    };
    // The two letters are followed by the year, then by the month for DB, FP and KT; PG gives only
    // the year. WB and XB carry a letter after the month that sets the last two places of the
    // period (B gives "02", C gives "03"). The rest before the extension is the unit, upper-cased,
    // with any folder dropped. "ZS2503.TXT" yields neither period nor unit.
    for (const Case c :
         {Case{"DB25031234567.TXT", "202503--", "1234567"},
          Case{"/in/fp2503abcdefg.txt", "202503--", "ABCDEFG"},
          Case{"KT2503ABCDEFGHIJ.TXT", "202503--", "ABCDEFGHIJ"},
          Case{"PG251234567.TXT", "2025----", "1234567"}, Case{"WB2503C1234567.TXT", "20250303", "1234567"},
          Case{"XB2503B1234567.TXT", "20250302", "1234567"}, Case{"ZS2503.TXT", "", ""}}) {
        // The second argument becomes the upper unit; the kind is always "0" and the name stays
        // empty.
        const TTaxTextHead head = TaxTextHeadFromName(c.name, "REG");
        EXPECT_EQ(head.Bbq, c.bbq) << c.name;
        EXPECT_EQ(head.UserId, c.unit) << c.name;
        EXPECT_EQ(head.Btype, "0") << c.name;
        EXPECT_EQ(head.Upid, "REG") << c.name;
        EXPECT_EQ(head.UserName, "") << c.name;
    }
}

TEST(TaxText, HeaderAndReportLines)
{
    TTaxTextHead head;
    // Keys match in any case, with or without spaces around '=', and ID and userid set the same
    // field, so the later "b" replaces "a".
    for (const char* line :
         {"ID=a", "userid = b", "NAME=n", "UserName=甲", "BBQ=2025----", "btype=9", "UPID=u"})
        EXPECT_TRUE(ApplyTaxTextHeader(line, head)) << line;
    EXPECT_EQ(head.UserId, "b");
    EXPECT_EQ(head.UserName, "甲");
    EXPECT_EQ(head.Bbq, "2025----");
    EXPECT_EQ(head.Btype, "9");
    EXPECT_EQ(head.Upid, "u");
    // A line with a colon, an unknown key or no '=' is refused.
    for (const char* line : {"XXB:a=b", "OTHER=1", "plain"})
        EXPECT_FALSE(ApplyTaxTextHeader(line, head)) << line;

    struct Case {
        const char* line;
        bool report;
        const char* name;
        const char* values;
    };
    std::string name, values;
    // The line is split at the first colon and the name is trimmed, so " B1 :a:b" gives "B1" and
    // "a:b". A name left empty after trimming is refused.
    for (const Case c :
         {Case{"XXB:1,2", true, "XXB", "1,2"}, Case{" B1 :a:b", true, "B1", "a:b"},
          Case{":1,2", false, "", ""}, Case{"  :1", false, "", ""}, Case{"no colon", false, "", ""}}) {
        name.clear();
        values.clear();
        EXPECT_EQ(SplitTaxReportLine(c.line, name, values), c.report) << c.line;
        if (c.report) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(values, c.values);
        }
    }
    // Quotes keep a comma inside one value and the \r\n escape becomes a real line break. One
    // trailing comma only ends the list, but "a,," still gives a second, empty value.
    EXPECT_EQ(TaxTextValues("a,\"b,c\",d\\r\\ne,"), (std::vector<std::string>{"a", "b,c", "d\r\ne"}));
    EXPECT_EQ(TaxTextValues("a,,"), (std::vector<std::string>{"a", ""}));
}

TEST(TaxText, StatisticsLinesAreCorrectedToTheFieldCount)
{
    struct Case {
        const char* values;
        int fields;
        bool hh100;
        const char* corrected;
    };
    for (const Case c : {Case{",a,b,c", 3, false, "a,b,c"},    // one too many, leading comma: dropped
                         Case{",a,b,c,", 3, false, "a,b,c,"},  // the last comma ends the list
                         Case{"a,b", 3, false, "a,b,"},        // one too few: a comma appended
                         Case{",a,b", 3, true, "a,b,"},        // right count, HH100: the comma moves
                         Case{",a,b", 3, false, ",a,b"},       // right count without HH100: as it is
                         Case{"a,b,c", 3, false, "a,b,c"}})
        EXPECT_EQ(CorrectKtValues(c.values, c.fields, c.hh100), c.corrected) << c.values;
}

// The loader's target task with a report held in two parts, "SP_1" and "SP_2".
class TaxTextLoad : public PackageFixture {
protected:
    // After the fixture's own reports it reopens the task, adds two basic 2 by 2 reports, each
    // with a text label column and a 10-character data column, saves each to _Reports and lists it
    // in the task. Each part thus holds two data cells, so the file's "SP:a,b,c,d" line fills SP_1
    // with a, b and SP_2 with c, d.
    void AddReports(const std::string& folder) override
    {
        PackageFixture::AddReports(folder);
        api::TTask task;
        task.LoadFromFile(folder + "TASK.PRJ", false);
        for (const char* name : {"SP_1", "SP_2"}) {
            auto r = sample::NewReport(task, name, api::rkBasic, 2, 2);
            for (int row = 0; row < 2; ++row) {
                sample::Text(*r, row, 0, "项目");
                sample::Data(*r, row, 1, api::dtC, 10);
            }
            r->IndexCells();
            r->SaveToFile(folder + "_Reports/" + name + ".RPF");
            task.Reports.push_back(api::TReportItem{name});
        }
        task.SaveToFile(task.FileName);
    }

    std::string Value(const char* report, const std::string& bbq, const std::string& id, int field)
    {
        lib::TIntfPtr<api::IRpReportData> data = m_facade->GetReportByName(report)->GetData();
        return data->Locate(bbq, id, "0") ? data->GetCellValue(field) : "<none>";
    }
};

TEST_F(TaxTextLoad, UnitsHeadersReportsAndSplitReports)
{
    const std::string& first = m_sample.Units[1].UserId;
    const std::string& second = m_sample.Units[2].UserId;
    // Both units are cleared for kBbq and for "202501--", the period the file name gives, in every
    // report the file writes, so only this load can put values there.
    for (const char* name : {"XXB", "PK", "P1", "SP_1", "SP_2"}) {
        xbase::Table& table = *m_task.FindReport(name)->MainTable->Table();
        for (const std::string& id : {first, second})
            for (const char* bbq : {kBbq, "202501--"}) api::DeleteRecordsOfKey(table, bbq, id, "0", {});
        ASSERT_EQ(table.Flush(), 0);
    }
    // A stored phone number that an empty value must not clear.
    lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
    // The file's "XXB:,,12" leaves cells 0 and 1 empty and sets cell 2, so afterwards "555" must
    // still be there and "3" must have become "12".
    ASSERT_TRUE(xxb->AppendRecord(kBbq, first, "0", "旧名"));
    xxb->SetCellValue(1, "555");
    xxb->SetCellValue(2, "3");

    const std::string path = File("DB2501ABCDEFG.TXT");
    // The file starts with a blank line and is encoded in GBK. The first unit sets its period with
    // BBQ, while the second has none and must take "202501--" from the name.
    std::ofstream(path, std::ios::binary)
        << enc::Utf8ToGbk("\r\nID=" + first + "\r\nNAME=玄武新名\r\nBBQ=" + kBbq +
                          "\r\n  XXB:,,12\r\nPK:\"q,r\",5.5,2,第一行\\r\\n第二行\r\nthis line is neither\r\n"
                          "P1:螺丝,10,,,,2,0,1\r\nNOPE:1\r\nSP:a,b,c,d\r\n\r\nID=" +
                          second + "\r\nPK:zz,1,1,\r\n");
    auto loader = TMyInterfacedObject::Create<TBrindlenLoadData>();
    loader->SetTask(m_facade);
    bool accepted = false;
    // BeginLoad runs before Load on the same path; the accepted flag is not checked here.
    loader->BeginLoad(path, m_facade, accepted, 0);
    auto progress = TMyInterfacedObject::Create<TRecordingProgress>();
    ASSERT_TRUE(loader->Load(progress, path));
    // Two records are expected, one for each unit block.
    EXPECT_EQ(loader->WrittenRecords().Count(), 2);

    // The first unit: its header values, the stored phone kept, the escapes and quotes undone.
    ASSERT_TRUE(xxb->Locate(kBbq, first, "0"));
    EXPECT_EQ(xxb->GetUserName(), "玄武新名");
    EXPECT_EQ(xxb->GetCellValue(1), "555");
    EXPECT_EQ(xxb->GetCellValue(2), "12");
    EXPECT_EQ(Value("PK", kBbq, first, 0), "q,r");
    EXPECT_EQ(Value("PK", kBbq, first, 3), "第一行\r\n第二行");
    EXPECT_EQ(Value("SP_1", kBbq, first, 0) + Value("SP_1", kBbq, first, 1), "ab");
    EXPECT_EQ(Value("SP_2", kBbq, first, 0) + Value("SP_2", kBbq, first, 1), "cd");
    lib::TIntfPtr<api::IRpReportData2> rows = m_facade->GetReportByName("P1")->GetData2();
    ASSERT_TRUE(rows->LocateUnitRows(kBbq, first, "0", true));
    ASSERT_TRUE(rows->FirstRow());
    EXPECT_EQ(rows->GetCellValue(0), "螺丝");
    // The last three values of the P1 line, 2, 0 and 1, become the row's tag, total flag and
    // option.
    EXPECT_EQ(rows->GetShTag() + rows->GetIshj() + rows->GetOption(), "201");
    EXPECT_FALSE(rows->NextRow());

    // The second unit starts from the file's name again: the first unit's period and name do not leak.
    EXPECT_EQ(Value("PK", "202501--", second, 0), "zz");
    EXPECT_EQ(Value("PK", kBbq, second, 0), "<none>");
    ASSERT_TRUE(xxb->Locate("202501--", second, "0"));
    EXPECT_NE(xxb->GetUserName(), "玄武新名");

    // Only a message equal to the whole text counts as logged.
    const auto logged = [&](const std::string& text) {
        return std::find(progress->messages.begin(), progress->messages.end(), text) !=
               progress->messages.end();
    };
    // The unknown report NOPE is reported and skipped, and so is the line with neither '=' nor a
    // colon, while loading goes on.
    EXPECT_TRUE(logged(std::string(texts::kReportNotFound) + "NOPE" + texts::kReportIgnored));
    EXPECT_TRUE(logged(FillIn(texts::kTaxLineSkipped, {"this line is neither"})));
}

}  // namespace
}  // namespace qs::packages::test
