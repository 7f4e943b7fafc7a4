// Query by example: the floating bar "示例查询设置" (the overall condition, how it joins the examples,
// summary units included; the query started or left) and the confirmation "是否开始查询?" listing the
// collected conditions before a query runs.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qs::api {
class TTask;
struct TRangeCondition;
}  // namespace qs::api

namespace qs::analysis {
class TQbeConfirmation;
}

namespace qs::analysis::ui {

class TfrmQBEOption : public QDialog {
public:
    explicit TfrmQBEOption(QWidget* parent = nullptr);

    // Binds the bar to the task's settings and loads its controls.
    void Bind(api::TTask* task, api::TRangeCondition* settings);
    // The commit asked before a query started from the bar runs: 1 once the condition was checked and the
    // settings stored, 0 without a task or when the condition is refused (the bar stays open).
    int Commit();
    // "执行查询": the query executed event fires and the bar closes, unless the main window's commit
    // refused the condition.
    void Execute();
    // "退出查询状态": the bar closes, the condition edit is emptied and all records are shown again.
    void Leave();
    // True while no query was started from the bar.
    bool Idle() const { return m_idle; }

    // What "退出查询状态" runs in the main window ("显示所有记录").
    std::function<void()> OnShowAllRecords;

    QLineEdit* conditionEdit;
    QPushButton* formulaButton;
    QPushButton* filterButton;
    QRadioButton* andRadio;
    QRadioButton* orRadio;
    QCheckBox* summaryBox;
    QPushButton* executeButton;
    QPushButton* leaveButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void EditCondition();
    void InsertFilter();

    api::TTask* m_task = nullptr;
    api::TRangeCondition* m_settings = nullptr;
    bool m_idle = true;
    bool m_refused = false;
    QPoint m_dragFrom;
};

// The bar, made on first use at (20, 70); freed when it closes.
TfrmQBEOption& GetQBEOptionForm();
// The bar while it exists, else nullptr.
TfrmQBEOption* FindQBEOptionForm();
void ShowQBEOption(api::TTask& task, api::TRangeCondition& settings);

class Tfrmconfirmquerry : public QDialog {
public:
    Tfrmconfirmquerry(api::TTask& task, QWidget* parent = nullptr);
    ~Tfrmconfirmquerry() override;

    // A double click on a cell of the list.
    void CellDoubleClicked(int row, int column);
    // "开始": the task takes the enabled conditions.
    void Start();

    QTableWidget* list;
    QCheckBox* summaryBox;
    QPushButton* startButton;
    QPushButton* cancelButton;

private:
    void FillRow(int row);

    std::unique_ptr<TQbeConfirmation> m_confirm;
};

// Runs the confirmation instead of exec() when set (tests answer it so).
std::function<int(Tfrmconfirmquerry&)>& ConfirmQueryRunner();
// True at once when the task has no query condition; otherwise the confirmation's answer.
bool ConfirmQueryDlg(api::TTask& task, QWidget* owner = nullptr);

}  // namespace qs::analysis::ui
