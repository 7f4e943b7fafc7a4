/*
 * Checks the static tag helpers of the text loader on single tag strings: start, end and empty
 * tags, tag names followed by attributes, and attribute lookup with defaults.
 */
#include "lib/TextLoader.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

TEST(TextLoader, TagTests)
{
    EXPECT_FALSE(TTextLoader::IsStartTag("</report>"));
    EXPECT_TRUE(TTextLoader::IsStartTag("<cell name=A1/>"));
    EXPECT_TRUE(TTextLoader::IsEmptyTag("<a/>"));
    EXPECT_FALSE(TTextLoader::IsEmptyTag("</>"));
    EXPECT_TRUE(TTextLoader::IsTag("<report name=x>", "<report>"));
    EXPECT_TRUE(TTextLoader::IsTag("<report>", "<report>"));
    // IsTag matches the whole tag name, so a longer name or a tag cut short does not match.
    EXPECT_FALSE(TTextLoader::IsTag("<reports>", "<report>"));
    EXPECT_FALSE(TTextLoader::IsTag("<rep", "<report>"));
}

TEST(TextLoader, NamesEndTagsAndAttributes)
{
    EXPECT_EQ(TTextLoader::GetEndTag("<user>"), "</user>");
    EXPECT_EQ(TTextLoader::GetEndTag("<report name=a>"), "</report>");
    EXPECT_EQ(TTextLoader::GetTagName("<report name=a>"), "report");
    EXPECT_EQ(TTextLoader::GetAttrText("<user>"), "");
    const std::string attrs = TTextLoader::GetAttrText("<cell name=\"A 1\" length= type=N/>");
    EXPECT_EQ(attrs, "name=\"A 1\" length= type=N");
    EXPECT_EQ(TTextLoader::GetAttr(attrs, "NAME", "?"), "A 1");
    // Attribute names compare without case, quotes are stripped from values, and an attribute with
    // nothing after its equals sign gives the default.
    EXPECT_EQ(TTextLoader::GetAttr(attrs, "length", "?"), "?");
    EXPECT_EQ(TTextLoader::GetAttr(attrs, "type", "?"), "N");
    EXPECT_EQ(TTextLoader::GetAttr(attrs, "none", "d"), "d");
}

}  // namespace
}  // namespace qs::lib
