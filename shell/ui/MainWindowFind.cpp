// The main window's small windows: find and replace on the shown sheet, the working folders and the about
// box.
#include "shell/ui/MainWindow.h"
#include "shell/ui/ShellDialogs.h"

#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"

namespace qs::shell::ui {

namespace {

constexpr const char* kNoMatch = "没有找到匹配的表元！";

// Every occurrence of what, in any letter case, replaced by with.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& what, const std::string& with)
{
    // An empty search text returns the text unchanged; this also keeps the loop from matching an
    // empty key forever.
    if (what.empty()) return text;
    // Matches are found in upper-cased copies, but pieces are copied from the original text, so
    // unmatched parts keep their letter case.
    const std::string upper = enc::AsciiUpper(text), key = enc::AsciiUpper(what);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, from)) {
        result.append(text, from, at - from).append(with);
        // The search resumes after each match, so matches never overlap. Example: "aBcab" with
        // "AB" replaced by "x" gives "xcx", and "aaa" with "aa" replaced by "b" gives "ba".
        from = at + what.size();
    }
    return result.append(text, from);
}

}  // namespace

void TMainForm::BuildShellDialogs()
{
    // The find dialog is created once, owned by the window, and shown again by "aReplace" only
    // while a unit is current.
    m_findDialog = new TfmMyFindDialog(this);
    m_findDialog->OnFind = [this](const TFindOptions& options) { Guarded([&] { FindInSheet(options); }); };
    m_findDialog->OnReplace = [this](const TFindOptions& options) {
        Guarded([&] { ReplaceInSheet(options); });
    };
    m_handlers["aReplace"] = [this] {
        if (!m_task || m_task->CurrentUserid.empty()) return;
        if (m_area) m_area->Commit(true);
        m_findDialog->show();
        m_findDialog->raise();
    };
    m_handlers["aSystemSetting"] = [this] { EditSystemSetting(SystemSetting(), this); };
    m_handlers["aAbout"] = [this] {
        if (m_area) m_area->Commit(true);
        ShowAboutBox(this);
    };
}

void TMainForm::FindInSheet(const TFindOptions& options)
{
    api::TReport* report = m_area ? m_area->ActiveReport() : nullptr;
    const std::string text = m_findDialog->FindText();
    if (!report || text.empty()) return;
    api::TCell* hit =
        api::FindNextCell(*report, report->GetSelectedCell(), text, false, false, options.WholeWord);
    if (!hit) {
        // A second search from the start (nullptr) is kept only if the user agrees to wrap around;
        // declining leaves the selection as it was.
        hit = api::FindNextCell(*report, nullptr, text, false, false, options.WholeWord);
        if (hit && qs::ui::Port().ShowMessage({"提示", "没有找到匹配的表元,要从头开始搜索吗？",
                                               qs::ui::Icon::Question, qs::ui::Buttons::YesNo}) !=
                       qs::ui::Answer::Yes)
            return;
    }
    if (!hit) {
        qs::ui::ShowMessage("提示", kNoMatch, qs::ui::Icon::Information);
        return;
    }
    m_area->SelectCell(*hit);
}

// Starts at the selected cell, or at the first match when none is selected. Each matching data
// cell gets its value with every occurrence replaced regardless of case, entered only when the
// result is valid and the cell is editable. Without ReplaceAll, one cell is handled and the
// selection moves on to the next match.
void TMainForm::ReplaceInSheet(const TFindOptions& options)
{
    api::TReport* report = m_area ? m_area->ActiveReport() : nullptr;
    const std::string text = m_findDialog->FindText();
    if (!report || text.empty()) return;
    const std::string with = m_findDialog->ReplaceText();
    bool replaced = false;
    api::TCell* cell = report->GetSelectedCell();
    if (!cell) cell = api::FindNextCell(*report, nullptr, text, false, false, options.WholeWord);
    api::TCell* found = nullptr;  // the last matching cell met
    while (cell) {
        api::TMainCell* main = cell->MainCell();
        api::TDataCell* dataCell = main ? main->GetDataCell() : nullptr;
        if (dataCell && api::CellMatchesText(*main, text, options.WholeWord)) {
            found = cell;
            const std::string changed = ReplaceIgnoringCase(dataCell->GetValue(), text, with);
            if (dataCell->IsValidValue(changed) && report->CanEditCell(*main)) {
                m_area->EnterCellText(*cell, changed);
                replaced = true;
            }
        }
        api::TCell* next = api::FindNextCell(*report, cell, text, false, false, options.WholeWord);
        // found moves to each next match, so the selection ends on the cell after the last one
        // handled.
        if (next) found = next;
        if (!options.ReplaceAll) break;
        cell = next;
    }
    if (found) m_area->SelectCell(*found);
    // The no-match message appears only when no cell matched at all. A match that could not be
    // replaced still moves the selection.
    if (!replaced && !found) qs::ui::ShowMessage("提示", kNoMatch, qs::ui::Icon::Information);
}

}  // namespace qs::shell::ui
