// The audit actions of the main window on the sample task's sheet B2, whose only failing item reads
// another report: the active sheet's audit runs formulas between reports only for the actions whose
// option asks for them.
#include "tests/app/area/AreaWindow.h"

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class AuditActions : public AreaWindow {
protected:
    // The messages the action shows.
    std::vector<std::string> MessagesOf(shell::ui::TMainForm& form, const char* action)
    {
        const std::size_t before = scripted->Messages().size();
        form.Trigger(action);
        const std::vector<std::string> all = scripted->Messages();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
};

TEST_F(AuditActions, TheActiveSheetsAuditTakesFormulasBetweenReportsOnlyWhenAsked)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    form.ShowReport(*form.Task()->FindReport("B2"));
    ASSERT_EQ(form.Area()->ActiveReport()->Name, "B2");

    // "审核当前表" audits the formulas within the report: they pass.
    EXPECT_EQ(MessagesOf(form, "aAudit"), std::vector<std::string>{"审核无误！"});
    // "审核当前行" takes those between reports too: the tax against the profit fails.
    const std::vector<std::string> between = MessagesOf(form, "aAuditRow");
    ASSERT_EQ(between.size(), 1u);
    EXPECT_NE(between.front().find("超过了利润总额的20%"), std::string::npos) << between.front();
}

}  // namespace
}  // namespace qs::app
