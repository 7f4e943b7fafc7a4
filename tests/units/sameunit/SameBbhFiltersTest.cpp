/*
 * Checks the same-unit filters: how one pair of values is compared, how the editor checks and
 * stores a filter's name, formulas and tolerance, and how filters set on the options drop matched
 * units in Find. A filter holds a current-period formula and a previous-period formula. A pair
 * agrees when the earlier unit's current value matches the later unit's previous value. Find must
 * also leave the sheet mode of the calculation switches as it found it.
 */
#include "units/sameunit/SameBbhFilters.h"

#include "tests/support/api/units/SameUnitFixture.h"

#include "share/api/report/CalcSwitches.h"

namespace qs::units::sameunit::test {
namespace {

// Builds a value of the given type character ('N', 'I', 'C' or 'L' below); SetDataType returns the
// value, so the setter chains onto it.
formula::TValue Number(char type, double x)
{
    formula::TValue v;
    v.SetDataType(type).SetNumber(x);
    return v;
}

formula::TValue Text(char type, const std::string& s)
{
    formula::TValue v;
    v.SetDataType(type).SetString(s);
    return v;
}

TEST(SameBbhFilter, TheEarlierCurrentValueAgainstTheLaterPreviousValue)
{
    struct Case {
        formula::TValue earlierCurrent, laterPrevious;
        long double tolerance;
        bool agrees;
    };
    // Numbers of types 'N' and 'I' are compared with each other within the tolerance, with both
    // ends included: 100 against 101.5 agrees at 1.5, but against 101.6 it does not, and tolerance
    // 0 needs equality. 'C' texts must match exactly whatever the tolerance, while 'L' values
    // spelt "TRUE" and "true" agree.
    const std::vector<Case> cases = {
        {Number('N', 100), Number('N', 100), 0, true},
        {Number('N', 100), Number('N', 100.00001), 0, false},  // 0 needs equality
        {Number('I', 100), Number('N', 101.5), 1.5, true},     // I against N
        {Number('I', 100), Number('N', 101.6), 1.5, false},
        {Number('N', 100), Number('I', 98), 2, true},
        {Text('C', "甲"), Text('C', "甲"), 0, true},
        {Text('C', "abc"), Text('C', "ABC"), 5, false},  // texts exactly, the tolerance is for numbers
        {Text('L', "TRUE"), Text('L', "true"), 0, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        TFilterValues earlier, later;
        earlier.Current = cases[i].earlierCurrent;
        later.Previous = cases[i].laterPrevious;
        // The later unit's current value and the earlier one's previous value play no part.
        earlier.Previous = Number('N', 12345);
        later.Current = Number('N', -1);
        // The unused sides hold values that would disagree, so comparing the wrong pair would make
        // the case fail.
        EXPECT_EQ(FilterAgrees(earlier, later, cases[i].tolerance), cases[i].agrees);
    }
}

class FilterEditTest : public SameUnitTest {
protected:
    api::TReport& Xxb() { return *task.GetXxbReport(); }
};

TEST_F(FilterEditTest, TheEditorsChecksInOrder)
{
    // Two filters are stored first: one on B3 with tolerance "0", and one on B2 whose name keeps
    // its leading and trailing blanks.
    TSameBbhFilters filters;
    StoreFilterInput(Xxb(), filters, nullptr, {"人数", "B3", "B3", "0"});
    StoreFilterInput(Xxb(), filters, nullptr, {" 电话 ", "B2", "B2", ""});
    struct Case {
        TFilterInput input;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {{"  ", "B3", "B3", "1"}, "指标名称不能为空!"},
        {{" 人数 ", "B3", "B3", "1"}, "名字为: 人数 的指标已经存在!"},
        {{"人數", "B3", "B3", "1"}, ""},
        {{"电话", "B2", "B2", ""}, ""},  // the stored name keeps its blanks; the typed one is trimmed
        {{"x", " ", "B3", "1"}, "本期公式不能为空!"},
        {{"x", "B3", "", "1"}, "前期公式不能为空!"},
        {{"x", "B3+", "B3", "1"}, "本期公式不合法!"},
        {{"x", "B3", "NOSUCHCELL9", "1"}, "前期公式不合法!"},
        {{"x", "B3", "B2", ""}, "本期和前期公式类型不匹配,本期:I,前期:C!"},
        {{"x", "B3", "B3/3", "0.5"}, ""},  // an integer against a number
        {{"x", "B3", "B3", ""}, "当取值公式类型是数值型时误差不能为空!"},
        {{"x", "B3", "B3", "1.2.3"}, "误差值必须为数字!"},
        {{"x", "B2", "B2", "1"}, "当取值公式类型不是数值型时误差应该为空!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.Name + "|" + c.input.Current + "|" + c.input.Previous + "|" + c.input.Tolerance);
        EXPECT_EQ(CheckFilterInput(Xxb(), filters, nullptr, c.input), c.refusal);
    }
    // Editing a filter keeps its own name free; "删除" takes only the one filter.
    EXPECT_EQ(CheckFilterInput(Xxb(), filters, &filters[0], {"人数", "B3", "B3", "2"}), "");
    // Passing the filter being edited excludes its own name from the duplicate check, and
    // StoreFilterInput then changes that filter in place and returns the same element.
    TSameBbhFilter& edited = StoreFilterInput(Xxb(), filters, &filters[0], {"人数", "B3", "B3*2", "2"});
    EXPECT_EQ(&edited, &filters[0]);
    EXPECT_EQ(edited.Previous->Text(), "B3*2");
    EXPECT_EQ(edited.Tolerance, 2);
    // Find compares names exactly, blanks included.
    EXPECT_EQ(filters.Find(" 电话 "), &filters[1]);
    EXPECT_EQ(filters.Find("电话"), nullptr);
    filters.Delete(0);
    ASSERT_EQ(filters.Count(), 1u);
    EXPECT_EQ(filters[0].Name, " 电话 ");
    // A copy evaluates on its own.
    TSameBbhFilters copy = filters.Clone();
    // Clone gives each copy its own compiled formula objects, so evaluating the copy does not
    // touch the original.
    EXPECT_NE(copy[0].Current.get(), filters[0].Current.get());
    EXPECT_EQ(copy[0].Current->Text(), "B2");
    EXPECT_TRUE(copy[0].Current->IsCompiled());
}

// Units matched by name in two periods, confirmed by the number of employees and the telephone.
TEST_F(FilterEditTest, FiltersDropTheUnitsWhoseValuesDisagree)
{
    struct TUnitValues {
        std::string earlierCode, laterCode, earlierB3, laterB3, earlierB2, laterB2;
    };
    // Four pairs whose codes differ, so they are matched by name only; B3 is compared at tolerance
    // 0 and then at 1, and B2 is compared as text.
    const std::vector<TUnitValues> units = {
        {"310000000001", "320000000001", "10", "10", "1", "1"},  // agree
        {"310000000002", "320000000002", "10", "11", "1", "1"},  // 1 apart: tolerance 0 drops it
        {"310000000003", "320000000003", "10", "10", "1", "2"},  // the telephone differs
        {"310000000004", "320000000004", "100", "100", "", ""},  // both empty texts agree
    };
    std::vector<TCaseUnit> earlier, later;
    for (std::size_t i = 0; i < units.size(); ++i) {
        earlier.push_back({units[i].earlierCode, "厂" + std::to_string(i)});
        later.push_back({units[i].laterCode, "厂" + std::to_string(i)});
    }
    const std::vector<std::string> periods = WritePeriods(2400, {earlier, later});
    auto table = OpenTable("main", "XXB");
    for (const TUnitValues& u : units)
        for (int p = 0; p < 2; ++p) {
            // Each record is sought by period, code and kind "0" so that its B3 and B2 can be
            // written.
            ASSERT_TRUE(api::SeekRecordKey(*table->Table(), periods[p], p ? u.laterCode : u.earlierCode, "0"));
            api::RecSetField(*table->Table(), "B3", p ? u.laterB3 : u.earlierB3);
            api::RecSetField(*table->Table(), "B2", p ? u.laterB2 : u.earlierB2);
            ASSERT_EQ(table->Table()->Flush(), 0);
        }
    table.reset();

    for (long double tolerance : {0.0L, 1.0L}) {
        SCOPED_TRACE(static_cast<double>(tolerance));
        TSameBbhOption option;
        option.Periods = periods;
        option.ByLegalCode = false;
        // The stored tolerance "0" is replaced with this round's value through the returned
        // reference.
        StoreFilterInput(Xxb(), option.Filters, nullptr, {"人数", "B3", "B3", "0"}).Tolerance = tolerance;
        StoreFilterInput(Xxb(), option.Filters, nullptr, {"电话", "B2", "B2", ""});
        // Sheet mode is switched on before Find so that the test can see it restored afterwards.
        api::CalcSwitches().SheetModeFlag = true;
        TSameBbhCalcFactory factory(task, option, progress);
        factory.LoadPeriods();
        factory.Find();
        EXPECT_TRUE(api::CalcSwitches().SheetModeFlag) << "the sheet mode comes back";
        std::vector<std::string> expected = {"310000000001>320000000001", "310000000004>320000000004"};
        // At tolerance 1 the pair whose B3 values differ by 1 agrees and sits between the others,
        // since groups are listed in code order. The pair with different telephones is dropped in
        // both rounds.
        if (tolerance > 0) expected.insert(expected.begin() + 1, "310000000002>320000000002");
        EXPECT_EQ(Groups(factory.Suspected()), expected);
        EXPECT_EQ(progress->log.back(), "扫描完成,共找到" + std::to_string(expected.size()) + "户!");
    }
}

}  // namespace
}  // namespace qs::units::sameunit::test
