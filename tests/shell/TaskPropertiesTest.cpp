/*
 * Tests the task properties dialog logic against a sample task. LoadTaskProps reads the task into
 * a value struct, CheckTaskProps runs the checks of OK and compiles the close-audit condition, and
 * StoreTaskProps writes the values back, given the print-zero state as it was loaded. The
 * fixture's Store() chains the check and the store and returns the failing page or -1. The cases
 * cover a round trip through saving, the order of the checks, how the upload option governs the
 * submit-all flag, the option kept for SDTAX tasks, the three-state print-zero box and the texts
 * of the general page.
 */
#include "shell/TaskProperties.h"

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "lib/ShortOption.h"
#include "platform/base/App.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

class TaskProps : public ::testing::Test {
protected:
    TaskProps()
    {
        formula::Install(app);
        sample = test::LoadSampleTask(task, Folder());
    }
    std::string Folder() const { return dir.Str() + "sample/"; }
    // Every value away from what the sample task holds.
    static TTaskPropValues Changed(TTaskPropValues v)
    {
        v.Caption = "新的标题";
        v.Magnitude = "10000";
        v.Decimals = 3;
        v.Adjuststr = "单位：万元";
        // Modular steps keep each three-way choice within 0..2 while still differing from the
        // loaded value, and 1 - x flips the two-way choices.
        v.BalanceDegree = (v.BalanceDegree + 1) % 3;
        v.Distribution = 1 - v.Distribution;
        v.OnlyRound = !v.OnlyRound;
        v.UpLoadErrUserMode = (v.UpLoadErrUserMode + 1) % 3;
        v.RecieveUnExistUserMode = (v.RecieveUnExistUserMode + 1) % 3;
        v.CheckUserName = !v.CheckUserName;
        v.IgnoreInvisibleRptData = !v.IgnoreInvisibleRptData;
        // kUploadAll is chosen because SubmitAllInBbhList stays true only together with it.
        v.UpLoadOption = kUploadAll;
        v.SubmitAllInBbhList = true;
        v.HzUserAudit = !v.HzUserAudit;
        v.UploadCheckInfoAudit = !v.UploadCheckInfoAudit;
        v.AutoSaveIndex = 6;
        v.CloseAudit = "B3>0";
        v.DeleteNodeOpt = 1 - v.DeleteNodeOpt;
        v.UserIdTitle = "纳税人识别号";
        v.UserNameTitle = "纳税人名称";
        v.AutoDoD2Table = !v.AutoDoD2Table;
        v.CopyBBH = !v.CopyBBH;
        v.DynamicPageNumber = !v.DynamicPageNumber;
        v.AllowInputSubNodeData = !v.AllowInputSubNodeData;
        v.PlanarXiaoJi = !v.PlanarXiaoJi;
        v.AutoAudit = !v.AutoAudit;
        v.CheckXxbEmpty = !v.CheckXxbEmpty;
        return v;
    }
    // Stores values after the checks of OK; the failure's page, or -1 when they pass.
    int Store(const TTaskPropValues& values, TZeroPrint loaded)
    {
        std::string compiled;
        // On failure StoreTaskProps is not called, so the task is left as it was.
        if (auto failure = CheckTaskProps(task, values, compiled)) return failure->Page;
        StoreTaskProps(task, values, loaded, compiled);
        return -1;
    }
    std::vector<api::TReport*> AllReports() const
    {
        std::vector<api::TReport*> list;
        // Gathers reports from both lists, skipping items whose report object is not loaded.
        for (const auto* items : {&task.Reports, &task.AnalysisReports})
            for (const api::TReportItem& item : *items)
                if (item.Object) list.push_back(item.Object.get());
        return list;
    }

    App app;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(TaskProps, EveryValueSurvivesSavingAndReadingTheTask)
{
    const TTaskPropValues before = LoadTaskProps(task);
    TTaskPropValues values = Changed(before);
    // ZeroPrint is kept as loaded, so no report's print-zero flag is touched and the comparison
    // after reading is not affected.
    values.ZeroPrint = before.ZeroPrint;
    ASSERT_EQ(Store(values, before.ZeroPrint), -1);
    EXPECT_TRUE(task.Modified);
    ASSERT_FALSE(task.CloseAudit->Hz.empty());  // compiled against the information report
    task.SaveToFile(task.FileName);

    api::TTask again;
    again.LoadFromFolder(Folder(), true);
    const TTaskPropValues read = LoadTaskProps(again);
    // The whole value struct compares equal after a save and a reload, so every field has a place
    // in the task file.
    EXPECT_EQ(read, values);
    // The magnitude text 10000 is stored as the numeric adjustment rate.
    EXPECT_EQ(again.AdjustRate, 10000.0);
    // The keys as other programs read them.
    EXPECT_EQ(lib::GetOpt(again.Options, "MarginDistributeMethod"),
              values.Distribution == 1 ? "mdProportional" : "mdEqual");
    EXPECT_EQ(lib::GetOpt(again.Options, "AutoSaveInterval"), "6");
    EXPECT_EQ(lib::GetOpt(again.Options, "closeaudit"), "B3>0");
    EXPECT_EQ(lib::GetOpt(again.Options, "UpLoadOption"), "3");
}

TEST_F(TaskProps, UploadOptionDefaultsToOwnUnitWhenAbsent)
{
    // An empty UpLoadOption falls back to 1, the own-unit mode.
    lib::PutOpt(task.Options, "UpLoadOption", "");
    task.ApplyOptions();
    EXPECT_EQ(LoadTaskProps(task).UpLoadOption, 1);
}

TEST_F(TaskProps, TheChecksOfOkChooseTheirPage)
{
    struct Case {
        const char* magnitude;
        const char* close;
        const char* idTitle;
        int page;  // -1: accepted
    };
    // The magnitude must read as a non-zero plain decimal. Exponent forms, empty text and words
    // are refused, while fractions and negatives pass.
    const Case cases[] = {
        {"0", "", "单位代码", kPropBalance},
        {"0.0", "", "单位代码", kPropBalance},
        {"1e3", "", "单位代码", kPropBalance},
        {"1E3", "", "单位代码", kPropBalance},
        {"", "", "单位代码", kPropBalance},
        {"千", "", "单位代码", kPropBalance},
        {"1000", "", "单位代码", -1},
        {"0.01", "", "单位代码", -1},
        {"-10", "", "单位代码", -1},
        {"1000", "", "", kPropOther},
        {"0", "", "", kPropOther},           // the titles are checked before the magnitude
        {"0", "B3>>", "", kPropCloseAudit},  // the close condition first of all
        {"1000", "NOSUCHCELL>0", "单位代码", kPropCloseAudit},
        {"1000", "B3>10", "单位代码", -1},
    };
    // The checks run in this order: close condition, then titles, then magnitude. The page
    // reported is the one of the first check that fails, so "0" with an empty title lands on
    // kPropOther.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.magnitude) + " / " + c.close + " / " + c.idTitle);
        TTaskPropValues v = LoadTaskProps(task);
        v.Magnitude = c.magnitude;
        v.CloseAudit = c.close;
        v.UserIdTitle = c.idTitle;
        std::string compiled;
        // A failure carries the page to switch to and the message to show.
        const std::optional<TTaskPropFailure> failure = CheckTaskProps(task, v, compiled);
        EXPECT_EQ(failure ? failure->Page : -1, c.page);
        if (!failure) continue;
        const char* expected = c.page == kPropBalance ? "舍位平衡调整数量级只能为非零数值!"
                               : c.page == kPropOther ? "代码标题、名字标题不能为空！"
                                                      : "审核关闭条件错误!请检查错误";
        EXPECT_EQ(failure->Message, expected);
    }
}

TEST_F(TaskProps, AnEmptyCloseConditionStoresNoCompiledText)
{
    TTaskPropValues v = LoadTaskProps(task);
    v.CloseAudit = "B3>0";
    ASSERT_EQ(Store(v, v.ZeroPrint), -1);
    EXPECT_FALSE(task.CloseAudit->Hz.empty());
    // Clearing the condition empties both Zz and Hz, so no compiled text from the previous
    // condition is left behind.
    v.CloseAudit = "";
    ASSERT_EQ(Store(v, v.ZeroPrint), -1);
    EXPECT_EQ(task.CloseAudit->Zz, "");
    EXPECT_EQ(task.CloseAudit->Hz, "");
}

TEST_F(TaskProps, SubmittingEveryListedUnitBelongsToUploadingAll)
{
    for (int option = 0; option < 5; ++option) {
        SCOPED_TRACE(option);
        // The stored flag is forced true for every upload option, to show that it is honoured only
        // with kUploadAll.
        task.Option->IsSubmitAllInBbhList = true;
        task.Option->UpLoadOption = static_cast<std::uint8_t>(option);
        TTaskPropValues v = LoadTaskProps(task);
        EXPECT_EQ(v.SubmitAllInBbhList, option == kUploadAll);  // a stored true elsewhere reads false
        v.SubmitAllInBbhList = true;                            // even when the box were left ticked
        ASSERT_EQ(Store(v, v.ZeroPrint), -1);
        // Store also drops the flag under any other option, whatever the dialog value.
        EXPECT_EQ(task.Option->IsSubmitAllInBbhList, option == kUploadAll);
    }
}

TEST_F(TaskProps, DeletingSummaryNodesOnSubmitIsStoredOnlyForSdTasks)
{
    for (const char* tag : {"", "SDTAX", "XSD"}) {
        SCOPED_TRACE(tag);
        // Only the tag SDTAX shows the option and stores the dialog value. Other tags, even ones
        // containing SD, leave the stored true untouched.
        task.TaskTag = tag;
        task.Option->DeleteHzWhenSubmit = true;
        TTaskPropValues v = LoadTaskProps(task);
        v.DeleteHzWhenSubmit = false;
        ASSERT_EQ(Store(v, v.ZeroPrint), -1);
        EXPECT_EQ(task.Option->DeleteHzWhenSubmit, std::string(tag) != "SDTAX");
        EXPECT_EQ(ShowsDeleteHzWhenSubmit(task), std::string(tag) == "SDTAX");
    }
}

TEST_F(TaskProps, ThePrintZeroBoxHasThreeStates)
{
    std::vector<api::TReport*> reports = AllReports();
    ASSERT_GE(reports.size(), 3u);
    // The box reads Print when every report prints zeros, NoPrint when none does, and Mixed
    // otherwise.
    for (api::TReport* r : reports) r->PrintZero = 1;
    EXPECT_EQ(LoadTaskProps(task).ZeroPrint, TZeroPrint::Print);
    for (api::TReport* r : reports) r->PrintZero = 0;
    EXPECT_EQ(LoadTaskProps(task).ZeroPrint, TZeroPrint::NoPrint);
    reports[1]->PrintZero = 1;
    TTaskPropValues v = LoadTaskProps(task);
    ASSERT_EQ(v.ZeroPrint, TZeroPrint::Mixed);

    // Left grey: no report changes.
    for (api::TReport* r : reports) r->Modified = 0;
    // With Mixed as both the loaded and the new state nothing is written, so Modified stays 0 on
    // every report.
    ASSERT_EQ(Store(v, TZeroPrint::Mixed), -1);
    for (api::TReport* r : reports) EXPECT_EQ(r->Modified, 0) << r->Name;
    EXPECT_EQ(reports[1]->PrintZero, 1);

    // Ticked: every report stops printing zeros, and only the one that changed is marked.
    v.ZeroPrint = TZeroPrint::NoPrint;
    // Going from Mixed to NoPrint clears PrintZero on every report, but marks Modified only where
    // the value changed, here reports[1].
    ASSERT_EQ(Store(v, TZeroPrint::Mixed), -1);
    for (api::TReport* r : reports) {
        EXPECT_EQ(r->PrintZero, 0) << r->Name;
        EXPECT_EQ(r->Modified, r == reports[1] ? 1 : 0) << r->Name;
    }
    EXPECT_EQ(LoadTaskProps(task).ZeroPrint, TZeroPrint::NoPrint);

    // Unchanged from the loaded state: nothing is written even where a report differs meanwhile.
    reports[2]->PrintZero = 1;
    v.ZeroPrint = TZeroPrint::NoPrint;
    // Store compares against the loaded state, not against the reports, so the later change to
    // reports[2] survives.
    ASSERT_EQ(Store(v, TZeroPrint::NoPrint), -1);
    EXPECT_EQ(reports[2]->PrintZero, 1);
}

TEST_F(TaskProps, TheGeneralPageDescribesTheRegistration)
{
    api::TRegisterInfo& reg = *task.RegInfo;
    reg.UserId = "370100";
    reg.UserName = "济南市";
    reg.UpId = "370000";
    reg.Guid = "{G}";
    struct Case {
        int kind;
        std::vector<std::string> users;
        int dbVersion;
        int bbqType;
        const char* registered;
        const char* usersText;
        const char* dbHint;
        const char* period;
    };
    // Register types 0 and 1 select the two unit kinds. DbVersion 3 has no hint text, and BbqType
    // 1, 0 and 10 give the three period names shown.
    const Case cases[] = {
        {0, {}, 1, 1, "370100  (济南市) 汇总单位", "无注册用户", "2.2.2版本的数据库格式", "月报"},
        {1,
         {"PC1", "PC2"},
         2,
         0,
         "370100  (济南市) 基层单位",
         "(PC1,PC2)已注册",
         "2004版本的数据库格式,浮点数支持压缩存储",
         "年报"},
        {1, {"PC1"}, 3, 10, "370100  (济南市) 基层单位", "(PC1)已注册", "", "年周报"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        // Each case overwrites the shared registration and task fields, so no case depends on the
        // one before it.
        reg.RegisterType = static_cast<std::uint8_t>(c.kind);
        reg.UserList = c.users;
        task.DbVersion = c.dbVersion;
        task.BbqType = static_cast<std::uint8_t>(c.bbqType);
        const TTaskInfoTexts t = TaskInfoTexts(task);
        EXPECT_EQ(t.Registered.first, c.registered);
        EXPECT_EQ(t.Registered.second, std::string("用户代码:370100  用户名称:(济南市) ") +
                                           (c.kind == 0 ? "汇总单位" : "基层单位"));
        EXPECT_EQ(t.Users.first, c.usersText);
        // The version line shows the number with ".0" appended.
        EXPECT_EQ(t.DbVersion.first, "数据库版本:" + std::to_string(c.dbVersion) + ".0");
        EXPECT_EQ(t.DbVersion.second, c.dbHint);
        EXPECT_EQ(t.PeriodKind.first, c.period);
        EXPECT_EQ(t.PeriodKind.second, std::string("报表期类型:") + c.period);
    }
    EXPECT_EQ(TaskInfoTexts(task).UpId.first, "上级代码(370000)");
    EXPECT_EQ(TaskInfoTexts(task).Guid.second, "GUID:{G}");
    // An empty tag reads as the ordinary-task text, and any other tag is shown as it is.
    task.TaskTag = "";
    EXPECT_EQ(TaskInfoTexts(task).TaskTag, "普通任务");
    task.TaskTag = "SD";
    EXPECT_EQ(TaskInfoTexts(task).TaskTag, "SD");
}

}  // namespace
}  // namespace qs::shell
