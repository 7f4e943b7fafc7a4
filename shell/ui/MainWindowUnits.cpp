// The main window's unit list actions: query by example and browsing, the filters by a fixed condition,
// selecting rows and tree nodes, moving between units, finding a unit by its code and the unit marks.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/UnitGridModel.h"

#include "shell/UnitList.h"
#include "units/ui/RpTree.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "workbook/ui/BookEvents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidgetItemIterator>

namespace qs::shell::ui {

namespace {

// The caption lives in the shared workbook events, so every reader of those events sees the filter
// in force.
std::string& FilterCaption() { return workbook::BookEvents().UnitFilterCaption; }

void ShowBatchDone(const lib::TIntList& units)
{
    // The message follows only batches of two or more units. A single unit, or none, is marked
    // silently.
    if (units.Count() > 1) qs::ui::ShowMessage("提示", "批量设置完毕", qs::ui::Icon::Information);
}

}  // namespace

void TMainForm::BuildUnitActions()
{
    m_handlers["aQuery"] = [this] { QueryByExample(); };
    m_handlers["aFilter"] = [this] { BrowseUnits(); };
    m_handlers["aDisplayAll"] = [this] { DisplayAllUnits(); };
    // Each configured filter gets its own action name, and all of them run through RunUnitFilter.
    for (const TUnitFilter& filter : UnitFilters())
        m_handlers[filter.Action] = [this, &filter] { RunUnitFilter(filter); };
    // A null test selects every row; a test selects only the rows it accepts.
    m_handlers["aGridSelectAll"] = [this] { SelectGridRows(nullptr); };
    m_handlers["aGridSelectBase"] = [this] { SelectGridRows(IsBaseUnitRow); };
    m_handlers["aGridSelectBackUser"] = [this] {
        SelectGridRows([this](const TUnitRow& row) { return IsReturnedRow(*m_task, row); });
    };
    m_handlers["aGridSelectBackUserUpdate"] = [this] {
        SelectGridRows([this](const TUnitRow& row) { return IsReturnedChangedRow(*m_task, row); });
    };
    m_handlers["aClearSelect"] = [this] { m_unitGrid->clearSelection(); };
    m_handlers["aLocateUser"] = [this] { LocateUserByCode(); };
    m_handlers["aPriorUser"] = [this] { MoveToUnit(-1); };
    m_handlers["aNextUser"] = [this] { MoveToUnit(1); };
    // Pending edits are committed before the returned data are cleared. Then the periods, the
    // records and the sheet's current unit are read again.
    m_handlers["aClearBackData"] = [this] {
        if (!m_task) return;
        if (m_area) m_area->Commit(false);
        m_task->ClearBackData();
        RefreshTaskData();
        RefreshUnitRecords();
        if (m_area) m_area->LoadCurrentKey(false);
    };
    // The unit marks, on the units ticked in the tree or selected in the grid.
    const auto mark = [this](const std::function<void(const lib::TIntList&)>& set) {
        // Without a task, no mark action does anything.
        if (!m_task) return;
        lib::TIntList units;
        GetSelectedUnits(units);
        set(units);
        m_unitModel->RefreshMarks();
        m_unitTree->viewport()->update();
        if (m_area) m_area->RefreshUnitMarks();
        ShowBatchDone(units);
    };
    // Each pass installs one half of three set/clear pairs. True binds the set actions and false
    // the matching clear actions, which differ only in the flag passed on.
    for (const bool flag : {true, false}) {
        m_handlers[flag ? "aSetErrorBBH" : "aUnSetErrorBBH"] = [this, mark, flag] {
            mark([&](const lib::TIntList& units) {
                m_task->SetSuspectForRecords(units, flag);
                // The information sheet shows the mark: its data are read again.
                if (m_area && m_area->ActiveReport() && m_area->ActiveReport() == m_task->GetXxbReport())
                    m_area->LoadCurrentKey(false);
            });
        };
        m_handlers[flag ? "aSetQMark" : "aUnSetQMark"] = [this, mark, flag] {
            mark([&](const lib::TIntList& units) { m_task->SetSmarkForRecords(units, flag); });
        };
        m_handlers[flag ? "aSetMarkChanged" : "aClearIsChangeMark"] = [this, mark, flag] {
            if (!m_task) return;
            // The question names the value about to be set. Declining leaves every mark as it was.
            const std::string question = std::string("是否要将选中的报表户的\"是否修改过\"标签设置为\"") +
                                         (flag ? "曾修改过" : "未修改过") + "\"？";
            if (!qs::ui::Confirm(question)) return;
            mark([&](const lib::TIntList& units) { m_task->SetQmarkForRecords(units, flag); });
        };
    }
    // The tree's tick operations, under the hourglass.
    const auto tree = [this](const std::function<void(units::TUnitTree&, units::TUnitNode*)>& work) {
        // Without a task the tree actions do nothing. The wait cursor stays until the work
        // returns.
        if (!m_task) return;
        TWaitCursor wait;
        // The selected node may be null, so every node-based operation checks it before use.
        work(m_unitTree->Model(), m_unitTree->SelectedNode());
    };
    m_handlers["aRefresh"] = [this, tree] {
        // Refresh rebuilds the whole tree instead of ticking nodes.
        tree([this](units::TUnitTree&, units::TUnitNode*) { LoadUnitTree(); });
    };
    m_handlers["aSelectAllNode"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode*) { t.TickAll(); });
    };
    m_handlers["aSelectBrother"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode* node) {
            if (node) t.TickSiblings(*node);
        });
    };
    m_handlers["aSelectdescendant"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode* node) {
            if (node) t.TickDescendants(*node);
        });
    };
    m_handlers["aSelectChildren"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode* node) {
            if (node) t.TickChildren(*node);
        });
    };
    m_handlers["aDeselectAllNode"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode*) { t.UntickAll(); });
    };
    m_handlers["aRefreshCurNode"] = [tree] {
        tree([](units::TUnitTree& t, units::TUnitNode* node) {
            if (node) t.RefreshNode(*node);
        });
    };
}

void TMainForm::SetUnitShortcuts()
{
    // at() throws for a missing name, so these actions must already exist when the shortcuts are
    // set.
    m_qactions.at("aQuery")->setShortcut(QKeySequence(Qt::Key_F3));
    m_qactions.at("aLocateUser")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_qactions.at("aPriorUser")->setShortcut(QKeySequence(Qt::Key_F11));
    m_qactions.at("aNextUser")->setShortcut(QKeySequence(Qt::Key_F12));
    for (const char* name : {"aQuery", "aLocateUser", "aPriorUser", "aNextUser"})
        addAction(m_qactions.at(name));  // the keys work without a menu item
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Esc that no editor took shows all units again.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_task) {
        // Only a plain Esc with a task open is taken here. Any other key or modifier goes on to
        // the base class.
        Trigger("aDisplayAll");
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::SetFilterCaption(const std::string& caption)
{
    // A non-empty caption also greys the grid, and an empty one clears the grey.
    FilterCaption() = caption;
    m_unitModel->SetGrey(!caption.empty());
    UpdateCaption();
}

void TMainForm::FocusActiveSheet()
{
    if (m_area && m_area->Widget()) m_area->Widget()->setFocus();
}

void TMainForm::QueryByExample()
{
    if (!m_task) return;
    if (m_area) m_area->Commit(true);
    // The action toggles: in query mode it runs the query, otherwise it enters query mode.
    if (m_task->IsQueryMode()) {
        // The second press leaves the query: the typed conditions are dropped and the query runs.
        if (m_area) m_area->EndEdit(true);
        m_task->ClearQueryConditions();
        BrowseUnits();
        // The bar is closed only when browsing actually left query mode.
        if (!m_task->IsQueryMode()) CloseQbeBar();
    } else {
        // When the sheet's current report kind is 1, the task's first report is shown before
        // conditions are typed.
        if (m_area && m_area->CurrentReportKind() == 1 && !m_task->Reports.empty() &&
            m_task->Reports.front().Object)
            ShowReport(*m_task->Reports.front().Object);
        // BrowseMode 1 marks condition entry, and BrowseUnits sets it back to 0.
        m_task->BrowseMode = 1;
        m_unitModel->SetGrey(true);
        if (m_task->BalanceMode != 0) m_task->LeaveBalanceMode();
        m_task->ClearQbeItems();
        // Old condition items and results are emptied, so the new query starts from nothing.
        m_task->QueryRecNos->Clear();
        if (m_area) m_area->RepaintActive();
        // The unit panel is hidden while conditions are typed. BrowseUnits shows it again unless
        // the registration type is 1.
        m_unitPanel->hide();
        StatusPanel(5)->setText(QStringLiteral("示例查询"));
        FilterCaption().clear();
        UpdateCaption();
        ShowQbeBar();
    }
    // Both branches return focus to the sheet and bring the actions up to date.
    FocusActiveSheet();
    UpdateActionStates();
}

void TMainForm::BrowseUnits()
{
    // Nothing happens when PrepareQbeQuery refuses the query.
    if (!m_task || !PrepareQbeQuery()) return;
    TWaitCursor wait;
    // The guard's destructor sets the grid's grey from the filter caption on every way out,
    // including an exception from the query.
    struct TGreyBack {
        TMainForm& form;
        ~TGreyBack() { form.m_unitModel->SetGrey(!FilterCaption().empty()); }
    } greyBack{*this};
    if (m_area) m_area->EndQueryInput();
    StatusPanel(5)->setText(QStringLiteral("浏览修改"));
    // This is read before BrowseMode changes. Only query mode with at least one condition item
    // counts as a query result.
    const bool queryResult = m_task->IsQueryMode() && m_task->GetQbeItems().Count() > 0;
    if (queryResult) SetFilterCaption("【示例查询结果】");
    m_task->BrowseMode = 0;
    if (m_task->BalanceMode != 0) m_task->LeaveBalanceMode();
    if (m_area) m_area->RepaintActive();
    RunQbeQuery(*m_task);
    // When a query finds nothing, its items are dropped and the caption cleared, so the list falls
    // back to all units. The message appears only while items still exist.
    if (queryResult && m_task->QueryRecNos->Count() == 0) {
        if (m_task->GetQbeItems().Count() > 0)
            qs::ui::ShowMessage("提示", "找不到符合条件的报表户!", qs::ui::Icon::Information);
        m_task->ClearQbeItems();
        SetFilterCaption("");
    }
    RefreshUnitRecords();
    ShowUnitList();
    if (!m_task->RegInfo || m_task->RegInfo->RegisterType != 1) m_unitPanel->show();
    SyncUnit();
    // The typed conditions are cleared after the query has run, so the next query starts empty.
    m_task->ClearQueryConditions();
    FocusActiveSheet();
    UpdateActionStates();
}

void TMainForm::DisplayAllUnits()
{
    if (!m_task) return;
    // With no items and no results, BrowseUnits shows every unit. The caption is emptied
    // afterwards, so no filter caption stays.
    m_task->ClearQbeItems();
    m_task->QueryRecNos->Clear();
    BrowseUnits();
    SetFilterCaption("");
}

void TMainForm::RunUnitFilter(const TUnitFilter& filter)
{
    if (!m_task) return;
    TWaitCursor wait;
    // A filter whose condition is an empty string is treated as the back-data filter. Edits are
    // then committed with false, and every other filter commits with true.
    const bool backData = filter.Condition[0] == '\0';
    if (m_area) m_area->Commit(!backData);
    const std::string condition = UnitFilterCondition(*m_task, filter);
    m_task->ClearQbeItems();
    m_task->QueryRecNos->Clear();
    // The condition is set on the information report, and BrowseUnits runs it.
    m_task->SetQbeCondition(m_task->GetXxbReport(), condition);
    BrowseUnits();
    // With no match, the filter's Empty setting decides whether the items are removed or all units
    // are shown. NothingFound is then thrown, so the suffix caption is never set.
    if (m_task->QueryRecNos->Count() == 0) {
        if (filter.Empty == TEmptyFilter::RemoveItems) m_task->ClearQbeItems();
        if (filter.Empty == TEmptyFilter::ShowAll) DisplayAllUnits();
        throw Exception(filter.NothingFound);
    }
    SetFilterCaption(filter.Suffix);
    if (filter.UpdateActions) UpdateActionStates();
}

void TMainForm::SelectGridRows(const std::function<bool(const TUnitRow&)>& test)
{
    if (!m_task) return;
    TWaitCursor wait;
    // m_unitScroll is held false while the selection changes and then restored to its earlier
    // value.
    const bool scroll = m_unitScroll;
    m_unitScroll = false;
    QItemSelectionModel* selection = m_unitGrid->selectionModel();
    const QModelIndex current = m_unitGrid->currentIndex();
    QItemSelection rows;
    const TUnitList& units = m_unitModel->Units();
    // Each selected row spans columns 0 and 1.
    const auto add = [&](int row) { rows.select(m_unitModel->index(row, 0), m_unitModel->index(row, 1)); };
    if (test) {
        for (int row : units.RowsWhere(test)) add(row);
    } else if (units.Count() > 0) {
        // Without a test, one range covers rows 0 to Count()-1; for 3 units that is rows 0 to 2.
        // An empty list adds nothing, and ClearAndSelect still clears the old selection.
        rows.select(m_unitModel->index(0, 0), m_unitModel->index(units.Count() - 1, 1));
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    // The earlier current index is put back without touching the new selection.
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_unitScroll = scroll;
    // The status panel shows how many rows ended up selected.
    StatusPanel(0)->setText(QStringLiteral("选择户数：") + QString::number(selection->selectedRows().size()));
}

void TMainForm::LocateUserByCode()
{
    if (!m_task) return;
    if (m_area) m_area->Commit(true);
    // The prompt uses the task option's title for the unit code when the task has options.
    const std::string title = m_task->Option ? m_task->Option->UserIdTitle : "单位代码";
    const std::optional<std::string> answer =
        qs::ui::Port().InputBox("用户代码查询", "请输入" + title + "：", "");
    // Cancelling gives an empty code. Surrounding spaces are trimmed, and an empty code returns
    // silently.
    const std::string code = answer ? lib::Trim(*answer) : std::string();
    if (code.empty()) return;
    const int recNo = FindUnitByCode(*m_task, code);
    const int row = m_unitModel->Units().RowOfRecNo(recNo);
    // In the grid, a unit missing from the loaded rows counts as not found even when its record
    // exists. With the tree shown, only a negative record number fails.
    if (recNo < 0 || (row < 0 && !TreeShown())) {
        qs::ui::ShowMessage("确认", "没有找到符合条件的报表户！", qs::ui::Icon::Information);
        return;
    }
    if (TreeShown()) {
        // The tree is searched by the record's name, upper code, type and code.
        const TUnitRow unit = ReadUnitRecord(*m_task, recNo);
        m_unitTree->LocateUnit(unit.Username, unit.Upid, unit.Btype, unit.Userid);
        return;
    }
    SelectUnitRow(row);
}

void TMainForm::MoveToUnit(int step)
{
    // Moving between units is off for registration type 1.
    if (!m_task || (m_task->RegInfo && m_task->RegInfo->RegisterType == 1)) return;
    if (m_area) m_area->Commit(true);
    if (TreeShown()) {
        // Depth-first over the nodes read so far.
        std::vector<QTreeWidgetItem*> items;
        // The iterator yields only tree items that already exist, in depth-first order.
        for (QTreeWidgetItemIterator it(m_unitTree); *it; ++it) items.push_back(*it);
        const auto at = std::find(items.begin(), items.end(), m_unitTree->currentItem());
        if (at != items.end()) {
            // For example, with the current item at position 4, a step of -1 gives 3. Steps past
            // either end leave the current item unchanged.
            const auto index = (at - items.begin()) + step;
            if (index >= 0 && index < static_cast<std::ptrdiff_t>(items.size()))
                m_unitTree->setCurrentItem(items[static_cast<std::size_t>(index)]);
        }
    } else {
        const int row = m_unitGrid->currentIndex().row() + step;
        // The next unit may not have been read yet.
        if (row >= m_unitModel->rowCount() && m_unitModel->canFetchMore({})) m_unitModel->fetchMore({});
        // A row is selected only when the grid has a valid current index and the target row
        // exists.
        if (m_unitGrid->currentIndex().isValid() && row >= 0 && row < m_unitModel->rowCount())
            SelectUnitRow(row);
    }
    FocusActiveSheet();
}

void TMainForm::RefreshTaskData()
{
    if (!m_task) return;
    // The periods are read again and the combo is refilled from them.
    m_task->LoadBbqList();
    const QString chosen = m_periodCombo->currentText();
    LoadPeriodCombo();
    // The earlier period is chosen again if its text is still listed. Otherwise the refilled
    // combo's choice stays and m_periodIndex keeps its old value.
    if (const int index = m_periodCombo->findText(chosen); index >= 0) {
        m_periodCombo->setCurrentIndex(index);
        m_periodIndex = index;
    }
    // In the grid, the query is reset and all units are shown. In the tree, the tree is reloaded
    // and the current unit located after SyncUnit.
    if (!TreeShown()) {
        m_task->ClearQbeItems();
        m_task->QueryRecNos->Clear();
        BrowseUnits();
        FilterCaption().clear();
    }
    UpdateCaption();
    SyncUnit();
    if (TreeShown()) {
        LoadUnitTree();
        LocateCurrentUnit();
    }
}

void TMainForm::InstallUnitPopups()
{
    // The grid and the tree share one popup builder, which is told which view asked.
    for (QWidget* view : {static_cast<QWidget*>(m_unitGrid), static_cast<QWidget*>(m_unitTree)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { Guarded([&] { ShowUnitPopup(view, at); }); });
    }
}

void TMainForm::ShowUnitPopup(QWidget* view, const QPoint& at)
{
    if (!m_task) return;
    // The action states are brought up to date first. The mark actions are then set from the
    // selection.
    UpdateActionStates();
    TMarkInputs marks;
    marks.TaskOpen = true;
    marks.RegisteredUnitId = m_task->RegInfo ? m_task->RegInfo->UserId : std::string();
    // Mark cells count only when all three mark fields are named.
    marks.MarkCells = !m_task->GetSuspectField().empty() && !m_task->GetSmarkField().empty() &&
                      !m_task->GetQmarkField().empty();
    lib::TIntList units;
    GetSelectedUnits(units);
    marks.SelectedUnits = units.Count();
    // Only with exactly one selected unit and an information table are the suspect, mark and
    // changed flags read. The last two are read only when moving to that record returns a positive
    // value.
    if (units.Count() == 1 && m_task->XxbTable()) {
        const TUnitRow unit = ReadUnitRecord(*m_task, units.Get(0));
        marks.Suspect = m_task->IsSuspectUnit(unit.Userid);
        api::TTablePosition keep(*m_task->XxbTable());
        if (api::DbfGoRecord(*m_task->XxbTable(), units.Get(0)) > 0) {
            marks.BiMarked = m_task->IsSmarkSet();
            marks.Changed = m_task->IsQmarkSet();
        }
    }
    UpdateMarkActions(m_actions, marks);
    for (const TAction& action : m_actions.Items()) {
        QAction* qa = m_qactions.at(action.Name);
        // An action is enabled only if the rules allow it and a handler is installed under its
        // name.
        qa->setEnabled(action.Enabled && m_handlers.count(action.Name) > 0);
        qa->setVisible(action.Visible);
    }
    QMenu menu(this);
    const bool tree = view == m_unitTree;
    if (tree) {
        // First the units that can be added under the current one, only while a summary unit is current.
        QMenu* subordinates = menu.addMenu(QStringLiteral("录入报表"));
        subordinates->setObjectName(QStringLiteral("mInputData"));
        FillSubordinateMenu(*subordinates);
        // The subordinate menu is shown only for a current unit of type "9", and only if filling
        // it left it visible.
        const bool summary = m_task->CurrentBtype == "9";
        subordinates->menuAction()->setVisible(summary && subordinates->menuAction()->isVisible());
        menu.addSeparator()->setVisible(summary);
    }
    const std::vector<const char*> names =
        tree ? std::vector<const char*>{"aRefresh",         "aRefreshCurNode",   "aSelectAllNode",
                                        "aSelectBrother",   "aSelectdescendant", "aSelectChildren",
                                        "aDeselectAllNode", "aLocateUser"}
             : std::vector<const char*>{"aGridSelectAll",      "aGridSelectBase",
                                        "aGridSelectBackUser", "aGridSelectBackUserUpdate",
                                        "aClearSelect",        "aLocateUser"};
    // at() throws for a missing action, so every listed name must exist.
    for (const char* name : names) menu.addAction(m_qactions.at(name));
    menu.addSeparator();
    for (const char* name : {"aSetErrorBBH", "aUnSetErrorBBH", "aSetQMark", "aUnSetQMark",
                             "aClearIsChangeMark", "aSetMarkChanged"})
        menu.addAction(m_qactions.at(name));
    menu.addSeparator();
    QMenu* copyTo = menu.addMenu(QStringLiteral("复制数据集到"));
    copyTo->setObjectName(QStringLiteral("menuCopyDataTo"));
    FillCopyDatasetMenu(*copyTo);
    // exec blocks until the menu closes, so the menu can live on the stack.
    menu.exec(view->mapToGlobal(at));
}

}  // namespace qs::shell::ui
