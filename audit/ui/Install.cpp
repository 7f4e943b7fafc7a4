#include "audit/ui/Install.h"

#include "audit/Texts.h"
#include "audit/ui/FormAudit.h"
#include "audit/ui/FormCheckAll.h"
#include "audit/ui/ViewAuditResult.h"
#include "formula/Texts.h"
#include "platform/base/Seam.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QListWidget>

namespace qs::audit::ui {

TAuditWindowsSeam::TAuditWindowsSeam() : m_runViewer([](TfmViewAuditResult& viewer) { viewer.exec(); }) {}

TAuditWindowsSeam::~TAuditWindowsSeam() = default;

TFormAudit& TAuditWindowsSeam::AuditWindow()
{
    if (!m_audit) m_audit = std::make_unique<TFormAudit>();
    return *m_audit;
}

TFormCheckAll& TAuditWindowsSeam::CheckAllWindow()
{
    if (!m_checkAll) m_checkAll = std::make_unique<TFormCheckAll>();
    return *m_checkAll;
}

void TAuditWindowsSeam::Bind(api::TTask& task)
{
    // Results of another task never mix with this one's.
    if (AuditWindow().Task() != &task) {
        AuditWindow().CloseIfShown();
        AuditWindow().ClearResults();
        CheckAllWindow().Clear();
    }
    AuditWindow().SetTask(&task);
    CheckAllWindow().SetTask(&task);
}

bool TAuditWindowsSeam::IsAuditWindowShown(api::TTask&)
{
    return (m_audit && m_audit->isVisible()) || (m_checkAll && m_checkAll->isVisible());
}

void TAuditWindowsSeam::ResetAuditWindow(api::TTask& task)
{
    Bind(task);
    AuditWindow().CloseIfShown();
    AuditWindow().ClearResults();
    AuditWindow().SetBatch(false);
    CheckAllWindow().hide();
    CheckAllWindow().Clear();
}

void TAuditWindowsSeam::ShowAuditResults(api::TTask& task, api::TReport& report,
                                         const api::TReportAudit& audit, bool batch)
{
    if (audit.Items.empty() && (!report.IsPlanar() || audit.FailedCodes.empty())) return;  // nothing failed
    Bind(task);
    TFormAudit& window = AuditWindow();
    if (!batch) {
        CheckAllWindow().hide();
        window.setWindowTitle(QString::fromStdString(formula::texts::kAuditResultCaption + report.Name));
        window.ClearMarks();
        window.ClearResults();
    } else {
        if (!window.Batch()) window.ClearResults();
        CheckAllWindow().AddReport(report.Name);
        CheckAllWindow().show();
    }
    window.SetBatch(batch);
    window.AddReportResults(report, audit);
    window.ShowResults();
}

void TAuditWindowsSeam::ShowAuditMessages(api::TTask& task, const std::string& title,
                                          const std::vector<std::string>& lines)
{
    TfmViewAuditResult viewer(&task, title, lines);
    m_runViewer(viewer);
}

void Install(App& app) { InstallSeam<api::IAuditSeam>(app, std::make_unique<TAuditWindowsSeam>()); }

}  // namespace qs::audit::ui
