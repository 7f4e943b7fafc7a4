// Horizontal lists: the layout's columns from the block start to the last column describe one record;
// refreshing the list builds a new sheet in which that block is repeated once per record of the list
// calculation, optionally after a total block whose numeric cells sum the record blocks.
#pragma once

#include <string>
#include <vector>

#include "lib/Records.h"

namespace qs::api {
class TDataCell;
class TReport;
}  // namespace qs::api

namespace qs::analysis {

class THoriList;

class THoriListCalcFactory {
public:
    // Only for a horizontal list (kind 4): false otherwise.
    bool Init(api::TReport& report);
    // Fills the sheet's table from its source and lays the records out; false (the sheet may be half
    // grown) when a block cannot be added.
    bool Expand();
    // Appends one copy of the block at the right edge; false, and nothing changed, when the block's region
    // is not closed by area edges or is one merged area.
    bool AddBlock(int& blockStart);

private:
    bool RegionIsClosed(int blockStart) const;

    api::TReport* m_report = nullptr;
    THoriList* m_list = nullptr;
    int m_blockStart = 0;
    int m_width = 0;
    lib::TRect m_block{0, 0, 0, 0};
    std::vector<api::TDataCell*> m_linked;
};

// The sheet a horizontal list builds ("sub_Hor" and a number), registered in the list's task; nullptr when
// the list's block cannot be repeated.
api::TReport* BuildHorizontalList(api::TReport& list);

}  // namespace qs::analysis
