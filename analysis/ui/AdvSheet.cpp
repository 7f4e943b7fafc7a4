/*
 * Shows a task-book sheet inside a tool's host widget, with a column strip and a row strip beside
 * it. AttachReport finds or opens the sheet, hooks its scrolling so the strips follow, moves it
 * into the host, creates the strips and lays everything out. Sizes dragged in a strip are written
 * back into the report through StripSized. LayoutInHost places the sheet and strips and has to be
 * called again after every host resize. Detach unhooks the sheet, frees the strips and closes the
 * sheet in the book.
 */
#include "analysis/ui/AdvSheet.h"

#include <algorithm>

#include <QApplication>
#include <QWidget>

#include "share/api/report/Report.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/SheetHeaders.h"
#include "workbook/ui/TaskBook.h"

namespace qs::analysis::ui {

namespace {

constexpr int kZoom100 = 5;  // the zoom index of 100 %

}  // namespace

Tadvsheet::Tadvsheet() = default;

Tadvsheet::~Tadvsheet() { Detach(); }

void Tadvsheet::AttachReport(workbook::TTaskBook& book, api::TReport& report, QWidget& host)
{
    // Whatever was attached before is closed and its strips are freed before the new sheet is
    // taken.
    Detach();
    workbook::TRpSheet* sheet = book.FindBookSheet(report, true);
    // When the book gives no sheet, the object stays detached with all pointers null, so
    // LayoutInHost does nothing.
    if (!sheet) return;
    m_book = &book;
    m_sheet = sheet;
    m_host = &host;
    // The handler captures this; Detach clears it before closing the sheet, so the sheet does not
    // call back into a detached Tadvsheet.
    sheet->OnScroll = [this](workbook::TRpSheet& s, int, int) {
        workbook::SyncStripScroll(s, m_columns.get(), m_rows.get());
    };
    sheet->SetParentHandle(&host);
    m_columns = std::make_unique<workbook::TRpRowColHeader>(&host, true);
    m_rows = std::make_unique<workbook::TRpRowColHeader>(&host, false);
    for (winkit::TRowColHeader* strip : {m_columns.get(), m_rows.get()}) {
        strip->OnSized = [this](winkit::TRowColHeader& s, bool) { StripSized(s); };
        strip->SetVisible(true);
    }
    sheet->SetVisible(true);
    LayoutInHost();
}

void Tadvsheet::LayoutInHost()
{
    if (!m_sheet || !m_host) return;
    // Clamping to 0 stops a host narrower or lower than the 20-pixel strip from giving negative
    // sizes.
    const int width = std::max(m_host->width() - kStrip, 0);
    const int height = std::max(m_host->height() - kStrip, 0);
    m_sheet->SetBounds(kStrip, kStrip, width, height);
    m_columns->SetBounds(kStrip, 0, width, kStrip);
    m_rows->SetBounds(0, kStrip, kStrip, height);
    // The zoom is set back to 100 % on every layout, so a zoom changed elsewhere does not survive
    // a resize.
    m_sheet->SetZoomIndex(kZoom100);
    if (api::TReport* report = m_sheet->Report(); report && report->IsPlanar()) m_sheet->FitGridRowToWindow();
    m_sheet->UpdateLayout();
    workbook::SyncStripSizes(*m_sheet, m_columns.get(), m_rows.get());
    workbook::SyncStripScroll(*m_sheet, m_columns.get(), m_rows.get());
    m_sheet->Repaint(true);
}

void Tadvsheet::StripSized(winkit::TRowColHeader& strip)
{
    if (!m_sheet || !m_sheet->Report()) return;
    // Holding Control while a size is dragged keeps the free-positioned head cells where they are.
    const bool moveHeads = !(QApplication::keyboardModifiers() & Qt::ControlModifier);
    workbook::ApplyStripSizes(*m_sheet, strip, moveHeads, true);
    m_sheet->Report()->RefreshHeadCells();
    workbook::SyncStripScroll(*m_sheet, m_columns.get(), m_rows.get());
}

void Tadvsheet::Detach()
{
    // The strips go first; the sheet is unhooked and closed only when both a book and a sheet are
    // attached.
    m_columns.reset();
    m_rows.reset();
    if (m_book && m_sheet) {
        m_sheet->OnScroll = nullptr;
        m_book->CloseSheet(*m_sheet);
    }
    m_book = nullptr;
    m_sheet = nullptr;
    m_host = nullptr;
}

}  // namespace qs::analysis::ui
