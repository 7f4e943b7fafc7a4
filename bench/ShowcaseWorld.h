// The showcase task as the analysis benches start from it: the program object with the formula and analysis
// parts installed, the task made and loaded in the run's private folder and, when asked, its information
// report's table open with period 202401-- current. The folder goes when the world does, after the task.
#pragma once

#include "analysis/Install.h"
#include "bench/RunFolder.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace qs::bench {

class TShowcaseWorld {
public:
    enum class TData { Closed, Open };

    explicit TShowcaseWorld(const std::string& bench, TData data = TData::Open)
        : m_folder{MakeRunFolder(bench)}
    {
        formula::Install(app);
        analysis::Install(app);
        sample::MakeShowcaseTask(Folder() + "showcase");
        task.LoadFromFolder(Folder() + "showcase", true);
        if (data == TData::Closed) return;
        task.GetXxbReport()->OpenDataTable();
        task.LoadBbqList();
        task.CurrentBbq = "202401--";
    }

    // The run's private folder, "/" at its end.
    const std::string& Folder() const { return m_folder.Path; }

private:
    // First made, last gone: the folder is removed once the task has closed its files.
    struct TRemovedFolder {
        std::string Path;
        ~TRemovedFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
    } m_folder;

public:
    App app;
    api::TTask task;
};

}  // namespace qs::bench
