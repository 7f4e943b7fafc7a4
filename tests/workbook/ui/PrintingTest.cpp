// Printing the sample task's sheets: PDF files written without a printer and their page counts, one page
// of each kind rendered and compared with a stored picture, one print job of several reports with running
// page numbers, every page of several units and reports rendered by pdftoppm and found on its paper, and
// the dialogs of printing driven under the offscreen platform.
#include "workbook/ui/PrintDialogs.h"
#include "workbook/ui/ReportPrinting.h"

#include "lib/IntList.h"
#include "lib/ui/QtPrinters.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "winkit/ui/CheckTreeView.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace qs::workbook {
namespace {

// The pages of a PDF file: its page objects.
int PdfPageCount(const std::string& fileName)
{
    // Latin-1 maps every byte to one character, so the raw file can be searched as text. Only page
    // objects written uncompressed in the file are seen this way.
    QFile file(QString::fromStdString(fileName));
    // -1 stands for a file that could not be opened, so any EXPECT_EQ against a real page count
    // fails rather than passing on zero.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromLatin1(file.readAll());
    // The [^s] keeps the page-tree node out of the count: "/Type /Pages" has an 's' after "Page"
    // and does not match, while "/Type /Page>>" or "/Type /Page\n" does.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Each test gets a new sample task in its own temporary folder, with the scripted UI installed so
// prompts and messages go to the script instead of a user.
class SamplePrinting : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        // Kept as a pointer so tests can queue answers (AnswerText) and read the messages the code
        // under test showed.
        ui = &test::InstallScriptedUi();
        // `sample` receives the description of the task just built; its Reports list drives the
        // loop below.
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
        for (const std::string& name : sample.Reports) {
            api::TReport& r = Report(name);
            // Each report's data table is opened and put on its first record, so layout and
            // printing have values to draw.
            r.OpenDataTable();
            r.LoadCurrentRecord(0);
            // The stored printer name is cleared, so every print in these tests starts without a
            // named printer.
            r.PrintOption.PrinterName.clear();
        }
    }
    // Returns a reference so tests can change PrintOption in place; the name must be one of the
    // sample's reports.
    api::TReport& Report(const std::string& name) { return *task->FindReport(name); }
    // The unit records of the current period, the first count of them.
    void FirstUnits(lib::TIntList& units, int count)
    {
        // The information table is opened before FindXxbRecNos reads its records for the current
        // period.
        task->GetXxbReport()->OpenDataTable();
        // Trimming from the end keeps the first `count` record numbers; with fewer records all are
        // kept, and callers catch that with ASSERT_EQ on the count.
        task->FindXxbRecNos(units, task->CurrentBbq);
        while (units.Count() > count) units.Delete(units.Count() - 1);
    }
    // The name is appended to the temp folder's path as it stands, the same way the sample folder
    // is named in SetUp.
    std::string File(const std::string& name) { return dir.Str() + name; }

    // Members are destroyed in reverse order, so task goes first and app last, after everything
    // that may use it.
    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    // Declared last, so the task is destroyed before the sample description, the temp folder and
    // the app.
    std::unique_ptr<api::TTask> task;
};

TEST_F(SamplePrinting, SheetsPrintToPdfFilesWithTheirPageCounts)
{
    // The count PrintReportToPdf returns and the count read back from the file must agree.
    EXPECT_EQ(PrintReportToPdf(Report("B1"), File("b1.pdf")), 1);
    EXPECT_EQ(PdfPageCount(File("b1.pdf")), 1);

    // With one row a page, P1's two product rows give two pages.
    api::TReport& p1 = Report("P1");  // two products a unit
    p1.PrintOption.RowsPerPage = 1;
    EXPECT_EQ(PrintReportToPdf(p1, File("p1.pdf")), 2);
    EXPECT_EQ(PdfPageCount(File("p1.pdf")), 2);

    api::TReport& b1 = Report("B1");  // split by one row a page
    // MultiPage turns on splitting; with one float row and five float columns a page, B1 is
    // expected to come out on three pages.
    b1.PrintOption.MultiPage = 1;
    b1.PrintOption.FloatRowCount = 1;
    b1.PrintOption.FloatColCount = 5;
    EXPECT_EQ(PrintReportToPdf(b1, File("split.pdf")), 3);
    EXPECT_EQ(PdfPageCount(File("split.pdf")), 3);
}

// Page index of each kind drawn as the preview draws it, at 100 %, the top-left of the page.
QImage RenderPage(api::TReport& report, int pageIndex)
{
    // 794×1123 is A4 in pixels at 96 dpi: 210 mm × 96 / 25.4 ≈ 794 and 297 mm × 96 / 25.4 ≈ 1123.
    TPrintInfo info;
    LayoutReport(report, info, {794, 1123});
    // Only a 360×160 corner is kept; anything drawn beyond it is clipped, so the stored pictures
    // cover the page's top-left.
    QImage image(360, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // 96 dpi on both axes matches the pixel size the layout was given.
    TPainterPageDevice device(painter, false, 96, 96);
    PrintPageAt(report, info, device, pageIndex);
    return image;
}

TEST_F(SamplePrinting, OnePageOfEachKindMatchesItsPicture)
{
    // The font is fixed so text metrics and glyphs match those in the stored pictures.
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    for (const std::string& name : {std::string("B1"), std::string("P1")}) {
        api::TReport& r = Report(name);
        // Small fixed margins, with centring and fitting off, put the sheet at a fixed place in
        // the drawn corner.
        r.PrintOption.Margin = {5, 5, 5, 5};
        r.PrintOption.HCenter = r.PrintOption.VCenter = 0;
        r.PrintOption.AutoFit = r.PrintOption.FillScreen = 0;
    }
    test::CompareWithPicture(RenderPage(Report("B1"), 0), "PrintFixed.png");
    test::CompareWithPicture(RenderPage(Report("P1"), 0), "PrintList.png");
    api::TReport& b1 = Report("B1");
    // Splitting with one fixed row and one float row a page; page index 1 is the second page of
    // the split.
    b1.PrintOption.MultiPage = 1;
    b1.PrintOption.FixRowCount = 1;
    b1.PrintOption.FloatRowCount = 1;
    test::CompareWithPicture(RenderPage(b1, 1), "PrintSplit.png");
}

TEST_F(SamplePrinting, ReportsOfOneJobAreNumberedOnFromTheStartPage)
{
    // With dynamic numbering the reports of one job are numbered on from one another instead of
    // each from 1.
    task->DynamicPageNumber = true;
    api::TReport& p1 = Report("P1");
    p1.PrintOption.RowsPerPage = 1;  // 2 pages
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("batch.pdf")));
    TPrintManage manager;
    // Starting at 5, the four pages (B1 one, P1 two, B2 one) take numbers 5 to 8, so the next free
    // number is 9.
    manager.PrintReportList({&Report("B1"), &p1, &Report("B2")}, 5, printer);
    EXPECT_EQ(manager.NextPageNumber, 9);
    EXPECT_EQ(PdfPageCount(File("batch.pdf")), 4);
    // The print job's document name is set by PrintReportList.
    EXPECT_EQ(printer.docName().toStdString(), "收入利润表等报表");

    // An empty list is refused with an exception whose message is kNoReportToPrint.
    EXPECT_EQ(test::MessageOf([&] { manager.PrintReportList({}, 1, printer); }), kNoReportToPrint);
}

TEST_F(SamplePrinting, UnitsAndCopiesPrintedIntoOnePdfKeepEveryPage)
{
    lib::TIntList units;
    FirstUnits(units, 2);
    ASSERT_EQ(units.Count(), 2);
    const std::string userid = task->CurrentUserid;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("units.pdf")));
    api::TReport& b1 = Report("B1");  // one page a unit
    // B1 prints one page a unit, so two units give two pages in the file.
    PrintReportsForUnits(*task, {&b1}, 1, units, printer);
    EXPECT_EQ(PdfPageCount(File("units.pdf")), 2);
    // Printing unit by unit moves the task to each unit, and the current unit must be put back
    // afterwards.
    EXPECT_EQ(task->CurrentUserid, userid);

    printer.setOutputFileName(QString::fromStdString(File("copies.pdf")));
    // Three copies of two pages give six pages in the file, so each copy is written out as pages
    // of its own.
    printer.setCopyCount(3);
    PrintReportsForUnits(*task, {&b1}, 1, units, printer);
    EXPECT_EQ(PdfPageCount(File("copies.pdf")), 6);

    // The preview's print: copies of a range in one file.
    lib::GlobalPrinter().setOutputFormat(QPrinter::PdfFormat);
    // The scripted UI answers the prompt for an output file name with range.pdf.
    ui->AnswerText(File("range.pdf"));
    // The one-page range is printed twice, giving two pages in the file.
    PrintReportPages(b1, 1, 1, false, 2);
    EXPECT_EQ(PdfPageCount(File("range.pdf")), 2);
}

// The pages of a PDF file as the independent renderer draws them, in gray at dpi, in page order.
std::vector<QImage> RenderedPages(const std::string& fileName, const std::string& folder, int dpi)
{
    // pdftoppm writes its pages with the prefix folder + "/page", so the folder must exist first.
    std::filesystem::create_directories(folder);
    std::string output;
    // A nonzero exit status fails the test and shows the program's output.
    EXPECT_EQ(
        test::RunProgram(
            {"/usr/bin/pdftoppm", "-gray", "-r", std::to_string(dpi), fileName, folder + "/page"}, output),
        0)
        << output;
    // Every file in the folder is read as a page, so each call is given a folder of its own.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());  // "page-01" ... "page-12": zero-padded to one width
    std::vector<QImage> pages;
    // A file that cannot be read as an image gives a null QImage, which InkBox then finds empty.
    for (const std::string& name : names) pages.emplace_back(QString::fromStdString(name));
    return pages;
}

// The box of a page's ink (pixels darker than light gray); empty on a blank page.
QRect InkBox(const QImage& page)
{
    // Uniting an empty QRect with a 1×1 rect gives that rect, so the first dark pixel starts the
    // box. Gray values run 0 to 255 and 160 is the cut.
    QRect box;
    // Every pixel is visited; at 24 dpi an A4 page is only about 198×281 pixels (210 × 24 / 25.4
    // and 297 × 24 / 25.4).
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(SamplePrinting, EveryPageOfSeveralUnitsAndReportsIsDrawnOnItsPage)
{
    lib::TIntList units;
    FirstUnits(units, 3);
    ASSERT_EQ(units.Count(), 3);
    const std::vector<api::TReport*> reports = {&Report("B1"), &Report("B2")};  // one page each
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("all.pdf")));
    // Two copies of two reports for each of three units: 2 × 3 × 2 = 12 pages expected.
    printer.setCopyCount(2);
    PrintReportsForUnits(*task, reports, 1, units, printer);

    // At 24 dpi one pixel is 25.4 / 24 ≈ 1.06 mm.
    constexpr int kDpi = 24;
    const std::vector<QImage> pages = RenderedPages(File("all.pdf"), File("pages"), kDpi);
    ASSERT_EQ(pages.size(), 12u);  // two copies of three units' two reports
    // Each report printed alone, as it is right: where its sheet lies on the paper.
    std::vector<QRect> alone;
    // Each report is printed and rendered alone to get the reference box its sheet should occupy
    // on the paper.
    for (api::TReport* report : reports) {
        const std::string name = report->Name;
        ASSERT_EQ(PrintReportToPdf(*report, File(name + ".pdf")), 1);
        const std::vector<QImage> page = RenderedPages(File(name + ".pdf"), File(name), kDpi);
        ASSERT_EQ(page.size(), 1u);
        alone.push_back(InkBox(page[0]));
        ASSERT_FALSE(alone.back().isEmpty());
    }
    // `i % 2` picks the report, so the pages are expected to alternate B1, B2 for each unit and
    // copy.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const lib::TRect& margin = reports[i % 2]->PrintOption.Margin;  // millimetres
        // Truncating conversion: a 5 mm margin gives 5 × 24 / 25.4 ≈ 4.72, so 4 pixels.
        const auto pixels = [&](int mm) { return static_cast<int>(mm * kDpi / 25.4); };
        const QRect ink = InkBox(pages[i]);
        EXPECT_FALSE(ink.isEmpty()) << "page " << i + 1 << " is blank";
        if (ink.isEmpty()) continue;
        // Within the margins (a pixel's rounding aside), where the report alone lies (the units' figures
        // differ in width).
        EXPECT_GE(ink.left(), pixels(margin.Left) - 1) << "page " << i + 1;
        // The minus one allows for the pixel lost to truncation.
        EXPECT_GE(ink.top(), pixels(margin.Top) - 1) << "page " << i + 1;
        EXPECT_LE(ink.right(), pages[i].width() - pixels(margin.Right)) << "page " << i + 1;
        EXPECT_LE(ink.bottom(), pages[i].height() - pixels(margin.Bottom)) << "page " << i + 1;
        const QRect& right = alone[i % 2];
        // Each edge may differ from the reference by at most 4 pixels, about 4.2 mm at 24 dpi.
        for (const auto& [is, was] :
             {std::pair{ink.left(), right.left()}, std::pair{ink.top(), right.top()},
              std::pair{ink.right(), right.right()}, std::pair{ink.bottom(), right.bottom()}})
            EXPECT_LE(std::abs(is - was), 4) << "page " << i + 1;
    }
}

TEST_F(SamplePrinting, TheSetupDialogAcceptsOnlyValidSettings)
{
    api::TReport& b1 = Report("B1");
    // No parent: the dialog is only built and driven here, never shown.
    TFMPrnSet dialog(b1, nullptr);
    dialog.ComboBox1->setCurrentIndex(0);
    dialog.RadioGroup3->button(1)->click();
    // The OK button is enabled only while every field holds a valid value.
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    // 10 and 301 are refused and 120 is accepted, so the scale must lie between those values; an
    // empty field is refused as well.
    for (const char* bad : {"10", "301", ""}) {
        dialog.EdRate->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(dialog.BitBtn1->isEnabled()) << bad;
    }
    dialog.EdRate->setText(QStringLiteral("120"));
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    // Edit7 (stored as FloatRowCount) refuses zero and text that is not a number.
    dialog.Edit7->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    dialog.Edit7->setText(QStringLiteral("x"));
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    dialog.Edit7->setText(QStringLiteral("12"));
    dialog.Edit3->setValue(15);
    // OK stores the fields into PrintOption and marks the report's definition as changed.
    dialog.BitBtn1->click();
    EXPECT_EQ(b1.PrintOption.PrintRate, 120);
    EXPECT_EQ(b1.PrintOption.FloatRowCount, 12);
    EXPECT_EQ(b1.PrintOption.Margin.Left, 15);
    EXPECT_EQ(b1.PrintOption.MultiPage, 1);
    EXPECT_EQ(b1.DefinitionChanged, 1);

    dialog.EdRate->setText(QStringLiteral("200"));
    // In this mode the typed scale of 200 is not stored; PrintRate stays 120 and AutoFit is set.
    dialog.ComboBox1->setCurrentIndex(1);  // 自适应纸张大小 keeps the stored scale
    dialog.BitBtn1->click();
    EXPECT_EQ(b1.PrintOption.PrintRate, 120);
    EXPECT_EQ(b1.PrintOption.AutoFit, 1);

    // The split page is not offered for a list, the list page is.
    TFMPrnSet list(Report("P1"), nullptr);
    // indexOf gives -1 for a page that is not in the tab widget.
    EXPECT_LT(list.Pages->indexOf(list.SplitPage), 0);
    EXPECT_GE(list.Pages->indexOf(list.PlanarPage), 0);
    EXPECT_FALSE(list.RadioGroup2Box->isEnabled());  // no rows below the data row
}

TEST_F(SamplePrinting, ApplyingToOtherReportsStoresIntoEveryPickedOne)
{
    TFMPrnSet dialog(Report("B1"), nullptr);
    // Replacing the picker callback avoids showing the report picker; returning true means the
    // choice was confirmed.
    dialog.PickOthers = [this](std::vector<std::pair<std::string, api::TReport*>>& picked) {
        picked = {{"B2", &Report("B2")}, {"XXB", &Report("XXB")}};
        return true;
    };
    dialog.Edit1->setValue(33);
    // BitBtn4 applies the dialog's settings to each picked report; the dialog's own report B1 is
    // left as it was.
    dialog.BitBtn4->click();
    EXPECT_EQ(Report("B2").PrintOption.Margin.Top, 33);
    EXPECT_EQ(Report("XXB").PrintOption.Margin.Top, 33);
    EXPECT_NE(Report("B1").PrintOption.Margin.Top, 33);
}

TEST_F(SamplePrinting, ThePreviewPagesAndZooms)
{
    api::TReport& p1 = Report("P1");
    p1.PrintOption.RowsPerPage = 1;
    // 90 is not one of the zoom items, so the combo box shows the fitting item.
    p1.PrintOption.PreViewRate = 90;  // not an item: the preview fits
    TfmPreview preview(p1);
    EXPECT_EQ(preview.ComboBox1->currentText(), QString::fromUtf8("自适应"));
    EXPECT_EQ(preview.PageNumber->text(), QString::fromUtf8("共2页"));
    // On the first of two pages only the forward buttons are enabled; after stepping to page 2 the
    // last-page button is disabled.
    EXPECT_FALSE(preview.BackWardbtn->isEnabled());
    EXPECT_TRUE(preview.ForWardbtn->isEnabled());
    preview.ForWardbtn->click();
    EXPECT_EQ(preview.CurrentPageLabel->text(), QString::fromUtf8("第2页"));
    EXPECT_FALSE(preview.LastPage->isEnabled());

    // Zoom item 3 is 100 %, where the page panel is as wide as A4 at 96 dpi, 794 pixels.
    preview.SetZoomItem(3);
    EXPECT_EQ(p1.PrintOption.PreViewRate, 100);
    EXPECT_EQ(preview.Panel1->width(), 794);
    // Zooming in goes to the next item, 150 %, and ClickZoom(false) goes back to 100 %.
    preview.ZoomInButton->click();
    EXPECT_EQ(p1.PrintOption.PreViewRate, 150);
    preview.ClickZoom(false);  // the next smaller
    EXPECT_EQ(p1.PrintOption.PreViewRate, 100);

    QImage page(preview.PaintBox1->size(), QImage::Format_RGB32);
    // Magenta is not drawn by the preview, so white at (3, 3) can only come from the painted page.
    page.fill(Qt::magenta);
    preview.PaintBox1->render(&page);
    EXPECT_EQ(page.pixelColor(3, 3), QColor(Qt::white));  // the page is drawn
}

TEST_F(SamplePrinting, APageRangeEndingBeforeItStartsIsRefused)
{
    TfmPrintselect dialog(5);
    // The end page cannot exceed the page count the dialog was given.
    EXPECT_EQ(dialog.SpinEdit2->maximum(), 5);
    dialog.SpinEdit1->setValue(3);
    dialog.SpinEdit2->setValue(2);
    // An end before the start keeps the dialog open and shows kInvalidPrintRange through the
    // scripted UI.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_FALSE(ui->Messages().empty());
    EXPECT_EQ(ui->Messages().back(), kInvalidPrintRange);
    dialog.SpinEdit2->setValue(4);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SamplePrinting, TheReportPickerGroupsAndGraysItsNodes)
{
    TfrmMultiSelectRpf picker(*task, false, "打印设置");
    // Label5 shows the title passed in followed by a fixed suffix.
    EXPECT_EQ(picker.Label5->text(), QString::fromUtf8("打印设置设置"));
    EXPECT_EQ(picker.Label6->text(), QString::fromUtf8("请选择你要应用打印设置的报表"));
    QTreeWidget& tree = picker.Tree().Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* group = picker.GroupNode("基本报表");
    ASSERT_NE(group, nullptr);
    // A group whose children are all checked is checked; unchecking one child makes it grayed.
    EXPECT_EQ(picker.Tree().GetState(group), winkit::csChecked);
    picker.Tree().ToggleNode(picker.ReportNode("B1"));
    EXPECT_EQ(picker.Tree().GetState(group), winkit::csGrayed);
    // In title mode 2 the nodes show the reports' titles instead of their names.
    picker.SetTitleMode(2);
    EXPECT_EQ(picker.ReportNode("B2")->text(0), QString::fromUtf8("税费表"));
    // Picked lists the checked reports in tree order, B1 left out, each as the node's text and its
    // report.
    const auto picked = picker.Picked();
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0].second, &Report("XXB"));
    EXPECT_EQ(picked[1].first, "税费表");
    // SelectNone unchecks every node, so nothing is picked.
    picker.SelectNone->click();
    EXPECT_TRUE(picker.Picked().empty());
}

TEST_F(SamplePrinting, ThePrintAllListAndTheSmallDialogs)
{
    TFormList list;
    // Fill checks every report it adds and shows each as name(title).
    list.Fill({&Report("B1"), &Report("P1")});
    ASSERT_EQ(list.CheckListBox1->count(), 2);
    EXPECT_EQ(list.CheckListBox1->item(0)->text(), QString::fromUtf8("B1(收入利润表)"));
    EXPECT_EQ(list.CheckedIndexes(), (std::vector<int>{0, 1}));
    // BitBtn2 unchecks all items.
    list.BitBtn2->click();
    EXPECT_TRUE(list.CheckedIndexes().empty());
    list.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(list.CheckedIndexes(), (std::vector<int>{1}));

    // X is 2 columns and Y is 3 rows; SpinEdit1 edits the rows.
    Tfmsetfix fix({2, 3});
    EXPECT_EQ(fix.SpinEdit1->value(), 3);  // rows
    EXPECT_EQ(fix.SpinEdit2->value(), 2);  // columns
    fix.SpinEdit1->setValue(4);
    // Value reads the spin boxes back, so the changed row count is returned with the column count
    // unchanged.
    EXPECT_EQ(fix.Value().Y, 4);
    EXPECT_EQ(fix.Value().X, 2);
}

}  // namespace
}  // namespace qs::workbook
