#include "share/api/seams/WorkbookSeam.h"

#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"

#include <memory>

namespace qs::api {

namespace {

struct MarkConfig {
    lib::TStringMap map{"\r\n", "="};
    MarkConfig()
    {
        const std::string file = fs::Resolve(fs::ProgramDir(), "MarkConfig.cfg");
        if (fs::FileExists(file)) map.LoadFromFile(file);
    }
};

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

lib::TStringMap& GetMarkCellDetailConfig() { return App::Instance().GetOrCreate<MarkConfig>().map; }

std::string GetQmarkDetailName() { return GetMarkCellDetailConfig().ReadString("qmark", "是否修改过"); }

std::string GetSmarkDetailName() { return GetMarkCellDetailConfig().ReadString("smark", "是否参与BI分析"); }

bool PrintingFlag() { return App::Exists() && App::Instance().GetOrCreate<PrintingState>().printing; }

void SetPrintingFlag(bool printing) { App::Instance().GetOrCreate<PrintingState>().printing = printing; }

}  // namespace qs::api
