/*
 * Tests how TTask turns its Options text into fields and back. ApplyOptions parses the key=value
 * pairs into the task and its TTaskOption, and BuildOptions writes them out again. The tests cover
 * the values empty text gives, a full round trip that keeps unknown pairs, and the parsing rules
 * for booleans, numbers and enumeration names. They also cover the scrambled administrator account
 * in "pinfo" and the tax type derived from the registered unit. The last two tests need an App and
 * a scripted UI because TTask::Open can show messages while loading.
 */
#include "share/api/task/Task.h"

#include "lib/AuditItem.h"
#include "lib/BlockCipher.h"
#include "lib/ShortOption.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// Assigns the text first and then calls ApplyOptions, which reads whatever Options holds at that
// moment; the caller owns the returned task.
std::unique_ptr<TTask> TaskWithOptions(const std::string& text)
{
    auto task = std::make_unique<TTask>();
    task->Options = text;
    task->ApplyOptions();
    return task;
}

// Builds a pinfo value: the id, login flag ("t" or "f") and password joined by \x02 between fixed
// leading and trailing markers, then scrambled by lib::DesEncryptHex; the account tests vary only
// those three fields.
std::string Pinfo(const std::string& id, const std::string& flag, const std::string& password)
{
    return lib::DesEncryptHex("MARKER00\x02" + id + "\x02" + flag + "\x02" + password + "\x02TRAILER00000");
}

TEST(TaskOptions, EmptyTextGivesTheDefaults)
{
    // created holds the constructor defaults; some fields are compared with it, while others
    // differ after ApplyOptions on empty text, e.g. BalanceDegree becomes 0 though a new
    // TTaskOption has 2, and checkusername turns false.
    const TTaskOption created;
    auto task = TaskWithOptions("");
    const TTaskOption& o = *task->Option;
    EXPECT_TRUE(task->NeedBalanceInBalance);
    EXPECT_TRUE(o.PlanarHjAsXiaoJi);
    EXPECT_TRUE(o.DeleteHzWhenSubmit);
    EXPECT_TRUE(task->UseColorPlanColor);
    EXPECT_EQ(o.CheckXxbEmpty, created.CheckXxbEmpty);
    EXPECT_EQ(o.IsShowAuditExpInDetail, created.IsShowAuditExpInDetail);
    EXPECT_EQ(o.IsShowAuditExpInList, created.IsShowAuditExpInList);
    EXPECT_EQ(o.DefaultType, created.DefaultType);
    EXPECT_EQ(o.DefaultLen, created.DefaultLen);
    EXPECT_EQ(o.defaultDec, created.defaultDec);
    EXPECT_EQ(o.BalanceDegree, 0);
    EXPECT_EQ(o.UpLoadOption, 1);
    EXPECT_EQ(task->DbVersion, 1);
    EXPECT_FALSE(o.checkusername);
    EXPECT_FALSE(o.CopyBBHFromPriorBBQ);
    EXPECT_FALSE(task->InProtect);
    EXPECT_FALSE(task->ForbidenCalc);
    EXPECT_FALSE(task->DynamicPageNumber);
    EXPECT_FALSE(task->SubmitCheckHzUserAudit);
    EXPECT_EQ(task->TaskTag, "");
    EXPECT_EQ(task->CheckUserCodeNote, "");
    EXPECT_EQ(task->TaxTypeTag, "");
    // Without a pinfo pair there is no administrator account: login is not required and the id is
    // empty.
    EXPECT_FALSE(task->IsLoginRequired());
    EXPECT_EQ(task->GetAdminUserId(), "");
}

TEST(TaskOptions, EveryKeyRoundTripsAndUnknownPairsStay)
{
    // Two unknown pairs, one with a quoted value holding ';', must come through BuildOptions
    // untouched.
    auto a = TaskWithOptions("designer.note=\"keep; me\";zzz=1");
    TTaskOption& o = *a->Option;
    // Each assignment below sets a value different from what empty text gives, so a key
    // BuildOptions failed to write would read back as its default and fail the matching check.
    a->Adjuststr = "万元";
    a->NeedBalanceInBalance = false;
    a->BalanceRootInitialized = true;
    a->InProtect = true;
    a->ForbidenCalc = true;
    a->AutoSaveInterval = 15;
    o.BalanceDegree = 1;
    o.CopyBBHFromPriorBBQ = true;
    o.PlanarHjAsXiaoJi = false;
    a->SetAdminUserId("admin");
    a->SetLoginRequired(true);
    // A password holding ';', '=' and quotes must not split the pair list when written.
    a->SetAdminPassword("p;w=\"x\"");
    o.checkusername = true;
    o.IgnoreInvisibleRptData = true;
    o.DeleteHzWhenSubmit = false;
    a->CheckUserCodeNote = "代码错;误";
    a->CheckUpCodeNote = "上级";
    a->DynamicPageNumber = true;
    a->MarginDistributeMethod = 1;
    o.DefaultType = 'C';
    o.DefaultLen = 20;
    o.defaultDec = 4;
    a->IsInPrintColorState = true;
    a->UseColorPlanColor = false;
    a->SubmitCheckHzUserAudit = true;
    a->TaskTag = "SDTAX";
    o.NeedAuditNote = true;
    o.ignoreAuditNoteExp = true;
    a->AuditTagPre = "SH";
    a->AddProps->WriteString("k1", "v1");
    a->AuditDetailRpt = "DETAIL";
    o.uploadCheckInfoAudit = true;
    a->AllowInputSubNodeData = true;
    a->AllowUpdateUpid = true;
    o.UpLoadOption = 4;
    a->DbVersion = 3;
    o.hzUserTitle = "汇总户";
    o.baseUserTitle = "基层户";
    o.promtDataChanged = true;
    o.CheckXxbEmpty = false;
    o.IsSubmitAllInBbhList = true;
    o.IsShowAuditExpInDetail = false;
    o.IsShowAuditExpInList = true;
    a->SelectSumtitle = "a=1;b=2";
    // This tag is checked only through GetTaxType after reading back, where it gives 2; the raw
    // text must not appear in Options.
    a->TaxTypeTag = "{E570D484-67C7-440B-9A76-48E150F6C74E}";
    a->PerfectBBQ = "2024";
    a->OptimizeAnalyseOpen = true;
    // Only the Zz part of CloseAudit is set; the check after reading expects Hz to stay empty.
    a->CloseAudit->Zz = "A1>0";
    a->BuildOptions();
    const std::string text = a->Options;
    EXPECT_NE(text.find("designer.note=\"keep; me\""), std::string::npos);
    EXPECT_NE(text.find("zzz=1"), std::string::npos);
    EXPECT_EQ(text.find("{E570D484"), std::string::npos);  // the tag is stored scrambled

    // A fresh task parses the built text, and every field set above must come back.
    auto b = TaskWithOptions(text);
    const TTaskOption& p = *b->Option;
    EXPECT_EQ(b->Adjuststr, "万元");
    EXPECT_FALSE(b->NeedBalanceInBalance);
    EXPECT_TRUE(b->BalanceRootInitialized);
    EXPECT_TRUE(b->InProtect);
    EXPECT_TRUE(b->ForbidenCalc);
    EXPECT_EQ(b->AutoSaveInterval, 15);
    EXPECT_EQ(p.BalanceDegree, 1);
    EXPECT_TRUE(p.CopyBBHFromPriorBBQ);
    EXPECT_FALSE(p.PlanarHjAsXiaoJi);
    EXPECT_TRUE(b->IsLoginRequired());
    EXPECT_EQ(b->GetAdminUserId(), "admin");
    EXPECT_EQ(b->GetAdminPassword(), "p;w=\"x\"");
    EXPECT_TRUE(p.checkusername);
    EXPECT_TRUE(p.IgnoreInvisibleRptData);
    EXPECT_FALSE(p.DeleteHzWhenSubmit);
    EXPECT_EQ(b->CheckUserCodeNote, "代码错;误");
    // Reading CheckUserCodeNote also fills UserCodeAudit->Note, and CheckUpCodeNote fills
    // UpCodeAudit->Note.
    EXPECT_EQ(b->UserCodeAudit->Note, "代码错;误");
    EXPECT_EQ(b->UpCodeAudit->Note, "上级");
    EXPECT_TRUE(b->DynamicPageNumber);
    EXPECT_EQ(b->MarginDistributeMethod, 1);
    EXPECT_EQ(p.DefaultType, 'C');
    EXPECT_EQ(p.DefaultLen, 20);
    EXPECT_EQ(p.defaultDec, 4);
    EXPECT_TRUE(b->IsInPrintColorState);
    EXPECT_FALSE(b->UseColorPlanColor);
    EXPECT_TRUE(b->SubmitCheckHzUserAudit);
    EXPECT_EQ(b->TaskTag, "SDTAX");
    EXPECT_TRUE(p.NeedAuditNote);
    EXPECT_TRUE(p.ignoreAuditNoteExp);
    EXPECT_EQ(b->AuditTagPre, "SH");
    EXPECT_EQ(b->AddProps->ReadString("k1", ""), "v1");
    EXPECT_EQ(b->AuditDetailRpt, "DETAIL");
    EXPECT_TRUE(p.uploadCheckInfoAudit);
    EXPECT_TRUE(b->AllowInputSubNodeData);
    EXPECT_TRUE(b->AllowUpdateUpid);
    EXPECT_EQ(p.UpLoadOption, 4);
    EXPECT_EQ(b->DbVersion, 3);
    EXPECT_EQ(p.hzUserTitle, "汇总户");
    EXPECT_EQ(p.baseUserTitle, "基层户");
    EXPECT_TRUE(p.promtDataChanged);
    EXPECT_FALSE(p.CheckXxbEmpty);
    EXPECT_TRUE(p.IsSubmitAllInBbhList);
    EXPECT_FALSE(p.IsShowAuditExpInDetail);
    EXPECT_TRUE(p.IsShowAuditExpInList);
    EXPECT_EQ(b->SelectSumtitle, "a=1;b=2");
    EXPECT_EQ(b->GetTaxType(), 2);
    EXPECT_EQ(b->PerfectBBQ, "2024");
    EXPECT_TRUE(b->OptimizeAnalyseOpen);
    EXPECT_EQ(b->CloseAudit->Zz, "A1>0");
    EXPECT_EQ(b->CloseAudit->Hz, "");

    // Building again from what was read gives the same pairs.
    b->BuildOptions();
    EXPECT_EQ(lib::GetOpt(b->Options, "zzz"), "1");
    // Equal length after a second build shows no pair was added, lost or rewritten in another
    // length when the read values were written again.
    EXPECT_EQ(b->Options.size(), text.size());
}

TEST(TaskOptions, ReadingRules)
{
    // Setting only IsShowAuditExpInDetail to false also makes IsShowAuditExpInList false, though
    // both are true after empty text.
    auto a = TaskWithOptions("TaskOption.IsShowAuditExpInDetail=false");
    EXPECT_FALSE(a->Option->IsShowAuditExpInDetail);
    EXPECT_FALSE(a->Option->IsShowAuditExpInList);

    // The enumeration name is accepted: mdProportional gives 1, and an unknown name leaves the
    // current value instead of resetting it.
    auto b = TaskWithOptions("MarginDistributeMethod=mdProportional");
    EXPECT_EQ(b->MarginDistributeMethod, 1);
    b->Options = "MarginDistributeMethod=mdOther";
    b->ApplyOptions();
    EXPECT_EQ(b->MarginDistributeMethod, 1);

    // PlanarHjAsXiaoJi, DeleteHzWhenSubmit and checkusername read true only for the exact
    // lowercase "true", while useColorPlanColor and promtDataChanged accept any case. A present
    // but non-"true" value turns PlanarHjAsXiaoJi false, although empty text leaves it true.
    // BalanceDegree=1.6 ends at 2, where empty text gives 0. Unparsable UpLoadOption and DbVersion
    // stay at 1, and DefaultType=Number gives 'N'.
    auto c = TaskWithOptions(
        "PlanarHjAsXiaoJi=TRUE;DeleteHzWhenSubmit=no;useColorPlanColor=TrUe;promtDataChanged=TRUE;"
        "checkusername=True;BalanceDegree=1.6;UpLoadOption=x;DbVersion=abc;DefaultType=Number");
    EXPECT_FALSE(c->Option->PlanarHjAsXiaoJi);  // only "true" itself
    EXPECT_FALSE(c->Option->DeleteHzWhenSubmit);
    EXPECT_TRUE(c->UseColorPlanColor);
    EXPECT_TRUE(c->Option->promtDataChanged);  // any case
    EXPECT_FALSE(c->Option->checkusername);
    EXPECT_EQ(c->Option->BalanceDegree, 2);
    EXPECT_EQ(c->Option->UpLoadOption, 1);
    EXPECT_EQ(c->DbVersion, 1);
    EXPECT_EQ(c->Option->DefaultType, 'N');

    // Unlike the keys above, DefaultLen and defaultDec throw Exception for text that is not an
    // integer, with the message checked here.
    try {
        TaskWithOptions("DefaultLen=1x");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
    }
    EXPECT_THROW(TaskWithOptions("defaultDec=2.5"), Exception);
}

TEST(TaskOptions, AdministratorAccount)
{
    // Each case gives the pinfo value and the login flag and id expected after reading it; the
    // password is expected only when login is required.
    struct Case {
        std::string pinfo;
        bool login;
        const char* id;
    };
    const Case cases[] = {
        {Pinfo("admin", "t", "secret"), true, "admin"},
        {Pinfo("admin", "f", "secret"), false, ""},  // no login: id and password cleared
        {Pinfo("", "t", "secret"), false, ""},       // no id: no account
        {"", false, ""},
    };
    // None of these values, the empty one included, counts as unreadable.
    for (const auto& c : cases) {
        auto task = TaskWithOptions("pinfo=" + c.pinfo);
        EXPECT_EQ(task->IsLoginRequired(), c.login) << c.id;
        EXPECT_EQ(task->GetAdminUserId(), c.id);
        EXPECT_EQ(task->GetAdminPassword(), c.login ? "secret" : "");
        EXPECT_FALSE(task->IsAdminAccountUnreadable());
    }

    // Every save writes "pinfo", also without an administrator.
    auto none = TaskWithOptions("");
    none->BuildOptions();
    const std::string written = lib::GetOpt(none->Options, "pinfo");
    ASSERT_FALSE(written.empty());
    // Decrypted, the empty account shows as an empty id, flag "f" and an empty password between
    // \x02 separators.
    std::string plain = lib::DesDecryptHex(written);
    EXPECT_NE(plain.find("\x02\x02"
                         "f\x02\x02"),
              std::string::npos);
}

TEST(TaskOptions, UnreadableAccountKeepsTheTaskLocked)
{
    // Scrambled under another key, or damaged: the account cannot be read.
    for (const std::string& bad : {std::string("0123456789ABCDEF"), std::string("XYZ"), std::string("00")}) {
        // Each bad value leaves the task requiring login with no usable id or password, so the
        // damaged account does not let anyone in without logging in.
        auto task = TaskWithOptions("pinfo=" + bad);
        EXPECT_TRUE(task->IsAdminAccountUnreadable()) << bad;
        EXPECT_TRUE(task->IsLoginRequired());
        EXPECT_EQ(task->GetAdminUserId(), "");
        EXPECT_EQ(task->GetAdminPassword(), "");
        // Saving keeps the value as it was, so the protection is not lost.
        task->BuildOptions();
        EXPECT_EQ(lib::GetOpt(task->Options, "pinfo"), bad);
    }
    // Setting a new account deliberately replaces it.
    auto task = TaskWithOptions("pinfo=0123456789ABCDEF");
    // The setters alone update Options, with no BuildOptions call; after all three the account is
    // no longer unreadable, and that text reads back as the new account.
    task->SetAdminUserId("root");
    task->SetAdminPassword("pw");
    task->SetLoginRequired(true);
    EXPECT_FALSE(task->IsAdminAccountUnreadable());
    auto again = TaskWithOptions(task->Options);
    EXPECT_EQ(again->GetAdminUserId(), "root");
    EXPECT_TRUE(again->IsLoginRequired());
}

// DeriveTaxTypeTag combines TaskTag, RegInfo->UserId and RegInfo->UserName. In these cases a
// nonzero type needs an "SD" tag, an id other than "000000" and one of two fixed words in the
// name; a name containing both words gives 2.
TEST(TaskOptions, TaxTypeTags)
{
    auto task = TaskWithOptions("");
    task->TaskTag = "SD2024";
    task->RegInfo->UserId = "370101";
    task->RegInfo->UserName = "某某国税地税联合办";
    task->DeriveTaxTypeTag();
    EXPECT_EQ(task->GetTaxType(), 2);  // both names: the second tag wins

    struct Case {
        const char* tag;
        const char* id;
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"SD1", "370101", "国家税务局某分局", 1}, {"SD1", "000000", "国家税务局某分局", 0},
        {"XX1", "370101", "国家税务局某分局", 0}, {"SD1", "370101", "", 0},
        {"SD1", "370101", "地方税务局", 2},
    };
    for (const auto& c : cases) {
        auto t = TaskWithOptions("");
        t->TaskTag = c.tag;
        t->RegInfo->UserId = c.id;
        t->RegInfo->UserName = c.name;
        t->DeriveTaxTypeTag();
        EXPECT_EQ(t->GetTaxType(), c.type) << c.tag << " " << c.id << " " << c.name;
    }
    // With no tag set, a nonzero RuntimeTaxType is returned by GetTaxType as it is.
    auto runtime = TaskWithOptions("");
    runtime->RuntimeTaxType = 3;
    EXPECT_EQ(runtime->GetTaxType(), 3);

    // An unreadable tag counts as none and is written back unchanged.
    auto bad = TaskWithOptions("TAXTYPETAG=ABCD");
    EXPECT_EQ(bad->GetTaxType(), 0);
    bad->BuildOptions();
    EXPECT_EQ(lib::GetOpt(bad->Options, "TAXTYPETAG"), "ABCD");
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

// A file saved with an unreadable account makes TTask::Open show exactly one message through the
// scripted UI, while login stays required and the other pairs survive.
TEST(TaskOptions, OpeningATaskWithAnUnreadableAccountSaysSo)
{
    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
    test::TempDir dir;
    const std::string file = (dir / "TASK.PRJ").string();
    {
        auto task = TaskWithOptions("pinfo=0123456789ABCDEF;other=1");
        task->Name = "T";
        task->SaveToFile(file);
    }
    // Saving shows nothing; the message comes only from opening.
    EXPECT_TRUE(ui.Messages().empty());
    auto opened = TTask::Open(file, false);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find("管理员帐户"), std::string::npos);
    EXPECT_TRUE(opened->IsLoginRequired());
    EXPECT_EQ(lib::GetOpt(opened->Options, "other"), "1");

    // A sound account opens without a word.
    auto sound = TaskWithOptions("");
    sound->SetAdminUserId("a");
    sound->SetLoginRequired(true);
    sound->SaveToFile(file);
    auto again = TTask::Open(file, false);
    // Still one message: opening a task with a sound account added none.
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(again->GetAdminUserId(), "a");
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

TEST(TaskOptions, LoadingDerivesTheTaxAuthorityFromTheRegisteredUnit)
{
    App app;
    test::InstallScriptedUi();
    test::TempDir dir;
    const std::string file = (dir / "TASK.PRJ").string();
    {
        auto task = TaskWithOptions("TaskTag=SD2024");
        task->Name = "T";
        task->SaveToFile(file);
    }
    // Userinfo.ini next to TASK.PRJ supplies the registered unit's id and name, from which Open
    // derives tax type 2 together with the saved TaskTag.
    WriteUserInfoFile((dir / "Userinfo.ini").string(), "", "370101", false, "某市地方税务局");
    auto opened = TTask::Open(file, false);
    EXPECT_EQ(opened->GetTaxType(), 2);
}

}  // namespace
}  // namespace qs::api
