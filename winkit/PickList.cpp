/*
 * Pick-list helpers: a timed buffer of typed characters, prefix and exact lookups in item lists,
 * list height, the drop-down's top, and double-click cycling. Only TIncrementalSearch keeps state,
 * namely the search text and the time of the last key.
 */
#include "winkit/PickList.h"

#include "platform/encoding/Gbk.h"
#include "winkit/KitRules.h"

#include <algorithm>

namespace qs::winkit {

const std::string& TIncrementalSearch::Type(std::string_view ch, std::int64_t nowMs)
{
    // A gap of more than 2000 ms clears the text before this key. The time is recorded even for
    // keys that are not added.
    if (nowMs - m_last > kSearchResetMs) Reset();
    m_last = nowMs;
    // Only the first byte is tested: codes below 32 and DEL are rejected, while UTF-8 lead bytes
    // pass.
    const bool printable = !ch.empty() && static_cast<unsigned char>(ch[0]) >= 32 && ch[0] != 127;
    if (printable && CharLength(m_text) < kMaxSearchLength) m_text += ch;
    return m_text;
}

int FindItemByPrefix(const std::vector<std::string>& items, std::string_view prefix)
{
    if (prefix.empty()) return -1;
    const std::string wanted = enc::AsciiLower(prefix);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (enc::AsciiLower(items[i]).starts_with(wanted)) return static_cast<int>(i);
    }
    return -1;
}

int FindItem(const std::vector<std::string>& items, std::string_view value)
{
    if (value.empty()) return -1;
    const auto it = std::find(items.begin(), items.end(), value);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

int PickListHeight(int count, int dropDownCount, int itemHeight, int frame)
{
    const int shown = dropDownCount > 0 ? std::min(count, dropDownCount) : count;
    // A negative count leaves only the frame height.
    return std::max(shown, 0) * itemHeight + frame;
}

int DropDownTop(const ui::TRect& anchor, int height, int screenBottom)
{
    if (anchor.Bottom + height <= screenBottom) return anchor.Bottom;
    return std::max(0, anchor.Top - height);
}

int NextCycledItem(const std::vector<std::string>& items, int selected, std::string_view value)
{
    if (items.empty()) return -1;
    // Items a, b, c with nothing selected and value "c" give index 2, which wraps to 0. A value
    // that is not found gives -1, so the result is 0.
    if (selected < 0 || selected >= static_cast<int>(items.size())) selected = FindItem(items, value);
    return selected + 1 >= static_cast<int>(items.size()) ? 0 : selected + 1;
}

}  // namespace qs::winkit
