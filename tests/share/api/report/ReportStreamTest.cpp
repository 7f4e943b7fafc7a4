// The binary report stream: every report kind written, read back and written again to the same bytes;
// the cell records (data cells with every optional part, header cells, pictures, lines and labels);
// truncated streams and impossible counts refused without creating anything.
#include <gtest/gtest.h>

#include "lib/AuditItem.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "lib/SysConfig.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Picture.h"
#include "share/api/report/ReportStream.h"
#include "share/api/report/RpfGroup.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using test::MessageOf;

// The analysis object of a test: writes and reads one integer, as the real objects write their records.
class FakeAnalyseObj : public TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;
    void SaveToStream(lib::TStream& stream) const override { lib::WriteValue<std::int32_t>(stream, Setting); }
    void LoadFromStream(lib::TStream& stream) override { Setting = lib::ReadValue<std::int32_t>(stream); }
    std::int32_t Setting = 0;
};

// An analysis area of a test: one integer as its record.
class FakeArea : public TFXQ {
public:
    void SaveToStream(lib::TStream& stream) const override { lib::WriteValue<std::int32_t>(stream, Mark); }
    void LoadFromStream(lib::TStream& stream) override { Mark = lib::ReadValue<std::int32_t>(stream); }
    std::int32_t Mark = 0;
};

// The analysis subsystem of the tests: its analysis objects, and its areas once a test asks for them.
class FakeAnalysis : public TAbsentAnalysisSeam {
public:
    std::unique_ptr<TanalyseObj> MakeAnalyseObj(std::uint8_t kind, TReport& report) override
    {
        // The objects of kinds 2 and 6 keep nothing in the stream: the plain object stands in.
        // Asked for the multidimensional kind, this would read a record that its stream lacks.
        if (kind == rkFormatCal || kind == rkView) return nullptr;
        return TanalyseObj::Make<FakeAnalyseObj>(&report);
    }
    std::unique_ptr<TFXQ> MakeFxq(TReport* report) override
    {
        return MakesAreas ? std::make_unique<FakeArea>() : TAbsentAnalysisSeam::MakeFxq(report);
    }
    bool MakesAreas = false;
};

class ReportStreamTest : public ::testing::Test {
protected:
    ReportStreamTest()
    {
        m_analysis =
            &static_cast<FakeAnalysis&>(InstallSeam<IAnalysisSeam>(m_app, std::make_unique<FakeAnalysis>()));
    }

    static TDataCell& Data(TReport& r, int row, int col, std::uint8_t type)
    {
        TMainCell& mc = *r.GetCell(row, col)->MainCell();
        mc.Kind = mkData;
        TDataCell& dc = *mc.GetDataCell();
        dc.DataType = type;
        dc.id = ++r.MaxCellUniqueId;
        return dc;
    }

    // A 3 x 3 report with a merged text area, data cells of several types, a lines cell, a picture cell,
    // a header cell, a picture and an audit item.
    static void Fill(TReport& r, int kind)
    {
        r.Kind = static_cast<std::uint8_t>(kind);
        r.TaskVersionStamp = "{STAMP}";
        r.DetailName = "详细名称";
        r.Alias = "简称";
        r.D2KeyCells = "A2";
        r.PrintZero = 1;
        r.NeedSubmit = 1;
        r.Groupname = "组一";
        r.Specialcodelist = {"01", "02"};
        r.PlanarGatherFilter = {"A2>0", "hz"};
        r.ExpCalcSequence = "A2;B2";
        r.RelationshipRps = "R2";
        r.TailText = "tail";
        r.SetGridSize(3, 3);
        r.RowHeights = {20, 21, 22};
        r.ColWidths = {60, 61, 62};
        if (kind == rkQueryList || kind == rkHoriList || kind == rkFloatFormatCal) {
            auto object = TanalyseObj::Make<FakeAnalyseObj>(&r);
            object->Setting = 77;
            r.AnalyseObj = std::move(object);
        }
        // A1:B1 merged text.
        r.GetCell(0, 0)->Flags = cfTopEdge | cfLeftEdge | cfBottomEdge;
        r.GetCell(0, 1)->Flags = cfTopEdge | cfBottomEdge | cfRightEdge;
        TMainCell& title = *r.GetCell(0, 0)->MainCell();
        title.Kind = mkText;
        title.Text = "标题";
        title.Font.Name = "黑体";
        title.Font.Size = 14;
        title.Borders[0] = {0x112233, 2, 0};
        TMainCell& pic = *r.GetCell(0, 2)->MainCell();
        pic.Kind = mkPicture;
        pic.PictureName = "logo";

        TDataCell& n = Data(r, 1, 0, dtN);
        n.Width = 12;
        n.Decimals = 2;
        n.Havesprt = 1;
        n.isAutoSum = 1;
        n.FormulaExp = {"B2*2", "compiled"};
        n.ConditionExp = {"C2<>''", "c"};
        n.Prefix = "￥";
        n.Suffix = "元";
        n.DefaultExp = {"0", "0"};
        n.Note = {"第一行", "second"};
        n.DetailName = "金额";
        n.dataRange = "@>=0";
        if (kind == rkQueryList || kind == rkHoriList || kind == rkFloatFormatCal) {
            auto zb = std::make_unique<TZb>();
            zb->Expression = "SUM(x)";
            n.Indicator = std::move(zb);
        }
        TDataCell& c = Data(r, 1, 1, dtC);
        c.Width = 20;
        c.CodeInput = 1;
        c.CodeName = "行业";
        c.CodeDisplayFormat = 2;
        c.CodeIndex = 1;
        c.SubTreeCode = "01";
        c.EnumInput = 1;
        c.Enums = {"甲", "乙"};
        c.DBFieldName = "HY";
        Data(r, 1, 2, dtD).DateFormat = 3;
        Data(r, 2, 0, dtL).LogicFormat = 1;
        Data(r, 2, 1, dtX);
        Data(r, 2, 2, dtI).Width = 8;

        THeadCell& head = r.AddHeadCell("HH1");
        THeadMainCell& hm = *head.HeadMainCell();
        hm.Kind = mkLines;
        hm.Position = {10, 20, 110, 40};
        hm.Lines = {{0x0102, {0x00FF00, 1, 0}}};
        hm.Labels = {{"项目", 0.25, 0.5}};

        auto picture = std::make_unique<TRPpicture>();
        picture->Name = "logo";
        picture->Value = 5;
        picture->GraphicKind = TRPpicture::gkIcon;
        picture->Graphic = std::string("\0\0\1\0icon", 8);
        r.Pictures.emplace_back("logo", std::move(picture));

        auto builtin = std::make_unique<lib::TAuditItem>();
        r.AuditItems.Add(std::move(builtin));
        auto audit = std::make_unique<lib::TAuditItem>();
        audit->Zz = "A2>=0";
        audit->Note = "金额不能为负";
        audit->Level = 2;
        r.AuditItems.Add(std::move(audit));
    }

    static std::string Bytes(TReport& r)
    {
        lib::TMemoryStream m;
        r.SaveToStream(m);
        return m.Bytes();
    }

    App m_app;
    FakeAnalysis* m_analysis = nullptr;
};

TEST_F(ReportStreamTest, EveryKindRoundTripsByteForByte)
{
    for (int kind = rkBasic; kind <= rkOlap; ++kind) {
        // A report built in memory gains the properties that loading gives every cell; from then on
        // reading and writing keep every byte.
        TcalcRpf a(nullptr);
        Fill(a, kind);
        lib::TMemoryStream m(Bytes(a));
        TcalcRpf b(nullptr);
        b.LoadFromStream(m);
        const std::string written = Bytes(b);
        TcalcRpf c(nullptr);
        c.Name = "R1";
        lib::TMemoryStream again(written);
        c.LoadFromStream(again);
        EXPECT_EQ(c.Kind, kind);
        EXPECT_EQ(c.Name, "R1");  // the file's name, kept
        EXPECT_EQ(Bytes(c), written) << "kind " << kind;
        EXPECT_EQ(c.Modified, 0);
    }
}

// The stream ends with the related reports, a tab and the tail text, the tab also before an empty tail.
TEST_F(ReportStreamTest, TheTailIsWrittenWithItsTab)
{
    struct Case {
        const char* related;
        const char* tail;
        std::string end;
    } cases[] = {
        {"R2", "tail", std::string("R2\ttail\0", 8)},
        {"R2", "", std::string("\0R2\t\0", 5)},
        {"", "", std::string("\0\t\0", 3)},
    };
    for (const Case& c : cases) {
        TcalcRpf r(nullptr);
        Fill(r, rkBasic);
        r.RelationshipRps = c.related;
        r.TailText = c.tail;
        const std::string bytes = Bytes(r);
        ASSERT_GE(bytes.size(), c.end.size());
        EXPECT_EQ(bytes.substr(bytes.size() - c.end.size()), c.end) << c.related << "|" << c.tail;
        lib::TMemoryStream m(bytes);
        TcalcRpf back(nullptr);
        back.LoadFromStream(m);
        EXPECT_EQ(back.RelationshipRps, c.related);
        EXPECT_EQ(back.TailText, c.tail);
    }
}

TEST_F(ReportStreamTest, StoredTypeCodes)
{
    // The kind byte follows the stamp's NUL and the highest cell id; bit 6 announces the extension block.
    struct Case {
        int kind;
        std::uint8_t code;
    } cases[] = {{rkBasic, 0},    {rkPlanar, 1},         {rkFormatCal, 2}, {rkQueryList, 5},
                 {rkHoriList, 6}, {rkFloatFormatCal, 7}, {rkView, 8},      {rkOlap, 10}};
    test::TempDir dir;
    for (const Case& c : cases) {
        TcalcRpf a(nullptr);
        Fill(a, c.kind);
        const std::string bytes = Bytes(a);
        const std::size_t at = bytes.find('\0') + 5;
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[at]), c.code + 0x40) << c.kind;
        a.SaveToFile(dir.Str() + "R.RPF");
        EXPECT_EQ(ReadReportFileKind(dir.Str() + "R.RPF"), c.kind);
    }

    // Codes that no writer produces name no kind: the reader says so and builds nothing.
    TcalcRpf a(nullptr);
    Fill(a, rkBasic);
    std::string bytes = Bytes(a);
    const std::size_t at = bytes.find('\0') + 5;
    for (std::uint8_t code : {3, 4, 9, 11, 12, 13, 14, 15}) {
        bytes[at] = static_cast<char>(0x40 | code);
        TcalcRpf b(nullptr);
        lib::TMemoryStream m(bytes);
        if (code == 3 || code == 4) {
            b.LoadFromStream(m);
            EXPECT_EQ(b.Kind, rkBasic) << int(code);  // the calculation sheet and the information report
            continue;
        }
        EXPECT_EQ(MessageOf([&] { b.LoadFromStream(m); }), texts::kReportStreamBadKind + std::to_string(code));
        EXPECT_EQ(b.RowCount, 0);
        lib::WriteStringToFile(dir.Str() + "R.RPF", bytes);
        EXPECT_EQ(ReadReportFileKind(dir.Str() + "R.RPF"), -1) << int(code);
    }
}

TEST_F(ReportStreamTest, AuditsOfATaskThatReadsEmptyCellsAsZero)
{
    TcalcRpf a(nullptr);
    Fill(a, rkBasic);
    // The compiled items are separated by character 1.
    const auto compiled = [](const char* right) { return std::string("L\1A2\1") + right + "\1>="; };
    a.AuditItems.GetItem(1).Hz = compiled("NULL");
    // Written as loading leaves a report (see above).
    lib::TMemoryStream first(Bytes(a));
    TcalcRpf loaded(nullptr);
    loaded.LoadFromStream(first);
    const std::string bytes = Bytes(loaded);
    EXPECT_NE(lib::AuditItemToLine(loaded.AuditItems.GetItem(1)).find("NULL"), std::string::npos);
    for (const char* tag : {"TJ01", "SD01"}) {
        SCOPED_TRACE(tag);
        TTask task;
        task.TaskTag = tag;
        const bool zero = task.UsesNullAsZero();
        lib::TMemoryStream m(bytes);
        TcalcRpf b(&task);
        b.LoadFromStream(m);
        ASSERT_EQ(b.AuditItems.Count(), 2);
        const lib::TAuditItem& item = b.AuditItems.GetItem(1);
        EXPECT_EQ(item.Hz, compiled(zero ? "0" : "NULL"));
        EXPECT_EQ(item.InitialCompiled(), compiled("NULL"));
        // Written back as it was read.
        EXPECT_EQ(lib::AuditItemToLine(b.AuditItems.GetItem(1)),
                  lib::AuditItemToLine(loaded.AuditItems.GetItem(1)));
    }
}

TEST_F(ReportStreamTest, FieldsAndCellsReadBack)
{
    TcalcRpf a(nullptr);
    Fill(a, rkQueryList);
    lib::TMemoryStream m(Bytes(a));
    TcalcRpf b(nullptr);
    b.LoadFromStream(m);

    EXPECT_EQ(b.TaskVersionStamp, "{STAMP}");
    EXPECT_EQ(b.DetailName, "详细名称");
    EXPECT_EQ(b.Groupname, "组一");
    EXPECT_EQ(b.Specialcodelist, (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(b.PlanarGatherFilter.Hz, "hz");
    EXPECT_EQ(b.RelationshipRps, "R2");
    EXPECT_EQ(b.TailText, "tail");
    EXPECT_EQ(b.RowHeights, (std::vector<std::int32_t>{20, 21, 22}));
    EXPECT_EQ(static_cast<FakeAnalyseObj*>(b.AnalyseObj.get())->Setting, 77);
    ASSERT_EQ(b.AuditItems.Count(), 2);
    EXPECT_EQ(b.AuditItems.GetItem(1).Note, "金额不能为负");

    TMainCell* title = b.GetCell(0, 0)->MainCell();
    EXPECT_EQ(title->Text, "标题");
    EXPECT_EQ(title->Font.Name, "黑体");
    EXPECT_EQ(title->Borders[0].Color, 0x112233);
    EXPECT_EQ(b.GetCell(0, 1)->LinkedMaincell(), title);  // the merged cell points at its area
    EXPECT_NE(b.GetCell(0, 2)->MainCell()->Picture, nullptr);
    EXPECT_EQ(b.GetCell(0, 2)->MainCell()->Picture->Graphic, std::string("\0\0\1\0icon", 8));

    TDataCell* n = b.GetCell(1, 0)->MainCell()->DataCell.get();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Prefix, "￥");
    EXPECT_EQ(n->Suffix, "元");
    EXPECT_EQ(n->FormulaExp.Hz, "compiled");
    EXPECT_EQ(n->ConditionExp.Zz, "C2<>''");
    EXPECT_EQ(n->Note, (std::vector<std::string>{"第一行", "second"}));
    EXPECT_EQ(n->dataRange, "@>=0");
    EXPECT_TRUE(n->IsAutoSum());
    ASSERT_NE(n->Indicator, nullptr);
    EXPECT_EQ(static_cast<TZb*>(n->Indicator.get())->Expression, "SUM(x)");
    TDataCell* c = b.GetCell(1, 1)->MainCell()->DataCell.get();
    EXPECT_EQ(c->CodeName, "行业");
    EXPECT_EQ(c->SubTreeCode, "01");
    EXPECT_EQ(c->Enums, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(c->DBFieldName, "HY");
    EXPECT_NE(b.GetCell(2, 1)->MainCell()->DataCell->OleObject, nullptr);

    THeadCell* head = b.FindHeadCell("HH1");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->HeadMainCell()->DesignPosition.Right, 110);
    EXPECT_EQ(head->HeadMainCell()->Labels[0].Text, "项目");
    EXPECT_EQ(b.DataCells.size(), 6u);
    EXPECT_EQ(b.FormulaCells.size(), 1u);
}

TEST_F(ReportStreamTest, ListKindsKeepDesignPositionsAndTheTemplateRowHeight)
{
    TcalcRpf a(nullptr);
    Fill(a, rkPlanar);
    THeadMainCell& below = *a.FindHeadCell("HH1")->HeadMainCell();
    below.DesignPosition = {10, 70, 110, 90};
    below.Position = {10, 300, 110, 320};  // moved down by the rows a sheet shows
    a.SavedDataRowHeight = 30;             // the template row (row 2) shows 21 now
    lib::TMemoryStream m(Bytes(a));
    TcalcRpf b(nullptr);
    b.LoadFromStream(m);
    EXPECT_EQ(b.FindHeadCell("HH1")->HeadMainCell()->Position.Top, 70);
    EXPECT_EQ(b.RowHeights, (std::vector<std::int32_t>{20, 30, 22}));
}

TEST_F(ReportStreamTest, ReadingIndexesTheCells)
{
    // A2 got its id last: the data cells (and so the table's fields) follow the ids, not the grid.
    struct Case {
        int kind;
        const char* hzCell;
        bool listKind;
    } cases[] = {{rkPlanar, "B2", true}, {rkQueryList, "B2", true}, {rkBasic, "B2", false}};
    for (const Case& k : cases) {
        TcalcRpf a(nullptr);
        Fill(a, k.kind);
        a.D2HZCodeCellName = k.hzCell;
        a.GetCell(1, 0)->MainCell()->DataCell->id = 9;
        lib::TMemoryStream m(Bytes(a));
        TcalcRpf b(nullptr);
        b.LoadFromStream(m);
        std::vector<std::int32_t> ids;
        for (const TDataCell* cell : b.DataCells) ids.push_back(cell->id);
        EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 3, 4, 5, 6, 9})) << k.kind;
        EXPECT_EQ(b.NextCellId, 9);
        EXPECT_EQ(b.FirstDataCellRow, 1);
        EXPECT_EQ(b.GetCell(1, 2)->Col, 2);
        TDataCell* a2 = b.GetCell(1, 0)->MainCell()->GetDataCell();
        TDataCell* b2 = b.GetCell(1, 1)->MainCell()->GetDataCell();
        EXPECT_EQ(b.KeyCellNames, (std::vector<std::string>{"B2", "A2"}));
        if (k.listKind) {
            EXPECT_EQ(b.HzCodeCell, b.GetCell(1, 1)->MainCell()) << k.kind;
            EXPECT_EQ(b.KeyCells, (std::vector<TDataCell*>{a2})) << k.kind;
            EXPECT_EQ(b.MainIndexCells, (std::vector<TDataCell*>{b2})) << k.kind;
            EXPECT_EQ(b.SavedDataRowHeight, 21) << k.kind;  // the template row's own height
        } else {
            EXPECT_EQ(b.HzCodeCell, nullptr);
            EXPECT_TRUE(b.KeyCells.empty());
            EXPECT_TRUE(b.MainIndexCells.empty());
        }
    }
}

// A list analysis that records what the cell index tells it.
class GroupingAnalyseObj : public FakeAnalyseObj {
public:
    using FakeAnalyseObj::FakeAnalyseObj;
    void SetGroupDefCell(TLinkObj* object) override { GroupDef = object; }
    void SetAnalysisArea(TFXQ* area) override { Area = area; }
    TLinkObj* GroupDef = nullptr;
    TFXQ* Area = nullptr;
};

class NoArea : public TFXQ {
public:
    void SaveToStream(lib::TStream&) const override {}
    void LoadFromStream(lib::TStream&) override {}
};

TEST_F(ReportStreamTest, TheAnalysisObjectLearnsItsGroupDefinitionAndFirstArea)
{
    for (int kind : {rkQueryList, rkFloatFormatCal}) {
        TcalcRpf r(nullptr);
        Fill(r, kind);
        auto object = TanalyseObj::Make<GroupingAnalyseObj>(&r);
        GroupingAnalyseObj* seen = object.get();
        r.AnalyseObj = std::move(object);
        TDataCell& b2 = *r.GetCell(1, 1)->MainCell()->GetDataCell();
        b2.Indicator = std::make_unique<TKindOnlyLinkObj>(lkGroupDefCell);
        r.Fxqs.emplace_back("一", std::make_unique<NoArea>());
        r.Fxqs.emplace_back("二", std::make_unique<NoArea>());
        r.IndexCells();
        EXPECT_EQ(seen->GroupDef, b2.Indicator.get()) << kind;
        EXPECT_EQ(seen->Area, kind == rkFloatFormatCal ? r.Fxqs.front().second.get() : nullptr) << kind;
        EXPECT_EQ(r.IndicatorObjects.size(), 2u) << kind;  // A2's indicator and B2's group definition
    }
}

TEST_F(ReportStreamTest, TheInformationReportNamesTheTaxAuthorityCell)
{
    // The first character cell of the group that "GD_CODENAME" names; other types and other reports
    // do not count, and the task forgets the cell when the report goes.
    struct Case {
        const char* setting;  // nullptr: the key is absent
        int expectedCol;      // -1: no cell
    } cases[] = {{nullptr, 1}, {"税务机关", 2}, {"无此组", -1}};
    for (const Case& k : cases) {
        test::TempDir home;  // the program folder, where "system.cfg" lies
        test::ScopedEnv program("QUILLSTACK_HOME", home.Str());
        App app;
        if (k.setting) lib::SysConfig().WriteString("GD_CODENAME", k.setting);
        TTask task;
        task.XxbName = "XXB";
        auto xxb = std::make_unique<TcalcRpf>(&task);
        xxb->Name = "XXB";
        xxb->SetGridSize(1, 3);
        Data(*xxb, 0, 0, dtI).CodeName = "监控属性";
        Data(*xxb, 0, 1, dtC).CodeName = "监控属性";
        Data(*xxb, 0, 2, dtC).CodeName = "税务机关";
        TcalcRpf other(&task);
        other.Name = "B1";
        other.SetGridSize(1, 1);
        Data(other, 0, 0, dtC).CodeName = "监控属性";
        other.IndexCells();
        EXPECT_EQ(task.TaxAuthorityCell, nullptr);
        xxb->IndexCells();
        TDataCell* expected =
            k.expectedCol < 0 ? nullptr : xxb->GetCell(0, k.expectedCol)->MainCell()->GetDataCell();
        EXPECT_EQ(task.TaxAuthorityCell, expected) << (k.setting ? k.setting : "default");
        xxb.reset();
        EXPECT_EQ(task.TaxAuthorityCell, nullptr);
    }
}

TEST_F(ReportStreamTest, CodeInputOnlyForCharacterCells)
{
    TcalcRpf a(nullptr);
    Fill(a, rkBasic);
    TDataCell& d = *a.GetCell(1, 2)->MainCell()->DataCell;
    d.CodeInput = 1;
    d.CodeName = "行业";
    lib::TMemoryStream m(Bytes(a));
    TcalcRpf b(nullptr);
    b.LoadFromStream(m);
    EXPECT_FALSE(b.GetCell(1, 2)->MainCell()->DataCell->IsCodeInput());
    EXPECT_EQ(b.GetCell(1, 2)->MainCell()->DataCell->CodeName, "");
}

TEST_F(ReportStreamTest, TruncatedStreamsAreRefusedAtEveryLength)
{
    TcalcRpf a(nullptr);
    Fill(a, rkPlanar);
    const std::string bytes = Bytes(a);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TcalcRpf b(nullptr);
        lib::TMemoryStream m(bytes.substr(0, n));
        EXPECT_THROW(b.LoadFromStream(m), EReportStreamError) << n;
        EXPECT_EQ(b.RowCount, 0) << n;  // nothing half-read is left behind
        EXPECT_TRUE(b.HeadCells.empty()) << n;
    }
}

TEST_F(ReportStreamTest, ImpossibleCountsCreateNothing)
{
    TcalcRpf a(nullptr);
    Fill(a, rkBasic);
    a.HeadCells.clear();
    a.Pictures.clear();
    std::string bytes = Bytes(a);
    // The picture count sits right before the header-cell count: both are 0 here. A count of 2^30 header
    // cells in a stream of a few hundred bytes is refused before any cell is made.
    const std::string zeros(8, '\0');
    const std::size_t at = bytes.find(zeros, bytes.size() / 4);
    ASSERT_NE(at, std::string::npos);
    std::string bad = bytes;
    bad[at + 7] = 0x40;
    TcalcRpf b(nullptr);
    lib::TMemoryStream m(bad);
    EXPECT_TRUE(MessageOf([&] {
                    b.LoadFromStream(m);
                }).starts_with("report stream damaged: more records than the file can hold: header cells"));
    EXPECT_TRUE(b.HeadCells.empty());
}

TEST_F(ReportStreamTest, AnalysisAreasRoundTripAndANegativeCountReadsNothing)
{
    m_analysis->MakesAreas = true;
    TcalcRpf none(nullptr);
    Fill(none, rkFormatCal);
    const std::string withoutAreas = Bytes(none);
    TcalcRpf a(nullptr);
    Fill(a, rkFormatCal);
    auto area = std::make_unique<FakeArea>();
    area->Mark = 4242;
    a.Fxqs.emplace_back("", std::move(area));
    const std::string withArea = Bytes(a);

    TcalcRpf b(nullptr);
    lib::TMemoryStream m(withArea);
    b.LoadFromStream(m);
    ASSERT_EQ(b.Fxqs.size(), 1u);
    EXPECT_EQ(static_cast<FakeArea&>(*b.Fxqs[0].second).Mark, 4242);
    EXPECT_EQ(b.Fxqs[0].second->Report, &b);
    EXPECT_EQ(b.TailText, "tail");

    // The two streams first differ at the low byte of the area count (little-endian 0 against 1);
    // a count of -1 there is read as no areas.
    std::size_t at = 0;
    while (withoutAreas[at] == withArea[at]) ++at;
    std::string negative = withoutAreas;
    negative.replace(at, 4, std::string(4, '\xff'));
    TcalcRpf c(nullptr);
    lib::TMemoryStream n(negative);
    c.LoadFromStream(n);
    EXPECT_TRUE(c.Fxqs.empty());
    EXPECT_EQ(c.ExpCalcSequence, "A2;B2");  // what follows the areas is read from the right place
    EXPECT_EQ(c.TailText, "tail");
}

TEST_F(ReportStreamTest, AreasAreNamedOnlyInTasksAfterVersionOne)
{
    m_analysis->MakesAreas = true;
    for (double version : {1.0, 2.0}) {
        TTask task;
        task.Version = version;
        TcalcRpf a(&task);
        Fill(a, rkQueryList);
        a.Fxqs.emplace_back("Z1", std::make_unique<FakeArea>());
        const std::string bytes = Bytes(a);
        const bool named = version > 1.0;
        EXPECT_EQ(bytes.find(std::string("Z1\0", 3)) != std::string::npos, named) << version;
        TcalcRpf b(&task);
        lib::TMemoryStream m(bytes);
        b.LoadFromStream(m);
        ASSERT_EQ(b.Fxqs.size(), 1u);
        EXPECT_EQ(b.Fxqs[0].first, named ? "Z1" : "") << version;
        EXPECT_EQ(b.TailText, "tail");
    }
}

TEST_F(ReportStreamTest, TheExtensionBlockAndItsOptionalParts)
{
    TTask task;
    TcalcRpf a(&task);
    Fill(a, rkQueryList);
    a.IsVisible = 0;
    a.NeedAdjust = 0;
    a.Groupname = "G1";
    std::string bytes = Bytes(a);
    // The block as written: the flag byte 0xC0, the visible flag, the gather filter's two Strings, the
    // adjust flag, the group name and the special codes (a count byte, then the Strings).
    const std::string vis("\x00", 1), exp("A2>0\0hz\0", 8), adj("\x00", 1),
        list(
            "\x02"
            "01\0"
            "02\0",
            7);
    const std::string block = "\xC0" + vis + exp + adj + std::string("G1\0", 3) + list;
    const std::size_t at = bytes.find(block);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(block, at + 1), std::string::npos);
    const std::size_t kindAt = bytes.find('\0') + 5;

    {
        // Read as written: the analysis report's group joins the task's groups, once.
        for (int i = 0; i < 2; ++i) {
            TcalcRpf b(&task);
            lib::TMemoryStream m(bytes);
            b.LoadFromStream(m);
            EXPECT_EQ(b.Groupname, "G1");
        }
        ASSERT_EQ(task.ReportGroups.size(), 1u);
        EXPECT_EQ(task.ReportGroups[0]->Name, "G1");
    }
    struct Case {
        const char* what;
        std::string replacement;  // the block in its place
        bool noBlock;             // bit 6 of the kind byte cleared
        int isVisible, needAdjust;
        const char* filter;
        const char* group;
        std::size_t specialCodes;
    } cases[] = {
        {"no block", "", true, 1, 1, "", "分析报表", 0},
        {"neither part", std::string(1, '\0') + vis + exp, false, 0, 1, "A2>0", "分析报表", 0},
        {"adjust flag only", "\x80" + vis + exp + adj, false, 0, 0, "A2>0", "分析报表", 0},
        {"empty group", "\x40" + vis + exp + std::string("\0", 1) + list, false, 0, 1, "A2>0", "分析报表", 2},
    };
    for (const Case& c : cases) {
        std::string changed = bytes;
        changed.replace(at, block.size(), c.replacement);
        if (c.noBlock) changed[kindAt] = static_cast<char>(changed[kindAt] & ~0x40);
        TTask fresh;
        TcalcRpf b(&fresh);
        lib::TMemoryStream m(changed);
        b.LoadFromStream(m);
        EXPECT_EQ(b.IsVisible, c.isVisible) << c.what;
        EXPECT_EQ(b.NeedAdjust, c.needAdjust) << c.what;
        EXPECT_EQ(b.PlanarGatherFilter.Zz, c.filter) << c.what;
        EXPECT_EQ(b.Groupname, c.group) << c.what;
        EXPECT_EQ(b.Specialcodelist.size(), c.specialCodes) << c.what;
        EXPECT_EQ(b.TailText, "tail") << c.what;            // what follows is read from the right place
        EXPECT_TRUE(fresh.ReportGroups.empty()) << c.what;  // no group named, none joins
    }
    // The default group, named in the stream as writers name it, joins the task like any other.
    TTask other;
    TcalcRpf d(&other);
    Fill(d, rkQueryList);
    d.Groupname = "分析报表";
    lib::TMemoryStream m(Bytes(d));
    TcalcRpf e(&other);
    e.LoadFromStream(m);
    ASSERT_EQ(other.ReportGroups.size(), 1u);
    EXPECT_EQ(other.ReportGroups[0]->Name, "分析报表");
}

TEST_F(ReportStreamTest, AnalysisKindsNeedTheirObjects)
{
    TcalcRpf a(nullptr);
    Fill(a, rkHoriList);
    const std::string bytes = Bytes(a);
    m_app.Remove<IAnalysisSeam>();
    TcalcRpf b(nullptr);
    lib::TMemoryStream m(bytes);
    EXPECT_EQ(MessageOf([&] { b.LoadFromStream(m); }), texts::kAnalyseObjUnavailable);
}

TEST(OleContainer, CompressedObjectsRoundTripThroughLargeBuffers)
{
    EXPECT_EQ(InflateBytes(DeflateBytes("")), "");
    std::string big(9 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    EXPECT_EQ(InflateBytes(DeflateBytes(big)), big);  // more than two rounds of the read buffer
    EXPECT_THROW(InflateBytes("not zlib"), Exception);
}

TEST_F(ReportStreamTest, SubTreeCodeWrittenIsTheTasksForTheGroup)
{
    struct Case {
        const char* group;      // the cell's code group
        const char* defName;    // the task's code-table condition
        const char* condition;  // nullptr: an entry without a condition
        const char* written;
    };
    for (const Case& c : {Case{"HY", "HY", " 0203 ", "0203"}, Case{"HY", "hy", "01", "01"},
                          Case{"HY", "HY", nullptr, ""}, Case{"HY", "DQ", "09", ""}, Case{"", "", "09", ""}}) {
        SCOPED_TRACE(std::string(c.group) + "/" + c.defName);
        TTask task;
        task.CodeDefs.push_back({c.defName, c.condition ? c.condition : "", "", c.condition != nullptr});
        TcalcRpf a(&task);
        a.SetGridSize(1, 1);
        TMainCell& mc = *a.GetCell(0, 0)->MainCell();
        mc.Kind = mkData;
        TDataCell& dc = *mc.GetDataCell();
        dc.DataType = dtC;
        dc.Width = 10;
        dc.CodeInput = 1;
        dc.CodeName = c.group;
        dc.SubTreeCode = "77";  // the cell's own, never written while the report is in a task
        EXPECT_EQ(dc.GetSubTreeCode(), c.written);
        lib::TMemoryStream m(Bytes(a));
        TcalcRpf b(nullptr);
        b.LoadFromStream(m);
        EXPECT_EQ(b.GetCell(0, 0)->MainCell()->DataCell->SubTreeCode, c.written);
    }
}

}  // namespace
}  // namespace qs::api
