// The main window's menus from a menu definition file: the menu bar, and once, the sheet pop-up and the
// tool bar. Items bind to the window's actions by name; an item keeps the file's caption.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"

#include "lib/FileUtils.h"
#include "lib/SysConfig.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "shell/MenuFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace qs::shell::ui {

std::string TMainForm::ActionNameOf(const std::string& command) const
{
    if (command.empty()) return {};
    for (const auto& [name, action] : m_qactions)
        if (enc::SameText(name, command)) return name;
    return {};
}

QAction* TMainForm::MenuItemAction(const TMenuElement& element, QObject* owner)
{
    auto* item = new QAction(Q(element.Caption), owner);
    const std::string name = ActionNameOf(element.Command);
    if (!name.empty()) {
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
    if (const auto main = ReadMenuSection(text, "Mainmenu")) {
        menuBar()->clear();
        m_menuItems.clear();
        for (const TMenuElement& element : *main) {
            if (element.Submenu) {
                QMenu* menu = menuBar()->addMenu(Q(element.Caption));
                menu->setObjectName(Q(element.Name));
                FillMenu(*menu, element.Children);
            } else if (element.Caption != "-") {
                menuBar()->addAction(MenuItemAction(element, menuBar()));
            }
        }
    }
    if (!m_menusBuilt) {
        m_menusBuilt = true;
        if (const auto popup = ReadMenuSection(text, "PopuMenu")) m_popupMenu = *popup;
        if (const auto tools = ReadMenuSection(text, "toolbar")) BuildFileToolBar(*tools);
    }
    UpdateActionStates();
    UpdateCaption();
    return true;
}

void TMainForm::BuildFileToolBar(const std::vector<TMenuElement>& elements)
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar4"));
    bar->setObjectName(QStringLiteral("ToolBar4"));
    insertToolBar(m_quickBar, bar);
    for (const TMenuElement& element : elements) {
        const std::vector<TMenuElement>& items = element.Children;
        // One button an element: its first item's action, and a drop-down of all when it has more.
        if (items.empty() || items.front().Caption.empty() || items.front().Caption.front() == '-') continue;
        auto* button = new QToolButton(bar);
        button->setDefaultAction(MenuItemAction(items.front(), button));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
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
    }
}

}  // namespace qs::shell::ui
