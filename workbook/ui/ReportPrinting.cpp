/*
 * Prints reports on the shared global printer, into a PDF file, or as a linked table drawn inside
 * a host report's cell. A job applies the report's print option to the printer, lays the report
 * out into a TPrintInfo against the paper size in 96-per-inch pixels, then draws each page through
 * a TPainterPageDevice, which maps page coordinates onto the painter's transform. TPrintManage
 * prints several reports as one job with running page numbers, and PrintReportsForUnits repeats
 * that job once per unit record, switching the task's current keys before each run. Failures
 * surface as Exception with a message constant, and the painter is ended on every exit path.
 */
#include "workbook/ui/ReportPrinting.h"

#include "lib/IntList.h"
#include "lib/ui/QtPrinters.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtCanvas.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include <cmath>

namespace qs::workbook {

namespace {

// The balanced-values switch follows the rounding-balance state of the report's task for a job.
class TBalanceGuard {
public:
    // The balanced-values switch is set true only when the sheet-mode switch is on, the report has
    // a task, and that task's current dataset matches kBalanceDataset by SameText; in every other
    // case it is set false.
    explicit TBalanceGuard(const api::TReport& report)
        : m_guard(api::CalcSwitches().BalancedValuesFlag,
                  api::CalcSwitches().SheetModeFlag && report.Task &&
                      enc::SameText(report.Task->CurrentDataset, kBalanceDataset))
    {
    }

private:
    api::TSwitchGuard m_guard;
};

// The printer prints what it is given: whole sheets, our own margins.
void PrepareSheet(QPrinter& printer)
{
    // Full-page mode with zero margins puts the page origin at the paper's corner, so layout
    // coordinates are paper coordinates.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PrintPages(api::TReport& report, TPrintInfo& info, QPrinter& printer, QPainter& painter, int fromPage,
                int toPage, bool& first)
{
    // Both axes take the printer's single resolution value.
    TPainterPageDevice device(painter, true, printer.resolution(), printer.resolution());
    for (int page = fromPage; page <= toPage; ++page) {
        // A new sheet is started before every page except the job's very first, and first is
        // shared by the caller across calls, so further copies or reports continue the same
        // document without a leading blank sheet. Pages are numbered from 1 here, but PrintPageAt
        // counts from 0.
        if (!first && !printer.newPage()) throw Exception(kPrintFailed);
        first = false;
        PrintPageAt(report, info, device, page - 1);
    }
}

// The settings' paper: its code, or for 256 the size of its own.
void ApplyPaper(QPrinter& printer, const lib::TPrintOption& option)
{
    // Every code other than the user paper code is passed to SetPaperCode unchanged.
    const auto code = static_cast<std::int16_t>(option.PageType);
    if (code == lib::kUserPaperCode)
        lib::SetCustomPaperSize(printer, {option.PageSizex, option.PageSizey});
    else
        lib::SetPaperCode(printer, code);
}

}  // namespace

// m_base holds the painter's transform as it stood when the device was made; SetMapping always
// composes onto it, and the destructor restores it.
TPainterPageDevice::TPainterPageDevice(QPainter& painter, bool toPrinter, double dpiX, double dpiY)
    : m_painter(painter),
      m_base(painter.transform()),
      m_canvas(std::make_unique<qs::ui::QtCanvas>(painter)),
      m_toPrinter(toPrinter),
      m_dpiX(dpiX),
      m_dpiY(dpiY)
{
}

// The painter goes back to its own transform: a device made on it after this one maps pages within that,
// not within this one's last page.
TPainterPageDevice::~TPainterPageDevice() { m_painter.setTransform(m_base); }

qs::ui::ICanvas& TPainterPageDevice::Canvas() { return *m_canvas; }

// QTransform(m11, m12, m21, m22, dx, dy) maps x to m11*x + m21*y + dx, and A * B applies A first,
// so a page point is scaled and offset before the base transform. Example: ScaleX 2 and OriginX 10
// send page x 5 to 2*5+10 = 20, which m_base then maps.
void TPainterPageDevice::SetMapping(const TPageMapping& mapping)
{
    m_painter.setTransform(
        QTransform(mapping.ScaleX, 0, 0, mapping.ScaleY, mapping.OriginX, mapping.OriginY) * m_base);
}

// Falls back from the detail name to the alias to the plain name, taking the first one that is not
// empty.
std::string ReportCaption(const api::TReport& report)
{
    if (!report.DetailName.empty()) return report.DetailName;
    if (!report.Alias.empty()) return report.Alias;
    return report.Name;
}

void ApplyPrintOption(QPrinter& printer, const lib::TPrintOption& option)
{
    // Only the global printer is switched to the named printer; another printer, such as a local
    // PDF one, keeps its own and only takes the paper. With no name, only the orientation changes.
    // Any failure is shown to the user and then rethrown to the caller.
    try {
        if (!option.PrinterName.empty()) {
            if (&printer == &lib::GlobalPrinter()) lib::SelectPrinter(option.PrinterName);
            ApplyPaper(printer, option);
        }
        printer.setPageOrientation(option.Orient == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    } catch (const std::exception& e) {
        qs::ui::ShowInfo(e.what());
        throw;
    }
}

lib::TIntPair GetPagePixelSize(const QPagedPaintDevice& device)
{
    // Uses the full paper rectangle, margins included, at 96 units per inch: an A4 sheet of 8.27
    // by 11.69 inches rounds to 794 by 1122.
    const QSizeF inches = device.pageLayout().fullRect(QPageLayout::Inch).size();
    return {static_cast<int>(std::lround(inches.width() * 96)),
            static_cast<int>(std::lround(inches.height() * 96))};
}

// The info flags are reset to whole-report defaults before layout. Any failure here, including
// printer selection, is rethrown as kPrinterAccessFailed and drops the original message, which
// ApplyPrintOption has already shown.
void BuildPrintInfo(api::TReport& report, TPrintInfo& info, bool applyPrinter)
{
    try {
        info.Mode = 0;
        info.PrintFreeCells = true;
        info.PrintEmptyRows = true;
        info.DropOuterBorders = false;
        info.PrintPageNumber = false;
        info.FirstPageNumber = 1;
        info.PrintFooterRows = true;
        QPrinter& printer = lib::GlobalPrinter();
        if (applyPrinter) ApplyPrintOption(printer, report.PrintOption);
        LayoutReport(report, info, GetPagePixelSize(printer));
    } catch (const std::exception&) {
        throw Exception(kPrinterAccessFailed);
    }
}

void PrintPageRange(api::TReport& report, TPrintInfo& info, QPrinter& printer, int fromPage, int toPage,
                    int copies)
{
    info.BlankForm = PrintEmptyFormSwitch();
    printer.setDocName(QString::fromStdString(ReportCaption(report)));
    PrepareSheet(printer);
    // toPage is capped at the page count and fromPage is raised to 1. A range with fromPage above
    // toPage still begins and ends the job, but draws nothing.
    toPage = std::min(toPage, info.PageCount);
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception(kPrintFailed);
    try {
        TBalanceGuard balance(report);
        bool first = true;
        // A copies value below 1 counts as one copy, and each copy redraws the whole range in the
        // same job.
        for (int copy = 0; copy < std::max(copies, 1); ++copy)
            PrintPages(report, info, printer, painter, std::max(fromPage, 1), toPage, first);
    } catch (const std::exception&) {
        // The painter is ended before rethrowing; the rethrown Exception carries only
        // kPrintFailed.
        painter.end();
        throw Exception(kPrintFailed);
    }
    painter.end();
}

void PrintReportPages(api::TReport& report, int fromPage, int toPage, bool build, int copies)
{
    QPrinter& printer = lib::GlobalPrinter();
    TPrintInfo info;
    // With build set, the report's print option is applied to the printer first; otherwise layout
    // uses the printer exactly as it stands.
    if (build) {
        info.BlankForm = PrintEmptyFormSwitch();
        BuildPrintInfo(report, info, true);
    } else {
        LayoutReport(report, info, GetPagePixelSize(printer));
    }
    // For PDF output the user must choose a file, and cancelling returns without printing
    // anything.
    if (!EnsureOutputFile(printer, report.Name)) return;
    // One job: a second job on a file printer would write over the first.
    PrintPageRange(report, info, printer, fromPage, toPage, std::max(copies, 1) * DrawnCopies(printer));
}

int DrawnCopies(const QPrinter& printer)
{
    // When the driver makes the copies itself, each page is drawn once; otherwise it is drawn
    // copyCount times (at least once).
    return printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
}

bool EnsureOutputFile(QPrinter& printer, const std::string& name)
{
    // Output that is not PDF needs no file name.
    if (printer.outputFormat() != QPrinter::PdfFormat) return true;
    const auto file = qs::ui::Port().SaveFileName(kPrintToFile, "", name + ".pdf", {{kPdfFilter, "*.pdf"}});
    if (!file) return false;
    printer.setOutputFileName(QString::fromStdString(*file));
    return true;
}

int PrintReportToPdf(api::TReport& report, const std::string& fileName)
{
    // The printer is local rather than global, so ApplyPrintOption does not select a named printer
    // and only sets its paper and orientation.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(fileName));
    ApplyPrintOption(printer, report.PrintOption);
    ApplyPaper(printer, report.PrintOption);  // also where no printer is named
    PrepareSheet(printer);
    TPrintInfo info;
    info.BlankForm = PrintEmptyFormSwitch();
    LayoutReport(report, info, GetPagePixelSize(printer));
    // All pages are printed once, and the page count is returned to the caller.
    PrintPageRange(report, info, printer, 1, info.PageCount, 1);
    return info.PageCount;
}

int LinkedRowsPerPage(api::TReport& host, api::TlinkInfor& link, const lib::TRect& rect)
{
    // Returns 0 when there is no task, the link is invalid or the linked report is not found. A
    // missing record set counts as 0 rows.
    if (!host.Task || !link.IsValid()) return 0;
    api::TReport* linked = host.Task->FindReport(link.LinkedReport);
    if (!linked) return 0;
    auto rows = OpenReportRecords(*linked, link.NeedsSortByKey());
    return BuildLinkedPrintInfo(*linked, link, rect, 1, false, rows ? rows->Count() : 0).PlanarRowsPerPage;
}

void PaintLinkedReport(api::TReport& host, QPainter& painter, api::TlinkInfor& link, const lib::TRect& rect)
{
    if (!host.Task || !link.IsValid()) return;
    api::TReport* linked = host.Task->FindReport(link.LinkedReport);
    // A report linked to itself is not drawn.
    if (!linked || linked == &host) return;
    auto rows = OpenReportRecords(*linked, link.NeedsSortByKey());
    TPrintInfo info = BuildLinkedPrintInfo(*linked, link, rect, 1, false, rows ? rows->Count() : 0);
    // The records are released once their count has been used for layout, before any drawing
    // starts.
    rows.reset();
    // The save and restore bracket the device, whose destructor resets the transform first, so the
    // painter's full state comes back even when drawing throws.
    painter.save();
    try {
        // Uses 96 per inch on both axes, the same unit as GetPagePixelSize.
        TPainterPageDevice device(painter, false, 96, 96);
        PrintPageFromRecord(*linked, info, device, link.RefreshMark, link.NeedsSortByKey());
    } catch (const std::exception&) {  // a linked table that cannot be drawn leaves its cell empty
    }
    painter.restore();
}

void TPrintManage::PrintReportList(const std::vector<api::TReport*>& reports, int startPage, QPrinter& printer)
{
    PrintReportRuns(reports, startPage, printer, 1, {});
}

void TPrintManage::PrintReportRuns(const std::vector<api::TReport*>& reports, int startPage,
                                   QPrinter& printer, int runs, const std::function<bool(int)>& prepare)
{
    // NextPageNumber is reset even when the list is empty and the call throws.
    NextPageNumber = startPage;
    if (reports.empty()) throw Exception(kNoReportToPrint);
    api::TReport& first = *reports.front();
    // Only the first report's print option sets up the printer for the whole job.
    ApplyPrintOption(printer, first.PrintOption);
    std::string title = ReportCaption(first);
    if (reports.size() > 1) title += kAndOtherReports;
    printer.setDocName(QString::fromStdString(title));
    PrepareSheet(printer);
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception(std::string(kBatchPrintFailed));
    bool firstPage = true;
    try {
        // Collated: each copy holds every run in order, each run numbered from the start page.
        const int copies = DrawnCopies(printer);
        for (int copy = 0; copy < copies; ++copy) {
            for (int run = 0; run < runs; ++run) {
                // A run whose prepare step returns false is skipped in every copy, with no pages
                // drawn for it.
                if (prepare && !prepare(run)) continue;
                // Numbering restarts with each run. Example: with start page 1 and reports of 3
                // and 2 pages, the first report is numbered 1 to 3 and the second 4 to 5, and the
                // next run begins again at 1.
                NextPageNumber = startPage;
                for (api::TReport* report : reports) {
                    TPrintInfo info;
                    info.BlankForm = PrintEmptyFormSwitch();
                    LayoutReport(*report, info, GetPagePixelSize(printer));
                    info.PrintPageNumber = true;
                    info.FirstPageNumber = NextPageNumber;
                    NextPageNumber += info.PageCount;
                    // Sheet mode is forced on for each report, and that switch is one condition of
                    // the balance guard made right after it.
                    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
                    TBalanceGuard balance(*report);
                    PrintPages(*report, info, printer, painter, 1, info.PageCount, firstPage);
                }
            }
        }
    } catch (const Exception& e) {
        // An Exception is rethrown with its message behind kBatchPrintFailed. Any other exception
        // is rethrown unchanged after the painter is ended.
        painter.end();
        throw Exception(std::string(kBatchPrintFailed) + e.what());
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

void PrintReportsForUnits(api::TTask& task, const std::vector<api::TReport*>& reports, int startPage,
                          const lib::TIntList& units, QPrinter& printer)
{
    xbase::Table* xxb = task.XxbTable();
    // With no units listed or no unit table, the reports are printed once as a plain list.
    if (units.Count() == 0 || !xxb) {
        PrintManager().PrintReportList(reports, startPage, printer);
        return;
    }
    // The current key goes back first, then the reports reload its records, however the run ends.
    struct TReload {
        // Declared before the value guards, so it is destroyed after them.
        const std::vector<api::TReport*>& reports;
        ~TReload()
        {
            for (api::TReport* report : reports) report->LoadCurrentRecord(0);
        }
    } reload{reports};
    // Each guard is built from its field's present value; the run callback below overwrites the
    // four fields for each unit.
    api::TValueGuard<std::string> bbq(task.CurrentBbq, task.CurrentBbq);
    api::TValueGuard<std::string> userid(task.CurrentUserid, task.CurrentUserid);
    api::TValueGuard<std::string> upid(task.CurrentUpid, task.CurrentUpid);
    api::TValueGuard<std::string> btype(task.CurrentBtype, task.CurrentBtype);
    PrintManager().PrintReportRuns(reports, startPage, printer, units.Count(), [&](int run) {
        // The run index picks a unit's record number. A record that cannot be reached makes the
        // run skip, and the previous keys stay in place.
        if (api::DbfGoRecord(*xxb, units.Get(run)) <= 0) return false;
        task.CurrentBbq = api::RecGetBbq(*xxb);
        task.CurrentUserid = api::RecGetUserid(*xxb);
        task.CurrentUpid = api::RecGetUpid(*xxb);
        task.CurrentBtype = api::RecGetBtype(*xxb);
        for (api::TReport* report : reports) report->LoadCurrentRecord(0);
        return true;
    });
}

// One shared instance, created on first use through App.
TPrintManage& PrintManager() { return App::Instance().GetOrCreate<TPrintManage>(); }

}  // namespace qs::workbook
