// Moving base units under another upper code over the sample task: the typed code's checks, the period
// range in either order, and which records are written (base units only, skipped where a period lacks them).
#include <gtest/gtest.h>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "units/BatchUpId.h"
#include "units/Texts.h"

namespace qs::units {
namespace {

// Each case is the typed text, the code ReadUpId leaves in upid and the refusal it returns (empty
// when accepted): only the part before a comma is the code, so ",名称" leaves an empty code, and a
// refused code such as "12A4" is still handed back.
TEST(BatchUpIdText, UpperCodeIsAWholeNumberOfUpToEighteenDigits)
{
    struct TCase {
        std::string text, upid, refusal;
    };
    const std::vector<TCase> cases = {
        {"320100,南京汇总单位", "320100", ""},
        {"9999999999", "9999999999", ""},  // beyond 32 bits, still a code
        {"123456789012345678", "123456789012345678", ""},
        {"-12", "-12", ""},
        {"1234567890123456789", "1234567890123456789", texts::kUpIdNotNumeric},
        {"12A4", "12A4", texts::kUpIdNotNumeric},
        {"+", "+", texts::kUpIdNotNumeric},
        {"", "", texts::kUpIdEmpty},
        {",名称", "", texts::kUpIdEmpty},
    };
    for (const TCase& c : cases) {
        std::string upid;
        EXPECT_EQ(ReadUpId(c.text, upid), c.refusal) << c.text;
        EXPECT_EQ(upid, c.upid) << c.text;
    }
}

// Runs over the sample task, whose XXB table is cut down in the constructor so that one base unit
// lacks a record in a period, which BatchSetUpId must skip rather than create.
class BatchUpIdTest : public ::testing::Test {
protected:
    BatchUpIdTest()
    {
        qs::test::InstallScriptedUi();
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        qs::test::PutSampleTaskOn(task, sample, 1, 1);
        // Unit 3 has no record in the first period.
        api::DeleteRecordsOfKey(Xxb(), sample.Periods[0], sample.Units[3].UserId, "0", nullptr);
        // A failed flush would leave the deleted record on disk, and the "(none)" expectations
        // below would no longer hold.
        EXPECT_EQ(Xxb().Flush(), 0);
    }
    xbase::Table& Xxb() { return *task.FindReport("XXB")->CurrentTable->Table(); }
    // Reads the upper code a unit has in a period, trimmed, or "(none)" when the XXB table has no
    // record for that period, code and type; the TTablePosition holds the table's position across
    // the seek.
    std::string UpidOf(std::size_t period, std::size_t unit)
    {
        api::TTablePosition keep(Xxb());
        const auto& u = sample.Units[unit];
        return api::SeekRecordKey(Xxb(), sample.Periods[period], u.UserId, u.Btype)
                   ? lib::Trim(api::RecGetUpid(Xxb()))
                   : "(none)";
    }
    // Record number of a unit's XXB record in a period, or -1 without one; the loop below tests
    // for a positive number to skip the missing record.
    std::int64_t RecNoOf(std::size_t period, std::size_t unit)
    {
        api::TTablePosition keep(Xxb());
        const auto& u = sample.Units[unit];
        return api::SeekRecordKey(Xxb(), sample.Periods[period], u.UserId, u.Btype) ? Xxb().RecNo() : -1;
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
};

// PeriodsBetween gives the same list whichever bound comes first, and nothing when a bound is not
// one of the task's periods.
TEST_F(BatchUpIdTest, SummaryItemsAndPeriodRange)
{
    EXPECT_EQ(SummaryUnitItems(task),
              std::vector<std::string>{sample.Units[0].UserId + "," + sample.Units[0].UserName});
    const std::vector<std::string> both = {sample.Periods[0], sample.Periods[1]};
    EXPECT_EQ(PeriodsBetween(task, sample.Periods[1], sample.Periods[0]), both);
    EXPECT_EQ(PeriodsBetween(task, sample.Periods[0], sample.Periods[1]), both);
    EXPECT_EQ(PeriodsBetween(task, sample.Periods[1], sample.Periods[1]),
              std::vector<std::string>{sample.Periods[1]});
    EXPECT_TRUE(PeriodsBetween(task, "1999----", sample.Periods[1]).empty());
}

// Worked count for the last case: units 1, 2 and 3 in period 1 give three writes, units 1 and 2 in
// period 0 give two more, and unit 3 has no record there, so 5.
TEST_F(BatchUpIdTest, MovesBaseUnitsWhereTheyHaveRecords)
{
    struct TCase {
        bool selectedOnly, currentOnly;
        std::vector<std::size_t> selected;  // units selected in the current period
        int written;
        // The upper code expected afterwards of units 1 and 3 in periods 0 and 1.
        std::string u1p0, u1p1, u3p0, u3p1;
    };
    const std::string up = sample.Units[0].UserId;
    const std::vector<TCase> cases = {
        {true, true, {1}, 1, up, "NEW", "(none)", up},
        {true, false, {0, 3}, 1, up, up, "(none)", "NEW"},  // the summary unit is left alone
        {false, false, {}, 5, "NEW", "NEW", "(none)", "NEW"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(i);
        // Each case starts from the sample's upper codes.
        for (std::size_t p = 0; p < 2; ++p)
            for (std::size_t u = 1; u < 4; ++u)
                if (RecNoOf(p, u) > 0) {
                    // Resets units 1 to 3 to the summary unit's code in both periods, so each case
                    // starts from the same codes whatever the case before it wrote.
                    api::DbfGoRecord(Xxb(), RecNoOf(p, u));
                    api::RecSetUpid(Xxb(), up);
                    ASSERT_EQ(Xxb().Flush(), 0);
                }
        std::vector<std::int64_t> recNos;
        for (std::size_t u : c.selected) recNos.push_back(RecNoOf(1, u));
        // The range is given newest period first; the run must still cover both periods.
        TBatchSetUpIdInfo info{"NEW", c.selectedOnly, c.currentOnly, sample.Periods[1], sample.Periods[0]};
        EXPECT_EQ(BatchSetUpId(task, info, recNos, nullptr), c.written);
        EXPECT_EQ(UpidOf(0, 1), c.u1p0);
        EXPECT_EQ(UpidOf(1, 1), c.u1p1);
        EXPECT_EQ(UpidOf(0, 3), c.u3p0);
        EXPECT_EQ(UpidOf(1, 3), c.u3p1);
        // Unit 0 is the summary unit: a trimmed empty upper code shows no case wrote to it, not
        // even the second, which selected it.
        EXPECT_EQ(UpidOf(1, 0), "") << "the summary unit keeps its upper code";
    }
}

}  // namespace
}  // namespace qs::units
