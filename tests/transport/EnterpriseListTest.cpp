// The enterprise list: workbooks written by xlwt read into the information table, and the dispatch into
// region packages read back by the independent package reader.
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/packages/PackageFixture.h"
#include "transport/EnterpriseList.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qs::packages::test {
namespace {

using transport::TUserDispatchor;
using transport::TUserImportor;

// What a unit of the information table holds after an import.
struct TListed {
    // Each field is trimmed as it is read from the information table, and the defaulted == lets
    // one EXPECT_EQ compare a whole unit, with empty strings standing for absent values.
    std::string upid, name, mark, survey, staff;
    bool operator==(const TListed&) const = default;
};

// The fixture keeps QUILLSTACK_HOME pointed at a folder of the package fixture. SetUp makes the
// tax-mark and survey-class cells code inputs and clears every sample unit's mark, so marks seen
// after an import come only from the imported lists.
class EnterpriseListTest : public PackageFixture {
protected:
    void SetUp() override
    {
        // The package fixture's setup runs first, because m_task and File are used right after it.
        PackageFixture::SetUp();
        // m_home already names this folder, since member initializers run at construction and
        // therefore before SetUp creates it.
        std::filesystem::create_directories(File("home"));
        // The dispatch test changes the registered code per case, and made-up unit codes are built
        // from it.
        m_task.RegInfo->UserId = "440000";
        api::TReport& xxb = *m_task.GetXxbReport();
        // The information report's tax-mark and survey-class cells are code inputs of their groups.
        m_markCell = xxb.DataCells[3];
        m_markCell->SetCodeInput(true);
        m_markCell->CodeName = "国地税标志";
        m_surveyCell = xxb.DataCells[1];
        m_surveyCell->SetCodeInput(true);
        m_surveyCell->CodeName = "调查类别";
        // The staff column's field name is put into the workbook header, so an imported staff
        // count lands in this field.
        m_staffField = xxb.DataCells[2]->GetDbFieldName();
        // The sample units carry no tax mark.
        xbase::Table& table = Xxb();
        // Records are numbered from 1 up to RecCount inclusive.
        for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
            api::DbfGoRecord(table, rec);
            api::RecSetField(table, m_markCell->GetDbFieldName(), "");
            // Each cleared record is flushed before moving on, and a failed flush ends SetUp at
            // once.
            ASSERT_EQ(table.Flush(), 0);
        }
    }

    xbase::Table& Xxb() { return *m_task.GetXxbReport()->MainTable->Table(); }

    // Writes a workbook through xlwt; sheets as JSON.
    std::string Workbook(const std::string& name, const std::string& sheets)
    {
        // The workbook is written at this path under the fixture's folder. The JSON is a list of
        // sheets, each a list of rows.
        const std::string file = File(name);
        std::string output;
        // A non-zero exit fails the test and shows the script's output, but the path is still
        // returned, so the caller goes on and its import fails too.
        EXPECT_EQ(
            qs::test::RunProgram({"/usr/bin/python3",
                                  std::string(QS_SOURCE_DIR) + "/tests/transport/write_xls.py", file, sheets},
                                 output),
            0)
            << output;
        return file;
    }

    std::string Header() const
    {
        // The j delimiter is needed because titles such as (ID)" contain )", which would end a
        // plain raw string. Each title names a table field in parentheses. The last title names a
        // field the table lacks, and the "x" under it shows up in no expected unit.
        return R"j(["纳税人识别号(ID)", "纳税人名称(name)", "所在地代码(UPID)", "从业人数()j" + m_staffField +
               R"j()", "备注(NOSUCHFIELD)"])j";
    }

    std::map<std::string, TListed> Listed()
    {
        // Units are keyed by user id. A duplicate id keeps the later record's values.
        std::map<std::string, TListed> units;
        xbase::Table& table = Xxb();
        for (std::int64_t rec = 1; rec <= table.RecCount(); ++rec) {
            api::DbfGoRecord(table, rec);
            // Only detail records of the test period count: other periods and summary records such
            // as btype "9" are left out.
            if (api::RecGetBbq(table) != kBbq || api::RecGetBtype(table) != "0") continue;
            units[api::RecGetUserid(table)] = {
                lib::Trim(api::RecGetUpid(table)), lib::Trim(api::RecGetField(table, "USERNAME")),
                lib::Trim(api::RecGetField(table, m_markCell->GetDbFieldName())),
                lib::Trim(api::RecGetField(table, m_surveyCell->GetDbFieldName())),
                lib::Trim(api::RecGetField(table, m_staffField))};
        }
        return units;
    }

    void AddUnit(const std::string& id, const std::string& upid, const std::string& mark,
                 const char* btype = "0")
    {
        xbase::Table& table = Xxb();
        // AppendKeyRecord's result is used as a record number to move to, so the mark is set on
        // the new record before the flush.
        api::DbfGoRecord(table, api::AppendKeyRecord(&table, kBbq, id, btype, "企业" + id, upid));
        api::RecSetField(table, m_markCell->GetDbFieldName(), mark);
        ASSERT_EQ(table.Flush(), 0);
    }

    // The variable holds only while the fixture lives and is restored with it.
    qs::test::ScopedEnv m_home{"QUILLSTACK_HOME", File("home")};
    // Both point into the information report's cells and are set in SetUp; a test may switch code
    // input off through them.
    api::TDataCell* m_markCell = nullptr;
    api::TDataCell* m_surveyCell = nullptr;
    std::string m_staffField;
};

// A file name that names neither kind gives an empty mark and survey class.
TEST(EnterpriseListRules, FileNamesMarksAndOfficeLevels)
{
    struct Name {
        const char *file, *mark, *survey;
    };
    const Name names[] = {
        {"深圳国税企业.xls", "10", "31"}, {"深圳地税企业.xls", "01", "31"}, {"海关a类企业.xls", "10", "11"},
        {"海关AA类企业.xls", "10", "12"}, {"先征后退企业.xls", "10", "21"}, {"特殊企业地税.xls", "01", "13"},
        {"企业名录.xls", "", ""},
    };
    for (const Name& n : names) {
        EXPECT_EQ(transport::TaxMarkFromFileName(n.file), n.mark) << n.file;
        EXPECT_EQ(transport::SurveyClassFromFileName(n.file), n.survey) << n.file;
    }
    struct Merge {
        const char *record, *file, *want;
    };
    // An empty side yields the other side. Equal marks stay as they are. "10" with "01" gives
    // "11", and "11" stays "11", so a digit set on either side is kept in these cases.
    for (const Merge& m : {Merge{"", "10", "10"}, Merge{"01", "", "01"}, Merge{"10", "10", "10"},
                           Merge{"10", "01", "11"}, Merge{"11", "01", "11"}})
        EXPECT_EQ(transport::MergeTaxMark(m.record, m.file), m.want) << m.record << "+" << m.file;
    struct Level {
        const char* code;
        int level;
    };
    // A code ending in four zeros is level 1, one ending in two zeros is level 2, and any other is
    // level 3. Only all zeros gives 0, so "000001" is level 3.
    for (const Level& l :
         {Level{"000000", 0}, Level{"440000", 1}, Level{"440300", 2}, Level{"440301", 3}, Level{"000001", 3}})
        EXPECT_EQ(TUserDispatchor::OfficeLevel(l.code), l.level) << l.code;
}

TEST_F(EnterpriseListTest, ImportAppendsUnitsOverSheetsAndMergesTaxMarks)
{
    // Row two's id is a number and its place is null, and it is still keyed "440302000000002" with
    // place "888888". A null id gets the made-up code "888888" plus "440000" plus "000". The
    // all-null row ends the first sheet. The second sheet's first row is passed over, and its row
    // is read by the first sheet's columns, so its staff count is 3.
    const std::string national = Workbook("深圳国税企业.xls", "[[" + Header() + R"(,
            ["440301000000001", "甲公司", "440301", 5, "x"],
            [440302000000002, "乙公司", null, 7, null],
            [null, "无码企业", "440303", null, null],
            [null, null, null, null, null],
            ["440399000000009", "空行之后", "440399", 1, null]],
          [["ignored header"], ["440501000000003", "丙公司", "440501", 3]]])");
    TUserImportor import(m_task);
    // Four units are counted: the two coded rows, the row without an id, and the second sheet's
    // row.
    EXPECT_EQ(import.Import(national), 4);
    std::map<std::string, TListed> units = Listed();
    // Mark "10" and survey "31" come from the file name, not from any cell. A null staff count
    // reads back as empty.
    EXPECT_EQ(units["440301000000001"], (TListed{"440301", "甲公司", "10", "31", "5"}));
    EXPECT_EQ(units["440302000000002"], (TListed{"888888", "乙公司", "10", "31", "7"}));
    EXPECT_EQ(units["888888440000000"], (TListed{"440303", "无码企业", "10", "31", ""}));
    EXPECT_EQ(units["440501000000003"], (TListed{"440501", "丙公司", "10", "31", "3"}));
    EXPECT_EQ(units.count("440399000000009"), 0u);  // after the row that ends the first sheet

    // The local list names the first enterprise again and one more without a code: its mark becomes "11",
    // and the new made-up code does not meet the earlier one.
    const std::string local = Workbook("深圳地税企业.xls", "[[" + Header() + R"(,
            ["440301000000001", "甲公司改名", "440301", 9, null],
            [null, "又一无码企业", null, null, null]]])");
    // Two rows are counted here, the known unit included, even though that unit's name and staff
    // count are not replaced.
    EXPECT_EQ(import.Import(local), 2);
    units = Listed();
    // Only the mark is merged. The name and staff count keep the values of the first import.
    EXPECT_EQ(units["440301000000001"], (TListed{"440301", "甲公司", "11", "31", "5"}));
    EXPECT_EQ(units["888888440000000"].name, "无码企业");
    // The counter behind made-up codes moves on to "001" rather than reusing "000". A null place
    // becomes "888888" again.
    EXPECT_EQ(units["888888440000001"], (TListed{"888888", "又一无码企业", "01", "31", ""}));
    // Both file names carry the tax kind, so no question was asked.
    EXPECT_TRUE(m_ui->Messages().empty());
}

TEST_F(EnterpriseListTest, QuestionsAndRefusalsChangeNothing)
{
    // Every refusal and answer below is checked against this count at the end.
    const std::int64_t before = Xxb().RecCount();
    const std::string rows = R"(["440301000000001", "甲公司", "440301", 5, null]]])";
    // A name without the tax kind asks twice; No at either question imports nothing.
    const std::string plain = Workbook("企业名录.xls", "[[" + Header() + "," + rows);
    TUserImportor import(m_task);
    // Answers are queued before the import. The first import stops at the first question, and the
    // second goes past it with Yes and stops at the second.
    m_ui->AnswerMessage(ui::Answer::No);
    EXPECT_EQ(import.Import(plain), 0);
    m_ui->AnswerMessage(ui::Answer::Yes);
    m_ui->AnswerMessage(ui::Answer::No);
    EXPECT_EQ(import.Import(plain), 0);
    // The list holds the tax-mark question twice, once from each import, and the survey question
    // once, from the second import only.
    EXPECT_EQ(m_ui->Messages(),
              (std::vector<std::string>{transport::texts::kNoTaxMarkInName, transport::texts::kNoTaxMarkInName,
                                        transport::texts::kNoSurveyClassInName}));

    // A refusal must be an Exception whose text equals the message. Returning normally counts as a
    // failure.
    const auto refused = [&](const std::string& file, const std::string& message) {
        try {
            import.Import(file);
            ADD_FAILURE() << file << " accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    refused(Workbook("国税无名称.xls",
                     R"j([[["纳税人识别号(ID)", "所在地代码(UPID)"], ["440301000000001", "440301"]]])j"),
            transport::texts::kNoNameColumn);
    // A NAME column is present but no ID column.
    refused(Workbook("国税无代码.xls", R"j([[["名称(NAME)", "所在地代码(UPID)"], ["甲", "440301"]]])j"),
            transport::texts::kNoIdColumn);
    const std::string damaged = File("国税损坏.xls");
    std::ofstream(damaged) << "not a workbook at all";
    // The unreadable-file message is followed directly by the path.
    refused(damaged, transport::texts::kEnterpriseListUnreadable + damaged);
    // A code longer than a unit code may be is refused before the first row is written.
    refused(Workbook("国税超长.xls", "[[" + Header() + R"(, ["440301000000001", "甲", "440301", 1, null],
            ["4403010000000011234567", "乙", "440301", 1, null]]])"),
            std::string(api::texts::kUseridTooLong) + "4403010000000011234567");
    // Without code input on the mark cell the import refuses before reading anything.
    m_markCell->SetCodeInput(false);
    refused(Workbook("国税企业.xls", "[[" + Header() + "," + rows), transport::texts::kNoTaxMarkCell);
    // None of the refusals above appended a record.
    EXPECT_EQ(Xxb().RecCount(), before);
    // Another kind of file is passed over quietly.
    std::ofstream(File("国税企业.csv")) << "ID,NAME,UPID\n440301000000001,甲,440301\n";
    // The file is not an Excel workbook, so zero is returned with no exception and no question.
    EXPECT_EQ(import.Import(File("国税企业.csv")), 0);
    // No file named: the open dialog asks, and a cancel ends it.
    m_ui->AnswerText(std::nullopt);
    // An empty path opens the file dialog, and a nullopt text answer is a cancel.
    EXPECT_EQ(import.Import(""), 0);
    EXPECT_EQ(Xxb().RecCount(), before);
}

TEST_F(EnterpriseListTest, DispatchByRegionWithCommonRecordsEverywhere)
{
    // The mode is checked after each dispatch and after the refusal, so dispatch must leave it as
    // it found it.
    m_task.Option->UpLoadErrUserMode = 1;
    // Units go to packages by place and mark. "10" is written as G, "01" as D, and "11" as both.
    AddUnit("440301000000001", "440301", "10");
    AddUnit("440302000000002", "440300", "01");
    AddUnit("440501000000003", "440501", "11");
    AddUnit("888888440000000", "440301", "10");       // common: made-up code
    AddUnit("440601000000004", "888888", "01");       // common: unknown place
    AddUnit("440701000000005", "440701", "");         // no mark: nowhere
    AddUnit("440800000000000", "440000", "11", "9");  // summary: passed over
    const std::set<std::string> common = {"888888440000000", "440601000000004"};
    // Every package must also hold the two common units, whatever its region.
    const auto with = [&](std::set<std::string> units) {
        units.insert(common.begin(), common.end());
        return units;
    };

    struct Case {
        std::string registered;
        std::map<std::string, std::set<std::string>> want;
    };
    // Each case maps package file names to the unit ids expected in each.
    const Case cases[] = {
        {"440000",
         {{"440300G.QYD", with({"440301000000001"})},
          {"440300D.QYD", with({"440302000000002"})},
          {"440500G.QYD", with({"440501000000003"})},
          {"440500D.QYD", with({"440501000000003"})}}},
        // Nationally by province, a plan city's units by their city.
        {"000000",
         {{"440000G.QYD", with({"440301000000001", "440501000000003"})},
          {"440000D.QYD", with({"440501000000003"})},
          {"440300D.QYD", with({"440302000000002"})},
          {"440300G.QYD", with({})}}},  // the common records make a package of either kind
        {"440301", {}},
    };
    // The registered code sets the level and with it how packages are cut. Level 1 cuts by city,
    // taken as the first four digits of the place plus "00". Level 0 cuts by province, with the
    // 4403 places split out as shown.
    for (const Case& c : cases) {
        m_task.RegInfo->UserId = c.registered;
        const std::string folder = File("dispatch" + c.registered);
        // The folder dialog is answered before dispatch asks.
        m_ui->AnswerText(folder);
        // The return value is the number of package files written.
        EXPECT_EQ(transport::DispatchEnterpriseList(m_task), static_cast<int>(c.want.size())) << c.registered;
        EXPECT_EQ(m_task.Option->UpLoadErrUserMode, 1);
        if (c.want.empty()) continue;
        EXPECT_EQ(UnitsPerFile(folder), c.want) << c.registered;
        // The chosen folder is remembered under "dispatch.dir" and is also written to the option
        // file on disk.
        EXPECT_EQ(lib::OptionConfig().ReadString("dispatch.dir", ""), folder);
        std::ifstream saved(lib::OptionConfigFileName());
        std::stringstream text;
        text << saved.rdbuf();
        EXPECT_NE(text.str().find(folder), std::string::npos);
    }
    // No tax-mark cell: refused, nothing written, the option restored.
    m_task.RegInfo->UserId = "440000";
    // With code input off on the mark cell, dispatch must refuse.
    m_markCell->SetCodeInput(false);
    const std::string folder = File("refused");
    m_ui->AnswerText(folder);
    try {
        transport::DispatchEnterpriseList(m_task);
        ADD_FAILURE() << "dispatched without a tax-mark cell";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), transport::texts::kNoTaxMarkCell);
    }
    EXPECT_EQ(m_task.Option->UpLoadErrUserMode, 1);
    // The folder answer was given, yet nothing was written into it, and the mode is back at 1.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace qs::packages::test
