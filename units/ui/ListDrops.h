// Dragging items of one list onto another does what the window's ">" button does: the drop selects the
// item under the mouse in the target list, then runs the button's action.
#pragma once

#include <functional>

class QAbstractItemView;

namespace qs::units::ui {

// Items of source can be dragged; a drop on target selects the target's item under the mouse (the
// selection is left when the drop is below the last item) and runs onDrop. Drops from other places are
// refused.
void PairByDragging(QAbstractItemView& source, QAbstractItemView& target, std::function<void()> onDrop);

}  // namespace qs::units::ui
