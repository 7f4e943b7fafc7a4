/*
 * Maps input-mode and horizontal-alignment numbers to and from their names, and stores a
 * TCellEditInfo as three key=value pairs in a CR LF option text. LoadCellEditInfo reads back
 * exactly the keys and formats that SaveCellEditInfo writes. On bad input the two lookups differ:
 * an unknown mode number gives nullptr, while an unknown alignment falls back to entry 0.
 */
#include "share/api/report/CellEditInfo.h"

#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/Printers.h"
#include "lib/StrUtil.h"

#include <iterator>

namespace qs::api {

namespace {

// The index of each name is the number stored in TCellEditInfo::Mode; DataCell treats modes 1 and
// 3 as holding several comma-separated codes.
constexpr const char* kInputModeNames[] = {"下拉框输入", "多选框输入", "单选框输入", "下拉多选框"};
constexpr const char* kHoriAlignNames[] = {"alignmaManual", "alignleft", "alignright", "alignCenter"};

constexpr const char* kModeKey = "input.mode";
constexpr const char* kArrangeKey = "input.box.button.arrange";
constexpr const char* kOnlyCheckedKey = "input.onlyshowChecked";
constexpr const char* kLineSep = "\r\n";
constexpr const char* kKvSep = "=";

}  // namespace

const char* InputModeName(int mode)
{
    // The bound comes from the table's own size, so adding a name widens the valid range.
    return mode >= 0 && mode < static_cast<int>(std::size(kInputModeNames)) ? kInputModeNames[mode] : nullptr;
}

int InputModeFromText(std::string_view text)
{
    for (int i = 0; i < static_cast<int>(std::size(kInputModeNames)); ++i)
        if (text == kInputModeNames[i]) return i;
    // Text that is not a name is read as a number: "2" gives 2, and "abc" or empty text gives 0.
    return lib::StrToIntDefault(text, 0);
}

void SaveCellEditInfo(std::string& text, const TCellEditInfo& info)
{
    lib::SetOptionValue(text, kModeKey, std::to_string(info.Mode), kLineSep, kKvSep);
    // The bytes are written as a comma-joined list, which StrToByteArray splits with the same
    // separator on load.
    lib::SetOptionValue(text, kArrangeKey, lib::ByteArrayToStr(info.ButtonArrange, ","), kLineSep, kKvSep);
    lib::SetOptionValue(text, kOnlyCheckedKey, lib::BoolToText(info.OnlyShowChecked), kLineSep, kKvSep);
}

void LoadCellEditInfo(std::string& text, std::unique_ptr<TCellEditInfo>& info, bool take)
{
    // An existing record is reused rather than replaced; every field is overwritten below.
    if (!info) info = std::make_unique<TCellEditInfo>();
    // With take, each pair is read and also removed, so the caller is left with only the other
    // options.
    const auto read = [&text, take](const char* key) {
        if (take) return lib::TakeOption(text, key, kLineSep, kKvSep);
        std::string value;
        lib::FindOptionValue(text, key, value, kLineSep, kKvSep);
        return value;
    };
    // Either a mode name or a plain number is accepted; the result is cut to a byte.
    info->Mode = static_cast<std::uint8_t>(InputModeFromText(read(kModeKey)));
    info->ButtonArrange = lib::StrToByteArray(read(kArrangeKey), ",");
    // Only the exact text "true" sets the flag; a missing key or any other spelling leaves it
    // false.
    info->OnlyShowChecked = read(kOnlyCheckedKey) == "true";
}

const char* HoriAlignName(int option)
{
    // An out-of-range option falls back to the first name instead of nullptr, unlike
    // InputModeName.
    return option >= 0 && option < static_cast<int>(std::size(kHoriAlignNames)) ? kHoriAlignNames[option]
                                                                                : kHoriAlignNames[0];
}

int HoriAlignFromName(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kHoriAlignNames)); ++i)
        if (name == kHoriAlignNames[i]) return i;
    return 0;
}

void InitPrintOption(lib::TrpfPrintOption& option)
{
    // Starting from a fresh record drops any texts left from an earlier use before the printer
    // name is set.
    option = lib::TrpfPrintOption{};  // its member defaults are the record's
    option.PrinterName = lib::DefaultPrinterName();
}

std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText)
{
    return lib::ReplaceAllStr(s, oldText, newText);
}

}  // namespace qs::api
