// Balance mode in the main window on the showcase task, whose business report JY holds nested sums: in,
// the pending texts shown and the unit text in the report's unit cell, saved, loaded back, out.
#include "shell/ui/MainWindow.h"

#include "audit/balance/BalanceData.h"
#include "audit/balance/PlanarBalance.h"
#include "audit/ui/Install.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "lib/uProgress.h"
#include "lib/ui/Install.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace qs::shell::ui {
namespace {

class MainWindowBalance : public test::QtAppTest {
protected:
    MainWindowBalance() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        ui = &test::InstallScriptedUi();
        packages::Install(app);
    }
    static int RowOfKind(const TMainForm& form, const char* kind)
    {
        const QAbstractItemModel* model = form.UnitGrid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(Qt::UserRole + 1).toString() == QString::fromUtf8(kind)) return row;
        return -1;
    }
    // A number text of a cell (its value or its pending text); 0 for an empty or no number.
    static double Number(const std::string& text)
    {
        long double v = 0;
        return lib::TryStrToFloat(lib::Trim(text), v) ? static_cast<double>(v) : 0;
    }
    // A plain sum formula ("C4+C5-C6") over the texts that text gives; false for any other formula.
    template <class Text>
    static bool SumOf(const std::string& formula, const Text& text, double& sum)
    {
        if (formula.empty() || formula.find_first_not_of("+-CD0123456789") != std::string::npos) return false;
        sum = 0;
        std::size_t at = 0;
        while (at < formula.size()) {
            const double sign = formula[at] == '-' ? -1 : 1;
            if (formula[at] == '+' || formula[at] == '-') ++at;
            const std::size_t end = std::min(formula.find_first_of("+-", at), formula.size());
            sum += sign * Number(text(formula.substr(at, end - at)));
            at = end;
        }
        return true;
    }
    // Inputs of columns C and D get amounts with rounding differences, sums what their formulas give.
    static void FillAmounts(api::TReport& report)
    {
        const auto value = [&](const std::string& n) { return report.FindDataCell(n)->GetValue(); };
        // Inputs first; sums then settle over a few passes, as totals sit above their items.
        for (int pass = 0; pass < 4; ++pass)
            for (int row = 0; row < report.RowCount; ++row)
                for (const char col : {'C', 'D'}) {
                    api::TDataCell* cell = report.FindDataCell(std::string(1, col) + std::to_string(row + 1));
                    if (!cell || !cell->IsNumeric()) continue;
                    double sum = 0;
                    if (!SumOf(cell->FormulaExp.Zz, value, sum)) {
                        if (pass > 0) continue;
                        sum = ((row * 7919 + col * 104729) % 98765) * 100 + 4567 + (col == 'D' ? 5000 : 0);
                    }
                    cell->SetValue(lib::FloatToStrGeneral(sum));
                }
    }
    // Each sum formula of the report checked on the pending texts.
    static void ExpectSumsHold(const api::TReport& report)
    {
        int checked = 0;
        const auto pending = [&](const std::string& n) { return report.FindDataCell(n)->AdjustedText; };
        for (const api::TDataCell* cell : report.DataCells) {
            double sum = 0;
            if (!SumOf(cell->FormulaExp.Zz, pending, sum)) continue;
            EXPECT_NEAR(Number(cell->AdjustedText), sum, 1e-6)
                << cell->MainCell->GetName() << "=" << cell->FormulaExp.Zz;
            ++checked;
        }
        EXPECT_GT(checked, 3);
    }

    // The showcase task open on a base unit, the report alone taking part in the balance.
    bool OpenOnBaseUnit(TMainForm& form, const char* report)
    {
        form.OpenTask(dir.Str() + "Showcase.QVF");
        const int base = RowOfKind(form, "0");
        if (!form.Task() || base < 0 || !form.Task()->FindReport(report)) return false;
        form.SelectUnitRow(base);
        for (const api::TReportItem& item : form.Task()->Reports)
            item.Object->NeedAdjust = item.Object->Name == report;
        return true;
    }
    // OpenOnBaseUnit on CP, rounded to tens with no decimals kept; null when the task did not open so.
    api::TReport* OpenCpToTens(TMainForm& form)
    {
        if (!OpenOnBaseUnit(form, "CP")) return nullptr;
        form.Task()->AdjustRate = 10;
        form.Task()->ReserveredDec = 0;
        return form.Task()->FindReport("CP");
    }
    // Every record's field holds a whole number; the count of records seen.
    static int ExpectWholeNumbers(xbase::Table& table, const std::string& field)
    {
        int rows = 0;
        for (int rec = 1; api::DbfGoRecord(table, rec) > 0; ++rec, ++rows) {
            const double x = Number(api::DbfGetFieldText(table, field));
            EXPECT_NEAR(x, std::round(x), 1e-9) << rec;
        }
        return rows;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* ui = nullptr;
};

// F4 enters and leaves balance mode as the menu item does.
TEST_F(MainWindowBalance, F4EntersAndLeavesBalanceMode)
{
    TMainForm form("Q");
    ASSERT_TRUE(OpenOnBaseUnit(form, "JY"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_NE(form.Task()->BalanceMode, 0);
    EXPECT_TRUE(form.Action("aBalance")->isChecked());
    QTest::keyClick(&form, Qt::Key_F4);
    EXPECT_EQ(form.Task()->BalanceMode, 0);
}

// Ctrl+Z and Ctrl+Y reach 撤消 and 恢复 as their menu items do.
TEST_F(MainWindowBalance, UndoAndRedoKeysReachTheirActions)
{
    TMainForm form("Q");
    ASSERT_TRUE(OpenOnBaseUnit(form, "JY"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const std::pair<const char*, QKeyCombination> keys[] = {{"undo", Qt::CTRL | Qt::Key_Z},
                                                            {"Redo", Qt::CTRL | Qt::Key_Y}};
    for (const auto& [name, key] : keys) {
        QAction* action = form.Action(name);
        action->setEnabled(true);  // as after a change that can be taken back
        int triggered = 0;
        const QMetaObject::Connection seen =
            QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
        QTest::keyClick(&form, key.key(), key.keyboardModifiers());
        QObject::disconnect(seen);
        EXPECT_EQ(triggered, 1) << name;
    }
}

TEST_F(MainWindowBalance, BalanceModeInSaveLoadAndOut)
{
    TMainForm form("Q");
    ASSERT_TRUE(OpenOnBaseUnit(form, "JY"));
    api::TTask& task = *form.Task();
    api::TReport& jy = *task.FindReport("JY");
    jy.AdjustDatahead = "A2";
    task.AdjustRate = 10000;
    task.ReserveredDec = 1;
    task.Adjuststr = "亿元";
    ASSERT_TRUE(form.Action("aBalance")->isCheckable());
    FillAmounts(jy);

    form.Trigger("aBalance");
    ASSERT_NE(task.BalanceMode, 0);
    EXPECT_TRUE(form.Action("aBalance")->isChecked());
    EXPECT_EQ(form.StatusPanel(5)->text().toStdString(), "舍位平衡");
    EXPECT_EQ(jy.FindCell("A2")->MainCell()->GetDisplayText(), "亿元");
    int shown = 0;
    for (const api::TDataCell* cell : jy.DataCells) {
        if (!cell->IsNumeric() || lib::Trim(cell->AdjustedText).empty()) continue;
        ++shown;
        const double tenths = Number(cell->AdjustedText) * 10;
        EXPECT_NEAR(tenths, std::round(tenths), 1e-6) << cell->MainCell->GetName();
    }
    EXPECT_GT(shown, 10);
    ExpectSumsHold(jy);

    std::vector<std::string> balanced;
    for (const api::TDataCell* cell : jy.DataCells) balanced.push_back(cell->AdjustedText);
    form.Trigger("aSaveBalanceData");
    EXPECT_EQ(ui->History().back().text, "保存成功！");
    for (api::TDataCell* cell : jy.DataCells) cell->AdjustedText = "x";
    form.Trigger("aLoadBalanceData");
    std::vector<std::string> loaded;
    for (const api::TDataCell* cell : jy.DataCells) loaded.push_back(cell->AdjustedText);
    EXPECT_EQ(loaded, balanced);

    form.Trigger("aBalance");
    EXPECT_EQ(task.BalanceMode, 0);
    EXPECT_FALSE(form.Action("aBalance")->isChecked());
    EXPECT_EQ(form.StatusPanel(5)->text().toStdString(), "浏览修改");

    // In again: a saved file is there, so the question comes; "调出上次保存的舍位平衡结果" loads it.
    for (api::TDataCell* cell : jy.DataCells) cell->AdjustedText.clear();
    ui->AnswerChoice(std::nullopt);
    form.Trigger("aBalance");
    EXPECT_EQ(task.BalanceMode, 0);  // cancelled
    ui->AnswerChoice(0);
    form.Trigger("aBalance");
    EXPECT_NE(task.BalanceMode, 0);
    loaded.clear();
    for (const api::TDataCell* cell : jy.DataCells) loaded.push_back(cell->AdjustedText);
    EXPECT_EQ(loaded, balanced);
}

// The variable-length report CP takes part: in balance mode its table is its balance copy, whose rows
// hold its numbers rounded; its own table stays as it was and is open again once balance mode is left.
TEST_F(MainWindowBalance, AListShowsItsBalanceCopyWhileBalanceModeLasts)
{
    audit::ui::Install(app);  // as the program does: the audit seam restores the lists' tables
    TMainForm form("Q");
    api::TReport* const cpOpen = OpenCpToTens(form);
    ASSERT_NE(cpOpen, nullptr);
    api::TTask& task = *form.Task();
    api::TReport& cp = *cpOpen;
    const std::string normal = cp.GetDataTableFileName();
    const std::string before = lib::ReadFileToString(fs::Resolve(normal));
    const std::string field = cp.FindDataCellByName("F2")->GetDbFieldName();

    form.Trigger("aBalance");
    ASSERT_NE(task.BalanceMode, 0);
    EXPECT_NE(cp.MainTable->FileNameOverride, normal);
    EXPECT_NE(cp.MainTable->FileNameOverride.find("aBalaceData"), std::string::npos);
    EXPECT_GT(ExpectWholeNumbers(*cp.MainTable->Table(), field), 0);
    EXPECT_EQ(lib::ReadFileToString(fs::Resolve(normal)), before);

    const std::string copyFile = cp.MainTable->FileNameOverride;
    form.Trigger("aSaveBalanceData");
    EXPECT_EQ(ui->History().back().text, "保存成功！");
    form.Trigger("aBalance");
    EXPECT_EQ(task.BalanceMode, 0);
    EXPECT_EQ(cp.MainTable->FileNameOverride, normal);
    EXPECT_EQ(lib::ReadFileToString(fs::Resolve(normal)), before);

    // In again, "调出上次保存的舍位平衡结果": the list is opened on its saved copy as it was, not balanced
    // anew; out again, it is back on its own table.
    const std::string saved = lib::ReadFileToString(fs::Resolve(copyFile));
    ui->AnswerChoice(0);
    form.Trigger("aBalance");
    ASSERT_NE(task.BalanceMode, 0);
    EXPECT_EQ(cp.MainTable->FileNameOverride, copyFile);
    EXPECT_TRUE(lib::ReadFileToString(fs::Resolve(copyFile)) == saved);
    ASSERT_TRUE(task.PlanarBalance);
    EXPECT_TRUE(task.PlanarBalance->Entries.empty());
    form.Trigger("aBalance");
    EXPECT_EQ(task.BalanceMode, 0);
    EXPECT_EQ(cp.MainTable->FileNameOverride, normal);
}

// The saved balance copy of CP is a table of other fields (the report changed since it was saved): loading
// the saved balance asks "…的数据结构与保存的舍位平衡数据不符,是否继续装入?". Whatever the answer, the copy
// cannot serve as CP's table, so CP is balanced anew: balance mode on, CP on a new copy of its own fields
// with its rows rounded, its own table untouched.
TEST_F(MainWindowBalance, AListCopyOfOtherFieldsAsksBeforeItIsLoaded)
{
    audit::ui::Install(app);
    TMainForm form("Q");
    api::TReport* const cpOpen = OpenCpToTens(form);
    ASSERT_NE(cpOpen, nullptr);
    api::TTask& task = *form.Task();
    api::TReport& cp = *cpOpen;
    const std::string normal = cp.GetDataTableFileName();
    const std::string before = lib::ReadFileToString(fs::Resolve(normal));
    const std::string copy = audit::balance::GetBalanceDataFileName(task, cp);
    const std::string field = cp.FindDataCellByName("F2")->GetDbFieldName();
    const struct {
        int answer;
        const char* what;
    } cases[] = {
        {1, "装入"},
        {2, "重新舍位"},
        {qs::ui::kChoiceClosed, "closed from the title bar"},
        {1 | qs::ui::kChoiceCheck1, "装入, not to be asked again"},
    };
    form.Trigger("aBalance");
    ASSERT_NE(task.BalanceMode, 0);
    form.Trigger("aSaveBalanceData");
    form.Trigger("aBalance");
    ASSERT_EQ(task.BalanceMode, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(cp.MainTable->FileNameOverride, normal);
        {
            xbase::Engine engine;
            xbase::Table::Create(engine, fs::Resolve(copy), {{"BBQ", 'C', 8}, {"OTHER", 'C', 10}})->Close();
        }
        std::filesystem::remove(fs::Resolve(xbase::CompanionPath(copy, "cdx")));
        const std::size_t shown = ui->History().size();

        ui->AnswerChoice(0);  // "调出上次保存的舍位平衡结果"
        ui->AnswerChoice(c.answer);
        form.Trigger("aBalance");
        EXPECT_TRUE(ui->AllAnswered());
        ASSERT_EQ(ui->History().size(), shown + 2);
        EXPECT_EQ(ui->History().back().text, "CP的数据结构与保存的舍位平衡数据不符,是否继续装入?");
        EXPECT_EQ(ui->History().back().items, (std::vector<std::string>{"装入", "重新舍位", "以后不再询问"}));
        ASSERT_NE(task.BalanceMode, 0);
        EXPECT_EQ(cp.MainTable->FileNameOverride, copy);
        xbase::Table& rows = *cp.MainTable->Table();
        ASSERT_NE(rows.FieldByName(field), nullptr);
        EXPECT_GT(ExpectWholeNumbers(rows, field), 0);
        EXPECT_EQ(lib::ReadFileToString(fs::Resolve(normal)), before);

        form.Trigger("aBalance");
        EXPECT_EQ(task.BalanceMode, 0);
        EXPECT_EQ(cp.MainTable->FileNameOverride, normal);
    }
    EXPECT_EQ(lib::ReadFileToString(fs::Resolve(normal)), before);
}

// The user stops a balance through the wait window: balance mode is left, the list is back on its own
// table, and every file is as it was, the balance data saved by the balance before among them.
TEST_F(MainWindowBalance, AnAbortLeavesBalanceModeAndEveryFileAsItWas)
{
    lib::ui::Install(app);  // the wait window, whose steps let the abort button through
    audit::ui::Install(app);
    TMainForm form("Q");
    api::TReport* const cpOpen = OpenCpToTens(form);
    ASSERT_NE(cpOpen, nullptr);
    api::TTask& task = *form.Task();
    api::TReport& cp = *cpOpen;
    form.Trigger("aBalance");
    form.Trigger("aBalance");
    ASSERT_EQ(task.BalanceMode, 0);
    const std::string normal = cp.GetDataTableFileName();
    const std::string copy = audit::balance::GetBalanceDataFileName(task, cp);
    const std::string folder = std::filesystem::path(fs::Resolve(copy)).parent_path().string();
    // Other numbers in the table, so that a balance run to its end would write another copy.
    {
        xbase::Table& table = *cp.MainTable->Table();
        const std::string field = cp.FindDataCellByName("F2")->GetDbFieldName();
        for (int rec = 1; api::DbfGoRecord(table, rec) > 0; ++rec)
            api::DbfSetFieldText(table, field, "123457");
        ASSERT_EQ(table.Flush(), 0);
    }
    auto files = [&] {
        std::map<std::string, std::string> bytes{{normal, lib::ReadFileToString(fs::Resolve(normal))}};
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            bytes[entry.path().string()] = lib::ReadFileToString(entry.path().string());
        return bytes;
    };
    const auto before = files();
    ASSERT_TRUE(before.contains(fs::Resolve(copy)));
    const bool sheetMode = api::CalcSwitches().SheetModeFlag;

    ui->AnswerMessage(qs::ui::Answer::Yes);  // "您确实希望终止吗？"
    QTimer::singleShot(0, [] { lib::HZWaitObj().AskAbort(); });
    form.Trigger("aBalance");
    EXPECT_TRUE(ui->AllAnswered());
    EXPECT_EQ(task.BalanceMode, 0);
    EXPECT_FALSE(form.Action("aBalance")->isChecked());
    EXPECT_EQ(form.StatusPanel(5)->text().toStdString(), "浏览修改");
    EXPECT_TRUE(lib::HZWaitObj().IsFinished());
    EXPECT_EQ(api::CalcSwitches().SheetModeFlag, sheetMode);
    EXPECT_EQ(cp.MainTable->FileNameOverride, normal);
    EXPECT_TRUE(files() == before);  // (the bytes are too many to print)

    // Run to its end, the balance replaces the copy.
    form.Trigger("aBalance");
    ASSERT_NE(task.BalanceMode, 0);
    EXPECT_NE(files().at(fs::Resolve(copy)), before.at(fs::Resolve(copy)));
}

}  // namespace
}  // namespace qs::shell::ui
