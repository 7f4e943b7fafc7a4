/*
 * Provides the fallback workbook seam, the task-book lookup through the installed seam, and two
 * App-held singletons: the mark-name configuration, loaded on first request, and the printing
 * flag.
 */
#include "share/api/seams/WorkbookSeam.h"

#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"

#include <memory>

namespace qs::api {

namespace {

// The App holds this state through GetOrCreate, so there is one flag per App instance.
struct PrintingState {
    bool printing = false;
};

}  // namespace

IWorkbookSeam& IWorkbookSeam::Absent()
{
    static TAbsentWorkbookSeam absent;
    return absent;
}

ITaskBook* TaskBook() { return Seam<IWorkbookSeam>().GetTaskBook(); }

TMarkCellDetailNameConfig::TMarkCellDetailNameConfig() : lib::TStringMap("\r\n", "=")
{
    const std::string file = fs::Resolve(fs::ProgramDir(), "MarkConfig.cfg");
    // A missing file leaves the map empty, so the name getters fall back to their defaults.
    if (fs::FileExists(file)) LoadFromFile(file);
}

std::string TMarkCellDetailNameConfig::GetModifiedMarkName() const
{
    return ReadString("qmark", "是否修改过");
}

std::string TMarkCellDetailNameConfig::GetBIMarkName() const { return ReadString("smark", "是否参与BI分析"); }

TMarkCellDetailNameConfig& GetMarkConfig()
{
    return App::Instance().GetOrCreate<TMarkCellDetailNameConfig>();
}

lib::TStringMap& GetMarkCellDetailConfig() { return GetMarkConfig(); }

std::string GetQmarkDetailName() { return GetMarkConfig().GetModifiedMarkName(); }

std::string GetSmarkDetailName() { return GetMarkConfig().GetBIMarkName(); }

// Without an App it reports false rather than creating the state.
bool PrintingFlag() { return App::Exists() && App::Instance().GetOrCreate<PrintingState>().printing; }

void SetPrintingFlag(bool printing) { App::Instance().GetOrCreate<PrintingState>().printing = printing; }

}  // namespace qs::api
