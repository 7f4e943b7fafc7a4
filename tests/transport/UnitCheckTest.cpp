// The check before all units of a summary installation are uploaded, on the sample task: the period's
// units against the unit list.
#include "transport/UnitCheck.h"

#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "transport/Texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qs::transport {
namespace {

// The sample task is checked in its second period. RegisterType 0 together with the option
// switched on is the only combination that checks, as OnlyASummaryInstallationWithTheOptionChecks
// shows.
class UnitCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = qs::test::LoadSampleTask(task, dir.Str() + "sample");
        task.CurrentBbq = sample.Periods[1];
        task.RegInfo->RegisterType = 0;
        task.Option->IsSubmitAllInBbhList = true;
    }
    xbase::Table& Xxb() { return *task.XxbTable(); }
    // Marks the period's record of a sample unit deleted.
    void DeleteRecordOf(std::size_t unit)
    {
        const sample::TSampleUnit& u = sample.Units[unit];
        // The record is found by period, user id and Btype. The ASSERTs stop the test if it is
        // missing or if the delete or flush returns non-zero.
        ASSERT_TRUE(api::SeekRecordKey(Xxb(), task.CurrentBbq, u.UserId, u.Btype));
        ASSERT_EQ(Xxb().Delete(), 0);
        ASSERT_EQ(Xxb().Flush(), 0);
    }

    App app;
    qs::test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

// The check must pass and leave the table where it found it: still in record order and on record
// 3.
TEST_F(UnitCheckTest, APeriodHoldingEveryListedUnitPassesAndTheTableStaysWhereItWas)
{
    xbase::TableIndex* index = xbase::TableIndex::Of(Xxb());
    ASSERT_NE(index, nullptr);
    // Record order is selected so that record 3 is a known position to compare after the check.
    index->Select(nullptr);  // record order
    ASSERT_GE(api::DbfGoRecord(Xxb(), 3), 0);
    EXPECT_NO_THROW(CheckUnitsBeforeUpload(task));
    EXPECT_EQ(Xxb().RecNo(), 3);
    EXPECT_EQ(index->Selected(), nullptr);
}

TEST_F(UnitCheckTest, AMissingUnitIsRefusedAndNamedWhenTheCountsAgree)
{
    // With one record gone the counts differ, and the message is the bare disagreement text.
    DeleteRecordOf(2);
    EXPECT_EQ(qs::test::MessageOf([&] { CheckUnitsBeforeUpload(task); }), texts::kUnitsDisagree);

    // A unit the list does not know in its place: the counts agree, the missing unit is named.
    ASSERT_GE(api::AppendKeyRecord(&Xxb(), task.CurrentBbq, "990001", "0", "外来单位", ""), 1);
    // Once an unknown unit fills the count, the message adds the missing unit's id and name.
    const sample::TSampleUnit& missing = sample.Units[2];
    EXPECT_EQ(qs::test::MessageOf([&] { CheckUnitsBeforeUpload(task); }),
              std::string(texts::kUnitsDisagree) + "\r\n请确认\"" + missing.UserId + "(" + missing.UserName +
                  ")\"是否没有录入完整或者没有上报？");
}

TEST_F(UnitCheckTest, OnlyASummaryInstallationWithTheOptionChecks)
{
    DeleteRecordOf(1);
    struct Case {
        std::uint8_t registerType;
        bool option;
        bool refused;
    };
    // Register type 1 with the option, and type 0 without it, both pass despite the deleted
    // record. Only type 0 with the option is refused.
    for (const Case c : {Case{1, true, false}, Case{0, false, false}, Case{0, true, true}}) {
        task.RegInfo->RegisterType = c.registerType;
        task.Option->IsSubmitAllInBbhList = c.option;
        EXPECT_EQ(qs::test::MessageOf([&] { CheckUnitsBeforeUpload(task); }) != "(no error)", c.refused)
            << int{c.registerType} << c.option;
    }
}

}  // namespace
}  // namespace qs::transport
