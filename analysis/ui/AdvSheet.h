// A sheet of the task book shown inside a tool window beside the tool's own controls, with its own column
// and row header strips. A tool gives a host widget (a panel of its window), attaches a report and calls
// LayoutInHost whenever the host is resized:
//
//     Tadvsheet view;
//     view.AttachReport(book, report, *panel);   // the report's sheet moves into the panel
//     view.LayoutInHost();                        // again from the panel's resize handler
//     view.GetSheet();                            // the sheet, to read or select cells
//
// The sheet fills the host from (20, 20) at 100 %, the column strip runs along the top and the row strip
// down the left, both 20 pixels wide and scrolled with the sheet. Sizes dragged in a strip go into the
// report (free-positioned cells move along unless Control is held). Detaching, or destroying the
// Tadvsheet, frees the strips and closes the sheet in the task book.
#pragma once

#include <memory>

class QWidget;

namespace qs::api {
class TReport;
}

namespace qs::winkit {
class TRowColHeader;
}

namespace qs::workbook {
class TRpSheet;
class TTaskBook;
}  // namespace qs::workbook

namespace qs::analysis::ui {

class Tadvsheet {
public:
    Tadvsheet();
    ~Tadvsheet();
    Tadvsheet(const Tadvsheet&) = delete;
    Tadvsheet& operator=(const Tadvsheet&) = delete;

    // Detaches what was attached, then shows the report's sheet of the book (opened when the book has
    // none) inside host.
    void AttachReport(workbook::TTaskBook& book, api::TReport& report, QWidget& host);
    void LayoutInHost();
    workbook::TRpSheet* GetSheet() const { return m_sheet; }
    void Detach();

    winkit::TRowColHeader* ColumnHeader() const { return m_columns.get(); }
    winkit::TRowColHeader* RowHeader() const { return m_rows.get(); }

    // Header strips and the sheet's offset in the host.
    static constexpr int kStrip = 20;

private:
    void StripSized(winkit::TRowColHeader& strip);

    workbook::TTaskBook* m_book = nullptr;
    workbook::TRpSheet* m_sheet = nullptr;
    QWidget* m_host = nullptr;
    std::unique_ptr<winkit::TRowColHeader> m_columns;
    std::unique_ptr<winkit::TRowColHeader> m_rows;
};

}  // namespace qs::analysis::ui
