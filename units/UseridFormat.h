// The unit-code format of a task as the exchange code reads it: one line a segment of the code (width,
// the character 2, description, the character 2, code group), the task's code kind, and its unit-code
// audits compiled over the information report.
#pragma once

#include <string>
#include <vector>

#include "share/api/seams/UnitSeam.h"

namespace qs::units {

class TUseridFormat : public api::IUseridFormat {
public:
    // The segment lines alone: code kind 0, no audits.
    explicit TUseridFormat(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    // The task's format, code kind (the three stream bits kept with its definition) and audits.
    explicit TUseridFormat(api::TTask& task);

    bool IsCodeKind0() const { return m_codeKind == 0; }
    bool IsCodeKind2() const { return m_codeKind == 2; }
    int SegmentCount() const { return static_cast<int>(m_lines.size()); }
    // The first field read as a number (rounded); 18 when it is none or the segment does not exist.
    int SegmentWidth(int index) const;
    int FirstSegmentWidth() const { return SegmentWidth(0); }
    std::string SegmentDescription(int index) const { return Part(index, 1); }
    std::string SegmentGroup(int index) const { return Part(index, 2); }
    bool SegmentFlag(int) const { return false; }
    std::string EmptyText() const { return {}; }

    // The unit-code and upper-code audit formulas with "@Id" and "@UpId" (any case) standing as the quoted
    // texts "@Id" and "UpId", compiled over the information report (a faulty formula is shown under the
    // title of the unit-code caption + "审核公式" and gives ""). "" without a formula or a report.
    std::string CompiledUseridAudit() const;
    std::string CompiledUpidAudit() const;
    // The registration's base-unit condition, compiled as the registration holds it.
    std::string CompiledBaseCondition() const;

    // The model's view of the same lines.
    bool IsDefined() const override { return !m_lines.empty(); }
    int SectionCount() const override { return SegmentCount(); }
    int SectionLength(int section) const override { return SegmentWidth(section); }
    std::string SectionCode(int section) const override { return SegmentGroup(section); }
    bool SectionHasCheckDigit(int section) const override { return SegmentFlag(section); }
    std::string SectionNote(int section) const override { return SegmentDescription(section); }

private:
    std::string Part(int index, std::size_t part) const;
    std::string CompiledAudit(const std::string& formula) const;
    std::vector<std::string> m_lines;
    api::TTask* m_task = nullptr;
    int m_codeKind = 0;
};

// The audit formula with "@Id" and "@UpId" (any case) replaced by "\"@Id\"" and "\"UpId\"".
std::string QuoteCodeMacros(const std::string& formula);

}  // namespace qs::units
