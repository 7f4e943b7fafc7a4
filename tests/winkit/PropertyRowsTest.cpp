/*
 * Tests the rows of a property grid: adding rows with a duplicate-name check, groups formed by
 * dotted names that open and close, arrow moves over the rows that show, commits offered to the
 * owner for a veto, lookups by name, and the rules for each kind's editor, colour texts and item
 * lists. Rows are addressed by index, or by name with case ignored.
 */
#include "winkit/PropertyRows.h"

#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qs::winkit;
using Names = std::vector<std::string>;

// The names of the rows that show, in order.
Names ShownNames(const TPropertyRows& rows)
{
    Names shown;
    for (int i = 0; i < rows.Count(); ++i)
        if (!rows.Row(i).Hidden) shown.push_back(rows.Row(i).Name);
    return shown;
}

// A grid of three levels: a, a.b, a.b.c, a.d, e.
TPropertyRows ThreeLevels()
{
    TPropertyRows rows;
    for (const char* name : {"a", "a.b", "a.b.c", "a.d", "e"})
        rows.AddProperty(name, name, "string", "", "", "");
    return rows;
}

TEST(PropertyRows, AddingKeepsEveryTextAndTheKindAsOption)
{
    TPropertyRows rows;
    // The arguments are caption, name, kind, value, items and extra; the committed value starts as
    // the value, and the options hold "type=" with the kind.
    rows.AddProperty("字体", "Font", "custom", "宋体", "", "x");
    const TPropertyRow& r = rows.Row(0);
    EXPECT_EQ(r.Caption, "字体");
    EXPECT_EQ(r.Value, "宋体");
    EXPECT_EQ(r.Committed, "宋体");
    EXPECT_EQ(r.Kind, "custom");
    EXPECT_EQ(r.Extra, "x");
    EXPECT_EQ(r.Options, "type=custom");
    EXPECT_FALSE(r.Hidden);
    // Name lookup ignores case but matches the whole name only.
    EXPECT_EQ(rows.IndexOfName("FONT"), 0);
    EXPECT_EQ(rows.IndexOfName("Fonts"), -1);
}

// Names are compared with case ignored and with each "addprops." segment dropped; the message uses
// the second row's caption and its name with those segments dropped, and the refused row is never
// added.
TEST(PropertyRows, DuplicateNamesAreRefusedWithTheThreeLineText)
{
    const struct {
        const char* first;
        const char* second;
        const char* caption;
        const char* message;
    } cases[] = {
        {"Align", "align", "对齐", "属性重复\r\n属性名：align\r\n属性中文名：对齐"},
        {"addprops.x", "addprops.x", "附加", "属性重复\r\n属性名：x\r\n属性中文名：附加"},
        {"a.addprops.addprops.y", "A.addprops.addprops.Y", "乙", "属性重复\r\n属性名：A.Y\r\n属性中文名：乙"},
    };
    for (const auto& c : cases) {
        TPropertyRows rows;
        rows.AddProperty("先", c.first, "string", "1", "", "");
        EXPECT_EQ(qs::test::MessageOf([&] { rows.AddProperty(c.caption, c.second, "string", "2", "", ""); }),
                  c.message)
            << c.second;
        EXPECT_EQ(rows.Count(), 1);
        EXPECT_EQ(rows.Row(0).Value, "1");
    }
}

// Rows with members start closed, so only top-level rows show at first.
TEST(PropertyRows, GroupsOpenAndCloseByTheirDottedNames)
{
    TPropertyRows rows = ThreeLevels();
    EXPECT_TRUE(rows.HasChildren("a"));
    EXPECT_TRUE(rows.HasChildren("a.b"));
    EXPECT_FALSE(rows.HasChildren("a.d"));
    EXPECT_FALSE(rows.HasChildren("e"));

    // Each step toggles one row; the rows shown after it.
    const struct {
        const char* toggled;
        Names shown;
    } steps[] = {
        {nullptr, {"a", "e"}},
        {"a", {"a", "a.b", "a.d", "e"}},  // direct members only: a.b is still closed
        {"a.b", {"a", "a.b", "a.b.c", "a.d", "e"}},
        {"a", {"a", "e"}},                         // closing hides every member
        {"a", {"a", "a.b", "a.b.c", "a.d", "e"}},  // a.b kept its open state
        {"a.b", {"a", "a.b", "a.d", "e"}},
        {"e", {"a", "a.b", "a.d", "e"}},  // a row without members toggles harmlessly
    };
    for (const auto& step : steps) {
        if (step.toggled) rows.ToggleExpanded(rows.IndexOfName(step.toggled));
        EXPECT_EQ(ShownNames(rows), step.shown) << (step.toggled ? step.toggled : "start");
    }
    EXPECT_TRUE(rows.IsExpanded("a"));
    EXPECT_FALSE(rows.IsExpanded("a.b"));
    std::string options;
    ASSERT_TRUE(rows.GetOptions("a.b", options));
    // The options gain hasChildren and expended flags after the type, joined by semicolons.
    EXPECT_EQ(options, "type=string;hasChildren=true;expended=false");
}

TEST(PropertyRows, AnOpenSubgroupStaysHiddenWhileItsGroupIsClosed)
{
    // a.b is open, a is closed: opening a shows a.b.c through a.b; a.b.c never shows on its own.
    TPropertyRows rows = ThreeLevels();
    // Opening a.b while a is closed changes nothing that shows.
    rows.ToggleExpanded(rows.IndexOfName("a.b"));
    EXPECT_EQ(ShownNames(rows), (Names{"a", "e"}));
    rows.ToggleExpanded(rows.IndexOfName("a"));
    EXPECT_EQ(ShownNames(rows), (Names{"a", "a.b", "a.b.c", "a.d", "e"}));
}

// A dotted row whose group row does not exist is hidden as soon as it is added.
TEST(PropertyRows, MembersWithoutAGroupRowStayHiddenAndMarkNothing)
{
    TPropertyRows rows;
    rows.AddProperty("孤", "none.x", "string", "", "", "");
    rows.AddProperty("名", "name", "string", "", "", "");
    EXPECT_TRUE(rows.Row(0).Hidden);
    EXPECT_FALSE(rows.HasChildren("none"));
    // Starting at -1 searches from the top and skips the hidden row 0; going up from 1 finds no
    // shown row, so -1.
    EXPECT_EQ(rows.NextVisibleRow(-1, 1), 1);
    EXPECT_EQ(rows.NextVisibleRow(1, -1), -1);
}

TEST(PropertyRows, ArrowMovesSkipHiddenRows)
{
    const TPropertyRows rows = ThreeLevels();  // shown: a (0) and e (4)
    const struct {
        int from, step, to;
    } cases[] = {{0, 1, 4}, {4, -1, 0}, {4, 1, -1}, {0, -1, -1}, {2, 1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(rows.NextVisibleRow(c.from, c.step), c.to) << c.from << " " << c.step;
}

// A commit offers the value only when it differs from the committed one and a handler is set; the
// handler may replace the value, and a refusal leaves that replacement shown while the committed
// value and the result stay unchanged.
TEST(PropertyRows, CommitsGoThroughTheOwnersVeto)
{
    // The owner sees (name, offered value) and answers with a value and a permission.
    const struct {
        const char* edited;  // the value typed over "1"
        bool handler;
        const char* answer;  // nullptr: the offered value stays
        bool allow;
        bool committed;  // CommitRow's result
        const char* value;
        const char* kept;  // the committed value afterwards
        int calls;
    } cases[] = {
        {"2", true, nullptr, true, true, "2", "2", 1},  {"2", true, "3", true, true, "3", "3", 1},
        {"2", true, "3", false, false, "3", "1", 1},     // refused: shown as answered, not committed
        {"1", true, nullptr, false, true, "1", "1", 0},  // unchanged values are not offered
        {"2", false, nullptr, true, true, "2", "2", 0},
    };
    for (const auto& c : cases) {
        TPropertyRows rows;
        rows.AddProperty("小数", "Decimals", "integer", "1", "", "");
        rows.Row(0).Value = c.edited;
        int calls = 0;
        TValueChangeEvent onChange;
        if (c.handler) {
            onChange = [&](const std::string& name, std::string& value, bool& canChange) {
                ++calls;
                EXPECT_EQ(name, "Decimals");
                EXPECT_EQ(value, c.edited);
                EXPECT_TRUE(canChange);
                if (c.answer) value = c.answer;
                canChange = c.allow;
            };
        }
        EXPECT_EQ(rows.CommitRow(0, onChange), c.committed) << c.edited << " " << c.allow;
        EXPECT_EQ(rows.Row(0).Value, c.value);
        EXPECT_EQ(rows.Row(0).Committed, c.kept);
        EXPECT_EQ(calls, c.calls);
    }
}

// The refusal left Committed at "1", so "9" still differs and the second commit offers it again.
TEST(PropertyRows, ARefusedValueIsOfferedAgainAtTheNextCommit)
{
    TPropertyRows rows;
    rows.AddProperty("小数", "Decimals", "integer", "1", "", "");
    rows.Row(0).Value = "9";
    int calls = 0;
    bool allow = false;
    const TValueChangeEvent onChange = [&](const std::string&, std::string&, bool& canChange) {
        ++calls;
        canChange = allow;
    };
    EXPECT_FALSE(rows.CommitRow(0, onChange));
    allow = true;
    EXPECT_TRUE(rows.CommitRow(0, onChange));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rows.Row(0).Committed, "9");
}

TEST(PropertyRows, ValuesAndReadOnlyRowsByName)
{
    TPropertyRows rows;
    rows.AddProperty("类型", "Kind", "enum", "甲", "甲,乙", "");
    // SetValue finds the row with case ignored and sets the committed value as well.
    rows.SetValue("KIND", "乙");
    EXPECT_EQ(rows.Row(0).Committed, "乙");
    std::string value = "unchanged";
    // An unknown name returns false and leaves the output untouched.
    EXPECT_FALSE(rows.GetValue("nothing", value));
    EXPECT_EQ(value, "unchanged");
    EXPECT_TRUE(rows.GetValue("kind", value));
    EXPECT_EQ(value, "乙");

    // Read-only changes the kind text, and turning it off restores the kind that was there,
    // "enum".
    rows.SetReadOnly("Kind", true);
    EXPECT_EQ(PropKindOf(rows.Row(0).Kind), TPropKind::ReadOnly);
    rows.SetReadOnly("Kind", false);
    EXPECT_EQ(rows.Row(0).Kind, "enum");
    // Unknown names are ignored by SetValue and SetReadOnly, and neither adds a row.
    rows.SetValue("nothing", "x");
    rows.SetReadOnly("nothing", true);
    EXPECT_EQ(rows.Count(), 1);
}

// Items are split as SplitItemList does: quotes keep commas inside one item, an empty list is one
// empty item (so "" is at 0), and a trailing comma adds an empty item ("" at 2).
TEST(PropertyRows, ValuePositionsInTheItemList)
{
    const struct {
        const char* items;
        const char* value;
        int index;
    } cases[] = {
        {"否,是", "否", 0}, {"否,是", "是", 1},
        {"否,是", "", -1},   // a blank yes/no reads as neither
        {"否,是", "x", -1},  // nor does a value outside the list
        {"", "", 0},         // no items: one empty item
        {"", "x", -1},      {"\"是,否\",\"真,假\",yes", "真,假", 1},
        {"a,b,", "", 2},
    };
    for (const auto& c : cases) {
        TPropertyRows rows;
        rows.AddProperty("是否", "Flag", "boolean", c.value, c.items, "");
        EXPECT_EQ(rows.GetValueIndex("Flag"), c.index) << c.items << " / " << c.value;
        // The text form is the same index in decimal, and "-1" for a name with no row.
        EXPECT_EQ(rows.GetValueIndexStr("flag"), std::to_string(c.index));
    }
    EXPECT_EQ(TPropertyRows().GetValueIndexStr("Flag"), "-1");
}

// Kind names ignore case, and an unknown kind behaves like "string"; AcceptsChar still answers
// true for kinds whose text cannot be typed.
TEST(PropertyRowKinds, EditorsFiltersAndSwatches)
{
    const struct {
        const char* kind;
        TEditStyle style;
        bool editable, swatch;
        const char* accepted;
        const char* refused;
    } cases[] = {
        {"ColorEnum", TEditStyle::PickList, true, true, "a.1", ""},
        {"enum", TEditStyle::PickList, true, false, "a.1", ""},
        {"BOOLEAN", TEditStyle::PickList, false, false, "a", ""},
        {"enumlist", TEditStyle::PickList, false, false, "a", ""},
        {"color", TEditStyle::Ellipsis, false, true, "09\b", "aF."},
        {"custom", TEditStyle::Ellipsis, false, false, "a", ""},
        {"readonly", TEditStyle::Simple, false, false, "a", ""},
        {"Integer", TEditStyle::Simple, true, false, "0123456789\b", ".-a "},
        {"float", TEditStyle::Simple, true, false, "09.\b", "-e,"},
        {"string", TEditStyle::Simple, true, false, "a.-", ""},
        {"whatever", TEditStyle::Simple, true, false, "a", ""},
    };
    for (const auto& c : cases) {
        const TPropKind kind = PropKindOf(c.kind);
        EXPECT_EQ(EditStyleOf(kind), c.style) << c.kind;
        EXPECT_EQ(IsTextEditable(kind), c.editable) << c.kind;
        EXPECT_EQ(ShowsSwatch(kind), c.swatch) << c.kind;
        for (const char* ch = c.accepted; *ch; ++ch)
            EXPECT_TRUE(AcceptsChar(kind, char32_t(*ch))) << c.kind << *ch;
        for (const char* ch = c.refused; *ch; ++ch)
            EXPECT_FALSE(AcceptsChar(kind, char32_t(*ch))) << c.kind << *ch;
    }
}

// Colours print as upper-case hex without leading zeros ("0" for black), and parsing reads that
// text back.
TEST(PropertyRowKinds, ColourTexts)
{
    const struct {
        const char* text;
        qs::ui::TColor color;
    } cases[] = {{"FF", 0xFF}, {"FFFFFF", 0xFFFFFF}, {"0", 0}, {"8000000F", 0x8000000F}, {"ABCDEF", 0xABCDEF}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToText(c.color), c.text);
        EXPECT_EQ(ColorOfText(c.text), c.color);
    }
    // Empty text, non-hex text, spaces or more than eight digits all read as 0xFFFFFF.
    for (const char* bad : {"", "...", "xyz", "12 34", "123456789"})
        EXPECT_EQ(ColorOfText(bad), 0xFFFFFFu) << bad;
    EXPECT_EQ(ColorOfText("8000000f"), 0x8000000Fu);
    // Black gets a white swatch frame, 0xFF a black one.
    EXPECT_EQ(SwatchFrameColor(0), 0xFFFFFFu);
    EXPECT_EQ(SwatchFrameColor(0xFF), 0u);
}

TEST(PropertyRowKinds, ItemListsAndNames)
{
    // Even empty text splits into one empty item, and the quotes around an item are removed.
    EXPECT_EQ(SplitItemList(""), (Names{""}));
    EXPECT_EQ(SplitItemList("a,b"), (Names{"a", "b"}));
    EXPECT_EQ(SplitItemList("\"是,否\",\"真,假\""), (Names{"是,否", "真,假"}));
    // The parent is the name up to its last dot, empty when there is no dot, and the depth is the
    // count of dots.
    EXPECT_EQ(ParentName("iscodeinput.CodeGroup"), "iscodeinput");
    EXPECT_EQ(ParentName("a.b.c"), "a.b");
    EXPECT_EQ(ParentName("a"), "");
    EXPECT_EQ(NameDepth("a.b.c"), 2);
    EXPECT_EQ(NameDepth("a"), 0);
}

}  // namespace
