// The derived records of a variable-length report that its grid keeps in step: the totals record of the
// key (ISHJ "1") behind the total row of the sheet, and the parent-code subtotal records (OPTION "1") of a
// report that summarises its key column along the code hierarchy.
#include "workbook/rules/GridRules.h"

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::workbook {

namespace {

// True when the trimmed text parses as a float. ClearColumnTotal uses this to blank only numeric
// total texts and leave captions alone.
bool IsPlainNumber(const std::string& text)
{
    long double value = 0;
    return lib::TryStrToFloat(lib::Trim(text), value);
}

// Keeps the list ascending and free of duplicates: adding 4 to {2,5} gives {2,4,5}, while adding 5
// again leaves it unchanged.
void SortedAdd(std::vector<int>& list, int value)
{
    const auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value) list.insert(it, value);
}

// Returns false and leaves the list as it is when the value is absent.
bool SortedRemove(std::vector<int>& list, int value)
{
    const auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value) return false;
    list.erase(it);
    return true;
}

// The binary search needs the list to be sorted, which only holds if SortedAdd and SortedRemove
// are its sole writers.
bool SortedHas(const std::vector<int>& list, int value)
{
    return std::binary_search(list.begin(), list.end(), value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Totals

api::TMainCell* TPlanarGridRules::GetTotalCell(int col) const
{
    // The total cell sits in the row just below the template row, in the same sheet column;
    // AreaMain resolves a merged area to its main cell. Returns nullptr without a column cell or a
    // first data row.
    api::TMainCell* main = ColumnCell(col);
    const int row = m_report.FirstDataRow();
    if (!main || !main->GetCell() || row < 0) return nullptr;
    api::TCell* below = m_report.GetCell(row + 1, main->GetCell()->Col);
    return below ? below->AreaMain() : nullptr;
}

bool TPlanarGridRules::ColumnHasTotal(int col) const
{
    api::TDataCell* data = ColumnData(col);
    // A column has a total only when it is numeric, the report has rows after the data row, and
    // its total cell exists and is not marked "-". It must also sum automatically or carry a
    // formula, as text or compiled.
    if (!data || !data->IsNumeric() || !m_report.HasRowsAfterDataRow()) return false;
    api::TMainCell* total = GetTotalCell(col);
    if (!total || lib::Trim(total->Text) == "-") return false;
    return data->IsAutoSum() || !data->FormulaExp.Zz.empty() || data->HasCompiledFormula();
}

void TPlanarGridRules::ZeroTotals() { Totals.assign(m_columns.size(), 0.0); }

void TPlanarGridRules::AddToTotal(int col, double delta)
{
    // A zero delta or a column outside Totals changes nothing. The sheet text is refreshed only
    // for auto-sum columns; other columns only accumulate in Totals.
    if (delta == 0 || col < 0 || col >= static_cast<int>(Totals.size())) return;
    Totals[static_cast<std::size_t>(col)] += delta;
    api::TDataCell* data = ColumnData(col);
    if (data && data->IsAutoSum() && ColumnHasTotal(col))
        ShowColumnTotal(col, Totals[static_cast<std::size_t>(col)]);
}

void TPlanarGridRules::AddChangeToTotal(int col, const std::string& oldText, const std::string& newText)
{
    // GridNumber drops separators, so a change from "1,200" to "1,500" adds 300 to the column
    // total.
    if (ColumnHasTotal(col)) AddToTotal(col, GridNumber(newText) - GridNumber(oldText));
}

void TPlanarGridRules::ShowColumnTotal(int col, double value)
{
    api::TDataCell* data = ColumnData(col);
    api::TMainCell* total = GetTotalCell(col);
    if (!data || !total) return;
    // Returns early when the formatted text is unchanged, so TotalsChanged stays false and no
    // repaint is asked for.
    const std::string text = data->FormatValue(lib::FloatToStrGeneral(value));
    if (total->Text == text) return;
    total->Text = text;
    TotalsChanged = true;
    if (OnTotalCellChanged) OnTotalCellChanged(*total);
}

void TPlanarGridRules::ClearColumnTotal(int col)
{
    api::TDataCell* data = ColumnData(col);
    api::TMainCell* total = GetTotalCell(col);
    // Only non-auto-sum numeric columns are cleared, and only when their total cell holds a plain
    // number. Empty or captioned total cells are left alone.
    if (!data || !total || !data->IsNumeric() || data->IsAutoSum()) return;
    if (lib::Trim(total->Text).empty() || !IsPlainNumber(total->Text)) return;
    total->Text.clear();
    TotalsChanged = true;
    if (OnTotalCellChanged) OnTotalCellChanged(*total);
}

void TPlanarGridRules::ShowTotals()
{
    // The resize pads Totals with zeros when columns were added since the last ZeroTotals, which
    // keeps the index below in range.
    Totals.resize(m_columns.size(), 0.0);
    for (int col = 0; col < ColCount(); ++col)
        if (ColumnHasTotal(col))
            ShowColumnTotal(col, Totals[static_cast<std::size_t>(col)]);
        else
            ClearColumnTotal(col);
}

void TPlanarGridRules::LoadTotalsFromRecord()
{
    ZeroTotals();
    if (!m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    api::TTablePosition keep(t, api::kMainIndexTag);
    // The totals record is the one at the key followed by "1" in the main index. Without it,
    // Totals stay all zero.
    if (!m_table->Seek(m_key + "1")) return;
    for (int col = 0; col < ColCount(); ++col)
        if (api::TDataCell* data = ColumnData(col); data && data->IsNumeric())
            Totals[static_cast<std::size_t>(col)] = GridNumber(TableText(data->GetDbFieldName()));
}

void TPlanarGridRules::WriteTotalsRecord()
{
    // Does nothing unless some total changed. The seek on the main index and the lock or append
    // happen inside the block, so that guard's scope ends before the post.
    if (!TotalsChanged || !m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    {
        api::TTablePosition tag(t, api::kMainIndexTag);
        tag.KeepRecord();
        if (m_table->Seek(m_key + "1"))
            m_table->RecordLock();
        else
            m_table->AppendStart();
    }
    PostEdited([&] {
        for (int col = 0; col < ColCount(); ++col)
            if (api::TDataCell* data = ColumnData(col); data && data->IsNumeric())
                m_table->SetFieldText(data->GetDbFieldName(),
                                      lib::FloatToStrGeneral(Totals[static_cast<std::size_t>(col)]));
        // The key fields and ISHJ "1" let a later Seek(m_key + "1") find this record, and make
        // RecountTotals skip it when summing.
        m_report.WriteKeyFields(*m_table);
        api::RecSetIshj(t, "1");
    });
    TotalsChanged = false;
}

void TPlanarGridRules::RecountTotals(bool recalc, bool show)
{
    // In sheet mode, the task's XXB report first locates its current record. The walk skips
    // deleted records, subtotal records (OPTION starting with '1' or 'A'), the totals record and,
    // when HzCodeCell is set, codes on the special list. With recalc, each record's formulas run
    // before it is summed.
    ZeroTotals();
    if (!m_table || !m_table->Table()) return;
    if (api::CalcSwitches().SheetModeFlag && m_report.Task)
        if (api::TReport* xxb = m_report.Task->GetXxbReport()) xxb->LocateCurrentRecord();
    xbase::Table& t = *m_table->Table();
    const std::vector<int> records = RangeRecords(true);
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    WithTableMode(m_table, [&] {
        for (int recNo : records) {
            if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) continue;
            const std::string option = lib::Trim(api::RecGetOption(t));
            if (option.starts_with('1') || option.starts_with('A') || lib::Trim(TableText("ISHJ")) == "1")
                continue;
            if (recalc) {
                formulas.CalcFormulaCells(m_report, true);
                formulas.CalcSequenceCells(m_report, false, true);
            }
            const std::string code = CurrentCode();
            if (m_report.HzCodeCell &&
                std::find(m_report.Specialcodelist.begin(), m_report.Specialcodelist.end(), code) !=
                    m_report.Specialcodelist.end())
                continue;
            for (int col = 0; col < ColCount(); ++col)
                if (ColumnHasTotal(col))
                    Totals[static_cast<std::size_t>(col)] +=
                        GridNumber(TableText(ColumnData(col)->GetDbFieldName()));
        }
        // Forced true so the totals record is written even when the sums match what it already
        // held.
        TotalsChanged = true;
        WriteTotalsRecord();
        formulas.RecalcReportCells(m_report, false, false);
    });
    // Reading the stored record back makes Totals equal to the text that FloatToStrGeneral wrote,
    // not to the unformatted sums.
    LoadTotalsFromRecord();
    TotalsChanged = false;
    if (show) ShowTotals();
}

// The resize keeps existing entries, so add accumulates into them. For example, with values {5}
// and a field of 3, negate and add give {2}.
void TPlanarGridRules::ReadRecordNumbers(bool negate, bool add, std::vector<double>& values) const
{
    values.resize(m_columns.size(), 0.0);
    for (int col = 0; col < ColCount(); ++col) {
        api::TDataCell* data = ColumnData(col);
        double v = data && data->IsNumeric() ? GridNumber(TableText(data->GetDbFieldName())) : 0.0;
        if (negate) v = -v;
        double& slot = values[static_cast<std::size_t>(col)];
        slot = add ? slot + v : v;
    }
}

// The same as ReadRecordNumbers, but taken from the grid row's texts instead of the table's
// current record.
void TPlanarGridRules::RowNumbers(const TRowTexts& row, bool negate, bool add, std::vector<double>& values) const
{
    values.resize(m_columns.size(), 0.0);
    for (int col = 0; col < ColCount(); ++col) {
        api::TDataCell* data = ColumnData(col);
        double v = data && data->IsNumeric() ? GridNumber(RowColumnText(row, col)) : 0.0;
        if (negate) v = -v;
        double& slot = values[static_cast<std::size_t>(col)];
        slot = add ? slot + v : v;
    }
}

void TPlanarGridRules::AddValuesToTotals(const std::vector<double>& values)
{
    // Stops at whichever is shorter, the columns or the values.
    for (int col = 0; col < ColCount() && col < static_cast<int>(values.size()); ++col)
        AddToTotal(col, values[static_cast<std::size_t>(col)]);
}

void TPlanarGridRules::AddNumbersToRecord(const std::vector<double>& values, bool add)
{
    xbase::Table& t = *m_table->Table();
    for (int col = 0; col < ColCount() && col < static_cast<int>(values.size()); ++col) {
        api::TDataCell* data = ColumnData(col);
        if (!data || !data->IsAutoSum()) continue;
        const std::string field = data->GetDbFieldName();
        const xbase::Field* f = t.FieldByName(field);
        if (!f || (f->Type() != 'N' && f->Type() != 'F' && f->Type() != 'I' && f->Type() != 'B')) continue;
        const double base = add ? GridNumber(TableText(field)) : 0.0;
        m_table->SetFieldText(field, lib::FloatToStrGeneral(base + values[static_cast<std::size_t>(col)]));
    }
}

// ---------------------------------------------------------------------------------------------------
// Parent-code subtotal records

bool TPlanarGridRules::SeekParentRow(const std::string& code)
{
    // Ordinary records can share a code's seek key with its subtotal. SeekNext goes on until a
    // record whose OPTION starts with '1' is found.
    const std::string key = CodeSeekKey(code);
    bool found = m_table->Seek(key);
    while (found && !lib::Trim(api::RecGetOption(*m_table->Table())).starts_with('1'))
        found = m_table->SeekNext(key);
    return found;
}

void TPlanarGridRules::AddToParentCodes(const std::string& code, const std::vector<double>& values,
                                        std::vector<int>* visited, std::vector<int>* toDelete)
{
    // Moves values up the code chain. A leaf code C with parent P and grandparent G updates P and
    // then G; a code with children updates C, P and G. Each target's subtotal record is locked, or
    // appended with its key set, then posted as OPTION "1". The record is then kept and
    // recalculated, or deleted.
    api::TDataCell* key = KeyCellData();
    api::TCode* group = KeyCodeGroup();
    if (!SummarisesByCode() || !group || !m_table || !m_table->Table() || code.empty()) return;
    if (std::find(m_report.Specialcodelist.begin(), m_report.Specialcodelist.end(), code) !=
        m_report.Specialcodelist.end())
        return;
    xbase::Table& t = *m_table->Table();
    const std::string keyField = key->GetDbFieldName();
    api::TTablePosition keep(t, api::kMainIndexTag);
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    // A leaf code sums into its parent; a code with children typed into a row has a subtotal of its own.
    std::string target = group->IsLeafCode(code) ? group->GetParentCode(code) : code;
    while (!target.empty()) {
        const bool found = SeekParentRow(target);
        // With visited, the first touch of an existing subtotal during a rebuild overwrites its
        // stale numbers; later children add to them. A new record also starts from the values.
        bool assign = !found;
        if (found) {
            const int recNo = static_cast<int>(t.RecNo());
            if (visited && !SortedHas(*visited, recNo)) {
                assign = true;
                SortedAdd(*visited, recNo);
            }
            // A subtotal reached here is still in use, so it leaves the rebuild's deletion list.
            if (toDelete) SortedRemove(*toDelete, recNo);
            m_table->RecordLock();
        } else {
            m_table->AppendStart();
            m_table->SetFieldText(keyField, target);
        }
        const int recNo = PostEdited([&] {
            AddNumbersToRecord(values, !assign);
            InitNewRecord();
            api::RecSetField(t, "OPTION", "1");
        });
        // A new subtotal is marked visited so that later children add to it instead of overwriting
        // it.
        if (visited && !found) SortedAdd(*visited, recNo);
        // The subtotal stays while some other record of the key has its code or one below it.
        bool keepRow = false;
        // The subtotal survives only while another record of the range has the target code or a
        // descendant of it. For example, moving the last child elsewhere deletes it.
        for (int other : RangeRecords(true)) {
            if (other == recNo || api::DbfGoRecord(t, other) <= 0) continue;
            const std::string otherCode = lib::Trim(api::RecGetField(t, keyField));
            if (otherCode == target || group->IsAncestor(target, otherCode, true)) {
                keepRow = true;
                break;
            }
        }
        if (api::DbfGoRecord(t, recNo) > 0) {
            if (keepRow) {
                // The kept subtotal's cells are recalculated with sheet mode off for the call, so
                // they read the table record.
                api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
                formulas.RecalcReportCells(m_report, true, false);
            } else {
                m_table->LockAndDelete();
                m_table->Unlock();
            }
        }
        target = group->GetParentCode(target);
    }
}

// When the code changed, the old values are subtracted along the old chain and the new ones added
// along the new chain. With the same code only the difference goes up; for example, 100 becoming
// 130 adds 30.
void TPlanarGridRules::ApplyParentDelta(const std::string& oldCode, const std::vector<double>& oldValues,
                                        const std::string& newCode, const std::vector<double>& newValues)
{
    if (oldCode != newCode) {
        if (!oldCode.empty()) {
            std::vector<double> negated = oldValues;
            for (double& v : negated) v = -v;
            AddToParentCodes(oldCode, negated);
        }
        AddToParentCodes(newCode, newValues);
        return;
    }
    std::vector<double> delta = newValues;
    for (std::size_t i = 0; i < delta.size() && i < oldValues.size(); ++i) delta[i] -= oldValues[i];
    AddToParentCodes(newCode, delta);
}

// The rebuild goes in table order. Each subtotal record not yet visited is listed for deletion,
// and each ordinary record is recalculated and pushed up with visited and toDelete. Subtotals that
// no record reached stay listed and are deleted at the end.
void TPlanarGridRules::RebuildParentRows()
{
    if (!KeyCellData() || !m_table || !m_table->Table()) return;
    xbase::Table& t = *m_table->Table();
    std::vector<int> visited, toDelete;
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    const std::vector<int> records = RangeRecords(true);
    WithTableMode(m_table, [&] {
        for (int recNo : records) {
            if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) continue;
            if (lib::Trim(api::RecGetOption(t)).starts_with('1')) {
                if (!SortedHas(visited, recNo)) SortedAdd(toDelete, recNo);
                continue;
            }
            formulas.CalcFormulaCells(m_report, true);
            formulas.CalcSequenceCells(m_report, false, true);
            std::vector<double> values;
            ReadRecordNumbers(false, false, values);
            AddToParentCodes(CurrentCode(), values, &visited, &toDelete);
        }
        for (int recNo : toDelete) {
            if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) continue;
            m_table->LockAndDelete();
            m_table->Unlock();
        }
    });
}

void TPlanarGridRules::Reload()
{
    // A read-only report is left as it is.
    if (IsReadOnly()) return;
    bool rebuilt = false;
    if (SummarisesByCode() && m_report.Task) {
        // The btype comes from the task's current btype, or, outside sheet mode, from the XXB
        // table's current record when the table is not at its end. Parent rows are rebuilt unless
        // that btype is "9" with D2GatherType other than 3.
        std::string btype = m_report.Task->CurrentBtype;
        if (!api::CalcSwitches().SheetModeFlag)
            if (xbase::Table* xxb = m_report.Task->XxbTable(); xxb && !xxb->Eof())
                btype = api::RecGetBtype(*xxb);
        if (lib::Trim(btype) != "9" || m_report.D2GatherType == 3) {
            RebuildParentRows();
            rebuilt = true;
        }
    }
    // After a rebuild the formulas have already run, so the recount only sums the records.
    RecountTotals(!rebuilt, true);
}

void CalculateListOnTable(api::TReport& report)
{
    TPlanarGridRules rules(report);
    // Does nothing when PrepareDataset returns nullptr, which it does for a report that is not a
    // list.
    if (rules.PrepareDataset()) rules.Reload();
}

}  // namespace qs::workbook
