/*
 * Finds the basic cell that an analysis column writes into, opens report tables when needed, and
 * keeps an undo log for write-backs. A caller resolves targets with WriteBackTarget, writes each
 * field through TWriteBackLog::Write, reports records it appended, and calls Commit only once
 * everything has succeeded. An exception raised before Commit unwinds into the destructor's
 * Rollback, which restores the old field texts and deletes the appended records.
 */
#include "analysis/WriteBack.h"

#include <algorithm>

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

namespace qs::analysis {

std::string ZbExpressionOf(const api::TDataCell& cell)
{
    const auto* zb = dynamic_cast<const api::TZb*>(cell.Indicator.get());
    return zb ? zb->Expression : std::string();
}

api::TDataCell* WriteBackTarget(api::TReport& xxb, const api::TDataCell& column)
{
    const std::string name = lib::Trim(ZbExpressionOf(column));
    const std::string upper = enc::AsciiUpper(name);
    // Compared upper-cased and trimmed: empty indicators and the unit-code, user-id and unit-name
    // indicators have no target.
    if (name.empty() || upper == "ID()" || upper == "USERID()" || upper == "NAME()") return nullptr;
    api::TCell* found = xxb.FindCell(name);
    // A name that finds nothing, or that finds a fixed cell, yields nullptr.
    if (!found || !found->IsMaincell() || !found->MainCell() || found->MainCell()->IsFixCell())
        return nullptr;
    api::TDataCell* target = found->MainCell()->GetDataCell();
    api::TReport* owner = target ? target->GetReport() : nullptr;
    // Only a cell owned by a basic-kind report is returned.
    return owner && owner->IsBasicKind() ? target : nullptr;
}

xbase::Table& OpenReportTable(api::TReport& report)
{
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    // The table is opened once; if there is still no table, this raises with the file name.
    if (!report.MainTable || !report.MainTable->Table()) throw Exception(report.GetDataTableFileName());
    return *report.MainTable->Table();
}

TWriteBackLog::~TWriteBackLog() { Rollback(); }

void TWriteBackLog::Write(xbase::Table& table, api::TDataCell& cell, const std::string& value)
{
    const std::string field = cell.GetDbFieldName();
    // The old text is read from the current record before the write, so that Rollback can restore
    // it.
    m_fields.push_back({&table, table.RecNo(), field, api::RecGetField(table, field)});
    cell.WriteValueToDataset(table, value);
    // A failed flush raises, and the field is already logged, so a rollback covers it.
    if (table.Flush() != 0) throw Exception(table.Path());
}

void TWriteBackLog::Appended(xbase::Table& table) { m_appended.push_back({&table, table.RecNo()}); }

void TWriteBackLog::Commit()
{
    m_fields.clear();
    m_appended.clear();
}

void TWriteBackLog::Rollback() noexcept
{
    // Newest first, so that a field written twice ends with the value it had before the first write.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it) {
        try {
            // A record that cannot be reached is skipped, and the rest are still restored.
            if (api::DbfGoRecord(*it->Table, it->RecNo) < 0) continue;
            api::RecSetField(*it->Table, it->Name, it->Old);
            (void)it->Table->Flush();
        } catch (const std::exception&) {
            // the others are still put back
        }
    }
    for (const TRecord& record : m_appended) {
        try {
            if (api::DbfGoRecord(*record.Table, record.RecNo) < 0) continue;
            // Appended records are marked deleted only after every field write has been undone.
            if (record.Table->Delete() == 0) (void)record.Table->Flush();
        } catch (const std::exception&) {
        }
    }
    // Empties both lists, so the destructor's later call does nothing a second time.
    Commit();
}

bool IsShownRecord(xbase::Table& table)
{
    if (table.Deleted()) return false;
    if (table.FieldByName("ISHJ") && lib::Trim(api::RecGetField(table, "ISHJ")) == "1") return false;
    if (table.FieldByName("OPTION") && lib::Trim(api::RecGetField(table, "OPTION")) == "1") return false;
    return true;
}

void WriteBackStep(lib::IProgress* progress)
{
    if (!progress) return;
    progress->StepIt(0);
    progress->CheckCancel();
}

}  // namespace qs::analysis
