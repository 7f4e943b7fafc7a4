// The report sheet and the task book over the sample task, driven as a user would: typing (also through
// an input method), Enter and Tab in the task's entry order, band selection by dragging, the refusals of
// the permission check, tabs and their captions, header strips, zoom and scrolling, and a rendered sheet
// compared with a stored picture.
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/RpTab.h"
#include "workbook/ui/TaskBook.h"

#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/workbook/ui/BookFixture.h"
#include "winkit/CheckBoxes.h"
#include "winkit/Install.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/HintWindow.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/Install.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace qs::workbook {
namespace {

// Audits that the sheets ask for, counted.
class CountingAudit : public api::TAbsentAuditSeam {
public:
    bool AuditReport(api::TTask&, api::TReport& report, bool, bool showOk) override
    {
        audited.push_back(report.Name + (showOk ? "+ok" : ""));
        return true;
    }
    std::vector<std::string> audited;
};

// The sample task opened on its second period and first base unit, shown in a task book.
class SampleBook : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        auto audit = std::make_unique<CountingAudit>();
        audits = audit.get();
        InstallSeam<api::IAuditSeam>(app, std::move(audit));
        workbook::ui::Install(app);
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        Open();
    }
    void TearDown() override
    {
        book.reset();
        task.reset();
    }
    void Open()
    {
        task = std::make_unique<api::TTask>();
        task->LoadFromFolder(dir.Str() + "sample", true);
        task->CurrentBbq = sample.Periods[1];
        task->CurrentUserid = sample.Units[1].UserId;
        task->CurrentBtype = sample.Units[1].Btype;
        book = test::MakeTestBook(*task, true);
    }
    void Close()
    {
        book.reset();
        task.reset();
    }
    TRpSheet& Show(const std::string& name)
    {
        TRpSheet* sheet = book->FindBookSheet(*task->FindReport(name), true);
        book->ActivateSheet(*sheet);
        EXPECT_EQ(book->ActiveSheet(), sheet);
        return *sheet;
    }
    static QPoint CellCentre(TRpSheet& sheet, int row, int col)
    {
        return sheet.CellScreenRect(*sheet.Report()->GetCell(row, col)->AreaMain()).center();
    }
    static void Select(TRpSheet& sheet, int row, int col)
    {
        sheet.Report()->SetSelection({col, row, 1, 1}, false);
    }
    // A logical cell shown as one check box, unchecked.
    static void MakeCheckBoxCell(api::TDataCell& cell)
    {
        cell.DataType = api::dtL;
        cell.EnumInput = 1;
        cell.CellEdit = std::make_unique<api::TCellEditInfo>();
        cell.CellEdit->Mode = 1;
        cell.ClearBox();
        cell.SetValue("F");
    }
    static api::TDataCell& Data(TRpSheet& sheet, int row, int col)
    {
        return *sheet.Report()->GetCell(row, col)->AreaMain()->GetDataCell();
    }
    // The key goes where the user's key would: the widget that has the focus, else the sheet.
    static void Key(TRpSheet& sheet, Qt::Key key)
    {
        QWidget* target = sheet.IsEditing() ? sheet.Editor().GetWindow()->GetHandle() : &sheet.Area();
        QTest::keyClick(target, key);
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    CountingAudit* audits = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TTaskBook> book;
};

TEST_F(SampleBook, InstallGivesTheModelTheBookAndItsSheets)
{
    EXPECT_TRUE(SeamInstalled<api::IWorkbookSeam>());
    ASSERT_EQ(api::TaskBook(), static_cast<api::ITaskBook*>(book.get()));
    api::TReport& b1 = *task->FindReport("B1");
    EXPECT_EQ(api::TaskBook()->FindSheet(b1, false), book->FindBookSheet(b1, false));
    EXPECT_EQ(b1.Window, static_cast<api::IReportView*>(book->FindBookSheet(b1, false)));
    std::vector<std::string> heard;
    Messenger().OnSelectionChanged = [&heard](api::TReport* report) { heard.push_back(report->Name); };
    b1.SetSelection({1, 0, 1, 1}, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"B1"}));
    Messenger().OnSelectionChanged = nullptr;
    book.reset();
    EXPECT_EQ(api::TaskBook(), nullptr);
}

TEST_F(SampleBook, RequestsForTheSheetChangedNoticeWhileOnePendsGiveOne)
{
    std::vector<std::string> notices;
    Messenger().OnSheetChanged = [&notices](TRpSheet* sheet) { notices.push_back(sheet->Report()->Name); };
    Show("B2");
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), "B2");  // showing a sheet tells at once
    notices.clear();
    book->RepostSheetChanged();
    book->RepostSheetChanged();
    EXPECT_TRUE(notices.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, (std::vector<std::string>{"B2"}));
    Messenger().SuppressSheetChanged = true;
    Show("B1");
    EXPECT_EQ(notices.size(), 1u);
    Messenger().SuppressSheetChanged = false;
    Messenger().OnSheetChanged = nullptr;
}

TEST_F(SampleBook, TypedDataIsPostedAndReadsBackAfterTheTaskIsOpenedAgain)
{
    TRpSheet& sheet = Show("B1");
    Select(sheet, 0, 1);
    QTest::keyClicks(&sheet.Area(), "4321.5");
    ASSERT_TRUE(sheet.IsEditing());
    EXPECT_EQ(sheet.Editor().GetText(), "4321.5");  // the burst of typing arrives as one text
    Key(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.IsEditing());
    EXPECT_EQ(lib::StrToDoubleDef(Data(sheet, 0, 1).GetValue(), 0), 4321.5);
    // Enter went on to the next cell that takes entry, row first: B2.
    EXPECT_EQ(sheet.Report()->GetSelectedCell(), sheet.Report()->GetCell(1, 1));
    book->SaveCurrentData(false, false);
    Close();

    Open();
    TRpSheet& again = Show("B1");
    EXPECT_EQ(lib::StrToDoubleDef(Data(again, 0, 1).GetValue(), 0), 4321.5);
    EXPECT_EQ(lib::StrToDoubleDef(Data(again, 1, 1).GetValue(), -1), 810.0);  // the cost, untouched
}

TEST_F(SampleBook, TextCommittedByAnInputMethodStartsTheEdit)
{
    TRpSheet& sheet = Show("B2");
    Select(sheet, 1, 1);  // the remark, a text cell
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("华东地区"));
    QApplication::sendEvent(&sheet.Area(), &event);
    ASSERT_TRUE(sheet.IsEditing());
    EXPECT_EQ(sheet.Editor().GetText(), "华东地区");
    Key(sheet, Qt::Key_Tab);
    EXPECT_EQ(Data(sheet, 1, 1).GetValue(), "华东地区");
}

TEST_F(SampleBook, EscCancelsAndNothingIsStoredOrAudited)
{
    task->AutoAudit = true;
    TRpSheet& sheet = Show("B1");
    const std::string before = Data(sheet, 0, 1).GetValue();
    Select(sheet, 0, 1);
    QTest::keyClicks(&sheet.Area(), "99");
    Key(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.IsEditing());
    EXPECT_EQ(Data(sheet, 0, 1).GetValue(), before);
    EXPECT_TRUE(audits->audited.empty());
    // A stored value is audited at once, with the all-clear shown.
    QTest::keyClicks(&sheet.Area(), "77");
    Key(sheet, Qt::Key_Return);
    EXPECT_EQ(audits->audited, (std::vector<std::string>{"B1+ok"}));
}

TEST_F(SampleBook, RefusalsAreShownAndNoEditStarts)
{
    TRpSheet& sheet = Show("B1");
    Select(sheet, 0, 1);
    task->InProtect = true;
    QTest::keyClicks(&sheet.Area(), "5");
    EXPECT_FALSE(sheet.IsEditing());
    ASSERT_FALSE(ui->Messages().empty());
    EXPECT_EQ(ui->Messages().back(), kTaskProtected);
    task->InProtect = false;
    // A value the cell refuses keeps the edit open.
    QTest::keyClicks(&sheet.Area(), "1");
    ASSERT_TRUE(sheet.IsEditing());
    sheet.Editor().GetWindow()->SetText("abc");  // as a paste would put it
    Key(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.IsEditing());
    EXPECT_EQ(sheet.Report()->GetSelectedCell(), sheet.Report()->GetCell(0, 1));
}

TEST_F(SampleBook, DraggingSelectsABandAndShiftAddsToTheSelection)
{
    TRpSheet& sheet = Show("XXB");
    api::TCellRange picked;
    TRpSheet* pickedOn = nullptr;
    Messenger().OnSelectArea = [&picked, &pickedOn](TRpSheet* on, TCellArea area) {
        pickedOn = on;
        picked = {area.Col, area.Row, area.RowCount, area.ColCount};
    };
    QWidget& view = sheet.Viewport();
    QTest::mousePress(&view, Qt::LeftButton, {}, CellCentre(sheet, 0, 1));
    QMouseEvent move(QEvent::MouseMove, CellCentre(sheet, 2, 1), view.mapToGlobal(CellCentre(sheet, 2, 1)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, CellCentre(sheet, 2, 1));
    EXPECT_EQ(sheet.Report()->Selection, (api::TCellRange{1, 0, 3, 1}));
    EXPECT_EQ(picked, (api::TCellRange{1, 0, 3, 1}));
    EXPECT_EQ(pickedOn, &sheet);
    // The strips mark the selected rows and column.
    EXPECT_TRUE(book->ColumnStrip().Strip().IsHighlighted(1));
    EXPECT_TRUE(book->RowStrip().Strip().IsHighlighted(2));
    EXPECT_FALSE(book->RowStrip().Strip().IsHighlighted(3));

    QTest::mouseClick(&view, Qt::LeftButton, {}, CellCentre(sheet, 1, 1));
    EXPECT_EQ(sheet.Report()->Selection, (api::TCellRange{1, 1, 1, 1}));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, CellCentre(sheet, 4, 1));
    EXPECT_EQ(sheet.Report()->Selection, (api::TCellRange{1, 1, 4, 1}));
    // A union that takes in a fixed cell is refused.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, CellCentre(sheet, 4, 0));
    EXPECT_EQ(sheet.Report()->Selection, (api::TCellRange{1, 1, 4, 1}));
    Messenger().OnSelectArea = nullptr;
}

TEST_F(SampleBook, TabsCaptionTheSelectedReportAndTheVetoKeepsTheTab)
{
    TRpTab& tabs = book->Tabs();
    ASSERT_EQ(tabs.Count(), 5);
    EXPECT_EQ(tabs.GetItemText(0), "【XXB】");
    EXPECT_EQ(tabs.GetItemText(1), "B1");
    book->SetTabCaptionMode(2);
    EXPECT_EQ(tabs.GetItemText(0), "【基本信息表】");
    EXPECT_EQ(tabs.GetItemText(3), "往期及汇总取数表");
    EXPECT_EQ(tabs.GetItemText(4), "产品明细表");
    EXPECT_EQ(test::MessageOf([&] { tabs.GetItemText(9); }), kTabError);

    // A user's change posts the data of the sheet left behind.
    TRpSheet& xxb = *book->ActiveSheet();
    Select(xxb, 2, 1);
    QTest::keyClicks(&xxb.Area(), "42");
    EXPECT_TRUE(tabs.RequestSelect(1));
    EXPECT_FALSE(xxb.IsEditing());
    EXPECT_EQ(book->ActiveSheet()->Report()->Name, "B1");
    EXPECT_EQ(tabs.GetItemText(1), "【收入利润表】");
    EXPECT_EQ(tabs.GetItemText(0), "基本信息表");
    EXPECT_EQ(Data(xxb, 2, 1).GetValue(), "42");

    bool told = false;
    tabs.OnChanging = [](TRpTab&, bool& allow) { allow = false; };
    tabs.OnChange = [&told](TRpTab&) { told = true; };
    EXPECT_FALSE(tabs.RequestSelect(2));
    EXPECT_EQ(tabs.GetSelected(), 1);
    EXPECT_FALSE(told);
    tabs.SetSelected(3);  // from code: nobody is told
    EXPECT_FALSE(told);
}

TEST_F(SampleBook, AnAnalysisLeftUnkeptIsOfferedAndAReadOnlyUserKeepsIt)
{
    auto made = std::make_unique<api::TcalcRpf>(task.get());
    made->Name = "QL1";
    made->Kind = api::rkQueryList;
    made->SetGridSize(1, 1);
    made->ColWidths = {80};
    made->RowHeights = {20};
    api::TReport& analysis = *made;
    task->AnalysisReports.push_back(api::TReportItem{"QL1", api::AdoptOwned<api::TReport>(std::move(made))});
    TRpSheet* sheet = book->FindBookSheet(analysis, true);
    book->NoteNewAnalysis(analysis);
    book->ActivateSheet(*sheet);
    EXPECT_EQ(book->TabMode, tmAnalysis);
    EXPECT_EQ(book->Tabs().GetItemText(0), "【QL1】");

    // A read-only user is told it cannot be saved, and the analysis stays.
    task->RegInfo->PassWordNeeded = true;
    task->RegInfo->AdminUserId = "admin";
    task->LoginUser.Role = 2;
    book->ActivateSheet(*book->FindBookSheet(*task->FindReport("B1"), false));
    EXPECT_EQ(book->TabMode, tmData);
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().text, "您是只读用户,\"QL1\"将无法保存!");
    EXPECT_EQ(ui->History().back().caption, "确认");
    EXPECT_EQ(task->AnalysisReports.size(), 1u);

    // Anyone else is asked; No discards it.
    task->LoginUser.Role = 1;
    book->ActivateSheet(*sheet);
    ui->AnswerMessage(qs::ui::Answer::No);
    book->ActivateSheet(*book->FindBookSheet(*task->FindReport("B1"), false));
    EXPECT_EQ(ui->History().back().text, "是否保存\"QL1\"?");
    EXPECT_TRUE(task->AnalysisReports.empty());
    EXPECT_EQ(book->Tabs().Count(), 5);
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(SampleBook, HeaderStripsSizeColumnsAndFitRows)
{
    TRpSheet& sheet = Show("B1");
    api::TReport& report = *sheet.Report();
    winkit::TRowColHeader& columns = book->ColumnStrip();
    ASSERT_EQ(columns.ItemCount(), 2);
    EXPECT_EQ(book->ColumnStrip().GetCaption(1), "B");
    EXPECT_EQ(book->RowStrip().GetCaption(1), "2");
    // Drag the boundary after column A from 100 to 140.
    columns.MouseDown(100, 5, false);
    columns.MouseMove(140, 5, true);
    columns.MouseUp(140, 5);
    EXPECT_EQ(report.ColWidths[0], 140);
    EXPECT_EQ(report.ColWidths[1], 100);
    // A double click on a boundary fits the column before it to its texts: the four-character captions
    // of column A need less than its 140 pixels, and no column gets less than 15.
    book->HeaderAutoFit(columns, 1);
    EXPECT_LT(report.ColWidths[0], 140);
    EXPECT_GE(report.ColWidths[0], 15);
    EXPECT_EQ(columns.GetItemSize(0), report.ColWidths[0]);  // the strip follows
}

TEST_F(SampleBook, ZoomAndScrollingSnapToColumns)
{
    book->GetHandle()->resize(260, 200);
    TRpSheet& sheet = Show("B1");
    api::TReport& report = *sheet.Report();
    book->SetZoomIndex(9);
    EXPECT_FLOAT_EQ(report.ZoomX, 4.0F);
    EXPECT_EQ(report.DefinitionChanged, 1);
    sheet.Scroll(ScrollAction::LineForward, true);
    EXPECT_EQ(sheet.ScrollPos(true), 400);  // the second column's left edge
    sheet.Scroll(ScrollAction::LineBack, true);
    EXPECT_EQ(sheet.ScrollPos(true), 0);
    sheet.Area().horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(sheet.ScrollPos(true), 400);
    // Fit: the whole content (200 x 72 at zoom 1) in the window.
    book->SetZoomIndex(0);
    EXPECT_NEAR(report.ZoomX, sheet.FitFactor(), 1e-6);
    EXPECT_GT(report.ZoomX, 1.0F);
}

TEST_F(SampleBook, EnterAndTabFollowTheEntryOrder)
{
    // A report of two number columns, made for this test.
    auto made = std::make_unique<api::TcalcRpf>(task.get());
    made->Name = "G2";
    made->SetGridSize(2, 2);
    made->ColWidths = {80, 80};
    made->RowHeights = {20, 20};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) made->GetCell(r, c)->MainCell()->GetDataCell()->Width = 10;
    made->IndexCells();
    api::TReport& grid = *made;
    task->Reports.push_back(api::TReportItem{"G2", api::AdoptOwned<api::TReport>(std::move(made))});
    TRpSheet sheet(nullptr, nullptr);
    sheet.SetReport(&grid);
    sheet.GetHandle()->resize(300, 200);
    sheet.GetHandle()->show();
    struct Case {
        bool columnFirst;
        Qt::Key key;
        int row, col;
    } cases[] = {{false, Qt::Key_Return, 0, 1}, {true, Qt::Key_Return, 1, 0}, {false, Qt::Key_Tab, 0, 1},
                 {true, Qt::Key_Tab, 1, 0},     {false, Qt::Key_Down, 1, 0},  {true, Qt::Key_Right, 0, 1}};
    for (const Case& c : cases) {
        task->ColumnFirst = c.columnFirst;
        Select(sheet, 0, 0);
        QTest::keyClicks(&sheet.Area(), "7");
        Key(sheet, c.key);
        EXPECT_EQ(Data(sheet, 0, 0).GetValue(), "7");
        EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(c.row, c.col)) << c.columnFirst << " " << c.key;
    }
}

TEST_F(SampleBook, FrozenRowsAndColumnsShowThePanesInsteadOfTheStrips)
{
    TRpSheet& sheet = Show("XXB");
    EXPECT_TRUE(book->ColumnStrip().IsVisible());
    EXPECT_TRUE(book->SelectAllButton().isVisible());
    EXPECT_EQ(sheet.GetBoundsRect().Left, 20);
    book->SetFixedRowsCols(1, 1);
    for (int kind = 0; kind < 3; ++kind) EXPECT_TRUE(book->Pane(kind).IsVisible()) << kind;
    EXPECT_FALSE(book->ColumnStrip().IsVisible());
    EXPECT_FALSE(book->SelectAllButton().isVisible());
    // The sheet starts right of the frozen column and below the frozen row.
    EXPECT_EQ(sheet.GetBoundsRect().Left, 100);
    EXPECT_EQ(sheet.GetBoundsRect().Top, 24);
    EXPECT_EQ(book->Pane(1).GetBoundsRect(), (qs::ui::TRect{100, 0, 700, 24}));
    EXPECT_EQ(book->Pane(2).GetBoundsRect(), (qs::ui::TRect{0, 24, 100, 380}));
    // The view begins at the first unfrozen cell.
    EXPECT_EQ(sheet.ViewToLogical(QPoint(0, 0)), (lib::TIntPair{100, 24}));
    book->SetFixedRowsCols(0, 0);
    EXPECT_FALSE(book->Pane(0).IsVisible());
    EXPECT_TRUE(book->RowStrip().IsVisible());
}

TEST_F(SampleBook, DeleteEmptiesTheSelectedCellsThatMayBeWritten)
{
    TRpSheet& sheet = Show("XXB");
    Data(sheet, 0, 1).SetText("甲公司");
    Data(sheet, 1, 1).SetText("123");
    sheet.Report()->SetSelection({0, 0, 2, 2}, false);
    QTest::keyClick(&sheet.Area(), Qt::Key_Delete);
    EXPECT_EQ(Data(sheet, 0, 1).GetValue(), "");
    EXPECT_EQ(Data(sheet, 1, 1).GetValue(), "");
    EXPECT_EQ(sheet.Report()->GetCell(0, 0)->AreaMain()->Text, "单位名称");  // fixed text stays
    task->ReadOnlyState = true;
    Data(sheet, 0, 1).SetText("乙公司");
    QTest::keyClick(&sheet.Area(), Qt::Key_Delete);
    EXPECT_EQ(Data(sheet, 0, 1).GetValue(), "乙公司");
    EXPECT_EQ(ui->Messages().back(), kReadOnlyState);
}

TEST_F(SampleBook, QueryModeEndsOnEnterAndEscClearsTheConditions)
{
    TRpSheet& sheet = Show("XXB");
    int executed = 0;
    Messenger().OnQueryExecuted = [&executed, &sheet](void* sender) { executed += sender == &sheet ? 1 : 100; };
    task->BrowseMode = 1;
    task->InProtect = true;  // no permission check in query by example
    Select(sheet, 0, 1);
    QTest::keyClick(&sheet.Area(), Qt::Key_Return);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(sheet.Report()->GetSelectedCell(), sheet.Report()->GetCell(0, 1));  // Enter does not move
    QTest::keyClick(&sheet.Area(), Qt::Key_Escape);
    EXPECT_EQ(executed, 2);
    Messenger().OnQueryExecuted = nullptr;
}

TEST_F(SampleBook, TheWheelScrollsALineOnlyWhileTheContentIsTaller)
{
    TRpSheet& sheet = Show("XXB");
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&sheet.Viewport(), &down);
    EXPECT_EQ(sheet.ScrollPos(false), 0);  // six rows fit
    book->GetHandle()->resize(300, 120);
    book->SetZoomIndex(8);
    QApplication::sendEvent(&sheet.Viewport(), &down);
    EXPECT_EQ(sheet.ScrollPos(false), 48);  // the second row's top at zoom 2
}

TEST_F(SampleBook, TheInformationSheetCarriesTheAuditMarkAndCellNotesShow)
{
    TRpSheet& xxb = Show("XXB");
    QWidget& mark = xxb.AuditMarkButton();
    EXPECT_TRUE(mark.isVisible());
    EXPECT_FALSE(Show("B1").AuditMarkButton().isVisible());
    Show("XXB");
    const bool before = task->IsXxbRecordFlagSet(true);
    QTest::mouseDClick(&mark, Qt::LeftButton);
    EXPECT_NE(task->IsXxbRecordFlagSet(true), before);
    task->InProtect = true;
    xxb.UpdateAuditMarkButton();
    EXPECT_FALSE(mark.isEnabled());
    QTest::mouseDClick(&mark, Qt::LeftButton);
    EXPECT_NE(task->IsXxbRecordFlagSet(true), before);  // unchanged while protected
    task->BrowseMode = 1;
    xxb.UpdateAuditMarkButton();
    EXPECT_FALSE(mark.isVisible());
    task->BrowseMode = 0;
    task->InProtect = false;

    // The note of the one selected cell shows; a cell without a note hides it.
    Select(xxb, 3, 1);
    EXPECT_TRUE(winkit::GetHintWindow().IsVisible());
    Select(xxb, 0, 1);
    EXPECT_FALSE(winkit::GetHintWindow().IsVisible());
    task->ViewCellNote = false;
    Select(xxb, 3, 1);
    EXPECT_FALSE(winkit::GetHintWindow().IsVisible());
}

TEST_F(SampleBook, TheRenderedSheetMatchesItsPicture)
{
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    TRpSheet& sheet = Show("B1");
    Select(sheet, 1, 1);
    QImage painted(260, 110, QImage::Format_RGB32);
    painted.fill(Qt::magenta);
    sheet.Viewport().render(&painted, QPoint(), QRegion(0, 0, 260, 110));
    // The selection frame is drawn: black pixels along the selected cell's left edge.
    const QRect cell = sheet.CellScreenRect(*sheet.Report()->GetCell(1, 1)->AreaMain());
    EXPECT_EQ(painted.pixelColor(cell.left() + 2, cell.center().y()), QColor(Qt::black));
    test::CompareWithPicture(painted, "B1Sheet.png");
}

TEST_F(SampleBook, BalancedDataShowOnAHatchedBackground)
{
    TRpSheet& sheet = Show("B1");
    const auto background = [&sheet] {
        QImage painted(40, 40, QImage::Format_RGB32);
        sheet.Viewport().render(&painted, QPoint(), QRegion(300, 150, 40, 40));  // below and right of the cells
        std::set<QRgb> colours;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) colours.insert(painted.pixel(x, y));
        return colours;
    };
    EXPECT_EQ(background().size(), 1u);  // plain
    task->CurrentDataset = "MAIN_PH";
    sheet.Repaint(false);
    const std::set<QRgb> hatched = background();
    EXPECT_TRUE(hatched.count(qRgb(255, 255, 255)));
    EXPECT_GE(hatched.size(), 2u);
}

// A logical cell shown as a check box: the sheet lays the box out over its cell, and a click on the box
// writes the cell, unless the task refuses edits.
TEST_F(SampleBook, ACheckBoxInACellTakesClicksThroughThePermissionCheck)
{
    winkit::Install(app);  // the box classes
    TRpSheet& sheet = Show("XXB");
    api::TDataCell& cell = *sheet.Report()->GetCell(4, 1)->AreaMain()->GetDataCell();
    MakeCheckBoxCell(cell);
    ASSERT_TRUE(cell.UsesBox());
    sheet.Viewport().grab();  // paints, which lays the box out
    auto* box = dynamic_cast<winkit::TCellCheckBox*>(cell.GetBox());
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->Group().Buttons().empty());
    const qs::ui::TRect button = box->Group().Buttons()[0].Rect;
    ASSERT_GT(button.Width(), 0);
    const lib::TRect r = cell.MainCell->GetRect();
    const QPoint at = sheet.LogicalToView(
        {r.Left + (button.Left + button.Right) / 2, r.Top + (button.Top + button.Bottom) / 2});
    struct Case {
        bool protect;
        const char* value;
    };
    for (const Case& c : {Case{true, "F"}, Case{false, "T"}}) {
        task->InProtect = c.protect;
        QTest::mouseClick(&sheet.Viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(cell.GetValue(), c.value) << c.protect;
        if (c.protect) {
            EXPECT_EQ(ui->Messages().back(), kTaskProtected);
        }
    }
    // Beside the buttons a click only selects the cell.
    QTest::mouseClick(&sheet.Viewport(), Qt::LeftButton, {}, sheet.LogicalToView({r.Right - 2, r.Bottom - 2}));
    EXPECT_EQ(cell.GetValue(), "T");
}

// Boxes embedded in cells are windows of their own: the current cell's box takes the keys, its arrows
// leave it for the neighbouring cell's box, Space changes the cell; a box the task refuses to change
// passes clicks and keys on to the sheet, which says why and still moves; a cell too small hides its box.
TEST_F(SampleBook, EmbeddedBoxesTakeTheFocusAndLeaveItForTheirNeighbours)
{
    winkit::Install(app);  // the box classes
    auto made = std::make_unique<api::TcalcRpf>(task.get());
    made->Name = "G3";
    made->SetGridSize(2, 3);
    made->ColWidths = {90, 90, 90};
    made->RowHeights = {30, 30};
    made->IndexCells();
    api::TReport& grid = *made;
    task->Reports.push_back(api::TReportItem{"G3", api::AdoptOwned<api::TReport>(std::move(made))});
    for (int c = 0; c < 3; ++c) {
        api::TDataCell& cell = *grid.GetCell(0, c)->MainCell()->GetDataCell();
        MakeCheckBoxCell(cell);
        ASSERT_TRUE(cell.UsesBox());
    }
    TRpSheet sheet(nullptr, nullptr);
    sheet.SetReport(&grid);
    sheet.GetHandle()->resize(400, 200);
    sheet.GetHandle()->show();
    QWidget* window = sheet.Area().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto cellAt = [&](int col) -> api::TDataCell& {
        return *grid.GetCell(0, col)->AreaMain()->GetDataCell();
    };
    const auto boxAt = [&](int col) { return sheet.BoxWindow(cellAt(col)); };

    sheet.SetCurrentCell(grid.GetCell(0, 0));
    ASSERT_NE(boxAt(0), nullptr);
    ASSERT_TRUE(boxAt(0)->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), boxAt(0));
    // Over its cell, 3 pixels inside.
    EXPECT_EQ(boxAt(0)->geometry(), sheet.CellScreenRect(*cellAt(0).MainCell).adjusted(3, 3, -3, -3));

    QTest::keyClick(boxAt(0), Qt::Key_Return);  // the mark on the box's button
    QTest::keyClick(boxAt(0), Qt::Key_Space);
    EXPECT_EQ(cellAt(0).GetValue(), "T");
    // A single check box: Right leaves it for the next cell, whose box takes the keys; Left comes back.
    QTest::keyClick(boxAt(0), Qt::Key_Right);
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 1));
    EXPECT_EQ(QApplication::focusWidget(), boxAt(1));
    QTest::keyClick(boxAt(1), Qt::Key_Left);
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 0));
    EXPECT_EQ(QApplication::focusWidget(), boxAt(0));
    // Tab goes on in the entry order, through the sheet.
    QTest::keyClick(boxAt(0), Qt::Key_Tab);
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 1));
    EXPECT_TRUE(sheet.CanEditBox(*cellAt(1).MainCell));

    // Refused: the box neither changes nor keeps the arrows; a click says why and selects the cell.
    task->InProtect = true;
    EXPECT_FALSE(sheet.CanEditBox(*cellAt(1).MainCell));
    QTest::keyClick(boxAt(1), Qt::Key_Space);
    EXPECT_EQ(cellAt(1).GetValue(), "F");
    QTest::keyClick(boxAt(1), Qt::Key_Right);
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 2));
    auto* box = dynamic_cast<winkit::TCellCheckBox*>(cellAt(0).GetBox());
    ASSERT_NE(box, nullptr);
    const qs::ui::TRect button = box->Group().Buttons()[0].Rect;
    const QPoint onButton((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    const std::size_t shown = ui->Messages().size();
    QTest::mouseClick(boxAt(0), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(cellAt(0).GetValue(), "T");
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 0));
    ASSERT_EQ(ui->Messages().size(), shown + 1);
    EXPECT_EQ(ui->Messages().back(), kTaskProtected);
    // Allowed again: a click on the box of another cell makes it current and changes it.
    task->InProtect = false;
    QTest::mouseClick(boxAt(2), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(cellAt(2).GetValue(), "T");
    EXPECT_EQ(grid.GetSelectedCell(), grid.GetCell(0, 2));

    sheet.SetZoom(0.2F);  // 6 pixels high: nothing left inside
    EXPECT_FALSE(boxAt(0)->isVisible());
    sheet.SetZoom(1.0F);
    EXPECT_TRUE(boxAt(0)->isVisible());
}

// A double click on a date cell opens the date editor and hands it the point: the part of the date under
// it (here the month) becomes current at once.
TEST_F(SampleBook, ADoubleClickOnADateCellReachesThePartOfTheDateUnderIt)
{
    TRpSheet& sheet = Show("B2");
    api::TDataCell& date = Data(sheet, 1, 1);
    date.DataType = api::dtD;
    date.SetValue("20240315");
    api::TMainCell& main = *date.MainCell;
    Select(sheet, 1, 1);
    sheet.BeginEdit(main);  // places the editor, to find where the day stands in it
    auto* picker = dynamic_cast<winkit::TDatePick*>(sheet.Editor().GetWindow());
    ASSERT_NE(picker, nullptr);
    auto* line = picker->Picker().findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Inside the month's digit ("2024年3月15日").
    const int monthAt = static_cast<int>(line->text().indexOf(QStringLiteral("3月")));
    ASSERT_GT(monthAt, 0);
    int x = 0;
    while (x < line->width() && line->cursorPositionAt(QPoint(x, line->height() / 2)) <= monthAt) ++x;
    ASSERT_LT(x, line->width()) << line->text().toStdString();
    x -= 2;
    const QPoint at = sheet.Viewport().mapFromGlobal(line->mapToGlobal(QPoint(x, line->height() / 2)));
    sheet.EndEdit(true);
    picker->Picker().setCurrentSection(QDateTimeEdit::YearSection);
    // As on the desktop, the window is the active one: the editor takes the focus before the click.
    QWidget* window = sheet.Area().window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    sheet.EditAtPoint(at);
    ASSERT_TRUE(sheet.IsEditing());
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->Picker().currentSection(), QDateTimeEdit::MonthSection);
    sheet.EndEdit(true);
}

// A number cell tells why it refuses what is typed instead of dropping it silently.
TEST_F(SampleBook, ANumberCellSaysWhyItRefusesATypedCharacter)
{
    TRpSheet& sheet = Show("B1");
    Select(sheet, 0, 1);
    api::TDataCell& cell = Data(sheet, 0, 1);
    QTest::keyClicks(&sheet.Area(), "x");  // no number: no edit starts with it
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages().back(), "请输入数值！");
    const std::string digits(static_cast<std::size_t>(cell.Width) + 2, '9');
    QTest::keyClicks(&sheet.Area(), "9");
    ASSERT_TRUE(sheet.IsEditing());
    QTest::keyClicks(sheet.Editor().GetWindow()->GetHandle(), QString::fromStdString(digits.substr(1)));
    const std::string kept = sheet.Editor().GetText();
    EXPECT_LT(kept.size(), digits.size());
    ASSERT_GE(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages().back().rfind("该表元最多能容纳", 0), 0u) << ui->Messages().back();
    Key(sheet, Qt::Key_Return);
    EXPECT_EQ(lib::StrToDoubleDef(cell.GetValue(), 0), lib::StrToDoubleDef(kept, -1));
}

// A fixed cell that shows the rows of the list report P1: the vertical keys page the rows it shows (the
// model's paging) and leave the selection where it is; the sheet draws from the link's record.
TEST_F(SampleBook, TheKeysOfALinkCellPageItsRows)
{
    TRpSheet& sheet = Show("B1");
    api::TMainCell& host = *sheet.Report()->GetCell(0, 0)->AreaMain();
    host.Text.clear();
    host.Link = std::make_unique<api::TlinkInfor>(&host);
    host.Link->SetLinkText("P1");
    ASSERT_TRUE(api::IsLinkCell(host));
    api::RefreshLinkCells(*sheet.Report());
    const int first = host.Link->RefreshMark;
    ASSERT_GT(first, 0);
    Select(sheet, 0, 0);
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_PageDown}) {
        Key(sheet, key);
        EXPECT_EQ(sheet.Report()->GetSelectedCell(), sheet.Report()->GetCell(0, 0)) << key;
        if (key == Qt::Key_Up || key == Qt::Key_PageUp) {
            EXPECT_EQ(host.Link->RefreshMark, first);
        }
    }
    sheet.Viewport().grab();  // draws from the link's record
    // Elsewhere Down moves the selection as before.
    Select(sheet, 0, 1);
    Key(sheet, Qt::Key_Down);
    EXPECT_EQ(sheet.Report()->GetSelectedCell(), sheet.Report()->GetCell(1, 1));
}

}  // namespace
}  // namespace qs::workbook
