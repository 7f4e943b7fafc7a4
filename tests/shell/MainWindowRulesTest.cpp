/*
 * Checks the main window's pure decision helpers against table-driven cases, each test feeding
 * plain inputs and comparing the returned string, pair, number or enum. The tests cover the
 * caption, exception text, auto-save interval, cell description, aggregate panel text, popup
 * separators, page kinds, browser lookup and designer path. The browser and designer tests build
 * real files in a temporary directory and set environment variables through ScopedEnv, so their
 * results depend on file permissions and PATH.
 */
#include "shell/MainWindowRules.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/DataCellFixture.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

TEST(MainCaption, DatasetSuffixesProtectionAndFilter)
{
    // With only Title set and no task open, the caption is the bare title with no separator or
    // trailing space.
    TCaptionState s;
    s.Title = "Q";
    EXPECT_EQ(BuildMainCaption(s), "Q");
    s.TaskOpen = true;
    s.TaskCaption = "月报";
    struct Case {
        std::string dataset;
        bool sameUnit;
        std::string linked, caption;
    };
    // Only the dataset fields change between cases. "main" adds no bracket, and the _PH and _SS
    // suffixes are recognised in any letter case. A same-unit dataset shows its own name and its
    // linked one, with a linked "main" shown by the main-dataset wording. Any other name is shown
    // in a plain dataset bracket, and every form ends in a space.
    const Case cases[] = {
        {"main", false, "", "Q——月报 "},
        {"MAIN_PH", false, "", "Q——月报 [舍位平衡数据集] "},
        {"Main_SS", false, "", "Q——月报 [选择汇总数据集] "},
        {"同户", true, "main", "Q——月报 [同户数据集:同户 关联数据集=主数据集] "},
        {"同户", true, "国税", "Q——月报 [同户数据集:同户 关联数据集=国税] "},
        {"国税", false, "", "Q——月报 [数据集:国税] "},
    };
    for (const Case& c : cases) {
        s.Dataset = c.dataset;
        s.SameUnitDataset = c.sameUnit;
        s.LinkedDataset = c.linked;
        EXPECT_EQ(BuildMainCaption(s), c.caption) << c.dataset;
    }
    s.Dataset = "main";
    s.Protected = true;
    s.FilterCaption = "北京";
    // A single -1 shows the filter caption with no count. The count is the vector's size, not the
    // record numbers: {4} gives 1 and {4, 9, 12} gives 3.
    s.MatchingRecs = {-1};
    EXPECT_EQ(BuildMainCaption(s), "Q——月报 [保护中] 北京");
    s.MatchingRecs = {4};
    EXPECT_EQ(BuildMainCaption(s), "Q——月报 [保护中] 北京共1户");
    s.MatchingRecs = {4, 9, 12};
    EXPECT_EQ(BuildMainCaption(s), "Q——月报 [保护中] 北京共3户");
    // Without a filter caption no count is appended, even though MatchingRecs still holds three
    // records; only the protection tag and its trailing space remain.
    s.FilterCaption.clear();
    EXPECT_EQ(BuildMainCaption(s), "Q——月报 [保护中] ");
}

TEST(MainCaption, ExceptionTextsAndAutoSave)
{
    // A longer access-violation message is suppressed as nullopt. The phrase "could not be
    // created" is replaced in every occurrence regardless of case, and text that is already
    // Chinese passes unchanged.
    EXPECT_EQ(FilterExceptionText("Access violation at address 0"), std::nullopt);
    EXPECT_EQ(FilterExceptionText("Access Violation"), "Access Violation");  // the exact word only
    EXPECT_EQ(FilterExceptionText("Window could not be created; COULD NOT BE CREATED"),
              "Window 创建不成功; 创建不成功");
    EXPECT_EQ(FilterExceptionText("请输入报表期！"), "请输入报表期！");

    // Settings 1, 2 and 7 map to 60000, 180000 and 3600000 ms, while 0 and the out-of-range 8 and
    // -1 all map to 0.
    const std::pair<int, int> intervals[] = {{0, 0}, {1, 60000}, {2, 180000}, {7, 3600000}, {8, 0}, {-1, 0}};
    for (const auto& [setting, ms] : intervals) EXPECT_EQ(AutoSaveIntervalMs(setting), ms) << setting;
}

using CellDescription = test::TaskReportFixture;

TEST_F(CellDescription, NamesTheCellItsTypeAndItsFormulaOrDefault)
{
    api::TDataCell& money = Cell(1);
    money.DataType = api::dtN;
    money.Width = 12;
    money.Decimals = 2;
    money.FormulaExp.Zz = "A1*2";
    money.DefaultExp.Zz = "0";
    // The first element is the cell address, type name and [width:decimals]; the second is the
    // formula, which takes precedence over the default.
    EXPECT_EQ(shell::CellDescription(*money.MainCell),
              std::make_pair(std::string("B1:浮点型[12:2]"), std::string("A1*2")));
    money.FormulaExp.Zz.clear();
    EXPECT_EQ(shell::CellDescription(*money.MainCell).second, "0");  // the default without a formula
    // A given indicator name replaces the second element with a prefixed name, even though a
    // default exists.
    EXPECT_EQ(shell::CellDescription(*money.MainCell, "销售额").second, "指标:销售额");
    money.DataType = api::dtI;
    money.Width = 8;
    EXPECT_EQ(shell::CellDescription(*money.MainCell).first, "B1:整型[8]");  // decimals only for floating cells

    // Row 0, column 0 prints as A1, and a text cell gets the fixed-cell label with an empty second
    // element.
    api::TMainCell& title = *report.GetCell(0, 0)->MainCell();
    title.MakeTextCell("标题");
    EXPECT_EQ(shell::CellDescription(title), std::make_pair(std::string("A1:固定表元"), std::string()));
}

TEST(AggregatePanel, KindNameAndValue)
{
    struct Case {
        int kind;
        std::string value, text;
    };
    // Kinds 1, 2, 3 and 5 prefix their name and "=", and kind 4 returns the value bare. Kind 0,
    // kind 6 and an empty value all give empty text.
    const Case cases[] = {{5, "12.50", "合计=12.50"},
                          {1, "3", "平均值=3"},
                          {2, "9", "最大值=9"},
                          {3, "1", "最小值=1"},
                          {4, "7", "7"},
                          {0, "7", ""},
                          {5, "", ""},
                          {6, "1", ""}};
    for (const Case& c : cases) EXPECT_EQ(AggregatePanelText(c.kind, c.value), c.text) << c.kind;
}

TEST(PopupTidying, SeparatorsFirstOrDoubledAreHiddenOneLastIsShown)
{
    // "|" a separator, "x" a visible item, "h" a hidden item; the second line is what stays visible.
    const std::pair<const char*, const char*> cases[] = {
        {"|x|x", "-x|x"},   {"x||x", "x|-x"},
        {"x|h|x", "x|-|x"},  // a hidden item between keeps the second separator
        {"x|||x", "x|--x"},  // a separator after a hidden separator is hidden too
        {"x|", "x|"},        // the last one is shown
        {"|", "|"},         {"xx", "xx"},
    };
    for (const auto& [items, visible] : cases) {
        std::vector<TPopupEntry> entries;
        // The first flag marks a separator and the second sets the starting visibility, so only
        // 'h' starts hidden.
        for (const char* c = items; *c; ++c) entries.push_back({*c == '|', *c != 'h'});
        TidyPopupSeparators(entries);
        std::string shown;
        // Any entry left hidden prints as '-', so "x|--x" means both later separators were hidden.
        for (std::size_t i = 0; i < entries.size(); ++i) shown += entries[i].Visible ? items[i] : '-';
        EXPECT_EQ(shown, visible) << items;
    }
}

TEST(WebPages, OnlyWebMailAndLocalFilesAreOpened)
{
    test::TempDir dir;
    const std::string local = dir.WriteFile("help.htm", "<html/>").string();
    struct Case {
        std::string address;
        TPageKind kind;
    };
    const Case cases[] = {
        {"http://www.example.com", TPageKind::Web},
        {"HTTPS://www.example.com/a", TPageKind::Web},
        {"mailto:a@example.com", TPageKind::Mail},
        {local, TPageKind::LocalFile},
        {"file://" + local, TPageKind::LocalFile},
        {dir.Str() + "missing.htm", TPageKind::Refused},
        {"ftp://example.com", TPageKind::Refused},
        {"javascript:alert(1)", TPageKind::Refused},
        {"httpx://example.com", TPageKind::Refused},
        {"help.htm", TPageKind::Refused},  // relative: depends on where the program runs
        {"", TPageKind::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyPage(c.address), c.kind) << c.address;
}

TEST(WebPages, TheDefaultBrowserComesFromTheEnvironmentOrXdgSettings)
{
    test::TempDir dir;
    {
        test::ScopedEnv browser("BROWSER", "firefox");
        // A non-empty BROWSER is returned as is, before any xdg-settings lookup.
        EXPECT_EQ(GetDefaultBrowser(), "firefox");
    }
    test::ScopedEnv browser("BROWSER", "");
    const std::string bin = dir.Str() + "bin";
    std::filesystem::create_directories(bin);
    // PATH holds only the empty bin directory, so the lookup can find no xdg-settings program.
    test::ScopedEnv path("PATH", bin);
    EXPECT_EQ(GetDefaultBrowser(), "");  // no xdg-settings at all
    // Each call overwrites the same fake xdg-settings in bin and grants the owner execute
    // permission.
    const auto script = [&](const std::string& body) {
        const auto file = dir.WriteFile("bin/xdg-settings", "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    };
    script("echo chromium.desktop");
    // echo appends a newline, but the result has none, so the output is trimmed.
    EXPECT_EQ(GetDefaultBrowser(), "chromium.desktop");
    // Output only on stderr together with a non-zero exit gives an empty result.
    script("echo 'xdg-settings: unknown desktop environment' >&2; exit 1");
    EXPECT_EQ(GetDefaultBrowser(), "");
}

TEST(Designer, OnlyAnExecutableFileIsTheDesigner)
{
    test::TempDir dir;
    const auto program = dir.WriteFile("designer", "#!/bin/sh\n");
    // The file exists but has no execute bit yet.
    EXPECT_EQ(DesignerProgram(program.string()), "");  // not executable
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EQ(DesignerProgram(program.string()), program.string());
    // A directory, an empty path and a missing file are all rejected with an empty result.
    EXPECT_EQ(DesignerProgram(dir.Str()), "");
    EXPECT_EQ(DesignerProgram(""), "");
    EXPECT_EQ(DesignerProgram(dir.Str() + "none"), "");
}

}  // namespace
}  // namespace qs::shell
