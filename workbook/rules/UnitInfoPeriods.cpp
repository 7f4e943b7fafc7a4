/*
 * Copies the information report's attribute cells into other report periods for selected units,
 * writing directly into each report's table. UpdateCellsToPeriods builds a
 * TUpdateDbCellValuFactory and calls Collect to snapshot the current values grouped by report. It
 * asks for an apply mode when two or more units are given, then calls ApplyToUnit for each unit
 * record. WritePeriod seeks every report's record for a period, writes the cells and flushes, and
 * a scope guard restores all table positions afterwards, even when a write throws.
 */
#include "workbook/rules/UnitInfoPeriods.h"

#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "workbook/rules/PropTexts.h"

#include <algorithm>

namespace qs::workbook {

namespace {

xbase::Table* TableOf(const api::TReport* report)
{
    return report && report->MainTable ? report->MainTable->Table() : nullptr;
}

// The record a report keeps for the period and unit; the information report's own table is already there.
bool SeekReportRecord(api::TReport& report, const api::TReport* xxb, const std::string& bbq,
                      const std::string& userid, const std::string& btype)
{
    // Both callers have already positioned the information table on the unit, so seeking it again
    // is skipped.
    if (&report == xxb) return true;
    xbase::Table* table = TableOf(&report);
    // A report without a table counts as not found and is skipped.
    return table && api::SeekRecordKey(*table, bbq, userid, btype);
}

}  // namespace

TUpdateDbCellValuFactory::TUpdateDbCellValuFactory(api::TTask& task, std::vector<std::string> periods,
                                                   std::vector<api::TDataCell*> cells)
    : m_task(task), m_periods(std::move(periods)), m_cells(std::move(cells))
{
}

void TUpdateDbCellValuFactory::Collect()
{
    // Cleared so that a second Collect does not duplicate the groups.
    m_collection.clear();
    for (api::TDataCell* cell : m_cells) {
        api::TReport* report = cell->GetReport();
        // Groups keep the order in which their reports first appear among the cells.
        auto it = std::find_if(m_collection.begin(), m_collection.end(),
                               [&](const TRpfCellCollection& c) { return c.Report == report; });
        if (it == m_collection.end()) {
            const xbase::Table* table = TableOf(report);
            // RecNo is 0 when there is no table, and RestorePositions skips such groups.
            m_collection.push_back({report, table ? table->RecNo() : 0, {}});
            it = m_collection.end() - 1;
        }
        // The value is snapshotted now, before any record moves, and FixedValues mode writes it as
        // it is.
        it->Items.push_back({cell, cell->GetValue()});
    }
}

void TUpdateDbCellValuFactory::ReadOwnValues(const std::string& userid, const std::string& btype)
{
    const api::TReport* xxb = m_task.GetXxbReport();
    for (TRpfCellCollection& c : m_collection) {
        if (!SeekReportRecord(*c.Report, xxb, m_task.CurrentBbq, userid, btype)) continue;
        // Replaces the snapshot with the text in this unit's current-period record. A group whose
        // record is not found keeps its earlier values.
        for (TCellItem& item : c.Items) item.Value = item.Cell->GetValueText();
    }
}

void TUpdateDbCellValuFactory::WritePeriod(const std::string& bbq, const std::string& userid,
                                           const std::string& btype)
{
    api::TReport* xxb = m_task.GetXxbReport();
    xbase::Table* xxbTable = TableOf(xxb);
    // When the unit has no record in this period, nothing is written for it.
    if (!xxbTable || !api::SeekRecordKey(*xxbTable, bbq, userid, btype)) return;
    for (TRpfCellCollection& c : m_collection) {
        if (!SeekReportRecord(*c.Report, xxb, bbq, userid, btype)) continue;
        xbase::Table& table = *TableOf(c.Report);
        // Each cell writes into its report's current record, which the seek just set.
        for (const TCellItem& item : c.Items) item.Cell->WriteValueToTable(item.Value);
        // A failed flush clears the engine's pending error code and throws XbaseError with the
        // table path. The exception leaves the remaining groups and periods unwritten.
        if (const int rc = table.Flush(); rc != xbase::code::kSuccess) {
            table.GetEngine().TakeErrorCode();
            throw xbase::XbaseError(rc, table.Path());
        }
    }
    // Runs only after every report of this period has been flushed.
    m_task.SyncTaxDatasets();
}

bool TUpdateDbCellValuFactory::ApplyToUnit(std::int64_t recNo, TApplyMode mode)
{
    api::TReport* xxb = m_task.GetXxbReport();
    xbase::Table* xxbTable = TableOf(xxb);
    // A negative result from DbfGoRecord means the unit's record cannot be reached.
    if (!xxbTable || api::DbfGoRecord(*xxbTable, recNo) < 0) return false;
    const std::string userid = lib::Trim(api::DbfGetFieldText(*xxbTable, "USERID"));
    const std::string btype = lib::Trim(api::DbfGetFieldText(*xxbTable, "BTYPE"));
    if (mode == TApplyMode::OwnValues) ReadOwnValues(userid, btype);
    for (const std::string& bbq : m_periods) {
        // The current period already holds each unit's own values, so OwnValues skips it.
        // FixedValues writes every period, including the current one.
        if (mode == TApplyMode::OwnValues && bbq == m_task.CurrentBbq) continue;
        WritePeriod(bbq, userid, btype);
    }
    return true;
}

void TUpdateDbCellValuFactory::RestorePositions()
{
    for (const TRpfCellCollection& c : m_collection)
        if (xbase::Table* table = TableOf(c.Report); table && c.RecNo > 0) api::DbfGoRecord(*table, c.RecNo);
}

std::vector<api::TDataCell*> UnitInfoCells(api::TTask& task, const api::TReport* currentReport)
{
    std::vector<api::TDataCell*> cells;
    // An analysis-kind current sheet yields no cells, so ApplyUnitInfoToPeriods then does nothing.
    if (currentReport && currentReport->IsAnalysisKind()) return cells;
    const api::TReport* xxb = task.GetXxbReport();
    if (!xxb) return cells;
    for (api::TDataCell* cell : xxb->DataCells) {
        // Only these five data types are copied. Cells of any other type are left out.
        const int type = cell->DataType;
        if (type == api::dtC || type == api::dtD || type == api::dtI || type == api::dtL || type == api::dtN)
            cells.push_back(cell);
    }
    return cells;
}

std::string ApplyChoiceText(api::TTask& task)
{
    const std::string crlf = "\r\n";
    // Joins the current period's caption and the user-name cell text into the message, with CRLF
    // pairs between paragraphs.
    return std::string("请选择应用的方法") + crlf + crlf + "选择\"每期相同\",则修改后每户每期数据都和" +
           task.BbqToCaption(task.CurrentBbq) + "相同。" + crlf + crlf +
           "选择\"取固定值\",则修改后每户每期数据都和" + task.GetUserNameCellText() + "相同。" + crlf + crlf +
           "选择\"立即终止\",则退出。";
}

std::optional<TApplyMode> AskApplyMode(api::TTask& task)
{
    ui::ChoiceRequest request{
        kApplyChoiceCaption, ApplyChoiceText(task), {}, {kApplySamePerPeriod, kApplyFixedValues, kApplyStop}};
    const int answer = ui::Port().ShowChoice(request);
    // Bit 1 is tested before bit 2, so an answer with both bits set gives OwnValues. An answer
    // with neither bit stops the operation.
    if (answer & 1) return TApplyMode::OwnValues;
    if (answer & 2) return TApplyMode::FixedValues;
    return std::nullopt;
}

bool UpdateCellsToPeriods(api::TTask& task, const std::vector<api::TDataCell*>& cells,
                          const std::vector<std::string>& periods, const std::vector<int>& unitRecNos)
{
    // Sheet mode stays off until this guard leaves scope, whichever return is taken.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    xbase::Table* xxbTable = TableOf(task.GetXxbReport());
    // Without an information table there is nothing to do, and this counts as success.
    if (!xxbTable) return true;
    const std::int64_t saved = xxbTable->RecNo();
    TUpdateDbCellValuFactory factory(task, periods, cells);
    factory.Collect();
    TApplyMode mode = TApplyMode::FixedValues;
    // With one unit or none, no question is asked and FixedValues is used.
    if (unitRecNos.size() >= 2) {
        const std::optional<TApplyMode> chosen = AskApplyMode(task);
        if (!chosen) return false;
        mode = *chosen;
    }
    // Also when a write fails: the sheets' tables go back where they were.
    struct Restore {
        TUpdateDbCellValuFactory& factory;
        xbase::Table& table;
        std::int64_t recNo;
        // The report tables are moved back first, then the information table returns to the record
        // saved before the loop.
        ~Restore()
        {
            factory.RestorePositions();
            api::DbfGoRecord(table, recNo);
        }
    } restore{factory, *xxbTable, saved};
    // A false result from ApplyToUnit for an unreachable record is ignored, and that unit is
    // skipped.
    for (int recNo : unitRecNos) factory.ApplyToUnit(recNo, mode);
    return true;
}

bool ApplyUnitInfoToPeriods(api::TTask& task, const api::TReport* currentReport,
                            const std::vector<int>& unitRecNos)
{
    const std::vector<api::TDataCell*> cells = UnitInfoCells(task, currentReport);
    // With no cells, this succeeds without asking the user or writing anything.
    if (cells.empty()) return true;
    return UpdateCellsToPeriods(task, cells, task.BbqList, unitRecNos);
}

}  // namespace qs::workbook
