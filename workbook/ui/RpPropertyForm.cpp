/*
 * Dialogs for editing report and task settings: a cell colour plan, code display levels, the codes
 * left out of totals, a tabbed report property dialog and a grid of code-group roots. The property
 * dialog loads a TRpPropValues copy from the report once. Sub-dialogs and the PropDialogHooks
 * callbacks edit parts of that copy, or the report itself. ApplyAndClose then merges the widget
 * values into the copy and hands it to ApplyReportProps. Both main dialogs run modelessly, each
 * with its own event loop that runs until the dialog's Closed flag is set. The callers then commit
 * an undo group, or mark the task modified, only when the dialog ends with OK.
 */
#include "workbook/ui/RpPropertyForm.h"
#include "platform/ui/qt/StepAside.h"

#include "lib/RtlText.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/Texts.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "winkit/ui/EnhanceStrGrid.h"
#include "winkit/ui/RegControls.h"
#include "winkit/ui/Treeview.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs::workbook {

namespace {

// A Delphi colour ($00BBGGRR) as Qt's.
QColor ToQColor(std::int32_t color)
{
    // The value is cast to unsigned so the shifts never sign-extend. For example, 0x00FF8040 gives
    // red 0x40, green 0x80 and blue 0xFF, and the masks drop bits 24–31.
    const auto c = static_cast<std::uint32_t>(color);
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

// This is the inverse of ToQColor: red goes in the low byte, green in the next, blue in the third,
// and the top byte is zero. The QColor's alpha is dropped, so QColor(0x40,0x80,0xFF) gives
// 0x00FF8040.
std::int32_t FromQColor(const QColor& color)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red()) |
                                     (static_cast<std::uint32_t>(color.green()) << 8) |
                                     (static_cast<std::uint32_t>(color.blue()) << 16));
}

// Adds one radio button per item, with the button id equal to the item's index, so checkedId and
// idClicked report positions in items. No button is checked; callers check one. With no items the
// group is empty and checkedId() is -1.
QButtonGroup* RadioGroup(QWidget* parent, QBoxLayout* layout, const std::vector<std::string>& items)
{
    auto* group = new QButtonGroup(parent);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(Q(items[i]), parent);
        group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    return group;
}

// Reports a double click on any object it watches to the callback and swallows the event by
// returning true. Every other event passes through. The filter is owned by its QObject parent.
class TColorSwatchFilter : public QObject {
public:
    TColorSwatchFilter(QObject* parent, std::function<void(QObject*)> onDouble)
        : QObject(parent), m_onDouble(std::move(onDouble))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_onDouble(watched);
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject*)> m_onDouble;
};

}  // namespace

// The hooks are fetched from the App's per-type store and created on first use. Their callbacks
// may be empty, and every caller in this file tests a callback before calling it.
TPropDialogHooks& PropDialogHooks() { return App::Instance().GetOrCreate<TPropDialogHooks>(); }

// ---- the colour plan ----

TFormColor::TFormColor(const TColorPlanEdit& plan, QWidget* parent) : QDialog(parent), Plan(plan)
{
    setWindowTitle(Q(kColorPlanCaption));
    auto* layout = new QVBoxLayout(this);
    auto* schemes = new QHBoxLayout;
    auto* dataBox = new QGroupBox(QStringLiteral("数据表元配色方案："), this);
    auto* dataLayout = new QVBoxLayout(dataBox);
    // Button ids are positions in DataSchemeNames, which is how DataCellmode and FixCellMode are
    // compared and stored below.
    DataSchemes = RadioGroup(dataBox, dataLayout, DataSchemeNames());
    auto* fixBox = new QGroupBox(QStringLiteral("固定表元配色方案："), this);
    auto* fixLayout = new QVBoxLayout(fixBox);
    FixSchemes = RadioGroup(fixBox, fixLayout, FixSchemeNames());
    schemes->addWidget(dataBox);
    schemes->addWidget(fixBox);
    layout->addLayout(schemes);
    auto* samples = new QFormLayout;
    // Labels for swatches 0–3, in the order that ShowColors and PickColor use for CharCell,
    // LogicCell, NumColor and DateCell. Swatch 4 is the formula sample.
    const char* names[] = {"字符表元", "逻辑表元", "数值表元", "日期表元"};
    // One filter serves all five swatches, and the lambda finds the slot by pointer. Slot 4
    // depends on FixCellMode and slots 0–3 on DataCellmode. The colour picker opens only when that
    // mode is 3.
    auto* filter = new TColorSwatchFilter(this, [this](QObject* swatch) {
        for (int slot = 0; slot < 5; ++slot)
            if (Swatches[slot] == swatch) {
                const bool custom = slot == 4 ? Plan.FixCellMode == 3 : Plan.DataCellmode == 3;
                if (!custom) return;
                // The picker starts from the swatch's current background. A cancelled picker
                // returns an invalid colour, so the plan is left unchanged.
                const QColor chosen =
                    QColorDialog::getColor(Swatches[slot]->palette().color(QPalette::Window), this);
                if (chosen.isValid()) PickColor(slot, FromQColor(chosen));
            }
    });
    for (int i = 0; i < 5; ++i) {
        Swatches[i] = new QLabel(this);
        Swatches[i]->setAutoFillBackground(true);
        Swatches[i]->setMinimumSize(60, 18);
        Swatches[i]->setFrameStyle(QFrame::Box);
        Swatches[i]->installEventFilter(filter);
        samples->addRow(i < 4 ? QString::fromUtf8(names[i]) : QStringLiteral("公式表元示例："), Swatches[i]);
    }
    layout->addLayout(samples);
    OkButton = lib::AddOkCancelRow(*this, *layout, [this] { accept(); });
    // The stored modes are clamped to at most 3 before looking up a button. A stored mode of 7,
    // for example, checks button 3.
    DataSchemes->button(std::min<int>(Plan.DataCellmode, 3))->setChecked(true);
    FixSchemes->button(std::min<int>(Plan.FixCellMode, 3))->setChecked(true);
    // Choosing a data scheme rewrites the four data colours through ApplyDataScheme before
    // redrawing. A fix scheme only changes how the formula sample is framed, so choosing one just
    // redraws.
    connect(DataSchemes, &QButtonGroup::idClicked, this, [this](int id) {
        Plan.DataCellmode = static_cast<std::uint8_t>(id);
        ApplyDataScheme(Plan);
        ShowColors();
    });
    connect(FixSchemes, &QButtonGroup::idClicked, this, [this](int id) {
        Plan.FixCellMode = static_cast<std::uint8_t>(id);
        ShowColors();
    });
    // Runs once the buttons are checked, so the swatches show the scheme's colours from the start.
    ApplyDataScheme(Plan);
    ShowColors();
}

// Slots 0–3 write CharCell, LogicCell, NumColor or DateCell, and slot 4 writes FixCell. The write
// happens only when the governing mode is 3. Otherwise the method returns false and leaves the
// plan untouched.
bool TFormColor::PickColor(int slot, std::int32_t color)
{
    if (slot == 4) {
        if (Plan.FixCellMode != 3) return false;
        Plan.FixCell = color;
    } else {
        if (Plan.DataCellmode != 3) return false;
        std::int32_t* colors[] = {&Plan.CharCell, &Plan.LogicCell, &Plan.NumColor, &Plan.DateCell};
        *colors[slot] = color;
    }
    ShowColors();
    return true;
}

void TFormColor::ShowColors()
{
    const std::int32_t colors[] = {Plan.CharCell, Plan.LogicCell, Plan.NumColor, Plan.DateCell};
    for (int i = 0; i < 4; ++i) {
        QPalette p = Swatches[i]->palette();
        p.setColor(QPalette::Window, ToQColor(colors[i]));
        Swatches[i]->setPalette(p);
    }
    // The formula-cell sample: the tip colour for "基本醒目", else a light yellow.
    QPalette p = Swatches[4]->palette();
    p.setColor(QPalette::Window,
               Plan.DataCellmode == 1 ? QPalette().color(QPalette::ToolTipBase) : ToQColor(0xFFFF80));
    Swatches[4]->setPalette(p);
    // FixCellMode 2 draws the formula sample flat and other modes draw it raised. Mode 0 also
    // gives it a 2-pixel frame instead of 1.
    Swatches[4]->setFrameShadow(Plan.FixCellMode == 2 ? QFrame::Plain : QFrame::Raised);
    Swatches[4]->setLineWidth(Plan.FixCellMode == 0 ? 2 : 1);
}

// The form edits its own copy of the plan. The caller's plan is overwritten only when the dialog
// is accepted, so Cancel leaves it as it was.
bool EditColorPlan(QWidget* parent, TColorPlanEdit& plan)
{
    TFormColor form(plan, parent);
    if (form.exec() != QDialog::Accepted) return false;
    plan = form.Plan;
    return true;
}

// ---- code display levels ----

TfrmGetCodeLevel::TfrmGetCodeLevel(const std::string& caption, const api::TCode& code,
                                   const api::TCodeDispOption& option, QWidget* parent)
    : QDialog(parent), m_code(code), m_option(option)
{
    // An empty caption falls back to kCodeDispCaption.
    setWindowTitle(Q(caption.empty() ? std::string(kCodeDispCaption) : caption));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("设置"), this);
    auto* boxLayout = new QVBoxLayout(box);
    // RefreshPreview and Result read the choice by position: id 0 shows every level, id 1 shows
    // levels up to the combo's choice, and any other id shows the leaf list.
    Choices = RadioGroup(box, boxLayout, CodeLevelChoices(option.Text));
    Levels = new QComboBox(box);
    // Combo entry i holds level i+1, so the index is always the level minus 1. When
    // CodeLevelsOffered is below 1 the combo is empty and its index is -1.
    for (int level = 1; level <= CodeLevelsOffered(code); ++level) Levels->addItem(QString::number(level));
    boxLayout->addWidget(Levels);
    layout->addWidget(box);
    Preview = new QTreeWidget(this);
    Preview->setHeaderHidden(true);
    layout->addWidget(Preview, 1);
    lib::AddOkCancelRow(*this, *layout, [this] { accept(); });

    // The mode is clamped to 2 so that a stored value above the last choice still checks a button.
    Choices->button(std::min<int>(option.Mode, 2))->setChecked(true);
    Levels->setCurrentIndex(InitialCodeLevel(option, code) - 1);
    // The level only matters for choice 1, so the combo is enabled only then, both here and on
    // every click.
    Levels->setEnabled(option.Mode == 1);
    connect(Choices, &QButtonGroup::idClicked, this, [this](int id) {
        Levels->setEnabled(id == 1);
        RefreshPreview();
    });
    connect(Levels, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    RefreshPreview();
}

// Rebuilds the preview tree from scratch on every change of choice or level.
void TfrmGetCodeLevel::RefreshPreview()
{
    Preview->clear();
    switch (Choices->checkedId()) {
    case 0: winkit::LoadCodeTreeView(*Preview, m_code, "", 0, api::TCode::MaxLevels, ""); break;
    // currentIndex()+1 turns the combo position back into a level. An empty combo gives level 0.
    case 1: winkit::LoadCodeTreeView(*Preview, m_code, "", 0, Levels->currentIndex() + 1, ""); break;
    default:
        for (const std::string& line : LeafCodeLines(m_code))
            new QTreeWidgetItem(Preview, QStringList{Q(line)});
        break;
    }
}

// Starts from the original option, so Text and any other fields pass through unchanged. std::max
// turns -1 (no button checked, or an empty combo) into 0 before narrowing to uint8. For example,
// an empty combo gives Level 0.
api::TCodeDispOption TfrmGetCodeLevel::Result() const
{
    api::TCodeDispOption result = m_option;
    result.Mode = static_cast<std::uint8_t>(std::max(Choices->checkedId(), 0));
    result.Level = static_cast<std::uint8_t>(std::max(Levels->currentIndex() + 1, 0));
    return result;
}

// Only Mode and Level are copied back. Callers set option.Text beforehand because the dialog
// builds its choices from it.
bool EditCodeDispOption(QWidget* parent, const std::string& caption, const api::TCode& code,
                        api::TCodeDispOption& option)
{
    TfrmGetCodeLevel form(caption, code, option, parent);
    if (form.exec() != QDialog::Accepted) return false;
    const api::TCodeDispOption result = form.Result();
    option.Mode = result.Mode;
    option.Level = result.Level;
    return true;
}

// ---- total codes ----

Tdeffobidencode::Tdeffobidencode(const std::vector<std::string>& allCodes,
                                 const std::vector<std::string>& excluded, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Q(kTotalCodesCaption));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("备选代码列表"), this));
    Available = new QListWidget(this);
    left->addWidget(Available);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("不计合计代码列表"), this));
    ExcludedList = new QListWidget(this);
    right->addWidget(ExcludedList);
    lists->addLayout(left);
    lists->addLayout(right);
    layout->addLayout(lists);
    // Available lists every code of allCodes that is not excluded, in allCodes order. Excluded
    // codes appear on the right even when they are missing from allCodes.
    for (const std::string& code : allCodes)
        if (std::find(excluded.begin(), excluded.end(), code) == excluded.end()) Available->addItem(Q(code));
    for (const std::string& code : excluded) ExcludedList->addItem(Q(code));
    // Both lists allow drag and drop, but this dialog's eventFilter intercepts drops on their
    // viewports. Every move therefore goes through DropCode instead of Qt's default handling.
    for (QListWidget* list : {Available, ExcludedList}) {
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->viewport()->installEventFilter(this);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("应用"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The target is whichever list's viewport received the drop; anything other than Available's
// viewport counts as ExcludedList. The IgnoreAction keeps the drag source from removing its item
// itself, because DropCode has already moved it. The drop is accepted whether or not DropCode
// moved anything.
bool Tdeffobidencode::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QListWidget* target = watched == Available->viewport() ? Available : ExcludedList;
        // qobject_cast gives null when the drag did not come from a QListWidget, and DropCode then
        // refuses the move.
        auto* source = qobject_cast<QListWidget*>(drop->source());
        DropCode(source, target);
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Moves the source list's current item to the end of the target. CanDropCode decides this from
// whether the lists differ, whether an item exists, the target's existing codes and the code
// itself. On success the item is taken out of the source and deleted.
bool Tdeffobidencode::DropCode(QListWidget* source, QListWidget* target)
{
    QListWidgetItem* item = source ? source->currentItem() : nullptr;
    std::vector<std::string> targetCodes;
    for (int i = 0; i < target->count(); ++i) targetCodes.push_back(S(target->item(i)->text()));
    const std::string code = item ? S(item->text()) : std::string();
    if (!CanDropCode(source && source != target, item != nullptr, targetCodes, code)) return false;
    target->addItem(Q(code));
    delete source->takeItem(source->row(item));
    return true;
}

// The codes are returned in the order the right-hand list shows them.
std::vector<std::string> Tdeffobidencode::Excluded() const
{
    std::vector<std::string> codes;
    for (int i = 0; i < ExcludedList->count(); ++i) codes.push_back(S(ExcludedList->item(i)->text()));
    return codes;
}

// The caller's list is replaced only on accept.
bool EditTotalCodes(QWidget* parent, const std::vector<std::string>& allCodes,
                    std::vector<std::string>& excluded)
{
    Tdeffobidencode form(allCodes, excluded, parent);
    if (form.exec() != QDialog::Accepted) return false;
    excluded = form.Excluded();
    return true;
}

// ---- the report property dialog ----

TRpPropertyForm::TRpPropertyForm(api::TReport& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_values(LoadReportProps(report))
{
    // m_values is loaded once in the initialiser list. Every page shows it, sub-editors change it,
    // and ApplyAndClose writes it back to the report.
    setWindowTitle(Q(kRpPropCaption));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    BuildBasicPage();
    // PropertyPagesOf chooses the tabs. The Basic page is already built, so it is skipped here.
    // The Xxb page is a read-only view of the unit name cell, Planar gets its own builder, and
    // every other kind goes to BuildListPage.
    for (TRpPropPage page : PropertyPagesOf(report)) {
        if (page == TRpPropPage::Xxb) {
            auto* xxb = new QWidget(Pages);
            auto* form = new QFormLayout(xxb);
            UnitNameGroup = new QLabel(Q(m_values.UnitNameGroupCaption), xxb);
            auto* cell = new QLineEdit(Q(m_values.UnitNameCell), xxb);
            cell->setReadOnly(true);
            form->addRow(UnitNameGroup, cell);
            form->addRow(new QLabel(Q(m_values.UnitNameHint), xxb));
            Pages->addTab(xxb, Q(PropertyPageCaption(page)));
        } else if (page == TRpPropPage::Planar) {
            BuildPlanarPage();
        } else if (page != TRpPropPage::Basic) {
            BuildListPage(page);
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // OK does not call accept(). ApplyAndClose keeps the dialog open when ApplyReportProps reports
    // an error. Cancel closes without applying anything, so m_ok stays false.
    connect(ok, &QPushButton::clicked, this, [this] { ApplyAndClose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // Runs after every page is built, so GatherGroup and AddCodeButton are either set or still
    // null when it tests them.
    UpdateStates();
}

void TRpPropertyForm::BuildBasicPage()
{
    auto* page = new QWidget(Pages);
    auto* form = new QFormLayout(page);
    // The code and the kind are shown but cannot be edited. KindCombo holds a single entry and is
    // disabled.
    CodeEdit = new QLineEdit(Q(m_values.Code), page);
    CodeEdit->setReadOnly(true);
    AliasEdit = new QLineEdit(Q(m_values.Alias), page);
    DetailEdit = new QLineEdit(Q(m_values.DetailName), page);
    KindCombo = new QComboBox(page);
    KindCombo->addItem(Q(m_values.KindText));
    KindCombo->setEnabled(false);
    form->addRow(QStringLiteral("报表代号"), CodeEdit);
    form->addRow(QStringLiteral("报表简称"), AliasEdit);
    form->addRow(QStringLiteral("报表详细名称"), DetailEdit);
    form->addRow(QStringLiteral("报表类型"), KindCombo);
    NoPrintZero = new QCheckBox(QStringLiteral("表元0值不打印"), page);
    NoPrintZero->setChecked(m_values.NoPrintZero);
    AutoSum = new QCheckBox(QStringLiteral("本表需要汇总"), page);
    AutoSum->setChecked(m_values.AutoSum);
    AutoSum->setEnabled(m_values.AutoSumEnabled);
    SubTotal = new QCheckBox(QStringLiteral("汇总需要小计"), page);
    SubTotal->setVisible(m_values.SubTotalVisible);
    SubTotal->setChecked(m_values.SubTotal);
    NeedAdjust = new QCheckBox(QStringLiteral("要舍位平衡"), page);
    NeedAdjust->setEnabled(m_values.NeedAdjustEnabled);
    // NeedAdjust can be checked only while it is enabled. ApplyAndClose repeats this test, so a
    // disabled box never saves true.
    NeedAdjust->setChecked(m_values.NeedAdjustEnabled && m_values.NeedAdjust);
    for (QCheckBox* box : {NoPrintZero, AutoSum, SubTotal, NeedAdjust}) form->addRow(box);
    auto* head = new QHBoxLayout;
    HeadLabel = new QLabel(Q(m_values.HeadLabel), page);
    HeadButton = new QPushButton(QStringLiteral("设置"), page);
    // The head button follows NeedAdjustEnabled, not the state of the checkbox.
    HeadButton->setEnabled(m_values.NeedAdjustEnabled);
    head->addWidget(HeadLabel, 1);
    head->addWidget(HeadButton);
    form->addRow(QStringLiteral("表头舍位设置"), head);
    ColorRow = new QCheckBox(QStringLiteral("分行醒目显示"), page);
    ColorRow->setChecked(m_values.ColorRow);
    auto* colorButton = new QPushButton(QStringLiteral("设置"), page);
    auto* colors = new QHBoxLayout;
    colors->addWidget(ColorRow, 1);
    colors->addWidget(colorButton);
    form->addRow(QStringLiteral("配色方案"), colors);
    auto* disp = new QHBoxLayout;
    // A combo with a history, configured through RegKey and RegMaxCount. The fixed sample
    // condition is added as an item, and then the edit text is set to the report's current
    // condition. closeEvent saves the history.
    DispCombo = new winkit::TRegComboBox(page);
    DispCombo->setObjectName(QStringLiteral("dispcondition"));
    DispCombo->RegKey = "\\Software\\dispcondition";
    DispCombo->RegMaxCount = 20;
    DispCombo->addItem(QStringLiteral("xxb->C6=\"y\""));
    DispCombo->setEditText(Q(m_values.DispCondition));
    DispButton = new QPushButton(QStringLiteral("..."), page);
    disp->addWidget(DispCombo, 1);
    disp->addWidget(DispButton);
    form->addRow(Q(kDispConditionCaption), disp);
    // For an IsXxb report the display condition cannot be edited, and closeEvent does not save its
    // history.
    if (m_values.IsXxb) {
        DispCombo->setEnabled(false);
        DispButton->setEnabled(false);
    }
    Pages->addTab(page, Q(PropertyPageCaption(TRpPropPage::Basic)));
    connect(colorButton, &QPushButton::clicked, this, [this] { EditColors(); });
    connect(DispButton, &QPushButton::clicked, this, [this] { EditDispCondition(); });
    connect(HeadButton, &QPushButton::clicked, this, [this] { EditHead(); });
    // Toggling AutoSum enables or disables the planar page's gather group through UpdateStates.
    connect(AutoSum, &QCheckBox::toggled, this, [this] { UpdateStates(); });
}

void TRpPropertyForm::BuildPlanarPage()
{
    auto* page = new QWidget(Pages);
    auto* form = new QFormLayout(page);
    auto* gather = new QGroupBox(QStringLiteral("汇总"), page);
    // GatherGroup and GatherMode are non-null only when this page exists. UpdateStates and
    // ApplyAndClose test them for that.
    GatherGroup = gather;
    auto* gatherLayout = new QFormLayout(gather);
    GatherMode = new QComboBox(gather);
    // How many gather modes are offered depends on HasCodeCell, and the combo index is the mode
    // number that GatherType stores.
    for (int mode = 0; mode < GatherModesOffered(m_values.HasCodeCell); ++mode)
        GatherMode->addItem(Q(GatherModeChoice(mode)));
    GatherMode->setCurrentIndex(m_values.GatherType);
    GatherNote = new QLabel(Q(GatherModeExplanation(m_values.GatherType)), gather);
    SubHJ = new QCheckBox(QStringLiteral("自动多级合计"), gather);
    // SubHJ and AddCode are usable only when the report has a code cell.
    SubHJ->setEnabled(m_values.HasCodeCell);
    SubHJ->setChecked(m_values.SubHJ);
    auto* totalButton = new QPushButton(QStringLiteral("设置"), gather);
    gatherLayout->addRow(QStringLiteral("汇总方式"), GatherMode);
    gatherLayout->addRow(GatherNote);
    gatherLayout->addRow(SubHJ);
    gatherLayout->addRow(QStringLiteral("代码合计设置"), totalButton);
    form->addRow(gather);
    CodeCellEdit = new QLineEdit(Q(m_values.CodeCellName), page);
    CodeCellEdit->setReadOnly(true);
    CustomKeyEdit = new QLineEdit(Q(m_values.CustomKey), page);
    CustomKeyEdit->setReadOnly(true);
    // RowHeight shares m_values.RowHeight with the query list page. If both pages exist,
    // ApplyAndClose lets the list page's value win, because that branch runs later.
    RowHeight = new QSpinBox(page);
    RowHeight->setRange(0, 1000);
    RowHeight->setValue(m_values.RowHeight);
    form->addRow(QStringLiteral("代码表元"), CodeCellEdit);
    form->addRow(QStringLiteral("自定义关键字"), CustomKeyEdit);
    form->addRow(QStringLiteral("数据行高"), RowHeight);
    auto* levelsButton = new QPushButton(Q(kCodeDispCaption), page);
    form->addRow(levelsButton);
    AddCode = new QCheckBox(Q(kCodeAddCaption), page);
    AddCode->setEnabled(m_values.HasCodeCell);
    AddCode->setChecked(m_values.AddCode);
    AddCodeButton = new QPushButton(QStringLiteral("设置"), page);
    auto* add = new QHBoxLayout;
    add->addWidget(AddCode, 1);
    add->addWidget(AddCodeButton);
    form->addRow(QStringLiteral("新增报表代码设定"), add);
    CopyData = new QCheckBox(QStringLiteral("新增报表户自动取上期数据"), page);
    CopyData->setChecked(m_values.CopyData);
    form->addRow(CopyData);
    Pages->addTab(page, Q(PropertyPageCaption(TRpPropPage::Planar)));
    // Keeps the explanation text in step with the chosen mode.
    connect(GatherMode, &QComboBox::currentIndexChanged, this,
            [this](int mode) { GatherNote->setText(Q(GatherModeExplanation(mode))); });
    connect(totalButton, &QPushButton::clicked, this, [this] { EditTotalCodesOfReport(); });
    connect(levelsButton, &QPushButton::clicked, this, [this] { EditDispLevels(); });
    connect(AddCodeButton, &QPushButton::clicked, this, [this] { EditAddLevels(); });
    // AddCodeButton is enabled only while AddCode is checked; see UpdateStates.
    connect(AddCode, &QCheckBox::toggled, this, [this] { UpdateStates(); });
}

void TRpPropertyForm::BuildListPage(TRpPropPage kind)
{
    auto* page = new QWidget(Pages);
    auto* form = new QFormLayout(page);
    // QueryList and Analysis pages show the source label. Only QueryList adds a row height and a
    // row condition, which makes RowCondition non-null. Every list page gets the analysis range
    // button.
    if (kind == TRpPropPage::QueryList || kind == TRpPropPage::Analysis) {
        SourceLabel = new QLabel(Q(m_values.SourceLabel), page);
        form->addRow(SourceLabel);
    }
    if (kind == TRpPropPage::QueryList) {
        ListRowHeight = new QSpinBox(page);
        ListRowHeight->setRange(0, 1000);
        ListRowHeight->setValue(m_values.RowHeight);
        form->addRow(QStringLiteral("数据行高"), ListRowHeight);
        auto* row = new QHBoxLayout;
        RowCondition = new QLineEdit(Q(m_values.RowCondition), page);
        auto* button = new QPushButton(QStringLiteral("..."), page);
        row->addWidget(RowCondition, 1);
        row->addWidget(button);
        form->addRow(Q(kRowConditionCaption), row);
        connect(button, &QPushButton::clicked, this, [this] { EditRowCondition(); });
    }
    auto* range = new QPushButton(QStringLiteral("分析范围设定"), page);
    form->addRow(range);
    connect(range, &QPushButton::clicked, this, [this] { EditAnalyseRange(); });
    Pages->addTab(page, Q(PropertyPageCaption(kind)));
}

void TRpPropertyForm::UpdateStates()
{
    // Null tests are needed because these widgets exist only when the planar page was built.
    // AddCodeButton needs AddCode to be both enabled and checked.
    if (GatherGroup) GatherGroup->setEnabled(AutoSum->isChecked());
    if (AddCodeButton) AddCodeButton->setEnabled(AddCode->isEnabled() && AddCode->isChecked());
}

template <class F>
void TRpPropertyForm::Hidden(F&& work)
{
    // Hides the dialog while a sub-editor runs and shows it again only if it was visible before. A
    // std::exception from the work is shown in a box instead of propagating, so the dialog
    // returns.
    const bool shown = isVisible();
    if (shown) hide();
    try {
        work();
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
    }
    if (shown) show();
}

void TRpPropertyForm::EditColors()
{
    // Edits a copy, and m_values.Colors changes only on OK. The report itself changes only in
    // ApplyAndClose.
    TColorPlanEdit plan = m_values.Colors;
    if (EditColorPlan(this, plan)) m_values.Colors = plan;
}

void TRpPropertyForm::EditDispCondition()
{
    auto& edit = PropDialogHooks().EditFormula;
    // With no formula editor installed the button does nothing.
    if (!edit) return;
    Hidden([this, &edit] {
        // The condition is edited against the task's Xxb report when one exists, else against this
        // report. The combo text changes only when the editor returns true.
        api::TReport* xxb = m_report.Task ? m_report.Task->GetXxbReport() : nullptr;
        std::string formula = S(DispCombo->currentText());
        if (edit({xxb ? xxb : &m_report, kQueryConditionTitle, kDispConditionCaption, 'L', true}, formula))
            DispCombo->setEditText(Q(formula));
    });
}

void TRpPropertyForm::EditHead()
{
    auto& edit = PropDialogHooks().EditAdjustHead;
    if (!edit) return;
    Hidden([this, &edit] {
        // The hook edits the report directly. All props are reloaded, but only HeadLabel is taken,
        // so other pending edits in m_values survive.
        edit(m_report);
        m_values.HeadLabel = LoadReportProps(m_report).HeadLabel;
        HeadLabel->setText(Q(m_values.HeadLabel));
    });
}

api::TCode* TRpPropertyForm::CodeCellTable() const
{
    // Null when the cell named D2HZCodeCellName is missing or is not code input, when there is no
    // task or dictionary, or when FindCode finds nothing. Callers then return without a message.
    const api::TDataCell* cell = m_report.FindDataCell(m_report.D2HZCodeCellName);
    if (!cell || !cell->IsCodeInput() || !m_report.Task || !m_report.Task->CodeDictionary) return nullptr;
    return m_report.Task->CodeDictionary->FindCode(cell->CodeName);
}

void TRpPropertyForm::EditTotalCodesOfReport()
{
    std::vector<std::string> codes;
    // CodesOfCodeCell fills codes. If it returns false, no dialog opens. Specialcodelist is
    // replaced only if the list dialog is accepted.
    if (!CodesOfCodeCell(m_report, codes)) return;
    Hidden([this, &codes] { EditTotalCodes(this, codes, m_values.Specialcodelist); });
}

void TRpPropertyForm::EditDispLevels()
{
    // Only planar reports that are not of the analysis kind offer display levels.
    if (m_report.Kind != api::rkPlanar || m_report.IsAnalysisKind()) return;
    const api::TCode* code = CodeCellTable();
    if (!code) return;
    // Text is set before the dialog because the dialog builds its choices from it, and only Mode
    // and Level come back.
    m_values.DispOption.Text = kCodeDispChoices;
    Hidden([this, code] { EditCodeDispOption(this, kCodeDispCaption, *code, m_values.DispOption); });
}

void TRpPropertyForm::EditAddLevels()
{
    const api::TCode* code = CodeCellTable();
    if (!code) return;
    m_values.AddOption.Text = kCodeAddChoices;
    Hidden([this, code] { EditCodeDispOption(this, kCodeAddCaption, *code, m_values.AddOption); });
}

void TRpPropertyForm::EditAnalyseRange()
{
    auto& edit = PropDialogHooks().EditAnalyseOption;
    // Needs both the hook and an analyse object. A true result marks the report modified at once
    // instead of waiting for ApplyAndClose.
    if (!edit || !m_report.GetAnalyseObj()) return;
    Hidden([this, &edit] {
        if (edit(m_report)) m_report.Modified = 1;
    });
}

void TRpPropertyForm::EditRowCondition()
{
    auto& edit = PropDialogHooks().EditFormula;
    // RowCondition is null unless a query list page was built.
    if (!edit || !RowCondition) return;
    Hidden([this, &edit] {
        std::string formula = S(RowCondition->text());
        if (edit({&m_report, kRowConditionCaption, kRowConditionCaption, 'L', true}, formula))
            RowCondition->setText(Q(formula));
    });
}

bool TRpPropertyForm::ApplyAndClose()
{
    // Starts from m_values, so sub-dialog results such as colours, options, special codes and the
    // head label are sent along with the widget values.
    TRpPropValues v = m_values;
    v.Alias = S(AliasEdit->text());
    v.DetailName = S(DetailEdit->text());
    v.NoPrintZero = NoPrintZero->isChecked();
    v.AutoSum = AutoSum->isChecked();
    v.NeedAdjust = NeedAdjust->isEnabled() && NeedAdjust->isChecked();
    v.SubTotal = SubTotal->isChecked();
    v.ColorRow = ColorRow->isChecked();
    v.DispCondition = S(DispCombo->currentText());
    // Planar fields are read only when the planar page exists, and list fields only when the query
    // list page exists. Otherwise the loaded values stay.
    if (GatherMode) {
        v.GatherType = GatherMode->currentIndex();
        v.SubHJ = SubHJ->isChecked();
        v.RowHeight = RowHeight->value();
        v.AddCode = AddCode->isChecked();
        v.CopyData = CopyData->isChecked();
    }
    if (RowCondition) {
        v.RowCondition = S(RowCondition->text());
        v.RowHeight = ListRowHeight->value();
    }
    const std::string error = ApplyReportProps(m_report, v);
    // On error the message is shown and the dialog stays open with all edits kept.
    if (!error.empty()) {
        winkit::ShowErrorBox(error);
        return false;
    }
    // m_ok is set before close(), so ClosedWithOk reads true once the loop ends.
    m_ok = true;
    close();
    return true;
}

// Escape and other reject paths go through close(), so closeEvent runs and sets m_closed.
void TRpPropertyForm::reject() { close(); }

void TRpPropertyForm::closeEvent(QCloseEvent* event)
{
    // Runs on every close path, OK or Cancel. m_closed is what ends the loop in
    // ShowReportPropertyDialog.
    if (!m_values.IsXxb) DispCombo->SaveHistory();
    m_closed = true;
    event->accept();
}

bool ShowReportPropertyDialog(api::TReport& report, QWidget* parent)
{
    // Shows the form modelessly and processes events, waiting for more each pass, until closeEvent
    // sets Closed. Returns true only after a successful ApplyAndClose.
    TRpPropertyForm form(report, parent);
    form.show();
    QEventLoop loop;
    QObject::connect(&form, &QDialog::finished, &loop, &QEventLoop::quit);
    while (!form.Closed()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return form.ClosedWithOk();
}

bool RunReportPropertyAction(api::TReport& report, QWidget* parent)
{
    // The report is registered in an undo group before the dialog opens. Commit runs only when the
    // dialog ends with OK.
    api::TUndoGroup undo(api::texts::kUndoReportProperties);
    api::UndoAddObject(&report);
    if (!ShowReportPropertyDialog(report, parent)) return false;
    undo.Commit();
    return true;
}

// ---- the code-group properties ----

TDefCodeForm::TDefCodeForm(api::TTask& task, QWidget* parent) : QDialog(parent), m_task(task)
{
    setWindowTitle(Q(kDefCodeCaption));
    auto* layout = new QVBoxLayout(this);
    Grid = new winkit::TEnhanceStrGrid(this);
    layout->addWidget(Grid);
    const std::vector<TCodeDefRow> rows = LoadCodeDefRows(task, m_changed);
    // Column 0 is hidden, column 1 holds names and column 2 holds root formulas. Row 0 is a header
    // built from cells, so there are rows+1 grid rows and grid row r holds rows[r-1]. SetCell
    // takes the column first, unlike item(row, col).
    Grid->setColumnCount(3);
    Grid->setRowCount(static_cast<int>(rows.size()) + 1);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setColumnHidden(0, true);
    for (int col = 1; col < 3; ++col) {
        Grid->SetCell(col, 0, col == 1 ? kDefCodeNameTitle : kDefCodeRootTitle);
        Grid->item(0, col)->setTextAlignment(Qt::AlignCenter);
        Grid->item(0, col)->setFlags(Qt::ItemIsEnabled);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        Grid->SetCell(1, r, rows[i].Name);
        Grid->SetCell(2, r, rows[i].Root);
        // Name cells are enabled but not editable.
        Grid->item(r, 1)->setFlags(Qt::ItemIsEnabled);
    }
    Grid->SetEditing(QAbstractItemView::AllEditTriggers);
    // Every editor shows an ellipsis button and is read-only, so roots change only through
    // EditRoot, which the button calls.
    Grid->OnGetEditStyle = [](winkit::TEditStyle& style, bool& readOnly) {
        style = winkit::TEditStyle::Ellipsis;
        readOnly = true;
    };
    Grid->OnBtnNotify = [this](QWidget*) { EditRoot(Grid->currentRow()); };
    Grid->installEventFilter(this);
    // Keeps the cursor on the root column of data rows. A move to another column, or to the
    // header, snaps back to the previous cell. The blocker stops that snap from firing this slot
    // again. A first placement, with prevRow below 0, is left alone.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int prevRow, int prevCol) {
        if ((col != 2 || row < 1) && prevRow >= 0) {
            const QSignalBlocker quiet(Grid);
            Grid->setCurrentCell(prevRow, prevCol);
        }
    });
    // Starts on the first row's root cell. With no rows, no cell is current.
    if (!rows.empty()) Grid->setCurrentCell(1, 2);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(false); });
}

void TDefCodeForm::EditRoot(int row)
{
    auto& edit = PropDialogHooks().EditFormula;
    // Ignores the header row, rows with an empty name, and a missing formula hook.
    if (row < 1 || Grid->Cell(1, row).empty() || !edit) return;
    qs::ui::TStepAside aside(this);
    api::TReport* xxb = m_task.GetXxbReport();
    std::string formula = Grid->Cell(2, row);
    // The root is edited against the task's Xxb report, and nothing happens without one. A true
    // result writes the cell and sets m_changed.
    if (xxb && edit({xxb, "", "", 'C', true}, formula)) {
        Grid->SetCell(2, row, formula);
        m_changed = true;
    }
}

bool TDefCodeForm::eventFilter(QObject* watched, QEvent* event)
{
    // Escape cancels. Any other key press except Return or Enter marks the grid changed, including
    // navigation keys.
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            Finish(false);
            return true;
        }
        if (key != Qt::Key_Return && key != Qt::Key_Enter) m_changed = true;
    }
    if (watched == Grid && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter finishes with OK on release, not on press.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Finish(true);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDefCodeForm::reject() { Finish(false); }

void TDefCodeForm::keyReleaseEvent(QKeyEvent* event)
{
    // The same Return or Enter handling applies when the dialog itself receives the release.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish(true);
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TDefCodeForm::closeEvent(QCloseEvent* event)
{
    // Closing the window counts as Cancel unless Finish has already run. Finish's own close()
    // reaches this with m_closed set, so it does not recurse.
    if (!m_closed) Finish(false);
    event->accept();
}

void TDefCodeForm::Finish(bool ok)
{
    // Runs only once, and m_closed guards re-entry from closeEvent.
    if (m_closed) return;
    m_closed = true;
    m_result = ok;
    if (m_changed) {
        std::vector<TCodeDefRow> rows;
        // The rows are read from grid row 1 onward as name and root pairs, in display order.
        for (int r = 1; r < Grid->rowCount(); ++r) rows.push_back({Grid->Cell(1, r), Grid->Cell(2, r)});
        RebuildCodeDefs(m_task, rows);
    }
    close();
}

bool EditCodeGroupProperties(api::TTask& task, QWidget* parent)
{
    // Shows the form modelessly and pumps events until Finish sets Closed. The result is the ok
    // flag that Finish stored.
    TDefCodeForm form(task, parent);
    form.show();
    QEventLoop loop;
    while (!form.Closed()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return form.Result();
}

bool RunCodeGroupPropertiesAction(api::TTask& task, QWidget* parent)
{
    // The task is marked modified only when the form finished with OK.
    if (!EditCodeGroupProperties(task, parent)) return false;
    task.Modified = true;
    return true;
}

}  // namespace qs::workbook
