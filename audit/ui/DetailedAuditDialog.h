// "详细审核": what the next audit covers — the levels, the formulas within and between reports, the current
// report or the whole set, all units or the selected ones — and then the individual audit items, which
// alone take part in that audit.
#pragma once

#include "audit/DetailedAudit.h"
#include "shell/AuditRun.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::ui {

class TfrmGEtCheckOption : public QDialog {
public:
    // Opens on page 1 with the record; active is the shown sheet's report.
    TfrmGEtCheckOption(const shell::TAuditRunOption& option, api::TTask& task, api::TReport* active,
                       QWidget* parent = nullptr);

    // Page 1 read into a record: Levels {0} for the plausibility audit, else 1 to the spin box's level.
    shell::TAuditRunOption ReadPage1() const;
    // "下一步": the matching items listed, every one ticked; none raises and page 1 stays.
    void Next();
    // "开始": the ticked items become the only selected ones and the dialog accepts; with none ticked it
    // says so and stays open.
    void Start();
    void Back();
    void CheckAll(bool checked);
    const shell::TAuditRunOption& Option() const { return m_option; }
    int Page() const;

    QRadioButton& LevelsButton() const { return *m_levels; }
    QSpinBox& LevelBox() const { return *m_levelBox; }
    QRadioButton& PlausibilityButton() const { return *m_plausibility; }
    QCheckBox& InnerBox() const { return *m_inner; }
    QCheckBox& InterBox() const { return *m_inter; }
    QRadioButton& CurrentButton() const { return *m_current; }
    QRadioButton& WholeSetButton() const { return *m_wholeSet; }
    QRadioButton& AllUnitsButton() const { return *m_allUnits; }
    QTreeWidget& Tree() const { return *m_tree; }

private:
    void Load(const shell::TAuditRunOption& option);
    void ApplyEnabling();
    TAudits Ticked() const;

    shell::TAuditRunOption m_option;
    api::TTask& m_task;
    api::TReport* m_active;
    TAudits m_offered;
    QStackedWidget* m_pages = nullptr;
    QRadioButton* m_levels = nullptr;
    QSpinBox* m_levelBox = nullptr;
    QRadioButton* m_plausibility = nullptr;
    QCheckBox* m_inner = nullptr;
    QCheckBox* m_inter = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_wholeSet = nullptr;
    QRadioButton* m_allUnits = nullptr;
    QRadioButton* m_selectedUnits = nullptr;
    QTreeWidget* m_tree = nullptr;
};

// Shows the dialog modally over a copy of option; on acceptance the edited record is copied back.
bool ShowDetailedAuditDialog(shell::TAuditRunOption& option, api::TTask& task, api::TReport* active);

}  // namespace qs::audit::ui
