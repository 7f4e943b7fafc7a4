// The change-log viewer's reading: money units normalised and converted, the filter of one report and of
// differences in the label's unit, and the cursor over a query's key range of a written log.
#include "audit/ChangeLogView.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace qs::audit {
namespace {

// NormalizeMoneyUnit puts the magnitude prefixes in a fixed order, so "万千元" becomes "千万元", with
// factor 1e3 × 1e4 = 1e7; the full-width brackets of "（万元）" are dropped.
TEST(MoneyUnits, NormalisedAndCounted)
{
    struct Case {
        const char* text;
        const char* normal;
        double factor;
    };
    const Case cases[] = {
        {"元", "元", 1},           {"万元", "万元", 1e4}, {"万千元", "千万元", 1e7}, {"亿元", "亿元", 1e8},
        {"（万元）", "万元", 1e4}, {"百元", "百元", 100}, {"十亿元", "十亿元", 1e9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeMoneyUnit(c.text), c.normal) << c.text;
        // The factor is always taken of the normalised text, so each case checks both steps
        // together.
        EXPECT_DOUBLE_EQ(MoneyUnitFactor(NormalizeMoneyUnit(c.text)), c.factor) << c.text;
    }
    // Text that is not a money unit normalises to "元", but MoneyUnitFactor given the raw text
    // throws instead.
    EXPECT_EQ(NormalizeMoneyUnit("公斤"), "元");
    try {
        MoneyUnitFactor("公斤");
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "不是钱的单位");
    }
    // 30000 × 1 ÷ 1e4 = 3: the value is multiplied by the source factor and divided by the target
    // factor.
    EXPECT_DOUBLE_EQ(ConvertMoney(30000, "元", "万元"), 3);
    EXPECT_DOUBLE_EQ(ConvertMoney(2, "万元", "元"), 20000);
    // The "单位：" prefix is still read as 万元, so both factors match and 7 stays 7.
    EXPECT_DOUBLE_EQ(ConvertMoney(7, "单位：万元", "万元"), 7);
}

TEST(ChangeLogQuery, OneReportAndDifferencesAboveTheThresholdInTheLabelsUnit)
{
    // The threshold is in the label's unit: 3 万元 is 30000 元. So a difference of 30001 shows and
    // one of 29999 does not.
    TChangeLogQuery query;
    query.Report = "B1";
    query.DifferenceFilter = true;
    query.Threshold = 3;
    query.ReportUnit = "元";
    query.LabelUnit = "万元";
    struct Case {
        const char *rpf, *value, *old;
        bool shown;
    };
    // The difference counts either way round. An empty old value counts as 0, so 40000 元 gives 4
    // 万元, above 3.
    const Case cases[] = {
        {"B1", "130001", "100000", true},
        {"b1", "100000", "130001", true},  // either way, letter case ignored
        {"B1", "129999", "100000", false},
        {"B2", "130001", "100000", false},  // another report
        {"B1", "40000", "", true},
        {"B1", "abc", "29999", false},  // no number counts as 0
    };
    for (const Case& c : cases) {
        api::TChangeLogRow row;
        row.Rpf = c.rpf;
        row.Value = c.value;
        row.OldValue = c.old;
        EXPECT_EQ(query.Shows(row), c.shown) << c.rpf << " " << c.value << " " << c.old;
    }
    // The information report and an unchecked filter show every change of the report.
    api::TChangeLogRow small{"", "", "", "", "", "", "B1", "", "1", "2", 0, ""};
    // A difference of 1 元 is far below the threshold, so only the flags decide here.
    query.InfoReport = true;
    EXPECT_TRUE(query.Shows(small));
    query.InfoReport = false;
    EXPECT_FALSE(query.Shows(small));
    query.DifferenceFilter = false;
    EXPECT_TRUE(query.Shows(small));
}

// With byModifier false, Code is matched against the unit field and only type "0" rows come back.
// With true, it is matched against the modifier field and the type-"9" row comes back as well.
TChangeLogQuery Query(const char* bbq, const char* code, bool byModifier)
{
    TChangeLogQuery query;
    query.Bbq = bbq;
    query.Code = code;
    query.ByModifier = byModifier;
    query.Report = "B1";
    return query;
}

TEST(ChangeLogCursor, ReadsTheQuerysKeyRangePageByPage)
{
    App app;
    test::TempDir dir;
    const std::string file = api::GetChangeLogFileName(dir.Str());
    {
        api::TUpdatelogTable log;
        log.FileNameOverride = file;
        log.Open();
        // Only the key fields, the report and the value vary. Each value marks which written row a
        // query returned.
        const auto write = [&log](const char* bbq, const char* unit, const char* btype, const char* reg,
                                  const char* rpf, const char* value) {
            log.WriteRow({bbq, unit, btype, reg, "PC", "甲", rpf, "B1->B1", value, "0", 46000, ""});
        };
        write("2025----", "U1", "0", "R1", "B1", "1");
        write("2025----", "U1", "9", "R1", "B1", "2");  // the summary record of the same code
        write("2025----", "U2", "0", "R1", "B1", "3");
        write("2025----", "U1", "0", "R2", "B1", "4");
        write("2024----", "U1", "0", "R1", "B1", "5");
        write("2025----", "U1", "0", "R1", "B2", "6");
        for (int i = 0; i < 5; ++i) write("2025----", "U3", "0", "R3", "B1", "7");
    }
    // A multiset because the order does not matter and "7" is written five times.
    const auto values = [&file](const TChangeLogQuery& query, int page) {
        TChangeLogCursor cursor(file);
        cursor.Start(query);
        std::vector<api::TChangeLogRow> rows;
        // Fetch appends at most a page to rows and returns true while more may follow; the empty
        // loop reads until the range is used up.
        while (cursor.Fetch(page, rows)) {
        }
        std::multiset<std::string> found;
        for (const api::TChangeLogRow& row : rows) found.insert(row.Value);
        return found;
    };
    using S = std::multiset<std::string>;
    EXPECT_EQ(values(Query("2025----", "U1", false), 1), (S{"1", "4"}));  // base units only, every modifier
    EXPECT_EQ(values(Query("2025----", "R1", true), 2), (S{"1", "2", "3"}));
    EXPECT_EQ(values(Query("2025----", "", false), 3), (S{"1", "2", "3", "4", "7", "7", "7", "7", "7"}));
    // A period with no written rows gives an empty range, not an error.
    EXPECT_EQ(values(Query("2023----", "", false), 3), S{});

    // A page holds at most its size; the rest comes with the next.
    const TChangeLogQuery query = Query("2025----", "U3", false);
    TChangeLogCursor cursor(file);
    cursor.Start(query);
    std::vector<api::TChangeLogRow> rows;
    EXPECT_TRUE(cursor.Fetch(2, rows));
    EXPECT_EQ(rows.size(), 2u);
    // Rows accumulate across fetches: the 2 already read plus the remaining 3 give 5.
    cursor.Fetch(10, rows);
    EXPECT_EQ(rows.size(), 5u);
}

}  // namespace
}  // namespace qs::audit
