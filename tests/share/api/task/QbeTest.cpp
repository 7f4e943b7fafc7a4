// Query-by-example items and the task's query conditions: copying between items, conditions that are no
// compiled formula, keywords before formulas, the items built from the cells' query conditions, the
// range condition as an item, and the connectors.
#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/Task.h"
#include "tests/share/api/report/GridFixture.h"
#include "tests/support/MessageOf.h"

namespace qs::api {
namespace {

// A parsed condition that is true when its compiled text ends with "T".
class FixedCondition : public ICompiledCondition {
public:
    // Stores the result that the fixture's ParseCondition picked from the last letter of the text,
    // so Evaluate needs no text of its own.
    explicit FixedCondition(bool value) : m_value(value) {}
    bool Evaluate() override { return m_value; }

private:
    bool m_value;
};

// An item of another class, used only to make AssignTo refuse in both directions; the error
// message names both classes through ClassName.
class OtherItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TOtherItem"; }
};

class QbeTest : public ::testing::Test {
protected:
    // Members m_app and m_task are built before this body runs. The seam installed here is the
    // formula language that every item parsed in these tests goes through.
    QbeTest()
    {
        // The formula language: "L\x01..." texts are compiled formulas; "bad" does not compile.
        class Language : public TAbsentFormulaSeam {
        public:
            std::unique_ptr<ICompiledCondition> ParseCondition(TReport&, const std::string& text) override
            {
                // Text without the "L\x01" prefix gives nullptr, meaning no compiled condition.
                // The tests expect such text to hold, unless it is a keyword.
                if (!text.starts_with("L\x01")) return nullptr;
                return std::make_unique<FixedCondition>(text.ends_with("T"));
            }
            std::string CompileFormula(TReport& report, const std::string& caption,
                                       const std::string& formula) override
            {
                // Records the report and caption in the result. For example, report B1, caption A1
                // and formula ">5" give "L\x01B1.A1:>5", which is the value
                // ItemsFromTheCellsQueryConditions expects. "bad" gives an empty string, and a
                // cell holding it yields no item.
                return formula == "bad" ? std::string() : "L\x01" + report.Name + "." + caption + ":" + formula;
            }
        };
        InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Language>());
    }

    TReport& AddReport(const std::string& name, int kind)
    {
        return test::AddTaskReport(m_task, name, kind, 4, dtC);
    }

    App m_app;
    TTask m_task;
};

TEST_F(QbeTest, AssignCopiesBetweenItemsOnly)
{
    TReport& report = AddReport("B1", rkBasic);
    TQBECollections items(&m_task);
    TQBEItem& source = items.Add();
    source.Report = &report;
    source.SetCondition("L\x01x>1T");
    source.TypedText = ">1";
    source.Caption = "B1->A1";
    source.StoredText = "stored";
    // Connector false reads back as GetIsOr true on the copy, so the item is joined by OR.
    source.Connector = false;
    source.Active = false;
    TQBEItem& copy = items.Add();
    // Copies every field checked below. The condition text is parsed again for the copy, so the
    // copy has its own compiled formula.
    source.AssignTo(copy);
    EXPECT_EQ(copy.Report, &report);
    EXPECT_EQ(copy.GetCondition(), source.GetCondition());
    EXPECT_TRUE(copy.HasCompiledFormula());  // parsed again for the copy
    EXPECT_EQ(copy.TypedText, ">1");
    EXPECT_EQ(copy.Caption, "B1->A1");
    EXPECT_EQ(copy.StoredText, "stored");
    EXPECT_TRUE(copy.GetIsOr());
    EXPECT_FALSE(copy.Active);

    OtherItem other;
    // AssignTo between a TQBEItem and an item of any other class throws, whichever side is the
    // source.
    EXPECT_EQ(test::MessageOf([&] { source.AssignTo(other); }), "TQBEItem can not assign to TOtherItem");
    EXPECT_EQ(test::MessageOf([&] { other.AssignTo(source); }), "TOtherItem can not assign to TQBEItem");
}

TEST_F(QbeTest, ConditionsThatAreNoFormulaHold)
{
    TReport& report = AddReport("B1", rkBasic);
    TQBECollections items(&m_task);
    TQBEItem& item = items.Add();
    item.Report = &report;
    // Each text is run through the same item. Prefixed texts follow their last letter, plain words
    // hold, and CHECKQBE holds.
    const std::pair<const char*, bool> cases[] = {
        {"just words", true},
        {"L\x01"
         "a>1T",
         true},
        {"L\x01"
         "a>1F",
         false},
        {"CHECKQBE", true},
        // A keyword is evaluated as the keyword, whatever the formula language would make of it; without
        // an information table no unit is in the list.
        {"INUSERLIST", false},
    };
    for (const auto& [text, value] : cases) {
        // SetCondition replaces the previous condition, so a compiled formula from an earlier case
        // must not affect the next one.
        item.SetCondition(text);
        EXPECT_EQ(item.Evaluate(), value) << text;
    }
    // "CheckTag" counts as a keyword and is not compiled. "INUSERLIST" is evaluated as a keyword
    // above, yet IsKeyword reports false for it.
    item.SetCondition("CheckTag");
    EXPECT_TRUE(item.IsKeyword());
    EXPECT_FALSE(item.HasCompiledFormula());
    item.SetCondition("INUSERLIST");
    EXPECT_FALSE(item.IsKeyword());
}

TEST_F(QbeTest, ItemsFromTheCellsQueryConditions)
{
    TReport& b1 = AddReport("B1", rkBasic);
    TReport& p1 = AddReport("P1", rkPlanar);
    // The four cells hold one real condition, a blank, an empty text and one that fails to
    // compile. Only the first gives an item.
    const char* conditions[] = {">5", " ", "", "bad"};
    // Both reports get the same conditions, yet the single item comes from B1, so the planar
    // report's cells give no items.
    for (TReport* r : {&b1, &p1})
        for (int i = 0; i < 4; ++i) {
            // QueryCompiled supplies the formula and TypedText. QueryText becomes StoredText.
            r->DataCells[static_cast<std::size_t>(i)]->QueryCompiled = conditions[i];
            r->DataCells[static_cast<std::size_t>(i)]->QueryText = std::string("text") + conditions[i];
        }
    TQBECollections items(&m_task);
    m_task.BuildQbeItems(items);
    ASSERT_EQ(items.Count(), 1);
    const TQBEItem& item = items.GetItem(0);
    EXPECT_EQ(item.Report, &b1);
    EXPECT_EQ(item.GetCondition(),
              "L\x01"
              "B1.A1:>5");
    EXPECT_EQ(item.TypedText, ">5");
    // The caption joins the report name and the cell name.
    EXPECT_EQ(item.Caption, "B1->A1");
    EXPECT_EQ(item.StoredText, "text>5");
    // New items from cells are joined by AND.
    EXPECT_TRUE(item.Connector);

    // Only the basic report's cells are emptied. Both fields go.
    m_task.ClearQueryConditions();
    EXPECT_TRUE(b1.DataCells[0]->QueryCompiled.empty());
    EXPECT_TRUE(b1.DataCells[0]->QueryText.empty());
    EXPECT_EQ(p1.DataCells[0]->QueryCompiled, ">5");  // list reports keep theirs
}

TEST_F(QbeTest, RangeConditionBecomesTheFirstItem)
{
    TReport& b1 = AddReport("B1", rkBasic);
    // With RangeCondition.Text empty, neither an empty condition nor CHECKQBE gives any item.
    m_task.SetQbeCondition(&b1, "");
    m_task.SetQbeCondition(&b1, "CHECKQBE");  // no range text: no item
    EXPECT_EQ(m_task.GetQbeItems().Count(), 0);
    // This compiled condition stays with B1 and is listed as the second item once CHECKQBE is
    // given with range text.
    m_task.SetQbeCondition(&b1,
                           "L\x01"
                           "oneT");
    m_task.RangeCondition.Text = "B1->A1>100";
    m_task.RangeCondition.Compiled =
        "L\x01"
        "rangeF";
    // Connector 0 comes back as Connector false on the range item.
    m_task.RangeCondition.Connector = 0;
    m_task.SetQbeCondition(&b1, "CHECKQBE");
    ASSERT_EQ(m_task.GetQbeItems().Count(), 2);
    const TQBEItem& range = m_task.GetQbeItems().GetItem(0);
    EXPECT_EQ(range.GetCondition(),
              "L\x01"
              "rangeF");
    // TypedText and StoredText both take RangeCondition.Text, while the condition takes
    // RangeCondition.Compiled.
    EXPECT_EQ(range.TypedText, "B1->A1>100");
    EXPECT_EQ(range.StoredText, "B1->A1>100");
    // The range item has a fixed caption in place of a report and cell name.
    EXPECT_EQ(range.Caption, "公式");
    EXPECT_FALSE(range.Connector);
    EXPECT_EQ(m_task.GetQbeItems().GetItem(1).GetCondition(),
              "L\x01"
              "oneT");
    m_task.ClearQbeItems();
    EXPECT_EQ(m_task.GetQbeItems().Count(), 0);
}

TEST_F(QbeTest, ConnectorsJoinTheItemsInOrder)
{
    TReport& b1 = AddReport("B1", rkBasic);
    struct Case {
        // Each item's connector tells how it joins the result of the items before it. The first
        // item's connector has no effect: the last case, a single false item with OR, stays false.
        std::vector<std::pair<bool, bool>> items;  // value, connector (true AND)
        bool expected;
    };
    // Example trace of the fourth case: start at false, OR with true gives true, then AND with
    // false gives false. An empty list holds.
    const Case cases[] = {
        {{}, true},
        {{{true, true}, {false, true}}, false},
        {{{true, true}, {false, false}}, true},
        {{{false, true}, {true, false}, {false, true}}, false},
        {{{false, true}, {false, true}, {true, false}}, true},
        {{{false, false}}, false},
    };
    for (const Case& c : cases) {
        TQBECollections items(&m_task);
        for (const auto& [value, connector] : c.items) {
            TQBEItem& item = items.Add();
            item.Report = &b1;
            item.SetCondition(value ? "L\x01"
                                      "T"
                                    : "L\x01"
                                      "F");
            item.Connector = connector;
        }
        // The item count in the message tells failing cases apart.
        EXPECT_EQ(m_task.EvaluateQbe(items), c.expected) << c.items.size();
    }
}

}  // namespace
}  // namespace qs::api
