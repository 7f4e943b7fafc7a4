// The rows of the property grid, apart from the widget: one property per row with its caption, value,
// dotted name, committed value, kind, item list, options and extra text; groups that open and close by
// the dotted names; the commit of a changed value that the owner may veto; the position of a value in
// its item list; and the kinds' editors, character filters and colour texts. The grid window draws and
// edits these rows (winkit/ui/PropertyView.h).
#pragma once

#include "platform/ui/Canvas.h"

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// The kinds of a row, by the texts the owners give (compared without regard to case; any other text is
// a plain editable string).
enum class TPropKind { ColorEnum, Enum, Boolean, EnumList, Color, Custom, ReadOnly, Integer, Float, String };
TPropKind PropKindOf(std::string_view kind);

// The editor a kind gets: a plain edit, an ellipsis button, a drop-down pick list.
enum class TEditStyle { Simple = 0, Ellipsis = 1, PickList = 2 };
TEditStyle EditStyleOf(TPropKind kind);
// Whether the user may type into the editor of that kind.
bool IsTextEditable(TPropKind kind);
// Whether the value column shows a colour swatch instead of the text.
bool ShowsSwatch(TPropKind kind);
// Whether a typed character reaches the editor: integer and colour rows take digits and Backspace, float
// rows also "."; other kinds take everything.
bool AcceptsChar(TPropKind kind, char32_t ch);

// The item list of a pick list: split at "," with "\"" quoting; at least one (maybe empty) item.
std::vector<std::string> SplitItemList(std::string_view items);

// A colour value: the hexadecimal text of its number, upper case, no prefix, no leading zeros.
std::string ColorToText(ui::TColor color);
// The number the text spells in hexadecimal; white when it spells none (also for the "..." of a list).
ui::TColor ColorOfText(std::string_view text);
// The frame of a swatch: black, white around a black colour.
ui::TColor SwatchFrameColor(ui::TColor color);
// The item of a colour pick list that asks for a colour of the user's choice.
inline constexpr const char* kCustomColorItem = "...";

// The option names the grid keeps in a row's options text.
inline constexpr const char* kOptType = "type";
inline constexpr const char* kOptHasChildren = "hasChildren";
inline constexpr const char* kOptExpanded = "expended";

struct TPropertyRow {
    std::string Caption;
    std::string Value;      // shown and edited
    std::string Name;       // the key; "group.member" for members of a group
    std::string Committed;  // the value last accepted
    std::string Kind;
    std::string Items;    // the pick list, "," between items
    std::string Options;  // ";" between pairs, "=" in them
    std::string Extra;    // kept with the row for the owner
    bool Hidden = false;
    // The owner's object for this row (a font, a list); the grid neither makes nor frees it.
    std::any Object;

    bool IsChanged() const { return Value != Committed; }
};

// The parent of a dotted name (the text before its last dot; "" for none) and its depth (the dots).
std::string ParentName(std::string_view name);
int NameDepth(std::string_view name);

// Asked before a changed value is committed: sender-independent name, the value that may be changed,
// and whether the commit may go ahead.
using TValueChangeEvent = std::function<void(const std::string& name, std::string& newValue, bool& canChange)>;

class TPropertyRows {
public:
    // Appends a row (hidden when it is a member of a group). Raises qs::Exception with the three lines
    // "属性重复", "属性名：" + name (without "addprops."), "属性中文名：" + caption when the name exists.
    void AddProperty(const std::string& caption, const std::string& name, const std::string& kind,
                     const std::string& value, const std::string& items, const std::string& extra);
    void Clear();
    // The properties added since the last Clear.
    int Count() const { return static_cast<int>(m_rows.size()); }
    TPropertyRow& Row(int row) { return m_rows.at(static_cast<std::size_t>(row)); }
    const TPropertyRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

    // The row of a name (ignoring case), -1 for none.
    int IndexOfName(std::string_view name) const;
    // False (value untouched) when there is no such row.
    bool GetValue(std::string_view name, std::string& value) const;
    // Current and committed value; nothing is asked.
    void SetValue(std::string_view name, const std::string& value);
    // The position of the current value in the row's item list, from 0; -1 for a value that no item
    // equals, and for a name no row has.
    int GetValueIndex(std::string_view name) const;
    std::string GetValueIndexStr(std::string_view name) const;
    // Read-only rows get the kind "readonly"; otherwise the kind the row was added with comes back.
    void SetReadOnly(std::string_view name, bool readOnly);
    bool GetOptions(std::string_view name, std::string& options) const;
    void SetOptions(std::string_view name, const std::string& options);
    bool HasChildren(std::string_view name) const;
    bool IsExpanded(std::string_view name) const;

    // Opens or closes the group of the row: direct members show on opening, deeper ones only when their
    // own group is open; closing hides every member.
    void ToggleExpanded(int row);
    // The nearest shown row after (step 1) or before (step -1) row; -1 when there is none.
    int NextVisibleRow(int row, int step) const;

    // Commits the row's value: a changed value is first offered to onChange (which may replace it and may
    // refuse); the value becomes the committed one unless refused. True unless refused.
    bool CommitRow(int row, const TValueChangeEvent& onChange);

private:
    std::vector<TPropertyRow> m_rows;
};

}  // namespace qs::winkit
