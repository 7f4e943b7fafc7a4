/*
 * Raises the hub's events by forwarding each Do or Get method's arguments to the matching
 * std::function member. An unset member turns the call into nothing, or into a null, false or
 * empty answer. SuppressSheetChanged gates only the sheet-changed event. Messenger() gives the
 * App's hub, and SetOnSelectArea swaps the select-area handler and returns the old one so the
 * caller can restore it.
 */
#include "workbook/engine/Messenger.h"

#include "platform/base/App.h"

namespace qs::workbook {

namespace {

// Arguments are forwarded as given, so a non-const reference such as GetGridCellText's text
// reaches the handler as a reference it can write to.
template <class F, class... Args>
void Raise(const F& event, Args&&... args)
{
    if (event) event(std::forward<Args>(args)...);
}

}  // namespace

void TMessenger::DoSelectArea(TRpSheet* sheet, TCellArea area) const { Raise(OnSelectArea, sheet, area); }
void TMessenger::DoSheetChanged(TRpSheet* sheet) const
{
    // While suppressed, the event is dropped, not queued.
    if (!SuppressSheetChanged) Raise(OnSheetChanged, sheet);
}
void TMessenger::DoCellHover(api::TMainCell* cell) const { Raise(OnCellHover, cell); }
void TMessenger::DoCellInfo(const std::string& text) const { Raise(OnCellInfo, text); }
bool TMessenger::IsTaskOpen(const std::string& identity) const
{
    // An unset handler counts as "not open".
    return OnIsTaskOpen && OnIsTaskOpen(identity);
}
void TMessenger::DoContextMenu(TSender sender) const { Raise(OnContextMenu, sender); }
void TMessenger::DoReportManage(TTaskBook* book) const { Raise(OnReportManage, book); }
void TMessenger::DoButtonClick(TRpButton* button, int index) const { Raise(OnButtonClick, button, index); }
void TMessenger::DoQueryExecuted(TSender sender) const { Raise(OnQueryExecuted, sender); }
void TMessenger::DoSelectionChanged(api::TReport* report) const { Raise(OnSelectionChanged, report); }

void TMessenger::GetGridCellText(api::TReport* report, api::TDataCell* cell, std::string& text) const
{
    // Cleared first, so the result is empty both when no handler is set and when the handler
    // writes nothing.
    text.clear();
    Raise(OnGetGridCellText, report, cell, text);
}

void TMessenger::SetGridCellText(api::TReport* report, api::TDataCell* cell, const std::string& text) const
{
    Raise(OnSetGridCellText, report, cell, text);
}

void TMessenger::GetSelectedUnits(lib::TIntList& list) const { Raise(OnGetSelectedUnits, list); }
TTaskBook* TMessenger::GetTaskBook() const { return OnGetTaskBook ? OnGetTaskBook() : nullptr; }
api::TRpTaskRegMgr* TMessenger::GetTaskRegMgr() const
{
    return OnGetTaskRegMgr ? OnGetTaskRegMgr() : nullptr;
}
void TMessenger::DoUnitsChanged(api::TReport* report, bool rebuild) const
{
    Raise(OnUnitsChanged, report, rebuild);
}
void TMessenger::DoOpenTask(const std::string& fileName, int flag) const
{
    Raise(OnOpenTask, fileName, flag);
}
void TMessenger::DoLoadTaskPackage(const std::string& fileName, int a, int b) const
{
    Raise(OnLoadTaskPackage, fileName, a, b);
}
void TMessenger::DoReceiveDataPackage(const std::string& fileName, int a, int b) const
{
    Raise(OnReceiveDataPackage, fileName, a, b);
}
void TMessenger::DoModifiedChanged(TSender sender, bool modified) const
{
    Raise(OnModifiedChanged, sender, modified);
}
void TMessenger::DoBeforeShowAnalysisReport(int a, int b) const { Raise(OnBeforeShowAnalysisReport, a, b); }

std::function<void(TRpSheet*, TCellArea)> TMessenger::SetOnSelectArea(
    std::function<void(TRpSheet*, TCellArea)> handler)
{
    // std::exchange installs the new handler and returns the one that was there, which may be an
    // empty function.
    return std::exchange(OnSelectArea, std::move(handler));
}

// The App creates the hub on the first call; later calls return the same object.
TMessenger& Messenger() { return App::Instance().GetOrCreate<TMessenger>(); }

}  // namespace qs::workbook
