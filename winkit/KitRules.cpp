/*
 * Stateless helpers for the kit's controls: splitting and formatting date digits, counting UTF-8
 * characters, building the text an edit would hold after a replacement, placing drop-downs and tip
 * balloons, and laying out the navigator's buttons. Each function takes values and returns a value
 * or fills its out-parameters.
 */
#include "winkit/KitRules.h"

#include <cstdio>

#include <algorithm>
#include <charconv>

namespace qs::winkit {

void SplitDateDigits(std::string_view text, std::string& year, std::string& month, std::string& day)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    // Example: "ab12345" gives year "1234", month "5" and an empty day. Digits after the eighth
    // are ignored.
    year = digits.substr(0, 4);
    month = digits.size() > 4 ? digits.substr(4, 2) : std::string();
    day = digits.size() > 6 ? digits.substr(6, 2) : std::string();
}

void DecodeDateText(std::string_view text, int& year, int& month, int& day)
{
    std::string parts[3];
    SplitDateDigits(text, parts[0], parts[1], parts[2]);
    int* values[3] = {&year, &month, &day};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        const std::string& p = parts[i];
        // An empty part, or one too large for int, leaves the caller's default value unchanged.
        if (!p.empty() && std::from_chars(p.data(), p.data() + p.size(), value).ec == std::errc())
            *values[i] = value;
    }
}

std::string JoinDateParts(int year, int month, int day, std::string_view sep)
{
    char buffer[32];
    // Month and day are zero-padded to two digits but the year is not: year 7, month 5, day 3 with
    // "-" give "7-05-03".
    std::snprintf(buffer, sizeof buffer, "%d%.*s%02d%.*s%02d", year, static_cast<int>(sep.size()), sep.data(),
                  month, static_cast<int>(sep.size()), sep.data(), day);
    return buffer;
}

namespace {
// The byte offset of character index pos (the end when pos is past it).
std::size_t ByteOffset(std::string_view utf8, int pos)
{
    std::size_t at = 0;
    for (int chars = 0; at < utf8.size(); ++at) {
        // Continuation bytes (10xxxxxx) are skipped, so only the lead byte of each character is
        // counted.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
        if (chars++ == pos) return at;
    }
    return utf8.size();
}
}  // namespace

int CharLength(std::string_view utf8)
{
    int count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string WouldBeText(std::string_view text, int start, int length, std::string_view insert)
{
    // A negative start or length counts as 0, and positions past the end clamp to it, so the
    // insert is then appended.
    const std::size_t from = ByteOffset(text, std::max(start, 0));
    const std::size_t to = ByteOffset(text, std::max(start, 0) + std::max(length, 0));
    return std::string(text.substr(0, from)) + std::string(insert) + std::string(text.substr(to));
}

ui::TRect PlaceDropDown(const ui::TRect& box, const ui::TRect& desktop, int width, int height)
{
    height = std::max(height, 300);
    width = std::max(std::max(width, 250), box.Width());
    const int below = desktop.Bottom - box.Bottom;
    const int above = box.Top;
    ui::TRect r;
    r.Left = box.Left;
    // Example: 200 below, 500 above, height 300: the list opens above at 300. When above is also
    // short, it gets only the space above.
    if (below < height && below < above) {
        const int h = std::min(above, height);
        r.Top = box.Top - h;
        r.Bottom = box.Top;
    } else {
        r.Top = box.Bottom;
        r.Bottom = box.Bottom + std::min(below, height);
    }
    // Only the right edge is cut; the left edge stays at the box's left.
    r.Right = std::min(r.Left + width, desktop.Right);
    return r;
}

int TipWidth(const std::vector<int>& lineWidths, int screenWidth)
{
    int width = 0;
    for (int w : lineWidths) width = std::max(width, w);
    // Widths {30, 40} give 50. A widest line of 600 on a screen 400 wide gives 390.
    return std::min(std::max(width, 50), screenWidth - 10);
}

ui::TPoint KeepOnScreen(ui::TPoint at, int width, int height, int screenWidth, int screenHeight)
{
    if (at.X + width > screenWidth) at.X = screenWidth - width;
    if (at.Y + height > screenHeight) at.Y = screenHeight - height;
    return at;
}

std::vector<ui::TRect> NavigatorLayout(std::uint32_t visibleButtons)
{
    std::vector<ui::TRect> places(8);
    int left = 0;
    // Only the low 8 bits count. Visible bits 0b101 place button 0 at 0–20 and button 2 at 20–40.
    for (int i = 0; i < 8; ++i) {
        if (!(visibleButtons & (1u << i))) continue;
        places[static_cast<std::size_t>(i)] = {left, 0, left + kNavButtonWidth, kNavButtonHeight};
        left += kNavButtonWidth;
    }
    return places;
}

}  // namespace qs::winkit
