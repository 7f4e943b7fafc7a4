// Checks of typed values and required cells, lookups by stored field name, record key texts, the display
// condition and the record filter of subtotal rows.
#include <gtest/gtest.h>

#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/share/api/report/GridFixture.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
namespace {

// A formula language that knows "<number>><number>" and "<number><<number>" joined by " and ".
struct RangeLanguage {
    std::vector<std::string> compiled;
    std::vector<std::string> evaluatedOn;
};

bool Holds(const std::string& part)
{
    const std::size_t gt = part.find('>');
    const std::size_t lt = part.find('<');
    const std::size_t op = gt != std::string::npos ? gt : lt;
    const double left = std::stod(part.substr(0, op));
    const double right = std::stod(part.substr(op + 1));
    return gt != std::string::npos ? left > right : left < right;
}

void InstallRangeLanguage(RangeLanguage& lang)
{
    class Language : public TAbsentFormulaSeam {
    public:
        explicit Language(RangeLanguage& lang) : m_lang(lang) {}
        std::string CompileFormula(TReport&, const std::string&, const std::string& formula) override
        {
            m_lang.compiled.push_back(formula);
            return "L\x01" + formula;
        }
        std::string EvalCompiledText(TReport& report, const std::string& compiled) override
        {
            m_lang.evaluatedOn.push_back(report.Name);
            std::string rest = compiled.substr(2);
            for (std::size_t and_ = rest.find(" and ");; and_ = rest.find(" and ")) {
                if (!Holds(rest.substr(0, and_))) return "FALSE";
                if (and_ == std::string::npos) return "TRUE";
                rest = rest.substr(and_ + 5);
            }
        }
        std::string GetFormulaCellList(TReport&, const std::string& formula) override
        {
            return formula.empty() ? std::string() : std::string(",a1,Xxb->b2");
        }

    private:
        RangeLanguage& m_lang;
    };
    InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Language>(lang));
}

// One data cell of the report "BB".
class DataCellChecks : public ::testing::Test {
protected:
    DataCellChecks()
    {
        r.Name = "BB";
        r.SetGridSize(1, 1);
    }

    App app;
    TTask task;
    TReport r{&task};
    TDataCell& Cell() { return *r.GetCell(0, 0)->MainCell()->GetDataCell(); }
};

// Each case sets the report kind, the cell's type and its range, then checks the verdict and the
// last formula the language compiled. The value replaces every "@" in the range, as in "@>0 and
// @<10" with "12" becoming "12>0 and 12<10". That fails on its second part. An empty "evaluated"
// means nothing was compiled.
TEST_F(DataCellChecks, NewValuesAgainstTheValueRange)
{
    RangeLanguage lang;
    InstallRangeLanguage(lang);
    TDataCell& cell = Cell();
    struct Case {
        std::uint8_t kind, type;
        const char* range;
        const char* value;
        bool ok;
        const char* evaluated;  // "" when nothing is evaluated
    };
    const Case cases[] = {
        {rkBasic, dtN, "@>0", "-1", false, "-1>0"},
        {rkBasic, dtN, "@>0", "3.5", true, "3.5>0"},
        {rkBasic, dtI, "@>0 and @<10", "12", false, "12>0 and 12<10"},
        {rkBasic, dtI, "@>0 and @<10", "7", true, "7>0 and 7<10"},
        {rkBasic, dtN, "@>0", "", true, ""},        // an empty value is not checked
        {rkBasic, dtN, "", "-1", true, ""},         // no range
        {rkBasic, dtC, "@>0", "-1", true, ""},      // only numbers have ranges
        {rkFormatCal, dtN, "@>0", "-1", true, ""},  // only basic reports
        {rkPlanar, dtN, "@>0", "-1", false, "-1>0"},
    };
    for (const Case& c : cases) {
        // Cleared per case so that compiled.back() can only come from this case, and an empty list
        // shows no check ran.
        lang.compiled.clear();
        r.Kind = c.kind;
        cell.DataType = c.type;
        cell.dataRange = c.range;
        EXPECT_EQ(cell.CheckValueInRange(c.value), c.ok) << c.range << " " << c.value;
        // The compiled text, not evaluatedOn, is compared, since the substituted formula is what
        // shows how "@" was replaced.
        EXPECT_EQ(lang.compiled.empty() ? "" : lang.compiled.back(), c.evaluated) << c.range << " " << c.value;
    }
}

TEST_F(DataCellChecks, LogicFormatTexts)
{
    TDataCell& cell = Cell();
    // Indexed by LogicFormat, so formats 0 through 4 map in order to these true/false text pairs.
    const char* expected[] = {"是,否", "真,假", "正确,错误", "√,×", "yes,no"};
    for (std::uint8_t format = 0; format < 5; ++format) {
        cell.LogicFormat = format;
        EXPECT_EQ(cell.GetLogicFormatText(), expected[format]);
    }
}

class ReportChecksTest : public ::testing::Test {
protected:
    ReportChecksTest()
    {
        report.Name = "BB";
        // One row of three cells; IndexCells must run before the lookups by name below, which see
        // the cells as A1, B1 and C1.
        report.SetGridSize(1, 3);
        report.IndexCells();
    }
    TDataCell& Cell(int col) { return *report.GetCell(0, col)->MainCell()->GetDataCell(); }

    App app;
    TTask task;
    TReport report{&task};
};

// A cell with a DBFieldName is stored under that name and otherwise under its own cell name.
// Lookups ignore case but do not fall back from the stored name to the cell name.
TEST_F(ReportChecksTest, StoredFieldNamesFindTheirCells)
{
    Cell(1).DBFieldName = "SALES";
    EXPECT_EQ(Cell(1).GetStoredFieldName(), "SALES");
    EXPECT_EQ(Cell(0).GetStoredFieldName(), "A1");
    EXPECT_EQ(report.FindDataCellByFieldName("sales"), &Cell(1));
    EXPECT_EQ(report.FindDataCellByFieldName("a1"), &Cell(0));
    EXPECT_EQ(report.FindDataCellByFieldName("B1"), nullptr);  // stored under its own name
    EXPECT_EQ(report.FindDataCellByFieldName("D1"), nullptr);
}

// FindEmptyRequiredCell returns true when no cell with AllowNull 0 is empty. On false it names the
// first empty one in column order and joins its note lines with CRLF. A cell without a note gives
// an empty note, and "0" counts as filled.
TEST_F(ReportChecksTest, TheFirstEmptyRequiredCellIsNamedWithItsNote)
{
    for (int col = 0; col < 3; ++col) Cell(col).AllowNull = 1;
    std::string name = "x", note = "x";
    EXPECT_TRUE(report.FindEmptyRequiredCell(name, note));
    Cell(1).AllowNull = 0;
    Cell(1).Note = {"必须填写", "以元为单位"};
    Cell(2).AllowNull = 0;
    EXPECT_FALSE(report.FindEmptyRequiredCell(name, note));
    EXPECT_EQ(name, "B1");
    EXPECT_EQ(note, "必须填写\r\n以元为单位");
    Cell(1).SetValue("5");
    EXPECT_FALSE(report.FindEmptyRequiredCell(name, note));
    EXPECT_EQ(name, "C1");
    EXPECT_EQ(note, "");
    Cell(2).SetValue("0");
    EXPECT_TRUE(report.FindEmptyRequiredCell(name, note));
}

// A lookup matches only a text equal, ignoring case, to an item's first hundred characters. The
// full formula and a 99-character prefix both miss.
TEST_F(ReportChecksTest, CompiledAuditsAreFoundByTheirFirstHundredCharacters)
{
    auto item = std::make_unique<lib::TAuditItem>();
    item->Zz = std::string(100, 'a') + "b1>0";
    report.CompiledAudits.Add(std::move(item));
    EXPECT_TRUE(report.HasCompiledAudit(std::string(100, 'A')));
    EXPECT_FALSE(report.HasCompiledAudit(std::string(100, 'a') + "b1>0"));
    EXPECT_FALSE(report.HasCompiledAudit(std::string(99, 'a')));
}

// Audits whose formula has "[" outside quotes get SubItems pointing to the compiled audits with
// the same AuditTag, in list order. An audit with only a quoted "[" gets an empty list, even
// though a compiled item shares its tag.
TEST_F(ReportChecksTest, ExpandingAuditsReferToTheirCompiledItemsOnce)
{
    const auto add = [](lib::TAuditItemList& list, const char* formula, const char* tag) -> lib::TAuditItem& {
        auto item = std::make_unique<lib::TAuditItem>();
        item->Zz = formula;
        item->AuditTag = tag;
        return list.Add(std::move(item));
    };
    lib::TAuditItem& expanding = add(report.AuditItems, "A1[1:3]>0", "SH00000001");
    lib::TAuditItem& quoted = add(report.AuditItems, "A1=\"[x]\"", "SH00000002");
    lib::TAuditItem& c2 = add(report.CompiledAudits, "A1>0", "SH00000002");
    lib::TAuditItem& c1a = add(report.CompiledAudits, "A1>0", "SH00000001");
    add(report.CompiledAudits, "A2>0", "SH00000003");
    lib::TAuditItem& c1b = add(report.CompiledAudits, "A3>0", "SH00000001");
    (void)c2;
    // Links SH00000001 to c1a and c1b, skipping c2 and the SH00000003 item.
    report.LinkAuditItems();
    ASSERT_TRUE(expanding.SubItems);
    ASSERT_EQ(expanding.SubItems->Count(), 2);
    EXPECT_EQ(&expanding.SubItems->GetItem(0), &c1a);
    EXPECT_EQ(&expanding.SubItems->GetItem(1), &c1b);
    ASSERT_TRUE(quoted.SubItems);
    EXPECT_EQ(quoted.SubItems->Count(), 0);  // "[" inside quotes does not expand
    // Added after linking to show that a second LinkAuditItems call does not rebuild lists already
    // built.
    add(report.CompiledAudits, "A4>0", "SH00000001");
    report.LinkAuditItems();
    EXPECT_EQ(expanding.SubItems->Count(), 2);  // linked once per report
    // Dropping SubItems leaves c1a readable, so the sub-list refers to items the compiled list
    // owns.
    expanding.SubItems.reset();                 // the items stay with the compiled list
    EXPECT_EQ(c1a.Zz, "A1>0");
}

// The condition is evaluated with the report named by task.XxbName. A blank condition counts as
// true without calling the formula language. The cell list of the condition, upper-cased and
// wrapped in commas, becomes EditableCellNames.
TEST_F(ReportChecksTest, DisplayConditionIsEvaluatedOnTheInformationReport)
{
    RangeLanguage lang;
    InstallRangeLanguage(lang);
    task.XxbName = "XXB";
    test::AddTaskReport(task, "XXB", rkBasic, 1, dtC);
    EXPECT_TRUE(report.IsDisplayConditionTrue());  // blank
    EXPECT_TRUE(lang.evaluatedOn.empty());
    report.dispcondition = "2>1";
    EXPECT_TRUE(report.IsDisplayConditionTrue());
    report.dispcondition = "1>2";
    EXPECT_FALSE(report.IsDisplayConditionTrue());
    EXPECT_EQ(lang.evaluatedOn, (std::vector<std::string>{"XXB", "XXB"}));
    report.BuildEditableCellNames();
    // The language returns ",a1,Xxb->b2" for any non-empty formula; the report upper-cases it and
    // adds a trailing comma.
    EXPECT_EQ(report.EditableCellNames, ",A1,XXB->B2,");
    report.dispcondition.clear();
    report.BuildEditableCellNames();
    // With no condition the language returns an empty list, which still gets both commas.
    EXPECT_EQ(report.EditableCellNames, ",,");
}

// A variable-length report "LB" over a real table: A1 the code cell (C 6), B1 a key cell (C 4), C1 N 8.2.
class ReportRecordsTest : public ::testing::Test {
protected:
    ReportRecordsTest()
    {
        // The task file sits in a fresh temporary folder, so OpenDataTable creates the report's
        // table there. The period, user and type set here are the current values the report works
        // under.
        task.FileName = dir.Str() + "TASK.PRJ";
        task.CurrentBbq = "2024----";
        task.CurrentUserid = "U1";
        task.CurrentBtype = "0";
        report.Name = "LB";
        report.Kind = rkPlanar;
        report.SetGridSize(1, 3);
        const std::uint8_t types[] = {dtC, dtC, dtN};
        const std::uint8_t widths[] = {6, 4, 8};
        for (int col = 0; col < 3; ++col) {
            TDataCell& dc = *report.GetCell(0, col)->MainCell()->GetDataCell();
            dc.DataType = types[col];
            dc.Width = widths[col];
            dc.Decimals = col == 2 ? 2 : 0;
            dc.id = col;
        }
        report.D2HZCodeCellName = "A1";
        report.D2KeyCells = "B1";
        report.IndexCells();
        // Opened last, after the cells have types, widths and ids and are indexed, since the
        // table's fields come from them.
        report.OpenDataTable();
    }
    // Appends a key record for one unit in the current period, then fills the code, key, ISHJ and
    // OPTION fields. It flushes so that reads through MainTable see the values, and returns the
    // record number.
    int AddRow(const char* unit, const char* code, const char* key, const char* ishj, const char* option)
    {
        xbase::Table& t = *report.MainTable->Table();
        const int rec = AppendKeyRecord(&t, "2024----", unit, "0", "", "");
        DbfGoRecord(t, rec);
        DbfSetFieldText(t, "A1", code);
        DbfSetFieldText(t, "B1", key);
        DbfSetFieldText(t, "ISHJ", ishj);
        DbfSetFieldText(t, "OPTION", option);
        EXPECT_EQ(t.Flush(), 0);
        return rec;
    }

    App app;
    test::TempDir dir;
    TTask task;
    TReport report{&task};
};

// A key text joins the code cell and each key cell, in that order, with the separator between
// values. Record numbers below one give an empty text.
TEST_F(ReportRecordsTest, KeyTextsOfRecords)
{
    const int first = AddRow("U1", "001", "ab", "0", "");
    const int second = AddRow("U2", "002", "wxyz", "0", "");
    // Positions the table on the first record so that each lookup, even of the second record, can
    // be shown to restore that position.
    report.MainTable->GotoRecNo(first);
    struct Case {
        int rec;
        const char* separator;
        bool display;
        const char* expected;
    };
    const Case cases[] = {
        {first, "", false, "001   ab  "},  // each value padded to its cell's width
        {second, "|", false, "002|wxyz"},  // no trailing separator
        {second, ", ", false, "002, wxyz"},
        {first, "", true, "001ab  "},  // the formatted code keeps its own length
        {0, "|", false, ""},
        {-3, "", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report.GetKeyTextAtRecord(c.rec, c.separator, c.display), c.expected) << c.rec << c.separator;
        EXPECT_EQ(report.MainTable->RecNo(), first);  // the table is back where it was
    }
}

TEST_F(ReportRecordsTest, FieldTextsOfTheCurrentRecord)
{
    const int rec = AddRow("U1", "001", "ab", "0", "A1");
    report.MainTable->GotoRecNo(rec);
    // Field names ignore case. Only the first two characters are compared, because the stored
    // field text may carry trailing padding.
    EXPECT_EQ(report.GetFieldText("option").substr(0, 2), "A1");
    EXPECT_EQ(report.GetFieldText("NOSUCH"), "");
    TReport bare(&task);
    // A report whose data table was never opened gives an empty text rather than failing.
    EXPECT_EQ(bare.GetFieldText("OPTION"), "");
}

// Only a planar report with D2GatherType 1 drops rows. ISHJ "1" rows and OPTION "A01" rows pass
// just when hzneedxiaoji is set, while OPTION "B01" rows always pass. Other gather types and
// report kinds keep every row.
TEST_F(ReportRecordsTest, SubtotalRowsPassOnlyWhenAskedFor)
{
    struct Case {
        const char* ishj;
        const char* option;
        std::uint8_t kind, gather, needSubtotals;
        bool passes;
    };
    const Case cases[] = {
        {"0", "", rkPlanar, 1, 0, true},       {"1", "", rkPlanar, 1, 0, false},     // a total row
        {"1", "", rkPlanar, 1, 1, true},       {"0", "A01", rkPlanar, 1, 0, false},  // a subtotal row
        {"0", "A01", rkPlanar, 1, 1, true},    {"0", "B01", rkPlanar, 1, 0, true},
        {"1", "A01", rkPlanar, 2, 0, true},  // other summing kinds keep every row
        {"1", "A01", rkQueryList, 1, 0, true},
    };
    int unit = 0;
    for (const Case& c : cases) {
        // Each case adds its row under a new unit, U1, U2 and so on, so every row gets its own key
        // record.
        const std::string userid = "U" + std::to_string(++unit);
        report.MainTable->GotoRecNo(AddRow(userid.c_str(), "001", "ab", c.ishj, c.option));
        report.Kind = c.kind;
        report.D2GatherType = c.gather;
        report.hzneedxiaoji = c.needSubtotals;
        EXPECT_EQ(report.FilterSubtotalRows(), c.passes) << c.ishj << " " << c.option << " " << int(c.kind);
        // Restores the planar kind before the next case adds its row.
        report.Kind = rkPlanar;
    }
}

TEST_F(ReportRecordsTest, TheCodeTableOfTheCodeCell)
{
    // The code cell A1 has no CodeName yet, so no table is found.
    EXPECT_EQ(report.GetHzCodeTable(), nullptr);  // the code cell takes no codes
    // The code file is written in GBK, and its name gives the table name used in CodeName.
    dir.WriteFile("行业.COD", enc::Utf8ToGbk("2\t2\r\n01\t农业\r\n"));
    task.CodeDictionary->LoadFromFolder(dir.Str());
    report.GetCell(0, 0)->MainCell()->GetDataCell()->CodeName = "行业";
    // Resolved through the task's code dictionary by the code cell's CodeName.
    TCode* table = report.GetHzCodeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, task.CodeDictionary->FindCode("行业"));
    report.GetCell(0, 0)->MainCell()->GetDataCell()->CodeName = "地区";  // no such table
    EXPECT_EQ(report.GetHzCodeTable(), nullptr);
    // With no code cell named, and the cells re-indexed, the report has no code cell and so no
    // code table.
    report.D2HZCodeCellName.clear();
    report.IndexCells();
    EXPECT_EQ(report.GetHzCodeTable(), nullptr);
}

}  // namespace
}  // namespace qs::api
