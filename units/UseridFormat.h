// The unit-code format of a task as the exchange code reads it: one line a segment of the code (width,
// the character 2, description, the character 2, code group).
#pragma once

#include <string>
#include <vector>

#include "share/api/seams/UnitSeam.h"

namespace qs::units {

class TUseridFormat : public api::IUseridFormat {
public:
    explicit TUseridFormat(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    int SegmentCount() const { return static_cast<int>(m_lines.size()); }
    // The first field read as a number (rounded); 18 when it is none or the segment does not exist.
    int SegmentWidth(int index) const;
    int FirstSegmentWidth() const { return SegmentWidth(0); }
    std::string SegmentDescription(int index) const { return Part(index, 1); }
    std::string SegmentGroup(int index) const { return Part(index, 2); }
    bool SegmentFlag(int) const { return false; }
    std::string EmptyText() const { return {}; }

    // The model's view of the same lines.
    bool IsDefined() const override { return !m_lines.empty(); }
    int SectionCount() const override { return SegmentCount(); }
    int SectionLength(int section) const override { return SegmentWidth(section); }
    std::string SectionCode(int section) const override { return SegmentGroup(section); }
    bool SectionHasCheckDigit(int section) const override { return SegmentFlag(section); }
    std::string SectionNote(int section) const override { return SegmentDescription(section); }

private:
    std::string Part(int index, std::size_t part) const;
    std::vector<std::string> m_lines;
};

}  // namespace qs::units
