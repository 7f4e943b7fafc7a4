// Refreshing a query list or a horizontal list: the list's table is refilled with one row per source
// record that passes the list's filter, its indicator columns evaluated on that record, an optional total
// row of one aggregate per column, sequence numbers, and optionally only the top N records by the sort
// indicators (ties at the boundary kept).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ListTopItems.h"
#include "analysis/QueryListValue.h"
#include "formula/NumberPath.h"

namespace qs::api {
class TDataCell;
class TReport;
class TZb;
}  // namespace qs::api

namespace qs::xbase {
class Field;
class Table;
}  // namespace qs::xbase

namespace qs::analysis {

class TanalyseListObj;
class TFilterCalcFactory;

// A compiled indicator: by name (Compiled empty) the value of the source cell, else the formula.
struct TListZb {
    std::string Text;
    std::string Compiled;
    api::TDataCell* SourceCell = nullptr;
};

// The value text of a list indicator on the source report's current record: the source cell's field, the
// compiled formula evaluated, else the value of the reference the text names.
std::string EvalIndicator(api::TReport& source, const TListZb& zb);

// One entry per data cell of the list, in cell order: the cell's indicator (none for cells without one)
// and its current value; a percentage has its numerator and denominator indicators.
struct TZbValueBuffer {
    bool HasZb = false;
    TListZb Zb;
    int Kind = 0;
    double Value = 0;
    TListZb Numerator;
    TListZb Denominator;
    double NumeratorValue = 0;
    double DenominatorValue = 0;
};
using TValueBuffer = std::vector<TZbValueBuffer>;

// One aggregate per buffer entry (kind 0 for entries without an indicator).
class TQueryValues : public TValues {
public:
    explicit TQueryValues(const TValueBuffer& buffer);
    void AddBuffer(const TValueBuffer& buffer);
};

// The positions of op in text outside quotes and parentheses, appended to positions; false when a quote
// or a parenthesis is left open.
bool TopLevelPositions(const std::string& text, char op, std::vector<std::size_t>& positions);

// Splits "A / B" or "A / B * 100" at the first "/" outside quotes and parentheses; false (after the
// message box) when there is none.
bool SplitPercentIndicator(const std::string& text, std::string& numerator, std::string& denominator);

class TcalcListAnalysisFactory {
public:
    virtual ~TcalcListAnalysisFactory();

    virtual void Prepare();
    void Run();
    virtual void ProcessRecord(api::TReport& source);
    void WriteRecord(bool step);
    virtual void Finish();

    api::TReport* ListReport = nullptr;
    api::TReport* SourceReport = nullptr;
    TanalyseListObj* Query = nullptr;
    bool HasTotalRow = false;
    TValueBuffer Buffer;
    std::vector<api::TDataCell*> FillCells;
    std::vector<api::TDataCell*> KeyCells;
    TKeys Keys;
    TListObjCalcItems TopItems;
    std::unique_ptr<TQueryValues> Totals;
    api::TDataCell* SeqCell = nullptr;
    bool Accept = true;
    // Records written and the filter's index seeks of the run.
    std::int64_t Written = 0;
    std::int64_t Seeks = 0;
    // Row values written from the formula language's number steps rather than the text path.
    std::int64_t FlatValues = 0;

protected:
    // Appends a list record with the list's key; fill writes its other fields first, so that the record
    // enters the indexes once with its final keys. The new record becomes current.
    void AppendRecord(const std::function<void(xbase::Table&)>& fill = {});
    // The fields a record row carries beside its values (ISHJ, OPTION; the group keys of a grouped list),
    // written on the record before it is appended.
    virtual void FillRecord(xbase::Table& table);
    virtual void PostRecord();
    virtual void BeforeRecord() { Accept = true; }
    virtual void AfterRecord() {}
    bool SortingActive() const;
    // The sort keys of the source's current record.
    TKeys MakeKeys();
    // Writes the buffered records in their order, at most limit of them (0: all); the source table and the
    // information table are back where they were afterwards.
    void WriteTopRecords(const TListObjCalcItems& items, std::size_t limit);
    std::string EvalZb(const TListZb& zb);
    // The number of a percentage's numerator or denominator on the source's current record.
    double PartValue(const TListZb& zb);
    void WriteTotalRow();
    void WriteSequenceNumbers();
    // The list's own formulas calculated on the table's current record and stored in it, in the order of
    // the report's formula cells (of the total row only the numeric ones without a total); nothing for a
    // list without formulas.
    void CalcRowFormulas(bool totalRow = false);
    // With the list shown in a sheet, the rows are calculated again once the total row exists, so that
    // formulas that read the total row see it.
    void RecalcRowsAfterTotal();
    xbase::Table& ListTable();

    TFilterCalcFactory* m_filter = nullptr;
    std::int64_t m_recNo = 0;  // the list record being written
    std::string m_sourceOption;
    bool m_hasFormulas = false;
    // The sequence numbers are written with the records: the list's index keeps its records in the order
    // they are appended (every record row has the same key) and the table started empty.
    bool m_seqWithRecords = false;
    int m_seq = 0;
    xbase::Field* m_optionField = nullptr;  // the list table's OPTION, where a record-row source fills it

    // The indicator formulas that the number steps take whole, flattened once for a run: per buffer
    // entry its steps (none: the text path), reading the source's current record.
    void PrepareFlat();
    // Writes buffer entry i's value into the cell's field from its number steps, the text the text path
    // would write; false (nothing written) where the text path must decide.
    bool WriteFlatValue(std::size_t i, api::TDataCell& cell, xbase::Table& table);
    formula::TFlatFormulas m_flat;
    std::vector<formula::TFlatFormulas::TRange> m_flatZbs;
};

// The list's data cells whose indicator texts equal (ignoring case) the ";"-separated sort indicators, in
// their order; and their names joined by ";".
std::vector<api::TDataCell*> SortKeyCells(const api::TReport& report, const std::string& sortZbs);
std::string SortKeyCellNames(const api::TReport& report, const std::string& sortZbs);

// The data table of a report, opened when it is not open yet.
xbase::Table& DataTableOf(api::TReport& report);

// Refreshes the list sheet (its table made empty first); nothing for a sheet without a list object.
void CalcListAnalysis(api::TReport& report);

}  // namespace qs::analysis
