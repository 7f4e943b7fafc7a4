// Printing the sample task's sheets: PDF files written without a printer and their page counts, one page
// of each kind rendered and compared with a stored picture, one print job of several reports with running
// page numbers, and the dialogs of printing driven under the offscreen platform.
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
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <string>

namespace qs::workbook {
namespace {

// The pages of a PDF file: its page objects.
int PdfPageCount(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromLatin1(file.readAll());
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

class SamplePrinting : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
        for (const std::string& name : sample.Reports) {
            api::TReport& r = Report(name);
            r.OpenDataTable();
            r.LoadCurrentRecord(0);
            r.PrintOption.PrinterName.clear();
        }
    }
    api::TReport& Report(const std::string& name) { return *task->FindReport(name); }
    std::string File(const std::string& name) { return dir.Str() + name; }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
};

TEST_F(SamplePrinting, SheetsPrintToPdfFilesWithTheirPageCounts)
{
    EXPECT_EQ(PrintReportToPdf(Report("B1"), File("b1.pdf")), 1);
    EXPECT_EQ(PdfPageCount(File("b1.pdf")), 1);

    api::TReport& p1 = Report("P1");  // two products a unit
    p1.PrintOption.RowsPerPage = 1;
    EXPECT_EQ(PrintReportToPdf(p1, File("p1.pdf")), 2);
    EXPECT_EQ(PdfPageCount(File("p1.pdf")), 2);

    api::TReport& b1 = Report("B1");  // split by one row a page
    b1.PrintOption.MultiPage = 1;
    b1.PrintOption.FloatRowCount = 1;
    b1.PrintOption.FloatColCount = 5;
    EXPECT_EQ(PrintReportToPdf(b1, File("split.pdf")), 3);
    EXPECT_EQ(PdfPageCount(File("split.pdf")), 3);
}

// Page index of each kind drawn as the preview draws it, at 100 %, the top-left of the page.
QImage RenderPage(api::TReport& report, int pageIndex)
{
    TPrintInfo info;
    LayoutReport(report, info, {794, 1123});
    QImage image(360, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TPainterPageDevice device(painter, false, 96, 96);
    PrintPageAt(report, info, device, pageIndex);
    return image;
}

TEST_F(SamplePrinting, OnePageOfEachKindMatchesItsPicture)
{
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    for (const std::string& name : {std::string("B1"), std::string("P1")}) {
        api::TReport& r = Report(name);
        r.PrintOption.Margin = {5, 5, 5, 5};
        r.PrintOption.HCenter = r.PrintOption.VCenter = 0;
        r.PrintOption.AutoFit = r.PrintOption.FillScreen = 0;
    }
    test::CompareWithPicture(RenderPage(Report("B1"), 0), "PrintFixed.png");
    test::CompareWithPicture(RenderPage(Report("P1"), 0), "PrintList.png");
    api::TReport& b1 = Report("B1");
    b1.PrintOption.MultiPage = 1;
    b1.PrintOption.FixRowCount = 1;
    b1.PrintOption.FloatRowCount = 1;
    test::CompareWithPicture(RenderPage(b1, 1), "PrintSplit.png");
}

TEST_F(SamplePrinting, ReportsOfOneJobAreNumberedOnFromTheStartPage)
{
    task->DynamicPageNumber = true;
    api::TReport& p1 = Report("P1");
    p1.PrintOption.RowsPerPage = 1;  // 2 pages
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("batch.pdf")));
    TPrintManage manager;
    manager.PrintReportList({&Report("B1"), &p1, &Report("B2")}, 5, printer);
    EXPECT_EQ(manager.NextPageNumber, 9);
    EXPECT_EQ(PdfPageCount(File("batch.pdf")), 4);
    EXPECT_EQ(printer.docName().toStdString(), "收入利润表等报表");

    EXPECT_EQ(test::MessageOf([&] { manager.PrintReportList({}, 1, printer); }), kNoReportToPrint);
}

TEST_F(SamplePrinting, UnitsAndCopiesPrintedIntoOnePdfKeepEveryPage)
{
    task->GetXxbReport()->OpenDataTable();
    lib::TIntList units;
    task->FindXxbRecNos(units, task->CurrentBbq);
    ASSERT_GE(units.Count(), 2);
    while (units.Count() > 2) units.Delete(units.Count() - 1);
    const std::string userid = task->CurrentUserid;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("units.pdf")));
    api::TReport& b1 = Report("B1");  // one page a unit
    PrintReportsForUnits(*task, {&b1}, 1, units, printer);
    EXPECT_EQ(PdfPageCount(File("units.pdf")), 2);
    EXPECT_EQ(task->CurrentUserid, userid);

    printer.setOutputFileName(QString::fromStdString(File("copies.pdf")));
    printer.setCopyCount(3);
    PrintReportsForUnits(*task, {&b1}, 1, units, printer);
    EXPECT_EQ(PdfPageCount(File("copies.pdf")), 6);

    // The preview's print: copies of a range in one file.
    lib::GlobalPrinter().setOutputFormat(QPrinter::PdfFormat);
    ui->AnswerText(File("range.pdf"));
    PrintReportPages(b1, 1, 1, false, 2);
    EXPECT_EQ(PdfPageCount(File("range.pdf")), 2);
}

TEST_F(SamplePrinting, TheSetupDialogAcceptsOnlyValidSettings)
{
    api::TReport& b1 = Report("B1");
    TFMPrnSet dialog(b1, nullptr);
    dialog.ComboBox1->setCurrentIndex(0);
    dialog.RadioGroup3->button(1)->click();
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    for (const char* bad : {"10", "301", ""}) {
        dialog.EdRate->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(dialog.BitBtn1->isEnabled()) << bad;
    }
    dialog.EdRate->setText(QStringLiteral("120"));
    EXPECT_TRUE(dialog.BitBtn1->isEnabled());
    dialog.Edit7->setText(QStringLiteral("0"));
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    dialog.Edit7->setText(QStringLiteral("x"));
    EXPECT_FALSE(dialog.BitBtn1->isEnabled());
    dialog.Edit7->setText(QStringLiteral("12"));
    dialog.Edit3->setValue(15);
    dialog.BitBtn1->click();
    EXPECT_EQ(b1.PrintOption.PrintRate, 120);
    EXPECT_EQ(b1.PrintOption.FloatRowCount, 12);
    EXPECT_EQ(b1.PrintOption.Margin.Left, 15);
    EXPECT_EQ(b1.PrintOption.MultiPage, 1);
    EXPECT_EQ(b1.DefinitionChanged, 1);

    dialog.EdRate->setText(QStringLiteral("200"));
    dialog.ComboBox1->setCurrentIndex(1);  // 自适应纸张大小 keeps the stored scale
    dialog.BitBtn1->click();
    EXPECT_EQ(b1.PrintOption.PrintRate, 120);
    EXPECT_EQ(b1.PrintOption.AutoFit, 1);

    // The split page is not offered for a list, the list page is.
    TFMPrnSet list(Report("P1"), nullptr);
    EXPECT_LT(list.Pages->indexOf(list.SplitPage), 0);
    EXPECT_GE(list.Pages->indexOf(list.PlanarPage), 0);
    EXPECT_FALSE(list.RadioGroup2Box->isEnabled());  // no rows below the data row
}

TEST_F(SamplePrinting, ApplyingToOtherReportsStoresIntoEveryPickedOne)
{
    TFMPrnSet dialog(Report("B1"), nullptr);
    dialog.PickOthers = [this](std::vector<std::pair<std::string, api::TReport*>>& picked) {
        picked = {{"B2", &Report("B2")}, {"XXB", &Report("XXB")}};
        return true;
    };
    dialog.Edit1->setValue(33);
    dialog.BitBtn4->click();
    EXPECT_EQ(Report("B2").PrintOption.Margin.Top, 33);
    EXPECT_EQ(Report("XXB").PrintOption.Margin.Top, 33);
    EXPECT_NE(Report("B1").PrintOption.Margin.Top, 33);
}

TEST_F(SamplePrinting, ThePreviewPagesAndZooms)
{
    api::TReport& p1 = Report("P1");
    p1.PrintOption.RowsPerPage = 1;
    p1.PrintOption.PreViewRate = 90;  // not an item: the preview fits
    TfmPreview preview(p1);
    EXPECT_EQ(preview.ComboBox1->currentText(), QString::fromUtf8("自适应"));
    EXPECT_EQ(preview.PageNumber->text(), QString::fromUtf8("共2页"));
    EXPECT_FALSE(preview.BackWardbtn->isEnabled());
    EXPECT_TRUE(preview.ForWardbtn->isEnabled());
    preview.ForWardbtn->click();
    EXPECT_EQ(preview.CurrentPageLabel->text(), QString::fromUtf8("第2页"));
    EXPECT_FALSE(preview.LastPage->isEnabled());

    preview.SetZoomItem(3);
    EXPECT_EQ(p1.PrintOption.PreViewRate, 100);
    EXPECT_EQ(preview.Panel1->width(), 794);
    preview.ZoomInButton->click();
    EXPECT_EQ(p1.PrintOption.PreViewRate, 150);
    preview.ClickZoom(false);  // the next smaller
    EXPECT_EQ(p1.PrintOption.PreViewRate, 100);

    QImage page(preview.PaintBox1->size(), QImage::Format_RGB32);
    page.fill(Qt::magenta);
    preview.PaintBox1->render(&page);
    EXPECT_EQ(page.pixelColor(3, 3), QColor(Qt::white));  // the page is drawn
}

TEST_F(SamplePrinting, APageRangeEndingBeforeItStartsIsRefused)
{
    TfmPrintselect dialog(5);
    EXPECT_EQ(dialog.SpinEdit2->maximum(), 5);
    dialog.SpinEdit1->setValue(3);
    dialog.SpinEdit2->setValue(2);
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
    EXPECT_EQ(picker.Label5->text(), QString::fromUtf8("打印设置设置"));
    EXPECT_EQ(picker.Label6->text(), QString::fromUtf8("请选择你要应用打印设置的报表"));
    QTreeWidget& tree = picker.Tree().Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* group = picker.GroupNode("基本报表");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(picker.Tree().GetState(group), winkit::csChecked);
    picker.Tree().ToggleNode(picker.ReportNode("B1"));
    EXPECT_EQ(picker.Tree().GetState(group), winkit::csGrayed);
    picker.SetTitleMode(2);
    EXPECT_EQ(picker.ReportNode("B2")->text(0), QString::fromUtf8("税费表"));
    const auto picked = picker.Picked();
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0].second, &Report("XXB"));
    EXPECT_EQ(picked[1].first, "税费表");
    picker.SelectNone->click();
    EXPECT_TRUE(picker.Picked().empty());
}

TEST_F(SamplePrinting, ThePrintAllListAndTheSmallDialogs)
{
    TFormList list;
    list.Fill({&Report("B1"), &Report("P1")});
    ASSERT_EQ(list.CheckListBox1->count(), 2);
    EXPECT_EQ(list.CheckListBox1->item(0)->text(), QString::fromUtf8("B1(收入利润表)"));
    EXPECT_EQ(list.CheckedIndexes(), (std::vector<int>{0, 1}));
    list.BitBtn2->click();
    EXPECT_TRUE(list.CheckedIndexes().empty());
    list.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(list.CheckedIndexes(), (std::vector<int>{1}));

    Tfmsetfix fix({2, 3});
    EXPECT_EQ(fix.SpinEdit1->value(), 3);  // rows
    EXPECT_EQ(fix.SpinEdit2->value(), 2);  // columns
    fix.SpinEdit1->setValue(4);
    EXPECT_EQ(fix.Value().Y, 4);
    EXPECT_EQ(fix.Value().X, 2);
}

}  // namespace
}  // namespace qs::workbook
