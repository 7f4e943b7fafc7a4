// What the update-script editor does to a script, without its window: the cell lists it shows, mapping
// selected cells, formulas for one cell or a run of cells of one row or column, the text of a mapping, the
// exported cell list and hand editing of the report section.
#pragma once

#include "units/scripts/UpdateScript.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
}  // namespace qs::api

namespace qs::units::scripts {

// One item of a cell list: the field, its type letter and the text shown.
struct TScriptCellItem {
    std::string Field;
    char Type = 'C';
    std::string Text;
};

// Order kinds of the cell lists.
enum : int { kOrderColumnsFirst = 0, kOrderRowsFirst = 1, kOrderByUses = 2 };

// The data cells of the report as list items ("field name"), in the order kind; the information report's
// lists begin with "UPID 上级代码". Order kByUses needs the script and sorts by SourceUseKey (unused
// fields first), rows first within the same key.
std::vector<TScriptCellItem> ListScriptCells(const api::TReport& report, int order,
                                             const TUpdateScript* script = nullptr);
// The sort key of a source field used n times: "b00000000" for none, else "c" and n as 8 hex digits.
std::string SourceUseKey(int uses);

// How the destination list shows the mapping of a field: "公式:" and the formula, "USERID 用户名称", or the
// source field and its cell's name; with the source report and "->" in front when that report is not
// the current one. Empty when the field is not mapped.
std::string DescribeMapping(const TReportCouple& couple, const std::string& destField,
                            const std::string& currentSource);

// Maps the selected source items onto destination items of the couple for the source report: with at most
// one selected destination, downwards from it (or from the top) one each until the list ends; with
// several, one to one ("源表元和目的表元数目不匹配！" when the counts differ). A pair of incompatible types
// raises "两表元数据类型不符！" and the pairs made before it stay.
void MapSelectedCells(TReportCouple& couple, const std::string& srcReport,
                      const std::vector<TScriptCellItem>& srcSelected,
                      const std::vector<TScriptCellItem>& dest, const std::vector<int>& destSelected);

// Compiles the formula against the source report and maps it onto the destination field when its type
// suits the field's type letter; raises with the text the user is told.
void SetCellFormula(TReportCouple& couple, api::TReport& srcReport, const std::string& formula,
                    const std::string& destField, char destType);
// One formula pattern for a run of destination cells of one column or one row: "$" stands for the row
// number or column letters of each cell, "($-1)" for the one before, "$" within double quotes stays.
// Every formula is checked before any is set: a failing one leaves the couple as it was.
void FormulaForCells(TReportCouple& couple, api::TReport& srcReport, const std::string& pattern,
                     const std::vector<TScriptCellItem>& destSelected);
// The pattern with n in the notation of the run (decimal row numbers, or column letters for columns).
std::string ExpandCellPattern(std::string_view pattern, int n, bool columnLetters);

// The text of "导出" of the cell page: per destination item its text padded or cut to 30 characters, and
// when mapped a TAB, "<--", a TAB and the mapping as shown; lines end with CR LF.
std::string ExportCellMapping(const TReportCouple& couple, const std::vector<TScriptCellItem>& dest,
                              const std::string& currentSource);

// The written script as text, and its report section (between "<report>" with its line end and
// "</report>").
std::string ScriptText(TUpdateScript& script);
std::string ReportSectionOf(const std::string& scriptText);
// Puts the section into the whole text and loads the result into the script: the script is replaced,
// and on a load error it keeps the couples read before the damaged one and the error is raised. Returns
// the text loaded.
std::string LoadWithReportSection(TUpdateScript& script, const std::string& wholeText,
                                  const std::string& section);

}  // namespace qs::units::scripts
