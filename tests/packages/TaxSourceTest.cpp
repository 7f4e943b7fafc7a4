// The tax-source rules that need no task: package sources, masks, merge cells, bureau names.
#include "packages/TaxSource.h"

#include <gtest/gtest.h>

namespace qs::packages {
namespace {

// Each name's source is checked through its mask text, its Any() and the bits of that mask: with a
// QYD extension a last letter W, G or D before it gives "100" (4), "010" (2) or "001" (1), in
// either case. No such letter, or another extension as with JMZ and TXT, gives "111" (7).
TEST(TaxSource, PackageSourcesAndMasks)
{
    struct Case {
        const char* file;
        const char* mask;
        std::uint8_t bits;
    };
    for (const Case c :
         {Case{"SD3201W.QYD", "100", 4}, Case{"sd3201g.qyd", "010", 2}, Case{"SD3201D.QYD", "001", 1},
          Case{"SD3201.QYD", "111", 7}, Case{"SD3201D.JMZ", "111", 7}, Case{"KT2501D.TXT", "111", 7}}) {
        const TPackageSource source = PackageSourceOf(c.file);
        EXPECT_EQ(PackageMaskText(source), c.mask) << c.file;
        // Any() is expected true exactly when the mask is not the full "111".
        EXPECT_EQ(source.Any(), std::string(c.mask) != "111") << c.file;
        EXPECT_EQ(MaskToBits(c.mask), c.bits) << c.file;
    }
}

// Each character becomes one bit, the first being the highest: "110" gives 6, and with firstOnly
// only the first set one is kept, 4. Spaces around the text are dropped, a character other than
// '1' counts as 0 ("x1" gives 1), and of "111000001" only the last eight fit in the byte, 0xC1.
TEST(TaxSource, MaskTextsAndBits)
{
    struct Case {
        const char* text;
        bool firstOnly;
        std::uint8_t bits;
    };
    for (const Case c :
         {Case{" 010 ", false, 2}, Case{"10", false, 2}, Case{"01", false, 1}, Case{"", false, 0},
          Case{"110", true, 4}, Case{"110", false, 6}, Case{"111000001", false, 0xC1}, Case{"x1", false, 1}})
        EXPECT_EQ(MaskToBits(c.text, c.firstOnly), c.bits) << c.text;
    struct Back {
        std::uint8_t bits;
        int width;
        const char* text;
    };
    // Only the lowest width bits are written, highest first (4 in width 2 gives "00"), and at most
    // eight characters come out, so 0xFF in width 12 gives "11111111".
    for (const Back b : {Back{6, 3, "110"}, Back{3, 3, "011"}, Back{1, 2, "01"}, Back{4, 2, "00"},
                         Back{0, 0, ""}, Back{0xFF, 12, "11111111"}})
        EXPECT_EQ(BitsToMask(b.bits, b.width), b.text) << int(b.bits) << "/" << b.width;
    // A stored national unit that foreign data reach: "010" + "100" gives "110".
    EXPECT_EQ(BitsToMask(MaskToBits("010") | MaskToBits("100"), 3), "110");
}

TEST(TaxSource, MergeCellsAndBureauNames)
{
    struct Case {
        const char* stored;
        const char* source;
        const char* combined;
    };
    // Worked cases: a position set only in the stored mask becomes 'A' ("10" with "01" gives
    // "A1"), an empty side yields the other, and an all-zero source leaves the stored text as it
    // is.
    for (const Case c : {Case{"10", "01", "A1"}, Case{"01", "10", "1A"}, Case{"", "01", "01"},
                         Case{"10", "", "10"}, Case{"10", "00", "10"}, Case{"11", "11", "1A"}})
        EXPECT_EQ(CombineMergeCells(c.stored, c.source), c.combined) << c.stored << "+" << c.source;
    struct Name {
        const char* name;
        const char* shortName;
    };
    // A trailing "地方税务局" or "国家税务局" is cut off, and "国家税务总局" stays whole.
    for (const Name n :
         {Name{"山东省青岛市地方税务局", "山东省青岛市"}, Name{"广西壮族自治区国家税务局", "广西壮族自治区"},
          Name{"河北省国家税务局", "河北省"}, Name{"国家税务总局", "国家税务总局"}})
        EXPECT_EQ(ShortBureauName(n.name), n.shortName) << n.name;
}

}  // namespace
}  // namespace qs::packages
