#include "audit/balance/PlanarBalance.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "audit/balance/Balance.h"
#include "audit/balance/BalanceData.h"
#include "audit/balance/Texts.h"
#include "lib/FileUtils.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

namespace qs::audit::balance {

namespace {

// The numeric data cells of the report's template row in row-then-column order.
std::vector<api::TDataCell*> NumericColumns(api::TReport& report)
{
    std::vector<api::TDataCell*> cells;
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* grid = report.GetCell(row, col);
            api::TMainCell* main = grid ? grid->MainCell() : nullptr;
            if (!main || main->GetCell() != grid || main->IsFixCell()) continue;
            if (api::TDataCell* cell = main->GetDataCell(); cell && cell->IsNumeric()) cells.push_back(cell);
        }
    return cells;
}

api::TDataCell* CodeCellOf(const api::TReport& report)
{
    return report.D2HZCodeCellName.empty() ? nullptr : report.FindDataCellByName(report.D2HZCodeCellName);
}

// The current unit: the task's in sheet mode, else the information table's current record.
struct TCurrentUnit {
    std::string Bbq, Userid, Btype;  // trimmed
    std::string Key() const { return api::MakeRecordKey(Bbq, Userid, Btype); }
};
TCurrentUnit CurrentUnit(api::TTask& task)
{
    if (api::CalcSwitches().SheetModeFlag)
        return {lib::Trim(task.CurrentBbq), lib::Trim(task.CurrentUserid), lib::Trim(task.CurrentBtype)};
    xbase::Table* xxb = task.XxbTable();
    if (!xxb || xxb->Eof()) throw Exception("no current unit");
    return {lib::Trim(api::RecGetBbq(*xxb)), lib::Trim(api::RecGetUserid(*xxb)),
            lib::Trim(api::RecGetBtype(*xxb))};
}

xbase::Table& OpenTable(api::TReport& report)
{
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    return *report.MainTable->Table();
}

// The report's table closed and opened again on the file; the balance copy's 8-byte numbers are checked
// as such.
void ReopenOn(api::TTask& task, api::TReport& report, const std::string& file, bool copy)
{
    api::TValueGuard<std::int32_t> version(task.DbVersion, copy ? 2 : task.DbVersion);
    if (report.MainTable) report.MainTable->Close();
    report.OpenDataTableFile(file, false);
}

// A record of the rows' walks: through the table's read-ahead, as the rows lie mostly in record order.
bool GoRow(xbase::Table& table, int recNo)
{
    return recNo >= 1 && table.GoAlong(recNo) == xbase::code::kSuccess && !table.Eof();
}

// The unit's rows replaced in dest (the normal table) by the copy's (a way-1 summary unit's total row
// only); cells that were empty before the balance stay empty. While the unit's records there are still
// the ones the rows were copied from, only their numbers are written, in place; otherwise the records go
// and the copy's rows are appended.
// Without copy the numbers kept from writing it are written (only in place); false, nothing written, when
// the copy is needed.
bool WriteBackInto(const TPlanarEntry& entry, xbase::Table* copy, api::TRpDataset& normal)
{
    xbase::Table& dest = *normal.Table();
    const std::string key = entry.UnitKey + (entry.Way1Summary ? "1" : "");
    // Lower units' rows and the summary unit's own ordinary rows were copied to be balanced with it.
    std::vector<std::size_t> rows;
    for (std::size_t k = 0; k < static_cast<std::size_t>(entry.Rows); ++k)
        if (entry.Group[k] == 0 && (!entry.Way1Summary || entry.Total[k])) rows.push_back(k);
    std::vector<int> sources, present;
    for (std::size_t k : rows) sources.push_back(entry.SourceRecNos[k]);
    {
        lib::TIntList records;
        api::CollectKeyRecNos(dest, key, records);
        for (int i = 0; i < records.Count(); ++i) present.push_back(records.Get(i));
    }
    std::sort(sources.begin(), sources.end());
    std::sort(present.begin(), present.end());
    const bool inPlace = sources == present;
    const std::size_t columns = entry.Columns.size();
    std::vector<xbase::Field*> destFields, copyFields;
    for (const std::string& field : entry.Fields) {
        destFields.push_back(dest.FieldByName(field));
        copyFields.push_back(copy ? copy->FieldByName(field) : nullptr);
    }
    if (!copy) {
        // The kept numbers stand for the copy's fields as DbfCopyField reads them into a number field.
        if (!inPlace || entry.CopyNumbers.size() != static_cast<std::size_t>(entry.Rows) * columns)
            return false;
        for (const xbase::Field* f : destFields)
            if (!f || (f->Type() != 'N' && f->Type() != 'B')) return false;
    }
    // Every row is found in the copy before anything is written: a damaged copy leaves the table as it was.
    if (copy)
        for (std::size_t k : rows)
            if (!GoRow(*copy, entry.RecNos[k])) throw Exception(texts::kWriteBackFailed + entry.CopyFile);
    api::TTablePosition keep(dest);
    api::TBulkWrite bulk;
    bulk.Add(normal);
    if (!inPlace) api::DeleteByKey(dest, key, true);
    for (std::size_t k : rows) {
        if (!copy) {
            if (!GoRow(dest, entry.SourceRecNos[k])) throw Exception(entry.NormalFile);
            for (std::size_t j = 0; j < columns; ++j) {
                const std::size_t at = k * columns + j;
                if (entry.CopyNulls[at])
                    destFields[j]->AssignNull();
                else
                    api::DbfFieldSetFloat(*destFields[j], entry.CopyNumbers[at]);
            }
        } else if (!GoRow(*copy, entry.RecNos[k])) {
            throw Exception(entry.CopyFile);
        } else if (inPlace) {
            if (!GoRow(dest, entry.SourceRecNos[k])) throw Exception(entry.NormalFile);
            for (std::size_t j = 0; j < columns; ++j) api::DbfCopyField(destFields[j], copyFields[j]);
        } else {
            api::AppendCopyOfRecord(dest, *copy);
        }
        for (std::size_t j = 0; j < columns; ++j)
            if (entry.Texts[k * columns + j].empty()) api::DbfSetFieldText(dest, entry.Fields[j], "");
    }
    if (dest.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry.NormalFile);
    bulk.End();
    return true;
}

// The balanced rows written back from the copy into the normal table, whichever of the two the report
// has open; the other is opened for the write.
void WriteBackRows(api::TTask& task, const TPlanarEntry& entry)
{
    api::TReport& report = *entry.Report;
    xbase::Table& open = OpenTable(report);
    api::TKeepCurrentTable keepCurrent(report);
    api::TRpDataset other;
    if (report.MainTable->FileNameOverride == entry.NormalFile) {
        // No one has had the copy open since it was written: the numbers kept from writing it do.
        if (WriteBackInto(entry, nullptr, *report.MainTable)) return;
        {
            api::TValueGuard<std::int32_t> version(task.DbVersion, 2);
            report.OpenDataset(other, entry.Committed ? entry.CopyFile : entry.WorkFile, false);
        }
        WriteBackInto(entry, other.Table(), *report.MainTable);
    } else {
        report.OpenDataset(other, entry.NormalFile, false);
        WriteBackInto(entry, &open, other);
    }
    other.Close();
}

// Reads the records of the key from the report's table in one walk of its index, each one row of the
// group; the rows' records in the copy are numbered in this order.
void ReadRows(TPlanarEntry& entry, xbase::Table& source, const std::string& key, int group)
{
    const api::TDataCell* codeCell = CodeCellOf(*entry.Report);
    xbase::TableIndex* index = xbase::TableIndex::Of(source);
    if (!index || !index->Selected()) return;
    const std::string codeField = codeCell ? codeCell->GetDbFieldName() : std::string();
    index->ForEachRecord(key, [&] {
        entry.RecNos.push_back(static_cast<int>(entry.RecNos.size()) + 1);
        entry.SourceRecNos.push_back(static_cast<int>(source.RecNo()));
        entry.Codes.push_back(codeCell ? lib::Trim(api::DbfGetFieldText(source, codeField)) : std::string());
        const std::string option = lib::Trim(api::RecGetOption(source));
        const bool total = api::RecGetIshjInt(source) == 1;
        entry.Subtotal.push_back(option.starts_with("1"));
        entry.Total.push_back(total);
        entry.LowerTotal.push_back(!total && option == "A");
        entry.Group.push_back(group);
        for (const std::string& field : entry.Fields)
            entry.Texts.push_back(lib::Trim(api::DbfGetFieldText(source, field)));
        return true;
    });
}

// The rows of every unit under parent, in tree order, a lower summary unit's before its lower units';
// each unit a group of its own. A unit tree that runs in a circle is walked once.
void ReadLowerUnitsRows(api::TTask& task, TPlanarEntry& entry, xbase::Table& source, const std::string& bbq,
                        const std::string& parent, bool direct, std::set<std::string>& walked)
{
    xbase::Table* xxb = task.XxbTable();
    if (!xxb || !walked.insert(parent).second) return;
    lib::TIntList children;
    {
        api::TTablePosition tree(*xxb, api::kTreeIndexTag);
        api::CollectKeyRecNos(*xxb, api::PadBbq(bbq) + api::PadUpid(parent), children);
    }
    for (int i = 0; i < children.Count(); ++i) {
        std::string userid, btype;
        bool summary = false;
        {
            api::TTablePosition keep(*xxb);
            if (api::DbfGoRecord(*xxb, children.Get(i)) <= 0) continue;
            userid = lib::Trim(api::RecGetUserid(*xxb));
            btype = api::RecGetBtype(*xxb);
            summary = api::RecIsSummaryUnit(*xxb);
        }
        const int group = static_cast<int>(entry.DirectGroup.size());
        entry.DirectGroup.push_back(direct);
        ReadRows(entry, source, api::MakeRecordKey(bbq, userid, btype), group);
        if (summary) ReadLowerUnitsRows(task, entry, source, bbq, userid, false, walked);
    }
}

}  // namespace

std::string GetNormalTableFileName(api::TTask& task, api::TReport& report)
{
    if (!api::IsSameBbhDataset(task.GetDataPath(), task.CurrentDataset)) return report.GetDataTableFileName();
    const std::string linked = api::GetLinkedDataset(task, task.CurrentDataset);
    return fs::SafeJoin(fs::SafeJoin(task.GetDataPath(), linked), report.Name + ".Dbf");
}

api::TPlanarSWPH& PlanarBalanceOf(api::TTask& task)
{
    if (!task.PlanarBalance) task.PlanarBalance = api::MakeOwned<api::TPlanarSWPH>();
    return *task.PlanarBalance;
}

std::string ColumnOf(const std::string& cellName)
{
    std::size_t end = cellName.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(cellName[end - 1]))) --end;
    return cellName.substr(0, end);
}

std::string ColumnTerm(const std::string& term, const std::string& reportName)
{
    std::string t = lib::Trim(term);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    const bool minus = !t.empty() && t[0] == '-';
    if (minus) t.erase(0, 1);
    if (const auto arrow = t.find("->"); arrow != std::string::npos) {
        if (!enc::SameText(t.substr(0, arrow), reportName)) return (minus ? "-" : "") + t;
        t.erase(0, arrow + 2);
    }
    return (minus ? "-" : "") + ColumnOf(t);
}

TPlanarEntry* FindPlanarEntry(api::TTask& task, const api::TReport& report)
{
    if (!task.PlanarBalance) return nullptr;
    for (auto& entry : task.PlanarBalance->Entries)
        if (entry->Report == &report) return entry.get();
    return nullptr;
}

TPlanarEntry& ReadPlanarReport(api::TTask& task, api::TReport& report)
{
    api::TPlanarSWPH& planar = PlanarBalanceOf(task);
    for (auto at = planar.Entries.begin(); at != planar.Entries.end(); ++at)
        if ((*at)->Report == &report) {
            ReopenOn(task, report, (*at)->NormalFile, false);
            planar.Entries.erase(at);
            break;
        }
    lib::HZWaitObj().SetHint(texts::kPreparingListPre + report.Name + "...");
    auto entry = std::make_unique<TPlanarEntry>();
    entry->Report = &report;
    const TCurrentUnit unit = CurrentUnit(task);
    entry->UnitKey = unit.Key();
    entry->Way1Summary = unit.Btype == "9" && report.D2GatherType == 1;
    OpenTable(report);
    entry->CopyFile = GetBalanceDataFileName(task, report);
    entry->WorkFile = xbase::StagedTablePath(entry->CopyFile, xbase::Table::kRebuildStage);
    // A report still open on its saved copy (loaded balance data) has its rows in its normal table.
    const std::string open = report.MainTable->FileNameOverride;
    const bool onCopy = open == entry->CopyFile || open == entry->WorkFile;
    entry->NormalFile = open.empty() || onCopy ? GetNormalTableFileName(task, report) : open;
    if (onCopy) ReopenOn(task, report, entry->NormalFile, false);
    for (api::TDataCell* cell : NumericColumns(report)) {
        entry->Cells.push_back(cell);
        entry->Columns.push_back(ColumnOf(cell->MainCell->GetName()));
        entry->Fields.push_back(cell->GetDbFieldName());
    }
    {
        // Main-index order, so that a row's number is its record number in the copy.
        xbase::Table& rows = OpenTable(report);
        api::TTablePosition keep(rows, api::kMainIndexTag);
        entry->DirectGroup.push_back(false);
        if (entry->Way1Summary && api::KeyExists(rows, entry->UnitKey + "1")) {
            // Its total row is the sum of its lower units' total rows; they are balanced with it.
            ReadRows(*entry, rows, entry->UnitKey + "1", 0);
            std::set<std::string> walked;
            ReadLowerUnitsRows(task, *entry, rows, unit.Bbq, unit.Userid, true, walked);
            ReadRows(*entry, rows, entry->UnitKey + "0", -1);
        } else {
            ReadRows(*entry, rows, entry->UnitKey, 0);
        }
        entry->Rows = static_cast<int>(entry->RecNos.size());
    }
    planar.Entries.push_back(std::move(entry));
    return *planar.Entries.back();
}

namespace {

// What the report's balance copy is created with (fields, tags) and the day: an empty copy made for the
// same text has the same bytes.
std::string CopyStructure(api::TReport& report)
{
    api::TRpDataset scratch;
    report.DefineTableFields(scratch);
    report.DefineIndexes(scratch);
    std::string text;
    auto put = [&text](std::string_view part) {
        text += part;
        text += '\0';
    };
    for (const xbase::FieldInfo& f : scratch.FieldDefs) {
        put(f.name);
        put(std::string(1, f.type) + std::to_string(f.width) + "." + std::to_string(f.decimals) +
            (f.nullable ? "n" : ""));
    }
    for (const xbase::TagInfo& t : scratch.TagDefs) {
        put(t.name);
        put(t.expression);
        put(t.filter);
        put(std::to_string(t.unique) + (t.descending ? "d" : "a"));
    }
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    put(std::to_string((day.tm_year + 1900) * 10000 + (day.tm_mon + 1) * 100 + day.tm_mday));
    return text;
}

// The extensions of a table's files, in the order of TCopyPaths.
constexpr const char* kTableExtensions[] = {"dbf", "cdx", "fpt"};

// Puts the files of a balance copy committed and cut off before they took their names in place.
void FinishCopyCommit(const std::string& copyFile)
{
    try {
        xbase::Table::FinishRebuild(copyFile);
    } catch (const xbase::XbaseError&) {
        throw Exception(texts::kWriteBackFailed + copyFile);
    }
}

const api::TPlanarSWPH::TCopyPaths& CopyPathsOf(api::TTask& task, const TPlanarEntry& entry)
{
    api::TPlanarSWPH::TCopyPaths& paths = PlanarBalanceOf(task).CopyPaths[entry.Report];
    if (paths.CopyFile != entry.CopyFile || paths.Work.empty()) {
        paths = {entry.CopyFile, {}, {}};
        for (const char* ext : kTableExtensions) {
            paths.Work.push_back(fs::Resolve(xbase::CompanionPath(entry.WorkFile, ext)));
            paths.Copy.push_back(fs::Resolve(xbase::CompanionPath(entry.CopyFile, ext)));
        }
    }
    return paths;
}

// Opens copy on the work file as a new, empty balance copy of the report. Creating a table is costly; the
// files of one created beside the copy are kept (per report, while its fields, tags and the day stay) and
// written out for each balancing, then opened as a created table is.
void OpenEmptyCopy(api::TTask& task, const TPlanarEntry& entry, api::TRpDataset& copy)
{
    api::TReport& report = *entry.Report;
    const std::string& workFile = entry.WorkFile;
    api::TPlanarSWPH& planar = PlanarBalanceOf(task);
    std::string structure = CopyStructure(report);
    auto kept = planar.EmptyCopies.find(&report);
    if (kept == planar.EmptyCopies.end() || kept->second.Structure != structure) {
        planar.EmptyCopies.erase(&report);
        const std::string empty = xbase::StagedTablePath(entry.CopyFile, "empty");
        api::TRpDataset made;
        report.OpenDataset(made, empty, true);
        made.Close();
        api::TPlanarSWPH::TEmptyCopy files{std::move(structure), {}};
        for (const char* ext : kTableExtensions) {
            const std::string path = xbase::CompanionPath(empty, ext);
            if (std::optional<std::string> bytes = lib::TryLoadFile(path))
                files.Files.emplace_back(ext, *bytes);
        }
        api::RemoveTableFiles(fs::Resolve(empty));
        kept = planar.EmptyCopies.emplace(&report, std::move(files)).first;
    }
    copy.Close();
    copy.FileNameOverride = workFile;
    // A commit of the copy cut off after its rename is finished before its work files are written again; a
    // work file left by a stopped balancing goes. Each file is written under its name found before.
    FinishCopyCommit(entry.CopyFile);
    const api::TPlanarSWPH::TCopyPaths& paths = CopyPathsOf(task, entry);
    for (const std::string& path : paths.Work) {
        std::error_code failed;
        std::filesystem::remove(path, failed);
        if (failed) throw Exception(texts::kWriteBackFailed + workFile);
    }
    for (const auto& [ext, bytes] : kept->second.Files) {
        const auto at = std::find(std::begin(kTableExtensions), std::end(kTableExtensions), ext);
        lib::TFileStream file(paths.Work[static_cast<std::size_t>(at - std::begin(kTableExtensions))],
                              lib::TFileStream::Mode::Create);
        file.WriteBuffer(bytes);
        file.Close();
    }
    try {
        copy.Open();
    } catch (...) {
        api::RemoveTableFiles(fs::Resolve(workFile));
        throw;
    }
    if (copy.Index() && copy.Index()->FindTag(api::kMainIndexTag)) copy.SetTag(api::kMainIndexTag);
    report.CurrentTable = &copy;
}

// Whether a text field's bytes pass unchanged through reading them as text and writing the text back:
// plain ASCII does (other bytes go through the character set and are copied as text).
bool PlainAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Writes the entry's rows into its work file, made anew, in one run: each row a copy of its record in the
// normal table (the report's open table), with cells the balanced texts of its cells where they have one.
// Each record is filled from the pairs of fields found once, text fields copied as bytes where they can be.
void WriteWorkCopy(api::TTask& task, TPlanarEntry& entry, const std::vector<TBalanceCell>* cells)
{
    api::TReport& report = *entry.Report;
    xbase::Table& source = OpenTable(report);
    api::TTablePosition keepSource(source);
    // The copy's numbers are 8-byte floating-point fields whatever the task stores.
    api::TValueGuard<std::int32_t> version(task.DbVersion, 2);
    api::TKeepCurrentTable keepCurrent(report);
    api::TRpDataset copy;
    OpenEmptyCopy(task, entry, copy);
    xbase::Table& dest = *copy.Table();
    const std::size_t columns = entry.Columns.size();
    // The fields as CopyRecordFields pairs them (each of the copy with the source's of its name), found
    // once for all rows; a text field of the same width on both sides is copied as bytes when it can be
    // (a value in plain ASCII: as text it would be written back as the same bytes).
    struct TPair {
        xbase::Field* Dest;
        const xbase::Field* Source;
        bool Raw;
        int Column = -1;  // the balanced column the field holds
    };
    std::vector<TPair> pairs;
    for (int j = 1; j <= dest.NumFields(); ++j) {
        xbase::Field& d = dest.FieldJ(j);
        if (const xbase::Field* f = source.FieldByName(d.Name()))
            pairs.push_back({&d, f, d.Type() == 'C' && f->Type() == 'C' && d.Length() == f->Length()});
    }
    std::vector<xbase::Field*> balanced;
    for (const std::string& field : entry.Fields) {
        balanced.push_back(dest.FieldByName(field));
        if (!balanced.back()) throw Exception(entry.WorkFile);
    }
    for (TPair& pair : pairs)
        for (std::size_t j = 0; j < columns; ++j)
            if (pair.Dest == balanced[j]) pair.Column = static_cast<int>(j);
    const bool keepNumbers = cells && std::all_of(balanced.begin(), balanced.end(),
                                                  [](const xbase::Field* f) { return f->Type() == 'B'; });
    entry.CopyNumbers.clear();
    entry.CopyNulls.clear();
    // An 8-byte number field that gets a balanced number takes all its bytes from it: the value before
    // is not copied first.
    auto overwritten = [&](const TPair& pair, std::size_t k) {
        if (!cells || pair.Column < 0 || pair.Dest->Type() != 'B') return false;
        const std::string& text =
            (*cells)[static_cast<std::size_t>(entry.FirstCell) + k * columns + static_cast<std::size_t>(pair.Column)]
                .PendingText;
        return text.find_first_not_of(' ') != std::string::npos;
    };
    auto fill = [&](std::size_t k) {
        for (const TPair& pair : pairs) {
            if (overwritten(pair, k)) continue;
            const std::string_view bytes = pair.Source->Raw();
            if (pair.Raw && PlainAscii(bytes) && !pair.Source->IsNull())
                pair.Dest->AssignRaw(bytes);
            else
                api::DbfCopyField(pair.Dest, pair.Source);
        }
        if (cells)
            for (std::size_t j = 0; j < columns; ++j) {
                const TBalanceCell& cell =
                    (*cells)[static_cast<std::size_t>(entry.FirstCell) + k * columns + j];
                if (!cell.PendingText.empty()) api::DbfFieldSetText(dest, *balanced[j], cell.PendingText);
            }
        if (!keepNumbers) return;
        for (const xbase::Field* f : balanced) {
            const bool null = f->IsNull();
            entry.CopyNulls.push_back(null ? 1 : 0);
            entry.CopyNumbers.push_back(null ? 0.0 : f->Double());
        }
    };
    // The copy is this balancing's own file: its rows and index pages are written once, at the end. The
    // rows come in main-index order, so its main tag grows at its end (building the index from the sorted
    // keys after all rows was tried: for a unit's few hundred rows its fixed costs made it slower).
    api::TBulkWrite bulk;
    bulk.Add(copy);
    for (std::size_t k = 0; k < static_cast<std::size_t>(entry.Rows); ++k) {
        if (!GoRow(source, entry.SourceRecNos[k])) throw Exception(entry.NormalFile);
        api::AppendFilledRecord(dest, [&](xbase::Table&) { fill(k); });
    }
    if (dest.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry.WorkFile);
    bulk.End();
    copy.Close();
    entry.WorkWritten = true;
}

}  // namespace

TPlanarEntry& PreparePlanarReport(api::TTask& task, api::TReport& report)
{
    TPlanarEntry& entry = ReadPlanarReport(task, report);
    WriteWorkCopy(task, entry, nullptr);
    ReopenOn(task, report, entry.WorkFile, true);
    return entry;
}

std::size_t PlanarCellCount(const std::vector<TPlanarEntry*>& entries)
{
    std::size_t count = 0;
    for (const TPlanarEntry* entry : entries)
        count += static_cast<std::size_t>(entry->Rows) * entry->Columns.size();
    return count;
}

void CollectPlanarCells(TPlanarEntry& entry, std::vector<TBalanceCell>& cells)
{
    entry.FirstCell = static_cast<int>(cells.size());
    const std::size_t columns = entry.Columns.size();
    cells.reserve(cells.size() + static_cast<std::size_t>(entry.Rows) * columns);
    // A cell's key is its column's key with the row number after it ("PX->C7"), and its key text that of
    // the column with the same digits (TextKey leaves digits alone): each column's made once.
    std::vector<std::string> keys, keyTexts;
    for (const std::string& column : entry.Columns) {
        keys.push_back(entry.Report->Name + "->" + column);
        keyTexts.push_back(TextKey(keys.back()));
    }
    for (int i = 0; i < entry.Rows; ++i) {
        char digits[16];
        const char* end = std::to_chars(std::begin(digits), std::end(digits), i + 1).ptr;
        const std::string_view row(digits, static_cast<std::size_t>(end - digits));
        for (std::size_t j = 0; j < columns; ++j) {
            const api::TDataCell& data = *entry.Cells[j];
            TBalanceCell cell;
            cell.Key.reserve(keys[j].size() + row.size());
            cell.Key.append(keys[j]).append(row);
            cell.KeyText.reserve(keyTexts[j].size() + row.size());
            cell.KeyText.append(keyTexts[j]).append(row);
            cell.Report = entry.Report->Name;
            cell.Adjust = data.IsUnitAdjust != 0;
            cell.Swoption = data.swoption;
            cell.Text = entry.Texts[static_cast<std::size_t>(i) * columns + j];
            cell.Value = static_cast<double>(lib::StrToDoubleDef(cell.Text, 0));
            cells.push_back(std::move(cell));
        }
    }
}

void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          TBalanceSolver& solver)
{
    BuildPlanarEquations(task, entry, cells, IndexBalanceCells(cells), solver);
}

void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          const TCellIndex& index, TBalanceSolver& solver)
{
    api::TReport& report = *entry.Report;
    // Row n's cell of column j lies at FirstCell + (n - 1) * columns + j; a column named in any case is
    // the first of that name, as the cells' index finds its key.
    const std::size_t columns = entry.Columns.size();
    std::vector<std::string> columnKeys;
    for (const std::string& column : entry.Columns) columnKeys.push_back(TextKey(column));
    auto columnOf = [&](std::string_view column) {
        const std::string key = TextKey(column);
        for (std::size_t j = 0; j < columns; ++j)
            if (columnKeys[j] == key) return static_cast<int>(j);
        return -1;
    };
    auto rowCell = [&](int column, int row) {
        return entry.FirstCell + (row - 1) * static_cast<int>(columns) + column;
    };
    auto add = [&](int target, const std::string& op, const std::vector<TEquationTerm>& terms) {
        if (terms.empty()) return;
        TEquation eq;
        eq.Target = target;
        eq.Key = cells[static_cast<std::size_t>(target)].Key;
        eq.Report = report.Name;
        eq.Operator = op;
        eq.Terms = terms;
        solver.AddEquation(std::move(eq));
    };
    // The report's own equations, in column form, on every row: each cell named either a column of the
    // rows or a cell of another report.
    struct TColumnTerm {
        int Column = -1;  // of the rows
        int Cell = -1;    // of another report
        bool Minus = false;
    };
    struct TColumnRelation {
        TColumnTerm Target;
        std::string Operator;
        std::vector<TColumnTerm> Terms;
    };
    std::vector<TColumnRelation> columnForm;
    for (const TReportRelation& relation : ReportRelations(report)) {
        auto resolve = [&](const std::string& written, TColumnTerm& term) {
            const std::string t = ColumnTerm(written, report.Name);
            term.Minus = !t.empty() && t[0] == '-';
            const std::string_view name = term.Minus ? std::string_view(t).substr(1) : std::string_view(t);
            if (name.find("->") != std::string_view::npos)
                term.Cell = index.Find(name);
            else
                term.Column = columnOf(name);
            return term.Cell >= 0 || term.Column >= 0;
        };
        TColumnRelation r;
        r.Operator = relation.Operator;
        bool named = resolve(relation.Target, r.Target) && !r.Target.Minus;
        for (const std::string& written : relation.Terms) {
            TColumnTerm term;
            named = resolve(written, term) && named;
            r.Terms.push_back(term);
        }
        // A cell not among the balanced ones leaves the relation out, as AddBalanceEquation does.
        if (named) columnForm.push_back(std::move(r));
    }
    std::vector<TEquationTerm> terms;
    for (int n = 1; n <= entry.Rows; ++n)
        for (const TColumnRelation& relation : columnForm) {
            auto cellOf = [&](const TColumnTerm& t) { return t.Cell >= 0 ? t.Cell : rowCell(t.Column, n); };
            terms.clear();
            for (const TColumnTerm& t : relation.Terms) terms.push_back({cellOf(t), t.Minus});
            add(cellOf(relation.Target), relation.Operator, terms);
        }
    // The code groups of each unit's rows: a parent code's row is the sum of the rows under it; the unit's
    // total row, the sum of its top-level rows. A parent without a row of its own gets no equation; a lower
    // unit's total row copied into a summary unit (OPTION "A") is summed by no one.
    const api::TDataCell* codeCell = CodeCellOf(report);
    auto addSum = [&](int target, const std::vector<int>& rows) {
        for (std::size_t j = 0; j < columns; ++j) {
            const int column = columnOf(entry.Columns[j]);
            terms.clear();
            for (int row : rows) terms.push_back({rowCell(column, row), false});
            add(rowCell(column, target), "=", terms);
        }
    };
    std::vector<int> lowerTotals;  // the total rows of the summary unit's direct lower units
    for (int group = 0; group < static_cast<int>(entry.DirectGroup.size()); ++group) {
        auto parentRow = [&](const std::string& code) {
            for (int i = 0; i < entry.Rows; ++i) {
                const auto k = static_cast<std::size_t>(i);
                if (entry.Group[k] != group) continue;
                if (code.empty() ? entry.Total[k] : !entry.Total[k] && entry.Codes[k] == code) return i + 1;
            }
            return -1;
        };
        struct TCodeGroup {
            int Row = -1;
            std::vector<int> Children;
        };
        std::map<std::string, TCodeGroup> groups;
        bool totalMet = false;
        for (int n = 1; n <= entry.Rows; ++n) {
            const auto k = static_cast<std::size_t>(n - 1);
            if (entry.Group[k] != group) continue;
            if (entry.Total[k]) {
                totalMet = true;
                if (entry.DirectGroup[static_cast<std::size_t>(group)]) lowerTotals.push_back(n);
                continue;
            }
            if (entry.LowerTotal[k]) continue;
            const std::string& code = entry.Codes[k];
            const std::string parent =
                codeCell && !code.empty() ? task.GetParentCode(code, codeCell->CodeName) : "";
            if (!groups.contains(parent)) groups[parent].Row = parentRow(parent);
            if (entry.Subtotal[k]) groups[code] = TCodeGroup{n, {}};
            groups[parent].Children.push_back(n);
        }
        if (!report.HasRowsAfterDataRow() || !totalMet) groups.erase("");
        for (const auto& [code, codeGroup] : groups)
            if (codeGroup.Row >= 0 && !codeGroup.Children.empty()) addSum(codeGroup.Row, codeGroup.Children);
    }
    // A summary unit's total row is the sum of its direct lower units' total rows (theirs in turn of their
    // own lower units', through their code groups).
    if (!lowerTotals.empty()) addSum(1, lowerTotals);
}

void FinishPlanarEntry(TPlanarEntry& entry, const std::vector<TBalanceCell>& cells)
{
    api::TReport& report = *entry.Report;
    if (!entry.WorkWritten) {
        if (!report.Task) throw Exception(entry.WorkFile);
        WriteWorkCopy(*report.Task, entry, &cells);
        return;
    }
    xbase::Table& copy = OpenTable(report);
    api::TBulkWrite bulk;
    bulk.Add(*report.MainTable);
    const std::size_t columns = entry.Columns.size();
    for (int i = 0; i < entry.Rows; ++i) {
        if (!GoRow(copy, entry.RecNos[static_cast<std::size_t>(i)])) throw Exception(entry.WorkFile);
        for (std::size_t j = 0; j < columns; ++j) {
            const TBalanceCell& cell =
                cells[static_cast<std::size_t>(entry.FirstCell) + static_cast<std::size_t>(i) * columns + j];
            if (!cell.PendingText.empty()) api::DbfSetFieldText(copy, entry.Fields[j], cell.PendingText);
        }
    }
    if (copy.Flush() != 0) throw Exception(texts::kWriteBackFailed + entry.WorkFile);
    bulk.End();
}

void CommitPlanarCopies(api::TTask& task, bool open)
{
    if (!task.PlanarBalance) return;
    for (const auto& entry : task.PlanarBalance->Entries) {
        if (!entry->WorkWritten || entry->Committed) continue;
        api::TReport& report = *entry->Report;
        const bool onWork = report.MainTable && report.MainTable->FileNameOverride == entry->WorkFile;
        if (onWork) report.MainTable->Close();
        // The work files are the copy made anew beside it under the names of a table rebuilt in place: the
        // rename of its table is the commit, after which the index and the memo file take their names, then
        // the table (an open of the copy finishes what a kill cut off). No kill leaves an index or a memo
        // file beside a table that is not theirs.
        const api::TPlanarSWPH::TCopyPaths& paths = CopyPathsOf(task, *entry);
        std::vector<bool> made;
        for (const std::string& work : paths.Work) made.push_back(fs::FileExists(work));
        std::error_code failed;
        std::filesystem::rename(
            paths.Work[0], fs::Resolve(xbase::StagedTablePath(entry->CopyFile, xbase::Table::kRebuiltStage)),
            failed);
        if (failed) throw Exception(texts::kWriteBackFailed + entry->CopyFile);
        FinishCopyCommit(entry->CopyFile);
        // A file the work table has not goes from the copy (its table names none).
        for (std::size_t i = 1; i < paths.Copy.size(); ++i) {
            if (made[i]) continue;
            std::filesystem::remove(paths.Copy[i], failed);
            if (failed) throw Exception(texts::kWriteBackFailed + entry->CopyFile);
        }
        entry->Committed = true;
        if (onWork || open) ReopenOn(task, report, entry->CopyFile, true);
    }
}

std::vector<api::TReport*> RestorePlanarBalance(api::TTask& task, bool writeBack)
{
    std::vector<api::TReport*> reopened;
    if (task.PlanarBalance && !task.PlanarBalance->Entries.empty()) {
        lib::HZWaitObj().SetHint(texts::kRestoringLists);
        // Freed whatever happens: a failed write leaves the rest reopened on their normal tables.
        auto entries = std::move(task.PlanarBalance->Entries);
        task.PlanarBalance->Entries.clear();
        std::exception_ptr failure;
        for (const auto& entry : entries) {
            try {
                if (writeBack && !failure && entry->WorkWritten) WriteBackRows(task, *entry);
            } catch (...) {
                failure = std::current_exception();
            }
            api::TRpDataset* table = entry->Report->MainTable.get();
            if (!table || !table->Table() || table->FileNameOverride != entry->NormalFile)
                ReopenOn(task, *entry->Report, entry->NormalFile, false);
            reopened.push_back(entry->Report);
        }
        if (failure) std::rethrow_exception(failure);
        return reopened;
    }
    for (const api::TReportItem& item : task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report || !IsBalancedList(*report) || !report->NeedAdjust || !report->MainTable ||
            !report->MainTable->Table())
            continue;
        const std::string normal = GetNormalTableFileName(task, *report);
        if (report->MainTable->FileNameOverride == normal) continue;
        ReopenOn(task, *report, normal, false);
        reopened.push_back(report);
    }
    return reopened;
}

TSavedCopy CheckSavedPlanarCopy(api::TTask& task, api::TReport& report)
{
    const std::string file = GetBalanceDataFileName(task, report);
    FinishCopyCommit(file);
    if (!fs::FileExists(file)) return TSavedCopy::Missing;
    api::TValueGuard<std::int32_t> version(task.DbVersion, 2);
    api::TKeepCurrentTable keepCurrent(report);
    api::TRpDataset copy;
    try {
        report.OpenDataset(copy, file, false);  // refuses a table of other fields
    } catch (const std::exception&) {
        return TSavedCopy::OtherStructure;
    }
    return TSavedCopy::Fits;
}

bool OpenSavedPlanarCopy(api::TTask& task, api::TReport& report)
{
    const std::string file = GetBalanceDataFileName(task, report);
    FinishCopyCommit(file);
    if (!fs::FileExists(file)) return false;
    try {
        ReopenOn(task, report, file, true);
    } catch (const std::exception&) {
        ReopenOn(task, report, GetNormalTableFileName(task, report), false);
        return false;
    }
    return true;
}

void ClearPlanarBalance(api::TTask& task)
{
    if (!task.PlanarBalance) return;
    auto entries = std::move(task.PlanarBalance->Entries);
    task.PlanarBalance->Entries.clear();
    for (const auto& entry : entries) {
        api::TRpDataset* table = entry->Report->MainTable.get();
        if (table && (table->FileNameOverride == entry->CopyFile || table->FileNameOverride == entry->WorkFile))
            ReopenOn(task, *entry->Report, entry->NormalFile, false);
        api::RemoveTableFiles(fs::Resolve(entry->WorkFile));
    }
}

}  // namespace qs::audit::balance
