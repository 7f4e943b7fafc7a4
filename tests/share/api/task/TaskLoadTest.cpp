// What loading a task does beyond reading its file, for the full load and for the task file alone: the
// tax-type tag, the code-table conditions, the mail settings; and the report names and formula
// preparation of an opened task. Over the sample task.
#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

class TaskLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();  // any question fails the test
        sample::MakeSampleTask(Folder());
    }
    std::string Folder() const { return dir.Str() + "sample/"; }

    // The sample made an "SD" task registered to a national tax office, without a tax-type tag.
    void MakeSdTask()
    {
        TTask task;
        task.LoadFromFolder(Folder(), false);
        task.TaskTag = "SD01";
        task.Modified = true;
        task.SaveAll();
        task.RegInfo->UserId = "370101";
        task.RegInfo->UserName = "国家税务局某分局";
        task.RegInfo->SaveToFiles(task.GetTaskIniFile(), task.GetUserInfoFile());
    }

    App app;
    test::TempDir dir;
};

TEST_F(TaskLoadTest, OnlyTheFullLoadDerivesTheTaxTypeTag)
{
    MakeSdTask();
    TTask full;
    full.LoadFromFolder(Folder(), true);
    EXPECT_EQ(full.GetTaxType(), 1);
    TTask fileOnly;
    fileOnly.LoadTaskFileOnly(Folder() + "TASK.PRJ");
    EXPECT_EQ(fileOnly.TaskTag, "SD01");
    EXPECT_EQ(fileOnly.TaxTypeTag, "");
    // Saved again (as merging a task does), the file carries no derived tag either.
    fileOnly.Modified = true;
    fileOnly.SaveAll();
    TTask again;
    again.LoadTaskFileOnly(Folder() + "TASK.PRJ");
    EXPECT_EQ(again.TaxTypeTag, "");
}

TEST_F(TaskLoadTest, EmptyCodeConditionsComeFromTheCodeFilesInBothLoads)
{
    dir.WriteFile("sample/_Resource/行业.COD", "");
    dir.WriteFile("sample/_Resource/area.cod", "");
    for (bool fileOnly : {false, true}) {
        TTask task;
        fileOnly ? task.LoadTaskFileOnly(Folder() + "TASK.PRJ") : task.LoadFromFolder(Folder(), true);
        std::vector<std::string> names;
        for (const TCodeDef& def : task.CodeDefs) names.push_back(def.Name);
        EXPECT_EQ(names, (std::vector<std::string>{"area", "行业"})) << fileOnly;
    }
}

TEST_F(TaskLoadTest, MailSettingsFromLocalIni)
{
    TMailParam written;
    written.POP3Server = "pop.example.cn";
    written.POP3Account = "报表";
    written.SMTPServer = "smtp.example.cn";
    written.MyEmail = "me@example.cn";
    written.NeedAuth = true;
    written.UpEmail2 = "up@example.cn";
    written.SaveToIni(Folder() + "Local.ini");
    for (bool fileOnly : {false, true}) {
        TTask task;
        EXPECT_TRUE(task.MailParam->IsEmpty());
        fileOnly ? task.LoadTaskFileOnly(Folder() + "TASK.PRJ") : task.LoadFromFolder(Folder(), true);
        EXPECT_EQ(*task.MailParam, written) << fileOnly;
        EXPECT_FALSE(task.MailParam->IsEmpty());
    }
}

TEST(MailParam, StoredTextsAndTheAuthenticationFlag)
{
    test::TempDir dir;
    struct Case {
        const char* file;
        bool needAuth;
        const char* server;
        bool empty;
    } cases[] = {
        {"[Raram]\r\nNeedAuth=1\r\nSMTPServer=s\r\n", true, "s", false},
        {"[raram]\r\nneedauth=true\r\nPOP3Server= \r\n", false, "", true},  // only "1" is true
        {"[Other]\r\nNeedAuth=1\r\n", false, "", true},
    };
    for (const Case& c : cases) {
        dir.WriteFile("Local.ini", c.file);
        TMailParam p;
        p.LoadFromIni(dir.Str() + "Local.ini");
        EXPECT_EQ(p.NeedAuth, c.needAuth) << c.file;
        EXPECT_EQ(p.SMTPServer, c.server) << c.file;
        EXPECT_EQ(p.IsEmpty(), c.empty) << c.file;
    }
    dir.WriteFile("Local.ini", "[Raram]\r\nMyEmail=" + std::string(3000, 'a') + "\r\n");
    TMailParam longValue;
    longValue.LoadFromIni(dir.Str() + "Local.ini");
    EXPECT_EQ(longValue.MyEmail.size(), 2047u);
}

TEST_F(TaskLoadTest, UniqueReportNamesSkipReportsAndCatalogueEntries)
{
    class Normalizer : public TAbsentAnalysisSeam {
    public:
        std::string NormalizeReportName(const std::string& name) override { return "R_" + name; }
    };
    TTask task;
    task.LoadFromFolder(Folder(), true);
    std::string name;
    task.MakeUniqueReportName("B", name);
    EXPECT_EQ(name, "B0");
    auto report = std::make_unique<TcalcRpf>(&task);
    report->Name = "b0";  // names are compared ignoring case
    task.AddReport(AdoptOwned<TReport>(std::move(report)));
    task.MakeUniqueReportName("B", name);
    EXPECT_EQ(name, "B4");  // B1, B2 and B3 are reports of the sample
    InstallSeam<IAnalysisSeam>(app, std::make_unique<Normalizer>());
    task.MakeUniqueReportName("X", name);
    EXPECT_EQ(name, "R_X0");
}

TEST_F(TaskLoadTest, OpeningReportsPreparesTheirFormulas)
{
    class RecordingFormulas : public TAbsentFormulaSeam {
    public:
        explicit RecordingFormulas(std::vector<std::string>& names) : m_names(names) {}
        void InitReportFormulas(TReport& report) override { m_names.push_back(report.Name); }

    private:
        std::vector<std::string>& m_names;
    };
    std::vector<std::string> prepared;
    InstallSeam<IFormulaSeam>(app, std::make_unique<RecordingFormulas>(prepared));
    TTask fileOnly;
    fileOnly.LoadTaskFileOnly(Folder() + "TASK.PRJ");
    EXPECT_TRUE(prepared.empty());  // no report objects, nothing to prepare
    TTask task;
    task.LoadFromFolder(Folder(), true);
    EXPECT_EQ(prepared, sample::TSampleTask{}.Reports);  // every report, in the task's order
}

}  // namespace
}  // namespace qs::api
