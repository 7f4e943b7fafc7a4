/*
 * Installs the workbook seam and routes both formula-editing hooks of the property dialogs to
 * EditFormulaDlg. The seam answers the model through the App's single TBookSlot, which
 * RegisterTaskBook fills and clears.
 */
#include "workbook/ui/Install.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "workbook/engine/Messenger.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/CellPropsDialog.h"
#include "workbook/ui/FormulaWizard.h"
#include "workbook/ui/ReportPrinting.h"
#include "workbook/ui/RpPropertyForm.h"
#include "workbook/ui/TaskBook.h"

#include <memory>

namespace qs::workbook {

namespace {

// The task book that exists (the main window makes one).
struct TBookSlot {
    TTaskBook* book = nullptr;
};

class TWorkbookSeam : public api::IWorkbookSeam {
public:
    // Null until a task book registers, and again after it unregisters.
    api::ITaskBook* GetTaskBook() override { return App::Instance().GetOrCreate<TBookSlot>().book; }
    api::TRpTaskRegMgr* GetTaskRegMgr() override { return nullptr; }
    void DoModifiedChanged(void* sender, bool modified) override
    {
        Messenger().DoModifiedChanged(sender, modified);
    }
    void OnReportSelectionChanged(api::TReport& report) override { Messenger().DoSelectionChanged(&report); }
    int GetLinkPrintRows(api::TReport& report, api::TlinkInfor& link, const lib::TRect& cellRect) override
    {
        return LinkedRowsPerPage(report, link, cellRect);
    }
};

}  // namespace

TBookEvents& BookEvents() { return App::Instance().GetOrCreate<TBookEvents>(); }

// With no App there is nothing to record. Removal clears the slot only when it still holds this
// book, so a newer book's registration is not wiped by an older one.
void RegisterTaskBook(TTaskBook* book, bool add)
{
    if (!App::Exists()) return;
    TBookSlot& slot = App::Instance().GetOrCreate<TBookSlot>();
    if (add)
        slot.book = book;
    else if (slot.book == book)
        slot.book = nullptr;
}

namespace ui {

void Install(App& app)
{
    InstallSeam<api::IWorkbookSeam>(app, std::make_unique<TWorkbookSeam>());
    // The property sheets edit their formulas in the formula wizard.
    SetEditFormulaHook([](api::TReport* report, const std::string& title, std::string& formula, char type) {
        return EditFormulaDlg(report, title, formula, type);
    });
    // Unlike the hook above, this one passes the request's caption and code picking. Both keep
    // local names on and sheet refocus off.
    PropDialogHooks().EditFormula = [](const TFormulaRequest& request, std::string& formula) {
        return EditFormulaDlg(request.Report, request.Title, formula, request.ResultType, true,
                              request.Caption, false, request.CodePicking);
    };
}

}  // namespace ui

}  // namespace qs::workbook
