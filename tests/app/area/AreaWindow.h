// The program's windows over the sample task, shared by the window tests of the task area.
#pragma once

#include "app/area/TaskArea.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "winkit/Install.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <memory>
#include <string>

namespace qs::app {

// The program's windows over the sample task, registered as its summary unit's installation, with the
// registry and settings in the test's folder.
class AreaWindow : public test::QtAppTest {
protected:
    AreaWindow() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        winkit::Install(app);
        workbook::ui::Install(app);
        UseTaskBook();
        sample = sample::MakeSampleTask(Folder());
        test::RegisterSampleTask(Folder(), sample);
    }
    ~AreaWindow() override { shell::ui::TMainForm::SetTaskAreaFactory(nullptr); }
    std::string Folder() const { return dir.Str() + "Sample.QVF/"; }
    shell::TAppParam Request(std::size_t unit) const
    {
        return {Folder(), sample.Periods[1], sample.Units[unit].UserId, sample.Units[unit].Btype, ""};
    }
    // The shown sheet's first number cell that takes typing (no formula fills it).
    static api::TDataCell* TypedCell(api::TReport& report)
    {
        for (api::TDataCell* cell : report.DataCells)
            if (cell && cell->MainCell && cell->IsNumeric() && cell->FormulaExp.Zz.empty() &&
                cell->Width >= 6 && report.CanEditCell(*cell->MainCell))
                return cell;
        return nullptr;
    }

    // A one-cell analysis report of the kind, added to the task's analysis reports.
    static api::TReport& AddAnalysisReport(api::TTask& task, const char* name, api::TReportKind kind)
    {
        auto made = std::make_unique<api::TcalcRpf>(&task);
        made->Name = name;
        made->Kind = kind;
        made->SetGridSize(1, 1);
        made->ColWidths = {80};
        made->RowHeights = {20};
        api::TReport& report = *made;
        task.AnalysisReports.push_back(api::TReportItem{name, api::AdoptOwned<api::TReport>(std::move(made))});
        return report;
    }

    // Types the text into the cell of the shown sheet as a user does.
    static void TypeInto(shell::ui::TMainForm& form, api::TDataCell& cell, const std::string& text)
    {
        workbook::TRpSheet* sheet = form.Area()->Book()->ActiveSheet();
        sheet->SetCurrentCell(cell.MainCell->GetCell());
        sheet->TypeText(text);
        sheet->EndEdit(false);
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;  // system.cfg beside the "program" in the test's folder
    App app;
    test::ScriptedUi* scripted = nullptr;
    sample::TSampleTask sample;
};

}  // namespace qs::app
