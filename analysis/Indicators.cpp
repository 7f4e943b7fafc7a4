#include "analysis/Indicators.h"

#include "analysis/Texts.h"
#include "lib/Records.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

const lib::TCalcItem* FindCalcItem(const api::TTask& task, const std::string& text)
{
    if (text.size() <= 2 || text.front() != '%' || text.back() != '%') return nullptr;
    const std::string name = text.substr(1, text.size() - 2);
    for (const lib::TCalcItem& item : task.CalcItems)
        if (enc::SameText(item.Name, name)) return &item;
    return nullptr;
}

// The item's result letter: the first character of its compiled formula.
char TypeLetterOf(const lib::TCalcItem& item)
{
    const std::string type = lib::Trim(item.Compiled);
    return type.empty() ? '\0' : type.front();
}

}  // namespace

bool IsExpResultTypeIn(const std::string& formula, const std::string& caption, api::TReport& report,
                       const TTypeSet& types)
{
    const std::string compiled = api::CompileFormula(report, caption, formula);
    return !compiled.empty() && types.Has(compiled.front());
}

bool IsCalcItemRef(const api::TTask& task, const std::string& text)
{
    return FindCalcItem(task, text) != nullptr;
}

bool IsCalcItemOfTypes(const api::TTask& task, const std::string& text, const TTypeSet& types)
{
    const lib::TCalcItem* item = FindCalcItem(task, text);
    return item && TypeLetterOf(*item) != '\0' && types.Has(TypeLetterOf(*item));
}

int CalcItemSumFlag(const api::TTask& task, const std::string& text)
{
    const lib::TCalcItem* item = FindCalcItem(task, text);
    return item ? (item->Mode != 0 ? 1 : 0) : -1;
}

char CalcItemTypeLetter(const api::TTask& task, const std::string& text)
{
    const lib::TCalcItem* item = FindCalcItem(task, text);
    return item ? TypeLetterOf(*item) : '\0';
}

bool IsValidZbRef(api::TReport& report, const std::string& name, const TTypeSet& types, TKindSet kinds)
{
    if (types.Has('H') || types.Has('P')) kinds.Add(api::rkPlanar);
    if (report.Task && IsCalcItemOfTypes(*report.Task, name, types)) return true;
    api::TCell* cell = report.FindCell(name);
    if (!cell || !cell->IsMaincell() || !cell->Report) return false;
    if (!kinds.Has(cell->Report->Kind)) return false;
    if (cell->IsPlanarTotalCell() && types.Has('H') && types.Has('N')) return true;
    api::TMainCell* main = cell->MainCell();
    if (!main || main->IsFixCell()) return false;
    api::TDataCell* data = main->GetDataCell();
    return data && types.Has(data->GetTypeChar()) && !cell->Report->IsPlanar();
}

bool CheckZbNames(api::TReport& report, const std::vector<std::string>& names, const TTypeSet& types,
                  std::string& badName)
{
    for (const std::string& name : names) {
        if (IsValidZbRef(report, name, types, TKindSet{0})) continue;
        badName = name;
        ui::ShowError("\"" + name + "\"" + texts::kNameIllegal + "\r" + CellTypeRuleText(types, false));
        return false;
    }
    return true;
}

std::string CellTypeRuleText(const TTypeSet& types, bool isFormula)
{
    std::string text = types.Has('Z') ? "指标" : "表元";
    text += "必须为数据表页的：";
    static const std::pair<char, const char*> kWords[] = {
        {'L', "逻辑型、"}, {'I', "整型、"}, {'N', "浮点型、"}, {'C', "字符型、"}, {'D', "日期型、"}};
    for (const auto& [letter, word] : kWords)
        if (types.Has(letter)) text += word;
    if (types.Has('H') || types.Has('Z') || isFormula) text += "或以上类型的";
    if (types.Has('H')) text += "二维表合计行表元、";
    if (types.Has('Z')) text += "计算指标、";
    text += isFormula ? "公式、" : "表元、";
    text.erase(text.size() - std::string("、").size());
    if (!types.Has('P')) text += ",且不能为二维表非合计行表元";
    return text + "!";
}

void CheckListZbs(api::TReport& sourceReport, const TZbList& zbs, std::string& message)
{
    message.clear();
    const bool planar = sourceReport.IsPlanar();
    api::TReport* rules =
        planar ? &sourceReport : (sourceReport.Task ? sourceReport.Task->GetXxbReport() : nullptr);
    if (!rules) rules = &sourceReport;
    for (const auto& [text, zb] : zbs) {
        api::TCell* cell = rules->FindCell(text);
        bool fails = false;
        if (cell && cell->Report) {
            api::TMainCell* main = cell->MainCell();
            const bool fixed = !main || main->IsFixCell();
            const bool analysisSheet = cell->Report->IsAnalysisKind();
            if (planar) {
                fails = (cell->Report != rules && cell->Report->IsPlanar()) || fixed || analysisSheet;
            } else {
                const bool total = cell->IsPlanarTotalCell();
                fails = analysisSheet || (fixed && !total) || (cell->Report->IsPlanar() && !total);
            }
        } else {
            const std::string compiled = api::CompileFormulaSilent(*rules, texts::kZbCaption + text, text);
            fails = compiled.empty();
        }
        if (fails) {
            message = texts::kZbCaption + text + texts::kZbIllegal +
                      (planar ? texts::kRuleListPlanar : texts::kRuleListUnits);
            return;
        }
    }
}

std::string IndicatorTextOfCell(api::TCell& cell)
{
    api::TReport* report = cell.Report;
    api::TMainCell* main = cell.MainCell();
    if (!report || !main || main->IsFixCell()) return {};
    switch (report->Kind) {
    case api::rkQueryList:
    case api::rkHoriList: {
        api::TDataCell* data = main->GetDataCell();
        const auto* zb = data ? dynamic_cast<const api::TZb*>(data->Indicator.get()) : nullptr;
        return zb ? zb->Expression : std::string();
    }
    case api::rkFormatCal:
    case api::rkFloatFormatCal: {
        const auto* area = dynamic_cast<const TFXQ*>(cell.GetFxq());
        if (!area) return {};
        const int index = area->ZbIndexOfCell(cell);
        return index >= 0 && index < static_cast<int>(area->Zbs.size())
                   ? area->Zbs[static_cast<std::size_t>(index)]->Name
                   : std::string();
    }
    default: return {};
    }
}

}  // namespace qs::analysis
