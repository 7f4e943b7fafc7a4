// The layout maths and text rules of the kit's controls, kept apart from the widgets so that they can be
// checked without a display: date texts, the text an edit would get, where drop-downs and balloons go,
// and the record navigator's bar.
#pragma once

#include "platform/ui/Canvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// Date texts of eight digits (year, month, day). Non-digits are dropped first.
void SplitDateDigits(std::string_view text, std::string& year, std::string& month, std::string& day);
// Each part that reads as a number replaces the matching part of the given default date.
void DecodeDateText(std::string_view text, int& year, int& month, int& day);
std::string JoinDateParts(int year, int month, int day, std::string_view sep);

// The text after replacing length characters at start (a selection) by insert; positions count
// characters, not bytes.
std::string WouldBeText(std::string_view text, int start, int length, std::string_view insert);
int CharLength(std::string_view utf8);

// Where a drop-down of at least 250 x 300 goes for a box at box (screen coordinates) on a desktop:
// below it, unless the space below is smaller than the height and than the space above; at least as
// wide as the box, cut at the desktop's right edge.
ui::TRect PlaceDropDown(const ui::TRect& box, const ui::TRect& desktop, int width, int height);

// The widest line's width, at least 50 and at most the screen's width less 10.
int TipWidth(const std::vector<int>& lineWidths, int screenWidth);
// A balloon of the given size at (x, y), moved left and up to stay on the screen.
ui::TPoint KeepOnScreen(ui::TPoint at, int width, int height, int screenWidth, int screenHeight);

// The record navigator: buttons 0 to 7, 20 x 18 pixels, the visible ones side by side from the left.
inline constexpr int kNavButtonWidth = 20;
inline constexpr int kNavButtonHeight = 18;
// The place of every button (an empty rectangle for a hidden one) for the set of visible indexes
// (bit i = button i).
std::vector<ui::TRect> NavigatorLayout(std::uint32_t visibleButtons);

}  // namespace qs::winkit
