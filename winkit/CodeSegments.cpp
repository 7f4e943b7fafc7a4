/*
 * Cuts a code into fields whose lengths count UTF-8 characters, decides where the focus goes after
 * typing and arrow keys, trims a picked item to a field's code, and sizes a drop-down list from
 * the items' GBK widths.
 */
#include "winkit/CodeSegments.h"

#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cmath>

namespace qs::winkit {

namespace {

// The first count characters of a UTF-8 text.
std::string_view CharPrefix(std::string_view text, int count)
{
    std::size_t at = 0;
    // Steps over each lead byte and then any continuation bytes (10xxxxxx), stopping early at the
    // end of the text.
    for (int n = 0; at < text.size() && n < count; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

}  // namespace

std::vector<std::string> SplitIntoFields(std::string_view text, const std::vector<int>& lengths)
{
    std::vector<std::string> fields;
    for (int length : lengths) {
        // Negative lengths take nothing, and text beyond the last field is dropped: ABCDE with
        // {2,2,3} gives AB, CD, E.
        const std::string_view piece = CharPrefix(text, std::max(0, length));
        fields.emplace_back(piece);
        text.remove_prefix(piece.size());
    }
    return fields;
}

int FieldAfterTyping(int field, int textLength, int maxLength, int fieldCount)
{
    // maxLength 0 means no limit, so typing never moves on from such a field.
    return field + 1 < fieldCount && maxLength > 0 && textLength >= maxLength ? field + 1 : field;
}

int FieldAfterKey(TFieldKey key, int field, int selStart, int selEnd, int textLength, int fieldCount)
{
    switch (key) {
    case TFieldKey::Backspace:
    // Backspace and Left leave only from the field's start, never from the first field.
    case TFieldKey::Left: return selStart == 0 && field > 0 ? field - 1 : -1;
    case TFieldKey::Right: return selEnd >= textLength && field + 1 < fieldCount ? field + 1 : -1;
    }
    return -1;
}

std::string PickedCode(std::string_view item, int maxLength, bool fromList)
{
    // An item with no blank keeps its whole text, as find gives npos.
    if (fromList) item = item.substr(0, item.find(' '));
    return std::string(maxLength > 0 ? CharPrefix(item, maxLength) : item);
}

int ListTextWidth(const std::vector<std::string>& items, int w10, int minWidth)
{
    int widest = minWidth;
    for (const std::string& item : items)
        widest = std::max(widest, static_cast<int>(std::nearbyint(enc::GbkWidth(item) / 10.0 * w10)));
    return widest + 100;
}

}  // namespace qs::winkit
