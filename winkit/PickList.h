// The rules of the drop-down pick lists of the grids' in-place editors and of the other drop-downs of
// the kit: the incremental search of typed characters, the list's height, where a drop-down opens, and
// the next item of a list that a double click cycles through.
#pragma once

#include "platform/ui/Canvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// Typed characters collected for a search in a list: at most kMaxSearchLength characters, forgotten
// when more than kSearchResetMs passed since the last key.
class TIncrementalSearch {
public:
    static constexpr int kMaxSearchLength = 32;
    static constexpr std::int64_t kSearchResetMs = 2000;

    // One typed character (UTF-8) at nowMs; returns the search text. Control characters are not added.
    const std::string& Type(std::string_view ch, std::int64_t nowMs);
    // Backspace and Escape start a new search.
    void Reset() { m_text.clear(); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    std::int64_t m_last = 0;
};

// The first item that begins with prefix (ASCII letters without regard to case), -1 for none or for an
// empty prefix.
int FindItemByPrefix(const std::vector<std::string>& items, std::string_view prefix);
// The first item equal to value, -1 for none or an empty value.
int FindItem(const std::vector<std::string>& items, std::string_view value);

// The height of a list that shows count items (at most dropDownCount of them, when that is above 0)
// of itemHeight each, with frame pixels around them.
int PickListHeight(int count, int dropDownCount, int itemHeight, int frame);

// The top of a drop-down of that height for an anchor (screen coordinates): just below it, or above it
// when it would pass the screen's bottom, never above the screen's top.
int DropDownTop(const ui::TRect& anchor, int height, int screenBottom);

// The item a double click moves to: the one after selected (after the item equal to value when nothing is
// selected), from the last back to the first. -1 for an empty list.
int NextCycledItem(const std::vector<std::string>& items, int selected, std::string_view value);

}  // namespace qs::winkit
