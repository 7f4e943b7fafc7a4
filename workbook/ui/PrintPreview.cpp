// The print preview: our own pages drawn on a panel in a scroll box, with zoom, page buttons, the
// report chooser and printing of the current, all or chosen pages.
#include "workbook/ui/PrintDialogs.h"

#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/ReportPrinting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs::workbook {

namespace {

// These are the percentages of the first six zoom items, in the order their texts are added to
// ComboBox1. Item kAutoZoomItem (index 6) has no fixed value; ZoomOfItem works it out from the
// page size.
constexpr int kZoomValues[] = {25, 50, 75, 100, 150, 200};
constexpr int kAutoZoomItem = 6;

QToolButton* Button(QWidget* parent, QHBoxLayout* row, const char* text)
{
    auto* button = new QToolButton(parent);  // owned by parent
    button->setText(Q(text));
    row->addWidget(button);
    return button;
}

// An exception with an empty message is passed over with no message box.
void ShowFailure(const std::exception& e)
{
    if (*e.what()) qs::ui::ShowError(e.what());
}

}  // namespace

TPreviewPage::TPreviewPage(TfmPreview& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

// Fills the page white before the owner draws, so a page whose drawing throws still shows as a
// blank sheet.
void TPreviewPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    m_owner.PaintPage(painter);
}

// Any button press zooms: the left button zooms in, and right or middle zooms out.
void TPreviewPage::mousePressEvent(QMouseEvent* event)
{
    m_owner.ClickZoom(event->button() == Qt::LeftButton);
}

// The page widget sits inside Panel1, which sits on the canvas that Centre sizes, so the page can
// be centred with a margin. The report chooser is filled while m_filling is set, so its change
// handler opens nothing. OpenFor then loads the first report.
TfmPreview::TfmPreview(api::TReport& report, QWidget* parent) : QDialog(parent), m_report(&report)
{
    setWindowTitle(Q("打印预览"));
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);  // owned by the dialog
    auto* bar = new QHBoxLayout;           // owned by the layout
    layout->addLayout(bar);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({Q("25%"), Q("50%"), Q("75%"), Q("100%"), Q("150%"), Q("200%"), Q("自适应")});
    bar->addWidget(ComboBox1);
    ZoomInButton = Button(this, bar, "放大");
    ZoomOutButton = Button(this, bar, "缩小");
    PageNumber = new QLabel(Q("共1页"), this);
    bar->addWidget(PageNumber);
    FirstPage = Button(this, bar, "第一页");
    BackWardbtn = Button(this, bar, "上一页");
    ForWardbtn = Button(this, bar, "下一页");
    LastPage = Button(this, bar, "最后一页");
    CurrentPageLabel = new QLabel(Q("第1页"), this);
    bar->addWidget(CurrentPageLabel);
    ToolButton3 = Button(this, bar, "打印设置");
    ToolButton3->setToolTip(Q("打印选项"));
    ToolButton5 = Button(this, bar, "  打印");
    auto* menu = new QMenu(ToolButton5);  // owned by the button
    menu->addAction(Q("打印当前页"), this, [this] { PrintCurrent(); });
    menu->addAction(Q("打印选择页"), this, [this] { PrintSelection(); });
    menu->addAction(Q("打印所有页"), this, [this] { PrintAll(); });
    ToolButton5->setMenu(menu);
    ToolButton5->setPopupMode(QToolButton::MenuButtonPopup);
    RpfCombo = new QComboBox(this);
    bar->addWidget(RpfCombo);
    ToolButton7 = Button(this, bar, "  关闭");
    bar->addStretch();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    layout->addWidget(ScrollBox1, 1);
    auto* canvas = new QWidget;  // owned by the scroll area
    ScrollBox1->setWidget(canvas);
    Panel1 = new QWidget(canvas);
    PaintBox1 = new TPreviewPage(*this, Panel1);

    // m_filling stops the programmatic setCurrentIndex calls in OpenFor and SetZoomItem from
    // coming back into SetZoomItem through this handler.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling) SetZoomItem(index);
    });
    connect(ZoomInButton, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(ZoomOutButton, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(FirstPage, &QToolButton::clicked, this, [this] { GoToPage(0); });
    // GoToPage clamps the index, so stepping past either end only redraws the same page.
    connect(BackWardbtn, &QToolButton::clicked, this, [this] { GoToPage(CurrentPage - 1); });
    connect(ForWardbtn, &QToolButton::clicked, this, [this] { GoToPage(CurrentPage + 1); });
    connect(LastPage, &QToolButton::clicked, this, [this] { GoToPage(m_info.PageCount - 1); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ShowPrintSetup(*m_report, this, this); });
    connect(ToolButton5, &QToolButton::clicked, this, [this] { PrintCurrent(); });
    connect(ToolButton7, &QToolButton::clicked, this, &QDialog::reject);
    // Each item carries a raw report pointer. Choosing the report already shown does nothing.
    connect(RpfCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0) return;
        if (auto* chosen = static_cast<api::TReport*>(RpfCombo->itemData(index).value<void*>());
            chosen && chosen != m_report)
            OpenFor(*chosen);
    });

    m_filling = true;
    if (api::TTask* task = report.Task) {
        // Regular reports are listed first, then analysis reports. Each item is labelled with its
        // DetailName, or its Name when DetailName is empty, and analysis kinds are shown in bold.
        for (const auto* list : {&task->Reports, &task->AnalysisReports})
            for (const api::TReportItem& item : *list) {
                api::TReport* r = item.Object.get();
                if (!r) continue;
                RpfCombo->addItem(qs::ui::ToQString(r->DetailName.empty() ? r->Name : r->DetailName),
                                  QVariant::fromValue(static_cast<void*>(r)));
                if (r->IsAnalysisKind()) {
                    QFont bold = RpfCombo->font();
                    bold.setBold(true);
                    RpfCombo->setItemData(RpfCombo->count() - 1, bold, Qt::FontRole);
                }
            }
    }
    m_filling = false;
    OpenFor(report);
}

// Looks for the stored rate among the item texts; for example, 150 finds "150%" at index 4. A rate
// such as 87 has no item, so the auto item is selected. The page is laid out first, and only then
// is the fitted zoom computed and stored, because ZoomOfItem needs m_info.Page from that layout.
void TfmPreview::OpenFor(api::TReport& report)
{
    m_report = &report;
    m_filling = true;
    const int index =
        ComboBox1->findText(QString::number(report.PrintOption.PreViewRate) + QStringLiteral("%"));
    ComboBox1->setCurrentIndex(index >= 0 ? index : kAutoZoomItem);
    m_filling = false;
    RefreshPreview();
    if (index < 0) SetZoomItem(kAutoZoomItem);  // fitted to the page just laid out
}

void TfmPreview::RefreshPreview()
{
    m_filling = true;
    const int chooser = RpfCombo->findData(QVariant::fromValue(static_cast<void*>(m_report)));
    if (chooser >= 0) RpfCombo->setCurrentIndex(chooser);
    m_filling = false;
    // Rebuilds the layout from a fresh TPrintInfo each time. If BuildPrintInfo throws, the message
    // is shown and the sizing below uses whatever m_info holds.
    m_info = TPrintInfo{};
    m_info.BlankForm = PrintEmptyFormSwitch();
    try {
        BuildPrintInfo(*m_report, m_info, true);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    const int width = m_info.Page.Right - m_info.Page.Left, height = m_info.Page.Bottom - m_info.Page.Top;
    // The panel is the page size times PreviewScale; for example, a 2100-wide page at 0.5 gives
    // 1050.
    Panel1->resize(static_cast<int>(std::lround(width * m_info.PreviewScale)),
                   static_cast<int>(std::lround(height * m_info.PreviewScale)));
    PaintBox1->resize(Panel1->size());
    // With no pages, min gives -1 and max lifts it to 0, so the label reads page 1 even then.
    CurrentPage = std::max(0, std::min(CurrentPage, m_info.PageCount - 1));
    PageNumber->setText(Q("共") + QString::number(m_info.PageCount) + Q("页"));
    CurrentPageLabel->setText(Q("第") + QString::number(CurrentPage + 1) + Q("页"));
    Centre();
    PaintBox1->update();
    UpdateButtons();
}

// Keeps the canvas at least as large as the viewport, with 20 on each side around the panel, and
// centres the panel on it. For example, a 600-wide panel in an 800 viewport gives x = (800 - 600)
// / 2 = 100. A 1000-wide panel gives a 1040 canvas and x = 20.
void TfmPreview::Centre()
{
    const int rangeX = Panel1->width() + 40, rangeY = Panel1->height() + 40;
    const QSize box = ScrollBox1->viewport()->size();
    ScrollBox1->widget()->resize(std::max(rangeX, box.width()), std::max(rangeY, box.height()));
    Panel1->move(static_cast<int>(std::lround((std::max(rangeX, box.width()) - Panel1->width()) / 2.0)),
                 static_cast<int>(std::lround((std::max(rangeY, box.height()) - Panel1->height()) / 2.0)));
}

void TfmPreview::UpdateButtons()
{
    const bool pages = m_info.PageCount > 0;
    FirstPage->setEnabled(pages && CurrentPage > 0);
    BackWardbtn->setEnabled(pages && CurrentPage > 0);
    ForWardbtn->setEnabled(pages && CurrentPage < m_info.PageCount - 1);
    LastPage->setEnabled(pages && CurrentPage < m_info.PageCount - 1);
    // The buttons only step through the item order: zoom in is disabled on the last (auto) item
    // and zoom out on the first. The auto item is not necessarily the largest zoom.
    ZoomInButton->setEnabled(ComboBox1->currentIndex() < ComboBox1->count() - 1);
    ZoomOutButton->setEnabled(ComboBox1->currentIndex() > 0);
}

int TfmPreview::ZoomOfItem(int index) const
{
    if (index >= 0 && index < kAutoZoomItem) return kZoomValues[index];
    const int width = m_info.Page.Right - m_info.Page.Left, height = m_info.Page.Bottom - m_info.Page.Top;
    if (width <= 0 || height <= 0) return 100;
    const QSize box = ScrollBox1->size();
    // This is the percent at which the page fits the scroll box, less 20 across and 30 down. For
    // example, a box of 800×600 with a 1000×1400 page gives fitX 78 and fitY 41, so the result is
    // 41. The result is never below 1.
    const long fitX = std::lround((box.width() * 100.0 - 2000) / width);
    const long fitY = std::lround((box.height() * 100.0 - 3000) / height);
    return static_cast<int>(std::max(1L, std::min(fitX, fitY)));
}

// Out-of-range indexes are ignored, so zooming in on the last item or out on the first does
// nothing. The rate goes into the report's print options and marks its definition changed, so the
// zoom is kept with the report.
void TfmPreview::SetZoomItem(int index)
{
    if (index < 0 || index >= ComboBox1->count()) return;
    m_filling = true;
    ComboBox1->setCurrentIndex(index);
    m_filling = false;
    m_report->PrintOption.PreViewRate = ZoomOfItem(index);
    m_report->DefinitionChanged = 1;
    RefreshPreview();
}

void TfmPreview::ZoomIn() { SetZoomItem(ComboBox1->currentIndex() + 1); }
void TfmPreview::ZoomOut() { SetZoomItem(ComboBox1->currentIndex() - 1); }

// The left button chooses the item with the smallest zoom above the current rate, and other
// buttons the item with the largest zoom below it. The current item is skipped and the auto item
// takes part; for example, at 75 with auto at 90, a left click picks auto.
void TfmPreview::ClickZoom(bool leftButton)
{
    const int current = ComboBox1->currentIndex();
    const int value = m_report->PrintOption.PreViewRate;
    const int count = ComboBox1->count();
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (i == current) continue;
        const int v = ZoomOfItem(i);
        if (leftButton ? v > value && (best < 0 || v < ZoomOfItem(best))
                       : v < value && (best < 0 || v > ZoomOfItem(best)))
            best = i;
    }
    // When nothing qualifies, the zoom falls back to 25%. The exception is a zoom-out at item 0,
    // which wraps to whichever of the last two items is larger; for example, with auto at 41 it
    // wraps to 200%.
    if (best < 0) {
        best = 0;
        if (!leftButton && current == 0)
            best = ZoomOfItem(count - 1) >= ZoomOfItem(count - 2) ? count - 1 : count - 2;
    }
    SetZoomItem(best);
}

void TfmPreview::GoToPage(int page)
{
    // Clamps to the last layout's pages, then rebuilds the whole layout rather than only
    // repainting.
    CurrentPage = std::max(0, std::min(page, m_info.PageCount - 1));
    RefreshPreview();
}

void TfmPreview::PaintPage(QPainter& painter)
{
    try {
        // Draws at 96×96 onto the widget's painter. An exception only stops that one paint.
        TPainterPageDevice device(painter, false, 96, 96);
        PrintPageAt(*m_report, m_info, device, CurrentPage);
    } catch (const std::exception&) {  // a page that cannot be drawn stays white
    }
}

void TfmPreview::PrintCurrent()
{
    try {
        // PrintReportPages takes page numbers starting at 1, while CurrentPage starts at 0.
        PrintReportPages(*m_report, CurrentPage + 1, CurrentPage + 1, true, 1);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfmPreview::PrintAll()
{
    try {
        PrintReportPages(*m_report, 1, m_info.PageCount, true, 1);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TfmPreview::PrintSelection()
{
    // The dialog's accept rejects reversed ranges, so printing starts only with first ≤ last
    // within 1..PageCount.
    TfmPrintselect dialog(m_info.PageCount, this);
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        PrintReportPages(*m_report, dialog.SpinEdit1->value(), dialog.SpinEdit2->value(), true, 1);
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void ShowPrintPreview(api::TReport& report, QWidget* parent)
{
    // The switch is set before the preview is built, so every layout and paint made during exec
    // sees it. Without a task it is false.
    api::TSwitchGuard balance(api::CalcSwitches().BalancedValuesFlag,
                              report.Task && enc::SameText(report.Task->CurrentDataset, kBalanceDataset));
    TfmPreview preview(report, parent);
    preview.exec();
}

TfmPrintselect::TfmPrintselect(int pageCount, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q("选择打印"));
    auto* row = new QHBoxLayout(this);  // owned by the dialog
    SpinEdit1 = new QSpinBox(this);
    SpinEdit2 = new QSpinBox(this);
    // With no pages, both spin boxes still range over 1..1. They start on the full range.
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2}) spin->setRange(1, std::max(1, pageCount));
    SpinEdit1->setValue(1);
    SpinEdit2->setValue(std::max(1, pageCount));
    row->addWidget(new QLabel(Q("从第"), this));
    row->addWidget(SpinEdit1);
    row->addWidget(new QLabel(Q("页到第"), this));
    row->addWidget(SpinEdit2);
    row->addWidget(new QLabel(Q("页"), this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    row->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmPrintselect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfmPrintselect::accept()
{
    // A reversed range, such as 5 to 3, shows a hint and keeps the dialog open.
    if (SpinEdit2->value() < SpinEdit1->value()) {
        qs::ui::ShowMessage(kCaptionHint, kInvalidPrintRange, qs::ui::Icon::Information);
        return;
    }
    QDialog::accept();
}

}  // namespace qs::workbook
