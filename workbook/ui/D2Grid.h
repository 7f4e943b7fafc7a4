// The grid of a variable-length report: the record grid laid over the report's template row, one row per
// record of the current unit and period, one column per data cell of the template row, each column taking
// its type, format, borders, code group, default and checks from its cell. What it does with the report
// and the table is workbook/rules/GridRules.h; this is the window's half.
#pragma once

#include "winkit/ui/Rpgrid.h"
#include "workbook/rules/GridRules.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TMainCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

class TRpSheet;

class TRpDBGrid : public winkit::TMyDBGrid {
public:
    // A child of parent over the report; sheet (may be nullptr) is the sheet that shows it.
    TRpDBGrid(api::TReport& report, TRpSheet* sheet, QWidget* parent);
    ~TRpDBGrid() override;

    TPlanarGridRules& Rules() { return m_rules; }
    api::TReport& Report() const { return m_rules.Report(); }
    TRpSheet* Sheet() const { return m_sheet; }
    int MarkedRecNo = -1;

    // Binds the grid to the report's table for the current unit and period and loads its first page and
    // its totals.
    void PrepareGridDataset();
    api::TMainCell* GetColumnCell(int col) const { return m_rules.ColumnCell(col); }
    int ColumnIndexOf(const api::TMainCell* cell) const { return m_rules.ColumnIndexOf(cell); }
    // The page's row as the rules read rows.
    const TRowTexts& RowTexts(int row);

    // The texts of the current row's cell, for the calculation in sheet mode.
    bool GetCurrentCellText(const api::TDataCell& cell, std::string& text);
    bool SetCurrentCellText(const api::TDataCell& cell, const std::string& text);

    // Forgets that the current row and the totals were changed, without writing either.
    void DropChangeMarks();
    // Reloading: the page from the range's start (unless keepPage) and the totals from their record.
    void RefreshRows(bool reloadTotals, bool keepPage);
    // The sheet's recalculation of the list.
    void Reload(bool goFirst);

    // Selections and deletions of several records.
    void SelectAllRows();
    void DeleteSelectedRows();
    // The navigator's and the main window's delete: asks for several selected records.
    bool DeleteSelectedWithConfirm();
    void DeleteAllRows();

    // Copy and paste: the current cell's text when no rows are selected, else the selected records.
    std::string GetCopyText();
    void PasteText(const std::string& text);
    // The clear action: the current cell emptied when it may be written.
    void ClearCurrentCell();

    // Audits: every record of the range; the failed codes joined with ",".
    std::string AuditRows(int mode, bool refresh, std::vector<TGridAuditRow>* results,
                          std::vector<std::string>* codes);
    void SetMarkedRecord(int recNo, const std::string& cellNames);
    void SetRowShtag(int row, const std::string& tag);

    // ---- overridden steps ----
    bool EndEdit(bool cancel) override;
    void CellChanged(int row, int col) override;
    void UpdateCurrentRecord() override;
    void PaintCells(qs::ui::ICanvas& canvas, const qs::ui::TRect& clip) override;
    bool IsReadOnly() override;
    void CancelRow(int row) override;
    int ColumnLeft(int n) override;
    void GetDisplayText(int row, int col, std::string& text) override;
    void GetCellText(int row, int col, std::string& text) override;
    void SetCellValue(int row, int col, const std::string& text) override;
    void PaintCell(qs::ui::ICanvas& canvas, int row, int col) override;
    int RowHeight() override;
    int ColCount() override;
    bool CanEdit(int row, int col) override;
    void BeginEdit(int row, int col) override;
    void NormalizeValue(int row, int col, std::string& result, const std::string& value) override;
    bool IsValidValue(int row, int col, const std::string& text) override;
    void CellValueChanged(int row, int col) override;
    void GetColumnDefault(int col, std::string& text) override;
    int DefaultRowHeight() override;
    void SelectRow(int row, bool select) override;
    void DeleteRow(int row) override;
    int PostRecord(int row) override;
    bool DeleteCurrentRow() override;
    bool CanInsert() override;
    void MouseDown() override;
    void MouseMove(qs::ui::TPoint point) override;
    void MouseUp(qs::ui::TPoint point, bool ctrl) override;
    // The insert mark of a row: the lower half of the first cell's left edge.
    qs::ui::TRect InsertMarkRect(int row);
    // Whether a column's cells show a drop button when current, and where it lies in a cell.
    bool ShowsDropButton(int col);
    QRect DropButtonAt(int row, int col);

protected:
    std::unique_ptr<winkit::TEditor> CreateEditor() override;
    void ShowEditor(const qs::ui::TRect& rect, const std::string& text) override;
    // A box of the column cell's registered class for every row of a column whose cell embeds one.
    winkit::TBoxRef CreateColumnBox(int col) override;
    void BoxValueChanged(winkit::IFormatedBox& box, std::string& value, bool& flag) override;
    void PaintOver(QPainter& painter) override;
    // A grid shown over another table than the report's main one goes back to the main table.
    void Resize() override;

private:
    bool ShowsInsertButton();
    // Gives the row's box of a column its colours, font, zoom and whether it may be clicked.
    void PrepareColumnBox(winkit::IFormatedBox& box, int row, int col, qs::ui::TColor colour, bool selected);
    void ShowNote(int row, int col);
    void ShowTotalCell(api::TMainCell& cell);

    TPlanarGridRules m_rules;
    TRpSheet* m_sheet;
    TRowTexts m_emptyRow;
};

// The open grid of a report, nullptr when none shows it.
TRpDBGrid* FindReportGrid(const api::TReport* report);

}  // namespace qs::workbook
