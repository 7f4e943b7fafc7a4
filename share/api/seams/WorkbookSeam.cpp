#include "share/api/seams/WorkbookSeam.h"

#include "share/api/seams/UnitSeam.h"

#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"

#include <memory>

namespace qs::api {

namespace {

struct MessengerHolder {
    std::unique_ptr<IMessenger> messenger;
};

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

void InstallMessenger(std::unique_ptr<IMessenger> messenger)
{
    App::Instance().Install(std::make_unique<MessengerHolder>(MessengerHolder{std::move(messenger)}));
}

IMessenger* Messenger()
{
    if (!App::Exists()) return nullptr;
    const auto* holder = App::Instance().Find<MessengerHolder>();
    return holder ? holder->messenger.get() : nullptr;
}

ITaskBook* TaskBook()
{
    IMessenger* messenger = Messenger();
    return messenger ? messenger->GetTaskBook() : nullptr;
}

lib::TStringMap& GetMarkCellDetailConfig() { return App::Instance().GetOrCreate<MarkConfig>().map; }

std::string GetQmarkDetailName() { return GetMarkCellDetailConfig().ReadString("qmark", "是否修改过"); }

std::string GetSmarkDetailName() { return GetMarkCellDetailConfig().ReadString("smark", "是否参与BI分析"); }

bool PrintingFlag() { return App::Exists() && App::Instance().GetOrCreate<PrintingState>().printing; }

void SetPrintingFlag(bool printing) { App::Instance().GetOrCreate<PrintingState>().printing = printing; }

const TUnitServices* UnitServices()
{
    return App::Exists() ? App::Instance().Find<TUnitServices>() : nullptr;
}

}  // namespace qs::api
