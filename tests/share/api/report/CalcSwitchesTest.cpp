/*
 * Checks that TSwitchGuard sets a calculation switch for its scope and puts back the earlier value
 * when an exception leaves that scope.
 */
#include "share/api/report/CalcSwitches.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/base/App.h"

namespace qs::api {
namespace {

TEST(CalcSwitches, GuardRestoresAlsoWhenTheWorkRaises)
{
    App app;
    EXPECT_TRUE(CalcSwitches().FormulaErrorBoxFlag);
    CalcSwitches().SheetModeFlag = true;
    try {
        // On unwinding, the guards are destroyed in reverse order, each restoring the value it
        // found.
        TSwitchGuard sheetMode(CalcSwitches().SheetModeFlag, false);
        TSwitchGuard silent(CalcSwitches().FormulaErrorBoxFlag, false);
        EXPECT_FALSE(CalcSwitches().SheetModeFlag);
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(CalcSwitches().SheetModeFlag);
    EXPECT_TRUE(CalcSwitches().FormulaErrorBoxFlag);
}

}  // namespace
}  // namespace qs::api
