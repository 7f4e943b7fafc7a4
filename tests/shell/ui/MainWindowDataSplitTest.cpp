// "数据分割" and "分单位上报、" from the main window on the showcase task (registered as the province, its
// units with rows in the change log): one package per city, its whole subtree with the units' change-log
// rows, into the folder the user names.
#include "shell/ui/MainWindow.h"

#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/shell/ui/ShowcaseWindow.h"

#include <QAction>

#include <filesystem>
#include <string>

namespace qs::shell::ui {
namespace {

namespace fsys = std::filesystem;

using MainWindowDataSplit = ShowcaseWindow;

TEST_F(MainWindowDataSplit, OnePackagePerCity)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    form.Task()->Option->UpLoadErrUserMode = 2;  // the packages go without the audit questions
    for (const char* action : {"aSplitData", "aUploadByUser"}) {
        SCOPED_TRACE(action);
        const std::string folder = dir.Str() + action + "/";
        fsys::create_directories(folder);
        scripted->AnswerText(folder);
        form.Action(action)->trigger();
        ASSERT_FALSE(scripted->Messages().empty());
        EXPECT_EQ(scripted->Messages().back(), "成功生成2个数据包!");
        std::size_t files = 0;
        for (const auto& entry : fsys::recursive_directory_iterator(folder)) files += entry.is_regular_file();
        EXPECT_EQ(files, 2u);
    }
    EXPECT_TRUE(scripted->AllAnswered());
}

}  // namespace
}  // namespace qs::shell::ui
