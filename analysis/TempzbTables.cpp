#include "analysis/TempzbTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "analysis/WriteBack.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

xbase::Table& OpenTableOf(api::TReport& report) { return OpenReportTable(report); }

// The progress of a run over a table's records: its hint and one step per record.
void StartProgress(lib::IProgress* progress, const std::string& hint, xbase::Table& table)
{
    if (!progress) return;
    progress->SetHint(hint);
    progress->SetRange(0, static_cast<int>(table.RecCount()), 1, 0);
}

// Record numbers by unit code: an open-addressed table whose codes lie one after another in one string.
// A large import looks a code up per line; this keeps each look-up to a probe or two over flat memory and
// allocates nothing per row.
class TCodeIndex {
public:
    // Room for that many more codes without growing on the way.
    void Reserve(std::size_t more)
    {
        const std::size_t wanted = m_count + more;
        if (wanted * 4 <= m_slots.size() * 3) return;
        std::size_t size = std::max<std::size_t>(64, m_slots.size());
        while (wanted * 4 > size * 3) size *= 2;
        Rehash(size);
    }
    // The record number of the code, and whether the entry was just made (its number 0 until set).
    std::pair<std::int64_t*, bool> FindOrAdd(std::string_view code)
    {
        Reserve(1);
        const auto tag = static_cast<std::uint32_t>(std::hash<std::string_view>{}(code));
        for (std::size_t at = tag & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            TSlot& slot = m_slots[at];
            if (slot.RecNo < 0) {
                // Codes are short; a file whose codes would not fit the 32-bit offsets is refused, not wrapped.
                if (m_codes.size() + code.size() + sizeof(std::uint32_t) > UINT32_MAX)
                    throw Exception(texts::kTempzbBadStructure);
                const auto size = static_cast<std::uint32_t>(code.size());
                slot = {tag, static_cast<std::uint32_t>(m_codes.size()), 0};
                m_codes.append(reinterpret_cast<const char*>(&size), sizeof size);
                m_codes.append(code);
                ++m_count;
                m_last = at;
                return {&slot.RecNo, true};
            }
            if (slot.Tag == tag && CodeOf(slot) == code) return {&slot.RecNo, false};
        }
    }
    // Takes back the entry FindOrAdd made last (nothing was added after it, so no probe passes over it).
    void DropLast()
    {
        m_codes.resize(m_slots[m_last].At);
        m_slots[m_last].RecNo = -1;
        --m_count;
    }

private:
    // 16 bytes: the hash's lower half (which also places the slot, so that growing reads no code), where
    // the code lies (its length first), the record number.
    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t At = 0;
        std::int64_t RecNo = -1;  // -1: free
    };
    std::string_view CodeOf(const TSlot& slot) const
    {
        std::uint32_t size = 0;
        std::memcpy(&size, m_codes.data() + slot.At, sizeof size);
        return std::string_view(m_codes).substr(slot.At + sizeof size, size);
    }
    void Rehash(std::size_t size)
    {
        std::vector<TSlot> old(size);
        old.swap(m_slots);
        for (const TSlot& slot : old) {
            if (slot.RecNo < 0) continue;
            std::size_t at = slot.Tag & (size - 1);
            while (m_slots[at].RecNo >= 0) at = (at + 1) & (size - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<TSlot> m_slots;
    std::string m_codes;
    std::size_t m_count = 0;
    std::size_t m_last = 0;
};

// The table's rows by unit code.
class TRowIndex {
public:
    TRowIndex(xbase::Table& table, api::TDataCell& key) : m_table(table), m_key(key)
    {
        m_rows.Reserve(static_cast<std::size_t>(table.RecCount()));
        ForEachShownRecord(table, [&] {
            auto [recNo, added] = m_rows.FindOrAdd(lib::Trim(key.GetFieldText(table)));
            if (added) *recNo = table.RecNo();
        });
    }
    // Room for that many more rows.
    void Reserve(std::size_t more) { m_rows.Reserve(more); }
    // Writes a row through fill: the row of the code when there is one, else a new row with the list key.
    // A new row is filled before it is appended, so that the index takes it once with its unit code.
    template <class TFill>
    void WriteRow(const std::string& code, TFill&& fill)
    {
        auto [recNo, added] = m_rows.FindOrAdd(code);
        if (!added) {
            m_table.Go(*recNo);
            fill(m_table);
            return;
        }
        // The key fields (ISHJ "0" among them) and the unit code are written with the row's fields.
        auto write = [&](xbase::Table& table) {
            m_key.WriteValueToDataset(table, code);
            fill(table);
        };
        try {
            *recNo = api::AppendKeyRecord(&m_table, texts::kListBbq, texts::kListUserid, texts::kListBtype,
                                          "", "", std::ref(write));
        } catch (...) {
            m_rows.DropLast();  // the code has no row after all
            throw;
        }
    }

private:
    xbase::Table& m_table;
    api::TDataCell& m_key;
    TCodeIndex m_rows;
};

void FlushTable(xbase::Table& table)
{
    if (table.Flush() != 0) throw Exception(table.Path());
}

api::TDataCell& RequireKeyCell(api::TReport& table)
{
    api::TDataCell* key = FindUseridZbCell(table);
    if (!key) throw Exception(table.Alias + texts::kTempzbNotATable);
    return *key;
}

std::string CleanExportName(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    return name;
}

// The first n characters of a text (whole UTF-8 characters).
std::string FirstChars(const std::string& text, int n)
{
    std::size_t pos = 0;
    for (int i = 0; i < n && pos < text.size(); ++i) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return text.substr(0, pos);
}

}  // namespace

std::vector<api::TDataCell*> TempzbColumns(api::TReport& report)
{
    std::vector<api::TDataCell*> cells;
    for (api::TDataCell* cell : report.DataCells)
        if (cell) cells.push_back(cell);
    api::SortCellList(cells, 0);
    return cells;
}

std::string TempzbFolder(api::TTask& task) { return fs::CreateFolders(task.Folder(), "tempzb"); }

api::TDataCell* FindUseridZbCell(api::TReport& report)
{
    for (api::TDataCell* cell : report.DataCells) {
        if (!cell) continue;
        const std::string text = enc::AsciiUpper(ZbExpressionOf(*cell));
        if (text == "ID()" || text == "USERID()") return cell;
    }
    return nullptr;
}

std::string EscapeTabText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Appends a field of an exchange file to out, unescaped.
void AppendUnescaped(std::string& out, std::string_view text)
{
    for (std::size_t at = 0;;) {
        const std::size_t slash = text.find('\\', at);
        // A backslash at the end stays as it is.
        if (slash == std::string_view::npos || slash + 1 == text.size()) {
            out.append(text.substr(at));
            return;
        }
        out.append(text.substr(at, slash - at));
        const char next = text[slash + 1];
        switch (next) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        // Any other pair is kept as written: a file edited by hand may hold a lone backslash.
        default: out += '\\'; out += next;
        }
        at = slash + 2;
    }
}

}  // namespace

std::string UnescapeTabText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    AppendUnescaped(out, text);
    return out;
}

bool IsTempzbCompatible(api::TReport& table, api::TReport& report)
{
    if (table.DataCells.size() != report.DataCells.size()) return false;
    for (std::size_t i = 0; i < table.DataCells.size(); ++i) {
        const api::TDataCell* mine = table.DataCells[i];
        const api::TDataCell* theirs = report.FindDataCellByFieldName(mine->GetStoredFieldName());
        if (!theirs || mine->GetFieldTypeChar() != report.DataCells[i]->GetFieldTypeChar()) return false;
    }
    return true;
}

bool ImportTempzbFromReport(api::TReport& table, api::TReport& report, lib::IProgress* progress)
{
    if (!IsTempzbCompatible(table, report)) return false;
    api::TDataCell& key = RequireKeyCell(table);
    xbase::Table& target = OpenTableOf(table);
    xbase::Table& source = OpenTableOf(report);
    api::TDataCell* sourceKey = report.FindDataCellByFieldName(key.GetStoredFieldName());
    if (!sourceKey) return false;
    TRowIndex rows(target, key);
    StartProgress(progress, texts::kImportTextProgress1 + report.Name + texts::kImportFromReport2, source);
    ForEachShownRecord(source, [&] {
        rows.WriteRow(lib::Trim(sourceKey->GetFieldText(source)), [&](xbase::Table& row) {
            for (api::TDataCell* cell : table.DataCells) {
                const std::string field = cell->GetDbFieldName();
                if (source.FieldByName(field) && row.FieldByName(field))
                    api::RecSetField(row, field, api::RecGetField(source, field));
            }
        });
        FlushTable(target);
        WriteBackStep(progress);
    });
    return true;
}

std::string CheckTempzbExportSettings(api::TReport& table, const TTempzbExportSettings& settings)
{
    api::TDataCell* key = FindUseridZbCell(table);
    if (!key) return table.Alias + texts::kTempzbNotATable;
    if (lib::Trim(settings.Folder).empty()) return texts::kTempzbFolderEmpty;
    if (!fs::FolderExists(settings.Folder))
        return texts::kTempzbFolderMissing1 + settings.Folder + texts::kTempzbFolderMissing2;
    if (settings.PrefixLength <= 0 || settings.PrefixLength > key->Width)
        return texts::kTempzbPrefixBad + std::to_string(key->Width);
    return {};
}

std::vector<std::string> ExportTempzbText(api::TReport& table, const TTempzbExportSettings& settings,
                                          lib::IProgress* progress)
{
    if (const std::string problem = CheckTempzbExportSettings(table, settings); !problem.empty())
        throw Exception(problem);
    api::TDataCell& key = *FindUseridZbCell(table);
    const std::vector<api::TDataCell*> cells = TempzbColumns(table);
    std::string header;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) header += '\t';
        header += EscapeTabText(ZbColumnCaption(*cells[i]));
    }
    header += "\r\n";

    // The files are filled in memory and written one at a time: the export never holds more than one file
    // open, however many unit-code prefixes the table has.
    std::vector<std::string> order;
    std::map<std::string, std::string> contents;
    xbase::Table& source = OpenTableOf(table);
    StartProgress(progress, texts::kExportTextProgress1 + table.Alias + texts::kExportTextProgress2, source);
    ForEachShownRecord(source, [&] {
        std::string name = FirstChars(lib::Trim(key.GetFieldText(source)), settings.PrefixLength);
        if (settings.Column) {
            const std::string value = lib::Trim(settings.Column->GetFieldText(source));
            if (!value.empty()) name += "_" + value;
        }
        name = CleanExportName(name) + ".TXT";
        auto [entry, added] = contents.try_emplace(name, header);
        if (added) order.push_back(name);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) entry->second += '\t';
            entry->second += EscapeTabText(lib::Trim(cells[i]->GetFieldText(source)));
        }
        entry->second += "\r\n";
        WriteBackStep(progress);
    });
    std::vector<std::string> written;
    for (const std::string& name : order) {
        const std::string path = fs::SafeJoin(settings.Folder, name);
        lib::WriteFileAtomic(path, enc::Utf8ToGbk(contents[name]));
        written.push_back(path);
    }
    return written;
}

namespace {

// The lines of an exchange file, read in place: each line without its CR LF (or lone LF).
class TLineReader {
public:
    explicit TLineReader(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        if (m_pos >= m_text.size()) return false;
        std::size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos) end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_pos = end + 1;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Splits a line at its TABs into fields, unescaped. The strings are reused from line to line, so that a
// run of rows allocates nothing once the longest values were met; the number of fields.
std::size_t SplitFields(std::string_view line, std::vector<std::string>& fields)
{
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t tab = line.find('\t', start);
        if (count == fields.size()) fields.emplace_back();
        fields[count].clear();
        AppendUnescaped(fields[count], line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return count + 1;
        start = tab + 1;
    }
}

// One exchange file into the table, its rows found through the index of unit codes the caller keeps.
int ImportTextFile(api::TReport& table, api::TDataCell& key, TRowIndex& rows, const std::string& fileName,
                   lib::IProgress* progress)
{
    const std::vector<api::TDataCell*> cells = TempzbColumns(table);
    const std::string text = enc::GbkToUtf8(lib::ReadFileText(fileName));
    TLineReader lines(text);
    std::string_view line;
    if (!lines.Next(line) ||
        static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1 != cells.size())
        throw Exception(texts::kTempzbImportFailed + fileName + "\r\n" + texts::kTempzbBadStructure);
    const std::size_t keyPos =
        static_cast<std::size_t>(std::find(cells.begin(), cells.end(), &key) - cells.begin());

    const std::size_t lineCount =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
    rows.Reserve(lineCount - 1);
    xbase::Table& target = OpenTableOf(table);
    if (progress) {
        progress->SetHint(texts::kImportTextProgress1 + fileName + texts::kImportTextProgress2);
        progress->SetRange(0, static_cast<int>(lineCount), 1, 0);
    }
    int read = 0;
    std::vector<std::string> fields;
    // The rows go to disk once the file is read, or when a stop or a failure ends the run: what was read
    // stays either way, without a write per row.
    try {
        while (lines.Next(line) && !line.empty()) {
            const std::size_t count = SplitFields(line, fields);
            rows.WriteRow(keyPos < count ? lib::Trim(fields[keyPos]) : std::string(), [&](xbase::Table& row) {
                for (std::size_t i = 0; i < cells.size() && i < count; ++i)
                    cells[i]->WriteValueToDataset(row, fields[i]);
            });
            ++read;
            WriteBackStep(progress);
        }
    } catch (...) {
        FlushTable(target);
        throw;
    }
    FlushTable(target);
    return read;
}

}  // namespace

int ImportTempzbText(api::TReport& table, const std::string& fileName, lib::IProgress* progress)
{
    return ImportTempzbTexts(table, {fileName}, progress);
}

int ImportTempzbTexts(api::TReport& table, const std::vector<std::string>& fileNames, lib::IProgress* progress)
{
    api::TDataCell& key = RequireKeyCell(table);
    // One index over the files: each file's rows are found without reading the table again. The table's
    // lock is held for the run, so its records and index pages go to disk in large pieces; a stop or a
    // failure still writes what was read before it.
    TRowIndex rows(OpenTableOf(table), key);
    api::TBulkWrite bulk;
    bulk.Add(*table.MainTable);
    int read = 0;
    for (const std::string& fileName : fileNames)
        read += ImportTextFile(table, key, rows, fileName, progress);
    bulk.End();
    return read;
}

int WriteBackTempzb(api::TReport& table, lib::IProgress* progress)
{
    api::TDataCell& key = RequireKeyCell(table);
    api::TTask* task = table.Task;
    api::TReport* xxb = task ? task->GetXxbReport() : nullptr;
    if (!xxb) return 0;
    struct TTarget {
        api::TDataCell* Source;
        api::TDataCell* Target;
    };
    std::vector<TTarget> targets;
    for (api::TDataCell* cell : table.DataCells)
        if (cell && cell != &key)
            if (api::TDataCell* target = WriteBackTarget(*xxb, *cell)) targets.push_back({cell, target});
    xbase::Table& source = OpenTableOf(table);
    StartProgress(progress, texts::kWriteBackProgress1 + table.Alias + texts::kWriteBackProgress2, source);
    TWriteBackLog log;
    ForEachShownRecord(source, [&] {
        const std::string userid = lib::Trim(key.GetFieldText(source));
        for (const TTarget& t : targets) {
            xbase::Table& dest = OpenTableOf(*t.Target->GetReport());
            api::TTablePosition keep(dest, api::kMainIndexTag);
            if (!api::SeekRecordKey(dest, task->CurrentBbq, userid, "0")) continue;
            log.Write(dest, *t.Target, t.Source->GetFieldText(source));
        }
        WriteBackStep(progress);
    });
    const int written = static_cast<int>(log.Count());
    log.Commit();
    return written;
}

// ---- TTempzbTables ----

namespace {

bool HasExtension(const std::filesystem::path& file, std::string_view ext)
{
    return enc::SameText(file.extension().string(), ext);
}

}  // namespace

TTempzbTables& GetTempzbTables()
{
    static TTempzbTables tables;
    return tables;
}

void TTempzbTables::Clear()
{
    m_items.clear();
    m_task = nullptr;
}

void TTempzbTables::SetTask(api::TTask* task)
{
    if (task == m_task) return;
    Clear();
    m_task = task;
    if (!task) return;
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), error))
        if (entry.is_regular_file() && HasExtension(entry.path(), ".rpf"))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::unique_ptr<api::TReport> report = Seam<api::IFormulaSeam>().MakeReport(task);
        try {
            report->LoadFromFile(file);
        } catch (const std::exception&) {
            continue;  // a damaged definition is left out
        }
        if (report->Kind != api::rkQueryList) continue;
        report->IsTempIndicatorReport = 1;
        Seam<api::IFormulaSeam>().InitReportFormulas(*report);
        TItem& item = Add(report->Alias);
        item.Report = std::move(report);
    }
}

TTempzbTables::TItem* TTempzbTables::Find(const std::string& name)
{
    for (TItem& item : m_items)
        if (item.Name == name) return &item;
    return nullptr;
}

TTempzbTables::TItem& TTempzbTables::Add(const std::string& name)
{
    if (TItem* item = Find(name)) return *item;
    m_items.push_back(TItem{name, nullptr});
    return m_items.back();
}

int TTempzbTables::IndexOfReportName(const std::string& reportName) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Report && enc::SameText(m_items[i].Report->Name, reportName))
            return static_cast<int>(i);
    return -1;
}

std::string TTempzbTables::Folder() const
{
    if (!m_task) throw Exception(texts::kTempzbNoTask);
    return TempzbFolder(*m_task);
}

std::string TTempzbTables::DefinitionFile(const api::TReport& report) const
{
    return fs::SafeJoin(Folder(), report.Name + ".rpf");
}

std::vector<TTempzbTables::TItem*> TTempzbTables::CompatibleWith(api::TReport& list)
{
    std::vector<TItem*> found;
    for (TItem& item : m_items)
        if (item.Report && IsTempzbCompatible(*item.Report, list)) found.push_back(&item);
    return found;
}

std::string TTempzbTables::CheckName(const std::string& name)
{
    return Exists(name) ? name + texts::kTempzbExists : std::string();
}

TTempzbTables::TItem& TTempzbTables::Build(api::TReport& list, const std::string& name)
{
    if (const std::string problem = CheckName(name); !problem.empty()) throw Exception(problem);
    if (!FindUseridZbCell(list)) throw Exception(list.Alias + texts::kTempzbNotATable);
    const std::string folder = Folder();
    std::unique_ptr<api::TReport> report = Seam<api::IFormulaSeam>().MakeReport(m_task);
    lib::TMemoryStream definition;
    list.SaveToStream(definition);
    definition.SetPosition(0);
    report->LoadFromStream(definition);
    // A report name the task, the other tables and the folder do not use yet.
    for (long long n = 0;; ++n) {
        const std::string candidate = texts::kTempzbReportBase + std::to_string(n);
        if (m_task->FindReport(candidate) || IndexOfReportName(candidate) >= 0) continue;
        if (fs::FileExists(fs::SafeJoin(folder, candidate + ".rpf"))) continue;
        report->Name = candidate;
        break;
    }
    report->Alias = name;
    report->IsTempIndicatorReport = 1;
    Seam<api::IFormulaSeam>().InitReportFormulas(*report);
    report->SaveToFile(DefinitionFile(*report));
    report->OpenDataTable();
    ImportTempzbFromReport(*report, list, nullptr);
    TItem& item = Add(name);
    item.Report = std::move(report);
    return item;
}

std::string TTempzbTables::CheckRename(const TItem& item, const std::string& name)
{
    const std::string trimmed = lib::Trim(name);
    if (trimmed.empty()) return texts::kTempzbNameEmpty;
    const TItem* other = Find(trimmed);
    if (other && other != &item) return trimmed + texts::kTempzbNameTaken;
    return {};
}

void TTempzbTables::Rename(TItem& item, const std::string& name)
{
    if (const std::string problem = CheckRename(item, name); !problem.empty()) throw Exception(problem);
    const std::string trimmed = lib::Trim(name);
    // The file first: a failed save leaves the table under its old name.
    const std::string kept = item.Report->Alias;
    item.Report->Alias = trimmed;
    try {
        item.Report->SaveToFile(DefinitionFile(*item.Report));
    } catch (...) {
        item.Report->Alias = kept;
        throw;
    }
    item.Name = trimmed;
}

void TTempzbTables::Delete(const std::string& name)
{
    auto found =
        std::find_if(m_items.begin(), m_items.end(), [&](const TItem& item) { return item.Name == name; });
    if (found == m_items.end()) return;
    if (found->Report) {
        api::TReport& report = *found->Report;
        std::error_code ignored;
        std::filesystem::remove(DefinitionFile(report), ignored);
        report.MainTable.reset();
        std::vector<std::filesystem::path> doomed;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored)) {
            const std::filesystem::path& file = entry.path();
            if (enc::SameText(file.stem().string(), report.Name) &&
                (HasExtension(file, ".dbf") || HasExtension(file, ".cdx")))
                doomed.push_back(file);
        }
        for (const std::filesystem::path& file : doomed) std::filesystem::remove(file, ignored);
    }
    m_items.erase(found);
}

}  // namespace qs::analysis
