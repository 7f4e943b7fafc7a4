/*
 * Defines two dialogs for selective summing. The option dialog gathers a unit name, a condition,
 * the only-selected switch, a period range and the auto-sum reports to include, and checks them in
 * Confirm. ShowSelectiveSumOptions shows it non-modally but waits in a local event loop until it
 * finishes, then copies Result into the caller's option. The save dialog asks for a code and a
 * name. SaveSelectiveSumResult then sets the period's title, stores the result and, on every exit,
 * clears the Modified flag of the basic reports.
 */
#include "audit/ui/SelectiveSumDialogs.h"

#include "audit/summary/Texts.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/StepAside.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "workbook/ui/FormulaWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(const char* text) { return QString::fromUtf8(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The parent owns the button and the layout places it; callers connect the returned pointer.
QPushButton* AddButton(QWidget* parent, QBoxLayout* layout, const char* caption)
{
    auto* button = new QPushButton(Q(caption), parent);
    layout->addWidget(button);
    return button;
}

// The report's name that the options keep (the list shows it with its caption).
std::string ReportNameOf(const QListWidgetItem& item) { return S(item.data(Qt::UserRole).toString()); }

}  // namespace

TFmSelectiveSumOption::TFmSelectiveSumOption(api::TTask& task, int selectedCount, QWidget* parent)
    : QDialog(parent), m_task(task)
{
    setWindowTitle(Q(texts::kSelectiveCaption));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto* options = new QWidget(pages);
    auto* optionLayout = new QVBoxLayout(options);
    auto* form = new QFormLayout;
    m_unitName = new QComboBox(options);
    m_unitName->setEditable(true);
    form->addRow(Q(texts::kSelectiveUnitName), m_unitName);
    auto* conditionRow = new QHBoxLayout;
    m_condition = new QLineEdit(options);
    m_conditionButton = new QPushButton(Q("..."), options);
    conditionRow->addWidget(m_condition);
    conditionRow->addWidget(m_conditionButton);
    m_conditionLabel = new QLabel(Q(texts::kSelectiveCondition), options);
    form->addRow(m_conditionLabel, conditionRow);
    optionLayout->addLayout(form);
    m_onlySelected = new QCheckBox(Q(texts::kSelectiveOnlySelected), options);
    optionLayout->addWidget(m_onlySelected);
    m_periods = new QGroupBox(Q(texts::kSelectivePeriods), options);
    auto* periodForm = new QFormLayout(m_periods);
    m_first = new QComboBox(m_periods);
    m_last = new QComboBox(m_periods);
    for (const std::string& bbq : task.BbqList) {
        m_first->addItem(Q(task.BbqToCaption(bbq)));
        m_last->addItem(Q(task.BbqToCaption(bbq)));
    }
    // Both combos start at the current period; a current period missing from BbqList falls back to
    // index 0. For example, with BbqList [a, b, c] and CurrentBbq b, both show index 1.
    const auto current = std::find(task.BbqList.begin(), task.BbqList.end(), task.CurrentBbq);
    const int currentIndex =
        current == task.BbqList.end() ? 0 : static_cast<int>(current - task.BbqList.begin());
    m_first->setCurrentIndex(currentIndex);
    m_last->setCurrentIndex(currentIndex);
    periodForm->addRow(Q(texts::kSelectiveFirstPeriod), m_first);
    periodForm->addRow(Q(texts::kSelectiveLastPeriod), m_last);
    optionLayout->addWidget(m_periods);
    pages->addTab(options, Q(texts::kSelectiveOptionsPage));

    auto* reportsPage = new QWidget(pages);
    auto* reportsLayout = new QVBoxLayout(reportsPage);
    reportsLayout->addWidget(new QLabel(Q(texts::kSelectiveReportsLabel), reportsPage));
    m_reports = new QListWidget(reportsPage);
    for (const api::TReportItem& item : task.Reports) {
        // Only auto-sum reports with an object are listed, all ticked. The bare name goes into
        // UserRole because the shown text adds the detail name.
        if (!item.Object || !item.Object->IsAutoSum) continue;
        auto* entry =
            new QListWidgetItem(Q(item.Object->Name + "(" + item.Object->DetailName + ")"), m_reports);
        entry->setData(Qt::UserRole, Q(item.Object->Name));
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Checked);
    }
    reportsLayout->addWidget(m_reports);
    auto* checkButtons = new QHBoxLayout;
    QPushButton* all = AddButton(reportsPage, checkButtons, texts::kSelectiveAll);
    QPushButton* none = AddButton(reportsPage, checkButtons, texts::kSelectiveNone);
    reportsLayout->addLayout(checkButtons);
    pages->addTab(reportsPage, Q(texts::kSelectiveReportsPage));

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = AddButton(this, buttons, texts::kNoticeOk);
    QPushButton* cancel = AddButton(this, buttons, texts::kNoticeCancel);
    layout->addLayout(buttons);

    // The name shown: the registered unit's for one base unit, else the current unit's.
    const bool summaryUnit = lib::Trim(task.CurrentBtype) == "9";
    // The registered user name is used only when the trimmed current type is not "9", at most one
    // unit is selected and registration info exists; otherwise the name cell text is used.
    m_currentName = !summaryUnit && selectedCount <= 1 && task.RegInfo ? task.RegInfo->UserName
                                                                       : task.GetUserNameCellText();
    m_unitName->setEditText(Q(m_currentName));
    // The box starts checked when several units are selected, but the user can change it only when
    // the type is also "9".
    m_onlySelected->setChecked(selectedCount > 1);
    m_onlySelected->setEnabled(summaryUnit && selectedCount > 1);

    // ConditionEditor is a public member and can be replaced. The default opens the formula wizard
    // on the xxb report, and TStepAside surrounds the call. Its 'L' matches the first-character
    // check in Confirm.
    ConditionEditor = [this](std::string& condition) {
        api::TReport* xxb = m_task.GetXxbReport();
        qs::ui::TStepAside aside(this);
        return workbook::EditFormulaDlg(xxb, texts::kSelectiveConditionCaption, condition, 'L');
    };
    connect(m_onlySelected, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(m_conditionButton, &QPushButton::clicked, this, [this] { EditCondition(); });
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once here, so the title and the enabled state match the initial check before any toggle.
    ApplyEnabling();
}

void TFmSelectiveSumOption::ApplyEnabling()
{
    const bool only = m_onlySelected->isChecked();
    // The title either uses the selected-units caption or embeds the current unit's name in quotes
    // between the below-caption and its suffix.
    setWindowTitle(Q(only ? std::string(texts::kSelectiveSelectedCaption)
                          : std::string(texts::kSelectiveBelowCaption) + "\"" + m_currentName + "\"" +
                                texts::kSelectiveBelowSuffix));
    // The condition and the period range are disabled in only-selected mode, matching Result,
    // which ignores the condition and the chosen range then.
    for (QWidget* widget : {static_cast<QWidget*>(m_condition), static_cast<QWidget*>(m_conditionLabel),
                            static_cast<QWidget*>(m_conditionButton), static_cast<QWidget*>(m_periods)})
        widget->setEnabled(!only);
}

void TFmSelectiveSumOption::EditCondition()
{
    std::string condition = S(m_condition->text());
    // The text is replaced only when the editor returns true, so a cancelled edit leaves the field
    // as it was.
    if (ConditionEditor && ConditionEditor(condition)) m_condition->setText(Q(condition));
}

void TFmSelectiveSumOption::CheckAll(bool checked)
{
    for (int i = 0; i < m_reports->count(); ++i)
        m_reports->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFmSelectiveSumOption::Confirm()
{
    const std::string condition = lib::Trim(S(m_condition->text()));
    // The condition is checked only when it applies and is not empty. It must compile against the
    // xxb report to text starting with 'L'. With no xxb report the compiled text is empty, so any
    // condition is refused.
    if (!m_onlySelected->isChecked() && !condition.empty()) {
        api::TReport* xxb = m_task.GetXxbReport();
        const std::string compiled = xxb ? api::CompileFormulaSilent(*xxb, "", condition) : std::string();
        if (compiled.empty() || compiled[0] != 'L') {
            qs::ui::ShowMessage(texts::kSelectiveConditionCaption, texts::kBadCondition + condition,
                                qs::ui::Icon::Error);
            return;
        }
    }
    // A reversed range is refused, such as first index 3 with last index 1; in only-selected mode
    // the order is not checked.
    if (!m_onlySelected->isChecked() && m_first->currentIndex() > m_last->currentIndex()) {
        qs::ui::ShowMessage(texts::kSelectiveHint, texts::kSelectivePeriodOrder);
        return;
    }
    bool any = false;
    // At least one ticked report is required; an empty list therefore always refuses.
    for (int i = 0; i < m_reports->count(); ++i) any = any || m_reports->item(i)->checkState() == Qt::Checked;
    if (!any) {
        qs::ui::ShowMessage(texts::kSelectiveHint, texts::kSelectiveNoReport);
        return;
    }
    accept();
}

TSelectiveSumOption TFmSelectiveSumOption::Result() const
{
    TSelectiveSumOption option;
    option.OnlySelected = m_onlySelected->isChecked();
    if (option.OnlySelected) {
        const auto current = std::find(m_task.BbqList.begin(), m_task.BbqList.end(), m_task.CurrentBbq);
        // In only-selected mode both ends are the current period's index, falling back to the
        // first combo's index when the period is not in BbqList. The condition stays at its
        // default.
        option.FirstPeriod = option.LastPeriod = current == m_task.BbqList.end()
                                                     ? m_first->currentIndex()
                                                     : static_cast<int>(current - m_task.BbqList.begin());
        option.UnitId = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    } else {
        option.FirstPeriod = m_first->currentIndex();
        option.LastPeriod = m_last->currentIndex();
        option.Condition = lib::Trim(S(m_condition->text()));
    }
    for (int i = 0; i < m_reports->count(); ++i)
        if (m_reports->item(i)->checkState() == Qt::Checked)
            option.Reports += (option.Reports.empty() ? "" : ";") + ReportNameOf(*m_reports->item(i));
    option.UnitName = lib::Trim(S(m_unitName->currentText()));
    return option;
}

bool ShowSelectiveSumOptions(api::TTask& task, int selectedCount, TSelectiveSumOption& option)
{
    TFmSelectiveSumOption dialog(task, selectedCount);
    // Non-modal plus a local loop: this call blocks the caller until the dialog finishes, while
    // other windows stay usable. The finished signal ends the loop on accept, reject or close
    // alike.
    dialog.setModal(false);
    QEventLoop wait;
    QObject::connect(&dialog, &QDialog::finished, &wait, &QEventLoop::quit);
    dialog.show();
    wait.exec();
    // The result is read after the loop, so anything other than Accepted, including closing the
    // window, returns false and leaves option untouched.
    if (dialog.result() != QDialog::Accepted) return false;
    option = dialog.Result();
    return true;
}

TFmSaveSelectiveSum::TFmSaveSelectiveSum(const std::string& code, const std::string& name, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Q(texts::kSaveSelectiveCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_code = new QLineEdit(Q(code), this);
    m_name = new QLineEdit(Q(name), this);
    form->addRow(Q(texts::kSaveSelectiveCode), m_code);
    form->addRow(Q(texts::kSaveSelectiveName), m_name);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = AddButton(this, buttons, texts::kNoticeOk);
    QPushButton* cancel = AddButton(this, buttons, texts::kNoticeCancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Both values are trimmed, so whitespace-only input counts as empty in Confirm.
std::string TFmSaveSelectiveSum::Code() const { return lib::Trim(S(m_code->text())); }
std::string TFmSaveSelectiveSum::Name() const { return lib::Trim(S(m_name->text())); }

void TFmSaveSelectiveSum::Confirm()
{
    // The code is checked first; with both fields empty only the missing-code error is shown.
    if (Code().empty()) {
        qs::ui::ShowError(texts::kSaveSelectiveNoCode);
        return;
    }
    if (Name().empty()) {
        qs::ui::ShowError(texts::kSaveSelectiveNoName);
        return;
    }
    accept();
}

bool SaveSelectiveSumResult(api::TTask& task)
{
    // The destructor runs on the cancel return, the normal return and on an exception alike,
    // resetting Modified to 0 on every basic report.
    struct TClearMarks {
        api::TTask& task;
        ~TClearMarks()
        {
            for (const api::TReportItem& item : task.Reports)
                if (item.Object && item.Object->IsBasicKind()) item.Object->Modified = 0;
        }
    } clearMarks{task};
    // Prefilled with the current user id as code and the name cell text as name; the user can edit
    // both.
    TFmSaveSelectiveSum dialog(task.CurrentUserid, task.GetUserNameCellText());
    if (dialog.exec() != QDialog::Accepted) return false;
    const std::string code = dialog.Code();
    // The title is set for the current period with the trimmed code before the result is stored
    // under that same code.
    task.SetSelectiveSumTitle(task.CurrentBbq, code);
    StoreSelectiveSumResult(task, "Main_SS", task.CurrentBbq, dialog.Name(), "0", code,
                            task.RegInfo ? task.RegInfo->UserId : std::string());
    return true;
}

}  // namespace qs::audit::ui
