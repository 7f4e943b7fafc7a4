/*
 * Tests the registration checks of the shell. It covers bureau-code classes, the tax-bureau choice
 * and its tag, the order of the required-field and audit checks, the rules for the unit kind, and
 * storing an accepted registration. The Registration fixture loads the sample task and attaches
 * two audit formulas. The scripted UI records every message shown and hands out answers queued
 * before each call. Tests compare the latest message with the expected text, and AllAnswered
 * confirms that every queued answer was used, so each warning really did ask.
 */
#include "shell/RegInfo.h"

#include "shell/AddUnit.h"

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// The cases expect a plan-city code only for 370200 and 440300, and a province code for those two
// and 370000. Codes of five or seven characters, and the remaining six-character ones, fail both
// checks.
TEST(RegInfoCodes, BureauCodes)
{
    struct Case {
        const char* code;
        bool planCity;
        bool province;
    };
    const Case cases[] = {
        {"370200", true, true},   {"440300", true, true},    {"370201", false, false},
        {"370210", false, false}, {"370000", false, true},   {"000000", false, false},
        {"37000", false, false},  {"3702000", false, false}, {"110100", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlanCityBureauCode(c.code), c.planCity) << c.code;
        EXPECT_EQ(IsProvinceBureauCode(c.code), c.province) << c.code;
    }
}

TEST(RegInfoCodes, TaxBureauChoices)
{
    // Choices 0, 1 and 3 must survive a round trip through their tag, and the unset choice has no
    // tag.
    for (int choice : {0, 1, 3}) EXPECT_EQ(TaxChoiceOfTag(TaxTagOfChoice(choice)), choice);
    EXPECT_EQ(TaxTagOfChoice(kTaxUnset), "");
    EXPECT_EQ(TaxChoiceOfTag("{00000000-0000-0000-0000-000000000000}"), kTaxUnset);
    // The choice is read from the bureau name, and a name that matches none of the patterns gives
    // nullopt rather than a default choice.
    EXPECT_EQ(TaxChoiceFromName("某市国家税务局"), 0);
    EXPECT_EQ(TaxChoiceFromName("某市地税局"), 1);
    EXPECT_EQ(TaxChoiceFromName("涉外分局"), 3);
    EXPECT_EQ(TaxChoiceFromName("某某公司"), std::nullopt);
}

// The sample task with its calculating reports, a unit-code audit "the code has six characters" and an
// upper-code audit "the upper code begins with 37".
class Registration : public ::testing::Test {
protected:
    // The scripted UI is installed first and its pointer is kept, so tests can queue answers and
    // read back messages. The unit-code audit passes only codes of six characters. The upper-code
    // audit passes only upper codes starting with "37", and its Note is shown in its failure
    // message.
    Registration()
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample/");
        task.UserCodeAudit = std::make_unique<lib::TAuditItem>();
        task.UserCodeAudit->Zz = "LEN(@Id)=6";
        task.UpCodeAudit = std::make_unique<lib::TAuditItem>();
        task.UpCodeAudit->Zz = "LEFT(@UpId,2)=\"37\"";
        task.UpCodeAudit->Note = "上级应为本省";
    }
    App app;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(Registration, CodeChecksInTheirOrder)
{
    struct Case {
        const char* code;
        const char* upId;
        const char* name;
        bool passes;
        const char* message;
    };
    // Each case leaves exactly one required field blank or set to blanks. The order is visible in
    // the first case: the unit code and name are valid but the upper code is a blank, so the
    // upper-code message comes first. "--" counts as a filled upper code.
    const Case cases[] = {
        {"370101", " ", "甲", false, "上级代码必须填写！"},
        {"  ", "--", "甲", false, "单位代码必须填写！"},
        {"370101", "--", "", false, "单位名称必须填写！"},
        {"370101", "--", "甲", true, ""},  // "--" skips the upper-code audit
        {"370101", "370000", "甲", true, ""},
    };
    for (const Case& c : cases) {
        // The count is taken before each call. A passing case that shows nothing then compares an
        // empty string instead of the previous case's last message.
        const std::size_t before = scripted->Messages().size();
        EXPECT_EQ(CheckRegisterCodes(task, c.code, c.upId, c.name), c.passes) << c.code << "/" << c.upId;
        const std::vector<std::string> messages = scripted->Messages();
        EXPECT_EQ(messages.size() > before ? messages.back() : std::string(), c.message);
    }
}

TEST_F(Registration, FailedAuditsRefuseOrAskWhenOnlyAWarning)
{
    // "3701" has four characters, so LEN(@Id)=6 fails. Without WarnOnly the check refuses with no
    // question to answer.
    EXPECT_FALSE(CheckRegisterCodes(task, "3701", "--", "甲"));  // refused outright
    EXPECT_NE(scripted->Messages().back().find("未通过审核"), std::string::npos);

    task.UserCodeAudit->WarnOnly = true;  // a warning only: the user may insist
    // The answer is queued before the call. No keeps the refusal, and the Yes queued below lets
    // the same code pass.
    scripted->AnswerMessage(qs::ui::Answer::No);
    EXPECT_FALSE(CheckRegisterCodes(task, "3701", "--", "甲"));
    EXPECT_EQ(scripted->History().back().caption, "单位代码审核");
    EXPECT_NE(scripted->Messages().back().find("(审核公式：LEN(@Id)=6),"), std::string::npos);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(CheckRegisterCodes(task, "3701", "--", "甲"));

    scripted->AnswerMessage(qs::ui::Answer::No);
    // The unit code "370101" passes its audit, but "110000" does not start with "37". The question
    // therefore carries the audit's Note instead of its formula.
    EXPECT_FALSE(CheckRegisterCodes(task, "370101", "110000", "甲"));
    EXPECT_EQ(scripted->History().back().caption, "上级代码审核");
    EXPECT_EQ(scripted->Messages().back(),
              "上级代码未通过审核！(审核信息：上级应为本省)，\r\n您想用该上级代码强行注册吗？");
    EXPECT_TRUE(scripted->AllAnswered());
}

// The warning-only switch as the task file keeps it: the registration and a new unit ask instead of refusing.
TEST_F(Registration, TheWarningOnlyFlagOfASavedTaskLetsTheUserInsist)
{
    // The chained assignment sets both flags. The task is saved and then read back into a fresh
    // TTask, so the flags must survive the task file.
    task.UserCodeAudit->WarnOnly = task.UpCodeAudit->WarnOnly = true;
    task.SaveToFile(task.FileName);
    api::TTask saved;
    saved.LoadFromFolder(dir.Str() + "sample/", true);
    saved.OpenReportTables(saved.Reports);
    saved.UseridFormat.clear();
    ASSERT_EQ(saved.UserCodeAudit->Zz, "LEN(@Id)=6");

    scripted->AnswerMessage(qs::ui::Answer::Yes);
    // Answering Yes lets the four-character code through, because the reloaded unit-code audit is
    // only a warning.
    EXPECT_TRUE(CheckRegisterCodes(saved, "3701", "--", "甲"));
    EXPECT_EQ(scripted->History().back().caption, "单位代码审核");
    EXPECT_EQ(scripted->Messages().back(),
              "单位代码未通过审核！\r\n(审核公式：LEN(@Id)=6),\r\n您想强行将该代码作为报表户代码吗？");

    scripted->AnswerMessage(qs::ui::Answer::Yes);
    TNewUnit unit;
    // CheckNewUnit applies the same saved warning-only audit to a new unit "3701". It asks, and
    // Yes accepts it.
    EXPECT_TRUE(CheckNewUnit(saved, {"3701"}, false, true, unit));
    EXPECT_EQ(scripted->Messages().back(), "\r\n是否仍然要新增此户?");
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(Registration, KindRules)
{
    // A summary unit with a county code becomes a base unit after the confirmation; Cancel stays.
    TRegEntry entry;
    entry.Code = "370102";
    entry.Name = "甲";
    entry.Kind = kKindSummary;
    scripted->AnswerMessage(qs::ui::Answer::Cancel);
    EXPECT_FALSE(CheckRegisterKind(task, entry, false));
    EXPECT_EQ(entry.Kind, kKindBase);
    EXPECT_EQ(scripted->Messages().back(), "你输入的是县区局代码，系统自动把你注册为基层单位！");

    // The sample's information table holds several units: a summary registration cannot become a base
    // unit, and the kind goes back to summary.
    task.RegInfo->RegisterType = 0;
    entry.Kind = kKindBase;
    EXPECT_TRUE(HasOtherUnitRecords(task, sample.Units[0].UserId));
    EXPECT_FALSE(CheckRegisterKind(task, entry, false));
    EXPECT_EQ(entry.Kind, kKindSummary);
    EXPECT_EQ(scripted->Messages().back(),
              "基层单位只能含本单位代码，目前数据库中含其他单位代码，不能以基层单位注册！");

    // A summary code ending in "00" passes without looking at the records.
    entry.Code = "370100";
    EXPECT_TRUE(CheckRegisterKind(task, entry, false));
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(Registration, SdBureausNeedTheirNameAndTaxType)
{
    // With this task tag, the kind list holds two items. A province summary code must have a name
    // with the required words, and then a tax choice other than unset. The cases add these one at
    // a time until the check passes with choice 0.
    task.TaskTag = "SD2026";
    EXPECT_EQ(KindItems(task), (std::vector<std::string>{"税务局", "纳税人"}));
    TRegEntry entry;
    entry.Code = "370000";
    entry.Name = "某省税务局";
    entry.Kind = kKindSummary;
    entry.TaxChoice = kTaxUnset;
    EXPECT_FALSE(CheckRegisterKind(task, entry, true));
    EXPECT_EQ(scripted->Messages().back(), "省局注册单位名称必须包含\"国\"或者\"地\",\"涉外\"字样!");
    entry.Name = "某省国家税务局";
    EXPECT_FALSE(CheckRegisterKind(task, entry, true));
    EXPECT_EQ(scripted->Messages().back(), "必须正确选择税务局类型,否则报表数据将不能得到正确处理!");
    entry.TaxChoice = 0;
    EXPECT_TRUE(CheckRegisterKind(task, entry, true));
}

TEST_F(Registration, AcceptingStoresTheRegistrationAndReadsBack)
{
    // The entry starts from the stored registration. The code is given with blanks around it and
    // the upper id is empty, to test how both are stored.
    TRegEntry entry = LoadRegEntry(task);
    entry.Code = " 370188 ";
    entry.UpId = "";
    entry.Name = "新单位";
    entry.Kind = kKindBase;
    entry.PasswordNeeded = true;
    entry.AdminId = "boss";
    entry.AdminPassword = "pw9";
    // The Guid is cleared first so that the reload below can show that accepting creates a new
    // one.
    task.RegInfo->Guid.clear();
    AcceptRegistration(task, entry, "pc-one");
    AcceptRegistration(task, entry, "pc-one");  // a computer is listed once
    EXPECT_EQ(task.LoginUser.UserId, "boss");

    // The registration is read back from the folder into a new task, so every value checked here
    // comes from the stored file. The code is stored trimmed, the empty upper id becomes "--", and
    // a base kind becomes RegisterType 1. "pc-one" appears once although it was accepted twice.
    api::TTask again;
    again.LoadFromFolder(dir.Str() + "sample/", true);
    const api::TRegisterInfo& reg = *again.RegInfo;
    EXPECT_EQ(reg.UserId, "370188");
    EXPECT_EQ(reg.UpId, "--");
    EXPECT_EQ(reg.UserName, "新单位");
    EXPECT_EQ(reg.RegisterType, 1);
    EXPECT_EQ(reg.UserList, std::vector<std::string>{"pc-one"});
    EXPECT_FALSE(reg.Guid.empty());
    EXPECT_TRUE(again.IsLoginRequired());
    EXPECT_EQ(again.GetAdminUserId(), "boss");
    EXPECT_EQ(again.GetAdminPassword(), "pw9");
}

}  // namespace
}  // namespace qs::shell
