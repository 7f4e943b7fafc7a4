/*
 * Rules of the flat combo box: when its border shows, how wide its drop-down is, and when an item
 * needs a hint.
 */
#include "winkit/FlatControls.h"

#include <algorithm>

namespace qs::winkit {

bool FlatShowsBorder(const TFlatBorderState& state)
{
    if (state.AlwaysShowBorder) return true;
    // Hover or focus shows the border only while the application is active, unless
    // ShowBorderWhenInactive is set.
    if (state.MouseInControl || state.IsActiveControl)
        return state.ShowBorderWhenInactive || state.ApplicationActive;
    return false;
}

int EffectiveDropDownWidth(int setWidth, int controlWidth) { return std::max(setWidth, controlWidth); }

bool ShowsItemHint(int itemTextWidth, int controlWidth, int buttonWidth)
{
    return itemTextWidth > controlWidth - buttonWidth;
}

}  // namespace qs::winkit
