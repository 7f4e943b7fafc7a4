// The main window's indicator tools: "atempzbtool" opens the tool on the task's tables, "aSearchZb" asks
// for the options and says when nothing was found.
#include "shell/ui/MainWindowZbTools.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>

#include "analysis/ui/FilterDialogs.h"
#include "analysis/ui/TempzbDialogs.h"
#include "analysis/ui/ZbSearchDialogs.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "winkit/ui/RegControls.h"

namespace qs::shell::ui {
namespace {

class MainWindowZbTools : public ShowcaseWindow {
protected:
    ~MainWindowZbTools() override { analysis::ui::FilterDialogRunner() = nullptr; }
    // Answers the options dialog with a text and the basic-report scope.
    void SearchFor(const std::string& text)
    {
        analysis::ui::FilterDialogRunner() = [text](QDialog& dialog) {
            auto* options = dynamic_cast<analysis::ui::TfrmSearchOptions*>(&dialog);
            if (!options) return int(QDialog::Rejected);
            options->textBox->setCurrentText(QString::fromStdString(text));
            return int(options->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    static QDockWidget* Dock(TMainForm& form)
    {
        return form.findChild<QDockWidget*>(QStringLiteral("ZbSearchDock"), Qt::FindDirectChildrenOnly);
    }
};

TEST_F(MainWindowZbTools, TheToolOpensOnTheTasksTables)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    int shown = 0;
    analysis::ui::FilterDialogRunner() = [&](QDialog& dialog) {
        auto* tool = dynamic_cast<analysis::ui::TfrmZbAdjustTool*>(&dialog);
        if (tool) {
            ++shown;
            EXPECT_EQ(tool->Current(), nullptr);  // the showcase has no temporary tables
            EXPECT_FALSE(tool->importAction->isEnabled());
        }
        return int(QDialog::Rejected);
    };
    form.Action("atempzbtool")->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowZbTools, ASearchWithoutResultsSaysSoAndClosingTheTaskFreesThePanel)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    SearchFor("无此指标");
    form.Action("aSearchZb")->trigger();
    EXPECT_EQ(scripted->Messages().back(), "找不到\"无此指标\"");
    ASSERT_NE(Dock(form), nullptr);
    EXPECT_TRUE(Dock(form)->isHidden());

    form.CloseTask(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dock(form), nullptr);
}

}  // namespace
}  // namespace qs::shell::ui
