/*
 * Tests TWindow through small subclasses: one over a QLineEdit whose WindowEvent counts key
 * presses, one whose ContextMenu reply decides whether it keeps a menu event, and a parent widget
 * that counts the context menus reaching it. The fixture holds an App and installs a scripted UI
 * whose Messages() records the texts shown to the user. The tests cover key filtering through
 * OnKeyDown, exceptions thrown by handlers, forwarding of context menus, bounds and state kept
 * across handle recreation, and disabling other windows during modal work.
 */
#include "winkit/ui/Window.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using qs::winkit::TWindow;

// A window over a line edit that counts the keys its class handler saw after the control.
class EditWindow : public TWindow {
public:
    // Raised by WindowEvent for each KeyPress; the key test expects the count to include only the
    // keys that OnKeyDown allowed.
    int keysAfterControl = 0;

protected:
    // The handle is a QLineEdit, so the tests cast GetHandle() to it and read its text.
    QWidget* CreateWnd(QWidget* parent) override { return new QLineEdit(parent); }
    bool WindowEvent(QEvent& event) override
    {
        if (event.type() == QEvent::KeyPress) ++keysAfterControl;
        return false;
    }
};

// A plain window that may show its own context menu.
class MenuWindow : public TWindow {
public:
    bool showsMenu = false;

protected:
    // The tests set showsMenu before CreateHandle; when it is false, the event is expected to
    // reach the parent.
    bool ContextMenu(int, int) override { return showsMenu; }
};

// A parent that records the context menus that reach it.
class MenuCatcher : public QWidget {
public:
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        ++menus;
        // Accepting the event keeps it from travelling further, so each forwarded menu is counted
        // once.
        e->accept();
    }
};

class Window : public qs::test::QtAppTest {
protected:
    qs::App m_app;
    // Messages() returns the texts that the code under test showed; the tests read it after making
    // handlers throw.
    qs::test::ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};

TEST_F(Window, KeyFilterSwallowsKeysBeforeTheControlButTheClassHandlerStillRuns)
{
    EditWindow window;
    window.CreateHandle(nullptr);
    // Only Key_A is refused, so typing "bab" leaves "bb" in the edit, and WindowEvent counts 2:
    // the refused key reaches neither the control nor the class handler.
    window.OnKeyDown = [](int key, bool& allow) { allow = key != Qt::Key_A; };
    auto* edit = static_cast<QLineEdit*>(window.GetHandle());
    QTest::keyClicks(edit, "bab");
    EXPECT_EQ(edit->text(), "bb");
    EXPECT_EQ(window.keysAfterControl, 2);
}

TEST_F(Window, ExceptionsOfHandlersAreShownAndNeverLeaveTheEvent)
{
    EditWindow window;
    window.CreateHandle(nullptr);
    // One text per key press; only "出错了" ends up in Messages, so an empty text and "cancel" show
    // nothing.
    std::vector<std::string> texts = {"", "cancel", "出错了"};
    std::size_t next = 0;
    window.OnKeyDown = [&](int, bool&) { throw qs::Exception(texts[next++]); };
    // Every click throws from OnKeyDown; the test goes on running, so no exception escaped the key
    // event.
    for (std::size_t i = 0; i < texts.size(); ++i) QTest::keyClick(window.GetHandle(), Qt::Key_X);
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"出错了"});
    window.SetVisible(true);  // a hidden widget is told of its size only when it shows
    window.OnResize = [](TWindow&) { throw std::runtime_error("大小"); };
    // The -1 values keep left, top and height, so only the width changes; the resize runs
    // OnResize, and the std::runtime_error text is shown as well.
    window.SetBounds(-1, -1, 150, -1);
    EXPECT_EQ(m_ui.Messages().back(), "大小");
}

TEST_F(Window, ContextMenusTheWindowDoesNotShowGoToTheParent)
{
    // A fresh parent and window in each round keep the two counts apart.
    for (bool shows : {false, true}) {
        MenuCatcher parent;
        MenuWindow window;
        window.showsMenu = shows;
        window.CreateHandle(&parent);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
        // When ContextMenu returns false, the event must end at MenuCatcher, which counts it once.
        QApplication::sendEvent(window.GetHandle(), &event);
        EXPECT_EQ(parent.menus, shows ? 0 : 1) << shows;
    }
}

TEST_F(Window, BoundsAndRecreation)
{
    QWidget parent;
    EditWindow window;
    window.CreateHandle(&parent);
    window.SetBounds(10, 20, 100, 30);
    // -1 keeps a value: left 10, top 20 and height 30 stay, and the width becomes 200, so right is
    // 10+200=210 and bottom is 20+30=50.
    window.SetBounds(-1, -1, 200, -1);
    EXPECT_EQ(window.GetBoundsRect(), (qs::ui::TRect{10, 20, 210, 50}));
    QFont font = window.GetHandle()->font();
    font.setPointSize(17);
    window.SetFontHandle(font);
    parent.show();
    window.SetVisible(true);
    QWidget* old = window.GetHandle();
    // A second CreateHandle replaces the widget; bounds, the 17-point font, visibility and the
    // empty text are expected on the new one.
    window.CreateHandle(&parent);
    EXPECT_NE(window.GetHandle(), old);
    EXPECT_EQ(window.GetBoundsRect(), (qs::ui::TRect{10, 20, 210, 50}));
    EXPECT_EQ(window.GetHandle()->font().pointSize(), 17);
    EXPECT_TRUE(window.IsVisible());
    EXPECT_EQ(window.GetText(), "");
}

}  // namespace

namespace {

TEST_F(Window, ModalWorkDisablesTheOtherWindowsAndGivesBackThoseThatRemain)
{
    QWidget dialog, main;
    auto closed = std::make_unique<QWidget>();
    QWidget hidden;
    QWidget disabled;
    for (QWidget* w : {&dialog, &main, closed.get(), &disabled}) w->show();
    disabled.setEnabled(false);
    // Disables the shown, enabled windows other than the dialog, and returns guarded pointers to
    // those it disabled: main and closed, hence two.
    const std::vector<QPointer<QWidget>> list = qs::winkit::DisableThreadWindows(&dialog);
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(closed->isEnabled());
    EXPECT_TRUE(hidden.isEnabled());  // hidden and already disabled windows are not in the list
    EXPECT_EQ(list.size(), 2u);
    // Deleting it nulls its QPointer, which EnableThreadWindows must skip; disabled was never in
    // the list and stays disabled.
    closed.reset();
    qs::winkit::EnableThreadWindows(list);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
}

}  // namespace
