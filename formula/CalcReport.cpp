/*
 * Evaluates the report's compiled formulas and default values through a new calculating context on
 * each call. It also reads the report's calculation-order text into its two cell lists whenever
 * the cells are indexed again. A blank order text hands over to the derived order instead.
 */
#include "formula/CalcReport.h"

#include "formula/CalcContext.h"
#include "formula/Texts.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"

namespace qs::formula {

namespace {

// The names of a part of the calculation-order text: split at single blanks from the left until no blank
// is left or a piece would be empty; what remains is one last name.
std::vector<std::string> SplitNames(std::string_view text)
{
    std::vector<std::string> names;
    while (true) {
        const std::size_t blank = text.find(' ');
        // A blank at the very start of what remains also ends the split: for "A1  B2" (two blanks)
        // the pieces are "A1" and " B2", and the last keeps its blank.
        if (blank == std::string_view::npos || blank == 0) break;
        names.emplace_back(text.substr(0, blank));
        text.remove_prefix(blank + 1);
    }
    if (!text.empty()) names.emplace_back(text);
    return names;
}

}  // namespace

std::string TcalcRpf::EvaluateExpression(const std::string& compiled)
{
    // An empty compiled text gives an empty result without building a context.
    if (compiled.empty()) return {};
    return TCalcContext(*this).Evaluate(compiled);
}

void TcalcRpf::ApplyDefaultValues(bool all) { TCalcContext(*this).ApplyDefaultValues(all); }

void TcalcRpf::IndexCells()
{
    api::TcalcRpf::IndexCells();
    if (App::Exists()) api::CalcSwitches().SheetModeFlag = true;
    LoadCalcSequence();
}

void TcalcRpf::LoadCalcSequence()
{
    CalcCellList.clear();
    EvalSequence.clear();
    // The prepared run plans are reset so that no run takes steps prepared from the lists being
    // cleared.
    for (auto& plan : m_runPlans) plan.reset();
    const std::string_view text = ExpCalcSequence;
    if (lib::Trim(text).empty()) {
        DeriveCalcSequence();
        return;
    }
    // The text before "||" is the first list. With no "||", npos makes substr take the whole text,
    // and no evaluation sequence is read.
    const std::size_t bars = text.find("||");
    for (std::string& name : SplitNames(text.substr(0, bars))) {
        // A name of the first list that names no cell is still kept, with a null cell, and a run
        // skips it.
        api::TDataCell* cell = FindCell(name) ? FindDataCell(name) : nullptr;
        CalcCellList.emplace_back(std::move(name), cell);
    }
    if (bars == std::string_view::npos) return;
    for (std::string& name : SplitNames(text.substr(bars + 2))) {
        if (!FindCell(name)) throw Exception(Name + texts::kEvalSequenceError);
        api::TDataCell* cell = FindDataCell(name);
        EvalSequence.emplace_back(std::move(name), cell);
    }
}

}  // namespace qs::formula
