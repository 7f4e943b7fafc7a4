// Loading task packages against a real task registry: what the registry check decides for each kind of
// registered copy, the new-folder checks, and the actions run on real task folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/FolderOps.h"
#include "lib/Md5.h"
#include "lib/OptionText.h"
#include "lib/uProgress.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/RecordingProgress.h"
#include "tests/transport/peers/RegisteringShell.h"
#include "transport/LoadTask.h"
#include "transport/PackageReportFile.h"
#include "transport/Texts.h"

namespace qs::transport {
namespace {

namespace stdfs = std::filesystem;
namespace ts = qs::test;
namespace peers = qs::transport::test;

using peers::TRegisteringShell;

// Builds a one-cell calc sheet owned by the given task. The caption goes into DetailName, and
// CaptionOf reads it back later to tell which copy of a sheet a task folder holds.
api::TOwned<api::TReport> Sheet(api::TTask& task, const std::string& name, const std::string& caption)
{
    auto sheet = api::MakeOwned<api::TcalcRpf>(&task);
    sheet->Name = name;
    sheet->Kind = api::rkFormatCal;
    sheet->DetailName = caption;
    sheet->SetGridSize(1, 1);
    sheet->DefinitionChanged = 1;
    // Ownership passes to the caller as a TReport, and the task takes it through AddReport.
    return api::AdoptOwned<api::TReport>(std::move(sheet));
}

// A publisher's task folder and its package (with analysis tables: the sheet "S" new version and "N"),
// and a registered copy of the same task holding an older "S".
class LoadTaskTest : public ::testing::Test {
protected:
    // The order of these steps matters. The sample task is copied to Registered.QVF before sheets
    // S and N are added, so the registered copy starts without either sheet. The package is
    // written only after SaveAll and after the resource file exists, so it carries both sheets and
    // _Resource/new.txt. The older S is added to the registered copy only at the end.
    void SetUp() override
    {
        ui = &ts::InstallScriptedUi();
        Install(app);
        packages::Install(app);
        // The seam takes ownership of the shell. The raw pointer kept here lets the tests read
        // what the shell recorded, and it stays valid as long as app lives.
        auto owned = std::make_unique<TRegisteringShell>();
        shell = owned.get();
        InstallSeam<api::IShellSeam>(app, std::move(owned));

        sample::MakeSampleTask(publisher.Str());
        auto task = api::TTask::Open(publisher.Str() + "TASK.PRJ", true);
        // The copy shares the publisher's task.ini, so it holds the same guid and major version as
        // the package.
        stdfs::copy(publisher.Path(), registeredDir(), stdfs::copy_options::recursive);
        task->AddReport(Sheet(*task, "S", "新"));
        task->AddReport(Sheet(*task, "N", "新增"));
        task->Modified = true;
        task->SaveAll();
        publisher.WriteFile("_Resource/new.txt", "new resource");
        WritePackage(*task, package);
        // guid and majorVersion are read from the publisher task and reused by Register. Passing
        // majorVersion makes the registered copy the same version as the package.
        guid = task->RegInfo->Guid;
        majorVersion = task->RegInfo->MajorVersion;

        auto old = api::TTask::Open(registeredDir().string() + "/TASK.PRJ", true);
        old->AddReport(Sheet(*old, "S", "旧"));
        old->Modified = true;
        old->SaveAll();
    }

    // The option string makes the package carry the analysis tables, which the update cases then
    // keep or replace.
    static void WritePackage(api::TTask& task, const std::string& file)
    {
        WriteTaskPackage(task, file, nullptr, "isPublishAnalyser=true");
    }
    // The folder takes the task folder extension .QVF, the same one AcceptNewTaskFolder appends to
    // new names.
    stdfs::path registeredDir() const { return places / "Registered.QVF"; }
    std::string registeredFile() const { return registeredDir().string() + "/TASK.PRJ"; }
    // Records the registered copy's TASK.PRJ under the package's guid with the given main version,
    // then saves the registry so the checks under test see the entry.
    void Register(const std::string& version)
    {
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        registry.RegisterTask(guid, version, "{M}", "已注册", registeredFile());
        registry.SaveToRegistry();
    }
    std::string CaptionOf(const std::string& folder, const std::string& report) const
    {
        auto task = api::TTask::Open(folder + "TASK.PRJ", true);
        task->ReportCatalogue->OpenAll();
        const api::TReport* found = task->FindReport(report);
        return found ? found->DetailName : "<none>";
    }

    // Member order matters: the ScopedEnv and package initializers read the TempDirs declared
    // above them.
    App app;
    ts::TempDir publisher, places, tmp, registryDir;
    // TMPDIR points at tmp, so the last test can check that no load left scratch files behind.
    ts::ScopedEnv tmpdir{"TMPDIR", tmp.Path().string()};
    ts::ScopedEnv registryEnv{"QUILLSTACK_REGISTRY_DIR", registryDir.Str()};
    ts::ScriptedUi* ui = nullptr;
    TRegisteringShell* shell = nullptr;
    std::string package = places.Str() + "任务.QZW";
    std::string guid, majorVersion;
};

TEST_F(LoadTaskTest, RegistryCheckPerRegisteredCopy)
{
    struct Case {
        const char* what;
        const char* registered;  // the registered copy's main version; nullptr: none registered
        bool emptyPackageVersion;
        std::optional<int> answer;  // the choice dialog's answer when it is asked
        ui::Answer confirm;         // the other-version question's answer when it is asked
        TLoadStep step;
        int action;
        const char* overrideAnalyser;
    };
    // A registered value of "" stands for the package's own main version (see the Register call
    // below), and nullptr means no entry at all. In choice answers, 1 means update, 1 with
    // kChoiceCheck1 means update keeping the analysis tables, 2 means cancel, and nullopt means
    // the dialog was closed.
    const Case cases[] = {
        {"none registered", nullptr, false, {}, ui::Answer::No, TLoadStep::NewFolder, laNew, ""},
        {"another main version", "{OTHER}", false, {}, ui::Answer::No, TLoadStep::NewFolder, laNew, ""},
        {"same, update keeping analysis", "", false, 1 | ui::kChoiceCheck1, ui::Answer::No, TLoadStep::Run,
         laUpdate, "false"},
        {"same, update all", "", false, 1, ui::Answer::No, TLoadStep::Run, laUpdate, "true"},
        {"same, cancelled", "", false, 2, ui::Answer::No, TLoadStep::Stay, laNone, ""},
        {"same, closed", "", false, std::nullopt, ui::Answer::No, TLoadStep::Stay, laNone, ""},
        {"no main version, handled",
         "{OTHER}",
         true,
         {},
         ui::Answer::Yes,
         TLoadStep::OlderVersion,
         laNone,
         ""},
        {"no main version, refused", "{OTHER}", true, {}, ui::Answer::No, TLoadStep::Stay, laNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        while (registry.GetCount() > 0) registry.DeleteEntry(0);
        registry.SaveToRegistry();
        if (c.registered) Register(*c.registered ? c.registered : majorVersion);
        std::string file = package;
        // A package without a main version goes to its own file, so the shared package stays
        // intact for the later cases.
        if (c.emptyPackageVersion) {
            auto task = api::TTask::Open(publisher.Str() + "TASK.PRJ", true);
            task->RegInfo->MajorVersion.clear();
            file = places.Str() + "noversion.QZW";
            WritePackage(*task, file);
        }
        // The choice dialog is scripted only when the same main version is registered, and the
        // other-version question only when the package has no main version. AllAnswered then fails
        // if a question was skipped or an unexpected one was asked.
        const bool asksChoice = c.registered && !*c.registered;
        if (asksChoice) ui->AnswerChoice(c.answer);
        if (c.emptyPackageVersion) ui->AnswerMessage(c.confirm);

        TLoadTaskInfo info;
        info.packageFile = file;
        EXPECT_EQ(CheckLoadedPackage(info), c.step);
        EXPECT_EQ(info.action, c.action);
        EXPECT_EQ(lib::ReadOption(info.options, "overrideanalyser"), c.overrideAnalyser);
        EXPECT_TRUE(ui->AllAnswered());
        if (c.step == TLoadStep::Run) {
            EXPECT_EQ(info.targetFolder, registeredDir().string() + "/");
        }
        if (c.step == TLoadStep::OlderVersion) {
            EXPECT_EQ(info.registeredVersion, "{OTHER}");
            EXPECT_NE(ui->Messages().back().find(texts::kChooseHandling), std::string::npos);
        }
    }
}

// Each pass scripts an answer to the open-task question. No leaves the task open and returns Stay.
// Yes closes it once, goes on to the choice dialog answered 1, and returns Run. closed counts
// across passes, so it reads 0 after the first pass and 1 after the second.
TEST_F(LoadTaskTest, SameTaskOpenIsClosedOnlyWhenTheUserAgrees)
{
    Register(majorVersion);
    auto open = api::TTask::Open(registeredFile(), true);
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        shell->openTask = open.get();
        ui->AnswerMessage(answer);
        if (answer == ui::Answer::Yes) ui->AnswerChoice(1);
        TLoadTaskInfo info;
        info.packageFile = package;
        EXPECT_EQ(CheckLoadedPackage(info), answer == ui::Answer::Yes ? TLoadStep::Run : TLoadStep::Stay);
        EXPECT_EQ(shell->closed, answer == ui::Answer::Yes ? 1 : 0);
    }
}

// Each pass updates a fresh copy of the registered folder. With overrideanalyser=false, S keeps
// the registered copy's caption; with true, it takes the package's caption. N always arrives
// because the registered copy never had it.
TEST_F(LoadTaskTest, UpdateKeepsOrReplacesTheAnalysisTables)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ts::TempDir copy;
        stdfs::copy(registeredDir(), copy.Path(), stdfs::copy_options::recursive);
        TLoadTaskInfo info;
        info.packageFile = package;
        info.action = laUpdate;
        info.targetFolder = copy.Str();
        info.options = keep ? "overrideanalyser=false" : "overrideanalyser=true";
        RunLoadAction(info, nullptr, true);
        EXPECT_EQ(CaptionOf(copy.Str(), "S"), keep ? "旧" : "新");
        EXPECT_EQ(CaptionOf(copy.Str(), "N"), "新增");
        EXPECT_TRUE(stdfs::exists(copy / "_Resource/new.txt"));
        // The check on tempforupdate shows the update leaves no such folder behind in the target.
        EXPECT_FALSE(stdfs::exists(copy / "tempforupdate"));
        EXPECT_EQ(info.taskFile, copy.Str() + "TASK.PRJ");
        EXPECT_TRUE(shell->registered.empty());  // the registered task stays as registered
    }
}

// An update unpacks through the progress interface: its steps show there, and a cancel from there
// stops it with the registered task's folder as it was and no update copy left.
TEST_F(LoadTaskTest, UpdateUnpacksThroughTheProgressInterface)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        ts::TempDir copy;
        stdfs::copy(registeredDir(), copy.Path(), stdfs::copy_options::recursive);
        // Maps every path under the copy to the MD5 of its contents, or "dir" for a folder.
        // Comparing two snapshots therefore catches changed, added and removed entries.
        const auto snapshot = [&copy] {
            std::map<std::string, std::string> files;
            for (const auto& entry : stdfs::recursive_directory_iterator(copy.Path()))
                files[entry.path().string()] =
                    entry.is_regular_file() ? lib::MD5DigestToStr(lib::MD5File(entry.path().string())) : "dir";
            return files;
        };
        const auto before = snapshot();
        TLoadTaskInfo info;
        info.packageFile = package;
        info.action = laUpdate;
        info.targetFolder = copy.Str();
        info.options = "overrideanalyser=true";
        test::TRecordingProgress progress;
        // With cancelled set before the run starts, the first progress check cancels the update.
        progress.cancelled = cancel;
        if (!cancel) {
            RunLoadAction(info, nullptr, true, &progress);
            // A max above 1 shows the update reported several steps rather than one.
            EXPECT_GT(progress.max, 1);
            EXPECT_FALSE(progress.log.empty());
            EXPECT_EQ(CaptionOf(copy.Str(), "N"), "新增");
            continue;
        }
        EXPECT_THROW(RunLoadAction(info, nullptr, true, &progress), lib::ECancelException);
        EXPECT_EQ(snapshot(), before);
    }
}

// Each refusal is checked through the last message shown. An empty name is refused, and so is the
// folder of an entry active in the registry.
TEST_F(LoadTaskTest, NewTaskFolderChecks)
{
    Register(majorVersion);
    TLoadTaskInfo info;
    info.packageFile = package;
    // The header version is set so that the inactive folder's {OTHER} counts as another structure.
    info.header.majorVersion = majorVersion;

    EXPECT_FALSE(AcceptNewTaskFolder(info, ""));
    EXPECT_EQ(ui->Messages().back(), texts::kNoTaskFolder);
    EXPECT_FALSE(AcceptNewTaskFolder(info, registeredDir().string()));
    EXPECT_EQ(ui->Messages().back(), texts::kActiveTaskThere);

    // An inactive task of another structure is deleted once the user agrees.
    const std::string inactive = places.Str() + "old.QVF";
    stdfs::create_directories(inactive);
    {
        api::TRegisterInfo reg;
        reg.MajorVersion = "{OTHER}";
        reg.SaveToFile(inactive + "/task.ini");
        stdfs::copy_file(registeredFile(), inactive + "/TASK.PRJ");
    }
    ui->AnswerMessage(ui::Answer::No);
    // The name is given without an extension and resolves to old.QVF. After No, the folder is left
    // in place; after Yes, it is deleted and becomes the target, with a trailing separator.
    EXPECT_FALSE(AcceptNewTaskFolder(info, places.Str() + "old"));
    EXPECT_TRUE(stdfs::exists(inactive + "/task.ini"));
    ui->AnswerMessage(ui::Answer::Yes);
    EXPECT_TRUE(AcceptNewTaskFolder(info, places.Str() + "old"));
    EXPECT_EQ(ui->Messages().back(), texts::kOverwriteOtherStructure);
    EXPECT_FALSE(stdfs::exists(inactive));
    EXPECT_EQ(info.targetFolder, inactive + "/");

    // A new name gets the task folder's extension; the folder is not left behind.
    EXPECT_TRUE(AcceptNewTaskFolder(info, places.Str() + "sales"));
    EXPECT_EQ(info.targetFolder, places.Str() + "sales.QVF/");
    EXPECT_FALSE(stdfs::exists(places / "sales.QVF"));
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(LoadTaskTest, NewReplaceAndSaveForLaterActions)
{
    // A new task: unpacked, registered and opened.
    TLoadTaskInfo info;
    info.packageFile = package;
    // These steps are asserts because every later step reuses info and the registered state they
    // leave.
    ASSERT_EQ(CheckLoadedPackage(info), TLoadStep::NewFolder);
    ASSERT_TRUE(AcceptNewTaskFolder(info, places.Str() + "sales"));
    RunLoadAction(info, nullptr, true);
    // The shell records the registered path with a lowercase task.prj, while taskFile matches it
    // exactly.
    EXPECT_EQ(shell->registered, std::vector<std::string>{places.Str() + "sales.QVF/task.prj"});
    EXPECT_EQ(info.taskFile, shell->registered.back());
    EXPECT_EQ(CaptionOf(places.Str() + "sales.QVF/", "S"), "新");

    // Replacing the registered older version, with the import of its data asked for: the old entry goes,
    // the user is warned that no update script came with the package. (One folder per task version: the
    // copy just loaded leaves the registry first.)
    api::GetRpTaskRegMgr().DeleteEntry(api::GetRpTaskRegMgr().IndexOfFileName(info.taskFile));
    Register("{OTHER}");
    // info is reset so that nothing from the new-task run, such as taskFile, leaks into the
    // replace case.
    info = {};
    info.packageFile = package;
    info.action = laReplaceImport;
    info.registryIndex = api::GetRpTaskRegMgr().IndexOfFileName(registeredFile());
    info.registeredVersion = "{OTHER}";
    info.targetFolder = places.Str() + "replaced.QVF/";
    // The run is passed false as its third argument, and the last entry the shell recorded as
    // opened is false.
    RunLoadAction(info, nullptr, false);
    EXPECT_EQ(ui->Messages().back(), texts::kNoUpdateScript);
    EXPECT_EQ(api::GetRpTaskRegMgr().IndexOfFileName(registeredFile()), -1);
    EXPECT_EQ(shell->opened.back(), false);

    // Declined registration ends the run as a cancel.
    shell->decline = true;
    info.action = laNew;
    info.targetFolder = places.Str() + "declined.QVF/";
    EXPECT_THROW(RunLoadAction(info, nullptr, true), Exception);

    // Kept for later: the package copied, replacing an older file.
    const std::string kept = places.Str() + "kept.QZW";
    // An older file already exists at the target, so the copy must overwrite it.
    places.WriteFile("kept.QZW", "older");
    info.action = laSaveForLater;
    info.targetFolder = kept;
    RunLoadAction(info, nullptr, true);
    EXPECT_EQ(ts::ReadFileBytes(kept), ts::ReadFileBytes(package));
    // After all these runs, nothing is left in TMPDIR.
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));
}

}  // namespace
}  // namespace qs::transport
