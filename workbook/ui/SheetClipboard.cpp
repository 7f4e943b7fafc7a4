// What a report sheet puts on the clipboard and takes from it, and the clearing of selected cells.
#include "workbook/ui/RpSheet.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"
#include "winkit/ui/Clipboard.h"
#include "workbook/rules/SheetClip.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/D2Grid.h"

namespace qs::workbook {

bool TRpSheet::HasSelectionRange() const
{
    return m_report && api::TReport::IsValidRange(m_report->Selection);
}

std::string TRpSheet::GetCopyText()
{
    if (!m_report) return {};
    if (api::THeadMainCell* head = m_report->FindSelectedHeadCell()) return CellClipText(*head);
    if (HasSelectionRange()) return RangeClipText(*m_report, m_report->Selection);
    if (m_grid) return m_grid->GetCopyText();
    return {};
}

void TRpSheet::PasteText(const std::string& text)
{
    // In these cases pasting does nothing, not even the grid's paste.
    if (!m_report || m_report->IsSummaryUnitData() || m_report->FactoryFlag2) return;
    if (!HasSelectionRange()) {
        if (m_grid) m_grid->PasteText(text);
        return;
    }
    // The edit check runs before the undo group opens, so a refusal leaves no undo entry.
    CheckCanEdit(nullptr);
    api::TUndoGroup undo(kUndoPasteText);
    const std::vector<api::TMainCell*> written = PasteIntoReport(*m_report, m_report->Selection, text);
    undo.Commit();
    // Only the cells the paste wrote are repainted, after the undo group is committed.
    for (api::TMainCell* main : written) InvalidateCell(*main);
}

void TRpSheet::ClearSelectedCells(bool clearOle)
{
    if (!m_report) return;
    // The check guards the grid path too: a refused edit raises before anything is cleared.
    CheckCanEdit(nullptr);
    if (!HasSelectionRange()) {
        if (m_grid) m_grid->ClearCurrentCell();
        return;
    }
    api::TUndoGroup undo(kUndoChangeData);
    const std::vector<api::TMainCell*> cleared = ClearReportRange(*m_report, m_report->Selection, clearOle);
    undo.Commit();
    // Each cleared cell is repainted and then goes through the same after-change step as an edit.
    for (api::TMainCell* main : cleared) {
        InvalidateCell(*main);
        AfterCellChanged(*main);
    }
}

void TRpSheet::CopyToClipboard()
{
    const std::string text = GetCopyText();  // an OLE cell raises before the clipboard changes
    winkit::Clipboard().SetAsText(text);
}

void TRpSheet::PasteFromClipboard() { PasteText(winkit::Clipboard().GetAsText()); }

void TRpSheet::CutToClipboard()
{
    if (!m_report) return;
    api::TTask* task = m_report->Task;
    // A protected task raises before anything reaches the clipboard.
    if (task && task->InProtect) throw Exception(kTaskProtected);
    CopyToClipboard();
    // Without a current user id (blank after trimming), cutting only copies.
    if (!task || lib::Trim(task->CurrentUserid).empty()) return;
    // Grid records are deleted only when the report has no selection range.
    if (m_grid && !HasSelectionRange())
        m_grid->DeleteSelectedRows();
    else
        ClearSelectedCells();
}

}  // namespace qs::workbook
