// "计算累计值": the cells of the running totals and averages, the periods and the units to calculate;
// the calculation itself is the imports' accumulator, reached through the accumulator seam.
#pragma once

#include "share/api/seams/AccumSeam.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::ui {

class TfmcalcAccum : public QDialog {
public:
    // The edits filled from the settings; opens on "报表期" with every period ticked; "只计算选择报表户"
    // when more than one unit is selected.
    TfmcalcAccum(api::TTask& task, api::TReport& report, const api::TAccumSettings& settings,
                 int selectedUnits, QWidget* parent = nullptr);

    // Both sum edits filled ("指标设置不全！") and each pair passing the accumulator's check; the average
    // pair only when one of its edits is filled.
    bool CheckIndicators();
    // "确定": refused with "没有报表期需要计算！" (page "报表期") or failing indicators (page "设置指标").
    void Confirm();

    api::TAccumSettings Settings() const;
    std::vector<std::string> Periods() const;
    bool SelectedOnly() const;

    QTabWidget& Pages() const { return *m_pages; }
    QLineEdit& ThisTermEdit() const { return *m_thisTerm; }
    QLineEdit& AccumulateEdit() const { return *m_accumulate; }
    QLineEdit& This1TermEdit() const { return *m_this1Term; }
    QLineEdit& AvgEdit() const { return *m_avg; }
    QListWidget& PeriodList() const { return *m_periods; }
    QRadioButton& SelectedOnlyButton() const { return *m_selectedOnly; }

private:
    api::TTask& m_task;
    api::TReport& m_report;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_thisTerm = nullptr;
    QLineEdit* m_accumulate = nullptr;
    QLineEdit* m_this1Term = nullptr;
    QLineEdit* m_avg = nullptr;
    QListWidget* m_periods = nullptr;
    QRadioButton* m_selectedOnly = nullptr;
    int m_shownPage = 0;
    bool m_turningBack = false;
};

// The main window's action over the task's second report: the dialog, then the settings written and the
// accumulator run for the selected units (record numbers of the information table) or for all. False when
// cancelled or the task has no second report.
bool CalcAccumulatedValues(api::TTask& task, const std::vector<std::int64_t>& selectedUnits);

}  // namespace qs::audit::ui
