/*
 * Implements the group-definition cell as a chain of definitions, one for the main group and an
 * optional one through Next for the sub-group. Copying, saving and loading all recurse along Next.
 * The saved text nests the sub-group's own option text under the key "next".
 */
#include "analysis/GroupDefCell.h"

#include <algorithm>

#include "analysis/Errors.h"
#include "analysis/Texts.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::analysis {

namespace {
// Indexed by TGroupType, so the order must match the enum.
constexpr const char* kGroupTypeNames[] = {"gt_codegroup", "gt_numfields", "gt_normal"};
}

TGroupDefCell::TGroupDefCell() : TLinkObj(api::lkGroupDefCell) { Reset(); }

void TGroupDefCell::Reset()
{
    Next.reset();
    CodeGroup.clear();
    // Reset does not touch Grouptype, Fields or FieldsDisp.
    Selectfileds = 1;
    SelectExp.Zz = "ID()";
}

void TGroupDefCell::AssignFrom(const TGroupDefCell* source)
{
    if (!source) {
        Reset();
        return;
    }
    // Self-assignment returns early. Copying from its own sub-group would still recurse through
    // Next.
    if (source == this) return;
    CodeGroup = source->CodeGroup;
    Selectfileds = source->Selectfileds;
    SelectExp = source->SelectExp;
    Grouptype = source->Grouptype;
    Fields = source->Fields;
    FieldsDisp = source->FieldsDisp;
    // The existing sub-group object is reused when there is one, and the copy then recurses down
    // the chain.
    if (source->Next) {
        if (!Next) Next = std::make_unique<TGroupDefCell>();
        Next->AssignFrom(source->Next.get());
    } else {
        Next.reset();
    }
}

std::unique_ptr<TGroupDefCell> TGroupDefCell::Clone() const
{
    auto copy = std::make_unique<TGroupDefCell>();
    copy->AssignFrom(this);
    return copy;
}

bool TGroupDefCell::CompileSelectExp(api::TReport& report)
{
    // The caption is the group basis caption followed by the formula text. The compile is silent,
    // so the failure is reported here instead.
    SelectExp.Hz = api::CompileFormulaSilent(report, texts::kGroupBasisCaption + SelectExp.Zz, SelectExp.Zz);
    if (!SelectExp.Hz.empty()) return true;
    ReportAnalysisError(texts::kGroupBasisBad1 + SelectExp.Zz + texts::kGroupBasisBad2);
    return false;
}

bool TGroupDefCell::SaveOptions(std::string& text) const
{
    lib::PutOpt(text, "CodeGroup", CodeGroup);
    lib::PutOptExp(text, "SelectExp", SelectExp);
    lib::PutOptInt(text, "Selectfileds", Selectfileds);
    // Any Grouptype above 2 is saved as "gt_normal".
    lib::PutOpt(text, "Grouptype", kGroupTypeNames[std::min<int>(Grouptype, gtNormal)]);
    lib::PutOpt(text, "Fields", Fields);
    lib::PutOpt(text, "FieldsDisp", FieldsDisp);
    if (Next) {
        std::string next;
        Next->SaveOptions(next);
        lib::PutOpt(text, "next", next);
    }
    return true;
}

void TGroupDefCell::LoadOptions(const std::string& text)
{
    CodeGroup = lib::GetOpt(text, "CodeGroup");
    lib::GetOptExp(text, "SelectExp", SelectExp);
    // An absent value loads as 0, not as the 1 that Reset sets.
    lib::GetOptInt(text, "Selectfileds", Selectfileds, 0);
    const std::string type = lib::GetOpt(text, "Grouptype");
    // An empty type loads as the code group, and an unknown name loads as gt_normal.
    Grouptype = type.empty() || type == kGroupTypeNames[0] ? gtCodeGroup
                : type == kGroupTypeNames[1]               ? gtNumFields
                                                           : gtNormal;
    Fields = lib::GetOpt(text, "Fields");
    FieldsDisp = lib::GetOpt(text, "FieldsDisp");
    const std::string next = lib::GetOpt(text, "next");
    if (!next.empty()) {
        if (!Next) Next = std::make_unique<TGroupDefCell>();
        Next->LoadOptions(next);
        // A sub-group without a code group is dropped, whatever its group type.
        if (Next->CodeGroup.empty()) Next.reset();
    }
}

void GroupCellDisplayText(const api::TReport& report, const api::TLinkObj* link, std::string& text)
{
    if (report.Kind != api::rkQueryList || !link || link->Kind() != api::lkGroupDefCell) return;
    text = lib::ReplaceAllStr(text, "@", "    ");
}

}  // namespace qs::analysis
