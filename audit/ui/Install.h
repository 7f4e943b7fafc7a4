// The audit's entry point: installs the audit seam with the note stores and the result windows, so that
// the task book's audits show their failures in the audit window, the reports of a unit in the check-all
// window and a batch's message lines in the viewer, and explanations are kept and found again.
#pragma once

#include "audit/AuditNotes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace qs {
class App;
}

namespace qs::audit::ui {

class TFormAudit;
class TFormCheckAll;
class TfmViewAuditResult;

class TAuditWindowsSeam : public TAuditNotesSeam {
public:
    TAuditWindowsSeam();
    ~TAuditWindowsSeam() override;

    bool IsAuditWindowShown(api::TTask& task) override;
    void ResetAuditWindow(api::TTask& task) override;
    // One report: the audit window shows its lines alone. A batch over the unit's reports: the lines are
    // added and the report is listed in the check-all window.
    void ShowAuditResults(api::TTask& task, api::TReport& report, const api::TReportAudit& audit,
                          bool batch) override;
    void ShowAuditMessages(api::TTask& task, const std::string& title,
                           const std::vector<std::string>& lines) override;
    // The rounding balance of the current unit into the sheets' pending texts.
    void RebalanceCurrentUnit(api::TTask& task) override;
    // The variable-length tables' balance copies (audit/balance/PlanarBalance.h); the sheets of the
    // reports reopened on their own tables show them again.
    void ClearPlanarBalance(api::TTask& task) override;
    void RestorePlanarBalance(api::TTask& task, bool writeBack) override;
    api::TReport* GetBalanceWorkReport(api::TTask& task, api::TReport& report) override;

    TFormAudit& AuditWindow();
    TFormCheckAll& CheckAllWindow();
    // How the viewer is shown: modally, unless told otherwise (tests look at it without waiting).
    void SetViewerRunner(std::function<void(TfmViewAuditResult&)> runner) { m_runViewer = std::move(runner); }

private:
    void Bind(api::TTask& task);
    void Forget();

    std::unique_ptr<TFormAudit> m_audit;
    std::unique_ptr<TFormCheckAll> m_checkAll;
    std::function<void(TfmViewAuditResult&)> m_runViewer;
    QObject* m_boundBook = nullptr;  // the window of the task book whose going is watched
};

void Install(App& app);
// The open sheets of the variable-length tables in the task's running balance bound again to their
// tables (the balance copies).
void ShowBalancedLists(api::TTask& task);
// The open sheets of these variable-length tables bound again to their tables as they are open now.
void RefreshListSheets(const std::vector<api::TReport*>& reports);

}  // namespace qs::audit::ui
