// The rules of the formula box, the function list, the formula wizard, the formula browser, the indicator
// picker and the magnitude adjustment, without windows.
#include "workbook/rules/CellAdjust.h"
#include "workbook/rules/ExpTokens.h"
#include "workbook/rules/FormulaBrowse.h"
#include "workbook/rules/FormulaTexts.h"
#include "workbook/rules/FormulaWizardRules.h"
#include "workbook/rules/FuncList.h"
#include "workbook/rules/IndicatorPick.h"

#include "formula/FuncTable.h"
#include "formula/Install.h"
#include "lib/Records.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace qs::workbook {
namespace {

// ---- the formula box ----

TEST(ExpTokens, EachTokenTakesTheStyleOfItsKind)
{
    // The text mixes a function, a cell name, a text constant, a number, a logical constant and a
    // date constant, so each style is exercised.
    const std::string text = "SUM(A1+\"x\")>1.5&TRUE|#2005-1-1#";
    const TExpScan scan = ScanExpText(text);
    struct Case {
        int position;
        TExpStyle style;
        bool bold;
    };
    // Positions are 1-based: SUM starts at 1, "(" at 4, A1 at 5, the text constant at 8, 1.5 at
    // 13, TRUE at 17 and the date at 22. Brackets keep the default style, and only the function
    // name is bold.
    const Case cases[] = {
        {1, TExpStyle::Func, true},   {4, TExpStyle::Default, false}, {5, TExpStyle::Symbol, false},
        {7, TExpStyle::Opt, false},   {8, TExpStyle::Str, false},     {11, TExpStyle::Default, false},
        {12, TExpStyle::Opt, false},  {13, TExpStyle::Digit, false},  {17, TExpStyle::Logic, false},
        {22, TExpStyle::Date, false},
    };
    for (const Case& c : cases) {
        const TExpToken* token = nullptr;
        // The token is found by its starting position; the check fails if no token starts there.
        for (const TExpToken& t : scan.Tokens)
            if (t.Position == c.position) token = &t;
        ASSERT_NE(token, nullptr) << c.position;
        EXPECT_EQ(StyleOfToken(*token), c.style) << token->Text;
        EXPECT_EQ(token->Bold, c.bold) << token->Text;
    }
    // Every character belongs to a token; names and function names can be hovered.
    int covered = 0;
    // The lengths are counted in UTF-16 units, so their total is compared with the UTF-16 length
    // of the text.
    for (const TExpToken& t : scan.Tokens) covered += t.Length;
    EXPECT_EQ(covered, Utf16Length(text));
    // Names collects the cell names only. The hover list holds the function (kind 1) followed by
    // A1.
    EXPECT_EQ(scan.Names, std::vector<std::string>{"A1"});
    ASSERT_EQ(scan.Hover.size(), 2u);
    EXPECT_EQ(scan.Hover[0].Kind, 1);
    EXPECT_EQ(scan.Hover[1].Text, "A1");
    // Position 6 is the second character of A1 (positions 5 and 6), so it hovers; 7 is the "+" and
    // gives nothing.
    EXPECT_EQ(FindHoverEntry(scan, 6)->Text, "A1");
    EXPECT_EQ(FindHoverEntry(scan, 7), nullptr);
    EXPECT_TRUE(ScanExpText("").Tokens.empty());
}

TEST(ExpTokens, TheBracketAtTheCaretPairsWithItsPartner)
{
    struct Case {
        const char* text;
        int caret;
        std::pair<int, int> pair;
    };
    // The caret is a gap between characters, and the results are 1-based positions of the bracket
    // beside the caret and of its partner. Caret 11 follows the ")" at 11, whose partner is at 4.
    // Caret 3 precedes the "(" at 4, which closes at 11. Caret 6 lies between "1" and "+", next to
    // no bracket.
    const Case cases[] = {
        {"SUM(A1+\"x\")", 11, {11, 4}},  // right after the final ")"
        {"SUM(A1+\"x\")", 3, {4, 11}},   // before "("
        {"SUM(A1+\"x\")", 6, {-1, -1}},  // nowhere near a bracket
        {"((A1)", 0, {-1, -1}},          // the unmatched "("
        {"((A1)", 1, {2, 5}},
        {"\"(\"+(1)", 1, {-1, -1}},  // a bracket inside a text constant is none
        {"甲(A1)", 1, {2, 5}},       // positions count characters, not bytes
        {"(1+(2))", 7, {7, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchBracketPair(ScanExpText(c.text), c.text, c.caret), c.pair) << c.text << " " << c.caret;
}

// ---- the function list ----

TEST(FuncList, CategoriesEntriesAndDescriptionsFollowTheirMarks)
{
    TFuncList list;
    // Lines before the first "##" heading are ignored, "@@" entries included. A plain line inside
    // a category before any entry ("stray") is dropped, and the plain lines after an entry form
    // its description.
    list.SetLines({"header line", "@@IGNORED()", "##数学", "stray", "@@SUM(n1,n2)", "求和", "第二行", "@@PI",
                   "##文本", "@@LEFT(t,n)"});
    ASSERT_EQ(list.Categories().size(), 2u);
    const TFuncCategory& math = list.Categories()[0];
    EXPECT_EQ(math.Title, "数学");
    ASSERT_EQ(math.Entries.size(), 2u);
    // Description lines are joined with "\n".
    EXPECT_EQ(FuncEntryDescription(math.Entries[0]), "求和\n第二行");
    EXPECT_TRUE(math.Entries[1].Description.empty());
    EXPECT_EQ(list.FindCategory("文本")->Entries[0].Text, "LEFT(t,n)");
    // The name is matched ignoring case, and the hint is the entry text followed by the first
    // description line. An entry with no description still gets the newline.
    EXPECT_EQ(list.FunctionHint("sum"), "SUM(n1,n2)\n求和");
    EXPECT_EQ(list.FunctionHint("left"), "LEFT(t,n)\n");  // the file's last line
    EXPECT_EQ(list.FunctionHint("MAX"), "");
}

TEST(FuncList, AnEntryInsertsItsNameWithEmptyBrackets)
{
    struct Case {
        const char* entry;
        TInsertion insert;
    };
    // The name is inserted with empty brackets and the caret steps back one to sit inside them; an
    // entry without brackets inserts as written with no step back.
    const Case cases[] = {
        {"SUM(number1,number2)", {"SUM()", 1}}, {"TODAY()", {"TODAY()", 1}}, {"PI", {"PI", 0}}};
    for (const Case& c : cases) {
        const TInsertion got = FuncEntryInsertion(c.entry);
        EXPECT_EQ(got.Text, c.insert.Text);
        EXPECT_EQ(got.CaretBack, c.insert.CaretBack);
    }
}

// The function list shipped with the program (empty when its source cannot be read).
TFuncList ShippedFuncList()
{
    // The path comes from the QS_FUNCLIST_SOURCE macro. An unreadable file yields an empty list,
    // which the callers' ASSERT on the categories catches.
    std::ifstream file(QS_FUNCLIST_SOURCE, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    TFuncList list;
    list.SetLines(lib::SplitTextLines(text.str()));
    return list;
}

// The list shipped with the program names every built-in function once, with as many arguments as the
// function takes.
TEST(FuncList, TheShippedListDescribesEveryBuiltinFunction)
{
    const TFuncList list = ShippedFuncList();
    ASSERT_FALSE(list.Categories().empty());
    std::set<std::string> seen;
    for (const TFuncCategory& category : list.Categories())
        for (const TFuncEntry& entry : category.Entries) {
            // Each entry must read NAME(args), with the closing bracket last.
            const std::size_t open = entry.Text.find('(');
            ASSERT_NE(open, std::string::npos) << entry.Text;
            ASSERT_EQ(entry.Text.back(), ')') << entry.Text;
            const std::string name = entry.Text.substr(0, open);
            // A name listed twice fails here because the set already holds it.
            EXPECT_TRUE(seen.insert(name).second) << name;
            const formula::TFuncinfo* info = formula::GetFuncinfos().GetByName(name);
            ASSERT_NE(info, nullptr) << name;
            const std::string args = entry.Text.substr(open + 1, entry.Text.size() - open - 2);
            // The arguments are counted by commas, so "SUM(n1,n2)" counts 2 and empty brackets
            // count 0.
            const int count =
                args.empty() ? 0 : static_cast<int>(std::count(args.begin(), args.end(), ',')) + 1;
            // A "." in ArgTypes marks a variable argument list, which the entry must show with
            // "..."; otherwise ArgTypes "@" counts as no arguments and any other value as one
            // argument per character.
            if (info->ArgTypes.find('.') != std::string::npos) {
                EXPECT_NE(args.find("..."), std::string::npos) << name;
            } else {
                EXPECT_EQ(count, info->ArgTypes == "@" ? 0 : static_cast<int>(info->ArgTypes.size())) << name;
            }
            ASSERT_FALSE(entry.Description.empty()) << name;
            EXPECT_EQ(list.FunctionHint(name), entry.Text + "\n" + entry.Description[0]);
        }
    // Matching the number of distinct names against the table's size means no built-in function is
    // left out.
    EXPECT_EQ(static_cast<int>(seen.size()), formula::GetFuncinfos().Count());
}

// The shipped list tells which functions a sheet leaves NULL: those say so under their description.
TEST(FuncList, FunctionsThatSheetsDoNotComputeAreMarked)
{
    const TFuncList list = ShippedFuncList();
    ASSERT_FALSE(list.Categories().empty());
    std::map<std::string, const TFuncEntry*> entries;
    for (const TFuncCategory& category : list.Categories())
        for (const TFuncEntry& entry : category.Entries)
            entries[entry.Text.substr(0, entry.Text.find('('))] = &entry;
    int marked = 0;
    for (const auto& [name, entry] : entries) {
        const std::string description = FuncEntryDescription(*entry);
        // The description holds the marker text exactly when the entry is flagged as not computed
        // in cells; the two tables below then pin a few names on each side.
        const bool noted = description.find(kNotComputedInCells) != std::string::npos;
        EXPECT_EQ(noted, !entry->ComputedInCells) << name;
        marked += noted ? 1 : 0;
    }
    for (const char* name : {"COS", "SINH", "FACT", "AVEIF", "PCELL", "SVAL", "LEIJI", "DSUM", "PMC"})
        EXPECT_FALSE(entries.at(name)->ComputedInCells) << name;
    for (const char* name : {"SUM", "SIN", "ROUND", "IF", "SUMIF", "COUNTIF", "MAXIF", "LEFT", "PC"})
        EXPECT_TRUE(entries.at(name)->ComputedInCells) << name;
    EXPECT_GT(marked, 0);
}

// ---- the wizard ----

TEST(FormulaWizardRules, ButtonsChecksAndSmallInsertions)
{
    // Button 18 inserts "##" and steps the caret back one, leaving it between the two signs.
    EXPECT_EQ(kOperatorButtons[18].Insert.Text, "##");
    EXPECT_EQ(kOperatorButtons[18].Insert.CaretBack, 1);
    EXPECT_EQ(std::string(kOperatorButtons[kPrevPeriodButton].Caption), "@-1");
    struct TypeCase {
        const char* compiled;
        char wanted;
        bool accepted;
    };
    const TypeCase types[] = {{"N\x01"
                               "A1",
                               'L', false},
                              {"L\x01"
                               "A1",
                               'L', true},
                              {"I\x01"
                               "1",
                               'N', true},
                              {"N\x01"
                               "1",
                               'I', false},
                              {"C\x01"
                               "x",
                               '*', true},
                              {"", 'L', false}};
    for (const TypeCase& c : types)
        EXPECT_EQ(ResultTypeAccepted(c.compiled, c.wanted), c.accepted) << c.compiled;
    // With the flag set, heights 0 and 32 become 220 and 220 becomes 0; with it cleared, 0 and 220
    // become 32 and 32 becomes 0.
    const int heights[][3] = {{0, 1, 220}, {220, 1, 0}, {32, 1, 220}, {0, 0, 32}, {220, 0, 32}, {32, 0, 0}};
    for (const auto& h : heights) EXPECT_EQ(NextBottomHeight(h[0], h[1] != 0), h[2]) << h[0] << " " << h[1];
    struct SuffixCase {
        const char* op;
        const char* value;
        bool code;
        const char* suffix;
    };
    // For a code only the part before the first space is quoted ("0102 小麦" gives "0102"). Other
    // values are quoted whole, a value already in quotes is left as it is, and an empty value
    // leaves the operator alone.
    const SuffixCase suffixes[] = {{"=", "0102 小麦", true, "=\"0102\""},
                                   {"<>", "甲 乙", false, "<>\"甲 乙\""},
                                   {">=", "\"x\"", false, ">=\"x\""},
                                   {"=", "", true, "="}};
    for (const SuffixCase& c : suffixes) EXPECT_EQ(CodeConditionSuffix(c.op, c.value, c.code), c.suffix);
    // The name is trimmed and wrapped in %; a blank name inserts nothing.
    EXPECT_EQ(IndicatorInsertion("  利润  "), "%利润%");
    EXPECT_EQ(IndicatorInsertion("   "), "");
}

TEST(FormulaWizardRules, IndicatorsGroupByTheirGroupAndFilterByType)
{
    api::TTask task;
    // Items b and d share the group "Grp", c uses "grp" and a has none. Item d has no compiled
    // text, so no type filter keeps it.
    task.CalcItems = {{"a", 0, "1",
                       "N\x01"
                       "1",
                       ""},
                      {"b", 0, "1>0",
                       "L\x01"
                       "1",
                       "Grp"},
                      {"c", 0, "\"x\"",
                       "C\x01"
                       "x",
                       "grp"},
                      {"d", 0, "", "", "Grp"}};
    // Compared exactly, the groups are the default group, "Grp" and "grp"; with case folded, "grp"
    // merges into "Grp", which then holds three items.
    const std::vector<TIndicatorGroup> exact = GroupIndicators(AllIndicators(task), false);
    ASSERT_EQ(exact.size(), 3u);
    EXPECT_EQ(exact[0].Title, "默认分组");
    EXPECT_EQ(exact[1].Items.size(), 2u);  // b and d
    const std::vector<TIndicatorGroup> folded = GroupIndicators(AllIndicators(task), true);
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_EQ(folded[1].Items.size(), 3u);
    // The type letters "NC" keep a (N) and c (C) in their original order, and drop b (L) and d.
    const std::vector<const lib::TCalcItem*> numbersAndTexts = FilterIndicatorsByType(task, "NC");
    ASSERT_EQ(numbersAndTexts.size(), 2u);
    EXPECT_EQ(numbersAndTexts[1]->Name, "c");
}

// Rules that read the sample task: B1 of report B1 is the income (detail name 营业收入), B2 the cost, B3
// the profit; column A holds their captions.
class SampleRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scripted UI goes in first so that messages raised while formulas compile can be read
        // back from it.
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
        task->OpenReportTables(task->Reports);
        ASSERT_TRUE(test::PutSampleTaskOn(*task, sample, 1, 1));
        b1 = task->FindReport("B1");
        b2 = task->FindReport("B2");
    }
    api::TDataCell& Cell(api::TReport& report, const char* name) { return *report.FindDataCell(name); }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    api::TReport* b1 = nullptr;
    api::TReport* b2 = nullptr;
};

TEST_F(SampleRules, PickedCellsAreNamedLocallyOrWithTheirReport)
{
    struct Case {
        bool local;
        bool sameReport;
        api::TCellRange area;
        const char* text;
    };
    // The area {1, 0, 2, 1} covers B1 and B2. Naming them locally in the same report gives a plain
    // range, naming them from another report prefixes both ends, and a non-local name in the same
    // report prefixes only the first end.
    const Case cases[] = {
        {true, true, {1, 0, 2, 1}, "B1:B2"},      {true, false, {1, 0, 2, 1}, "B1->B1:B1->B2"},
        {false, true, {1, 0, 2, 1}, "B1->B1:B2"},  // the last cell of the edited report goes without prefix
        {true, true, {1, 2, 1, 1}, "B3"},         {true, false, {0, 0, 1, 1}, "B1->A1"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = PickedCellsText(c.sameReport ? b1 : b2, c.local, *b1, c.area);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.text);
    }
    // A cell beyond the grid gives no text at all, not an empty one.
    EXPECT_FALSE(PickedCellsText(b1, true, *b1, {5, 9, 1, 1}));  // outside the grid
}

TEST_F(SampleRules, NamesHintTheirDetailNames)
{
    struct Case {
        const char* name;
        const char* hint;
    };
    // "@-1" adds the previous-period tag to the detail name, while "@-" without a number gives the
    // plain name. A range lists each cell with its report, and a fixed cell or a cell outside the
    // grid gives no hint.
    const Case cases[] = {
        {"B1", "营业收入"},
        {"B1->B3", "利润总额"},
        {"@-1B1", "（前1期）营业收入"},
        {"@-B2", "营业成本"},
        {"B1:B2", "表元组：\nB1->B1:营业收入\nB1->B2:营业成本"},
        {"A1", ""},  // a fixed cell
        {"Z9", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormulaNameHint(*b1, c.name), c.hint) << c.name;
}

TEST_F(SampleRules, TheBrowserTreeListsFormulasAndAuditsPerReport)
{
    // There are two roots, calculation formulas and audits, and a report gets a node under a root
    // only when it has lines for it.
    const std::vector<TFormulaNode> roots = BuildFormulaTree(b1);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].Text, "计算公式");
    // XXB has no formulas and gets no node.
    ASSERT_EQ(roots[0].Children.size(), 4u);  // B1, B2, B3 and P1
    const TFormulaNode& b1Formulas = roots[0].Children[0];
    EXPECT_EQ(b1Formulas.Text, "B1(收入利润表)");
    ASSERT_EQ(b1Formulas.Children.size(), 1u);
    EXPECT_EQ(b1Formulas.Children[0].Text, "  B3:=B1-B2");
    ASSERT_EQ(roots[1].Children.size(), 2u);  // XXB and P1 have no audit lines
    const TFormulaNode& b1Audits = roots[1].Children[0];
    ASSERT_EQ(b1Audits.Children.size(), 2u) << ExportAllFormulas(roots);
    EXPECT_EQ(b1Audits.Children[0].Text, "逻辑性审核");
    EXPECT_EQ(b1Audits.Children[1].Text, "合理性审核");
    EXPECT_EQ(b1Audits.Children[0].Children[0].Text, "B3=B1-B2     提示:利润总额应等于营业收入减营业成本");

    // The first line of an exported node is its own text, and each child follows as CR LF, a tab
    // and its text; B2 has three formulas.
    const std::string current = ExportFormulaNode(roots[0].Children[1]);
    EXPECT_EQ(current.substr(0, current.find("\r\n")), "B2(税费表)");
    int lines = 0;
    for (std::size_t at = current.find("\r\n\t"); at != std::string::npos; at = current.find("\r\n\t", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3);
    const std::string all = ExportAllFormulas(roots);
    // The full export indents by four spaces per level and ends lines in CR LF; only the first
    // three lines are compared.
    EXPECT_EQ(all.substr(0, all.find("\r\n", all.find("\r\n", all.find("\r\n") + 2) + 2) + 2),
              "计算公式\r\n    B1(收入利润表)\r\n        B3:=B1-B2\r\n");
    // A null report is refused by throwing rather than giving an empty tree.
    EXPECT_THROW(BuildFormulaTree(nullptr), Exception);
}

TEST_F(SampleRules, EvaluatingGivesTheValueOrNothingForABadFormula)
{
    Cell(*b1, "B1").SetValue("100");
    Cell(*b1, "B2").SetValue("30.5");
    // Surrounding spaces are ignored, 100 - 30.5 gives "69.5", a comparison gives "T", and a
    // syntax error gives "".
    EXPECT_EQ(EvaluateFormula(*b1, " B1-B2 "), "69.5");
    EXPECT_EQ(EvaluateFormula(*b1, "B1>B2"), "T");
    EXPECT_EQ(EvaluateFormula(*b1, "B1+("), "");
    EXPECT_FALSE(ui->Messages().empty());  // the compiler said why
}

TEST_F(SampleRules, AdjustmentDividesRoundsAndRefusesBeforeChanging)
{
    struct Case {
        const char* value;
        int decimals;
        const char* text;
        const char* result;
    };
    // A plain number divides the value and rounds to the cell's decimals: 123456 / 10000 = 12.3456
    // gives 12.35 with 2 decimals and 12 with 0. An empty value counts as 0, and -50 / 4 gives
    // -12.5. Any other text is a formula whose result replaces the value unrounded: 200 + 1.125
    // gives 201.125.
    const Case cases[] = {{"123456", 2, "10000", "12.35"},
                          {"123456", 0, "10000", "12"},
                          {"", 2, "10000", "0"},
                          {"-50", 1, "4", "-12.5"},
                          {"200", 2, "B1+1.125", "201.125"}};
    api::TDataCell& income = Cell(*b1, "B1");
    for (const Case& c : cases) {
        income.Decimals = static_cast<std::uint8_t>(c.decimals);
        income.SetValue(c.value);
        ApplyCellAdjustment(*b1, {&income}, c.text);
        EXPECT_EQ(income.GetValue(), c.result) << c.value << " / " << c.text;
    }
    income.SetValue("123456");
    Cell(*b1, "B2").SetValue("7");
    // A zero divisor, a broken formula and "0.0" each throw. Neither cell is changed, so every
    // cell is checked before any is written.
    for (const char* bad : {"0", "B1+(", "0.0"}) {
        EXPECT_THROW(ApplyCellAdjustment(*b1, {&Cell(*b1, "B2"), &income}, bad), Exception) << bad;
        EXPECT_EQ(income.GetValue(), "123456");
        EXPECT_EQ(Cell(*b1, "B2").GetValue(), "7");
    }
}

TEST_F(SampleRules, AdjustmentFormulasReadTheRowAndTheCellItself)
{
    api::TDataCell& income = Cell(*b1, "B1");
    api::TDataCell& cost = Cell(*b1, "B2");
    cost.SetValue("300");
    // SELF() reads the cell's own value: 300 / 10000 gives 0.03.
    ApplyCellAdjustment(*b1, {&cost}, "SELF()/10000");
    EXPECT_EQ(cost.GetValue(), "0.03");
    // "$" is the row of each cell: B$ is the cell itself.
    cost.SetValue("8");
    income.SetValue("6");
    // "$" takes each cell's own row, so B1 doubles 6 to 12 and B2 doubles 8 to 16.
    ApplyCellAdjustment(*b1, {&income, &cost}, "B$*2");
    EXPECT_EQ(income.GetValue(), "12");
    EXPECT_EQ(cost.GetValue(), "16");
}

TEST_F(SampleRules, OnlySelectedNumberCellsOfBasicReportsAreAdjusted)
{
    // The selection spans columns A and B over the first three rows. Column A holds captions and
    // B2 has opted out of adjustment, which leaves B1 and B3 in selection order.
    b1->SelectRange({0, 0, 3, 2}, true);
    Cell(*b1, "B2").IsUnitAdjust = 0;
    const std::vector<api::TDataCell*> cells = CollectAdjustCells(*b1);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], &Cell(*b1, "B1"));
    EXPECT_EQ(cells[1], &Cell(*b1, "B3"));
    EXPECT_TRUE(CanAdjustReport(*b1));
    // P1 is not a report whose cells can be adjusted.
    EXPECT_FALSE(CanAdjustReport(*task->FindReport("P1")));
}

// ---- the indicator picker ----

TEST(IndicatorPick, LinesSplitJoinAndShowTheirTitles)
{
    // Fields are split on \x02 into cell, title and a third field, and missing fields become
    // empty. Joining trims each field and still writes the separator before an empty last one.
    const TIndicatorLine line = SplitIndicatorLine("B1->B1\x02%利润%\x02求和");
    EXPECT_EQ(line, (TIndicatorLine{"B1->B1", "%利润%", "求和"}));
    EXPECT_EQ(SplitIndicatorLine("A1"), (TIndicatorLine{"A1", "", ""}));
    EXPECT_EQ(JoinIndicatorLine({" A1 ", " t ", ""}), "A1\x02t\x02");
    struct Case {
        TIndicatorLine line;
        const char* shown;
    };
    // A title wrapped in % on both sides is shown without them. "%%" with nothing inside stays as
    // it is, an empty title falls back to the cell, and a % on one side only is kept.
    const Case cases[] = {{{"A1", "%利润%", ""}, "利润"},
                          {{"A1", "%%", ""}, "%%"},
                          {{"A1", "", ""}, "A1"},
                          {{"A1", "收入%", ""}, "收入%"}};
    for (const Case& c : cases) EXPECT_EQ(ShownTitle(c.line), c.shown);
}

TEST(IndicatorPick, TheRuleTextNamesTheAllowedKinds)
{
    // The allowed kinds follow from the type letters, listed in a fixed order. With the flag set
    // the wording speaks of indicators and adds calculated indicators and formulas.
    EXPECT_EQ(
        CellTypeRuleText("INH", false),
        "表元必须为数据表页的：整型、浮点型、或以上类型的二维表合计行表元、表元,且不能为二维表非合计行表元!");
    EXPECT_EQ(CellTypeRuleText("CDILNPZ", true),
              "指标必须为数据表页的：逻辑型、整型、浮点型、字符型、日期型、或以上类型的计算指标、公式!");
}

TEST_F(SampleRules, ClickedCellsBecomeIndicatorsOrTitles)
{
    api::TCell& income = *b1->GetCell(0, 1);
    api::TCell& caption = *b1->GetCell(0, 0);
    // With 2 as the last argument the clicked data cell becomes the indicator, and its detail name
    // the title. With 3 only the title is taken, so the caption cell supplies the same text.
    std::optional<TPickedCell> picked = PickIndicatorCell(*b1, "CDILN", income, 2);
    ASSERT_TRUE(picked && picked->Taken);
    EXPECT_EQ(picked->Indicator, "B1->B1");
    EXPECT_EQ(picked->Title, "营业收入");
    picked = PickIndicatorCell(*b1, "CDILN", caption, 3);
    ASSERT_TRUE(picked && picked->Taken);
    EXPECT_EQ(picked->Title, "营业收入");
    picked = PickIndicatorCell(*b1, "CDILN", caption, 2);  // a fixed cell as indicator
    ASSERT_TRUE(picked);
    // A fixed cell used as an indicator is returned with an error naming it with its report
    // prefix.
    EXPECT_EQ(picked->Error.rfind("非法指标:B1->A1。表元必须为", 0), 0u) << picked->Error;
    picked = PickIndicatorCell(*b1, "*", income, 2);  // formulas only
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->Error.empty());
    // A data cell clicked for the title gives no result at all.
    EXPECT_FALSE(PickIndicatorCell(*b1, "CDILN", income, 3));  // a data cell in the title column
}

TEST_F(SampleRules, DecimalsGoExceptForPercentagesAndBadRowsStopAcceptance)
{
    // The value is wrapped in asint unless the third field is "百分比" or the expression is a
    // comparison.
    EXPECT_EQ(WithoutDecimals(*b1, {"B1", "", "求和"}), "asint(B1)");
    EXPECT_EQ(WithoutDecimals(*b1, {"B1", "", "百分比"}), "B1");
    EXPECT_EQ(WithoutDecimals(*b1, {"B1/3", "", ""}), "asint(B1/3)");
    EXPECT_EQ(WithoutDecimals(*b1, {"B1>0", "", ""}), "B1>0");
    std::string error;
    // A row whose fields are all empty is skipped, and the cell text is trimmed before joining. A
    // single bad row rejects the whole set, and the error starts with that row's text.
    const auto lines =
        AcceptIndicatorRows(*b1, "CDILN", {{"B1", "收入", "求和"}, {"", "", ""}, {"B2 ", "", ""}}, error);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"B1\x02收入\x02求和", "B2\x02\x02"}));
    EXPECT_FALSE(AcceptIndicatorRows(*b1, "CDILN", {{"B1", "", ""}, {"B1+(", "", ""}}, error));
    EXPECT_EQ(error.rfind("非法指标:B1+(。", 0), 0u);
}

}  // namespace
}  // namespace qs::workbook
