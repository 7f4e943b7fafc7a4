/*
 * Tests the analysis objects a report sheet owns: one object per sheet kind, made by the analysis
 * seam, plus area (TFXQ) objects registered on the sheet. The tests check creation defaults,
 * binary block round trips and option-text round trips. They also cover indicator-reference and
 * macro expansion, area cell mapping and period captions. The fixture supplies the task and its
 * sheets, and each ObjectOf call installs a fresh object, so reading always starts from creation
 * defaults. Counts in streams or option texts larger than the data that follows must throw.
 */
#include "analysis/FilterOption.h"
#include "analysis/Objects.h"

#include "lib/ShortOption.h"
#include "lib/Stream.h"
#include "lib/StreamUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/Cell.h"
#include "share/api/report/ReportStream.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/DynAnalysisSeam.h"
#include "tests/analysis/Fixture.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class AnalysisObjects : public test::AnalysisTask, public ::testing::Test {
protected:
    template <class T>
    T& ObjectOf(api::TReport& sheet)
    {
        // Every call replaces the sheet's current object with a new one built for the sheet's
        // kind. The returned reference is to that new object, so an object fetched earlier is no
        // longer the sheet's object.
        sheet.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet.Kind, sheet);
        auto* object = dynamic_cast<T*>(sheet.AnalyseObj.get());
        EXPECT_NE(object, nullptr);
        return *object;
    }
    TFXQ& AddArea(api::TReport& sheet, const std::string& exprpf = "")
    {
        // The sheet keeps ownership of the area through Fxqs, keyed by exprpf, while the caller
        // works through the returned reference.
        auto made = Seam<api::IAnalysisSeam>().MakeFxq(&sheet);
        auto* area = dynamic_cast<TFXQ*>(made.get());
        area->exprpf = exprpf;
        sheet.Fxqs.emplace_back(exprpf, std::move(made));
        return *area;
    }
};

TEST_F(AnalysisObjects, ClassesByKindAndCreationDefaults)
{
    // Install filled both seams the subsystem owns.
    EXPECT_TRUE(SeamInstalled<api::IAnalysisSeam>());
    EXPECT_TRUE(SeamInstalled<api::IDynAnalysisSeam>());
    // Each of these five kinds must yield an object that reports its sheet and the task. Its
    // filter option must be owned by the object, select the current period and use the task's
    // information report.
    const std::pair<std::uint8_t, const char*> kinds[] = {{api::rkFormatCal, "TFormatCal"},
                                                          {api::rkQueryList, "TListQuery"},
                                                          {api::rkHoriList, "THoriList"},
                                                          {api::rkFloatFormatCal, "TFloatFormatCal"},
                                                          {api::rkView, "TViewanalyse"}};
    api::TReport& sheet = AddSheet("S", api::rkFormatCal, 2, 2);
    for (const auto& [kind, name] : kinds) {
        auto object = Seam<api::IAnalysisSeam>().MakeAnalyseObj(kind, sheet);
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(object->Report(), &sheet);
        EXPECT_EQ(object->Task(), &task);
        TFilterOption* filter = FilterOf(*object);
        ASSERT_TRUE(filter) << name;
        EXPECT_EQ(filter->Owner, object.get());
        EXPECT_EQ(filter->BBQOption.SelectKind, bsAlwaysCurrent);
        EXPECT_EQ(filter->Report, task.GetXxbReport());
    }
    // The raw kind 6 also builds a view object, while kind 1 builds none.
    EXPECT_TRUE(dynamic_cast<TViewanalyse*>(Seam<api::IAnalysisSeam>().MakeAnalyseObj(6, sheet).get()));
    EXPECT_FALSE(Seam<api::IAnalysisSeam>().MakeAnalyseObj(1, sheet));

    api::TReport& list = AddSheet("L", api::rkQueryList, 2, 2);
    auto& query = ObjectOf<TListQuery>(list);
    // These creation defaults differ from what LoadOptions gives for an empty text, as
    // OptionTextsAndReadDefaults shows.
    EXPECT_EQ(query.ReturnRecords, 50);
    EXPECT_TRUE(query.DisplayReturnRecords);
    EXPECT_TRUE(query.IgnoreGroupNullRow);
    EXPECT_FALSE(query.ReturnTop);
    api::TReport& hori = AddSheet("H", api::rkHoriList, 2, 2);
    auto& horiList = ObjectOf<THoriList>(hori);
    EXPECT_EQ(horiList.ListTitle, "横向列表");
    EXPECT_EQ(horiList.BlockStartCol, 2);
    EXPECT_EQ(horiList.KeyCell, "B1");
    EXPECT_TRUE(horiList.NeedTotal);
    TFXQ& area = AddArea(sheet);
    EXPECT_TRUE(area.RowisCondition);
    EXPECT_TRUE(area.DeaultOption);
    EXPECT_EQ(area.Sheet(), &sheet);
}

TEST_F(AnalysisObjects, BlocksRoundTrip)
{
    api::TReport& hori = AddSheet("H", api::rkHoriList, 2, 2);
    auto& source = ObjectOf<THoriList>(hori);
    source.NeedTotal = false;
    source.KeyCell = "C3";
    source.BlockStartCol = 5;
    source.SortZbs = "B1;收入";
    source.SortDescending = true;
    lib::TMemoryStream stream;
    source.SaveToStream(stream);
    // 1 + "C3\0" + 4, then 1 + three empty strings + "B1;收入\0" + 1 + 1.
    EXPECT_EQ(stream.Size(), 1 + 3 + 4 + 1 + 3 + 8 + 1 + 1);
    stream.SetPosition(0);
    api::TReport& hori2 = AddSheet("H2", api::rkHoriList, 2, 2);
    auto& read = ObjectOf<THoriList>(hori2);
    read.LoadFromStream(stream);
    // Reading consumes exactly what was written, with no trailing bytes left.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_FALSE(read.NeedTotal);
    EXPECT_EQ(read.KeyCell, "C3");
    EXPECT_EQ(read.BlockStartCol, 5);
    EXPECT_EQ(read.SortZbs, "B1;收入");
    EXPECT_TRUE(read.SortDescending);
    EXPECT_EQ(read.GetSortIndicators(), "B1;收入");

    // The reserved items of a query list's block are read as anything and dropped.
    lib::TMemoryStream odd;
    // The layout is a leading byte, three reserved strings, the sort text, a direction byte (0
    // clears SortDescending) and a last byte. The 9, the "x", "y", "z" and the 7 are not checked.
    lib::WriteValue<std::uint8_t>(odd, 9);
    for (const char* s : {"x", "y", "z", "A1"}) odd.Write(s, static_cast<int>(std::strlen(s)) + 1);
    lib::WriteValue<std::uint8_t>(odd, 0);
    lib::WriteValue<std::uint8_t>(odd, 7);
    odd.SetPosition(0);
    api::TReport& list = AddSheet("L", api::rkQueryList, 2, 2);
    auto& query = ObjectOf<TListQuery>(list);
    query.SortDescending = true;
    query.LoadFromStream(odd);
    EXPECT_EQ(query.SortZbs, "A1");
    EXPECT_FALSE(query.SortDescending);

    api::TReport& floating = AddSheet("F", api::rkFloatFormatCal, 2, 2);
    auto& rows = ObjectOf<TFloatFormatCal>(floating);
    rows.FloatRowCols = {3, 1, 7};
    lib::TMemoryStream rowStream;
    rows.SaveToStream(rowStream);
    rowStream.SetPosition(0);
    // Setting {9} before loading shows that loading does not clear the list.
    rows.FloatRowCols = {9};
    rows.LoadFromStream(rowStream);  // appended on reading
    EXPECT_EQ(rows.FloatRowCols, (std::vector<std::int32_t>{9, 3, 1, 7}));

    TFXQ& area = AddArea(floating);
    // The later checks read 2 as Left and 6 as Bottom.
    area.FxqRect = {2, 3, 4, 6};
    area.RowisCondition = false;
    // The empty middle condition must come back as well, so the count and order of conditions are
    // stored, not just the non-empty ones.
    area.CalcConditions = {"B1>0", "", "B2<5"};
    // AddZb returns the new indicator so its condition can be set in place. The second argument
    // comes back as CalcMethod.
    area.AddZb("B1", 1).Condition = "B3>1";
    area.AddZb("B1/B2", 4);
    lib::TMemoryStream areaStream;
    area.SaveToStream(areaStream);
    areaStream.SetPosition(0);
    TFXQ& back = AddArea(floating);
    back.LoadFromStream(areaStream);
    EXPECT_EQ(back.FxqRect.Left, 2);
    EXPECT_EQ(back.FxqRect.Bottom, 6);
    EXPECT_FALSE(back.RowisCondition);
    EXPECT_EQ(back.CalcConditions, area.CalcConditions);
    ASSERT_EQ(back.Zbs.size(), 2u);
    EXPECT_EQ(back.Zbs[0]->Condition, "B3>1");
    EXPECT_EQ(back.Zbs[0]->CalcMethod, 1);
    EXPECT_EQ(back.Zbs[1]->Name, "B1/B2");
    EXPECT_EQ(back.Zbs[1]->CalcMethod, 4);

    // A count larger than the bytes that follow is an error, not a loop or a huge allocation.
    lib::TMemoryStream bad;
    // A count of 0x7fffffff with no bytes after it must raise EReportStreamError.
    lib::WriteValue<std::int32_t>(bad, 0x7fffffff);
    bad.SetPosition(0);
    EXPECT_THROW(rows.LoadFromStream(bad), api::EReportStreamError);
    lib::TMemoryStream badArea;
    area.SaveToStream(badArea);
    // Dropping the last four bytes leaves the area block short, and any exception is accepted.
    badArea.SetSize(badArea.Size() - 4);
    badArea.SetPosition(0);
    EXPECT_ANY_THROW(back.LoadFromStream(badArea));
}

TEST_F(AnalysisObjects, OptionTextsAndReadDefaults)
{
    api::TReport& list = AddSheet("L", api::rkQueryList, 2, 2);
    auto& query = ObjectOf<TListQuery>(list);
    // Read defaults differ from creation defaults.
    query.LoadOptions("");
    EXPECT_EQ(query.ReturnRecords, 0);
    EXPECT_FALSE(query.IgnoreGroupNullRow);
    EXPECT_FALSE(query.DisplayReturnRecords);

    query.ReturnTop = true;
    query.ReturnRecords = 20;
    query.PlanarRpf = "P=1";
    query.OnlyxjRow = true;
    query.DisplayReturnRecords = true;
    query.DisplayReturnRecordsLimit = 3;
    query.IgnoreGroupNullRow = true;
    TFilterOption& filter = *FilterOf(query);
    filter.BtypeOption = BoAllUser;
    filter.Filter = {"B1>0;x", "L1"};
    std::string text = "Other=1";
    // SaveOptions merges into existing text, so the unrelated "Other" key survives.
    query.SaveOptions(text);
    EXPECT_EQ(lib::GetOpt(text, "Other"), "1");
    // A filter with non-default settings is saved together with this flag set to "true".
    EXPECT_EQ(lib::GetOpt(text, "NeedAnalysefilter"), "true");

    api::TReport& list2 = AddSheet("L2", api::rkQueryList, 2, 2);
    auto& read = ObjectOf<TListQuery>(list2);
    read.LoadOptions(text);
    EXPECT_TRUE(read.ReturnTop);
    EXPECT_EQ(read.ReturnRecords, 20);
    EXPECT_EQ(read.PlanarRpf, "P=1");
    EXPECT_TRUE(read.OnlyxjRow);
    EXPECT_TRUE(read.DisplayReturnRecords);
    EXPECT_EQ(read.DisplayReturnRecordsLimit, 3);
    EXPECT_TRUE(read.IgnoreGroupNullRow);
    EXPECT_EQ(FilterOf(read)->BtypeOption, BoAllUser);
    EXPECT_EQ(FilterOf(read)->Filter, filter.Filter);

    // Without "NeedAnalysefilter" the filter stays at its reset defaults, even with "Analysefilter".
    std::string without = text;
    lib::PutOpt(without, "NeedAnalysefilter", "false");
    api::TReport& list3 = AddSheet("L3", api::rkQueryList, 2, 2);
    auto& untouched = ObjectOf<TListQuery>(list3);
    untouched.LoadOptions(without);
    // These are the reset defaults: boBasicUser and an empty Zz.
    EXPECT_EQ(FilterOf(untouched)->BtypeOption, boBasicUser);
    EXPECT_EQ(FilterOf(untouched)->Filter.Zz, "");
}

TEST_F(AnalysisObjects, FixedSheetKeepsMacrosAreasAndSortText)
{
    api::TReport& sheet = AddSheet("F", api::rkFormatCal, 8, 8);
    auto& fixed = ObjectOf<TFormatCal>(sheet);
    // Each item is a name, Exp and Note. The quoted "a;b" checks that semicolons inside a value
    // survive the option text.
    fixed.Macros.Items = {{"SR", "B1+B2", "收入"}, {"Q", "\"a;b\"", ""}};
    TFXQ& first = AddArea(sheet);
    first.FxqRect = {1, 2, 3, 4};
    first.CalcConditions = {"B1>0", "B2=\"x;y\""};
    first.AddZb("B1", 5).Condition = "B3>0";
    first.AddZb("", 0);
    first.AddZb("B2", 7);
    TFXQ& second = AddArea(sheet, "JY");
    second.DeaultOption = false;
    FilterOf(second)->BBhRange = brSelected;

    // One sort area with two keys reads back into the same rectangle, keys and direction.
    TSortinforItem area;
    area.CellRect = {1, 2, 4, 6};
    area.Keys = {{3, true}, {1, false}};
    area.SortedByRow = true;
    fixed.SortItems.Items = {area};
    const TFXQMacros saved = fixed.Macros;
    std::string text;
    fixed.SaveOptions(text);
    auto& reread = ObjectOf<TFormatCal>(sheet);  // a fresh object reads the sort text
    reread.LoadOptions(text);
    ASSERT_EQ(reread.SortItems.Items.size(), 1u);
    EXPECT_EQ(reread.SortItems.Items[0], area);
    // The fresh object has lost the first object's macros, so they are copied back before saving
    // again.
    reread.Macros = saved;
    text.clear();
    reread.SaveOptions(text);
    // The sort settings are nested as their own option text under "SortinforItems", with the area
    // count inside.
    EXPECT_EQ(lib::GetOpt(lib::GetOpt(text, "SortinforItems"), "SortItemCount"), "1");
    std::string hugeSort;
    // A count of a million with no items following must throw rather than loop or allocate.
    lib::PutOptInt(hugeSort, "SortItemCount", 1000000);
    std::string withHuge;
    lib::PutOpt(withHuge, "SortinforItems", hugeSort);
    EXPECT_THROW(ObjectOf<TFormatCal>(sheet).LoadOptions(withHuge), Exception);
    // Each area of the sheet is saved under fxq1, fxq2 and so on. The sheet has two areas, so fxq3
    // is absent.
    EXPECT_FALSE(lib::GetOpt(text, "fxq1").empty());
    EXPECT_FALSE(lib::GetOpt(text, "fxq2").empty());
    EXPECT_TRUE(lib::GetOpt(text, "fxq3").empty());

    // Reading puts every area back from its own key.
    const std::string fxq1 = lib::GetOpt(text, "fxq1");
    // The live areas are cleared so that LoadOptions is seen to refill them. The areas belong to
    // the sheet, so the new object writes into the same TFXQ objects that first and second refer
    // to.
    first.CalcConditions.clear();
    first.Zbs.clear();
    second.DeaultOption = true;
    second.exprpf.clear();
    FilterOf(second)->BBhRange = brAllBBH;
    auto& loaded = ObjectOf<TFormatCal>(sheet);
    loaded.LoadOptions(text);
    ASSERT_EQ(loaded.Macros.Items.size(), 2u);
    EXPECT_EQ(loaded.Macros.Items[1].Exp, "\"a;b\"");
    EXPECT_EQ(loaded.Macros.Items[0].Note, "收入");
    EXPECT_EQ(first.CalcConditions, (std::vector<std::string>{"B1>0", "B2=\"x;y\""}));
    ASSERT_EQ(first.Zbs.size(), 3u);
    EXPECT_EQ(first.Zbs[0]->CalcMethod, 5);
    EXPECT_EQ(first.Zbs[0]->Condition, "B3>0");
    EXPECT_EQ(first.Zbs[2]->Name, "B2");
    EXPECT_EQ(first.FxqRect.Right, 3);
    EXPECT_FALSE(second.DeaultOption);
    // exprpf comes back from the saved text even though it was cleared.
    EXPECT_EQ(second.exprpf, "JY");
    EXPECT_EQ(FilterOf(second)->BBhRange, brSelected);

    // An area text's read defaults; an indicator count beyond what the text holds is refused.
    TFXQ& third = AddArea(sheet);
    // For an empty area text both flags read false, whereas on creation both are true.
    third.LoadOptions("");
    EXPECT_FALSE(third.RowisCondition);
    EXPECT_FALSE(third.DeaultOption);
    EXPECT_EQ(third.FxqRect.Left, 0);
    std::string huge = fxq1;
    // A Zblistcnt of two billion in a text that holds three indicators must be refused.
    lib::PutOptInt(huge, "Zblistcnt", 2000000000);
    EXPECT_THROW(third.LoadOptions(huge), Exception);
    std::string macros;
    lib::PutOptInt(macros, "count", 1000000);
    EXPECT_THROW(TFXQMacros().LoadOptions(macros), Exception);
}

TEST_F(AnalysisObjects, ZbReferencesAndMacros)
{
    api::TReport& sheet = AddSheet("F", api::rkFormatCal, 8, 8);
    TFXQ& area = AddArea(sheet);
    // Names are padded with spaces and the tenth is blank. $z12 therefore becomes (B12), $Z1
    // matches regardless of case, and $z10 expands to nothing. $z13 has no indicator and stays,
    // and $x1 is not a reference.
    for (int i = 1; i <= 12; ++i) area.AddZb(i == 10 ? "  " : " B" + std::to_string(i) + " ", 0);
    const std::pair<const char*, const char*> refs[] = {
        {"$z12+$Z1", "(B12)+(B1)"}, {"$z10*2", "*2"},       {"$z1+$z11", "(B1)+(B11)"},
        {"$z13", "$z13"},           {"no refs", "no refs"}, {"$x1", "$x1"},
    };
    for (const auto& [in, out] : refs) {
        std::string text = in;
        area.ExpandZbRefs(text);
        EXPECT_EQ(text, out) << in;
    }

    TFXQMacros macros;
    // $A and $b match a and B regardless of case. The $b inside a's expression is expanded too, so
    // nested macros resolve in one call.
    macros.Items = {{"a", "b1+$b", ""},  {"B", "c2*2", ""}, {"selfref", "x+selfref", ""},
                    {"loop", "$p1", ""}, {"p1", "$p2", ""}, {"p2", "$p1", ""}};
    std::string text = "$A-$b+1";
    ExpandMacros(text, &macros);
    EXPECT_EQ(text, "(B1+(c2*2))-(C2*2)+1");
    // The own name without "$" is enough for the cycle message.
    text = "$selfref";
    macros.Items[2].Exp = "$B+selfref";
    try {
        ExpandMacros(text, &macros);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "宏selfref出现循环引用:$B+selfref");
    }
    // Two macros naming each other: the expansion stops after the pass limit with the "$" kept.
    TFXQMacros pair;
    // Traced: $p1 becomes ($p2), then (($q)), then ((($none))). $none names no macro, so it stays
    // as it is.
    pair.Items = {{"p1", "$p2", ""}, {"p2", "$q", ""}, {"q", "$none", ""}};
    text = "$p1";
    ExpandMacros(text, &pair);
    EXPECT_EQ(text, "((($none)))");
    text = "$p1";
    // Without a macro list the text is left unchanged.
    ExpandMacros(text, nullptr);
    EXPECT_EQ(text, "$p1");
}

TEST_F(AnalysisObjects, AreaCellsAndDefaultNames)
{
    api::TReport& sheet = AddSheet("F", api::rkFormatCal, 10, 10);
    TFXQ& area = AddArea(sheet);
    area.FxqRect = {3, 5, 6, 7};
    area.CalcConditions = {"a", "b"};
    area.AddZb("B1", 0);
    area.AddZb("B2", 0);
    // With rows as conditions, area (0,0) is sheet (4,2) and (1,1) is (5,3). Past the two
    // conditions and two indicators, or at a negative index, there is no cell.
    EXPECT_EQ(area.GetCell(0, 0), sheet.GetCell(4, 2));
    EXPECT_EQ(area.GetCell(1, 1), sheet.GetCell(5, 3));
    EXPECT_EQ(area.GetCell(2, 0), nullptr);
    EXPECT_EQ(area.GetCell(0, -1), nullptr);
    EXPECT_EQ(area.ZbIndexOfCell(*sheet.GetCell(4, 3)), 1);
    EXPECT_EQ(area.ConditionIndexOf(5), 1);
    EXPECT_EQ(area.ConditionIndexOf(6), -1);
    // After flipping the orientation, (1,0) still maps to (5,2), but condition lookup now uses the
    // other index, where 2 is condition 0.
    area.RowisCondition = false;
    EXPECT_EQ(area.GetCell(1, 0), sheet.GetCell(5, 2));
    EXPECT_EQ(area.ConditionIndexOf(2), 0);
    // The area's filter in force.
    auto& fixed = ObjectOf<TFormatCal>(sheet);
    // With DeaultOption set, the area uses the owning object's filter. Once it is cleared, the
    // area uses its own filter.
    EXPECT_EQ(area.GetFilter(), fixed.Filter());
    area.DeaultOption = false;
    EXPECT_EQ(area.GetFilter(), area.Filter());
    // An empty exprpf gives the task's information report, while a name matching no report gives
    // null.
    EXPECT_EQ(area.GetSourceReport(), task.GetXxbReport());
    area.exprpf = "NONE";
    EXPECT_EQ(area.GetSourceReport(), nullptr);

    api::TReport& a1 = AddSheet("Q1", api::rkQueryList, 2, 2);
    a1.Alias = "清单列表1";
    AddSheet("Q3", api::rkQueryList, 2, 2).Alias = "清单列表3";
    auto& query = ObjectOf<TListQuery>(a1);
    // Aliases ending in 1 and 3 are taken, so the lowest free number, 2, is used. Once a caption
    // is set, it overrides the numbered name.
    EXPECT_EQ(query.GetDefaultName(), "清单列表2");
    query.Caption = "收入清单";
    EXPECT_EQ(query.GetDefaultName(), "收入清单");
    // Unknown method names map to 0.
    EXPECT_EQ(CalcMethodOfName("降序排名"), 7);
    EXPECT_EQ(CalcMethodOfName("别的"), 0);
    EXPECT_EQ(CalcMethodName(4), "百分比");
}

}  // namespace
}  // namespace qs::analysis

namespace qs::analysis {
namespace {

TEST_F(AnalysisObjects, ReportStreamCarriesObjectsAndAreasWithTheirReport)
{
    task.Version = 3.0;  // areas name the report their indicators read
    api::TReport& sheet = AddSheet("F", api::rkFloatFormatCal, 4, 4);
    auto& floating = ObjectOf<TFloatFormatCal>(sheet);
    floating.FloatRowCols = {2};
    TFXQ& area = AddArea(sheet, "JY");
    area.FxqRect = {1, 2, 3, 4};
    area.AddZb("B1", 3);
    lib::TMemoryStream stream;
    // Saving the sheet carries its analysis object and areas with it. Reading rebuilds both in a
    // sheet of a different size and binds the area to the reading sheet.
    sheet.SaveToStream(stream);
    stream.SetPosition(0);

    api::TReport& read = AddSheet("G", api::rkFloatFormatCal, 1, 1);
    read.LoadFromStream(stream);
    auto* object = dynamic_cast<TFloatFormatCal*>(read.AnalyseObj.get());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->FloatRowCols, (std::vector<std::int32_t>{2}));
    ASSERT_EQ(read.Fxqs.size(), 1u);
    EXPECT_EQ(read.Fxqs[0].first, "JY");
    auto* back = dynamic_cast<TFXQ*>(read.Fxqs[0].second.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->exprpf, "JY");
    EXPECT_EQ(back->Sheet(), &read);
    ASSERT_EQ(back->Zbs.size(), 1u);
    EXPECT_EQ(back->Zbs[0]->CalcMethod, 3);
}

TEST_F(AnalysisObjects, PeriodCaptionsInMarkedCells)
{
    api::TReport& sheet = AddSheet("F", api::rkFormatCal, 2, 2);
    // Only a cell whose text holds the %abbq% marker gets an ABBQ property. The other cell stays
    // empty.
    sheet.GetCell(0, 0)->MainCell()->MakeTextCell("报表期: %abbq%");
    sheet.GetCell(0, 1)->MainCell()->MakeTextCell("无");
    auto& fixed = ObjectOf<TFormatCal>(sheet);
    TFilterOption& filter = *FilterOf(fixed);
    const auto caption = [&] { return lib::GetOpt(sheet.GetCell(0, 0)->MainCell()->Props, "ABBQ"); };
    SetPeriodCaptionCells(sheet);
    // By default the current period is selected, and here its caption is the one for 202403--.
    EXPECT_EQ(caption(), task.BbqToCaption("202403--"));
    EXPECT_EQ(lib::GetOpt(sheet.GetCell(0, 1)->MainCell()->Props, "ABBQ"), "");
    filter.BBQOption.SelectKind = bsFixBBQ;
    filter.BBQOption.FixedBBQs = {"202401--", "202402--", "202405--"};
    SetPeriodCaptionCells(sheet);
    // With fixed periods, the caption spans from the first listed period to the last.
    EXPECT_EQ(caption(), "从" + task.BbqToCaption("202401--") + "到" + task.BbqToCaption("202405--"));
    filter.BBQOption.FixedBBQs = {"203001--"};
    SetPeriodCaptionCells(sheet);
    EXPECT_EQ(caption(), "");
}

}  // namespace
}  // namespace qs::analysis
