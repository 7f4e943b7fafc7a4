// Grid set-up shared by the report and cell tests.
#pragma once

#include "share/api/Cell.h"
#include "share/api/Report.h"

namespace qs::test {

// Merges rows r0..r1 and columns c0..c1 into one area (edge bits as the stream stores them).
inline void Merge(api::TReport& report, int r0, int c0, int r1, int c1)
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            api::TCell* cell = report.GetCell(r, c);
            cell->Flags &= static_cast<std::uint8_t>(~(api::cfTopEdge | api::cfLeftEdge | api::cfBottomEdge | api::cfRightEdge));
            if (r == r0) cell->Flags |= api::cfTopEdge;
            if (r == r1) cell->Flags |= api::cfBottomEdge;
            if (c == c0) cell->Flags |= api::cfLeftEdge;
            if (c == c1) cell->Flags |= api::cfRightEdge;
        }
}

}  // namespace qs::test
