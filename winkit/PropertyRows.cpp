/*
 * Maps a property grid's kind texts to editing behaviour and keeps TPropertyRows, a flat list of
 * rows. A dotted name makes a row a member of the group named before its last dot. Rows are found
 * by a case-insensitive linear scan of names. Each row holds Value, the text being edited, and
 * Committed, the last accepted text; CommitRow runs the change callback and copies Value to
 * Committed only when the change is allowed. The original type, the has-children flag and the
 * expanded flag are stored as text in each row's Options string.
 */
#include "winkit/PropertyRows.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "winkit/Texts.h"

#include <cstdio>

namespace qs::winkit {

namespace {

// The options text's separators: ";" between pairs, "=" in a pair.
constexpr std::string_view kOptionSeps = ";|=";

std::string RemoveAll(std::string text, std::string_view what)
{
    // The search restarts where text was removed, so text that joins up after a removal is removed
    // too. "addprops.x" becomes "x".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace

TPropKind PropKindOf(std::string_view kind)
{
    static const struct {
        const char* text;
        TPropKind kind;
    } kKinds[] = {
        {"colorenum", TPropKind::ColorEnum}, {"enum", TPropKind::Enum},       {"boolean", TPropKind::Boolean},
        {"enumlist", TPropKind::EnumList},   {"color", TPropKind::Color},     {"custom", TPropKind::Custom},
        {"readonly", TPropKind::ReadOnly},   {"integer", TPropKind::Integer}, {"float", TPropKind::Float}};
    // Matching ignores case, and any text not in the table, such as "Text", gives String.
    const std::string lower = enc::AsciiLower(kind);
    for (const auto& k : kKinds)
        if (lower == k.text) return k.kind;
    return TPropKind::String;
}

TEditStyle EditStyleOf(TPropKind kind)
{
    switch (kind) {
    case TPropKind::ColorEnum:
    case TPropKind::Enum:
    case TPropKind::Boolean:
    case TPropKind::EnumList: return TEditStyle::PickList;
    case TPropKind::Color:
    case TPropKind::Custom: return TEditStyle::Ellipsis;
    default: return TEditStyle::Simple;
    }
}

bool IsTextEditable(TPropKind kind)
{
    switch (kind) {
    case TPropKind::Boolean:
    case TPropKind::EnumList:
    case TPropKind::Color:
    case TPropKind::Custom:
    case TPropKind::ReadOnly: return false;
    default: return true;
    }
}

bool ShowsSwatch(TPropKind kind) { return kind == TPropKind::Color || kind == TPropKind::ColorEnum; }

bool AcceptsChar(TPropKind kind, char32_t ch)
{
    const bool digit = ch >= U'0' && ch <= U'9';
    // Code 8 is Backspace. Kinds not listed accept every character.
    const bool backspace = ch == 8;
    switch (kind) {
    case TPropKind::Integer:
    case TPropKind::Color: return digit || backspace;
    case TPropKind::Float: return digit || backspace || ch == U'.';
    default: return true;
    }
}

std::vector<std::string> SplitItemList(std::string_view items)
{
    std::vector<std::string> list;
    lib::TFieldCursor cursor = items;
    while (cursor) list.push_back(lib::FetchCsvField(cursor, ',', '"'));
    return list;
}

std::string ColorToText(ui::TColor color)
{
    char text[16];
    // Uppercase hex without a prefix, which ColorOfText reads back: 0xFF8000 gives "FF8000".
    std::snprintf(text, sizeof text, "%X", color);
    return text;
}

ui::TColor ColorOfText(std::string_view text)
{
    // More than 8 digits, or any character that is not hex such as in "1G", gives clWhite.
    if (text.empty() || text.size() > 8) return ui::clWhite;
    ui::TColor value = 0;
    for (char c : text) {
        const int digit = lib::HexDigit(c);
        if (digit < 0) return ui::clWhite;
        value = value * 16 + static_cast<ui::TColor>(digit);
    }
    return value;
}

// Gives a black swatch a white frame so it stays visible.
ui::TColor SwatchFrameColor(ui::TColor color) { return color == ui::clBlack ? ui::clWhite : ui::clBlack; }

std::string ParentName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // "font.color.red" gives "font.color"; a name without a dot gives an empty text.
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

int NameDepth(std::string_view name)
{
    int depth = 0;
    for (char c : name)
        if (c == '.') ++depth;
    return depth;
}

void TPropertyRows::AddProperty(const std::string& caption, const std::string& name, const std::string& kind,
                                const std::string& value, const std::string& items, const std::string& extra)
{
    // The duplicate check ignores case, because IndexOfName does.
    if (IndexOfName(name) >= 0)
        throw Exception(std::string(kDuplicateProperty) + "\r\n" + kPropertyNamePrompt +
                        RemoveAll(name, "addprops.") + "\r\n" + kPropertyCaptionPrompt + caption);
    TPropertyRow row;
    row.Caption = caption;
    row.Value = value;
    row.Name = name;
    row.Committed = value;
    row.Kind = kind;
    row.Items = items;
    row.Extra = extra;
    // The kind is saved in Options so that SetReadOnly can restore it after read-only is turned
    // off.
    lib::WriteOption(row.Options, kOptType, kind, kOptionSeps);
    // A member starts hidden, and it flags its group as having children only if the group was
    // added earlier.
    if (name.find('.') != std::string::npos) {
        const int parent = IndexOfName(ParentName(name));
        if (parent >= 0) lib::WriteOption(Row(parent).Options, kOptHasChildren, "true", kOptionSeps);
        row.Hidden = true;
    }
    m_rows.push_back(std::move(row));
}

void TPropertyRows::Clear() { m_rows.clear(); }

int TPropertyRows::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (enc::SameText(m_rows[i].Name, name)) return static_cast<int>(i);
    return -1;
}

bool TPropertyRows::GetValue(std::string_view name, std::string& value) const
{
    const int row = IndexOfName(name);
    if (row < 0) return false;
    value = Row(row).Value;
    return true;
}

void TPropertyRows::SetValue(std::string_view name, const std::string& value)
{
    const int row = IndexOfName(name);
    if (row < 0) return;
    Row(row).Value = value;
    // Setting both texts makes the new value the accepted one.
    Row(row).Committed = value;
}

int TPropertyRows::GetValueIndex(std::string_view name) const
{
    const int row = IndexOfName(name);
    if (row < 0) return -1;
    const std::vector<std::string> items = SplitItemList(Row(row).Items);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == Row(row).Value) return static_cast<int>(i);
    return -1;
}

std::string TPropertyRows::GetValueIndexStr(std::string_view name) const
{
    return std::to_string(GetValueIndex(name));
}

void TPropertyRows::SetReadOnly(std::string_view name, bool readOnly)
{
    const int row = IndexOfName(name);
    if (row < 0) return;
    TPropertyRow& r = Row(row);
    // Turning read-only off restores the kind saved in Options when the row was added.
    r.Kind = readOnly ? "readonly" : lib::ReadOption(r.Options, kOptType, kOptionSeps);
}

bool TPropertyRows::GetOptions(std::string_view name, std::string& options) const
{
    const int row = IndexOfName(name);
    if (row < 0) return false;
    options = Row(row).Options;
    return true;
}

void TPropertyRows::SetOptions(std::string_view name, const std::string& options)
{
    const int row = IndexOfName(name);
    if (row >= 0) Row(row).Options = options;
}

bool TPropertyRows::HasChildren(std::string_view name) const
{
    const int row = IndexOfName(name);
    return row >= 0 && lib::ReadOption(Row(row).Options, kOptHasChildren, kOptionSeps) == "true";
}

bool TPropertyRows::IsExpanded(std::string_view name) const
{
    const int row = IndexOfName(name);
    return row >= 0 && lib::ReadOption(Row(row).Options, kOptExpanded, kOptionSeps) == "true";
}

void TPropertyRows::ToggleExpanded(int row)
{
    if (row < 0 || row >= Count()) return;
    TPropertyRow& group = Row(row);
    // A missing expanded flag counts as collapsed, so the first toggle expands.
    const bool expand = lib::ReadOption(group.Options, kOptExpanded, kOptionSeps) != "true";
    lib::WriteOption(group.Options, kOptExpanded, expand ? "true" : "false", kOptionSeps);
    const std::string prefix = group.Name + ".";
    for (TPropertyRow& member : m_rows) {
        // The prefix match ignores case and needs at least one character after the dot, so the
        // group row itself is skipped.
        if (member.Name.size() <= prefix.size() || !enc::SameText(member.Name.substr(0, prefix.size()), prefix))
            continue;
        // Collapsing hides members at every depth but leaves their own expanded flags alone.
        if (!expand) {
            member.Hidden = true;
            continue;
        }
        // Members show under a shown group only; a deeper one when its own group is open and shown
        // (members follow their groups).
        const std::string parent = ParentName(member.Name);
        const bool direct = parent.size() + 1 == prefix.size();
        const int parentRow = IndexOfName(parent);
        const bool groupShown = parentRow >= 0 && !Row(parentRow).Hidden && IsExpanded(parent);
        member.Hidden = direct ? group.Hidden : !groupShown;
    }
}

int TPropertyRows::NextVisibleRow(int row, int step) const
{
    // Steps by step rows at a time and returns -1 when no shown row lies that way.
    for (int r = row + step; r >= 0 && r < Count(); r += step)
        if (!Row(r).Hidden) return r;
    return -1;
}

bool TPropertyRows::CommitRow(int row, const TValueChangeEvent& onChange)
{
    // A row outside the list counts as committed.
    if (row < 0 || row >= Count()) return true;
    TPropertyRow& r = Row(row);
    bool canChange = true;
    // The callback runs only for a changed row. It may rewrite the value, and the rewrite stays in
    // Value even when it vetoes the change.
    if (onChange && r.IsChanged()) {
        std::string newValue = r.Value;
        onChange(r.Name, newValue, canChange);
        r.Value = newValue;
    }
    // A vetoed change leaves Committed at the old value, so the row stays changed.
    if (canChange) r.Committed = r.Value;
    return canChange;
}

}  // namespace qs::winkit
