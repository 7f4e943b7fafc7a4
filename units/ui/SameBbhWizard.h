// The wizard "同户集筛选" that rebuilds a same-unit dataset from its linked dataset (periods, rules, filter
// indicators, the search with its progress), the editor of one filter indicator "编辑筛选指标", and the
// confirmation "同户筛选" in which the user pages through the exact and suspected units, takes wrong matches
// out and decides whether the lists are imported.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "units/sameunit/SameBbhCalc.h"
#include "units/sameunit/SameBbhPaging.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::lib {
class TVCLProgress;
}
namespace qs::winkit {
class TWizardNotebook;
}

namespace qs::units::ui {

// What the wizard asks of the main window.
struct TSameBbhWizardHooks {
    std::function<void(const std::string& dataset)> SwitchDataset;
    // The task's period list, the period box, the unit filter and the unit list read again.
    std::function<void()> RefreshTaskData;
};

// "编辑筛选指标": one filter indicator over the information report, added (editing nullptr) or changed.
class TfrmEditSamebbhFilter : public QDialog {
public:
    TfrmEditSamebbhFilter(api::TReport& report, sameunit::TSameBbhFilters& filters,
                          sameunit::TSameBbhFilter* editing, QWidget* parent = nullptr);

    // "确定": the checks in order, the first refusal shown with the editor left open; else stored and
    // closed.
    void OkClicked();
    sameunit::TSameBbhFilter* Stored() const { return m_stored; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* CurrentEdit() const { return m_current; }
    QLineEdit* PreviousEdit() const { return m_previous; }
    QLineEdit* ToleranceEdit() const { return m_tolerance; }

private:
    void PickFormula(QLineEdit* edit);

    api::TReport& m_report;
    sameunit::TSameBbhFilters& m_filters;
    sameunit::TSameBbhFilter* m_editing;
    sameunit::TSameBbhFilter* m_stored = nullptr;
    QLineEdit* m_name;
    QLineEdit* m_current;
    QLineEdit* m_previous;
    QLineEdit* m_tolerance;
};

// "同户筛选": the lists are changed in place; Import() tells whether the user chose "导入同户集".
class TfrmSameBbhComfirm : public QDialog {
public:
    TfrmSameBbhComfirm(api::TTask& task, const sameunit::TSameBbhOption& option, sameunit::TSameBbqUsers& exact,
                       sameunit::TSameBbqUsers& suspected, QWidget* parent = nullptr);

    // 0 "完全同户", 1 "疑似同户": that list from its first unit.
    void ShowList(int which);
    void FirstPage();
    void NextPage();
    void PriorPage();
    void LastPage();
    // Takes the spin box's value when it changed and shows the page again.
    void ApplyPageSize();
    // "剔除": the selected rows' units leave every period of the shown list.
    void RemoveSelected();
    // "复制": the list's selected rows, one line each, the cells joined by tabs.
    void CopyRows(QTreeWidget* list);
    // The unit of that row of the upper list in every period, latest first.
    void ShowDetails(int row);

    bool Import() const { return m_import; }
    const sameunit::TSameBbhPager& Pager() const { return m_pager; }
    QComboBox* ListBox() const { return m_which; }
    QTreeWidget* Upper() const { return m_upper; }
    QTreeWidget* Lower() const { return m_lower; }
    QLabel* CountLabel() const { return m_count; }
    QSpinBox* PageSizeBox() const { return m_size; }
    QPushButton* ImportButton() const { return m_importButton; }

private:
    void ShowPage();
    void MoveDone(bool changed);
    QStringList Cells(std::size_t period, std::size_t unit, const QString& first) const;

    api::TTask& m_task;
    const sameunit::TSameBbhOption& m_option;
    sameunit::TSameBbqUsers& m_exact;
    sameunit::TSameBbqUsers& m_suspected;
    sameunit::TSameBbqUsers* m_shown = nullptr;
    sameunit::TSameBbhPager m_pager;
    bool m_import = false;
    QComboBox* m_which;
    QTreeWidget* m_upper;
    QTreeWidget* m_lower;
    QLabel* m_count;
    QSpinBox* m_size;
    QPushButton* m_importButton;
};

// Shows the confirmation without an owner and returns once it closed: true on "导入同户集".
bool ConfirmSameBbh(api::TTask& task, const sameunit::TSameBbhOption& option, sameunit::TSameBbqUsers& exact,
                    sameunit::TSameBbqUsers& suspected);

class TfrmSamebbhFilter : public QDialog {
public:
    TfrmSamebbhFilter(api::TTask* task, std::string sameUnitDataset, std::string linkedDataset,
                      TSameBbhWizardHooks hooks);
    ~TfrmSamebbhFilter() override;

    // Raises "taskbook不存在！" without a task; switches the main window to the linked dataset and fills the
    // pages.
    void Init();
    void Next();
    void Back();
    // "取消(&C)": asks once the search started; stops it and closes on Yes.
    void CancelClicked();
    void SetAllPeriods(bool ticked);
    void AddFilter();
    void EditFilter();
    void DeleteFilter();

    std::string Page() const;
    bool Done() const { return m_done; }
    bool Imported() const { return m_imported; }
    sameunit::TSameBbhOption& Option() { return m_option; }
    QComboBox* DatasetBox() const { return m_dataset; }
    QListWidget* PeriodList() const { return m_periods; }
    QCheckBox* ExactRule() const { return m_exact; }
    QCheckBox* LegalRule() const { return m_byLegal; }
    QCheckBox* NameRule() const { return m_byName; }
    QComboBox* ScopeBox() const { return m_scope; }
    QTreeWidget* FilterList() const { return m_filters; }
    QPushButton* FinishButton() const { return m_finish; }
    QLabel* Heading() const { return m_heading; }
    QLabel* ClickFinish() const { return m_clickFinish; }
    lib::TVCLProgress* Progress() const { return m_progress; }

    // The confirmation of the found lists (ConfirmSameBbh unless a test answers).
    std::function<bool(const sameunit::TSameBbhOption&, sameunit::TSameBbqUsers&, sameunit::TSameBbqUsers&)> Confirm;
    // The filter editor for a new (nullptr) or an existing filter: the stored filter, or nullptr when
    // cancelled (the editor dialog unless a test answers).
    std::function<sameunit::TSameBbhFilter*(sameunit::TSameBbhFilter* editing)> EditOne;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartSearch();
    void FillFilterRow(int row);

    api::TTask* m_task;
    std::string m_sameName;
    std::string m_linkedName;
    TSameBbhWizardHooks m_hooks;
    sameunit::TSameBbhOption m_option;
    std::unique_ptr<sameunit::TSameBbhCalcFactory> m_factory;
    bool m_running = false;
    bool m_done = false;
    bool m_imported = false;
    std::unique_ptr<winkit::TWizardNotebook> m_pages;
    QComboBox* m_dataset = nullptr;
    QListWidget* m_periods = nullptr;
    QCheckBox* m_exact = nullptr;
    QCheckBox* m_byLegal = nullptr;
    QCheckBox* m_byName = nullptr;
    QComboBox* m_scope = nullptr;
    QTreeWidget* m_filters = nullptr;
    lib::TVCLProgress* m_progress = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_clickFinish = nullptr;
    QPushButton* m_finish = nullptr;
};

// Runs the wizard without blocking other windows and returns once it closed: true when it imported.
bool RunSameBbhFilter(api::TTask* task, const std::string& sameUnitDataset, const std::string& linkedDataset,
                      const TSameBbhWizardHooks& hooks);

}  // namespace qs::units::ui
