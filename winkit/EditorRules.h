// The rules of the in-place cell editor: which editor a cell gets, which keys go back to the sheet or
// grid that owns the editor, where the editor sits over its cell, and how cell values become the texts
// of the drop-down lists and back.
#pragma once

#include "platform/ui/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TMainCell;
class TCodeDictionary;
}  // namespace qs::api

namespace qs::winkit {

enum TEditorKind : std::uint8_t {
    ekEdit = 0,       // single-line edit: ordinary data cells
    ekMemo = 1,       // multi-line edit: memo cells
    ekList = 2,       // drop-down list: logical cells, item lists, flat code groups
    ekCodeTree = 3,   // drop-down code tree: code groups of several levels, or a missing group
    ekDate = 5,       // date picker
    ekCheckTree = 6,  // code tree with check boxes: several codes may be picked
};

// By the first rule that matches: L list, D date, M memo, an item list, not a code-input cell (edit),
// display format 3 (check tree), a flat group in the dictionary (list), otherwise the code tree.
TEditorKind EditorKindOfCell(const api::TDataCell& cell, api::TCodeDictionary* codes);

// Whether a sheet or grid draws a drop button in the cell: an editor kind above the memo, a cell that the
// report lets the user edit, and no formatted box in the cell.
bool ShowsDropButton(api::TMainCell& mainCell, api::TCodeDictionary* codes);

enum class EditorKey { Tab, Return, Escape, Left, Right, Up, Down, Delete, Other };

// What the key filter knows of the editor when a key arrives.
struct EditorKeyState {
    TEditorKind kind = ekEdit;
    bool hasSelection = false;
    int caret = 0;       // in characters
    int textLength = 0;  // in characters
    int firstLineLength = 0;
    int lastLineLength = 0;
    bool ctrl = false;
};

// True when the key goes to the owner instead of the editor.
bool KeyGoesToOwner(EditorKey key, const EditorKeyState& state);

// Vertical alignment of a cell: 0 top, 1 bottom, 2 middle.
// A single-line edit moves 2 pixels right and, in a middle- or bottom-aligned cell, shrinks to one line
// of textHeight; lists and trees keep their own height, centred on the cell; the rest fill the cell.
ui::TRect PlaceEditor(TEditorKind kind, const ui::TRect& cell, int verticalAlign, int textHeight,
                      int windowHeight);

// The list of a logical cell: the false word, then the true word, of display format 0 to 4.
std::vector<std::string> LogicalItems(int logicalFormat);
// The value that the chosen item of a list gives: "T" / "F" for a logical cell (none: ""), the text as
// shown for an item list or a multi-code cell, the code before the first blank otherwise.
std::string ListValueOf(const api::TDataCell& cell, int itemIndex, const std::string& shownText);
// Why a number cell refuses a typed text: it is no number, or it has more integer digits (the sign among
// them) or decimals than the cell holds.
std::string NumberRefusal(const api::TDataCell& cell, const std::string& text);
// The item that a logical cell's value selects: 0 for "F", 1 for "T", -1 otherwise.
int LogicalItemOf(const std::string& value);

}  // namespace qs::winkit
