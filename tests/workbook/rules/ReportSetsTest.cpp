// How the failed levels of an audit decide, when an audit result is recorded and how it is written into
// the information record's OPTION text, and the texts of the report-set questions.
#include "workbook/rules/ReportSets.h"

#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::workbook {
namespace {

TEST(AuditLevels, HardFailuresWarningsAndRowTags)
{
    struct Case {
        std::string codes;
        bool hard;
        bool warningsOnly;
        std::string tag;
    };
    // Hard means the list holds one of the codes 1..5 ("0,3", "5"). Codes are whole numbers, so
    // "10" is not hard. Only a single "0" is warnings-only, and "0,0" is neither. The row tag is
    // "0" when hard, "2" when warnings-only, and "1" otherwise.
    const std::vector<Case> cases = {
        {"", false, false, "1"},   {"0", false, true, "2"},    {"1", true, false, "0"},
        {"0,3", true, false, "0"}, {"10", false, false, "1"},  {"6,0", false, false, "1"},
        {"5", true, false, "0"},   {"0,0", false, false, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHardAuditFailure(c.codes), c.hard) << c.codes;
        EXPECT_EQ(IsWarningsOnly(c.codes), c.warningsOnly) << c.codes;
        EXPECT_EQ(RowAuditTag(c.codes), c.tag) << c.codes;
    }
}

TEST(AuditLevels, ResultsAreRecordedForTheWholeLevelRangesOnly)
{
    struct Case {
        const char* name;
        TAuditRequest request;
        bool passed;
        bool recorded;
    };
    // SetHardLevels selects levels 1..5; all adds level 0, and some selects only levels 1 and 2.
    TAuditRequest hard;
    hard.SetHardLevels();
    TAuditRequest all = hard;
    all.Levels.set(0);
    TAuditRequest some;
    some.Levels.set(1);
    some.Levels.set(2);
    TAuditRequest passing = hard;
    passing.S1 = passing.S2 = true;
    TAuditRequest withS0 = passing;
    withS0.S0 = true;
    TAuditRequest withS3 = passing;
    withS3.S3 = true;
    // A failure is recorded when at least levels 1..5 were run. A pass is recorded only with S1
    // and S2 set and neither S0 nor S3; a failure with S0 is still recorded.
    const std::vector<Case> cases = {
        {"levels 1-5, failed", hard, false, true},  {"levels 0-5, failed", all, false, true},
        {"levels 1-2, failed", some, false, false}, {"levels 1-5, passed", hard, true, false},
        {"S1 and S2, passed", passing, true, true}, {"S0 too, passed", withS0, true, false},
        {"S3 too, passed", withS3, true, false},    {"S0 too, failed", withS0, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ShouldRecordAuditResult(c.request, c.passed), c.recorded) << c.name;
}

TEST(AuditLevels, TheResultIsTheFirstCharacterOfTheOptionText)
{
    struct Case {
        std::string option;
        bool passed;
        std::string written;
    };
    // The first character becomes "1" or "0", and a blank second character becomes "0": "  A"
    // fails to "00A" and "1 " to "00". An empty text that passes becomes just "1".
    const std::vector<Case> cases = {
        {"", true, "1"}, {"  A", false, "00A"}, {"1 ", false, "00"}, {"0x", true, "1x"}, {"11", false, "01"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithAuditResult(c.option, c.passed), c.written) << c.option;
}

TEST(ReportSetTexts, QuestionsAndProgressCaptions)
{
    EXPECT_EQ(SetsProgressCaption(kCalculating, 5), "正在计算(共有5套报表)...");
    EXPECT_EQ(SetsProgressCaption(kAuditing, 12), "正在审核(共有12套报表)...");
    // The first argument is empty here, and the question quotes the unit name between double
    // quotes.
    EXPECT_EQ(DeleteOneUnitQuestion("", "甲", kAskDeleteSets), "确定要删除\"甲\"的全套报表吗？");
    EXPECT_EQ(DeleteSelectedQuestion(kDeleteRowHint, 3),
              std::string(kDeleteRowHint) + "确定要删除选择的3个报表户的全套报表吗？");
}

}  // namespace
}  // namespace qs::workbook
