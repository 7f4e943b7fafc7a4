/*
 * Adjusts the selected numeric cells of a basic report. CollectAdjustCells picks the cells.
 * ApplyCellAdjustment then either divides each value by a number or replaces it with a formula
 * evaluated for each cell. Every formula is compiled before anything changes, and a failure while
 * setting values puts back every value already changed. Recalculation and repainting run only
 * after all cells hold their new values.
 */
#include "workbook/rules/CellAdjust.h"

#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "workbook/rules/FormulaTexts.h"

#include <cmath>

namespace qs::workbook {

// Only reports of kind rkBasic can be adjusted.
bool CanAdjustReport(const api::TReport& report) { return report.Kind == api::rkBasic; }

std::vector<api::TDataCell*> CollectAdjustCells(api::TReport& report)
{
    std::vector<api::TDataCell*> cells;
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* cell = report.GetCell(row, col);
            // Only main cells are taken, so a merged area is visited once.
            if (!cell || !cell->IsMaincell() || !cell->OwnMainCell) continue;
            api::TMainCell& main = *cell->OwnMainCell;
            if (!main.Selected || main.IsFixCell()) continue;
            api::TDataCell* data = main.GetDataCell();
            // Cells are collected row by row, left to right within each row.
            if (data && data->IsNumeric() && data->IsUnitAdjust) cells.push_back(data);
        }
    return cells;
}

namespace {

std::string RowFormula(const std::string& text, const api::TDataCell& cell)
{
    // The row is 1-based. Example: the text "A$+B$" for a cell at row index 4 gives "A5+B5".
    const std::string row = std::to_string(cell.MainCell->GetCell()->Row + 1);
    std::string formula;
    for (char c : text) formula += c == '$' ? row : std::string(1, c);
    return formula;
}

std::string Divided(api::TDataCell& cell, long double divisor)
{
    // A value that does not parse counts as 0.
    const long double value = lib::StrToExtendedDef(cell.GetValue(), 0) / divisor;
    const long double scale = std::pow(10.0L, cell.Decimals);
    // Example: value "10", divisor 3 and Decimals 2 give 3.333…, which times 100 rounds to 333, so
    // the result is "3.33"; at most 15 significant digits are written.
    return lib::FloatToStrGeneral(static_cast<long double>(formula::RoundHalfAway(value * scale)) / scale, 15);
}

}  // namespace

void ApplyCellAdjustment(api::TReport& report, const std::vector<api::TDataCell*>& cells,
                         const std::string& text, const std::function<void(api::TDataCell&)>& repaint)
{
    long double divisor = 0;
    // Text that parses as a number is a divisor; any other text is a formula in which $ stands for
    // the cell's row.
    const bool byNumber = lib::TryStrToFloat(lib::Trim(text), divisor);
    // With an empty cell list, this is the only check that can throw.
    if (byNumber && divisor == 0) throw Exception(kAdjustZeroDivisor);
    // Every cell's formula compiles before any value changes.
    std::vector<std::string> formulas;
    if (!byNumber)
        for (api::TDataCell* cell : cells) {
            formulas.push_back(RowFormula(text, *cell));
            // The cell is the current one while its formula compiles, and the guard puts back the
            // previous current cell afterwards.
            api::TValueGuard current(api::CalcSwitches().CurrentCell, cell);
            const std::string caption = kAdjustFormulaCaption + text;
            if (!formula::IsValidCompiled(formula::CompileFormula(report, caption, formulas.back())))
                throw Exception(kAdjustBadFormula);
        }
    std::vector<std::string> saved;
    try {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            api::TDataCell& cell = *cells[i];
            // Saved before setting, so a SetValue that throws is undone as well.
            saved.push_back(cell.GetValue());
            if (byNumber) {
                cell.SetValue(Divided(cell, divisor));
            } else {
                api::TValueGuard current(api::CalcSwitches().CurrentCell, &cell);
                cell.SetValue(formula::TCalcContext(report).EvalFormulaText(formulas[i]));
            }
        }
    } catch (const std::exception& e) {
        // Only the cells reached so far are restored; the new error carries the original message
        // after kAdjustFailed.
        for (std::size_t i = 0; i < saved.size(); ++i) cells[i]->SetValue(saved[i]);
        throw Exception(kAdjustFailed + std::string(e.what()));
    }
    // Recalculation starts only once every cell has its new value.
    for (api::TDataCell* cell : cells) {
        report.RecalcAfterChange(*cell);
        if (repaint) repaint(*cell);
    }
}

}  // namespace qs::workbook
