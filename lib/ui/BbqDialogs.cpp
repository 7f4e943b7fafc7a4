/*
 * Implements the two period dialogs. The choosing dialog lists one checkable item per period code,
 * showing the period's caption and keeping the code in the item's data; all items start checked.
 * Its OK is refused while none is checked, and SelectBbqs writes the checked codes back only on
 * acceptance. The adding dialog keeps an offset from the start period, changed by the arrow
 * buttons or the Up and Down keys in the read-only box. Each change asks OffsetBbq for the period
 * at that offset and shows its caption. OK trims the period and refuses an empty one or one
 * already in the task's list; a cancel clears the result, which AddBbqDialog hands back.
 */
#include "lib/ui/BbqDialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/Texts.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"

namespace qs::lib {

namespace {

// The code is kept apart from the shown caption, so CheckedBbqs gives codes and not captions.
constexpr int kCodeRole = Qt::UserRole;
// Bounds the offset in both directions.
constexpr int kMaxOffset = 10000;

}  // namespace

// ---- choosing periods ----

TfrmSltBbq::TfrmSltBbq(int bbqKind, const std::vector<std::string>& bbqs, QWidget* parent) : QDialog(parent)
{
    setObjectName("frmsltbbq");
    setWindowTitle(Q(texts::kSelectBbqCaption));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName("CheckListBox1");
    // The item shows the period's caption; the code stays with it.
    for (const std::string& code : bbqs) {
        auto* item = new QListWidgetItem(Q(BbqToCaption(code, bbqKind)), CheckListBox1);
        item->setData(kCodeRole, Q(code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    Button1 = new QPushButton(Q(texts::kSelectAll), this);
    Button2 = new QPushButton(Q(texts::kSelectNone), this);
    Button3 = new QPushButton(Q(texts::kOkCaption), this);
    Button4 = new QPushButton(Q(texts::kCancelCaption), this);
    Button3->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(Button2, &QPushButton::clicked, this, [this] { CheckAll(false); });
    // OK goes through the overridden accept, so the empty-selection check applies.
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3, Button4}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(CheckListBox1);
    layout->addLayout(buttons);
}

void TfrmSltBbq::CheckAll(bool checked)
{
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TfrmSltBbq::CheckedBbqs() const
{
    std::vector<std::string> codes;
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const QListWidgetItem* item = CheckListBox1->item(i);
        if (item->checkState() == Qt::Checked)
            codes.push_back(item->data(kCodeRole).toString().toStdString());
    }
    return codes;
}

void TfrmSltBbq::accept()
{
    // The dialog stays open after the error, so the user can check a period.
    if (CheckedBbqs().empty()) {
        qs::ui::ShowError(texts::kAtLeastOneBbq);
        return;
    }
    QDialog::accept();
}

bool SelectBbqs(int bbqKind, std::vector<std::string>& list, QWidget* parent)
{
    TfrmSltBbq form(bbqKind, list, parent);
    // The caller's list is changed only on acceptance; it is replaced by the checked codes in
    // their original order.
    if (form.exec() != QDialog::Accepted) return false;
    list = form.CheckedBbqs();
    return true;
}

// ---- adding a period ----

TAddBbqDialog::TAddBbqDialog(const std::vector<std::string>& taskBbqs, const std::string& startBbq, int kind,
                             QWidget* parent)
    : QDialog(parent), m_taskBbqs(taskBbqs), m_start(startBbq), m_current(startBbq), m_kind(kind)
{
    setWindowTitle(Q(texts::kAddBbqCaption));
    auto* label = new QLabel(Q(texts::kBbqLabel), this);
    KindName1006 = new QLabel(this);
    KindName1006->hide();
    Edit1000 = new QLineEdit(this);
    Edit1000->setReadOnly(true);
    // Drawn like an editable box although it is read-only.
    QPalette palette = Edit1000->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
    Edit1000->setPalette(palette);
    Edit1000->installEventFilter(this);
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    // Holding a button down repeats its click, stepping through periods one at a time.
    for (QToolButton* b : {UpButton, DownButton}) b->setAutoRepeat(true);
    // The offset always counts from the start period, not from the period now shown.
    connect(UpButton, &QToolButton::clicked, this, [this] { SetOffset(m_offset + 1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { SetOffset(m_offset - 1); });
    OkButton = new QPushButton(Q(texts::kOkCaption), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(Q(texts::kCancelCaption), this);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* hint = new QLabel(Q(texts::kAddBbqHint), this);

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(UpButton);
    arrows->addWidget(DownButton);
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(Edit1000, 0, 1);
    layout->addLayout(arrows, 0, 2);
    layout->addWidget(KindName1006, 0, 3);
    layout->addWidget(hint, 1, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons, 2, 0, 1, 4);

    // A failure to make a caption is shown, but the dialog is still built; m_current keeps the
    // start period either way.
    try {
        KindName1006->setText(Q(BbqKindName(kind)));
        Edit1000->setText(Q(BbqToCaption(m_current, kind)));
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
    adjustSize();
    CenterWindow(*this, nullptr, 0);
    Edit1000->setFocus();
}

void TAddBbqDialog::SetOffset(int offset)
{
    // For example, at offset 10000 another up step gives 10001, which is clamped back to 10000.
    offset = std::clamp(offset, -kMaxOffset, kMaxOffset);
    try {
        const std::string bbq = OffsetBbq(m_start, m_kind, offset);
        // The offset and period change only after OffsetBbq succeeded, so an error leaves the last
        // valid period shown.
        m_offset = offset;
        m_current = bbq;
        Edit1000->setText(Q(BbqToCaption(m_current, m_kind)));
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
}

bool TAddBbqDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1000 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Returning true consumes the key, so the line edit never sees it.
            SetOffset(m_offset + (key == Qt::Key_Up ? 1 : -1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAddBbqDialog::accept()
{
    // Only m_current is trimmed, not the box's text; the duplicate check is an exact string
    // comparison with the task's list.
    const std::string bbq = Trim(m_current);
    if (bbq.empty()) {
        qs::ui::ShowError(texts::kEnterBbq);
        return;
    }
    if (std::find(m_taskBbqs.begin(), m_taskBbqs.end(), bbq) != m_taskBbqs.end()) {
        qs::ui::ShowError(texts::kBbqExists);
        return;
    }
    m_current = bbq;
    QDialog::accept();
}

void TAddBbqDialog::reject()
{
    // Clearing the period is how a cancel reaches the caller, since AddBbqDialog does not look at
    // the dialog's result.
    m_current.clear();
    QDialog::reject();
}

void AddBbqDialog(QWidget* parent, const std::vector<std::string>& taskBbqs, const std::string& startBbq,
                  std::string& newBbq, int kind)
{
    TAddBbqDialog dialog(taskBbqs, startBbq, kind, parent);
    // The exec result is not used; an empty newBbq marks a cancel.
    dialog.exec();
    newBbq = dialog.CurrentBbq();
}

}  // namespace qs::lib
