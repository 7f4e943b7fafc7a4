/*
 * Checks the values a fresh TTaskOption starts with, and that Assign copies fields set on another
 * instance, here a title string and the DefaultType character.
 */
#include "share/api/task/TaskOption.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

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
    // p starts at the defaults, so the changed values it shows after Assign can only have come
    // from o.
    TTaskOption p;
    o.hzUserTitle = "汇总";
    o.DefaultType = 'N';
    p.Assign(o);
    EXPECT_EQ(p.hzUserTitle, "汇总");
    EXPECT_EQ(p.DefaultType, 'N');
}

}  // namespace
}  // namespace qs::api
