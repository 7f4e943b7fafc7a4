/*
 * Draws cells on the canvas port: rectangle geometry, pen-mode xor frames, backgrounds, border
 * lines, and cell text laid out by a TTextLayout. Text drawing runs through DrawLayoutText, which
 * splits the text into lines, shrinks the font when there is no word wrap, and cuts lines into
 * pieces when there is. It then hands the lines to the horizontal or the vertical drawer.
 * Characters are counted by converting UTF-8 to GBK and cutting at GBK character boundaries, so a
 * double-byte character is one unit. Line heights and column widths come from fixed sample strings
 * measured on the current font, so they follow any font change made before them.
 */
#include "lib/CanvasUtils.h"

#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qs::lib {

namespace {

// What line heights and columns are measured with: tall Latin letters and a full-width character.
constexpr const char* kLineSample = "Ag啊";
// kCharSample's height is the step between characters in a vertical column, and kColumnSample's
// width is the width of one column.
constexpr const char* kCharSample = "啊";
constexpr const char* kColumnSample = "啊a";

// Puts the smaller coordinate first: (10, 5, 2, 8) becomes (2, 5, 10, 8).
ui::TRect Normalised(const ui::TRect& r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// Rounds half to even, as the platform's Round did.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Draws with the pen switched to NotXor, then sets back the pen passed in with the earlier mode,
// so colour or width changes made inside draw do not outlast it.
void DrawWithNotXor(ui::ICanvas& canvas, ui::TPen pen, auto draw)
{
    const ui::TPenMode saved = canvas.GetPen().Mode;
    pen.Mode = ui::TPenMode::NotXor;
    canvas.SetPen(pen);
    draw();
    pen.Mode = saved;
    canvas.SetPen(pen);
}

// The pieces of one line of vertical text: at most perColumn characters each; at least one piece.
std::vector<std::string> CutByCharacters(const std::string& line, int perColumn)
{
    const std::vector<std::string> chars = SplitChars(line);
    std::vector<std::string> pieces;
    // A count of 0 or less is taken as 1. Example: five characters with perColumn 2 give pieces of
    // 2, 2 and 1.
    const std::size_t n = static_cast<std::size_t>(std::max(perColumn, 1));
    for (std::size_t i = 0; i < chars.size(); i += n) {
        std::string piece;
        for (std::size_t j = i; j < std::min(i + n, chars.size()); ++j) piece += chars[j];
        pieces.push_back(std::move(piece));
    }
    // An empty line still gives one empty piece, so it keeps its column.
    if (pieces.empty()) pieces.emplace_back();
    return pieces;
}

// Shrinks the font one pixel at a time until the lines fit into rect (or the font is as small as it gets).
void ShrinkFontToFit(ui::ICanvas& canvas, const ui::TRect& rect, const std::vector<std::string>& lines)
{
    // The widest line is found once at the starting font, and the loop then remeasures only that
    // line.
    std::size_t widest = 0;
    int width = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int w = canvas.TextExtent(lines[i]).X;
        if (w > width) width = w, widest = i;
    }
    const auto count = static_cast<int>(lines.size());
    int height = canvas.TextExtent(kLineSample).Y * count;
    ui::TFontInfo font = canvas.GetFont();
    while (height > rect.Height() || width > rect.Width()) {
        font.Height -= 1;
        // Height 1 is the floor, and the loop stops there even if the text still does not fit.
        if (font.Height <= 0) {
            font.Height = 1;
            canvas.SetFont(font);
            break;
        }
        canvas.SetFont(font);
        height = canvas.TextExtent(kLineSample).Y * count;
        width = lines.empty() ? 0 : canvas.TextExtent(lines[widest]).X;
    }
}

void DrawHorizontalLines(ui::ICanvas& canvas, const ui::TRect& rect, const std::vector<std::string>& lines,
                         const TTextLayout& layout)
{
    const int h = canvas.TextExtent(kLineSample).Y;
    const auto count = static_cast<int>(lines.size());
    // Middle alignment centres the block: rect height 60 and three lines of 16 give start
    // (60-48)/2 = 6. Top alignment uses a 2-pixel margin.
    const int start = layout.VerticalAlign == TTextLayout::vaMiddle ? (rect.Height() - h * count) / 2 : 2;
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (line.empty()) continue;
        // Bottom alignment counts up from rect.Bottom: three lines of 16 with Bottom 100 start at
        // 52, 68 and 84. Empty lines are skipped but keep their row.
        const int y = layout.VerticalAlign == TTextLayout::vaBottom ? rect.Bottom - h * (count - i)
                                                                    : rect.Top + start + h * i;
        const int w = canvas.TextExtent(line).X;
        // Left text starts 1 pixel inside and right text ends 1 pixel inside. Centred text is
        // placed by half-even rounding.
        int x = rect.Left + 1;
        if (layout.HorizontalAlign == TTextLayout::haRight)
            x = rect.Right - w - 1;
        else if (layout.HorizontalAlign == TTextLayout::haCenter)
            x = rect.Left + RoundEven(rect.Width() / 2.0 - w / 2.0);
        canvas.TextOut(rect, {x, y}, line);
    }
}

void DrawVerticalLines(ui::ICanvas& canvas, const ui::TRect& rect, const std::vector<std::string>& lines,
                       const TTextLayout& layout)
{
    const int c = canvas.TextExtent(kColumnSample).X;
    const int ch = canvas.TextExtent(kCharSample).Y;
    const auto count = static_cast<int>(lines.size());
    // x0 is the offset of the first column: rect width 100 with two centred columns of 20 gives 50
    // - 20 = 30.
    int x0 = 0;
    if (layout.HorizontalAlign == TTextLayout::haRight)
        x0 = rect.Width() - count * c;
    else if (layout.HorizontalAlign == TTextLayout::haCenter)
        x0 = RoundEven(rect.Width() / 2.0 - count * c / 2.0);
    for (int k = 0; k < count; ++k) {
        const int x = rect.Left + x0 + k * c;
        // Columns lying wholly outside the rect's left-right span are not drawn.
        if (x + c <= rect.Left || x >= rect.Right) continue;
        const std::vector<std::string> chars = SplitChars(lines[static_cast<std::size_t>(k)]);
        const auto m = static_cast<int>(chars.size());
        int y0 = 0;
        if (layout.VerticalAlign == TTextLayout::vaBottom)
            y0 = rect.Height() - m * ch;
        else if (layout.VerticalAlign == TTextLayout::vaMiddle)
            y0 = RoundEven(rect.Height() / 2.0 - m * ch / 2.0);
        for (int j = 0; j < m; ++j) {
            const std::string& one = chars[static_cast<std::size_t>(j)];
            // Each character is centred in the column width.
            const int cx = x + (c - canvas.TextExtent(one).X) / 2;
            canvas.TextOut(rect, {cx, rect.Top + y0 + j * ch}, one);
        }
    }
}

}  // namespace

ui::TRect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return {left, top, right, bottom};
}

ui::TPoint MakePoint(std::int32_t x, std::int32_t y) { return {x, y}; }

bool RectsEqual(const ui::TRect& a, const ui::TRect& b) { return a == b; }

bool IntersectRects(ui::TRect& dest, const ui::TRect& a, const ui::TRect& b)
{
    const ui::TRect na = Normalised(a), nb = Normalised(b);
    // Edges that only touch count as an intersection: (0,0,10,10) and (10,0,20,10) give
    // (10,0,10,10) and true.
    dest = {std::max(na.Left, nb.Left), std::max(na.Top, nb.Top), std::min(na.Right, nb.Right),
            std::min(na.Bottom, nb.Bottom)};
    return dest.Right >= dest.Left && dest.Bottom >= dest.Top;
}

int ClampInt(int value, int low, int high)
{
    // Low is tested first, so when low > high a value below low returns low.
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

ui::TRect LogRectToDevice(const ui::ICanvas& canvas, const ui::TRect& rect)
{
    // The corners are mapped separately, and the result is not normalised.
    const ui::TPoint a = canvas.LogicalToDevice({rect.Left, rect.Top});
    const ui::TPoint b = canvas.LogicalToDevice({rect.Right, rect.Bottom});
    return {a.X, a.Y, b.X, b.Y};
}

ui::TRect DeviceRectToLog(const ui::ICanvas& canvas, const ui::TRect& rect)
{
    const ui::TPoint a = canvas.DeviceToLogical({rect.Left, rect.Top});
    const ui::TPoint b = canvas.DeviceToLogical({rect.Right, rect.Bottom});
    return {a.X, a.Y, b.X, b.Y};
}

ui::TPoint DevicePointToLog(const ui::ICanvas& canvas, ui::TPoint point)
{
    return canvas.DeviceToLogical(point);
}

void DrawRectFrame(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour, int width)
{
    ui::TPen pen = canvas.GetPen();
    pen.Color = colour;
    pen.Width = width;
    canvas.SetPen(pen);
    canvas.Rectangle(rect);
}

void DrawXorFrame(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour, int width)
{
    ui::TPen pen = canvas.GetPen();
    pen.Style = psSolid;
    DrawWithNotXor(canvas, pen, [&] { DrawRectFrame(canvas, rect, colour, width); });
}

void DrawXorFilledRect(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor colour)
{
    DrawWithNotXor(canvas, canvas.GetPen(), [&] {
        canvas.SetBrush({ui::bsSolid, colour});
        canvas.Rectangle(rect);
    });
}

void FillCellBackground(ui::ICanvas& canvas, const ui::TRect& rect, ui::TColor backColour,
                        std::uint8_t brushStyle, ui::TColor brushColour)
{
    // A clear brush draws nothing and leaves the canvas untouched. Otherwise the pen is left in
    // the background colour.
    if (brushStyle == ui::bsClear) return;
    canvas.SetBrush({brushStyle, brushColour});
    canvas.SetTextBackground(backColour);
    ui::TPen pen = canvas.GetPen();
    pen.Color = backColour;
    canvas.SetPen(pen);
    canvas.FillBrush(rect);
}

void DrawLine(ui::ICanvas& canvas, ui::TPoint from, ui::TPoint to) { canvas.Line(from, to); }

void DrawBorderLine(ui::ICanvas& canvas, ui::TPoint from, ui::TPoint to, const TBorderLine& line)
{
    // A zero width draws nothing. The style is not checked here; callers test it.
    if (line.Width == 0) return;
    ui::TPen pen = canvas.GetPen();
    pen.Color = static_cast<ui::TColor>(line.Color);
    pen.Style = line.Style;
    pen.Width = line.Width;
    canvas.SetPen(pen);
    DrawLine(canvas, from, to);
}

void DrawCellBorders(ui::ICanvas& canvas, const ui::TRect& rect, const std::array<TBorderLine, 4>& borders,
                     bool raised)
{
    ui::TPen pen = canvas.GetPen();
    // Copy mode is set first, so borders overwrite the cell even after an xor drawing has left
    // NotXor on the pen.
    pen.Mode = ui::TPenMode::Copy;
    canvas.SetPen(pen);
    const TBorderLine white{static_cast<std::int32_t>(ui::clWhite), 1, psSolid};
    const auto& [left, top, right, bottom] = borders;
    // A border whose style is none is skipped. The white raised line goes 1 pixel inside, on the
    // left and top only.
    if (left.Style != psClear) {
        DrawBorderLine(canvas, {rect.Left, rect.Bottom}, {rect.Left, rect.Top}, left);
        if (raised)
            DrawBorderLine(canvas, {rect.Left + 1, rect.Bottom - 1}, {rect.Left + 1, rect.Top + 1}, white);
    }
    if (top.Style != psClear) {
        DrawBorderLine(canvas, {rect.Left, rect.Top}, {rect.Right, rect.Top}, top);
        if (raised)
            DrawBorderLine(canvas, {rect.Left + 1, rect.Top + 1}, {rect.Right - 1, rect.Top + 1}, white);
    }
    if (right.Style != psClear)
        DrawBorderLine(canvas, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}, right);
    if (bottom.Style != psClear)
        DrawBorderLine(canvas, {rect.Right, rect.Bottom}, {rect.Left, rect.Bottom}, bottom);
}

bool IsEmptyLine(const TBorderLine& line) { return line.Width == 0 || line.Style == psClear; }

std::vector<std::string> SplitChars(const std::string& text)
{
    // The text is converted to GBK to find character boundaries, then each character is converted
    // back to UTF-8.
    const std::string gbk = enc::Utf8ToGbk(text);
    std::vector<std::string> chars;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t len = enc::GbkCharLength(gbk, pos);
        chars.push_back(enc::GbkToUtf8(std::string_view(gbk).substr(pos, len)));
        pos += len;
    }
    return chars;
}

int CharCount(const std::string& text) { return static_cast<int>(SplitChars(text).size()); }

std::vector<std::string> WrapLineByWidth(ui::ICanvas& canvas, const std::string& line, int maxWidth)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const std::string& one : SplitChars(line)) {
        // A piece is closed only when it is non-empty, so a character wider than maxWidth still
        // gets a piece of its own. An empty line gives one empty piece.
        if (!piece.empty() && canvas.TextExtent(piece + one).X > maxWidth) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
        piece += one;
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

ui::TPoint TextBlockSize(ui::ICanvas& canvas, const std::string& text)
{
    const std::vector<std::string> lines = SplitTextLines(text);
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, canvas.TextExtent(line).X);
    // The height counts every line at the sample height, empty lines included.
    return {width, canvas.TextExtent(kLineSample).Y * static_cast<int>(lines.size())};
}

void DrawLayoutText(ui::ICanvas& canvas, const ui::TRect& rect, const std::string& text,
                    const TTextLayout& layout)
{
    // Empty text returns before the canvas state is saved, so nothing changes.
    if (text.empty()) return;
    const ui::TCanvasState state(canvas);
    const std::vector<std::string> source = SplitTextLines(text);
    // Only unwrapped text shrinks the font. Wrapped text keeps its size and is cut instead.
    if (!layout.WordWrap) ShrinkFontToFit(canvas, rect, source);
    // A clear brush keeps the text from painting over the cell background.
    canvas.SetBrush({ui::bsClear, canvas.GetBrush().Color});

    std::vector<std::string> lines;
    // Wrapping needs rect.Bottom >= 0; otherwise the source lines are drawn as they are.
    if (layout.WordWrap && rect.Bottom >= 0) {
        // perColumn is the rect height over the character height, rounded half to even: height 50
        // with characters of 16 gives 3. The divisor is at least 1.
        const int perColumn =
            layout.HorizontalText
                ? 0
                : RoundEven(double(rect.Height()) / std::max(canvas.TextExtent(kCharSample).Y, 1));
        for (const std::string& line : source) {
            // The width minus 1 matches the 1-pixel left inset of horizontal drawing.
            const std::vector<std::string> pieces = layout.HorizontalText
                                                        ? WrapLineByWidth(canvas, line, rect.Width() - 1)
                                                        : CutByCharacters(line, perColumn);
            lines.insert(lines.end(), pieces.begin(), pieces.end());
        }
    } else {
        lines = source;
    }
    if (layout.HorizontalText)
        DrawHorizontalLines(canvas, rect, lines, layout);
    else
        DrawVerticalLines(canvas, rect, lines, layout);
}

}  // namespace qs::lib

namespace qs::lib {

ui::TFontInfo CanvasFont(const TFont& font, float zoom)
{
    ui::TFontInfo info;
    info.Name = font.Name;
    // Example: 9 pt at zoom 1 gives 9*96/72 = 12 pixels, and 12 pt at zoom 1.5 gives 24.
    info.Height = std::max(1, static_cast<int>(std::lround(font.Size * 96.0 / 72.0 * zoom)));
    // Only the low 24 bits of the colour are kept.
    info.Color = static_cast<ui::TColor>(font.Color) & 0xFFFFFF;
    info.Bold = font.Style & fsBold;
    info.Italic = font.Style & fsItalic;
    info.Underline = font.Style & fsUnderline;
    info.StrikeOut = font.Style & fsStrikeOut;
    return info;
}

}  // namespace qs::lib
