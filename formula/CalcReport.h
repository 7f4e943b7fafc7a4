// The formula language's calculating report: every report a task opens once the language is installed.
// It keeps the report's calculation order (the cells calculated first, then the evaluation sequence), read
// from the report's calculation-order text whenever its cell lists are rebuilt, and evaluates its
// formulas, display conditions and default values through the text evaluator.
#pragma once

#include "share/api/report/CalcRpf.h"

#include <string>
#include <utility>
#include <vector>

namespace qs::formula {

class TcalcRpf : public api::TcalcRpf {
public:
    explicit TcalcRpf(api::TTask* task) : api::TcalcRpf(task) {}

    // A name with its data cell (nullptr for a name of the first list that names no cell).
    using TCalcList = std::vector<std::pair<std::string, api::TDataCell*>>;

    std::string EvaluateExpression(const std::string& compiled) override;
    void ApplyDefaultValues(bool all) override;
    // Rebuilds the cell lists, switches sheet mode on and reads the calculation order again.
    void IndexCells() override;

    // Reads "names || names" into CalcCellList and EvalSequence; raises for a name of the evaluation
    // sequence that names no cell (the lists stay as far as they were filled).
    void LoadCalcSequence();

    TCalcList CalcCellList;
    TCalcList EvalSequence;
};

}  // namespace qs::formula
