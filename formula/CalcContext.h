// The text evaluator of compiled formulas and the cell values it reads and writes. An evaluation runs on
// one report (any report of a task: the formula language's calculating report and plain reports alike):
// a value stack of texts, operands resolved only when an operator or function needs them, every failure
// turned into the error marker. Cells are read and written in sheet mode (the values the report objects
// hold for the current period and unit) or table mode (the report tables at the information report's
// current record), as the program-wide switch says.
#pragma once

#include "formula/Builtins.h"
#include "lib/ExpItem.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::xbase {
class Table;
}

namespace qs::api {
class TCell;
struct TCalcSwitches;
}  // namespace qs::api

namespace qs::formula {

struct TPeriodPrefix;
struct TScaled;

class TCalcContext : public IBuiltinHost {
public:
    explicit TCalcContext(api::TReport& report);
    // A context on another report with the same switches.
    TCalcContext On(api::TReport& report) const { return TCalcContext(report, m_switches); }

    // ---- evaluation ----
    // Evaluates a compiled text; never raises (a failure gives the error marker). Clears the current cell.
    std::string Evaluate(const std::string& compiled) override;
    // Evaluates the pre-split items of a compiled text whose type letter is typeLetter.
    std::string EvaluateItems(const lib::TExpItemList& items, char typeLetter);
    // Runs built-in function id (its decimal text) on an argument text.
    std::string CallFunction(std::string_view id, std::string_view arguments);
    // Evaluates and formats for the type letter of the compiled text with the decimals; '' for an empty
    // compiled text or an empty result.
    std::string EvalFormatted(const std::string& compiled, int decimals);
    std::string EvalCompiledText(const std::string& compiled) { return EvalFormatted(compiled, 8); }
    // Compiles silently and evaluates; '' for a formula that does not compile.
    std::string EvalFormulaText(const std::string& formula);

    // ---- IBuiltinHost ----
    std::string CellOperand(const std::string& ref) override { return CellValueByName(ref); }
    std::string EarlierPeriodValue(const std::string& ref, bool asOperand) override
    {
        return EarlierPeriodOperand(ref, asOperand);
    }
    api::TReport& Report() override { return m_report; }
    api::TTask* Task() override;
    api::TDataCell* CurrentCell() override;

    // ---- cell values ----
    // The stored value of the cell in the current mode (read on the cell's own report).
    std::string GetCellValue(api::TDataCell& cell);
    // Writes a stored value in the current mode (on the cell's own report).
    void SetCellValue(api::TDataCell& cell, const std::string& value);
    // The cell's value as an operand of its type; "NULL" for no cell.
    std::string CellOperandOf(api::TDataCell* cell);
    // In sheet mode, without an audit trace or balanced values: the operand text of a number cell of a
    // basic report when it is the stored text itself (empty, or already rounded to the cell's decimals),
    // where it lies; nullptr where CellOperandOf must decide. owner is the cell's report.
    const std::string* PlainNumberOperand(api::TDataCell& cell, const api::TReport* owner);
    // The operand of the cell a reference names; raises for a reference that names no cell.
    std::string CellValueByName(const std::string& ref);
    // The operand of the grid cell at that position; '' when there is none.
    std::string GetCellOperandAt(int row, int col);
    // A stored text as an operand of the type letter.
    std::string ToOperand(char typeLetter, int decimals, std::string stored);
    void StoreCellResult(api::TDataCell& cell, const std::string& result, bool repaint);
    void StoreResultByName(const std::string& ref, const std::string& result, bool repaint);
    // "@-" count reference: with convert an operand of the cell's type, else the stored text; "NULL"
    // when the earlier period has no record.
    std::string EarlierPeriodOperand(const std::string& ref, bool convert);
    std::string EarlierPeriodValueByName(const std::string& name, int count, bool convert);
    std::string EarlierPeriodCellValue(api::TDataCell* cell, int count, bool convert);
    // The operands of a range's main cells, column by column (A1:B2 gives A1, A2, B1, B2); false when the
    // range's report does not exist.
    bool ExpandCellRange(const std::string& range, std::vector<std::string>& list) override;
    // An audit trace is being kept (SELF then reads nothing).
    bool AuditTracing() override;
    // Table mode: brings the report's table to the information report's current key (a basic report's
    // table seeks it); false when the table has no record of it.
    bool BringToXxbKey(api::TReport& report);
    // The cell's default value formatted for it; '' without a default-value formula.
    std::string GetDefaultValue(api::TDataCell& cell);
    void ApplyDefaultValues(bool all);
    // The record number of the report's data that the current key designates; -1 for none.
    int CurrentRecordNo();

private:
    TCalcContext(api::TReport& report, api::TCalcSwitches* switches) : m_report(report), m_switches(switches)
    {
    }
    bool SheetMode() const;
    bool BatchMode() const;
    bool BalancedValues() const;
    // Records a cell name or an earlier-period reference in the audit trace while one is kept.
    void Trace(const std::string& name) const;
    std::string EvaluateText(const std::string& compiled);
    std::string EvaluateItemList(const lib::TExpItemList& items, char typeLetter);
    // The number path of decoded items (NumberPath.cpp); false where the general path must evaluate.
    bool EvaluateNumberPath(const lib::TExpItemList& items, char typeLetter, std::string& result);
    // A number cell's operand for the number path: 1 a number, 2 no value, 0 the general path decides.
    // The reports whose tables stand at the current key, as found once in an evaluation.
    struct TReportsAtKey {
        struct TEntry {
            const api::TReport* report = nullptr;
            xbase::Table* table = nullptr;  // nullptr: no record of the key (every cell reads empty)
        };
        TEntry entries[4];
        TEntry spare;
        std::size_t count = 0;
    };
    int NumberCellOperand(api::TDataCell& cell, const api::TReport* owner, TScaled& out, TReportsAtKey& atKey);
    std::string NumberCellText(api::TDataCell& cell);
    std::string CachedEarlierValue(const std::string& cellName, int count, bool convert, bool& haveList);

    api::TReport& m_report;
    api::TCalcSwitches* m_switches;  // nullptr without an App
};

// The report named before "->" in the reference, else report; nullptr when that report does not exist.
api::TReport* ReportOfRef(api::TReport& report, std::string_view ref);
// A formula result as the field text of a cell of that type letter and decimals.
std::string FormatCalcResult(char typeLetter, int decimals, const std::string& value);
// Splits a compiled text into expression items appended to items, cells bound on the report.
void BuildExpItemList(api::TReport& report, const std::string& compiled, lib::TExpItemList& items);
// Decodes a list's items for the evaluator's number path (where every item has its step).
void DecodeNumberSteps(api::TReport& report, lib::TExpItemList& items);
// Appends every earlier-period item (the whole "@-" count and cell name) of a compiled text.
void CollectEarlierPeriodRefs(const std::string& compiled, std::vector<std::string>& list);

// The operators of the evaluator on value texts (exposed for the tests and the tree of calls).
std::string ApplyBinary(IOperandResolver& resolver, char op, const std::string& l, const std::string& r);
std::string ApplyUnary(IOperandResolver& resolver, char op, const std::string& r);
// A number as the evaluator writes it: rounded half up to exactly 8 decimals.
std::string F8(double x);

// The functions of aggregates, logic and ranks (by id) and the conditional-row blocks; "NULL" handled
// by the caller for ids these do not own. Found is false for an id that is not theirs.
// Visits the rows of the planar report that are not total rows, for the unit of the current key, in the
// period the prefix names (or every period of its range), that accept passes; the table stands on each
// visited row. Table mode for the duration; the information report's record is kept. False when the task
// or the planar report's table is missing.
bool VisitPlanarRows(TCalcContext& host, api::TReport& planar, const std::function<bool()>& accept,
                     const std::function<void()>& action, const TPeriodPrefix& prefix);
// The current key of the mode: the task's in sheet mode, the information report's current record in
// table mode. False when there is none.
bool CurrentKey(bool sheetMode, api::TTask& task, std::string& bbq, std::string& userid, std::string& btype);

std::string CallAggregate(TCalcContext& host, int id, std::string_view arguments, bool& found);
std::string SumIfBlock(TCalcContext& host, std::string_view block);
std::string CountIfBlock(TCalcContext& host, std::string_view block);
std::string MaxIfBlock(TCalcContext& host, std::string_view block);

}  // namespace qs::formula
