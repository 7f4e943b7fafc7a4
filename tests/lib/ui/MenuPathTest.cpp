// The menu path of an action over a menu bar built in the test.
#include "lib/ui/MenuPath.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace qs::lib {
namespace {

class MenuPath : public test::QtAppTest {
protected:
    QAction* Add(QMenu* menu, const char* caption, const char* name)
    {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(name));
        return action;
    }

    App app;
    QMenuBar bar;
};

TEST_F(MenuPath, CaptionsFromTheTopWithoutTrailingAccelerators)
{
    std::string path;
    GetMenuPathOfAction("aOpenTask", "|", path);
    EXPECT_EQ(path, "");  // no menu registered yet

    QMenu* file = bar.addMenu(QString::fromUtf8("文件(&F)"));
    Add(file, "打开任务(&O)", "aOpenTask");
    Add(file, "A(&B)C", "aMiddle");
    QMenu* tools = bar.addMenu(QString::fromUtf8("工具(&T)"));
    QMenu* data = tools->addMenu(QString::fromUtf8("数据(&D)"));
    Add(data, "装入数据", "aLoadData");
    Add(tools, "又一个(&O)", "aOpenTask");  // after the first one depth first: never reached
    QMenu* plain = bar.addMenu(QString());  // a top item without a caption
    Add(plain, "关于", "aAbout");
    SetMainMenu(&bar);

    struct Case {
        const char* action;
        const char* separator;
        const char* path;
    } cases[] = {
        {"aOpenTask", "|", "文件|打开任务"},
        {"AOPENTASK", "->", "文件->打开任务"},  // names ignore case
        {"aMiddle", "|", "文件|A(&B)C"},        // an accelerator mark in the middle stays
        {"aLoadData", "|", "工具|数据|装入数据"},
        {"aAbout", "|", "关于"},  // the leading separator of the empty caption goes
        {"aMissing", "|", ""},
    };
    for (const Case& c : cases) {
        GetMenuPathOfAction(c.action, c.separator, path);
        EXPECT_EQ(path, c.path) << c.action;
    }
    GetActionMenuPath("aLoadData", "/", path);
    EXPECT_EQ(path, "工具/数据/装入数据");
    path = "stale";
    GetActionMenuPath("aMissing", "/", path, 3);
    EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace qs::lib
