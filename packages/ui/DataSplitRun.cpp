/*
 * Wraps both data-split classes in one flow. RunSplit asks for a target folder, runs the given
 * split with the shared wait object as its progress, and reports how many files were made.
 * ShowDataSplit and ShowDataSplitByQuery differ only in which split class their lambda builds.
 */
#include "packages/ui/DataSplitRun.h"

#include "packages/DataSplit.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"

#include <cstdio>
#include <functional>

namespace qs::packages::ui {

namespace {

// Asks the folder, writes the files under the program's progress window (its abort stops the run and
// leaves nothing behind) and tells how many were made.
void RunSplit(const std::string& startFolder,
              const std::function<int(lib::TIntfPtr<lib::IProgress>, const std::string&)>& split)
{
    const auto folder = qs::ui::Port().ChooseFolder(texts::kExportTo, startFolder);
    // A cancelled folder question or an empty folder ends the action with no message.
    if (!folder || folder->empty()) return;
    int count = 0;
    try {
        // The wait-run object lives only inside the try block, so leaving it by return or by
        // exception ends the wait display.
        lib::THZWaitRun wait(texts::kMakingPackages);
        lib::HZWaitObj().SetHint(texts::kMakingPackages);
        count = split(lib::TIntfPtr<lib::IProgress>(&lib::HZWaitObj()), *folder);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        if (std::string(e.what()).empty() || std::string(e.what()) == "cancel") return;
        winkit::ShowExceptionBox(e);
        return;
    }
    char text[128];
    // snprintf cuts the message at the 128-byte buffer.
    std::snprintf(text, sizeof text, texts::kPackagesMade, count);
    winkit::ShowInfoBox(text);
}

}  // namespace

void ShowDataSplit(api::TTask& task, const std::string& startFolder)
{
    // The task is captured by reference; the lambda runs only inside RunSplit, before
    // ShowDataSplit returns.
    RunSplit(startFolder, [&task](lib::TIntfPtr<lib::IProgress> progress, const std::string& folder) {
        TDataSplite split(task.GetNetTaskIntf(), std::move(progress), folder);
        return split.Run();
    });
}

void ShowDataSplitByQuery(api::TReport& query, const std::string& startFolder)
{
    RunSplit(startFolder, [&query](lib::TIntfPtr<lib::IProgress> progress, const std::string& folder) {
        TdataSplitByQuery split(query, std::move(progress), folder);
        return split.Run();
    });
}

}  // namespace qs::packages::ui
