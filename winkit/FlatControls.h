// The rules of the flat combo box and the tree tool button, apart from the widgets: when the flat frame
// shows, the width the drop-down list gets, the hint of an item too wide for the box, and the states of
// the drop button.
#pragma once

#include <cstdint>

namespace qs::winkit {

// What decides whether a flat combo box draws its sunken border.
struct TFlatBorderState {
    bool AlwaysShowBorder = false;
    bool ShowBorderWhenInactive = false;
    bool MouseInControl = false;
    bool IsActiveControl = false;  // the control has the focus in its window
    bool ApplicationActive = true;
};
bool FlatShowsBorder(const TFlatBorderState& state);

// The drop-down list is never narrower than the box.
int EffectiveDropDownWidth(int setWidth, int controlWidth);

// The hint a box shows while the mouse is over it: the current item when it is wider than the text
// area (the box less its button), else none.
bool ShowsItemHint(int itemTextWidth, int controlWidth, int buttonWidth);

// The drop button's state bits: drawn pressed, tracked with the mouse captured.
inline constexpr std::uint8_t kButtonPressed = 1;
inline constexpr std::uint8_t kButtonTracking = 2;

}  // namespace qs::winkit
