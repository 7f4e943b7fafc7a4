/*
 * Builds and drives the task book: a widget that shows one report sheet of the bound task at a
 * time, with tabs along the bottom, column and row strips, four tool buttons and three frozen-area
 * panes. SetTask and LoadSheets open a TRpSheet per report into m_openSheets, which owns them.
 * RebuildTabs fills m_tabSheets with borrowed pointers into that set and selects a tab.
 * ShowActiveSheet then lays out, zooms, syncs the strips and reloads the selected sheet. FreeSheet
 * must drop a sheet from m_shownSheet and m_tabSheets together with its owning entry, because
 * every other path reads those pointers without checking them.
 */
#include "workbook/ui/TaskBook.h"

#include "lib/CanvasUtils.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "winkit/ui/HintWindow.h"
#include "workbook/engine/Messenger.h"
#include "workbook/engine/SelectedUnits.h"
#include "workbook/rules/EntryRules.h"
#include "workbook/rules/SheetGeometry.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/RpTab.h"
#include "workbook/ui/SheetHeaders.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace qs::workbook {

namespace {

constexpr int kBar = 20;  // the height of the tab row, the size of the buttons and the strips

// Each button starts hidden; UpdateVisibility and Relayout decide when it shows and where it sits.
QToolButton* MakeButton(QWidget* parent, const char* tip, const char* glyph)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(qs::ui::ToQString(tip));
    button->setText(qs::ui::ToQString(glyph));
    button->setAutoRaise(true);
    button->hide();
    return button;
}

}  // namespace

// Row strips number from 1, so index 0 shows "1"; column strips take their caption from
// lib::ColToLetters.
std::string TRpRowColHeader::GetCaption(int index) const
{
    return IsHorizontal() ? lib::ColToLetters(index) : std::to_string(index + 1);
}

// ---------------------------------------------------------------------------------------------------
// Frozen panes

class TReportView::Pane : public QWidget {
public:
    // Opaque painting is allowed because PaintPane fills the whole clip with white before drawing,
    // so Qt need not erase the background first.
    Pane(QWidget* parent, TReportView& view) : QWidget(parent), m_view(view)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_view.PaintPane(painter, event->rect());
    }

private:
    TReportView& m_view;
};

TReportView::TReportView(TTaskBook& book, int kind, QWidget* parent) : m_book(book), m_kind(kind)
{
    CreateHandle(parent);
    SetVisible(false);
}

QWidget* TReportView::CreateWnd(QWidget* parent) { return new Pane(parent, *this); }

// Paints the part of the active report that this pane repeats, in report coordinates shifted to
// the pane's own origin. Kind 0 starts at the report's first column and row. Kind 1 starts at the
// first unfrozen column plus the horizontal scroll and at the grid origin's Y. Kind 2 mirrors kind
// 1 on the other axis.
void TReportView::PaintPane(QPainter& painter, const QRect& clip)
{
    painter.fillRect(clip, Qt::white);
    TRpSheet* sheet = m_book.ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    if (!report) return;
    const lib::TIntPair origin = report->GetScaledGridOrigin();
    lib::TIntPair at;
    switch (m_kind) {
    case 0: at = {report->GetColLeft(0), report->GetRowTop(0)}; break;
    case 1: at = {report->GetColLeft(report->FixRowCol.X) + sheet->ScrollPos(true), origin.Y}; break;
    default: at = {origin.X, report->GetRowTop(report->FixRowCol.Y) + sheet->ScrollPos(false)}; break;
    }
    painter.save();
    // After this translate, a report point at (at.X, at.Y) lands on the pane's (0, 0).
    painter.translate(-at.X, -at.Y);
    qs::ui::QtCanvas canvas(painter);
    // QRect::right() and bottom() are inclusive, so 1 is added to get an exclusive edge: a clip
    // from x 0 with width 100 has right() 99 and becomes 0..100, then shifted by at.X.
    const lib::TRect logical{clip.left() + at.X, clip.top() + at.Y, clip.right() + 1 + at.X,
                             clip.bottom() + 1 + at.Y};
    report->PaintRect(canvas, logical, false, {0, 0, report->RowCount, report->ColCount});
    painter.restore();
}

// ---------------------------------------------------------------------------------------------------
// The book

TTaskBook::TTaskBook(QWidget* parent)
{
    CreateHandle(parent);
    QWidget* w = GetHandle();
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    // The panes are created as kinds 2, 1, 0 and then reversed, so that m_panes[k] holds kind k as
    // Pane(k) expects.
    for (int kind : {2, 1, 0}) m_panes.push_back(std::make_unique<TReportView>(*this, kind, w));
    std::reverse(m_panes.begin(), m_panes.end());  // indexed by kind
    m_tabs = std::make_unique<TRpTab>(w);
    // OnChanging runs TabChanging, which saves and can refuse the switch; OnChange shows the newly
    // selected sheet.
    m_tabs->OnChanging = [this](TRpTab&, bool& allow) { TabChanging(allow); };
    m_tabs->OnChange = [this](TRpTab&) {
        // Exceptions are caught here rather than let through the Qt signal dispatch;
        // HandleException reports them.
        try {
            ShowActiveSheet();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    };
    m_columnStrip = std::make_unique<TRpRowColHeader>(w, true);
    m_rowStrip = std::make_unique<TRpRowColHeader>(w, false);
    for (TRpRowColHeader* strip : {m_columnStrip.get(), m_rowStrip.get()}) {
        strip->OnSized = [this](winkit::TRowColHeader& s, bool columns) { HeaderSized(s, columns); };
        strip->OnItemDblClick = [this](winkit::TRowColHeader& s, int index) { HeaderAutoFit(s, index + 1); };
        strip->OnGuide = [this](winkit::TRowColHeader& s, int pos) { StripGuide(s, pos); };
    }
    // These bounds only hold until the first Relayout sets the real ones.
    m_columnStrip->SetBoundsRect({kBar, 0, 10000, kBar});
    m_rowStrip->SetBoundsRect({0, kBar, kBar, 10000});
    m_unitList = MakeButton(w, kTipUnitList, "☰");
    m_selectReport = MakeButton(w, kTipSelectReport, "▤");
    m_selectAll = MakeButton(w, kTipSelectAll, "◢");
    m_instructions = MakeButton(w, kTipInstructions, "?");
    QObject::connect(m_unitList, &QToolButton::clicked, m_unitList, [this] {
        Messenger().DoButtonClick(nullptr, 0);  // a tool button, not a kit button: none to name
    });
    QObject::connect(m_selectReport, &QToolButton::clicked, m_selectReport,
                     [this] { Messenger().DoReportManage(this); });
    QObject::connect(m_selectAll, &QToolButton::clicked, m_selectAll, [this] {
        try {
            SelectAllClick();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    });
    QObject::connect(m_instructions, &QToolButton::clicked, m_instructions, [this] {
        // The button opens the task's fill-note file with the desktop's default handler; with no
        // task or an empty name nothing happens.
        const std::string file = m_task ? m_task->GetFillNoteFile() : std::string();
        if (!file.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(qs::ui::ToQString(file)));
    });
    // Registering makes this book the one the model reaches through the workbook seam; the
    // destructor undoes it.
    RegisterTaskBook(this, true);
    Relayout();
}

TTaskBook::~TTaskBook()
{
    // Unregisters first so the seam no longer hands this book out. Then the borrowed pointers
    // (m_shownSheet, m_tabSheets) are cleared before m_openSheets destroys the sheets they point
    // to.
    RegisterTaskBook(this, false);
    m_shownSheet = nullptr;
    m_tabSheets.clear();
    m_openSheets.clear();
}

QWidget* TTaskBook::CreateWnd(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->resize(640, 480);
    return widget;
}

// On a resize this repeats ShowActiveSheet's layout–zoom–layout sequence, because a zoom that fits
// the window depends on the area the layout gives the sheet. Planar sheets are skipped in query
// mode, as ShowActiveSheet never shows them there.
void TTaskBook::Resize()
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report()) return;
    if (InQueryMode() && sheet->Report()->IsPlanar()) return;
    Relayout();
    sheet->SetZoomIndex(sheet->Report()->viewRate);
    Relayout();
    SyncHeaders(*sheet);
    SyncHeaderScroll();
}

bool TTaskBook::InQueryMode() const { return m_task && m_task->IsQueryMode(); }

api::IRpSheet* TTaskBook::FindSheet(api::TReport& report, bool open) { return FindBookSheet(report, open); }

api::IRpSheet* TTaskBook::GetActiveSheet()
{
    // A tool window that is the application's active window and names a sheet takes precedence
    // over the selected tab.
    if (const auto* tool = dynamic_cast<const IToolSheetWindow*>(QApplication::activeWindow()))
        if (TRpSheet* sheet = tool->ToolSheet()) return sheet;
    return ActiveSheet();
}

void TTaskBook::RepaintActiveSheet()
{
    if (TRpSheet* sheet = ActiveSheet()) sheet->Repaint(true);
}

void TTaskBook::SetTask(api::TTask* task)
{
    if (task == m_task) return;
    m_task = task;
    LoadSheets();
}

// Drops every sheet and the unkept-analysis set, then opens a fresh sheet for each report item
// that has an object. Clearing m_tabSheets before m_openSheets means no borrowed pointer outlives
// its owner.
void TTaskBook::LoadSheets()
{
    m_shownSheet = nullptr;
    m_tabSheets.clear();
    m_openSheets.clear();
    m_unkept.clear();
    m_tabs->Clear();
    if (m_task)
        for (api::TReportItem& item : m_task->Reports)
            if (item.Object) OpenSheet(*item.Object, false);
    RebuildTabs();
    Relayout();
}

TRpSheet* TTaskBook::ActiveSheet() const
{
    // A selection of -1 (no tab) or an index past the tab list yields nullptr, so callers must
    // handle "no active sheet".
    const int index = m_tabs->GetSelected();
    if (index < 0 || index >= static_cast<int>(m_tabSheets.size())) return nullptr;
    return m_tabSheets[static_cast<std::size_t>(index)].second;
}

api::TReport* TTaskBook::GetActiveReport() const
{
    TRpSheet* sheet = ActiveSheet();
    return sheet ? sheet->Report() : nullptr;
}

// Matches by report identity, not by name. With open set, a report that has no sheet yet gets one
// through OpenSheet.
TRpSheet* TTaskBook::FindBookSheet(api::TReport& report, bool open)
{
    for (auto& entry : m_openSheets)
        if (entry.second->Report() == &report) return entry.second.get();
    return open ? OpenSheet(report, false) : nullptr;
}

TRpSheet* TTaskBook::OpenSheet(api::TReport& report, bool recreate)
{
    // The tax-authority tables first: a post or a save copies the unit's set into them.
    if (report.IsBasicKind() && report.Task) api::OpenTaxDatasetTables(*report.Task, report, false);
    // The main data table is opened only when it is not already open; recreate reaches
    // OpenDataTableFile only on that path.
    if (report.IsBasicKind() && (!report.MainTable || !report.MainTable->Table()))
        report.OpenDataTableFile(report.GetDataTableFileName(), recreate);
    // The new sheet is owned by m_openSheets and starts hidden; it shows only when ShowActiveSheet
    // selects it. The raw pointer captured below stays valid until FreeSheet erases the entry.
    auto sheet = std::make_unique<TRpSheet>(this, GetHandle());
    TRpSheet* raw = sheet.get();
    raw->SetVisible(false);
    raw->OnScroll = [this](TRpSheet& s, int dx, int dy) { SheetScrolled(s, dx, dy); };
    raw->OnSelectionChanged = [this, raw](api::TReport&, const api::TCellRange& range) {
        SheetSelectionChanged(*raw, range);
    };
    raw->SetReport(&report);
    m_openSheets.emplace_back(report.Name, std::move(sheet));
    return raw;
}

void TTaskBook::ShowReport(api::TReport& report)
{
    if (TRpSheet* sheet = FindBookSheet(report, true)) ActivateSheet(*sheet);
}

void TTaskBook::ActivateSheet(TRpSheet& sheet)
{
    api::TReport* report = sheet.Report();
    if (!report || !m_task) return;
    // Switching to a report of another tab mode first settles the analyses made and not yet kept
    // among the current tabs, newest tab first.
    const TTabMode mode = TabModeOf(*report);
    if (mode != TabMode) {
        for (auto it = m_tabSheets.rbegin(); it != m_tabSheets.rend(); ++it) {
            api::TReport* other = it->second->Report();
            if (!other || !IsUnkept(*other)) continue;
            const std::string name = "\"" + other->Name + "\"";
            if (m_task->IsReadOnlyUser()) {
                // Nothing of it is deleted: the user is told that it cannot be saved, and it stays.
                qs::ui::Port().ShowMessage({kCaptionConfirm, kReadOnlyCannotKeep + name + kCannotBeSaved,
                                            qs::ui::Icon::Information, qs::ui::Buttons::Ok});
                continue;
            }
            const qs::ui::Answer answer =
                qs::ui::Port().ShowMessage({kCaptionConfirm, kAskKeepAnalysis + name + "?",
                                            qs::ui::Icon::Question, qs::ui::Buttons::YesNoCancel});
            // Cancel calls Abort() before m_unkept, the report or TabMode is touched.
            if (answer == qs::ui::Answer::Cancel) Abort();
            m_unkept.erase(other);
            if (answer == qs::ui::Answer::No) {
                DeleteReport(*other);
                // DeleteReport rebuilt m_tabSheets, so the old iterator is stale and the scan
                // restarts from the new end.
                it = m_tabSheets.rbegin();  // the tabs were rebuilt
                if (m_tabSheets.empty()) break;
            }
        }
        TabMode = mode;
    }
    if (!InQueryMode()) {
        // Rebuilding the tabs shows the sheet still active again: its cells keep what was typed (a reload
        // would drop values not yet saved, which the sheet about to be shown may read).
        api::TValueGuard<bool> keep(KeepDataOnShow, true);
        RebuildTabs();
    }
    // Only a sheet that is among the rebuilt tabs and not already selected is switched to; one
    // already selected was shown by RebuildTabs.
    for (std::size_t i = 0; i < m_tabSheets.size(); ++i)
        if (m_tabSheets[i].second == &sheet && static_cast<int>(i) != m_tabs->GetSelected()) {
            m_tabs->SetSelected(static_cast<int>(i));
            ShowActiveSheet();
        }
}

void TTaskBook::HideActiveSheet()
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report()) return;
    // The information sheet cannot be hidden; the user gets a hint instead.
    if (sheet->Report()->IsXxb()) {
        qs::ui::ShowMessage(kCaptionHint, kCannotHideXxb);
        return;
    }
    HideSheet(*sheet);
}

void TTaskBook::HideSheet(TRpSheet& sheet)
{
    if (api::TReport* report = sheet.Report()) {
        // The report's hidden state is written into its definition, which is marked changed;
        // RebuildTabs then recomputes the tabs.
        report->IsVisible = 0;
        report->DefinitionChanged = 1;
    }
    sheet.SetVisible(false);
    RebuildTabs();
}

// Forgets a sheet everywhere. The borrowed references go first, and the erase from m_openSheets
// last, because that erase destroys the sheet.
void TTaskBook::FreeSheet(TRpSheet* sheet)
{
    if (m_shownSheet == sheet) m_shownSheet = nullptr;
    std::erase_if(m_tabSheets, [sheet](const auto& e) { return e.second == sheet; });
    std::erase_if(m_openSheets, [sheet](const auto& e) { return e.second.get() == sheet; });
}

void TTaskBook::CloseSheet(TRpSheet& sheet)
{
    HideSheet(sheet);
    FreeSheet(&sheet);
}

void TTaskBook::DeleteReport(api::TReport& report)
{
    // The table file name and the report name are copied now, because the report is freed further
    // down.
    const std::string tableFile = report.GetDataTableFileName();
    const std::string name = report.Name;
    for (auto& entry : m_openSheets)
        if (entry.second->Report() == &report) {
            FreeSheet(entry.second.get());
            break;
        }
    m_unkept.erase(&report);
    if (LastDataReport == &report) LastDataReport = nullptr;
    // If the task does not hand the report back, the sheet is already freed but the catalogue, the
    // tabs and the files are left as they were.
    auto owned = report.RemoveFromTask(false);
    if (!owned) return;
    if (m_task) {
        m_task->Modified = true;
        if (m_task->ReportCatalogue) m_task->ReportCatalogue->Remove(name);
    }
    // The table's files are removed only after the owner is reset and the table is closed.
    owned.reset();  // closes its table
    RebuildTabs();
    // The table's files; one that cannot be deleted is left.
    const std::filesystem::path table(tableFile);
    std::error_code ec;
    // For each of the three extensions, the table's folder is scanned for files whose stem and
    // extension match case-insensitively. For a table file R1.DBF this removes R1.dbf, r1.CDX and
    // R1.FPT. Any error is collected in ec and skipped, not thrown.
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
        for (const auto& file : std::filesystem::directory_iterator(table.parent_path(), ec))
            if (enc::SameText(file.path().stem().string(), table.stem().string()) &&
                enc::SameText(file.path().extension().string(), ext))
                std::filesystem::remove(file.path(), ec);
}

void TTaskBook::Recaption()
{
    const int selected = m_tabs->GetSelected();
    const int mode = m_task ? m_task->TabFmt : 0;
    // The loop is bounded by both the sheet list and the tab count, so a mismatch between them
    // never indexes past either. The selected tab gets its own caption form under the task's
    // TabFmt.
    for (std::size_t i = 0; i < m_tabSheets.size() && static_cast<int>(i) < m_tabs->Count(); ++i)
        if (api::TReport* report = m_tabSheets[i].second->Report())
            m_tabs->SetItemText(static_cast<int>(i),
                                TabCaption(*report, mode, static_cast<int>(i) == selected));
}

void TTaskBook::RefreshXxbSheet(bool reload)
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report() || !sheet->Report()->IsXxb()) return;
    sheet->RefreshData(reload ? 1 : 0);
    sheet->Repaint(true);
}

void TTaskBook::RepostSheetChanged()
{
    // Coalesces requests: the flag is cleared now and re-armed only when the zero-delay timer
    // runs. Any number of calls before that yields one DoSheetChanged, for whatever sheet is shown
    // at that moment.
    if (!m_sheetChangedArmed) return;
    m_sheetChangedArmed = false;
    // Using the book's widget as the timer context means the callback is dropped if the widget is
    // destroyed first.
    QTimer::singleShot(0, GetHandle(), [this] {
        m_sheetChangedArmed = true;
        Messenger().DoSheetChanged(m_shownSheet);
    });
}

void TTaskBook::SetTabCaptionMode(int mode)
{
    if (!m_task) return;
    m_task->TabFmt = static_cast<std::uint8_t>(mode);
    Recaption();
}

void TTaskBook::RebuildTabs()
{
    if (!m_task) return;
    TTabMode mode = TabMode;
    // CollectTabReports may change the requested mode. When a non-data mode falls back to tmData,
    // the tab to select becomes the last data report that was shown instead of the current sheet.
    const std::vector<api::TReport*> reports = CollectTabReports(*m_task, mode);
    const bool fellBack = TabMode != tmData && mode == tmData;
    TabMode = mode;
    TRpSheet* active = ActiveSheet();
    // The old sheet is hidden before the list is rebuilt, because m_shownSheet is reset here and
    // ShowActiveSheet would not hide it.
    if (active) active->SetVisible(false);
    // The old position is the fallback when the target sheet is not among the new tabs. For
    // example, tab 5 with three new tabs is clamped to index 2.
    const int remembered = std::max(m_tabs->GetSelected(), 0);
    m_shownSheet = nullptr;
    m_tabSheets.clear();
    std::vector<std::string> names;
    for (api::TReport* report : reports) {
        m_tabSheets.emplace_back(report->Name, FindBookSheet(*report, true));
        names.push_back(report->Name);
    }
    m_tabs->SetItems(names);
    TRpSheet* target = active;
    if (fellBack && LastDataReport) target = FindBookSheet(*LastDataReport, false);
    int index = remembered;
    for (std::size_t i = 0; i < m_tabSheets.size(); ++i)
        if (m_tabSheets[i].second == target) index = static_cast<int>(i);
    // With no tabs only the visibility is updated: nothing is shown and m_shownSheet stays null.
    if (m_tabSheets.empty()) {
        UpdateVisibility();
        return;
    }
    m_tabs->SetSelected(std::min(index, static_cast<int>(m_tabSheets.size()) - 1));
    ShowActiveSheet();
}

void TTaskBook::ShowActiveSheetKeepData()
{
    // A manual guard: the flag is reset on both the normal and the exception path, and the
    // exception is rethrown.
    KeepDataOnShow = true;
    try {
        ShowActiveSheet();
    } catch (...) {
        KeepDataOnShow = false;
        throw;
    }
    KeepDataOnShow = false;
}

void TTaskBook::ShowActiveSheet()
{
    // Visible panes are invalidated first so they repaint against whatever sheet ends up active.
    for (auto& pane : m_panes)
        if (pane->IsVisible()) pane->Invalidate();
    winkit::GetHintWindow().HideHint(0);
    Recaption();
    TRpSheet* sheet = ActiveSheet();
    if (sheet && InQueryMode() && sheet->Report() && sheet->Report()->IsPlanar()) {
        // Variable-length sheets are not shown in query modes: the previous sheet stays.
        for (std::size_t i = 0; i < m_tabSheets.size(); ++i)
            if (m_tabSheets[i].second == m_shownSheet) m_tabs->SetSelected(static_cast<int>(i));
        return;
    }
    if (m_shownSheet && m_shownSheet != sheet) m_shownSheet->SetVisible(false);
    m_shownSheet = sheet;
    UpdateVisibility();
    if (!sheet || !sheet->Report()) return;
    api::TReport& report = *sheet->Report();
    Relayout();
    sheet->SetZoomIndex(report.viewRate);  // index 0 fits the window, hence a layout before and after
    Relayout();
    if (report.IsPlanar()) sheet->FitGridRowToWindow();
    SyncHeaders(*sheet);
    SyncHeaderScroll();
    SheetSelectionChanged(*sheet, report.Selection);
    Messenger().DoSheetChanged(sheet);
    // The grid's page holds the records its rows show.
    if (TRpDBGrid* grid = sheet->Grid()) grid->UpdatePageSize();
    if (!KeepDataOnShow) sheet->RefreshData(0);
    sheet->SetVisible(true);
    // Remembered so that a fall back to the data tabs in RebuildTabs can return to this report.
    if (report.IsBasicKind()) LastDataReport = &report;
    sheet->Area().setFocus(Qt::OtherFocusReason);
}

void TTaskBook::SetZoomIndex(int index)
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report()) return;
    sheet->SetZoomIndex(index);  // stored in the report, which is marked changed when it differs
    ShowActiveSheetKeepData();
}

void TTaskBook::SetFixedRowsCols(int rows, int cols)
{
    api::TReport* report = GetActiveReport();
    if (!report) return;
    // FixRowCol is (X, Y) = (columns, rows), while the arguments arrive as rows, cols.
    report->FixRowCol = {cols, rows};
    UpdateVisibility();
    ShowActiveSheetKeepData();
}

void TTaskBook::UpdateVisibility()
{
    TRpSheet* sheet = ActiveSheet();
    // Frozen reports show the three panes and no strips; others show each strip its flag allows.
    // Select-all appears whenever either strip does.
    const bool frozen = sheet && sheet->Report() && sheet->Report()->HasFixedRowsCols();
    m_selectReport->setVisible(m_task != nullptr);
    m_tabs->SetVisible(m_task != nullptr);
    for (auto& pane : m_panes) pane->SetVisible(frozen);
    const bool columns = ShowColumnStrip && sheet && !frozen;
    const bool rows = ShowRowStrip && sheet && !frozen;
    m_columnStrip->SetVisible(columns);
    m_rowStrip->SetVisible(rows);
    m_selectAll->setVisible(columns || rows);
}

void TTaskBook::Relayout()
{
    QWidget* w = GetHandle();
    // Without a task nothing is placed. The bottom row runs unit list at x 0, report selector at
    // 20, the instructions button at 40 when a fill-note file exists, then the tabs to the right
    // edge, starting at 60 or 40.
    if (!w || !m_task) return;
    const int width = w->width();
    const int bottom = w->height();
    m_selectAll->setGeometry(0, 0, kBar, kBar);
    m_unitList->setVisible(true);
    m_unitList->setGeometry(0, bottom - kBar, kBar, kBar);
    const int x0 = kBar;
    m_selectReport->setGeometry(x0, bottom - kBar, kBar, kBar);
    int offset = x0 + kBar;
    if (!m_task->GetFillNoteFile().empty()) {
        m_instructions->setVisible(true);
        m_instructions->setGeometry(x0 + kBar, bottom - kBar, kBar, kBar);
        offset = x0 + 2 * kBar;
    } else {
        m_instructions->setVisible(false);
    }
    m_tabs->SetBoundsRect({offset, bottom - kBar, width, bottom});
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report()) return;
    api::TReport& report = *sheet->Report();
    int startX = 0;
    int startY = 0;
    // The frozen block's size in pixels is the distance from the first column or row to the first
    // unfrozen one. The sheet itself starts past that block, with panes 1 and 2 beside and below
    // the corner.
    if (report.HasFixedRowsCols()) {
        const int fixedWidth = report.GetColLeft(report.FixRowCol.X) - report.GetColLeft(0);
        const int fixedHeight = report.GetRowTop(report.FixRowCol.Y) - report.GetRowTop(0);
        Pane(0).SetBoundsRect({0, 0, fixedWidth, fixedHeight});
        Pane(1).SetBoundsRect({fixedWidth, 0, width, fixedHeight});
        Pane(2).SetBoundsRect({0, fixedHeight, fixedWidth, bottom - kBar});
        startX = fixedWidth;
        startY = fixedHeight;
    } else {
        SyncHeaderScroll();
        // Strips take a kBar margin only when select-all is visible, which UpdateVisibility ties
        // to a strip being shown.
        const int d = m_selectAll->isVisible() ? kBar : 0;
        startX = startY = d;
        m_columnStrip->SetBoundsRect({d, 0, width, kBar});
        m_rowStrip->SetBoundsRect({0, d, kBar, bottom - kBar});
    }
    sheet->SetBoundsRect({startX, startY, width, bottom - kBar});
    // Raised so the sheet and panes placed above never cover the buttons.
    m_unitList->raise();
    m_selectReport->raise();
    m_selectAll->raise();
}

void TTaskBook::SyncHeaders(TRpSheet& sheet) { SyncStripSizes(sheet, m_columnStrip.get(), m_rowStrip.get()); }

void TTaskBook::SyncHeaderScroll()
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !m_columnStrip->IsVisible()) return;
    SyncStripScroll(*sheet, m_columnStrip.get(), m_rowStrip.get());
}

void TTaskBook::SetSelectAllButtonState(bool selected)
{
    // BrowseMode 1 is query by example. There the button becomes a plain push button that toggles
    // the query bar, so it cannot show a checked state.
    const bool qbe = m_task && m_task->BrowseMode == 1;
    m_selectAll->setToolTip(qs::ui::ToQString(qbe ? kTipQbeWindow : kTipSelectAll));
    m_selectAll->setCheckable(!qbe);
    m_selectAll->setChecked(!qbe && selected);
}

bool TTaskBook::GetAuditDisplayOption(bool detail) const
{
    if (!m_task) return false;
    const std::string key = detail ? "TaskOption.IsShowAuditExpInDetail" : "TaskOption.IsShowAuditExpInList";
    // The option holds only when the property reads "true" after trimming, in any case; a missing
    // AddProps or key gives false.
    return m_task->AddProps && enc::SameText(lib::Trim(m_task->AddProps->ReadString(key, "")), "true");
}

std::vector<int> TTaskBook::GetSelectedUnits(bool allOfPeriod, bool sorted)
{
    return m_task ? SelectedUnitRecNos(*m_task, allOfPeriod, sorted) : std::vector<int>();
}

std::string TTaskBook::GetSelectionAggregate()
{
    if (!m_task) return {};
    api::TReport* active = GetActiveReport();
    std::vector<api::TReport*> reports;
    // An active analysis report aggregates over the analysis reports; otherwise, or with no active
    // report, over the task's reports.
    for (api::TReportItem& item : active && active->IsAnalysisKind() ? m_task->AnalysisReports : m_task->Reports)
        if (item.Object) reports.push_back(item.Object.get());
    return SelectionAggregate(*m_task, reports, m_task->SummaryAggregate);
}

void TTaskBook::SheetSelectionChanged(TRpSheet& /*sheet*/, const api::TCellRange& range)
{
    if (m_columnStrip->IsVisible()) m_columnStrip->SetHighlight(range.col, range.colCount);
    if (m_rowStrip->IsVisible()) m_rowStrip->SetHighlight(range.row, range.rowCount);
}

void TTaskBook::SheetScrolled(TRpSheet& /*sheet*/, int dx, int dy)
{
    // Pane 1 follows the horizontal scroll and pane 2 the vertical; the corner pane never scrolls.
    if (dx != 0 && Pane(1).IsVisible()) Pane(1).Invalidate();
    if (dy != 0 && Pane(2).IsVisible()) Pane(2).Invalidate();
    SyncHeaderScroll();
}

void TTaskBook::StripGuide(winkit::TRowColHeader& strip, int globalPos)
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet) return;
    // A negative position removes the guide line.
    if (globalPos < 0) {
        sheet->SetGuide(-1, strip.IsHorizontal());
        return;
    }
    // Only one screen coordinate is known, so it fills both axes; the axis the strip runs along is
    // the one that is read back.
    const QPoint local = sheet->Viewport().mapFromGlobal(QPoint(globalPos, globalPos));
    sheet->SetGuide(strip.IsHorizontal() ? local.x() : local.y(), strip.IsHorizontal());
}

void TTaskBook::HeaderSized(winkit::TRowColHeader& strip, bool /*isColumns*/)
{
    TRpSheet* sheet = ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    if (!report) return;
    // The second argument is true unless Ctrl is held while sizing. Reselecting the cell
    // afterwards realigns the selection with the new sizes.
    ApplyStripSizes(*sheet, strip, !(QApplication::keyboardModifiers() & Qt::ControlModifier), false);
    SyncHeaderScroll();
    sheet->SelectCell(report->GetSelectedCell());
}

void TTaskBook::HeaderAutoFit(winkit::TRowColHeader& strip, int index1)
{
    TRpSheet* sheet = ActiveSheet();
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    // index1 is 1-based (the strips pass index + 1), so 0 or less is rejected.
    if (!report || index1 <= 0) return;
    const int index = index1 - 1;
    const bool columns = strip.IsHorizontal();
    if (columns ? index >= report->ColCount : index >= report->RowCount) return;
    const api::TCellRange range = columns ? api::TCellRange{index, 0, report->RowCount, 1}
                                          : api::TCellRange{0, index, 1, report->ColCount};
    if (!report->IsAreaRange(range)) return;  // a merged area reaches across the line
    const int oldBottom = report->GetRowTop(report->RowCount);
    // A 1×1 scratch image gives a painter for measuring text without drawing anywhere visible.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    qs::ui::QtCanvas canvas(painter);
    // The result is the widest (or tallest) main-cell text plus 12 px of margin, never below 15.
    // For example, text 40 px wide gives 52, and text 2 px wide gives 15.
    int size = 15;
    const int count = columns ? report->RowCount : report->ColCount;
    for (int i = 0; i < count; ++i) {
        api::TMainCell* main = columns ? report->AreaMainCellAt(i, index) : report->AreaMainCellAt(index, i);
        if (!main) continue;
        canvas.SetFont(lib::CanvasFont(main->Font, report->GetZoomFactor()));
        const qs::ui::TPoint extent = canvas.TextExtent(main->GetDisplayText());
        size = std::max(size, (columns ? extent.X : extent.Y) + 12);
    }
    if (columns)
        report->SetColWidthPx(index, size);
    else
        report->SetRowHeightPx(index, size);
    report->DefinitionChanged = 1;
    SyncHeaders(*sheet);
    sheet->UpdateLayout();
    sheet->Repaint(true);
    SyncHeaderScroll();
    // The cells below the old bottom edge move by the change in total height. A row grown from 20
    // to 32 px shifts them by 12.
    MoveHeadCellsBelow(*sheet, oldBottom, report->GetRowTop(report->RowCount) - oldBottom);
    sheet->SelectCell(report->GetSelectedCell());
}

void TTaskBook::SelectAllClick()
{
    TRpSheet* sheet = ActiveSheet();
    if (!sheet || !sheet->Report()) return;
    // Any open edit ends before the selection or the query bar changes.
    sheet->EndEdit(false);
    if (m_task && m_task->BrowseMode == 1) {
        // The query-by-example bar belongs to the analysis windows, above the book.
        if (Messenger().OnToggleQbeBar) Messenger().OnToggleQbeBar();
        return;
    }
    api::TReport& report = *sheet->Report();
    const api::TCellRange whole = report.GetScrollRange();
    // Toggles: when the whole scroll range is already selected, the selection is cleared;
    // otherwise the whole range is selected.
    report.SetSelection(report.Selection == whole ? api::TCellRange{} : whole, false);
    SetSelectAllButtonState(report.Selection == whole);
}

void TTaskBook::TabChanging(bool& allow)
{
    // allow starts false so that an exception from the save leaves the tab change refused; it
    // turns true only when every step completes.
    allow = false;
    if (TRpSheet* sheet = ActiveSheet()) sheet->EndEdit(false);
    api::TReport* report = GetActiveReport();
    // Modified is read before SaveCurrentData runs. The follow-up audit runs only for a report
    // that was not modified and only when AuditAfterAutoSave was set, and that flag is cleared on
    // each tab change that gets this far.
    const bool modified = report && report->Modified;
    SaveCurrentData(true, true);
    if (!modified && AuditAfterAutoSave && report && m_task)
        qs::Seam<api::IAuditSeam>().AuditReport(*m_task, *report, report->IsPlanar(), false);
    AuditAfterAutoSave = false;
    allow = true;
}

}  // namespace qs::workbook
