/*
 * Builds the "计算累计值" dialog and the function that runs the accumulation on the task's second
 * report. The dialog has three tabs: the indicator cell names (a this-term/sum pair and a
 * this-term/average pair), the periods to compute, and the choice of units. The indicator pairs
 * are checked through IAccumSeam both when the first tab is left and on OK. CalcAccumulatedValues
 * reads the stored settings, runs the dialog and writes the settings back. It then has the seam's
 * accumulator Prepare with the settings and periods, and run over all units or only the selected
 * ones.
 */
#include "audit/ui/CalcAccumDialog.h"

#include "audit/ui/CheckLists.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/base/Seam.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qs::audit::ui {

namespace {

constexpr int kIndicatorPage = 0;
constexpr int kPeriodPage = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit& edit) { return edit.text().toStdString(); }

// A group of a this-term edit and its target edit.
QGroupBox* PairGroup(QWidget& page, const char* title, const char* target, QLineEdit*& thisTerm,
                     QLineEdit*& other)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), &page);
    auto* form = new QFormLayout(group);
    thisTerm = new QLineEdit(group);
    other = new QLineEdit(group);
    form->addRow(QStringLiteral("本期指标："), thisTerm);
    form->addRow(QString::fromUtf8(target), other);
    return group;
}

}  // namespace

TfmcalcAccum::TfmcalcAccum(api::TTask& task, api::TReport& report, const api::TAccumSettings& settings,
                           int selectedUnits, QWidget* parent)
    : QDialog(parent), m_task(task), m_report(report)
{
    setWindowTitle(QStringLiteral("计算累计值"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);

    auto* indicators = new QWidget(m_pages);
    auto* indicatorLayout = new QVBoxLayout(indicators);
    indicatorLayout->addWidget(PairGroup(*indicators, "求累计和", "和指标：", m_thisTerm, m_accumulate));
    indicatorLayout->addWidget(PairGroup(*indicators, "求累计平均值", "平均指标：", m_this1Term, m_avg));
    m_pages->addTab(indicators, QStringLiteral("设置指标"));
    m_thisTerm->setText(Q(settings.ThisTerm));
    m_accumulate->setText(Q(settings.Accumulate));
    m_this1Term->setText(Q(settings.This1Term));
    m_avg->setText(Q(settings.Avg));

    m_periods = AddCheckPage(*m_pages, "报表期", "选择要计算的报表期");
    AddPeriodItems(*m_periods, task);

    auto* advanced = new QWidget(m_pages);
    auto* advancedLayout = new QVBoxLayout(advanced);
    m_selectedOnly = AddUnitScope(*advanced, selectedUnits);
    advancedLayout->addStretch();
    m_pages->addTab(advanced, QStringLiteral("高级选项"));

    // The dialog opens on the period page. m_shownPage records it because currentChanged reports
    // only the new index, and the handler needs the page being left.
    m_pages->setCurrentIndex(kPeriodPage);
    m_shownPage = kPeriodPage;
    // Leaving "设置指标" checks the indicators; the page stays when they fail.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // m_turningBack stops the switch back from firing the check a second time. Example: moving
        // from page 0 to page 2 with an empty this-term field shows "指标设置不全！" once and returns to
        // page 0.
        if (m_turningBack) return;
        const int left = m_shownPage;
        m_shownPage = index;
        if (left != kIndicatorPage || index == kIndicatorPage || CheckIndicators()) return;
        m_turningBack = true;
        m_pages->setCurrentIndex(kIndicatorPage);
        m_shownPage = kIndicatorPage;
        m_turningBack = false;
    });

    layout->addWidget(m_pages);
    lib::AddOkCancelRow(*this, *layout, [this] { Confirm(); });
}

bool TfmcalcAccum::CheckIndicators()
{
    const api::TAccumSettings cells = Settings();
    // The sum pair is required in full.
    if (cells.ThisTerm.empty() || cells.Accumulate.empty()) {
        qs::ui::ShowError("指标设置不全！");
        return false;
    }
    api::IAccumSeam& accum = Seam<api::IAccumSeam>();
    if (!accum.CheckAccumPair(m_task, m_report, cells.ThisTerm, cells.Accumulate)) return false;
    // The average pair may be skipped only when both of its fields are empty; a half-filled pair
    // goes to CheckAccumPair.
    if (cells.This1Term.empty() && cells.Avg.empty()) return true;
    return accum.CheckAccumPair(m_task, m_report, cells.This1Term, cells.Avg);
}

void TfmcalcAccum::Confirm()
{
    // Periods are checked before the indicators, so a dialog with no ticked period lands on the
    // period page even when the indicators are also wrong.
    if (Periods().empty()) {
        qs::ui::ShowError("没有报表期需要计算！");
        m_pages->setCurrentIndex(kPeriodPage);
        return;
    }
    if (!CheckIndicators()) {
        // Setting m_turningBack first keeps the tab switch from running CheckIndicators again and
        // showing its error twice.
        m_turningBack = true;
        m_pages->setCurrentIndex(kIndicatorPage);
        m_shownPage = kIndicatorPage;
        m_turningBack = false;
        return;
    }
    accept();
}

api::TAccumSettings TfmcalcAccum::Settings() const
{
    return {S(*m_thisTerm), S(*m_accumulate), S(*m_this1Term), S(*m_avg)};
}

std::vector<std::string> TfmcalcAccum::Periods() const { return TickedPeriods(*m_periods); }

bool TfmcalcAccum::SelectedOnly() const { return m_selectedOnly->isChecked(); }

bool CalcAccumulatedValues(api::TTask& task, const std::vector<std::int64_t>& selectedUnits)
{
    // With fewer than two reports, or no object at index 1, the function returns false without
    // showing the dialog.
    if (task.Reports.size() < 2 || !task.Reports[1].Object) return false;
    api::TReport& report = *task.Reports[1].Object;
    api::IAccumSeam& seam = Seam<api::IAccumSeam>();
    api::TAccumSettings settings;
    seam.ReadAccumSettings(task, settings);
    TfmcalcAccum dialog(task, report, settings, static_cast<int>(selectedUnits.size()));
    if (dialog.exec() != QDialog::Accepted) return false;
    // The settings are saved as soon as the dialog is accepted, before any period is computed.
    seam.WriteAccumSettings(task, dialog.Settings());
    const std::unique_ptr<api::IAccumulator> accumulator = seam.MakeAccumulator(task, report);
    // Prepare must run before RunForUnits or RunAll; it receives the same settings and the ticked
    // periods.
    accumulator->Prepare(dialog.Settings(), dialog.Periods());
    if (dialog.SelectedOnly())
        accumulator->RunForUnits(selectedUnits);
    else
        accumulator->RunAll();
    return true;
}

}  // namespace qs::audit::ui
