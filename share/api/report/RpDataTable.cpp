// The report's data tables: names, layout, structure check, opening, and the record of the task's
// current period and unit.
#include <optional>

#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/SysInfo.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablesAlone.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaxCodeOptions.h"

namespace qs::api {

namespace {

// Fixed key parts for every analysis report; GetCurrentKey and WriteKeyFields both use them, so
// the record written is the one later sought.
constexpr char kAnalysisBbq[] = "1900----";
constexpr char kAnalysisUserid[] = "Addition";

// The three kinds whose rows are stored as records: they drive the record layout and index tags,
// and they are left out of the per-unit record handling below.
bool IsListKind(int kind) { return kind == rkPlanar || kind == rkQueryList || kind == rkHoriList; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Tables

std::string TReport::GetDataTableFileName() const
{
    // Without a task the result is a bare file name, e.g. report "A1" gives "A1.Dbf".
    if (!Task) return Name + ".Dbf";
    // Report and dataset names come from task files: none may lead out of the task folder.
    if (IsTempIndicatorReport) {
        // A temporary indicator report is checked first, so it wins over the same-unit case when
        // both flags are set.
        return fs::SafeJoin(Seam<IAnalysisSeam>().GetTempzbFolder(*Task), Name + ".Dbf");
    }
    // The "tempsamebbh" folder is created under the task folder before the name is joined to it.
    if (IsSameUnitReport)
        return fs::SafeJoin(fs::CreateFolders(Task->Folder(), "tempsamebbh"), Name + ".Dbf");
    return fs::SafeJoin(Task->GetDatasetPath(), Name + ".Dbf");
}

// Never forces recreation: OpenDataset rebuilds only when the file is missing or its layout
// differs.
void TReport::OpenDataTable() { OpenDataTableFile(GetDataTableFileName(), false); }

void TReport::OpenDataTableFile(const std::string& fileName, bool recreate)
{
    // Created once and reused; a later call on an active table returns at once in OpenDataset.
    if (!MainTable) MainTable = std::make_unique<TRpDataset>();
    OpenDataset(*MainTable, fileName, recreate);
}

// Shared by CreateDataTable and CheckTableStructure, so the table that is created and the scratch
// copy it is compared against get the same field list.
void TReport::DefineTableFields(TRpDataset& table) const
{
    // The definitions are rebuilt from empty, so a table reused for another layout keeps no old
    // fields or tags.
    table.Close();
    table.FieldDefs.clear();
    table.TagDefs.clear();
    TRecordLayout layout;
    layout.infoReport = IsXxb();
    layout.rowsAreRecords = IsListKind(Kind);
    layout.groupsByDefCell = Kind == rkQueryList && HasGroupDefCells();
    layout.colorIndex = Kind == rkQueryList || HasTaxCodeOptions(*this);
    AddStandardFields(table.FieldDefs, layout);
    // Checked before any data-cell field is added.
    CheckDataCellCount(static_cast<int>(DataCells.size()));
    // Without a task the storage version is 1.
    const int storage = Task ? Task->DbVersion : 1;
    for (const TDataCell* cell : DataCells)
        AddDataCellField(table.FieldDefs, cell->GetDbFieldName(), cell->GetTypeChar(), cell->Width,
                         cell->Decimals, storage);
}

// Case-insensitive match of the trimmed name against each cell's main-cell name; cells without a
// main cell never match, and the first match wins.
TDataCell* TReport::FindDataCellByName(const std::string& name) const
{
    for (TDataCell* cell : DataCells)
        if (cell->MainCell && enc::SameText(cell->MainCell->GetName(), lib::Trim(name))) return cell;
    return nullptr;
}

// Turns a list of cell names into an index key: unknown or empty names are skipped, and the result
// is empty when none resolve, which callers test before using it.
std::string TReport::BuildKeyExpression(const std::string& cellNames) const
{
    // A single comma anywhere makes comma the separator; otherwise semicolons split, e.g. "A;B".
    const char sep = cellNames.find(',') != std::string::npos ? ',' : ';';
    std::string expr;
    std::size_t start = 0;
    // Using <= lets the last piece after the final separator be read; a trailing separator yields
    // an empty name that matches no cell.
    while (start <= cellNames.size()) {
        std::size_t end = cellNames.find(sep, start);
        if (end == std::string::npos) end = cellNames.size();
        const TDataCell* cell = FindDataCellByName(cellNames.substr(start, end - start));
        start = end + 1;
        if (!cell) continue;
        const std::string f = cell->GetDbFieldName();
        std::string part;
        // In query lists every non-character cell is simply wrapped in ASCEND.
        if (Kind == rkQueryList && cell->DataType != dtC) {
            part = "ASCEND(" + f + ")";
        } else {
            switch (cell->DataType) {
            case dtD: part = "DTOS(" + f + ")"; break;
            // Non-negative values sort under "B" and negative ones under "A", which comes first;
            // for negatives -1000/f grows as f nears zero, e.g. -500 gives 2 and -1 gives 1000, so
            // with STR right-aligning the numbers, negatives stay in ascending order.
            case dtI: part = "IIF(" + f + ">=0, \"B\" + STR(" + f + "),\"A\" + STR(-1000/" + f + "))"; break;
            case dtL: part = "STR(" + f + ")"; break;
            case dtN: {
                // Width and decimals of the cell are passed to STR, so the text has a fixed length
                // for a fixed-width key.
                const std::string wd = "," + std::to_string(cell->Width) + "," + std::to_string(cell->Decimals);
                part = "IIF(" + f + ">=0, \"B\" + STR(" + f + wd + "),\"A\" + STR(-1000/" + f + wd + "))";
                break;
            }
            default: part = f; break;
            }
        }
        // Parts are joined with "+", e.g. a date cell F1 and a character cell F2 give
        // "DTOS(F1)+F2".
        expr += (expr.empty() ? "" : "+") + part;
    }
    return expr;
}

void TReport::DefineIndexes(TRpDataset& table)
{
    // Reports that are not lists get a fixed tag set that depends only on whether they are the
    // information report.
    if (!IsListKind(Kind)) {
        table.TagDefs = OrdinaryReportTags(IsXxb());
        return;
    }
    const TanalyseObj* analysis = GetAnalyseObj();
    const std::string sortIndicators = analysis ? analysis->GetSortIndicators() : std::string();
    // The sort indicators are non-empty only when analysis is non-null, so the && keeps the
    // IsSortDescending call from reaching a null object.
    bool descending = (Kind == rkQueryList || Kind == rkHoriList) && !sortIndicators.empty() &&
                      analysis->IsSortDescending();
    std::string main = kRowKeyExpr;
    int unique = 0;
    if (IsTempIndicatorReport) {
        if (const TDataCell* unit = Seam<IAnalysisSeam>().FindUseridZbCell(*this)) {
            main += "+" + unit->GetDbFieldName();
            // The unit cell makes the main tag unique, but only when that cell is found.
            unique = xbase::code::kUniqueContinue;
        }
    }
    if (IsSameUnitReport) {
        if (const TDataCell* mark = Seam<IUnitSeam>().FindDelTagCell(*this))
            main += "+ASCEND(" + mark->GetDbFieldName() + ")";
    }
    if (Kind == rkQueryList && HasGroupDefCells()) {
        main += "+ADDTION+ADDTIONTAG+CODETAG";
        TAdvOption option;
        // Writes the report's D2mainindexdef from the tax-code options, so the main-index
        // definition changes here; descending then follows the option instead of the analysis.
        if (HasTaxCodeOptions(*this) && LoadTaxCodeOptions(*this, option)) {
            D2mainindexdef = option.SortZb;
            descending = !option.SortZb.empty() && option.decedent;
        }
    }
    std::string aux;
    // The auxiliary key is taken from main before the summary-code cell and sort keys are appended
    // below, so it holds the row key, the extras above and the key cells only.
    if (const std::string keys = BuildKeyExpression(D2KeyCells); !keys.empty()) aux = main + "+" + keys;
    if (const TDataCell* hz = FindDataCellByName(D2HZCodeCellName)) main += "+" + hz->GetDbFieldName();
    if (const std::string keys = BuildKeyExpression(D2mainindexdef); !keys.empty()) main += "+" + keys;
    if (!sortIndicators.empty()) {
        const std::string cells = Seam<IAnalysisSeam>().GetSortCellNames(*this, sortIndicators);
        if (const std::string keys = BuildKeyExpression(cells); !keys.empty()) main += "+" + keys;
    }
    // The main tag is always first; the auxiliary tag exists only when key cells resolve, and
    // planar reports also get the summary tag on the bare row key that EnsureHzIndex adds to older
    // files.
    table.TagDefs = {MakeTag(kMainIndexTag, main, unique, descending)};
    if (!aux.empty()) table.TagDefs.push_back(MakeTag(kAuxIndexTag, aux));
    if (Kind == rkPlanar) table.TagDefs.push_back(MakeTag(kHzIndexTag, kRowKeyExpr));
}

bool TReport::CheckTableStructure(TRpDataset& table)
{
    // A table that is not open never counts as matching.
    if (!table.Table()) return false;
    // A scratch dataset on the same engine receives the definitions the report would create now,
    // and is compared with what the open file holds.
    TRpDataset scratch(table.Table()->GetEngine());
    DefineTableFields(scratch);
    DefineIndexes(scratch);
    return SameTableLayout(*table.Table(), scratch);
}

void TReport::CreateDataTable(TRpDataset& table, const std::string& fileName)
{
    table.Close();
    table.FileNameOverride = fileName;
    // The folder of the resolved path is created first; slash > 0 leaves a path whose only slash
    // is at the start alone.
    const std::string path = fs::Resolve(fileName);
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) fs::CreateFolders(path.substr(0, slash));
    DefineTableFields(table);
    DefineIndexes(table);
    try {
        // Fields and tags are defined first, because CreateTable builds from those definitions.
        table.CreateTable();
    } catch (...) {
        table.Close();
        RemoveTableFiles(path);  // what the failed creation left; the error that matters is the one above
        throw;
    }
}

// Adds the summary tag when add is true, removes it when false, and does nothing without an index
// or when the tag is already as requested.
void TReport::EnsureHzIndex(TRpDataset& table, bool add)
{
    xbase::TableIndex* x = table.Index();
    if (!x) return;
    const bool has = x->FindTag(kHzIndexTag) != nullptr;
    if (has == add) return;
    std::vector<xbase::TagInfo> tags;
    // Rebuilding needs the full tag list: every other tag is carried over with its expression,
    // filter, uniqueness and direction.
    for (int i = 0; i < x->TagCount(); ++i) {
        xbase::IndexTag& t = x->TagAt(i);
        if (enc::SameText(t.Name(), kHzIndexTag)) continue;
        tags.push_back({t.Name(), t.Expression(), t.Filter(), t.Unique(), t.Descending()});
    }
    if (add) tags.push_back(MakeTag(kHzIndexTag, kRowKeyExpr));
    // A refused rebuild (another program holds the table) leaves the table shared and the engine's error
    // code clear, so that the next write is not taken for a missing lock.
    if (int rc = x->Reindex(tags)) {
        table.Table()->GetEngine().TakeErrorCode();
        throw xbase::XbaseError(rc, texts::kReindexFailed + table.FileNameOverride);
    }
}

void TReport::OpenDataset(TRpDataset& table, const std::string& fileName, bool recreate)
{
    // Calculation sheets have no data table.
    if (IsCalcSheetKind()) return;
    if (table.Active() && !recreate) return;
    table.FileNameOverride = fileName;
    // A missing file is created instead of opened.
    bool rebuild = recreate || !fs::FileExists(fs::Resolve(fileName));
    if (!rebuild) {
        table.Open();
        // Adding the summary tag before the check keeps a planar file that only lacks that tag
        // from being rebuilt.
        if (Kind == rkPlanar) EnsureHzIndex(table, true);
        if (!CheckTableStructure(table)) {
            // A basic report's file with the wrong layout raises an error instead of being
            // replaced; other kinds are rebuilt, which discards their stored rows.
            if (IsBasicKind()) throw Exception(fileName + texts::kStructureMismatch);
            rebuild = true;
        }
    }
    if (rebuild) {
        table.Close();
        // Another handle of the old files would go on saving into them once they are replaced.
        TTablesAlone held;
        if (fs::FileExists(fs::Resolve(fileName))) held.Take(fs::Resolve(fileName));
        DeleteTableFiles(fs::Resolve(fileName));
        CreateDataTable(table, fileName);
    }
    if (!table.Active()) table.Open();
    // The main tag becomes the active order when the file has it.
    if (table.Index() && table.Index()->FindTag(kMainIndexTag)) table.SetTag(kMainIndexTag);
    // The table just opened becomes the current one.
    CurrentTable = &table;
}

TRpDataset* TReport::GetDataset(const std::string& datasetName, bool openIfMissing)
{
    // An empty name or "main" gives the main table, which may still be null.
    if (datasetName.empty() || enc::SameText(datasetName, "main")) return MainTable.get();
    const std::pair<const char*, TRpDataset*> splits[] = {
        {"国税", NationalTaxTable.get()}, {"地税", LocalTaxTable.get()}, {"外税", ForeignTaxTable.get()}};
    for (const auto& [name, table] : splits)
        if (datasetName == name) return table && !table->FileNameOverride.empty() ? table : nullptr;
    for (auto& entry : Datasets)
        if (enc::SameText(entry.first, datasetName)) return entry.second.get();
    if (!openIfMissing || !Task) return nullptr;
    auto table = std::make_unique<TRpDataset>();
    try {
        // Other datasets live at <data path>\<dataset>\<report>.Dbf, created when missing.
        const std::string file = fs::SafeJoin(Task->GetDataPath(), datasetName + "\\" + Name + ".Dbf");
        OpenDataset(*table, file, !fs::FileExists(file));
    } catch (const std::exception&) {
        // A failed open gives nullptr and nothing is cached, so the next call tries again.
        return nullptr;
    }
    if (!table->Active()) return nullptr;
    Datasets.emplace_back(datasetName, std::move(table));
    return Datasets.back().second.get();
}

void TReport::FreeDatasets()
{
    // The current table is moved back to the main table before the datasets are destroyed, so it
    // never points at a freed dataset.
    for (const auto& entry : Datasets)
        if (CurrentTable == entry.second.get()) CurrentTable = MainTable.get();
    Datasets.clear();
}

bool TReport::RemoveDataset(const std::string& datasetName)
{
    for (auto it = Datasets.begin(); it != Datasets.end(); ++it)
        if (enc::SameText(it->first, datasetName)) {
            // As in FreeDatasets, the current table is redirected before the erase frees it.
            if (CurrentTable == it->second.get()) CurrentTable = MainTable.get();
            Datasets.erase(it);
            return true;
        }
    return false;
}

TRpDataset* TReport::GetMainDatasetTable()
{
    // Created and given its file name on first use only; it is not opened here.
    if (!MainDatasetTable) {
        MainDatasetTable = std::make_unique<TRpDataset>();
        MainDatasetTable->FileNameOverride =
            Task ? fs::SafeJoin(Task->GetDataPath(), "main\\" + Name + ".dbf") : Name + ".dbf";
    }
    return MainDatasetTable.get();
}

void TReport::CopyCurrentRecordTo(TRpDataset& target)
{
    if (IsAnalysisKind() || !target.Active() || !MainTable || !MainTable->Table()) return;
    xbase::Table& source = *MainTable->Table();
    xbase::Table& dest = *target.Table();
    // Copying a table onto itself does nothing.
    if (&source == &dest) return;
    const std::string key = GetCurrentKey();
    // Position 0 stands for end of file and is restored along with the position in both the
    // success and failure paths.
    const std::int64_t remembered = source.Eof() ? 0 : source.RecNo();
    try {
        const bool found = api::SeekKey(source, key);
        // Planar reports hold several records per key, so the target's records of the key are
        // deleted and all of them copied; a key missing from the source is only deleted from the
        // target.
        if (!found || Kind == rkPlanar) {
            DeleteByKey(dest, key, true);
            if (found) CopyKeyRecords(key, dest, source);
        } else if (api::SeekKey(dest, key)) {
            CopyRecordFields(dest, source);
            if (int rc = dest.Flush()) {
                // The engine's error code is cleared and the record re-read, so the failed changes
                // are neither kept in the buffer nor reported again on the next write.
                dest.GetEngine().TakeErrorCode();
                dest.RefreshRecord();
                throw xbase::XbaseError(rc, texts::kWriteRecordFailed + dest.Path());
            }
        } else {
            AppendCopyOfRecord(dest, source);
        }
    } catch (...) {
        DbfGoRecord(source, remembered);
        throw;
    }
    DbfGoRecord(source, remembered);
    // The target is left at its first record.
    dest.Top();
}

// ---------------------------------------------------------------------------------------------------
// The current record

std::string TReport::GetCurrentKey() const
{
    // All analysis reports share one fixed key.
    if (IsAnalysisKind()) return MakeRecordKey(kAnalysisBbq, kAnalysisUserid, "0");
    // Without a task the key is built from three empty parts.
    if (!Task) return MakeRecordKey("", "", "");
    // Outside sheet mode (batch work over the information report) the key is that of its current record.
    const TReport* xxb = Task->GetXxbReport();
    if (App::Exists() && !CalcSwitches().SheetModeFlag && xxb && xxb->MainTable && xxb->MainTable->Table() &&
        !xxb->MainTable->Table()->Eof()) {
        const xbase::Table& t = *xxb->MainTable->Table();
        return MakeRecordKey(RecGetBbq(t), RecGetUserid(t), RecGetBtype(t));
    }
    return MakeRecordKey(Task->CurrentBbq, Task->CurrentUserid, Task->CurrentBtype);
}

bool TReport::SeekKey(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    // Returns false when the main table is not open.
    if (!MainTable || !MainTable->Table()) return false;
    return SeekRecordKey(*MainTable->Table(), bbq, userid, btype);
}

bool TReport::LocateCurrentRecord()
{
    // Seeks the task's current period, unit and type in the main table.
    return Task && SeekKey(Task->CurrentBbq, Task->CurrentUserid, Task->CurrentBtype);
}

void TReport::LoadCurrentRecord(std::uint8_t modified)
{
    // While the sheets show a selective summary, the cells hold its result, not the stored record.
    if (!Task || Task->ShowingComputedResult || IsCalcSheetKind() || !(IsBasicKind() || IsListKind(Kind)))
        return;
    // A horizontal list's cells hold its records laid out side by side, no record of the current unit.
    if (Kind == rkHoriList) return;
    if (!MainTable || !MainTable->Table()) return;
    const std::uint8_t earlier = Modified;
    xbase::Table& t = *MainTable->Table();
    bool found = false;
    // A blank unit leaves found false, so the cells are cleared.
    if (!lib::Trim(Task->CurrentUserid).empty()) {
        // The position is restored only when nothing is found, since otherwise the located record
        // must stay current.
        const std::int64_t remembered = t.Eof() ? 0 : t.RecNo();
        found = LocateCurrentRecord();
        if (!found && !IsListKind(Kind) && !IsXxb()) {
            // Ordinary reports other than the information report get a blank record for the unit
            // when none exists, so opening a unit creates its record.
            found = AppendKeyRecord(&t, Task->CurrentBbq, Task->CurrentUserid, Task->CurrentBtype,
                                    Task->GetUserNameCellText(), Task->CurrentUpid) > 0;
        }
        if (!found) DbfGoRecord(t, remembered);
    }
    // The deferred load has happened, so PostCurrentRecord will not repeat it.
    RecordPending = 0;
    if (found)
        ReloadCellValues();
    else
        ClearCellValues();
    // Values shown magnitude-adjusted keep what was typed pending.
    Modified = Task->BalanceMode != 0 ? earlier : modified;
}

void TReport::ReloadCellValues()
{
    // List reports have no single record whose fields map onto the cells.
    if (IsListKind(Kind) || !MainTable || !MainTable->Table()) return;
    xbase::Table& t = *MainTable->Table();
    // Display texts are made when a cell is shown: reading every unit's record (summaries, exports, batch
    // work) shows none of them.
    for (TDataCell* cell : DataCells) {
        cell->GetFieldText(t, cell->Value);
        cell->DisplayPending = 1;
    }
    // The information report's state follows the option mark of the record just read.
    if (IsXxb()) XxbState = RecIsOptionMarkBSet(t) ? 1 : 0;
    Modified = 0;
}

void TReport::ClearCellValues()
{
    for (TDataCell* cell : DataCells) {
        // Each main cell is added to the undo list before its value is cleared.
        if (IsBasicKind() && cell->MainCell) UndoAddObject(cell->MainCell);
        cell->ClearValue();
    }
}

void TReport::WriteKeyFields(TRpDataset& table)
{
    xbase::Table& t = *table.Table();
    // Analysis reports write the fixed key and need no task.
    if (IsAnalysisKind()) {
        RecSetBbq(t, kAnalysisBbq);
        RecSetUserid(t, kAnalysisUserid);
        RecSetBtype(t, "0");
        return;
    }
    // A blank unit is refused before any key field is written.
    if (!Task || lib::Trim(Task->CurrentUserid).empty()) throw Exception(texts::kImpossible);
    RecSetBbq(t, Task->CurrentBbq);
    // In a planar summary record (gather type 1, type "9") a row that already names a unit keeps
    // its unit and type; only the period is overwritten.
    const bool keepRowUnit = Kind == rkPlanar && D2GatherType == 1 && Task->CurrentBtype == "9" &&
                             !lib::Trim(RecGetField(t, "USERID")).empty();
    if (!keepRowUnit) {
        RecSetUserid(t, Task->CurrentUserid);
        RecSetBtype(t, Task->CurrentBtype);
    }
    // Only the information report stores the upper unit.
    if (IsXxb()) RecSetUpid(t, Task->CurrentUpid);
}

bool TReport::NeedsChangeLog() const
{
    // Change logs are kept only for tasks whose tag starts with "SD", for modified ordinary
    // reports that are not audit-note reports.
    return Task && Task->TaskTag.starts_with("SD") && Modified && IsBasicKind() && !IsAuditNoteReport;
}

// Runs before the record is overwritten, so GetFieldText reads the stored value that each new
// value is compared with; one log row is written per changed cell of a plain type.
void TReport::WriteChangeLog()
{
    if (!NeedsChangeLog() || !MainTable || !MainTable->Table()) return;
    xbase::Table& t = *MainTable->Table();
    std::string code;
    // Every row carries the current value of the summary-code cell, or empty when there is none.
    if (HzCodeCell && HzCodeCell->DataCell) code = HzCodeCell->DataCell->Value;
    for (TDataCell* cell : DataCells) {
        if (!IsPlainTypeLetter(cell->GetTypeChar())) continue;
        std::string oldShown;
        if (!ChangeLogValueDiffers(*cell, cell->Value, cell->GetFieldText(t), oldShown)) continue;
        TChangeLogRow row;
        row.Bbq = Task->CurrentBbq;
        row.Userid = Task->CurrentUserid;
        row.Btype = Task->CurrentBtype;
        row.RegId = Task->RegInfo ? Task->RegInfo->UserId : std::string();
        row.Computer = lib::GetComputerNameSimple();
        row.UserName = Task->GetUserNameCellText();
        row.Rpf = Name;
        row.CellName = Name + "->" + (cell->MainCell ? cell->MainCell->GetName() : std::string());
        row.Value = cell->Value;
        row.OldValue = oldShown;
        row.UpdateTime = lib::NowLocal();
        row.Code = code;
        WriteChangeLogRow(*Task, row);
    }
}

void TReport::PostCurrentRecord()
{
    // Only modified ordinary reports that are not lists are posted.
    if (!IsBasicKind() || IsListKind(Kind) || !Modified) return;
    if (!MainTable || !MainTable->Table()) return;
    // The key is checked before anything is written: a record without a sound key is never posted.
    if (!Task || lib::Trim(Task->CurrentUserid).empty()) throw Exception(texts::kImpossible);
    // The unit must fit its field before anything is written.
    CheckUseridFits(Task->CurrentUserid);
    xbase::Table& t = *MainTable->Table();
    bool found = LocateCurrentRecord();
    // When the load was deferred, it is done now so that a record it appends is found and updated,
    // not appended twice.
    if (!found && RecordPending) {
        // The deferred load may append the key's record itself: that record is then the one written.
        LoadCurrentRecord(0);
        found = LocateCurrentRecord();
    }
    if (found) {
        // Only an existing record has old values to log; a new one is logged by nothing.
        WriteChangeLog();
    } else {
        // Both starting the append and blanking its buffer must succeed, or the append is
        // cancelled and nothing is written.
        if (t.AppendStart(false) != xbase::code::kSuccess || t.Blank() != xbase::code::kSuccess) {
            t.GetEngine().TakeErrorCode();
            t.AppendCancel();
            throw Exception(texts::kAppendStartFailed);
        }
    }
    try {
        WriteKeyFields(*MainTable);
        for (TDataCell* cell : DataCells) cell->WriteValueToDataset(t, cell->Value);
    } catch (...) {
        // A failed write cancels a pending append, or re-reads the existing record so the partial
        // values are dropped.
        if (t.Appending())
            t.AppendCancel();
        else
            t.RefreshRecord();
        throw;
    }
    // A new record is committed with Append, an existing one with Flush.
    const int rc = t.Appending() ? t.Append() : t.Flush();
    if (rc != xbase::code::kSuccess) {
        t.GetEngine().TakeErrorCode();
        if (t.Appending()) t.AppendCancel();
        throw xbase::XbaseError(rc, texts::kAppendFailed + t.Path());
    }
    // Cleared only after a successful write, so a failure leaves the values pending.
    Modified = 0;
}

std::string TReport::GetHzTableFileName() const
{
    if (!Task) return "Hz_" + Name + ".Dbf";
    // The summary table sits next to the data table with an "Hz_" prefix.
    return fs::SafeJoin(Task->GetDatasetPath(), "Hz_" + Name + ".Dbf");
}

void TTask::OpenReportTables(std::vector<TReportItem>& reports)
{
    // Items without a report object are skipped; an error opening one table stops the loop.
    for (TReportItem& item : reports)
        if (item.Object) item.Object->OpenDataTable();
}

// ---------------------------------------------------------------------------------------------------
// Earlier periods

void TReport::RegisterPrevPeriodRef(const std::string& ref)
{
    // Parses a reference such as "@-1R2->C5": the prefix is "@-1" with count 1, and "R2->C5" is
    // left to resolve.
    const std::size_t at = ref.find("@-");
    if (at == std::string::npos) return;
    std::size_t end = at + 2;
    while (end < ref.size() && ref[end] >= '0' && ref[end] <= '9') ++end;
    const std::string prefix = ref.substr(at, end - at);
    const int count = lib::StrToIntDefault(prefix.substr(2), 0);
    std::string cellRef = lib::Trim(ref.substr(0, at) + ref.substr(end));
    if (const std::size_t arrow = cellRef.find("->"); arrow != std::string::npos) {
        const std::string reportName = lib::Trim(cellRef.substr(0, arrow));
        // An empty report name or this report's own name means this report; an unknown report ends
        // registration.
        TReport* other = reportName.empty() || enc::SameText(reportName, Name) || !Task
                             ? this
                             : Task->FindReport(reportName);
        cellRef = lib::Trim(cellRef.substr(arrow + 2));
        if (!other) return;
        if (other != this) {
            // A reference to another report is forwarded as prefix plus cell name, e.g. "@-1C5",
            // and registered there.
            other->RegisterPrevPeriodRef(prefix + cellRef);
            return;
        }
    }
    TDataCell* cell = FindDataCellByName(cellRef);
    // References to unknown cells or with a count of 0 (no digits after "@-") are dropped.
    if (!cell || count <= 0) return;
    auto list = std::find_if(PrevPeriodBuffers.begin(), PrevPeriodBuffers.end(),
                             [&](const auto& entry) { return entry.first == prefix; });
    if (list == PrevPeriodBuffers.end()) {
        // New prefixes are inserted in string order, so "@-10" sorts before "@-2".
        list = std::lower_bound(PrevPeriodBuffers.begin(), PrevPeriodBuffers.end(), prefix,
                                [](const auto& entry, const std::string& key) { return entry.first < key; });
        list = PrevPeriodBuffers.insert(list, {prefix, {}});
    }
    // Cell names are compared upper-cased, so "c5" and "C5" under one prefix are registered once.
    const std::string name = enc::AsciiUpper(cellRef);
    for (const auto& item : list->second)
        if (item.first == name) return;
    list->second.push_back({name, TCellBufItem{count, cell, {}}});
}

void TReport::FillPrevPeriodBuffers(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    if (!MainTable || !MainTable->Table() || !Task) return;
    xbase::Table& t = *MainTable->Table();
    // Position 0 stands for end of file; the main table is moved back to this position after the
    // buffers are filled, even on error.
    const std::int64_t remembered = t.Eof() ? 0 : t.RecNo();
    std::optional<TSwitchGuard> tables;
    // While the guard lives the sheet-mode switch is held at false.
    if (App::Exists()) tables.emplace(CalcSwitches().SheetModeFlag, false);
    try {
        for (auto& list : PrevPeriodBuffers) {
            if (list.second.empty()) continue;
            // Every item in a group shares the group's prefix and so its count; the first one's
            // count gives the earlier period, e.g. a count of 2 goes back two periods.
            const std::string earlier = lib::OffsetBbq(bbq, Task->BbqType, -list.second.front().second.Count);
            const bool found = SeekKey(earlier, userid, btype);
            for (auto& item : list.second)
                item.second.Value = found ? item.second.Cell->GetFieldText(t) : "NULL";
        }
    } catch (...) {
        DbfGoRecord(t, remembered);
        throw;
    }
    DbfGoRecord(t, remembered);
}

bool CodePassesDispOption(const TCode& group, const std::string& code, const TCodeDispOption& option)
{
    // Mode 2 keeps only leaf codes; any mode other than 1 or 2 keeps everything.
    if (option.Mode == 2) return group.IsLeafCode(code);
    if (option.Mode != 1) return true;
    // Mode 1 keeps everything when no level is set, the code is empty or the code group has fewer
    // levels than the option names.
    if (option.Level == 0 || code.empty() || group.GetLevelCount() < option.Level) return true;
    // Otherwise only codes above the set level pass, e.g. level 2 keeps level-1 codes and drops
    // level-2 ones.
    return group.GetCodeLevel(code) < option.Level;
}

bool TReport::FilterByCodeLevel()
{
    const int mode = CodeDispOption.Mode;
    // Returns true (row shown) whenever the filter cannot apply: other modes, no summary-code
    // cell, no task or dictionary, no current record, or an unknown code group.
    if ((mode != 1 && mode != 2) || !HzCodeCell || !HzCodeCell->DataCell || !Task || !Task->CodeDictionary)
        return true;
    if (!MainTable || !MainTable->Table() || MainTable->Table()->Eof()) return true;
    TCode* group = Task->CodeDictionary->GetCode(HzCodeCell->DataCell->CodeName, false);
    if (!group) return true;
    // The code is the trimmed value of the summary-code cell in the current record.
    return CodePassesDispOption(*group, lib::Trim(HzCodeCell->DataCell->GetFieldText(*MainTable->Table())),
                                CodeDispOption);
}

bool TReport::FilterByRowDisplayExp()
{
    // Only an expression whose compiled text starts with 'L' is evaluated; any other shows the
    // row.
    if (RowDisplayexp.Hz.empty() || RowDisplayexp.Hz[0] != 'L') return true;
    if (!MainTable || !MainTable->Table() || MainTable->Table()->Eof()) return true;
    std::optional<TSwitchGuard> tables;
    if (App::Exists()) tables.emplace(CalcSwitches().SheetModeFlag, false);
    // The row is shown only when the result is exactly "TRUE".
    return EvaluateExpression(RowDisplayexp.Hz) == "TRUE";
}

}  // namespace qs::api
