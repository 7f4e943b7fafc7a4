// Packing a task: what goes into the archive under which stored names, and a task left as it was, over a
// task folder written by the task itself. The archive and the task-distribution module are small fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;
using test::MessageOf;
using test::NamesOf;

// Keeps what was queued, refusing missing files as the real writer does.
class FakeArchive : public ITaskArchive {
public:
    // Throws the path followed by " not Exists!" before recording anything, so a refused file
    // leaves both lists unchanged. An accepted file grows both lists together, so index i of
    // stored always pairs with index i of files.
    void AddFile(const std::string& fileName, const std::string& storedName) override
    {
        if (!stdfs::is_regular_file(fileName)) throw qs::Exception(fileName + " not Exists!");
        stored.push_back(storedName);
        files.push_back(fileName);
    }
    // Finds the first queued entry with that stored name and reads its source file when called, so
    // the file must still exist at that point. A name that was never queued fails the test and
    // gives an empty string.
    std::string BytesOf(const std::string& storedName) const
    {
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (stored[i] == storedName) return test::ReadFileBytes(files[i]);
        ADD_FAILURE() << storedName << " was not queued";
        return {};
    }
    // Stored names in the order AddFile accepted them; the tests compare the whole sequence, so
    // order counts.
    std::vector<std::string> stored;
    // Source paths paired with stored; the tests read files[1] as the registration queued under
    // task.ini.
    std::vector<std::string> files;
};

// Builds a task folder with reports XXB and P1, which are always packed, and S and V, which are
// packed only with analysis, plus resource, script, chart and loose files. It opens the task and
// sets user, computers, admin and login, so the tests can see what packing drops from the packed
// copies and what the task itself keeps.
class TaskPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        // Stands in for the distribution module: it records each report name it is asked for and
        // returns the report's own file as the package to store.
        class AskedTransport : public TAbsentTransportSeam {
        public:
            explicit AskedTransport(std::vector<std::string>& asked) : m_asked(asked) {}
            std::string GetReportPackageFile(TReport& report) override
            {
                m_asked.push_back(report.Name);
                return report.GetFileName();
            }

        private:
            std::vector<std::string>& m_asked;
        };
        // Packing needs this seam; NoPackingWithoutTheDistributionModule removes it to show the
        // refusal.
        InstallSeam<ITransportSeam>(app, std::make_unique<AskedTransport>(asked));
        test::WriteTaskFolder(
            dir.Path(),
            {{"XXB", rkBasic, ""}, {"P1", rkPlanar, ""}, {"S", rkFormatCal, ""}, {"V", rkView, ""}});
        // Each file holds its own relative name, so stored bytes show their source: desktop.ini
        // reads back as "desktop.ini". The expected lists leave out d.dbf, deeper/x.txt and
        // c2.txt.
        for (const char* name :
             {"_Resource/a.COD", "_Resource/b.ini", "_Resource/c.txt", "_Resource/d.dbf", "_Resource/e.conf",
              "_Resource/f.Sys", "_Resource/deeper/x.txt", "_script/s1.js", "_script/lib/s2.js",
              "_Resource/skins/k/1.png", "_Resource/note/填报说明.doc", "_Resource/_olap/m.olap",
              "_Chart/c1.CHT", "_Chart/c2.txt", "_Resource/source/r.script", "_Resource/dest/w.script",
              "desktop.ini", "_Resource/exceldata/e.xls"})
            dir.WriteFile(name, name);
        // Opened as upper-case TASK.PRJ, while the archive stores it as task.prj.
        task = TTask::Open(dir.Str() + "TASK.PRJ", true);
        task->RegInfo->UserId = "U1";
        task->RegInfo->UserList = {"PC1", "PC2"};
        task->SetAdminUserId("admin");
        task->SetLoginRequired(true);
    }

    // Declared first, so the seam is installed before the task opens and app is destroyed after
    // task.
    App app;
    test::TempDir dir;
    std::unique_ptr<TTask> task;
    std::vector<std::string> asked;
};

TEST_F(TaskPackageTest, StoredNamesInTheirOrder)
{
    const std::vector<std::string> common = {"task.prj",
                                             "task.ini",
                                             "_Resource\\a.COD",
                                             "_Resource\\b.ini",
                                             "_Resource\\c.txt",
                                             "_Resource\\e.conf",
                                             "_Resource\\f.Sys",
                                             "_script\\lib\\s2.js",
                                             "_script\\s1.js",
                                             "_Resource\\skins\\k\\1.png",
                                             "_Resource\\sdmsDataPath.ini",
                                             "_Resource\\note\\填报说明.doc"};
    const std::vector<std::string> tail = {
        "_Chart\\c1.CHT", "_Resource\\source\\r.script", "_Resource\\dest\\w.script",
        "desktop.ini",    "_Resource\\exceldata\\e.xls", "_Resource\\analyse.ini"};
    // "_Resource\analyse.conf" is written by the task itself and packed with the resources.
    for (bool withAnalysis : {false, true}) {
        SCOPED_TRACE(withAnalysis);
        // Cleared so each run compares only its own report requests.
        asked.clear();
        FakeArchive zip;
        // The returned temporaries are files made for packing, such as the sources of task.prj and
        // task.ini. Each run deletes them at its end.
        const std::vector<std::string> temporaries = AddTaskToArchive(*task, zip, withAnalysis);
        std::vector<std::string> expected = common;
        // Index 3 puts it between a.COD and b.ini.
        expected.insert(expected.begin() + 3, "_Resource\\analyse.conf");  // in name order
        // The olap model is packed only with analysis, right after the resources and before the
        // tail.
        if (withAnalysis) expected.push_back("_Resource\\_olap\\m.olap");
        expected.insert(expected.end(), tail.begin(), tail.end());
        const std::vector<std::string> reports = withAnalysis ? std::vector<std::string>{"XXB", "P1", "S", "V"}
                                                              : std::vector<std::string>{"XXB", "P1"};
        for (const std::string& name : reports) expected.push_back("_Reports\\" + name + ".RPF");
        EXPECT_EQ(zip.stored, expected);
        EXPECT_EQ(asked, reports);
        // sdmsDataPath.ini was never written to the folder, yet it is queued with empty content.
        EXPECT_EQ(zip.BytesOf("_Resource\\sdmsDataPath.ini"), "");
        EXPECT_EQ(zip.BytesOf("desktop.ini"), "desktop.ini");

        // The packed task file: only the packed reports, no login.
        TTask packed;
        // Reads the packed task file through the source file recorded for task.prj.
        lib::TMemoryStream stream(zip.BytesOf("task.prj"));
        packed.ReadStream(stream);
        EXPECT_EQ(NamesOf(packed.Reports), reports);
        EXPECT_FALSE(packed.IsLoginRequired());
        // The packed registration: the task's identity without its unit and computers.
        TRegisterInfo registration;
        // files[1] is the source queued under task.ini.
        registration.LoadFromFile(zip.files[1]);
        EXPECT_EQ(registration.Guid, task->RegInfo->Guid);
        EXPECT_TRUE(registration.UserList.empty());

        for (const std::string& file : temporaries) stdfs::remove(file);
    }
}

TEST_F(TaskPackageTest, TheTaskStaysAsItWasAlsoWhenTheArchiveRefusesAFile)
{
    task->FindReport("S")->UseSubstitute = 1;  // a report standing for a dynamic analysis is not packed
    // Snapshots taken before packing. The catalogue is compared by address, so packing must leave
    // the same object in place.
    const auto basic = NamesOf(task->Reports);
    const auto analysis = NamesOf(task->AnalysisReports);
    TReportInfos* catalogue = task->ReportCatalogue.get();
    const std::string options = task->Options;
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        // Without desktop.ini the fake throws when packing reaches it, which is after task.prj and
        // task.ini were already queued.
        if (refuse) stdfs::remove(dir / "desktop.ini");
        FakeArchive zip;
        std::vector<std::string> temporaries;
        if (refuse) {
            EXPECT_EQ(MessageOf([&] { temporaries = AddTaskToArchive(*task, zip, true); }),
                      fs::Resolve(dir.Str(), "desktop.ini") + " not Exists!");
            // The temporary files queued before the refusal are gone.
            for (std::size_t i : {0u, 1u}) EXPECT_FALSE(stdfs::exists(zip.files[i])) << zip.files[i];
        } else {
            temporaries = AddTaskToArchive(*task, zip, true);
            // With analysis the view report V is stored last, and the substituting S is stored
            // nowhere.
            EXPECT_EQ(zip.stored.back(), "_Reports\\V.RPF");
            EXPECT_EQ(std::count(zip.stored.begin(), zip.stored.end(), "_Reports\\S.RPF"), 0);
        }
        EXPECT_EQ(NamesOf(task->Reports), basic);
        EXPECT_EQ(NamesOf(task->AnalysisReports), analysis);
        // V must be the very object held as the last analysis report, so packing put the original
        // report objects back.
        EXPECT_EQ(task->FindReport("V"), task->AnalysisReports.back().Object.get());
        EXPECT_EQ(task->ReportCatalogue.get(), catalogue);
        EXPECT_EQ(task->Options, options);
        // Login, user and computers were removed only in the packed copies; the task still holds
        // them in both runs.
        EXPECT_TRUE(task->IsLoginRequired());
        EXPECT_EQ(task->RegInfo->UserId, "U1");
        EXPECT_EQ(task->RegInfo->UserList, (std::vector<std::string>{"PC1", "PC2"}));
        for (const std::string& file : temporaries) stdfs::remove(file);
    }
}

TEST_F(TaskPackageTest, NoPackingWithoutTheDistributionModule)
{
    // Without the transport seam, packing throws the unavailable text before queuing anything.
    app.Remove<ITransportSeam>();
    FakeArchive zip;
    // The zip must stay empty, so the check runs before any file is added.
    EXPECT_EQ(MessageOf([&] { AddTaskToArchive(*task, zip, false); }), texts::kReportPackageUnavailable);
    EXPECT_TRUE(zip.stored.empty());
}

}  // namespace
}  // namespace qs::api
