// The indicator search's options dialog (its rules and the remembered texts) and the result window (the
// run, the bold match, locating, clearing, and a stop that keeps what was found).
#include "analysis/ui/ZbSearchDialogs.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "analysis/ui/FilterDialogs.h"
#include "lib/RtlText.h"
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

}  // namespace
}  // namespace qs::analysis::ui
