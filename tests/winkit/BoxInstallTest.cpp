/*
 * Checks that installing the winkit module into an App registers the winkit seam, and that its box
 * lookup finds a box class for a logical cell in edit mode 2 and none in mode 0.
 */
#include "winkit/Install.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/WinkitSeam.h"

#include <gtest/gtest.h>

namespace qs::winkit {
namespace {

TEST(WinkitBoxInstall, TheRegistryServesTheCheckBoxes)
{
    App app;
    Install(app);
    ASSERT_TRUE(SeamInstalled<api::IWinkitSeam>());
    api::TDataCell cell(nullptr);
    cell.DataType = api::dtL;
    cell.CellEdit = std::make_unique<api::TCellEditInfo>();
    cell.CellEdit->Mode = 2;
    EXPECT_NE(Seam<api::IWinkitSeam>().FindFormatedBoxClass(cell), nullptr);
    cell.CellEdit->Mode = 0;
    EXPECT_EQ(Seam<api::IWinkitSeam>().FindFormatedBoxClass(cell), nullptr);
}

}  // namespace
}  // namespace qs::winkit
