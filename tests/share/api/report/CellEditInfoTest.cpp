/*
 * Checks the cell-edit helpers: turning input-mode names or digit strings into mode numbers and
 * back, writing and reading the three input keys in a CRLF-separated option text, the lenient
 * rules for reading those keys, the small record builders, alignment-name lookup, text replacement
 * and the print-option defaults, including a recorded default printer name.
 */
#include "share/api/report/CellEditInfo.h"

#include <gtest/gtest.h>

#include "lib/Printers.h"
#include "platform/base/App.h"

namespace qs::api {
namespace {

TEST(CellEditInfo, ModeNamesAndNumbers)
{
    // Each known name maps to its index 0 to 3, and a digit string maps to its number. Unknown or
    // empty text falls back to 0.
    const std::pair<const char*, int> cases[] = {
        {"下拉框输入", 0}, {"多选框输入", 1}, {"单选框输入", 2}, {"下拉多选框", 3},
        {"2", 2},          {"3", 3},          {"复选", 0},       {"", 0},
    };
    // The text is streamed on failure so that the failing entry shows in the output.
    for (const auto& [text, mode] : cases) EXPECT_EQ(InputModeFromText(text), mode) << text;
    EXPECT_STREQ(InputModeName(2), "单选框输入");
    // Only indices 0 to 3 have names. Index 4 gives a null pointer, so EXPECT_EQ is used here
    // instead of EXPECT_STREQ.
    EXPECT_EQ(InputModeName(4), nullptr);
}

TEST(CellEditInfo, RoundTripThroughTheOptionText)
{
    std::string text = "fmt=x";
    TCellEditInfo info;
    info.Mode = 2;
    info.ButtonArrange = {3, 2, 1};
    info.OnlyShowChecked = true;
    SaveCellEditInfo(text, info);
    // Saving appends each key as a CRLF-prefixed key=value line after the existing text, with the
    // arrange list joined by commas.
    EXPECT_EQ(text, "fmt=x\r\ninput.mode=2\r\ninput.box.button.arrange=3,2,1\r\ninput.onlyshowChecked=true");
    info.Mode = 1;  // writing again replaces the values in place
    SaveCellEditInfo(text, info);
    EXPECT_EQ(text, "fmt=x\r\ninput.mode=1\r\ninput.box.button.arrange=3,2,1\r\ninput.onlyshowChecked=true");

    std::unique_ptr<TCellEditInfo> read;
    // Passing false leaves the text untouched, which the find of the mode key below confirms.
    LoadCellEditInfo(text, read, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Mode, 1);
    EXPECT_EQ(read->ButtonArrange, (std::vector<std::uint8_t>{3, 2, 1}));
    EXPECT_TRUE(read->OnlyShowChecked);
    EXPECT_NE(text.find("input.mode"), std::string::npos);

    // Take removes only the three input keys.
    LoadCellEditInfo(text, read, true);
    // Taking the keys out leaves the CRLF that came before the first input key, and the record
    // read earlier keeps its values.
    EXPECT_EQ(text, "fmt=x\r\n");
    EXPECT_EQ(read->Mode, 1);
}

TEST(CellEditInfo, ReadingRules)
{
    std::string text =
        "input.mode=单选框输入\r\ninput.box.button.arrange=2.6,abc,,258\r\ninput.onlyshowChecked=TRUE";
    std::unique_ptr<TCellEditInfo> info;
    LoadCellEditInfo(text, info, false);
    EXPECT_EQ(info->Mode, 2);
    EXPECT_EQ(info->ButtonArrange,
              (std::vector<std::uint8_t>{3, 0, 0, 2}));  // rounded, 0 for no number, low byte
    EXPECT_FALSE(info->OnlyShowChecked);                 // only "true" exactly

    std::string empty;
    info->Mode = 3;
    LoadCellEditInfo(empty, info, false);
    // An empty text resets an existing record to its defaults instead of leaving the previous mode
    // 3 in place.
    EXPECT_EQ(info->Mode, 0);
    EXPECT_TRUE(info->ButtonArrange.empty());
    EXPECT_FALSE(info->OnlyShowChecked);
}

TEST(CellEditInfo, SmallRecordsAndReplacing)
{
    // The third and fourth arguments appear swapped in the braced record, following the field
    // order of TCellRange.
    EXPECT_EQ(MakeCellRange(1, 2, 3, 4), (TCellRange{1, 2, 4, 3}));
    EXPECT_EQ(MakePoint(5, 6), (TPoint{5, 6}));
    EXPECT_EQ(HoriAlignFromName("alignCenter"), 3);
    // Name lookup is case-sensitive, so the capitalised spelling is unknown and gives 0.
    EXPECT_EQ(HoriAlignFromName("AlignCenter"), 0);
    EXPECT_STREQ(HoriAlignName(9), "alignmaManual");
    // Replacement is case-sensitive: both lower-case occurrences change, while @CODE stays as it
    // is.
    EXPECT_EQ(ReplaceAllText("@code>@CODE@code", "@code", "01"), "01>@CODE01");

    lib::TrpfPrintOption print;
    print.MarginLeft = 5;
    print.PrinterName = "P";
    print.RowsPerPage = 3;
    // Initialising overwrites fields that were already set, so it resets the record rather than
    // filling gaps.
    InitPrintOption(print);
    EXPECT_EQ(print.MarginLeft, 20);
    EXPECT_EQ(print.PrinterName, "");
    EXPECT_EQ(print.RowsPerPage, 20);
    EXPECT_EQ(print.PageType, 9);
    EXPECT_EQ(print.PrintMode, 1);
}

TEST(CellEditInfo, PrintOptionsNameThePrinterThatWasTheDefaultAtStart)
{
    App app;
    lib::TrpfPrintOption print;
    print.PrinterName = "P";
    InitPrintOption(print);
    EXPECT_EQ(print.PrinterName, "");  // none recorded: the system's default printer
    // Once a name is recorded, later initialisations copy it into PrinterName instead of leaving
    // it empty.
    lib::RecordDefaultPrinterName("办公室-LaserJet");
    InitPrintOption(print);
    EXPECT_EQ(print.PrinterName, "办公室-LaserJet");
}

}  // namespace
}  // namespace qs::api
