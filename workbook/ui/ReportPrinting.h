// Printing report sheets through the program's printer object: the printer and paper a report's
// settings name, the page size in 96-dpi pixels, print jobs over page ranges, and the drawing device over
// a QPainter (the printer's, a PDF writer's or the preview's). Where no printer is installed the printer
// object writes PDF files.
#pragma once

#include "lib/Records.h"
#include "workbook/rules/PagePrinter.h"

#include <QTransform>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace qs::lib {
class TIntList;
}

namespace qs::api {
class TReport;
class TTask;
class TlinkInfor;
}  // namespace qs::api

namespace qs::ui {
class QtCanvas;
}

namespace qs::workbook {

// A page device over a painter: the mapping becomes the painter's transform, within the transform the
// painter had when the device was made; that one is back when the device goes.
class TPainterPageDevice : public IPageDevice {
public:
    TPainterPageDevice(QPainter& painter, bool toPrinter, double dpiX, double dpiY);
    ~TPainterPageDevice() override;
    qs::ui::ICanvas& Canvas() override;
    void SetMapping(const TPageMapping& mapping) override;
    bool ToPrinter() const override { return m_toPrinter; }
    double DpiX() const override { return m_dpiX; }
    double DpiY() const override { return m_dpiY; }

private:
    QPainter& m_painter;
    QTransform m_base;  // the painter's own transform: pages map within it
    std::unique_ptr<qs::ui::QtCanvas> m_canvas;
    bool m_toPrinter;
    double m_dpiX, m_dpiY;
};

// The caption a print job carries: the detailed name, else the short name, else the name.
std::string ReportCaption(const api::TReport& report);

// Selects the settings' printer (the default one when it is not installed), the paper (256: the size
// of its own) and the orientation; with no printer named only the orientation. A failure is shown and
// raised again.
void ApplyPrintOption(QPrinter& printer, const lib::TPrintOption& option);
// The paper of the printer in 96-dpi pixels (the whole sheet: margins are the report's own).
lib::TIntPair GetPagePixelSize(const QPagedPaintDevice& device);

// Lays out a print run for the program's printer (applying the report's printer settings when asked);
// raises "访问打印机失败！" when that fails.
void BuildPrintInfo(api::TReport& report, TPrintInfo& info, bool applyPrinter);
// One print job of pages fromPage to toPage (1-based) on printer, the range drawn copies times over;
// raises "打印失败，请检查打印机是否连通！".
void PrintPageRange(api::TReport& report, TPrintInfo& info, QPrinter& printer, int fromPage, int toPage,
                    int copies);
// With build, a new layout with the empty-form switch and the report's printer; then one job of copies
// on the program's printer. A printer that writes PDF asks for the file first; nothing is printed without one.
void PrintReportPages(api::TReport& report, int fromPage, int toPage, bool build, int copies);
// How many times a job draws its pages: the printer's number of copies where the printer does not make
// them itself (a PDF file), else 1.
int DrawnCopies(const QPrinter& printer);
// A printer that writes PDF asks for the file's name (offering name.pdf); false when the user declines.
bool EnsureOutputFile(QPrinter& printer, const std::string& name);
// Writes every page of the report into a PDF file (no printer needed); the number of pages.
int PrintReportToPdf(api::TReport& report, const std::string& fileName);

// Draws a page of a linked variable-length table from the link's record on into its host cell's rectangle
// on a sheet (logical pixels of the sheet's painter), the outer lines left to the host cell.
void PaintLinkedReport(api::TReport& host, QPainter& painter, api::TlinkInfor& link, const lib::TRect& rect);
// The record rows a linked table shows in a cell of that rectangle on screen.
int LinkedRowsPerPage(api::TReport& host, api::TlinkInfor& link, const lib::TRect& rect);

// Printing several reports as one job with running page numbers.
class TPrintManage {
public:
    // Prints the reports in order as one job; the pages are numbered from startPage on.
    void PrintReportList(const std::vector<api::TReport*>& reports, int startPage, QPrinter& printer);
    // Prints the reports once for each of runs in one job (one file on a PDF printer), prepare(run)
    // readying each run first (false leaves it out); every run numbered from startPage.
    void PrintReportRuns(const std::vector<api::TReport*>& reports, int startPage, QPrinter& printer,
                         int runs, const std::function<bool(int)>& prepare);
    int NextPageNumber = 1;
};
// The program-wide print manager (made on first use).
TPrintManage& PrintManager();

// Prints the reports through the print manager once for each unit (record numbers of the task's unit
// table), all in one job; with no unit, once for the current key. The current key and its records are
// back when it ends.
void PrintReportsForUnits(api::TTask& task, const std::vector<api::TReport*>& reports, int startPage,
                          const lib::TIntList& units, QPrinter& printer);

}  // namespace qs::workbook
