/*
 * Shared helpers for the audit windows. Result lines are saved to a file the user picks, the open
 * task book is fetched through the workbook seam, and a button's work is run so that any
 * std::exception becomes an error box.
 */
#include "audit/ui/UiCommon.h"

#include "audit/AuditResults.h"
#include "audit/Texts.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "workbook/ui/TaskBook.h"

#include <QWidget>

#include <filesystem>
#include <optional>

namespace qs::audit::ui {

void AskAndSaveResultLines(QWidget& window, const api::TTask* task, const std::vector<std::string>& lines,
                           bool manyUnits)
{
    const std::string folder = fs::CreateFolders(AuditResultFolder());
    // With a task the task supplies the proposed name; without one it is the folder plus the
    // single or many-units file name plus ".txt". Only its last path component is offered in the
    // dialog.
    const std::string proposed =
        task ? AuditResultFileName(*task, manyUnits)
             : folder + (manyUnits ? texts::kManyUnitsResultFile : texts::kResultFile) + ".txt";
    // The window comes back also when the dialog fails.
    struct TShowAgain {
        QWidget& window;
        bool shown;
        ~TShowAgain()
        {
            if (shown) window.show();
        }
    } again{window, window.isVisible()};
    window.hide();
    const std::optional<std::string> file = qs::ui::Port().SaveFileName(
        texts::kSaveResults, folder, std::filesystem::path(proposed).filename().string(),
        {{texts::kTextFilter, "*.TXT"}});
    if (!file) return;
    // The lines are appended only when the file exists and the user answers Yes. A new file, or
    // the answer No, replaces the contents.
    const bool append =
        fs::FileExists(*file) &&
        qs::ui::Port().ShowMessage({texts::kConfirmCaption, texts::kAskAppend, qs::ui::Icon::Question,
                                    qs::ui::Buttons::YesNo}) == qs::ui::Answer::Yes;
    SaveResultLines(*file, lines, append);
}

workbook::TTaskBook* OpenTaskBook()
{
    // This is nullptr both when the seam has no book and when its book is not a TTaskBook.
    return dynamic_cast<workbook::TTaskBook*>(Seam<api::IWorkbookSeam>().GetTaskBook());
}

void Guarded(const std::function<void()>& work)
{
    // Only exceptions derived from std::exception are caught; anything else still propagates to
    // the caller.
    try {
        work();
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
    }
}

}  // namespace qs::audit::ui
