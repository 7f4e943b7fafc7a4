#include "lib/ui/MenuPath.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>

#include <vector>

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

struct TMainMenu {
    QPointer<QWidget> Menu;
};

// A caption without its accelerator suffix: the text from the first "(&" on, when that begins four
// characters before the end.
std::string CaptionOf(const QAction& action)
{
    std::string caption = action.text().toStdString();
    const std::size_t mark = caption.find("(&");
    if (mark != std::string::npos && caption.size() >= 4 && mark == caption.size() - 4) caption.resize(mark);
    return caption;
}

// The captions from the menu down to the item of the action, when there is one under menu.
bool FindPath(const QWidget& menu, const std::string& actionName, std::vector<std::string>& captions)
{
    for (QAction* action : menu.actions()) {
        captions.push_back(CaptionOf(*action));
        if (enc::SameText(action->objectName().toStdString(), actionName)) return true;
        if (const QMenu* sub = action->menu(); sub && FindPath(*sub, actionName, captions)) return true;
        captions.pop_back();
    }
    return false;
}

}  // namespace

void SetMainMenu(QWidget* menu) { App::Instance().GetOrCreate<TMainMenu>().Menu = menu; }

void GetMenuPathOfAction(const std::string& actionName, const std::string& separator, std::string& path)
{
    path.clear();
    const TMainMenu* main = App::Exists() ? App::Instance().Find<TMainMenu>() : nullptr;
    if (!main || !main->Menu || main->Menu->actions().isEmpty()) return;
    std::vector<std::string> captions;
    if (!FindPath(*main->Menu, actionName, captions)) return;
    for (std::size_t i = 0; i < captions.size(); ++i) path += (i ? separator : std::string()) + captions[i];
    // A top item without a caption leaves the path beginning with the separator.
    if (!separator.empty() && path.starts_with(separator)) path.erase(0, separator.size());
}

void GetActionMenuPath(const std::string& actionName, const std::string& separator, std::string& path, int tries)
{
    GetMenuPathOfAction(actionName, separator, path);
    for (int tried = 1; path.empty() && tried < tries; ++tried) {
        GetMenuPathOfAction(actionName, separator, path);
        QApplication::processEvents();
        if (path.empty() && tried + 1 < tries) QThread::msleep(5);
    }
}

}  // namespace qs::lib
