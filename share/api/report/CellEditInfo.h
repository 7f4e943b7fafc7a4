// The input mode of code-input cells (drop-down list, check boxes, radio buttons, multiple-choice list)
// with its option text, and small record makers shared by the report model.
#pragma once

#include "lib/PrintSettings.h"
#include "share/api/report/CellRange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

struct TCellEditInfo {
    std::uint8_t Mode = 0;                    // index into InputModeNames
    std::vector<std::uint8_t> ButtonArrange;  // as the cell-editor boxes interpret it
    bool OnlyShowChecked = false;
};

// "下拉框输入", "多选框输入", "单选框输入", "下拉多选框".
const char* InputModeName(int mode);  // nullptr outside 0..3
// A mode name gives its number; otherwise the text as a number, 0 when it is none.
int InputModeFromText(std::string_view text);

// Sets "input.mode", "input.box.button.arrange" and "input.onlyshowChecked" in an option text of CR LF
// lines (replacing values, appending missing pairs).
void SaveCellEditInfo(std::string& text, const TCellEditInfo& info);
// Reads the three keys (absent: mode 0, no buttons, flag false), creating info when it is null; with take
// the three pairs are also removed from text.
void LoadCellEditInfo(std::string& text, std::unique_ptr<TCellEditInfo>& info, bool take);

// The horizontal alignment names of header cells: 0 "alignmaManual", 1 "alignleft", 2 "alignright",
// 3 "alignCenter".
const char* HoriAlignName(int option);         // "alignmaManual" outside 0..3
int HoriAlignFromName(std::string_view name);  // 0 for an unknown name

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};
struct TFloatPair {
    float a = 0;
    float b = 0;
};

inline TPoint MakePoint(int x, int y) { return {x, y}; }
inline TCellRange MakeCellRange(int col, int row, int colCount, int rowCount)
{
    return {col, row, rowCount, colCount};
}
inline TFloatPair MakeFloatPair(float a, float b) { return {a, b}; }

// The print options record at its defaults (margins 20, centred, portrait, print mode 1, scales 1.0, A4,
// the default printer, 20 rows a page), its texts emptied.
void InitPrintOption(lib::TrpfPrintOption& option);

// Every occurrence of oldText replaced by newText, case-sensitively.
std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText);

}  // namespace qs::api
