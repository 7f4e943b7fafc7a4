// The event hub: the one object through which the model, the calculation engine, the sheets and the
// feature dialogs reach the main window without knowing it. Each event is a plain callback; raising an
// event that no one handles does nothing (or gives the empty answer), so the lower layers work silently
// when no main window exists. Engine code: no window type is known here, only forward declarations.
#pragma once

#include <functional>
#include <string>

namespace qs::lib {
class TIntList;
}

namespace qs::api {
class TDataCell;
class TMainCell;
class TReport;
class TRpTaskRegMgr;
}  // namespace qs::api

namespace qs::workbook {

class TRpSheet;
class TTaskBook;
class TRpButton;

// A rectangle of grid cells: first column, first row, row count, column count.
struct TCellArea {
    int Col = 0;
    int Row = 0;
    int RowCount = 0;
    int ColCount = 0;
};

class TMessenger {
public:
    using TSender = void*;

    // ---- the events, in the order the hub keeps them ----
    std::function<void(TRpSheet*, TCellArea)> OnSelectArea;
    std::function<void(TRpSheet*)> OnSheetChanged;
    std::function<void(api::TMainCell*)> OnCellHover;
    // A ready description of a cell: the part before the character 2 and the part after it.
    std::function<void(const std::string&)> OnCellInfo;
    std::function<void(TSender)> OnContextMenu;
    std::function<void(TTaskBook*)> OnReportManage;
    std::function<void(TRpButton*, int)> OnButtonClick;
    std::function<void(TSender)> OnQueryExecuted;
    std::function<void(api::TReport*)> OnSelectionChanged;
    std::function<void(api::TReport*, api::TDataCell*, std::string&)> OnGetGridCellText;
    std::function<void(api::TReport*, api::TDataCell*, const std::string&)> OnSetGridCellText;
    std::function<void(lib::TIntList&)> OnGetSelectedUnits;
    std::function<TTaskBook*()> OnGetTaskBook;
    std::function<api::TRpTaskRegMgr*()> OnGetTaskRegMgr;
    std::function<void(api::TReport*, bool)> OnUnitsChanged;
    std::function<void(const std::string&, int)> OnOpenTask;
    std::function<void(const std::string&, int, int)> OnLoadTaskPackage;
    std::function<void(const std::string&, int, int)> OnReceiveDataPackage;
    std::function<void(TSender, bool)> OnModifiedChanged;
    std::function<void(int, int)> OnBeforeShowAnalysisReport;
    // The select-all button in query-by-example mode: the query-by-example bar is shown, or closed when
    // it is showing.
    std::function<void()> OnToggleQbeBar;
    // Whether the task of that identity text (registration guid and versions) is the open one.
    std::function<bool(const std::string& identity)> OnIsTaskOpen;
    // While set, raising OnSheetChanged does nothing; whoever sets it puts the previous value back.
    bool SuppressSheetChanged = false;
    std::function<void(TSender, const std::string& bbq, const std::string& userid, const std::string& btype,
                       const std::string& upid, const std::string& userName)>
        OnUnitSelected;

    // ---- raising: each does nothing when its event is not set ----
    void DoSelectArea(TRpSheet* sheet, TCellArea area) const;
    void DoSheetChanged(TRpSheet* sheet) const;
    void DoCellHover(api::TMainCell* cell) const;
    void DoCellInfo(const std::string& text) const;
    void DoContextMenu(TSender sender) const;
    void DoReportManage(TTaskBook* book) const;
    void DoButtonClick(TRpButton* button, int index) const;
    void DoQueryExecuted(TSender sender) const;
    void DoSelectionChanged(api::TReport* report) const;
    // The cell's text in the open grid of the report; '' when no one answers.
    void GetGridCellText(api::TReport* report, api::TDataCell* cell, std::string& text) const;
    void SetGridCellText(api::TReport* report, api::TDataCell* cell, const std::string& text) const;
    void GetSelectedUnits(lib::TIntList& list) const;
    // nullptr when no one answers.
    TTaskBook* GetTaskBook() const;
    api::TRpTaskRegMgr* GetTaskRegMgr() const;
    void DoUnitsChanged(api::TReport* report, bool rebuild) const;
    void DoOpenTask(const std::string& fileName, int flag) const;
    void DoLoadTaskPackage(const std::string& fileName, int a, int b) const;
    void DoReceiveDataPackage(const std::string& fileName, int a, int b) const;
    void DoModifiedChanged(TSender sender, bool modified) const;
    void DoBeforeShowAnalysisReport(int a, int b) const;
    // False when no one answers.
    bool IsTaskOpen(const std::string& identity) const;

    // Replaces the select-area handler; the previous one is returned for the caller to put back.
    std::function<void(TRpSheet*, TCellArea)> SetOnSelectArea(std::function<void(TRpSheet*, TCellArea)> handler);
    // Called when the main window closes a task: the handlers stay, since the main window outlives tasks.
    void ClearEvents() {}
};

// The program's one hub (owned by the App, made on first use). A picking form installs its handler for
// the time it is open with api::TValueGuard, which puts back exactly the handler it found, so that nested
// forms unwind in order; SuppressSheetChanged is set the same way.
TMessenger& Messenger();

}  // namespace qs::workbook
