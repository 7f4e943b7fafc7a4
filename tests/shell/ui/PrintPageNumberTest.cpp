// "打印页码": the spin field's range and start, the number taken on "确定", a cancel.
#include "shell/ui/PrintPageNumber.h"

#include "tests/support/QtAppTest.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

using PrintPageNumber = test::QtAppTest;

// Finds a dialog button by its exact UTF-8 caption; returns nullptr when none matches.
QPushButton* Button(QDialog& dialog, const char* text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8(text)) return button;
    return nullptr;
}

TEST_F(PrintPageNumber, SpinFromOneToTenThousandStartingAtThePage)
{
    // Each case gives the page passed in, the value the spin box shows, the text typed over it,
    // and the page expected back.
    struct Case {
        int page;
        int shown;
        const char* typed;  // nullptr: left as shown
        int result;
    } cases[] = {
        {0, 1, nullptr, 1}, {-3, 1, nullptr, 1}, {7, 7, nullptr, 7}, {1, 1, "10000", 10000}, {3, 3, "250", 250}};
    // For example, page 0 and page -3 both show 1, the minimum, and "10000" typed is kept because
    // it is the maximum.
    for (const Case& c : cases) {
        // The handler runs once the modal dialog is shown, before AskStartPageNumber returns.
        test::WhenModalShown<TfmPageNumber>([&c](TfmPageNumber& dialog) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "打印页码");
            EXPECT_EQ(dialog.findChild<QLabel*>()->text().toStdString(), "请输入打印起始页码：");
            EXPECT_EQ(dialog.Page().minimum(), 1);
            EXPECT_EQ(dialog.Page().maximum(), 10000);
            EXPECT_EQ(dialog.Page().value(), c.shown) << c.page;
            if (c.typed) {
                // Selecting all lets the typed keys replace the value; interpretText commits the
                // text into value() before OK.
                dialog.Page().selectAll();
                QTest::keyClicks(&dialog.Page(), c.typed);
                dialog.Page().interpretText();
            }
            Button(dialog, "确定")->click();
        });
        int page = c.page;
        EXPECT_TRUE(AskStartPageNumber(page));
        EXPECT_EQ(page, c.result) << c.page;
    }
}

TEST_F(PrintPageNumber, CancelLeavesThePage)
{
    // Cancel makes AskStartPageNumber return false and leaves 42 in place.
    test::WhenModalShown<TfmPageNumber>([](TfmPageNumber& dialog) { Button(dialog, "取消")->click(); });
    int page = 42;
    EXPECT_FALSE(AskStartPageNumber(page));
    EXPECT_EQ(page, 42);
}

}  // namespace
}  // namespace qs::shell::ui
