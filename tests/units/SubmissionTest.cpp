// The submission view's marks over the showcase task's information table, in a period of its own.
#include "units/Submission.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::units {
namespace {

// Period 202501-- gets summary S1, with upper code P, and base units B1 and B2 under it, so S1 has
// two lower units there.
TEST(SubmissionMarks, SummaryAndBaseUnits)
{
    test::TempDir dir;
    App app;
    test::InstallScriptedUi();
    sample::MakeShowcaseTask(dir.Str() + "showcase");
    api::TTask task;
    task.LoadFromFolder(dir.Str() + "showcase", true);
    api::TReport& xxb = *task.GetXxbReport();
    xxb.OpenDataTable();
    xbase::Table* info = xxb.MainTable->Table();
    const std::string period = "202501--";
    api::AppendKeyRecord(info, period, "S1", "9", "s", "P");
    api::AppendKeyRecord(info, period, "B1", "0", "b1", "S1");
    api::AppendKeyRecord(info, period, "B2", "0", "b2", "S1");
    ASSERT_EQ(info->Flush(), 0);
    struct Case {
        const char* code;
        bool summary;
        int expected;
        const char* suffix;
        std::uint32_t colour;
        int image;
    };
    // Each summary case's suffix reads "[expected:found]" with two found. Expected 3 over 2 gives
    // fuchsia and image 18. Equal counts give no colour and image 9. Expected 0 shows "?". The
    // absent S9 finds 0 and is silver. An existing base unit shows "[√]" with image 13, and an
    // absent one gets an empty suffix, silver and image 15.
    const Case cases[] = {
        {"S1", true, 3, " [3:2]", kFuchsia, 18}, {"S1", true, 2, " [2:2]", 0, 9},
        {"S1", true, 0, " [?:2]", 0, 9},         {"S9", true, 3, " [3:0]", kSilver, 17},
        {"B1", false, 0, "[√]", 0, 13},          {"B9", false, 0, "", kSilver, 15},
    };
    for (const Case& c : cases) {
        const TSubmissionMark mark = SubmissionMark(info, period, c.code, c.summary, c.expected);
        EXPECT_EQ(mark.Suffix, c.suffix) << c.code << " " << c.expected;
        EXPECT_EQ(mark.Colour, c.colour) << c.code << " " << c.expected;
        EXPECT_EQ(mark.Image, c.image) << c.code << " " << c.expected;
    }
    // Another period has nothing.
    EXPECT_EQ(SubmissionMark(info, "202502--", "S1", true, 3).Suffix, " [3:0]");
}

}  // namespace
}  // namespace qs::units
