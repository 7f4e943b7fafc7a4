// The shapes the parser gives for compiled texts, the texts it refuses, and the value providers: one per
// report, cleared with the registry, forgotten when their task closes, and a clear error for a provider
// kept past that.
#include "formula/Texts.h"
#include "share/api/seams/FormulaSeam.h"
#include "tests/formula/tree/TreeFixture.h"
#include "tests/support/MessageOf.h"

namespace qs::formula::tree {
namespace {

// TreeTask provides the shape these tests rely on: sheet mode, and Parsed and Calc helpers that
// compile on report r and use r's provider.
class TreeParser : public TreeTask {};

// The node's item, with its children in brackets: +(A1,2).
std::string Shape(const TNode& node)
{
    // Shape is built recursively. It starts with the node's Item, adds "@" and the offset for a
    // TPreCellNode, stops there for a leaf, and otherwise lists the children's shapes between
    // brackets. For example, "@-2B2+1" gives "+(@-2B2@-2,1)", where the earlier-period node's item
    // "@-2B2" is followed by its offset -2.
    std::string s = node.Item;
    if (const auto* pre = dynamic_cast<const TPreCellNode*>(&node)) s += "@" + std::to_string(pre->Offset);
    if (node.Children().empty()) return s;
    s += "(";
    for (std::size_t i = 0; i < node.Children().size(); ++i) s += (i ? "," : "") + Shape(*node.Children()[i]);
    return s + ")";
}

TEST_F(TreeParser, CompiledTextsGiveTheirShapes)
{
    // Ranges are expanded row by row into qualified cells, so A1:B2 becomes
    // R->A1,R->B1,R->A2,R->B2. Unary minus appears as the "~" node.
    const std::pair<const char*, const char*> cases[] = {
        {"A1+2", "+(A1,2)"},
        {"SUM(A1:A3)", "SUM(R->A1,R->A2,R->A3)"},
        {"SUM(A1:B2)+OTHER->A1", "+(SUM(R->A1,R->B1,R->A2,R->B2),OTHER->A1)"},
        {"@-2B2+1", "+(@-2B2@-2,1)"},
        {"IF(A1>0,\"x\",C1)", "IF(>(A1,0),\"x\",C1)"},
        {"-A1", "~(A1)"},
    };
    // The ASSERT ends the test at the first unparsed formula, because Shape would otherwise
    // dereference a null root.
    for (const auto& [formula, shape] : cases) {
        std::unique_ptr<TNode> root = Parsed(formula);
        ASSERT_NE(root, nullptr) << formula;
        EXPECT_EQ(Shape(*root), shape) << formula;
    }
    // Cell nodes carry their cells and the cells' types; constants their typed values.
    std::unique_ptr<TNode> root = Parsed("C1^\"a\"");
    // The "^" node's first child is the C1 cell node. Its Cell must be the report's own data cell,
    // and its value must carry the cell's text type 'C'. The concatenation at the root is typed
    // 'C' as well.
    const auto* cell = dynamic_cast<const TCellNode*>(root->Children()[0].get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Cell, r.FindDataCell("C1"));
    EXPECT_EQ(cell->Value.DataType(), 'C');
    EXPECT_EQ(root->Children()[1]->Value.Text(), "a");
    EXPECT_EQ(root->Value.DataType(), 'C');
}

TEST_F(TreeParser, AClauseIsParsedWithTheRowsReportsProvider)
{
    // The value and condition of the SUMIF are parsed with PLAN's provider, so A1 inside them
    // resolves against PLAN.
    std::unique_ptr<TNode> root = Parsed("SUMIF(PLAN,A1,A1>0)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Shape(*root), "SUMIF(PLAN,A1,>(A1,0))");
    const auto* value = dynamic_cast<const TCellNode*>(root->Children()[1].get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Cell, plan.FindDataCell("A1"));  // the planar report's cell, not R's
    // COUNTIF has no value argument, so only the report and the condition remain as children.
    root = Parsed("COUNTIF(PLAN,A1>0)");
    EXPECT_EQ(Shape(*root), "COUNTIF(PLAN,>(A1,0))");
}

TEST_F(TreeParser, TextsItRefusesOrFailsOn)
{
    // These texts give a null tree instead of raising.
    for (const char* text : {"", "N",
                             "E\x01"
                             "A1",
                             "M\x01"
                             "A1",
                             "\x01"
                             "A1"})
        EXPECT_EQ(GetExpCalculator().Parse(*Provider(), text), nullptr) << test::Visible(text);
    // Each of these texts raises a message. An unknown cell gives the not-found text followed by
    // the cell's name. An unknown report inside SUMIF or COUNTIF gives that function's own
    // message. A clause on PLAN that cannot be read gives kClauseImpossible. An unrecognised
    // function is reported as a cell not found, naming "(MAXIF;".
    const std::pair<const char*, std::string> failing[] = {
        {"N\x01ZZ99", std::string(texts::kCellObjNotFound) + "ZZ99"},
        {"N\x01)", texts::kIllegal},
        {"N\x01"
         "A1\x01+",
         texts::kIllegal},
        {"N\x01(SUMIF;\x01NOPE\x01;\x01N\x01"
         "A1\x01;\x01L\x01TRUE%)%",
         texts::kNoSumifParser},
        {"N\x01(COUNTIF;\x01NOPE\x01;\x01L\x01TRUE%)%", texts::kNoCountifParser},
        {"N\x01(COUNTIF;\x01PLAN\x01;\x01L\x01TRUE", texts::kClauseImpossible},
        {"N\x01(SUMIF;\x01PLAN\x01;\x01L\x01TRUE%)%", texts::kClauseImpossible},
        {"N\x01(MAXIF;\x01PLAN", std::string(texts::kCellObjNotFound) + "(MAXIF;"},
    };
    for (const auto& [text, message] : failing)
        EXPECT_EQ(test::MessageOf([&] { GetExpCalculator().Parse(*Provider(), text); }), message)
            << test::Visible(text);
}

TEST_F(TreeParser, ConstantsKeepTheirValuesAndNullStaysNull)
{
    // The logical-typed call wraps a NULL constant, and that constant stays null when evaluated,
    // so the result is T.
    std::unique_ptr<TNode> root = GetExpCalculator().Parse(*Provider(),
                                                           "L\x01(\x01NULL\x01"
                                                           "14\x01)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Shown(GetExpCalculator().Calc(*Provider(), root.get())), "T");  // BLANK(NULL)
    // Date constants are read with one-digit month and day and shown padded. A calendar-invalid
    // date raises while parsing, not while calculating.
    root = GetExpCalculator().Parse(*Provider(), "D\x01#2005-1-2#");
    EXPECT_EQ(Shown(GetExpCalculator().Calc(*Provider(), root.get())), "#2005-01-02#");
    EXPECT_EQ(test::MessageOf([&] { GetExpCalculator().Parse(*Provider(), "D\x01#2005-2-30#"); }),
              texts::kInvalidDate);
    // Calculating a null tree gives no value instead of raising.
    EXPECT_EQ(GetExpCalculator().Calc(*Provider(), nullptr), nullptr);
}

TEST_F(TreeParser, CellsAreReadByTheirTypes)
{
    // Each cell is read by its type. Number cells are rounded to their Decimals, so 1.005 becomes
    // 1.01. A date cell reads the text 20050315 as 2005-03-15, and an emptied date cell is blank.
    Set("A1", "1.005");
    r.FindDataCell("A1")->Decimals = 2;
    Set("D1", "20050315");
    Set("E1", "T");
    EXPECT_EQ(Calc("A1"), "1.01");
    EXPECT_EQ(Calc("D1"), "#2005-03-15#");
    EXPECT_EQ(Calc("E1"), "T");
    Set("D1", "");
    EXPECT_EQ(Calc("BLANK(D1)"), "T");
}

TEST_F(TreeParser, ProvidersAreKeptPerReportUntilCleared)
{
    TRpfExpValueProviders& providers = GetRpfExpValueProviders();
    // The registry keeps one provider per report. Asking again for r returns the same object,
    // while another report gets its own. GetReportProvider finds providers by report name and
    // gives null for an unknown name.
    const std::shared_ptr<IValueProvider> first = providers.GetProvider(r);
    EXPECT_EQ(providers.GetProvider(r), first);
    EXPECT_NE(providers.GetProvider(other), first);
    EXPECT_EQ(first->GetReportProvider("OTHER"), providers.GetProvider(other));
    EXPECT_EQ(first->GetReportProvider("NOPE"), nullptr);
    std::unique_ptr<TNode> root =
        GetExpCalculator().Parse(*first, formula::CompileFormulaSilent(r, "", "A1+1"));
    // Clearing empties the registry, so the next request for r builds a new provider. The old one
    // is detached and raises kProviderClosed.
    providers.ClearProviders();
    EXPECT_EQ(providers.Count(), 0);
    EXPECT_NE(providers.GetProvider(r), first);
    // A provider kept past the clearing no longer reaches its report.
    EXPECT_EQ(test::MessageOf([&] { first->GetReport(); }), texts::kProviderClosed);
    EXPECT_EQ(GetExpCalculator().Calc(*first, root.get()), nullptr);
}

TEST_F(TreeParser, AProviderClassOfItsOwnMakesItsOwnNodes)
{
    // An analysis subsystem's provider: earlier periods from its own store.
    class Fixed : public TPreCellNode {
    public:
        using TPreCellNode::TPreCellNode;
        // Fixed ignores any stored period and gives 42 plus its offset.
        TValue& Eval(IValueProvider&) override
        {
            Value.SetNull(false).SetNumber(42 + Offset);
            return Value;
        }
    };
    class Own : public TExpValueProvider {
    public:
        using TExpValueProvider::TExpValueProvider;
        std::unique_ptr<TPreCellNode> MakePreCellNode(const std::string& item, api::TDataCell* cell,
                                                      int offset) override
        {
            return std::make_unique<Fixed>(item, cell, offset);
        }
    };
    TRpfExpValueProviders& providers = GetRpfExpValueProviders();
    providers.SetProviderClass([](TRpfExpValueProviders& owner, api::TReport& report) {
        return std::make_shared<Own>(owner, report);
    });
    Set("A1", "1");
    EXPECT_EQ(Calc("@-1A1+A1"), "42");
    providers.SetProviderClass({});
}

TEST_F(TreeParser, AGoneRegistryLeavesItsProvidersDetached)
{
    std::shared_ptr<IValueProvider> kept;
    {
        // Once the local registry is destroyed, the shared pointer keeps its provider alive but
        // detached.
        TRpfExpValueProviders local;
        kept = local.GetProvider(r);
        EXPECT_EQ(&kept->GetReport(), &r);
    }
    EXPECT_EQ(test::MessageOf([&] { kept->GetReportProvider("OTHER"); }), texts::kProviderClosed);
}

TEST_F(TreeParser, ClosingATaskForgetsItsProviders)
{
    // Resetting the task removes its report's provider from the global registry. Only r's provider
    // remains, and it still reaches r.
    auto closing = std::make_unique<api::TTask>();
    api::TReport& report = test::AddGridReport(*closing, "X", api::rkBasic, 2, 2);
    TRpfExpValueProviders& providers = GetRpfExpValueProviders();
    const std::shared_ptr<IValueProvider> kept = providers.GetProvider(report);
    const std::shared_ptr<IValueProvider> own = providers.GetProvider(r);
    closing.reset();
    EXPECT_EQ(providers.Count(), 1);
    EXPECT_EQ(test::MessageOf([&] { kept->GetReport(); }), texts::kProviderClosed);
    EXPECT_EQ(test::MessageOf([&] { kept->FindCell("A1"); }), texts::kProviderClosed);
    EXPECT_EQ(&own->GetReport(), &r);  // another task's providers stay
}

TEST_F(TreeParser, TheModelsQueryConditionsEvaluateThroughTheTree)
{
    // The condition is parsed once and reads A1 again at each Evaluate call. A1 of 6 passes, and 5
    // fails the strict ">". A text that was never compiled gives a null condition.
    std::unique_ptr<api::ICompiledCondition> condition =
        api::ParseCompiledCondition(r, formula::CompileFormulaSilent(r, "", "A1>5"));
    ASSERT_NE(condition, nullptr);
    Set("A1", "6");
    EXPECT_TRUE(condition->Evaluate());
    Set("A1", "5");
    EXPECT_FALSE(condition->Evaluate());
    EXPECT_EQ(api::ParseCompiledCondition(r, "not compiled"), nullptr);
}

}  // namespace
}  // namespace qs::formula::tree
