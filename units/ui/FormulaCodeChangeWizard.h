// The wizard "成批修改报表户代码": the manual way (the list window) or a rule — the periods, a condition
// and a code formula, the proposals to confirm, and the run with its log.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "units/FormulaCodeChange.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace qs::api {
class TTask;
}
namespace qs::lib {
class TVCLProgress;
}

namespace qs::units::ui {

class TProposalModel;

class TfrmUpdateBbhId : public QDialog {
public:
    enum TPage { pgFirst, pgDefault, pgOption, pgConform, pgProgress };

    explicit TfrmUpdateBbhId(api::TTask& task, QWidget* parent = nullptr);
    ~TfrmUpdateBbhId() override;

    void Next();
    void Prev();
    void Start();
    // "取消(&C)": asks, then stops a run and closes.
    void CancelClicked();
    void SetAllPeriods(bool ticked);
    void SetAllProposals(bool checked);

    TPage Page() const;
    bool Changed() const { return m_changed; }
    std::vector<TCodeChangeProposal>& Proposals() { return m_proposals; }
    QRadioButton* ManualWay() const { return m_manual; }
    QRadioButton* FormulaWay() const { return m_byFormula; }
    QListWidget* PeriodList() const { return m_periods; }
    QPlainTextEdit* ConditionBox() const { return m_condition; }
    QPlainTextEdit* CodeBox() const { return m_code; }
    QTableView* Grid() const { return m_grid; }
    lib::TVCLProgress* Progress() const { return m_progress; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Told when the manual way's list window changed data.
    std::function<void()> ManualDataChanged;
    // Told when "开始" starts a change run.
    std::function<void()> RunStarted;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPage(TPage page);
    std::vector<std::string> TickedPeriods() const;

    api::TTask& m_task;
    std::vector<TCodeChangeProposal> m_proposals;
    bool m_changed = false;
    bool m_running = false;
    bool m_closeAfterRun = false;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QRadioButton* m_manual = nullptr;
    QRadioButton* m_byFormula = nullptr;
    QListWidget* m_periods = nullptr;
    QPlainTextEdit* m_condition = nullptr;
    QPlainTextEdit* m_code = nullptr;
    QTableView* m_grid = nullptr;
    TProposalModel* m_model = nullptr;
    lib::TVCLProgress* m_progress = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the wizard without making it modal and returns once it is closed: true when a change run took
// place.
bool ChangeUnitCodesByFormula(api::TTask& task, const std::function<void()>& manualDataChanged);

}  // namespace qs::units::ui
