/*
 * Checks the dynamic analysis classes, the OLAP and comparison analyses, through the
 * dynamic-analysis seam and the objects themselves. The checks cover finding a class by file
 * extension, where each object's file goes under the task's folder, and saving and loading
 * definitions. They also cover the conditions built from dimension values and segments, titles,
 * and the derived change indicators. The fixture puts the task file in a temporary folder, so
 * every file the objects write lands under dir.
 */
#include "analysis/Dynamic.h"

#include <filesystem>

#include "analysis/FilterOption.h"
#include "lib/FileUtils.h"
#include "lib/IniFile.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/DynAnalysisSeam.h"
#include "tests/analysis/Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// The task's FileName is set in the constructor body, after dir exists, so GetFileName results can
// be compared with paths built from dir.Str().
class DynamicAnalyses : public test::AnalysisTask, public ::testing::Test {
protected:
    DynamicAnalyses() { task.FileName = dir.Str() + "TASK.PRJ"; }
    // Runs fn and returns the message of the Exception it throws, or "no error" when it returns
    // normally, so a refusal can be checked by its text; other exception types pass through and
    // fail the test.
    std::string Message(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "no error";
    }
    qs::test::TempDir dir;
};

// Lookup goes by the file's extension whatever its case, so "olap" with no dot and ".txt" find
// nothing.
TEST_F(DynamicAnalyses, ClassesByFileAndTheirFiles)
{
    const api::IDynAnalysisSeam& classes = Seam<api::IDynAnalysisSeam>();
    ASSERT_TRUE(classes.FindByFile("A.OLAP"));
    EXPECT_TRUE(dynamic_cast<TOlapAnalyseObj*>(classes.FindByFile("A.OLAP")->Make(task).get()));
    EXPECT_TRUE(dynamic_cast<TCompareAnalyse*>(classes.FindByFile("b.Cmp")->Make(task).get()));
    EXPECT_EQ(classes.FindByFile("c.txt"), nullptr);
    EXPECT_EQ(classes.FindByFile("olap"), nullptr);
    EXPECT_TRUE(IsOwnFile("A.OLAP", "olap"));
    EXPECT_FALSE(IsOwnFile("A.OLAP", "cmp"));

    auto olap = MakeObject<TOlapAnalyseObj>(&task);
    olap->Name = "收入";
    // OLAP files sit in "_olap/" and comparison files in "_olap/cmp/", each named Name plus its
    // own extension.
    EXPECT_EQ(olap->GetFileName(), dir.Str() + "_olap/收入.olap");
    EXPECT_EQ(FilterOf(*olap)->Owner, olap.get());
    auto cmp = MakeObject<TCompareAnalyse>(&task);
    cmp->Name = "对比";
    EXPECT_EQ(cmp->GetFileName(), dir.Str() + "_olap/cmp/对比.cmp");
    EXPECT_EQ(cmp->Title, "比较分析");
    ASSERT_EQ(cmp->CompareTypes.size(), 1u);
    EXPECT_EQ(cmp->CompareTypes[0].Name, "caStruct");
    // Unimplemented operations throw, naming the operation and the class.
    EXPECT_EQ(Message([&] { olap->CreateRpf(task); }), "not implement Createdynamicrpt of TOlapAnalyseObj");
    EXPECT_EQ(Message([&] { cmp->Edit(task); }), "not implement EditDynamicRpt of TCompareAnalyse");

    // The task finds both kinds under its folder.
    olap->Title = "多维";
    // After both are saved, LoadDynamicAnalyses must find exactly these two, and the OLAP entry's
    // caption is its Title.
    olap->Save();
    cmp->Save();
    task.LoadDynamicAnalyses();
    ASSERT_TRUE(task.DynamicAnalyses);
    ASSERT_EQ(task.DynamicAnalyses->Count(), 2);
    EXPECT_GE(task.DynamicAnalyses->IndexOfName("收入"), 0);
    EXPECT_EQ(task.DynamicAnalyses->GetObj(task.DynamicAnalyses->IndexOfName("收入")).GetCaption(), "多维");
}

TEST_F(DynamicAnalyses, CompareFilesRoundTripAndKeepTheOrderOfKinds)
{
    auto cmp = MakeObject<TCompareAnalyse>(&task);
    cmp->Name = "c1";
    cmp->Title = "两年比较";
    cmp->exprpf = "JY";
    // Only the first part of hjexp comes back from the file: the saved "N9" and the reader's
    // preset "old" both end up empty.
    cmp->hjexp = {"B9", "N9"};
    cmp->baseexp = {"B1", ""};
    cmp->Zbs.AddZb("B1", "收入");
    cmp->Zbs.AddZb("B2", "成本");
    // Saved as kind 2 then kind 0, read back as kind 0 then kind 2; the changed Disp survives and
    // Exp keeps its default.
    cmp->CompareTypes = {CompareTypeDefaults(2), CompareTypeDefaults(0)};
    cmp->CompareTypes[0].Disp = "增长";
    FilterOf(*cmp)->BBhRange = brSelected;
    cmp->Save();

    auto read = MakeObject<TCompareAnalyse>(&task);
    read->hjexp.Hz = "old";
    read->LoadFromFile(cmp->GetFileName());
    EXPECT_EQ(read->Title, "两年比较");
    EXPECT_EQ(read->exprpf, "JY");
    EXPECT_EQ(read->hjexp, (lib::TExp{"B9", ""}));
    EXPECT_EQ(read->baseexp.Zz, "B1");
    ASSERT_EQ(read->Zbs.GetCount(), 2);
    EXPECT_EQ(read->Zbs.GetZb(1).Caption, "成本");
    EXPECT_EQ(FilterOf(*read)->BBhRange, brSelected);
    // Table order, whatever the order of the sections in the file.
    ASSERT_EQ(read->CompareTypes.size(), 2u);
    EXPECT_EQ(read->CompareTypes[0].Name, "caStruct");
    EXPECT_EQ(read->CompareTypes[1].Name, "caIncrerate");
    EXPECT_EQ(read->CompareTypes[1].Disp, "增长");
    EXPECT_EQ(read->CompareTypes[1].Exp, "100*(zb(i)-zb(i-1))/zb(i-1)");

    // A copy goes through memory and leaves no file behind.
    read->Name = "c1";
    auto copy = MakeObject<TCompareAnalyse>(&task);
    // Counting the folder's entries before and after shows AssignFrom copies in memory and writes
    // no file.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
    copy->AssignFrom(*read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), before);
    EXPECT_EQ(copy->Name, "c1");
    EXPECT_EQ(copy->Zbs.GetCount(), 2);
    EXPECT_EQ(copy->exprpf, "JY");
    auto other = MakeObject<TOlapAnalyseObj>(&task);
    other->AssignFrom(*read);  // another class: nothing
    EXPECT_EQ(other->Name, "");

    // A file without comparison sections has no columns; a count the file cannot hold is refused.
    lib::TIniFile bare(dir.Str() + "bare.cmp");
    // A file holding only one indicator gives one indicator, no comparison kinds, and leaves
    // fields it lacks, such as Title, unchanged.
    bare.WriteString("Option", "ZbCount", "1");
    bare.WriteString("Zb0", "ZbName", "B3");
    bare.UpdateFile();
    read->LoadFromFile(dir.Str() + "bare.cmp");
    EXPECT_TRUE(read->CompareTypes.empty());
    ASSERT_EQ(read->Zbs.GetCount(), 1);
    EXPECT_EQ(read->Zbs.GetZb(0).Expression, "B3");
    EXPECT_EQ(read->Title, "两年比较");  // kept when missing
    // A count far beyond the sections the file holds makes LoadFromFile throw instead of reading.
    bare.WriteString("Option", "ZbCount", "100000000");
    bare.UpdateFile();
    EXPECT_THROW(read->LoadFromFile(dir.Str() + "bare.cmp"), Exception);

    TZbCollection zbs;
    for (int i = 0; i < 5; ++i) zbs.AddEmpty();
    // SetCount on a collection of five drops it to two.
    zbs.SetCount(2);
    EXPECT_EQ(zbs.GetCount(), 2);
}

TEST_F(DynamicAnalyses, OlapFilesAreWrittenWhole)
{
    auto olap = MakeObject<TOlapAnalyseObj>(&task);
    olap->Name = "o1";
    olap->RowIsZb = true;
    olap->Needhj = false;
    olap->TopAxis = {"a", "b"};
    // CalcMethod 7 and ChangeFlags 0b1010 must both round-trip through the file.
    olap->AddZb("B1", "收入", 7).ChangeFlags = 0b1010;
    olap->AddZb("B2", "成本", 0);
    olap->AddZb("B3", "税", 0);
    olap->AddBuiltinDimension(0);
    TOLAP& segmented = olap->AddDimension("A1", "规模");
    segmented.Fields = "[0,100)";
    segmented.needIncrerate = true;
    olap->Save();
    const std::string file = olap->GetFileName();
    // The count key is spelled "OlpaCount" in section "olapCount", and this is the spelling the
    // file holds.
    EXPECT_TRUE(lib::TIniFile(file).ValueExists("olapCount", "OlpaCount"));

    auto read = MakeObject<TOlapAnalyseObj>(&task);
    read->LoadFromFile(file);
    EXPECT_TRUE(read->RowIsZb);
    EXPECT_FALSE(read->Needhj);
    EXPECT_EQ(read->TopAxis, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read->ZbAxisCaption, "指标");
    ASSERT_EQ(read->Zbs.size(), 3u);
    EXPECT_EQ(read->Zbs[0]->CalcMethod, 7);
    EXPECT_EQ(read->Zbs[0]->ChangeFlags, 0b1010);
    EXPECT_EQ(read->Zbs[0]->Caption, "收入");
    ASSERT_EQ(read->Dimensions.size(), 2u);
    EXPECT_EQ(read->Dimensions[0]->Expression, "下级单位");  // brackets dropped on reading
    EXPECT_EQ(read->Dimensions[0]->GetDisplayName(), "下级单位");
    EXPECT_TRUE(read->Dimensions[1]->needIncrerate);
    EXPECT_FALSE(read->Dimensions[1]->needIncrement);
    EXPECT_EQ(read->Dimensions[1]->Fields, "[0,100)");
    EXPECT_EQ(read->Dimensions[1]->NextDimension(), nullptr);
    EXPECT_EQ(read->Dimensions[0]->NextDimension(), read->Dimensions[1].get());
    // The axis layout joins the indicator axis caption and each dimension's display name with the
    // byte 0x02.
    EXPECT_EQ(read->AxisLayoutText(), std::string("指标\x02") + "下级单位\x02规模");

    // A shorter definition leaves nothing of the longer one in the file.
    olap->ClearZbs();
    olap->AddZb("B9", "", 0);
    olap->Save();
    EXPECT_FALSE(lib::TIniFile(file).SectionExists("Zb1"));
    lib::TIniFile damaged(file);
    // A dimension count the file cannot hold is refused on load.
    damaged.WriteInteger("olapCount", "OlpaCount", 99999);
    damaged.UpdateFile();
    EXPECT_THROW(MakeObject<TOlapAnalyseObj>(&task)->LoadFromFile(file), Exception);
}

TEST_F(DynamicAnalyses, ValueConditionsAndSegments)
{
    api::TReport& sheet = AddSheet("XX", api::rkBasic, 2, 3);
    const std::pair<const char*, std::uint8_t> types[] = {{"A1", api::dtD}, {"B1", api::dtL}, {"C1", api::dtN}};
    for (const auto& [name, type] : types) {
        api::TCell* cell = sheet.FindCell(name);
        ASSERT_TRUE(cell) << name;
        cell->MainCell()->GetDataCell()->DataType = type;
    }
    auto olap = MakeObject<TOlapAnalyseObj>(&task);
    TOLAP& size = olap->AddDimension("A1", "A1");
    // Two segments: "[" becomes ">=" and ")" becomes "<", with five decimals. The segment open on
    // both sides becomes "true", and "(5,~)" gives a lower bound alone.
    size.Fields = "[0,100)(-~,~)";
    size.ParseSegments();
    EXPECT_EQ(size.SegmentCondition(size.Segments[0]), "(((A1)>=0.00000)&((A1)<100.00000))");
    EXPECT_EQ(size.SegmentCondition(size.Segments[1]), "true");
    TOLAP other;
    other.Expression = "R->A1";
    TdataBlocks open;
    ParseRanges("(5,~)", open);
    EXPECT_EQ(other.SegmentCondition(open[0]), "(R->A1)>5.00000");

    // "50" falls in [0,100), so it adds a value captioned by the segment's bounds. "60" is in the
    // same segment, so nothing is added, and ValueFor maps "70" to that first value.
    TolapValue* first = size.FindOrAddValue("50", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Caption, "0,100");
    EXPECT_EQ(size.FindOrAddValue("60", false), nullptr);  // its segment has its value already
    EXPECT_EQ(size.ValueFor("70"), first);

    const struct {
        const char* expression;
        api::TReport* report;
        const char* value;
        const char* condition;
    } cases[] = {
        {"[下级单位]", nullptr, " 3201 ", "USERID()=\"3201\""},
        {"报表期", nullptr, "202403--", "BBQ(0)=\"202403--\""},
        {"[历年同期]", nullptr, "202303--", "BBQ(0)=\"202303--\""},
        {"A1", &sheet, "20240305", "A1=StrToDate(\"2024-03-05\")"},
        {"B1", &sheet, "t", "B1=AsBool(\"TRUE\")"},
        {"B1", &sheet, "x", "B1=AsBool(\"x\")"},
        {"C1", &sheet, "12.5", "C1=12.5"},
        {"C1", &sheet, "", "C1=NULL"},
        {"T(1)", &sheet, "甲", "TRIM(T(1))=\"甲\""},
        {"C1", nullptr, "甲 乙", "TRIM(C1)=\"甲乙\""},
    };
    // Each case builds the condition for one value. Unit codes are trimmed. Dates "20240305"
    // become StrToDate("2024-03-05"). "t" becomes AsBool("TRUE") while other logical text passes
    // as is. An empty number becomes NULL. Text is compared trimmed with its spaces removed; C1
    // without a report has no known type and takes the text form.
    for (const auto& c : cases) {
        TOLAP dimension;
        dimension.Expression = c.expression;
        dimension.Report = c.report;
        EXPECT_EQ(dimension.GetValueCondition(c.value), c.condition) << c.expression << " " << c.value;
    }
}

TEST_F(DynamicAnalyses, TitlesAndChangeColumns)
{
    auto olap = MakeObject<TOlapAnalyseObj>(&task);
    olap->Name = "年度Olap收入.olap";
    // Without a Title the caption comes from the name; a Title, once trimmed and not blank, takes
    // precedence.
    EXPECT_EQ(olap->DisplayTitle(), "多维分析收入");
    olap->Name = "收入";
    EXPECT_EQ(olap->DisplayTitle(), "多维分析");
    olap->Title = " 标题 ";
    EXPECT_EQ(olap->DisplayTitle(), "标题");
    olap->AddBuiltinDimension(2);
    // Builtin dimension 2 is the same-period dimension. Its range caption stays empty until it has
    // values, then reads first--last from their captions.
    EXPECT_TRUE(olap->IsSamePeriodDimension());
    EXPECT_EQ(olap->PeriodRangeCaption(), "");
    olap->Dimensions[0]->FindOrAddValue("2023", false)->Caption = "2023年";
    olap->Dimensions[0]->FindOrAddValue("2024", false)->Caption = "2024年";
    EXPECT_EQ(olap->PeriodRangeCaption(), "2023年--2024年");

    const std::pair<int, const char*> kinds[] = {{0, "(A1)-(@-12A1)"},
                                                 {1, "((A1)-(@-12A1))/(@-12A1)"},
                                                 {2, "(A1)-(@-1A1)"},
                                                 {3, "((A1)-(@-1A1))/(@-1A1)"}};
    // Kinds 0 and 1 compare with offset 12, kinds 2 and 3 with offset 1. Odd kinds divide the
    // difference by the earlier value, and the caption keeps the original caption followed by a
    // line break.
    for (const auto& [kind, name] : kinds) {
        TolapZb zb;
        zb.Name = "A1";
        zb.Caption = "收入";
        olap->MakeChangeZb(task, zb, kind);
        EXPECT_EQ(zb.Name, name);
        EXPECT_EQ(zb.Caption.substr(0, 8), "收入\r\n");
    }
    // With BbqType 8 the year offset is 0. A name already in parentheses is not wrapped again, and
    // an empty name and caption stay empty.
    task.BbqType = 8;  // numbered periods have no year
    TolapZb numbered;
    numbered.Name = "(A1)";
    olap->MakeChangeZb(task, numbered, 0);
    EXPECT_EQ(numbered.Name, "(A1)-(@-0A1)");
    TolapZb empty;
    olap->MakeChangeZb(task, empty, 0);
    EXPECT_EQ(empty.Name, "");
    EXPECT_EQ(empty.Caption, "");
}

}  // namespace
}  // namespace qs::analysis
