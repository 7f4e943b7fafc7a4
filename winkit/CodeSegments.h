// The rules of the segmented code edit, apart from the widgets: a code cut into fields of fixed
// lengths, where the focus goes while the user types and moves, and what a pick from a drop-down puts
// into a field. Lengths count characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// A segmented edit holds at most this many fields.
inline constexpr int kMaxCodeFields = 10;

// The text cut into consecutive pieces of the fields' lengths; fields beyond its end get "".
std::vector<std::string> SplitIntoFields(std::string_view text, const std::vector<int>& lengths);

// The field that has the focus after a character was typed into field (its text now textLength long):
// the next one once the field is full, except from the last.
int FieldAfterTyping(int field, int textLength, int maxLength, int fieldCount);

enum class TFieldKey { Backspace, Left, Right };
// The field a key moves to from field with the selection at [selStart, selEnd) of a text textLength
// long; -1 when the key stays in the field (the field handles it).
int FieldAfterKey(TFieldKey key, int field, int selStart, int selEnd, int textLength, int fieldCount);

// A picked list item reads "code name": its text up to the first blank. A tree item gives its whole
// text. Either is cut to maxLength characters; a field without a limit (0) keeps the code whole.
std::string PickedCode(std::string_view item, int maxLength, bool fromList);

// The width a list needs for its items: w10 is the width of ten characters of the font ("abcdef你好");
// each item counts Round(length / 10 * w10), the widest (at least minWidth) plus 100.
int ListTextWidth(const std::vector<std::string>& items, int w10, int minWidth);

}  // namespace qs::winkit
