// The wizard's sort check and the group-definition dialog's checks, compiled against the showcase task's
// information report (B1 the unit name, a text; "1+2" a numeric formula).
#include "analysis/QueryListWizard.h"

#include "analysis/GroupDefCell.h"
#include "tests/analysis/Showcase.h"

namespace qs::analysis {
namespace {

// Sort entries are split at ";", empty entries are skipped, and each entry is matched against the
// listed indicators while ignoring case and surrounding spaces on both sides, as with " XXB->B3 ".
// Only the first unlisted entry is reported, with its spaces kept: " B9 " is reported and XXB->B7
// is not.
TEST(QueryListWizardSort, EntriesMustBeListedIndicators)
{
    const std::vector<std::string> zbs = {"XXB->B1", " XXB->B3 "};
    struct TCase {
        std::string Sort, Message;
    };
    const TCase cases[] = {
        {"", ""},
        {"XXB->B1; xxb->b3 ;", ""},
        {"XXB->B1;XXB->B9", "非法排序指标:XXB->B9"},
        {"XXB->B1; B9 ;XXB->B7", "非法排序指标: B9 "},
    };
    for (const TCase& c : cases) EXPECT_EQ(CheckSortZbs(c.Sort, zbs), c.Message) << c.Sort;
}

using GroupDefDialog = test::Showcase;

// Each case changes one field from a passing set, so a case shows both its message and that the
// earlier checks passed. A blank basis is caught before the code group is looked at, and a numeric
// basis is refused for code grouping, while XXB->B1, a text, passes. For numeric ranges, the range
// count must equal the text count, and every bound must be numeric.
TEST_F(GroupDefDialog, ChecksFollowTheKindOfGrouping)
{
    struct TCase {
        std::string Basis;
        std::uint8_t Kind;
        std::string CodeGroup, Ranges, Texts, Message;
    };
    const TCase cases[] = {
        {" ", gtCodeGroup, "行业", "", "", "必须要指定分组依据!"},
        {"XXB->B1 +* 2", gtCodeGroup, "行业", "", "", "分组依据不合法!"},
        {"XXB->B1", gtCodeGroup, "", "", "", "必须要指定代码组!"},
        {"1+2", gtCodeGroup, "行业", "", "", "使用代码组的分组依据必须为字符型公式!"},
        {"XXB->B1", gtCodeGroup, "行业", "", "", ""},
        {"XXB->B1", gtNumFields, "", "(0,100]", "[小]", "采用数值型分段的分组依据只能是数值型表元或公式!"},
        {"1+2", gtNumFields, "", "(-~,0](0,100](100,~)", "[负][小]", "数值型分段和显示分段的段数不等!"},
        {"1+2", gtNumFields, "", "(0,abc]", "[小]", "检查数值型分段时发现以下错误:abc不是数值型!"},
        {"1+2", gtNumFields, "", "(0,100]", "[小", "检查数值型分段的显示文字时发现以下错误:[不匹配!"},
        {"1+2", gtNumFields, "", "(-~,0](0,100](100,~)", "[负][小][大]", ""},
        {"1+2", gtNormal, "", "", "", "分组依据只能是数值型、字符型、逻辑型、日期型表元或公式!"},
        {"XXB->B1", gtNormal, "", "", "", ""},
    };
    for (const TCase& c : cases) {
        TGroupDefFields fields;
        fields.Basis = c.Basis;
        fields.Kind = c.Kind;
        fields.CodeGroup = c.CodeGroup;
        fields.Ranges = c.Ranges;
        fields.RangeTexts = c.Texts;
        EXPECT_EQ(CheckGroupDefFields(*task.GetXxbReport(), fields), c.Message)
            << c.Basis << " " << int(c.Kind);
    }
}

// The field order is basis, kind, code group, Selectfileds, ranges, range texts and display
// expression. The code group name is stored only for code grouping, while numeric ranges store
// "分段" and plain grouping stores "分组". Texts that belong to another kind are cleared, and plain
// grouping keeps its display expression in FieldsDisp, which GroupDefFieldsOf reads back.
TEST(GroupDefFields, StoringNamesTheKindAndDropsTheOtherKindsTexts)
{
    TGroupDefCell definition;
    definition.Fields = "(0,1]";
    definition.FieldsDisp = "[a]";
    StoreGroupDefFields({"XXB->B1", gtCodeGroup, "行业", 2, "", "", ""}, definition);
    EXPECT_EQ(definition.CodeGroup, "行业");
    EXPECT_EQ(definition.Selectfileds, 2);
    EXPECT_EQ(definition.Fields, "");
    EXPECT_EQ(definition.FieldsDisp, "");

    StoreGroupDefFields({"1+2", gtNumFields, "行业", 1, "(0,1](1,~)", "[a][b]", ""}, definition);
    EXPECT_EQ(definition.CodeGroup, "分段");
    EXPECT_EQ(definition.Fields, "(0,1](1,~)");
    EXPECT_EQ(definition.FieldsDisp, "[a][b]");
    const TGroupDefFields back = GroupDefFieldsOf(definition);
    EXPECT_EQ(back.Ranges, "(0,1](1,~)");
    EXPECT_EQ(back.RangeTexts, "[a][b]");

    StoreGroupDefFields({"XXB->B1", gtNormal, "", 1, "", "", "left(XXB->B1,2)"}, definition);
    EXPECT_EQ(definition.CodeGroup, "分组");
    EXPECT_EQ(definition.Fields, "");
    EXPECT_EQ(definition.FieldsDisp, "left(XXB->B1,2)");
    EXPECT_EQ(GroupDefFieldsOf(definition).DisplayExp, "left(XXB->B1,2)");
}

}  // namespace
}  // namespace qs::analysis
