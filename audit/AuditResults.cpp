/*
 * Turns one report's audit outcome into lines of the result window, and saves line texts to a
 * result file. BuildResultLines appends one TCheckResultItem per failure, or one line when a list
 * report's audit lists no item. It asks a TAuditInfoMgr whether each line's text carries the
 * formula and looks up each line's recorded note through the report's task. DetailMemoText later
 * asks the same manager with inDetail true. AuditResultFileName joins the configured result folder
 * with a cleaned file name for SaveResultLines.
 */
#include "audit/AuditResults.h"

#include "audit/AuditNotes.h"
#include "audit/Texts.h"
#include "formula/Texts.h"
#include "lib/FileUtils.h"
#include "lib/Md5.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/SysConfig.h"
#include "lib/SysInfo.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::audit {

namespace {

constexpr const char* kCrLf = "\r\n";

// Joins the report name, its title from GetTitle(2) in parentheses, and the prompt after a
// full-width colon; the result is kept as the line's Info, which DetailMemoText shows under the
// prompt heading.
std::string Info(const api::TReport& report, const std::string& prompt)
{
    return report.Name + "(" + report.GetTitle(2) + ")：" + prompt;
}

}  // namespace

std::string NoteTagOf(const api::TAuditFailure& failure)
{
    // Every failure not from a batch formula is tagged by its code alone, so such failures sharing
    // a code share a note; an expanded one adds its formula's digest, so items of one code with
    // different formulas keep separate notes.
    if (!failure.Expanded) return failure.Code;
    return failure.Code + "." + lib::MD5DigestToStr(lib::MD5String(failure.Formula));
}

std::string TPlanarAuditAllResultList::JoinKeys(const std::string& sep) const
{
    std::string text;
    for (const TPlanarAuditAllResultItem& item : m_items) {
        // Keys blank after trimming are skipped and add no separator: keys "A", " ", "B" with ", "
        // give "A, B".
        if (lib::Trim(item.Key).empty()) continue;
        if (!text.empty()) text += sep;
        text += item.Key;
    }
    return text;
}

TCheckResultItem& TCheckResultItemList::Add(const std::string& reportName, const std::string& text,
                                            const std::string& detail, int rowNo, const std::string& formula)
{
    // emplace_back may reallocate, so the returned reference stays valid only until the next Add.
    TCheckResultItem& item = m_items.emplace_back();
    item.ReportName = reportName;
    item.Text = text;
    if (!lib::Trim(detail).empty()) item.Detail = detail;
    item.RowNo = rowNo;
    item.Formula = formula;
    return item;
}

TCheckResultItem* TCheckResultItemList::GetItem(int index)
{
    // The index is checked against Count before the size_t cast, so a negative index yields
    // nullptr instead of wrapping to a huge position.
    return index >= 0 && index < Count() ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

const TCheckResultItem* TCheckResultItemList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? &m_items[static_cast<std::size_t>(index)] : nullptr;
}

std::vector<std::string> TCheckResultItemList::Texts() const
{
    std::vector<std::string> texts;
    for (const TCheckResultItem& item : m_items) texts.push_back(item.Text);
    return texts;
}

TAuditInfoMgr::TRule TaskFormulaRule(const api::TTask& task)
{
    // The task is captured by reference, so it must outlive any TAuditInfoMgr holding this rule;
    // the tag is ignored, and without options every formula is shown.
    return [&task](const std::string&, bool inDetail) {
        if (!task.Option) return true;
        return inDetail ? task.Option->IsShowAuditExpInDetail : task.Option->IsShowAuditExpInList;
    };
}

void BuildResultLines(api::TReport& report, const api::TReportAudit& audit, const TAuditInfoMgr& info,
                      TCheckResultItemList& lines)
{
    api::TTask* task = report.Task;
    // A list report audited row by row may fail with no itemised failure; then one line with row
    // -1 and an empty formula stands for all failed rows, naming only the first failed key in its
    // text and detail.
    if (report.IsPlanar() && audit.Items.empty()) {
        const std::string first = audit.FailedRowKeys.empty() ? std::string() : audit.FailedRowKeys.front();
        std::string text = report.Name + texts::kPlanarRowsFailed;
        if (!first.empty()) text += "(" + first + ")";
        TCheckResultItem& line =
            lines.Add(report.Name, text, std::string(texts::kPlanarKeysHead) + kCrLf + first, -1, "");
        line.Info = Info(report, texts::kPlanarRowsFailed);
        line.PlanarKey = first;
        return;
    }
    for (const api::TAuditFailure& failure : audit.Items) {
        // A failure without its own detail gets one built: left side, right side and difference on
        // separate CR LF lines when it has sides, else its related indicators.
        std::string detail = failure.Detail;
        if (detail.empty()) {
            if (failure.HasSides)
                detail = formula::texts::kLeftSide + failure.Left + kCrLf + formula::texts::kRightSide +
                         failure.Right + kCrLf + failure.Difference;
            else
                detail = texts::kRelated + failure.RelatedIndicators;
        }
        std::string formulaPart;
        // When the list hides formulas, a formula that still holds the not-null mark is appended
        // as it stands, without the formula caption.
        if (info.ShowFormula(failure.Code, false))
            formulaPart = formula::texts::kFormulaPart + failure.Formula;
        else if (failure.Formula.find(texts::kNotNullMark) != std::string::npos)
            formulaPart = failure.Formula;
        TCheckResultItem& line =
            lines.Add(report.Name, failure.Mark + report.Name + "：" + failure.Message + formulaPart, detail,
                      failure.RowNo, failure.Formula);
        line.Info = Info(report, failure.Message);
        line.Cells = lib::Trim(failure.Cells);
        line.Expanded = failure.Expanded;
        line.CanEditNote = failure.CanEditNote;
        // Every field is filled before the line is passed to FindLineNote below.
        line.Tag = NoteTagOf(failure);
        line.PlanarKey = report.IsPlanar() ? failure.RowKey : std::string();
        line.Source = failure;
        // Without a task no lookup happens; an empty note shows the placeholder text, and the
        // record number comes from a default TLineNote.
        const TLineNote note = task ? FindLineNote(*task, report, line) : TLineNote();
        line.Note = note.Note.empty() ? std::string(texts::kNotePlaceholder) : note.Note;
        line.NoteRecNo = note.RecNo;
    }
}

std::string DetailMemoText(const TCheckResultItem& line, const TAuditInfoMgr& info)
{
    std::string text;
    // The formula heading appears only when the manager allows formulas in details for the line's
    // tag; prompt and detail always follow, each heading on its own line, with formula and prompt
    // indented by two spaces.
    if (info.ShowFormula(line.Tag, true))
        text += std::string(texts::kMemoFormula) + kCrLf + "  " + line.Formula + kCrLf;
    text += std::string(texts::kMemoPrompt) + kCrLf + "  " + line.Info + kCrLf;
    text += std::string(texts::kMemoDetail) + kCrLf + line.Detail;
    return text;
}

std::string AuditResultFolder()
{
    std::string base = lib::GetDesktopDir();
    // When the desktop folder does not exist, the default base falls back to the working folder
    // under the program's directory.
    if (!fs::FolderExists(base)) base = fs::ProgramDir() + texts::kWorkFolder + "/";
    // A configured AuditFileDir overrides the default; a separator is added unless the path is
    // empty or already ends with / or \.
    std::string folder = lib::ReadSysConfigPath("AuditFileDir", base + texts::kResultFile);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string AuditResultFileName(const api::TTask& task, bool manyUnits)
{
    // The period caption comes from the task's current period; CleanFileName is applied to the
    // file name only, never to the folder.
    const std::string name = std::string(manyUnits ? texts::kManyUnitsResultFile : texts::kResultFile) +
                             task.Caption + task.BbqToCaption(task.CurrentBbq) + ".txt";
    return AuditResultFolder() + lib::CleanFileName(name);
}

void SaveResultLines(const std::string& fileName, const std::vector<std::string>& lines, bool append)
{
    std::string text;
    // The old file is read as GBK and converted to UTF-8 so old and new lines join in one
    // encoding; a missing file leaves the text empty. Old text not ending in a newline gets CR LF
    // so the first new line starts on its own line.
    if (append)
        if (std::optional<std::string> old = lib::TryLoadFile(fileName)) {
            text = enc::GbkToUtf8(*old);
            if (!text.empty() && text.back() != '\n') text += kCrLf;
        }
    for (const std::string& line : lines) text += line + kCrLf;
    // The whole text, old lines included, is converted back to GBK and written in one call.
    lib::WriteStringToFile(fileName, enc::Utf8ToGbk(text));
}

}  // namespace qs::audit
