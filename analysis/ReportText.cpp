/*
 * Writes the analysis parts of a report's text form as CR LF separated "name=value" lines, plus an
 * "<fxq …>" element for an analysis area. Link keys recurse through a group definition's Next
 * chain, and each following definition's whole key text becomes the value of "obj.next". The area
 * element writes its calculation conditions and then its indicators, one line each, and compiles
 * every formula against the area's source report, or against the task's Xxb report when the area
 * has none. The setup writer reads the filter options of the report's analysis object and adds the
 * list or floating-format keys when the object is of those classes.
 */
#include "analysis/ReportText.h"

#include "analysis/FilterOption.h"
#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "lib/Escape.h"
#include "lib/OptionText.h"
#include "lib/PrintSettings.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

constexpr char kCrLf[] = "\r\n";
// Type names indexed by link kind: a zb uses entry 0 and a group definition uses the entry at
// lkGroupDefCell.
constexpr const char* kObjectTypes[] = {"zb",     "horiZb", "floatZb", "subNodeFloatZb", "subCodeFloatZb",
                                        "groupZb"};

// Every key line of these writers goes through here, so all of them use CR LF between lines and
// "=" between name and value.
void SetLine(std::string& text, const std::string& name, const std::string& value)
{
    lib::SetOptionValue(text, name, value, kCrLf, "=");
}

// One line of an area element: ";"-separated pairs with the source and, for a source that is not empty,
// its compiled text escaped.
void PutFormula(std::string& line, const std::string& name, const std::string& source, api::TReport* report)
{
    // An empty name gives the keys "zz" and "hz", and "condition" gives "conditionzz" and
    // "conditionhz".
    lib::SetListOption(line, name + "zz", source);
    if (source.empty()) return;
    // Without a report the compiled text is empty, yet the hz pair is still written.
    const std::string compiled = report ? api::CompileFormula(*report, source, source) : std::string();
    lib::SetListOption(line, name + "hz", lib::EscapeStr(compiled));
}

}  // namespace

std::string ReportTextLinkKeys(const api::TLinkObj& object)
{
    std::string text;
    if (object.Kind() == api::lkZb) {
        const auto* zb = dynamic_cast<const api::TZb*>(&object);
        // A zb-kind object of another class yields no text at all, not even its type line.
        if (!zb) return {};
        SetLine(text, "obj.type", kObjectTypes[0]);
        SetLine(text, "obj.zb.name", zb->Expression);
    } else if (const auto* group = dynamic_cast<const TGroupDefCell*>(&object)) {
        SetLine(text, "obj.type", kObjectTypes[api::lkGroupDefCell]);
        SetLine(text, "obj.groupZb.codeGroup", group->CodeGroup);
        SetLine(text, "obj.groupZb.selectFileds", std::to_string(group->Selectfileds));
        lib::WriteExpPair(text, "obj.groupZb.selectExp", group->SelectExp, "=", kCrLf);
        // The next definition's keys are built by the same function and stored whole as the value
        // of one line.
        if (group->Next) SetLine(text, "obj.next", ReportTextLinkKeys(*group->Next));
    }
    return text;
}

std::string ReportTextCellKeys(const api::TDataCell& cell)
{
    return cell.Indicator ? ReportTextLinkKeys(*cell.Indicator) : std::string();
}

std::string ReportTextArea(api::TReport& report, const api::TFXQ& base)
{
    const auto* area = dynamic_cast<const TFXQ*>(&base);
    if (!area) return {};
    api::TReport* source = area->GetSourceReport();
    // The task's Xxb report stands in only when the area names no source report. With neither,
    // formulas keep only their source pairs.
    if (!source && report.Task) source = report.Task->GetXxbReport();
    const lib::TRect& r = area->FxqRect;
    std::string text = "<fxq rect=" + std::to_string(r.Left) + "." + std::to_string(r.Top) + "." +
                       std::to_string(r.Right) + "." + std::to_string(r.Bottom) +
                       " rowIsCondition=" + (area->RowisCondition ? "true" : "false") +
                       " expRpf=" + area->exprpf + ">" + kCrLf + "<calcConditions>" + kCrLf;
    for (const std::string& condition : area->CalcConditions) {
        std::string line;
        PutFormula(line, "", condition, source);
        text += line + kCrLf;
    }
    text += std::string("</calcConditions>") + kCrLf + "<zbs>" + kCrLf;
    for (const auto& zb : area->Zbs) {
        std::string line;
        // The indicator's Name is written as its formula source, and its condition gets the
        // "condition" prefix only when it is set.
        PutFormula(line, "", zb->Name, source);
        if (!zb->Condition.empty()) PutFormula(line, "condition", zb->Condition, source);
        lib::SetListOption(line, "method", std::to_string(zb->CalcMethod));
        text += line + kCrLf;
    }
    return text + "</zbs>" + kCrLf + "</fxq>";
}

std::string ReportTextAnalyseSetup(api::TReport& report)
{
    const api::TanalyseObj* object = report.GetAnalyseObj();
    const TFilterOption* filter = object ? FilterOf(*object) : nullptr;
    // With no analysis object, or an object without filter options, nothing is written, not even
    // "needAnalyseFilter".
    if (!filter) return {};
    std::string text;
    SetLine(text, "needAnalyseFilter", "true");
    const TBBQOption& periods = filter->BBQOption;
    SetLine(text, "bbq.option", BBQSelectName(periods.SelectKind));
    // The fixed period list is written only for bsFixBBQ, and the custom keys only for
    // bsCustomBBQ.
    if (periods.SelectKind == bsFixBBQ) SetLine(text, "bbq.bbqs", lib::JoinStrings(periods.FixedBBQs, ","));
    if (periods.SelectKind == bsCustomBBQ) {
        SetLine(text, "bbq.custom", CustomBBQName(periods.CustomKind));
        SetLine(text, "bbq.custom.special", SpecialBBQName(periods.SpecialKind));
        SetLine(text, "bbq.custom.prebbqi", std::to_string(periods.PreBBQi));
        SetLine(text, "bbq.custom.frombbq", periods.FromBBQ);
        SetLine(text, "bbq.custom.tobbq", periods.ToBBQ);
    }
    // The filter lines are skipped when its source is blank after trimming. The compiled text is
    // escaped like the area formulas.
    if (!lib::Trim(filter->Filter.Zz).empty()) {
        SetLine(text, "filter.name", filter->FilterName);
        SetLine(text, "filter.zz", filter->Filter.Zz);
        SetLine(text, "filter.hz", lib::EscapeStr(filter->Filter.Hz));
    }
    SetLine(text, "bbh.range", BBhRangeName(filter->BBhRange));
    SetLine(text, "btype.option", BtypeName(filter->BtypeOption));
    SetLine(text, "planar.option", PlanarName(filter->PlanarOption));
    // Each extra block depends only on the object's class, so an object matching both casts would
    // write both.
    if (const auto* list = dynamic_cast<const TanalyseListObj*>(object)) {
        SetLine(text, "list.returnTop", list->ReturnTop ? "true" : "false");
        SetLine(text, "list.returnCount", std::to_string(list->ReturnRecords));
        SetLine(text, "list.rpf", list->PlanarRpf);
    }
    if (const auto* floating = dynamic_cast<const TFloatFormatCal*>(object)) {
        std::string rows;
        // Every entry is followed by a comma, so rows 3 and 5 give "3,5,".
        for (std::int32_t line : floating->FloatRowCols) rows += std::to_string(line) + ",";
        SetLine(text, "float.rowcols", rows);
    }
    return text;
}

}  // namespace qs::analysis
