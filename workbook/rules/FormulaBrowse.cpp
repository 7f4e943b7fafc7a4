/*
 * Builds the formula browser's two-root tree from the reports named by the task, flattens it into
 * text in two indentation styles, and evaluates a typed formula on one report. The first root
 * holds each report's cell formulas sorted by enc::CompareText. The second holds per-report groups
 * of logical (kind 0) and reasonable (kind 1) audit items. Reports without formulas or audit items
 * get no node. Evaluation compiles the formula, expands its items and evaluates them under the
 * balanced-values guard.
 */
#include "workbook/rules/FormulaBrowse.h"

#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"
#include "workbook/rules/EditPermission.h"
#include "workbook/rules/FormulaTexts.h"

#include <algorithm>

namespace qs::workbook {

namespace {

// A tree line longer than 255 characters keeps its first 254.
std::string CutLine(const std::string& line)
{
    return enc::GbkWidth(line) > 255 ? enc::GbkCut(line, 254) : line;
}

TFormulaNode& ReportNode(std::vector<TFormulaNode>& nodes, const api::TReport& report)
{
    // The returned reference points into the vector and is invalidated by the next emplace_back;
    // callers finish with it before adding another sibling.
    return nodes.emplace_back(TFormulaNode{report.Name + "(" + api::GetReportCaption(report) + ")", {}});
}

void ExportAll(const TFormulaNode& node, int depth, std::string& out)
{
    // Four blanks per level and trimmed text, unlike ExportBelow, which uses tabs and keeps the
    // text as it is.
    out += std::string(static_cast<std::size_t>(depth) * 4, ' ') + lib::Trim(node.Text) + "\r\n";
    for (const TFormulaNode& child : node.Children) ExportAll(child, depth + 1, out);
}

void ExportBelow(const TFormulaNode& node, int depth, std::string& out)
{
    out += std::string(static_cast<std::size_t>(depth), '\t') + node.Text + "\r\n";
    for (const TFormulaNode& child : node.Children) ExportBelow(child, depth + 1, out);
}

}  // namespace

std::vector<TFormulaNode> BuildFormulaTree(const api::TReport* report)
{
    if (!report) throw Exception(kNoReport);
    std::vector<std::string> names;
    api::ListTaskReportNames(*report, names);
    std::vector<const api::TReport*> reports;
    for (const std::string& name : names) {
        // Without a task every listed name maps to the report itself.
        const api::TReport* r = report->Task ? report->Task->FindReport(name) : report;
        if (r) reports.push_back(r);
    }
    std::vector<TFormulaNode> roots{{kCalcFormulasRoot, {}}, {kAuditFormulasRoot, {}}};
    for (const api::TReport* r : reports) {
        std::vector<std::string> lines;
        api::ListCellFormulas(*r, lines);
        if (lines.empty()) continue;
        std::sort(lines.begin(), lines.end(),
                  [](const std::string& a, const std::string& b) { return enc::CompareText(a, b) < 0; });
        TFormulaNode& node = ReportNode(roots[0].Children, *r);
        for (const std::string& line : lines) node.Children.push_back({CutLine(line), {}});
    }
    for (const api::TReport* r : reports) {
        TFormulaNode* node = nullptr;
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<TFormulaNode> items;
            // Item 0 is the built-in check of every report, not a formula of the task.
            for (int i = 1; i < r->AuditItems.Count(); ++i) {
                const lib::TAuditItem& item = r->AuditItems.GetItem(i);
                // Items with an empty Zz are dropped, and each pass of the outer loop takes only
                // one kind.
                if (item.Zz.empty() || static_cast<int>(item.Kind) != kind) continue;
                items.push_back({CutLine(item.Zz + kAuditNoteSep + item.Note), {}});
            }
            if (items.empty()) continue;
            // The report node is created lazily, once per report, and only when some kind has
            // items; nothing else is added to roots[1] meanwhile, so the pointer stays valid.
            if (!node) node = &ReportNode(roots[1].Children, *r);
            node->Children.push_back({kind == 0 ? kLogicalAudits : kReasonableAudits, std::move(items)});
        }
    }
    return roots;
}

std::string ExportAllFormulas(const std::vector<TFormulaNode>& roots)
{
    std::string out;
    for (const TFormulaNode& root : roots) ExportAll(root, 0, out);
    return out;
}

std::string ExportFormulaNode(const TFormulaNode& node)
{
    std::string out;
    ExportBelow(node, 0, out);
    return out;
}

std::string EvaluateFormula(api::TReport& report, const std::string& formula)
{
    // Compiled with an empty name and the trimmed formula text.
    const std::string compiled = formula::CompileFormula(report, "", lib::Trim(formula));
    if (!formula::IsValidCompiled(compiled)) return {};
    lib::TExpItemList items;
    formula::BuildExpItemList(report, compiled, items);
    // The guard lives until the function returns, so both evaluation and formatting run with the
    // flag raised in balance mode.
    api::TSwitchGuard balanced(api::CalcSwitches().BalancedValuesFlag,
                               InBalanceMode(report) || api::CalcSwitches().BalancedValuesFlag);
    const std::string value = formula::TCalcContext(report).EvaluateItems(items, compiled.front());
    // An empty value is returned as it is; anything else is formatted for the result type with 5
    // decimals.
    return value.empty() ? value : formula::FormatCalcResult(compiled.front(), 5, value);
}

}  // namespace qs::workbook
