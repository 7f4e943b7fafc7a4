// The formula box, the formula wizard, the formula browser and evaluator, the indicator picker and the
// magnitude adjustment, driven offscreen over the sample task (report B1: B1 income, B2 cost, B3 profit,
// column A their captions).
#include "workbook/ui/AdjustCells.h"
#include "workbook/ui/FormulaBrowser.h"
#include "workbook/ui/FormulaEdit.h"
#include "workbook/ui/FormulaWizard.h"
#include "workbook/ui/PickUpCells.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/workbook/ui/BookFixture.h"
#include "winkit/ui/EnhanceStrGrid.h"
#include "winkit/ui/RegControls.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

namespace qs::workbook {
namespace {

// Drives the formula-editing widgets offscreen and checks what a user sees: token colours and
// bracket marks in the formula box, its edit menu and hints, the wizard's type check, sheet
// picking and function list, the formula browser's export, the evaluator, the indicator picker and
// cell rescaling. The FormulaDialogs fixture opens the sample task into a task book with the
// scripted UI installed, so message boxes and file prompts are recorded or answered instead of
// blocking. Modal dialogs are driven through Later, whose work runs once the dialog's own loop
// spins, so each Later call must come before the call that shows the dialog.
constexpr std::uint32_t kBlack = 0, kRed = 255, kBlue = 16711680, kLime = 65280;

// A bare box with no task behind it, so hints come only from whatever OnGetHint the test sets.
class FormulaBox : public test::QtAppTestOf<> {
protected:
    App app;
    TExpEdit box;
};

TEST_F(FormulaBox, TypingColoursTokensAndTheCaretMarksItsBracketPair)
{
    box.show();
    // The text indexes as S0 U1 M2 (3 A4 15 +6 "7 x8 "9 )10, leaving the caret at 11; the pair is
    // reported as the positions just after each bracket, caret's bracket first, so ")" at 10 gives
    // 11 and "(" at 3 gives 4.
    QTest::keyClicks(&box, QStringLiteral("SUM(A1+\"x\")"));
    EXPECT_TRUE(box.BoldAt(0));         // SUM
    EXPECT_EQ(box.ColorAt(4), kBlack);  // A1
    EXPECT_EQ(box.ColorAt(6), kRed);    // +
    EXPECT_EQ(box.ColorAt(8), kBlue);   // x
    EXPECT_EQ(box.ColorAt(3), kLime);   // the caret sits after the final ")": both brackets lime
    EXPECT_EQ(box.ColorAt(10), kLime);
    EXPECT_EQ(box.BracketPair(), std::make_pair(11, 4));
    // Extending the selection with Shift leaves the marks; a plain move takes them away.
    QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    // Two shifted steps only extend a selection from the end, so the marks set for the caret at 11
    // stay.
    QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(box.ColorAt(3), kLime);
    // Three plain steps from the start put the caret at 3, just before "(", which again touches
    // the pair but now reports the opening side first.
    box.moveCursor(QTextCursor::Start);
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Right);  // before "(": the pair again
    EXPECT_EQ(box.BracketPair(), std::make_pair(4, 11));
    QTest::keyClick(&box, Qt::Key_Right);
    // Five steps reach position 5, between "A" and "1", where no bracket touches the caret, so the
    // pair is cleared and both brackets fall back to black.
    QTest::keyClick(&box, Qt::Key_Right);  // inside A1
    EXPECT_EQ(box.BracketPair(), std::make_pair(-1, -1));
    EXPECT_EQ(box.ColorAt(3), kBlack);
    EXPECT_EQ(box.ColorAt(10), kBlack);
    box.clear();
    EXPECT_TRUE(box.Scan().Tokens.empty());
    EXPECT_TRUE(box.Scan().Hover.empty());
}

TEST_F(FormulaBox, TheEditMenuFollowsTheSelectionAndHintsComeFromTheProvider)
{
    box.setPlainText(QStringLiteral("MAX(B1,2)"));
    // The menu is rebuilt after selectAll, so the second checks see a menu made while the whole
    // text is selected.
    std::unique_ptr<QMenu> menu(box.MakeEditMenu());
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("剪切(&T)"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[2]->isEnabled());
    EXPECT_TRUE(menu->actions()[4]->isEnabled());
    box.selectAll();
    menu.reset(box.MakeEditMenu());
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
    EXPECT_FALSE(menu->actions()[4]->isEnabled());
    // The hint echoes the token text and kind: in "MAX(B1,2)" position 2 lies in the function name
    // (kind 1), position 6 ends B1 (kind 0), and position 7, just after the comma, finds no token
    // and passes empty text.
    box.OnGetHint = [](const std::string& text, int kind, std::string& hint) {
        hint = text + ":" + std::to_string(kind);
    };
    EXPECT_EQ(box.HintAt(2), "MAX:1");
    EXPECT_EQ(box.HintAt(6), "B1:0");
    EXPECT_EQ(box.HintAt(7), ":0");
}

// The sample task opened in a task book, with the formula language.
class FormulaDialogs : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        // The scripted UI is installed first so every prompt raised during the test is captured;
        // the formula language and workbook UI are installed into app before the task opens.
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        workbook::ui::Install(app);
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
        book = test::MakeTestBook(*task, true);
        b1 = task->FindReport("B1");
        sheet = book->FindBookSheet(*b1, true);
        // The B1 sheet is activated so the area selections sent through the messenger reach it.
        book->ActivateSheet(*sheet);
    }
    void TearDown() override
    {
        // The book was built from *task, so it is released before the task.
        book.reset();
        task.reset();
    }
    // Runs work on the first shown window of type T once the caller's loop runs.
    template <class T>
    static void Later(std::function<void(T&)> work)
    {
        // A zero-delay timer fires on the next event loop turn, which is the modal dialog's loop;
        // the first visible top-level widget of type T receives the work, and finding none fails
        // the test.
        QTimer::singleShot(0, [work] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = dynamic_cast<T*>(widget); window && window->isVisible())
                    return work(*window);
            ADD_FAILURE() << "no window shown";
        });
    }
    // Assumes the named data cell exists in B1.
    api::TDataCell& Cell(const char* name) { return *b1->FindDataCell(name); }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TTaskBook> book;
    // Non-owning pointers into task and book, valid until TearDown resets them.
    api::TReport* b1 = nullptr;
    TRpSheet* sheet = nullptr;
};

TEST_F(FormulaDialogs, TheWizardAcceptsOnlyAFormulaOfTheWantedType)
{
    std::string formula = "B1";
    Later<TExpFormWis>([](TExpFormWis& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QString::fromUtf8("公式定义向导--过滤条件"));
        EXPECT_TRUE(BookEvents().FormulaWizardOpen);
        wizard.SetFormula("B1+1");
        EXPECT_FALSE(wizard.Accept());  // a number where a condition is wanted: stays open
        EXPECT_TRUE(wizard.isVisible());
        // The surrounding spaces are trimmed, so the formula handed back is "B1>1".
        wizard.SetFormula("  B1>1 ");
        QTest::mouseClick(&wizard.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditFormulaDlg(b1, "过滤条件", formula, 'L'));
    EXPECT_EQ(formula, "B1>1");
    // The type rejection in the first run left no message, unlike the compile error in the third
    // run, which leaves exactly one.
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(BookEvents().FormulaWizardOpen);

    Later<TExpFormWis>([](TExpFormWis& wizard) {
        wizard.SetFormula("INT(B1)");
        EXPECT_TRUE(wizard.Accept());  // an integer is a number
    });
    EXPECT_TRUE(EditFormulaDlg(b1, "值", formula, 'N'));
    EXPECT_EQ(formula, "INT(B1)");

    Later<TExpFormWis>([](TExpFormWis& wizard) {
        wizard.SetFormula("B1+(");
        EXPECT_FALSE(wizard.Accept());  // the compiler says why
        QTest::mouseClick(&wizard.CancelButton(), Qt::LeftButton);
    });
    // Cancel makes the dialog return false and leaves the formula from the previous run untouched.
    EXPECT_FALSE(EditFormulaDlg(b1, "值", formula, '*'));
    EXPECT_EQ(formula, "INT(B1)");
    EXPECT_EQ(ui->Messages().size(), 1u);
}

TEST_F(FormulaDialogs, PickingCellsOnASheetInsertsTheirNamesWhileTheWizardIsShown)
{
    // The handler's type name is taken before the wizard replaces it, so the end can check it was
    // restored.
    const auto before = Messenger().OnSelectArea.target_type().name();
    std::string formula;
    Later<TExpFormWis>([this](TExpFormWis& wizard) {
        // The area reads as column, row, then a row count: {1,0,2,1} is B1:B2 and {1,2,1,1} is B3.
        Messenger().DoSelectArea(sheet, {1, 0, 2, 1});
        EXPECT_EQ(wizard.ExpBox().toPlainText(), QStringLiteral("B1:B2"));
        QTest::mouseClick(&wizard.OperatorButton(0), Qt::LeftButton);  // +
        Messenger().DoSelectArea(sheet, {1, 2, 1, 1});
        EXPECT_EQ(wizard.ExpBox().toPlainText(), QStringLiteral("B1:B2+B3"));
        QTest::mouseClick(&wizard.OperatorButton(18), Qt::LeftButton);  // ##
        EXPECT_EQ(wizard.ExpBox().toPlainText(), QStringLiteral("B1:B2+B3##"));
        // "B1:B2+B3##" has ten characters and the caret lands at 9, between the two hashes.
        EXPECT_EQ(wizard.ExpBox().textCursor().position(), 9);
        // A cell name with kind 0 is hinted with its caption from column A.
        EXPECT_EQ(wizard.GetHint("B3", 0), "利润总额");
        QTest::keyClick(&wizard, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditFormulaDlg(b1, "过滤条件", formula, '*', true));
    EXPECT_EQ(Messenger().OnSelectArea.target_type().name(), before);  // the hub's handler is back
}

// A task that closes under the wizard or the picker ends them: nothing waits on its reports afterwards.
TEST_F(FormulaDialogs, ClosingTheTaskEndsTheFormsThatHoldItsReports)
{
    std::string formula = "B1>0";
    Later<TExpFormWis>([this](TExpFormWis&) { CloseFormulaForms(*task); });
    // The task closes while the wizard is modal, so the dialog returns false and the formula keeps
    // its old value.
    EXPECT_FALSE(EditFormulaDlg(b1, "过滤条件", formula, 'L', true, "", true));
    EXPECT_EQ(formula, "B1>0");
    std::vector<std::string> list{"B1"};
    Later<TPickUpCellsForm>([this](TPickUpCellsForm&) { ClosePickUpForms(*task); });
    // The picker ends the same way and leaves the caller's list as it was.
    EXPECT_FALSE(PickUpCellsDlg(*b1, list, "CDILN", false));
    EXPECT_EQ(list, std::vector<std::string>{"B1"});
}

TEST_F(FormulaDialogs, TheFunctionBrowserListsCategoriesAndInsertsAnEntry)
{
    const std::string file = dir.Str() + "funclist.txt";
    // The list is written as GBK with CRLF: "##" starts a category, "@@" an entry, and following
    // lines describe it; PI has no description, giving two entries.
    std::ofstream(file, std::ios::binary)
        << enc::Utf8ToGbk("##数学\r\n@@SUM(number1,number2)\r\n求和\r\n@@PI\r\n");
    TExpFormWis wizard;
    EXPECT_EQ(wizard.Categories().count(), 0);  // no list beside the test program
    wizard.LoadFunctionList(file);
    wizard.show();
    ASSERT_EQ(wizard.Categories().count(), 1);
    wizard.ToggleFunctions();
    // Opening the functions panel gives the bottom area 220, switching to indicators gives 32, and
    // closing the wizard drops it to 0.
    EXPECT_EQ(wizard.BottomHeight(), 220);
    wizard.ToggleIndicators();
    EXPECT_EQ(wizard.BottomHeight(), 32);
    wizard.Categories().setCurrentIndex(0);
    ASSERT_EQ(wizard.Functions().count(), 2);
    EXPECT_EQ(wizard.FuncMemo().toPlainText(), QString::fromUtf8("求和"));
    wizard.InsertEntry(0);
    EXPECT_EQ(wizard.ExpBox().toPlainText(), QStringLiteral("SUM()"));
    // Only the name and an empty bracket pair are inserted, with the caret at 4, inside the
    // brackets.
    EXPECT_EQ(wizard.ExpBox().textCursor().position(), 4);
    // The lookup ignores case: "sum" with kind 1 returns the signature and description joined by a
    // newline.
    EXPECT_EQ(wizard.GetHint("sum", 1), "SUM(number1,number2)\n求和");
    wizard.close();
    EXPECT_EQ(wizard.BottomHeight(), 0);
}

TEST_F(FormulaDialogs, TheBrowserExportsTheSelectedReport)
{
    TFormFormula browser(b1);
    QTreeWidget& tree = browser.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* b2 = tree.topLevelItem(0)->child(1);
    tree.setCurrentItem(tree.topLevelItem(0));
    // A top-level category item cannot be exported; only a report item such as B2 can.
    EXPECT_FALSE(browser.CanExportCurrent());
    tree.setCurrentItem(b2);
    ASSERT_TRUE(browser.CanExportCurrent());
    const std::string file = dir.Str() + "b2.txt";
    // The scripted UI answers the save prompt with this path; the file is GBK and starts with the
    // report name, caption, CRLF and a tab.
    ui->AnswerText(file);
    EXPECT_TRUE(browser.ExportCurrent());
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = enc::GbkToUtf8(bytes.str());
    EXPECT_EQ(text.rfind("B2(税费表)\r\n\t", 0), 0u) << text;
    // An empty answer cancels the prompt, so exporting everything reports failure.
    ui->AnswerText(std::nullopt);
    EXPECT_FALSE(browser.ExportAll());
}

TEST_F(FormulaDialogs, TheEvaluatorShowsTheValueOfTheTypedFormula)
{
    Cell("B1").SetValue("10");
    TfmEvaluate evaluator(*b1);
    evaluator.FormulaBox().setText(QStringLiteral("B1*3"));
    evaluator.Evaluate();
    // With B1 set to 10, "B1*3" evaluates to 30.
    EXPECT_EQ(evaluator.ValueBox().text(), QStringLiteral("30"));
    Later<TExpFormWis>([](TExpFormWis& wizard) {
        EXPECT_EQ(wizard.windowTitle(), QString::fromUtf8("公式定义向导--公式计算"));
        wizard.SetFormula("B1/4");
        wizard.Accept();
    });
    evaluator.EditInWizard();
    EXPECT_EQ(evaluator.FormulaBox().text(), QStringLiteral("B1/4"));
    // Taking the wizard's formula back clears the value, which belonged to the old formula.
    EXPECT_TRUE(evaluator.ValueBox().text().isEmpty());
}

TEST_F(FormulaDialogs, ThePickerTakesClickedCellsAndAcceptsCompilingRows)
{
    TPickUpCellsForm picker(*b1, "CDILN", true);
    // Fields are split by \x02: indicator, title with its % marks stripped, then the last field.
    picker.Fill({std::string("B1->B3\x02%利润%\x02求和")});
    EXPECT_EQ(picker.Grid().Cell(3, 0), "利润");
    EXPECT_EQ(picker.Grid().Cell(1, 0), "1");
    picker.show();
    picker.SelectCell(1, 3);
    // Row 1's title is selected, so picking A2 writes the cost caption there and moves the current
    // cell on to row 2's indicator column.
    Messenger().DoSelectArea(sheet, {0, 1, 1, 1});  // the caption of the cost in the title column
    EXPECT_EQ(picker.Grid().Cell(3, 1), "营业成本");
    EXPECT_EQ(picker.CurrentRow(), 2);
    EXPECT_EQ(picker.CurrentColumn(), 2);
    Messenger().DoSelectArea(sheet, {1, 0, 1, 1});  // the income fills indicator and title at once
    EXPECT_EQ(picker.Grid().Cell(2, 2), "B1->B1");
    EXPECT_EQ(picker.Grid().Cell(3, 2), "营业收入");
    picker.Grid().SetCell(2, 1, "B1+(");
    EXPECT_FALSE(picker.Accept());
    EXPECT_TRUE(picker.isVisible());
    ASSERT_EQ(ui->Messages().size(), 1u);
    // A row that does not compile keeps the picker open, and the message names the bad indicator.
    EXPECT_EQ(ui->Messages()[0].rfind("非法指标:B1+(。", 0), 0u);
    picker.Grid().SetCell(2, 1, "B2>0");
    picker.Grid().SetCell(4, 2, "百分比");
    // The first row's indicator is wrapped in asint, while row 2's B1->B1 is left as it was.
    picker.RemoveDecimals();
    EXPECT_EQ(picker.Grid().Cell(2, 0), "asint(B1->B3)");
    EXPECT_EQ(picker.Grid().Cell(2, 2), "B1->B1");
    ASSERT_TRUE(picker.Accept());
    // Each row is rejoined as indicator, title and last field, keeping an empty last field for row
    // 1.
    EXPECT_EQ(picker.Result(),
              (std::vector<std::string>{"asint(B1->B3)\x02利润\x02求和", "B2>0\x02营业成本\x02",
                                        "B1->B1\x02营业收入\x02百分比"}));
}

TEST_F(FormulaDialogs, AdjustmentRescalesTheSelectedCellsAndSaysSo)
{
    Cell("B1").SetValue("123456");
    Cell("B2").SetValue("1000");
    b1->SetSelection({1, 0, 2, 1}, false);
    // Dividing by 10000 gives 12.3456, kept as 12.35, and 0.1; B3 is recalculated as their
    // difference, 12.25.
    ScaleSelectedCells(*book, "10000");
    EXPECT_EQ(Cell("B1").GetValue(), "12.35");
    EXPECT_EQ(Cell("B2").GetValue(), "0.1");
    EXPECT_EQ(Cell("B3").GetValue(), "12.25");  // recalculated
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "调整完成!");
    // Column A holds only captions, so no data cell is selected and the "nothing to adjust"
    // message is shown.
    b1->SetSelection({0, 0, 3, 1}, false);  // captions only
    ScaleSelectedCells(*book, "10000");
    EXPECT_EQ(ui->Messages().back(), "没有选择任何数据表元,或者所选表元都不需要调整!");
    TfrmAdjustCellValue dialog;
    // A fresh dialog offers three scales and starts at 10000.
    EXPECT_EQ(dialog.FormulaCombo().currentText(), QStringLiteral("10000"));
    EXPECT_EQ(dialog.FormulaCombo().count(), 3);
}

}  // namespace
}  // namespace qs::workbook
