#include "shell/ui/MainWindowAudit.h"

#include "shell/ui/MainWindow.h"

#include "audit/AuditNotes.h"
#include "audit/AuditResults.h"
#include "audit/DataRanges.h"
#include "audit/NoteSearch.h"
#include "audit/Texts.h"
#include "audit/ui/CalcItemsEditor.h"
#include "audit/ui/ChangeLogViewer.h"
#include "audit/ui/DataRangeDialogs.h"
#include "audit/ui/DetailedAuditDialog.h"
#include "audit/ui/FormAudit.h"
#include "lib/IntList.h"
#include "lib/uProgress.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "shell/ui/ShellDialogs.h"
#include "workbook/ui/TaskBook.h"

#include <QPointer>

namespace qs::shell::ui {

namespace {

// "察看审核记录": the many-unit result file of the current period, else the single one, else the file the
// user picks.
void ViewAuditFile(TMainForm& form)
{
    api::TTask& task = *form.Task();
    if (form.Area()) form.Area()->Commit(false);
    const std::string many = audit::AuditResultFileName(task, true);
    std::string file = fs::FileExists(many) ? many : audit::AuditResultFileName(task, false);
    if (!fs::FileExists(file)) {
        qs::ui::ShowMessage(audit::texts::kHintCaption, audit::texts::kNoDefaultResultFile,
                            qs::ui::Icon::Information);
        const std::optional<std::string> chosen = qs::ui::Port().OpenFileName(
            "", audit::AuditResultFolder(), {{audit::texts::kTextFilter, "*.TXT"}});
        if (!chosen) return;
        file = *chosen;
    }
    ShowTextFile(file, &form);
}

// "整理审核说明": only the note sheet is packed; the audit-detail report keeps its notes.
void PackAuditNotes(api::TTask& task)
{
    if (task.HasAuditDetailReport()) return;
    lib::THZWaitRun wait(audit::texts::kPackCaption);
    if (task.Option && task.Option->NeedAuditNote && task.AuditNote)
        audit::TAuditNote(*task.AuditNote).PackNotes(task);
}

// The units whose failures are mostly unexplained, listed as the unit list's filter; shown also when the
// search was interrupted.
void SearchUnitsWithoutNotes(TMainForm& form)
{
    api::TTask& task = *form.Task();
    std::vector<int> found;
    const auto show = [&form, &found] {
        if (found.empty()) {
            qs::ui::ShowMessage(audit::texts::kHintCaption, audit::texts::kNoUnitsWithoutNotes,
                                qs::ui::Icon::Information);
        } else if (workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr) {
            book->FilterToFailedUnits(found);
        }
    };
    try {
        audit::SearchUnitsWithoutAuditNote(task, found);
    } catch (...) {
        show();
        throw;
    }
    show();
}

// "异常取值范围检索": the units with a selected value out of its range, through the query of the unit list.
void QueryDataRanges(TMainForm& form)
{
    api::TTask& task = *form.Task();
    form.Area()->Commit(false);
    if (!audit::ui::ShowDataRangeSettings(task)) return;
    if (task.IsQueryMode())
        form.Area()->EndEdit(true);
    else if (task.QueryRecNos)
        task.QueryRecNos->Clear();  // emptied, not freed: the caption and the unit list read it
    task.ClearQueryConditions();
    task.ClearQbeItems();
    task.BrowseMode = 2;
    api::TReport* info = task.GetXxbReport();
    task.RangeCondition = {};
    task.RangeCondition.Connector = 0;
    task.RangeCondition.Text = audit::BuildValueRangeCondition(task, audit::GetDataRangeSelect(task));
    if (info && !task.RangeCondition.Text.empty())
        task.RangeCondition.Compiled = api::CompileFormula(*info, "", task.RangeCondition.Text);
    task.SetQbeCondition(info, "CHECKQBE");
    form.Trigger("aFilter");
    form.UpdateCaption();
    form.UpdateActionStates();
}

// "计算指标": the editor works beside the data sheets; an analysis tab set gives way to them while it is
// open, and the sheet active before comes back afterwards.
void EditCalcItems(TMainForm& form)
{
    api::TTask& task = *form.Task();
    api::TReport* info = task.GetXxbReport();
    if (!info) return;
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    workbook::TRpSheet* before = book ? book->ActiveSheet() : nullptr;
    if (book && book->TabMode != workbook::tmData) {
        book->TabMode = workbook::tmData;
        book->RebuildTabs();
    }
    std::vector<lib::TCalcItem> items = task.CalcItems;
    if (audit::ui::EditCalcItems(*info, items)) {
        task.CalcItems = std::move(items);
        task.Modified = true;
    }
    if (book && before && book->ActiveSheet() != before) book->ActivateSheet(*before);
}

}  // namespace

void InstallAuditActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    // The result window runs the last audit again: its options as they were, the items picked by a
    // detailed audit left picked.
    audit::ui::TFormAudit::SetReauditHandler([window = QPointer<TMainForm>(&form)] {
        if (!window) return;
        const TAuditRunOption last = CurrentAuditOption();
        window->RunAudit(last, false);
    });
    handlers["aAuditByOption"] = [&form] {
        api::TTask* task = form.Task();
        if (!task || !form.Area()) return;
        form.Area()->Commit(false);
        TAuditRunOption option = DetailedAuditOption();
        if (!audit::ui::ShowDetailedAuditDialog(option, *task, form.Area()->ActiveReport())) return;
        option.Flag = false;
        DetailedAuditOption() = option;
        form.RunAudit(option, false);
    };
    handlers["aViewAudit"] = [&form] {
        if (form.Task()) ViewAuditFile(form);
    };
    handlers["aPackAuditNote"] = [&form] {
        if (form.Task()) PackAuditNotes(*form.Task());
    };
    handlers["aSearchBBHWithoutAuditNote"] = [&form] {
        if (form.Task()) SearchUnitsWithoutNotes(form);
    };
    handlers["AZbdataRangeSet"] = [&form] {
        if (!form.Task() || !form.Area()) return;
        form.Area()->Commit(false);
        audit::ui::ShowDataRangeSettings(*form.Task());
    };
    handlers["AQueryDataRange"] = [&form] {
        if (form.Task() && form.Area()) QueryDataRanges(form);
    };
    handlers["aViewdatalog"] = [&form] {
        if (!form.Task() || !form.Area()) return;
        form.Area()->Commit(false);
        audit::ui::ShowChangeLog(*form.Task());
    };
    handlers["aEditCaclItems"] = [&form] {
        if (form.Task()) EditCalcItems(form);
    };
    handlers["aHighLightShTag"] = [&form] {
        api::TTask* task = form.Task();
        api::TReport* report = form.Area() ? form.Area()->ActiveReport() : nullptr;
        if (!task || !report || !report->IsPlanar()) return;
        task->HighlightAuditTag = !task->HighlightAuditTag;
        form.Area()->RefreshUnitMarks();
    };
}

}  // namespace qs::shell::ui
