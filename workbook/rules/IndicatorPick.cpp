/*
 * Handles indicator-picker lines made of indicator, title and method joined by kPickSep. It splits
 * and joins those lines, chooses the title to show, and turns a cell clicked on a sheet into an
 * indicator, a title or a refusal text. It wraps numeric indicators that carry decimals in asint
 * and compiles each row before a list of lines is accepted. The refusal texts come from
 * CellTypeRuleText, which spells out the allowed letters.
 */
#include "workbook/rules/IndicatorPick.h"

#include "formula/Compiler.h"
#include "lib/RtlText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "workbook/rules/FormulaTexts.h"

namespace qs::workbook {

// Fills up to three pieces; missing ones stay empty. For example, "A", kPickSep, "B" gives
// indicator A, title B and an empty method. Text after a third separator is dropped.
TIndicatorLine SplitIndicatorLine(const std::string& line)
{
    TIndicatorLine parts;
    std::string* fields[3] = {&parts.Indicator, &parts.Title, &parts.Method};
    std::size_t start = 0;
    for (std::string* field : fields) {
        if (start > line.size()) break;
        const std::size_t sep = line.find(kPickSep, start);
        *field = line.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        start = sep == std::string::npos ? line.size() + 1 : sep + 1;
    }
    return parts;
}

std::string JoinIndicatorLine(const TIndicatorLine& line)
{
    // Each piece is trimmed before joining, so surrounding blanks do not survive a split and join.
    return lib::Trim(line.Indicator) + kPickSep + lib::Trim(line.Title) + kPickSep + lib::Trim(line.Method);
}

// An empty title shows the indicator. "%X%" shows X, while "%%" stays as it is because nothing is
// left between the signs.
std::string ShownTitle(const TIndicatorLine& line)
{
    const std::string& title = line.Title;
    if (title.empty()) return line.Indicator;
    if (title.size() >= 2 && title.front() == '%' && title.back() == '%') {
        const std::string bare = title.substr(1, title.size() - 2);
        return bare.empty() ? title : bare;
    }
    return title;
}

std::string CellTypeRuleText(const std::string& allowed, bool isFormula)
{
    const auto has = [&](char c) { return allowed.find(c) != std::string::npos; };
    // Z makes the subject an indicator rather than a cell. Each letter out of L, I, N, C and D
    // adds its type name, and H and Z add their extra kinds.
    std::string text = has('Z') ? "指标" : "表元";
    text += "必须为数据表页的：";
    const std::pair<char, const char*> types[] = {
        {'L', "逻辑型、"}, {'I', "整型、"}, {'N', "浮点型、"}, {'C', "字符型、"}, {'D', "日期型、"}};
    for (const auto& [letter, caption] : types)
        if (has(letter)) text += caption;
    if (has('H') || has('Z') || isFormula) text += "或以上类型的";
    if (has('H')) text += "二维表合计行表元、";
    if (has('Z')) text += "计算指标、";
    text += isFormula ? "公式、" : "表元、";
    text.resize(text.size() - std::string("、").size());
    if (!has('P')) text += ",且不能为二维表非合计行表元";
    return text + "!";
}

std::optional<TPickedCell> PickIndicatorCell(api::TReport& pickerReport, const std::string& allowed,
                                             api::TCell& cell, int column)
{
    // nullopt means the click is ignored; a result with Error means the pick is refused. Cells of
    // analysis-kind reports are never taken.
    if (!cell.Report || cell.Report->IsAnalysisKind()) return std::nullopt;
    api::TMainCell* main = cell.AreaMain();
    if (!main) return std::nullopt;
    TPickedCell picked;
    // Column 2 takes a data cell's full name, refusing names the picker report cannot find, fixed
    // cells other than planar total cells, or any pick when allowed contains '*'. Column 3 takes a
    // fixed cell's text as the title.
    if (column == 2) {
        const std::string name = main->GetFullName();
        if (name.empty()) return std::nullopt;
        const bool badFixed = main->IsFixCell() && !main->GetCell()->IsPlanarTotalCell();
        if (!pickerReport.FindCell(name) || badFixed || allowed.find('*') != std::string::npos) {
            picked.Error = kIllegalIndicator + name + "。" + CellTypeRuleText(allowed, true);
            return picked;
        }
        if (!main->IsFixCell() && cell.Report != &pickerReport && cell.Report->IsPlanar()) {
            picked.Error = kIllegalIndicator + name + kNoOtherPlanar;
            return picked;
        }
        api::TDataCell* data = main->IsFixCell() ? nullptr : main->GetDataCell();
        if (!data) return std::nullopt;
        picked.Indicator = name;
        picked.Title = lib::Trim(data->DetailName).empty() ? std::string() : data->DetailName;
        picked.Taken = true;
        return picked;
    }
    if (column == 3 && main->IsFixCell()) {
        picked.Title = main->GetFixedText();
        picked.Taken = true;
        return picked;
    }
    return std::nullopt;
}

std::string WithoutDecimals(api::TReport& report, const TIndicatorLine& line)
{
    const std::string indicator = lib::Trim(line.Indicator);
    // An empty indicator, or one with the percent method, is returned untouched. Otherwise a
    // numeric cell with decimals, or a compiled formula whose text starts with 'N', becomes
    // "asint(x)".
    if (indicator.empty() || line.Method == kPercentMethod) return line.Indicator;
    bool wrap = false;
    if (api::TDataCell* cell = report.FindDataCell(indicator)) {
        wrap = cell->IsNumeric() && cell->Decimals > 0;
    } else {
        const std::string compiled = formula::CompileFormula(report, kIndicatorCaption + indicator, indicator);
        wrap = formula::IsValidCompiled(compiled) && compiled.front() == 'N';
    }
    return wrap ? "asint(" + indicator + ")" : line.Indicator;
}

std::optional<std::vector<std::string>> AcceptIndicatorRows(api::TReport& report, const std::string& allowed,
                                                            const std::vector<TIndicatorLine>& rows,
                                                            std::string& error)
{
    std::vector<std::string> lines;
    for (const TIndicatorLine& row : rows) {
        const std::string indicator = lib::Trim(row.Indicator);
        // Blank indicators are skipped. The first one that does not compile stops the whole list
        // with the error text set.
        if (indicator.empty()) continue;
        const std::string compiled =
            formula::CompileFormulaSilent(report, kIndicatorCaption + indicator, indicator);
        if (!formula::IsValidCompiled(compiled)) {
            error = kIllegalIndicator + indicator + "。" + CellTypeRuleText(allowed, true);
            return std::nullopt;
        }
        lines.push_back(JoinIndicatorLine(row));
    }
    return lines;
}

}  // namespace qs::workbook
