// Query by example in the main window: the bar shown with the query state, the query it starts, the
// confirmation before a query runs.
#include "shell/ui/MainWindow.h"

#include "analysis/ui/QbeWindows.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/Task.h"

namespace qs::shell::ui {

void TMainForm::ShowQbeBar()
{
    if (!m_task) return;
    analysis::ui::ShowQBEOption(*m_task, m_task->RangeCondition);
    // The show-all callback is set again each time the bar is shown; CloseQbeBar clears it and
    // unbinds the bar, so the bar keeps no call back into this window.
    analysis::ui::GetQBEOptionForm().OnShowAllRecords = [this] { Guarded([&] { DisplayAllUnits(); }); };
}

void TMainForm::CloseQbeBar()
{
    if (analysis::ui::TfrmQBEOption* bar = analysis::ui::FindQBEOptionForm()) {
        bar->Bind(nullptr, nullptr);
        bar->OnShowAllRecords = nullptr;
        bar->close();
    }
}

void TMainForm::ToggleQbeBar()
{
    analysis::ui::TfrmQBEOption* bar = analysis::ui::FindQBEOptionForm();
    if (bar && bar->isVisible())
        CloseQbeBar();
    else
        ShowQbeBar();
}

bool TMainForm::PrepareQbeQuery()
{
    // Only browse mode 1 needs this preparation; any other mode, or no task, lets the query go
    // ahead unchanged.
    if (!m_task || m_task->BrowseMode != 1) return true;
    bool joined = false;
    if (analysis::ui::TfrmQBEOption* bar = analysis::ui::FindQBEOptionForm(); bar && !bar->Idle()) {
        if (!bar->Commit()) return false;
        if (!m_task->RangeCondition.Compiled.empty()) {
            const int before = m_task->GetQbeItems().Count();
            m_task->SetQbeCondition(m_task->GetXxbReport(), "CHECKQBE");
            // joined records whether SetQbeCondition grew the item list, so a declined
            // confirmation deletes item 0 only when this call added to it.
            joined = m_task->GetQbeItems().Count() > before;
        }
    }
    if (analysis::ui::ConfirmQueryDlg(*m_task, this)) return true;
    if (joined && m_task->GetQbeItems().Count() > 0) m_task->GetQbeItems().Delete(0);
    return false;
}

void TMainForm::QbeExecuted(void* sender)
{
    analysis::ui::TfrmQBEOption* bar = analysis::ui::FindQBEOptionForm();
    // The query runs only when the sender is the shown QBE bar and the task is in query mode.
    if (!m_task || !bar || sender != static_cast<void*>(bar) || !m_task->IsQueryMode()) return;
    QueryByExample();
}

}  // namespace qs::shell::ui
