// The calculation of a fixed sheet's analysis areas: each crossing cell of an area receives a statistic
// (sum, average, maximum, minimum, percentage, count) of its indicator over the unit records that its
// condition accepts. Areas with the same filter option share one walk over the unit records, and
// conditions with the same text are evaluated once per record for all of them. Results are written only
// after every walk, so a failed run leaves every cell as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formula/NumberPath.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::analysis {

class TFilterCalcFactory;
class TFXQ;

// Statistic kinds of area indicators.
enum TFxqKind : std::uint8_t {
    fkSum = 0,
    fkAverage = 1,
    fkMax = 2,
    fkMin = 3,
    fkPercent = 4,
    fkCount = 5,
    fkRankUp = 6,
    fkRankDown = 7
};

// A compiled expression as the run evaluates it: through the formula language's flattened number steps
// (the factory's list) where it has them, else as text.
using TFxqExpr = formula::TFlatFormulas::TRange;

struct TFxqCondition;

// One crossing cell: its indicator's compiled expression (with the parts of an average or percentage),
// its own condition and the statistic so far. What every record reads comes first, in few cache lines:
// a run walks many items per record.
struct TFxqZbItem {
    std::uint8_t Kind = fkSum;
    TFxqExpr FlatCompiled, FlatNumerator, FlatDenominator;
    TFxqCondition* Condition = nullptr;  // its own condition, shared by the items of the same text
    api::TReport* Source = nullptr;
    std::optional<long double> Value;
    long double Second = 0;  // the count of an average, the denominator sum of a percentage
    api::TDataCell* Target = nullptr;
    std::string Text;
    std::string Compiled;
    std::string Numerator, Denominator;  // compiled parts of a percentage
};

// One condition of a pass with the items it gates, or an indicator's own condition.
struct TFxqCondition {
    std::string Text;
    std::unique_ptr<api::ICompiledCondition> Compiled;
    std::vector<TFxqZbItem*> Items;
    api::TReport* Source = nullptr;
    // The condition as "IF(part1,IF(part2,…,1,0),0)" over its "&"-joined parts, flattened where the
    // number steps take it whole.
    TFxqExpr Flat;
    // An own condition's outcome on the record visited as number Record (evaluated once per record).
    std::int64_t Record = 0;
    bool Outcome = false;
};

// One walk over the records of one filter option.
struct TFxqPass {
    TFilterCalcFactory* Filter = nullptr;
    std::vector<std::unique_ptr<TFxqCondition>> Conditions;
};

class TFxqCalcFactory {
public:
    explicit TFxqCalcFactory(api::TTask& task) : m_task(task) {}

    // Builds every area of the report in its order; raises on an invalid formula or filter.
    void AddReport(api::TReport& report);
    void AddFxq(TFXQ& area);
    // Runs every pass, then writes every item's result into its cell.
    void Run();

    std::vector<std::unique_ptr<TFxqPass>> Passes;
    std::vector<std::unique_ptr<TFxqZbItem>> Items;
    // The indicators' own conditions, one per distinct text and source report.
    std::vector<std::unique_ptr<TFxqCondition>> OwnConditions;
    // Records visited over all passes, and the formulas whose evaluation failed (each once).
    std::int64_t Visited = 0;
    std::vector<std::string> Failed;
    // Indicator values and condition outcomes read through the number steps (the others took the text
    // path).
    std::int64_t FlatValues = 0;

private:
    TFxqPass& PassFor(TFilterCalcFactory& filter);
    // Compiles with the caption "分析区公式"; raises "分析区公式" + text + "不合法!" when nothing compiles.
    std::string CompileText(api::TReport& source, const std::string& text);
    std::unique_ptr<api::ICompiledCondition> CompileCondition(api::TReport& source, const std::string& text);
    // The own condition of that text (none for an empty one), compiled when it is first met.
    TFxqCondition* OwnCondition(api::TReport& source, const std::string& text);
    void PrepareFlat(TFxqCondition& condition, bool usable);
    void Accumulate(TFxqZbItem& item);
    std::optional<long double> EvalNumber(api::TReport& source, const std::string& compiled,
                                          const std::string& text, const TFxqExpr& flat);
    // Flattens every item's expressions that the number steps can take whole.
    void PrepareFlat();
    TFxqExpr Flatten(api::TReport& source, const std::string& compiled);
    // Brings the tables the flattened steps read to the information record's key; false when one has no
    // record there (the text path decides then).
    bool FlatTablesAtKey();
    // The condition holds on the current record (false where it fails to evaluate).
    bool Holds(TFxqCondition& condition);
    void WriteResults();

    api::TTask& m_task;
    formula::TFlatFormulas m_flat;
    std::vector<api::TReport*> m_flatReports;
    bool m_flatAtKey = false;
};

// Computes every analysis area of the report (a fixed sheet's own calculation runs after it).
void CalcReportFxqs(api::TReport& report);

}  // namespace qs::analysis
