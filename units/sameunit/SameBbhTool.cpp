/*
 * Builds a tool report from a query list of a same-unit dataset and deletes the units marked in it
 * from that dataset. Build copies the list, puts a logical mark column in front, gives the other
 * data cells the self formula and, when the tool's table is empty, copies the list's rows into it
 * with every mark set true. DeleteMarkedUnits gathers the codes of the marked rows, deletes their
 * records for every period from a copy of the dataset folder, commits that copy, and only then
 * removes the marked rows from the tool's table.
 */
#include "units/sameunit/SameBbhTool.h"

#include "units/sameunit/SameBbhCalc.h"
#include "units/sameunit/Texts.h"

#include "units/datasets/DatasetFolders.h"

#include "analysis/Indicators.h"
#include "analysis/RowColChange.h"
#include "analysis/SheetHelpers.h"
#include "analysis/TempzbTables.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <set>

namespace qs::units::sameunit {

namespace {

api::TDataCell* MarkCellOf(api::TReport& report) { return Seam<api::IUnitSeam>().FindDelTagCell(report); }

constexpr int kToolMarkWidth = 80;
// How a true logical value stands in a key built with ASCEND().
constexpr char kToolMarkedKey[] = "T";
// Fields copied under the same name from the list's table to the tool's, ahead of the cell fields.
constexpr const char* kToolStandardFields[] = {"BBQ", "USERID", "BTYPE", "SHTAG", "ISHJ", "OPTION"};

xbase::Table& ToolTableOf(api::TReport& report)
{
    // Opens the report's data table on first use.
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    return *report.MainTable->Table();
}

void ToolFlushOrRaise(xbase::Table& table)
{
    // A non-zero flush code is raised with the table's path, after the engine's pending error code
    // is taken.
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        throw xbase::XbaseError(rc, api::texts::kWriteRecordFailed + table.Path());
    }
}

void ToolStep(lib::IProgress* progress)
{
    // Each step also runs the progress cancel check.
    if (!progress) return;
    progress->StepIt(0);
    progress->CheckCancel();
}

// The data cell of the grid origin at (row, col); nullptr for a fixed cell or a place inside an area.
api::TDataCell* ToolOriginDataCell(const api::TReport& report, int row, int col)
{
    api::TCell* cell = report.GetCell(row, col);
    if (!cell || !cell->IsMaincell()) return nullptr;
    api::TMainCell* main = cell->MainCell();
    return main && main->IsDataCell() ? main->GetDataCell() : nullptr;
}

}  // namespace

bool CanRunSameBbhTool(api::TReport& report)
{
    // Only a query list of a task with a same-unit dataset that has a unit code cell.
    return report.Task && report.Task->IsSameBbhDataset() && report.Kind == api::rkQueryList &&
           analysis::FindUseridZbCell(report) != nullptr;
}

TsamebbhrpfFactory::TsamebbhrpfFactory(api::TReport& queryList) : m_list(queryList) {}

TsamebbhrpfFactory::~TsamebbhrpfFactory()
{
    // Releases the tool report's main table before the report itself is destroyed.
    if (m_report) m_report->MainTable.reset();
}

void TsamebbhrpfFactory::Build(lib::IProgress* progress)
{
    api::TTask& task = *m_list.Task;
    m_report = Seam<api::IFormulaSeam>().MakeReport(&task);
    // The copy keeps the list's layout; the name is made unique in the task from the tool's base
    // name.
    m_report->CopyFrom(m_list);
    m_report->Alias = texts::kToolReportCaption;
    m_report->IsSameUnitReport = 1;
    task.MakeUniqueReportName(texts::kToolReportBase, m_report->Name);
    AddMarkColumn();
    // Cells are indexed again after each change to them, before the next step reads them.
    m_report->IndexCells();
    SetSelfFormulas();
    m_report->IndexCells();
    // List rows are imported only into an empty table, so an existing tool table keeps its rows
    // and marks.
    if (api::IsTableEmpty(ToolTableOf(*m_report))) ImportListData(progress);
}

void TsamebbhrpfFactory::AddMarkColumn()
{
    api::TReport& report = *m_report;
    analysis::TRpfRowColChange change;
    change.Report = &report;
    // A column goes in at 0, so each list cell sits one column to the right in the tool, as
    // FieldMap expects.
    change.InsertCols(0, true, 1);
    const int first = report.FirstDataRow();
    for (int row = 0; row < report.RowCount; ++row) {
        api::TCell& cell = *report.GetCell(row, 0);
        if (!cell.IsMaincell()) continue;
        // The first data row gets the logical mark data cell with a new unique id; rows above it
        // get the column head, rows below are blank fixed cells.
        if (row == first) {
            analysis::SetCellTypeByExpType(cell, 'L');
            api::TDataCell& mark = *cell.MainCell()->GetDataCell();
            mark.DBFieldName = texts::kMarkField;
            mark.id = ++report.MaxCellUniqueId;
            analysis::ResetRpfCell(cell, "", true);
        } else {
            const std::string text = row < first ? texts::kMarkColumnHead : "";
            analysis::MakeFixedCell(cell, text);
            analysis::ResetRpfCell(cell, text, true);
        }
    }
    if (!report.ColWidths.empty()) report.ColWidths[0] = kToolMarkWidth;
}

void TsamebbhrpfFactory::SetSelfFormulas()
{
    api::TReport& report = *m_report;
    const api::TDataCell* mark = MarkCellOf(report);
    // The calculation order lists every data cell but the mark after a "||" prefix, each name
    // followed by a space.
    std::string order = "||";
    for (api::TDataCell* data : report.DataCells) {
        if (!data || data == mark || !data->MainCell) continue;
        analysis::SetCellCalcFormula(report, *data, texts::kSelfFormula);
        order += data->MainCell->GetName() + " ";
    }
    report.ExpCalcSequence = order;
}

std::vector<std::string> TsamebbhrpfFactory::FieldMap() const
{
    std::vector<std::string> map;
    // Each entry reads target=source, such as "BBQ=BBQ".
    for (const char* field : kToolStandardFields) map.push_back(std::string(field) + "=" + field);
    // Every tool cell beside a list cell keeps the list's value: the calculation formulas the tool gives
    // its cells only hold what was imported.
    for (api::TDataCell* source : m_list.DataCells) {
        if (!source || !source->MainCell || !source->MainCell->Cell) continue;
        const api::TCell& at = *source->MainCell->Cell;
        if (api::TDataCell* target = ToolOriginDataCell(*m_report, at.Row, at.Col + 1))
            map.push_back(target->GetDbFieldName() + "=" + source->GetDbFieldName());
    }
    return map;
}

void TsamebbhrpfFactory::ImportListData(lib::IProgress* progress)
{
    api::TReport::AssertAssigned(m_report.get(), "rpf");
    api::TDataCell* unitCell = analysis::FindUseridZbCell(*m_report);
    api::TReport::AssertAssigned(unitCell, "useridcell");
    api::TDataCell* mark = MarkCellOf(*m_report);
    api::TReport::AssertAssigned(mark, "tagcell");

    struct TPair {
        xbase::Field* Target;
        const xbase::Field* Source;
    };
    xbase::Table& target = ToolTableOf(*m_report);
    xbase::Table& source = ToolTableOf(m_list);
    std::vector<TPair> pairs;
    for (const std::string& line : FieldMap()) {
        const auto eq = line.find('=');
        xbase::Field* to = target.FieldByName(line.substr(0, eq));
        const xbase::Field* from = source.FieldByName(line.substr(eq + 1));
        // A pair whose field is missing on either side is left out without notice.
        if (to && from) pairs.push_back({to, from});
    }
    // The tool table is emptied first, so an import replaces rather than adds.
    api::DeleteAllRecords(target);
    if (progress) {
        progress->SetHint(texts::kImportingList);
        progress->SetRange(0, 100, 1, 0);
    }
    const std::string markName = mark->GetDbFieldName();
    // Walks every list record; option-marked records and those RecIsHj reports are skipped.
    for (int rc = source.Top(); rc == xbase::code::kSuccess && !source.Eof(); rc = source.Skip(1)) {
        ToolStep(progress);
        if (api::RecIsOptionMarked(source) || api::RecIsHj(source)) continue;
        // A failed append start or blank cancels the append before raising.
        if (target.AppendStart(false) != xbase::code::kSuccess || target.Blank() != xbase::code::kSuccess) {
            target.GetEngine().TakeErrorCode();
            target.AppendCancel();
            throw Exception(api::texts::kAppendStartFailed);
        }
        try {
            for (const TPair& pair : pairs) api::DbfCopyField(pair.Target, pair.Source);
            // Every imported row starts marked.
            api::RecSetField(target, markName, "T");
        } catch (...) {
            target.AppendCancel();
            throw;
        }
        if (int code = target.Append()) {
            target.GetEngine().TakeErrorCode();
            target.AppendCancel();
            throw xbase::XbaseError(code, api::texts::kWriteRecordFailed + target.Path());
        }
        // Flushed after each record.
        ToolFlushOrRaise(target);
    }
}

void TsamebbhrpfFactory::RebuildTable(lib::IProgress* progress)
{
    api::TReport& report = *m_report;
    if (report.MainTable) report.MainTable->Close();
    // The data table's file is opened again with the true flag before the list is imported again.
    report.OpenDataTableFile(report.GetDataTableFileName(), true);
    ImportListData(progress);
}

TSameBbhDeleteCounts TsamebbhrpfFactory::DeleteMarkedUnits(lib::IProgress* progress)
{
    api::TReport& report = *m_report;
    api::TTask& task = *report.Task;
    api::TDataCell* unitCell = analysis::FindUseridZbCell(report);
    api::TDataCell* mark = MarkCellOf(report);
    api::TReport::AssertAssigned(unitCell, "useridcell");
    api::TReport::AssertAssigned(mark, "tagcell");
    xbase::Table& tool = ToolTableOf(report);
    // The main index orders by key, and the key below picks the marked detail rows under the
    // current key.
    report.MainTable->SetTag(api::kMainIndexTag);
    // Detail rows come first in the key (ISHJ "0"), then the marked ones (the mark's key part).
    const std::string key = report.GetCurrentKey() + "0" + kToolMarkedKey;

    TSameBbhDeleteCounts counts;
    lib::TIntList rows;
    api::CollectKeyRecNos(tool, key, rows);
    counts.Rows = rows.Count();
    std::vector<std::string> codes;
    std::set<std::string> seen;
    for (int i = 0; i < rows.Count(); ++i) {
        // A record that cannot be reached is passed over.
        if (api::DbfGoRecord(tool, rows.Get(i)) <= 0) continue;
        if (api::RecIsOptionMarked(tool) || api::RecIsHj(tool)) continue;
        // A unit listed in several rows is deleted once; the later rows would find nothing.
        const std::string code = lib::Trim(unitCell->GetFieldText(tool));
        if (!code.empty() && seen.insert(code).second) codes.push_back(code);
    }
    // No marked rows: nothing is touched.
    if (counts.Rows == 0) return counts;

    // When every marked row has a blank code the dataset is left alone, but the marked rows still
    // leave the tool table below.
    if (!codes.empty()) {
        api::TReport* xxb = task.GetXxbReport();
        const std::string dataset = task.GetCurrentDataset();
        const std::string dataDir = task.GetDataPath();
        if (!xxb || !datasets::DatasetExists(task, dataset))
            throw Exception(texts::kNoSameUnitDatasetBefore + dataset);
        // The folder is recovered, then copied whole into the replacement folder, which the
        // deletes change; the dataset in place is untouched until Commit.
        datasets::RecoverDatasetFolder(dataDir, dataset);
        const std::string folder = datasets::DatasetFolder(task, dataset);
        datasets::TDatasetReplacement replacement(dataDir, dataset);
        datasets::CopyDatasetFilesExcept(folder, replacement.Folder(), {});
        std::unique_ptr<api::TRpDataset> staged = OpenInfoTableIn(*xxb, replacement.Folder());
        if (!staged) throw Exception(texts::kNoSameUnitDatasetBefore + dataset);
        staged->SetTag(api::kMainIndexTag);
        if (progress) {
            progress->SetHint(texts::kDeletingUnits);
            // The range is codes times periods, at least one period, capped at 2^30 to fit an int:
            // 3 codes over 4 periods give 12 steps.
            progress->SetRange(0,
                               static_cast<int>(std::min<std::size_t>(
                                   codes.size() * std::max<std::size_t>(task.BbqList.size(), 1), 1 << 30)),
                               1, 0);
        }
        for (const std::string& code : codes)
            for (const std::string& period : task.BbqList) {
                ToolStep(progress);
                // Each code's base-unit record (kind "0") is deleted in every period of the task.
                api::DeleteByKey(*staged->Table(), api::MakeRecordKey(period, code, "0"), true);
            }
        // The staged table is closed, and closed closes the dataset's tables before Commit puts
        // the copy in place.
        staged->Close();
        datasets::TClosedDatasetTables closed(task, folder, {});
        replacement.Commit();
        // Counts distinct codes, not rows.
        counts.Units = static_cast<int>(codes.size());
    }
    // The dataset holds the change; the marked rows leave the tool's table after it (a second run over
    // rows left by a failure here deletes nothing more).
    api::DeleteByKey(tool, key, true);
    return counts;
}

}  // namespace qs::units::sameunit
