/*
 * Tests the TMessenger hub returned by Messenger(), which passes grid and sheet events to the
 * On... handlers set on it. With no handler, calls do nothing, GetGridCellText empties its text,
 * and the task getters return null. TValueGuard swaps a field for a block and restores it at block
 * end, also when an exception unwinds, so nested pickers restore handlers in order.
 */
#include "workbook/engine/Messenger.h"

#include "platform/base/App.h"
#include "share/api/report/CalcSwitches.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

TEST(MessengerTest, EventsWithoutHandlersDoNothing)
{
    App app;
    TMessenger& hub = Messenger();
    // Every call to Messenger() returns the same object.
    EXPECT_EQ(&hub, &Messenger());
    std::string text = "stale";
    // With no OnGetGridCellText, the text is cleared instead of being kept as "stale".
    hub.GetGridCellText(nullptr, nullptr, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(hub.GetTaskBook(), nullptr);
    EXPECT_EQ(hub.GetTaskRegMgr(), nullptr);
    hub.DoSelectArea(nullptr, {1, 2, 3, 4});
    hub.DoSheetChanged(nullptr);
    hub.SetGridCellText(nullptr, nullptr, "x");
    hub.DoModifiedChanged(nullptr, true);
}

TEST(MessengerTest, HandlersReceiveTheirArguments)
{
    App app;
    TMessenger& hub = Messenger();
    std::vector<std::string> heard;
    hub.OnGetGridCellText = [&](api::TReport*, api::TDataCell*, std::string& text) { text = "12.5"; };
    hub.OnSetGridCellText = [&](api::TReport*, api::TDataCell*, const std::string& text) {
        heard.push_back(text);
    };
    // The handler joins Col, Row, RowCount and ColCount, so {1, 2, 3, 4} yields "1234", the order
    // in which these fields are filled.
    hub.OnSelectArea = [&](TRpSheet*, TCellArea a) {
        heard.push_back(std::to_string(a.Col) + std::to_string(a.Row) + std::to_string(a.RowCount) +
                        std::to_string(a.ColCount));
    };
    hub.OnSheetChanged = [&](TRpSheet*) { heard.push_back("sheet"); };
    std::string text;
    hub.GetGridCellText(nullptr, nullptr, text);
    EXPECT_EQ(text, "12.5");
    hub.SetGridCellText(nullptr, nullptr, "7");
    hub.DoSelectArea(nullptr, {1, 2, 3, 4});
    {
        // Sets SuppressSheetChanged to true for this block only; the DoSheetChanged inside adds
        // nothing, so "sheet" appears once.
        api::TValueGuard<bool> quiet(hub.SuppressSheetChanged, true);
        hub.DoSheetChanged(nullptr);
    }
    EXPECT_FALSE(hub.SuppressSheetChanged);
    hub.DoSheetChanged(nullptr);
    // GetGridCellText wrote "12.5" into text, not into heard, so heard holds only three entries.
    EXPECT_EQ(heard, (std::vector<std::string>{"7", "1234", "sheet"}));
}

// Picking forms install their select-area handler while open and put back the one they found, so nested
// forms unwind in order, also when a form's work fails.
TEST(MessengerTest, NestedPickersRestoreTheHandlerTheyFound)
{
    App app;
    TMessenger& hub = Messenger();
    std::string last;
    // Each call builds a handler that stores its name in last; who is captured by value, last by
    // reference.
    auto handler = [&](const char* who) { return [&last, who](TRpSheet*, TCellArea) { last = who; }; };
    hub.OnSelectArea = handler("main");
    {
        // Saves the "main" handler and installs "wizard" until the block ends.
        api::TValueGuard wizard(hub.OnSelectArea, handler("wizard"));
        try {
            api::TValueGuard picker(hub.OnSelectArea, handler("picker"));
            hub.DoSelectArea(nullptr, {});
            EXPECT_EQ(last, "picker");
            // Unwinding destroys picker first, which restores the wizard handler before the catch
            // runs.
            throw std::runtime_error("closed by failure");
        } catch (const std::runtime_error&) {
        }
        hub.DoSelectArea(nullptr, {});
        EXPECT_EQ(last, "wizard");
    }
    hub.DoSelectArea(nullptr, {});
    EXPECT_EQ(last, "main");

    // Returns the handler that it replaced, so moving it back restores "main".
    auto saved = hub.SetOnSelectArea(handler("form"));
    hub.DoSelectArea(nullptr, {});
    EXPECT_EQ(last, "form");
    hub.SetOnSelectArea(std::move(saved));
    hub.DoSelectArea(nullptr, {});
    EXPECT_EQ(last, "main");
}

}  // namespace
}  // namespace qs::workbook
