// Checks of typed values and of required cells, lookups by stored field name, the key text of a record,
// the report's display condition and the linking of expanding audits to their compiled items.
#include <algorithm>

#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"

namespace qs::api {

// Answers what a report asks of its data cells and main table: whether a typed value meets a
// cell's range formula, which required cell is still empty, what a field or a record's key reads,
// whether the display condition holds and which cells it names. The range and display checks hand
// text to EvalFormulaText and read its "T" result as true. GetKeyTextAtRecord moves the main
// dataset to another record, and a scope guard moves it back. LinkAuditItems runs once per report,
// guarded by AuditItemsLinked, and fills each audit's SubItems with the compiled items that share
// its tag.
bool TDataCell::CheckValueInRange(const std::string& newValue)
{
    // A cell with no range formula, or an empty value, passes without any evaluation.
    if (!HasDataRange() || newValue.empty()) return true;
    // As CheckDataRange: a condition that compiles or evaluates to nothing holds, so that a value is not
    // called out of range while no formula language can say.
    const std::string result = EvalFormulaText(*GetReport(), ReplaceAllText(dataRange, "@", newValue));
    return result.empty() || result == "T";
}

std::string TDataCell::GetLogicFormatText() const { return GetLogicWord(true) + "," + GetLogicWord(false); }

std::string TDataCell::GetStoredFieldName() const
{
    // A stored name wins when it is set; only an empty one falls back to GetDbFieldName.
    return DBFieldName.empty() ? GetDbFieldName() : DBFieldName;
}

TDataCell* TReport::FindDataCellByFieldName(std::string_view fieldName) const
{
    // Linear scan in DataCells order, so the first match wins; null entries are skipped and names
    // compare with enc::SameText.
    for (TDataCell* cell : DataCells)
        if (cell && enc::SameText(cell->GetStoredFieldName(), fieldName)) return cell;
    return nullptr;
}

bool TReport::FindEmptyRequiredCell(std::string& cellName, std::string& note) const
{
    // Returns false at the first data cell that disallows null and has an empty value, filling
    // cellName (empty when it has no main cell) and note; true when no such cell exists.
    for (TDataCell* cell : DataCells) {
        if (!cell || cell->AllowNull || !cell->GetValue().empty()) continue;
        cellName = cell->MainCell ? cell->MainCell->GetName() : std::string();
        note.clear();
        // Note lines are joined with CR LF between them and none before the first.
        for (const std::string& line : cell->Note) note += (note.empty() ? "" : "\r\n") + line;
        return false;
    }
    return true;
}

std::string TReport::GetFieldText(std::string_view fieldName) const
{
    const xbase::Table* table = MainTable ? MainTable->Table() : nullptr;
    // No main table, or no field of that name, yields empty text instead of a read.
    if (!table || !table->FieldByName(fieldName)) return {};
    return DbfGetFieldText(*table, fieldName);
}

namespace {

// A value followed by the separator, or without one padded with blanks to width GBK bytes.
void AppendKeyPart(std::string& text, const std::string& value, const std::string& separator, std::size_t width)
{
    text += value;
    // A separator always follows the value; without one the width counts GBK bytes, e.g. "AB" at
    // width 5 becomes "AB   ", and a value already as wide or wider is neither padded nor cut.
    if (!separator.empty())
        text += separator;
    else if (const std::size_t w = enc::GbkWidth(value); w < width)
        text.append(width - w, ' ');
}

}  // namespace

std::string TReport::GetKeyTextAtRecord(int recNo, const std::string& separator, bool useDisplayFormat)
{
    // Record numbers start at 1; zero, a negative number or a missing table gives empty text.
    if (recNo <= 0 || !MainTable || !MainTable->Table()) return {};
    xbase::Table& table = *MainTable->Table();
    const int remembered = MainTable->RecNo();
    std::string text;
    // The guard's destructor restores the remembered record on every return path, so the caller
    // finds the dataset where it was.
    struct TBack {
        TRpDataset& table;
        int recNo;
        ~TBack() { table.GotoRecNo(recNo); }
    } back{*MainTable, remembered};
    MainTable->GotoRecNo(recNo);
    // The summary code cell, when there is one, comes first in the key.
    if (TDataCell* code = HzCodeCell ? HzCodeCell->GetDataCell() : nullptr) {
        std::string value = code->GetFieldText(table);
        std::size_t width = code->Width;
        // With the display format the width becomes the formatted text's own width, so no padding
        // follows it.
        if (useDisplayFormat) {
            value = code->FormatValue(value);
            width = enc::GbkWidth(value);
        }
        AppendKeyPart(text, value, separator, width);
    }
    // Then each key cell in order, padded to its own Width when there is no separator.
    for (TDataCell* cell : KeyCells)
        if (cell) AppendKeyPart(text, cell->GetFieldText(table), separator, cell->Width);
    // The trailing separator is dropped; e.g. parts "01" and "A" with "-" build "01-A-", which
    // becomes "01-A".
    if (!separator.empty() && text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        text.resize(text.size() - separator.size());
    return text;
}

namespace {

// The display condition is written against the information report; without one, against the report.
TReport& DisplayConditionReport(TReport& report)
{
    // Falls back to this report when there is no task or the task has no information report.
    TReport* xxb = report.Task ? report.Task->GetXxbReport() : nullptr;
    return xxb ? *xxb : report;
}

}  // namespace

bool TReport::IsDisplayConditionTrue()
{
    // A blank or all-space condition always shows the report; otherwise only a "T" result does, so
    // an empty evaluation hides it.
    if (lib::Trim(dispcondition).empty()) return true;
    return EvalFormulaText(DisplayConditionReport(*this), dispcondition) == "T";
}

void TReport::BuildEditableCellNames()
{
    // The names the display condition uses become EditableCellNames, upper-cased and wrapped so
    // each name sits between commas; e.g. ",a1,b2" becomes ",A1,B2,".
    std::string list = GetFormulaCellList(DisplayConditionReport(*this), dispcondition);
    if (!list.empty() && list.front() == ',') list.erase(0, 1);  // the list comes with a leading ","
    EditableCellNames = "," + enc::AsciiUpper(list) + ",";
}

bool TReport::HasCompiledAudit(const std::string& text) const
{
    // Only the first 100 GBK bytes of each compiled item's Zz text are compared.
    for (int i = 0; i < CompiledAudits.Count(); ++i)
        if (enc::SameText(enc::GbkCut(CompiledAudits.GetItem(i).Zz, 100), text)) return true;
    return false;
}

void TReport::LinkAuditItems()
{
    // Linking happens once; later calls return at once even if AuditItems has changed since.
    if (AuditItemsLinked) return;
    AuditItemsLinked = 1;
    for (int i = 0; i < AuditItems.Count(); ++i) {
        lib::TAuditItem& item = AuditItems.GetItem(i);
        // Every item gets an empty SubItems list, including those skipped below.
        if (item.SubItems)
            item.SubItems->Clear();
        else
            item.SubItems = std::make_unique<lib::TAuditItemList>();
        // Only audits whose text has a bracket outside quotes are expanded.
        if (!HasBracketOutsideQuotes(item.Zz)) continue;
        // The scan starts at the first index with the tag and collects every later item bearing
        // it, not only a contiguous run.
        const int first = CompiledAudits.IndexOfCode(item.AuditTag);
        if (first < 0) continue;
        for (int j = first; j < CompiledAudits.Count(); ++j)
            if (CompiledAudits.GetTag(j) == item.AuditTag)
                item.SubItems->AddShared(CompiledAudits.GetItem(j));
    }
}

bool TReport::FilterSubtotalRows()
{
    // Only planar reports with D2GatherType 1 are filtered; all others return true, as does a
    // report that needs subtotals.
    if (Kind != rkPlanar || D2GatherType != 1) return true;
    if (hzneedxiaoji) return true;
    // A record with ISHJ "1" returns false, and so does one whose trimmed OPTION starts with "A";
    // e.g. OPTION " AB " trims to "AB" and returns false.
    if (lib::Trim(GetFieldText("ISHJ")) == "1") return false;
    return lib::Trim(GetFieldText("OPTION")).rfind('A', 0) != 0;
}

TCode* TReport::GetHzCodeTable() const
{
    TDataCell* code = HzCodeCell ? HzCodeCell->GetDataCell() : nullptr;
    // A summary code cell with a code name, a task and its dictionary are all needed; any one
    // missing gives null.
    if (!code || !Task || !Task->CodeDictionary || code->CodeName.empty()) return nullptr;
    return Task->CodeDictionary->FindCode(code->CodeName);
}

}  // namespace qs::api
