/*
 * Provides the period picker of a multi-period summary and adapts the program's two-bar wait
 * window to IBatchSumProgress. The dialog lists each period in task.BbqList by its caption, all
 * ticked. Periods reads back the codes of the ticked items, and Confirm closes the dialog only
 * when at least one is ticked. TFormwait2Progress keeps no state of its own: every call goes to
 * the window that winkit::GetFormwait2 returns, so Start must come before the step calls, and
 * Finish hides the window.
 */
#include "audit/ui/BatchSumDialogs.h"

#include "audit/summary/Texts.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/task/Task.h"
#include "winkit/ui/ProgressWindows.h"

#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
// The text constants are UTF-8 literals, so this overload decodes them as UTF-8.
QString Q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

TfrmSelecthzbbq::TfrmSelecthzbbq(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Q(texts::kPeriodsCaption));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    QFont bold = m_list->font();
    bold.setBold(true);
    for (const std::string& bbq : task.BbqList) {
        auto* item = new QListWidgetItem(Q(task.BbqToCaption(bbq)), m_list);
        // The period code is kept in the item data and only the caption is shown, so Periods
        // returns codes even when two captions look alike.
        item->setData(Qt::UserRole, Q(bbq));
        item->setFont(bold);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto add = [this, buttons](const char* caption) {
        auto* button = new QPushButton(Q(caption), this);
        buttons->addWidget(button);
        return button;
    };
    QPushButton* start = add(texts::kPeriodsStart);
    QPushButton* cancel = add(texts::kNoticeCancel);
    QPushButton* all = add(texts::kSelectiveAll);
    QPushButton* none = add(texts::kSelectiveNone);
    layout->addLayout(buttons);
    connect(start, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

void TfrmSelecthzbbq::CheckAll(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TfrmSelecthzbbq::Periods() const
{
    std::vector<std::string> periods;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            periods.push_back(m_list->item(i)->data(Qt::UserRole).toString().toStdString());
    return periods;
}

void TfrmSelecthzbbq::Confirm()
{
    // With nothing ticked the error is shown and the dialog stays open.
    if (Periods().empty()) {
        qs::ui::ShowError(texts::kPeriodsNone);
        return;
    }
    accept();
}

bool SelectSummaryPeriods(api::TTask& task, std::vector<std::string>& periods)
{
    TfrmSelecthzbbq dialog(task);
    if (dialog.exec() != QDialog::Accepted) return false;
    periods = dialog.Periods();
    return true;
}

void TFormwait2Progress::Start(const std::string& caption, int outerMax)
{
    winkit::TFormwait2& wait = winkit::GetFormwait2();
    // The bars are reset before the caption is shown and the outer maximum is set, so the bars do
    // not carry over from an earlier run.
    wait.ResetBar(true);
    wait.Start(caption);
    wait.SetMax(outerMax, true);
}

void TFormwait2Progress::SetText(const std::string& text, bool outer)
{
    winkit::GetFormwait2().SetText(text, outer);
}

void TFormwait2Progress::StepOuter() { winkit::GetFormwait2().Step(true); }

void TFormwait2Progress::StepInner() { winkit::GetFormwait2().Step(false); }

// Finish only hides the window and is declared noexcept.
void TFormwait2Progress::Finish() noexcept { winkit::GetFormwait2().hide(); }

}  // namespace qs::audit::ui
