// The audit result window of one report set: one line per failure, the details of the chosen line
// (formula, prompt, sides with their values or the related cells), the explanation note, and re-audit,
// saving and printing of the lines. Choosing a line opens its report's sheet and marks the cells the
// failed formula read.
#pragma once

#include "audit/AuditResults.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {
class TRpDBGrid;
class TTaskBook;
}  // namespace qs::workbook

namespace qs::audit::ui {

class TFormAudit : public QDialog {
public:
    explicit TFormAudit(QWidget* parent = nullptr);
    ~TFormAudit() override;

    // The open task whose results the window shows (not owned); its options decide where formulas show.
    void SetTask(api::TTask* task);
    api::TTask* Task() const { return m_task; }
    // The grid and the record of a list report's row being audited (the grid marks that row's cells).
    void SetGrid(workbook::TRpDBGrid* grid, const std::string& reportName)
    {
        m_grid = grid;
        m_gridReport = reportName;
    }
    void SetRecNo(int recNo) { m_recNo = recNo; }
    // A batch over the reports of a unit, as against one report.
    void SetBatch(bool batch) { m_batch = batch; }
    bool Batch() const { return m_batch; }

    // Appends the lines of one report's audit.
    void AddReportResults(api::TReport& report, const api::TReportAudit& audit);
    // Fills the list from the lines, chooses the remembered line (the first when out of range) and shows
    // the window. Without chooseLine no line is chosen (a batch still adding reports leaves the sheets
    // as they are).
    void ShowResults(bool chooseLine = true);
    void CloseIfShown();
    // Clears the marks of the chosen line's report.
    void ClearMarks();
    // Empties the lines and the list.
    void ClearResults();

    // Shows the line's details, opens its report and marks the cells its formula read.
    void SelectLine(int index);
    // The details panel with the note, following the details button.
    void ShowDetails(bool shown);
    void SaveLines();
    void PrintLines();
    void Reaudit();

    TCheckResultItemList& Records() { return m_records; }
    int SelectedIndex() const { return m_selected; }
    QListWidget& List() const { return *m_list; }
    QPlainTextEdit& DetailMemo() const { return *m_memo; }
    QTextEdit& NoteMemo() const { return *m_note; }
    QToolButton& DetailsButton() const { return *m_detailsButton; }
    QLabel& ResultLabel() const { return *m_label; }
    QWidget& DetailPanel() const { return *m_detailPanel; }

    // What re-audit runs: the main window's last audit with its options. Without one the task book
    // audits its active sheet again (a batch: the reports of the unit).
    static void SetReauditHandler(std::function<void()> handler);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    api::TReport* ReportOf(const TCheckResultItem& line) const;
    bool IsRowsLine(const TCheckResultItem& line) const;
    bool NoteEditable(const TCheckResultItem& line) const;
    // The explanation of the shown line goes to the note store, which keeps notes per period, unit,
    // report, item and row.
    void SaveNote();
    void MarkLine(const TCheckResultItem& line);
    void Closing();
    // The grid of the row audit while its sheet is still open.
    workbook::TRpDBGrid* LiveGrid() const;

    api::TTask* m_task = nullptr;
    workbook::TRpDBGrid* m_grid = nullptr;
    std::string m_gridReport;
    int m_recNo = -1;
    bool m_batch = false;
    bool m_noteModified = false;
    int m_selected = -1;
    api::TReport* m_markedReport = nullptr;
    TAuditInfoMgr m_info;
    TCheckResultItemList m_records;

    QListWidget* m_list = nullptr;
    QToolButton* m_detailsButton = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_reauditButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QWidget* m_detailPanel = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QTextEdit* m_note = nullptr;
};

}  // namespace qs::audit::ui
