/*
 * Reads, writes and caches a task's value-range selection file, and builds the out-of-range search
 * condition from a selection. GetDataRangeSelect keeps one TSelectionOfTask in the App instance.
 * It resolves the file path only when the task object or its resource path changes, then runs one
 * stat per call and reparses only when the stat differs. Callers get a reference into that kept
 * state, which a later call for another file or a changed file overwrites. The file is GBK on disk
 * and UTF-8 in memory; Save writes it in the layout Text builds and Parse reads back.
 */
#include "audit/DataRanges.h"

#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qs::audit {

namespace {

// Parse and Text both use this key, so a saved file parses back to the same Mode.
constexpr const char* kOptionKey = "zbdatarangecheck";

// The value of key in a property text ("a=1;b=2"); nullopt when the text is none or lacks the key.
std::optional<std::string> PropertyValue(const std::string& line, const std::string& key)
{
    // Without any '=' no part can match, so the split is skipped altogether.
    if (line.find('=') == std::string::npos) return std::nullopt;
    std::size_t start = 0;
    // Using <= lets a final part after a trailing ';' be looked at. For "a=1;b=2" (size 7) the
    // parts are "a=1" (start 0), then "b=2" (start 4); start becomes 8 and the loop ends.
    while (start <= line.size()) {
        std::size_t end = line.find(';', start);
        if (end == std::string::npos) end = line.size();
        const std::string part = line.substr(start, end - start);
        // Key and value are trimmed before use, so "a = 1" gives "1" for key "a".
        if (const std::size_t eq = part.find('='); eq != std::string::npos)
            if (enc::SameText(lib::Trim(part.substr(0, eq)), key)) return lib::Trim(part.substr(eq + 1));
        // Steps over the ';' itself.
        start = end + 1;
    }
    return std::nullopt;
}

// What says, in one stat, that the file is not the one read: absent, or its inode, size or time differ.
struct TFileState {
    bool Exists = false;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Seconds = 0;
    std::int64_t Nanoseconds = 0;

    // A failed stat gives the default state, which equals the initial State. A file that stays
    // missing therefore never causes a reread, and the default selection with NoFile set is
    // returned.
    static TFileState Of(const std::string& file)
    {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return {};
        return {true, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    }
    // Any difference in existence, inode, size, seconds or nanoseconds of the modification time
    // counts as a change.
    bool operator==(const TFileState&) const = default;
};

// The selection of the task last asked for. The file is resolved once per task (a lookup of every part of
// its path, asked for by every unit and row an audit checks) and read again only when it changed.
struct TSelectionOfTask {
    const api::TTask* Task = nullptr;
    std::string ResourcePath;
    std::string File;
    TFileState State;
    TDataRangeSelect Selection;
    TDataRangeFileCounts Counts;
};

// A single kept entry for the whole application, so only the task asked for last is cached.
TSelectionOfTask& Kept() { return App::Instance().GetOrCreate<TSelectionOfTask>(); }

}  // namespace

void TDataRangeSelect::Parse(const std::string& text)
{
    // Mode and Names are cleared first, so nothing of an earlier parse mixes in.
    Mode = 0;
    Names.clear();
    std::vector<std::string> lines = lib::SplitTextLines(text);
    // Only the first line can be the option line. If it lacks the key it stays and is read as a
    // name; a value that is no number gives Mode 0.
    if (!lines.empty())
        if (const std::optional<std::string> value = PropertyValue(lines.front(), kOptionKey)) {
            Mode = lib::StrToIntDefault(*value, 0);
            lines.erase(lines.begin());
        }
    for (const std::string& line : lines)
        if (!lib::Trim(line).empty()) Names.push_back(lib::Trim(line));
    // Any parse, even of empty text, marks the file as read, so from then on only listed names
    // count as selected.
    NoFile = false;
}

std::string TDataRangeSelect::Text() const
{
    // Mode 1 with names {"A->x"} gives "zbdatarangecheck=1\r\nA->x\r\n", which Parse reads back as
    // the same mode and names.
    std::string text = std::string(kOptionKey) + "=" + std::to_string(Mode) + "\r\n";
    for (const std::string& name : Names) text += name + "\r\n";
    return text;
}

bool TDataRangeSelect::IsSelected(const std::string& fullName) const
{
    // Before any file was read or written, every cell passes.
    if (NoFile) return true;
    return std::any_of(Names.begin(), Names.end(),
                       [&fullName](const std::string& name) { return enc::SameText(name, fullName); });
}

void TDataRangeSelect::SetSelection(const std::vector<std::string>& names, const std::string& file)
{
    Names = names;
    // Save also clears NoFile, so the new names take effect at once.
    Save(file);
}

void TDataRangeSelect::Save(const std::string& file)
{
    // The folder part, up to and including the last '/', is created before writing; a bare file
    // name skips this.
    const std::size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) fs::CreateFolders(file.substr(0, slash + 1));
    // Written as GBK; GetDataRangeSelect converts back with GbkToUtf8 before parsing.
    lib::WriteStringToFile(file, enc::Utf8ToGbk(Text()));
    NoFile = false;
}

std::string DataRangeFile(const api::TTask& task)
{
    return fs::Resolve(task.GetResourcePath() + "/", std::string(api::taskfolder::kDataRange));
}

TDataRangeSelect& GetDataRangeSelect(const api::TTask& task)
{
    TSelectionOfTask& kept = Kept();
    std::string resourcePath = task.GetResourcePath();
    // The path lookup runs only when the task object or its resource path changed; otherwise only
    // the stat below runs.
    if (kept.Task != &task || kept.ResourcePath != resourcePath) {
        kept.Task = &task;
        kept.ResourcePath = std::move(resourcePath);
        std::string file = DataRangeFile(task);
        ++kept.Counts.Resolves;
        // A new task with the same file keeps the state and selection, so an unchanged file is not
        // read again.
        if (file != kept.File) {
            kept.File = std::move(file);
            kept.State = TFileState();
            kept.Selection = TDataRangeSelect();
        }
    }
    const TFileState state = TFileState::Of(kept.File);
    if (state == kept.State) return kept.Selection;
    kept.State = state;
    // Reset before reading, so a vanished or unreadable file leaves the default selection, in
    // which every cell is selected.
    kept.Selection = TDataRangeSelect();
    if (state.Exists)
        if (const std::optional<std::string> text = lib::TryLoadFile(kept.File)) {
            // Counted only when the load succeeds.
            ++kept.Counts.Reads;
            kept.Selection.Parse(enc::GbkToUtf8(*text));
        }
    return kept.Selection;
}

TDataRangeFileCounts DataRangeFileCounts() { return Kept().Counts; }

std::string BuildValueRangeCondition(api::TTask& task, const TDataRangeSelect& selection)
{
    std::string condition;
    for (api::TReportItem& entry : task.Reports) {
        api::TReport* report = entry.Object.get();
        // Reports that are missing, not of the basic kind, or audit-note reports add no ranges.
        if (!report || !report->IsBasicKind() || report->IsAuditNoteReport) continue;
        for (api::TDataCell* cell : report->DataCells) {
            if (!cell || !cell->HasDataRange() || !cell->MainCell) continue;
            if (!selection.IsSelected(cell->MainCell->GetFullName())) continue;
            const std::string range = cell->GetDataRangeExp();
            // A range that compiles to nothing is left out, so one broken range does not spoil the
            // whole condition.
            if (api::CompileFormulaSilent(*report, "", range).empty()) continue;
            // Ranges "A>0" and "B<5" give "(!(A>0))|(!(B<5))".
            condition += (condition.empty() ? "" : "|") + std::string("(!(") + range + "))";
        }
    }
    return condition;
}

}  // namespace qs::audit
