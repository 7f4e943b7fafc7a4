#include "analysis/FilterCalc.h"

#include <algorithm>

#include "lib/IntList.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/analysis/Showcase.h"
#include "workbook/engine/Messenger.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

using test::Enterprise;

constexpr const char* kProvince = "320000000000000";
constexpr const char* kNanjing = "320100000000000";
constexpr const char* kSuzhou = "320500000000000";

// The showcase task: the province at the root, two cities below it, five enterprises below each; twelve
// months of data.
class FilterCalc : public test::Showcase {
protected:
    FilterCalc()
    {
        xxb = task.XxbTable();
        filter = std::make_unique<TFilterCalcFactory>(nullptr, &task);
        filter->BBQOption.SelectKind = bsFixBBQ;
        filter->BBQOption.FixedBBQs = {"202401--"};
    }
    ~FilterCalc() override { workbook::Messenger().OnGetSelectedUnits = nullptr; }

    // "period unit" of every record handed over.
    std::vector<std::string> Run()
    {
        std::vector<std::string> seen;
        filter->ForEachMatch([&](api::TReport& report) {
            EXPECT_EQ(&report, task.GetXxbReport());
            seen.push_back(api::RecGetBbq(*xxb).substr(0, 6) + " " + api::RecGetUserid(*xxb));
        });
        return seen;
    }
    static std::vector<std::string> In(const std::string& month, const std::vector<std::string>& units)
    {
        std::vector<std::string> out;
        for (const std::string& u : units) out.push_back(month + " " + u);
        return out;
    }
    static std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    int RecNoOf(const std::string& userid, const std::string& period)
    {
        const auto keep = xxb->RecNo();
        const bool found =
            api::SeekRecordKey(*xxb, period, userid, userid.ends_with("00000000000") ? "9" : "0");
        const int recNo = found ? static_cast<int>(xxb->RecNo()) : -1;
        api::DbfGoRecord(*xxb, keep);
        return recNo;
    }

    xbase::Table* xxb = nullptr;
    std::unique_ptr<TFilterCalcFactory> filter;
};

TEST_F(FilterCalc, PeriodsThenUnitsAndUnitKinds)
{
    std::vector<std::string> base;
    for (int i = 1; i <= 10; ++i) base.push_back(Enterprise(i));
    filter->BBQOption.FixedBBQs = {"202401--", "202402--"};
    EXPECT_EQ(Run(), Concat(In("202401", base), In("202402", base)));

    filter->BtypeOption = boHzUser;
    EXPECT_EQ(Run(), Concat(In("202401", {kProvince, kNanjing, kSuzhou}),
                            In("202402", {kProvince, kNanjing, kSuzhou})));

    // A suspect unit is never handed over when the filter is applied.
    filter->BtypeOption = boBasicUser;
    filter->BBQOption.FixedBBQs = {"202401--"};
    task.AddSuspectUnit(Enterprise(3));
    std::vector<std::string> without = base;
    without.erase(without.begin() + 2);
    EXPECT_EQ(Run(), In("202401", without));
}

TEST_F(FilterCalc, SubtreesDepthFirstAndTheUpperUnitsOfTheRoot)
{
    filter->BtypeOption = BoAllUser;
    filter->BBhRange = brAllsubNodesofCurrentNode;
    task.CurrentUserid = kProvince;
    std::vector<std::string> expected{kNanjing};
    for (int i = 1; i <= 5; ++i) expected.push_back(Enterprise(i));
    expected.push_back(kSuzhou);
    for (int i = 6; i <= 10; ++i) expected.push_back(Enterprise(i));
    EXPECT_EQ(Run(), In("202401", expected));

    filter->BBhRange = brSubNodesOfCurrentNode;
    EXPECT_EQ(Run(), In("202401", {kNanjing, kSuzhou}));
    task.CurrentUserid = kSuzhou;
    filter->BtypeOption = boBasicUser;
    EXPECT_EQ(Run(),
              In("202401", {Enterprise(6), Enterprise(7), Enterprise(8), Enterprise(9), Enterprise(10)}));

    // The units directly below the task's registered unit (the province).
    filter->BBhRange = brDirectNodeofRoot;
    filter->BtypeOption = BoAllUser;
    EXPECT_EQ(Run(), In("202401", {kNanjing, kSuzhou}));
}

TEST_F(FilterCalc, AChainOfUpperUnitsThatComesBackEndsWithAMessage)
{
    // Two summary units of March that name each other as their upper unit.
    api::AppendKeyRecord(xxb, "202403--", "9900", "9", "甲", "9901");
    api::AppendKeyRecord(xxb, "202403--", "9901", "9", "乙", "9900");
    ASSERT_EQ(xxb->Flush(), 0);
    filter->BBQOption.FixedBBQs = {"202403--"};
    filter->BtypeOption = BoAllUser;
    filter->BBhRange = brAllsubNodesofCurrentNode;
    task.CurrentUserid = "9900";
    try {
        Run();
        FAIL() << "no message";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "上级单位代码出现循环引用:9900");
    }
}

TEST_F(FilterCalc, SelectedUnitsAcrossPeriodsAndEverythingRestored)
{
    const int first = RecNoOf(Enterprise(2), task.CurrentBbq);
    const int second = RecNoOf(Enterprise(7), task.CurrentBbq);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    std::vector<int> selected{second, first};
    workbook::Messenger().OnGetSelectedUnits = [&](lib::TIntList& list) {
        for (int r : selected) list.Add(r);
    };
    filter->BBhRange = brSelected;
    filter->BBQOption.FixedBBQs = {"202401--", "202402--"};
    // Two units: unit by unit, each in both periods, in the order they were selected.
    EXPECT_EQ(Run(), (std::vector<std::string>{"202401 " + Enterprise(7), "202402 " + Enterprise(7),
                                               "202401 " + Enterprise(2), "202402 " + Enterprise(2)}));
    // One unit: period by period.
    selected = {first};
    EXPECT_EQ(Run(), Concat(In("202401", {Enterprise(2)}), In("202402", {Enterprise(2)})));

    // The table's record and index, the sheet mode and the callback come back, also after a failing
    // callback.
    filter->BBhRange = brAllsubNodesofCurrentNode;
    task.CurrentUserid = kProvince;
    api::DbfGoRecord(*xxb, second);
    xbase::TableIndex* index = xbase::TableIndex::Of(*xxb);
    ASSERT_TRUE(index);
    xbase::IndexTag* tag = index->Selected();
    api::CalcSwitches().SheetModeFlag = true;
    bool sheetModeInRun = true;
    int calls = 0;
    EXPECT_THROW(filter->ForEachMatch([&](api::TReport&) {
        sheetModeInRun = api::CalcSwitches().SheetModeFlag;
        xxb->Top();  // the callback moves the table: the run goes on from where it was
        if (++calls == 3) throw Exception("stop");
    }),
                 Exception);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(sheetModeInRun);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);
    EXPECT_EQ(xxb->RecNo(), second);
    EXPECT_EQ(index->Selected(), tag);
    EXPECT_FALSE(filter->Callback);
}

TEST_F(FilterCalc, FormulasThatAreNoConditionAreRefused)
{
    filter->Filter.Zz = "1+1";
    try {
        filter->Compile();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "过滤条件不合法\r\n1+1");
    }
    EXPECT_FALSE(filter->CompiledFilter);
    filter->Filter.Zz = " ";
    filter->Compile();
    EXPECT_EQ(filter->Filter.Hz, "");
    EXPECT_FALSE(filter->CompiledFilter);
}

// An analysis object whose source is a given report.
class SourceOwner : public api::TanalyseObj {
public:
    using TanalyseObj::TanalyseObj;
    api::TReport* GetSourceReport() const override { return Source; }
    api::TReport* Source = nullptr;
};

// A variable-length report of codes and amounts, with or without a total row below its data row, and rows
// of two units in January (a detail row, a marked detail row, a total row) and one in February.
class PlanarRows : public FilterCalc {
protected:
    api::TReport& MakePlanar(const std::string& name, bool totalRow)
    {
        api::TReport& pl = AddPlanar(name, totalRow);
        pl.OpenDataTableFile(pl.GetDataTableFileName(), true);
        xbase::Table& rows = *pl.MainTable->Table();
        struct Row {
            const char* period;
            int unit;
            const char* code;
            const char* amount;
            bool marked, total;
        };
        const Row table[] = {
            {"202401--", 1, "a1", "5", false, false}, {"202401--", 1, "b1", "20", true, false},
            {"202401--", 1, "t1", "25", false, true}, {"202401--", 2, "a2", "15", false, false},
            {"202401--", 2, "b2", "1", true, false},  {"202401--", 2, "t2", "16", false, true},
            {"202402--", 1, "f1", "99", false, false}};
        for (const Row& r : table) {
            api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, r.period, Enterprise(r.unit), "0", "", ""));
            api::RecSetField(rows, pl.DataCells[0]->GetDbFieldName(), r.code);
            api::RecSetField(rows, pl.DataCells[1]->GetDbFieldName(), r.amount);
            if (r.marked) api::RecSetOption(rows, "1");
            if (r.total) api::RecSetIshj(rows, "1");
        }
        EXPECT_EQ(rows.Flush(), 0);
        return pl;
    }
    // The codes of the rows handed over, sorted.
    std::vector<std::string> RunRows(api::TReport& pl)
    {
        auto owner = api::TanalyseObj::Make<SourceOwner>(&task);
        owner->Source = &pl;
        filter->Owner = owner.get();
        std::vector<std::string> codes;
        filter->ForEachMatch([&](api::TReport& report) {
            EXPECT_EQ(&report, &pl);
            codes.push_back(api::RecGetField(*pl.MainTable->Table(), pl.DataCells[0]->GetDbFieldName()));
        });
        filter->Owner = nullptr;
        for (std::string& c : codes) c = c.substr(0, c.find(' '));
        std::sort(codes.begin(), codes.end());
        return codes;
    }
};

TEST_F(PlanarRows, EveryRowOfTheChosenKindOfEachVisitedUnit)
{
    api::TReport& withTotals = MakePlanar("PL", true);
    api::TReport& withoutTotals = MakePlanar("PN", false);
    struct Case {
        api::TReport* report;
        std::uint8_t option;
        bool includeMarked;
        const char* filterText;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {&withTotals, poSingle, false, "", {"a1", "a2"}},
        {&withTotals, poSingle, true, "", {"a1", "a2", "b1", "b2"}},
        {&withTotals, poSum, false, "", {"t1", "t2"}},
        {&withTotals, poAll, false, "", {"a1", "a2", "t1", "t2"}},
        {&withTotals, poAll, true, "", {"a1", "a2", "b1", "b2", "t1", "t2"}},
        // The filter is evaluated on each row.
        {&withTotals, poAll, true, "B2>=10", {"a2", "b1", "t1", "t2"}},
        // Without total rows every row is a detail row.
        {&withoutTotals, poAll, false, "", {"a1", "a2"}},
        {&withoutTotals, poSingle, true, "", {"a1", "a2", "b1", "b2"}},
    };
    for (const Case& c : cases) {
        filter->PlanarOption = c.option;
        filter->IncludeMultiRow = c.includeMarked;
        filter->Filter.Zz = c.filterText;
        EXPECT_EQ(RunRows(*c.report), c.codes) << c.report->Name << " " << int(c.option) << " " << c.filterText;
    }

    // Total rows asked of a report without them: the run ends without a message.
    filter->PlanarOption = poSum;
    filter->Filter.Zz.clear();
    try {
        RunRows(withoutTotals);
        FAIL() << "no stop";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "");
    }
}

}  // namespace
}  // namespace qs::analysis
