// The group-definition cell of a query list: how the listed records are grouped (by a code group, by
// numeric ranges or by a display formula), with an optional sub-group. It is the linked object of its data
// cell and keeps its settings in the cell's property text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/Ranges.h"
#include "lib/Records.h"
#include "share/api/report/LinkObj.h"

namespace qs::api {
class TReport;
}

namespace qs::analysis {

enum TGroupType : std::uint8_t {
    gtCodeGroup = 0,  // "gt_codegroup"
    gtNumFields = 1,  // "gt_numfields"
    gtNormal = 2,     // "gt_normal"
};

class TGroupDefCell : public api::TLinkObj {
public:
    TGroupDefCell();

    // Drops the sub-group and puts the code group, its level count and the group basis back.
    void Reset();
    // Copies the definition with its sub-groups; nullptr resets.
    void AssignFrom(const TGroupDefCell* source);
    std::unique_ptr<TGroupDefCell> Clone() const;
    // Compiles the group basis against the report; false (after reporting it) when it does not compile.
    bool CompileSelectExp(api::TReport& report);

    // The ";"-separated definition text ("next" holds the sub-group's own).
    bool SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;

    std::unique_ptr<TGroupDefCell> Next;
    std::string CodeGroup;
    std::int32_t Selectfileds = 1;
    lib::TExp SelectExp{"ID()", ""};
    std::uint8_t Grouptype = gtCodeGroup;
    std::string Fields;
    std::string FieldsDisp;
    // Parsed forms of Fields and FieldsDisp, filled by the list calculation; neither stored nor copied.
    TdataBlocks Ranges;
    TdataBlocks RangeTexts;
};

// In a query list, a data cell linked to a group definition shows every "@" of its text as four blanks.
void GroupCellDisplayText(const api::TReport& report, const api::TLinkObj* link, std::string& text);

}  // namespace qs::analysis
