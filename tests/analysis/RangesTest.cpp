/*
 * Tests range parsing and membership, group-definition options and copying, and query options.
 * ParseRanges reads bracketed ranges into blocks and converts their bounds to numbers, while
 * ParseRangeTexts only splits them into text, and FindRange and RangeContains test values against
 * the result. Group definitions round-trip through option text, including their chain of Next
 * sub-groups, and copy deeply through Clone and AssignFrom. Query options round-trip both as
 * stream blocks inside a TRpfGroup and as option text.
 */
#include "analysis/GroupDefCell.h"
#include "analysis/Ranges.h"

#include "lib/PropText.h"
#include "lib/ShortOption.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "share/api/report/RpfGroup.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Runs the full parse or the text-only parse and returns the exception's message, or "no error",
// so every error case fits one table.
std::string MessageOf(const std::string& text, bool convert)
{
    TdataBlocks blocks;
    try {
        convert ? ParseRanges(text, blocks) : ParseRangeTexts(text, blocks);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

TEST(Ranges, SyntaxAndMembership)
{
    TdataBlocks blocks;
    // Spaces and tabs around ranges are ignored, and a block's Text is what lies between its
    // brackets. "[" makes a bound inclusive and ")" makes it exclusive, and "~" becomes an
    // infinite bound valued 1e101.
    ParseRanges(" [0, 100)\t(100,~] ", blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Text, "0,100");
    EXPECT_TRUE(blocks[0].Low.Inclusive);
    EXPECT_FALSE(blocks[0].High.Inclusive);
    EXPECT_TRUE(blocks[1].High.IsPosInf);
    EXPECT_EQ(blocks[1].High.Value, 1e101L);
    // FindRange gives the index of the block holding the value, or -1 when no block holds it.
    EXPECT_EQ(FindRange(blocks, 0), 0);
    EXPECT_EQ(FindRange(blocks, 99.5L), 0);
    EXPECT_EQ(FindRange(blocks, 100), -1);  // neither side holds the shared bound
    EXPECT_EQ(FindRange(blocks, 100.01L), 1);
    EXPECT_EQ(FindRange(blocks, -1), -1);

    // "-~" is the negative infinite bound, valued -1e101. "(5)" is a one-value form whose low and
    // high bounds are both 5.
    ParseRanges("(-~,5](5)", blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].Low.IsNegInf);
    EXPECT_EQ(blocks[0].Low.Value, -1e101L);
    EXPECT_EQ(FindRange(blocks, -1e50L), 0);
    // "(5)": both bounds 5 and open, so the range holds nothing.
    EXPECT_EQ(blocks[1].Low.Text, "5");
    EXPECT_EQ(blocks[1].High.Text, "5");
    EXPECT_FALSE(RangeContains(blocks[1], 5));

    // The texts alone are not converted.
    ParseRangeTexts("[a,b]x(,)", blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Low.Text, "a");
    EXPECT_EQ(blocks[1].Low.Text, "");
    ParseRanges("(,)", blocks);
    EXPECT_EQ(blocks[0].Low.Value, 0);

    // Unmatched brackets are found even by the text-only parse, and text with no bracketed range
    // at all, empty text included, gets a message of its own. A non-numeric bound fails only when
    // bounds are converted, and "~x" does not count as infinity.
    const struct {
        const char* text;
        bool convert;
        const char* message;
    } errors[] = {
        {"[1,2", false, "[不匹配!"},           {"((1,2)", false, "(不匹配!"},
        {"1,2", false, "找不到任何区间信息!"}, {"", false, "找不到任何区间信息!"},
        {"[a,2]", false, "no error"},          {"[a,2]", true, "a不是数值型!"},
        {"[1,~x]", true, "~x不是数值型!"},
    };
    for (const auto& c : errors) EXPECT_EQ(MessageOf(c.text, c.convert), c.message) << c.text;
}

TEST(GroupDefCell, TextRoundTripAndSubGroups)
{
    // A new definition has kind lkGroupDefCell, ID() as its selection and Selectfileds 1. Every
    // field set below, and the sub-group in Next, must survive SaveOptions and LoadOptions.
    TGroupDefCell cell;
    EXPECT_EQ(cell.Kind(), api::lkGroupDefCell);
    EXPECT_EQ(cell.SelectExp.Zz, "ID()");
    EXPECT_EQ(cell.Selectfileds, 1);
    cell.CodeGroup = "HY";
    cell.Selectfileds = 2;
    cell.SelectExp = {"B1;\"x\"",
                      "N\x01"
                      "B1"};
    cell.Grouptype = gtNumFields;
    cell.Fields = "[0,100)(100,~]";
    cell.FieldsDisp = "小=;大";
    cell.Next = std::make_unique<TGroupDefCell>();
    cell.Next->CodeGroup = "DQ";
    cell.Next->Grouptype = gtNormal;
    cell.Next->Fields = "NAME()";

    std::string text;
    ASSERT_TRUE(cell.SaveOptions(text));
    TGroupDefCell read;
    read.LoadOptions(text);
    EXPECT_EQ(read.CodeGroup, "HY");
    EXPECT_EQ(read.Selectfileds, 2);
    EXPECT_EQ(read.SelectExp, cell.SelectExp);
    EXPECT_EQ(read.Grouptype, gtNumFields);
    EXPECT_EQ(read.Fields, cell.Fields);
    EXPECT_EQ(read.FieldsDisp, cell.FieldsDisp);
    ASSERT_TRUE(read.Next);
    EXPECT_EQ(read.Next->CodeGroup, "DQ");
    EXPECT_EQ(read.Next->Grouptype, gtNormal);
    EXPECT_EQ(read.Next->Fields, "NAME()");
    EXPECT_FALSE(read.Next->Next);

    // Grouptype names: empty and gt_codegroup 0, gt_numfields 1, anything else 2; Selectfileds 0 missing.
    const std::pair<const char*, int> types[] = {{"", 0}, {"gt_codegroup", 0}, {"gt_numfields", 1}, {"x", 2}};
    for (const auto& [name, type] : types) {
        TGroupDefCell t;
        std::string s;
        if (*name) lib::PutOpt(s, "Grouptype", name);
        t.LoadOptions(s);
        EXPECT_EQ(t.Grouptype, type) << name;
        EXPECT_EQ(t.Selectfileds, 0);
    }

    // A numeric-range sub-group without a code group is dropped.
    std::string next;
    lib::PutOpt(next, "Grouptype", "gt_numfields");
    lib::PutOpt(next, "Fields", "[0,1]");
    std::string outer;
    lib::PutOpt(outer, "CodeGroup", "HY");
    lib::PutOpt(outer, "next", next);
    TGroupDefCell dropped;
    dropped.LoadOptions(outer);
    EXPECT_FALSE(dropped.Next);

    // Copies go deep; a source without a sub-group removes the copy's; nullptr resets.
    std::unique_ptr<TGroupDefCell> copy = cell.Clone();
    ASSERT_TRUE(copy->Next);
    EXPECT_NE(copy->Next.get(), cell.Next.get());
    EXPECT_EQ(copy->Next->Fields, "NAME()");
    // Copying from a source that has a sub-group gives the copy one too; the plain source then
    // shows that a source without one removes it.
    copy->AssignFrom(&read);  // read has a sub-group too
    TGroupDefCell plain;
    copy->AssignFrom(&plain);
    EXPECT_FALSE(copy->Next);
    copy->Fields = "kept";
    copy->AssignFrom(nullptr);
    EXPECT_EQ(copy->SelectExp.Zz, "ID()");
    EXPECT_EQ(copy->CodeGroup, "");
    EXPECT_EQ(copy->Fields, "kept");  // Reset leaves the other fields
}

// Option(2) is a fixed query option and Option(3) is a list option. A bare option with the same
// fields writes a block of the same size as one held by the group.
TEST(QueryOptions, StreamAndTextRoundTrips)
{
    api::TRpfGroup group;
    group.Name = "分析报表";
    api::TQueryOption& fixed = *group.Option(2);
    fixed.FromBBQ = "202401--";
    fixed.ToBBQ = "202412--";
    fixed.CurrentBBQ = false;
    fixed.Filter = {"B1>0",
                    "L\x01"
                    "B1"};
    auto& list = static_cast<api::TListQueryOption&>(*group.Option(3));
    list.QueryType = 1;
    list.FromBBQ = "202402--";

    lib::TMemoryStream plain;
    fixed.SaveToStream(plain);
    lib::TMemoryStream longer;
    list.SaveToStream(longer);
    api::TQueryOption bare(nullptr, 2);
    bare.FromBBQ = fixed.FromBBQ;
    bare.ToBBQ = fixed.ToBBQ;
    bare.CurrentBBQ = false;
    bare.Filter = fixed.Filter;
    lib::TMemoryStream same;
    bare.SaveToStream(same);
    EXPECT_EQ(same.Size(), plain.Size());
    // A list option's block is the base block and one byte more.
    api::TListQueryOption listCopy(nullptr, 3);
    listCopy.FromBBQ = list.FromBBQ;
    listCopy.CurrentBBQ = list.CurrentBBQ;
    lib::TMemoryStream listBase;
    // The qualified call skips the list option's own SaveToStream and writes only the base block,
    // which gives the size the list block is compared against.
    static_cast<const api::TQueryOption&>(listCopy).api::TQueryOption::SaveToStream(listBase);
    EXPECT_EQ(longer.Size(), listBase.Size() + 1);

    lib::TMemoryStream whole;
    group.SaveToStream(whole);
    whole.SetPosition(0);
    api::TRpfGroup back;
    back.LoadFromStream(whole);
    EXPECT_EQ(back.Name, "分析报表");
    EXPECT_EQ(back.Option(2)->Filter, fixed.Filter);
    EXPECT_FALSE(back.Option(2)->CurrentBBQ);
    EXPECT_EQ(static_cast<api::TListQueryOption*>(back.Option(3))->QueryType, 1);
    // Loading the whole group must read exactly the bytes that were written, ending at the
    // stream's end.
    EXPECT_EQ(whole.Position(), whole.Size());

    // The texts: written keys read back; missing keys give empty, false, empty and 0.
    for (api::TQueryOption* option : {group.Option(2), group.Option(3)}) {
        std::string text;
        option->SaveOptions(text);
        api::TListQueryOption read(nullptr, 3);
        // The reader is preset to values the text does not hold, so each check proves the value
        // came from the text. For the fixed option, only the base fields are loaded.
        read.CurrentBBQ = true;
        read.QueryType = 7;
        option->IsListOption() ? read.LoadOptions(text) : read.api::TQueryOption::LoadOptions(text);
        EXPECT_EQ(read.FromBBQ, option->FromBBQ);
        EXPECT_EQ(read.ToBBQ, option->ToBBQ);
        EXPECT_EQ(read.CurrentBBQ, option->CurrentBBQ);
        EXPECT_EQ(read.Filter, option->Filter);
        if (option->IsListOption()) {
            EXPECT_EQ(read.QueryType, 1);
        }
    }
    api::TListQueryOption empty(nullptr, 3);
    empty.FromBBQ = "x";
    empty.QueryType = 3;
    // Loading empty text resets every field instead of leaving the earlier values.
    empty.LoadOptions("");
    EXPECT_EQ(empty.FromBBQ, "");
    EXPECT_FALSE(empty.CurrentBBQ);
    EXPECT_EQ(empty.QueryType, 0);
    EXPECT_EQ(empty.Filter, lib::TExp{});
}

}  // namespace
}  // namespace qs::analysis
