// The rules of the check-box and radio-button group boxes, apart from the widget: where the buttons go
// (a grid after a row arrangement, or a flow across or down that shrinks the font until the captions
// fit), which button the keys move to, what a click checks, and the value texts of code and logical
// cells. Text sizes come from a measure the caller takes from a real font, so the layouts are pure.
#pragma once

#include "platform/ui/Canvas.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// Width and height of a text written in a font of the given height (pixels; negative as fonts give it).
using TTextMeasure = std::function<ui::TPoint(const std::string& text, int fontHeight)>;

struct TGroupButton {
    int Index = 0;
    int Row = -1;  // -1: the button has no place (beyond the arrangement)
    int Col = -1;
    bool Checked = false;
    bool Pressed = false;
    std::string Caption;
    ui::TRect Rect;
};

struct TCheckLayoutParams {
    int LeftMargin = 8;
    int TopMargin = 10;
    int MinRowGap = 3;
    int MinColGap = 20;
    std::vector<std::uint8_t> Arrangement;  // buttons per row, top to bottom; empty: a flow
    bool Horizontal = false;                // the flow runs across (else down)
    int HAlign = 0;                         // 0 left, 1 right, 2 centre
    int FontHeight = -12;
    int BoxWidth = 0;  // the window's width (the grid's one-button rows reach to it)
};

// Places the buttons inside content (only its size counts); returns the font height the flow settled on
// (the grid keeps the font).
int LayoutButtons(std::vector<TGroupButton>& buttons, const ui::TRect& content,
                  const TCheckLayoutParams& params, const TTextMeasure& measure);

// The next smaller font of the flows: Round(height / 1.2), halves to even.
int ShrunkFontHeight(int height);

enum class TGroupKey { Enter, Left, Up, Right, Down };
// The button a key moves the focus mark to, or -1 when it leaves the box (the box then tells its owner
// where to go). Up and Down need an arrangement and wrap round the rows; Left and Right stay in a row.
int MoveFocus(const std::vector<TGroupButton>& buttons, bool hasArrangement, int focusIndex, TGroupKey key);

// A group of buttons with their checks and the focus mark.
class TCheckGroup {
public:
    void SetCaptions(const std::vector<std::string>& captions);  // as many buttons as captions
    std::vector<TGroupButton>& Buttons() { return m_buttons; }
    const std::vector<TGroupButton>& Buttons() const { return m_buttons; }
    int Count() const { return static_cast<int>(m_buttons.size()); }

    // Checking a button in radio mode unchecks the others.
    void SetChecked(int index, bool checked);
    bool IsChecked(int index) const;
    void SetRadioMode(bool radio) { m_radio = radio; }
    bool RadioMode() const { return m_radio; }
    int FocusIndex() const { return m_focus; }
    void SetFocusIndex(int index) { m_focus = index; }

    // The user clicked the button: it takes the focus mark and flips, except a checked radio button.
    // True when its check changed (the box then reports a change).
    bool Click(int index);
    // The button whose rectangle holds the point, -1 for none.
    int ButtonAt(ui::TPoint point) const;

private:
    std::vector<TGroupButton> m_buttons;
    bool m_radio = false;
    int m_focus = -1;
};

// The code is one of the comma-separated codes of value.
bool CodeInValue(std::string_view code, std::string_view value);

// A code box shows at most this many buttons.
inline constexpr int kMaxCodeButtons = 51;

struct TCheckInfo {
    int Id = 0;  // the code's index in its table
    std::string Code;
    std::string Caption;
};

// The buttons of a code box: every code of the table in order (in check-box mode with onlyChecked, only
// those in value), at most kMaxCodeButtons.
std::vector<TCheckInfo> BuildCodeInfos(const std::vector<std::string>& codes, bool onlyChecked,
                                       std::string_view value,
                                       const std::function<std::string(const std::string& code)>& caption);

// The value after the user changed the checks: the checked shown codes, in table order, together with the
// codes of the old value that have no button (a box shows at most 51, or only the checked ones), so that
// a click never drops a code the user could not see.
std::string CodeBoxValue(const std::vector<std::string>& tableCodes, const std::vector<TCheckInfo>& shown,
                         const std::vector<bool>& checked, std::string_view oldValue);

// A logical cell's box: the captions for its display pair ("是,否"): check mode one button with the whole
// pair, radio mode the two words.
std::vector<std::string> BoolCaptions(std::string_view pair, bool radio);
// Which buttons a value checks: radio mode {first, second}, check mode {first}.
std::vector<bool> BoolChecks(std::string_view value, std::string_view pair, bool radio);

}  // namespace qs::winkit
