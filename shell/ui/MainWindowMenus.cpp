// The main window's menus from a menu definition file: the menu bar, and once, the sheet pop-up and the
// tool bar. Items bind to the window's actions by name; an item keeps the file's caption.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"

#include "lib/FileUtils.h"
#include "lib/SysConfig.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "shell/MenuFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <array>

namespace qs::shell::ui {

namespace {

// The menu sets of the three menu styles.
constexpr std::array<const char*, 3> kStyleSets = {"SimpleMenu", "StandardMenu", "FullMenu"};
constexpr std::array<const char*, 3> kStyleActions = {"aStyle_simpl", "aStyle_standard", "aStyle_Complex"};

// The expand item of a short menu: a low strip with two chevrons pointing down; a click runs its action.
class TExpandItem : public QWidget {
public:
    explicit TExpandItem(QWidgetAction& action) : m_action(action)
    {
        setFixedHeight(10);
        setMinimumWidth(40);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool hot = underMouse();
        painter.fillRect(rect(), palette().color(hot ? QPalette::Highlight : QPalette::Window));
        painter.setPen(QPen(palette().color(hot ? QPalette::HighlightedText : QPalette::WindowText), 1));
        const int x = width() / 2;
        const int y = height() / 2;
        // Each chevron: five strokes 2 pixels long, the middle one lowest.
        for (const int top : {y - 4, y})
            for (int dx = -2; dx <= 2; ++dx) {
                const int y0 = top + (2 - std::abs(dx));
                painter.drawLine(x + dx, y0, x + dx, y0 + 1);
            }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) m_action.trigger();
    }

private:
    QWidgetAction& m_action;
};

// Items whose caption changes while the program runs: they follow their action's.
bool FollowsActionCaption(const std::string& name)
{
    return name == "aSetFix" || name == "aViewSelectiveSum" || name == "aChangeDataset" ||
           name == "aHighLightShTag";
}

}  // namespace

void TMainForm::BuildMenuStyleActions()
{
    for (int style = 0; style < 3; ++style) {
        m_qactions.at(kStyleActions.at(static_cast<std::size_t>(style)))->setCheckable(true);
        m_handlers[kStyleActions.at(static_cast<std::size_t>(style))] = [this, style] { SetMenuStyle(style); };
    }
    const std::string current = lib::SysConfig().ReadString("Menu", "StandardMenu");
    for (std::size_t i = 0; i < kStyleSets.size(); ++i)
        if (enc::SameText(current, kStyleSets.at(i))) m_menuStyle = static_cast<int>(i);
    MarkMenuStyle();
}

void TMainForm::MarkMenuStyle()
{
    for (std::size_t i = 0; i < kStyleActions.size(); ++i)
        m_qactions.at(kStyleActions.at(i))->setChecked(static_cast<int>(i) == m_menuStyle);
}

void TMainForm::SetMenuStyle(int style)
{
    style %= 128;
    if (style < 0 || style >= static_cast<int>(kStyleSets.size())) return;
    const char* set = kStyleSets.at(static_cast<std::size_t>(style));
    LoadMenuSet(set);
    lib::SysConfig().WriteString("Menu", set);
    m_menuStyle = style;
    MarkMenuStyle();
}

void TMainForm::ExpandMenu(const std::string& parentName)
{
    // Only from a menu of the bar (named "m" and its topic) while it is dropped down.
    if (parentName.empty() || parentName.front() != 'm') return;
    if (!m_menuExpanded) {
        LoadMenuSet("FullMenu");
        m_menuExpanded = true;
    }
    // The same menu of the full set drops down in its place.
    for (QAction* item : menuBar()->actions())
        if (item->menu() && item->menu()->objectName().toStdString() == parentName) {
            QPointer<QAction> shown = item;
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && menuBar()->isVisible()) menuBar()->setActiveAction(shown);
            });
            break;
        }
}

void TMainForm::MenuDropDownClosed()
{
    if (!m_menuExpanded) return;
    // The menu that closed is still on its way out: the short menu comes back once it is gone.
    QTimer::singleShot(0, this, [this] {
        if (!m_menuExpanded) return;
        m_menuExpanded = false;
        Guarded([this] { LoadMenuSet("SimpleMenu"); });
    });
}

std::string TMainForm::ActionNameOf(const std::string& command) const
{
    if (command.empty()) return {};
    for (const auto& [name, action] : m_qactions)
        if (enc::SameText(name, command)) return name;
    return {};
}

QAction* TMainForm::MenuItemAction(const TMenuElement& element, QObject* owner)
{
    const std::string name = ActionNameOf(element.Command);
    if (name == "aExpandMenu") {
        // Named after the menu it stands in, and drawn rather than captioned.
        const std::string parent = owner->objectName().toStdString();
        auto* expand = new QWidgetAction(owner);
        expand->setObjectName(QStringLiteral("ExpandItem"));
        expand->setText(Q(parent));
        expand->setDefaultWidget(new TExpandItem(*expand));
        connect(expand, &QAction::triggered, this, [this, parent] { Guarded([&] { ExpandMenu(parent); }); });
        return expand;
    }
    auto* item = new QAction(Q(element.Caption), owner);
    // Captions that change while the program runs follow their action.
    if (FollowsActionCaption(name)) item->setText(m_qactions.at(name)->text());
    if (!name.empty()) {
        item->setObjectName(Q(name));  // the menu path of an action finds the item by it
        connect(item, &QAction::triggered, this, [this, name] { Trigger(name); });
        m_menuItems.emplace_back(item, name);
    }
    return item;
}

void TMainForm::FillMenu(QMenu& menu, const std::vector<TMenuElement>& elements)
{
    for (const TMenuElement& element : elements) {
        if (element.Caption == "-") {
            menu.addSeparator();
        } else if (element.Submenu) {
            QMenu* sub = menu.addMenu(Q(element.Caption));
            sub->setObjectName(Q(element.Name));
            FillMenu(*sub, element.Children);
            ConnectRunTimeSubmenu(menu, *sub);
        } else {
            menu.addAction(MenuItemAction(element, &menu));
        }
    }
}

bool TMainForm::LoadMenuSet(const std::string& set)
{
    if (lib::SysConfig().ReadString(set, "").empty()) return false;
    const std::string file = fs::Resolve(lib::ReadSysConfigPath(set, ""));
    if (!fs::FileExists(file)) return false;
    auto cached = m_menuFiles.find(file);
    if (cached == m_menuFiles.end())  // a file is read once a run
        cached = m_menuFiles.emplace(file, enc::GbkToUtf8(lib::LoadFileToStr(file))).first;
    const std::string& text = cached->second;
    // A damaged file still gives the items read before the damage; the error is shown afterwards.
    std::string error;
    if (const auto main = ReadMenuSection(text, "Mainmenu", &error)) {
        menuBar()->clear();
        m_menuItems.clear();
        for (const TMenuElement& element : *main) {
            if (element.Submenu) {
                QMenu* menu = menuBar()->addMenu(Q(element.Caption));
                menu->setObjectName(Q(element.Name));
                FillMenu(*menu, element.Children);
                connect(menu, &QMenu::aboutToHide, this, [this] { MenuDropDownClosed(); });
            } else if (element.Caption != "-") {
                menuBar()->addAction(MenuItemAction(element, menuBar()));
            }
        }
    }
    if (!m_menusBuilt) {
        m_menusBuilt = true;
        std::string popupError, toolError;
        if (const auto popup = ReadMenuSection(text, "PopuMenu", &popupError)) m_popupMenu = *popup;
        if (const auto tools = ReadMenuSection(text, "toolbar", &toolError)) BuildFileToolBar(*tools);
        for (const std::string* other : {&popupError, &toolError})
            if (error.empty()) error = *other;
    }
    UpdateActionStates();
    UpdateCaption();
    if (!error.empty()) throw Exception(error);
    return true;
}

void TMainForm::BuildFileToolBar(const std::vector<TMenuElement>& elements)
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar4"));
    bar->setObjectName(QStringLiteral("ToolBar4"));
    insertToolBar(m_quickBar, bar);
    // Its pop-up switches the buttons' captions on and off (off at start; a button without a picture
    // shows its caption anyway).
    auto* captions = new QAction(QStringLiteral("显示按钮标题"), bar);
    captions->setObjectName(QStringLiteral("ShowButtonCaptions"));
    captions->setCheckable(true);
    captions->setChecked(m_buttonCaptions);
    connect(captions, &QAction::toggled, this, [this, bar](bool on) {
        m_buttonCaptions = on;
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            button->setToolButtonStyle(on ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    });
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [bar, captions](const QPoint& at) {
        QMenu menu(bar);
        menu.addAction(captions);
        menu.exec(bar->mapToGlobal(at));
    });
    for (const TMenuElement& element : elements) {
        const std::vector<TMenuElement>& items = element.Children;
        // One button an element: its first item's action, and a drop-down of all when it has more.
        if (items.empty() || items.front().Caption.empty() || items.front().Caption.front() == '-') continue;
        auto* button = new QToolButton(bar);
        button->setDefaultAction(MenuItemAction(items.front(), button));
        button->setToolButtonStyle(m_buttonCaptions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        button->setMinimumWidth(80);
        if (items.size() > 1 || !items.front().Children.empty()) {
            auto* menu = new QMenu(button);
            FillMenu(*menu, items);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        bar->addWidget(button);
    }
}

void TMainForm::SyncMenuItems()
{
    for (const auto& [item, name] : m_menuItems) {
        const QAction* action = m_qactions.at(name);
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        if (FollowsActionCaption(name)) item->setText(action->text());
    }
}

}  // namespace qs::shell::ui
