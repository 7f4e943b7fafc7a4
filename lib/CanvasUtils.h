// The drawing routines that sheets, grids and printouts share for cells: rectangle helpers, xor frames,
// cell backgrounds, the four border lines of a cell and the text of a cell laid out by its layout. They
// draw on the canvas port and keep no state.
#pragma once

#include "lib/Records.h"
#include "platform/ui/Canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::lib {

// ---- geometry ----

ui::TRect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
ui::TPoint MakePoint(std::int32_t x, std::int32_t y);
bool RectsEqual(const ui::TRect& a, const ui::TRect& b);
// The intersection of two rectangles whose corners may come in any order; false when it is empty.
bool IntersectRects(ui::TRect& dest, const ui::TRect& a, const ui::TRect& b);
int ClampInt(int value, int low, int high);
ui::TRect LogRectToDevice(const ui::ICanvas& canvas, const ui::TRect& rect);
ui::TRect DeviceRectToLog(const ui::ICanvas& canvas, const ui::TRect& rect);
ui::TPoint DevicePointToLog(const ui::ICanvas& canvas, ui::TPoint point);

// The font as the canvas draws it at that zoom: the point size taken to pixels at the program's 96
// dots per inch (the screen's own resolution cancels out), rounded half away from zero, at least 1.
ui::TFontInfo CanvasFont(const TFont& font, float zoom);

// ---- drawing ----

// A frame with that pen colour and width, its inside filled with the canvas's current brush.
void DrawRectFrame(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour, int width);
// Not-xor: drawing the same frame twice removes it.
void DrawXorFrame(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour, int width);
void DrawXorFilledRect(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour);
void FillCellBackground(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor backColour,
                        std::uint8_t brushStyle, ui::TColor brushColour);
void DrawLine(ui::ICanvas& canvas, ui::TPoint from, ui::TPoint to);
void DrawBorderLine(ui::ICanvas& canvas, ui::TPoint from, ui::TPoint to, const TBorderLine& line);
// Borders in the order left, top, right, bottom; Raised adds a white inner line at the left and top.
void DrawCellBorders(ui::ICanvas& canvas, const ui::TRect& rect, const std::array<TBorderLine, 4>& borders,
                     bool raised);
// A line description draws nothing: its width is 0 or its style is none.
bool IsEmptyLine(const TBorderLine& line);

// The layout fields that text drawing reads (the cell layout of the report model hands them over).
struct TTextLayout {
    enum VAlign : std::uint8_t { vaTop = 0, vaBottom = 1, vaMiddle = 2 };
    enum HAlign : std::uint8_t { haLeft = 0, haRight = 1, haCenter = 2 };
    bool HorizontalText = true;  // false: each line is a column of characters
    std::uint8_t VerticalAlign = vaTop;
    std::uint8_t HorizontalAlign = haLeft;
    bool WordWrap = false;
};

// The text of a cell (lines split at line breaks) laid out in rect: without word wrap the font is
// shrunk until the text fits; with it, lines are cut by width (horizontal text) or by the number of
// characters a column holds (vertical text). The canvas's pen, brush and font are restored afterwards.
void DrawLayoutText(ui::ICanvas& canvas, const ui::TRect& rect, const std::string& text,
                    const TTextLayout& layout);
// The width of the widest line and the line height times the number of lines.
ui::TPoint TextBlockSize(ui::ICanvas& canvas, const std::string& text);
// The characters of the text as the system's code page counts them (a double-byte character once).
int CharCount(const std::string& text);

// The characters of a text, each as its own string, counted by the system's code page.
std::vector<std::string> SplitChars(const std::string& text);
// A line cut into pieces that are at most maxWidth wide on the canvas; at least one piece.
std::vector<std::string> WrapLineByWidth(ui::ICanvas& canvas, const std::string& line, int maxWidth);

}  // namespace qs::lib
