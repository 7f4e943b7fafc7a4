/*
 * Shows and edits a task's properties on eight tab pages. The constructor runs each Build* method
 * in turn; each one creates its page's widgets and keeps them in the public members. It then reads
 * the stored values with LoadTaskProps, takes PrintEmpty from the workbook's print switch, and
 * writes everything into the controls with SetValues. Values() reads the controls back. TryAccept
 * checks them with CheckTaskProps and stores them only when the check passes. "定义" closes the
 * dialog with kDefineResult, and EditTaskProperties then opens the formula editor and runs the
 * same form again. TaskPropRunner and CloseAuditEditor, when set, replace exec and the formula
 * wizard.
 */
#include "shell/ui/TaskPropForm.h"

#include "lib/AuditItem.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "workbook/rules/PrintLayout.h"
#include "workbook/ui/FormulaWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>

namespace qs::shell::ui {

namespace {

// Tab titles indexed by the kProp* page constants. The constructor adds the pages in this same
// order, so a page constant is also its tab index, which is what
// Pages->setCurrentIndex(failure->Page) in TryAccept relies on.
constexpr const char* kPageNames[kTaskPropPageCount] = {
    "常规", "舍位平衡", "用户代码审核", "上级代码审核", "上报与载入", "自动存盘", "审核关闭条件", "其它设置"};

// A titled group of radio buttons numbered 0, 1, ... in order.
QButtonGroup* AddRadioGroup(QWidget* parent, QLayout* layout, const char* title,
                            std::initializer_list<const char*> items, QGroupBox** box = nullptr)
{
    auto* group = new QGroupBox(Q(title), parent);
    auto* inner = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    // Ids start at 0 and follow the list, so checkedId() returns the chosen item's position (for
    // example "较深" is 1), or -1 when nothing is checked.
    int id = 0;
    for (const char* item : items) {
        auto* radio = new QRadioButton(Q(item), group);
        inner->addWidget(radio);
        buttons->addButton(radio, id++);
    }
    layout->addWidget(group);
    if (box) *box = group;
    return buttons;
}

void Check(QButtonGroup* group, int id)
{
    // A stored id with no button, such as 5 in a three-item group, leaves the group as it was
    // instead of failing; checking a button in an exclusive group unchecks the others.
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

QCheckBox* AddCheck(QWidget* parent, QLayout* layout, const char* text)
{
    auto* box = new QCheckBox(Q(text), parent);
    layout->addWidget(box);
    return box;
}

// A read-only field as wide as its text.
QLineEdit* InfoField(QWidget* parent, QFormLayout* form, const char* label, const std::string& text,
                     const std::string& hint)
{
    auto* edit = new QLineEdit(Q(text), parent);
    edit->setReadOnly(true);
    edit->setToolTip(Q(hint));
    // The minimum width is the text's advance plus 16 pixels, so a long path or GUID is not
    // clipped when the form lays out its rows.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->text()) + 16);
    form->addRow(Q(label), edit);
    return edit;
}

}  // namespace

TTaskPropForm::TTaskPropForm(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(QStringLiteral("任务属性"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    // Every page must be built before SetValues runs below, because SetValues dereferences every
    // control pointer.
    BuildGeneralPage(TaskInfoTexts(task));
    BuildBalancePage();
    BuildCodePages();
    BuildSubmitPage();
    BuildAutoSavePage();
    BuildCloseAuditPage();
    BuildOtherPage();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TTaskPropForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TTaskPropForm::reject);
    layout->addWidget(buttons);

    TTaskPropValues values = LoadTaskProps(task);
    // The print-empty flag comes from the workbook's global switch, not from the task; TryAccept
    // writes it back to that same switch.
    values.PrintEmpty = workbook::PrintEmptyFormSwitch();
    // The zero-print state as loaded is kept and handed to StoreTaskProps next to the edited
    // values.
    m_loadedZero = values.ZeroPrint;
    SetValues(values);
    // The dialog always opens on the general page, whatever page the tabs were built on last.
    Pages->setCurrentIndex(kPropGeneral);
}

void TTaskPropForm::BuildGeneralPage(const TTaskInfoTexts& info)
{
    auto* page = new QWidget(Pages);
    auto* form = new QFormLayout(page);
    reglabel = InfoField(page, form, "注册单位:", info.Registered.first, info.Registered.second);
    UpLabel = InfoField(page, form, "", info.UpId.first, info.UpId.second);
    RegUserLabel = InfoField(page, form, "", info.Users.first, info.Users.second);
    BBQLabel = InfoField(page, form, "报表期类型:", info.PeriodKind.first, info.PeriodKind.second);
    NAmeLanbel = InfoField(page, form, "任务名称:", info.Name.first, info.Name.second);
    CaptionLabel = new QLineEdit(page);
    form->addRow(QStringLiteral("任务标题:"), CaptionLabel);
    const std::string path = m_task.GetTaskPath();
    PathMemo = InfoField(page, form, "任务路径:", path, path);
    // With the filter installed, eventFilter opens this path when the field is Ctrl-clicked.
    PathMemo->installEventFilter(this);
    GUIDlabel = InfoField(page, form, "GUID:", info.Guid.first, info.Guid.second);
    dbVersionLabel = new QLabel(Q(info.DbVersion.first), page);
    dbVersionLabel->setToolTip(Q(info.DbVersion.second));
    // addRow with a single widget lets the version label span the whole row, with no caption.
    form->addRow(dbVersionLabel);
    TaskTagLabel = InfoField(page, form, "任务类别:", info.TaskTag, "");
    Pages->addTab(page, Q(kPageNames[kPropGeneral]));
}

void TTaskPropForm::BuildBalancePage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    adjustedit = new QLineEdit(page);
    reservedecEdit = new QSpinBox(page);
    reservedecEdit->setRange(0, 8);
    adjuststrEdit = new QLineEdit(page);
    form->addRow(QStringLiteral("舍位平衡调整数量级:"), adjustedit);
    form->addRow(QStringLiteral("调整后保留小数位数:"), reservedecEdit);
    form->addRow(QStringLiteral("调整后计量单位表头文字:"), adjuststrEdit);
    layout->addLayout(form);
    BalanceDegree =
        AddRadioGroup(page, layout, "舍位平衡扫描深度:", {"标准", "较深", "深入"}, &BalanceDegreeRadioGroup);
    MarginDistributeMethod = AddRadioGroup(page, layout, "舍位平衡分配方式:", {"平均分配", "按比例分配"},
                                           &MarginDistributeMethodRadiogroup);
    NotNeedBalanceInBalanceCheckBox = AddCheck(page, layout, "只舍位不平衡");
    // clicked is emitted only on user action, not by setChecked, so SetValues has to call
    // FollowOnlyRound itself.
    connect(NotNeedBalanceInBalanceCheckBox, &QCheckBox::clicked, this, [this] { FollowOnlyRound(); });
    layout->addStretch();
    Pages->addTab(page, Q(kPageNames[kPropBalance]));
}

void TTaskPropForm::BuildCodePages()
{
    // A task without this audit item shows an empty condition instead of dereferencing null.
    const auto condition = [](const std::unique_ptr<lib::TAuditItem>& item) {
        return item ? item->Zz : std::string();
    };
    const auto shownOnly = [](QWidget* page, QFormLayout* form, const char* label, const std::string& text) {
        auto* edit = new QLineEdit(Q(text), page);
        // These fields are disabled and Values() never reads them, so pages 2 and 3 are display
        // only and nothing on them is stored.
        edit->setEnabled(false);
        form->addRow(Q(label), edit);
        return edit;
    };
    auto* user = new QWidget(Pages);
    auto* userForm = new QFormLayout(user);
    checkuseredit = shownOnly(user, userForm, "代码条件:", condition(m_task.UserCodeAudit));
    codenoteedit = shownOnly(user, userForm, "填报说明:", m_task.CheckUserCodeNote);
    Pages->addTab(user, Q(kPageNames[kPropUserCode]));
    auto* up = new QWidget(Pages);
    auto* upForm = new QFormLayout(up);
    upcodecheckedit = shownOnly(up, upForm, "审核条件:", condition(m_task.UpCodeAudit));
    upcodenoteedit = shownOnly(up, upForm, "填写说明:", m_task.CheckUpCodeNote);
    AllowUpdateUpidCheckBox = new QCheckBox(QStringLiteral("允许下级修改上级代码"), up);
    AllowUpdateUpidCheckBox->setChecked(m_task.AllowUpdateUpid);
    AllowUpdateUpidCheckBox->setEnabled(false);
    upForm->addRow(AllowUpdateUpidCheckBox);
    Pages->addTab(up, Q(kPageNames[kPropUpCode]));
}

void TTaskPropForm::BuildSubmitPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    UpLoadErrUserModeRadioGroup =
        AddRadioGroup(page, layout, "审核未通过时:", {"立即终止上报", "上报前提示", "不提示就上报"});
    RecieveUnExistUserModeRadioGroup =
        AddRadioGroup(page, layout, "当报表户不在报表户清单中时",
                      {"拒收上报数据", "接收上报数据并将报表户添加到报表户清单中",
                       "接收上报数据但不将报表户添加到报表户清单中"});
    CheckBox1 = AddCheck(page, layout, "读入上报数据时对单位名称进行检查、规范");
    chbIgnoreInvisibleRptData = AddCheck(page, layout, "不装入隐藏报表的数据");
    auto* row = new QFormLayout;
    UpLoadOptionComboBox = new QComboBox(page);
    for (const char* item : {"上报前提示", "上报本级单位(作为基层户上报)", "上报本级单位及其直接下级",
                             "上报全部", "上报选择的报表户"})
        UpLoadOptionComboBox->addItem(Q(item));
    row->addRow(QStringLiteral("默认上报内容:"), UpLoadOptionComboBox);
    layout->addLayout(row);
    // currentIndexChanged does not fire when the index stays the same (for example 0 set to 0), so
    // SetValues also calls FollowUploadOption directly.
    connect(UpLoadOptionComboBox, &QComboBox::currentIndexChanged, this, [this] { FollowUploadOption(); });
    chDeleteHzWhenSubmit = AddCheck(page, layout, "上报时自动剔除中间汇总节点");
    // The box can be hidden, but Values() still reads it and SetValues still sets it.
    chDeleteHzWhenSubmit->setVisible(ShowsDeleteHzWhenSubmit(m_task));
    ckHzUserAudit = AddCheck(page, layout, "上报时检查未通过审核的汇总户");
    ckUploadCheckInfoAudit = AddCheck(page, layout, "上报时审核包含合理性审核");
    cbSubmitAllInBbhList = AddCheck(page, layout, "必须上报报表户清单中全部报表户");
    layout->addStretch();
    Pages->addTab(page, Q(kPageNames[kPropSubmit]));
}

void TTaskPropForm::BuildAutoSavePage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    // The stored AutoSaveIndex is the item's position, not a count of minutes: 3 means "每隔5分钟".
    AutoSaveIntervalRadioGroup =
        AddRadioGroup(page, layout, "",
                      {"不自动存盘", "每隔1分钟自动存盘", "每隔3分钟自动存盘", "每隔5分钟自动存盘",
                       "每隔8分钟自动存盘", "每隔10分钟自动存盘", "每隔30分钟自动存盘", "每隔60分钟自动存盘"});
    layout->addStretch();
    Pages->addTab(page, Q(kPageNames[kPropAutoSave]));
}

void TTaskPropForm::BuildCloseAuditPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("审核关闭条件:"), page));
    auto* note = new QLabel(
        QStringLiteral("在下面的编辑框中可以输入一个条件，审核报表时如果该条件为真，那么就审核通过"), page);
    note->setWordWrap(true);
    layout->addWidget(note);
    RichEditCloseAudit = new QPlainTextEdit(page);
    layout->addWidget(RichEditCloseAudit);
    DefineButton = new QPushButton(QStringLiteral("定义"), page);
    layout->addWidget(DefineButton, 0, Qt::AlignRight);
    // Leaves the dialog with result 2 and without running TryAccept's checks; EditTaskProperties
    // sees that result, edits the formula and shows the form again.
    connect(DefineButton, &QPushButton::clicked, this, [this] { done(kDefineResult); });
    Pages->addTab(page, Q(kPageNames[kPropCloseAudit]));
}

void TTaskPropForm::BuildOtherPage()
{
    auto* page = new QWidget(Pages);
    auto* layout = new QVBoxLayout(page);
    DeleteNodeOptRadioGroup =
        AddRadioGroup(page, layout, "删除汇总节点时:", {"删除全部子节点", "变成父节点的子节点"});
    auto* form = new QFormLayout;
    UserIdTitleEdit = new QLineEdit(page);
    UserNameTitleEdit = new QLineEdit(page);
    form->addRow(QStringLiteral("代码标题："), UserIdTitleEdit);
    form->addRow(QStringLiteral("名字标题："), UserNameTitleEdit);
    layout->addLayout(form);
    AutoDoD2TableCheckBox = AddCheck(page, layout, "任务审核、任务计算时自动作用于变长表");
    CopyBBHCheckBox = AddCheck(page, layout, "增加报表期时自动增加所有单位");
    DonotPrintDataCheckBox = AddCheck(page, layout, "打印空表");
    NotPrintZeroCheck = AddCheck(page, layout, "不打印表元0值");
    // Three states, which Values() and SetValues map onto TZeroPrint: partly checked is Mixed,
    // checked is NoPrint, unchecked is Print.
    NotPrintZeroCheck->setTristate(true);
    dynamicPageNumberCheckBox = AddCheck(page, layout, "动态设置打印页码");
    AllowInputSubNodeDataCheckBox = AddCheck(page, layout, "允许越级录入下级数据");
    Check_PlanarXiaoJi = AddCheck(page, layout, "变长表在罗列下级所有数据行时，带下级合计行（显示为小计）");
    Check_autoAudit = AddCheck(page, layout, "在填写时自动审核");
    // Hidden, yet it still takes part in Values() and SetValues, so its stored value passes
    // through unchanged.
    Check_autoAudit->setVisible(false);
    NeedCheckXxbEmpty = AddCheck(page, layout, "检查信息表单位名称表元外的其他非空表元");
    layout->addStretch();
    Pages->addTab(page, Q(kPageNames[kPropOther]));
}

void TTaskPropForm::FollowOnlyRound()
{
    // Only-round disables the scan-depth and distribution groups. Their selection stays, and
    // Values() still reports it.
    const bool balance = !NotNeedBalanceInBalanceCheckBox->isChecked();
    BalanceDegreeRadioGroup->setEnabled(balance);
    MarginDistributeMethodRadiogroup->setEnabled(balance);
}

void TTaskPropForm::FollowUploadOption()
{
    // The "submit all" box is usable only with the "上报全部" option. With any other option it is also
    // unchecked, so Values() reports false for it.
    const bool all = UpLoadOptionComboBox->currentIndex() == kUploadAll;
    cbSubmitAllInBbhList->setEnabled(all);
    if (!all) cbSubmitAllInBbhList->setChecked(false);
}

TTaskPropValues TTaskPropForm::Values() const
{
    TTaskPropValues v;
    v.Caption = S(CaptionLabel->text());
    v.Magnitude = S(adjustedit->text());
    v.Decimals = reservedecEdit->value();
    v.Adjuststr = S(adjuststrEdit->text());
    v.BalanceDegree = BalanceDegree->checkedId();
    v.Distribution = MarginDistributeMethod->checkedId();
    v.OnlyRound = NotNeedBalanceInBalanceCheckBox->isChecked();
    v.UpLoadErrUserMode = UpLoadErrUserModeRadioGroup->checkedId();
    v.RecieveUnExistUserMode = RecieveUnExistUserModeRadioGroup->checkedId();
    v.CheckUserName = CheckBox1->isChecked();
    v.IgnoreInvisibleRptData = chbIgnoreInvisibleRptData->isChecked();
    v.UpLoadOption = UpLoadOptionComboBox->currentIndex();
    v.DeleteHzWhenSubmit = chDeleteHzWhenSubmit->isChecked();
    v.HzUserAudit = ckHzUserAudit->isChecked();
    v.UploadCheckInfoAudit = ckUploadCheckInfoAudit->isChecked();
    v.SubmitAllInBbhList = cbSubmitAllInBbhList->isChecked();
    v.AutoSaveIndex = AutoSaveIntervalRadioGroup->checkedId();
    v.CloseAudit = S(RichEditCloseAudit->toPlainText());
    v.DeleteNodeOpt = DeleteNodeOptRadioGroup->checkedId();
    v.UserIdTitle = S(UserIdTitleEdit->text());
    v.UserNameTitle = S(UserNameTitleEdit->text());
    v.AutoDoD2Table = AutoDoD2TableCheckBox->isChecked();
    v.CopyBBH = CopyBBHCheckBox->isChecked();
    v.PrintEmpty = DonotPrintDataCheckBox->isChecked();
    const Qt::CheckState zero = NotPrintZeroCheck->checkState();
    // Reverse of the mapping in SetValues; the two must change together, or a stored state will
    // not survive a round trip.
    v.ZeroPrint = zero == Qt::PartiallyChecked ? TZeroPrint::Mixed
                  : zero == Qt::Checked        ? TZeroPrint::NoPrint
                                               : TZeroPrint::Print;
    v.DynamicPageNumber = dynamicPageNumberCheckBox->isChecked();
    v.AllowInputSubNodeData = AllowInputSubNodeDataCheckBox->isChecked();
    v.PlanarXiaoJi = Check_PlanarXiaoJi->isChecked();
    v.AutoAudit = Check_autoAudit->isChecked();
    v.CheckXxbEmpty = NeedCheckXxbEmpty->isChecked();
    return v;
}

void TTaskPropForm::SetValues(const TTaskPropValues& v)
{
    CaptionLabel->setText(Q(v.Caption));
    adjustedit->setText(Q(v.Magnitude));
    reservedecEdit->setValue(v.Decimals);
    adjuststrEdit->setText(Q(v.Adjuststr));
    Check(BalanceDegree, v.BalanceDegree);
    Check(MarginDistributeMethod, v.Distribution);
    NotNeedBalanceInBalanceCheckBox->setChecked(v.OnlyRound);
    // Needed here because setChecked above does not emit clicked, so the groups would otherwise
    // keep their old enabled state.
    FollowOnlyRound();
    Check(UpLoadErrUserModeRadioGroup, v.UpLoadErrUserMode);
    Check(RecieveUnExistUserModeRadioGroup, v.RecieveUnExistUserMode);
    CheckBox1->setChecked(v.CheckUserName);
    chbIgnoreInvisibleRptData->setChecked(v.IgnoreInvisibleRptData);
    UpLoadOptionComboBox->setCurrentIndex(v.UpLoadOption);
    chDeleteHzWhenSubmit->setChecked(v.DeleteHzWhenSubmit);
    ckHzUserAudit->setChecked(v.HzUserAudit);
    ckUploadCheckInfoAudit->setChecked(v.UploadCheckInfoAudit);
    cbSubmitAllInBbhList->setChecked(v.SubmitAllInBbhList);
    FollowUploadOption();
    Check(AutoSaveIntervalRadioGroup, v.AutoSaveIndex);
    RichEditCloseAudit->setPlainText(Q(v.CloseAudit));
    Check(DeleteNodeOptRadioGroup, v.DeleteNodeOpt);
    UserIdTitleEdit->setText(Q(v.UserIdTitle));
    UserNameTitleEdit->setText(Q(v.UserNameTitle));
    AutoDoD2TableCheckBox->setChecked(v.AutoDoD2Table);
    CopyBBHCheckBox->setChecked(v.CopyBBH);
    DonotPrintDataCheckBox->setChecked(v.PrintEmpty);
    NotPrintZeroCheck->setCheckState(v.ZeroPrint == TZeroPrint::Mixed     ? Qt::PartiallyChecked
                                     : v.ZeroPrint == TZeroPrint::NoPrint ? Qt::Checked
                                                                          : Qt::Unchecked);
    dynamicPageNumberCheckBox->setChecked(v.DynamicPageNumber);
    AllowInputSubNodeDataCheckBox->setChecked(v.AllowInputSubNodeData);
    Check_PlanarXiaoJi->setChecked(v.PlanarXiaoJi);
    Check_autoAudit->setChecked(v.AutoAudit);
    NeedCheckXxbEmpty->setChecked(v.CheckXxbEmpty);
}

bool TTaskPropForm::TryAccept()
{
    const TTaskPropValues values = Values();
    std::string compiled;
    // On success CheckTaskProps fills compiled, which is passed unchanged to StoreTaskProps. On
    // failure nothing is stored.
    if (const std::optional<TTaskPropFailure> failure = CheckTaskProps(m_task, values, compiled)) {
        Pages->setCurrentIndex(failure->Page);
        // Only a balance-page failure focuses the magnitude field and selects its text; other
        // pages are only brought to the front.
        if (failure->Page == kPropBalance) {
            adjustedit->setFocus();
            adjustedit->selectAll();
        }
        winkit::ShowErrorBox(failure->Message);
        return false;
    }
    StoreTaskProps(m_task, values, m_loadedZero, compiled);
    workbook::SetPrintEmptyFormSwitch(values.PrintEmpty);
    // done() rather than accept(), because accept() is overridden to call TryAccept and would call
    // this method again.
    done(QDialog::Accepted);
    return true;
}

bool TTaskPropForm::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on the path field while Ctrl is held opens the path as a local-file URL
    // through the desktop's handler.
    if (watched == PathMemo && event->type() == QEvent::MouseButtonRelease &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier))
        QDesktopServices::openUrl(QUrl::fromLocalFile(PathMemo->text()));
    // The event is passed on, not consumed, so the field still handles the click normally.
    return QDialog::eventFilter(watched, event);
}

std::function<int(TTaskPropForm&)>& TaskPropRunner()
{
    // A function-local static that stays empty until a test assigns it, in which case exec() is
    // used.
    static std::function<int(TTaskPropForm&)> runner;
    return runner;
}

std::function<bool(api::TReport* xxb, std::string& formula)>& CloseAuditEditor()
{
    static std::function<bool(api::TReport*, std::string&)> editor;
    return editor;
}

bool EditTaskProperties(api::TTask& task, QWidget* parent)
{
    // One form object serves every round, so entries made before "定义" are still in place when the
    // dialog comes back.
    TTaskPropForm form(task, parent);
    for (;;) {
        const int result = TaskPropRunner() ? TaskPropRunner()(form) : form.exec();
        // Any result other than kDefineResult ends the loop; only QDialog::Accepted, which
        // TryAccept sets after storing, returns true.
        if (result != TTaskPropForm::kDefineResult) return result == QDialog::Accepted;
        std::string formula = S(form.RichEditCloseAudit->toPlainText());
        // The formula editor gets the report returned by task.GetXxbReport() together with the
        // current text of the close condition.
        api::TReport* xxb = task.GetXxbReport();
        const bool accepted = CloseAuditEditor() ? CloseAuditEditor()(xxb, formula)
                                                 : workbook::EditFormulaDlg(xxb, "审核关闭条件", formula, 'L');
        // When the editor is cancelled the text stays as it was; either way the loop shows the
        // dialog again.
        if (accepted) form.RichEditCloseAudit->setPlainText(Q(formula));
    }
}

}  // namespace qs::shell::ui
