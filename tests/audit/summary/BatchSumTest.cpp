/*
 * Drives BatchSum over chosen periods of a task in which S sums A and B. A recording progress
 * window takes the place of the two-bar UI. Each test checks the incomes that IncomeOf finds for
 * January and March, that CurrentBbq returns to kPeriod, that the window receives Finish last and
 * that BatchWaitMode is cleared afterwards. The first test pins the exact sequence of captions and
 * steps. The other two raise EAbort from an outer or an inner step and check which periods keep
 * their sums.
 */
#include "audit/summary/BatchSum.h"

#include "platform/base/Error.h"
#include "share/api/task/RegisterInfo.h"
#include "tests/audit/summary/ListSummaryFixture.h"

#include <gtest/gtest.h>

namespace qs::audit {
namespace {

// The two-bar window as the batch drives it; the outer step numbered abortAt raises the silent abort.
class TRecordingProgress : public IBatchSumProgress {
public:
    void Start(const std::string& caption, int outerMax) override
    {
        Log.push_back("start " + caption + " " + std::to_string(outerMax));
    }
    void SetText(const std::string& text, bool outer) override
    {
        Log.push_back(std::string(outer ? "outer " : "inner ") + text);
    }
    void StepOuter() override
    {
        Log.push_back("step");
        // The counter is pre-incremented, so abortAt = 1 throws at the first outer step. The
        // default 0 never matches and lets the batch run to its end.
        if (++steps == abortAt) throw EAbort();
    }
    void StepInner() override
    {
        // Inner steps come from the unit summaries of each period, and this expectation requires
        // the batch to have installed this object as the wait mode while they run.
        EXPECT_EQ(BatchWaitMode(), this) << "an inner step outside the batch wait mode";
        // Counted across all periods in the same way as abortAt: two units per summed period make
        // 1 and 2 January's units and 3 March's first.
        if (++innerSteps == abortInnerAt) throw EAbort();
    }
    // Recorded even when a step throws, which is why the abort tests expect "finish" as the last
    // log entry; noexcept keeps it from throwing during that unwinding.
    void Finish() noexcept override { Log.push_back("finish"); }

    std::vector<std::string> Log;
    int steps = 0;
    int abortAt = 0;
    int innerSteps = 0;
    int abortInnerAt = 0;
};

// The registered unit S over A and B with B1 incomes in January and March; February has no records.
class BatchSumTest : public test::ListSummaryFixture {
protected:
    BatchSumTest()
    {
        task.RegInfo->UserId = "S";
        task.FindReport("B1")->IsAutoSum = 1;
        task.BbqList = {"2026-01-", "2026-02-", "2026-03-"};
        for (const char* bbq : {"2026-01-", "2026-03-"}) {
            Record(bbq, "S", "9", "--", "");
            Record(bbq, "A", "0", "S", "10");
            Record(bbq, "B", "0", "S", "5");
        }
        // kPeriod is not in BbqList, so the tests can tell that BatchSum puts the task's period
        // back.
        task.CurrentBbq = kPeriod;
    }
    void Record(const std::string& bbq, const std::string& userid, const std::string& btype,
                const std::string& upid, const std::string& income)
    {
        // The information record comes first, then the B1 row under the same key. A failed ASSERT
        // here returns only from Record, not from the constructor.
        api::AppendKeyRecord(task.XxbTable(), bbq, userid, btype, "unit " + userid, upid);
        ASSERT_EQ(task.XxbTable()->Flush(), 0);
        xbase::Table& b1 = *task.FindReport("B1")->MainTable->Table();
        // AppendKeyRecord's result is the record number, so the income below lands on the new row.
        api::DbfGoRecord(b1, api::AppendKeyRecord(&b1, bbq, userid, btype, "", ""));
        api::DbfSetFieldText(b1, IncomeField(), income);
        ASSERT_EQ(b1.Flush(), 0);
    }
    std::string IncomeField() { return task.FindReport("B1")->DataCells[0]->GetDbFieldName(); }
    std::string IncomeOf(const std::string& bbq)
    {
        xbase::Table& b1 = *task.FindReport("B1")->MainTable->Table();
        // "none" marks a missing summary record. "" is S's own record with the empty income that
        // Record wrote, meaning that period was not summed.
        return api::SeekRecordKey(b1, bbq, "S", "9") ? api::DbfGetFieldText(b1, IncomeField()) : "none";
    }
};

TEST_F(BatchSumTest, EveryChosenPeriodIsSteppedAndOnlyPeriodsWithRecordsAreSummed)
{
    TRecordingProgress progress;
    // Three periods give the outer maximum of 4 in the expected log. February has no records, so
    // it gets an outer step but no inner caption.
    BatchSum(task, {"2026-01-", "2026-02-", "2026-03-"}, progress);
    EXPECT_EQ(IncomeOf("2026-01-"), "15");
    EXPECT_EQ(IncomeOf("2026-03-"), "15");
    EXPECT_EQ(task.CurrentBbq, kPeriod);
    const std::vector<std::string> expected = {"start 正在汇总... 4",
                                               "outer 正在汇总...",
                                               "inner 正在汇总...",
                                               "inner " + task.BbqToCaption("2026-01-"),
                                               "step",
                                               "step",
                                               "inner " + task.BbqToCaption("2026-03-"),
                                               "step",
                                               "finish"};
    EXPECT_EQ(progress.Log, expected);
    EXPECT_EQ(progress.innerSteps, 4) << "the summaries count the two units of each period on the inner bar";
    EXPECT_EQ(BatchWaitMode(), nullptr);
}

TEST_F(BatchSumTest, AnAbortKeepsThePeriodsSummedAndRestoresThePeriodAndTheWindow)
{
    TRecordingProgress progress;
    // The outer step after January's summary throws, so March is never summed and keeps its empty
    // income.
    progress.abortAt = 1;
    EXPECT_THROW(BatchSum(task, {"2026-01-", "2026-03-"}, progress), EAbort);
    EXPECT_EQ(IncomeOf("2026-01-"), "15");
    EXPECT_EQ(IncomeOf("2026-03-"), "");
    EXPECT_EQ(task.CurrentBbq, kPeriod);
    EXPECT_EQ(progress.Log.back(), "finish");
    EXPECT_EQ(BatchWaitMode(), nullptr);
}

TEST_F(BatchSumTest, AnAbortWithinAPeriodsSummaryEndsTheBatchAndTheMode)
{
    TRecordingProgress progress;
    progress.abortInnerAt = 3;  // the first unit of March
    EXPECT_THROW(BatchSum(task, {"2026-01-", "2026-02-", "2026-03-"}, progress), EAbort);
    EXPECT_EQ(IncomeOf("2026-01-"), "15");
    EXPECT_EQ(IncomeOf("2026-03-"), "") << "March's summary unit is written only after all its units";
    EXPECT_EQ(task.CurrentBbq, kPeriod);
    EXPECT_EQ(BatchWaitMode(), nullptr);
    EXPECT_EQ(progress.Log.back(), "finish");
}

}  // namespace
}  // namespace qs::audit
