// "任务属性": the identity of the open task and its task-wide settings on eight pages. "定义" on the close
// condition page leaves the dialog for the formula editor and comes back with every entry as it was.
#pragma once

#include "shell/TaskProperties.h"

#include <QDialog>

#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::shell::ui {

class TTaskPropForm : public QDialog {
public:
    // The dialog's result when it was left through "定义".
    static constexpr int kDefineResult = 2;

    explicit TTaskPropForm(api::TTask& task, QWidget* parent = nullptr);

    // The controls' values, and the controls set from values.
    TTaskPropValues Values() const;
    void SetValues(const TTaskPropValues& values);
    // The checks of OK; on a failure the page is selected and the message shown. True when stored.
    bool TryAccept();
    void accept() override { TryAccept(); }

    QTabWidget* Pages = nullptr;
    // page 0
    QLineEdit* reglabel = nullptr;
    QLineEdit* UpLabel = nullptr;
    QLineEdit* RegUserLabel = nullptr;
    QLineEdit* BBQLabel = nullptr;
    QLineEdit* NAmeLanbel = nullptr;
    QLineEdit* CaptionLabel = nullptr;
    QLineEdit* PathMemo = nullptr;
    QLineEdit* GUIDlabel = nullptr;
    QLabel* dbVersionLabel = nullptr;
    QLineEdit* TaskTagLabel = nullptr;
    // page 1
    QLineEdit* adjustedit = nullptr;
    QSpinBox* reservedecEdit = nullptr;
    QLineEdit* adjuststrEdit = nullptr;
    QGroupBox* BalanceDegreeRadioGroup = nullptr;
    QButtonGroup* BalanceDegree = nullptr;
    QGroupBox* MarginDistributeMethodRadiogroup = nullptr;
    QButtonGroup* MarginDistributeMethod = nullptr;
    QCheckBox* NotNeedBalanceInBalanceCheckBox = nullptr;
    // pages 2 and 3, shown only
    QLineEdit* checkuseredit = nullptr;
    QLineEdit* codenoteedit = nullptr;
    QLineEdit* upcodecheckedit = nullptr;
    QLineEdit* upcodenoteedit = nullptr;
    QCheckBox* AllowUpdateUpidCheckBox = nullptr;
    // page 4
    QButtonGroup* UpLoadErrUserModeRadioGroup = nullptr;
    QButtonGroup* RecieveUnExistUserModeRadioGroup = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* chbIgnoreInvisibleRptData = nullptr;
    QComboBox* UpLoadOptionComboBox = nullptr;
    QCheckBox* chDeleteHzWhenSubmit = nullptr;
    QCheckBox* ckHzUserAudit = nullptr;
    QCheckBox* ckUploadCheckInfoAudit = nullptr;
    QCheckBox* cbSubmitAllInBbhList = nullptr;
    // page 5
    QButtonGroup* AutoSaveIntervalRadioGroup = nullptr;
    // page 6
    QPlainTextEdit* RichEditCloseAudit = nullptr;
    QPushButton* DefineButton = nullptr;
    // page 7
    QButtonGroup* DeleteNodeOptRadioGroup = nullptr;
    QLineEdit* UserIdTitleEdit = nullptr;
    QLineEdit* UserNameTitleEdit = nullptr;
    QCheckBox* AutoDoD2TableCheckBox = nullptr;
    QCheckBox* CopyBBHCheckBox = nullptr;
    QCheckBox* DonotPrintDataCheckBox = nullptr;
    QCheckBox* NotPrintZeroCheck = nullptr;
    QCheckBox* dynamicPageNumberCheckBox = nullptr;
    QCheckBox* AllowInputSubNodeDataCheckBox = nullptr;
    QCheckBox* Check_PlanarXiaoJi = nullptr;
    QCheckBox* Check_autoAudit = nullptr;
    QCheckBox* NeedCheckXxbEmpty = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGeneralPage(const TTaskInfoTexts& info);
    void BuildBalancePage();
    void BuildCodePages();
    void BuildSubmitPage();
    void BuildAutoSavePage();
    void BuildCloseAuditPage();
    void BuildOtherPage();
    void FollowOnlyRound();
    void FollowUploadOption();

    api::TTask& m_task;
    TZeroPrint m_loadedZero = TZeroPrint::Print;
};

// Runs the dialog on the task; true when it was closed with "确定" (the values are then stored).
bool EditTaskProperties(api::TTask& task, QWidget* parent = nullptr);

// Tests drive the dialog here instead of exec (returning the dialog's result) and answer the formula
// editor; unset, the dialog runs modally and "定义" opens the formula wizard.
std::function<int(TTaskPropForm&)>& TaskPropRunner();
std::function<bool(api::TReport* xxb, std::string& formula)>& CloseAuditEditor();

}  // namespace qs::shell::ui
