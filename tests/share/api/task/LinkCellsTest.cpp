// A fixed cell of the sample task's B1 linked to the variable-length report P1: which cells are links, and
// paging the first linked record the link area shows.
#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// The link area shows a fixed number of rows.
class PageOf : public TAbsentWorkbookSeam {
public:
    explicit PageOf(int rows) : m_rows(rows) {}
    int GetLinkPrintRows(TReport&, TlinkInfor&, const lib::TRect&) override { return m_rows; }

private:
    int m_rows;
};

class LinkCellsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        // B1's first fixed cell shows P1's rows.
        TReport& b1 = *task.FindReport("B1");
        for (int row = 0; row < b1.RowCount && !link; ++row)
            if (TMainCell* m = b1.GetCell(row, 0)->MainCell(); m && m->IsFixCell()) link = m;
        ASSERT_NE(link, nullptr);
        link->Text.clear();
        link->Link = std::make_unique<TlinkInfor>(link);
        link->Link->SetLinkText("P1");
        data = task.FindReport("P1")->CurrentTable;
        data->GoTop();
        link->Link->RefreshMark = data->RecNo();
    }
    int Records()
    {
        int n = 0;
        for (data->GoTop(); !data->Eof(); data->Skip(1)) ++n;
        return n;
    }

    App app;
    test::TempDir dir;
    TTask task;
    TMainCell* link = nullptr;
    TRpDataset* data = nullptr;
};

TEST_F(LinkCellsTest, OnlyFixedCellsLinkedToAVariableLengthReportAreLinks)
{
    EXPECT_TRUE(IsLinkCell(*link));
    link->Link->SetLinkText("B2");  // a fixed report
    EXPECT_FALSE(IsLinkCell(*link));
    link->Link->SetLinkText("NOSUCH");
    EXPECT_FALSE(IsLinkCell(*link));
    EXPECT_FALSE(IsLinkCell(*task.FindReport("B1")->DataCells[0]->MainCell));
}

TEST_F(LinkCellsTest, PagingMovesOnlyWhileAWholePageIsLeft)
{
    InstallSeam<IWorkbookSeam>(app, std::make_unique<PageOf>(3));
    const int total = Records();
    ASSERT_GE(total, 6);
    data->GoTop();
    const int first = data->RecNo();
    link->Link->RefreshMark = first;
    EXPECT_TRUE(PageLinkCell(*link, 3));  // a page forward
    data->GoTop();
    data->Skip(3);
    EXPECT_EQ(link->Link->RefreshMark, data->RecNo());
    EXPECT_TRUE(PageLinkCell(*link, 2));  // and back
    EXPECT_EQ(link->Link->RefreshMark, first);
    EXPECT_FALSE(PageLinkCell(*link, 0));  // nothing before the first record

    // With three records left from the stored one, one record forward would show fewer than a page.
    data->GoTop();
    data->Skip(total - 3);
    const int lastPage = data->RecNo();
    link->Link->RefreshMark = lastPage;
    EXPECT_FALSE(PageLinkCell(*link, 1));
    EXPECT_EQ(link->Link->RefreshMark, lastPage);
    data->GoTop();
    data->Skip(total - 4);
    link->Link->RefreshMark = data->RecNo();
    EXPECT_TRUE(PageLinkCell(*link, 1));
    EXPECT_EQ(link->Link->RefreshMark, lastPage);

    // A stored record that has gone starts again at the first record.
    link->Link->RefreshMark = 100000;
    EXPECT_TRUE(PageLinkCell(*link, 1));
    EXPECT_EQ(link->Link->RefreshMark, first);
}

TEST_F(LinkCellsTest, NoPageNoMove)
{
    link->Link->RefreshMark = data->RecNo();
    EXPECT_FALSE(PageLinkCell(*link, 1));  // without a task book the area shows no rows
}

}  // namespace
}  // namespace qs::api
