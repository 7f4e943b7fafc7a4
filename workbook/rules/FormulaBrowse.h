// The formula browser's tree of a task's calculation and audit formulas with its two text exports, and the
// formula evaluator's one evaluation of a typed formula on the current unit and period.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TReport;
}

namespace qs::workbook {

struct TFormulaNode {
    std::string Text;
    std::vector<TFormulaNode> Children;
};

// Two roots, "计算公式" and "审核公式", over the reports of the report's task (the report alone without a
// task). Raises "Rpf is Nil" without a report.
std::vector<TFormulaNode> BuildFormulaTree(const api::TReport* report);
// Every node in order, four blanks per level of depth, the text trimmed, CR LF after each.
std::string ExportAllFormulas(const std::vector<TFormulaNode>& roots);
// The node and its descendants, depth-first, each indented by one TAB per level below the node, CR LF after
// each.
std::string ExportFormulaNode(const TFormulaNode& node);

// The value of a formula for the report's current unit and period, formatted for its result type with 5
// decimals; '' when it does not compile (the compiler has shown why) or gives nothing. In the task's
// rounding-balance mode the balanced values are read.
std::string EvaluateFormula(api::TReport& report, const std::string& formula);

}  // namespace qs::workbook
