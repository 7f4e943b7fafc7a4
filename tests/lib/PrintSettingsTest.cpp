#include "lib/PrintSettings.h"

#include <gtest/gtest.h>

namespace {

using namespace qs::lib;

// With the flag false and every option at its default, the output has no Orient, RowsPerPage or
// SumOnPerPage line. The last key carries no trailing separator.
TEST(PrintSettings, DefaultsInTheirOrder)
{
    EXPECT_EQ(WritePrintSettings(false, TrpfPrintOption{}),
              "PreViewRate=1\r\n"
              "Margin=\"left=20;top=20;right=20;bottom=20\"\r\n"
              "VCenter=true\r\nHCenter=true\r\n"
              "PrintZero=false\r\nColorPrint=false\r\n"
              "PrintMode=fillscreen\r\n"
              "PageType=9\r\nPageSizeWidth=2100\r\nPageSizeHeight=2970\r\nPrinterName=\r\n"
              "PrintRate=1\r\n"
              "MultiPage=false\r\nMultiPage.FloatRowCount=0\r\nMultiPage.FloatColCount=0\r\n"
              "MultiPage.FixRowCount=0\r\nMultiPage.FixColCount=0\r\nAlwaysHead=true\r\n"
              "headerFontSizeRate=1\r\nzoomHeaderFontSizeByViewRate=true\r\n"
              "cellFontSizeRate=1\r\nzoomCellFontSizeByViewRate=true\r\nneedPageNum=true");
}

// Several fields change at once, and the expected text shows each changed value in its fixed
// place. A field such as SecondText, which has no key in this output, is simply not written.
TEST(PrintSettings, LandscapePlanarAndChangedValues)
{
    TrpfPrintOption o;
    // An Orient of 1 brings in the Orient=poLandscape line, which the default output does not
    // have.
    o.Orient = 1;
    o.PrintMode = 2;
    // The long double rates come out as 0.75 and 1.2, with no trailing digits.
    o.PreViewRate = 0.75L;
    o.PrintRate = 1.2L;
    o.MarginLeft = 5;
    o.PrinterName = "HP LaserJet";
    o.RowsPerPage = 30;
    // A SumOnPerPage of 0 is still written, next to RowsPerPage.
    o.SumOnPerPage = 0;
    o.FixColCount = 2;
    o.cellFontSizeRate = 0.9L;
    o.SecondText = "never written";
    std::string text = WritePrintSettings(true, o);
    EXPECT_EQ(text,
              "PreViewRate=0.75\r\n"
              "Margin=\"left=5;top=20;right=20;bottom=20\"\r\n"
              "VCenter=true\r\nHCenter=true\r\n"
              "Orient=poLandscape\r\n"
              "PrintZero=false\r\nColorPrint=false\r\n"
              "PrintMode=autofit\r\n"
              "PageType=9\r\nPageSizeWidth=2100\r\nPageSizeHeight=2970\r\nPrinterName=HP LaserJet\r\n"
              "PrintRate=1.2\r\n"
              "MultiPage=false\r\nMultiPage.FloatRowCount=0\r\nMultiPage.FloatColCount=0\r\n"
              "MultiPage.FixRowCount=0\r\nMultiPage.FixColCount=2\r\nAlwaysHead=true\r\n"
              "RowsPerPage=30\r\nSumOnPerPage=0\r\n"
              "headerFontSizeRate=1\r\nzoomHeaderFontSizeByViewRate=true\r\n"
              "cellFontSizeRate=0.9\r\nzoomCellFontSizeByViewRate=true\r\nneedPageNum=true");
}

// Each of the three mode values maps to its own name. Only the presence of the line is checked,
// not its position.
TEST(PrintSettings, PrintModeNames)
{
    struct Case {
        std::uint8_t mode;
        const char* line;
    } cases[] = {
        {0, "PrintMode=proportional\r\n"}, {1, "PrintMode=fillscreen\r\n"}, {2, "PrintMode=autofit\r\n"}};
    for (const Case& c : cases) {
        TrpfPrintOption o;
        o.PrintMode = c.mode;
        // The cast makes a failure message show the uint8_t mode as a number rather than as a
        // character.
        EXPECT_NE(WritePrintSettings(false, o).find(c.line), std::string::npos) << int(c.mode);
    }
}

// WriteExpPair appends prefix+"zz" and prefix+"hz" with the given key/value separator. The line
// separator goes before each entry only when the text already has content, so "a=1" gains a
// leading CR LF while an empty list does not.
TEST(PrintSettings, ExpPair)
{
    std::string text = "a=1";
    WriteExpPair(text, "closeAuditExp.", TExp{"[A1] > 0", "A1>0\r\n"}, "=", "\r\n");
    EXPECT_EQ(text, "a=1\r\ncloseAuditExp.zz=[A1]\\u20>\\u200\r\ncloseAuditExp.hz=A1>0\\r\\n");
    std::string list;
    WriteExpPair(list, "c", TExp{}, "=", ";");  // both always written
    EXPECT_EQ(list, "czz=;chz=");
}

// Sections are numbered from 1, and each field is written as number.key=value, joined by ';'.
// Fields left at their defaults are omitted, but len is always written.
TEST(IdFormat, SectionsAsShortOptionText)
{
    TIDSectionFormat first;
    first.Code = "91";
    first.Len = 18;
    EXPECT_EQ(WriteIdSections({first}), "1.code=91;1.len=18");

    TIDSectionFormat full;
    full.IsIdc = true;
    full.Code = "A";
    full.Note = "n";
    // "x=1" contains '=', so the exp value is quoted.
    full.Exp = "x=1";
    full.IdCheckName = "GB";
    full.Len = 1;
    full.DefaultZz = "[a] b";
    full.DefaultHz = "a b";
    EXPECT_EQ(WriteIdSections({first, full}),
              "1.code=91;1.len=18;2.isidc=true;2.code=A;2.note=n;2.exp=\"x=1\";2.idCheckName=GB;2.len=1;"
              "2.defaultzz=[a] b;2.defaulthz=a\\u20b");
    // DefaultHz on its own is dropped, and only len=0 remains for this section.
    TIDSectionFormat noDefault;
    noDefault.DefaultHz = "ignored without its source";
    EXPECT_EQ(WriteIdSections({noDefault}), "1.len=0");
}

// An empty format still gives five keys and a true result. Other keys appear only once their field
// is set, and they come before useridFormat.count.
TEST(IdFormat, KeysInOrderAndOnlyWhenSet)
{
    TIDFormat f;
    std::string text;
    EXPECT_TRUE(WriteIdFormat(text, f));
    EXPECT_EQ(text,
              "useridFormat.count=0\r\nupidAudit.allowEdit=false\r\nuseridAudit.isWarning=false\r\n"
              "useridFormat.basiccount=0\r\nuseridFormat.basicformatAsuserid=false");

    // The blank in "h 1" is escaped, while the Chinese note is kept unchanged.
    f.UpidAuditHz = "h 1";
    f.UseridAuditNote = "说明";
    f.BaseConditionZz = "z";
    f.SectionCount = 1;
    TIDSectionFormat s;
    s.Code = "91";
    s.Len = 18;
    // The sections text built as in the test above contains '=', so it is written quoted.
    f.Sections = {s};
    f.BaseFormatAsUserid = true;
    f.UseridAuditIsWarning = true;
    // The existing text is kept, and the new keys follow after a CR LF.
    text = "x=y";
    WriteIdFormat(text, f);
    EXPECT_EQ(text,
              "x=y\r\nupidAudit.hz=h\\u201\r\nuseridAudit.note=说明\r\nuseridAudit.conditionOfBase.zz=z\r\n"
              "useridFormat.count=1\r\nupidAudit.allowEdit=false\r\nuseridAudit.isWarning=true\r\n"
              "useridFormat.sections=\"1.code=91;1.len=18\"\r\n"
              "useridFormat.basiccount=0\r\nuseridFormat.basicformatAsuserid=true");
}

}  // namespace
