/*
 * LoadRows gathers the selected cells, the keys on which they differ, and rows built from the
 * first cell, then fills the grid with the differing keys marked. ApplyRows writes each edited,
 * writable row to every selected cell.
 */
#include "workbook/ui/MultiCellDialog.h"

#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "winkit/ui/PropertyView.h"

namespace qs::workbook {

TfrmMultiCellProperty::TfrmMultiCellProperty(QWidget* parent) : TCellPropFormBase(parent)
{
    setObjectName(QStringLiteral("frmMultiCellProperty"));
}

void TfrmMultiCellProperty::SetTask(api::TTask& task, api::TReport& current)
{
    m_task = &task;
    m_current = &current;
}

void TfrmMultiCellProperty::LoadRows()
{
    // Every load starts unmodified and counted as cancelled. Cancelled() reads this flag for
    // ShowMultiCellProperties.
    m_modified = false;
    m_cancelled = true;
    m_rows.clear();
    m_differentKeys.clear();
    PropertyView->Clear();
    m_cells = m_task && m_current ? GetSelectedCells(*m_task, *m_current) : std::vector<api::TCell*>();
    // With no selected cells the grid stays empty.
    if (m_cells.empty()) return;
    m_anyFixCell = AnyFixCell(m_cells);
    m_differentKeys = FindDifferingKeys(m_cells, m_anyFixCell);
    m_rows = BuildMultiCellRows(*m_cells.front(), m_anyFixCell);
    AddRowsToGrid(m_differentKeys, true);
}

void TfrmMultiCellProperty::ApplyRows()
{
    for (TCellPropRow& row : m_rows) {
        // Read-only rows and rows RowEdited never flagged are skipped, so unchanged values are
        // never written.
        if (row.ReadOnly || !row.ValueChange) continue;
        PropertyView->GetValue(row.Name, row.Value);
        for (api::TCell* cell : m_cells) ApplyMultiCellRow(*cell, row, row.Value);
    }
}

bool ShowMultiCellProperties(api::TTask& task, api::TReport& current, QWidget* parent)
{
    TfrmMultiCellProperty form(parent);
    form.SetTask(task, current);
    form.LoadRows();
    form.exec();
    return !form.Cancelled();
}

}  // namespace qs::workbook
