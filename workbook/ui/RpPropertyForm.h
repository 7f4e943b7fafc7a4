// The report property dialog "报表属性设置" with its three small dialogs (the colour plan, the code display
// levels, the total codes), and the code-group properties dialog "代码组属性". The dialogs they open from
// other subsystems (the formula wizard, the rounding-balance head, the analysis range) are reached through
// TPropDialogHooks, which the program sets at start; while unset their buttons do nothing.
#pragma once

#include "share/api/report/Report.h"
#include "workbook/rules/ReportProps.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace qs::api {
class TCode;
class TTask;
}  // namespace qs::api

namespace qs::winkit {
class TEnhanceStrGrid;
class TRegComboBox;
}  // namespace qs::winkit

namespace qs::workbook {

struct TFormulaRequest {
    api::TReport* Report = nullptr;  // the report the formula is compiled over
    std::string Title;
    std::string Caption;
    char ResultType = '*';
    bool CodePicking = false;
};

struct TPropDialogHooks {
    // The formula wizard on formula; true on OK with formula replaced.
    std::function<bool(const TFormulaRequest& request, std::string& formula)> EditFormula;
    // The rounding-balance head dialog on the report.
    std::function<void(api::TReport& report)> EditAdjustHead;
    // The analysis-range dialog on the report's analysis object; true on OK.
    std::function<bool(api::TReport& report)> EditAnalyseOption;
};
TPropDialogHooks& PropDialogHooks();

// ---- "表元配色方案" ----

class TFormColor : public QDialog {
public:
    TFormColor(const TColorPlanEdit& plan, QWidget* parent = nullptr);
    // A swatch's colour chosen (what a double click does under "自定义"): slot 0 char, 1 logical, 2 numeric,
    // 3 date, 4 the fixed cells. Refused outside the custom schemes.
    bool PickColor(int slot, std::int32_t color);
    TColorPlanEdit Plan;
    QButtonGroup* DataSchemes = nullptr;
    QButtonGroup* FixSchemes = nullptr;
    QLabel* Swatches[5] = {};
    QPushButton* OkButton = nullptr;

private:
    void ShowColors();
};
// On OK writes the choices back into plan.
bool EditColorPlan(QWidget* parent, TColorPlanEdit& plan);

// ---- "代码显示级次" ----

class TfrmGetCodeLevel : public QDialog {
public:
    TfrmGetCodeLevel(const std::string& caption, const api::TCode& code, const api::TCodeDispOption& option,
                     QWidget* parent = nullptr);
    // Mode and Level from the choices.
    api::TCodeDispOption Result() const;
    QButtonGroup* Choices = nullptr;
    QComboBox* Levels = nullptr;
    QTreeWidget* Preview = nullptr;

private:
    void RefreshPreview();
    const api::TCode& m_code;
    api::TCodeDispOption m_option;
};
bool EditCodeDispOption(QWidget* parent, const std::string& caption, const api::TCode& code,
                        api::TCodeDispOption& option);

// ---- "定义合计代码" ----

class Tdeffobidencode : public QDialog {
public:
    Tdeffobidencode(const std::vector<std::string>& allCodes, const std::vector<std::string>& excluded,
                    QWidget* parent = nullptr);
    // A drop of the source list's selected item onto the target list; false when refused.
    bool DropCode(QListWidget* source, QListWidget* target);
    std::vector<std::string> Excluded() const;
    QListWidget* Available = nullptr;
    QListWidget* ExcludedList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
bool EditTotalCodes(QWidget* parent, const std::vector<std::string>& allCodes,
                    std::vector<std::string>& excluded);

// ---- "报表属性设置" ----

class TRpPropertyForm : public QDialog {
public:
    explicit TRpPropertyForm(api::TReport& report, QWidget* parent = nullptr);
    // Stores the values; on an error shows it and stays open. True when everything was stored.
    bool ApplyAndClose();
    bool Closed() const { return m_closed; }
    bool ClosedWithOk() const { return m_ok; }

    // The buttons' work.
    void EditColors();
    void EditDispCondition();
    void EditHead();
    void EditTotalCodesOfReport();
    void EditDispLevels();
    void EditAddLevels();
    void EditAnalyseRange();
    void EditRowCondition();

    QTabWidget* Pages = nullptr;
    QLineEdit* CodeEdit = nullptr;
    QLineEdit* AliasEdit = nullptr;
    QLineEdit* DetailEdit = nullptr;
    QCheckBox* NoPrintZero = nullptr;
    QCheckBox* AutoSum = nullptr;
    QCheckBox* NeedAdjust = nullptr;
    QCheckBox* SubTotal = nullptr;
    QCheckBox* ColorRow = nullptr;
    QPushButton* HeadButton = nullptr;
    QLabel* HeadLabel = nullptr;
    QComboBox* KindCombo = nullptr;
    winkit::TRegComboBox* DispCombo = nullptr;
    QPushButton* DispButton = nullptr;
    QLabel* UnitNameGroup = nullptr;
    // Variable-length page.
    QComboBox* GatherMode = nullptr;
    QLabel* GatherNote = nullptr;
    QLineEdit* CodeCellEdit = nullptr;
    QLineEdit* CustomKeyEdit = nullptr;
    QCheckBox* SubHJ = nullptr;
    QSpinBox* RowHeight = nullptr;
    QCheckBox* AddCode = nullptr;
    QCheckBox* CopyData = nullptr;
    QPushButton* AddCodeButton = nullptr;
    QWidget* GatherGroup = nullptr;
    // List pages.
    QLabel* SourceLabel = nullptr;
    QLineEdit* RowCondition = nullptr;
    QSpinBox* ListRowHeight = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildBasicPage();
    void BuildPlanarPage();
    void BuildListPage(TRpPropPage page);
    void UpdateStates();
    api::TCode* CodeCellTable() const;
    // Hides the dialog while a sub-dialog runs.
    template <class F>
    void Hidden(F&& work);

    api::TReport& m_report;
    TRpPropValues m_values;
    bool m_closed = false;
    bool m_ok = false;
};

// Shows the dialog without modality and waits until it has closed; true when it closed with OK.
bool ShowReportPropertyDialog(api::TReport& report, QWidget* parent = nullptr);
// The main window's "报表属性": the dialog inside the undo operation "报表属性" (the report copied first),
// committed on OK and dropped otherwise. True on OK: the caller refreshes the sheet.
bool RunReportPropertyAction(api::TReport& report, QWidget* parent = nullptr);

// ---- "代码组属性" ----

class TDefCodeForm : public QDialog {
public:
    explicit TDefCodeForm(api::TTask& task, QWidget* parent = nullptr);
    // Closing by either button: the definitions rebuilt when something changed; the result kept.
    void Finish(bool ok);
    bool Closed() const { return m_closed; }
    bool Result() const { return m_result; }
    bool Changed() const { return m_changed; }
    // The ellipsis button of a root cell.
    void EditRoot(int row);

    winkit::TEnhanceStrGrid* Grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    api::TTask& m_task;
    bool m_changed = false;
    bool m_closed = false;
    bool m_result = false;
};

// Shows the dialog without modality and waits until it has closed; true when it closed with OK.
bool EditCodeGroupProperties(api::TTask& task, QWidget* parent = nullptr);
// The main window's "设置代码组": the dialog, the task marked modified when it returns true.
bool RunCodeGroupPropertiesAction(api::TTask& task, QWidget* parent = nullptr);

}  // namespace qs::workbook
