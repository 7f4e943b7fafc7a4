// Packing a task into a real "zipfile" archive and unpacking it elsewhere gives the packed task back.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/folder/ZipTaskArchive.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;

// Round trip through the real zip writer and reader. The transport returns each report's own file,
// so the unpacked .RPF files must match the originals byte for byte.
TEST(ZipTaskArchive, PackedTaskUnpacksToTheSameTask)
{
    App app;
    test::InstallScriptedUi();
    class FileTransport : public TAbsentTransportSeam {
    public:
        std::string GetReportPackageFile(TReport& report) override { return report.GetFileName(); }
    };
    InstallSeam<ITransportSeam>(app, std::make_unique<FileTransport>());
    test::TempDir dir, out, dest;
    // Non-ASCII report details and resource names check that text survives packing and extraction.
    test::WriteTaskFolder(dir.Path(), {{"XXB", rkBasic, "信息表"}, {"P1", rkPlanar, "主表"}});
    dir.WriteFile("_Resource/代码.cod", "code table");
    dir.WriteFile("desktop.ini", "[.ShellClassInfo]");
    auto task = TTask::Open(dir.Str() + "TASK.PRJ", true);

    {
        auto zip = lib::FileZip_old::TFileZip::CreateFile(out.Str() + "pack.zip");
        TZipTaskArchive archive(*zip);
        const std::vector<std::string> temporaries = AddTaskToArchive(*task, archive, false);
        // The temporaries are removed only after Save has written the archive.
        zip->Save();
        for (const std::string& file : temporaries) stdfs::remove(file);
    }
    // Stored names use backslashes, and after extraction the files are looked up below by
    // slash-separated folder paths.
    lib::TFileUnZip::CreateFile(out.Str() + "pack.zip")->ExtractAll(dest.Str());

    const auto unpacked = test::FolderSnapshot(dest.Path());
    for (const char* name : {"_Resource/代码.cod", "desktop.ini", "_Reports/XXB.RPF", "_Reports/P1.RPF"}) {
        ASSERT_EQ(unpacked.count(name), 1u) << name;
        EXPECT_EQ(unpacked.at(name), test::ReadFileBytes(dir / name)) << name;
    }
    // The task file comes out under the lower-case name task.prj.
    auto copy = TTask::Open(dest.Str() + "task.prj", true);
    EXPECT_EQ(test::NamesOf(copy->Reports), (std::vector<std::string>{"XXB", "P1"}));
    EXPECT_EQ(copy->FindReport("P1")->DetailName, "主表");
    // The registration travels with the task, so the Guid matches the source task's.
    EXPECT_EQ(copy->RegInfo->Guid, task->RegInfo->Guid);
}

}  // namespace
}  // namespace qs::api
