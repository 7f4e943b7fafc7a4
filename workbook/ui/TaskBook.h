// The task book: the one window that shows the open task, one report sheet at a time, chosen by tabs along
// the bottom, with column letters along the top and row numbers down the left, four small buttons, and,
// for reports with frozen rows or columns, three panes that repeat the frozen part of the sheet.
#pragma once

#include "share/api/report/CellRange.h"
#include "share/api/seams/WorkbookSeam.h"
#include "winkit/ui/RowColHeader.h"
#include "winkit/ui/Window.h"
#include "workbook/rules/ReportSets.h"
#include "workbook/rules/TabRules.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QToolButton;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

class TRpDBGrid;
class TRpSheet;
class TRpTab;
class TTaskBook;

// The choice of the selective calculation.
struct TSelectCalcInfo {
    std::vector<api::TReport*> Reports;
    std::vector<std::string> Periods;
    bool SelectedUnitsOnly = false;
};

// The strips of the task book: column letters over the sheet, row numbers beside it.
class TRpRowColHeader : public winkit::TRowColHeader {
public:
    using TRowColHeader::TRowColHeader;
    std::string GetCaption(int index) const override;
};

// A pane that repeats the frozen part of the active sheet: 0 the corner (frozen rows of the frozen
// columns), 1 the frozen rows right of the frozen columns, 2 the frozen columns below the frozen rows.
class TReportView : public winkit::TWindow {
public:
    TReportView(TTaskBook& book, int kind, QWidget* parent);
    int Kind() const { return m_kind; }
    void PaintPane(QPainter& painter, const QRect& clip);

protected:
    QWidget* CreateWnd(QWidget* parent) override;

private:
    class Pane;
    TTaskBook& m_book;
    int m_kind;
};

// A tool window that shows a sheet of the book inside itself (the temporary tables' tool): while it is
// the application's active window the book asks it for its sheet, and a sheet it names is the book's
// active sheet for the model.
class IToolSheetWindow {
public:
    // The sheet the tool shows, or nullptr (the selected tab's sheet counts then).
    virtual TRpSheet* ToolSheet() const = 0;

protected:
    ~IToolSheetWindow() = default;
};

class TTaskBook : public winkit::TWindow, public api::ITaskBook {
public:
    explicit TTaskBook(QWidget* parent);
    ~TTaskBook() override;

    // ITaskBook.
    api::IRpSheet* FindSheet(api::TReport& report, bool open) override;
    // The sheet of an active tool window (IToolSheetWindow) that names one, else ActiveSheet().
    api::IRpSheet* GetActiveSheet() override;
    void RepaintActiveSheet() override;

    // Binds the task (not owned) and opens a sheet for each of its reports.
    void SetTask(api::TTask* task);
    api::TTask* Task() const { return m_task; }
    void LoadSheets();

    TRpSheet* ActiveSheet() const;
    api::TReport* GetActiveReport() const;
    TRpSheet* FindBookSheet(api::TReport& report, bool open);
    TRpSheet* OpenSheet(api::TReport& report, bool recreate);
    void ShowReport(api::TReport& report);
    void ActivateSheet(TRpSheet& sheet);
    void HideActiveSheet();
    void HideSheet(TRpSheet& sheet);
    void CloseSheet(TRpSheet& sheet);
    // Takes the report out of the task, frees it and deletes its table files.
    void DeleteReport(api::TReport& report);
    void RebuildTabs();
    void ShowActiveSheet();
    void ShowActiveSheetKeepData();
    void SetTabCaptionMode(int mode);
    // When the information sheet is shown: reloads its data and repaints it.
    void RefreshXxbSheet(bool reload);
    // Asks for the sheet-changed notice later; requests while one is pending give one notice.
    void RepostSheetChanged();
    void SetZoomIndex(int index);
    void SetFixedRowsCols(int rows, int cols);
    const std::vector<std::pair<std::string, TRpSheet*>>& TabSheets() const { return m_tabSheets; }
    int OpenSheetCount() const { return static_cast<int>(m_openSheets.size()); }

    // Layout.
    void Relayout();
    void UpdateVisibility();
    void SyncHeaders(TRpSheet& sheet);
    void SyncHeaderScroll();
    void SetSelectAllButtonState(bool selected);
    bool GetAuditDisplayOption(bool detail) const;

    // The record numbers of the units to work on: all of the current period, or those selected in the
    // unit list, else the current unit's; sorted: in the order of their record keys.
    std::vector<int> GetSelectedUnits(bool allOfPeriod, bool sorted = false);
    // The status-bar figure of the selected cells by the task's aggregate choice.
    std::string GetSelectionAggregate();

    // Callbacks of the sheets and the strips.
    void SheetSelectionChanged(TRpSheet& sheet, const api::TCellRange& range);
    void SheetScrolled(TRpSheet& sheet, int dx, int dy);
    void HeaderSized(winkit::TRowColHeader& strip, bool isColumns);
    void HeaderAutoFit(winkit::TRowColHeader& strip, int index1);
    void SelectAllClick();
    // Before the tab changes: stores an open edit, saves with audit; refuses when that fails.
    void TabChanging(bool& allow);

    // ---- report sets of the current unit or the selected units (TaskBookSets.cpp) ----
    // Commits the current report set: ends the edit, checks, asks (with ask and the task's option), calculates
    // the related reports, writes every tab sheet, and audits the active report when it changed (audit).
    // Nothing while no unit is current, nothing changed, or the task shows a computed result, balanced
    // values or query by example. skipEmptyXxbCheck leaves out the required cells of the information report.
    void SaveCurrentData(bool audit, bool ask, bool skipEmptyXxbCheck = false);
    bool AnySheetModified() const;
    // True, or raises the required information that is missing (see CheckXxbRequired of the rules).
    bool CheckXxbRequired(TRpSheet* sheet);
    // Reloads what the sheets show; reload: every sheet bound to units, else the working sheet only.
    void RefreshData(bool reload);
    void CalculateActiveSheet();
    // Calculates the report sets of the selected units (else the current unit's) on the tables.
    void CalculateAllSets();
    void CalculateShownSheets(const std::vector<std::string>& referenced);
    // Calculates the shown sheet's report for each selected unit on the tables (a list report through its
    // grid bound to each unit in turn); the current key, the sheet mode and the batch mode as they were
    // afterwards, also after a failure or an abort. False when no unit is selected.
    bool CalculateActiveForUnits();
    // The selective calculation: the chosen reports for every unit of the chosen periods (only the selected
    // units with SelectedUnitsOnly), restoring what CalculateActiveForUnits restores. False when no record
    // of the information report is to be calculated.
    bool CalculateSelection(const TSelectCalcInfo& choice);
    // The delete action: asks, then deletes the report sets of the selected units; true when deleted.
    bool DeleteReportSets();
    void DeleteUnitSets(const std::vector<int>& units, const std::vector<api::TReport*>& reports);
    // Audits the sheet's report (a list report's current row unless allRows); the failures go to audit.
    bool AuditSheet(TRpSheet& sheet, bool allRows, int mode, api::TReportAudit& audit);
    void AuditSheetAndReport(TRpSheet* sheet, bool allRows, bool showOk, int mode, bool noSave);
    void AuditActiveSheet(bool allRows, bool showOk, int mode);
    // After a save: audits the active fixed report and offers the failures; showing them ends the
    // operation that saved (silent abort).
    void AuditAfterSave();
    void ShowAuditWindow(api::TReport& report, const api::TReportAudit& audit);
    // Audits all reports of the selected units (or the current unit).
    void BatchAudit(int mode);
    // The unit list shows those units (information-table records) under the caption "【未通过审核】".
    void FilterToFailedUnits(const std::vector<int>& units);
    // Audits the current row of the active variable-length sheet, marking its record for the audit window.
    void AuditCurrentRecord();
    // The audit of a grid's current row (its audit tag set), or of all its rows.
    api::TReportAudit AuditGridRows(TRpDBGrid& grid, bool allRows, int mode);
    // Writes the audit result into the information table's current record when the request asks for it.
    void RecordAuditResult(bool passed);
    // The audit of all reports of the current unit; the distinct failed levels go to levels, and without
    // interactive the message lines to lines.
    bool AuditUnitReports(bool interactive, int mode, std::vector<std::string>& levels,
                          TBatchAuditLines* lines);
    // The summary action's records of the registered summary unit.
    void AddSummaryRecords();
    bool SummaryRecordExists();

    TAuditRequest AuditRequest;
    // Set by the summary action; the next save of the information report runs the summary, option 1
    // re-summing the lower summary units first, option 2 the upper ones afterwards.
    bool SummaryPending = false;
    int SummaryOption1 = 0;
    int SummaryOption2 = 0;
    // The last summary appended records of upper summary units: the unit list shows them anew.
    bool UnitsAddedBySummary = false;
    // The lines a batch audit collects for the audit result viewer.
    std::vector<std::string> AuditMessageLines;

    // Analyses made since the task was opened and not yet kept: offered for keeping when the tab mode
    // changes.
    void NoteNewAnalysis(api::TReport& report) { m_unkept.insert(&report); }
    bool IsUnkept(api::TReport& report) const { return m_unkept.count(&report) != 0; }

    TRpTab& Tabs() const { return *m_tabs; }
    TRpRowColHeader& ColumnStrip() const { return *m_columnStrip; }
    TRpRowColHeader& RowStrip() const { return *m_rowStrip; }
    TReportView& Pane(int kind) const { return *m_panes[static_cast<std::size_t>(kind)]; }
    QToolButton& SelectAllButton() const { return *m_selectAll; }

    bool ShowColumnStrip = true;
    bool ShowRowStrip = true;
    TTabMode TabMode = tmData;
    api::TReport* LastDataReport = nullptr;
    bool AuditAfterAutoSave = false;
    bool KeepDataOnShow = false;

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    void Resize() override;

private:
    // Calculates the reports (with allReports every shown sheet and the cross-report cells of the reports
    // referenced) at each record of the information report, one progress step per record.
    void CalculateRecords(const std::vector<int>& records, const std::vector<api::TReport*>& reports,
                          bool allReports, const std::string& caption);
    // One report at the information report's current record: a list through its open grid, or through
    // its rules on the table when no sheet shows it.
    void CalculateReportOnTables(api::TReport& report);
    void Recaption();
    void StripGuide(winkit::TRowColHeader& strip, int globalPos);
    bool InQueryMode() const;
    void FreeSheet(TRpSheet* sheet);

    api::TTask* m_task = nullptr;
    TRpSheet* m_shownSheet = nullptr;
    std::vector<std::pair<std::string, std::unique_ptr<TRpSheet>>> m_openSheets;
    std::vector<std::pair<std::string, TRpSheet*>> m_tabSheets;
    std::unique_ptr<TRpTab> m_tabs;
    std::unique_ptr<TRpRowColHeader> m_columnStrip;
    std::unique_ptr<TRpRowColHeader> m_rowStrip;
    std::vector<std::unique_ptr<TReportView>> m_panes;
    QToolButton* m_unitList = nullptr;
    QToolButton* m_selectReport = nullptr;
    QToolButton* m_selectAll = nullptr;
    QToolButton* m_instructions = nullptr;
    std::set<api::TReport*> m_unkept;
    bool m_sheetChangedArmed = true;
};

// Makes the book the one the model reaches through the workbook seam (add), or forgets it.
void RegisterTaskBook(TTaskBook* book, bool add);

}  // namespace qs::workbook
