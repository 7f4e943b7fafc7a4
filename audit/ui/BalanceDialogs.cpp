/*
 * Builds the rounding-balance dialogs and the small functions that run them modally.
 * Tadjustsetform edits three task settings (AdjustRate, ReserveredDec, Adjuststr) and writes them
 * back, marking the task modified, only when its coefficient text is a plain number. TScaleForm
 * asks for a divisor from an editable list, refuses non-numbers and zero, then asks for
 * confirmation. TAdjustDataHeadForm lists a report's fixed-text cells and stores the chosen cell's
 * name in AdjustDatahead. Each wrapper creates its dialog on the stack, runs exec and turns the
 * result into a bool, an optional or an index.
 */
#include "audit/ui/BalanceDialogs.h"

#include "audit/balance/Solver.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// OK is wired to onOk rather than to accept, so the caller's Confirm decides whether the dialog
// closes. Cancel goes through rejected to reject. The buttons are parented to the dialog, but the
// caller still has to place them in a layout.
QDialogButtonBox* OkCancel(QDialog& dialog, const std::function<void()>& onOk)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("okbtn");
    ok->setDefault(true);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole)->setObjectName("cancelbtn");
    QObject::connect(ok, &QPushButton::clicked, &dialog, onOk);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

Tadjustsetform::Tadjustsetform(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Q("舍位平衡设置"));
    auto* group = new QGroupBox(Q("设置"), this);
    auto* form = new QFormLayout(group);
    // A stored coefficient of 0 is shown as 1.
    m_adjust = new QLineEdit(Q(balance::BalanceValueText(task.AdjustRate == 0 ? 1 : task.AdjustRate)), group);
    m_adjust->setObjectName("adjustedit");
    m_decimals = new QSpinBox(group);
    m_decimals->setObjectName("reservedecEdit");
    // QSpinBox clamps setValue to this range, so a stored value above 8 is shown as 8 and written
    // back as 8 on OK.
    m_decimals->setRange(0, 8);
    m_decimals->setValue(task.ReserveredDec);
    m_unitText = new QLineEdit(Q(task.Adjuststr), group);
    m_unitText->setObjectName("adjuststrEdit");
    form->addRow(Q("数量级系数："), m_adjust);
    form->addRow(Q("保留小数位数："), m_decimals);
    form->addRow(Q("调整后计量单位："), m_unitText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    QDialogButtonBox* buttons = OkCancel(*this, [this] { Confirm(); });
    layout->addWidget(buttons);
}

void Tadjustsetform::Confirm()
{
    const std::string text = lib::Trim(m_adjust->text().toStdString());
    // When the text is refused, the task is left untouched and the dialog stays open; raise brings
    // it back above the error box.
    if (!lib::IsPlainFloatStr(text)) {
        qs::ui::ShowError("计量单位调整数量级必须为数字!");
        raise();
        return;
    }
    m_task.AdjustRate = static_cast<double>(lib::StrToDoubleDef(text, 1));
    // The cast cannot overflow, because the spin box only yields 0 to 8.
    m_task.ReserveredDec = static_cast<std::uint8_t>(m_decimals->value());
    m_task.Adjuststr = m_unitText->text().toStdString();
    m_task.Modified = true;
    accept();
}

TScaleForm::TScaleForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q("数量级调整"));
    auto* form = new QFormLayout;
    m_param = new QComboBox(this);
    m_param->setObjectName("cbParam");
    // The list is editable, so a typed divisor that is not among the presets is possible;
    // CheckValue judges whatever text is current.
    m_param->setEditable(true);
    for (const char* v : {"10000", "1000", "100", "10", "0.1", "0.01", "0.001", "0.0001"})
        m_param->addItem(Q(v));
    m_param->setCurrentIndex(0);
    form->addRow(Q("除以数量级系数："), m_param);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("Button1");
    QPushButton* cancel = buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Button2");
    // No button is default or auto-default, so Enter pressed while typing in the list does not
    // trigger OK.
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

double TScaleForm::Value() const
{
    // Text that does not parse gives 0, which CheckValue refuses, so a value read after accept is
    // a nonzero number.
    return static_cast<double>(lib::StrToDoubleDef(lib::Trim(m_param->currentText().toStdString()), 0));
}

bool TScaleForm::CheckValue()
{
    const std::string text = lib::Trim(m_param->currentText().toStdString());
    // The checks run in order: "abc" fails the number test first, "0" passes it but hits the zero
    // test, and "10" yields no refusal.
    const char* refusal = !lib::IsPlainFloatStr(text) ? "请输入数值！"
                          : Value() == 0              ? "怎么可以是0？"
                                                      : nullptr;
    if (!refusal) return true;
    qs::ui::ShowMessage("", refusal);
    m_param->setFocus();
    return false;
}

void TScaleForm::Confirm()
{
    if (!CheckValue()) return;
    const std::string text = lib::Trim(m_param->currentText().toStdString());
    // Answering No returns without accept, so the dialog stays open for another value.
    if (!qs::ui::Confirm("全套任务中的报表数据将除以" + text + "，并保存到数据库中，您确定要继续吗？"))
        return;
    accept();
}

namespace {

// The cells that can carry the unit text: the report's header cells and the grid's cells above its first
// data row whose content is fixed text, by name with their texts.
std::vector<std::pair<std::string, std::string>> FixedTextHeads(api::TReport& report)
{
    std::vector<std::pair<std::string, std::string>> heads;
    auto add = [&](api::TMainCell* cell) {
        // Only text and fixed cells count, and only when their trimmed text is not empty.
        if (!cell || (cell->Kind != api::mkText && cell->Kind != api::mkFixed)) return;
        const std::string text = lib::Trim(cell->GetFixedText());
        if (!text.empty()) heads.emplace_back(cell->GetName(), text);
    };
    for (const auto& [name, head] : report.HeadCells)
        if (head) add(head->MainCell());
    const int firstData = report.FirstDataRow();
    // A negative FirstDataRow means no data row was found, and then every row is scanned.
    for (int row = 0; row < (firstData < 0 ? report.RowCount : firstData); ++row)
        for (int col = 0; col < report.ColCount; ++col) {
            api::TCell* grid = report.GetCell(row, col);
            api::TMainCell* main = grid ? grid->MainCell() : nullptr;
            // A merged cell covers several grid positions; it is added only at the position its
            // main cell reports as its own, so it appears once.
            if (main && main->GetCell() == grid) add(main);
        }
    return heads;
}

}  // namespace

TAdjustDataHeadForm::TAdjustDataHeadForm(api::TReport& report, QWidget* parent)
    : QDialog(parent), m_report(report)
{
    setWindowTitle(Q("舍位平衡表头设置"));
    auto* form = new QFormLayout;
    m_heads = new QComboBox(this);
    m_heads->setObjectName("ComboBox1");
    m_heads->setEditable(false);
    // Each item shows the cell's text and carries the cell's name as data; Confirm stores the
    // data.
    for (const auto& [name, text] : FixedTextHeads(report)) m_heads->addItem(Q(text), Q(name));
    // The entry whose text is the stored name, then the entry of the cell it names.
    m_heads->setCurrentIndex(m_heads->findText(Q(report.AdjustDatahead)));
    // The name match runs only when the stored name is a cell of the report, and it overrides the
    // text match. If neither matches, findText gave -1, nothing is selected, and Confirm stores an
    // empty name.
    if (!report.AdjustDatahead.empty() && report.FindCell(report.AdjustDatahead))
        for (int i = 0; i < m_heads->count(); ++i)
            if (enc::SameText(m_heads->itemData(i).toString().toStdString(), report.AdjustDatahead))
                m_heads->setCurrentIndex(i);
    form->addRow(Q("表头名:"), m_heads);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox* buttons = OkCancel(*this, [this] { Confirm(); });
    layout->addWidget(buttons);
}

void TAdjustDataHeadForm::Confirm()
{
    m_report.AdjustDatahead =
        m_heads->currentIndex() < 0 ? std::string() : m_heads->currentData().toString().toStdString();
    m_report.Modified = 1;
    accept();
}

bool ShowAdjustHeadDialog(api::TReport& report)
{
    TAdjustDataHeadForm dialog(report);
    return dialog.exec() == QDialog::Accepted;
}

void ShowBalanceSettings(api::TTask& task)
{
    Tadjustsetform dialog(task);
    dialog.exec();
}

std::optional<double> AskMagnitude()
{
    TScaleForm dialog;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The value is returned only after accept, which Confirm allows only once CheckValue has
    // passed.
    return dialog.Value();
}

int AskBalanceAgain()
{
    const std::optional<int> choice =
        qs::ui::Port().ChooseFromList("舍位平衡", "", {"调出上次保存的舍位平衡结果", "重新进行舍位平衡"}, 0);
    // ChooseFromList gives the chosen index (0 or 1, with 0 preselected); a cancelled choice
    // becomes -1.
    return choice ? *choice : -1;
}

}  // namespace qs::audit::ui
