// The main window's actions that open the workbook's dialogs over the shown sheet and the task: formula
// browser and evaluator, magnitude adjustment, report properties, code groups, unit information applied to
// other periods and the duplicate-check indicator list; and the task's dialogs closed with the task.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/UnitGridModel.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"
#include "units/sameunit/DuplicateCodes.h"

#include <QTableView>

namespace qs::shell::ui {

// Makes the grid's current row the current unit of the current period again. With no current row
// (row -1) or a row beyond the model, it clears the unit by passing empty upid, btype and userid.
void TMainForm::SyncUnit()
{
    if (!m_task) return;
    const int row = m_unitGrid->currentIndex().row();
    if (row < 0 || row >= m_unitModel->rowCount()) {
        SetCurrentUnit(m_task->CurrentBbq, "", "", "", false);
        return;
    }
    const TUnitRow& unit = m_unitModel->Units().Row(row);
    SetCurrentUnit(m_task->CurrentBbq, unit.Upid, unit.Btype, unit.Userid, false);
}

// Registers the dialog handlers in m_handlers by action name. Each handler returns quietly when no
// sheet area is shown, so an action fired without an open task does nothing.
void TMainForm::BuildDialogActions()
{
    m_handlers["aFormula"] = [this] {
        if (m_area) m_area->FormulaBrowser();
    };
    m_handlers["aEvaluateFormula"] = [this] {
        if (!m_area) return;
        // Pending input of the sheet is committed first, so the evaluation works on what the user
        // has just typed.
        m_area->Commit(true);
        m_area->EvaluateFormula();
    };
    m_handlers["ascaleCells"] = [this] {
        if (!m_task || !m_area) return;
        // Magnitude adjustment is refused in query mode and whenever BalanceMode is non-zero; the
        // thrown Exception carries the message shown to the user.
        if (m_task->IsQueryMode()) throw Exception("示例查询状态下,不能调整数量级!");
        if (m_task->BalanceMode != 0) throw Exception("舍位平衡状态下,不能调整数量级!");
        m_area->EndEdit(false);
        m_area->Commit(true);
        m_area->ScaleCells();
    };
    m_handlers["aRpfprop"] = [this] {
        if (!m_area) return;
        m_area->Commit(true);
        m_area->ReportProperties();
    };
    m_handlers["aEditCodeGroup"] = [this] {
        if (m_area) m_area->EditCodeGroups();
    };
    m_handlers["setCodeGroup"] = [this] {
        // The task is marked modified only when the properties dialog returns true.
        if (m_area && m_area->CodeGroupProperties()) m_task->Modified = true;
    };
    m_handlers["abatchUpdateCell"] = [this] {
        if (!m_area) return;
        m_area->Commit(true);
        // The current unit is re-applied only when the apply to other periods returned true, so
        // its shown data are read again.
        if (m_area->ApplyToOtherPeriods()) SyncUnit();
    };
    m_handlers["aDefineRecodeZb"] = [this] {
        if (!m_task || !m_area) return;
        // The indicator list is a GBK text file, one entry per line; a missing file starts an
        // empty list.
        const std::string file = units::sameunit::GetRecodeZbFile(*m_task);
        std::vector<std::string> lines;
        if (fs::FileExists(file)) lines = lib::SplitTextLines(enc::GbkToUtf8(lib::LoadFileToStr(file)));
        // The picker edits lines in place; when it returns false, the file and the task's modified
        // mark stay untouched.
        if (!m_area->PickInformationCells(lines, "CDILN")) return;
        std::string text;
        // Every line, the last included, ends in CRLF before the text is converted back to GBK and
        // written atomically.
        for (const std::string& line : lines) text += line + "\r\n";
        lib::WriteFileAtomic(file, enc::Utf8ToGbk(text));
        m_task->Modified = true;
    };
}

}  // namespace qs::shell::ui
