/*
 * Computes a query list by appending one record to the list report's data table for each source
 * record its filter accepts, with every indicator column evaluated. When the query returns a top
 * count, it keeps only the best records by the sort-key cells. It then numbers the rows, appends a
 * total row and recalculates row formulas. Prepare must run before Run: it compiles the filter,
 * resolves each indicator to either a source data cell or a compiled formula, splits percentage
 * indicators into numerator and denominator, and decides whether sequence numbers can be written
 * during appending. Run walks the matches through ProcessRecord, which either writes at once or
 * gathers keys into TopItems for Finish to write. Buffer runs parallel to the list report's
 * DataCells and carries each row's values into the totals.
 */
#include "analysis/ListAnalysis.h"

#include "analysis/FilterCalc.h"
#include "analysis/GroupedList.h"

#include <algorithm>
#include <optional>
#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "formula/NumberPath.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

const api::TZb* ZbOf(const api::TDataCell& cell)
{
    // Null when the cell has no indicator or its indicator is not of kind lkZb.
    return cell.Indicator && cell.Indicator->Kind() == api::lkZb
               ? static_cast<const api::TZb*>(cell.Indicator.get())
               : nullptr;
}

double NumberOf(const std::string& text)
{
    // Blanks are trimmed first; 0 is passed as the fallback for text that does not convert.
    return static_cast<double>(lib::StrToExtendedDef(lib::Trim(text), 0));
}

xbase::Table& TableOf(api::TReport& report) { return DataTableOf(report); }

// The number a cell's field holds as NumberOf reads its text: a plain decimal's stored digits taken
// directly (count / 10^decimals in extended precision is what the text parses to), anything else (zero
// with its sign, blanks, long or odd texts) through the text.
long double StoredValue(api::TDataCell& cell, xbase::Table& table)
{
    if (xbase::Field* field = cell.BoundField(table)) {
        formula::TScaled s;
        if (formula::ReadStoredNumber(*field, cell.Decimals, s) == 1 && s.count != 0) {
            // Example: stored count 12345 with 2 decimals gives 12345 / 100 = 123.45, negated when
            // the negative flag is set.
            const long double value = static_cast<long double>(s.count) / formula::kPowersOfTenL[s.decimals];
            return s.negative ? -value : value;
        }
    }
    return NumberOf(cell.GetFieldText(table));
}

}  // namespace

xbase::Table& DataTableOf(api::TReport& report)
{
    // The table is opened when the report has no main table or that table is not open yet, so the
    // result can always be dereferenced afterwards.
    if (!report.MainTable || !report.MainTable->Table()) report.OpenDataTable();
    return *report.MainTable->Table();
}

// Splits the list at ";" and skips empty names. For each name it takes the first data cell, in
// DataCells order, whose trimmed indicator expression matches by SameText. A name with no match
// adds nothing, and a repeated name adds its cell again.
std::vector<api::TDataCell*> SortKeyCells(const api::TReport& report, const std::string& sortZbs)
{
    std::vector<std::string> entries;
    lib::SplitByStr(sortZbs, ";", entries);
    std::vector<api::TDataCell*> cells;
    for (const std::string& entry : entries) {
        const std::string name = lib::Trim(entry);
        if (name.empty()) continue;
        for (api::TDataCell* cell : report.DataCells) {
            const api::TZb* zb = ZbOf(*cell);
            if (!zb || !enc::SameText(lib::Trim(zb->Expression), name)) continue;
            cells.push_back(cell);
            break;
        }
    }
    return cells;
}

// Unlike SortKeyCells, this scans the whole grid and takes every matching main cell, so one name
// can yield several cells. Example: "A; B" with A on two cells gives "c1;c2;c3", and substr(1)
// drops the leading ";".
std::string SortKeyCellNames(const api::TReport& report, const std::string& sortZbs)
{
    std::vector<std::string> entries;
    lib::SplitByStr(sortZbs, ";", entries);
    std::string names;
    for (const std::string& entry : entries) {
        const std::string name = lib::Trim(entry);
        if (name.empty()) continue;
        for (int row = 0; row < report.RowCount; ++row)
            for (int col = 0; col < report.ColCount; ++col) {
                api::TCell* cell = report.GetCell(row, col);
                api::TMainCell* main = cell && cell->IsMaincell() ? cell->MainCell() : nullptr;
                api::TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr;
                const api::TZb* zb = data ? ZbOf(*data) : nullptr;
                if (zb && enc::SameText(lib::Trim(zb->Expression), name)) names += ";" + main->GetName();
            }
    }
    return names.empty() ? names : names.substr(1);
}

TQueryValues::TQueryValues(const TValueBuffer& buffer)
{
    // One accumulator per buffer item, in the same order; columns without an indicator are summed.
    for (const TZbValueBuffer& item : buffer) AddKind(item.HasZb ? item.Kind : akSum);
}

void TQueryValues::AddBuffer(const TValueBuffer& buffer)
{
    // Stops at the shorter of buffer and accumulators. Percentage items add a numerator and
    // denominator pair so that the ratio is taken of the sums.
    for (std::size_t i = 0; i < buffer.size() && i < Count(); ++i) {
        const TZbValueBuffer& item = buffer[i];
        if (item.HasZb && item.Kind == akPcnt)
            Item(i).AddValue(item.NumeratorValue, item.DenominatorValue);
        else
            Item(i).AddValue(item.Value);
    }
}

// Collects the positions of op that lie outside quotes and parentheses; a quote ends only at the
// same quote character. Example: "a/(b/c)" with '/' gives position 1 alone and true. The result is
// false for an open quote or unbalanced parentheses, but the positions found are kept either way.
bool TopLevelPositions(const std::string& text, char op, std::vector<std::size_t>& positions)
{
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == op && depth == 0) {
            positions.push_back(i);
        }
    }
    return quote == 0 && depth == 0;
}

// Splits at the first top-level slash, ignoring whether TopLevelPositions found the text balanced.
// Example: "x / (y + z) * 100" gives numerator "x" and, after the compact form "(y+z)*100" is
// tested, denominator "(y + z)". The size test requires text before "*100". No slash, or an empty
// side, shows the pattern error and returns false.
bool SplitPercentIndicator(const std::string& text, std::string& numerator, std::string& denominator)
{
    std::vector<std::size_t> slashes;
    TopLevelPositions(text, '/', slashes);
    if (!slashes.empty()) {
        const std::size_t i = slashes.front();
        numerator = lib::Trim(text.substr(0, i));
        denominator = lib::Trim(text.substr(i + 1));
        // A trailing "* 100" only restates the percentage.
        std::string compact;
        for (char d : denominator)
            if (d != ' ') compact += d;
        if (compact.size() > 4 && compact.ends_with("*100")) {
            const std::size_t star = denominator.rfind('*');
            denominator = lib::Trim(denominator.substr(0, star));
        }
        if (!numerator.empty() && !denominator.empty()) return true;
    }
    ui::ShowError(texts::kPercentPattern);
    return false;
}

TcalcListAnalysisFactory::~TcalcListAnalysisFactory() = default;

xbase::Table& TcalcListAnalysisFactory::ListTable() { return TableOf(*ListReport); }

bool TcalcListAnalysisFactory::SortingActive() const
{
    // Needs a query that returns a top count and at least one sort-key cell that was actually
    // found.
    return Query && Query->ReturnTop && !KeyCells.empty();
}

void TcalcListAnalysisFactory::Prepare()
{
    // Opens the list table before anything reads it.
    ListTable();
    FillCells.clear();
    KeyCells.clear();
    Keys.clear();
    TopItems.Clear();
    Query = dynamic_cast<TanalyseListObj*>(ListReport->GetAnalyseObj());
    m_filter = Query ? FilterCalcOf(*Query) : nullptr;
    // A report without a list object, or a list object without a filter, cannot be computed.
    if (!m_filter) throw Exception(ListReport->Name + texts::kNoListObject);
    m_filter->Compile();
    SourceReport = m_filter->Report;
    if (!SourceReport) throw Exception(ListReport->Name + texts::kNoListObject);
    HasTotalRow = ListReport->HasRowsAfterDataRow();
    m_hasFormulas = std::any_of(ListReport->DataCells.begin(), ListReport->DataCells.end(),
                                [](const api::TDataCell* cell) { return !cell->FormulaExp.Hz.empty(); });

    SeqCell = nullptr;
    for (api::TDataCell* cell : ListReport->DataCells)
        if (ZbColumnCaption(*cell) == texts::kSeqCaption) {
            SeqCell = cell;
            break;
        }

    // A text naming a source data cell is read from that cell; any other text is compiled
    // silently. A percentage is compiled as "100*" + text so that the whole value comes out as a
    // percent.
    const auto prepare = [this](const std::string& text, bool percent) {
        TListZb zb;
        zb.Text = text;
        zb.SourceCell = SourceReport->FindDataCellByName(text);
        if (!zb.SourceCell)
            zb.Compiled = api::CompileFormulaSilent(*SourceReport, texts::kZbCaption + text,
                                                    percent ? "100*" + text : text);
        return zb;
    };
    // Every data cell gets an item, including cells without an indicator (HasZb false), so
    // Buffer[i] always belongs to DataCells[i].
    Buffer.clear();
    for (api::TDataCell* cell : ListReport->DataCells) {
        TZbValueBuffer item;
        const api::TZb* zb = ZbOf(*cell);
        if (zb && cell != SeqCell && !lib::Trim(zb->Expression).empty()) {
            FillCells.push_back(cell);
            item.HasZb = true;
            // Without a main cell the group method is 0.
            item.Kind = cell->MainCell ? api::ReadGroupMethod(cell->MainCell->Props) : 0;
            item.Zb = prepare(lib::Trim(zb->Expression), item.Kind == akPcnt);
            if (item.Kind == akPcnt) {
                std::string num, den;
                if (!SplitPercentIndicator(item.Zb.Text, num, den))
                    throw Exception(texts::kPercentZb1 + item.Zb.Text + texts::kPercentZb2);
                item.Numerator = prepare(num, false);
                item.Denominator = prepare(den, false);
            }
        }
        Buffer.push_back(std::move(item));
    }
    // Totals exist only when the list has rows after its data row.
    Totals = HasTotalRow ? std::make_unique<TQueryValues>(Buffer) : nullptr;

    for (api::TDataCell* cell : SortKeyCells(*ListReport, Query->SortZbs)) {
        KeyCells.push_back(cell);
        Keys.push_back(TKey{"", 0, cell->IsNumeric(), cell});
    }
    TopItems.Limit = Query->ReturnRecords;
    // The top keeps ascending order unless the query sorts descending.
    TopItems.Ascending = !Query->SortDescending;

    xbase::Table& table = ListTable();
    // The OPTION field exists only for a planar source; FillRecord copies the source's OPTION text
    // into it.
    m_optionField = SourceReport->IsPlanar() ? table.FieldByName("OPTION") : nullptr;
    m_seq = 0;
    const xbase::TableIndex* index = xbase::TableIndex::Of(table);
    const xbase::IndexTag* tag = index ? index->FindTag(api::kMainIndexTag) : nullptr;
    // Numbers can be written while appending only when records arrive in final order. That
    // requires no top sorting, no row formulas, an ascending main tag on the row key, and an empty
    // table. Otherwise WriteSequenceNumbers numbers the rows afterwards through the index.
    m_seqWithRecords = SeqCell && !SortingActive() && !m_hasFormulas && tag && !tag->Descending() &&
                       tag->Expression() == api::kRowKeyExpr && table.RecCount() == 0;
}

std::string EvalIndicator(api::TReport& source, const TListZb& zb)
{
    // The order is: the source cell's field text, then the compiled formula, then a reference
    // value through the task, which is empty without a task.
    if (zb.SourceCell) return zb.SourceCell->GetFieldText(TableOf(source));
    if (!lib::Trim(zb.Compiled).empty()) return api::EvalCompiledText(source, zb.Compiled);
    return source.Task ? api::GetRefValueText(*source.Task, zb.Text, &source) : std::string();
}

std::string TcalcListAnalysisFactory::EvalZb(const TListZb& zb) { return EvalIndicator(*SourceReport, zb); }

double TcalcListAnalysisFactory::PartValue(const TListZb& zb)
{
    // Source cells are read through StoredValue; every other part is parsed from its evaluated
    // text.
    if (zb.SourceCell) return static_cast<double>(StoredValue(*zb.SourceCell, TableOf(*SourceReport)));
    return NumberOf(EvalZb(zb));
}

void TcalcListAnalysisFactory::Run()
{
    struct TRestoreMode {
        // The flag is off for the whole run, and the destructor restores it even when an exception
        // leaves Run.
        bool saved = api::CalcSwitches().SheetModeFlag;
        ~TRestoreMode() { api::CalcSwitches().SheetModeFlag = saved; }
    } restore;
    api::CalcSwitches().SheetModeFlag = false;
    // The list's table is written record by record: held as one run, its records, count and index pages
    // go to disk in large pieces at the end instead of after every record.
    api::TBulkWrite bulk;
    ListTable();
    bulk.Add(*ListReport->MainTable);
    PrepareFlat();
    // Seeks reports only the seeks of this run, not the filter's earlier ones.
    const std::int64_t seeksBefore = m_filter->Seeks;
    m_filter->ForEachMatch([this](api::TReport& source) { ProcessRecord(source); });
    Seeks = m_filter->Seeks - seeksBefore;
    // Finish writes the top records and numbers, so the total row appended after it gets no
    // sequence number.
    Finish();
    WriteTotalRow();
    RecalcRowsAfterTotal();
    if (ListTable().Flush() != 0) throw Exception(ListTable().Path());
    bulk.End();
}

void TcalcListAnalysisFactory::PrepareFlat()
{
    // m_flatZbs runs parallel to Buffer, and an empty range sends that column down the text path.
    m_flat.Clear();
    m_flatZbs.assign(Buffer.size(), {});
    // When stored numbers do not serve, every range stays empty.
    if (!api::CalcSwitches().StoredNumbersServe()) return;
    std::vector<api::TReport*> reports;
    for (std::size_t i = 0; i < Buffer.size(); ++i) {
        const TListZb& zb = Buffer[i].Zb;
        // Number formulas only: the final value of another type is more than the number's text.
        if (!Buffer[i].HasZb || zb.SourceCell || zb.Compiled.empty() || zb.Compiled[0] != 'N') continue;
        lib::TExpItemList items;
        api::BuildExpItemList(*SourceReport, zb.Compiled, items);
        reports.clear();
        const formula::TFlatFormulas::TRange range = m_flat.Add(items, reports, SourceReport);
        // Cells of other reports would have to be brought to the row's key first: the text path reads them.
        if (reports.empty()) m_flatZbs[i] = range;
    }
}

bool TcalcListAnalysisFactory::WriteFlatValue(std::size_t i, api::TDataCell& cell, xbase::Table& table)
{
    // False sends the caller back to EvalZb. That happens for a column without a range, an X-type
    // cell, a failed or empty run, a number that does not convert, or a cell with no bound field.
    if (i >= m_flatZbs.size() || m_flatZbs[i].Empty() || cell.DataType == api::dtX) return false;
    formula::TFlatResult result;
    if (!m_flat.Run(m_flatZbs[i], result) || result.empty) return false;
    // The text path evaluates to the number's text formatted at 8 decimals (EvalCompiledText): rounded
    // there, trailing zeros dropped.
    char buffer[32];
    std::string_view text;
    if (!formula::StoredNumberText(result.number, 8, buffer, text)) return false;
    xbase::Field* field = cell.BoundField(table);
    if (!field) return false;
    api::DbfFieldSetText(table, *field, text);
    ++FlatValues;
    return true;
}

TKeys TcalcListAnalysisFactory::MakeKeys()
{
    // Starts from the Keys template so that each record gets its own copy with its own values.
    TKeys keys = Keys;
    for (TKey& key : keys) {
        std::size_t index = 0;
        while (ListReport->DataCells[index] != key.Cell) ++index;
        const std::string text = lib::Trim(EvalZb(Buffer[index].Zb));
        if (key.Numeric)
            key.Value = NumberOf(text);
        else
            key.Text = enc::GbkPadRight(enc::GbkCut(text, key.Cell->Width), key.Cell->Width);
    }
    return keys;
}

void TcalcListAnalysisFactory::ProcessRecord(api::TReport& source)
{
    if (!SortingActive()) {
        WriteRecord(false);
        return;
    }
    TopItems.Insert(MakeKeys(), TableOf(source).RecNo());
    // Records beyond the boundary can never come back into the top: dropping them early keeps the list
    // short and the result the same (the trim keeps the ties).
    if (TopItems.Limit > 0 && TopItems.Count() > 2 * static_cast<std::size_t>(TopItems.Limit))
        TopItems.Trim();
}

void TcalcListAnalysisFactory::AppendRecord(const std::function<void(xbase::Table&)>& fill)
{
    // The key fields get the list's fixed key texts, and fill writes the columns into the new
    // record before it is stored.
    m_recNo = api::AppendKeyRecord(&ListTable(), texts::kListBbq, texts::kListUserid, texts::kListBtype, "",
                                   "", fill);
}

void TcalcListAnalysisFactory::FillRecord(xbase::Table& table)
{
    // ISHJ is "0" already: the key fields of a new record give it.
    if (m_optionField) api::DbfFieldSetText(table, *m_optionField, m_sourceOption);
    // Each written record takes the next number, starting from 1.
    if (m_seqWithRecords) SeqCell->WriteValueToDataset(table, std::to_string(++m_seq));
}

void TcalcListAnalysisFactory::PostRecord()
{
    xbase::Table& table = ListTable();
    if (table.Flush() != 0) throw Exception(table.Path());
    ++Written;
}

void TcalcListAnalysisFactory::WriteRecord(bool /*step*/)
{
    // BeforeRecord may clear Accept; a rejected record writes nothing and adds nothing to the
    // totals.
    BeforeRecord();
    if (!Accept) return;
    // The source's OPTION text is read before appending because FillRecord writes it inside the
    // fill callback.
    m_sourceOption = SourceReport->IsPlanar() ? api::RecGetField(TableOf(*SourceReport), "OPTION") : "";
    m_flat.NextRecord();
    AppendRecord([this](xbase::Table& table) {
        for (std::size_t i = 0; i < ListReport->DataCells.size(); ++i) {
            TZbValueBuffer& item = Buffer[i];
            if (!item.HasZb) continue;
            api::TDataCell* cell = ListReport->DataCells[i];
            if (WriteFlatValue(i, *cell, table)) continue;
            std::string value = EvalZb(item.Zb);
            // A blank result for a numeric column, meaning empty or only control characters and
            // spaces, is written as "0".
            if (cell->IsNumeric() && std::all_of(value.begin(), value.end(),
                                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
                value = "0";
            cell->WriteValueToDataset(table, value);
        }
        FillRecord(table);
    });
    xbase::Table& table = ListTable();
    PostRecord();
    // Row formulas run on the record just flushed, so the values read below already include their
    // results.
    CalcRowFormulas();

    for (std::size_t i = 0; i < ListReport->DataCells.size(); ++i) {
        api::TDataCell* cell = ListReport->DataCells[i];
        TZbValueBuffer& item = Buffer[i];
        // Values are read back from the list record rather than the source, which means field
        // rounding and formula results are what gets totalled; non-numeric columns count as 0.
        item.Value = cell->IsNumeric() ? static_cast<double>(StoredValue(*cell, table)) : 0;
        if (item.HasZb && item.Kind == akPcnt) {
            // Percentage parts are evaluated on the source record, which is still current.
            item.NumeratorValue = PartValue(item.Numerator);
            item.DenominatorValue = PartValue(item.Denominator);
        }
    }
    // Marked rows of a record-row source are listed but not totalled.
    const bool marked =
        SourceReport->IsPlanar() && m_filter->IncludeMultiRow && m_sourceOption.starts_with("1");
    if (Totals && !marked) Totals->AddBuffer(Buffer);
    AfterRecord();
}

// Moves the source table to each kept record and writes it. When the source is not the XXB table
// itself, the task's XXB table is sought to the same key as well. Unreachable records, and records
// whose key the XXB table lacks, are skipped. A limit of 0 means all items.
void TcalcListAnalysisFactory::WriteTopRecords(const TListObjCalcItems& items, std::size_t limit)
{
    xbase::Table& source = TableOf(*SourceReport);
    api::TTablePosition keep(source);
    xbase::Table* xxb = SourceReport->IsXxb() || !SourceReport->Task ? nullptr : SourceReport->Task->XxbTable();
    std::optional<api::TTablePosition> keepXxb;
    if (xxb) keepXxb.emplace(*xxb);
    const std::size_t count = limit > 0 ? std::min(limit, items.Count()) : items.Count();
    for (std::size_t i = 0; i < count; ++i) {
        if (api::DbfGoRecord(source, items.Item(i).RecNo) < 0) continue;
        if (xxb && !api::SeekRecordKey(*xxb, api::RecGetBbq(source), api::RecGetUserid(source),
                                       api::RecGetBtype(source)))
            continue;
        WriteRecord(true);
    }
}

void TcalcListAnalysisFactory::Finish()
{
    // Trimmed again because the last inserts may have left more than the limit.
    TopItems.Trim();
    if (SortingActive()) WriteTopRecords(TopItems, 0);
    WriteSequenceNumbers();
}

void TcalcListAnalysisFactory::WriteSequenceNumbers()
{
    // Nothing to do when there is no sequence column or the numbers were written while appending.
    if (!SeqCell || m_seqWithRecords) return;
    xbase::Table& table = ListTable();
    api::TTablePosition keep(table, api::kMainIndexTag);
    // The index holds the sort-key cells, descending as a whole when the list sorts so. Walked through the
    // table's read-ahead: the numbers change no key.
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    // Without a selected index there is no row order, so no numbers are written.
    if (!index || !index->Selected()) return;
    const bool hasIshj = table.FieldByName("ISHJ") != nullptr;
    int n = 0;
    index->ForEachRecord("", [&] {
        // Deleted records and total rows (ISHJ "1") get no number, so the numbers run 1, 2, 3 over
        // data rows in index order.
        if (table.Deleted() || (hasIshj && api::RecGetField(table, "ISHJ") == "1")) return true;
        SeqCell->WriteValueToDataset(table, std::to_string(++n));
        return true;
    });
    if (table.Flush() != 0) throw Exception(table.Path());
}

void TcalcListAnalysisFactory::WriteTotalRow()
{
    // The total row is written only when the list has rows after its data row and Prepare made
    // Totals.
    if (!HasTotalRow || !Totals) return;
    AppendRecord([this](xbase::Table& table) {
        for (std::size_t i = 0; i < ListReport->DataCells.size(); ++i) {
            api::TDataCell* cell = ListReport->DataCells[i];
            // A number field cannot hold "-": a numeric column without a total stays blank.
            if (cell->IsAutoSum())
                cell->WriteValueToDataset(table, ValueText(Totals->GetResultOf(i)));
            else if (!cell->IsNumeric())
                cell->WriteValueToDataset(table, "-");
        }
        // ISHJ "1" marks the total row, which RecalcRowsAfterTotal skips.
        if (table.FieldByName("ISHJ")) api::RecSetIshj(table, "1");
    });
    xbase::Table& table = ListTable();
    if (table.Flush() != 0) throw Exception(table.Path());
    CalcRowFormulas(true);
}

void TcalcListAnalysisFactory::CalcRowFormulas(bool totalRow)
{
    // Nothing is evaluated when no data cell has a formula.
    if (!m_hasFormulas) return;
    // Evaluated on the list table's current record one by one: the calculation runs of the formula
    // language bring a table to the information report's unit first, and the list's records are keyed
    // apart from the units.
    auto& formulas = Seam<api::IFormulaSeam>();
    xbase::Table& table = ListTable();
    for (api::TDataCell* cell : ListReport->FormulaCells) {
        if (cell->FormulaExp.Hz.empty()) continue;
        // The numeric formulas of the total row work on its totals; the summed columns keep them.
        if (totalRow && (!cell->IsNumeric() || cell->IsAutoSum())) continue;
        // Each result is formatted by the cell's type letter and decimals before it is written to
        // the current record.
        const std::string result = formulas.Evaluate(*ListReport, cell->FormulaExp.Hz);
        cell->WriteValueToDataset(
            table, formulas.FormatCalcResult(*ListReport, cell->GetTypeChar(), cell->Decimals, result));
    }
    if (table.Flush() != 0) throw Exception(table.Path());
}

void TcalcListAnalysisFactory::RecalcRowsAfterTotal()
{
    // Runs only with row formulas, a total row, and the list open as a sheet of the task book.
    if (!m_hasFormulas || !HasTotalRow) return;
    api::ITaskBook* book = api::TaskBook();
    if (!book || !book->FindSheet(*ListReport, false)) return;
    xbase::Table& table = ListTable();
    api::TTablePosition keep(table, api::kMainIndexTag);
    // Walks every non-deleted data row in main index order and recalculates its formulas after the
    // total row exists.
    for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
        if (table.Deleted() || (table.FieldByName("ISHJ") && api::RecGetIshj(table) == "1")) continue;
        CalcRowFormulas();
    }
}

void CalcListAnalysis(api::TReport& report)
{
    // Period captions are set even for a report that turns out to have no list object.
    SetPeriodCaptionCells(report);
    auto* list = dynamic_cast<TanalyseListObj*>(report.GetAnalyseObj());
    if (!list) return;
    list->CollectZbs();
    std::unique_ptr<TcalcListAnalysisFactory> factory;
    // Lists with a group cell use TcalcListAnalysisFactory1; other lists use the plain factory.
    if (list->HasGroupCell)
        factory = std::make_unique<TcalcListAnalysisFactory1>();
    else
        factory = std::make_unique<TcalcListAnalysisFactory>();
    factory->ListReport = &report;
    factory->Prepare();
    factory->Run();
}

}  // namespace qs::analysis
