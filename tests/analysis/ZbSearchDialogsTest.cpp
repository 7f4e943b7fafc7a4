// The indicator search's options dialog (its rules and the remembered texts) and the result window (the
// run, the bold match, locating, clearing, a stop that keeps what was found, and the waiting window).
#include "analysis/ui/ZbSearchDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "analysis/ui/FilterDialogs.h"
#include "lib/RtlText.h"
#include "lib/ui/TaskWaitForm.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "tests/analysis/Fixture.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "winkit/ui/RegControls.h"

namespace qs::analysis::ui {
namespace {

class ZbSearchWindows : public qs::test::QtAppTest {
protected:
    ZbSearchWindows()
    {
        api::TReport& xxb = *fixture.task.FindReport("XXB");
        for (int col = 0; col < 3; ++col) {
            api::TMainCell& main = *xxb.GetCell(0, col)->MainCell();
            main.Kind = api::mkData;
            main.GetDataCell()->DetailName = std::vector<std::string>{"营业收入", "ABC<指标>", "收入"}[col];
        }
    }
    ~ZbSearchWindows() override { FilterDialogRunner() = nullptr; }

    test::AnalysisTask fixture;
    qs::test::TempDir registry;
    qs::test::ScopedEnv env{"QUILLSTACK_REGISTRY_DIR", registry.Str()};
};

TEST_F(ZbSearchWindows, OptionsKeepAScopeAndATextAndRememberIt)
{
    TfrmSearchOptions dialog("", kSearchBasicReports);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("指标搜索"));
    EXPECT_FALSE(dialog.startButton->isEnabled());
    EXPECT_FALSE(dialog.TryAccept());
    EXPECT_EQ(fixture.ui.Messages().back(), "必须要指定查找文字!");
    dialog.textBox->setCurrentText(QStringLiteral("  "));
    EXPECT_FALSE(dialog.startButton->isEnabled());

    // Unchecking the last scope checks it again; with the other one on it may go.
    dialog.basicBox->setChecked(false);
    EXPECT_TRUE(dialog.basicBox->isChecked());
    dialog.analysisBox->setChecked(true);
    dialog.basicBox->setChecked(false);
    EXPECT_FALSE(dialog.basicBox->isChecked());
    dialog.analysisBox->setChecked(false);
    EXPECT_TRUE(dialog.analysisBox->isChecked());

    dialog.matchCaseBox->setChecked(true);
    dialog.textBox->setCurrentText(QStringLiteral(" 收入 "));
    EXPECT_TRUE(dialog.startButton->isEnabled());
    ASSERT_TRUE(dialog.TryAccept());
    EXPECT_EQ(dialog.Text(), "收入");
    EXPECT_EQ(dialog.Flags(), kSearchMatchCase | kSearchAnalysisReports);

    // The next dialog offers the text from the history under "\Software\TextSearch".
    TfrmSearchOptions next("", kSearchBasicReports);
    ASSERT_GE(next.textBox->count(), 1);
    EXPECT_EQ(lib::Trim(S(next.textBox->itemText(0))), "收入");

    std::string text = "x";
    std::uint8_t flags = kSearchBasicReports;
    FilterDialogRunner() = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(AskSearchOptions(text, flags));
    EXPECT_EQ(text, "x");
}

TEST_F(ZbSearchWindows, ResultsShowTheMatchInBoldAndLocate)
{
    std::vector<std::string> located;
    TfrmSearchResult window(fixture.task, [&](const TZbSearchHit& hit) { located.push_back(hit.Text); });
    window.Run("abc<", kSearchBasicReports);
    ASSERT_EQ(window.Hits().size(), 1u);
    EXPECT_EQ(TfrmSearchResult::EntryHtml(window.Hits()[0], 4),
              QStringLiteral("XXB-&gt;B1:指标名称:<b>ABC&lt;</b>指标&gt;"));
    window.list->setCurrentRow(0);
    window.LocateSelected();
    EXPECT_EQ(located, std::vector<std::string>{"XXB->B1:指标名称:ABC<指标>"});

    window.Run("收入", kSearchBasicReports);
    EXPECT_EQ(window.list->count(), 2);
    window.ClearResults();
    EXPECT_EQ(window.list->count(), 0);
    window.LocateSelected();  // nothing selected: nothing located
    EXPECT_EQ(located.size(), 1u);

    try {
        window.Run("无此指标", kSearchBasicReports);
        ADD_FAILURE() << "no error for a search without results";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "找不到\"无此指标\"");
    }
}

TEST_F(ZbSearchWindows, ClosingWhileRunningAsksAndAStopKeepsTheHits)
{
    TfrmSearchResult window(fixture.task, {});
    window.show();
    // No: the run goes on to the end. Yes: it stops at once, without the not-found error.
    fixture.ui.AnswerMessage(qs::ui::Answer::No);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    window.Run("收入", kSearchBasicReports);
    EXPECT_EQ(window.Hits().size(), 2u);
    EXPECT_EQ(fixture.ui.History().back().text, "确定要停止搜索吗?");

    fixture.ui.AnswerMessage(qs::ui::Answer::Yes);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_NO_THROW(window.Run("收入", kSearchBasicReports));
    EXPECT_LT(window.Hits().size(), 2u);
    EXPECT_TRUE(fixture.ui.AllAnswered());
    EXPECT_TRUE(window.MayClose());  // not running: closes without asking
}

// What the waiting window showed each time events went through during a run.
struct TWaitSeen {
    bool Visible = false;
    QString Title, Text, Place, Found;
    QRect Frame;
    Qt::WindowFlags Flags;
};

bool WaitWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == QStringLiteral("查找...")) return true;
    return false;
}

TEST_F(ZbSearchWindows, TheWaitingWindowStandsDuringARunAndGoesAfter)
{
    api::TReport& xxb = *fixture.task.FindReport("XXB");
    xxb.Alias = "基本情况";
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    auto* window = new TfrmSearchResult(fixture.task, {}, &main);
    main.show();
    std::vector<TWaitSeen> seen;
    QTimer watch;  // fires whenever the run lets events through
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        lib::TfmWait* wait = window->WaitWindow();
        if (!wait) return;
        seen.push_back({wait->isVisible(), wait->windowTitle(), wait->TaskLabel()->text(),
                        wait->CaptionLabel()->text(), wait->MessageLabel()->text(), wait->frameGeometry(),
                        wait->windowFlags()});
    });
    watch.start();
    window->Run("收入", kSearchBasicReports);
    watch.stop();

    ASSERT_FALSE(seen.empty());
    const TWaitSeen& first = seen.front();
    EXPECT_TRUE(first.Visible);
    EXPECT_EQ(first.Title, QStringLiteral("查找..."));
    EXPECT_EQ(first.Text, QStringLiteral("文字:收入"));
    EXPECT_TRUE(first.Place.startsWith(QStringLiteral("查找:XXB(基本情况)->"))) << first.Place.toStdString();
    EXPECT_EQ(first.Found, QStringLiteral("找到:0个"));
    EXPECT_TRUE(first.Flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(first.Flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // 15 pixels from the main window's right and bottom edges.
    EXPECT_EQ(main.frameGeometry().right() - first.Frame.right(), 15);
    EXPECT_EQ(main.frameGeometry().bottom() - first.Frame.bottom(), 15);
    // Each hit counts up at the cell that made it.
    std::vector<std::pair<QString, QString>> hits;
    for (const TWaitSeen& s : seen)
        if (s.Found != QStringLiteral("找到:0个") && (hits.empty() || hits.back().first != s.Found))
            hits.emplace_back(s.Found, s.Place);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("找到:1个"), QStringLiteral("查找:XXB(基本情况)->A1")},
        {QStringLiteral("找到:2个"), QStringLiteral("查找:XXB(基本情况)->C1")}};
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(window->WaitWindow(), nullptr);
    EXPECT_FALSE(WaitWindowShown());

    // A run without results raises, and its waiting window is gone as well.
    EXPECT_THROW(window->Run("无此指标", kSearchBasicReports), Exception);
    EXPECT_EQ(window->WaitWindow(), nullptr);
    EXPECT_FALSE(WaitWindowShown());

    // Closing the result window during a run, confirmed, stops it early; the waiting window stood until
    // then and goes with the run.
    bool shownAtClose = false;
    fixture.ui.AnswerMessage(qs::ui::Answer::Yes);
    QTimer::singleShot(0, window, [&] {
        shownAtClose = WaitWindowShown();
        window->close();
    });
    EXPECT_NO_THROW(window->Run("收入", kSearchBasicReports));
    EXPECT_TRUE(shownAtClose);
    EXPECT_LT(window->Hits().size(), 2u);
    EXPECT_TRUE(fixture.ui.AllAnswered());
    EXPECT_EQ(window->WaitWindow(), nullptr);
    EXPECT_FALSE(WaitWindowShown());
}

}  // namespace
}  // namespace qs::analysis::ui
