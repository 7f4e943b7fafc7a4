// The main window's two commands that write a server task package to a file: "另存为Brindlen任务" into a
// folder (the task folder's name with ".JWT", analysis reports included) and "发布成Vendrel任务" into a
// named file (basic reports only), each read back by an independent reader; the refusals before writing.
#include "lib/FileUtils.h"
#include "lib/Md5.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "transport/PackageReportFile.h"

#include <QAction>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace qs::shell::ui {
namespace {

namespace fsys = std::filesystem;

class ServerTaskFiles : public test::QtAppTest {
protected:
    ServerTaskFiles() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        packages::Install(app);
        transport::Install(app);
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        // A task folder registered through the shell carries its folder settings; packing needs them.
        std::ofstream(dir.Path() / "Showcase.QVF" / "desktop.ini")
            << "[.ShellClassInfo]\r\nInfoTip=Showcase\r\n";
    }
    // The packed reports the task holds: basic and variable-length ones, and the analysis kinds with them.
    static long Reports(api::TTask& task, bool withAnalysis)
    {
        long count = 0;
        for (const std::vector<api::TReportItem>* list : {&task.Reports, &task.AnalysisReports})
            for (const api::TReportItem& item : *list)
                if (item.Object && !item.Object->UseSubstitute && !item.Object->IsAuditNoteReport &&
                    (item.Object->Kind < 2 || (withAnalysis && item.Object->Kind <= 6)))
                    ++count;
        return count;
    }
    static long PackedReports(const transport::test::TPackageListing& listing)
    {
        return std::count_if(listing.Entries.begin(), listing.Entries.end(), [](const auto& entry) {
            return entry.Name.size() > 4 && entry.Name.substr(entry.Name.size() - 4) == ".JLX";
        });
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
};

TEST_F(ServerTaskFiles, SaveAsAndPublishWriteServerPackages)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();

    ui.AnswerText(dir.Str() + "out/sub");
    form.Action("aSaveAsDuz")->trigger();
    const std::string saved = dir.Str() + "out/sub/Showcase.JWT";
    EXPECT_EQ(ui.Messages().back(), "任务已另存为:" + saved);
    const auto listing = transport::test::ReadPackageIndependently(saved);
    EXPECT_EQ(listing.Kind, "guid");
    EXPECT_NE(listing.Comment.find("{93FED791-D7A5-4BCF-A1E7-B2678028D880}"), std::string::npos);
    EXPECT_NE(listing.Comment.find("majorVersion=" + task.CalcStructureHash()), std::string::npos);
    const auto names = listing.Names();
    EXPECT_EQ(names.front(), "\\Task.TSK");
    EXPECT_NE(std::find(names.begin(), names.end(), "\\_Resource\\QVF.QZW"), names.end());
    EXPECT_EQ(PackedReports(listing), Reports(task, true));
    // Each code table's description goes along, its digest refreshed and in its name=value form.
    ASSERT_NE(std::find(names.begin(), names.end(), "\\_Resource\\CPDM.CO$"), names.end());
    const std::string description = dir.Str() + "CPDM.CO$";
    transport::test::ReadPackageIndependently(saved, "\\_Resource\\CPDM.CO$", description);
    const std::string digest =
        lib::MD5DigestToStr(lib::MD5File(dir.Str() + "Showcase.QVF/_Resource/CPDM.COD"));
    const std::string text = lib::ReadFileText(description);
    EXPECT_NE(text.find("code.caption0="), std::string::npos);
    EXPECT_NE(text.find("code.hash=" + digest), std::string::npos) << text;

    ui.AnswerText(dir.Str() + "pub");
    form.Action("aPublishZud")->trigger();
    EXPECT_EQ(ui.Messages().back(), "done!");
    const auto published = transport::test::ReadPackageIndependently(dir.Str() + "pub.jwt");
    EXPECT_EQ(published.Kind, "guid");
    EXPECT_EQ(PackedReports(published), Reports(task, false));
    EXPECT_TRUE(ui.AllAnswered());
}

// A folder that cannot be made is refused; a changed task asks first, and Cancel stops before the folder
// is asked for; a cancelled file dialog writes nothing.
TEST_F(ServerTaskFiles, RefusalsWriteNothing)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    std::ofstream(dir.Path() / "plain.txt") << "x";
    ui.AnswerText(dir.Str() + "plain.txt/inner");
    form.Action("aSaveAsDuz")->trigger();
    EXPECT_EQ(ui.Messages().back(), "任务路径:" + dir.Str() + "plain.txt/inner不存在！");

    form.Task()->Modified = true;
    ui.AnswerMessage(qs::ui::Answer::Cancel);
    const std::size_t shown = ui.History().size();
    form.Action("aSaveAsDuz")->trigger();
    ASSERT_EQ(ui.History().size(), shown + 1);
    EXPECT_EQ(ui.History().back().text,
              "报表任务参数（表样、系统设置、打印参数等）已经改变，要保存后再另存为吗？");

    ui.AnswerText(std::nullopt);
    form.Action("aPublishZud")->trigger();
    EXPECT_FALSE(fsys::exists(dir.Path() / "Showcase.jwt"));
    EXPECT_TRUE(ui.AllAnswered());
}

}  // namespace
}  // namespace qs::shell::ui
