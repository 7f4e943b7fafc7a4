#include "lib/ExpItem.h"

#include <gtest/gtest.h>

#include "lib/StringMap.h"

#include <functional>
#include <memory>

using namespace qs::lib;

TEST(ExpItem, DisposeReleasesEveryItem)
{
    TExpItemList items;
    items.emplace_back().text = "A1";
    items.emplace_back();
    DisposeExpItems(items);
    EXPECT_TRUE(items.empty());
}

// The decoded steps describe the items as built: a list changed through its own functions must not keep
// steps that no longer match its items.
TEST(ExpItem, ChangingTheListDropsItsSteps)
{
    struct Case {
        const char* name;
        std::function<void(TExpItemList&)> change;
    } cases[] = {
        {"clear", [](TExpItemList& l) { l.clear(); }},
        {"emplace_back", [](TExpItemList& l) { l.emplace_back().text = "+"; }},
        {"push_back", [](TExpItemList& l) { l.push_back(TExpItem{}); }},
        {"resize", [](TExpItemList& l) { l.resize(1); }},
        {"dispose", [](TExpItemList& l) { DisposeExpItems(l); }},
    };
    for (const Case& c : cases) {
        TExpItemList items(2);
        items.SetNumberSteps(std::make_shared<TNumberStep[]>(3), 3);
        ASSERT_NE(items.NumberSteps(), nullptr);
        ASSERT_EQ(items.NumberStepCount(), 3u);
        // A copy keeps them with its items.
        const TExpItemList copy = items;
        EXPECT_EQ(copy.NumberSteps(), items.NumberSteps()) << c.name;
        c.change(items);
        EXPECT_EQ(items.NumberSteps(), nullptr) << c.name;
        EXPECT_EQ(items.NumberStepCount(), 0u) << c.name;
    }
}

TEST(ExpItem, FindTextFrom)
{
    struct Case {
        int from;
        const char* sub;
        const char* s;
        int pos;
    } cases[] = {
        {1, "ab", "xxABxxab", 3}, {4, "ab", "xxABxxab", 7}, {8, "ab", "xxABxxab", 0},
        {3, "AB", "xxABxxab", 3}, {9, "b", "xxABxxab", 0},  {1, "", "abc", 0},
        {1, "a", "", 0},          {0, "a", "abc", 0},       {1, "#>", "<#=a#>", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(FindTextFrom(c.from, c.sub, c.s), c.pos) << c.sub << " in " << c.s;
}

TEST(ExpItem, ExtractBracketed)
{
    struct Case {
        const char* open;
        const char* close;
        const char* text;
        const char* result;
        std::vector<std::pair<std::string, std::string>> sections;
    } cases[] = {
        {"<#=",
         "#>",
         "SUM(<#=A1;B1#>)+<#=C1,D1#>",
         "SUM(<@0@>)+<@1@>",
         {{"<@0@>", "A1;B1"}, {"<@1@>", "C1,D1"}}},
        // A nested section stays whole inside its outer section.
        {"(", ")", "f(a(b)c);g(d)", "f<@0@>;g<@1@>", {{"<@0@>", "a(b)c"}, {"<@1@>", "d"}}},
        // An opening marker without its closing one: the rest stays as it is.
        {"<#=", "#>", "x<#=a#>y<#=b", "x<@0@>y<#=b", {{"<@0@>", "a"}}},
        {"(", ")", "f(a(b)", "f(a(b)", {}},
        // The same marker opens and closes.
        {"\"", "\"", "a=\"x;y\";b=\"z\"", "a=<@0@>;b=<@1@>", {{"<@0@>", "x;y"}, {"<@1@>", "z"}}},
        // Later sections are found ignoring case; an empty section is kept too.
        {"<x>", "</x>", "<x>1</x><X></X>", "<@0@><@1@>", {{"<@0@>", "1"}, {"<@1@>", ""}}},
        {"<#=", "#>", "no sections", "no sections", {}},
    };
    for (const Case& c : cases) {
        TStringMap map;
        std::string result = "stale";
        ExtractBracketed(c.open, c.close, c.text, result, map);
        EXPECT_EQ(result, c.result) << c.text;
        ASSERT_EQ(map.Count(), static_cast<int>(c.sections.size())) << c.text;
        for (const auto& [name, inner] : c.sections) {
            EXPECT_TRUE(map.Exists(name)) << name;
            EXPECT_EQ(map.ReadString(name, "missing"), inner) << c.text;
        }
    }
    // Placeholders are numbered from the map's count, so a second text continues the numbers.
    TStringMap map;
    std::string result;
    ExtractBracketed("(", ")", "(a)", result, map);
    ExtractBracketed("(", ")", "(b)", result, map);
    EXPECT_EQ(result, "<@1@>");
    EXPECT_EQ(map.ReadString("<@1@>", ""), "b");
}
