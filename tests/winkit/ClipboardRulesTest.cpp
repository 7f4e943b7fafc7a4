#include "winkit/ClipboardRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using qs::winkit::ClipboardOpening;

TEST(ClipboardRules, TextsGoToGbkDataUpToTheirFirstNul)
{
    struct Case {
        std::string utf8, gbk;
    };
    const std::vector<Case> cases = {
        {"", ""},     {"a\tb\r\nc", "a\tb\r\nc"}, {"中文", "\xD6\xD0\xCE\xC4"}, {"中\0文"s, "\xD6\xD0"},
        {"x😀", "x?"},  // GBK cannot hold it
    };
    for (const Case& c : cases) EXPECT_EQ(qs::winkit::GbkDataFromText(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(qs::winkit::TextFromGbkData("\xD6\xD0\0\xCE\xC4"s), "中");
    EXPECT_EQ(qs::winkit::TextFromGbkData("\xB1\xA8\xB1\xED"), "报表");
}

TEST(ClipboardRules, PastesTakeTheDesktopTextBeforeTheProgramsOwn)
{
    struct Case {
        std::optional<std::string> utf8, gbk;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, ""},
        {"中文", std::nullopt, "中文"},
        {std::nullopt, "\xD6\xD0\xCE\xC4", "中文"},
        {"😀", "?", "😀"},       // the UTF-8 form holds what GBK lost
        {"", "\xD6\xD0", ""},  // an empty desktop text is still the desktop's
        {"ab\0cd"s, std::nullopt, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs::winkit::ChooseClipboardText(c.utf8, c.gbk), c.text) << c.utf8.value_or("-");
}

TEST(ClipboardRules, NestedOpeningsShareOneOpeningAndEmptyOnce)
{
    enum Op { Open, Close, Adding };
    struct Step {
        Op op;
        bool result;  // first opening, last close, must empty
        int count;
    };
    const std::vector<std::vector<Step>> runs = {
        // two nested openings: the first close leaves it open
        {{Open, true, 1}, {Open, false, 2}, {Close, false, 1}, {Close, true, 0}, {Close, false, 0}},
        // two writes in one opening empty once; the next opening empties again
        {{Open, true, 1},
         {Adding, true, 1},
         {Open, false, 2},
         {Adding, false, 2},
         {Close, false, 1},
         {Adding, false, 1},
         {Close, true, 0},
         {Open, true, 1},
         {Adding, true, 1}},
        // nothing is emptied while closed, and a close without an opening changes nothing
        {{Adding, false, 0}, {Close, false, 0}, {Open, true, 1}, {Adding, true, 1}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        ClipboardOpening opening;
        for (std::size_t s = 0; s < runs[r].size(); ++s) {
            const Step& step = runs[r][s];
            const bool result = step.op == Open    ? opening.Open()
                                : step.op == Close ? opening.Close()
                                                   : opening.Adding();
            EXPECT_EQ(result, step.result) << "run " << r << " step " << s;
            EXPECT_EQ(opening.Count(), step.count) << "run " << r << " step " << s;
            EXPECT_EQ(opening.IsOpen(), step.count > 0) << "run " << r << " step " << s;
        }
    }
}

}  // namespace
