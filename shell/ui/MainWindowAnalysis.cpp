/*
 * Fills the window's handler table with the analysis actions. Each handler asks FixedSheet for the
 * shown report and does nothing unless it is a fixed analysis sheet (kind rkFormatCal); it then
 * runs its analysis routine and repaints the shown sheet through the task area.
 */
#include "shell/ui/MainWindowAnalysis.h"

#include "analysis/SheetHelpers.h"
#include "analysis/SortAreas.h"
#include "analysis/Texts.h"
#include "analysis/ui/SortOptionDialog.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

namespace {

// The shown sheet when it is a fixed analysis sheet.
api::TReport* FixedSheet(TMainForm& form)
{
    // Without a task area there is no shown report, so every handler below finds nothing and
    // returns.
    api::TReport* report = form.Area() ? form.Area()->ActiveReport() : nullptr;
    return report && report->Kind == api::rkFormatCal ? report : nullptr;
}

}  // namespace

// The handlers hold the form by reference, so the table must not outlive the form.
void InstallAnalysisActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    analysis::ui::InstallSortOptionDialog();
    handlers["aSortFormatCal"] = [&form] {
        api::TReport* report = FixedSheet(form);
        if (!report) return;
        analysis::SortFormatCalReport(*report);
        // Sorting always repaints; the other handlers repaint only when their routine reports a
        // change.
        form.Area()->RepaintActive();
    };
    handlers["aeditquerylistsortzb"] = [&form] {
        api::TReport* report = FixedSheet(form);
        if (report && analysis::DefineSortArea(*report)) form.Area()->RepaintActive();
    };
    handlers["adelsorted"] = [&form] {
        api::TReport* report = FixedSheet(form);
        if (!report || !analysis::CanDeleteSortArea(*report)) return;
        // The question is asked only after CanDeleteSortArea allows deletion; answering no leaves
        // the area as it is.
        if (!qs::ui::Confirm(analysis::texts::kSortDeleteAsk)) return;
        if (analysis::DeleteSortArea(*report)) form.Area()->RepaintActive();
    };
    handlers["aRestoreFloat"] = [&form] {
        api::TReport* report = FixedSheet(form);
        if (report && analysis::RestoreFloatReport(*report)) form.Area()->RepaintActive();
    };
}

}  // namespace qs::shell::ui
