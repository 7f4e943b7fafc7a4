/*
 * Rule functions for the in-place cell editor. They choose the editor kind from a data cell's
 * type, item list and code settings, and decide from the editor's state which keys go back to the
 * owner. Placement and the list conversions sit beside them. LogicalItems puts the false word at
 * index 0 and the true word at 1, which ListValueOf and LogicalItemOf match as "F" and "T".
 */
#include "winkit/EditorRules.h"

#include "lib/NumFormat.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/CodeDictionary.h"
#include "winkit/CodeTree.h"
#include "winkit/Texts.h"

#include <algorithm>

#include <cmath>

namespace qs::winkit {

TEditorKind EditorKindOfCell(const api::TDataCell& cell, api::TCodeDictionary* codes)
{
    switch (cell.DataType) {
    case api::dtL: return ekList;
    case api::dtD: return ekDate;
    case api::dtM: return ekMemo;
    default: break;
    }
    if (!cell.Enums.empty()) return ekList;
    if (!cell.CodeInput || cell.CodeName.empty()) return ekEdit;
    if (cell.CodeDisplayFormat == 3) return ekCheckTree;
    // Without a dictionary, or when the group is not found, the cell falls back to the code tree.
    const api::TCode* group = codes ? codes->FindCode(cell.CodeName) : nullptr;
    return group && group->IsFlat() ? ekList : ekCodeTree;
}

bool ShowsDropButton(api::TMainCell& mainCell, api::TCodeDictionary* codes)
{
    api::TDataCell* cell = mainCell.IsDataCell() ? mainCell.GetDataCell() : nullptr;
    // Comparing with ekMemo leaves out edit and memo cells; lists, trees and the date picker get a
    // button.
    if (!cell || EditorKindOfCell(*cell, codes) <= ekMemo) return false;
    api::TReport* report = cell->GetReport();
    return report && report->CanEditCell(mainCell) && !cell->UsesBox();
}

bool KeyGoesToOwner(EditorKey key, const EditorKeyState& state)
{
    const bool edit = state.kind == ekEdit || state.kind == ekMemo;
    // Lists, trees and the date picker keep every key except Tab, Return and Escape.
    if (!edit) return key == EditorKey::Tab || key == EditorKey::Return || key == EditorKey::Escape;
    // With a selection, every key, Tab and Escape included, stays in the edit.
    if (state.hasSelection) return false;
    switch (key) {
    case EditorKey::Tab:
    case EditorKey::Escape: return true;
    case EditorKey::Return: return state.kind != ekMemo;
    case EditorKey::Left: return state.caret == 0;
    case EditorKey::Right: return state.caret >= state.textLength;
    // Arrows leave the edit only at its edge: Up while the caret is in the first line, Down once
    // it is in the last line.
    case EditorKey::Up: return state.caret <= state.firstLineLength;
    case EditorKey::Down: return state.caret >= state.textLength - state.lastLineLength;
    case EditorKey::Delete: return state.ctrl;
    case EditorKey::Other: break;
    }
    return false;
}

ui::TRect PlaceEditor(TEditorKind kind, const ui::TRect& cell, int verticalAlign, int textHeight,
                      int windowHeight)
{
    ui::TRect r = cell;
    switch (kind) {
    case ekEdit:
        r.Left += 2;
        if (verticalAlign == 2 && textHeight < r.Height()) {
            // Example: cell height 20, textHeight 13, middle: Top moves down lround(10 - 7) = 3
            // and the edit is 14 pixels high.
            r.Top += static_cast<int>(std::lround(r.Height() / 2.0 - (textHeight + 1) / 2.0));
            r.Bottom = r.Top + textHeight + 1;
        } else if (verticalAlign == 1) {
            r.Top = r.Bottom - textHeight;
        }
        return r;
    case ekList:
    case ekCodeTree:
    case ekCheckTree:
        // A window taller than the cell gets a negative offset and overhangs both edges: height 20
        // and window 24 give Top = cell.Top - 2.
        r.Top = cell.Top + static_cast<int>(std::lround((cell.Height() - windowHeight) / 2.0));
        r.Bottom = r.Top + windowHeight;
        return r;
    case ekMemo:
    case ekDate: break;
    }
    return r;
}

std::vector<std::string> LogicalItems(int logicalFormat)
{
    static const char* const kWords[5][2] = {
        {"是", "否"}, {"真", "假"}, {"正确", "错误"}, {"√", "×"}, {"yes", "no"}};
    // Formats outside 0 to 4 use the words of format 0.
    const auto& pair = kWords[logicalFormat >= 0 && logicalFormat < 5 ? logicalFormat : 0];
    return {pair[1], pair[0]};
}

std::string ListValueOf(const api::TDataCell& cell, int itemIndex, const std::string& shownText)
{
    if (cell.DataType == api::dtL) return itemIndex == 1 ? "T" : itemIndex == 0 ? "F" : "";
    if (!cell.Enums.empty() || cell.CodeDisplayFormat == 3) return shownText;
    return CodeOfItemText(shownText);
}

std::string NumberRefusal(const api::TDataCell& cell, const std::string& text)
{
    if (!lib::IsPlainFloatStr(text)) return kNotANumber;
    const int decimals = cell.DataType == api::dtI ? 0 : static_cast<int>(cell.Decimals);
    // Width counts the decimal point: width 8 with 2 decimals allows 5 integer digits; integer
    // cells ignore Decimals.
    const int digits = decimals > 0 ? cell.Width - decimals - 1 : cell.Width;
    std::string why = kNumberCapacity + std::to_string(std::max(0, digits)) + kNumberDigits;
    if (decimals > 0) why += kNumberAnd + std::to_string(decimals) + kNumberDecimals;
    return why + kNumberEnd;
}

int LogicalItemOf(const std::string& value) { return value == "F" ? 0 : value == "T" ? 1 : -1; }

}  // namespace qs::winkit
