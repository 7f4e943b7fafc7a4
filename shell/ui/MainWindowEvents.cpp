// The main window's handlers of the event hub, and the units it adds and shows.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/UnitGridModel.h"

#include "shell/ActionCatalog.h"
#include "shell/MainWindowRules.h"
#include "units/ui/RpTree.h"

#include "lib/DateUtils.h"
#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/SysConfig.h"
#include "lib/ui/StartupPicture.h"
#include "lib/ui/TaskWaitForm.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/PrintLayout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace qs::shell::ui {

// ---- the event hub ----

void TMainForm::InstallHubEvents()
{
    // Binds each messenger callback to this window. RemoveHubEvents clears these again, together
    // with OnUnitSelected, which is not set here.
    workbook::TMessenger& hub = workbook::Messenger();
    hub.OnSheetChanged = [this](workbook::TRpSheet*) { Guarded([&] { SheetChanged(); }); };
    hub.OnCellHover = [this](api::TMainCell* cell) { CellHover(cell); };
    hub.OnCellInfo = [this](const std::string& text) { ShowCellInfo(text); };
    // Answers true only when a task is open here and its identity text equals the one asked about.
    hub.OnIsTaskOpen = [this](const std::string& identity) {
        return m_task && m_task->GetIdentityText() == identity;
    };
    hub.OnContextMenu = [this](void* sender) {
        if (!m_area) return;
        // The tab control's menu, or the sheet's: the actions of the sheet's pop-up that are enabled.
        QMenu menu(this);
        // The count of menu-file items is taken first; items added for this pop-up are then
        // appended after that position.
        const std::size_t fileItems = m_menuItems.size();
        if (m_area->IsTabsSender(sender)) {
            // The tab control's pop-up always holds these four actions, found by name.
            for (const char* name : {"aHideSheet", "aShortName", "aAlias", "aFullName"})
                menu.addAction(m_qactions.at(name));
        } else if (!m_popupMenu.empty()) {
            FillMenu(menu, m_popupMenu);  // the menu file's pop-up
            UpdateActionStates();
            // Among the items just appended, those whose action is a Popup action are shown only
            // while enabled. Items without a catalog entry, or not marked Popup, keep their
            // visibility.
            for (auto it = m_menuItems.begin() + static_cast<std::ptrdiff_t>(fileItems);
                 it != m_menuItems.end(); ++it)
                if (const TAction* action = m_actions.Find(it->second); action && action->Popup)
                    it->first->setVisible(it->first->isEnabled());
            PrepareSheetPopup(menu);
        } else {
            // Without a menu-file pop-up, every Popup action of the catalog that is enabled after
            // the state update is added.
            UpdateActionStates();
            for (const TAction& action : m_actions.Items())
                if (action.Popup && m_qactions.at(action.Name)->isEnabled())
                    menu.addAction(m_qactions.at(action.Name));
            PrepareSheetPopup(menu);
        }
        // exec blocks until the menu closes, and an empty menu is never shown.
        if (!menu.isEmpty()) menu.exec(QCursor::pos());
        // The item list shrinks back to the count taken before the menu was built.
        m_menuItems.resize(fileItems);  // the pop-up's items went with it
    };
    hub.OnReportManage = [this](workbook::TTaskBook*) { Trigger("aReportManage"); };
    hub.OnToggleQbeBar = [this] { ToggleQbeBar(); };
    hub.OnButtonClick = [this](workbook::TRpButton*, int) {
        // The book's unit-list button: only where the installation keeps many units and no query runs.
        if (!m_task || !m_task->RegInfo || m_task->RegInfo->RegisterType != 0 || m_task->IsQueryMode())
            return;
        // Each click toggles the unit panel between shown and hidden.
        m_unitPanel->setVisible(!m_unitPanel->isVisible());
    };
    hub.OnQueryExecuted = [this](void* sender) {
        Guarded([&] {
            QueryExecuted();
            QbeExecuted(sender);
        });
    };
    hub.OnSelectionChanged = [this](api::TReport* report) {
        // Selection changes in reports other than the active one leave the aggregate panel alone.
        if (m_area && report == m_area->ActiveReport()) UpdateAggregatePanel();
    };
    hub.OnGetSelectedUnits = [this](lib::TIntList& recNos) { GetSelectedUnits(recNos); };
    hub.OnGetTaskBook = [this]() -> workbook::TTaskBook* { return m_area ? m_area->Book() : nullptr; };
    hub.OnGetTaskRegMgr = []() -> api::TRpTaskRegMgr* { return &api::GetRpTaskRegMgr(); };
    hub.OnUnitsChanged = [this](api::TReport*, bool rebuild) { Guarded([&] { UnitsChanged(rebuild); }); };
    hub.OnOpenTask = [this](const std::string& file, int) { Guarded([&] { OpenTask(file); }); };
    hub.OnModifiedChanged = [this](void*, bool modified) {
        if (!m_task) return;
        // In the rounding balance the balanced reports carry the mark.
        if (m_task->BalanceMode & 3)
            for (const auto* list : {&m_task->Reports, &m_task->AnalysisReports})
                for (const api::TReportItem& item : *list)
                    if (item.Object && (((m_task->BalanceMode & 1) && item.Object->IsBasicKind()) ||
                                        ((m_task->BalanceMode & 2) && item.Object->IsAnalysisKind())))
                        item.Object->Modified = modified ? 1 : 0;
        // "aPost" is enabled when either the hub reports a modification or the area itself is
        // modified.
        m_qactions.at("aPost")->setEnabled(modified || (m_area && m_area->Modified()));
    };
}

void TMainForm::RemoveHubEvents()
{
    // When App::Exists() is false, the hub is left untouched.
    if (!App::Exists()) return;
    workbook::TMessenger& hub = workbook::Messenger();
    hub.OnSheetChanged = nullptr;
    hub.OnCellHover = nullptr;
    hub.OnCellInfo = nullptr;
    hub.OnIsTaskOpen = nullptr;
    hub.OnContextMenu = nullptr;
    hub.OnReportManage = nullptr;
    hub.OnToggleQbeBar = nullptr;
    hub.OnButtonClick = nullptr;
    hub.OnQueryExecuted = nullptr;
    hub.OnSelectionChanged = nullptr;
    hub.OnGetSelectedUnits = nullptr;
    hub.OnGetTaskBook = nullptr;
    hub.OnGetTaskRegMgr = nullptr;
    hub.OnUnitsChanged = nullptr;
    hub.OnOpenTask = nullptr;
    hub.OnModifiedChanged = nullptr;
    hub.OnUnitSelected = nullptr;
}

void TMainForm::SheetChanged()
{
    const api::TReport* report = m_area ? m_area->ActiveReport() : nullptr;
    // Status panel 2 shows the report's DetailName, or its Name when DetailName is empty.
    StatusPanel(2)->setText(report ? Q(report->DetailName.empty() ? report->Name : report->DetailName)
                                   : QString());
    // The zoom box follows the report only when viewRate is a valid index and differs from the
    // current one. Example: viewRate 2 with five entries and index 0 selected sets index 2.
    if (report && report->viewRate >= 0 && report->viewRate < m_zoomCombo->count() &&
        report->viewRate != m_zoomCombo->currentIndex())
        m_zoomCombo->setCurrentIndex(report->viewRate);
    UpdateFixCaption();
    UpdateAggregatePanel();
    UpdateActionStates();
}

void TMainForm::CellHover(api::TMainCell* cell)
{
    if (!cell) return;
    const auto [first, second] = CellDescription(*cell);
    // The two parts of the description are joined by '\x02', the separator ShowCellInfo splits on.
    ShowCellInfo(first + '\x02' + second);
}

void TMainForm::ShowCellInfo(const std::string& text)
{
    // Text before '\x02' goes to panel 2 and text after it to panel 3. Without a separator, the
    // whole text goes to panel 2 and panel 3 is cleared. Example: "A\x02B" shows "A" and "B".
    const std::size_t split = text.find('\x02');
    StatusPanel(2)->setText(Q(text.substr(0, split)));
    StatusPanel(3)->setText(split == std::string::npos ? QString() : Q(text.substr(split + 1)));
    // Over a variable-length sheet the first panel counts its selected records.
    const int records = m_area ? m_area->SelectedRecordCount() : -1;
    // A negative count, including the -1 used when no area exists, leaves panel 0 unchanged.
    if (records >= 0) StatusPanel(0)->setText(QStringLiteral("选择记录数：") + QString::number(records));
}

void TMainForm::UpdateAggregatePanel()
{
    if (!m_task || !m_area) return;
    StatusPanel(4)->setText(Q(AggregatePanelText(m_task->SummaryAggregate, m_area->SelectionAggregate())));
}

// Appends to recNos without clearing it. Ticked tree entries are taken as they are, while selected
// grid rows are turned into record numbers through the model.
void TMainForm::GetSelectedUnits(lib::TIntList& recNos) const
{
    if (TreeShown()) {
        const lib::TIntList& ticked = m_unitTree->Model().Ticked();
        for (int i = 0; i < ticked.Count(); ++i) recNos.Add(ticked.Get(i));
        return;
    }
    for (const QModelIndex& index : m_unitGrid->selectionModel()->selectedRows())
        recNos.Add(m_unitModel->Units().RecNo(index.row()));
}

void TMainForm::UnitsChanged(bool rebuild)
{
    if (!m_task) return;
    RefreshUnitRecords();
    // The tree is reloaded only for a rebuild and only while it is shown; the grid's records are
    // refreshed every time.
    if (rebuild && TreeShown()) LoadUnitTree();
}

void TMainForm::QueryExecuted()
{
    if (!m_task) return;
    if (m_area) m_area->Commit(true);
    // In query mode the query items are rebuilt from the task's current ones after the pending
    // input is committed.
    if (m_task->IsQueryMode()) m_task->BuildQbeItems(m_task->GetQbeItems());
    UpdateCaption();
    UpdateActionStates();
}

void TMainForm::FireUnitSelected(void* sender)
{
    const workbook::TMessenger& hub = workbook::Messenger();
    // Does nothing when no listener is bound or no task is open.
    if (!hub.OnUnitSelected || !m_task) return;
    hub.OnUnitSelected(sender, m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype,
                       m_task->CurrentUpid, m_task->GetUserNameCellText());
}

// While the area shows the report, the hub's sheet-changed notice is suppressed. The previous flag
// is restored on both the normal and the exception path. SheetChanged then runs once, here, only
// when no outer caller had already suppressed it, so nested calls leave the refresh to the
// outermost one.
void TMainForm::ShowReport(api::TReport& report)
{
    if (!m_area) return;
    workbook::TMessenger& hub = workbook::Messenger();
    const bool busy = hub.SuppressSheetChanged;
    hub.SuppressSheetChanged = true;
    try {
        m_area->ShowReport(report);
    } catch (...) {
        hub.SuppressSheetChanged = busy;
        throw;
    }
    hub.SuppressSheetChanged = busy;
    if (!busy) SheetChanged();
}

// ---- units ----

void TMainForm::RefreshUnitRecords()
{
    if (!m_task) return;
    LoadUnitGrid();
    // m_unitScroll is held false while the current unit is located and then restored to whatever
    // it was.
    const bool scroll = m_unitScroll;
    m_unitScroll = false;
    LocateCurrentUnit();
    m_unitScroll = scroll;
}

void TMainForm::LocateCurrentUnit()
{
    if (!m_task) return;
    if (TreeShown()) {
        // The tree locates the unit by name text, upid, btype and userid. The grid looks up the
        // row of userid plus btype, and a missing row leaves the grid's selection as it was.
        m_unitTree->LocateUnit(m_task->GetUserNameCellText(), m_task->CurrentUpid, m_task->CurrentBtype,
                               m_task->CurrentUserid);
        return;
    }
    const int row = m_unitModel->Units().RowOfUnit(m_task->CurrentUserid, m_task->CurrentBtype);
    if (row < 0) return;
    const bool scroll = m_unitScroll;
    m_unitScroll = false;
    m_unitGrid->setCurrentIndex(m_unitModel->index(row, 0));
    m_unitScroll = scroll;
}

void TMainForm::AddUnitRecord(const std::string& bbq, const std::string& upid, bool initialise,
                              const std::string& name, const std::string& btype, const std::string& userid)
{
    if (!m_task) return;
    if (bbq.empty()) {
        qs::ui::ShowMessage("提示", "请先增加报表期，然后才能录入报表！", qs::ui::Icon::Information);
        return;
    }
    api::TReport* xxb = m_task->GetXxbReport();
    // Whether the unit is new is decided before anything is posted, since the steps below create
    // its record.
    const bool isNew = !api::XxbHasRecord(*m_task, bbq, userid, btype);
    if (xxb) ShowReport(*xxb);
    SetCurrentUnit(bbq, upid, btype, userid, false, initialise);
    // The unit-id cell is the one to fill first.
    if (api::TDataCell* idCell = xxb ? xxb->FindDataCellByFieldName("USERID") : nullptr;
        idCell && idCell->MainCell && m_area)
        m_area->SelectCell(*idCell->MainCell->GetCell());
    // Only with initialise set and an information report present are the values loaded from the
    // previous period.
    if (initialise && xxb) m_task->LoadFromPreviousPeriod();
    if (initialise && isNew)
        // A new unit's list reports start with the rows carried from its previous period and one row per
        // code of their code column, where the report asks for them.
        for (api::TReport* report : BasicReports())
            if (report->IsPlanar()) {
                api::CarryPlanarRows(*report, bbq, userid, btype);
                api::FillRowsFromCodeTable(*report, bbq, userid, btype);
            }
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    // Formula and sequence cells are recalculated in every non-list report, whether or not the
    // unit is new.
    for (const api::TReportItem& item : m_task->Reports) {
        if (!item.Object || item.Object->IsPlanar()) continue;
        formulas.CalcFormulaCells(*item.Object, false);
        formulas.CalcSequenceCells(*item.Object, false, false);
    }
    // A name that is blank after trimming leaves the name cell as it is.
    if (!lib::Trim(name).empty()) m_task->SetUserNameCellText(name);
    if (xxb) {
        // The information report is marked modified and its current record is posted, so the unit
        // exists in the records before the list is refreshed below.
        workbook::Messenger().DoModifiedChanged(xxb, true);
        xxb->Modified = 1;
        xxb->PostCurrentRecord();
        if (initialise) m_task->SetXxbRecordFlag(true, true);
    }
    if (m_area) {
        m_area->RebuildTabs();
        m_area->RepaintActive();
    }
    RefreshUnitRecords();
    m_unitGrid->clearSelection();
}

void TMainForm::EnsureOwnUnit()
{
    // Applies only to RegisterType 1 with an empty unit grid: the registered unit is then added in
    // the current period with upid "--" and btype "0".
    if (!m_task || !m_task->RegInfo || m_task->RegInfo->RegisterType != 1 || m_unitModel->rowCount() > 0)
        return;
    const api::TRegisterInfo& reg = *m_task->RegInfo;
    AddUnitRecord(m_task->CurrentBbq, "--", true, reg.UserName, "0", reg.UserId);
    LoadUnitGrid();
    if (TreeShown()) LoadUnitTree();
    LocateCurrentUnit();
}

// Acts only while a computed result is shown. On the "main" dataset with "aPost" enabled, the user
// is asked: yes posts and returns, and no clears ShowingComputedResult. In any other case the flag
// stays set. Unless the user chose to post, every report's modified mark is cleared.
void TMainForm::AskSaveSelectiveSum()
{
    if (!m_task || !m_task->ShowingComputedResult) return;
    if (enc::SameText(m_task->CurrentDataset, "main") && m_qactions.at("aPost")->isEnabled()) {
        if (qs::ui::Confirm("是否保存选择汇总数据?")) {
            Trigger("aPost");
            return;
        }
        m_task->ShowingComputedResult = false;
    }
    // The shown sums are no data of the current unit: nothing commits them into its records.
    for (const api::TReportItem& item : m_task->Reports)
        if (item.Object) item.Object->Modified = 0;
}

}  // namespace qs::shell::ui
