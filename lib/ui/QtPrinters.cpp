/*
 * Keeps one QPrinter per App, made lazily at high resolution and pointed at the system default
 * printer or at PDF output. Callers pick its printer by name, with fallbacks to the printer
 * recorded at start and then the system default, and read or set its paper. Paper sizes go between
 * Qt's millimetres and whole tenths of a millimetre; paper codes go through QPageSize's Windows
 * ids.
 */
#include "lib/ui/QtPrinters.h"

#include "lib/Printers.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>

namespace qs::lib {

namespace {

// Held in the App, so the printer is destroyed with the App.
struct TGlobalPrinter {
    std::unique_ptr<QPrinter> printer;
};

// The system's default printer, or PDF output when there is none.
void UseSystemDefault(QPrinter& printer)
{
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(name);
}

// Rounds to the nearest tenth: 297.04 mm gives 2970.4, which becomes 2970.
int TenthsOfMm(double mm) { return static_cast<int>(std::lround(mm * 10.0)); }

}  // namespace

void RecordStartupPrinter() { RecordDefaultPrinterName(QPrinterInfo::defaultPrinterName().toStdString()); }

// Later calls return the same object, so a printer or paper chosen by one caller holds for all
// others.
QPrinter& GlobalPrinter()
{
    TGlobalPrinter& holder = App::Instance().GetOrCreate<TGlobalPrinter>();
    if (!holder.printer) {
        holder.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        UseSystemDefault(*holder.printer);
    }
    return *holder.printer;
}

// Linear scan; the first name equal under enc::SameText wins.
int FindPrinterIndex(const QStringList& installed, const std::string& name)
{
    for (int i = 0; i < installed.size(); ++i)
        if (enc::SameText(installed[i].toStdString(), name)) return i;
    return -1;
}

// The result reflects only the first lookup, so a fallback to the start-up printer or to the
// system default still returns false.
bool SelectPrinter(const std::string& name)
{
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    int index = FindPrinterIndex(installed, name);
    const bool found = index >= 0;
    if (!found) index = FindPrinterIndex(installed, DefaultPrinterName());
    QPrinter& printer = GlobalPrinter();
    if (index >= 0)
        printer.setPrinterName(installed[index]);
    else
        UseSystemDefault(printer);
    return found;
}

std::string CurrentPrinterName()
{
    const QPrinter& printer = GlobalPrinter();
    // NativeFormat means a real printer is selected; PDF output reads as an empty name.
    return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName().toStdString()
                                                            : std::string();
}

bool GetPaperDimensions(const QPrinter& printer, TIntPair& size)
{
    if (!printer.isValid()) {
        size = {-1, -1};
        return false;
    }
    // For A4 Qt gives 210 x 297 mm, stored as (2100, 2970).
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    size = {TenthsOfMm(mm.width()), TenthsOfMm(mm.height())};
    return true;
}

std::int16_t GetPaperCode(const QPrinter& printer)
{
    if (!printer.isValid()) return -1;
    // windowsId is the platform paper number, so A4 yields 9.
    return static_cast<std::int16_t>(printer.pageLayout().pageSize().windowsId());
}

bool IsStandardPaper(std::int16_t paperCode) { return paperCode != kUserPaperCode; }

void SetPaperCode(QPrinter& printer, std::int16_t paperCode)
{
    // QPageSize::id maps a Windows paper number to a Qt id; Custom means Qt has none for it, and
    // the printer keeps its paper.
    const QPageSize::PageSizeId id = QPageSize::id(paperCode);
    if (id == QPageSize::Custom) return;
    printer.setPageSize(QPageSize(id));
}

void SetCustomPaperSize(QPrinter& printer, TIntPair size)
{
    // Sizes that are not positive change nothing. (2100, 1485) becomes 210 x 148.5 mm; ExactMatch
    // stops Qt from snapping it to a nearby standard size.
    if (size.X <= 0 || size.Y <= 0) return;
    printer.setPageSize(QPageSize(QSizeF(size.X / 10.0, size.Y / 10.0), QPageSize::Millimeter, QString(),
                                  QPageSize::ExactMatch));
}

}  // namespace qs::lib
