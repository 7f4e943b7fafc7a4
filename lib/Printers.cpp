#include "lib/Printers.h"

#include "platform/base/App.h"

namespace qs::lib {

namespace {

struct TStartupPrinter {
    std::string DefaultName;
};

}  // namespace

void RecordDefaultPrinterName(std::string name)
{
    App::Instance().GetOrCreate<TStartupPrinter>().DefaultName = std::move(name);
}

std::string DefaultPrinterName()
{
    const TStartupPrinter* printer = App::Exists() ? App::Instance().Find<TStartupPrinter>() : nullptr;
    return printer ? printer->DefaultName : std::string();
}

}  // namespace qs::lib
