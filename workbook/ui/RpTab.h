// The tab strip under the sheets of the task book: one tab per sheet offered, along the bottom edge. The
// owner hears before a change (and may refuse it) and after it; setting the selection from code tells
// nobody. A right click asks the main window for its tab menu.
#pragma once

#include "winkit/ui/Window.h"

#include <functional>
#include <string>
#include <vector>

class QTabBar;

namespace qs::workbook {

class TRpTab : public winkit::TWindow {
public:
    explicit TRpTab(QWidget* parent);

    int GetSelected() const;  // -1 without tabs
    // Selects without telling OnChanging or OnChange.
    void SetSelected(int index);
    int Count() const;
    void Clear();
    void InsertItem(int index, const std::string& text);
    void SetItemText(int index, const std::string& text);
    void AddItems(const std::vector<std::string>& items);
    void SetItems(const std::vector<std::string>& items);
    // Raises "tab error!" for an index outside the tabs.
    std::string GetItemText(int index) const;
    QTabBar& Bar() const;

    // Asks before the selection changes (allow starts true; an exception refuses too) and tells after it.
    std::function<void(TRpTab& sender, bool& allow)> OnChanging;
    std::function<void(TRpTab& sender)> OnChange;

    // A user's request to select the tab: refused when OnChanging refuses; then OnChange.
    bool RequestSelect(int index);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool ContextMenu(int x, int y) override;

private:
    class TabBar;
    bool CanChange();
    bool m_silent = false;
};

}  // namespace qs::workbook
