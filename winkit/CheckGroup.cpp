/*
 * Lays out, navigates and checks a group of buttons without a widget, and converts code and
 * logical cell values to button checks and back. LayoutButtons picks a grid when an arrangement is
 * given, or else a flow across or down that measures the captions, shrinks the font with
 * ShrunkFontHeight until the block fits, and returns the height it settled on. The Row and Col
 * that each layout writes are what MoveFocus later searches: a grid gives real rows, the across
 * flow puts every button in row 0, and the down flow gives each button its own row at column 0.
 * TCheckGroup keeps the checks, the radio rule and the focus mark.
 */
#include "winkit/CheckGroup.h"

#include "lib/StrUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qs::winkit {

namespace {

// Caption widths and heights of one font height.
struct TMeasured {
    std::vector<int> widths;
    std::vector<int> heights;
    int glyph = 0;       // the square of the glyph and its gap: height of "宽度" + 5
    int lineHeight = 0;  // height of "行高"
};

TMeasured Measure(const std::vector<TGroupButton>& buttons, int fontHeight, const TTextMeasure& measure)
{
    TMeasured m;
    for (const TGroupButton& b : buttons) {
        const ui::TPoint size = measure(b.Caption, fontHeight);
        m.widths.push_back(size.X);
        m.heights.push_back(size.Y);
    }
    m.glyph = measure("宽度", fontHeight).Y + 5;
    m.lineHeight = measure("行高", fontHeight).Y;
    return m;
}

void LayoutGrid(std::vector<TGroupButton>& buttons, const ui::TRect& content, const TCheckLayoutParams& p,
                const TTextMeasure& measure)
{
    const auto& rows = p.Arrangement;
    // The widest row sets the column count, so shorter rows leave columns empty at their right;
    // the floor of 1 keeps cw defined when every row holds 0.
    const int columns = std::max<int>(1, *std::max_element(rows.begin(), rows.end()));
    const int cw = (content.Width() - p.LeftMargin) / columns;
    const int rh = (content.Height() - p.TopMargin) / static_cast<int>(rows.size());
    for (TGroupButton& b : buttons) {
        int i = b.Index;
        int row = 0;
        while (row < static_cast<int>(rows.size()) && i >= rows[row]) i -= rows[row++];
        // Buttons past the arrangement get Row -1 and an empty rectangle, so MoveFocus cannot move
        // from them and ButtonAt does not hit them.
        if (row >= static_cast<int>(rows.size())) {
            b.Row = b.Col = -1;
            b.Rect = {};
            continue;
        }
        const ui::TPoint text = measure(b.Caption, p.FontHeight);
        b.Row = row;
        b.Col = i;
        b.Rect.Left = i * cw + p.LeftMargin;
        b.Rect.Top = row * rh + p.TopMargin;
        // A one-button row has Left equal to LeftMargin, so its right edge is BoxWidth - 5 and
        // reaches across the window; other buttons get their caption width, capped at the cell
        // width, plus 20.
        b.Rect.Right = rows[row] == 1 ? p.BoxWidth + b.Rect.Left - p.LeftMargin - 5
                                      : b.Rect.Left + std::min(text.X, cw) + 20;
        // The caption height plus 3, capped at one row height so that rows do not overlap.
        b.Rect.Bottom = b.Rect.Top + std::min(text.Y + 3, rh);
    }
}

int LayoutAcross(std::vector<TGroupButton>& buttons, const ui::TRect& content, const TCheckLayoutParams& p,
                 const TTextMeasure& measure)
{
    const int w = content.Width(), h = content.Height(), n = static_cast<int>(buttons.size());
    int font = p.FontHeight;
    TMeasured m;
    int total = 0, colGap = 0, rowGap = 0, top = 0, lines = 0;
    // Each pass measures at the current font, counts lines, derives the gaps and the top offset,
    // and stops once the block fits vertically or the font is down to 2 pixels.
    for (;;) {
        m = Measure(buttons, font, measure);
        lines = 1;
        total = 0;
        int run = 0, onLine = 0;
        for (int i = 0; i < n; ++i) {
            const int width = m.widths[i] + m.glyph;
            total += width;
            run += width;
            // A line breaks when the captions so far plus MinColGap per button already on the line
            // pass the usable width: with w 200, margin 8, gap 20 and three 60-pixel buttons, the
            // third makes run 180 against 200-8-40 = 152, so lines becomes 2.
            if (onLine > 0 && w - p.LeftMargin - onLine * p.MinColGap < run) {
                ++lines;
                run = width;
                onLine = 0;
            }
            ++onLine;
        }
        // n is not zero here because LayoutButtons returns early on an empty list; the spare width
        // per button is raised to at least MinColGap.
        colGap = std::max((w - p.LeftMargin - total) / n, p.MinColGap);
        rowGap = std::max((h - p.TopMargin) / lines - m.lineHeight, p.MinRowGap);
        // Centres lines rows of lineHeight with lines-1 gaps: h 60, margin 10, lineHeight 14 and 2
        // lines give rowGap max(25-14, 3) = 11 and top (60+11-50)/2 = 10; a negative top means the
        // block is too tall.
        top = (h + rowGap - lines * (m.lineHeight + rowGap)) / 2;
        if (top >= 0 || std::abs(font) <= 2) break;
        font = ShrunkFontHeight(font);
    }
    int left = p.LeftMargin;
    // colGap is already at least MinColGap, so left alignment uses exactly MinColGap; right
    // alignment (1) keeps the spread gap, and centring narrows it only on a single line.
    if (p.HAlign == 0) colGap = std::min(colGap, p.MinColGap);
    if (p.HAlign == 2 && lines == 1) {
        colGap = std::min(colGap, p.MinColGap);
        left = (w - total - (n - 1) * colGap) / 2;
    }
    for (int i = 0; i < n; ++i) {
        TGroupButton& b = buttons[i];
        const int width = m.widths[i] + m.glyph;
        int x = left, y = top;
        if (i > 0) {
            const ui::TRect& prev = buttons[i - 1].Rect;
            x = prev.Right + colGap;
            y = prev.Top;
            // Placement wraps on its own test, the right edge against the full width w, rather
            // than following the line count above.
            if (x + width > w) {
                x = left;
                y = prev.Bottom + rowGap;
            }
        }
        b.Rect = {x, y, x + width, y + m.heights[i]};
        // Every across button sits in row 0 with its index as Col, so MoveFocus's Left and Right
        // step through the buttons in order.
        b.Row = 0;
        b.Col = i;
    }
    return font;
}

int LayoutDown(std::vector<TGroupButton>& buttons, const ui::TRect& content, const TCheckLayoutParams& p,
               const TTextMeasure& measure)
{
    const int w = content.Width(), h = content.Height(), n = static_cast<int>(buttons.size());
    int font = p.FontHeight;
    TMeasured m;
    int total = 0, colGap = 0, rowGap = 0, top = 0, groups = 0;
    for (;;) {
        m = Measure(buttons, font, measure);
        // Spreads the rows over the height first, then packs as many rows per column as fit at
        // lineHeight + rowGap, clamped to 1..n.
        rowGap = std::max((h - p.TopMargin) / n - m.lineHeight, p.MinRowGap);
        const int perColumn = std::max(1, std::min((h - p.TopMargin) / (m.lineHeight + rowGap), n));
        top = (h + rowGap - perColumn * (m.lineHeight + rowGap)) / 2;
        total = 0;
        // total sums the widest button of each chunk of perColumn buttons.
        for (int first = 0; first < n; first += perColumn) {
            int widest = 0;
            for (int i = first; i < std::min(n, first + perColumn); ++i)
                widest = std::max(widest, m.widths[i] + m.glyph);
            total += widest;
        }
        groups = 1 + n / perColumn;
        colGap = std::max((w - p.LeftMargin - total) / groups, p.MinColGap);
        if (w >= (groups - 1) * colGap + total || std::abs(font) <= 2) break;
        font = ShrunkFontHeight(font);
    }
    int left = p.LeftMargin;
    // Here the gap is the spare width per group capped at MinColGap, so it falls below MinColGap
    // when the width is short.
    if (p.HAlign == 0 || p.HAlign == 2) colGap = std::min((w - p.LeftMargin - total) / groups, p.MinColGap);
    if (p.HAlign == 2) left = (w - total - (groups - 1) * colGap) / 2;
    int columnLeft = left, columnWidth = 0;
    for (int i = 0; i < n; ++i) {
        TGroupButton& b = buttons[i];
        const int width = m.widths[i] + m.glyph;
        int y = top;
        if (i > 0) {
            y = buttons[i - 1].Rect.Bottom + rowGap;
            // A new column starts when the next button would pass the bottom of content, not after
            // a fixed count; columnWidth holds the widest button of the column just filled.
            if (y + m.heights[i] > h) {
                columnLeft += columnWidth + colGap;
                columnWidth = 0;
                y = top;
            }
        }
        columnWidth = std::max(columnWidth, width);
        b.Rect = {columnLeft, y, columnLeft + width, y + m.heights[i]};
        // With Row i and Col 0 and no arrangement, MoveFocus returns -1 for all four arrows in a
        // down flow.
        b.Row = i;
        b.Col = 0;
    }
    return font;
}

}  // namespace

// std::nearbyint rounds in the current rounding mode, by default to nearest with halves to even:
// -12 gives -10, and -10 gives -8 (from 8.33).
int ShrunkFontHeight(int height) { return static_cast<int>(std::nearbyint(height / 1.2)); }

int LayoutButtons(std::vector<TGroupButton>& buttons, const ui::TRect& content,
                  const TCheckLayoutParams& params, const TTextMeasure& measure)
{
    // An empty group is left untouched; the flows divide by the button count.
    if (buttons.empty()) return params.FontHeight;
    if (!params.Arrangement.empty()) {
        LayoutGrid(buttons, content, params, measure);
        return params.FontHeight;
    }
    return params.Horizontal ? LayoutAcross(buttons, content, params, measure)
                             : LayoutDown(buttons, content, params, measure);
}

int MoveFocus(const std::vector<TGroupButton>& buttons, bool hasArrangement, int focusIndex, TGroupKey key)
{
    const int n = static_cast<int>(buttons.size());
    // Enter steps by index regardless of rows, from -1 to 0, and leaves the box after the last
    // button.
    if (key == TGroupKey::Enter) return focusIndex + 1 < n ? focusIndex + 1 : -1;
    if (focusIndex < 0 || focusIndex >= n) return -1;
    const TGroupButton& from = buttons[focusIndex];
    if (from.Row < 0) return -1;
    int row = from.Row, col = from.Col;
    auto find = [&](int r, int c) {
        for (const TGroupButton& b : buttons)
            if (b.Row == r && b.Col == c) return b.Index;
        return -1;
    };
    auto lastColumn = [&](int r) {
        int last = -1;
        for (const TGroupButton& b : buttons)
            if (b.Row == r) last = std::max(last, b.Col);
        return last;
    };
    int lastRow = 0;
    // Unplaced buttons (Row -1) never raise lastRow, which starts at 0.
    for (const TGroupButton& b : buttons) lastRow = std::max(lastRow, b.Row);
    switch (key) {
    case TGroupKey::Left: return find(row, col - 1);
    case TGroupKey::Right: return find(row, col + 1);
    case TGroupKey::Up:
    case TGroupKey::Down:
        if (!hasArrangement) return -1;
        row = key == TGroupKey::Up ? (row == 0 ? lastRow : row - 1) : (row == lastRow ? 0 : row + 1);
        // Rows wrap at both ends and the column is clamped to the target row's last one: with
        // Arrangement {3,1}, Down from row 0 col 2 goes to row 1 col 0.
        return find(row, std::min(col, lastColumn(row)));
    case TGroupKey::Enter: break;
    }
    return -1;
}

void TCheckGroup::SetCaptions(const std::vector<std::string>& captions)
{
    // resize keeps the checks and rectangles of the indices that remain; only Index and Caption
    // are rewritten.
    m_buttons.resize(captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        m_buttons[i].Index = static_cast<int>(i);
        m_buttons[i].Caption = captions[i];
    }
    if (m_focus >= Count()) m_focus = -1;
}

void TCheckGroup::SetChecked(int index, bool checked)
{
    if (index < 0 || index >= Count()) return;
    m_buttons[index].Checked = checked;
    // Only checking enforces the radio rule, so unchecking a radio button can leave none checked.
    if (checked && m_radio)
        for (TGroupButton& b : m_buttons)
            if (b.Index != index) b.Checked = false;
}

bool TCheckGroup::IsChecked(int index) const
{
    return index >= 0 && index < Count() && m_buttons[index].Checked;
}

bool TCheckGroup::Click(int index)
{
    if (index < 0 || index >= Count()) return false;
    // The focus moves even when nothing changes, as on a click on the checked radio button.
    m_focus = index;
    if (m_radio && m_buttons[index].Checked) return false;
    SetChecked(index, !m_buttons[index].Checked);
    return true;
}

int TCheckGroup::ButtonAt(ui::TPoint point) const
{
    for (const TGroupButton& b : m_buttons)
        if (point.X >= b.Rect.Left && point.X < b.Rect.Right && point.Y >= b.Rect.Top && point.Y < b.Rect.Bottom)
            return b.Index;
    return -1;
}

bool CodeInValue(std::string_view code, std::string_view value)
{
    // Wrapping both in commas matches whole codes only: code 1 in value 12,3 looks for ,1, in
    // ,12,3, and finds nothing.
    const std::string haystack = "," + std::string(value) + ",";
    return haystack.find("," + std::string(code) + ",") != std::string::npos;
}

std::vector<TCheckInfo> BuildCodeInfos(const std::vector<std::string>& codes, bool onlyChecked,
                                       std::string_view value,
                                       const std::function<std::string(const std::string& code)>& caption)
{
    std::vector<TCheckInfo> infos;
    // Id keeps the table index, so skipped codes leave gaps in the Ids; the list stops at
    // kMaxCodeButtons entries.
    for (std::size_t i = 0; i < codes.size() && static_cast<int>(infos.size()) < kMaxCodeButtons; ++i) {
        if (onlyChecked && !CodeInValue(codes[i], value)) continue;
        infos.push_back({static_cast<int>(i), codes[i], caption(codes[i])});
    }
    return infos;
}

std::string CodeBoxValue(const std::vector<std::string>& tableCodes, const std::vector<TCheckInfo>& shown,
                         const std::vector<bool>& checked, std::string_view oldValue)
{
    std::vector<std::string> result;
    auto shownAt = [&](const std::string& code) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].Code == code) return static_cast<int>(i);
        return -1;
    };
    // A shown code takes its button's check (off when checked is too short), a hidden one keeps
    // its membership in the old value: table {A,B,C}, shown {A,B}, checked {false,true} and old
    // A,C,X give B and C here, then X below, for B,C,X.
    for (const std::string& code : tableCodes) {
        const int at = shownAt(code);
        const bool on =
            at >= 0 ? at < static_cast<int>(checked.size()) && checked[at] : CodeInValue(code, oldValue);
        if (on) result.push_back(code);
    }
    // Codes of the old value that the table does not hold stay too.
    for (const std::string& code : lib::SplitStr(oldValue, ","))
        if (!code.empty() && std::find(tableCodes.begin(), tableCodes.end(), code) == tableCodes.end() &&
            std::find(result.begin(), result.end(), code) == result.end())
            result.push_back(code);
    return lib::JoinStrings(result, ",");
}

std::vector<std::string> BoolCaptions(std::string_view pair, bool radio)
{
    // A radio pair without a comma gives the whole pair and an empty second caption.
    if (!radio) return {std::string(pair)};
    const std::size_t comma = pair.find(',');
    if (comma == std::string_view::npos) return {std::string(pair), std::string()};
    return {std::string(pair.substr(0, comma)), std::string(pair.substr(comma + 1))};
}

std::vector<bool> BoolChecks(std::string_view value, std::string_view pair, bool radio)
{
    // In check mode only T or the whole pair checks the box.
    if (!radio) return {value == "T" || value == pair};
    if (value.empty()) return {false, false};
    // The first button wins for T or when the pair starts with the value and a comma (Y against
    // Y,N); any other non-empty value checks the second.
    const bool first = value == "T" || pair.starts_with(std::string(value) + ",");
    return {first, !first};
}

}  // namespace qs::winkit
