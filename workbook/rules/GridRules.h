// What the grid of a variable-length report does with the report and its table, without a window: the
// columns taken from the template row, the table, tag and range of the current key, the colours of rows,
// defaults of new rows, the checks and the change log of a post, the totals record and the parent-code
// subtotal records, record audits, deletes and the paste of records. Rows are given as the field texts of a
// record in the table's field order (as the grid's page holds them).
//
// Work that walks the table's records runs the calculation on the table (sheet mode off) and puts the
// switch back afterwards, also when it raises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TCode;
class TDataCell;
class TMainCell;
class TReport;
class TRpDataset;
}  // namespace qs::api

namespace qs::workbook {

// Row colours (Windows BGR values; 0x80000000 + n is system colour n).
inline constexpr std::uint32_t kGridSilver = 0xC0C0C0;
inline constexpr std::uint32_t kGridWhite = 0xFFFFFF;
inline constexpr std::uint32_t kGridRed = 0x0000FF;
inline constexpr std::uint32_t kGridYellow = 0x00FFFF;
inline constexpr std::uint32_t kGridInfoBackground = 0x80000018;
// The colour of a subtotal row of code level 0 to 9; the info background beyond.
std::uint32_t GridLevelColor(int level);

using TRowTexts = std::vector<std::string>;

// A number text of a grid cell as a number: separators dropped, anything else 0.
double GridNumber(const std::string& text);
// The report was made by the indicator pivot tool (its second factory flag).
bool IsPivotToolReport(const api::TReport& report);
// The cell's default value (its default-value formula evaluated and formatted); '' without one.
std::string DefaultValueText(api::TReport& report, api::TDataCell& data);

// A failed record of an audit of all rows: its number and its cells' texts joined by ",".
struct TGridAuditRow {
    int RecNo = 0;
    std::string Texts;
};

class TPlanarGridRules {
public:
    explicit TPlanarGridRules(api::TReport& report);
    ~TPlanarGridRules();
    TPlanarGridRules(const TPlanarGridRules&) = delete;
    TPlanarGridRules& operator=(const TPlanarGridRules&) = delete;

    api::TReport& Report() const { return m_report; }

    // ---- columns ----
    // The data cells of the template row (the report's first data row), left to right.
    void BuildColumns();
    int ColCount() const { return static_cast<int>(m_columns.size()); }
    api::TMainCell* ColumnCell(int col) const;
    api::TDataCell* ColumnData(int col) const;
    int ColumnIndexOf(const api::TMainCell* cell) const;
    // The column's field in the bound table's field order (0-based); -1 without one.
    int ColumnFieldIndex(int col) const;
    int FieldIndex(std::string_view name) const;

    // ---- the table ----
    // Binds the report's table for the current unit and period (the selective-summary table while the task
    // shows one): the tag by the unit kind and the range of the key's ordinary records. nullptr for a
    // report that is not a list.
    api::TRpDataset* PrepareDataset();
    // Binds a table as it is (nullptr: none); the report's current table becomes it.
    void Bind(api::TRpDataset* table);
    api::TRpDataset* Table() const { return m_table; }
    // The bound table is the report's summary view table ("Hz_"), which a shown selective summary filled.
    bool ShowsSummaryView() const { return m_view && m_table == m_view.get(); }
    // The padded key (BBQ + USERID + BTYPE) the table was bound for.
    const std::string& Key() const { return m_key; }
    // The report lists its subordinates' totals (list option 1) and shows a summary unit.
    bool ListsSubordinateTotals() const;
    // The report has a key cell and summarises along its code hierarchy.
    bool SummarisesByCode() const;
    api::TDataCell* KeyCellData() const;
    api::TCode* KeyCodeGroup() const;

    // ---- rows ----
    std::string RowField(const TRowTexts& row, std::string_view name) const;
    void SetRowField(TRowTexts& row, std::string_view name, const std::string& text) const;
    std::string RowColumnText(const TRowTexts& row, int col) const;
    bool IsParentCodeRow(const TRowTexts& row) const;
    // The row's code is on the report's special code list (its values take no part in totals).
    bool IsSpecialRow(const TRowTexts& row) const;
    // The first rule that applies: subordinate subtotal, parent-code subtotal, marked record, striped rows
    // or the cell's own background, a deleted record of a same-unit report.
    std::uint32_t CellColor(const TRowTexts& row, int rowNumber, int col, bool marked) const;
    // The column cell's default value (its default-value formula evaluated and formatted); '' without one.
    std::string ColumnDefault(int col) const;
    // Numbers get the column's decimals (the rounding-balance decimals in that mode); other texts stay.
    std::string NormalizeValue(int col, const std::string& value) const;
    std::string DisplayText(const TRowTexts& row, int col) const;
    bool IsReadOnly() const;
    bool CanInsert() const;
    // The report lets the column cell be edited and the row is no parent-code subtotal.
    bool CanEditColumn(const TRowTexts& row, int col) const;

    // ---- posting ----
    // The page's before-post handler: the key fields, the audit tag of the record as it stands and ISHJ
    // of the table's record being written.
    void InitNewRecord();
    // Raise the refusal texts of a post; recNo is the row's own record (-1 for a new row).
    void CheckKeyNotEmpty(const TRowTexts& row) const;
    void CheckKeyUnique(const TRowTexts& row, int recNo) const;
    void CheckUnitCode(const TRowTexts& row, int recNo) const;
    // One change-log record per field of a stored record that the row changes.
    void WriteChangeLog(const TRowTexts& row, int recNo) const;
    // Writes the row into its stored record (or appends it), runs InitNewRecord and posts; the record's
    // number. A stored record that cannot be reached raises "error:1111".
    int WriteRow(const TRowTexts& row, int recNo);
    // WriteRow, the old values leaving the old code's parents and the new ones joining the new code's.
    int WriteRowWithParents(const TRowTexts& row, int recNo);
    // The checks, the change log and, when the report summarises by code, the direct write with the
    // parent-code rows corrected; without that, post (the page's own post) writes the row. Then the task
    // copies the unit's set into its tax-authority datasets. The record's number.
    int PostRow(const TRowTexts& row, int recNo, const std::function<int()>& post);

    // ---- totals and parent-code rows ----
    std::vector<double> Totals;
    bool TotalsChanged = false;
    // A total cell's text changed (for the sheet to repaint it).
    std::function<void(api::TMainCell&)> OnTotalCellChanged;

    bool ColumnHasTotal(int col) const;
    api::TMainCell* GetTotalCell(int col) const;
    void ZeroTotals();
    void AddToTotal(int col, double delta);
    void AddChangeToTotal(int col, const std::string& oldText, const std::string& newText);
    void ShowColumnTotal(int col, double value);
    void ClearColumnTotal(int col);
    void ShowTotals();
    void LoadTotalsFromRecord();
    void WriteTotalsRecord();
    void RecountTotals(bool recalc, bool show);
    // Numbers per column of the table's current record or of a row (0 for other columns), negated when
    // asked, added to or stored in values.
    void ReadRecordNumbers(bool negate, bool add, std::vector<double>& values) const;
    void RowNumbers(const TRowTexts& row, bool negate, bool add, std::vector<double>& values) const;
    void AddValuesToTotals(const std::vector<double>& values);
    // Each auto-sum numeric column's field of the table's current record := (its value when add) + value.
    void AddNumbersToRecord(const std::vector<double>& values, bool add);
    void AddToParentCodes(const std::string& code, const std::vector<double>& values,
                          std::vector<int>* visited = nullptr, std::vector<int>* toDelete = nullptr);
    void RebuildParentRows();
    // The report's recalculation of the list: parent rows rebuilt where they apply, totals recounted.
    void Reload();

    // ---- records ----
    // The stored record's values leave the totals and its parent-code rows, then it is deleted.
    void DeleteRecord(int recNo);
    // Every record of the range, in table order (parent-code subtotal records left out unless all).
    std::vector<int> RangeRecords(bool withParentRows) const;
    void DeleteRecords(const std::vector<int>& recNos);
    void DeleteAllRecords();
    // Appends the records of a clipboard text (TAB-separated pieces, CR LF lines); the number appended.
    int PasteRecords(const std::string& text);
    // Audits every record of the range (mode 2: none); failed records' tags and the distinct failed
    // codes, joined by ",".
    std::string AuditRows(int mode, std::vector<TGridAuditRow>* results, std::vector<std::string>& codes);
    // The audit tag of a stored record; the table position is kept.
    void SetRecordShtag(int recNo, const std::string& tag);
    // The audit of the table's current record: "1" passed, "2" only plausibility ("0") failed, else "0".
    std::string AuditCurrentRecord(int mode, std::string* failedCodes = nullptr);

    // The tag the range of the key's ordinary records is walked in.
    std::string RangeTag() const;
    // The record filter of the range (none: every record): the code levels the report shows, or the
    // subordinates' subtotal rows a summary unit's list leaves out. It reads the table's current record.
    const std::function<bool()>& RecordFilter() const { return m_filter; }

private:
    // Fills the record being appended or edited and posts it (its number), or abandons it when that fails.
    int PostEdited(const std::function<void()>& fill);
    std::string TableText(std::string_view field) const;
    std::string CurrentCode() const;
    std::string CodeSeekKey(const std::string& code) const;
    bool SeekParentRow(const std::string& code);
    void ApplyParentDelta(const std::string& oldCode, const std::vector<double>& oldValues,
                          const std::string& newCode, const std::vector<double>& newValues);

    api::TReport& m_report;
    void ForgetSummaryView();

    api::TRpDataset* m_table = nullptr;
    std::unique_ptr<api::TRpDataset> m_view;  // the summary view table while a computed result is shown
    std::string m_key;
    std::function<bool()> m_filter;
    std::vector<api::TMainCell*> m_columns;
};

// Runs work over the table's records: sheet mode off and the table's position kept, both put back also
// when the work raises.
void WithTableMode(api::TRpDataset* table, const std::function<void()>& work);

// A variable-length report calculated on its table for the current unit without a sheet: each row's
// formulas, the parent-code rows where it sums by code, the totals written into the total row.
void CalculateListOnTable(api::TReport& report);

}  // namespace qs::workbook
