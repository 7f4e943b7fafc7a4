/*
 * Validates the query-list wizard's inputs and copies group-definition fields between a
 * TGroupDefCell and the wizard's TGroupDefFields. CheckSortZbs checks a semicolon-separated sort
 * list against the indicator names. CheckGroupDefFields checks a group definition against the type
 * letter its compiled basis starts with. Both checks return an empty string on success, otherwise
 * the message for the first problem found.
 */
#include "analysis/QueryListWizard.h"

#include "analysis/GroupDefCell.h"
#include "analysis/Ranges.h"
#include "analysis/Texts.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::analysis {

std::string CheckSortZbs(const std::string& sortText, const std::vector<std::string>& indicators)
{
    std::size_t start = 0;
    // Using <= also reads the segment after the last ';'. For example "A; ;B" yields "A", " " and
    // "B", and the blank entry is skipped.
    while (start <= sortText.size()) {
        std::size_t end = sortText.find(';', start);
        if (end == std::string::npos) end = sortText.size();
        const std::string entry = sortText.substr(start, end - start);
        const std::string trimmed = lib::Trim(entry);
        if (!trimmed.empty()) {
            bool known = false;
            for (const std::string& zb : indicators)
                if (enc::AsciiUpper(lib::Trim(zb)) == enc::AsciiUpper(trimmed)) known = true;
            if (!known) return texts::kSortZbIllegal + entry;
        }
        start = end + 1;
    }
    return {};
}

std::string CheckGroupDefFields(api::TReport& report, const TGroupDefFields& fields)
{
    if (lib::Trim(fields.Basis).empty()) return texts::kGroupBasisRequired;
    const std::string compiled = api::CompileFormulaSilent(report, texts::kGroupBasisTitle, fields.Basis);
    // An empty compile result is reported as an invalid basis; otherwise its first character
    // decides which group kinds the basis allows.
    if (compiled.empty()) return texts::kGroupBasisInvalid;
    const char letter = compiled.front();
    switch (fields.Kind) {
    case gtCodeGroup:
        if (lib::Trim(fields.CodeGroup).empty()) return texts::kGroupCodeGroupRequired;
        if (letter != 'C') return texts::kGroupCodeGroupNeedsText;
        return {};
    case gtNumFields: {
        if (letter != 'I' && letter != 'N') return texts::kGroupRangesNeedNumber;
        TdataBlocks ranges, displays;
        try {
            // Ranges and their display texts are parsed separately, so the message prefix tells
            // which of the two failed.
            ParseRanges(fields.Ranges, ranges);
        } catch (const Exception& e) {
            return texts::kGroupRangesError + std::string(e.what());
        }
        try {
            ParseRangeTexts(fields.RangeTexts, displays);
        } catch (const Exception& e) {
            return texts::kGroupRangeTextsError + std::string(e.what());
        }
        // Each range needs exactly one display text.
        if (ranges.size() != displays.size()) return texts::kGroupRangeCountsDiffer;
        return {};
    }
    default:
        if (letter != 'C' && letter != 'D' && letter != 'L' && letter != 'M')
            return texts::kGroupCustomBadType;
        return {};
    }
}

TGroupDefFields GroupDefFieldsOf(const TGroupDefCell& definition)
{
    TGroupDefFields fields;
    fields.Basis = definition.SelectExp.Zz;
    fields.Kind = definition.Grouptype;
    fields.CodeGroup = definition.CodeGroup;
    fields.Levels = definition.Selectfileds;
    // FieldsDisp serves as range texts for number ranges and as the display expression for normal
    // groups; other kinds leave both fields at their defaults.
    if (definition.Grouptype == gtNumFields) {
        fields.Ranges = definition.Fields;
        fields.RangeTexts = definition.FieldsDisp;
    } else if (definition.Grouptype == gtNormal) {
        fields.DisplayExp = definition.FieldsDisp;
    }
    return fields;
}

void StoreGroupDefFields(const TGroupDefFields& fields, TGroupDefCell& definition)
{
    definition.CodeGroup = fields.CodeGroup;
    definition.Selectfileds = fields.Levels;
    // Only the basis text is kept in SelectExp; its second part is set empty.
    definition.SelectExp = {fields.Basis, ""};
    definition.Grouptype = fields.Kind;
    // Number ranges and the default branch (normal and any other kind) overwrite CodeGroup with a
    // fixed name, so the entered code group survives only for code groups.
    switch (fields.Kind) {
    case gtCodeGroup:
        definition.Fields.clear();
        definition.FieldsDisp.clear();
        break;
    case gtNumFields:
        definition.CodeGroup = texts::kGroupRangesName;
        definition.Fields = fields.Ranges;
        definition.FieldsDisp = fields.RangeTexts;
        break;
    default:
        definition.CodeGroup = texts::kGroupCustomName;
        definition.Fields.clear();
        definition.FieldsDisp = fields.DisplayExp;
    }
}

}  // namespace qs::analysis
