// The multi-cell property dialog "表元属性": one set of attribute rows taken from the first of the
// selected cells, blank where the cells differ; only the rows the user changes are written, to every
// selected cell.
#pragma once

#include "workbook/ui/CellPropsDialog.h"

#include <string>
#include <vector>

namespace qs::workbook {

class TfrmMultiCellProperty : public TCellPropFormBase {
public:
    explicit TfrmMultiCellProperty(QWidget* parent = nullptr);

    // The task and the report of the current sheet (whose family of reports is scanned for selected cells).
    void SetTask(api::TTask& task, api::TReport& current);
    void LoadRows();

    const std::vector<api::TCell*>& SelectedCells() const { return m_cells; }
    const std::vector<std::string>& DifferentKeys() const { return m_differentKeys; }
    bool HasFixCell() const { return m_anyFixCell; }

protected:
    void ApplyRows() override;
    void RowEdited(TCellPropRow& row) override { row.ValueChange = true; }
    api::TReport* Report() const override { return m_current; }

private:
    api::TTask* m_task = nullptr;
    api::TReport* m_current = nullptr;
    std::vector<api::TCell*> m_cells;
    std::vector<std::string> m_differentKeys;
    bool m_anyFixCell = false;
};

// Shows the dialog for the selected cells of the current report's family; true when changes were saved.
bool ShowMultiCellProperties(api::TTask& task, api::TReport& current, QWidget* parent = nullptr);

}  // namespace qs::workbook
