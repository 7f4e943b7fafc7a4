/*
 * Tests the report text written for analysis reports: link keys for group definitions and
 * indicators, the fxq area element, and the analyseSetup keys of floating and list reports. It
 * also checks that the saved report file carries those sections. The fixture installs a package
 * seam whose structure hash ignores its input, so the saved head does not depend on the report's
 * structure.
 */
#include "analysis/ReportText.h"

#include "analysis/FilterOption.h"
#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/ReportText.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/PackageSeam.h"
#include "tests/analysis/Fixture.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// The report text's head carries a structure digest of the package subsystem; a fixed one stands in.
class FixedDigest : public api::TAbsentPackageSeam {
    // Ignores every field and value it is given and always returns "RPTHASH".
    class ReportHash : public api::IReportStructureHash {
    public:
        void Reset() override {}
        void AddField(const std::string&, char, int, int) override {}
        void AddValue(const std::string&, const std::string&) override {}
        std::string GetDigest() override { return "RPTHASH"; }
    };

public:
    api::IReportStructureHash& ReportStructureHash() override { return m_report; }

private:
    ReportHash m_report;
};

class AnalysisReportText : public test::AnalysisTask, public ::testing::Test {
protected:
    // The seam is installed in the constructor, so it is in place before any test body saves a
    // report.
    AnalysisReportText() { InstallSeam<api::IPackageSeam>(app, std::make_unique<FixedDigest>()); }
};

// Looks up name=value in text split at sep. When the key is missing, the test fails here and an
// empty value is returned. Single area lines use ";" as the separator.
std::string Value(const std::string& text, const std::string& name, const std::string& sep = "\r\n")
{
    std::string value;
    EXPECT_TRUE(lib::FindOptionValue(text, name, value, sep, "=")) << name << " in " << text;
    return value;
}

TEST_F(AnalysisReportText, CellKeysAreasAndSettings)
{
    TGroupDefCell group;
    group.CodeGroup = "HY";
    group.Selectfileds = 2;
    group.Next = std::make_unique<TGroupDefCell>();
    group.Next->CodeGroup = "DQ";
    // A sub-group's keys are nested whole as the value of obj.next, and the selection keeps its
    // default ID().
    const std::string keys = ReportTextLinkKeys(group);
    EXPECT_EQ(Value(keys, "obj.type"), "groupZb");
    EXPECT_EQ(Value(keys, "obj.groupZb.codeGroup"), "HY");
    EXPECT_EQ(Value(keys, "obj.groupZb.selectFileds"), "2");
    EXPECT_EQ(Value(keys, "obj.groupZb.selectExpzz"), "ID()");
    const std::string next = Value(keys, "obj.next");
    EXPECT_EQ(Value(next, "obj.groupZb.codeGroup"), "DQ");
    api::TZb zb;
    zb.Expression = "B1";
    EXPECT_EQ(ReportTextLinkKeys(zb), "obj.type=zb\r\nobj.zb.name=B1");

    api::TReport& sheet = AddSheet("F", api::rkFloatFormatCal, 4, 4);
    sheet.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet.Kind, sheet);
    auto& floating = dynamic_cast<TFloatFormatCal&>(*sheet.AnalyseObj);
    floating.FloatRowCols = {3, 5};
    TFilterOption& filter = *FilterOf(floating);
    filter.BBQOption.SelectKind = bsCustomBBQ;
    filter.BBQOption.CustomKind = cbFromto;
    filter.BBQOption.FromBBQ = "202401--";
    filter.BtypeOption = boHzUser;
    auto made = Seam<api::IAnalysisSeam>().MakeFxq(&sheet);
    auto& area = dynamic_cast<TFXQ&>(*made);
    area.FxqRect = {2, 3, 4, 5};
    area.RowisCondition = false;
    area.exprpf = "JY";
    area.CalcConditions = {"B1>0", ""};
    area.AddZb("B1", 5).Condition = "B2>0";
    sheet.Fxqs.emplace_back("JY", std::move(made));

    // The element has nine lines: the opening tag with the rect joined by dots, one "zz=" line for
    // each calculation condition inside calcConditions, the indicator lines inside zbs, and the
    // closing tag.
    const std::string element = ReportTextArea(sheet, area);
    const std::vector<std::string> lines = lib::SplitTextLines(element);
    ASSERT_EQ(lines.size(), 9u) << element;
    EXPECT_EQ(lines[0], "<fxq rect=2.3.4.5 rowIsCondition=false expRpf=JY>");
    EXPECT_EQ(lines[1], "<calcConditions>");
    EXPECT_EQ(Value(lines[2], "zz", ";"), "B1>0");
    EXPECT_EQ(lines[3], "zz=");  // an empty condition has no compiled text
    EXPECT_EQ(lines[4], "</calcConditions>");
    EXPECT_EQ(Value(lines[6], "zz", ";"), "B1");
    EXPECT_EQ(Value(lines[6], "conditionzz", ";"), "B2>0");
    EXPECT_EQ(Value(lines[6], "method", ";"), "5");
    EXPECT_EQ(lines[7], "</zbs>");
    EXPECT_EQ(lines[8], "</fxq>");

    // float.rowcols writes each value followed by a comma. No filter expression is written when
    // none is set, and a floating report writes no list keys.
    const std::string setup = ReportTextAnalyseSetup(sheet);
    EXPECT_EQ(Value(setup, "needAnalyseFilter"), "true");
    EXPECT_EQ(Value(setup, "bbq.option"), "bsCustomBBQ");
    EXPECT_EQ(Value(setup, "bbq.custom"), "cbFromto");
    EXPECT_EQ(Value(setup, "bbq.custom.frombbq"), "202401--");
    EXPECT_EQ(Value(setup, "btype.option"), "boHzUser");
    EXPECT_EQ(Value(setup, "float.rowcols"), "3,5,");
    EXPECT_EQ(setup.find("filter.zz"), std::string::npos);
    EXPECT_EQ(setup.find("list."), std::string::npos);

    // The report's text file carries them.
    api::TRpSave saver;
    lib::TMemoryStream stream;
    saver.SaveToStream(stream, sheet);
    // The report file is saved in GBK and converted to UTF-8 before it is searched for the fxqs
    // and analyseSetup sections.
    const std::string file = enc::GbkToUtf8(stream.Bytes());
    EXPECT_NE(file.find("<fxqs count=1>\r\n<fxq rect=2.3.4.5 rowIsCondition=false expRpf=JY>"),
              std::string::npos);
    EXPECT_NE(file.find("<analyseSetup>\r\nneedAnalyseFilter=true"), std::string::npos) << file;
}

TEST_F(AnalysisReportText, ListSettings)
{
    api::TReport& sheet = AddSheet("L", api::rkQueryList, 2, 2);
    sheet.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet.Kind, sheet);
    auto& list = dynamic_cast<TListQuery&>(*sheet.AnalyseObj);
    list.ReturnTop = true;
    list.ReturnRecords = 30;
    list.PlanarRpf = "CP";
    TFilterOption& filter = *FilterOf(list);
    filter.BBQOption.SelectKind = bsFixBBQ;
    filter.BBQOption.FixedBBQs = {"202401--", "202402--"};
    filter.FilterName = "大户";
    filter.Filter = {"B1>0", "L\x01"};
    // The fixed BBQs are joined by commas with no trailing comma, and filter.zz holds the filter's
    // source text. A fixed-BBQ selection writes no bbq.custom keys.
    const std::string setup = ReportTextAnalyseSetup(sheet);
    EXPECT_EQ(Value(setup, "bbq.bbqs"), "202401--,202402--");
    EXPECT_EQ(Value(setup, "filter.name"), "大户");
    EXPECT_EQ(Value(setup, "filter.zz"), "B1>0");
    EXPECT_EQ(Value(setup, "list.returnTop"), "true");
    EXPECT_EQ(Value(setup, "list.returnCount"), "30");
    EXPECT_EQ(Value(setup, "list.rpf"), "CP");
    EXPECT_EQ(setup.find("bbq.custom"), std::string::npos);
}

}  // namespace
}  // namespace qs::analysis
