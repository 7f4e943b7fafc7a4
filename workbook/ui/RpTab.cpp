/*
 * A tab bar at the bottom edge whose user changes pass a veto before they happen. Left clicks on
 * another tab and the Left and Right keys go through RequestSelect, which asks OnChanging (through
 * CanChange) before setting the current index. QTabBar's currentChanged signal then calls OnChange
 * unless m_silent is set, and the methods that change tabs from code set that flag around their
 * change. The wheel does nothing here, and a right click hands the menu to the messenger.
 */
#include "workbook/ui/RpTab.h"

#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/Texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

namespace qs::workbook {

// A tab bar whose user changes of the selection pass the owner's veto first.
class TRpTab::TabBar : public QTabBar {
public:
    TabBar(QWidget* parent, TRpTab& owner) : QTabBar(parent), m_owner(owner)
    {
        setShape(QTabBar::RoundedSouth);
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(true);
        // currentChanged fires for every change of the current tab, user's or code's; m_silent
        // tells the two apart.
        connect(this, &QTabBar::currentChanged, this, [this](int) {
            if (!m_owner.m_silent && m_owner.OnChange) m_owner.OnChange(m_owner);
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = tabAt(event->position().toPoint());
        // Returning without calling the base class keeps QTabBar from selecting the tab itself.
        // Right clicks and clicks on the current tab take the default path.
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex()) {
            m_owner.RequestSelect(index);
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        int index = currentIndex();
        // Left on the first tab gives -1 and Right on the last gives count(), so the range check
        // below drops them.
        if (event->key() == Qt::Key_Left)
            --index;
        else if (event->key() == Qt::Key_Right)
            ++index;
        else
            return QTabBar::keyPressEvent(event);
        if (index >= 0 && index < count()) m_owner.RequestSelect(index);
    }
    // Ignoring the wheel keeps QTabBar from switching tabs past OnChanging, and the event goes on
    // to the parent.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    TRpTab& m_owner;
};

TRpTab::TRpTab(QWidget* parent) { CreateHandle(parent); }

QWidget* TRpTab::CreateWnd(QWidget* parent) { return new TabBar(parent, *this); }

QTabBar& TRpTab::Bar() const { return *static_cast<QTabBar*>(GetHandle()); }

int TRpTab::GetSelected() const { return Bar().currentIndex(); }

void TRpTab::SetSelected(int index)
{
    // setCurrentIndex emits currentChanged synchronously, so the flag is still set when the
    // handler runs.
    m_silent = true;
    Bar().setCurrentIndex(index);
    m_silent = false;
}

int TRpTab::Count() const { return Bar().count(); }

void TRpTab::Clear()
{
    // Removing tabs moves the current index, which would otherwise reach OnChange.
    m_silent = true;
    while (Bar().count() > 0) Bar().removeTab(Bar().count() - 1);
    m_silent = false;
}

void TRpTab::InsertItem(int index, const std::string& text)
{
    // Inserting into an empty bar makes the new tab current and emits currentChanged.
    m_silent = true;
    Bar().insertTab(index, qs::ui::ToQString(text));
    m_silent = false;
}

void TRpTab::SetItemText(int index, const std::string& text)
{
    Bar().setTabText(index, qs::ui::ToQString(text));
}

void TRpTab::AddItems(const std::vector<std::string>& items)
{
    // Each item is inserted at the current end, so the items keep their order.
    for (const std::string& item : items) InsertItem(Count(), item);
}

void TRpTab::SetItems(const std::vector<std::string>& items)
{
    Clear();
    AddItems(items);
}

std::string TRpTab::GetItemText(int index) const
{
    if (index < 0 || index >= Count()) throw Exception(kTabError);
    return qs::ui::ToUtf8(Bar().tabText(index));
}

bool TRpTab::CanChange()
{
    bool allow = true;
    // With no handler every change is allowed.
    if (!OnChanging) return true;
    try {
        OnChanging(*this, allow);
    } catch (const std::exception& e) {
        // The exception is reported here and counts as a refusal, so it never reaches the click or
        // key handler.
        HandleException(e);
        return false;
    }
    return allow;
}

bool TRpTab::RequestSelect(int index)
{
    // Reselecting the current tab returns false without asking OnChanging.
    if (index == GetSelected() || index < 0 || index >= Count()) return false;
    if (!CanChange()) return false;
    Bar().setCurrentIndex(index);  // OnChange through currentChanged
    return true;
}

bool TRpTab::ContextMenu(int, int)
{
    // True marks the right click as handled.
    Messenger().DoContextMenu(this);
    return true;
}

}  // namespace qs::workbook
