#include "share/api/report/AnalyseObj.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/Layout.h"
#include "share/api/task/TaskOption.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/AnalysisSeam.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(Layout, FlagsReadAndWritten)
{
    struct Case {
        std::uint8_t in;
        std::uint8_t hAlign, vAlign;
        bool horizontal, wrap;
        std::uint8_t out;
    };
    const Case cases[] = {
        {0, TLayout::haLeft, TLayout::vaTop, true, false, 1 + 4 + 32},
        {2 + 12 + 16 + 64, TLayout::haRight, TLayout::vaMiddle, false, true, 94},
        {3 + 8, TLayout::haCenter, TLayout::vaBottom, true, false, 3 + 8 + 32},
        {1 + 4 + 32, TLayout::haLeft, TLayout::vaTop, true, false, 37},  // bit 5 is not read
    };
    for (const auto& c : cases) {
        const auto layout = TLayout::CreateFromFlags(c.in);
        EXPECT_EQ(layout->HorizontalAlign, c.hAlign) << int(c.in);
        EXPECT_EQ(layout->VerticalAlign, c.vAlign) << int(c.in);
        EXPECT_EQ(layout->HorizontalText, c.horizontal) << int(c.in);
        EXPECT_EQ(layout->Wrap, c.wrap) << int(c.in);
        EXPECT_EQ(layout->ShrinkToFit, !c.wrap) << int(c.in);
        EXPECT_EQ(layout->GetFlags(), c.out) << int(c.in);
        EXPECT_EQ(layout->BkColor, 0xFFFFFFu);
    }
}

TEST(Layout, AssignLeavesThePrintColour)
{
    auto a = TLayout::CreateFromFlags(94);
    a->BkColor = 0x123456;
    a->PrintColor = 0x00FF00;
    TLayout b;
    b.Assign(*a);
    EXPECT_EQ(b.GetFlags(), 94);
    EXPECT_EQ(b.BkColor, 0x123456u);
    EXPECT_EQ(b.PrintColor, 0xFFFFFFu);
    b.SetWrapOrAutofit(false);
    EXPECT_FALSE(b.GetWrap());
    EXPECT_TRUE(b.ShrinkToFit);
}

TEST(TaskOption, CreationValuesAndAssign)
{
    TTaskOption o;
    EXPECT_EQ(o.BalanceDegree, 2);
    EXPECT_EQ(o.DeleteNodeOpt, 1);
    EXPECT_TRUE(o.AutoDoD2Table);
    EXPECT_EQ(o.UserIdTitle, "单位代码");
    EXPECT_EQ(o.UserNameTitle, "单位名称");
    EXPECT_TRUE(o.checkusername);
    EXPECT_TRUE(o.DeleteHzWhenSubmit);
    EXPECT_TRUE(o.PlanarHjAsXiaoJi);
    EXPECT_EQ(o.DefaultType, 0);
    EXPECT_TRUE(o.CheckXxbEmpty);
    EXPECT_TRUE(o.IsShowAuditExpInDetail);
    EXPECT_TRUE(o.IsShowAuditExpInList);
    EXPECT_FALSE(o.IsSubmitAllInBbhList);
    TTaskOption p;
    o.hzUserTitle = "汇总";
    o.DefaultType = 'N';
    p.Assign(o);
    EXPECT_EQ(p.hzUserTitle, "汇总");
    EXPECT_EQ(p.DefaultType, 'N');
}

class FakeFilter : public IAnalyseFilter {
public:
    void Reset() override
    {
        ++resets;
        text.clear();
    }
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    int resets = 0;
    std::string text;
};

TEST(AnalyseObj, OwnersAndFilterOptions)
{
    EXPECT_THROW(TanalyseObj(static_cast<TReport*>(nullptr)), Exception);
    try {
        TanalyseObj object(static_cast<TTask*>(nullptr));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "my father is nil!");
    }

    TcalcRpf report(nullptr);
    // Without the analysis subsystem there is no filter option: nothing is written.
    auto plain = TanalyseObj::Make<TanalyseObj>(&report);
    EXPECT_EQ(plain->Report(), &report);
    std::string text = "a=1";
    plain->SaveOptions(text);
    EXPECT_EQ(text, "a=1");

    App app;
    FakeFilter* made = nullptr;
    class FilterMaker : public TAbsentAnalysisSeam {
    public:
        explicit FilterMaker(FakeFilter*& made) : m_made(made) {}
        std::unique_ptr<IAnalyseFilter> MakeAnalyseFilter(TTask*) override
        {
            auto f = std::make_unique<FakeFilter>();
            m_made = f.get();
            return f;
        }

    private:
        FakeFilter*& m_made;
    };
    InstallSeam<IAnalysisSeam>(app, std::make_unique<FilterMaker>(made));
    auto object = TanalyseObj::Make<TanalyseObj>(&report);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->resets, 1);  // the virtual reset ran
    made->text = "x=1;y=2";
    std::string saved;
    object->SaveOptions(saved);
    EXPECT_EQ(saved, "NeedAnalysefilter=true;Analysefilter=\"x=1;y=2\"");
    made->text.clear();
    object->LoadOptions("NeedAnalysefilter=false;Analysefilter=z");
    EXPECT_EQ(made->text, "");
    object->LoadOptionsText(saved);
    EXPECT_EQ(made->text, "x=1;y=2");

    std::vector<std::string> lines = {"p=1;", "q=2"};
    TanalyseObj::SaveOptionsToLines(*object, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"p=1;q=2;NeedAnalysefilter=true;Analysefilter=\"x=1;y=2\""}));
}

TEST(GroupMethods, NamesAndOptionText)
{
    EXPECT_EQ(AggregateIndex("求和"), 0);
    EXPECT_EQ(AggregateIndex("标准差"), 7);
    EXPECT_EQ(AggregateIndex("百分比"), 8);
    EXPECT_EQ(AggregateIndex("中位数"), 0);
    EXPECT_STREQ(AggregateName(3), "最大值");
    std::string text = "x=1";
    WriteGroupMethod(6, text);
    EXPECT_EQ(ReadGroupMethod(text), 6);
    for (const char* t : {"method=9", "method=-1", "method=abc", ""}) EXPECT_EQ(ReadGroupMethod(t), 0) << t;
}

TEST(StripOuterChars, WholeCharacters)
{
    EXPECT_EQ(StripOuterChars("[ab]"), "ab");
    EXPECT_EQ(StripOuterChars("“中文”"), "中文");
    EXPECT_EQ(StripOuterChars("ab"), "");
    EXPECT_EQ(StripOuterChars("(x)"), "x");
}

}  // namespace
}  // namespace qs::api
