// Draws the pages of a print run on a canvas: a fixed report on one page, a fixed report split into
// pages with its fixed rows and columns repeated, and a variable-length report whose data row becomes a
// band of records a page at a time, with page subtotals, totals and page numbers. The drawing changes the
// report for a page (zoom, grid origin, row heights, column widths, border lines, free-cell places) and
// puts everything back afterwards, also when the page fails.
#pragma once

#include "workbook/rules/PrintLayout.h"

namespace qs::ui {
class ICanvas;
}

namespace qs::workbook {

// Where pages are drawn: a canvas whose logical pixels the device maps to its own.
class IPageDevice {
public:
    virtual ~IPageDevice() = default;
    virtual qs::ui::ICanvas& Canvas() = 0;
    virtual void SetMapping(const TPageMapping& mapping) = 0;
    virtual bool ToPrinter() const = 0;
    // Dots per inch of the device (the printer's); 96 on screen.
    virtual double DpiX() const = 0;
    virtual double DpiY() const = 0;
};

// The layout of a report's print run on a page of pageSize pixels: the stored settings, the pages, and,
// for a report with one cell linked to a variable-length report, one page per page of that table.
void LayoutReport(api::TReport& report, TPrintInfo& info, const lib::TIntPair& pageSize);

// Draws page pageIndex (0-based): a variable-length report's table first moves to the page's first record.
void PrintPageAt(api::TReport& report, TPrintInfo& info, IPageDevice& device, int pageIndex);
// Draws the first page of a variable-length report from the record recNo on (the page's first record
// otherwise, or when the report's rows do not hold recNo); byKeyCells orders the rows by the key cells.
void PrintPageFromRecord(api::TReport& report, TPrintInfo& info, IPageDevice& device, int recNo,
                         bool byKeyCells);

// The page number line ("第n页") of a page, when the task numbers its pages.
std::string PageNumberText(int pageIndex, int firstPageNumber);

}  // namespace qs::workbook
