// The tool sheet: a task-book sheet moved into a tool's panel with its own header strips, laid out from
// (20, 20), the strips sized from the report and scrolled with the sheet, sizes dragged in a strip written
// back with the free-positioned cells moved along, and the sheet closed in the book on detaching.
#include "analysis/ui/AdvSheet.h"

#include <QWidget>

#include "analysis/Install.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/ui/RowColHeader.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <memory>

namespace qs::analysis::ui {
namespace {

class AdvSheet : public qs::test::QtAppTest {
protected:
    AdvSheet()
    {
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->GetHandle()->resize(700, 400);
        book->SetTask(&task);
        host.resize(140, 90);
        host.show();
    }
    ~AdvSheet() override
    {
        view.reset();
        book.reset();
    }

    // The showcase task with the formula language, the task book's seam and the analysis objects.
    api::TReport& LoadTask()
    {
        qs::test::InstallScriptedUi();
        formula::Install(app);
        workbook::ui::Install(app);
        analysis::Install(app);
        sample::MakeShowcaseTask(dir.Str() + "t");
        task.LoadFromFolder(dir.Str() + "t", true);
        return *task.GetXxbReport();
    }
    // A free-positioned text cell at the top (unzoomed pixels).
    api::THeadMainCell& HeadCell(const std::string& name, int top)
    {
        api::THeadMainCell& head = *report.AddHeadCell(name).HeadMainCell();
        head.Kind = api::mkText;
        head.Text = name;
        head.Position = {10, top, 60, top + 15};
        head.DesignPosition = head.Position;
        return head;
    }

    App app;
    qs::test::TempDir dir;
    api::TTask task;
    api::TReport& report = LoadTask();
    std::unique_ptr<workbook::TTaskBook> book;
    QWidget host;
    std::unique_ptr<Tadvsheet> view = std::make_unique<Tadvsheet>();
};

TEST_F(AdvSheet, TheSheetFillsTheHostBesideItsStrips)
{
    const int before = book->OpenSheetCount();
    view->AttachReport(*book, report, host);
    workbook::TRpSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Report(), &report);
    EXPECT_EQ(sheet->GetHandle()->parentWidget(), &host);
    EXPECT_EQ(sheet->GetHandle()->geometry(), QRect(20, 20, 120, 70));
    EXPECT_EQ(view->ColumnHeader()->GetHandle()->geometry(), QRect(20, 0, 120, 20));
    EXPECT_EQ(view->RowHeader()->GetHandle()->geometry(), QRect(0, 20, 20, 70));
    EXPECT_FLOAT_EQ(report.GetZoomFactor(), 1.0f);

    ASSERT_EQ(view->ColumnHeader()->ItemCount(), report.ColCount);
    ASSERT_EQ(view->RowHeader()->ItemCount(), report.RowCount);
    for (int c = 0; c < report.ColCount; ++c)
        EXPECT_EQ(view->ColumnHeader()->GetItemSize(c), report.GetColWidthPx(c)) << c;
    for (int r = 0; r < report.RowCount; ++r)
        EXPECT_EQ(view->RowHeader()->GetItemSize(r), report.GetRowHeightPx(r)) << r;
    EXPECT_EQ(view->ColumnHeader()->GetOrigin(), report.GetScaledGridOrigin().X);

    host.resize(300, 200);  // the tool lays out again after its panel grew
    view->LayoutInHost();
    EXPECT_EQ(sheet->GetHandle()->geometry(), QRect(20, 20, 280, 180));

    host.resize(140, 90);
    view->LayoutInHost();
    sheet->ScrollTo(40, false);
    sheet->ScrollTo(30, true);
    ASSERT_GT(sheet->ScrollPos(false), 0);
    EXPECT_EQ(view->RowHeader()->GetScrollPos(), -sheet->ScrollPos(false));
    EXPECT_EQ(view->ColumnHeader()->GetScrollPos(), -sheet->ScrollPos(true));

    view->Detach();
    EXPECT_EQ(view->GetSheet(), nullptr);
    EXPECT_EQ(view->ColumnHeader(), nullptr);
    EXPECT_LE(book->OpenSheetCount(), before);
}

TEST_F(AdvSheet, DraggedSizesGoIntoTheReportAndMoveTheFreeCells)
{
    api::THeadMainCell& title = HeadCell("TOP", 0);
    view->AttachReport(*book, report, host);
    const int bottom = report.GetRowTop(report.RowCount);
    api::THeadMainCell& note = HeadCell("BELOW", bottom + 10);
    const int titleTop = title.GetRect().Top;
    const int noteTop = note.GetRect().Top;

    // A row made 12 pixels taller: the cells below the grid follow, the title stays.
    winkit::TRowColHeader& rows = *view->RowHeader();
    const int height = rows.GetItemSize(1);
    rows.SetItemSize(1, height + 12);
    ASSERT_TRUE(rows.OnSized);
    rows.OnSized(rows, false);
    EXPECT_EQ(report.GetRowHeightPx(1), height + 12);
    EXPECT_EQ(note.GetRect().Top, noteTop + 12);
    EXPECT_EQ(title.GetRect().Top, titleTop);
    EXPECT_TRUE(report.DefinitionChanged);

    // The grid's origin moved 7 pixels right: every free cell moves with it.
    winkit::TRowColHeader& columns = *view->ColumnHeader();
    const int originX = report.GetScaledGridOrigin().X;
    const int titleLeft = title.GetRect().Left;
    columns.SetOrigin(originX + 7);
    columns.SetItemSize(0, 90);
    columns.OnSized(columns, true);
    EXPECT_EQ(report.GetScaledGridOrigin().X, originX + 7);
    EXPECT_EQ(report.GetColWidthPx(0), 90);
    EXPECT_EQ(title.GetRect().Left, titleLeft + 7);
    EXPECT_EQ(note.GetRect().Left, titleLeft + 7);
}

TEST_F(AdvSheet, ASecondReportReplacesTheFirstAndDestructionClosesTheSheet)
{
    api::TReport* other = nullptr;
    for (const auto& entry : task.Reports)
        if (entry.Object && entry.Object.get() != &report && !entry.Object->IsPlanar())
            other = entry.Object.get();
    ASSERT_NE(other, nullptr);
    view->AttachReport(*book, report, host);
    workbook::TRpSheet* first = view->GetSheet();
    view->AttachReport(*book, *other, host);
    ASSERT_NE(view->GetSheet(), nullptr);
    EXPECT_NE(view->GetSheet(), first);
    EXPECT_EQ(book->FindBookSheet(report, false), nullptr);  // the first sheet was closed
    EXPECT_EQ(view->GetSheet()->Report(), other);
    view.reset();
    EXPECT_EQ(book->FindBookSheet(*other, false), nullptr);
}

}  // namespace
}  // namespace qs::analysis::ui
