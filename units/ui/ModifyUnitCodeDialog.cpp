/*
 * Builds and runs the dialog that changes the current unit's code and upper code. The constructor
 * puts the read-only current values beside editable new ones, adds a box for all periods and an
 * IDC button that is enabled only while one of the two new-value edits has focus. Accept trims
 * both inputs and closes at once when nothing changed. Otherwise it runs the registration check
 * and the unit-code check, then asks the danger question. Only a Yes changes the data and sets the
 * flag that ModifyCurrentUnitCode returns after exec.
 */
#include "units/ui/ModifyUnitCodeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "lib/RtlText.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "shell/RegInfo.h"
#include "units/Texts.h"
#include "units/UnitCodeChange.h"

namespace qs::units::ui {

using qs::Q;
using qs::S;

namespace {

// The refusal text from CheckCurrentUnitCodes is shown as an information box kept on top. Accept
// then returns false, so the dialog stays open for another try.
void ShowRefusal(const std::string& text)
{
    qs::ui::MessageBoxRequest request;
    request.caption = "提示";
    request.text = text;
    request.icon = qs::ui::Icon::Information;
    request.topmost = true;
    qs::ui::Port().ShowMessage(request);
}

// Returns true only for a Yes answer; any other result of the Yes/No box counts as a refusal.
bool AskDanger(const std::string& codeCaption)
{
    qs::ui::MessageBoxRequest request;
    request.caption = texts::kDangerCaption;
    request.text = texts::kModifyPrefix + codeCaption + texts::kDangerAfterCaption;
    request.icon = qs::ui::Icon::Warning;
    request.buttons = qs::ui::Buttons::YesNo;
    request.topmost = true;
    return qs::ui::Port().ShowMessage(request) == qs::ui::Answer::Yes;
}

}  // namespace

TFormModifyUserInfo::TFormModifyUserInfo(api::TTask& task,
                                         std::function<std::string(const std::string&)> editOrgCode,
                                         QWidget* parent)
    : QDialog(parent), m_task(task), m_editOrgCode(std::move(editOrgCode))
{
    const std::string codeCaption = shell::CodeCaption(task);
    setWindowTitle(Q(texts::kModifyPrefix + codeCaption));
    auto* layout = new QVBoxLayout(this);
    m_name = new QLabel(Q(shell::NameCaption(task) + "：" + task.GetUserNameCellText()), this);
    layout->addWidget(m_name);
    auto* grid = new QGridLayout;
    auto readOnly = [this](const std::string& text) {
        auto* edit = new QLineEdit(Q(text), this);
        edit->setReadOnly(true);
        return edit;
    };
    // New values are capped at 18 characters as they are typed. Surrounding spaces still count
    // towards that cap, because Accept trims only afterwards.
    auto editable = [this](const std::string& text) {
        auto* edit = new QLineEdit(Q(text), this);
        edit->setMaxLength(18);
        return edit;
    };
    m_newUpid = editable(task.CurrentUpid);
    m_newCode = editable(task.CurrentUserid);
    grid->addWidget(new QLabel(Q(texts::kUpperCodeLabel), this), 0, 0);
    grid->addWidget(readOnly(task.CurrentUpid), 0, 1);
    grid->addWidget(new QLabel(Q(texts::kChangeTo), this), 0, 2);
    grid->addWidget(m_newUpid, 0, 3);
    grid->addWidget(new QLabel(Q(codeCaption + "："), this), 1, 0);
    grid->addWidget(readOnly(task.CurrentUserid), 1, 1);
    grid->addWidget(new QLabel(Q(texts::kChangeTo), this), 1, 2);
    grid->addWidget(m_newCode, 1, 3);
    layout->addLayout(grid);
    m_allPeriods = new QCheckBox(Q(texts::kAllPeriods), this);
    m_allPeriods->setChecked(true);
    layout->addWidget(m_allPeriods);
    auto* buttons = new QDialogButtonBox(this);
    m_idc = buttons->addButton(Q("IDC"), QDialogButtonBox::ActionRole);
    m_idc->setEnabled(false);
    m_idc->setFocusPolicy(Qt::NoFocus);
    buttons->addButton(Q("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(Q("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_idc, &QPushButton::clicked, this, [this] { FillOrgCode(); });
    // The IDC button takes no focus, so clicking it leaves focus in the edit and the button stays
    // enabled for the click. Focus moving anywhere else, except onto the button, disables it
    // again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_newUpid || now == m_newCode)
            m_idc->setEnabled(true);
        else if (now != m_idc)
            m_idc->setEnabled(false);
    });
}

void TFormModifyUserInfo::FillOrgCode()
{
    // Without a callback IDC does nothing. With a selection, only the selected text is passed and
    // the result replaces it in place; without one, the whole code is passed and replaced.
    // Example: code "AB123" with "123" selected and a result of "123X" gives "AB123X". An empty
    // result leaves the edit untouched.
    if (!m_editOrgCode) return;
    const QString selected = m_newCode->selectedText();
    const std::string code = m_editOrgCode(S(selected.isEmpty() ? m_newCode->text() : selected));
    if (code.empty()) return;
    if (selected.isEmpty())
        m_newCode->setText(Q(code));
    else
        m_newCode->insert(Q(code));
}

bool TFormModifyUserInfo::Accept()
{
    const std::string code = lib::Trim(S(m_newCode->text()));
    const std::string upid = lib::Trim(S(m_newUpid->text()));
    // Both sides are trimmed before comparing, so " 001 " against a stored "001" counts as
    // unchanged. The dialog is then closed by reject, and true is returned because the dialog is
    // done.
    if (code == lib::Trim(m_task.CurrentUserid) && upid == lib::Trim(m_task.CurrentUpid)) {
        reject();
        return true;
    }
    // A failed registration check returns false and keeps the dialog open with the entered values.
    if (!shell::CheckRegisterCodes(m_task, code, upid, m_task.GetUserNameCellText())) return false;
    if (const std::string refusal = CheckCurrentUnitCodes(m_task, code, upid); !refusal.empty()) {
        ShowRefusal(refusal);
        return false;
    }
    // No closes the dialog without any change. Yes changes either every period or only the current
    // one, as the box says, and sets m_changed before accept so that the caller can read it.
    if (AskDanger(shell::CodeCaption(m_task))) {
        ChangeCurrentUnitCode(m_task, m_allPeriods->isChecked(), upid, code);
        m_changed = true;
        accept();
    } else {
        reject();
    }
    return true;
}

bool ModifyCurrentUnitCode(api::TTask& task, std::function<std::string(const std::string&)> editOrgCode)
{
    // The dialog runs modally over the active window. Changed is read after exec, and it is true
    // only on the Yes path of Accept.
    TFormModifyUserInfo dialog(task, std::move(editOrgCode), QApplication::activeWindow());
    dialog.exec();
    return dialog.Changed();
}

}  // namespace qs::units::ui
