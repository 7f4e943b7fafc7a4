// "同户调整工具" offscreen over the fixture query list: the tool sheet in the window's panel with the marked
// rows, a row unticked in the grid kept out of "执行删除", "刷新数据" marking every row again.
#include "units/ui/SameBbhToolWindow.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/api/units/SameUnitToolFixture.h"

#include "lib/RtlText.h"
#include "share/api/report/Cell.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>

#include <map>

namespace qs::units::ui {
namespace {

class ToolWindowTest : public qs::test::QtAppTestOf<sameunit::test::SameUnitToolTest> {
protected:
    ToolWindowTest()
    {
        workbook::ui::Install(app);
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->GetHandle()->resize(700, 400);
        book->SetTask(&task);
    }
    ~ToolWindowTest() override { book.reset(); }

    // The grid's rows: unit code -> the mark's text.
    static std::map<std::string, std::string> Marks(workbook::TRpDBGrid& grid)
    {
        std::map<std::string, std::string> marks;
        for (int row = 0; grid.GetRecNo(row) > 0; ++row) {
            std::string code, mark;
            grid.GetCellText(row, 2, code);
            grid.GetCellText(row, 0, mark);
            marks[lib::Trim(code)] = lib::Trim(mark);
        }
        return marks;
    }
    static int RowOf(workbook::TRpDBGrid& grid, const std::string& code)
    {
        for (int row = 0; grid.GetRecNo(row) > 0; ++row) {
            std::string text;
            grid.GetCellText(row, 2, text);
            if (lib::Trim(text) == code) return row;
        }
        return -1;
    }

    std::unique_ptr<workbook::TTaskBook> book;
};

TEST_F(ToolWindowTest, AnUntickedRowIsKeptAndTheOthersLeaveTheSameUnitDataset)
{
    api::TReport& query = MakeList({Row(1), Row(2)});
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(list)));  // a sheet of the book's tabs
    book->RebuildTabs();
    book->ShowReport(query);
    ASSERT_EQ(book->ActiveSheet()->Report(), &query);
    const std::string u1 = sample.Units[1].UserId, u2 = sample.Units[2].UserId;
    bool shown = false;
    qs::test::WhenModalShown<Tfrmsamebbhtool>([&](Tfrmsamebbhtool& form) {
        shown = true;
        workbook::TRpSheet* sheet = form.View().GetSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->Report()->IsSameUnitReport);
        EXPECT_EQ(sheet->GetHandle()->parentWidget(), form.SheetPanel());
        workbook::TRpDBGrid& grid = *sheet->Grid();
        using TMarks = std::map<std::string, std::string>;
        ASSERT_EQ(Marks(grid), (TMarks{{u1, "T"}, {u2, "T"}}));

        // Unit 2 unticked in the grid and posted; a refused question deletes nothing.
        const int row = RowOf(grid, u2);
        grid.SetCellText(row, 0, "F");
        grid.PostRecord(row);
        EXPECT_EQ(Marks(grid), (TMarks{{u1, "T"}, {u2, "F"}}));
        scripted->AnswerMessage(qs::ui::Answer::No);
        form.DeleteAction()->trigger();
        EXPECT_EQ(Marks(grid), (TMarks{{u1, "T"}, {u2, "F"}}));

        scripted->AnswerMessage(qs::ui::Answer::Yes);
        form.DeleteAction()->trigger();
        EXPECT_EQ(Marks(grid), (TMarks{{u2, "F"}}));

        // Made again from the list: both rows, both marked.
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        form.RefreshAction()->trigger();
        EXPECT_EQ(Marks(grid), (TMarks{{u1, "T"}, {u2, "T"}}));
        form.QuitAction()->trigger();
    });
    EXPECT_TRUE(RunSameBbhTool(*book));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(scripted->AllAnswered());
    const auto rows = datasets::test::ReadDataset(Folder("同户1"))["XXB"];
    EXPECT_EQ(rows.count(Key(1, 1)), 0u);
    EXPECT_EQ(rows.count(Key(1, 2)), 1u);
    // The tool's sheet went with the window; the list's sheet is shown again.
    EXPECT_EQ(book->ActiveSheet()->Report(), &query);

    task.SetCurrentDataset("main");
    EXPECT_FALSE(RunSameBbhTool(*book));
}

}  // namespace
}  // namespace qs::units::ui
