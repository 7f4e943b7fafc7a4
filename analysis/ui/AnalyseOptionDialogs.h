// "分析范围设定" (the analysis range of a filter option, with its plan and apply menus) and "分析模板" (the
// task's analysis plans).
#pragma once

#include <QDialog>

#include <vector>

#include "analysis/AnalyseOptionEdit.h"
#include "analysis/AnalysisPlans.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace qs::analysis::ui {

class TfrmAnalyseOption : public QDialog {
public:
    TfrmAnalyseOption(TFilterOption& option, bool planMode, QWidget* parent = nullptr);
    ~TfrmAnalyseOption() override;

    // The values as the controls show them.
    TAnalyseOptionValues Values() const;
    void Load(const TAnalyseOptionValues& values);
    // "确定": checks, the named filters, the option; false keeps the dialog open.
    bool TryAccept();
    void ChooseRange(int stored);
    void MoveFrom(int delta);
    void MoveTo(int delta);
    // "保存为任务分析模板" with the name given; false when refused or cancelled.
    bool SaveAsPlan();
    void UsePlan(int index);
    // "应用到...": 0 the same group, 1 all analysis sheets.
    void ApplyTo(int which);

    QListWidget* pages;
    QStackedWidget* stack;
    QButtonGroup* periodKind;
    QListWidget* periodList;
    QButtonGroup* customKind;
    QSpinBox* preCount;
    QComboBox* specialBox;
    QLineEdit* fromEdit;
    QLineEdit* toEdit;
    QComboBox* filterName;
    QLineEdit* expression;
    QButtonGroup* rangeGroup;
    QButtonGroup* btypeGroup;
    QButtonGroup* planarGroup;
    QCheckBox* multiRow;
    QPushButton* planButton;
    QPushButton* applyButton;
    TAnalysisPlans Plans;

private:
    void FillFilterNames();
    void ShowOffsets();
    void RebuildPlanMenu();

    TFilterOption& m_option;
    std::vector<int> m_specials;
    std::string m_fromBase, m_toBase;
    int m_fromOffset = 0, m_toOffset = 0;
    QMenu* m_useMenu = nullptr;
};

bool EditAnalyseOption(TFilterOption& option, QWidget* owner = nullptr);
bool EditPlanOption(TFilterOption& option, QWidget* owner = nullptr);

class TfrmAnalysisPlans : public QDialog {
public:
    explicit TfrmAnalysisPlans(api::TTask& task, QWidget* parent = nullptr);
    void AddPlan();
    void EditSelected();
    void RenameSelected();
    void DeleteSelected();
    // "确定": the plans written to their file.
    bool TryAccept();

    QListWidget* list;
    TAnalysisPlans Plans;
};

bool EditAnalysisPlans(api::TTask& task, QWidget* owner = nullptr);

}  // namespace qs::analysis::ui
