// The print setup dialog and the frozen rows and columns dialog.
#include "workbook/ui/PrintDialogs.h"

#include "lib/ui/QtPrinters.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "workbook/ui/ReportPrinting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qs::workbook {

namespace {

// The integer a trimmed text reads as; none for an empty text or one that is not an integer.
std::optional<int> IntOf(const QLineEdit* edit)
{
    // toInt fails on an empty text, so an empty edit gives no value; trimming lets " 12 " read as
    // 12.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Both ends are included, and an empty or non-integer edit fails: "0" passes with low 0 but fails
// with low 1.
bool InRange(const QLineEdit* edit, int low, int high)
{
    const auto value = IntOf(edit);
    return value && *value >= low && *value <= high;
}

// Each button's group id is its item index, so checkedId() gives the item position directly, and
// the first button starts checked so the group never has none. The items list must not be empty,
// because button(0) is used without a check.
QButtonGroup* RadioGroup(QWidget* owner, QGroupBox* box, const std::vector<const char*>& items)
{
    auto* group = new QButtonGroup(owner);  // owned by the dialog
    auto* layout = new QVBoxLayout(box);    // owned by the box
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(Q(items[i]), box);  // owned by the box
        layout->addWidget(button);
        group->addButton(button, static_cast<int>(i));
    }
    group->button(0)->setChecked(true);
    return group;
}

// The spin value goes straight into a margin field of the print option in StoreInto.
QSpinBox* MarginEdit(QWidget* parent)
{
    auto* edit = new QSpinBox(parent);  // owned by parent
    edit->setRange(0, 9999);
    edit->setSuffix(Q("(毫米)"));
    return edit;
}

// Stops at the first main cell with a valid link; Load then drops the split-page tab for such a
// report.
bool HasLinkedCells(api::TReport& report)
{
    for (int r = 0; r < report.RowCount; ++r)
        for (int c = 0; c < report.ColCount; ++c)
            if (api::TMainCell* cell = report.AreaMainCellAt(r, c); cell && cell->Link && cell->Link->IsValid())
                return true;
    return false;
}

}  // namespace

// Load runs before any signal is connected, so filling the fields fires no handler; after that the
// handlers keep the Apply button and the enabled states in step. The margin spin boxes and check
// boxes are children of the margins box, and the other widgets are children of the dialog.
TFMPrnSet::TFMPrnSet(api::TReport& report, TfmPreview* preview, QWidget* parent)
    : QDialog(parent), m_report(report), m_preview(preview)
{
    setWindowTitle(Q("打印设置"));
    auto* layout = new QVBoxLayout(this);  // owned by the dialog

    auto* modeRow = new QHBoxLayout;  // owned by the layout
    layout->addLayout(modeRow);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({Q("按比例打印"), Q("自适应纸张大小"), Q("撑满版心")});
    modeRow->addWidget(ComboBox1);
    EdRate = new QLineEdit(Q("100"), this);
    // The validator accepts only digits or an empty text, so the rate can never be negative;
    // UpdateApply checks its range.
    EdRate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdRate));
    modeRow->addWidget(EdRate);
    modeRow->addWidget(new QLabel(Q("％"), this));
    BitBtn3 = new QPushButton(Q("打印机设置"), this);
    modeRow->addWidget(BitBtn3);

    auto* margins = new QGroupBox(Q("边距设置"), this);
    layout->addWidget(margins);
    auto* marginForm = new QFormLayout(margins);
    Edit1 = MarginEdit(margins);
    Edit2 = MarginEdit(margins);
    Edit3 = MarginEdit(margins);
    Edit4 = MarginEdit(margins);
    marginForm->addRow(Q("上边距"), Edit1);
    marginForm->addRow(Q("下边距"), Edit2);
    marginForm->addRow(Q("左边距"), Edit3);
    marginForm->addRow(Q("右边距"), Edit4);
    CheckBox1 = new QCheckBox(Q("水平居中"), margins);
    CheckBox2 = new QCheckBox(Q("垂直居中"), margins);
    marginForm->addRow(CheckBox1, CheckBox2);
    // This is the default page-number template. Load replaces it only when the stored Reserved
    // text is not empty, and StoreInto writes it back to Reserved.
    Edit6 = new QLineEdit(Q("第%PageNo%/%PageNum%页"), this);
    layout->addWidget(Edit6);

    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    PlanarPage = new QWidget(Pages);
    auto* planarLayout = new QFormLayout(PlanarPage);
    Edit5 = new QLineEdit(PlanarPage);
    Edit5->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit5));
    planarLayout->addRow(Q("每页行数："), Edit5);
    auto* heads = new QGroupBox(Q("表头表尾"), PlanarPage);
    // Button id 1 stores AlwaysHead as 1, and id 0 stores it as 0.
    RadioGroup1 = RadioGroup(this, heads, {"首页表头，末页表尾", "每页带表头表尾"});
    planarLayout->addRow(heads);
    RadioGroup2Box = new QGroupBox(Q("合计和小计"), PlanarPage);
    // The ids 0 to 2 are stored as SumOnPerPage.
    RadioGroup2 = RadioGroup(this, RadioGroup2Box,
                             {"末页带总计，其他页纯数据", "末页带总计，其他页带小计", "每页带合计"});
    planarLayout->addRow(RadioGroup2Box);
    SplitPage = new QWidget(Pages);
    auto* splitLayout = new QFormLayout(SplitPage);
    auto* split = new QGroupBox(SplitPage);
    // Id 1 means multi-page and enables the four split edits through SplitModeChanged.
    RadioGroup3 = RadioGroup(this, split, {"单页打印", "分页打印"});
    splitLayout->addRow(split);
    Edit7 = new QLineEdit(SplitPage);
    Edit8 = new QLineEdit(SplitPage);
    SpinEdit1 = new QLineEdit(SplitPage);
    SpinEdit2 = new QLineEdit(SplitPage);
    splitLayout->addRow(Q("每页行数："), Edit7);
    splitLayout->addRow(Q("每页列数："), Edit8);
    splitLayout->addRow(Q("固定行数："), SpinEdit1);
    splitLayout->addRow(Q("固定列数："), SpinEdit2);
    Pages->addTab(PlanarPage, Q("变长表打印属性"));
    Pages->addTab(SplitPage, Q("分页设置"));

    auto* buttons = new QHBoxLayout;  // owned by the layout
    layout->addLayout(buttons);
    BitBtn1 = new QPushButton(Q("应用"), this);
    BitBtn4 = new QPushButton(Q("应用于其他报表"), this);
    BitBtn2 = new QPushButton(Q("关闭"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn2);

    Load();

    // ModeChanged writes AutoFit and FillScreen into the live report option at once, before any
    // Apply.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        ModeChanged();
        UpdateApply();
    });
    connect(RadioGroup3, &QButtonGroup::idClicked, this, [this] { SplitModeChanged(); });
    for (QLineEdit* edit : {EdRate, Edit5, Edit7, Edit8, SpinEdit1, SpinEdit2})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateApply(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Apply(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ApplyToOthers(); });
    // Closing stores nothing more, but a mode change has already been written into the report's
    // option by ModeChanged.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        // The page setup dialog works on the global printer; StoreInto later reads the orientation
        // and paper from that printer, so the choice reaches the report only on Apply.
        QPageSetupDialog dialog(&lib::GlobalPrinter(), this);
        dialog.exec();
    });
    // PickOthers returns false when the report has no task, so ApplyToOthers then does nothing.
    PickOthers = [this](std::vector<std::pair<std::string, api::TReport*>>& picked) {
        return m_report.Task && PickReports(*m_report.Task, picked, false, "打印设置", this);
    };
}

void TFMPrnSet::Load()
{
    const bool planar = m_report.IsPlanar();
    // A planar report keeps only the planar tab. A report that is not planar keeps the split tab
    // unless it has linked cells, and if it has them no tab remains and the tab widget is hidden.
    if (!planar) Pages->removeTab(Pages->indexOf(PlanarPage));
    if (planar || HasLinkedCells(m_report)) Pages->removeTab(Pages->indexOf(SplitPage));
    Pages->setVisible(Pages->count() > 0);
    RadioGroup2Box->setEnabled(m_report.HasRowsAfterDataRow());

    const lib::TPrintOption& option = m_report.PrintOption;
    // The stored printer is selected only when a name is present. A failure has already been shown
    // by ApplyPrintOption and is ignored here.
    if (!option.PrinterName.empty()) {
        try {
            ApplyPrintOption(lib::GlobalPrinter(), option);
        } catch (const std::exception&) {  // shown already; the dialog opens on the current printer
        }
    }
    // The orientation is set here too because ApplyPrintOption is skipped when no printer name is
    // stored.
    lib::GlobalPrinter().setPageOrientation(option.Orient == 1 ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);

    RadioGroup3->button(option.MultiPage ? 1 : 0)->setChecked(true);
    Edit1->setValue(option.Margin.Top);
    Edit2->setValue(option.Margin.Bottom);
    Edit3->setValue(option.Margin.Left);
    Edit4->setValue(option.Margin.Right);
    EdRate->setText(QString::number(option.PrintRate));
    CheckBox2->setChecked(option.VCenter != 0);
    CheckBox1->setChecked(option.HCenter != 0);
    Edit7->setText(QString::number(option.FloatRowCount));
    Edit8->setText(QString::number(option.FloatColCount));
    SpinEdit1->setText(QString::number(option.FixRowCount));
    SpinEdit2->setText(QString::number(option.FixColCount));
    if (!option.Reserved.empty()) Edit6->setText(qs::ui::ToQString(option.Reserved));
    // The fill test comes first, so an option that is both fill and fit shows index 2; fit alone
    // shows 1, and anything else shows 0.
    ComboBox1->setCurrentIndex(IsFillPage(option) ? 2 : IsFitToPaper(option) ? 1 : 0);
    // Called directly because no handler is connected yet; this also rewrites AutoFit and
    // FillScreen from the chosen index.
    ModeChanged();
    SplitModeChanged();
    // When Edit5 is disabled, UpdateApply skips its check and StoreInto leaves the planar fields
    // alone.
    Edit5->setEnabled(planar);
    Edit5->setText(QString::number(option.RowsPerPage));
    RadioGroup1->button(option.AlwaysHead ? 1 : 0)->setChecked(true);
    // The stored value is capped at 2, so any larger value still checks the last button.
    RadioGroup2->button(std::min<int>(option.SumOnPerPage, 2))->setChecked(true);
    UpdateApply();
}

void TFMPrnSet::ModeChanged()
{
    // Only index 0, scaled printing, enables the rate edit; at most one of AutoFit and FillScreen
    // becomes 1.
    const int mode = ComboBox1->currentIndex();
    EdRate->setEnabled(mode == 0);
    m_report.PrintOption.AutoFit = mode == 1 ? 1 : 0;
    m_report.PrintOption.FillScreen = mode == 2 ? 1 : 0;
}

void TFMPrnSet::SplitModeChanged()
{
    const bool split = RadioGroup3->checkedId() == 1;
    for (QLineEdit* edit : {Edit7, Edit8, SpinEdit1, SpinEdit2}) edit->setEnabled(split);
}

void TFMPrnSet::UpdateApply()
{
    const auto rate = IntOf(EdRate);
    // The rate must be from 11 to 300: 10 disables Apply and 300 allows it. An empty rate fails,
    // even in the modes that do not use it. Only the Apply button is affected, not the
    // apply-to-others button.
    bool ok = rate && *rate > 10 && *rate <= 300;
    // Only tabs still present are checked. The split edits are checked whenever their tab is
    // shown, even when single-page mode has disabled them.
    if (Pages->indexOf(PlanarPage) >= 0 && Edit5->isEnabled()) ok = ok && InRange(Edit5, 0, 1000);
    if (Pages->indexOf(SplitPage) >= 0)
        ok = ok && InRange(Edit7, 1, 1000) && InRange(Edit8, 1, 1000) && InRange(SpinEdit1, 0, 1000) &&
             InRange(SpinEdit2, 0, 1000);
    BitBtn1->setEnabled(ok);
}

void TFMPrnSet::StoreInto(api::TReport& report)
{
    lib::TPrintOption& option = report.PrintOption;
    // The braced order must follow Margin's members so each edit goes back to the field Load read
    // it from: Edit1 Top, Edit2 Bottom, Edit3 Left, Edit4 Right.
    option.Margin = {Edit3->value(), Edit1->value(), Edit4->value(), Edit2->value()};
    option.VCenter = CheckBox2->isChecked() ? 1 : 0;
    option.HCenter = CheckBox1->isChecked() ? 1 : 0;
    const int mode = ComboBox1->currentIndex();
    option.AutoFit = mode == 1 ? 1 : 0;
    option.FillScreen = mode == 2 ? 1 : 0;
    QPrinter& printer = lib::GlobalPrinter();
    option.Orient = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    option.Reserved = qs::ui::ToUtf8(Edit6->text());
    report.DefinitionChanged = 1;
    // An empty or invalid split field is stored as 0.
    option.FloatRowCount = IntOf(Edit7).value_or(0);
    option.FloatColCount = IntOf(Edit8).value_or(0);
    option.FixRowCount = IntOf(SpinEdit1).value_or(0);
    option.FixColCount = IntOf(SpinEdit2).value_or(0);
    option.MultiPage = RadioGroup3->checkedId() == 1 ? 1 : 0;
    // The paper code and size are stored only when the printer reports them; otherwise the
    // previous values stay.
    if (const std::int16_t code = lib::GetPaperCode(printer); code >= 0) option.PageType = code;
    if (lib::TIntPair size; lib::GetPaperDimensions(printer, size)) {
        option.PageSizex = size.X;
        option.PageSizey = size.Y;
    }
    option.PrinterName = lib::CurrentPrinterName();
    // The rate is stored only in scaled mode; in the other modes the previous rate stays.
    if (mode == 0) option.PrintRate = IntOf(EdRate).value_or(0);
    // The test uses the target report's IsPlanar but this dialog's Edit5. Other reports get the
    // planar settings only when this report is also planar, which is when Edit5 is enabled.
    if (report.IsPlanar() && Edit5->isEnabled()) {
        option.RowsPerPage = IntOf(Edit5).value_or(0);
        option.AlwaysHead = RadioGroup1->checkedId() == 1 ? 1 : 0;
        // The max guards against a checkedId of -1, which means no button is checked.
        option.SumOnPerPage = static_cast<std::uint8_t>(std::max(0, RadioGroup2->checkedId()));
    }
}

void TFMPrnSet::Apply()
{
    StoreInto(m_report);
    if (m_preview) m_preview->RefreshPreview();
}

void TFMPrnSet::ApplyToOthers()
{
    std::vector<std::pair<std::string, api::TReport*>> picked;
    // Nothing happens when there is no picker or the pick is cancelled.
    if (!PickOthers || !PickOthers(picked)) return;
    bool previewed = false;
    for (auto& [title, report] : picked) {
        StoreInto(*report);
        // The preview is refreshed once, at the end, and only if one of the picked reports is the
        // previewed one.
        previewed |= m_preview && report == &m_preview->Report();
    }
    if (previewed) m_preview->RefreshPreview();
}

void ShowPrintSetup(api::TReport& report, TfmPreview* preview, QWidget* parent)
{
    TFMPrnSet dialog(report, preview, parent);
    dialog.exec();
}

// point.Y gives the row count and point.X the column count, each limited to 0 to 65535.
Tfmsetfix::Tfmsetfix(const lib::TIntPair& point, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q("设置不滚动行列"));
    auto* form = new QFormLayout(this);  // owned by the dialog
    SpinEdit1 = new QSpinBox(this);
    SpinEdit2 = new QSpinBox(this);
    SpinEdit1->setRange(0, 65535);
    SpinEdit2->setRange(0, 65535);
    SpinEdit1->setValue(point.Y);
    SpinEdit2->setValue(point.X);
    form->addRow(Q("固定行："), SpinEdit1);
    form->addRow(Q("固定列："), SpinEdit2);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns columns as X and rows as Y, mirroring the constructor.
lib::TIntPair Tfmsetfix::Value() const { return {SpinEdit2->value(), SpinEdit1->value()}; }

bool ShowFixRowsColsDialog(lib::TIntPair& point, QWidget* parent)
{
    Tfmsetfix dialog(point, parent);
    // On cancel, point is left unchanged and false is returned.
    if (dialog.exec() != QDialog::Accepted) return false;
    point = dialog.Value();
    return true;
}

}  // namespace qs::workbook
