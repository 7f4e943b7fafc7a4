// The events through which the sheets and the task book reach the main window without knowing it. The
// main window sets the handlers; picking forms replace OnSelectArea while they are open and put the old
// one back. A raise with no handler does nothing, so sheets work (silently) without a main window.
#pragma once

#include "share/api/report/CellRange.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TMainCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

class TRpSheet;
class TTaskBook;

// Who asked for the context menu: a sheet or the sheet tabs.
enum class TMenuSender { Sheet, Tabs };

struct TBookEvents {
    std::function<void(TRpSheet& sheet, const api::TCellRange& area)> OnSelectArea;
    std::function<void(TRpSheet* sheet)> OnSheetChanged;
    bool SuppressSheetChanged = false;
    std::function<void(api::TMainCell* cell)> OnCellHover;
    std::function<void(TMenuSender sender)> OnContextMenu;
    std::function<void(TTaskBook& book)> OnReportManage;
    std::function<void(TTaskBook& book, int button)> OnButtonClick;
    std::function<void(TRpSheet& sheet)> OnQueryExecuted;
    // Record numbers of the units selected in the main window's unit list.
    std::function<void(std::vector<int>& recNos)> OnGetSelectedUnits;
    // A typed or emptied value changed the data (sender: the data cell); a save cleared the mark.
    std::function<void(void* sender, bool modified)> OnModifiedChanged;
    // A report's cell selection changed.
    std::function<void(api::TReport& report)> OnSelectionChanged;
    // A save wrote the information report's record (added: a unit that was new).
    std::function<void(api::TReport& xxb, bool added)> OnUnitsChanged;
    // The unit list was filtered to the record numbers of the task's query list; the caption of the
    // filter is UnitFilterCaption.
    std::function<void()> OnUnitsFiltered;
    std::string UnitFilterCaption;
    // Set while the formula wizard is open: in a query mode clicks then pick cells instead of editing.
    bool FormulaWizardOpen = false;

    void DoSheetChanged(TRpSheet* sheet) const
    {
        if (OnSheetChanged && !SuppressSheetChanged) OnSheetChanged(sheet);
    }
};

// The program's events (owned by the App, made on first use).
TBookEvents& BookEvents();

}  // namespace qs::workbook
