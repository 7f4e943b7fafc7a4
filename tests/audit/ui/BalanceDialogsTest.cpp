// "舍位平衡设置" and "数量级调整": what each refuses, what the task takes, and the question before the
// values are divided.
#include "audit/ui/BalanceDialogs.h"

#include "platform/base/App.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

class BalanceDialogs : public test::QtAppTest {
protected:
    void SetUp() override { ui = &test::InstallScriptedUi(); }

    App app;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
};

TEST_F(BalanceDialogs, SettingsRefuseACoefficientThatIsNoPlainNumber)
{
    task.AdjustRate = 10000;
    task.ReserveredDec = 2;
    task.Adjuststr = "万元";
    const struct {
        const char* coefficient;
        bool accepted;
        double rate;
    } cases[] = {{"1e3", false, 10000}, {"abc", false, 10000}, {"1000", true, 1000}};
    for (const auto& c : cases) {
        Tadjustsetform dialog(task);
        EXPECT_EQ(dialog.AdjustEdit().text().toStdString(),
                  c.accepted ? "10000" : std::to_string(static_cast<int>(task.AdjustRate)));
        dialog.AdjustEdit().setText(QString::fromUtf8(c.coefficient));
        dialog.DecimalsEdit().setValue(3);
        dialog.UnitTextEdit().setText(QStringLiteral("千元"));
        const std::size_t shown = ui->History().size();
        dialog.Confirm();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.coefficient;
        EXPECT_EQ(task.AdjustRate, c.rate) << c.coefficient;
        EXPECT_EQ(task.ReserveredDec, c.accepted ? 3 : 2) << c.coefficient;
        EXPECT_EQ(task.Adjuststr, c.accepted ? "千元" : "万元") << c.coefficient;
        if (!c.accepted) {
            ASSERT_EQ(ui->History().size(), shown + 1);
            EXPECT_EQ(ui->History().back().text, "计量单位调整数量级必须为数字!");
        }
    }
}

TEST_F(BalanceDialogs, TheMagnitudeMustBeANumberOtherThanZeroAndIsConfirmed)
{
    const struct {
        const char* text;
        const char* refusal;
    } refusals[] = {{"0", "怎么可以是0？"}, {"abc", "请输入数值！"}, {"", "请输入数值！"}};
    for (const auto& c : refusals) {
        TScaleForm dialog;
        dialog.show();
        dialog.activateWindow();
        dialog.findChild<QWidget*>("Button1")->setFocus();
        dialog.Param().setEditText(QString::fromUtf8(c.text));
        dialog.Confirm();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(ui->History().back().text, c.refusal) << c.text;
        EXPECT_EQ(dialog.focusWidget(), &dialog.Param()) << c.text;
    }
    TScaleForm dialog;
    EXPECT_EQ(dialog.Param().currentText().toStdString(), "10000");
    dialog.Param().setEditText(QStringLiteral("100"));
    ui->AnswerMessage(qs::ui::Answer::No);
    dialog.Confirm();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui->History().back().text, "全套任务中的报表数据将除以100，并保存到数据库中，您确定要继续吗？");
    ui->AnswerMessage(qs::ui::Answer::Yes);
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Value(), 100);
}

}  // namespace
}  // namespace qs::audit::ui
