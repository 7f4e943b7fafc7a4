/*
 * Checks and describes indicator references: cell names, calculation items written as %name%, or
 * formulas, judged by the one-letter result type (one of INLCDEG) that a compiled formula starts
 * with. The validation functions test a name against a type set and allowed sheet kinds and build
 * the error texts. The collectors gather selected cells of a sheet or of the task into candidate
 * lists with captions and new TZb objects. The typing functions give a data cell the type, width
 * and decimals that an indicator's result calls for.
 */
#include "analysis/Indicators.h"

#include "analysis/Dynamic.h"
#include "analysis/Errors.h"
#include "analysis/SheetHelpers.h"
#include "analysis/Texts.h"
#include "lib/Records.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// The first calculation item of the task whose name matches by enc::SameText. It returns nullptr
// unless text is at least three characters wrapped in '%', so "%%" names nothing.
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

// The compiled text's first character is the result type; a formula that does not compile (empty
// text) is never in types.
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

// -1 when text names no calculation item, 1 when the item's Mode is nonzero, else 0.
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

// A calculation item of a listed type passes first. Otherwise only an origin cell on a report of
// an admitted kind passes: a planar total cell when types has both H and N, or a non-fixed data
// cell of a listed type on a non-planar report. kinds is a copy, so admitting planar reports for H
// or P stays local.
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

// Stops at the first failing name: it is stored in badName, the error is shown, and false is
// returned. An empty list passes.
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

// Example: types N and C, not a formula: "表元必须为数据表页的：浮点型、字符型、表元,且不能为二维表非合计行表元!", since the
// trailing separator is erased and P is absent.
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

// message stays empty when every indicator passes; otherwise it holds the text for the first
// failing one. Names are resolved on the source sheet when it is planar, else on the task's
// GetXxbReport sheet, falling back to the source.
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
                // On a non-planar source, planar total cells are the only fixed or planar cells
                // accepted; analysis sheets never are.
                fails = analysisSheet || (fixed && !total) || (cell->Report->IsPlanar() && !total);
            }
        } else {
            // A text that names no cell must compile as a formula on the rules sheet.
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

namespace {

// A sheet built by a multidimensional analysis: the indicator of the cell's row (or column) after the
// dimension captions.
std::string IndicatorTextByPosition(const TOlapAnalyseObj& olap, const api::TCell& cell)
{
    // The dimension captions, and one more line for subtotals on top, come before the indicators.
    // Example: 2 dimensions, Needxj and ishjonTop set, RowIsZb, cell row 5: lead 3, index 2, so
    // Zbs[2]; row 2 gives index -1 and an empty text.
    int lead = static_cast<int>(olap.Dimensions.size());
    if (olap.Needxj && olap.ishjonTop) ++lead;
    const int index = (olap.RowIsZb ? cell.Row : cell.Col) - lead;
    return index >= 0 && index < static_cast<int>(olap.Zbs.size())
               ? olap.Zbs[static_cast<std::size_t>(index)]->Name
               : std::string();
}

}  // namespace

// Empty for a fixed cell or a cell without report or main cell. A format sheet with an olap object
// is answered by position; other format sheets reach the switch and use the cell's area.
std::string IndicatorTextOfCell(api::TCell& cell)
{
    api::TReport* report = cell.Report;
    api::TMainCell* main = cell.MainCell();
    if (!report || !main || main->IsFixCell()) return {};
    if (report->Kind == api::rkFormatCal)
        if (const auto* olap = dynamic_cast<const TOlapAnalyseObj*>(report->GetAnalyseObj()))
            return IndicatorTextByPosition(*olap, cell);
    switch (report->Kind) {
    case api::rkQueryList:
    case api::rkHoriList: {
        api::TDataCell* data = main->GetDataCell();
        // Only an indicator that is a TZb yields text, namely its expression.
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

// Items whose compiled formula is empty are skipped; withPercent gives the %name% form that
// FindCalcItem accepts.
std::vector<std::string> CalcItemNames(const api::TTask& task, const TTypeSet& types, bool withPercent)
{
    std::vector<std::string> names;
    for (const lib::TCalcItem& item : task.CalcItems) {
        const char letter = TypeLetterOf(item);
        if (letter == '\0' || !types.Has(letter)) continue;
        names.push_back(withPercent ? "%" + item.Name + "%" : item.Name);
    }
    return names;
}

namespace {

// Exact comparison, so names differing in case are both listed.
bool Listed(const TZbCandidates& list, const std::string& name)
{
    for (const TZbCandidate& entry : list)
        if (entry.Name == name) return true;
    return false;
}

// Adds the cell when it is of a kind the flags ask for and not listed yet.
void ConsiderCell(api::TCell& cell, TZbCandidates& list, int flags, const TTypeSet& types)
{
    api::TMainCell* main = cell.MainCell();
    if (!main) return;
    const std::string name = main->GetFullName();
    if (name.empty() || Listed(list, name)) return;
    api::TDataCell* data = main->IsDataCell() ? main->GetDataCell() : nullptr;
    // A cell passes when any kind named in flags fits; the entry gets no TZb here.
    const bool take = ((flags & kPickTypedData) && data && types.Has(data->GetTypeChar())) ||
                      ((flags & kPickFixed) && main->IsFixCell()) ||
                      ((flags & kPickPlanarTotal) && cell.IsPlanarTotalCell());
    if (take) list.push_back(TZbCandidate{name, main, nullptr, {}});
}

// Calls fn for every selected origin cell of the report, rows first.
template <class Fn>
void ForSelectedOrigins(api::TReport& report, Fn&& fn)
{
    for (int row = 0; row < report.RowCount; ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* cell = report.GetCell(row, col);
            if (!cell || !cell->IsMaincell()) continue;
            api::TMainCell* main = cell->MainCell();
            if (main && main->Selected) fn(*cell);
        }
}

// Items without a loaded object are skipped.
std::vector<api::TReport*> ReportsOf(std::vector<api::TReportItem>& items)
{
    std::vector<api::TReport*> reports;
    for (api::TReportItem& item : items)
        if (item.Object) reports.push_back(item.Object.get());
    return reports;
}

// A planar total cell takes its source cell's DetailName (or fullName) plus 合计. Another cell takes
// its DetailName when that is not blank after trimming, else fullName.
std::string CandidateCaption(api::TCell& cell, const std::string& fullName)
{
    if (cell.IsPlanarTotalCell()) {
        api::TMainCell* source = cell.GetTotalSourceCell();
        api::TDataCell* data = source ? source->GetDataCell() : nullptr;
        return (data ? data->DetailName : fullName) + "合计";
    }
    api::TMainCell* main = cell.MainCell();
    api::TDataCell* data = main ? main->GetDataCell() : nullptr;
    return data && lib::Trim(data->DetailName).size() > 0 ? data->DetailName : fullName;
}

}  // namespace

void CollectReportCells(const std::vector<api::TReport*>& reports, TZbCandidates& list, int flags,
                        const TTypeSet& types)
{
    for (api::TReport* report : reports)
        if (report)
            ForSelectedOrigins(*report, [&](api::TCell& cell) { ConsiderCell(cell, list, flags, types); });
}

// Each selected cell's pick text is looked up as a cell name on the sheet, and that named cell,
// not the selected one, is considered.
void CollectSheetCells(api::TReport& sheet, TZbCandidates& list, int flags, const TTypeSet& types)
{
    if (!sheet.IsAnalysisKind()) return;
    ForSelectedOrigins(sheet, [&](api::TCell& cell) {
        api::TCell* named = sheet.FindCell(cell.GetPickText());
        if (named && named->IsMaincell()) ConsiderCell(*named, list, flags, types);
    });
}

void CollectTaskCells(api::TTask& task, TZbCandidates& list, int flags, bool analysisReports,
                      const TTypeSet& types)
{
    CollectReportCells(ReportsOf(analysisReports ? task.AnalysisReports : task.Reports), list, flags, types);
}

// Without a task book nothing is added. Only the active analysis sheet's selection is read unless
// ZbsFromWholeTask is on; otherwise all task reports are read, the analysis reports when the
// active sheet is an analysis sheet. Only entries added by this call get a caption and a new TZb
// whose expression is the cell name.
void AppendZbsFromCells(api::TTask& task, TZbCandidates& list, const TTypeSet& types)
{
    api::ITaskBook* book = api::TaskBook();
    if (!book) return;
    api::IRpSheet* active = book->GetActiveSheet();
    api::TReport* sheet = active ? active->Report() : nullptr;
    const bool analysis = sheet && sheet->IsAnalysisKind();
    const std::size_t first = list.size();
    constexpr int kFlags = kPickTypedData | kPickPlanarTotal;
    if (analysis && !AnalysisSwitches().ZbsFromWholeTask)
        CollectSheetCells(*sheet, list, kFlags, types);
    else
        CollectTaskCells(task, list, kFlags, analysis, types);
    for (std::size_t i = first; i < list.size(); ++i) {
        TZbCandidate& entry = list[i];
        api::TCell* cell = entry.Cell ? entry.Cell->Cell : nullptr;
        entry.Caption = cell ? CandidateCaption(*cell, entry.Name) : entry.Name;
        entry.Zb = std::make_unique<api::TZb>();
        entry.Zb->Expression = entry.Name;
        entry.Zb->Caption = entry.Caption;
    }
}

// One text per origin cell of the first data row, left to right, until the first fixed cell: full
// name, '\x02', DetailName. Empty when there is no data row.
std::vector<std::string> DataRowCaptions(api::TReport& report)
{
    std::vector<std::string> captions;
    const int row = report.FirstDataRow();
    if (row < 0) return captions;
    for (int col = 0; col < report.ColCount; ++col) {
        api::TCell* cell = report.GetCell(row, col);
        if (!cell || !cell->IsMaincell()) continue;
        api::TMainCell* main = cell->MainCell();
        if (!main || main->IsFixCell()) break;
        api::TDataCell* data = main->GetDataCell();
        captions.push_back(main->GetFullName() + '\x02' + (data ? data->DetailName : std::string()));
    }
    return captions;
}

// text is left unchanged when name finds no cell. A fixed cell gives its text with blanks
// stripped; a data cell gives its DetailName or, when that is empty, the name.
void DisplayTextOfName(const std::string& name, api::TReport& report, std::string& text)
{
    api::TCell* cell = report.FindCell(name);
    api::TMainCell* main = cell ? cell->MainCell() : nullptr;
    if (!main) return;
    if (main->IsFixCell()) {
        text = lib::StripBlanks(main->Text, false);
        return;
    }
    api::TDataCell* data = main->GetDataCell();
    text = data && !data->DetailName.empty() ? data->DetailName : name;
}

// Example: 'C' gives 3; any letter outside the list gives -1. The callers below store this index
// as the data type.
int TypeIndexOfResultLetter(char letter)
{
    static constexpr char kLetters[] = "INLCDEG";
    for (int i = 0; kLetters[i] != '\0'; ++i)
        if (kLetters[i] == letter) return i;
    return -1;
}

// Decimals are reset for every type; N gets width 12 with 2 decimals, C 24, D and I 8, L 1, and
// other types keep their width.
void SetDefaultWidthByType(api::TDataCell& cell)
{
    cell.Decimals = 0;
    switch (cell.GetTypeChar()) {
    case 'C': cell.Width = 24; break;
    case 'D':
    case 'I': cell.Width = 8; break;
    case 'L': cell.Width = 1; break;
    case 'N':
        cell.Width = 12;
        cell.Decimals = 2;
        break;
    default: break;
    }
}

// A data cell already of this type is left alone. Otherwise the main cell becomes a data cell
// whose width and decimals come from kDefaults, in the letter order of TypeIndexOfResultLetter (N:
// 12, 2). An unknown letter is taken as character, and wrapping or autofit is switched off.
void SetCellTypeByExpType(api::TCell& cell, char letter)
{
    if (!cell.IsMaincell()) return;
    api::TMainCell* main = cell.MainCell();
    if (!main) return;
    if (main->IsDataCell())
        if (api::TDataCell* data = main->GetDataCell(); data && data->GetTypeChar() == letter) return;
    struct TDefault {
        std::uint8_t Width, Decimals;
    };
    static constexpr TDefault kDefaults[] = {{8, 0}, {12, 2}, {8, 0}, {24, 0}, {8, 0}, {0, 0}, {0, 0}};
    int type = TypeIndexOfResultLetter(letter);
    if (type < 0) type = api::dtC;
    main->Kind = api::mkData;
    api::TDataCell* data = main->GetDataCell();
    if (!data) return;
    data->DataType = static_cast<std::uint8_t>(type);
    data->Width = kDefaults[type].Width;
    data->Decimals = kDefaults[type].Decimals;
    main->GetLayout().SetWrapOrAutofit(false);
}

void TypeCellFromZb(api::TReport& report, api::TCell& cell, const std::string& zbText)
{
    api::TMainCell* main = cell.MainCell();
    api::TDataCell* data = main ? main->GetDataCell() : nullptr;
    if (!data) return;
    std::string name = zbText;
    // "@-" and the digits after it are stripped, leaving at least one character: "@-12ABC" gives
    // "ABC".
    if (zbText.starts_with("@-")) {
        std::size_t i = 2;
        while (i + 1 < zbText.size() && zbText[i] >= '0' && zbText[i] <= '9') ++i;
        name = zbText.substr(i);
    }
    // A letter without a type index (none of the system's results has one) is taken as character.
    const auto typeOf = [](char letter) {
        const int type = TypeIndexOfResultLetter(letter);
        return static_cast<std::uint8_t>(type < 0 ? api::dtC : type);
    };
    // Tests run in this order: calculation item, named cell, formula. A calculation item sets the
    // type, the default width, and auto-summing when its Mode is nonzero.
    if (report.Task && analysis::IsCalcItemRef(*report.Task, name)) {
        data->DataType = typeOf(CalcItemTypeLetter(*report.Task, name));
        SetDefaultWidthByType(*data);
        data->SetAutoSum(CalcItemSumFlag(*report.Task, name) == 1);
        return;
    }
    if (api::TCell* named = report.FindCell(name)) {
        api::TMainCell* namedMain = named->MainCell();
        // A planar total cell makes the cell numeric, while another named data cell is copied
        // whole; the main cell's flags are copied either way.
        if (named->IsPlanarTotalCell()) {
            data->DataType = api::dtN;
            ResetRpfCell(cell, "", false);
        } else if (api::TDataCell* source = namedMain ? namedMain->GetDataCell() : nullptr) {
            data->Assign(*source);
        }
        if (namedMain) main->Flags = namedMain->Flags;
        return;
    }
    // The full zbText, prefix included, is compiled; nothing changes when it does not compile.
    const std::string compiled = api::CompileFormulaSilent(report, zbText, zbText);
    if (compiled.empty()) return;
    data->DataType = typeOf(compiled.front());
    SetDefaultWidthByType(*data);
    if (enc::SameText(name, "ID()")) {
        data->Width = 18;
    } else if (enc::SameText(name, "NAME()") && report.Task) {
        if (api::TDataCell* unitName = report.Task->GetUserNameDataCell()) data->Width = unitName->Width;
    }
}

}  // namespace qs::analysis
