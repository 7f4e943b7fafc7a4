// The evaluation of a report's audit items: defined items expanded into the working items the run
// evaluates (batch formulas into one item per cell position), the audit run with its failure records and
// failed codes, the not-null and value-range checks, the trace of the cells a formula reads with the
// marking of those cells, both sides of a failed comparison for display, the formula shown with captions
// and the audit of a unit code being typed. The records and their texts are what the audit windows and
// the batch audit show and store.
#pragma once

#include "lib/AuditItem.h"
#include "lib/ExpItem.h"
#include "lib/StringMap.h"
#include "share/api/seams/AuditSeam.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::formula {

// One failure of an audit run.
struct TAuditItemResult {
    const lib::TAuditItem* Item = nullptr;  // the failed working item; none for a range check
    bool CanEditNote = false;               // the item's note may be edited
    std::string Code;                       // the item's code ("SH..."), "CHECKRANGE" for a range check
    std::string ReportName;
    std::string Formula;   // for a range check the range condition with "@" as the cell's full name
    int SourceIndex = -1;  // the defined item's row (0 the built-in not-null item), -1 for a range check
    bool Expanded = false;
    std::string Mark;      // "●" for items of level 0 (and plausibility range checks), else "▲"
    std::string InfoText;  // the prompt with its macros replaced by values
    int RecNo = -1;        // the record number of the audited data
    std::string Detail;    // the detail lines "name=value", joined by CR LF
};

// The results of a run under their keys: "0" for an audit item, "-1" for a range check.
inline constexpr char kAuditItemKey[] = "0";
inline constexpr char kRangeCheckKey[] = "-1";
using TAuditResultList = std::vector<std::pair<std::string, TAuditItemResult>>;

// How a run treats formulas that read other reports: Mode false skips them; option 1 skips them,
// option 2 audits only them, 0 audits every formula.
struct TAuditScope {
    bool InterReports = true;
    int Option = 0;
};

// Both sides of an audit comparison with their compiled forms and the cells each reads (lower-case full
// references); without a comparison LeftCompiled is empty and LeftCells holds the cells the formula reads.
struct TAuditSides {
    std::string LeftText, LeftCompiled, RightText, RightCompiled;
    std::vector<std::string> LeftCells, RightCells;
};

// The texts of a batch formula: each "[...]" outside double quotes that is followed by neither a blank nor
// a digit holds cells and ranges separated by ","; the k-th text has the k-th cell of every such part in
// its place, as many as the first part has cells. Raises when a part cannot be read or has fewer cells.
std::vector<std::string> ExpandMacroValues(api::TReport& report, const std::string& formula);

// The texts of one audit item expanded together: expressions (the formula, detail expressions) become
// their batch texts; literal texts (the prompt, detail names) keep their text, and their macros ("%...%",
// or "<#=...#>" when the text holds "<#=") are written "<#=" macro "#>", a batch macro taking the text of
// the same position.
class TExpandBatchObject {
public:
    using TExpander = std::function<std::vector<std::string>(const std::string& formula)>;
    explicit TExpandBatchObject(TExpander expander) : m_expander(std::move(expander)) {}

    void AddExpression(const std::string& name, const std::string& text);
    void AddText(const std::string& name, const std::string& text);
    void Expand();
    // 1 for a text and for an expression that is no batch formula.
    int GetCount(const std::string& name) const;
    std::string GetValue(const std::string& name, int index) const;

private:
    struct TEntry {
        std::string Name, Text;
        bool Literal = false;
        bool HasList = false;
        std::vector<std::string> List;
    };
    const TEntry* Find(const std::string& name) const;
    TExpander m_expander;
    std::vector<TEntry> m_entries;
    lib::TStringMap m_macros;  // placeholder to macro text, numbered across all texts
    std::vector<std::pair<bool, std::vector<std::string>>> m_macroLists;  // per placeholder, when batch
};

// The macros of a prompt replaced by their values.
class TCalcExpStrInfo {
public:
    using TValue = std::function<std::string(const std::string& expression)>;
    explicit TCalcExpStrInfo(TValue value) : m_value(std::move(value)) {}
    // Text with every macro ("%...%", or "<#=...#>" when the text holds "<#=") replaced by its value.
    std::string Format(const std::string& text) const;
    // Each (name, expression) as name=value (the name's macros replaced), joined by sep.
    std::string FormatDetails(const lib::TStringMap& map, const std::string& sep) const;

private:
    TValue m_value;
};

// Expands one defined item into the working items appended to list.
void ExpandAuditItem(api::TReport& report, lib::TAuditItem& item, lib::TAuditItemList& list);
// Appends the working items of every defined item of the report to list (the report's working list
// being rebuilt); the defined items' links to working items are cleared, to be made again.
void BuildWorkingAudits(api::TReport& report, lib::TAuditItemList& list);
// Rebuilds the report's working items from its defined ones and links batch items to theirs.
void PrepareWorkingAudits(api::TReport& report);
// The code a failure of the working item is known by: for an item made from a batch formula its code,
// ".", and the 32 lower-case hex digits of the MD5 digest of its formula.
std::string AuditItemCode(const lib::TAuditItem& item);
// The unit whose audit notes a run reads and removes: the information report's current record (which a
// batch audit moves from unit to unit), else the task's current unit; the other fields stay empty.
api::TAuditNoteKey CurrentNoteKey(api::TTask& task);
// The value of a list report's first key cell in its current row; empty for any other report.
std::string RowKeyOf(api::TReport& report);
// A formula that reads other reports: "->" outside double quotes, or GETHJH, ISFILLED, SUMIF, COUNTIF.
bool IsInterReportFormula(std::string_view formula);
// The formula is the built-in not-null check.
bool IsNotNullFormula(std::string_view formula);
// Empty cells read as zero in the audits of the task (task tags "TJ" and "KT", captions with "会统" or
// "月报").
bool TreatsNullAsZero(const api::TTask& task);
// "左右差额：" and the left side's value minus the right side's, with the larger count of decimals of
// the two values (trailing zeros dropped).
std::string AuditDifferenceText(api::TReport& report, const std::string& leftCompiled,
                                const std::string& rightCompiled);
// The text lines of a run's failures as a user reads them: mark, report, prompt and formula, then the
// detail, or the sides with their values and difference.
std::string AuditResultText(api::TReport& report, const TAuditResultList& results);
// A run's failures as the task book and the audit windows take them: with both sides rendered with their
// values and the difference for a comparison, else the related indicators. Evaluated on the report's
// data as it stands, so a list report must still stand on the row that failed.
std::vector<api::TAuditFailure> AuditFailures(api::TReport& report, const TAuditResultList& results);
std::string AuditFailuresText(const std::string& reportName, const std::vector<api::TAuditFailure>& failures);
// The cells (lower-case full references as the trace records them) with their values: "name(title)=value; "
// pairs, numbers with the cell's decimals; a cell of an earlier period ("@...") with the value read for it;
// trimmed.
std::string RelatedIndicatorsText(api::TReport& report, const std::vector<std::string>& cells);
// The cells each side of a formula read, as the result window marks them: the left's joined by ";", "/",
// the right's, upper case, trimmed.
std::string JoinAuditCellNames(const std::vector<std::string>& left, const std::vector<std::string>& right);

// The audit of one report for the current unit and period.
class TAuditor {
public:
    explicit TAuditor(api::TReport& report) : m_report(report) {}

    // Runs the report's audit: the working items, then the range checks. Results (when given) receives
    // the failures; codes collects the failed levels ("1" / "0" for range checks) once each. Returns the
    // codes joined by ",".
    std::string Audit(const TAuditScope& scope, TAuditResultList* results, std::vector<std::string>* codes);
    bool ItemsPass(const lib::TExpItemList& items);
    bool FormulaPasses(const std::string& compiled);
    // The full names of the main data cells that must not stay empty and are; true when there is one.
    bool CollectEmptyCells(std::vector<std::string>& list);
    // Evaluates the formula with the trace on and marks the cells it read when it fails; index is the
    // defined item's (outside the items for a range check). True when it passes.
    bool TraceAuditItem(int index, const std::string& formula);
    // Sets (mark) or clears the audit marks of the traced cells of this report; clearing empties the trace.
    void MarkAuditCells(bool mark, int kind);
    TAuditSides EvalAuditSides(const std::string& formula);
    // The formula with its cells named by their detail names, "=" and its value.
    std::string FormulaWithValues(const std::string& formula, const std::string& compiled);
    // The unit-code audit formula with "@Id" and "@UpId" as the typed codes; an empty formula passes.
    bool CheckUseridAudit(const std::string& formula, const std::string& id, const std::string& upId);
    // The value of a prompt macro: a calculated indicator's or the expression's, formatted.
    std::string InfoValue(const std::string& name);
    // The task's exemption condition holds for the current unit.
    bool IsAuditExempt();

private:
    bool AuditItems(const TAuditScope& scope, TAuditResultList* results, std::vector<std::string>& codes);
    void RangeChecks(TAuditResultList* results, std::vector<std::string>& codes);
    std::vector<std::string>* TraceList();

    api::TReport& m_report;
};

}  // namespace qs::formula
