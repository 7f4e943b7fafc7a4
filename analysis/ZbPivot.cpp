/*
 * Builds an editable list of the current period's units for chosen indicators, keeps it apart from
 * the task, and writes edited columns back into the basic tables. The constructor builds the list
 * through the query-list factory, takes the report out of the task, fills a temporary table and
 * snapshots its contents. DataChanged compares the list against that snapshot. WriteBack finds
 * each unit by its code column, writes through TWriteBackLog and then takes a fresh snapshot. The
 * destructor drops the table and deletes its files.
 */
#include "analysis/ZbPivot.h"

#include <filesystem>

#include "analysis/FilterOption.h"
#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "analysis/QueryListFactory.h"
#include "analysis/SheetHelpers.h"
#include "analysis/Texts.h"
#include "analysis/WriteBack.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// Compares trimmed texts through enc::SameText, so surrounding spaces never matter.
bool SameZb(const std::string& a, const std::string& b) { return enc::SameText(lib::Trim(a), lib::Trim(b)); }

bool HasZb(const std::vector<TPivotZb>& zbs, const std::string& text)
{
    for (const TPivotZb& zb : zbs)
        if (SameZb(zb.Text, text)) return true;
    return false;
}

// The generated cells' font size for the time of a build.
class TFontSizeScope {
public:
    // The current size is saved before the new one is set. The destructor puts it back even when
    // the build raises.
    explicit TFontSizeScope(std::int32_t size) : m_kept(DefaultCellFont().Size)
    {
        DefaultCellFont().Size = size;
    }
    ~TFontSizeScope() { DefaultCellFont().Size = m_kept; }
    TFontSizeScope(const TFontSizeScope&) = delete;
    TFontSizeScope& operator=(const TFontSizeScope&) = delete;

private:
    std::int32_t m_kept;
};

void RemoveTableFiles(const std::string& file)
{
    if (file.empty()) return;
    const std::filesystem::path path(file);
    std::error_code ignored;
    // Removes every entry beside the file that shares its stem: for X.DBF, also X with any other
    // extension. Errors are ignored.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ignored))
        if (entry.path().stem() == path.stem()) std::filesystem::remove(entry.path(), ignored);
}

}  // namespace

// The keys go first. With {A} the result is {ID(), Name(), A}; with {Name(), A}, only ID() is
// prepended and Name() keeps its place.
std::vector<TPivotZb> WithPivotKeyZbs(std::vector<TPivotZb> zbs)
{
    std::vector<TPivotZb> keys;
    if (!HasZb(zbs, texts::kPivotCodeZb)) keys.push_back({texts::kPivotCodeZb, texts::kPivotCodeCaption});
    if (!HasZb(zbs, texts::kPivotNameZb)) keys.push_back({texts::kPivotNameZb, texts::kPivotNameCaption});
    zbs.insert(zbs.begin(), keys.begin(), keys.end());
    return zbs;
}

TZbPivot::TZbPivot(api::TTask& task, const std::vector<TPivotZb>& zbs, qs::ui::ICanvas& canvas) : m_task(task)
{
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb) throw Exception(texts::kQbeNoInformationReport);
    auto query = api::TanalyseObj::Make<TListQuery>(&task);
    for (const TPivotZb& zb : WithPivotKeyZbs(zbs)) {
        auto owned = std::make_unique<api::TZb>();
        owned->Expression = zb.Text;
        owned->Caption = zb.Caption;
        query->Zbs.emplace_back(zb.Text, owned.get());
        // The query holds raw pointers, and m_zbs owns the indicators for the tool's lifetime.
        m_zbs.push_back(std::move(owned));
    }
    query->ZbsChanged = true;
    query->NeedTotalRow = false;
    query->Caption.clear();
    // Without a filter option, the period is not restricted here.
    if (TFilterOption* filter = FilterOf(*query)) {
        filter->BBQOption.SelectKind = bsFixBBQ;
        filter->BBQOption.FixedBBQs = {task.CurrentBbq};
    }

    api::TReport* built = nullptr;
    {
        // Generated cells get size 9 only while the list is built.
        TFontSizeScope font(9);
        built = &CreateQueryListReport(task, nullptr, *query, canvas);
    }
    // The list lives with the tool, not with the task.
    for (auto it = task.AnalysisReports.begin(); it != task.AnalysisReports.end(); ++it) {
        // erase invalidates the iterator, so the loop stops right after it.
        if (it->Object.get() != built) continue;
        m_report = std::move(it->Object);
        task.AnalysisReports.erase(it);
        break;
    }
    if (task.ReportCatalogue) (void)task.ReportCatalogue->Remove(built->Name);
    if (!m_report) throw Exception(built->Name);
    api::TReport& report = *m_report;
    report.FreeHeadCells();
    report.Origin = {0, 0};
    report.Modified = 0;
    for (api::TDataCell* cell : report.DataCells)
        if (cell && lib::Trim(ZbExpressionOf(*cell)) == texts::kPivotCodeZb) {
            m_code = cell;
            break;
        }

    m_tableFile = lib::NewTempFileName(".DBF");
    report.OpenDataTableFile(m_tableFile, true);
    CalcListAnalysis(report);
    for (api::TDataCell* cell : report.DataCells) {
        if (!cell || !cell->MainCell) continue;
        const std::string zb = ZbExpressionOf(*cell);
        // Only the code and name columns get the self formula; each one joins ExpCalcSequence by
        // its main cell's name.
        if (!SameZb(zb, texts::kPivotCodeZb) && !SameZb(zb, texts::kPivotNameZb)) continue;
        SetCellCalcFormula(report, *cell, texts::kPivotSelfFormula);
        AddToCalcCellList(report.ExpCalcSequence, cell->MainCell->GetName());
    }
    report.IndexCells();  // the formula cells and the calculation order read again
    MarkUnchanged();
}

namespace {

// Every value of the list's records, in record order.
std::string ListContent(api::TReport& report)
{
    xbase::Table& table = OpenReportTable(report);
    api::TTablePosition keep(table);
    std::string content;
    ForEachShownRecord(table, [&] {
        for (api::TDataCell* cell : report.DataCells)
            if (cell) content += cell->GetFieldText(table) + '\x01';
        // Fields end with \x01 and records with \x02. Records (A, N) and (B, M) give
        // A\x01N\x01\x02B\x01M\x01\x02.
        content += '\x02';
    });
    return content;
}

}  // namespace

// Any changed value, or a record that is added or no longer shown, makes the contents differ.
bool TZbPivot::DataChanged() { return ListContent(*m_report) != m_snapshot; }

void TZbPivot::MarkUnchanged() { m_snapshot = ListContent(*m_report); }

TZbPivot::~TZbPivot()
{
    // The table is released before its files are deleted.
    if (m_report) m_report->MainTable.reset();
    RemoveTableFiles(m_tableFile);
}

std::string TZbPivot::CurrentUnitCode()
{
    if (!m_code || !m_report->MainTable || !m_report->MainTable->Table()) return {};
    xbase::Table& table = *m_report->MainTable->Table();
    // Before the first record or after the last one, there is no current unit.
    if (table.Eof() || table.Bof()) return {};
    return lib::Trim(m_code->GetFieldText(table));
}

api::TDataCell* TZbPivot::TargetOf(const api::TDataCell& column) const
{
    api::TReport* xxb = m_task.GetXxbReport();
    return xxb ? WriteBackTarget(*xxb, column) : nullptr;
}

int TZbPivot::WriteBack(lib::IProgress* progress)
{
    api::TReport* xxb = m_task.GetXxbReport();
    if (!xxb || !m_code) return 0;
    struct TColumn {
        api::TDataCell* Source;
        api::TDataCell* Target;
    };
    std::vector<TColumn> columns;
    // Columns without a target, such as code and name, are left out up front.
    for (api::TDataCell* cell : m_report->DataCells)
        if (cell)
            if (api::TDataCell* target = TargetOf(*cell)) columns.push_back({cell, target});

    xbase::Table& list = OpenReportTable(*m_report);
    xbase::Table& info = OpenReportTable(*xxb);
    if (progress) progress->SetRange(0, static_cast<int>(list.RecCount()), 1, 0);
    api::TTablePosition keepList(list);
    api::TTablePosition keepInfo(info, api::kMainIndexTag);
    const std::string bbq = m_task.CurrentBbq;
    TWriteBackLog log;
    ForEachShownRecord(list, [&] {
        const std::string userid = lib::Trim(m_code->GetFieldText(list));
        // A blank code, or a unit with no information-report record for this period and type "0",
        // is passed over.
        if (!userid.empty() && api::SeekRecordKey(info, bbq, userid, "0")) {
            for (const TColumn& column : columns) {
                api::TReport& owner = *column.Target->GetReport();
                xbase::Table& dest = OpenReportTable(owner);
                const std::string value = lib::Trim(column.Source->GetFieldText(list));
                if (&dest == &info) {
                    log.Write(info, *column.Target, value);
                    continue;
                }
                // Another report follows the information report's record: the unit's record, made when
                // missing.
                api::TTablePosition keep(dest, api::kMainIndexTag);
                if (!api::SeekRecordKey(dest, bbq, userid, "0")) {
                    // The new record carries the period, the unit code and type "0". If it cannot
                    // be appended or reached, this raises and the log rolls back.
                    const int recNo = api::AppendKeyRecord(&dest, bbq, userid, "0", "", "");
                    if (recNo < 0 || api::DbfGoRecord(dest, recNo) < 0) throw Exception(dest.Path());
                    log.Appended(dest);
                }
                log.Write(dest, *column.Target, value);
            }
        }
        // Steps for every shown record, even a skipped one. A stop the user asks for raises here,
        // and the log's destructor undoes every write.
        WriteBackStep(progress);
    });
    // Counts field writes: 3 units by 2 columns gives 6.
    const int written = static_cast<int>(log.Count());
    log.Commit();
    // The snapshot is taken after the commit, so later edits are compared with what was written.
    MarkUnchanged();
    return written;
}

}  // namespace qs::analysis
